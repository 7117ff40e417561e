#pragma once
// Bringing a stored document into the counter sale: a stored sale or order is
// re-opened as the current sale; a budget, a service order, a web order or a
// pre-sale gives the current sale its header values and a copy of its items.
//
// Each import is one transaction: header, items with their stock, the
// document's new status and the re-opened sale's reversal stand or fall
// together, so a document is never left marked imported with items missing.
// The transaction is started afresh when it meets another terminal's change
// (the stock of a product, the document's status row); two terminals taking
// the same document get it once, the other one is told it is gone.
#include "platform/money/currency.h"
#include "platform/ui/GradeDataset.h"
#include "sale/ItensVenda.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace pdv::core {
class TDados;
}
namespace pdv::backoffice {
class TDMEstoque;
}
namespace pdv::sale {
class TVenda;
}

namespace pdv::pedidos {

// The pages of the import form, in their order.
enum class Documento { Pedido = 0, Orcamento = 1, OrdemServico = 2, PedidoWeb = 3, PreVenda = 4 };

struct ResultadoImportacao {
    bool importado = false;  // something was written
    bool fechaForm = false;  // the form closes (a success, or a budget with nothing to bring)
    QString mensagem;        // shown once the transaction is over
    bool erro = false;       // the message is an error (standard error dialog)
    QStringList avisos;      // budget lines left out for lack of stock, one message each
    int itensCopiados = 0;
};

class TImportacao {
public:
    TImportacao(pdv::core::TDados& dados, pdv::backoffice::TDMEstoque& estoque, pdv::sale::TVenda& venda);

    // The page's list: codes starting with the typed digits (empty: every
    // code), in the period on the page's date column (both ends included).
    // Columns: CODIGO, NOME (customer or seller as the page shows it), DATA,
    // TOTAL, SITUACAO.
    pdv::ui::LinhasDataset Lista(Documento tipo, const QString& numero, const QDate& inicio, const QDate& fim) const;

    // A stored sale or order becomes the counter's current sale again ('X'),
    // its postings reversed; refused when cancelled or fiscally issued.
    ResultadoImportacao ImportaPedido(int codigo);
    // Budget, service order, web order or pre-sale into the current sale;
    // each copied line moves stock as the regra says (the counter's by
    // default: out of the shop's stock, with variant and components).
    ResultadoImportacao ImportaItens(Documento tipo, int codigo, const pdv::sale::RegraItem& regra = {});

private:
    ResultadoImportacao reabre(int codigo);
    ResultadoImportacao copia(Documento tipo, int codigo, const pdv::sale::RegraItem& regra);

    pdv::core::TDados& dados_;
    pdv::backoffice::TDMEstoque& estoque_;
    pdv::sale::TVenda& venda_;
};

// The four-line message of a budget line the stock cannot serve.
QString MensagemEstoqueOrcamento(const QString& descricao, Currency disponivel, Currency quantidade);

}  // namespace pdv::pedidos
