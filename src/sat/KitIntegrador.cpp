/*
 * Exchanges XML request and answer files with the integrator through two folders. TKitIntegrador
 * holds the prepared call and builds its document through TMetodo and TParametro, which write into
 * one shared generator; TComandoIntegrador writes the file, waits for the answer with the same
 * session number and extracts its result. Enviar sends a component call and splits the result at
 * the bars, while EnviarMensagem sends a payment message and parses the whole answer. Component,
 * method and parameters must be set before Enviar, and each exchange clears the results of the one
 * before.
 */
#include "sat/KitIntegrador.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include <QByteArray>
#include <QString>

#include "dfe/pcnLeitor.h"
#include "platform/host/ArquivoSeguro.h"
#include "platform/host/PrivateFiles.h"
#include "platform/kit/KitStr.h"
#include "sat/KitSATSegredos.h"
#include "sat/pcnVFPe.h"

namespace pdv::sat {

namespace fs = std::filesystem;
using pdv::dfe::tcInt;
using pdv::dfe::tcStr;
using pdv::dfe::TLeitor;

namespace {

// TDateTime counts in days, so a second is 1/86400 of one; a 30 s time-out adds about 0.000347 to
// the clock.
constexpr double kSegundo = 1.0 / 86400.0;

// An empty folder stays empty: adding the slash would turn it into the root of the file system.
std::string ComBarra(const std::string& v) {
    std::string s = pdv::Trim(v);
    if (!s.empty() && s.back() != '/') s += '/';
    return s;
}

// The error_code overload makes a path that cannot be examined count as missing instead of
// throwing.
bool Existe(const std::string& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

// A byte-order mark selects UTF-8; other text is taken as it was stored
// (UTF-8 when valid, else the integrator's 8-bit code page).
std::string TextoDoArquivo(const std::string& bytes) {
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return bytes.substr(3);
    return pdv::IsValidUtf8(bytes) ? bytes : pdv::Windows1252ToUtf8(bytes);
}

// An answer is a small XML file; anything larger is no integrator's answer.
constexpr std::size_t kMaxResposta = 1 << 20;

// Ocupado covers a busy and an absent file and is worth another try; Recusado is final for this
// look. Grande means a regular file over the limit, of which the text holds only the head.
enum class Leitura { Lido, Ocupado, Recusado, Grande };

// What of an answer too large is read: its head, where the session is.
constexpr std::size_t kCabecaResposta = 64 * 1024;

// The answer file as the integrator wrote it: a regular file only, opened
// without following a link and without blocking (a FIFO planted in the
// folder would hang the checkout), of at most 1 MiB. A file refused is left
// where it is and never read.
Leitura LerArquivo(const std::string& caminho, std::string& texto, off_t& tamanho) {
    // texto is filled for Lido and Grande only, tamanho for Grande only; the caller must not rely
    // on them otherwise.
    std::string b;
    switch (pdv::host::lerArquivoRegular(caminho, b, kMaxResposta)) {
    case pdv::host::LeituraArquivo::Lido: texto = TextoDoArquivo(b); return Leitura::Lido;
    case pdv::host::LeituraArquivo::Recusado: break;
    case pdv::host::LeituraArquivo::Ausente:
    case pdv::host::LeituraArquivo::Ocupado: return Leitura::Ocupado;
    }
    // Refused: a link, a FIFO, a folder, or a regular file too large. The last
    // is still an answer: only its head is read, to tell whose it is.
    const int fd = ::open(caminho.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Leitura::Recusado;
    struct stat st {};
    // Type and size are taken from the open descriptor, so they describe the very file that is
    // read below even if the name is replaced meanwhile. A size within the limit means the refusal
    // had another cause.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || std::size_t(st.st_size) <= kMaxResposta) {
        ::close(fd);
        return Leitura::Recusado;
    }
    std::string cabeca(kCabecaResposta, '\0');
    const ssize_t n = ::read(fd, cabeca.data(), cabeca.size());
    ::close(fd);
    // A failed read leaves an empty head, which carries no session and so matches no exchange as
    // an answer.
    cabeca.resize(n > 0 ? std::size_t(n) : 0);
    texto = cabeca;
    tamanho = st.st_size;
    return Leitura::Grande;
}

}  // namespace

// The output folder watched (inotify) while an exchange waits: an answer
// closed after writing or renamed into the folder wakes the wait at once.
// Without a watch (no inotify, the folder missing) the wait is the poll.
class TComandoIntegrador::VigiaPasta {
public:
    // On any failure fd_ ends at -1, which Ativa reports and which makes EnviaComando fall back to
    // plain polling.
    explicit VigiaPasta(const std::string& pasta) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0 && ::inotify_add_watch(fd_, pasta.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_ONLYDIR) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~VigiaPasta() {
        if (fd_ >= 0) ::close(fd_);
    }
    VigiaPasta(const VigiaPasta&) = delete;
    VigiaPasta& operator=(const VigiaPasta&) = delete;

