// Receipt printers behind their maker's library: the component's "DLL" port
// through the real loader into stand-in libraries built beside this test,
// which record every call and answer the codes the test scripts.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/dynlib/KitDynLib.h"
#include "peripherals/posprinter/KitPosPrinter.h"
#include "peripherals/posprinter/KitPosPrinterHook.h"
#include "posprinter_support.h"

namespace fs = std::filesystem;
using namespace pdv::peripherals;
using namespace pdv::peripherals::teste;
using M = TKitPosPrinterModelo;

namespace {

// The control side of a stand-in: the same file the hook loaded.
struct Standin {
    // Each dlopen of a file adds a reference to it, so closing this handle does not unload a
    // library that is still open elsewhere.
    void* h = nullptr;
    explicit Standin(const std::string& arquivo) {
        h = dlopen((pdv::dynlib::PastaDoExecutavel() + arquivo).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h) throw std::runtime_error(dlerror());
        // The library may still be loaded from an earlier test, so its old calls and codes are
        // cleared before anything is compared.
        Chamar<void>("standin_limpar");
    }
    ~Standin() {
        if (h) dlclose(h);
    }
    template <typename R, typename... A>
    R Chamar(const char* f, A... a) {
        // Nothing checks the cast: R and the argument types must match the exported C function
        // exactly. Callers therefore spell the types out where deduction would pick others, such
        // as an int literal for an unsigned parameter. The name f must exist in the library.
        return reinterpret_cast<R (*)(A...)>(dlsym(h, f))(a...);
    }
    void Codigo(const char* f, int c) { Chamar<void, const char*, int>("standin_codigo", f, c); }
    void Texto(const char* f, const char* t) { Chamar<void, const char*, const char*>("standin_texto", f, t); }
    std::string Log() { return Chamar<const char*>("standin_log"); }
    std::string Escrito() {
        // The length comes back through n because printer data holds zero bytes, as in 1B 21 00,
        // where a plain C string would end.
        unsigned int n = 0;
        const char* p = Chamar<const char*, unsigned int*>("standin_escrito", &n);
        return std::string(p, n);
    }
};

// Turns an exception into its message so that a test can compare it with the expected text. A call
// that does not throw yields "(sem erro)", which then shows up as an ordinary mismatch.
std::string Erro(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(sem erro)";
}

// The names are static members shared by all printers in the process, so a change made by one test
// would carry over into the next.
void NomesPadrao() {
    TElginUSBPrinter::NomeBiblioteca = "HprtPrinter.so";
    TEpsonUSBPrinter::NomeBiblioteca = "InterfaceEpsonNF.so";
}
// Every test starts and ends with the libraries' default names.
struct Nomes {
    Nomes() { NomesPadrao(); }
    // The destructor also runs when a failed ASSERT leaves the test body early.
    ~Nomes() { NomesPadrao(); }
};

}  // namespace

