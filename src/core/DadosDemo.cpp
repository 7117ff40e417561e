#include "core/DadosDemo.h"

#include "core/Instalacao.h"
#include "core/SenhaUsuario.h"
#include "core/Udados.Acesso.h"
#include "core/Udados.h"
#include "core/schema/Schema.h"
#include "platform/db/FirebirdEngine.h"
#include "core/schema/TabelasImpressao.h"
#include "platform/db/Transaction.h"
#include "platform/host/PrivateFiles.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <stdexcept>

namespace pdv::core {

bool criarDadosDemo(TDados& d, const QString& senhaAdministrador, const QString& arquivoImpressora)
{
    auto& db = d.Conexao;
    if (db.scalar(QStringLiteral("select count(*) from EMPRESA")).toInt() > 0) return false;

    // The printer columns of the terminal row belong to the printing module's
    // part of the schema.
    schema::ensureColunasImpressora(db);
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
    // The till's opening is posted against the general till (1, the
    // default) with this plan (written below).
    d.qryEmpresa.setValue("ID_CAIXA_GERAL", 1);
    d.qryEmpresa.setValue("ID_PLANO_ABERTURA", 5);
    // The closing's takings are posted with the sales plan.
    d.qryEmpresa.setValue("ID_PLANO_VENDA", 2);
    d.qryEmpresa.post();
    d.idEmpresa = 1;

    d.qryParametro.close();
    d.qryParametro.open();
    d.qryParametro.append();
    d.qryParametro.setValue("CODIGO", 1);
    d.qryParametro.setValue("EMPRESA", "LOJA DEMONSTRACAO LTDA");
    d.qryParametro.setValue("ESTILO", "Slate Classico");
    d.qryParametro.setValue("CLIENTE_PADRAO", 1);
    d.qryParametro.post();

    d.qryConfig.close();
    d.qryConfig.setParam(QStringLiteral("ID"), 1);
    d.qryConfig.open();
    // NFC-e in homologation (AMBIENTE 1, the default) without a certificate
    // or CSC: the shop fills CAMINHO_CERTIFICADO, SENHACERTIFICADO, IDTOKEN
    // and TOKEN (see the README).
    d.qryConfig.append();
    d.qryConfig.setValue("AMBIENTE", 1);
    d.qryConfig.setValue("TIPO_APLICATIVO", "N");
    d.qryConfig.setValue("CLIENTE_PADRAO", 1);
    d.qryConfig.setValue("VENDEDOR_PADRAO", 1);
    d.qryConfig.post();

    d.qryTerminal.close();
    d.qryTerminal.setParam(QStringLiteral("nome"), d.Getcomputer());
    d.qryTerminal.open();
    d.qryTerminal.append();
    d.qryTerminal.setValue("NOME", d.Getcomputer());
    d.qryTerminal.setValue("EH_CAIXA", "S");
    d.qryTerminal.setValue("PDV", "S");
    d.qryTerminal.setValue("DELIVERY", "N");
    d.qryTerminal.setValue("RESTAURANTE", "N");
    // The finishing page offers the NFC-e (F4), the order (F5) and finishing
    // without a document (F6); no post-closing action is preset.
    d.qryTerminal.setValue("EXIBE_F4", "S");
    d.qryTerminal.setValue("EXIBE_F5", "S");
    d.qryTerminal.setValue("EXIBE_F6", "S");
    d.qryTerminal.setValue("USA_TEF", "N");
    // No scale until the shop sets LER_PESO and the model.
    d.qryTerminal.setValue("LER_PESO", "N");
    d.qryTerminal.setValue("IMPRIME", "N");
    d.qryTerminal.setValue("USAGAVETA", "N");
    d.qryTerminal.setValue("NVIAS", 1);
    // A roll printer in plain text whose "port" is a file: every receipt is
    // appended to it, readable without a printer.
    d.qryTerminal.setValue("TIPOIMPRESSORA", "2");
    d.qryTerminal.setValue("PORTA", arquivoImpressora);
    // The till's closing report prints on that roll.
    d.qryTerminal.setValue("TIPOFECHAMENTO", "3");
    d.qryTerminal.setValue("MEIAFOLHA", "N");
    d.qryTerminal.post();

    // The seller of the administrator's sales (the sale takes the user's own
    // seller) and the default seller of the parameters.
    db.execute(QStringLiteral("insert into VENDEDORES (CODIGO, NOME, ATIVO) values (1, 'ADMIN', 'S')"));
    db.execute(QStringLiteral("insert into USUARIOS (CODIGO, LOGIN, SUPERVISOR, FK_VENDEDOR, ATIVO) "
                              "values (1, 'ADMIN', 'S', 1, 'S')"));
    definirSenhaUsuario(d, 1, senhaAdministrador.toUpper());

    d.qryPessoas.close();
    d.qryPessoas.setWhere(QStringLiteral("where CODIGO < 0"));
    d.qryPessoas.open();
    d.qryPessoas.append();
    d.qryPessoas.setValue("RAZAO", "CONSUMIDOR FINAL");
    d.qryPessoas.post();

    // Each product with its NCM, and the approximate tax burden of that NCM
    // (the receipt's "Lei 12.741" line; a shop loads the published IBPT
    // table over these sample rates).
    const struct {
        const char *descricao, *barra, *unidade, *preco, *ncm;
    } produtos[] = {
        {"ARROZ BRANCO TIPO 1 5KG", "7891234567895", "UN", "24.90", "10063021"},
        // Code 2 is the product the scale key (F10) weighs and sells.
        {"PAO FRANCES", "2000001000005", "KG", "16.90", "19059090"},
        {"FEIJAO CARIOCA 1KG", "7891234500014", "UN", "8.49", "07133399"},
        {"REFRIGERANTE COLA 2L", "7891234500021", "UN", "9.99", "22021000"},
        {"CAFE TORRADO 500G", "7891234500038", "UN", "18.75", "09012100"},
    };
    int codigo = 0;
    for (const auto& p : produtos) {
        db.execute(QStringLiteral("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, UNIDADE, PR_VENDA, "
                                  "QTD_ATUAL, QTD_FISCAL, ATIVO, NCM, CFOP, CSOSN, CSTICMS, PRODUTO_PESADO) values (:c, 1, :d, :b, :u, :p, "
                                  "100, 100, 'S', :n, '5102', '102', '041', :pesado)"),
                   {{QStringLiteral("c"), ++codigo}, {QStringLiteral("d"), QString::fromUtf8(p.descricao)},
                    {QStringLiteral("b"), QString::fromLatin1(p.barra)}, {QStringLiteral("u"), QString::fromLatin1(p.unidade)},
                    {QStringLiteral("p"), pdv::db::fromCurrency(*pdv::Currency::parse(p.preco))},
                    {QStringLiteral("n"), QString::fromLatin1(p.ncm)},
                    {QStringLiteral("pesado"), QLatin1String(p.unidade) == QLatin1String("KG") ? "S" : "N"}});
        db.execute(QStringLiteral("insert into IBPT (CODIGO, EX, TIPO, DESCRICAO, NACIONALFEDERAL, IMPORTADOSFEDERAL, "
                                  "ESTADUAL, MUNICIPAL) values (:n, '', '0', 'DEMONSTRACAO', '4.20', '13.45', '12.00', '0.00')"),
                   {{QStringLiteral("n"), QString::fromLatin1(p.ncm)}});
    }

    const struct {
        const char *descricao, *tipo, *atalho, *regra;
        int parcelas, intervalo;
    } formas[] = {
        // Cash ('X'): posted to the general till by the till's closing.
        {"DINHEIRO", "D", "D", "X", 1, 0},
        {"CARTAO DE CREDITO", "C", "C", "R", 1, 30},
        {"CARTAO DE DEBITO", "E", "E", "R", 1, 1},
        {"PIX", "I", "X", "", 1, 0},
        {"CREDIARIO", "F", "R", "R", 1, 30},
    };
    d.qryFPG.close();
    d.qryFPG.open();
    codigo = 0;
    for (const auto& f : formas) {
        d.qryFPG.append();
        d.qryFPG.setValue("CODIGO", ++codigo);
        d.qryFPG.setValue("DESCRICAO", QString::fromUtf8(f.descricao));
        d.qryFPG.setValue("TIPO", QString::fromLatin1(f.tipo));
        d.qryFPG.setValue("ATALHO", QString::fromLatin1(f.atalho));
        d.qryFPG.setValue("GERACR", QString::fromLatin1(f.regra));
        d.qryFPG.setValue("USA_TEF", "N");
        d.qryFPG.setValue("ATIVO", "S");
        d.qryFPG.setValue("PARCELAS", f.parcelas);
        d.qryFPG.setValue("INTERVALO", f.intervalo);
        if (QLatin1String(f.regra) == QLatin1String("X")) d.qryFPG.setValue("FKCONTADESTINO", 1);
        d.qryFPG.post();
    }

    // The general till (the company's ID_CAIXA_GERAL) and the checkout till
    // an operator opens with F2 (type 'S', offered while active and closed).
    db.execute(QStringLiteral("insert into CONTAS (CODIGO, EMPRESA, DESCRICAO, TIPO, SITUACAO, ATIVO, LOTE) "
                              "values (1, 1, 'CAIXA GERAL', 'G', 'F', 'S', 0)"));
    db.execute(QStringLiteral("insert into CONTAS (CODIGO, EMPRESA, DESCRICAO, TIPO, SITUACAO, ATIVO, LOTE) "
                              "values (2, 1, 'CAIXA 01', 'S', 'F', 'S', 0)"));
    // The plans the company row names (its defaults and the opening plan).
    const struct {
        int codigo;
        const char *descricao, *tipo;
    } planos[] = {
        {2, "VENDAS", "C"},
        {3, "TRANSFERENCIA (ENTRADA)", "C"},
        {4, "TRANSFERENCIA (SAIDA)", "D"},
        {5, "ABERTURA DE CAIXA", "D"},
        {8, "TAXA DE CARTAO", "D"},
        {9, "DEVOLUCAO", "D"},
        {10, "FICHA DE CLIENTE", "C"},
        {11, "RETIRADA DE CAIXA", "D"},
        {12, "RECEBIMENTO DE CONTAS", "C"},
    };
    // DC, the plan's nature, is what the receivables' settlements list by.
    for (const auto& p : planos)
        db.execute(QStringLiteral("insert into PLANO (CODIGO, DESCRICAO, TIPO, DC) values (:c, :d, :t, :t)"),
                   {{QStringLiteral("c"), p.codigo}, {QStringLiteral("d"), QString::fromLatin1(p.descricao)},
                    {QStringLiteral("t"), QString::fromLatin1(p.tipo)}});
    // Restaurant and delivery: eight tables, four comandas, a courier; the
    // soft drink goes to the bar's ticket.
    for (int m = 1; m <= 12; ++m)
        db.execute(QStringLiteral("insert into MESAS (CODIGO, DESCRICAO, SITUACAO, FK_EMPRESA) values (:c, :d, 'L', 1)"),
                   {{QStringLiteral("c"), m <= 8 ? m : 12 + m}, {QStringLiteral("d"), m <= 8 ? "MESA" : "COMANDA"}});
    db.execute(QStringLiteral("insert into ENTREGADOR (CODIGO, NOME) values (1, 'ENTREGADOR DEMONSTRACAO')"));
    db.execute(QStringLiteral("update PRODUTO set TIPO_ALIMENTO = 'B' where CODIGO = 4"));
    tx.commit();
    d.qryPessoas.setWhere({});
    d.qryPessoas.close();
    return true;
}

BancoDemo prepararBancoDemo(const QString& pasta, const QString& senhaAdministrador)
{
    BancoDemo r;
    r.banco = pasta + QStringLiteral("/Dados/PDV.FDB");
    r.ini = pasta + QStringLiteral("/Banco.ini");
    r.impressora = pasta + QStringLiteral("/impressora.txt");
    pdv::db::prepareEmbeddedEngine();
    // The database file and its location are this user's alone.
    if (!pdv::host::makePrivateDir(pasta + QStringLiteral("/Dados")))
        throw std::runtime_error("Não foi possível criar a pasta " + (pasta + QStringLiteral("/Dados")).toStdString());
    if (!QFile::exists(r.banco)) {
        // A new database belongs to a new installation, which gets a cipher
        // key of its own in the Pdv.ini beside the program; an existing
        // database keeps the key it was made with.
        definirInstalacao(garantirChaveCifra(pasta + QStringLiteral("/Pdv.ini")));
        pdv::db::createDatabase(r.banco, QStringLiteral("SYSDBA"), QString());
    }
    if (!QFile::exists(r.ini)) {
        // Embedded: the engine inside the program checks no password; a
        // server login as SYSDBA is refused by the terminal.
        QString erro;
        if (!pdv::host::writePrivateFile(r.ini, ("[BD]\nUSER=SYSDBA\nPORT=3050\nIP=\nPath=" + r.banco + "\n").toUtf8(), &erro))
            throw std::runtime_error("Não foi possível gravar " + r.ini.toStdString() + ": " + erro.toStdString());
    }
    TDados dados;
    pdv::db::ConnectionParams p;
    p.database = r.banco;
    dados.Conexao.setParams(p);
    // The user table may not exist yet: migrate after the schema.
    dados.Conexao.afterConnect = nullptr;
    dados.Conexao.open();
    schema::aplicar(dados.Conexao);
    dados.ConexaoAfterConnect();
    r.gravado = criarDadosDemo(dados, senhaAdministrador, r.impressora);
    if (r.gravado) {
        // The demonstration users may work at the checkout.
        garantirTelaPDV(dados);
        AjustaPermissoes(dados);
    }
    dados.Conexao.close();
    return r;
}

}  // namespace pdv::core
