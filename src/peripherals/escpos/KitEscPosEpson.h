#pragma once
// Epson ESC/POS, the command set most receipt printers follow (Epson
// "ESC/POS Application Programming Guide" command names in the comments).

#include <cstddef>
#include <cstdint>
#include <string>

#include "peripherals/posprinter/KitPosPrinterClass.h"

namespace pdv::peripherals {

class TKitEscPosEpson : public TKitPosPrinterClass {
public:
    explicit TKitEscPosEpson(TKitPosPrinter* owner);

    std::string ComandoCodBarras(const std::string& tag, const std::string& codigo) override;
    std::string ComandoQrCode(const std::string& codigo) override;
    std::string ComandoPaginaCodigo(TKitPosPaginaCodigo pc) override;
    std::string ComandoGaveta(int numGaveta) override;
    std::string ComandoFonte(TKitPosTipoFonte tipo, bool ligar) override;
    std::string ComandoConfiguraModoPagina() override;
    std::string ComandoPosicionaModoPagina(TPoint p) override;
    std::string ComandoCarregaCheque(bool lerCMC7, uint8_t segundos) override;
    std::string ComandoEjetarCheque() override;
    void LerStatus(TKitPosPrinterStatus& status) override;
    std::string LerInfo() override;
    std::string ComandoLerCMC7(uint8_t segundos) override;
    std::string LeituraCheque() override;
    std::string ComandoImprimirImagemRasterStr(const std::string& raster, int w, int h) override;
    std::string ComandoLogo() override;
    std::string ComandoGravarLogoRasterStr(const std::string& raster, int w, int h) override;
    std::string ComandoApagarLogo() override;
    virtual void VerificarKeyCodes();

protected:
    // ESC ! n with the whole font state, `bitItalico` the italic bit (0: none).
    std::string FonteEscExclamacao(TKitPosTipoFonte tipo, bool ligar, int bitItalico, bool fonteBCondensa);
    // GS ( k parts after the model: module size, error level, store, print.
    std::string QrCodeCorpo(const std::string& codigo, const std::string& prefixo);
};

// Shared builders.
std::string ComandoCodBarrasEscPos(const std::string& tag, const std::string& codigo, bool mostrar, int largura,
                                   int altura);
std::string ComandoCodBarrasEscPos128SemPrefixo(const std::string& tag, const std::string& codigo, bool mostrar,
                                                int largura, int altura);
std::string ComandoImprimirImagemColunas(TKitPosPrinter& pp, const std::string& raster, int w, bool lfAposBanda,
                                         int h);
std::string ComandoGravarLogoLegado(const std::string& raster, int w, int h, int posicao);
uint8_t ValorKeyCode(uint8_t kc);
std::string ComandoEsperaCheque(uint8_t segundos);
// GS ( L / GS 8 L framing of a graphics block by its length.
std::string BlocoGraficoGS(const std::string& bloco);

// Reading the printers' answers.
namespace escpos {
// Bit `bit` of byte `i` of a status answer; false past its end.
inline bool Bit(const std::string& r, size_t i, int bit) {
    return i < r.size() && ((static_cast<uint8_t>(r[i]) >> bit) & 1);
}
}  // namespace escpos

}  // namespace pdv::peripherals