    bool Ativa() const { return fd_ >= 0; }

    // Waits up to ms for the folder to change; the names written whole since
    // the last call are added to `prontos`.
    void Esperar(int ms, std::set<std::string>& prontos) {
        // poll gives 0 when the time is up and -1 on a signal; both return with prontos unchanged.
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return;  // the time of one poll, or a signal: the folder is listed anyway
        alignas(inotify_event) char buf[8192];
        // The descriptor does not block, so the loop drains all queued events and leaves when read
        // has nothing more to give.
        for (;;) {
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) return;
            for (ssize_t i = 0; i + ssize_t(sizeof(inotify_event)) <= n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + i);
                if (e->len > 0) prontos.insert(std::string(e->name));
                // Records vary in length: the fixed header is followed by len bytes of name padded
                // with NULs. With a 16-byte header and len 16 the next record starts 32 bytes on;
                // stepping by the header alone would read the name as an event.
                i += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
    }

private:
    int fd_ = -1;
};

// ---- answer header ------------------------------------------------------------

void TIntegradorResposta::LerResposta(const std::string& texto) {
    // Fields that the answer lacks keep their values, so the object must be cleared first, as
    // EnviaComando does through Clear.
    TLeitor l;
    l.Arquivo = texto;
    if (l.rExtrai(1, "Integrador").empty()) return;
    if (!l.rExtrai(2, "Identificador").empty()) Identificador = l.rCampo(tcInt, "valor").AsInteger();
    l.rExtrai(1, "Integrador");
    if (!l.rExtrai(2, "IntegradorResposta").empty()) {
        Codigo = l.rCampo(tcStr, "Codigo").AsString();
        Valor = l.rCampo(tcStr, "Valor").AsString();
    }
}

// ---- request builders ---------------------------------------------------------

void TMetodo::GerarMetodo(int identificador, const std::string& componente, const std::string& metodo) {
    // Leaves Integrador, Componente, Metodo and perhaps Parametros open for the parameters to be
    // written inside. FinalizarMetodo must follow with AdicionarParametros unchanged, or the
    // groups opened and closed no longer pair up.
    G.wGrupo("Integrador");
    G.wGrupo("Identificador");
    G.wCampo(tcStr, "", "Valor", 1, 99, 1, std::to_string(identificador));
    G.wGrupo("/Identificador");
    G.wGrupo("Componente Nome=\"" + componente + "\"");
    G.wGrupo("Metodo Nome=\"" + metodo + "\"");
    if (AdicionarParametros) G.wGrupo("Parametros");
}

// Closes in the reverse order of GerarMetodo.
void TMetodo::FinalizarMetodo() {
    if (AdicionarParametros) G.wGrupo("/Parametros");
    G.wGrupo("/Metodo");
    G.wGrupo("/Componente");
    G.wGrupo("/Integrador");
}

void TParametro::GerarParametro(const std::string& nome, const pdv::dfe::TKitValor& valor, bool filtrar,
                                pdv::dfe::TKitTipoCampo tipo) {
    G.wGrupo("Parametro");
    G.wCampo(tcStr, "", "Nome", 1, 99, 1, nome);
    G.wCampo(tipo, "", "Valor", 1, 99, 1, valor, "", filtrar);
    G.wGrupo("/Parametro");
}

// Wraps a single parameter in a Parametros group of its own, with filtering on, so it does not
// suit a value holding a CDATA section.
void TConstrutor::GerarConstructor(const std::string& nome, const std::string& valor) {
    G.wGrupo("Construtor");
    G.wGrupo("Parametros");
    TParametro(G).GerarParametro(nome, valor, true);
    G.wGrupo("/Parametros");
    G.wGrupo("/Construtor");
}

// ---- the exchange -------------------------------------------------------------

TComandoIntegrador::TComandoIntegrador(TKitIntegrador& owner) : FOwner(owner) {
    Agora = [] { return pdv::Now(); };
}

// The waits between looks go through here when no watch runs. A Dormir used with a fake Agora has
// to move that clock forward, or the exchange never reaches FPrazo.
void TComandoIntegrador::Pausa(int ms) {
    if (Dormir) Dormir(ms);
    else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void TComandoIntegrador::SetPastaInput(const std::string& v) { FPastaInput = ComBarra(v); }
void TComandoIntegrador::SetPastaOutput(const std::string& v) { FPastaOutput = ComBarra(v); }

// Resets results only; folders, time-out and backup folder stay. A TamanhoRespostaRecusada left
// over would end the next wait after its first look.
void TComandoIntegrador::Clear() {
    Erro.clear();
    Resposta.clear();
    ErroTimeout = false;
    TamanhoRespostaRecusada = 0;
    IntegradorResposta.Clear();
}

void TComandoIntegrador::VerificarPasta(const std::string& pasta) const {
    // A missing folder ends as a time-out.
    if (const std::string quem = pdv::host::quemMaisAlteraAPasta(pasta); !quem.empty()) {
        const std::string m = "A pasta do Integrador pode ser alterada por " + quem + ": " + pasta +
                              ". Restrinja as permissões da pasta antes de emitir.";
        FOwner.DoLog("EComandoIntegradorException: " + m);
        throw EComandoIntegradorException(m);
    }
}

void TComandoIntegrador::GravarBackup(const std::string& arquivo, const std::string& texto) {
    if (PastaBackup.empty()) return;
    const std::string pasta =
        ComBarra(PastaBackup) + pdv::FormatDateTimeStrftime(Agora(), "%Y%m%d") + "/";
    fs::path nome = fs::path(arquivo).filename();
    nome.replace_extension(".xml");
    const std::string destino = pasta + nome.string();
    // The copies carry the sale and the payment: readable by this user only.
    const std::string dados = MascararSegredos(texto);
    if (!pdv::host::makePrivateDir(QString::fromStdString(pasta)) ||
        !pdv::host::writePrivateFile(QString::fromStdString(destino), QByteArray(dados.data(), qsizetype(dados.size()))))
        throw EComandoIntegradorException("Erro ao gravar o arquivo: " + destino);
}

// Writes the whole request under .tmp and only then renames it within the same folder, so a reader
// looking for .xml files cannot meet a half-written one. Returns the final name, which the caller
// needs for the later clean-up.
std::string TComandoIntegrador::CriarArquivoComando(const std::string& base, const std::string& comando) {
    const std::string tmp = base + ".tmp";
    FOwner.DoLog("Criando arquivo: " + tmp);
    // The request goes out in Windows-1252, while the backup and the log keep the UTF-8 text.
    const std::string bytes = pdv::Utf8ToWindows1252(comando);
    if (!pdv::host::writePrivateFile(QString::fromStdString(tmp), QByteArray(bytes.data(), qsizetype(bytes.size()))) ||
        !Existe(tmp)) {
        const std::string m = "Erro ao criar o arquivo: " + tmp;
        FOwner.DoLog("EComandoIntegradorException: " + m);
        throw EComandoIntegradorException(m);
    }
    GravarBackup(tmp, comando);
    const std::string xml = base + ".xml";
    FOwner.DoLog("Renomeando arquivo: " + tmp + " para: " + xml);
    std::error_code ec;
    fs::rename(tmp, xml, ec);
    if (ec) {
        const std::string m = "Erro ao renomear o arquivo: " + tmp + " para: " + xml;
        FOwner.DoLog("EComandoIntegradorException: " + m);
        throw EComandoIntegradorException(m);
    }
    return xml;
}

// Lists the .xml files, pauses if one may still be growing, then reads them until one carries this
// session. That file is deleted and its trimmed text returned. An empty result means no answer
// yet, unless TamanhoRespostaRecusada was set, which tells the caller to stop waiting.
std::string TComandoIntegrador::AguardaArqResposta(int numeroSessao, const std::set<std::string>* prontos,
                                                   std::set<std::string>* vistos) {
    FOwner.DoLog(pdv::FormatBrDateTime(Agora()) + " - AguardaArqResposta, sessao: " + std::to_string(numeroSessao));
    std::vector<std::string> arquivos;
    bool momento = false;
    std::error_code ec;
    // A missing or unreadable folder sets ec and yields an empty list, so the exchange goes on
    // waiting instead of failing here.
    for (fs::directory_iterator it(FPastaOutput, ec), fim; !ec && it != fim; it.increment(ec)) {
        if (it->path().extension() != ".xml") continue;
        arquivos.push_back(it->path().string());
        // A moment for a file that may still be being written: one the watch
        // saw closed or renamed in is whole, one already waited for once
        // in this exchange needs no second moment. Without a watch, always.
        const std::string nome = it->path().filename().string();
        // insert reports true only the first time a name is added, so an unannounced file costs
        // the 50 ms pause once per exchange, not at every look.
        if (!prontos || !vistos) momento = true;
        else if (!prontos->count(nome) && vistos->insert(nome).second) momento = true;
    }
    // Nothing listed, nothing to wait for.
    if (momento) Pausa(50);
    for (const std::string& a : arquivos) {
        std::string texto;
        off_t tamanho = 0;
        Leitura l = LerArquivo(a, texto, tamanho);
        // A file being written may refuse reading for a moment; never past the deadline.
        for (int t = 0; l == Leitura::Ocupado && t < 5 && Agora() < FPrazo; ++t) {
            Pausa(500);
            l = LerArquivo(a, texto, tamanho);
        }
        if (l == Leitura::Grande && SessaoDaResposta(texto) == numeroSessao) {
            // This exchange's answer, larger than any answer of the
            // integrator: it answered, and nothing of it is taken (the file
            // stays where it is).
            FOwner.DoLog("Resposta do Integrador grande demais (" + std::to_string(tamanho) + " bytes): " + a);
            TamanhoRespostaRecusada = tamanho;
            return "";
        }
        if (l == Leitura::Recusado || l == Leitura::Grande)
            FOwner.DoLog("Arquivo ignorado (não é uma resposta do Integrador): " + a);
        if (l != Leitura::Lido) continue;
        // An answer for another session stays in the folder untouched.
        if (SessaoDaResposta(texto) != numeroSessao) continue;
        // Deleted once matched, so that it cannot be taken as the answer to a later exchange that
        // draws the same number. A failure to delete is ignored and the answer still counts.
        fs::remove(a, ec);
        return pdv::Trim(texto);
    }
    return "";
}

// Also used on the truncated head of an oversized file, which is why it needs only the
// Identificador group.
int TComandoIntegrador::SessaoDaResposta(const std::string& texto) {
    TLeitor l;
    l.Arquivo = texto;
    if (l.rExtrai(1, "Identificador").empty()) return 0;
    return l.rCampo(tcInt, "Valor").AsInteger();
}

std::string TComandoIntegrador::ExtrairRetorno(const std::string& resposta) {
    TLeitor l;
    l.Arquivo = resposta;
    std::string r;
    if (!l.rExtrai(1, "retorno").empty()) r = l.rCampo(tcStr, "retorno").AsString();
    else if (!l.rExtrai(1, "Resposta").empty()) r = l.rCampo(tcStr, "Resposta").AsString();
    const std::string erro = l.rExtrai(1, "Erro");
    if (!erro.empty()) Erro = erro;
    // An answer with an Erro group and no result gives an empty string; Enviar turns that into an
    // exception carrying Erro.
    if (r.empty() && erro.empty()) r = resposta;
    return r;
}

// Runs one complete exchange: checks both folders, starts the watch, writes the request, waits,
// cleans up, then returns the result or throws. Resposta keeps the whole answer document, while
// the returned text is only the part taken from it.
std::string TComandoIntegrador::EnviaComando(int numeroSessao, const std::string& Nome, const std::string& Comando,
                                             int TimeOutComando) {
    Clear();
    VerificarPasta(FPastaInput);
    VerificarPasta(FPastaOutput);
    // With input folder "/in/", Nome "EnviarPagamento" and session 123 the base is
    // "/in/enviarpagamento-123"; CriarArquivoComando adds the extensions.
    const std::string base = FPastaInput + pdv::LowerCase(Nome) + "-" + std::to_string(numeroSessao);
    // Watched before the request is written, so no answer lands unseen; a
    // test's own pause (Dormir) keeps the poll on its clock.
    std::optional<VigiaPasta> vigia;
    if (!Dormir) vigia.emplace(FPastaOutput);
    const bool vigiando = vigia && vigia->Ativa();
    std::set<std::string> prontos, vistos;
    const auto aguardar = [&] {
        return vigiando ? AguardaArqResposta(numeroSessao, &prontos, &vistos) : AguardaArqResposta(numeroSessao);
    };
    std::string atual = CriarArquivoComando(base, Comando);

    const pdv::TDateTime t0 = Agora();
    pdv::TDateTime reescrita = t0 + 5 * kSegundo;
    // A call's own time-out wins over the Timeout property, and the floor applies to both: 0 with
    // Timeout 30 waits 30 s, 10 waits 25 s. The count starts after the request is written.
    int T = TimeOutComando > 0 ? TimeOutComando : Timeout;
    if (T <= 25) T = 25;
    FPrazo = t0 + T * kSegundo;

    // Looks once before any waiting, so a quick answer costs no pause of the loop.
    std::string resposta = aguardar();
    pdv::TDateTime agora = Agora();
    // Ends on an answer, on an oversized answer of this session, or at the deadline.
    while (resposta.empty() && TamanhoRespostaRecusada == 0 && FPrazo > agora) {
        // Woken by the watch as soon as an answer lands; every 100 ms the
        // folder is listed anyway (an event missed, a folder not watched).
        if (vigiando) {
            // Names vouch only for the look that follows, since a file may be reopened for writing
            // later; vistos, by contrast, lasts for the whole exchange.
            prontos.clear();
            vigia->Esperar(100, prontos);
        } else {
            Pausa(100);
        }
        resposta = aguardar();
        agora = Agora();
        // Checked about every 5 s. If the request file is gone the integrator has taken it and
        // nothing is sent twice; if it is still there, it is removed and written anew with the
        // time added, as in "-142530". The session number stays the same, so the answer is still
        // recognised.
        if (resposta.empty() && agora > reescrita) {
            reescrita = agora + 5 * kSegundo;
            if (Existe(atual)) {
                // Not taken by the integrator: written again under a new name.
                FOwner.DoLog("Apagando arquivo não processado: " + atual);
                std::error_code ec;
                fs::remove(atual, ec);
                atual = CriarArquivoComando(base + "-" + pdv::FormatDateTimeStrftime(agora, "%H%M%S"), Comando);
            }
        }
    }
    // Done before the failures below are thrown: a request left behind could be carried out after
    // the caller has already given up on it.
    if (Existe(atual)) {
        FOwner.DoLog("Apagando arquivo: " + atual);
        std::error_code ec;
        fs::remove(atual, ec);
    }
    // Must come before the time-out test, because resposta is empty here too and the integrator
    // did answer; ErroTimeout stays false.
    if (TamanhoRespostaRecusada > 0) {
        const std::string m = "Resposta do Integrador grande demais: " + std::to_string(TamanhoRespostaRecusada) +
                              " bytes (o máximo é " + std::to_string(kMaxResposta) + ")";
        FOwner.DoLog("EComandoIntegradorException: " + m);
        throw EComandoIntegradorException(m);
    }
    if (resposta.empty()) {
        ErroTimeout = true;
        FOwner.DoLog("EComandoIntegradorException: Sem Resposta do Integrador");
        throw EComandoIntegradorException("Sem Resposta do Integrador");
    }
    GravarBackup(Nome + "-resposta-" + std::to_string(numeroSessao) + ".xml", resposta);
    FOwner.DoLog("RespostaIntegrador: " + resposta);
    Resposta = resposta;
    IntegradorResposta.LerResposta(resposta);
    // With this code the whole document is returned and ExtrairRetorno is skipped, so Erro stays
    // empty.
    if (IntegradorResposta.Codigo == "EE") return resposta;
    return ExtrairRetorno(resposta);
}

// ---- the component ------------------------------------------------------------

TKitIntegrador::TKitIntegrador() : FComando(*this), FMetodo(FGerador), FParametro(FGerador) {
    FComando.SetPastaInput("C:\\Integrador\\Input\\");
    FComando.SetPastaOutput("C:\\Integrador\\Output\\");
    Clear();
}

TKitIntegrador::~TKitIntegrador() = default;

// Forgets the prepared call but keeps the folders, the log settings and the Respostas of the last
// Enviar.
void TKitIntegrador::Clear() {
    FNumeroSessao = 0;
    NomeMetodo.clear();
    NomeComponente.clear();
    FParametros.clear();
}

void TKitIntegrador::SetParametro(const std::string& nome, const std::string& valor) {
    // The "=" belongs to the prefix, so setting "numero" does not touch an entry such as
    // "numeroSessao=5".
    const std::string prefixo = nome + "=";
    for (auto it = FParametros.begin(); it != FParametros.end(); ++it)
        if (it->compare(0, prefixo.size(), prefixo) == 0) {
            if (valor.empty()) FParametros.erase(it);
            else *it = prefixo + valor;
            // Returning at once matters after erase, which leaves the iterator invalid.
            return;
        }
    if (!valor.empty()) FParametros.push_back(prefixo + valor);
}

// An absent parameter reads as empty; SetParametro stores no empty values, so the two cases do not
// mix.
std::string TKitIntegrador::Parametro(const std::string& nome) const {
    const std::string prefixo = nome + "=";
    for (const auto& p : FParametros)
        if (p.compare(0, prefixo.size(), prefixo) == 0) return p.substr(prefixo.size());
    return "";
}

// Homologation calls carry an "H" in front: "EnviarX" becomes "HEnviarX".
void TKitIntegrador::SetNomeMetodo(const std::string& metodo, bool homologacao) {
    NomeMetodo = homologacao ? "H" + metodo : metodo;
}

int TKitIntegrador::GerarNumeroSessao() {
    // Each thread seeds and keeps its own generator, so drawing needs no lock.
    static thread_local std::mt19937 gerador{std::random_device{}()};
    const int r = std::uniform_int_distribution<int>(0, 999998)(gerador);
    FNumeroSessao = r;
    // The handler sees the drawn number and may replace it; a replacement of zero or less is
    // dropped for the draw. With 4821 drawn, a handler setting -1 still gives 4821.
    if (OnGetNumeroSessao) OnGetNumeroSessao(FNumeroSessao);
    if (FNumeroSessao <= 0) FNumeroSessao = r;
    return FNumeroSessao;
}

void TKitIntegrador::DoLog(const std::string& linha) {
    // Masked before anything else, so the handler and the log file both get the masked line. A
    // handler that sets tratado keeps the line out of the file.
    const std::string l = MascararSegredos(linha);
    bool tratado = false;
    if (OnGravarLog) OnGravarLog(l, tratado);
    if (tratado || ArqLOG.empty()) return;
    GravarLinhaLogPrivado(ArqLOG, pdv::AgoraComMilissegundos("%d/%m/%y %H:%M:%S") + " - " + l + "\r\n");
}

std::string TKitIntegrador::GerarComando() {
    // The generator is shared by FMetodo and FParametro and keeps its text between calls; without
    // this the new document would follow the last one.
    FGerador.ArquivoFormatoXML.clear();
    FGerador.ListaDeAlertas.clear();
    FMetodo.AdicionarParametros = true;
    FMetodo.GerarMetodo(FNumeroSessao, NomeComponente, NomeMetodo);
    for (const std::string& p : FParametros) {
        // Splits at the first "=" only, so a value may contain more of them: "chave=a=b" gives
        // "chave" and "a=b".
        const auto eq = p.find('=');
        const std::string nome = p.substr(0, eq);
        const std::string valor = eq == std::string::npos ? "" : p.substr(eq + 1);
        // A CDATA section must reach the integrator as it is, so filtering is turned off for such
        // a value.
        FParametro.GerarParametro(nome, valor, valor.find("<![CDATA[") == std::string::npos);
    }
    FMetodo.FinalizarMetodo();
    return FGerador.ArquivoFormatoXML;
}

// Draws a new session number, builds the document with it, sends it and fills Respostas with the
// pieces of the result. The result is also returned whole; an empty one becomes an
// EIntegradorException.
std::string TKitIntegrador::Enviar(bool AdicionarNumeroSessao) {
    FRespostas.clear();
    FComando.Clear();
    GerarNumeroSessao();
    if (AdicionarNumeroSessao) {
        // Removed and inserted again rather than replaced in place, because the session number has
        // to be the first parameter.
        SetParametro("numeroSessao", "");
        FParametros.insert(FParametros.begin(), "numeroSessao=" + std::to_string(FNumeroSessao));
    }
    const std::string doc = GerarComando();
    // Tested before any file is written, so a call without a method leaves nothing in the input
    // folder.
    if (NomeMetodo.empty()) {
        DoLog("EIntegradorException: NomeMetodo não definido");
        throw EIntegradorException("NomeMetodo não definido");
    }
    const std::string nome = NomeMetodo + "-" + pdv::FormatDateTimeStrftime(FComando.Agora(), "%Y%m%d%H%M%S");
    DoLog("Sessão: " + std::to_string(FNumeroSessao) + ", Dados: " + doc);
    std::string r = FComando.EnviaComando(FNumeroSessao, nome, doc);
    DoLog("Sessão: " + std::to_string(FNumeroSessao) + ", Resposta: " + r);
    if (r.empty()) {
        const std::string m = FComando.Erro.empty() ? "Sem resposta do Integrador" : FComando.Erro;
        DoLog("EIntegradorException: " + m);
        throw EIntegradorException(m);
    }
    // Drops a backslash and quote at the very start, which would otherwise stick to the first
    // piece.
    if (r.size() >= 2 && r[0] == '\\' && r[1] == '"') r.erase(0, 2);
    // Empty pieces are kept so that positions stay fixed: "12|ok|" gives "12", "ok" and an empty
    // third piece. A result without a bar gives a single piece.
    std::size_t ini = 0;
    while (true) {
        const auto p = r.find('|', ini);
        FRespostas.push_back(r.substr(ini, p == std::string::npos ? std::string::npos : p - ini));
        if (p == std::string::npos) break;
        ini = p + 1;
    }
    return r;
}

std::string TKitIntegrador::ConsultarNumeroSessaoIntegrador(int numero) {
    DoLog("ConsultarNumeroSessaoIntegrador( " + std::to_string(numero) + " )");
    Clear();
    NomeComponente = "ConsultaNumeroSessao";
    NomeMetodo = "numeroSessao";
    // The parameter names the session asked about, while Enviar draws another number for this
    // exchange. Passing false keeps Enviar from overwriting the parameter with its own number.
    SetParametro("numeroSessao", std::to_string(numero));
    return Enviar(false);
}

template <class R, class Q>
R* TKitIntegrador::EnviarMensagem(Q& pedido, const char* metodo) {
    // Held by a unique_ptr so that it is freed if the exchange or the parsing throws; release then
    // hands it to the caller.
    auto resposta = std::make_unique<R>();
    pedido.Identificador = GerarNumeroSessao();
    const std::string doc = pedido.AsXMLString();
    DoLog(std::string(metodo) + "( " + doc + " )");
    // The returned extract is not used: the answer object parses the complete document from
    // Resposta. A time-out or refused answer throws and passes through to the caller.
    FComando.EnviaComando(FNumeroSessao, metodo, doc);
    resposta->SetXML(FComando.Resposta);
    return resposta.release();
}

// This and the next three differ only in their types and in the method name, which also names the
// request and backup files.
TRespostaPagamento* TKitIntegrador::EnviarPagamento(TEnviarPagamento& p) {
    return EnviarMensagem<TRespostaPagamento>(p, "EnviarPagamento");
}
TRespostaStatusPagamento* TKitIntegrador::EnviarStatusPagamento(TStatusPagamento& s) {
    return EnviarMensagem<TRespostaStatusPagamento>(s, "EnviarStatusPagamento");
}
TRespostaVerificarStatusValidador* TKitIntegrador::VerificarStatusValidador(TVerificarStatusValidador& v) {
    return EnviarMensagem<TRespostaVerificarStatusValidador>(v, "VerificarStatusValidador");
}
TRetornoRespostaFiscal* TKitIntegrador::RespostaFiscal(TRespostaFiscal& r) {
    return EnviarMensagem<TRetornoRespostaFiscal>(r, "RespostaFiscal");
}

// Works on the plain text without parsing it, so runs of blanks inside a value shrink to one as
// well.
std::string LimparXml(const std::string& xml) {
    std::string s = pdv::ReplaceAll(pdv::ReplaceAll(xml, "\r\n", "\n"), "\r", "\n");
    // Line breaks vanish without leaving a blank, so text split over two lines is joined: "a",
    // break, "b" becomes "ab".
    s = pdv::ReplaceAll(s, "\n", "");
    while (s.find("  ") != std::string::npos) s = pdv::ReplaceAll(s, "  ", " ");
    // Comes last, when the blanks between two tags have already shrunk to a single one.
    return pdv::ReplaceAll(s, "> <", "><");
}

}  // namespace pdv::sat
