/*
 * Drives USB receipt printers through vendor libraries loaded at run time, behind one interface of
 * Init, Open, WriteData, ReadData, Close and Shutdown. The base class keeps the state, which is
 * the loaded library, the initialised and connected flags and the port name, while each derived
 * class adds the library calls around it. Init must come before Open, and Open before any
 * transfer; Shutdown undoes both. A registry lists the known hooks, each with a test of whether
 * its library is present and a function that creates it. One of the hooks does not transmit status
 * and identification queries but answers them itself on the next read.
 */
#include "peripherals/posprinter/KitPosPrinterHook.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/kit/KitStr.h"

namespace pdv::peripherals {

namespace {

// Fills up to two %s marks, the first with a and the second with b. A missing mark is simply
// skipped.
std::string Fmt(const char* modelo, const std::string& a, const std::string& b = {}) {
    std::string r = modelo;
    size_t p = r.find("%s");
    if (p != std::string::npos) r.replace(p, 2, a);
    // The search resumes after the inserted text, so a %s inside a, such as in a port name, is not
    // taken for the second mark.
    p = r.find("%s", p == std::string::npos ? 0 : p + a.size());
    if (p != std::string::npos) r.replace(p, 2, b);
    return r;
}

// Accepts a bare file name only; an empty name or one with a slash is refused. The error_code
// overload turns a file system failure into false instead of an exception.
bool ExisteAoLadoDoExecutavel(const std::string& nome) {
    if (nome.empty() || nome.find('/') != std::string::npos) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(pdv::dynlib::PastaDoExecutavel() + nome, ec);
}

// The list is built on first use, so a registration made while other globals are being constructed
// still finds it ready, with the two built-in hooks at the front.
std::vector<TKitPosPrinterHookClasse>& Registro() {
    static std::vector<TKitPosPrinterHookClasse> lista = [] {
        std::vector<TKitPosPrinterHookClasse> l;
        l.push_back({"TElginUSBPrinter", "ELGIN", &TElginUSBPrinter::CanInitilize,
                     [] { return std::unique_ptr<TKitPosPrinterHook>(new TElginUSBPrinter); }});
        l.push_back({"TEpsonUSBPrinter", "EPSON", &TEpsonUSBPrinter::CanInitilize,
                     [] { return std::unique_ptr<TKitPosPrinterHook>(new TEpsonUSBPrinter); }});
        return l;
    }();
    return lista;
}

}  // namespace

// Returns the live list, not a copy. A later registration may move its elements, so do not keep
// pointers or iterators into it.
const std::vector<TKitPosPrinterHookClasse>& PrinterHooks() { return Registro(); }

// The first registration of a name wins and a repeat is silently dropped, so a built-in hook
// cannot be replaced under its own name.
void RegisterPrinterHook(TKitPosPrinterHookClasse classe) {
    auto& l = Registro();
    for (const auto& c : l)
        if (c.Nome == classe.Nome) return;
    l.push_back(std::move(classe));
}

TKitPosPrinterHook::TKitPosPrinterHook() = default;

// Inside this destructor virtual calls reach the base versions only, which is why the derived
// classes shut down in their own. If a derived close failed there, this pass still clears the
// connection and unloads the library. An exception leaving a destructor would end the program, so
// none gets out.
TKitPosPrinterHook::~TKitPosPrinterHook() {
    try {
        Shutdown();
    } catch (...) {
    }
}

void TKitPosPrinterHook::CheckInitialized() const {
    if (!Initialized()) throw EKitPosPrinterHook(ClassName() + " não foi inicializada");
}

void TKitPosPrinterHook::CheckConnected() const {
    if (!Connected()) throw EKitPosPrinterHook("Não conectado a impressora " + PrinterName);
}

// Acts only while the hook still counts as initialised, so Shutdown must call it before it clears
// that flag.
void TKitPosPrinterHook::UnloadLibFunctions() {
    if (Initialized() && lib_.Carregada()) lib_.Descarregar();
}

// The first function requested loads the library and later requests reuse it. The address is valid
// only until the library is unloaded. A missing library and a missing function raise the same
// message, built once at the top.
void* TKitPosPrinterHook::LoadLibFunction(const char* nome) {
    const std::string falta = Fmt("Erro ao carregar a função: %s na Biblioteca: %s", nome, LibName);
    if (!lib_.Carregada()) {
        // Only a file beside the executable: a name with a folder part could
        // point anywhere, the working folder included.
        if (pdv::dynlib::TBibliotecaDinamica::TemPasta(LibName)) throw EKitPosPrinterHook(falta);
        // An empty text means success; anything else is the reason for the failure.
        const std::string erro = lib_.Carregar(LibName);
        // A library that others may replace is named as such, not as missing.
        if (erro.rfind("Biblioteca recusada", 0) == 0) throw EKitPosPrinterHook(erro);
        if (!erro.empty()) throw EKitPosPrinterHook(falta);
    }
    void* f = lib_.Simbolo(nome);
    if (!f) throw EKitPosPrinterHook(falta);
    return f;
}

// The flag is set only after every function has loaded. If loading throws, the hook stays
// uninitialised and Init can be called again.
void TKitPosPrinterHook::Init() {
    if (Initialized()) return;
    LoadLibFunctions();
    initialized_ = true;
    connected_ = false;
    port_.clear();
}

// The order matters: Close may need the library's functions, and the unloading needs the flag
// still set. A derived Close that throws stops the sequence here, with the hook still initialised.
void TKitPosPrinterHook::Shutdown() {
    if (!Initialized()) return;
    Close();
    UnloadLibFunctions();
    initialized_ = false;
}

// Records the connection without touching a device; a derived class calls this first and then
// opens the real port.
void TKitPosPrinterHook::Open(const std::string& porta) {
    if (Connected()) return;
    const std::string tres = UpperCase(porta.substr(0, 3));
    // Names starting with USB or DLL in any case become plain "USB", so "dll:x" gives "USB" while
    // "COM1" is kept as it is. A name shorter than three characters also passes through unchanged.
    port_ = tres == "USB" || tres == "DLL" ? "USB" : porta;
    CheckInitialized();
    connected_ = true;
}

void TKitPosPrinterHook::Close() {
    if (!Connected()) return;
    port_.clear();
    connected_ = false;
}

// The base sends nothing and only enforces that a port is open.
void TKitPosPrinterHook::WriteData(const std::string&) { CheckConnected(); }

std::string TKitPosPrinterHook::ReadData(int, int) {
    CheckConnected();
    return {};
}

// Elgin

bool TElginUSBPrinter::CanInitilize() { return ExisteAoLadoDoExecutavel(NomeBiblioteca); }

TElginUSBPrinter::TElginUSBPrinter() {
    PrinterName = "ELGIN";
    // Must be set before Init, because LoadLibFunction takes the library to load from LibName.
    LibName = NomeBiblioteca;
}

// Shutting down here, while the object is still of this class, lets the virtual calls reach this
// Close and release the port through the library.
TElginUSBPrinter::~TElginUSBPrinter() {
    try {
        Shutdown();
    } catch (...) {
    }
}

void TElginUSBPrinter::LoadLibFunctions() {
    if (Initialized()) return;
    // The decltype cast follows the member's declared type, so a signature is written in one place
    // only. It must match the library's real function, as the compiler cannot check it.
    creator_ = reinterpret_cast<decltype(creator_)>(LoadLibFunction("PrtPrinterCreatorW"));
    portOpen_ = reinterpret_cast<decltype(portOpen_)>(LoadLibFunction("PrtPortOpenW"));
    portClose_ = reinterpret_cast<decltype(portClose_)>(LoadLibFunction("PrtPortClose"));
    directIO_ = reinterpret_cast<decltype(directIO_)>(LoadLibFunction("PrtDirectIO"));
}

// The pointers are cleared before the library goes, so none is left pointing into unloaded code.
void TElginUSBPrinter::UnloadLibFunctions() {
    creator_ = nullptr;
    portOpen_ = nullptr;
    portClose_ = nullptr;
    directIO_ = nullptr;
    TKitPosPrinterHook::UnloadLibFunctions();
}

// The base loads the functions first, since creator_ is one of them. If no printer object can be
// created the flag is taken back, so Open refuses to run and a later Init tries again.
void TElginUSBPrinter::Init() {
    if (Initialized()) return;
    TKitPosPrinterHook::Init();
    void* p = nullptr;
    int r = creator_(&p, u"i7");
    if (r != 0) {
        initialized_ = false;
        throw EKitPosPrinterHook("Erro ao criar instância do Objeto da impressora ELGIN: " + std::to_string(r));
    }
    printer_ = p;
}

void TElginUSBPrinter::Shutdown() {
    TKitPosPrinterHook::Shutdown();
    // Cleared only after the base Shutdown, whose virtual Close still passes this handle to the
    // library.
    printer_ = nullptr;
}

// The base Open comes first because it normalises the port name and throws when the hook is not
// initialised, before portOpen_ could be called as a null pointer. It also sets the connected
// flag, which a failed open must undo.
void TElginUSBPrinter::Open(const std::string& porta) {
    if (Connected()) return;
    TKitPosPrinterHook::Open(porta);
    // The library takes the port name as 16-bit characters; one unit per byte is correct for ASCII
    // names.
    std::u16string p(port_.begin(), port_.end());
    if (portOpen_(printer_, p.c_str()) != 0) {
        // Copied because port_ is cleared before the message that quotes it is built.
        const std::string nome = port_;
        port_.clear();
        connected_ = false;
        throw EKitPosPrinterHook(Fmt("Erro ao Abrir porta %s da impressora %s", nome, PrinterName));
    }
}

void TElginUSBPrinter::Close() {
    if (!Connected()) return;
    // Zero means success. On failure the exception comes before the base Close, so the hook stays
    // connected, port_ is still there for the message, and the close can be repeated.
    if (portClose_(printer_) != 0)
        throw EKitPosPrinterHook(Fmt("Erro ao Fechar a porta %s da impressora %s", port_, PrinterName));
    TKitPosPrinterHook::Close();
}

void TElginUSBPrinter::WriteData(const std::string& dados) {
    CheckConnected();
    unsigned int lidos = 0;
    // A refused write must not pass for a printed receipt.
    if (directIO_(printer_, reinterpret_cast<const unsigned char*>(dados.data()), static_cast<unsigned int>(dados.size()),
                  nullptr, 0, &lidos) != 0)
        throw EKitPosPrinterHook(Fmt("Erro ao Enviar Dados para porta %s da impressora %s", port_, PrinterName));
}

// Makes a single request of up to 1024 bytes; the two arguments are not used. A failed read
// returns an empty string, unlike a failed write, which throws.
std::string TElginUSBPrinter::ReadData(int, int) {
    CheckConnected();
    unsigned char buf[1024];
    unsigned int lidos = 0;
    if (directIO_(printer_, nullptr, 0, buf, sizeof buf, &lidos) != 0) return {};
    // The reported count is capped at the buffer size, so the copy cannot run past buf.
    return std::string(reinterpret_cast<const char*>(buf), std::min<unsigned int>(lidos, sizeof buf));
}

// Epson

bool TEpsonUSBPrinter::CanInitilize() { return ExisteAoLadoDoExecutavel(NomeBiblioteca); }

TEpsonUSBPrinter::TEpsonUSBPrinter() {
    PrinterName = "EPSON";
    LibName = NomeBiblioteca;
}

TEpsonUSBPrinter::~TEpsonUSBPrinter() {
    try {
        Shutdown();
    } catch (...) {
    }
}

// Each of these names is required: one missing export throws and leaves Init incomplete.
void TEpsonUSBPrinter::LoadLibFunctions() {
    iniciaPorta_ = reinterpret_cast<decltype(iniciaPorta_)>(LoadLibFunction("IniciaPorta"));
    fechaPorta_ = reinterpret_cast<decltype(fechaPorta_)>(LoadLibFunction("FechaPorta"));
    comandoTX_ = reinterpret_cast<decltype(comandoTX_)>(LoadLibFunction("ComandoTX"));
    leStatus_ = reinterpret_cast<decltype(leStatus_)>(LoadLibFunction("Le_Status"));
    leStatusSlip_ = reinterpret_cast<decltype(leStatusSlip_)>(LoadLibFunction("Le_Status_Slip"));
    leStatusGaveta_ = reinterpret_cast<decltype(leStatusGaveta_)>(LoadLibFunction("Le_Status_Gaveta"));
    leModelo_ = reinterpret_cast<decltype(leModelo_)>(LoadLibFunction("LeModelo"));
    leNumeroSerie_ = reinterpret_cast<decltype(leNumeroSerie_)>(LoadLibFunction("LeNumeroSerie"));
    leMICR_ = LoadLibFunction("LeMICR");
}

void TEpsonUSBPrinter::UnloadLibFunctions() {
    iniciaPorta_ = nullptr;
    fechaPorta_ = nullptr;
    comandoTX_ = nullptr;
    leStatus_ = leStatusGaveta_ = nullptr;
    leStatusSlip_ = nullptr;
    leModelo_ = leNumeroSerie_ = nullptr;
    leMICR_ = nullptr;
    TKitPosPrinterHook::UnloadLibFunctions();
}

// Zero and a space mean that no query is waiting. The cached model is dropped too, so a new
// session asks the library again.
void TEpsonUSBPrinter::Init() {
    if (Initialized()) return;
    TKitPosPrinterHook::Init();
    statusPendente_ = 0;
    infoPendente_ = ' ';
    modelo_.clear();
}

void TEpsonUSBPrinter::Open(const std::string& porta) {
    if (Connected()) return;
    TKitPosPrinterHook::Open(porta);
    // This library reports success as 1. As in the other hook, a failure undoes the state that the
    // base Open has just set.
    if (iniciaPorta_(port_.c_str()) != 1) {
        const std::string nome = port_;
        port_.clear();
        connected_ = false;
        throw EKitPosPrinterHook(Fmt("Erro ao Abrir porta %s da impressora %s", nome, PrinterName));
    }
}

void TEpsonUSBPrinter::Close() {
    if (!Connected()) return;
    if (fechaPorta_() != 1)
        throw EKitPosPrinterHook(Fmt("Erro ao Fechar a porta %s da impressora %s", port_, PrinterName));
    TKitPosPrinterHook::Close();
}

// A recognised query is not transmitted; its parameter is kept for the next ReadData. The bytes 10
// 04 01 set statusPendente_ to 1 and return. A query must be a write of its own, because the bytes
// after its parameter are not looked at.
void TEpsonUSBPrinter::WriteData(const std::string& dados) {
    CheckConnected();
    // Real-time status (DLE EOT), printer identification (GS I) and the
    // MICR read-back (FS b) are answered by the library's own functions.
    if (dados.size() >= 2) {
        const unsigned char a = static_cast<unsigned char>(dados[0]), b = static_cast<unsigned char>(dados[1]);
        if (a == 0x10 && b == 0x04) {
            statusPendente_ = dados.size() > 2 ? static_cast<uint8_t>(dados[2]) : 0;
            return;
        }
        if (a == 0x1D && b == 0x49) {
            infoPendente_ = dados.size() > 2 ? dados[2] : ' ';
            return;
        }
        if (a == 0x1C && b == 0x62) {
            infoPendente_ = 'b';
            return;
        }
    }
    if (comandoTX_(dados.data(), static_cast<int>(dados.size())) != 1)
        throw EKitPosPrinterHook(Fmt("Erro ao Enviar Dados para porta %s da impressora %s", port_, PrinterName));
}

// Asks once and keeps the answer; an empty result is not kept, so the next call asks again. The
// library writes into 32 blanks closed by a zero byte, and trimming removes what is left of the
// padding.
std::string TEpsonUSBPrinter::Modelo() {
    if (modelo_.empty()) {
        std::string buf(32, ' ');
        buf.push_back('\0');
        if (leModelo_(buf.data()) == 1) modelo_ = Trim(std::string(buf.c_str()));
    }
    return modelo_;
}

// Answers the query left by WriteData, a status request before an identification one. Each is
// cleared before it is answered, so it gets one reply, and with nothing waiting the result is
// empty.
std::string TEpsonUSBPrinter::ReadData(int, int) {
    CheckConnected();
    if (statusPendente_ != 0) {
        const uint8_t pedido = statusPendente_;
        statusPendente_ = 0;
        uint8_t b = 0;
        // Translates the library's return codes into the bits of the one-byte reply a caller
        // expects from the printer. The same code can map to different bits: 32 gives 0x20 for
        // request 2 but 0x40 for request 4.
        switch (pedido) {
            case 1:
                if (leStatusGaveta_() == 2) b |= 1 << 2;
                break;
            case 2: {
                int s = leStatus_();
                if (s == 0) b |= 1 << 6;
                else if (s == 9) b |= 1 << 2;
                else if (s == 32) b |= 1 << 5;
                break;
            }
            case 4: {
                int s = leStatus_();
                if (s == 5) b |= 1 << 2;
                else if (s == 32) b |= 1 << 6;
                break;
            }
            case 5: {
                // Starts with bits 1 and 2 set. Flags of "100" give 6 + 8 + 0x20 + 0x40 = 0x6E,
                // and "111" gives 0x0E. The blanks in slip count as not '1', so if the call writes
                // nothing the reply is 0x66.
                b = 6;
                char slip[5] = {' ', ' ', ' ', ' ', '\0'};
                leStatusSlip_(slip);
                if (slip[0] == '1') b |= 1 << 3;
                if (slip[1] != '1') b |= 1 << 5;
                if (slip[2] != '1') b |= 1 << 6;
                break;
            }
            default:
                break;
        }
        // A status of zero is still a reply of one byte, which a caller can tell from the empty
        // string that means no answer.
        return std::string(1, static_cast<char>(b));
    }
    if (infoPendente_ != ' ') {
        const char pedido = infoPendente_;
        infoPendente_ = ' ';
        switch (pedido) {
            case '2':
                // If the model cannot be read its name is empty, the search fails and the reply is
                // 2.
                return std::string(1, static_cast<char>(Modelo().find("H6000") != std::string::npos ? 10 : 2));
            case 'A': return "A";
            // The leading underscore is the marker that AdicionarInfo strips from a value.
            case 'B': return "_EPSON";
            case 'C': return Modelo();
            case 'D': {
                std::string buf(32, ' ');
                buf.push_back('\0');
                // The serial number is requested afresh each time, unlike the model, and a failure
                // gives an empty string.
                if (leNumeroSerie_(buf.data()) != 1) return {};
                return Trim(std::string(buf.c_str()));
            }
            default: return {};
        }
    }
    return {};
}

}  // namespace pdv::peripherals
