/*
 * Brings a stored document into the counter's current sale along two paths. One re-opens a stored
 * sale in place: it checks that the sale may be touched, reverses its postings, stamps it with
 * this login and loads it into venda_. The other copies a document into the sale venda_ already
 * holds: header, then lines with their stock, then totals, then the document's new status. The
 * public entry points only wrap the private bodies in comRetentativas, so a body may run more than
 * once and must keep nothing from a try that was rolled back. Refusals are returned as a message,
 * while broken data throws and undoes the whole try.
 */
#include "pedidos/Importacao.h"

#include "backoffice/uDMEstoque.h"
#include "core/Udados.h"
#include "core/schema/Schema.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Retentativa.h"
#include "platform/db/Transaction.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/kit/KitStr.h"
#include "sale/DialogosVenda.h"
#include "sale/ItemEntry.h"
#include "sale/Leitura.h"
#include "sale/Venda.h"

#include <optional>

namespace pdv::pedidos {

using pdv::sale::Leitura;

namespace {

// Builds the bind map of a query. The keys are written without the colon, and a name given twice
// keeps its last value.
QVariantMap P(std::initializer_list<std::pair<const char*, QVariant>> l)
{
    QVariantMap m;
    for (const auto& [k, v] : l) m.insert(QString::fromLatin1(k), v);
    return m;
}

// What every listing and every import needs of one kind of document.
struct Tipo {
    // Joined into the text of the status update instead of being bound, so it must come from this
    // fixed table and not from input.
    const char* tabela;
    const char* situacaoListada;  // the status a document is listed (and imported) under
    // Once written, the selects in copia no longer find the document, which is what stops a second
    // import.
    const char* situacaoFinal;    // the status the import writes
    const char* naoEncontrado;
    const char* comItens;         // the current sale already has items
};

// The enum value is the index, so the rows must keep the order of Documento: PedidoWeb is 3 and
// takes the fourth row. The first row holds the place of Pedido, which is re-opened and not
// copied.
const Tipo& tipoDe(Documento d)
{
    // A function-local static, built once, so the reference returned stays valid.
    static const Tipo tipos[] = {
        {"VENDAS_MASTER", "", "X", "", ""},
        {"ORCAMENTO", "F", "I", "Orçamento não encontrado!",
         "Atenção! Não é possivel importar ORÇAMENTO.\r+ Venda atual possui ITENS cadastrados!"},
        {"OS_MASTER", "F", "I", "OS não encontrada!",
         "Atenção! Não é possivel importar OS.\r+ Venda atual possui ITENS cadastrados!"},
        {"PEDIDO_WEB", "A", "F", "Pedido Web não encontrado!",
         "Atenção! Não é possivel importar PEDIDO WEB.\r+ Venda atual possui ITENS cadastrados!"},
        {"PRE_VENDA_MASTER", "F", "I", "Pré-venda não encontrada!",
         "Atenção! Não é possível importar PRÉ-VENDA.\rA venda atual possui ITENS cadastrados!"},
    };
    return tipos[static_cast<int>(d)];
}

// The one shape the lines of the four copied kinds are read into. Their selects return the columns
// in this order, with a literal 0 where a kind brings no value.
struct ItemFonte {
    int produto = 0;
    // The quantity carries three decimals, the price and the discount two; the rounding is done
    // when the line is read.
    Currency qtd, preco, desconto;
    // 0 means no variant: the copied line then gets a null FK_GRADE and no variant stock moves.
    int grade = 0;
};

// What a copied line takes from the product's record, not from the document. With existe false the
// other fields are only defaults.
struct ProdutoFonte {
    bool existe = false;
    QString codBarra, unidade, descricao;
    Currency qtdAtual;
    bool servico = false, composicao = false;
};

// Read again for each line instead of being kept from one to the next, so a product that appears
// twice is seen as the earlier lines of this same transaction left it.
ProdutoFonte lerProduto(pdv::db::Connection& db, int codigo)
{
    ProdutoFonte p;
    Leitura l(db, FromUtf8("select CODBARRA, UNIDADE, QTD_ATUAL, SERVICO, DESCRICAO, COMPOSICAO from PRODUTO where CODIGO = :c"),
              P({{"c", codigo}}));
    if (!l.next()) return p;
    p.existe = true;
    // The barcode is cut to 14 characters and the unit to 3 before they go into the sale's line,
    // the same lengths the order screen uses.
    p.codBarra = l.texto(0).trimmed().left(14);
    p.unidade = l.texto(1).left(3);
    p.qtdAtual = l.numero(2);
    p.servico = l.texto(3) == u"S";
    p.descricao = l.texto(4);
    p.composicao = l.texto(5) == u"S";
    return p;
}

}  // namespace

QString MensagemEstoqueOrcamento(const QString& descricao, Currency disponivel, Currency quantidade)
{
    return FromUtf8("Produto: ") + descricao + FromUtf8("\r\nEstoque Atual: ") + pdv::MoedaBr(disponivel)
        + FromUtf8("\r\nQuantidade no Orçamento: ") + pdv::MoedaBr(quantidade)
        + FromUtf8("\r\nNão tem estoque suficiente.");
}

TImportacao::TImportacao(pdv::core::TDados& dados, pdv::backoffice::TDMEstoque& estoque, pdv::sale::TVenda& venda)
    : dados_(dados), estoque_(estoque), venda_(venda)
{
}

// One map of binds serves the five selects, so each must use the names num, ini and fim. Their
// columns are aliased to common names, which lets one grid show whichever page is open.
pdv::ui::LinhasDataset TImportacao::Lista(Documento tipo, const QString& numero, const QDate& inicio, const QDate& fim) const
{
    // The typed number is a prefix of the key: compared as text, bound.
    const QString padrao = FromUtf8(OnlyNumber(ToUtf8(numero))) + u'%';
    // With 12 typed the pattern is 12% and finds 12, 120 and 1234. With no digits it is % alone
    // and finds every code.
    const QVariantMap p = P({{"num", padrao}, {"ini", inicio}, {"fim", fim}});
    QString sql;
    switch (tipo) {
    case Documento::Pedido:
        // There is no status condition here, so cancelled and finished sales are listed as well;
        // reabre decides which of them may come back. The left join keeps a sale whose customer
        // record is missing.
        sql = "select v.CODIGO, p.RAZAO as NOME, v.DATA_EMISSAO as DATA, v.TOTAL, v.SITUACAO from VENDAS_MASTER v "
              "left join PESSOA p on p.CODIGO = v.ID_CLIENTE where v.TOTAL > 0 "
              "and cast(v.CODIGO as varchar(12)) like :num and v.DATA_EMISSAO between :ini and :fim "
              "order by v.DATA_EMISSAO desc, v.CODIGO desc";
        break;
    case Documento::Orcamento:
        sql = "select CODIGO, CLIENTE as NOME, DATA, TOTAL, SITUACAO from ORCAMENTO where SITUACAO = 'F' "
              "and cast(CODIGO as varchar(12)) like :num and DATA between :ini and :fim order by CODIGO";
        break;
    case Documento::OrdemServico:
        // NOME carries the customer's code as text, since this select does not join the customer's
        // record.
        sql = "select CODIGO, cast(FK_CLIENTE as varchar(12)) as NOME, DATA_EMISSAO as DATA, TOTAL_GERAL as TOTAL, "
              "SITUACAO from OS_MASTER where SITUACAO = 'F' and cast(CODIGO as varchar(12)) like :num "
              "and DATA_INICIO between :ini and :fim order by CODIGO";
        break;
    case Documento::PedidoWeb:
        sql = "select w.CODIGO, v.NOME, w.DATA, w.TOTAL, w.SITUACAO from PEDIDO_WEB w "
              "left join VENDEDORES v on v.CODIGO = w.FK_VENDEDOR where w.SITUACAO = 'A' "
              "and cast(w.CODIGO as varchar(12)) like :num and w.DATA between :ini and :fim order by w.CODIGO";
        break;
    case Documento::PreVenda:
        sql = "select m.CODIGO, v.NOME, m.DATA_EMISSAO as DATA, m.TOTAL, m.SITUACAO from PRE_VENDA_MASTER m "
              "left join VENDEDORES v on v.CODIGO = m.FK_VENDEDOR where m.SITUACAO = 'F' "
              "and cast(m.CODIGO as varchar(12)) like :num and m.DATA_EMISSAO between :ini and :fim "
              "order by m.DATA_EMISSAO";
        break;
    }
    return pdv::ui::LerConsulta(dados_.Conexao, sql, p);
}

// A conflict leaves reabre as an exception and the whole check is run again, so a status changed
// by another terminal in between is seen.
ResultadoImportacao TImportacao::ImportaPedido(int codigo)
{
    return pdv::db::comRetentativas(dados_.Conexao, [&] { return reabre(codigo); });
}

// All the refusals come before the first write, and each one commits only to end a transaction
// that has just read. The sale keeps its code: nothing is copied, the stored row itself becomes
// the current sale.
ResultadoImportacao TImportacao::reabre(int codigo)
{
    ResultadoImportacao r;
    pdv::db::Transaction tx(dados_.Conexao);
    QString situacao;
    // A sale with no positive LOTE belongs to no session, and the test for a closed till is
    // skipped for it.
    int lote = 0;
    {
        Leitura l(dados_.Conexao, FromUtf8("select SITUACAO, LOTE from VENDAS_MASTER where CODIGO = :c"), P({{"c", codigo}}));
        // An unknown code returns the default result: not imported, no error and an empty message.
        if (!l.next()) {
            tx.commit();
            return r;
        }
        situacao = l.texto(0);
        lote = l.inteiro(1);
    }
    if (situacao == u"C") {
        tx.commit();
        r.erro = true;
        r.mensagem = FromUtf8("Não é possivel importar Pedido Cancelado");
        return r;
    }
    {
        // The row with the lowest CODIGO decides. No row, a blank status, O or G let the sale
        // through; any other status refuses it.
        Leitura l(dados_.Conexao, FromUtf8("select first 1 SITUACAO from NFCE_MASTER where FK_VENDA = :c order by CODIGO"),
                  P({{"c", codigo}}));
        const QString fiscal = l.next() ? l.texto(0).trimmed() : QString();
        if (!fiscal.isEmpty() && fiscal != u"O" && fiscal != u"G") {
            tx.commit();
            r.erro = true;
            r.mensagem = FromUtf8("Já existe NFC-e gerada para esta venda!");
            return r;
        }
    }
    // A till session that is closed was counted and its closing printed:
    // its postings, and the sale that made them, stay where they are.
    if (lote > 0 && dados_.Conexao.scalar(FromUtf8("select count(*) from CONTAS where LOTE = :l and SITUACAO = 'A'"),
                                          P({{"l", lote}})).toInt() == 0) {
        tx.commit();
        r.erro = true;
        r.mensagem = FromUtf8("Esta venda pertence a um caixa já fechado e não pode ser reaberta.");
        return r;
    }
    // Under a terminal's login a finished sale stays finished (the database
    // refuses its reversal): it is re-opened from the back office.
    if (situacao == u"F" && pdv::core::schema::papelTerminal(dados_.Conexao)) {
        tx.commit();
        r.erro = true;
        r.mensagem = FromUtf8("Esta venda já foi finalizada: neste terminal ela não pode ser reaberta. Reabra-a na "
                              "retaguarda.");
        return r;
    }
    // Done in the same transaction as the status below, so a sale cannot return to X with its
    // postings still standing, nor lose them while it stays finished. The update then gives it
    // this login's user, till, session and terminal.
    dados_.EstornaFinanceiro(codigo);
    // The sale takes the counter's screen code as well: the counter opens its
    // current sale by code and screen, and an order typed on the order screen
    // would otherwise be re-opened where the counter never finds it.
    dados_.Conexao.execute(FromUtf8("update VENDAS_MASTER set SITUACAO = 'X', FLAG_NFCE = 'N', TIPO_DESCONTO = 'D', "
                                    "FK_USUARIO = :u, FK_CAIXA = :caixa, LOTE = :lote, TELA = :tela, TERMINAL_VENDA = :t "
                                    "where CODIGO = :c"),
                           P({{"u", dados_.idUsuario}, {"caixa", dados_.idCaixa}, {"lote", dados_.Lote},
                              {"t", dados_.nometerminal.isEmpty() ? dados_.Getcomputer() : dados_.nometerminal},
                              {"tela", dados_.FTIpoPDV.isEmpty() ? FromUtf8("PDV") : dados_.FTIpoPDV}, {"c", codigo}}));
    tx.commit();
    // Loaded only after the commit: if the transaction fails, venda_ still holds the sale it had
    // before.
    venda_.carrega(codigo);
    r.importado = true;
    r.fechaForm = true;
    r.mensagem = FromUtf8("Importação realizada com sucesso!");
    return r;
}

// The sale must be open and without items; the checks are repeated inside every try.
ResultadoImportacao TImportacao::ImportaItens(Documento tipo, int codigo, const pdv::sale::RegraItem& regra)
{
    return pdv::db::comRetentativas(dados_.Conexao, [&] { return copia(tipo, codigo, regra); });
}

// Works in a fixed order: refuse, read the document, write the header, copy the lines, recompute
// the totals, mark the document, commit. The totals need the lines, and the document's discount
// needs the totals.
ResultadoImportacao TImportacao::copia(Documento tipo, int codigo, const pdv::sale::RegraItem& regra)
{
    const Tipo& t = tipoDe(tipo);
    // Made anew on each try, so the warnings and the count of a rolled-back try are not added to
    // those of the next.
    ResultadoImportacao r;
    const int venda = venda_.codigo();
    pdv::db::Transaction tx(dados_.Conexao);
    if (venda <= 0) {
        tx.commit();
        r.erro = true;
        r.mensagem = FromUtf8("Nenhuma venda aberta.");
        return r;
    }
    // Only an empty sale takes a document, because the document's customer and discount replace
    // those of the whole sale and would fall on lines that have nothing to do with it. This
    // refusal is a plain message, with erro left false.
    if (dados_.Conexao.scalar(FromUtf8("select count(*) from VENDAS_DETALHE where FKVENDA = :v"), P({{"v", venda}})).toInt() > 0) {
        tx.commit();
        r.mensagem = FromUtf8(t.comItens);
        return r;
    }

    // The document, read again under its listable status.
    int cliente = 0, vendedor = 0;
    // Keeps a missing seller apart from seller 0, so that a budget without one writes null.
    bool temVendedor = false;
    QString obs;
    Currency descontoDoc;
    const QString tabela = FromUtf8(t.tabela);
    QString sqlDoc;
    // Each select returns customer, seller, note and discount in that order, with null or 0 where
    // the kind brings none. The status condition makes a document already taken look like one that
    // does not exist.
    switch (tipo) {
    case Documento::Orcamento:
        sqlDoc = "select FK_CLIENTE, FKVENDEDOR, OBS, DESCONTO from ORCAMENTO where CODIGO = :c and SITUACAO = 'F'";
        break;
    case Documento::OrdemServico:
        sqlDoc = "select FK_CLIENTE, null, null, 0 from OS_MASTER where CODIGO = :c and SITUACAO = 'F'";
        break;
    case Documento::PedidoWeb:
        sqlDoc = "select FK_CLIENTE, FK_VENDEDOR, CODIGOWEB, 0 from PEDIDO_WEB where CODIGO = :c and SITUACAO = 'A'";
        break;
    case Documento::PreVenda:
        sqlDoc = "select ID_CLIENTE, FK_VENDEDOR, CODIGO, DESCONTO from PRE_VENDA_MASTER where CODIGO = :c and SITUACAO = 'F'";
        break;
    case Documento::Pedido:
        break;
    }
    {
        Leitura l(dados_.Conexao, sqlDoc, P({{"c", codigo}}));
        if (!l.next()) {
            tx.commit();
            r.mensagem = FromUtf8(t.naoEncontrado);
            return r;
        }
        cliente = l.inteiro(0);
        vendedor = l.inteiro(1);
        temVendedor = !l.nulo(1);
        obs = l.texto(2);
        descontoDoc = l.numero(3).rounded(2, Rounding::HalfAwayFromZero);
    }
    // The left join still brings the stock rule of a company that has no parameters row. Without a
    // company row the defaults stay 0 and stock is not checked.
    int clientePadrao = 0, vendedorPadrao = 0;
    bool bloqueia = false;
    {
        Leitura l(dados_.Conexao, FromUtf8("select p.CLIENTE_PADRAO, p.VENDEDOR_PADRAO, e.BLOQUEAR_ESTOQUE_NEGATIVO "
                                           "from EMPRESA e left join VENDAS_PARAMETROS p on p.EMPRESA = e.CODIGO "
                                           "where e.CODIGO = :e"),
                  P({{"e", dados_.idEmpresa}}));
        if (l.next()) {
            clientePadrao = l.inteiro(0);
            vendedorPadrao = l.inteiro(1);
            bloqueia = l.texto(2) == u"S";
        }
    }

    // Header values of the kind.
    switch (tipo) {
    // The budget's own seller or null, never the default one; a budget without a customer falls
    // back on the default customer.
    case Documento::Orcamento:
        dados_.Conexao.execute(FromUtf8("update VENDAS_MASTER set OBSERVACOES = :obs, FK_VENDEDOR = :vend, ID_CLIENTE = :cli "
                                        "where CODIGO = :v"),
                               P({{"obs", obs}, {"vend", temVendedor ? QVariant(vendedor) : QVariant()},
                                  {"cli", cliente > 0 ? cliente : clientePadrao}, {"v", venda}}));
        break;
    // A service order takes the default seller and keeps its own customer. FK_OS ties the sale to
    // it, and TPedidoVenda treats a sale so tied as vinculado, whose discount survives an empty
    // list of lines.
    case Documento::OrdemServico:
        dados_.Conexao.execute(FromUtf8("update VENDAS_MASTER set FK_VENDEDOR = :vend, ID_CLIENTE = :cli, FK_OS = :os "
                                        "where CODIGO = :v"),
                               P({{"vend", vendedorPadrao}, {"cli", cliente}, {"os", codigo}, {"v", venda}}));
        break;
    // For this kind obs holds CODIGOWEB, so the note names the order by its web code and not by
    // its local key.
    case Documento::PedidoWeb:
        dados_.Conexao.execute(FromUtf8("update VENDAS_MASTER set OBSERVACOES = :obs, FK_VENDEDOR = :vend, ID_CLIENTE = :cli "
                                        "where CODIGO = :v"),
                               P({{"obs", FromUtf8("Pedido Web: ") + obs}, {"vend", vendedor},
                                  {"cli", cliente > 0 ? cliente : clientePadrao}, {"v", venda}}));
        break;
    case Documento::PreVenda:
        dados_.Conexao.execute(FromUtf8("update VENDAS_MASTER set OBSERVACOES = :obs, FK_VENDEDOR = :vend, ID_CLIENTE = :cli "
                                        "where CODIGO = :v"),
                               P({{"obs", FromUtf8("Pré-venda: ") + QString::number(codigo)}, {"vend", vendedor},
                                  {"cli", cliente > 0 ? cliente : clientePadrao}, {"v", venda}}));
        break;
    case Documento::Pedido:
        break;
    }

    // The source items, in the document's order.
    std::vector<ItemFonte> fonte;
    {
        QString sql;
        switch (tipo) {
        case Documento::Orcamento:
            sql = "select FK_PRODUTO, QTD, PRECO, 0, FK_GRADE from ORCAMENTO_ITEM where FK_ORCAMENTO = :c order by ITEM";
            break;
        case Documento::OrdemServico:
            sql = "select FK_PRODUTO, QTD, PRECO, 0, 0 from OS_DETALHE where FK_OS_MASTER = :c order by CODIGO";
            break;
        case Documento::PedidoWeb:
            sql = "select FK_PRODUTO, QTD, PRECO, 0, FK_GRADE from PEDIDO_WEB_ITEM where FK_PEDIDO = :c order by CODIGO";
            break;
        // Only the lines in status F are brought; the other kinds copy every line of the document.
        case Documento::PreVenda:
            sql = "select ID_PRODUTO, QTD, PRECO, VDESCONTO, FK_GRADE from PRE_VENDA_DETALHE where FK_PREVENDA = :c "
                  "and SITUACAO = 'F' order by ITEM";
            break;
        case Documento::Pedido:
            break;
        }
        Leitura l(dados_.Conexao, sql, P({{"c", codigo}}));
        // The lines are gathered first, so this reader is closed before the loop below writes on
        // the same connection. Halves go away from zero, 1.2345 becoming 1.235, and a negative
        // variant becomes 0.
        while (l.next())
            fonte.push_back({l.inteiro(0), l.numero(1).rounded(3, Rounding::HalfAwayFromZero),
                             l.numero(2).rounded(2, Rounding::HalfAwayFromZero),
                             l.numero(3).rounded(2, Rounding::HalfAwayFromZero), std::max(0, l.inteiro(4))});
    }

    // A line left out leaves no gap, since the insert numbers ITEM as the highest in the sale plus
    // one: with the second of three lines skipped, the other two become 1 and 2.
    for (const ItemFonte& i : fonte) {
        const ProdutoFonte p = lerProduto(dados_.Conexao, i.produto);
        // Throwing before the commit gives up the whole import, header included, so the document
        // stays available.
        if (!p.existe) throw pdv::db::DbError(FromUtf8("Produto %1 do documento não encontrado.").arg(i.produto));
        Currency qtd = i.qtd;
        // Services have no stock to run out of: their quantity is copied whole.
        if (bloqueia && !p.servico) {
            if (tipo == Documento::PedidoWeb || tipo == Documento::PreVenda) {
                // Web orders and pre-sales bring what there is: with 5 asked and 2 in stock the
                // line is copied with 2, and with none in stock it is left out. Neither case adds
                // to avisos.
                if (p.qtdAtual <= Currency(0)) continue;
                if (p.qtdAtual < qtd) qtd = p.qtdAtual.rounded(3, Rounding::HalfAwayFromZero);
            } else if (tipo == Documento::Orcamento && qtd > p.qtdAtual) {
                // A budget line goes whole or not at all: 5 asked with 2 in stock is left out with
                // this message, 5 with 5 is copied. Service orders match neither branch and are
                // copied as they stand.
                r.avisos << MensagemEstoqueOrcamento(p.descricao, p.qtdAtual, qtd);
                continue;
            }
        }
        if (qtd <= Currency(0))
            throw pdv::db::DbError(FromUtf8("Quantidade inválida no item do produto %1 do documento.").arg(i.produto));
        // For a pre-sale line of 1.5 at 10.00 with a discount of 2.00, VALOR_ITEM is 15.00 and
        // TOTAL 13.00. For the other kinds both are the same.
        const Currency valor = qtd.mul(i.preco).abnt();
        const Currency desconto = tipo == Documento::PreVenda ? i.desconto : Currency(0);
        const Currency total = valor - desconto;
        // Keys from the same sequence as the counter's own items.
        Leitura ins(dados_.Conexao,
                    FromUtf8("insert into VENDAS_DETALHE (CODIGO, ID_PRODUTO, FKVENDA, ITEM, QTD, UNIDADE, PRECO, VALOR_ITEM, "
                             "COD_BARRA, VDESCONTO, TOTAL, FK_GRADE, SITUACAO, QTD_DEVOLVIDA) values (0, "
                             ":prod, :v, (select coalesce(max(ITEM), 0) + 1 from VENDAS_DETALHE "
                             "where FKVENDA = :v), :qtd, :un, :preco, :valor, :barra, :desc, :total, :grade, 'X', 0) "
                             "returning CODIGO"),
                    P({{"prod", i.produto}, {"v", venda}, {"qtd", pdv::db::fromCurrency(qtd)}, {"un", p.unidade},
                       {"preco", pdv::db::fromCurrency(i.preco)}, {"valor", pdv::db::fromCurrency(valor)},
                       {"barra", p.codBarra}, {"desc", pdv::db::fromCurrency(desconto)}, {"total", pdv::db::fromCurrency(total)},
                       {"grade", tipo == Documento::OrdemServico || i.grade <= 0 ? QVariant() : QVariant(i.grade)}}));
        if (!ins.next()) throw pdv::db::DbError(FromUtf8("O item não foi gravado."));
        // The insert sends 0 and the database returns the key it gave; the component rows need it
        // to point at their line.
        const int item = ins.inteiro(0);
        if (p.composicao) pdv::sale::GravaComposicao(dados_.Conexao, item, i.produto, qtd);
        // The quantity leaves stock, with the variant and the components.
        if (regra.moveEstoque) {
            estoque_.AtualizaEstoque(i.produto, qtd, Currency(0), FromUtf8("S"), regra.estoque);
            if (i.grade > 0) estoque_.AtualizaGrade(i.produto, i.grade, qtd, FromUtf8("S"), Currency(0));
            if (p.composicao) estoque_.AtualizaComposicao(i.produto, qtd, Currency(0), FromUtf8("S"), regra.estoque);
        }
        ++r.itensCopiados;
    }

    // Taken once all the lines are in: the discount below is applied to this subtotal and
    // surcharge.
    const pdv::sale::TotaisVenda totais = venda_.RecalculaTotais(venda);
    // The document was read under its listable status in this transaction:
    // a terminal that took it meanwhile makes this update conflict, and the
    // fresh try no longer finds it.
    const auto marca = [&] {
        dados_.Conexao.execute(FromUtf8("update ") + tabela + FromUtf8(" set SITUACAO = :novo where CODIGO = :c"),
                               P({{"novo", FromUtf8(t.situacaoFinal)}, {"c", codigo}}));
    };
    // Replaces the sale's discount with the document's. A subtotal of 200.00, a discount of 15.00
    // and no surcharge give TOTAL 185.00 and PERCENTUAL 7.50. With a zero subtotal the percentage
    // is left alone, as it could not be divided.
    const auto descontoDoDocumento = [&](bool percentual) {
        const Currency total = totais.subtotal - descontoDoc + totais.acrescimo;
        QVariantMap p = P({{"d", pdv::db::fromCurrency(descontoDoc)}, {"t", pdv::db::fromCurrency(total)}, {"v", venda}});
        QString sql = FromUtf8("update VENDAS_MASTER set DESCONTO = :d, TOTAL = :t");
        if (percentual && totais.subtotal > Currency(0)) {
            sql += FromUtf8(", PERCENTUAL = :perc");
            p.insert(FromUtf8("perc"), pdv::db::fromCurrency(descontoDoc.mul(Currency(100)).div(totais.subtotal)
                                                              .rounded(2, Rounding::HalfAwayFromZero)));
        }
        dados_.Conexao.execute(sql + FromUtf8(" where CODIGO = :v"), p);
    };
    switch (tipo) {
    case Documento::Orcamento:
        if (r.itensCopiados == 0) {
            // The header values stay; the budget keeps its status. Its
            // discount is not applied to a sale without items (the total
            // would go below zero).
            tx.commit();
            // Customer, seller and note were written and are now committed, so the sale did change
            // although no line came.
            r.importado = true;
            r.fechaForm = true;
            r.mensagem = FromUtf8("Sem produtos para serem importados.\r\nImportação não efetuada.");
            return r;
        }
        marca();
        descontoDoDocumento(true);
        break;
    case Documento::PreVenda:
        marca();
        descontoDoDocumento(false);
        break;
    case Documento::OrdemServico:
    case Documento::PedidoWeb:
        marca();
        break;
    case Documento::Pedido:
        break;
    }
    tx.commit();
    r.importado = true;
    r.fechaForm = true;
    r.mensagem = FromUtf8("Importação realizada com sucesso!");
    return r;
}

}  // namespace pdv::pedidos
