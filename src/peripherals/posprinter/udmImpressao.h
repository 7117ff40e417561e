#pragma once
// The program's receipt printer: one shared printer component configured
// from this terminal's row. Callers compose a document in the tag language
// (outside text through EscaparTags), then ConfiguraImpressora, ImprimeLogo
// and ImprimeTexto.

#include <functional>
#include <string>

#include "peripherals/posprinter/KitPosPrinter.h"

namespace pdv::peripherals {

// The terminal row's printer columns as stored (texts), and the company
// logo file. Empty text: column empty or missing.
struct TTerminalImpressora {
    std::string TipoImpressora{};  // "2" receipt printer, "3" plain printer on a named port
    std::string Modelo{};          // EPSON, ELGIN, BEMATECH, DARUMA, ...
    std::string Porta{};
    std::string Velocidade{};
    std::string Colunas{};
    std::string LinhasEntreCupom{};
    std::string EspacoEntreLinhas{};
    std::string L1{}, L2{}, L3{}, L4{};
    std::string Logomarca{};  // full file name of the company logo
};

class TDMImpressao {
public:
    TDMImpressao();
    ~TDMImpressao();
    TDMImpressao(const TDMImpressao&) = delete;
    TDMImpressao& operator=(const TDMImpressao&) = delete;

    TKitPosPrinter KitPosPrinter1;
    // Reads this terminal's row (positioned on this computer's terminal).
    std::function<TTerminalImpressora()> LerTerminal;

    // Reconfigures and activates the printer; `Tipo` is a port name (a
    // kitchen or bar printer) or empty for the terminal's own port. The next
    // ImprimeTexto prints on that port; a printout on another port holds it
    // through a PortaDaImpressao, which gives it back whatever happens.
    void ConfiguraImpressora(const std::string& Tipo = "");
    // Prints on the port named to ConfiguraImpressora for this printout,
    // otherwise on the terminal's.
    void ImprimeTexto(const std::string& sl);
    // Back to the terminal's port: a port named by a caller is forgotten and
    // closed, with whatever a failed printout left in the buffer.
    void DevolvePorta();
    void ImprimeLogo();
    void TestaImpressora();

    // "EPSON" -> ppEscPosEpson ...; anything else the plain-text model.
    static TKitPosPrinterModelo ModeloDoTerminal(const std::string& modelo);
    // The terminal row's PORTA as a port: names are case-insensitive ("COM3"
    // is "com3"), but a path names a file or a device node and keeps its case.
    static std::string PortaDaLinha(const std::string& porta);

private:
    TTerminalImpressora Terminal() const;
    std::string portaDoChamador_;
    bool outraPorta_ = false;  // configured on a caller's port
};

// One printout on a port other than the terminal's (a kitchen or bar
// printer): the shared module is configured there for it, and goes back to
// the terminal's port when this ends, printed or failed, so the next
// printout without a port (a card voucher) never lands on the other one.
class PortaDaImpressao {
public:
    PortaDaImpressao(TDMImpressao& dm, const std::string& porta) : dm_(dm)
    {
        try {
            dm_.ConfiguraImpressora(porta);
        } catch (...) {
            dm_.DevolvePorta();
            throw;
        }
    }
    ~PortaDaImpressao()
    {
        try {
            dm_.DevolvePorta();
        } catch (...) {
            // the port closes with the printer at the latest
        }
    }
    PortaDaImpressao(const PortaDaImpressao&) = delete;
    PortaDaImpressao& operator=(const PortaDaImpressao&) = delete;

private:
    TDMImpressao& dm_;
};

}  // namespace pdv::peripherals
