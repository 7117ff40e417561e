/*
 * Prints the tickets of an open sale: it reads the company, the sale and the terminal's settings
 * from the database, has the line builders turn them into tagged lines, and sends those to the
 * printer through Imprime, which also keeps a copy on file. The methods that use a Transaction
 * commit it before printing, so a slow printer does not hold it open. A failed check, item or
 * delivery ticket shows a message, while a failed bar or kitchen order throws. Those two orders go
 * out only when the terminal's bar and kitchen paths differ.
 */
#include "sale/Tickets.h"

#include "core/Udados.h"
#include "peripherals/posprinter/KitTagProcessor.h"
#include "peripherals/posprinter/udmImpressao.Dados.h"
#include "peripherals/posprinter/udmImpressao.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/host/Host.h"
#include "platform/host/PrivateFiles.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/ui/Modal.h"
#include "sale/Leitura.h"

#include <optional>
#include <stdexcept>

namespace pdv::sale {

// A missing company row is not an error: the empty struct comes back and the ticket prints with
// blank company fields. LeVendaTicket, by contrast, throws when its row is missing.
EmpresaTicket LeEmpresaTicket(pdv::core::TDados& d, int empresa)
{
    EmpresaTicket e;
    Leitura q(d.Conexao, FromUtf8("select FANTASIA, ENDERECO, NUMERO, BAIRRO, CIDADE, UF, FONE from EMPRESA where CODIGO = :c"),
              {{FromUtf8("c"), empresa}});
    if (!q.next()) return e;
    e.fantasia = q.texto(0);
    e.endereco = q.texto(1);
    e.numero = q.texto(2);
    e.bairro = q.texto(3);
    e.cidade = q.texto(4);
    e.uf = q.texto(5);
    e.fone = q.texto(6);
    return e;
}

// Two reads fill one ticket, the sale with its customer and then its items. The inner block ends
// the first reader before the second one starts. A sale without items is returned with an empty
// list.
VendaTicket LeVendaTicket(pdv::core::TDados& d, int venda)
{
    VendaTicket v;
    {
        // The left join keeps a sale without a registered customer; its customer fields then have
        // no data to show.
        Leitura q(d.Conexao,
                  FromUtf8("select v.CODIGO, v.FK_MESA, v.DATA_EMISSAO, v.SUBTOTAL, v.DESCONTO, v.TOTAL, v.OBSERVACOES, "
                           "p.FANTASIA, p.ENDERECO, p.NUMERO, p.COMPLEMENTO, p.BAIRRO, p.CELULAR1, p.RAZAO from VENDAS_MASTER v "
                           "left join PESSOA p on p.CODIGO = v.ID_CLIENTE where v.CODIGO = :c"),
                  {{FromUtf8("c"), venda}});
        if (!q.next()) throw std::runtime_error(QStringLiteral("Venda %1 não encontrada!").arg(venda).toStdString());
        v.codigo = q.inteiro(0);
        v.mesa = q.inteiro(1);
        v.emissao = q.valor(2).toDate();
        // Amounts are rounded to cents on reading, halves away from zero, so 10.125 is carried as
        // 10.13 into the line builders.
        v.subtotal = q.numero(3).rounded(2, Rounding::HalfAwayFromZero);
        v.desconto = q.numero(4).rounded(2, Rounding::HalfAwayFromZero);
        v.total = q.numero(5).rounded(2, Rounding::HalfAwayFromZero);
        v.observacoes = q.texto(6);
        // The trade name is preferred; when it is blank the ticket shows RAZAO, the last column of
        // the select. The columns are read by position, so a change to the select list must be
        // followed here.
        v.cliente = q.texto(7).trimmed().isEmpty() ? q.texto(13) : q.texto(7);
        v.endereco = q.texto(8);
        v.numero = q.texto(9);
        v.complemento = q.texto(10);
        v.bairro = q.texto(11);
        v.celular = q.texto(12);
    }
    // CODIGO breaks ties between rows with the same ITEM, which keeps the printed order the same
    // from one reading to the next. The left join keeps an item whose product row is gone, without
    // its description.
    Leitura i(d.Conexao,
              FromUtf8("select d.CODIGO, d.ID_PRODUTO, p.DESCRICAO, d.QTD, d.PRECO, d.VALOR_ITEM, d.OBSERVACAO, p.TIPO_ALIMENTO "
                       "from VENDAS_DETALHE d left join PRODUTO p on p.CODIGO = d.ID_PRODUTO where d.FKVENDA = :c "
                       "order by d.ITEM, d.CODIGO"),
              {{FromUtf8("c"), venda}});
    while (i.next()) {
        ItemTicket t;
        t.codigo = i.inteiro(0);
        t.produto = i.inteiro(1);
        t.descricao = i.texto(2);
        // Quantities keep three decimals, one more than the money values, for goods sold by weight
        // or fraction: 0.125 stays 0.125.
        t.qtd = i.numero(3).rounded(3, Rounding::HalfAwayFromZero);
        t.preco = i.numero(4).rounded(2, Rounding::HalfAwayFromZero);
        t.valorItem = i.numero(5).rounded(2, Rounding::HalfAwayFromZero);
        t.observacao = i.texto(6);
        t.tipoAlimento = i.texto(7);
        v.itens.push_back(t);
    }
    return v;
}

// The row is found by this computer's name. Without one, the defaults stand: 48 columns and two
// blank paths, which compare equal and so suppress the separate bar and kitchen orders.
TerminalTicket LeTerminalTicket(pdv::core::TDados& d)
{
    TerminalTicket t;
    Leitura q(d.Conexao, FromUtf8("select COLUNAS, CAMINHO_BAR, CAMINHO_COZINHA from VENDAS_TERMINAIS where NOME = :n"),
              {{FromUtf8("n"), d.Getcomputer()}});
    if (!q.next()) return t;
    // Zero or a negative number means the width is not set, and the default of 48 is kept.
    if (q.inteiro(0) > 0) t.colunas = q.inteiro(0);
    // Trimmed because the two paths are later compared with each other, and trailing blanks would
    // make equal ports look different.
    t.caminhoBar = q.texto(1).trimmed();
    t.caminhoCozinha = q.texto(2).trimmed();
    return t;
}

TImpressaoTickets::TImpressaoTickets(pdv::core::TDados& d, pdv::peripherals::TDMImpressao* impressora)
    : d_(d), dm_(std::make_unique<pdv::peripherals::ImpressoraDaVez>(d, impressora))
{
}

// Defined here and not in the header, where ImpressoraDaVez is only declared: the unique_ptr needs
// the complete type to delete it.
TImpressaoTickets::~TImpressaoTickets() = default;

// Reads the terminal row afresh. Callers that already hold a TerminalTicket use the other overload
// and save the query.
OpcoesTicket TImpressaoTickets::opcoesAgora() { return opcoesAgora(LeTerminalTicket(d_)); }

OpcoesTicket TImpressaoTickets::opcoesAgora(const TerminalTicket& t) const
{
    // Starts from a copy of the public opcoes, so the caller's decimal separator is kept while the
    // width, the till flag and the time are replaced. The time has to be renewed, as the one in
    // opcoes dates from the object's creation.
    OpcoesTicket op = opcoes;
    op.colunas = t.colunas;
    op.terminalCaixa = d_.TerminalCaixa;
    op.agora = QDateTime::currentDateTime();
    return op;
}

bool TImpressaoTickets::Imprime(const QStringList& linhas, const QString& arquivo, const QString& porta)
{
    // The closing line break ends the last line too; the file and the printer receive this same
    // text.
    const QString texto = linhas.join(u'\n') + u'\n';
    pdv::peripherals::TDMImpressao& dm = **dm_;
    // A bar or kitchen port is this ticket's only: the shared printer goes
    // back to the terminal's port when the ticket is over, printed or not.
    std::optional<pdv::peripherals::PortaDaImpressao> naPorta;
    try {
        naPorta.emplace(dm, porta.trimmed().toStdString());
    } catch (const std::exception&) {
        // not active: reported by the caller, after the file is kept
    }
    // A delivery ticket carries the customer's name, address and phone: the
    // file is the checkout user's only, as every printout kept.
    pdv::host::writePrivateFile(pdv::host::besideExecutable(arquivo), texto.toUtf8());
    // Tested only after the file is written, so an inactive printer still leaves the ticket on
    // disk. The early return also ends naPorta.
    if (!dm.KitPosPrinter1.Ativo()) return false;
    try {
        dm.ImprimeLogo();
        dm.ImprimeTexto(texto.toStdString());
    } catch (const std::exception&) {
        // A failure in the logo or halfway through the text counts as not printed, though part of
        // the ticket may already be on paper.
        return false;
    }
    return true;
}

// Reads the whole sale and prints one of its items.
void TImpressaoTickets::ImprimeItemCozinha(int venda, int codigoItem, QWidget* parent)
{
    EmpresaTicket e;
    VendaTicket v;
    OpcoesTicket op;
    {
        // The sale, the company and the terminal are read under one transaction, which is over
        // before the printer is touched.
        pdv::db::Transaction tx(d_.Conexao);
        v = LeVendaTicket(d_, venda);
        e = LeEmpresaTicket(d_, d_.idEmpresa);
        op = opcoesAgora();
        tx.commit();
    }
    for (const ItemTicket& i : v.itens) {
        // Compares the item record's CODIGO, not the product's, so the same product entered twice
        // can be told apart. When no item matches, nothing is printed and no message appears.
        if (i.codigo != codigoItem) continue;
        if (!Imprime(LinhasItemCozinha(e, v, i, op), QStringLiteral("Restaurante.txt")))
            pdv::ui::showError(FromUtf8("Erro ao imprimir!"), parent);
        return;
    }
}

// A sale that does not exist makes LeVendaTicket throw, and that exception goes to the caller; the
// message here covers only printing.
void TImpressaoTickets::ImprimeConferenciaMesa(int venda, QWidget* parent)
{
    if (!Imprime(LinhasConferenciaMesa(LeEmpresaTicket(d_, d_.idEmpresa), LeVendaTicket(d_, venda), opcoesAgora()),
                 QStringLiteral("caixa.txt")))
        pdv::ui::showError(FromUtf8("Erro ao imprimir!"), parent);
}

void TImpressaoTickets::ImprimePedidoBar(int venda)
{
    const TerminalTicket t = LeTerminalTicket(d_);
    // Equal paths, two blank ones included, mean there is no separate bar and kitchen, so no order
    // is printed. If only one is blank, that order goes to the terminal's own port.
    if (t.caminhoBar == t.caminhoCozinha) return;
    pedidoBar(LeEmpresaTicket(d_, d_.idEmpresa), LeVendaTicket(d_, venda), t);
}

void TImpressaoTickets::ImprimePedidoCozinha(int venda)
{
    const TerminalTicket t = LeTerminalTicket(d_);
    if (t.caminhoBar == t.caminhoCozinha) return;
    pedidoCozinha(LeEmpresaTicket(d_, d_.idEmpresa), LeVendaTicket(d_, venda), t);
}

void TImpressaoTickets::pedidoBar(const EmpresaTicket& e, const VendaTicket& v, const TerminalTicket& t)
{
    const QStringList l = LinhasPedidoBar(e, v, opcoesAgora(t));
    // No bar items is a normal outcome and returns quietly; only a failed printout throws.
    if (l.isEmpty()) return;
    if (!Imprime(l, QStringLiteral("Restaurante.txt"), t.caminhoBar)) throw std::runtime_error("Erro ao imprimir!");
}

void TImpressaoTickets::pedidoCozinha(const EmpresaTicket& e, const VendaTicket& v, const TerminalTicket& t)
{
    const QStringList l = LinhasPedidoCozinha(e, v, opcoesAgora(t));
    if (l.isEmpty()) return;
    if (!Imprime(l, QStringLiteral("Restaurante.txt"), t.caminhoCozinha)) throw std::runtime_error("Erro ao imprimir!");
}

// Prints up to three tickets from one reading: the check, then the bar order, then the kitchen
// order.
void TImpressaoTickets::ImprimePedidoMesa(int venda, QWidget* parent)
{
    // The table and its items are read once, as they stand at the key: the
    // check, the bar and the kitchen get the same consumption.
    EmpresaTicket e;
    VendaTicket v;
    TerminalTicket t;
    {
        // One snapshot, one commit for the reads.
        pdv::db::Transaction tx(d_.Conexao);
        e = LeEmpresaTicket(d_, d_.idEmpresa);
        v = LeVendaTicket(d_, venda);
        t = LeTerminalTicket(d_);
        tx.commit();
    }
    // A failed check only shows its message and the orders still go out, since bar and kitchen may
    // have printers of their own.
    if (!Imprime(LinhasConferenciaMesa(e, v, opcoesAgora(t)), QStringLiteral("caixa.txt")))
        pdv::ui::showError(FromUtf8("Erro ao imprimir!"), parent);
    if (t.caminhoBar == t.caminhoCozinha) return;
    // With no bar items this returns normally and the kitchen order follows; when it throws, the
    // kitchen order is not attempted.
    pedidoBar(e, v, t);
    pedidoCozinha(e, v, t);
}

// Passes no port, so the delivery ticket comes out on the terminal's own printer, whatever the bar
// and kitchen paths say.
void TImpressaoTickets::ImprimePedidoDelivery(int venda, QWidget* parent)
{
    EmpresaTicket e;
    VendaTicket v;
    OpcoesTicket op;
    {
        pdv::db::Transaction tx(d_.Conexao);
        e = LeEmpresaTicket(d_, d_.idEmpresa);
        v = LeVendaTicket(d_, venda);
        op = opcoesAgora();
        tx.commit();
    }
    if (!Imprime(LinhasPedidoDelivery(e, v, op), QStringLiteral("delivery.txt")))
        pdv::ui::showError(FromUtf8("Erro ao imprimir!"), parent);
}

}  // namespace pdv::sale
