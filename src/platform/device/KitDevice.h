#pragma once
// The port under printers and scales: a name chosen by the operator ("COM3",
// "TCP:192.168.0.50:9100", "/dev/usb/lp0", "FILE:/tmp/cupom.txt",
// "RAW:balcao") decides the transport. Bytes go out as they are; reads wait
// at most the given time-out.

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pdv {

class EKitDeviceException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised when a read ends before its count or terminator arrived.
class EKitDeviceTimeout : public EKitDeviceException {
public:
    using EKitDeviceException::EKitDeviceException;
};

enum class TKitDeviceTipo { dtNenhum, dtFile, dtSerial, dtParallel, dtTCP, dtRawPrinter, dtUSB, dtDLL, dtBluetooth };

// "dtFile", "dtSerial", ...
std::string DeviceTipoNome(TKitDeviceTipo t);

// Declared in the order the terminal rows store them as numbers: the
// ordinal of each value is stored data.
enum class TKitParidade { pNone, pOdd, pEven, pMark, pSpace };
enum class TKitStopBits { s1, s1eMeio, s2 };
enum class TKitHandShake { hsNenhum, hsXON_XOFF, hsRTS_CTS, hsDTR_DSR };

// A stored ordinal as the setting; EKitDeviceException with a Portuguese
// message when it names no value.
TKitParidade ParidadeDoOrdinal(int ordinal);
TKitStopBits StopBitsDoOrdinal(int ordinal);
TKitHandShake HandShakeDoOrdinal(int ordinal);

// One open connection. Implementations: serial, TCP, file, spooler, memory.
class DeviceTransport {
public:
    virtual ~DeviceTransport() = default;
    virtual void Abrir() = 0;
    virtual void Fechar() = 0;
    virtual void Escrever(const std::string& bytes) = 0;
    // Reads what arrives within timeoutMs (at most maxBytes); empty on time-out.
    virtual std::string Ler(int timeoutMs, size_t maxBytes) = 0;
    virtual void LimparEntrada() = 0;
    virtual bool PodeLer() const { return true; }
    // Bytes received and not read yet.
    virtual size_t BytesParaLer() { return 0; }
};

// Captures what is written and answers reads from a script; for tests and
// for a "printer" that is not there.
class MemoryTransport : public DeviceTransport {
public:
    std::string Escrito;          // everything written while open or not
    std::string Entrada;          // bytes waiting to be read
    bool Aberto = false;
    int Aberturas = 0;
    // Called after each write with the bytes written; its answer is queued.
    std::function<std::string(const std::string&)> Responder;

    void Abrir() override { Aberto = true; ++Aberturas; }
    void Fechar() override { Aberto = false; }
    void Escrever(const std::string& bytes) override;
    std::string Ler(int timeoutMs, size_t maxBytes) override;
    void LimparEntrada() override { Entrada.clear(); }
    size_t BytesParaLer() override { return Entrada.size(); }
};

struct SerialParams {
    int Baud = 9600;
    int DataBits = 8;
    TKitParidade Paridade = TKitParidade::pNone;
    TKitStopBits StopBits = TKitStopBits::s1;
    TKitHandShake HandShake = TKitHandShake::hsNenhum;
};

// Ports of a maker's library ("DLL", "DLL:EPSON"): the device hands every
// open, close, write and read to its owner's procedures.
struct TKitDeviceHooks {
    std::function<void(const std::string& porta)> Abrir;
    std::function<void()> Fechar;
    std::function<void(const std::string& bytes)> Escrever;
    std::function<std::string(int numBytes, int timeoutMs)> Ler;
    explicit operator bool() const { return Abrir && Fechar && Escrever && Ler; }
};

class TKitDevice {
public:
    TKitDevice();
    ~TKitDevice();
    TKitDevice(const TKitDevice&) = delete;
    TKitDevice& operator=(const TKitDevice&) = delete;

    std::string Nome = "KitDevice";
    int TimeOut = 300;              // ms
    int IntervaloBytes = 0;         // pause between written bytes, ms (serial only)
    SerialParams Serial;
    // Set by the owner for "DLL" ports; without them such a port is refused.
    TKitDeviceHooks Hooks;

    void SetPorta(const std::string& porta);
    const std::string& Porta() const { return porta_; }
    TKitDeviceTipo Tipo() const { return tipo_; }
    // The serial parameters as "9600,8,N,1,NONE" for the logs.
    std::string ParamsString() const;
    // 9600 baud, 8 data bits, no parity, 1 stop bit, no flow control.
    void SetDefaultValues() { Serial = SerialParams{}; }

    void Ativar();
    void Desativar();
    bool Ativo() const { return transporte_ != nullptr && aberto_; }

    void EnviaString(const std::string& bytes);
    // Reads exactly n bytes within the time-out; EKitDeviceTimeout otherwise.
    std::string LeString(int timeoutMs, size_t n);
    // Reads up to and not including the terminator byte.
    std::string LeAteTerminador(int timeoutMs, const std::string& terminador);
    // Whatever arrives within the time-out (may be empty).
    std::string LeDisponivel(int timeoutMs);
    // One answer of a device that speaks when asked: waits up to the time-out
    // for its first byte (EKitDeviceTimeout when none comes), then takes bytes
    // until the line stays silent for IntervaloSilencioMs() or the time-out
    // ends, so a frame the driver hands over in pieces is read whole.
    std::string LeResposta(int timeoutMs);
    // A few character times at the line's speed, at least 20 ms.
    int IntervaloSilencioMs() const;
    // Bytes received and not read yet (0 when the port is closed).
    size_t BytesParaLer();
    void LimpaBuffer();
    // The serial line itself, for protocols that purge and read it apart
    // from the device's other reads; EKitDeviceException on a port that is
    // not serial.
    void LimparSerialDireto();
    std::string LeSerialDireto(int timeoutMs);

    // Files, parallel ports and the spooler are write-only.
    bool PodeLer() const;

    // What a USB printer port says it is: the IEEE 1284 device id the Linux
    // printer driver exposes in sysfs (<PastaSysfs>/class/usbmisc/lpN/device/
    // ieee1284_id for /dev/usb/lpN). Lido false when the port is not USB or the
    // id cannot be read.
    struct TIdentificacaoUSB {
        bool Lido = false;
        std::string Fabricante, Modelo, Comandos, Classe, Descricao;
        bool EhEtiqueta() const;  // a label printer's command language (ZPL, EPL, PPLA, ...)
        bool EhFiscal() const;    // a fiscal printer (ECF)
    };
    TIdentificacaoUSB IdentificarUSB() const;
    std::string PastaSysfs = "/sys";
    // The device path a port name opens ("" when it has none).
    std::string CaminhoDoDispositivo() const;

    // Tests (and the program's own stand-ins) may put a transport of their
    // own under any port name; the port kind still follows from the name.
    void UsarTransporte(std::shared_ptr<DeviceTransport> t);

    // "COMn" names of the terminal rows map to device paths; by default COMn
    // is /dev/ttySn-1. A mapped path keeps its case.
    static void MapearPortaSerial(const std::string& com, const std::string& caminho);
    static void LimparMapaSerial();
    static std::string CaminhoSerial(const std::string& com);
    // Reads the machine's map from an INI file (section [PortasSerial],
    // lines "COM9=/dev/ttyUSB0"); a missing file maps nothing.
    static void CarregarMapaSerial(const std::string& arquivo);
    // Program used for "RAW:" ports ("lp" by default), looked up in PATH.
    static void DefinirComandoSpooler(const std::string& programa);

private:
    std::unique_ptr<DeviceTransport> CriarTransporte() const;

    std::string porta_;
    TKitDeviceTipo tipo_ = TKitDeviceTipo::dtNenhum;
    std::shared_ptr<DeviceTransport> injetado_;
    std::shared_ptr<DeviceTransport> transporte_;
    bool aberto_ = false;
};

// The fields of an IEEE 1284 device id ("MFG:EPSON;CMD:ESC/POS;MDL:TM-T20;"),
// keys in upper case with their long forms folded to the short ones
// (MANUFACTURER to MFG, COMMAND SET to CMD, MODEL to MDL, CLASS to CLS,
// DESCRIPTION to DES).
std::map<std::string, std::string> LerIdIEEE1284(std::string_view texto);

// Kind of a port name: "COM" + number or "\\.\" serial, "LPT" parallel,
// "TCP:" (or a bare "host:port") network, "RAW:" or "*" spooler, "USB" USB, "DLL" vendor library,
// "FILE:", a name ending ".TXT" or a path a file, "BTH:" Bluetooth, "NULL"
// or nothing none; another bare name is an installed printer (spooler).
TKitDeviceTipo DetectarTipoPorta(const std::string& porta);

}  // namespace pdv
