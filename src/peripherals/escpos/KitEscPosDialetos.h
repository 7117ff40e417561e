/*
 * Declares the dialect classes and the factory that hands one out as a TKitPosPrinterClass
 * pointer. Callers work through the virtual methods: the command builders return bytes, and
 * LerStatus fills a status object. A method that a class does not override comes from its parent,
 * so a change in TKitEscPosEpson reaches the classes derived from it, and one in TKitEscBematech
 * reaches TKitEscElgin. Constructors run parent first, so what a derived one assigns replaces the
 * parent's value.
 */
#pragma once
// The printer families beside Epson: each changes a few commands of the
// Epson set or, for the older protocols, stands on the plain base.

#include <memory>

#include "peripherals/escpos/KitEscPosEpson.h"

namespace pdv::peripherals {

// Declared without its enumerators, which is enough to pass a model by value; the underlying type
// is int, and the full definition must agree.
enum class TKitPosPrinterModelo;

// The dialect object of a model; nullptr for ppTexto and ppExterno.
std::unique_ptr<TKitPosPrinterClass> CriarDialetoPosPrinter(TKitPosPrinterModelo m, TKitPosPrinter* owner);

class TKitEscEpsonP2 : public TKitPosPrinterClass {
public:
    explicit TKitEscEpsonP2(TKitPosPrinter* owner);
};

// Stands on the plain base, so it brings its own barcode, drawer, status, image and logo code;
// changes here also reach TKitEscElgin.
class TKitEscBematech : public TKitPosPrinterClass {
public:
    explicit TKitEscBematech(TKitPosPrinter* owner);
    std::string ComandoCodBarras(const std::string& tag, const std::string& codigo) override;
    std::string ComandoQrCode(const std::string& codigo) override;
    std::string ComandoPaginaCodigo(TKitPosPaginaCodigo pc) override;
    std::string ComandoGaveta(int numGaveta) override;
    std::string ComandoInicializa() override;
    void LerStatus(TKitPosPrinterStatus& status) override;
    std::string LerInfo() override;
    std::string ComandoImprimirImagemRasterStr(const std::string& raster, int w, int h) override;
    std::string ComandoLogo() override;
    std::string ComandoGravarLogoRasterStr(const std::string& raster, int w, int h) override;
    std::string ComandoApagarLogo() override;

private:
    void VerificarLogoLegado();
};

// Barcodes, code pages, images and logos stay as in TKitEscBematech.
class TKitEscElgin : public TKitEscBematech {
public:
    explicit TKitEscElgin(TKitPosPrinter* owner);
    std::string ComandoGaveta(int numGaveta) override;
    void LerStatus(TKitPosPrinterStatus& status) override;
    std::string ComandoQrCode(const std::string& codigo) override;
};

class TKitEscDaruma : public TKitPosPrinterClass {
public:
    explicit TKitEscDaruma(TKitPosPrinter* owner);
    void Configurar() override;
    std::string ComandoInicializa() override;
    std::string ComandoCodBarras(const std::string& tag, const std::string& codigo) override;
    std::string ComandoQrCode(const std::string& codigo) override;
    std::string ComandoLogo() override;
    std::string ComandoGaveta(int numGaveta) override;
    void LerStatus(TKitPosPrinterStatus& status) override;
    std::string LerInfo() override;
    bool Configurado() const { return FConfigurado; }
    // Static, so the sequence can be built without a dialect object.
    static std::string ComandoConfiguracao(char c);

private:
    bool FConfigurado = false;
};

// Drawer, page mode, images and status queries stay Epson's.
class TKitEscDiebold : public TKitEscPosEpson {
public:
    explicit TKitEscDiebold(TKitPosPrinter* owner);
    std::string ComandoCodBarras(const std::string& tag, const std::string& codigo) override;
    std::string ComandoQrCode(const std::string& codigo) override;
    std::string ComandoLogo() override;
    std::string LerInfo() override;
};

// ComandoLogo is inherited, so printing a logo with a nonzero KeyCode2 reaches this class's
// VerificarKeyCodes through the virtual call in the Epson code.
class TKitEscCustomPos : public TKitEscPosEpson {
public:
    explicit TKitEscCustomPos(TKitPosPrinter* owner);
    std::string ComandoFonte(TKitPosTipoFonte tipo, bool ligar) override;
    std::string ComandoQrCode(const std::string& codigo) override;
    // Empty, so no direction, line spacing or print area is set for page mode;
    // ComandoPosicionaModoPagina stays Epson's.
    std::string ComandoConfiguraModoPagina() override { return {}; }
    void VerificarKeyCodes() override;
    std::string ComandoImprimirImagemRasterStr(const std::string& raster, int w, int h) override;
    std::string ComandoGravarLogoRasterStr(const std::string& raster, int w, int h) override;
    std::string ComandoApagarLogo() override;
    std::string LerInfo() override;
};

// Barcodes, QR codes and logos stay Epson's; images go out as columns whatever KeyCode2 holds.
class TKitEscPosStar : public TKitEscPosEpson {
public:
    explicit TKitEscPosStar(TKitPosPrinter* owner);
    std::string ComandoPaginaCodigo(TKitPosPaginaCodigo pc) override;
    std::string ComandoGaveta(int numGaveta) override;
    std::string ComandoImprimirImagemRasterStr(const std::string& raster, int w, int h) override;
    void LerStatus(TKitPosPrinterStatus& status) override;
};

// The logo builders are Epson's, but the key-code check they call is the override here.
class TKitEscZJiang : public TKitEscPosEpson {
public:
    explicit TKitEscZJiang(TKitPosPrinter* owner);
    void VerificarKeyCodes() override;
    std::string ComandoQrCode(const std::string& codigo) override;
};

class TKitEscGPrinter : public TKitEscPosEpson {
public:
    explicit TKitEscGPrinter(TKitPosPrinter* owner);
};

// As in TKitEscZJiang, the inherited logo builders use this class's key-code rule.
class TKitEscDatecs : public TKitEscPosEpson {
public:
    explicit TKitEscDatecs(TKitPosPrinter* owner);
    void VerificarKeyCodes() override;
    std::string ComandoQrCode(const std::string& codigo) override;
    std::string LerInfo() override;
};

class TKitEscSunmi : public TKitEscPosEpson {
public:
    explicit TKitEscSunmi(TKitPosPrinter* owner);
    std::string ComandoFonte(TKitPosTipoFonte tipo, bool ligar) override;
    std::string ComandoPaginaCodigo(TKitPosPaginaCodigo pc) override;
    std::string ComandoImprimirImagemRasterStr(const std::string& raster, int w, int h) override;
    std::string ComandoQrCode(const std::string& codigo) override;
    // The three logo commands are empty, so printing, storing or erasing a logo yields no bytes
    // and checks no key code.
    std::string ComandoLogo() override { return {}; }
    std::string ComandoGravarLogoRasterStr(const std::string&, int, int) override { return {}; }
    std::string ComandoApagarLogo() override { return {}; }
    std::string LerInfo() override;
};

// The tags every Epson-derived dialect lacks, and those of page mode.
extern const std::vector<std::string> kTagsModoPagina;

}  // namespace pdv::peripherals
