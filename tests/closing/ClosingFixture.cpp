/*
 * Builds a small store in the test database and gives sale-closing tests the steps to work on it.
 * SetUp inserts the company, terminal, people, accounts and payment forms, then sets the session
 * fields to the same codes. A test usually creates a sale with venda, opens its closing with fecha
 * and enters amounts with paga. The remaining helpers change company or terminal settings and read
 * back what was posted. The fixed codes tie it together: company 1, user 1 and cash account 2
 * appear in both the rows and the session.
 */
#include "ClosingFixture.h"

#include "platform/db/Query.h"

namespace pdv::test {

void ClosingFixture::SetUp()
{
    DadosFixture::SetUp();
    db.execute("insert into EMPRESA (CODIGO, RAZAO, FANTASIA, ID_CAIXA_GERAL, ID_PLANO_VENDA, ID_PLANO_TAXA_CARTAO, "
               "TIPO, PRAZO_MAXIMO, CHECA_LIMITE, LANCAR_CARTAO_CR, PAGAMENTO_DINHEIRO) values (1, 'LOJA TESTE LTDA', "
               "'LOJA TESTE', 1, 10, 11, 'JURÍDICA', 30, 'S', 'N', 'N')");
    db.execute("insert into VENDAS_PARAMETROS (EMPRESA, CLIENTE_PADRAO, VENDEDOR_PADRAO) values (1, 1, 1)");
    // The terminal row carries this computer's name, the same key that terminal() uses to find it
    // again.
    db.execute("insert into VENDAS_TERMINAIS (NOME, EMPRESA, EH_CAIXA, PDV, FLAG, IMPRIME) values (:n, 1, 'S', 'S', "
               "'F', 'N')",
               {{"n", dados->Getcomputer()}});
    db.execute("insert into USUARIOS (CODIGO, LOGIN, SENHA, ATIVO, ECAIXA) values (1, 'CAIXA', 'x', 'S', 'C')");
    db.execute("insert into VENDEDORES (CODIGO, NOME, ATIVO) values (1, 'VENDEDOR UM', 'S')");
    db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, CLI, ATIVO) values (1, 1, 'CONSUMIDOR FINAL', 'S', 'S')");
    // Customer 2 has a credit limit of 1000 and a document number; customer 1, the default one,
    // has neither.
    db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, CNPJ, CLI, ATIVO, LIMITE) values (2, 1, 'MARIA CLIENTE', "
               "'529.982.247-25', 'S', 'S', 1000)");
    // Account 2 is the only one with lot 1, matching idCaixa and Lote below.
    for (const char* conta : {"1, 1, 'CAIXA GERAL', 'G', 'F', 'S', 0", "2, 1, 'CAIXA 01', 'S', 'A', 'S', 1",
                              "3, 1, 'BANCO DO BRASIL', 'B', null, 'S', 0"})
        db.execute(QString("insert into CONTAS (CODIGO, EMPRESA, DESCRICAO, TIPO, SITUACAO, ATIVO, LOTE) values (%1)")
                       .arg(conta));
    struct F {
        int c;
        const char *d, *tipo, *regra, *atalho;
    };
    // The codes 1 to 9 are what paga() takes as forma. Every form gets one instalment and a 30-day
    // interval.
    for (const F& f : {F{1, "DINHEIRO", "D", "", "D"}, F{2, "CARTAO CREDITO", "C", "R", "C"},
                       F{3, "CARTAO DEBITO", "E", "R", "E"}, F{4, "CHEQUE", "Q", "R", "Q"},
                       F{5, "CREDIARIO", "F", "R", "R"}, F{6, "FICHA", "N", "C", "F"}, F{7, "DEPOSITO", "X", "D", "P"},
                       F{8, "PIX", "I", "", "X"}, F{9, "VALE TROCA", "T", "T", "T"}})
        db.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, GERACR, ATALHO, PARCELAS, INTERVALO) "
                   "values (:c, :d, :t, 'S', :g, :a, 1, 30)",
                   {{"c", f.c}, {"d", f.d}, {"t", f.tipo}, {"g", QString::fromLatin1(f.regra)}, {"a", f.atalho}});
    // Sets the session by hand; these values must agree with the rows above.
    dados->idEmpresa = 1;
    dados->idUsuario = 1;
    dados->idCaixa = 2;
    dados->Lote = 1;
    dados->TerminalCaixa = true;
    dados->eSupervisor = false;
}

