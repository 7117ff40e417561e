#include "peripherals/fiscal_printouts/KitNFeDANFEClass.h"

#include "nfe/pcnConversaoNFe.h"

namespace pdv::peripherals {

std::string TKitNFeDANFCEClass::ManterDescricaoPagamentos(const pdv::nfe::TpagCollectionItem& p) const {
    const std::string tipo = pdv::nfe::FormaPagamentoToDescricao(p.tPag, p.xPag);
    try {
        std::string bandeira;
        if (static_cast<int>(p.tBand) <= 27 && p.tBand != pdv::nfe::bcNenhuma)
            bandeira = pdv::nfe::BandeiraCartaoToDescricao(p.tBand);
        const std::string aut = p.cAut.empty() ? "" : "- Aut: " + p.cAut;
        std::string r;
        if (DescricaoPagamentos.count(TDescricaoPagamento::icaTipo)) r += tipo + " ";
        if (DescricaoPagamentos.count(TDescricaoPagamento::icaBandeira)) r += bandeira + " ";
        if (DescricaoPagamentos.count(TDescricaoPagamento::icaAutorizacao)) r += aut;
        return r;
    } catch (...) {
        return tipo + " ";
    }
}

}  // namespace pdv::peripherals
