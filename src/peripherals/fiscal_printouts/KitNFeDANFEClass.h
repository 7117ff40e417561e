#pragma once
// Base of every NFC-e receipt layout: the receipt settings and the
// description of a payment line.

#include <set>
#include <string>

#include "peripherals/fiscal_printouts/KitDFeDANFeReport.h"

namespace pdv::peripherals {

enum class TDescricaoPagamento { icaTipo, icaBandeira, icaAutorizacao };

class TKitNFeDANFCEClass : public TKitDFeDANFeReport {
public:
    TKitNFeDANFCEClass() { SetTipoDANFE(pdv::dfe::tiNFCe); }
    std::string NomeClasse() const override { return "TKitNFeDANFCEClass"; }

    int LarguraBobina = 302;
    bool ImprimeDescAcrescItem = true;
    bool ImprimeItens = true;
    bool ImprimeQRCodeLateral = false;
    bool ImprimeLogoLateral = false;
    int EspacoFinal = 38;
    std::set<TDescricaoPagamento> DescricaoPagamentos{TDescricaoPagamento::icaTipo, TDescricaoPagamento::icaBandeira};
    bool FormatarNumeroDocumento = true;
    pdv::Currency vTroco;
    bool ViaConsumidor = false;

    bool ImprimeEmUmaLinha() const { return umaLinha_; }
    void SetImprimeEmUmaLinha(bool v) { umaLinha_ = v; if (v) duasLinhas_ = false; }
    bool ImprimeEmDuasLinhas() const { return duasLinhas_; }
    void SetImprimeEmDuasLinhas(bool v) { duasLinhas_ = v; if (v) umaLinha_ = false; }

    virtual std::string ManterDescricaoPagamentos(const pdv::nfe::TpagCollectionItem& pagto) const;

private:
    bool umaLinha_ = false, duasLinhas_ = false;
};

}  // namespace pdv::peripherals
