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
    // ImprimeTexto prints on that port.
    void ConfiguraImpressora(const std::string& Tipo = "");
    void ImprimeTexto(const std::string& sl);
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
};

}  // namespace pdv::peripherals
