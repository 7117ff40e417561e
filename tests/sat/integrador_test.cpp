// The MF-e integrator exchange: request files named and rewritten as the
// integrator expects, the time-out floor on a clock the test moves, and the
// stand-in integrator process met through its two folders (SAT commands with
// their parameters, an answer for another session left in place, "EE", a
// late answer, the VFP-e payment messages), secrets masked in the log and the
// backup copies, a folder anybody may write refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <thread>

#include "IntegradorProcesso.h"
#include "SatTestes.h"
#include "platform/kit/KitStr.h"
#include "sat/KitIntegrador.h"
#include "sat/KitSAT.h"
#include "sat/KitSATMFe_integrador.h"
#include "sat/pcnVFPe.h"

namespace {

using namespace pdv::teste::sat;
using namespace pdv::sat;
namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string instead of an error. A check that some text
// is absent therefore needs a positive check on the same file beside it when it must also prove
// that the file was written.
std::string Ler(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Gives bare file names, without their folders, from the whole tree below the folder. A missing or
// unreadable folder gives an empty list, because errors go to the error code instead of being
// thrown. The sort makes the order independent of the directory's own, which the checks by index
// rely on.
std::vector<std::string> Arquivos(const fs::path& pasta) {
    std::vector<std::string> r;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec))
        if (it->is_regular_file()) r.push_back(it->path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
}

// A clock that the exchange's pauses move forward (optionally sleeping a
// little for real, so a live peer can answer).
struct Relogio {
    // The starting moment is fixed, since expected file names carry it: 2026-04-05 14:03:07
    // becomes 20260405140307.
    pdv::TDateTime agora = pdv::EncodeDateTime(2026, 4, 5, 14, 3, 7);
    // With 0 a whole time-out passes without real waiting. A test that talks to a live process
    // sets a few milliseconds, or the simulated limit would run out before the process had a
    // chance to run.
    int dormeDeVerdadeMs = 0;
    // Both callbacks keep a pointer to this object, so it has to stay alive and in the same place
    // for as long as the exchange may call them.
    void Ligar(TKitIntegrador& i) {
        i.ComandoIntegrador().Agora = [this] { return agora; };
        i.ComandoIntegrador().Dormir = [this](int ms) {
            // A TDateTime counts days, and a day has 86,400,000 ms, so a pause of 100 ms adds 100
            // / 86,400,000 to the clock.
            agora += ms / 86400000.0;
            if (dormeDeVerdadeMs) std::this_thread::sleep_for(std::chrono::milliseconds(dormeDeVerdadeMs));
        };
    }
};

// Wipes what an earlier run left under the same name, since the tests count files and compare
// names by position. Each test uses its own folder name, so one cannot disturb another's files.
// Tests about permissions loosen "in" or "out" after this call.
fs::path Pasta(const std::string& nome) {
    const fs::path p = fs::path(PDV_TEST_BINARY_DIR) / nome;
    fs::remove_all(p);
    fs::create_directories(p / "in");
    fs::create_directories(p / "out");
    ::chmod(p.c_str(), 0700);
    return p;
}

// Nobody answers here, so each case runs to its time-out on the simulated clock. The case gives
// the time-out configured and the seconds really expected.
TEST(Integrador, NomesReescritaEPisoDoTempoLimite) {
    struct Caso {
        int timeout;
        double espera;
    };
    // 25 seconds is the least the exchange waits: 10 and 0 are both raised to 25, while 30 is
    // above the floor and is kept.
    for (const Caso& c : {Caso{10, 25}, Caso{30, 30}, Caso{0, 25}}) {
        const fs::path p = Pasta("integrador-tempo");
        TKitIntegrador i;
        Relogio r;
        r.Ligar(i);
        i.SetPastaInput((p / "in").string());
        i.SetPastaOutput((p / "out").string());
        i.PastaBackup() = (p / "bkp").string();
        i.Timeout() = c.timeout;
        i.OnGetNumeroSessao = [](int& n) { n = 123456; };
        i.NomeComponente = "MF-e";
        i.NomeMetodo = "EnviarDadosVenda";
        // A recognisable value for the activation code, searched for in the backup copies at the
        // end of the case.
        i.SetParametro("codigoDeAtivacao", "SEGREDO-1");
        const pdv::TDateTime t0 = r.agora;
        try {
            i.Enviar(true);
            ADD_FAILURE() << "no time-out";
        } catch (const EComandoIntegradorException& e) {
            EXPECT_STREQ(e.what(), "Sem Resposta do Integrador");
        }
        EXPECT_TRUE(i.ErroTimeout());
        // The difference is in days, so times 86,400 it is in seconds. The wait may pass the limit
        // by less than one second: for a time-out of 10 the accepted range is from 25 up to, but
        // not including, 26.
        const double segundos = (r.agora - t0) * 86400.0;
        EXPECT_GE(segundos, c.espera) << c.timeout;
        EXPECT_LT(segundos, c.espera + 1) << c.timeout;
        EXPECT_TRUE(Arquivos(p / "in").empty()) << "the last request file is deleted";
        const auto copias = Arquivos(p / "bkp");
        ASSERT_GE(copias.size(), 2u);
        // The list is sorted and '-' comes before '.', so the name with an extra time at its end
        // precedes the plain one. That extra time, 14:03:12, is five seconds after the start,
        // while the first stamp stays at 14:03:07 and the session 123456 follows it.
        EXPECT_EQ(copias[0], "enviardadosvenda-20260405140307-123456-140312.xml");
        EXPECT_EQ(copias.back(), "enviardadosvenda-20260405140307-123456.xml");
        for (const auto& a : fs::recursive_directory_iterator(p / "bkp"))
            if (a.is_regular_file()) { EXPECT_EQ(Ler(a.path()).find("SEGREDO-1"), std::string::npos) << a.path(); }
    }
}

// The expected document fixes four rules at once: parameters keep the order in which they were
// first set, a repeated name replaces the value, an empty value leaves the parameter out, and
// ordinary text loses its accents and is escaped.
TEST(Integrador, ParametrosNaOrdemVaziosFicamDeFora) {
    TKitIntegrador i;
    i.NomeComponente = "MF-e";
    // The second argument puts an "H" in front of the method name.
    i.SetNomeMetodo("NfeConsulta2Soap12", true);
    EXPECT_EQ(i.NomeMetodo, "HNfeConsulta2Soap12");
    i.SetParametro("a", "1");
    i.SetParametro("b", "ação & <x>");
    // A value already wrapped in CDATA is copied as it is, accents and inner tags included, unlike
    // "b", whose "ação & <x>" becomes "acao &amp; &lt;x&gt;".
    i.SetParametro("c", "<![CDATA[<p>ação</p>]]>");
    // "a" stays in first place with its new value 2; it is neither moved after "c" nor written
    // twice.
    i.SetParametro("a", "2");
    i.SetParametro("d", "");
    const std::string doc = i.GerarComando();
    // No session number was supplied, so the identifier is written as 0.
    EXPECT_EQ(doc,
              "<Integrador><Identificador><Valor>0</Valor></Identificador><Componente Nome=\"MF-e\"><Metodo "
              "Nome=\"HNfeConsulta2Soap12\"><Parametros><Parametro><Nome>a</Nome><Valor>2</Valor></Parametro>"
              "<Parametro><Nome>b</Nome><Valor>acao &amp; &lt;x&gt;</Valor></Parametro><Parametro><Nome>c</Nome>"
              "<Valor><![CDATA[<p>ação</p>]]></Valor></Parametro></Parametros></Metodo></Componente></Integrador>");
    // Line breaks and indentation between tags disappear, while a run of spaces inside a text
    // shrinks to one: "x  y" becomes "x y".
    EXPECT_EQ(LimparXml("<a>\r\n   <b>x  y</b>\n</a>"), "<a><b>x y</b></a>");
}

TEST(Integrador, PastaQueTodosPodemGravarEhRecusada) {
    const fs::path p = Pasta("integrador-aberta");
    ::chmod((p / "out").c_str(), 0777);
    TKitIntegrador i;
    i.SetPastaInput((p / "in").string());
    i.SetPastaOutput((p / "out").string());
    i.NomeMetodo = "ConsultarMFe";
    try {
        // The refusal has to come before the request is written, because the request carries sale
        // data and codes. The input folder is in order here and only the output folder is open,
        // yet nothing may appear in the input folder.
        i.Enviar(true);
        ADD_FAILURE();
    } catch (const EComandoIntegradorException& e) {
        EXPECT_NE(std::string(e.what()).find("qualquer usuário"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(Arquivos(p / "in").empty()) << "nothing written into a folder that is refused";
}

// The mode 0770 gives the group write access and other users none, so only a check of the group's
// own bit can refuse it. The folder opened is the input one, where the test before this opens the
// output one.
TEST(Integrador, PastaQueOGrupoPodeGravarEhRecusada) {
    const fs::path p = Pasta("integrador-grupo");
    ::chmod((p / "in").c_str(), 0770);
    TKitIntegrador i;
    i.SetPastaInput((p / "in").string());
    i.SetPastaOutput((p / "out").string());
    i.NomeMetodo = "ConsultarMFe";
    try {
        i.Enviar(true);
        ADD_FAILURE();
    } catch (const EComandoIntegradorException& e) {
        EXPECT_NE(std::string(e.what()).find("grupo"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(Arquivos(p / "in").empty()) << "nothing written into a folder that is refused";
}

// What the output folder may hold besides answers: a link to another file, a
// FIFO (reading it would block), a file larger than 1 MiB. Each carries the
// session asked and is never taken as its answer: the exchange ends in its
// time-out (a file too large, at once, told as such) and the files stay
// where they are.
TEST(Integrador, RespostaSoDeArquivoComum) {
    struct Caso {
        const char* nome;
        const char* arquivo;
        // Puts the unwanted object into the output folder. It receives the text of an answer that
        // would be valid for the session asked, so the content gives no reason to pass it over.
        std::function<void(const fs::path& out, const std::string& resposta)> planta;
    };
    const std::vector<Caso> casos = {
        {"link", "link.xml",
         [](const fs::path& out, const std::string& r) {
             // The link's target lies outside the output folder and holds the complete answer.
             // Following the link would end the exchange with success, so the expected exception
             // shows that it was not followed.
             std::ofstream(out.parent_path() / "alvo.txt") << r;
             fs::create_symlink(out.parent_path() / "alvo.txt", out / "link.xml");
         }},
        {"fifo", "fifo.xml", [](const fs::path& out, const std::string&) { ::mkfifo((out / "fifo.xml").c_str(), 0600); }},
        {"grande", "grande.xml",
         [](const fs::path& out, const std::string& r) {
             // The answer is followed by 1 << 20 = 1,048,576 spaces, which puts the file above 1
             // MiB by the length of the answer itself.
             std::ofstream(out / "grande.xml") << r << std::string(std::size_t(1) << 20, ' ');
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const fs::path p = Pasta(std::string("integrador-planta-") + c.nome);
        TKitIntegrador i;
        i.SetPastaInput((p / "in").string());
        i.SetPastaOutput((p / "out").string());
        // The same number as in the planted answer, so a mismatch of session cannot be what keeps
        // the file from being taken.
        i.OnGetNumeroSessao = [](int& n) { n = 77; };
        Relogio r;
        r.Ligar(i);
        c.planta(p / "out",
                 "<Integrador><Identificador><Valor>77</Valor></Identificador><Resposta><retorno>77|08000|SAT em "
                 "opera&#231;&#227;o||</retorno></Resposta></Integrador>");
        i.NomeMetodo = "ConsultarMFe";
        // The time-out and the oversized file raise the same exception type, so the two outcomes
        // are told apart by the state checked below.
        EXPECT_THROW(i.Enviar(true), EComandoIntegradorException);
        // A file of this session too large to be an answer is told as one
        // at once; the others end in the time-out.
        const bool grande = std::string(c.nome) == "grande";
        EXPECT_EQ(i.ErroTimeout(), !grande);
        EXPECT_EQ(i.ComandoIntegrador().TamanhoRespostaRecusada > 0, grande);
        // symlink_status looks at the entry itself. A plain exists would follow the link and
        // report on its target instead.
        EXPECT_TRUE(fs::exists(fs::symlink_status(p / "out" / c.arquivo)));
    }
}

// The request and its backup copies carry the sale and the activation code:
// files 0600 and new folders 0700 whatever the umask, even a permissive one.
TEST(Integrador, ArquivosDoPedidoEDasCopiasSoDoUsuario) {
    const fs::path p = Pasta("integrador-modos");
    // The umask belongs to the whole process, so it is put back right after the exchange and
    // before the first ASSERT, which could leave the test early and hand a mask of 0 to the tests
    // after it.
    const mode_t antes = ::umask(0);
    TKitIntegrador i;
    Relogio r;
    r.Ligar(i);
    std::vector<std::pair<std::string, mode_t>> pedidos;
    // Replaces the pause installed by Ligar, so it must come after that call. It still moves the
    // clock, without which the time-out would never be reached, and it uses each pause to look at
    // the request: the file exists only during the exchange, so its mode cannot be read
    // afterwards.
    i.ComandoIntegrador().Dormir = [&](int ms) {
        r.agora += ms / 86400000.0;
        for (const auto& a : fs::directory_iterator(p / "in")) {
            struct stat st {};
            // The mask 0777 drops the file type bits and leaves the permissions, to be compared
            // with 0600.
            if (::stat(a.path().c_str(), &st) == 0) pedidos.emplace_back(a.path().filename().string(), st.st_mode & 0777);
        }
    };
    i.SetPastaInput((p / "in").string());
    i.SetPastaOutput((p / "out").string());
    // Two levels that do not exist yet, so that the walk over "bkp" also meets a folder created by
    // the exchange and checks its mode.
    i.PastaBackup() = (p / "bkp" / "mfe").string();
    i.NomeMetodo = "ConsultarMFe";
    EXPECT_THROW(i.Enviar(true), EComandoIntegradorException);
    ::umask(antes);
    ASSERT_FALSE(pedidos.empty());
    for (const auto& [nome, modo] : pedidos) EXPECT_EQ(modo, 0600u) << nome;
    int copias = 0;
    for (const auto& a : fs::recursive_directory_iterator(p / "bkp")) {
        struct stat st {};
        ASSERT_EQ(::stat(a.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, a.is_directory() ? 0700u : 0600u) << a.path();
        copias += a.is_regular_file() ? 1 : 0;
    }
    // Without a copy found, the checks in the loop above would have proved nothing about files.
    EXPECT_GE(copias, 1);
}

namespace {
// A complete answer for session 77, so a test that uses it has to ask with that same number.
const char* kResposta77 =
    "<Integrador><Identificador><Valor>77</Valor></Identificador><Resposta><retorno>77|08000|SAT em "
    "opera&#231;&#227;o||</retorno></Resposta></Integrador>";

// Plays the integrator once: waits for the request in `in` (creating `out`
// first when asked), then answers through a temporary name renamed to ".xml".
std::thread AtendeUmaVez(const fs::path& base, bool criarSaida) {
    return std::thread([base, criarSaida] {
        // Limits the wait to 20 seconds, so that the join returns even if no request ever appears.
        const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < fim) {
            std::error_code ec;
            for (fs::directory_iterator it(base / "in", ec), e; !ec && it != e; it.increment(ec)) {
                if (it->path().extension() != ".xml") continue;
                if (criarSaida) {
                    // The folder is closed to group and others because the exchange refuses one
                    // that they may write.
                    fs::create_directories(base / "out");
                    ::chmod((base / "out").c_str(), 0700);
                }
                fs::remove(it->path(), ec);
                // The unnamed stream is closed at the end of this statement, so the content is
                // complete before the rename. The final name then appears with the whole answer in
                // it, never with half of it.
                std::ofstream(base / "out" / "r.tmp") << kResposta77;
                fs::rename(base / "out" / "r.tmp", base / "out" / "consultarmfe-resp.xml", ec);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
}
}  // namespace

// On the real clock the output folder is watched: an answer renamed into it
// is taken at once, well before the first poll (100 ms, and a moment of
// 50 ms for a file that may still be being written) would have seen it.
TEST(Integrador, RespostaTomadaAssimQueChegaNaPasta) {
    const fs::path p = Pasta("integrador-vigia");
    TKitIntegrador i;
    i.SetPastaInput((p / "in").string());
    i.SetPastaOutput((p / "out").string());
    i.OnGetNumeroSessao = [](int& n) { n = 77; };
    i.NomeMetodo = "ConsultarMFe";
    std::thread integrador = AtendeUmaVez(p, false);
    const auto t0 = std::chrono::steady_clock::now();
    std::string r;
    // A failure here is recorded without leaving the test, so the join below is always reached.
    EXPECT_NO_THROW(r = i.Enviar(true));
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    integrador.join();
    EXPECT_NE(r.find("|08000|"), std::string::npos) << r;
    EXPECT_LT(ms, 100) << "the answer waited for the poll";
    EXPECT_TRUE(Arquivos(p / "out").empty()) << "the answer taken is removed";
}

// A folder that cannot be watched when the exchange begins (it appears only
// later) is still read by the poll.
TEST(Integrador, SemVigiaAPastaAindaEhLidaPelaConsultaPeriodica) {
    const fs::path p = Pasta("integrador-sem-vigia");
    // Pasta creates "out", so it is removed again before the exchange begins. The helper thread
    // creates it only after it has seen the request.
    fs::remove_all(p / "out");
    TKitIntegrador i;
    i.SetPastaInput((p / "in").string());
    i.SetPastaOutput((p / "out").string());
    i.OnGetNumeroSessao = [](int& n) { n = 77; };
    i.NomeMetodo = "ConsultarMFe";
    std::thread integrador = AtendeUmaVez(p, true);
    std::string r;
    EXPECT_NO_THROW(r = i.Enviar(true));
    integrador.join();
    EXPECT_NE(r.find("|08000|"), std::string::npos) << r;
}

class IntegradorSat : public ::testing::Test {
protected:
    // The folders, log, model and callbacks are all in place before Inicializar is called. The
    // session is always 42, so request names and identifiers can be predicted.
    void Ligar(IntegradorProcesso& proc) {
        integrador.SetPastaInput(proc.entrada.string());
        integrador.SetPastaOutput(proc.saida.string());
        integrador.PastaBackup() = (proc.base / "bkp").string();
        sat.ArqLOG = (proc.base / "KITLOG.TXT").string();
        sat.SetIntegrador(&integrador);
        sat.SetModelo(mfe_Integrador_XML);
        sat.OnGetcodigoDeAtivacao = [](std::string& c) { c = "123456789"; };
        sat.OnGetsignAC = [](std::string& c) { c = SignAC(); };
        sat.OnGetNumeroSessao = [](int& n) { n = 42; };
        sat.Inicializar();
    }
    // Declared before the component that holds a pointer to it, so it is destroyed after that
    // component.
    TKitIntegrador integrador;
    TKitSAT sat;
};

TEST_F(IntegradorSat, VendaPelasPastasComOsParametrosDoIntegrador) {
    IntegradorProcesso proc("venda");
    ASSERT_GT(proc.pid, 0);
    Ligar(proc);
    EXPECT_NE(sat.ConsultarSAT().find("|08000|"), std::string::npos);
    VendaSimples(sat.CFe);
    sat.CFe.IdentarXML = true;  // spread over lines: it must travel on one
    sat.EnviarDadosVenda();
    ASSERT_EQ(sat.Resposta.codigoDeRetorno, 6000) << sat.Resposta.mensagemRetorno;
    EXPECT_EQ(pdv::OnlyNumber(sat.CFe.infCFe.ID).size(), 44u);
    // The process is stopped before its list of received requests is read.
    proc.Parar();

    const auto r = proc.Recebidos();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_TRUE(std::regex_match(r[0].first, std::regex("consultarmfe-\\d{14}-42\\.xml"))) << r[0].first;
    EXPECT_TRUE(std::regex_match(r[1].first, std::regex("enviardadosvenda-\\d{14}-42\\.xml"))) << r[1].first;
    const std::string& req = r[1].second;
    EXPECT_EQ(req.find('\n'), std::string::npos);
    EXPECT_EQ(req.find("<?xml version=\"1.0\"?>"), std::string::npos);
    // Both searches include a tag of the enclosing Parametros element, so they fix the position as
    // well: numeroSessao is the very first parameter and nrDocumento the very last, and both carry
    // the session 42.
    const auto p1 = req.find("<Parametros><Parametro><Nome>numeroSessao</Nome><Valor>42</Valor></Parametro>");
    const auto p2 = req.find("<Parametro><Nome>nrDocumento</Nome><Valor>42</Valor></Parametro></Parametros>");
    EXPECT_NE(p1, std::string::npos) << req;
    EXPECT_NE(p2, std::string::npos) << req;
    const auto cdata = req.find("<Nome>dadosVenda</Nome><Valor><![CDATA[");
    ASSERT_NE(cdata, std::string::npos);
    // From the sale document onward no space may remain between two tags, so the indentation asked
    // for above is removed and not merely turned into single spaces.
    EXPECT_EQ(req.find("> <", cdata), std::string::npos);
    EXPECT_NE(req.find("<Nome>codigoDeAtivacao</Nome><Valor>123456789</Valor>"), std::string::npos);

    // The activation code is in the request only: neither in the log nor in the copies.
    EXPECT_EQ(Ler(proc.base / "KITLOG.TXT").find("123456789"), std::string::npos);
    // Shows that the log exists and recorded the exchange; an empty log would also satisfy the
    // check above.
    EXPECT_NE(Ler(proc.base / "KITLOG.TXT").find("RespostaIntegrador:"), std::string::npos);
    for (const auto& a : fs::recursive_directory_iterator(proc.base / "bkp"))
        if (a.is_regular_file()) { EXPECT_EQ(Ler(a.path()).find("123456789"), std::string::npos) << a.path(); }
}

// The device's cancellation, activation and network commands through the
// folders: each request named after the integrator's method, each answer
// decoded as the device's, and the network passwords masked in the log.
TEST_F(IntegradorSat, CancelamentoAtivacaoERedePelasPastas) {
    IntegradorProcesso proc("comandos");
    ASSERT_GT(proc.pid, 0);
    Ligar(proc);
    VendaSimples(sat.CFe);
    sat.EnviarDadosVenda();
    ASSERT_EQ(sat.Resposta.codigoDeRetorno, 6000) << sat.Resposta.mensagemRetorno;
    const std::string chave = pdv::OnlyNumber(sat.CFe.infCFe.ID);
    // Cancels the sale just made, so that sale must have succeeded first. Its 44-digit key is kept
    // beforehand and is compared below both with the cancellation record and with the request
    // sent.
    sat.CancelarUltimaVenda();
    EXPECT_EQ(sat.Resposta.codigoDeRetorno, 7000) << sat.Resposta.mensagemRetorno;
    EXPECT_EQ(sat.CFeCanc.infCFe.chCanc, "CFe" + chave);
    EXPECT_EQ(pdv::OnlyNumber(sat.CFeCanc.infCFe.ID).size(), 44u);

    sat.Rede.tipoLan = lanPPPoE;
    sat.Rede.proxy = 1;
    sat.Rede.proxy_ip = "10.0.0.1";
    sat.Rede.proxy_porta = 3128;
    sat.Rede.usuario = "loja";
    sat.Rede.senha = "SENHA-DA-REDE-1";
    sat.Rede.proxy_senha = "SENHA-DO-PROXY-2";
    // A command, the start of the request file name it must produce, and the return code expected
    // in its answer.
    struct Caso {
        std::function<std::string()> comando;
        const char* arquivo;
        const char* codigo;
    };
    const std::vector<Caso> casos = {
        {[&] { return sat.AtivarSAT(1, "11111111111111", 35); }, "ativarmfe", "|04000|"},
        {[&] { return sat.ConfigurarInterfaceDeRede(); }, "configurarinterfacederedemfe", "|12000|"},
        {[&] { return sat.AssociarAssinatura("11111111111111", SignAC()); }, "associarassinatura", "|13000|"},
        {[&] { return sat.BloquearSAT(); }, "bloquearmfe", "|16000|"},
        {[&] { return sat.DesbloquearSAT(); }, "desbloquearmfe", "|17000|"},
    };
    // The commands run in list order, so case i is request 2 + i; the sale and the cancellation
    // are requests 0 and 1. Reordering the list would also change the fixed indexes 2 and 3 used
    // below for the activation and the network settings.
    for (const Caso& c : casos) EXPECT_NE(c.comando().find(c.codigo), std::string::npos) << c.arquivo;
    proc.Parar();

    const auto r = proc.Recebidos();
    ASSERT_EQ(r.size(), 2 + casos.size());
    EXPECT_TRUE(std::regex_match(r[1].first, std::regex("cancelarultimavenda-\\d{14}-42\\.xml"))) << r[1].first;
    EXPECT_NE(r[1].second.find("<Nome>chave</Nome><Valor>" + chave + "</Valor>"), std::string::npos) << r[1].second;
    EXPECT_NE(r[1].second.find("<Nome>dadosCancelamento</Nome><Valor><![CDATA[<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFeCanc>"), std::string::npos)
        << r[1].second;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The '-' added keeps a longer method name from matching.
    for (std::size_t i = 0; i < casos.size(); ++i)
        EXPECT_EQ(r[2 + i].first.rfind(std::string(casos[i].arquivo) + "-", 0), 0u) << r[2 + i].first;
    EXPECT_NE(r[2].second.find("<Nome>CNPJ</Nome><Valor>11111111111111</Valor>"), std::string::npos);
    const std::string& rede = r[3].second;
    // The request has to carry the real passwords, as the device needs them; the masking applies
    // to the log checked below.
    EXPECT_NE(rede.find("<senha>SENHA-DA-REDE-1</senha>"), std::string::npos) << rede;
    EXPECT_NE(rede.find("<proxy_senha>SENHA-DO-PROXY-2</proxy_senha>"), std::string::npos) << rede;
    EXPECT_NE(rede.find("|||]]>"), std::string::npos) << rede;
    const std::string log = Ler(proc.base / "KITLOG.TXT");
    for (const char* segredo : {"SENHA-DA-REDE-1", "SENHA-DO-PROXY-2", "123456789"})
        EXPECT_EQ(log.find(segredo), std::string::npos) << segredo;
}

TEST_F(IntegradorSat, RespostaDeOutraSessaoFicaNaPasta) {
    IntegradorProcesso proc("outra", "outra");
    Ligar(proc);
    Relogio r;
    // Each simulated pause also sleeps 5 ms, so the process can place its answer while the
    // exchange is still looking, without the test waiting out the full limit in real time.
    r.dormeDeVerdadeMs = 5;
    r.Ligar(integrador);
    EXPECT_THROW(sat.ConsultarSAT(), EComandoIntegradorException);
    // The failed exchange must clear the waiting state, or the component would still seem busy.
    EXPECT_FALSE(sat.AguardandoResposta());
    proc.Parar();
    const auto deixados = Arquivos(proc.saida);
    ASSERT_EQ(deixados.size(), 1u);
    EXPECT_NE(Ler(proc.saida / deixados[0]).find("<Valor>43</Valor>"), std::string::npos);
}

TEST_F(IntegradorSat, CodigoEEVoltaComoRespostaInteiraERespostaTardiaChega) {
    {
        IntegradorProcesso proc("ee", "EE");
        Ligar(proc);
        const std::string r = sat.ConsultarSAT();
        // The answer has no bar-separated device text to decode, so the caller gets the whole
        // document, the return code stays 0 and the integrator reports no error.
        EXPECT_NE(r.find("<Codigo>EE</Codigo>"), std::string::npos) << r;
        EXPECT_EQ(sat.Resposta.codigoDeRetorno, 0);
        EXPECT_TRUE(integrador.ErroResposta().empty());
        // The component is closed before Ligar initialises it again with the folders of the second
        // process.
        sat.DesInicializar();
    }
    IntegradorProcesso proc("tarde", "atraso", 700);
    Ligar(proc);
    EXPECT_NE(sat.ConsultarSAT().find("|08000|"), std::string::npos);
}

TEST_F(IntegradorSat, MensagensVFPe) {
    IntegradorProcesso proc("vfpe");
    Ligar(proc);
    // The payment messages are called on the integrator's own class, so the object behind the
    // component must really be of that type.
    auto* mfe = dynamic_cast<TKitSATMFe_integrador_XML*>(&sat.SAT());
    ASSERT_NE(mfe, nullptr);
    struct Caso {
        const char* chave;
        const char* total;
    };
    // The validator key decides how the amount is written: with an ordinary key 10.5 becomes
    // "10.50", with the test key it becomes "10,5".
    for (const Caso& c : {Caso{"CHAVE-REAL-DO-VALIDADOR", "10.50"}, Caso{kChaveAcessoValidadorTeste, "10,5"}}) {
        TEnviarPagamento p;
        p.ChaveAcessoValidador = c.chave;
        p.ValorTotalVenda = 10.5;
        p.CodigoMoeda = "BRL";
        // The response comes back as a raw pointer, and the smart pointer frees it.
        std::unique_ptr<TRespostaPagamento> r(mfe->EnviarPagamento(p));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->IDPagamento, 42);
        EXPECT_EQ(r->Mensagem, "Pagamento recebido");
        const std::string doc = p.AsXMLString();
        EXPECT_NE(doc.find("<Nome>ValorTotalVenda</Nome><Valor>" + std::string(c.total) + "</Valor>"), std::string::npos);
        // Fields left unset are still written, an amount as 0.00 and a text as an empty element,
        // whereas a SAT command drops its empty parameters.
        EXPECT_NE(doc.find("<Nome>IcmsBase</Nome><Valor>0.00</Valor>"), std::string::npos);
        EXPECT_NE(doc.find("<Nome>Estabelecimento</Nome><Valor/>"), std::string::npos) << doc;
        EXPECT_NE(doc.find("<Componente Nome=\"VFP-e\"><Metodo Nome=\"EnviarPagamento\"><Construtor><Parametros>"
                           "<Parametro><Nome>chaveAcessoValidador</Nome>"),
                  std::string::npos);
    }
    TStatusPagamento s;
    s.ChaveAcessoValidador = "CHAVE-REAL-DO-VALIDADOR";
    std::unique_ptr<TRespostaStatusPagamento> st(mfe->EnviarStatusPagamento(s));
    EXPECT_FALSE(st->XML().empty());
    proc.Parar();
    const auto r = proc.Recebidos();
    // Two payments, one for each key, and one status message. Their file names hold only the
    // method and the session, without the date and time found in the SAT commands.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].first, "enviarpagamento-42.xml");
    EXPECT_EQ(Ler(proc.base / "KITLOG.TXT").find("CHAVE-REAL-DO-VALIDADOR"), std::string::npos);
}

TEST(VFPe, RespostasLidas) {
    TRespostaStatusPagamento s;
    // Text that is not XML is kept whole as the return text.
    s.SetXML("texto simples");
    EXPECT_EQ(s.Retorno, "texto simples");
    // The session is found under a lower-case "valor" tag here, while the requests write "Valor".
    s.SetXML("<Integrador><Identificador><valor>7</valor></Identificador><IntegradorResposta><Codigo>AP</Codigo>"
             "</IntegradorResposta><Resposta><retorno>ok</retorno></Resposta></Integrador>");
    EXPECT_EQ(s.Retorno, "ok");
    EXPECT_EQ(s.IntegradorResposta.Identificador, 7);
    EXPECT_EQ(s.IntegradorResposta.Codigo, "AP");
    TRespostaVerificarStatusValidador v;
    // The comma is read as the decimal separator, so "10,5" gives 10.5.
    v.SetXML("<Integrador><ValorPagamento>10,5</ValorPagamento><Parcelas>3</Parcelas></Integrador>");
    EXPECT_DOUBLE_EQ(v.ValorPagamento, 10.5);
    EXPECT_EQ(v.Parcelas, 3);
}

}  // namespace
