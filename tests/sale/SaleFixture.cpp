/*
 * Seeds a test database with one company, one terminal, one cashier and two accounts, then points
 * the session in `dados` at those rows. The rows refer to each other by fixed codes, so the
 * helpers can address company 1 and account 2 directly. SetUp leaves the till without a situation;
 * a test that needs it open calls abreCaixaDireto after SetUp.
 */
#include "SaleFixture.h"

#include "core/SenhaUsuario.h"
#include "platform/db/Query.h"

namespace pdv::test {

void SaleFixture::SetUp()
{
    DadosFixture::SetUp();
    const QString pc = dados->Getcomputer();
    db.execute("insert into EMPRESA (CODIGO, RAZAO, FANTASIA, ID_CAIXA_GERAL, ID_PLANO_ABERTURA, CAIXA_RAPIDO, "
               "CHECA_ESTOQUE_FISCAL) values (1, 'LOJA TESTE LTDA', 'LOJA TESTE', 1, 7, 'S', 'S')");
    db.execute("insert into VENDAS_PARAMETROS (EMPRESA, CLIENTE_PADRAO, VENDEDOR_PADRAO, MODELO_BALANCA, PREFIXO_BALANCA) "
               "values (1, 1, 1, 1, '2')");
    // Stored under the name Getcomputer returns, the same one config() passes when it reads the
    // settings back.
    db.execute("insert into VENDAS_TERMINAIS (NOME, EMPRESA, EH_CAIXA, PDV) values (:n, 1, 'S', 'S')", {{"n", pc}});
    db.execute("insert into USUARIOS (CODIGO, LOGIN, SENHA, ATIVO, ECAIXA) values (1, 'CAIXA', :s, 'S', 'C')",
               {{"s", dados->Crypt("C", "1234")}});
    pdv::core::migrarSenhasCifradas(*dados);  // its record, as the back office's start writes it
    db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, CLI, ATIVO) values (1, 1, 'CONSUMIDOR FINAL', 'S', 'S')");
    db.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO) values (1, 'DINHEIRO', 'D', 'S')");
    db.execute("insert into CONTAS (CODIGO, EMPRESA, DESCRICAO, TIPO, SITUACAO, ATIVO, LOTE) values "
               "(1, 1, 'CAIXA GERAL', 'G', 'F', 'S', 0)");
    db.execute("insert into CONTAS (CODIGO, EMPRESA, DESCRICAO, TIPO, SITUACAO, ATIVO, LOTE) values "
               "(2, 1, 'CAIXA 01', 'S', null, 'S', 0)");
    dados->idEmpresa = 1;
    dados->idUsuario = 1;
    dados->vUsuario = "CAIXA";
    dados->FTIpoPDV = "PDV";
    dados->TerminalCaixa = true;
    dm = std::make_unique<pdv::backoffice::TDMEstoque>(dados->Conexao);
}

void SaleFixture::TearDown()
{
    // `dm` was built on `dados->Conexao`, so it goes before the base fixture is torn down, the
    // reverse of SetUp.
    dm.reset();
    DadosFixture::TearDown();
}

int SaleFixture::produto(int codigo, const QString& descricao, const QString& barra, const char* preco,
                         const char* estoque, const QString& extra, const QVariantMap& valores)
{
    // The fixed keys c, d, b, p and q are set after the copy and replace the same keys in
    // `valores`.
    QVariantMap p = valores;
    p["c"] = codigo;
    p["d"] = descricao;
    p["b"] = barra;
    p["p"] = pdv::db::fromCurrency(*pdv::Currency::parse(preco));
    p["q"] = pdv::db::fromCurrency(*pdv::Currency::parse(estoque));
    QString cols, vals;
    // "A=1, B=:x" gives the columns ",A,B" and the values ",1,:x", with x bound from `valores`.
    // Each piece needs an '=', and a value can hold neither a comma nor another '='.
    for (const QString& kv : extra.split(u',', Qt::SkipEmptyParts)) {
        const auto par = kv.split(u'=');
        cols += u',' + par[0].trimmed();
        vals += u',' + par[1].trimmed();
    }
    db.execute("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, UNIDADE, PR_VENDA, PR_CUSTO, QTD_ATUAL, "
               "QTD_FISCAL, ATIVO" + cols + ") values (:c, 1, :d, :b, 'UN', :p, 1, :q, :q, 'S'" + vals + ")",
               p);
    return codigo;
}

void SaleFixture::abreCaixaDireto()
{
    // The row and the session must agree on account and LOTE, so both are set here.
    db.execute("update CONTAS set SITUACAO = 'A', ID_USUARIO = 1, LOTE = 1 where CODIGO = 2");
    dados->idCaixa = 2;
    dados->Lote = 1;
}

void SaleFixture::empresa(const QString& set) { db.execute("update EMPRESA set " + set + " where CODIGO = 1"); }

pdv::sale::ConfigVenda SaleFixture::config() const
{
    return pdv::sale::ConfigVenda::ler(dados->Conexao, 1, dados->Getcomputer());
}

pdv::Currency SaleFixture::estoque(int produto) const
{
    // Reads QTD_ATUAL alone; a change to QTD_FISCAL, which starts equal, does not show here.
    return pdv::db::toCurrency(dados->Conexao.scalar("select QTD_ATUAL from PRODUTO where CODIGO = :c", {{"c", produto}}), 3);
}

}  // namespace pdv::test
