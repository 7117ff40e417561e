#pragma once
// Receipt printers reached through their maker's library instead of a raw
// port (USB models sold with a driver library). The library is loaded at
// run time from the executable's folder; the component then speaks the
// Epson ESC/POS dialect and the hook carries the bytes.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dynlib/KitDynLib.h"

namespace pdv::peripherals {

class EKitPosPrinterHook : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TKitPosPrinterHook {
public:
    TKitPosPrinterHook();
    virtual ~TKitPosPrinterHook();
    TKitPosPrinterHook(const TKitPosPrinterHook&) = delete;
    TKitPosPrinterHook& operator=(const TKitPosPrinterHook&) = delete;

    std::string PrinterName = "NONE";
    std::string LibName;
    int PosPrinterModel = 1;  // TKitPosPrinterModelo::ppEscPosEpson

    virtual bool Initialized() const { return initialized_; }
    virtual bool Connected() const { return connected_; }
    virtual void CheckInitialized() const;
    virtual void CheckConnected() const;
    virtual void LoadLibFunctions() {}
    virtual void UnloadLibFunctions();
    virtual void Init();
    virtual void Shutdown();
    virtual void Open(const std::string& porta);
    virtual void Close();
    virtual void WriteData(const std::string& dados);
    virtual std::string ReadData(int numBytes, int timeOut);
    virtual std::string Brand() const { return "NONE"; }
    virtual std::string ClassName() const { return "TKitPosPrinterHook"; }
    const std::string& Port() const { return port_; }

protected:
    // The named entry point of LibName; EKitPosPrinterHook when the library
    // or the entry point cannot be had.
    void* LoadLibFunction(const char* nome);

    std::string port_;
    bool initialized_ = false;
    bool connected_ = false;
    pdv::dynlib::TBibliotecaDinamica lib_;
};

// One hook kind: its brand, whether its library is present, and a factory.
struct TKitPosPrinterHookClasse {
    std::string Nome;  // class name
    std::string Brand;
    std::function<bool()> CanInitilize;
    std::function<std::unique_ptr<TKitPosPrinterHook>()> Criar;
};
// Registered kinds in order (Elgin first, then Epson).
const std::vector<TKitPosPrinterHookClasse>& PrinterHooks();
void RegisterPrinterHook(TKitPosPrinterHookClasse classe);

// Elgin over "HprtPrinter" (model "i7").
class TElginUSBPrinter : public TKitPosPrinterHook {
public:
    // File name of the library beside the executable (a setting).
    static inline std::string NomeBiblioteca = "HprtPrinter.so";
    static bool CanInitilize();
    TElginUSBPrinter();
    ~TElginUSBPrinter() override;
    bool Initialized() const override { return printer_ != nullptr; }
    void LoadLibFunctions() override;
    void UnloadLibFunctions() override;
    void Init() override;
    void Shutdown() override;
    void Open(const std::string& porta) override;
    void Close() override;
    void WriteData(const std::string& dados) override;
    std::string ReadData(int numBytes, int timeOut) override;
    std::string Brand() const override { return "ELGIN"; }
    std::string ClassName() const override { return "TElginUSBPrinter"; }

private:
    void* printer_ = nullptr;
    int (*creator_)(void**, const char16_t*) = nullptr;
    int (*portOpen_)(void*, const char16_t*) = nullptr;
    int (*portClose_)(void*) = nullptr;
    int (*directIO_)(void*, const unsigned char*, unsigned int, unsigned char*, unsigned int, unsigned int*) = nullptr;
};

// Epson over "InterfaceEpsonNF": the library answers the status and
// identification queries of the dialect through its own functions.
class TEpsonUSBPrinter : public TKitPosPrinterHook {
public:
    static inline std::string NomeBiblioteca = "InterfaceEpsonNF.so";
    static bool CanInitilize();
    TEpsonUSBPrinter();
    ~TEpsonUSBPrinter() override;
    void LoadLibFunctions() override;
    void UnloadLibFunctions() override;
    void Init() override;
    void Open(const std::string& porta) override;
    void Close() override;
    void WriteData(const std::string& dados) override;
    std::string ReadData(int numBytes, int timeOut) override;
    std::string Brand() const override { return "EPSON"; }
    std::string ClassName() const override { return "TEpsonUSBPrinter"; }

private:
    std::string Modelo();

    int (*iniciaPorta_)(const char*) = nullptr;
    int (*fechaPorta_)() = nullptr;
    int (*comandoTX_)(const char*, int) = nullptr;
    int (*leStatus_)() = nullptr;
    int (*leStatusSlip_)(char*) = nullptr;
    int (*leStatusGaveta_)() = nullptr;
    int (*leModelo_)(char*) = nullptr;
    int (*leNumeroSerie_)(char*) = nullptr;
    void* leMICR_ = nullptr;
    uint8_t statusPendente_ = 0;
    char infoPendente_ = ' ';
    std::string modelo_;
};

}  // namespace pdv::peripherals