TEST(PrinterHook, EscolhaDaBibliotecaPelaPorta) {
    Nomes nomes;
    Standin elgin("HprtPrinter.so");
    Standin epson("InterfaceEpsonNF.so");
    // With both libraries present, the plain "DLL" port below ends up with ELGIN, the first entry
    // of this list; a change of order would change which brand it gets.
    ASSERT_EQ(PrinterHooks().at(0).Brand, "ELGIN");
    ASSERT_EQ(PrinterHooks().at(1).Brand, "EPSON");
    {
        TKitPosPrinter pp;
        // Starts from the plain text model on purpose: activation through the hook must switch it
        // to ppEscPosEpson, as checked below.
        pp.SetModelo(M::ppTexto);
        pp.SetPorta("DLL");
        pp.Ativar();
        ASSERT_TRUE(pp.Hook());
        EXPECT_EQ(pp.Hook()->Brand(), "ELGIN");
        EXPECT_EQ(pp.Modelo(), M::ppEscPosEpson);
        EXPECT_EQ(elgin.Log(), "PrtPrinterCreatorW(i7);PrtPortOpenW(USB);");
        pp.Imprimir("Oi");
        // Searched for rather than compared whole, because the first transmission also carries the
        // initialisation bytes.
        EXPECT_NE(elgin.Escrito().find("Oi"), std::string::npos);
        // Re-activating with the same brand keeps the hook: no second creation.
        TKitPosPrinterHook* antes = pp.Hook();
        pp.Desativar();
        pp.Ativar();
        EXPECT_EQ(pp.Hook(), antes);
        EXPECT_EQ(elgin.Log(), "PrtPrinterCreatorW(i7);PrtPortOpenW(USB);PrtPortClose;PrtPortOpenW(USB);");
        // Another port kind drops the hook.
        pp.Desativar();
        pp.SetPorta("FILE:" + (fs::path(PDV_TEST_BINARY_DIR) / "hook_arquivo.txt").string());
        pp.Ativar();
        EXPECT_EQ(pp.Hook(), nullptr);
    }
    TKitPosPrinter pp;
    // The brand after the colon is matched without regard to case or surrounding blanks: " epson "
    // finds EPSON.
    pp.SetPorta("DLL: epson ");
    pp.Ativar();
    ASSERT_TRUE(pp.Hook());
    EXPECT_EQ(pp.Hook()->Brand(), "EPSON");
    EXPECT_EQ(pp.Hook()->Port(), "USB");
    // This library needs no creation call, so opening the port is the whole activation. "USB" is
    // the port name used when the setting gives only a brand.
    EXPECT_EQ(epson.Log(), "IniciaPorta(USB);");
}

