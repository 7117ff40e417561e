/*
 * Turns the stored rows of one sale into a single VendaConcluida value through four reads on one
 * connection. The order of the reads matters: the header comes first, because its company flag
 * decides which product the item query joins and its customer key drives the last read. Items and
 * payment lines are read in between, and the commit follows once the customer is in. The small
 * helpers copy the current row of an already opened query by column name, so every select that
 * feeds them has to list the columns they ask for.
 */
#include "closing/VendaConcluida.h"

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <stdexcept>

namespace pdv::closing {

using pdv::db::Query;

namespace {

// Copies the row the query stands on and does not check for the end, so the caller must have found
// a row first. A column added here must also be added to the select in leCliente.
ClienteVendaConcluida cliente(const Query& q)
{
    ClienteVendaConcluida c;
    c.codigo = q.asInt(QStringLiteral("CODIGO"));
    c.razao = q.text(QStringLiteral("RAZAO"));
    c.fone1 = q.text(QStringLiteral("FONE1"));
    c.cep = q.text(QStringLiteral("CEP"));
    c.endereco = q.text(QStringLiteral("ENDERECO"));
    c.numero = q.text(QStringLiteral("NUMERO"));
    c.bairro = q.text(QStringLiteral("BAIRRO"));
    c.codmun = q.asInt(QStringLiteral("CODMUN"));
    c.municipio = q.text(QStringLiteral("MUNICIPIO"));
    c.uf = q.text(QStringLiteral("UF"));
    return c;
}

// The code is taken as a QVariant so that the sale's ID_CLIENTE can be passed on as it was read.
// In SQL a null equals nothing, so a sale without a customer ends in the empty result and not in
// an error.
std::optional<ClienteVendaConcluida> leCliente(pdv::db::Connection& db, const QVariant& codigo)
{
    Query q(db, QStringLiteral("select CODIGO, RAZAO, FONE1, CEP, ENDERECO, NUMERO, BAIRRO, CODMUN, MUNICIPIO, UF "
                               "from PESSOA where CODIGO = :c"));
    q.setParam(QStringLiteral("c"), codigo);
    q.open();
    if (q.eof()) return std::nullopt;
    return cliente(q);
}

}  // namespace

// Opens no transaction of its own, unlike LeVendaConcluida; a caller that makes several reads and
// wants them together has to open one around them.
std::optional<ClienteVendaConcluida> LeClienteVendaConcluida(pdv::db::Connection& db, int codigo)
{
    return leCliente(db, codigo);
}

// Reads the current row without moving the query, which lets the item loop below call it in the
// middle of a row. It expects the ten columns under their own names, with no alias.
ProdutoNoDocumento LeProdutoNoDocumento(const Query& q)
{
    ProdutoNoDocumento p;
    p.codBeneficio = q.text(QStringLiteral("COD_BENEFICIO"));
    p.origem = q.asInt(QStringLiteral("ORIGEM"));
    p.motivoDesoneracao = q.asInt(QStringLiteral("MOTIVO_DESONERACAO"));
    p.combustivel = q.text(QStringLiteral("COMBUSTIVEL"));
    p.anp = q.asInt(QStringLiteral("ANP"));
    p.glp = q.currency(QStringLiteral("GLP"));
    p.gnn = q.currency(QStringLiteral("GNN"));
    p.gni = q.currency(QStringLiteral("GNI"));
    p.adRemIcmsRet = q.currency(QStringLiteral("ADREMICMSRET"));
    p.pesoLiq = q.currency(QStringLiteral("PESO_LIQ"));
    return p;
}

VendaConcluida LeVendaConcluida(pdv::db::Connection& db, int codigo)
{
    // The reads share one transaction: on their own each statement, and each
    // column metadata lookup the driver makes for a NUMERIC column, would
    // start and commit a transaction of its own (a header page write each on
    // a database with forced writes). Only the columns used are read.
    pdv::db::Transaction leitura(db);
    VendaConcluida v;
    v.codigo = codigo;
    {
        // EMPRESA is joined with a left join so that a sale whose company row is missing is still
        // found; its flag then comes back null and counts as off.
        Query q(db, QStringLiteral("select m.FKEMPRESA, m.SUBTOTAL, m.DESCONTO, m.ACRESCIMO, m.TOTAL, m.DINHEIRO, "
                                   "m.TROCO, m.OBSERVACOES, m.ID_CLIENTE, m.FK_USUARIO, m.FK_CAIXA, m.FK_VENDEDOR, "
                                   "m.CPF_NOTA, m.TIPO_DESCONTO, e.EXIBE_ESTOQUE_FISCAL from VENDAS_MASTER m "
                                   "left join EMPRESA e on e.CODIGO = m.FKEMPRESA where m.CODIGO = :c"));
        q.setParam(QStringLiteral("c"), codigo);
        q.open();
        // Without this stop, a wrong number would go on as a sale with no values, items or
        // payments.
        if (q.eof()) throw std::runtime_error(QStringLiteral("Venda %1 não encontrada!").arg(codigo).toStdString());
        v.empresa = q.asInt(QStringLiteral("FKEMPRESA"));
        // Trimmed because a fixed-width CHAR column comes back padded with blanks. Anything but
        // 'S', null included, leaves the flag false.
        v.exibeEstoqueFiscal = q.text(QStringLiteral("EXIBE_ESTOQUE_FISCAL")).trimmed() == QLatin1String("S");
        v.subtotal = q.currency(QStringLiteral("SUBTOTAL"));
        v.desconto = q.currency(QStringLiteral("DESCONTO"));
        v.acrescimo = q.currency(QStringLiteral("ACRESCIMO"));
        v.total = q.currency(QStringLiteral("TOTAL"));
        v.dinheiro = q.currency(QStringLiteral("DINHEIRO"));
        v.troco = q.currency(QStringLiteral("TROCO"));
        v.observacoes = q.value(QStringLiteral("OBSERVACOES"));
        v.idCliente = q.value(QStringLiteral("ID_CLIENTE"));
        v.fkUsuario = q.value(QStringLiteral("FK_USUARIO"));
        v.fkCaixa = q.value(QStringLiteral("FK_CAIXA"));
        v.fkVendedor = q.value(QStringLiteral("FK_VENDEDOR"));
        v.cpfNota = q.value(QStringLiteral("CPF_NOTA"));
        v.tipoDesconto = q.value(QStringLiteral("TIPO_DESCONTO"));
    }
    {
        // The items with their product (the substitute when the company
        // shows fiscal stock) and its IBPT row in one statement: a lookup per
        // item costs a round trip and the column metadata of the whole
        // product row each time.
        const QString produtoDoItem =
            v.exibeEstoqueFiscal
                ? QStringLiteral("case when d.ID_PRODUTO_SIMILAR > 0 then d.ID_PRODUTO_SIMILAR else d.ID_PRODUTO end")
                : QStringLiteral("d.ID_PRODUTO");
        // With the flag on, an item with ID_PRODUTO 10 and ID_PRODUTO_SIMILAR 25 joins product 25;
        // with a substitute of 0 or null, or with the flag off, it joins product 10. The joined
        // expression is one of two fixed texts, and the sale number stays a parameter. Both joins
        // are left joins, so an item keeps its place and values even when its product or IBPT row
        // is gone.
        Query q(db, QStringLiteral("select d.ID_PRODUTO, d.ID_PRODUTO_SIMILAR, d.VALOR_ITEM, d.VDESCONTO, d.ACRESCIMO, "
                                   "d.TOTAL, d.QTD, d.PRECO, p.CODIGO as PRODUTO_ACHADO, p.DESCRICAO, p.CODBARRA, "
                                   "p.UNIDADE, p.NCM, p.CFOP, p.CSTICMS, p.CSTS, p.CSOSN, p.CEST, p.TIPO, p.ALIQ_ICM, "
                                   "p.REDUCAO_BASE, p.ALIQ_PIS, p.ALIQ_COF, p.COD_BENEFICIO, p.ORIGEM, p.MOTIVO_DESONERACAO, "
                                   "p.COMBUSTIVEL, p.ANP, p.GLP, p.GNN, p.GNI, p.ADREMICMSRET, p.PESO_LIQ, "
                                   "i.CODIGO as IBPT_NCM, i.NACIONALFEDERAL, "
                                   "i.IMPORTADOSFEDERAL, i.ESTADUAL, i.MUNICIPAL from VENDAS_DETALHE d "
                                   "left join PRODUTO p on p.CODIGO = ") +
                    produtoDoItem +
                    QStringLiteral(" left join IBPT i on i.CODIGO = p.NCM where d.FKVENDA = :v "
                                   "order by d.ITEM, d.CODIGO"));
        q.setParam(QStringLiteral("v"), codigo);
        q.open();
        for (; !q.eof(); q.next()) {
            ItemVendaConcluida it;
            it.idProduto = q.asInt(QStringLiteral("ID_PRODUTO"));
            it.idProdutoSimilar = q.asInt(QStringLiteral("ID_PRODUTO_SIMILAR"));
            it.valorItem = q.currency(QStringLiteral("VALOR_ITEM"));
            it.vdesconto = q.currency(QStringLiteral("VDESCONTO"));
            it.acrescimo = q.currency(QStringLiteral("ACRESCIMO"));
            it.total = q.currency(QStringLiteral("TOTAL"));
            it.qtd = q.currency(QStringLiteral("QTD"));
            it.preco = q.currency(QStringLiteral("PRECO"));
            // PRODUTO_ACHADO is the key from the PRODUTO side of the join, so null here means that
            // no product matched, whatever ID_PRODUTO says. The item is then kept with `produto`
            // empty.
            if (!q.isNull(QStringLiteral("PRODUTO_ACHADO"))) {
                ProdutoFiscal p;
                // This is the key of the joined product, so it differs from it.idProduto when the
                // substitute was taken.
                p.codigo = q.asInt(QStringLiteral("PRODUTO_ACHADO"));
                p.descricao = q.text(QStringLiteral("DESCRICAO"));
                p.codbarra = q.text(QStringLiteral("CODBARRA"));
                p.unidade = q.text(QStringLiteral("UNIDADE"));
                p.ncm = q.text(QStringLiteral("NCM"));
                p.cfop = q.text(QStringLiteral("CFOP"));
                p.csticms = q.text(QStringLiteral("CSTICMS"));
                p.csts = q.text(QStringLiteral("CSTS"));
                p.csosn = q.text(QStringLiteral("CSOSN"));
                p.cest = q.text(QStringLiteral("CEST"));
                p.tipo = q.text(QStringLiteral("TIPO"));
                p.aliqIcm = q.currency(QStringLiteral("ALIQ_ICM"));
                p.reducaoBase = q.currency(QStringLiteral("REDUCAO_BASE"));
                p.aliqPis = q.currency(QStringLiteral("ALIQ_PIS"));
                p.aliqCof = q.currency(QStringLiteral("ALIQ_COF"));
                p.documento = LeProdutoNoDocumento(q);
                it.produto = p;
            }
            // IBPT is matched through the product's NCM, so an item without a product has no rates
            // either.
            if (!q.isNull(QStringLiteral("IBPT_NCM")))
                it.ibpt = IbptNcm{q.text(QStringLiteral("NACIONALFEDERAL")), q.text(QStringLiteral("IMPORTADOSFEDERAL")),
                                  q.text(QStringLiteral("ESTADUAL")), q.text(QStringLiteral("MUNICIPAL"))};
            v.itens.push_back(std::move(it));
        }
    }
    {
        // The inner join leaves out a line whose payment form is not in FORMA_PAGAMENTO, and the
        // VALOR test drops zero, negative and null lines.
        Query q(db, QStringLiteral("select l.CODIGO, l.ID_FORMA, f.TIPO, l.VALOR from VENDAS_FPG l join FORMA_PAGAMENTO f "
                                   "on f.CODIGO = l.ID_FORMA where l.VENDAS_MASTER = :v and l.VALOR > 0 "
                                   "order by l.CODIGO"));
        q.setParam(QStringLiteral("v"), codigo);
        q.open();
        for (; !q.eof(); q.next())
            v.pagamentos.push_back({q.asInt(QStringLiteral("CODIGO")), q.asInt(QStringLiteral("ID_FORMA")),
                                    q.text(QStringLiteral("TIPO")), q.currency(QStringLiteral("VALOR"))});
    }
    // Read before the commit so that the customer belongs to the same transaction as the sale.
    v.cliente = leCliente(db, v.idCliente);
    // Nothing was written; the commit just ends the read. An exception above leaves the function
    // without reaching it.
    leitura.commit();
    return v;
}

}  // namespace pdv::closing
