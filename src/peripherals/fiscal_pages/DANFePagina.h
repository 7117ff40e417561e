#pragma once
// What the page DANFE layouts (A4 NF-e, A4 and graphic-roll NFC-e) share:
// sending a composed document to the printer, the preview or a PDF in the
// printout's folder, and the event and voiding printouts on an A4 page.

#include "peripherals/fiscal_printouts/KitDFeDANFeReport.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/report/Relatorio.h"

#include <QString>
#include <functional>
#include <ostream>

class QPrinter;

namespace pdv::peripherals {

class SaidaPagina {
public:
    // Called before a page printout is spooled (trays, copies); tests turn
    // the printer into a PDF file with it.
    std::function<void(QPrinter&)> OnConfigurarImpressora;

protected:
    // The printer of the printout (empty: the default one), its copies, and
    // the preview when MostraPreview is set.
    void Enviar(const TKitDFeReport& r, const pdv::report::Documento& d) const;
    // Writes the PDF into the printout's PDF folder and returns its full
    // name. The name is NomeDocumento's file name when set (never a folder
    // of its own), else `nomePadrao`, built by the caller from checked parts.
    static QString Gravar(TKitDFeReport& r, const pdv::report::Documento& d, const QString& nomePadrao);
    // Writes the PDF into a standard stream (raises when it refuses the bytes).
    static void GravarNoFluxo(const pdv::report::Documento& d, std::ostream& saida);
};

// The event (cancellation, correction letter...) and number-voiding
// printouts on an A4 page. `nfe` may be null for a voiding.
pdv::report::Relatorio RelatorioEvento(const TKitDFeDANFeReport& r, const TNFe& nfe, const TEventoNFe& ev);
pdv::report::Relatorio RelatorioInutilizacao(const TKitDFeDANFeReport& r, const TNFe* nfe, const TinutNFe& inut);

// A labelled field box of the DANFE: the caption in small capitals at the
// top, the value below it.
void Campo(pdv::report::Banda& b, double x, double y, double w, double h, const QString& rotulo,
           const QString& valor, Qt::Alignment a = Qt::AlignLeft, double pontos = 7.5, bool negrito = false);

// The logo file as a picture (null when missing or unreadable).
QImage CarregarLogo(const std::string& arquivo);

}  // namespace pdv::peripherals