TEST(PrinterHook, Falhas) {
    Nomes nomes;
    Standin elgin("HprtPrinter.so");
    Standin epson("InterfaceEpsonNF.so");
    // One failure: preparar scripts it, agir runs the component up to the failing step, and erro
    // is the exact message expected to come out.
    struct Caso {
        const char* nome;
        const char* porta;
        std::function<void()> preparar;
        std::function<void(TKitPosPrinter&)> agir;
        std::string erro;
    };
    auto ativar = [](TKitPosPrinter& p) { p.Ativar(); };
    auto imprimir = [](TKitPosPrinter& p) {
        p.Ativar();
        p.Imprimir("x");
    };
    auto fechar = [](TKitPosPrinter& p) {
        p.Ativar();
        // The close is asked of Device directly, and the hook's error must come out of that call.
        p.Device.Desativar();
    };
    // The two makers report failure in opposite ways: in these cases an Elgin call fails with a
    // non-zero code and an Epson call fails with 0. A bare "DLL" with no library found gives a
    // general message, while a named brand reports the first function it could not load, whether
    // the file is absent, lacks the function or is named with a folder.
    const Caso casos[] = {
        {"sem bibliotecas", "DLL",
         [] {
             TElginUSBPrinter::NomeBiblioteca = "nao_ha.so";
             TEpsonUSBPrinter::NomeBiblioteca = "nao_ha.so";
         },
         ativar, "Nenhuma biblioteca de modo USB encontrada"},
        {"marca sem hook", "DLL:BEMATECH", [] {}, ativar, "Marca BEMATECH, não tem suporte em modo USB"},
        {"biblioteca ausente", "DLL:ELGIN", [] { TElginUSBPrinter::NomeBiblioteca = "nao_ha.so"; }, ativar,
         "Erro ao carregar a função: PrtPrinterCreatorW na Biblioteca: nao_ha.so"},
        {"funcao ausente", "DLL:EPSON", [] { TEpsonUSBPrinter::NomeBiblioteca = "HprtPrinter.so"; }, ativar,
         "Erro ao carregar a função: IniciaPorta na Biblioteca: HprtPrinter.so"},
        {"caminho relativo", "DLL:ELGIN", [] { TElginUSBPrinter::NomeBiblioteca = "../HprtPrinter.so"; }, ativar,
         "Erro ao carregar a função: PrtPrinterCreatorW na Biblioteca: ../HprtPrinter.so"},
        {"objeto elgin", "DLL:ELGIN", [&] { elgin.Codigo("PrtPrinterCreatorW", 7); }, ativar,
         "Erro ao criar instância do Objeto da impressora ELGIN: 7"},
        {"abrir elgin", "DLL:ELGIN", [&] { elgin.Codigo("PrtPortOpenW", 3); }, ativar,
         "Erro ao Abrir porta USB da impressora ELGIN"},
        {"fechar elgin", "DLL:ELGIN", [&] { elgin.Codigo("PrtPortClose", 3); }, fechar,
         "Erro ao Fechar a porta USB da impressora ELGIN"},
        {"enviar elgin", "DLL:ELGIN", [&] { elgin.Codigo("PrtDirectIO", 1); }, imprimir,
         "Erro ao Enviar Dados para porta USB da impressora ELGIN"},
        {"abrir epson", "DLL:EPSON", [&] { epson.Codigo("IniciaPorta", 0); }, ativar,
         "Erro ao Abrir porta USB da impressora EPSON"},
        {"fechar epson", "DLL:EPSON", [&] { epson.Codigo("FechaPorta", 0); }, fechar,
         "Erro ao Fechar a porta USB da impressora EPSON"},
        {"enviar epson", "DLL:EPSON", [&] { epson.Codigo("ComandoTX", 0); }, imprimir,
         "Erro ao Enviar Dados para porta USB da impressora EPSON"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Names, codes and logs go back to their defaults before preparar, because each case
        // changes one of them and must not inherit the previous one.
        NomesPadrao();
        elgin.Chamar<void>("standin_limpar");
        epson.Chamar<void>("standin_limpar");
        c.preparar();
        // A new component per case, so that no hook made under earlier names or codes is reused.
        TKitPosPrinter pp;
        pp.SetPorta(c.porta);
        EXPECT_EQ(Erro([&] { c.agir(pp); }), c.erro);
        // Cleared while pp still exists, so a close made as pp goes out of scope does not meet the
        // scripted failure.
        elgin.Chamar<void>("standin_limpar");
        epson.Chamar<void>("standin_limpar");
    }
    // Before Init and Open.
    TEpsonUSBPrinter h;
    // A hook used by hand must go through Init, then Open, then WriteData. Skipping a step is
    // reported by name, and the two checks have different messages.
    EXPECT_EQ(Erro([&] { h.Open("USB"); }), "TEpsonUSBPrinter não foi inicializada");
    EXPECT_EQ(Erro([&] { h.WriteData("x"); }), "Não conectado a impressora EPSON");
}

TEST(PrinterHook, BibliotecaGravavelPorOutrosRecusada) {
    Nomes nomes;
    // The group is refused like everyone: on a shop's machine it is often
    // every desktop user.
    for (const fs::perms p : {fs::perms::others_write, fs::perms::group_write}) {
        // The copy sits beside the executable under a plain file name, so its write permission is
        // the one thing left to refuse it for.
        const std::string copia = pdv::dynlib::PastaDoExecutavel() + "HprtPrinterAberta.so";
        fs::copy_file(pdv::dynlib::PastaDoExecutavel() + "HprtPrinter.so", copia, fs::copy_options::overwrite_existing);
        // perm_options::add keeps the existing bits; replacing them would leave the file
        // unreadable, and it would fail for another reason.
        fs::permissions(copia, p, fs::perm_options::add);
        TElginUSBPrinter::NomeBiblioteca = "HprtPrinterAberta.so";
        TKitPosPrinter pp;
        pp.SetPorta("DLL:ELGIN");
        EXPECT_EQ(Erro([&] { pp.Ativar(); }),
                  "Biblioteca recusada (arquivo ou pasta com permissão de escrita para outros usuários): " + copia);
        // Leaves no library that others can write to beside the executable.
        fs::remove(copia);
    }
}

TEST(PrinterHook, EpsonRespondeConsultasPelaBiblioteca) {
    Nomes nomes;
    Standin epson("InterfaceEpsonNF.so");
    TKitPosPrinter pp;
    pp.SetPorta("DLL:EPSON");
    pp.Ativar();
    // The reference stays usable because pp remains active on the same port for the whole test.
    TKitPosPrinterHook& h = *pp.Hook();
    struct Caso {
        std::string consulta;
        std::function<void()> preparar;
        std::string resposta;
    };
    // The queries are ESC/POS: 10 04 n asks for real-time status and 1D 49 n for printer identity.
    // The hook builds the reply byte from the maker's own codes, and the same code can give
    // different bytes: Le_Status 32 becomes 20 for query 2 but 40 for query 4. An incomplete query
    // (10 04) or an unknown one (1D 49 5A) gives an empty answer, not an error.
    const Caso casos[] = {
        {H("10 04 02"), [&] { epson.Codigo("Le_Status", 32); }, H("20")},
        {H("10 04 02"), [&] { epson.Codigo("Le_Status", 0); }, H("40")},
        {H("10 04 02"), [&] { epson.Codigo("Le_Status", 9); }, H("04")},
        {H("10 04 04"), [&] { epson.Codigo("Le_Status", 5); }, H("04")},
        {H("10 04 04"), [&] { epson.Codigo("Le_Status", 32); }, H("40")},
        {H("10 04 01"), [&] { epson.Codigo("Le_Status_Gaveta", 2); }, H("04")},
        {H("10 04 01"), [&] { epson.Codigo("Le_Status_Gaveta", 1); }, H("00")},
        {H("10 04 05"), [&] { epson.Texto("Le_Status_Slip", "1011"); }, H("2E")},
        {H("10 04 05"), [&] { epson.Texto("Le_Status_Slip", "0110"); }, H("06")},
        {H("10 04 08 01"), [] {}, H("00")},
        {H("10 04"), [] {}, ""},
        {H("1D 49 41"), [] {}, "A"},
        {H("1D 49 42"), [] {}, "_EPSON"},
        {H("1D 49 43"), [&] { epson.Texto("LeModelo", "TM-H6000IV"); }, "TM-H6000IV"},
        {H("1D 49 32"), [] {}, H("0A")},
        {H("1D 49 44"), [&] { epson.Texto("LeNumeroSerie", "SN123"); }, "SN123"},
        {H("1D 49 44"), [&] { epson.Codigo("LeNumeroSerie", 0); }, ""},
        {H("1C 62"), [] {}, ""},
        {H("1D 49 5A"), [] {}, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(Hex(c.consulta));
        c.preparar();
        // Writing a query prepares its answer and the next ReadData takes it away, so the order is
        // one write, then one read.
        h.WriteData(c.consulta);
        EXPECT_EQ(h.ReadData(1, 100), c.resposta);
        EXPECT_EQ(h.ReadData(1, 100), "");  // answered once
    }
    // The queries never reach the printer.
    EXPECT_EQ(epson.Escrito(), "");
    // The model name is read once it was read well.
    EXPECT_EQ(epson.Log().find("LeModelo"), epson.Log().rfind("LeModelo"));

    // The component's own status read goes through the same answers.
    epson.Codigo("Le_Status", 32);
    epson.Codigo("Le_Status_Gaveta", 2);
    TKitPosPrinterStatus st = pp.LerStatusImpressora(1);
    // The scripted 32 travels as a status byte through the hook and is decoded by the component as
    // out of paper.
    EXPECT_TRUE(st.Contem(TKitPosTipoStatus::stSemPapel));
    EXPECT_FALSE(st.Contem(TKitPosTipoStatus::stErroLeitura));
}

TEST(PrinterHook, ElginLeAte1024Bytes) {
    Nomes nomes;
    Standin elgin("HprtPrinter.so");
    TKitPosPrinter pp;
    pp.SetPorta("DLL:ELGIN");
    pp.Ativar();
    std::string muito(1500, 'z');
    // The types are given explicitly since data() on a non-const string is a char*, while the
    // exported function takes a const char*.
    elgin.Chamar<void, const char*, unsigned int>("standin_leitura", muito.data(), 1500u);
    // Asking for 1 still returns a full block of 1024, so callers must be ready for more bytes
    // than they named.
    EXPECT_EQ(pp.Hook()->ReadData(1, 10), std::string(1024, 'z'));
    EXPECT_NE(elgin.Log().find("PrtDirectIO(ler 1024);"), std::string::npos);
    // The remainder, 1500 - 1024 = 476, comes back although 5000 was asked for: a short read is
    // not an error.
    EXPECT_EQ(pp.Hook()->ReadData(5000, 10), std::string(476, 'z'));
    EXPECT_EQ(pp.Hook()->ReadData(1, 10), "");
}

TEST(PrinterHook, ReciboPeloHookIgualAoDaPorta) {
    // The NFC-e receipt of the printing core's golden files, as tag text.
    std::ifstream f(fs::path(PDV_SOURCE_DIR) / "tests/peripherals/fiscal_printouts/golden/autorizada.txt",
                    std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    std::vector<std::string> linhas;
    std::string l, entrada;
    const std::string quebra = "¶";  // a line break inside one buffer entry
    while (std::getline(ss, l)) {
        // A file line ending in the mark is held in entrada and joined to the next one: "ab¶"
        // followed by "cd" becomes the single entry "ab\r\ncd". The comparison uses the mark's
        // byte length, which is more than one in UTF-8.
        if (l.size() >= quebra.size() && l.compare(l.size() - quebra.size(), quebra.size(), quebra) == 0) {
            entrada += l.substr(0, l.size() - quebra.size()) + "\r\n";
            continue;
        }
        linhas.push_back(entrada + l);
        entrada.clear();
    }
    // An unopened file would give no lines, and two empty receipts would compare equal.
    ASSERT_GT(linhas.size(), 20u);
    // Both printers need identical settings, because column count and QR module width change the
    // bytes sent.
    auto configurar = [&](TKitPosPrinter& p) {
        p.ColunasFonteNormal = 48;
        p.ConfigQRCode.SetLarguraModulo(6);
        p.PausaAposComandoMs = 0;
    };
    Impressora porta;
    configurar(porta.pp);
    porta.pp.Ativar();
    porta.pp.Buffer.SetLinhas(linhas);
    porta.pp.Imprimir();

    Nomes nomes;
    Standin epson("InterfaceEpsonNF.so");
    TKitPosPrinter pp;
    configurar(pp);
    pp.SetPorta("DLL:EPSON");
    pp.Ativar();
    pp.Buffer.SetLinhas(linhas);
    pp.Imprimir();
    EXPECT_GT(epson.Escrito().size(), 1000u);
    // Compared as hex text so that a mismatch can be read in the test output.
    EXPECT_EQ(Hex(epson.Escrito()), Hex(porta.mem->Escrito));
    std::ifstream g(fs::path(PDV_SOURCE_DIR) / "tests/peripherals/fiscal_printouts/golden/autorizada.hex",
                    std::ios::binary);
    std::stringstream gs;
    gs << g.rdbuf();
    // The golden file ends with a line feed that Hex does not produce.
    EXPECT_EQ(Hex(epson.Escrito()) + "\n", gs.str());
}

TEST(PrinterHook, SoBibliotecaAoLadoDoExecutavel) {
    // A copy in a folder under the working folder, named with that folder:
    // the hook takes nothing but a file beside the executable.
    Nomes nomes;
    const fs::path pasta = fs::current_path() / "hook_sub";
    fs::create_directories(pasta);
    // A real, loadable library is used, so the folder in its name is the only reason left for
    // refusing it.
    fs::copy_file(pdv::dynlib::PastaDoExecutavel() + "HprtPrinter.so", pasta / "HprtPrinter.so",
                  fs::copy_options::overwrite_existing);
    TElginUSBPrinter::NomeBiblioteca = "hook_sub/HprtPrinter.so";
    // The check made before loading and the load itself must agree: both turn down a name with a
    // folder in it.
    EXPECT_FALSE(TElginUSBPrinter::CanInitilize());
    TKitPosPrinter pp;
    pp.SetPorta("DLL:ELGIN");
    EXPECT_EQ(Erro([&] { pp.Ativar(); }),
              "Erro ao carregar a função: PrtPrinterCreatorW na Biblioteca: hook_sub/HprtPrinter.so");
    fs::remove_all(pasta);
}
