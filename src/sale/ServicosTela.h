#pragma once
// What the sale screen calls of other parts of the program, handed in by
// the start-up when the screen is made. An empty member is its do-nothing
// stand-in: the screen says the function is not available on this terminal.

#include <QString>
#include <functional>

#include "backoffice/ServicosRetaguarda.h"
#include "receivables/ServicosReceber.h"

namespace pdv::core {
class PortaTef;
}

namespace pdv::sale {

class TFrmPDV;

struct ServicosTelaVenda {
    // The back-office registers the screen opens (and they open).
    pdv::backoffice::ServicosRetaguarda retaguarda;
    // Reprint of a listed NFC-e by its record's key.
    std::function<void(int codigo)> reimprimeNFCe;
    // The drawer of the receipt printer (Ctrl+A).
    std::function<void()> abreGaveta;
    // F5's import form on a page, for the screen's sale.
    std::function<void(TFrmPDV& tela, int pagina)> abreImportacao;
    // The options menu's back-office entries: "PVENDA" order entry, "2" to
    // "4" the history reports of that kind.
    std::function<void(TFrmPDV& tela, const QString& qual)> abreRetaguarda;
    // The delivery tab's quick client registration (0: a new client); empty:
    // the screen's own dialog with the postal-code service of the settings.
    std::function<void(int cliente)> abreCadastroRapido;
    // The start-up's receipt printer and collection module (tickets, the
    // receivables browser); null: made for the printout.
    pdv::receivables::ServicosReceber receber;
    // The run's TEF front end (owned by the start-up), started with the
    // screen on a terminal with TEF and reached by Ctrl+T; null: no TEF on
    // this terminal.
    pdv::core::PortaTef* tef = nullptr;
};

}  // namespace pdv::sale