// Each price becomes one item of product 1 with quantity 1, without discount or surcharge. Prices
// 10.00 and 5.50 give two items and a SUBTOTAL and TOTAL of 15.50. A vendedor of 0 is stored as
// null.
int ClosingFixture::venda(const std::vector<const char*>& itens, int cliente, int vendedor)
{
    const int codigo = dados->Numerador("VENDAS_MASTER", "CODIGO");
    pdv::Currency subtotal;
    for (const char* v : itens) subtotal += c(v);
    db.execute("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, DATAEMISSAO, ID_CLIENTE, FK_VENDEDOR, FK_USUARIO, "
               "FK_CAIXA, SUBTOTAL, DESCONTO, ACRESCIMO, TOTAL, SITUACAO, NOME) values (:c, 1, current_date, :cli, "
               ":vend, 1, 2, :s, 0, 0, :s, 'X', 'CLIENTE')",
               {{"c", codigo}, {"cli", cliente}, {"vend", vendedor ? QVariant(vendedor) : QVariant()},
                {"s", pdv::db::fromCurrency(subtotal)}});
    int item = 0;
    for (const char* v : itens) {
        ++item;
        db.execute("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM, TOTAL, "
                   "VDESCONTO, ACRESCIMO) values (:c, :v, :i, 1, 1, :p, :p, :p, 0, 0)",
                   {{"c", dados->Numerador("VENDAS_DETALHE", "CODIGO")}, {"v", codigo}, {"i", item},
                    {"p", pdv::db::fromCurrency(c(v))}});
    }
    return codigo;
}

// The caller owns the closing, which is returned with its sale already open.
std::unique_ptr<pdv::closing::TFechamento> ClosingFixture::fecha(int v)
{
    auto f = std::make_unique<pdv::closing::TFechamento>(*dados, v);
    f->AbreVenda();
    return f;
}

// Sets the first line of that form. If there is none the test is marked failed but keeps running.
void ClosingFixture::paga(pdv::closing::TFechamento& f, int forma, const char* valor)
{
    for (std::size_t i = 0; i < f.linhas.size(); ++i)
        if (f.linhas[i].idForma == forma) return f.setValor(int(i), c(valor));
    ADD_FAILURE() << "no line for form " << forma;
}

// The fragment is pasted into the SQL as it stands, so text values need their own quotes.
void ClosingFixture::empresa(const QString& set) { db.execute("update EMPRESA set " + set + " where CODIGO = 1"); }
void ClosingFixture::terminal(const QString& set)
{
    db.execute("update VENDAS_TERMINAIS set " + set + " where NOME = :n", {{"n", dados->Getcomputer()}});
}

// Adds up the sale's rows in four tables, so 0 means that none of them holds a posting for it.
int ClosingFixture::postagens(int v)
{
    int n = 0;
    for (const char* sql : {"select count(*) from CAIXA where FKVENDA = :v", "select count(*) from CRECEBER where FK_VENDA = :v",
                            "select count(*) from PESSOA_CONTA where FKVENDA = :v",
                            "select count(*) from CONTAS_MOVIMENTO where FKVENDA = :v"})
        n += db.scalar(sql, {{"v", v}}).toInt();
    return n;
}

QString ClosingFixture::situacao(int v)
{
    return db.scalar("select SITUACAO from VENDAS_MASTER where CODIGO = :v", {{"v", v}}).toString();
}

// The query should yield a single value, which is converted with two decimals.
pdv::Currency ClosingFixture::money(const QString& sql, const QVariantMap& p)
{
    return pdv::db::toCurrency(db.scalar(sql, p), 2);
}

}  // namespace pdv::test
