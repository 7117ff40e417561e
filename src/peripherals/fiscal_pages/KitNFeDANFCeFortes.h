#pragma once
// The DANFE NFC-e on a page printer: an A4 sheet (LarguraBobina 210 to 249,
// the sheet's width in mm) or a graphic roll printer driven by the system (LarguraBobina in
// screen pixels, 96 a inch: 302 is the usual 80 mm roll), in the parts of
// the consumer receipt (NT 2015.002 / Manual do DANFE NFC-e): issuer,
// title and fiscal messages, items, totals, payments, the consultation
// address and key, consumer, identification and protocol beside the QR
// code, observations, approximate taxes and credit lines.

#include "peripherals/fiscal_pages/DANFePagina.h"
#include "peripherals/fiscal_printouts/KitNFeDANFEClass.h"

class QIODevice;

namespace pdv::peripherals {

class TKitNFeDANFCeFortes : public TKitNFeDANFCEClass, public SaidaPagina {
public:
    TKitNFeDANFCeFortes() = default;
    std::string NomeClasse() const override { return "TKitNFeDANFCeFortes"; }

    // Font of the item lines ("Lucida Console" falls back to DejaVu Sans Mono).
    std::string FonteItens = "DejaVu Sans";

    void ImprimirDANFE(const TNFe* nfe) override;
    void ImprimirDANFEResumido(const TNFe* nfe) override;
    void ImprimirDANFEPDF(const TNFe* nfe) override;
    void ImprimirDANFEPDF(QIODevice& saida, const TNFe* nfe);
    void ImprimirDANFEPDF(std::ostream& saida, const TNFe* nfe) override;
    void ImprimirDANFEResumidoPDF(const TNFe* nfe) override;
    void ImprimirDANFEResumidoPDF(QIODevice& saida, const TNFe* nfe);
    void ImprimirDANFEResumidoPDF(std::ostream& saida, const TNFe* nfe) override;
    void ImprimirEVENTO(const TNFe* nfe) override;
    void ImprimirEVENTOPDF(const TNFe* nfe) override;
    void ImprimirEVENTOPDF(QIODevice& saida, const TNFe* nfe);
    void ImprimirINUTILIZACAO(const TNFe* nfe) override;
    void ImprimirINUTILIZACAOPDF(const TNFe* nfe) override;
    void ImprimirINUTILIZACAOPDF(QIODevice& saida, const TNFe* nfe);

    pdv::report::Documento Compor(const TNFe& nfe);
    // The QR code's content: the document's own, else the one the NF-e
    // component builds for it.
    std::string ConteudoQRCode(const TNFe& nfe) const;

private:
    pdv::report::Documento ComporSemItens(const TNFe& nfe);
    const TNFe& NFeDoEvento(const TNFe* nfe) const;
};

}  // namespace pdv::peripherals
