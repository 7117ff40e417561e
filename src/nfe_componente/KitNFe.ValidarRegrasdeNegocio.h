#pragma once
// Local check of an NF-e/NFC-e against the tax authority's rejection rules
// (the national "Regras de Validação" of layout 4.00), run before sending so
// a document the authority would refuse is stopped with the authority's own
// code and wording. Every rule runs; each failure is one line of Erros.

#include <string>

#include "dfe/KitDFe.Conversao.h"
#include "nfe/KitNFe.Classes.h"
#include "nfe/pcnConversaoNFe.h"
#include "platform/kit/KitDateTime.h"

namespace pdv::dfe {

class TNFeValidarRegras {
public:
    explicit TNFeValidarRegras(const pdv::nfe::TNFe& AOwner) : FNFe(AOwner) {}

    pdv::nfe::TpcnVersaoDF VersaoDF = pdv::nfe::ve400;  // kept for the caller; no rule reads it
    TKitTipoAmbiente Ambiente = taHomologacao;          // environment of the web services
    int tpEmis = 1;                                     // configured emission form (1 normal, 6 SVC-AN, 7 SVC-RS...)
    int CodigoUF = 0;                                   // IBGE code of the configured state
    std::string UF;                                     // kept for the caller; no rule reads it
    // After Validar: empty, or the heading line and one "NNN-Rejeição: ..." line
    // (CR LF ended) per failed rule.
    std::string Erros;

    // Agora: the moment the dates are judged against. True when no rule failed.
    bool Validar(pdv::TDateTime Agora);

    const pdv::nfe::TNFe& NFe() const { return FNFe; }

private:
    void Falha(const std::string& mensagem);
    void FalhaItem(const std::string& mensagem, int nItem);
    void RegrasComuns();
    void RegrasCabecalho();
    void RegrasNFe();
    void RegrasNFCe();
    void RegrasItensTotaisPagamentos();

    const pdv::nfe::TNFe& FNFe;
    pdv::TDateTime FpAgora = 0;
    std::string FFalhas;
};

}  // namespace pdv::dfe
