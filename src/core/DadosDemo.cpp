#include "core/DadosDemo.h"

#include "core/Udados.h"
#include "platform/db/Transaction.h"

#include <QDate>

namespace pdv::core {

bool criarDadosDemo(TDados& d, const QString& senhaAdministrador)
{
    auto& db = d.Conexao;
    if (db.scalar(QStringLiteral("select count(*) from EMPRESA")).toInt() > 0) return false;

    pdv::db::Transaction tx(db);
    db.execute(QStringLiteral("insert into CIDADE (CODIGO, NOME, UF, CODUF) values (1505502, 'PARAUAPEBAS', 'PA', 15)"));

    d.qryEmpresa.close();
    d.qryEmpresa.open();
    d.qryEmpresa.append();
    d.qryEmpresa.setValue("CODIGO", 1);
    d.qryEmpresa.setValue("RAZAO", "LOJA DEMONSTRACAO LTDA");
    d.qryEmpresa.setValue("FANTASIA", "LOJA DEMONSTRAÇÃO");
    d.qryEmpresa.setValue("CNPJ", "11.222.333/0001-81");
    d.qryEmpresa.setValue("ENDERECO", "RUA DAS FLORES");
    d.qryEmpresa.setValue("NUMERO", "100");
    d.qryEmpresa.setValue("BAIRRO", "CENTRO");
    d.qryEmpresa.setValue("CIDADE", "PARAUAPEBAS");
    d.qryEmpresa.setValue("UF", "PA");
    d.qryEmpresa.setValue("CEP", "68515-000");
    d.qryEmpresa.post();
    d.idEmpresa = 1;

    d.qryParametro.close();
    d.qryParametro.open();
    d.qryParametro.append();
    d.qryParametro.setValue("CODIGO", 1);
    d.qryParametro.setValue("EMPRESA", "LOJA DEMONSTRACAO LTDA");
    d.qryParametro.setValue("ESTILO", "Slate Classico");
    d.qryParametro.post();

    d.qryConfig.close();
    d.qryConfig.setParam(QStringLiteral("ID"), 1);
    d.qryConfig.open();
    d.qryConfig.append();
    d.qryConfig.post();

    d.qryTerminal.close();
    d.qryTerminal.setParam(QStringLiteral("nome"), d.Getcomputer());
    d.qryTerminal.open();
    d.qryTerminal.append();
    d.qryTerminal.setValue("NOME", d.Getcomputer());
    d.qryTerminal.setValue("EH_CAIXA", "S");
    d.qryTerminal.setValue("DELIVERY", "N");
    d.qryTerminal.setValue("RESTAURANTE", "N");
    d.qryTerminal.post();

    db.execute(QStringLiteral("insert into USUARIOS (CODIGO, LOGIN, SENHA, ECAIXA, SUPERVISOR, ATIVO) "
                              "values (1, 'ADMIN', :s, 'C', 'S', 'S')"),
               {{QStringLiteral("s"), d.Crypt(QStringLiteral("C"), senhaAdministrador.toUpper())}});

    d.qryPessoas.close();
    d.qryPessoas.setWhere(QStringLiteral("where CODIGO < 0"));
    d.qryPessoas.open();
    d.qryPessoas.append();
    d.qryPessoas.setValue("RAZAO", "CONSUMIDOR FINAL");
    d.qryPessoas.post();

    const struct {
        const char *descricao, *barra, *unidade, *preco;
    } produtos[] = {
        {"ARROZ BRANCO TIPO 1 5KG", "7891234567895", "UN", "24.90"},
        {"FEIJAO CARIOCA 1KG", "7891234500014", "UN", "8.49"},
        {"REFRIGERANTE COLA 2L", "7891234500021", "UN", "9.99"},
        {"PAO FRANCES", "2000001000005", "KG", "16.90"},
        {"CAFE TORRADO 500G", "7891234500038", "UN", "18.75"},
    };
    int codigo = 0;
    for (const auto& p : produtos) {
        db.execute(QStringLiteral("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, UNIDADE, PR_VENDA, "
                                  "QTD_ATUAL, QTD_FISCAL, ATIVO, NCM, CFOP, CSOSN) values (:c, 1, :d, :b, :u, :p, 100, 100, "
                                  "'S', '19059090', '5102', '102')"),
                   {{QStringLiteral("c"), ++codigo}, {QStringLiteral("d"), QString::fromUtf8(p.descricao)},
                    {QStringLiteral("b"), QString::fromLatin1(p.barra)}, {QStringLiteral("u"), QString::fromLatin1(p.unidade)},
                    {QStringLiteral("p"), pdv::db::fromCurrency(*pdv::Currency::parse(p.preco))}});
    }

    const struct {
        const char *descricao, *tipo, *tef;
    } formas[] = {
        {"DINHEIRO", "D", "N"}, {"CARTAO DE CREDITO", "C", "S"}, {"CARTAO DE DEBITO", "T", "S"},
        {"PIX", "X", "N"}, {"CREDIARIO", "R", "N"},
    };
    d.qryFPG.close();
    d.qryFPG.open();
    codigo = 0;
    for (const auto& f : formas) {
        d.qryFPG.append();
        d.qryFPG.setValue("CODIGO", ++codigo);
        d.qryFPG.setValue("DESCRICAO", QString::fromUtf8(f.descricao));
        d.qryFPG.setValue("TIPO", QString::fromLatin1(f.tipo));
        d.qryFPG.setValue("USA_TEF", QString::fromLatin1(f.tef));
        d.qryFPG.setValue("ATIVO", "S");
        d.qryFPG.setValue("GERACR", QString::fromLatin1(f.tipo) == QLatin1String("R") ? "S" : "N");
        d.qryFPG.post();
    }

    db.execute(QStringLiteral("insert into CONTAS (CODIGO, EMPRESA, DESCRICAO, SITUACAO, LOTE) values (1, 1, 'CAIXA GERAL', 'F', 0)"));
    db.execute(QStringLiteral("insert into PLANO (CODIGO, DESCRICAO, TIPO) values (2, 'VENDAS', 'C')"));
    db.execute(QStringLiteral("insert into PLANO (CODIGO, DESCRICAO, TIPO) values (3, 'TRANSFERENCIA (ENTRADA)', 'C')"));
    db.execute(QStringLiteral("insert into PLANO (CODIGO, DESCRICAO, TIPO) values (4, 'TRANSFERENCIA (SAIDA)', 'D')"));
    tx.commit();
    d.qryPessoas.setWhere({});
    d.qryPessoas.close();
    return true;
}

}  // namespace pdv::core
