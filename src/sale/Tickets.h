#pragma once
// Tickets of restaurant and delivery orders while the sale is still open:
// the item ticket for the kitchen, the bar and kitchen orders, the table's
// check and the delivery courier's ticket. Each is a list of lines in the
// receipt printer's tag language; text that comes from the registers
// (descriptions, observations, customer data) is escaped, only the layout
// carries tags. The line builders read nothing: the readers below fill
// their inputs from the database when the ticket is printed.
#include "platform/money/currency.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace pdv::core {
class TDados;
}
namespace pdv::peripherals {
class TDMImpressao;
class ImpressoraDaVez;
}
class QWidget;

namespace pdv::sale {

struct EmpresaTicket {
    QString fantasia, endereco, numero, bairro, cidade, uf, fone;
};

struct ItemTicket {
    int codigo = 0, produto = 0;
    QString descricao, observacao, tipoAlimento;  // tipoAlimento 'B': a bar item
    Currency qtd, preco, valorItem;
};

struct VendaTicket {
    int codigo = 0, mesa = 0;
    QDate emissao;
    Currency subtotal, desconto, total;
    QString observacoes;
    QString cliente, endereco, numero, complemento, bairro, celular;
    std::vector<ItemTicket> itens;  // in ITEM order
};

// "0.00" (digitos 1), "##00.00" (digitos 2) and "###,##00.00" (milhar),
// rounded half away from zero; `decimal` is the separator of the cents.
QString FormataValorMascara(Currency v, QChar decimal, int digitos = 1, bool milhar = false);
// A quantity as its plain number: "1", "2,5", "0,125".
QString FormataQuantidadeTexto(Currency q, QChar decimal);

struct OpcoesTicket {
    int colunas = 48;
    QDateTime agora = QDateTime::currentDateTime();
    QChar decimal = u',';
    bool terminalCaixa = true;
};

QStringList LinhasItemCozinha(const EmpresaTicket& e, const VendaTicket& v, const ItemTicket& item, const OpcoesTicket& op);
// The bar order (bar items) or the kitchen order (the others); empty when
// the sale has no item of that kind.
QStringList LinhasPedidoBar(const EmpresaTicket& e, const VendaTicket& v, const OpcoesTicket& op);
QStringList LinhasPedidoCozinha(const EmpresaTicket& e, const VendaTicket& v, const OpcoesTicket& op);
QStringList LinhasConferenciaMesa(const EmpresaTicket& e, const VendaTicket& v, const OpcoesTicket& op);
QStringList LinhasPedidoDelivery(const EmpresaTicket& e, const VendaTicket& v, const OpcoesTicket& op);

// The company row and the sale with its items and customer, as stored now.
EmpresaTicket LeEmpresaTicket(pdv::core::TDados& d, int empresa);
VendaTicket LeVendaTicket(pdv::core::TDados& d, int venda);

// The terminal's ticket settings: COLUNAS, CAMINHO_BAR, CAMINHO_COZINHA.
struct TerminalTicket {
    int colunas = 48;
    QString caminhoBar, caminhoCozinha;
};
TerminalTicket LeTerminalTicket(pdv::core::TDados& d);

// Prints tickets on the terminal's printer module: configures the printer
// for the port (empty: the terminal's own), writes the lines to the ticket
// file beside the executable (replacing it), then prints the logo and the
// text on that printer. False when the printer could not be used (the file
// is written all the same).
class TImpressaoTickets {
public:
    // impressora: the start-up's printer; null: one of its own.
    explicit TImpressaoTickets(pdv::core::TDados& d, pdv::peripherals::TDMImpressao* impressora = nullptr);
    ~TImpressaoTickets();
    bool Imprime(const QStringList& linhas, const QString& arquivo, const QString& porta = {});

    // The sale screen's tickets. The messages go through the modal layer;
    // the bar and kitchen orders raise "Erro ao imprimir!" instead, which
    // stops Ctrl+S before the remaining ticket.
    void ImprimeItemCozinha(int venda, int codigoItem, QWidget* parent = nullptr);
    void ImprimeConferenciaMesa(int venda, QWidget* parent = nullptr);
    void ImprimePedidoBar(int venda);
    void ImprimePedidoCozinha(int venda);
    void ImprimePedidoMesa(int venda, QWidget* parent = nullptr);
    void ImprimePedidoDelivery(int venda, QWidget* parent = nullptr);

    OpcoesTicket opcoes;  // colunas and terminalCaixa are read from the terminal at each ticket

private:
    OpcoesTicket opcoesAgora();
    OpcoesTicket opcoesAgora(const TerminalTicket& t) const;
    void pedidoBar(const EmpresaTicket& e, const VendaTicket& v, const TerminalTicket& t);
    void pedidoCozinha(const EmpresaTicket& e, const VendaTicket& v, const TerminalTicket& t);
    pdv::core::TDados& d_;
    // The start-up's printer, or one of this terminal's row for the screen's life.
    std::unique_ptr<pdv::peripherals::ImpressoraDaVez> dm_;
};

}  // namespace pdv::sale
