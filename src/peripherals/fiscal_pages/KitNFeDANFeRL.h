#pragma once
// The DANFE of an NF-e on A4 sheets, in the blocks of the NF-e taxpayer's
// manual (Manual de Orientação do Contribuinte, DANFE annex): receipt stub,
// issuer, DANFE box, access key (Code 128 C), protocol, recipient, invoice
// and instalments, tax totals, transport, products, ISSQN and additional
// data. Items flow over further sheets under the repeated headings.

#include "peripherals/fiscal_pages/DANFePagina.h"
#include "peripherals/fiscal_printouts/KitNFeDANFEClass.h"

class QIODevice;

namespace pdv::peripherals {

class TKitNFeDANFeRL : public TKitNFeDANFEClass, public SaidaPagina {
public:
    TKitNFeDANFeRL();
    std::string NomeClasse() const override { return "TKitNFeDANFeRL"; }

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

    // The composed pages (the DANFE, or its label form when Etiqueta is set
    // or for the summary).
    pdv::report::Documento Compor(const TNFe& nfe);
    pdv::report::Documento ComporResumido(const TNFe& nfe);

private:
    const TNFe* NFeDoEvento(const TNFe* nfe) const;
};

}  // namespace pdv::peripherals
