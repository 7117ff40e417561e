// What the order key prints besides the DAV receipt: one ticket per unit of
// the products sold with tickets (a meal or a drink handed over against its
// ticket) on the roll printer, and the order report on a page or graphic
// roll printer with the payment summary.
#include "closing/uFechaVenda.h"

#include "core/Udados.h"
#include "peripherals/posprinter/EscaparTagsQt.h"
#include "peripherals/posprinter/KitTagProcessor.h"
#include "peripherals/posprinter/udmImpressao.Dados.h"
#include "peripherals/posprinter/udmImpressao.h"
#include "platform/db/Query.h"
#include "platform/db/Retentativa.h"
#include "platform/db/Transaction.h"
#include "platform/host/Host.h"
#include "platform/host/PrivateFiles.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/ui/Modal.h"
#include "receivables/RelatoriosReceber.h"
#include "sale/Tickets.h"

#include <QCheckBox>

namespace pdv::closing {

using pdv::db::Query;
using pdv::sale::FormataValorMascara;

using pdv::peripherals::EscaparTags;

namespace {


// The payment lines above zero with their form's name, in line order.
std::vector<std::pair<QString, pdv::Currency>> pagamentos(pdv::core::TDados& d, int venda)
{
    std::vector<std::pair<QString, pdv::Currency>> r;
    // The left join keeps a payment line whose form is not in FORMA_PAGAMENTO, so its amount still
    // counts in the summary. The order by line code keeps the printed sequence stable.
    Query f = abre(d.Conexao,
                   QStringLiteral("select l.VALOR, f.DESCRICAO from VENDAS_FPG l left join FORMA_PAGAMENTO f on f.CODIGO = "
                                  "l.ID_FORMA where l.VENDAS_MASTER = :v order by l.CODIGO"),
                   {{QStringLiteral("v"), venda}});
    for (; !f.eof(); f.next()) {
        // Rounding comes before the test for zero, so the test sees the amount that will be
        // printed: 0.004 becomes 0.00 and is dropped, while 0.005 becomes 0.01 and stays.
        const pdv::Currency v = f.currency(QStringLiteral("VALOR")).rounded(2, pdv::Rounding::HalfAwayFromZero);
        if (v > pdv::Currency()) r.emplace_back(f.text(QStringLiteral("DESCRICAO")), v);
    }
    return r;
}

}  // namespace

// Builds one text with a bar before the first payment and after each one, so forms A and B give
// "|A:value|B:value|". A sale with no payment above zero gives a single bar.
QString ResumoPagamentos(pdv::core::TDados& d, int venda, QChar decimal)
{
    QString r = QStringLiteral("|");
    for (const auto& [forma, valor] : pagamentos(d, venda)) r += forma + u':' + FormataValorMascara(valor, decimal) + u'|';
    return r;
}

// Copies to the sale's header the form that paid the largest amount and returns its code, or 0
// when nothing was paid. With 30.00 on form 2 and 70.00 on form 5, the header gets 5.
int GravaFormaPagamento(pdv::core::TDados& d, int venda)
{
    // The transaction, the read and the update all sit inside the retried block, so a new attempt
    // chooses the form again from current data instead of reusing a stale one.
    return pdv::db::comRetentativas(d.Conexao, [&] {
        pdv::db::Transaction tx(d.Conexao);
        // On equal amounts the line with the lower code wins, so the choice does not depend on the
        // order in which the database returns the rows.
        const int forma = d.Conexao
                              .scalar(QStringLiteral("select first 1 ID_FORMA from VENDAS_FPG where VENDAS_MASTER = :v and "
                                                     "VALOR > 0 order by VALOR desc, CODIGO"),
                                      {{QStringLiteral("v"), venda}})
                              .toInt();
        // A missing form is written as a typed null and not as 0, since 0 would look like a form
        // code.
        d.Conexao.execute(QStringLiteral("update VENDAS_MASTER set FORMA_PAGAMENTO = :f where CODIGO = :v"),
                          {{QStringLiteral("f"), forma > 0 ? QVariant(forma) : QVariant(QMetaType(QMetaType::Int))},
                           {QStringLiteral("v"), venda}});
        tx.commit();
        return forma;
    });
}

// Works in two passes: it first builds the text of each ticket from the query, then prints them
// one by one. The list returned holds the tickets built, including those the printer did not take.
std::vector<QStringList> ImprimeTickets(pdv::core::TDados& d, int venda, const OpcoesDAV& op)
{
    std::vector<QStringList> tickets;
    auto& db = d.Conexao;
    const QString fantasia =
        db.scalar(QStringLiteral("select FANTASIA from EMPRESA where CODIGO = :e"), {{QStringLiteral("e"), d.idEmpresa}}).toString();
    const int colunasTerminal =
        db.scalar(QStringLiteral("select COLUNAS from VENDAS_TERMINAIS where NOME = :n"), {{QStringLiteral("n"), d.Getcomputer()}})
            .toInt();
    // The terminal's own width is used when it is above zero; a terminal with no row or no width
    // falls back to 42 columns. Only the centred ticket title depends on it.
    const int colunas = colunasTerminal > 0 ? colunasTerminal : 42;
    // The number printed on a ticket is the code of the item row, selected here under the name
    // VENDA. A left join on the seller keeps tickets for a sale that has none.
    Query t = abre(db,
                   QStringLiteral("select v.DATA_EMISSAO, d.CODIGO as VENDA, p.CODIGO, p.DESCRICAO, d.QTD, s.NOME as VENDEDOR "
                                  "from VENDAS_DETALHE d join VENDAS_MASTER v on v.CODIGO = d.FKVENDA join PRODUTO p on "
                                  "p.CODIGO = d.ID_PRODUTO left join VENDEDORES s on s.CODIGO = v.FK_VENDEDOR where "
                                  "d.FKVENDA = :v and p.IMPRIME_TICKET = 'S' order by d.ITEM, d.CODIGO"),
                   {{QStringLiteral("v"), venda}});
    // A quantity of 2.7 is cut to 2.00, which is 200 cents and so 2 tickets; 0.35 is cut to 0 and
    // raised to 1.
    for (; !t.eof(); t.next()) {
        // The quantity's whole part, at least one ticket for a fraction.
        const qint64 unidades =
            std::max<qint64>(1, t.currency(QStringLiteral("QTD")).rounded(0, pdv::Rounding::Truncate).toCents() / 100);
        const QDate emissao = t.value(QStringLiteral("DATA_EMISSAO")).toDate();
        // Text from the database goes through EscaparTags, while the tags of the layout are added
        // raw. Keep that split, or a product name with angle brackets could be taken for a printer
        // command.
        QStringList l;
        l << QStringLiteral("<n>") + EscaparTags(fantasia) + QStringLiteral("</n>") << QStringLiteral("</linha_simples>")
          << QStringLiteral("<n>") +
                 CentralizaTexto(QStringLiteral("TICKET No. ") + QString::number(t.asInt(QStringLiteral("VENDA"))).rightJustified(4, u'0'),
                                 colunas, u'*') +
                 QStringLiteral("</n>")
          << QStringLiteral("DATA:") + (emissao.isValid() ? emissao.toString(QStringLiteral("dd/MM/yyyy")) : QString()).left(33)
          << QStringLiteral("Hora:") + op.agora.time().toString(QStringLiteral("hh:mm:ss"))
          << QStringLiteral("Vendedor:") + EscaparTags(t.text(QStringLiteral("VENDEDOR"))) << QStringLiteral("</linha_simples>")
          << QStringLiteral("<n>") + EscaparTags(t.text(QStringLiteral("DESCRICAO"))) + QStringLiteral("</n>")
          << QStringLiteral("</linha_simples>") << QStringLiteral("</corte>");
        // The units of one item get identical copies, with the same number and time.
        for (qint64 i = 0; i < unidades; ++i) tickets.push_back(l);
    }
    t.close();
    // Leaves before the printer object is created, so a sale without ticket products does not
    // touch the printer.
    if (tickets.empty()) return tickets;
    pdv::peripherals::ImpressoraDaVez imp(d, op.impressora);
    for (const QStringList& l : tickets) {
        const QString texto = l.join(u'\n') + u'\n';
        // The same file name serves each ticket in turn. The write is outside the try, so an
        // exception from it would end the whole run, unlike one from the printer.
        pdv::host::writePrivateFile(pdv::host::besideExecutable(QStringLiteral("ticket.txt")), texto.toUtf8());
        try {
            // The printer is set up again for each ticket and checked only afterwards; when it is
            // not active the ticket is skipped without an error.
            imp->ConfiguraImpressora();
            if (imp->KitPosPrinter1.Ativo()) imp->ImprimeTexto(texto.toStdString());
        } catch (const std::exception&) {
            // A ticket that did not print is not announced: the DAV receipt
            // before it already told the operator about the printer.
        }
    }
    return tickets;
}

// Takes the order data shared with the receivables reports and adds two variables for the layout:
// FPG with the total, and FFPG with the payments followed by the installments.
pdv::report::Dados DadosPedidoVenda(pdv::core::TDados& d, int venda, QChar decimal)
{
    pdv::report::Dados dados = pdv::receivables::DadosPedido(d, venda, QString());
    const pdv::Currency total =
        pdv::db::toCurrency(d.Conexao.scalar(QStringLiteral("select TOTAL from VENDAS_MASTER where CODIGO = :v"),
                                             {{QStringLiteral("v"), venda}}),
                            2);
    dados.variaveis.insert(QStringLiteral("FPG"), QStringLiteral(" TOTAL:") + FormataValorMascara(total, decimal));
    QString ffpg;
    for (const auto& [forma, valor] : pagamentos(d, venda)) ffpg += u' ' + forma + u':' + FormataValorMascara(valor, decimal);
    // The installments are filtered by sale alone, so the order lists them whatever their state,
    // earliest due date first.
    Query p = abre(d.Conexao,
                   QStringLiteral("select DTVENCIMENTO, VALOR from CRECEBER where FK_VENDA = :v order by DTVENCIMENTO, CODIGO"),
                   {{QStringLiteral("v"), venda}});
    QString parcelas;
    for (; !p.eof(); p.next())
        parcelas += u' ' + p.value(QStringLiteral("DTVENCIMENTO")).toDate().toString(QStringLiteral("dd/MM/yyyy")) + u' ' +
                    FormataValorMascara(p.currency(QStringLiteral("VALOR")), decimal);
    // The label appears only when there are installments. A sale with one payment and one
    // installment reads " A:value Parc: dd/MM/yyyy value".
    if (!parcelas.isEmpty()) ffpg += QStringLiteral(" Parc:") + parcelas;
    dados.variaveis.insert(QStringLiteral("FFPG"), ffpg);
    return dados;
}

// Composes the order and opens it in the viewer; nothing is sent to a printer directly from here.
void ImprimePedidoA4(pdv::core::TDados& d, int venda, const OpcoesDAV& op)
{
    pdv::receivables::RegistraRelatoriosReceber();
    const QString modelo = op.entrega ? QStringLiteral("RelPedidoVendaEntrega.fr3") : QStringLiteral("RelPedidoVenda.fr3");
    const pdv::report::Documento doc =
        pdv::report::CarregarModelo(pdv::host::besideExecutable(QStringLiteral("Relatorio/") + modelo),
                                    DadosPedidoVenda(d, venda, op.decimal))
            .compor();
    pdv::report::Impressao i;
    i.nomeTrabalho = QStringLiteral("Pedido %1").arg(venda);
    i.configurar = op.configurarImpressora;
    pdv::report::Visualizar(doc, i);
}

// Reads the terminal's settings, composes the order, and then either opens the viewer or prints
// one copy on the configured printer. With neither preview nor printer, it warns and prints
// nothing.
void ImprimePedido80mm(pdv::core::TDados& d, int venda, const OpcoesDAV& op, QWidget* parent)
{
    pdv::receivables::RegistraRelatoriosReceber();
    // A delivery uses the same layout file as the A4 order; only an order without delivery has a
    // layout of its own for this width.
    const QString modelo = op.entrega ? QStringLiteral("RelPedidoVendaEntrega.fr3") : QStringLiteral("RelPedidoVenda80mm.fr3");
    Query t = abre(d.Conexao, QStringLiteral("select IMPRIME_PREVIEW, IMPRESSORA_FORTESREPORT from VENDAS_TERMINAIS where NOME = :n"),
                   {{QStringLiteral("n"), d.Getcomputer()}});
    const bool preview = t.text(QStringLiteral("IMPRIME_PREVIEW")).trimmed().toUpper() == u"S";
    const QString impressora = t.text(QStringLiteral("IMPRESSORA_FORTESREPORT")).trimmed();
    t.close();
    pdv::report::Dados dados = DadosPedidoVenda(d, venda, op.decimal);
    // The width has to be in the data before the model is composed with it on the next statement.
    dados.variaveis.insert(QStringLiteral("LARGURA_BOBINA_MM"), 78.5);
    const pdv::report::Documento doc =
        pdv::report::CarregarModelo(pdv::host::besideExecutable(QStringLiteral("Relatorio/") + modelo), dados).compor();
    pdv::report::Impressao i;
    i.nomeTrabalho = QStringLiteral("Pedido %1").arg(venda);
    i.configurar = op.configurarImpressora;
    // Preview is tested before the printer name, so a terminal set to preview needs no printer
    // configured.
    if (preview) {
        pdv::report::Visualizar(doc, i);
        return;
    }
    if (impressora.isEmpty()) {
        pdv::ui::showMessage(FromUtf8("Nenhuma impressora configurada. Verifique as configurações do terminal."),
                             pdv::ui::MsgKind::Warning, parent);
        return;
    }
    i.impressora = impressora;
    i.copias = 1;
    pdv::report::Imprimir(doc, i);
}

void TfrmFechaVenda::ImprimeTickets()
{
    OpcoesDAV op;
    op.impressora = fechamento().servicos().receber.impressora;
    // The namespace is required here: inside the class the bare name would find this method and
    // not the free function. Memo1 then keeps only the last ticket, and stays as it was when there
    // is none.
    const auto t = pdv::closing::ImprimeTickets(dados_, fechamento().venda.codigo, op);
    if (!t.empty()) Memo1 = t.back();
}

QString TfrmFechaVenda::ResumoPagamentos() { return pdv::closing::ResumoPagamentos(dados_, fechamento().venda.codigo); }

void TfrmFechaVenda::ImprimePedidoA4()
{
    OpcoesDAV op;
    // The delivery layout follows the address box of the second page; a box that does not exist
    // counts as unchecked.
    op.entrega = chkEntrega && chkEntrega->isChecked();
    pdv::closing::ImprimePedidoA4(dados_, fechamento().venda.codigo, op);
}

void TfrmFechaVenda::ImprimePedido80mm()
{
    OpcoesDAV op;
    op.entrega = chkEntrega && chkEntrega->isChecked();
    pdv::closing::ImprimePedido80mm(dados_, fechamento().venda.codigo, op, this);
}

}  // namespace pdv::closing
