/*
 * Runs the file exchange with the TEF manager and supplies the field collection, the file format,
 * the settings and the log it depends on. PrepararRequisicao clears what is left of the previous
 * exchange and fills in the header and identifier; EnviarRequisicao then writes the request, waits
 * for the status file and, if asked, for the answer. Both files are read into Resp and must match
 * Req before they are accepted. fStatus guards the order: a new request can start only from
 * tefstLivre, and sending returns to that state however it ends. Failures of the exchange are
 * logged and leave as EKitTEFErro.
 */
#include "tef/adapters/txt/KitTEFTXTComum.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include "platform/host/ArquivoSeguro.h"
#include "platform/kit/KitStr.h"

namespace pdv::tef {

namespace {

// Follows links, so a link whose target is missing counts as absent, as does a path that cannot be
// examined.
bool Existe(const std::string& nome)
{
    struct stat st{};
    return ::stat(nome.c_str(), &st) == 0;
}

bool NumeroInteiro(const std::string& t, int& out)
{
    // Nine digits is the most that always fits: 999999999 is below 2147483647, while ten digits
    // could make stoi throw. Signs and inner spaces are refused by the loop below.
    if (t.empty() || t.size() > 9) return false;
    for (char c : t)
        if (c < '0' || c > '9') return false;
    out = std::stoi(t);
    return true;
}

// Creates the folder and its parents, owner-only (the requests carry amounts
// and the responses card data).
void CriarPasta(const std::string& pasta)
{
    std::string p;
    for (size_t i = 0; i < pasta.size(); ++i) {
        p += pasta[i];
        // Works on each prefix in turn: Client/Req/ makes Client/ and then Client/Req/, and i > 0
        // skips the root. The result is ignored because an existing folder is the normal case; a
        // real failure shows up when the folder is used.
        if ((pasta[i] == '/' && i > 0) || i + 1 == pasta.size()) ::mkdir(p.c_str(), 0700);
    }
}

std::string Segundos(double s)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.3f", s);
    std::string t = b;
    // Decimal comma for the log, so 6.75 becomes 6,750.
    std::replace(t.begin(), t.end(), '.', ',');
    return t;
}

// The least log detail that writes a line.
int NivelDaLinha(const std::string& l)
{
    // The level is found from the text of the line, indentation included. Rewording a log message
    // in the exchange methods can therefore move it to another level unless it is changed here
    // too.
    auto comeca = [&](std::string_view p) { return l.compare(0, p.size(), p) == 0; };
    if (comeca("  SetStatus: ") || comeca("    Apagando: ") || comeca("    AVISO: ") || l == "  VerificarRespostaValida" ||
        l == "  OK" || l == "  ERRO" || l == "    OK" || l == "    ERRO")
        return 2;
    // Six leading spaces mark the file contents written by LogArquivo. They need level 3, so the
    // default level of 2 leaves them out.
    if (comeca("  Gravando Temporario: ") || comeca("  Renomeando: ") || comeca("  Tempo Restante: ") ||
        comeca("  Tempo Passado: ") || comeca("      "))
        return 3;
    return 1;
}

}  // namespace

// ---- fields ----------------------------------------------------------------

std::string TKitTEFCampos::NomeCampo(int Id, int Seq)
{
    char b[32];
    // Pads each part to three digits: 1 and 0 give 001-000. The resulting name is the key that the
    // searches and the sorted output use.
    std::snprintf(b, sizeof b, "%03d-%03d", Id, Seq);
    return b;
}

// Finds the field or creates it, so one key has one field here and a second call overwrites the
// value.
TKitTEFCampo& TKitTEFCampos::AdicionarCampo(int Id, int Seq, std::string_view Valor)
{
    TKitTEFCampo* c = GetCampoIdSeq(Id, Seq);
    if (!c) {
        c = &New();
        c->Nome = NomeCampo(Id, Seq);
    }
    // Nil is the marker for leaving the value alone; GetCampoIdSeq of the file class passes it to
    // obtain a field without changing it.
    if (Valor != "Nil") c->Valor = std::string(Valor);
    return *c;
}

TKitTEFCampo* TKitTEFCampos::GetCampoIdSeq(int Id, int Seq)
{
    const std::string n = NomeCampo(Id, Seq);
    for (auto& c : fItens)
        if (c->Nome == n) return c.get();
    return nullptr;
}

const TKitTEFCampo* TKitTEFCampos::GetCampoIdSeq(int Id, int Seq) const
{
    // Shares one search between both versions; the non-const one only reads the list.
    return const_cast<TKitTEFCampos*>(this)->GetCampoIdSeq(Id, Seq);
}

void TKitTEFCampos::RemoverCampo(int Id, int Seq)
{
    const std::string n = NomeCampo(Id, Seq);
    fItens.erase(std::remove_if(fItens.begin(), fItens.end(), [&](const auto& c) { return c->Nome == n; }), fItens.end());
}

TKitTEFCampo& TKitTEFCampos::New()
{
    // Fields are allocated one by one, so references handed out earlier stay valid when the vector
    // grows, until that field itself is removed.
    fItens.push_back(std::make_unique<TKitTEFCampo>());
    return *fItens.back();
}

// ---- field file --------------------------------------------------------------

TKitTEFCampo& TKitTEFTXTArquivo::GetCampoIdSeq(int Id, int Seq) { return Campos.AdicionarCampo(Id, Seq, "Nil"); }

// Unlike the file class's GetCampoIdSeq, reading a missing field does not create it. A missing
// field and an empty one both give an empty string.
std::string TKitTEFTXTArquivo::Valor(int Id, int Seq) const
{
    const TKitTEFCampo* c = Campos.GetCampoIdSeq(Id, Seq);
    return c ? c->Valor : std::string();
}

void TKitTEFTXTArquivo::LerArquivo(const std::string& NomeArquivo)
{
    const std::string nome = pdv::Trim(NomeArquivo);
    // A blank name leaves the current fields as they are, since clearing happens only in
    // LerLinhas.
    if (nome.empty()) return;
    // The manager's folder is shared: only a regular file it wrote is read,
    // never a link, a FIFO (which would hang the till) or a device.
    std::string bytes;
    switch (pdv::host::lerArquivoRegular(nome, bytes, kMaxArquivoTroca)) {
    case pdv::host::LeituraArquivo::Lido: break;
    case pdv::host::LeituraArquivo::Ausente: throw EKitTEFArquivo("Arquivo " + nome + " não existe");
    case pdv::host::LeituraArquivo::Recusado:
        throw EKitTEFArquivo("Arquivo " + nome + " recusado: não é um arquivo comum ou passa de 1 MB");
    case pdv::host::LeituraArquivo::Ocupado: throw EKitTEFArquivo("Erro ao ler o arquivo: " + nome);
    }
    LerBytes(bytes);
}

// An empty name from the host check means nobody else can alter the folder; otherwise the message
// says who can.
void VerificarPastaDeTroca(const std::string& pasta)
{
    const std::string quem = pdv::host::quemMaisAlteraAPasta(pasta);
    if (quem.empty()) return;
    throw EKitTEFErro("A pasta de troca com o gerenciador TEF pode ser alterada por " + quem + ": " + pasta +
                      ". Restrinja as permissões da pasta.");
}

void TKitTEFTXTArquivo::LerBytes(std::string_view bytes)
{
    // Converted before splitting, so values are held as UTF-8 in memory; SalvarArquivo converts
    // them back when writing.
    const std::string texto = pdv::Windows1252ToUtf8(bytes);
    std::vector<std::string> linhas;
    size_t i = 0;
    while (i < texto.size()) {
        size_t f = texto.find('\n', i);
        if (f == std::string::npos) f = texto.size();
        std::string l = texto.substr(i, f - i);
        // Accepts both CRLF and LF endings. A last line without a break is kept, and a final break
        // adds no extra line.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        linhas.push_back(std::move(l));
        i = f + 1;
    }
    LerLinhas(std::move(linhas));
}

// Replaces the fields with those of the given lines. A line with no hyphen, a blank one included,
// or with a non-numeric key stops the reading with an exception, and the fields already read stay
// in place.
void TKitTEFTXTArquivo::LerLinhas(std::vector<std::string> linhas)
{
    Clear();
    // Sorting fixes which of two repeated keys wins. Given 009-000 = 5 and 009-000 = 0 in either
    // order, 0 is read first and moved to Repetidos, and the field ends up holding 5.
    std::sort(linhas.begin(), linhas.end());
    for (const std::string& l : linhas) {
        const size_t h = l.find('-');
        if (h == std::string::npos) throw EKitTEFArquivo("Linha inválida para Arquivo TEF");
        // Only the first equals sign after the hyphen separates, so a value may contain more:
        // 010-000 = A=B gives A=B. With no equals sign the value is empty.
        const size_t e = l.find('=', h + 1);
        const std::string sid = pdv::Trim(l.substr(0, h));
        const std::string sseq = pdv::Trim(l.substr(h + 1, e == std::string::npos ? std::string::npos : e - h - 1));
        const std::string valor = e == std::string::npos ? std::string() : pdv::Trim(l.substr(e + 1));
        int id = 0, seq = 0;
        if (!NumeroInteiro(sid, id) || !NumeroInteiro(sseq, seq)) throw EKitTEFArquivo("Linha inválida para Arquivo TEF");
        if (IgnorarVazios && valor.empty()) continue;
        // Compares by number, so 1-0 and 001-000 are the same key. A repeat with the same value is
        // dropped; a different one is kept as a line instead of being lost.
        if (const TKitTEFCampo* antes = std::as_const(Campos).GetCampoIdSeq(id, seq); antes && antes->Valor != valor)
            Repetidos.push_back(antes->Nome + " = " + antes->Valor);
        Campos.AdicionarCampo(id, seq, valor);
    }
}

std::vector<std::string> TKitTEFTXTArquivo::Linhas() const
{
    std::vector<std::string> out;
    for (int i = 0; i < Campos.Count(); ++i) {
        const TKitTEFCampo& c = Campos.Items(i);
        if (IgnorarVazios && c.Valor.empty()) continue;
        // A value is one line: a line break inside it would plant a field.
        std::string v = c.Valor;
        // Each character is replaced separately, so a CRLF inside a value becomes two spaces.
        std::replace(v.begin(), v.end(), '\r', ' ');
        std::replace(v.begin(), v.end(), '\n', ' ');
        out.push_back(c.Nome + " = " + v);
    }
    // With three-digit parts, text order is numeric order. Fields may thus be set in whatever
    // order suits the caller, and 999-999 still closes the file.
    std::sort(out.begin(), out.end());
    return out;
}

void TKitTEFTXTArquivo::SalvarArquivo(const std::string& NomeArquivo) const
{
    const std::string nome = pdv::Trim(NomeArquivo);
    if (nome.empty()) return;
    // The exchange folder is shared with the manager: whatever holds the
    // name (an earlier file, or a link planted there, dangling or not) is
    // removed and a new file made, never written through.
    if (::unlink(nome.c_str()) != 0 && errno != ENOENT) throw EKitTEFArquivo("Erro ao apagar o arquivo: " + nome);
    std::string bytes;
    // The file uses Windows-1252 and CRLF, whatever the platform.
    for (const std::string& l : Linhas()) bytes += pdv::Utf8ToWindows1252(l) + "\r\n";
    // O_EXCL makes the open fail if something took the name after the unlink above, and mode 0600
    // keeps the contents to the owner.
    const int fd = ::open(nome.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw EKitTEFArquivo("Erro ao gravar o arquivo: " + nome);
    size_t feito = 0;
    // write may take only part of the data: if 60 of 100 bytes go out, the next turn starts at
    // byte 60. A signal before anything was written just repeats the call.
    while (feito < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + feito, bytes.size() - feito);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            throw EKitTEFArquivo("Erro ao gravar o arquivo: " + nome);
        }
        feito += size_t(n);
    }
    // Forces the contents to disk before the caller renames the file, so that the final name does
    // not come to stand for data still in memory.
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) throw EKitTEFArquivo("Erro ao gravar o arquivo: " + nome);
}

// ---- settings ------------------------------------------------------------------

void TKitTEFTXTConfig::Clear()
{
    // Relative paths, resolved against the working directory of the process. Request and answer
    // share the name IntPos.001 by default, so only their folders keep them apart.
    fDirReq = "Client/Req/";
    fDirResp = "Client/Resp/";
    fArqReq = "IntPos.001";
    fArqTemp = "IntPos.tmp";
    fArqSts = "IntPos.sts";
    fArqResp = "IntPos.001";
    fTempoLimiteEsperaStatus = 7000;
    fTempoLaco = 250;
    ArqLog.clear();
    NivelLog = 2;
}

void TKitTEFTXTConfig::Assign(const TKitTEFTXTConfig& s)
{
    // The log level belongs to the receiving object and survives the copy; the other settings, the
    // log path among them, come from the source.
    const uint8_t nivel = NivelLog;
    *this = s;
    NivelLog = nivel;
}

// Out-of-range values are adjusted without an error: 500 becomes 1000 and 90000 becomes 60000.
void TKitTEFTXTConfig::SetTempoLimiteEsperaStatus(int ms) { fTempoLimiteEsperaStatus = std::clamp(ms, 1000, 60000); }

std::string TKitTEFTXTConfig::SoNome(std::string_view v)
{
    // Both separators count, so a Windows path is cut correctly on other platforms too. A path
    // ending in a separator gives an empty name.
    const size_t b = v.find_last_of("/\\");
    return std::string(b == std::string_view::npos ? v : v.substr(b + 1));
}

// Accepts a folder or the full path of a file in it, and stores a folder ending in a slash. The
// target is assigned last, so a refused value leaves the earlier setting in place.
void TKitTEFTXTConfig::SetDir(std::string& alvo, std::string_view v, const char* nome)
{
    if (v == alvo) return;
    std::string t(v);
    std::replace(t.begin(), t.end(), '\\', '/');
    const size_t b = t.find_last_of('/');
    const std::string ultima = b == std::string::npos ? t : t.substr(b + 1);
    std::string pasta;
    // A dot in the last part marks a file name: /tef/Req/IntPos.001 gives /tef/Req/. A folder with
    // a dot in its name needs the closing slash, because /tef/v1.2 is cut to /tef/ while
    // /tef/v1.2/ stays whole.
    if (ultima.find('.') == std::string::npos) pasta = t;  // a folder
    else pasta = b == std::string::npos ? std::string() : t.substr(0, b + 1);
    if (pdv::Trim(pasta).empty()) throw EKitTEFErro(std::string("Diretório de ") + nome + " não pode ser vazio");
    if (pasta.back() != '/') pasta += '/';
    alvo = pasta;
}

// ---- exchange base -----------------------------------------------------------------

void TKitTEFTXTClass::DoException(const std::string& AErrorMsg)
{
    // Logs before throwing, so the log shows the failure even if a caller swallows the exception.
    // A blank message is thrown without being logged.
    const std::string m = pdv::Trim(AErrorMsg);
    if (!m.empty()) GravarLog("EKitTEFErro: " + m);
    throw EKitTEFErro(m);
}

void TKitTEFTXTClass::GravarLog(const std::string& linha)
{
    // The level filter comes before the hook, so the host does not receive suppressed lines
    // either.
    if (Config.NivelLog < NivelDaLinha(linha)) return;
    bool tratado = false;
    if (QuandoGravarLog) QuandoGravarLog(linha, tratado);
    // The file is the fallback for lines the hook did not mark as handled.
    if (tratado || Config.ArqLog.empty()) return;
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch()).count() % 1000;
    char b[48];
    std::snprintf(b, sizeof b, "-- %02d/%02d %02d:%02d:%02d:%03d - ", tm.tm_mday, tm.tm_mon + 1, tm.tm_hour, tm.tm_min,
                  tm.tm_sec, int(ms));
    const int fd = ::open(Config.ArqLog.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;  // a log that cannot be written stops nothing
    // The whole line goes out in one appending write, so it is not put together from separate
    // pieces in the file.
    const std::string l = b + pdv::Utf8ToWindows1252(linha) + "\r\n";
    [[maybe_unused]] auto w = ::write(fd, l.data(), l.size());
    ::close(fd);
}

int64_t TKitTEFTXTClass::Agora() const
{
    if (RelogioMs) return RelogioMs();
    // The steady clock keeps changes to the system time from stretching or cutting the waits. Only
    // differences between two readings have a meaning.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void TKitTEFTXTClass::Pausa(int ms) const
{
    // A replacement for Dormir needs a clock that still moves forward; otherwise AguardarStatus
    // would not reach its limit.
    if (Dormir) Dormir(ms);
    else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

const char* NomeEnum(TKitTEFTXTStatus s)
{
    switch (s) {
    case TKitTEFTXTStatus::tefstLivre: return "tefstLivre";
    case TKitTEFTXTStatus::tefstEnviandoRequisicao: return "tefstEnviandoRequisicao";
    case TKitTEFTXTStatus::tefstAguardandoSts: return "tefstAguardandoSts";
    case TKitTEFTXTStatus::tefstAguardandoResp: return "tefstAguardandoResp";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

void TKitTEFTXTBaseClass::SetStatus(TKitTEFTXTStatus s)
{
    // A repeated state is silent. EnviarRequisicao and GravarRequisicao both set
    // tefstEnviandoRequisicao, and only the first call logs it and notifies the host.
    if (s == fStatus) return;
    GravarLog(std::string("  SetStatus: ") + NomeEnum(s));
    // Stored before the hook runs, because the handler reads the new state through Status().
    fStatus = s;
    if (QuandoMudarStatus) QuandoMudarStatus(*this);
}

void TKitTEFTXTBaseClass::ApagarArquivo(const std::string& nome)
{
    if (!Existe(nome)) return;
    GravarLog("    Apagando: " + nome);
    ::unlink(nome.c_str());
    // Judges by whether the file is still there and not by the result of unlink, so a file that
    // the manager removed in the meantime is no error.
    if (Existe(nome)) DoException("Erro ao apagar o arquivo: " + nome);
}

void TKitTEFTXTBaseClass::VerificarPastas()
{
    // Anyone who can write there can plant the manager's answer.
    try {
        VerificarPastaDeTroca(Config.DirReq());
        VerificarPastaDeTroca(Config.DirResp());
    } catch (const EKitTEFErro& e) {
        // Rethrown through DoException so that the refusal also reaches the log.
        DoException(e.what());
    }
}

// A leftover status or answer file would end the next wait at once with old data. This also
// deletes an answer not yet collected, so pending answers must be loaded before a new request is
// prepared.
void TKitTEFTXTBaseClass::ApagarArquivosDeComunicacao()
{
    for (const std::string& n : {ArqTemp(), ArqReq(), ArqSts(), ArqResp()}) {
        if (!Existe(n)) continue;
        GravarLog("    AVISO: Arquivo " + n + " já existe");
        ApagarArquivo(n);
    }
}

// An identifier from the host wins, with 0 meaning that none was given. Otherwise the counter
// starts at the second of the day, so 14:30:15 gives 52215, and the next request gets 52216.
int32_t TKitTEFTXTBaseClass::ProximoID(const std::string& AHeader)
{
    int32_t id = 0;
    if (QuandoObterID) QuandoObterID(AHeader, id);
    if (id != 0) return id;
    if (fContador < 0) {
        const std::time_t t = std::time(nullptr);
        std::tm tm{};
        ::localtime_r(&t, &tm);
        fContador = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
    } else {
        ++fContador;
    }
    return fContador;
}

void TKitTEFTXTBaseClass::PrepararRequisicao(const std::string& AHeader)
{
    GravarLog("PrepararRequisicao( " + AHeader + " )");
    // Checked before anything is cleared or deleted, so a request started during another one does
    // not destroy the files that one waits for.
    if (fStatus != TKitTEFTXTStatus::tefstLivre) DoException("Requisição anterior não concluida");
    LimparRequisicao();
    LimparResposta();
    ApagarArquivosDeComunicacao();
    fID = ProximoID(AHeader);
    Req.SetValor(0, 0, AHeader);
    Req.SetValor(1, 0, std::to_string(fID));
    // The closing field; VerificarRespostaValida requires the same field to be filled in the
    // manager's files.
    Req.SetValor(999, 999, "0");
}

void TKitTEFTXTBaseClass::LogArquivo(const std::string& nome, const std::vector<std::string>& linhas)
{
    // Keeps file contents, which may include card data, out of the log and the host's hook below
    // level 3.
    if (Config.NivelLog < 3) return;
    GravarLog("      " + nome);
    for (const std::string& l : linhas) GravarLog("      " + l);
}

void TKitTEFTXTBaseClass::GravarRequisicao()
{
    GravarLog("GravarRequisicao: " + ArqReq());
    SetStatus(TKitTEFTXTStatus::tefstEnviandoRequisicao);
    // The last point at which the host can alter fields; the request is written out just below.
    if (AntesGravarRequisicao) AntesGravarRequisicao(Req);
    // The folders are created before the check so that it examines the ones really used.
    CriarPasta(Config.DirReq());
    CriarPasta(Config.DirResp());
    VerificarPastas();
    GravarLog("  Gravando Temporario: " + ArqTemp());
    Req.SalvarArquivo(ArqTemp());
    GravarLog("  Renomeando: " + ArqTemp() + " para " + ArqReq() + " ");
    // The rename makes the request appear under its final name in one step, so a polling manager
    // does not see half a file. Both names must be on the same file system.
    if (::rename(ArqTemp().c_str(), ArqReq().c_str()) != 0)
        DoException("Erro ao Renomear:\r\n" + ArqTemp() + " para:\r\n" + ArqReq());
    LogArquivo(ArqReq(), Req.Linhas());
}

// Polls until the status file appears, the time runs out or the host interrupts. With the defaults
// of 7000 and 250 ms the first turn reports about 6.75 seconds left, and there are at most about
// 28 turns.
bool TKitTEFTXTBaseClass::AguardarStatus()
{
    GravarLog("AguardarStatus: " + ArqSts());
    SetStatus(TKitTEFTXTStatus::tefstAguardandoSts);
    const int64_t limite = Agora() + Config.TempoLimiteEsperaStatus();
    bool interromper = false, achou = Existe(ArqSts());
    while (!interromper && !achou && Agora() < limite) {
        Pausa(Config.TempoEsperaLacoVerificacaoArquivo());
        // Looked for right after the pause, so a file that arrived during the last one still
        // counts even if the limit has passed.
        achou = Existe(ArqSts());
        if (achou) break;
        const double resta = double(limite - Agora()) / 1000.0;
        GravarLog("  Tempo Restante: " + Segundos(resta) + " segundos");
        if (QuandoAguardarArquivo) QuandoAguardarArquivo(ArqSts(), resta, interromper);
        if (interromper) GravarLog("  Interrompido");
    }
    GravarLog(achou ? "  OK" : "  ERRO");
    return achou;
}

bool TKitTEFTXTBaseClass::AguardarResposta()
{
    GravarLog("AguardarResposta: " + ArqResp());
    // Resp still holds the status file's fields, which must not be taken for the answer.
    LimparResposta();
    SetStatus(TKitTEFTXTStatus::tefstAguardandoResp);
    const int64_t inicio = Agora();
    bool interromper = false, achou = Existe(ArqResp());
    // Has no time limit, since the customer may take long at the terminal. Only the file or an
    // interruption from QuandoAguardarArquivo ends it.
    while (!interromper && !achou) {
        Pausa(Config.TempoEsperaLacoVerificacaoArquivo());
        achou = Existe(ArqResp());
        if (achou) break;
        const double passado = double(Agora() - inicio) / 1000.0;
        GravarLog("  Tempo Passado: " + Segundos(passado) + " segundos");
        // Negated to tell the handler that this is time elapsed and not time left.
        if (QuandoAguardarArquivo) QuandoAguardarArquivo(ArqResp(), -passado, interromper);
        if (interromper) GravarLog("  Interrompido");
    }
    GravarLog(achou ? "  OK" : "  ERRO");
    return achou;
}

void TKitTEFTXTBaseClass::LerArquivoResposta(const std::string& AArq)
{
    GravarLog("LerArquivoResposta: " + AArq);
    // Checked again at each reading, because permissions may have changed since the request was
    // written.
    VerificarPastas();
    Resp.LerArquivo(AArq);
    LogArquivo(AArq, Resp.Linhas());
}

bool TKitTEFTXTBaseClass::VerificarRespostaValida()
{
    GravarLog("  VerificarRespostaValida");
    // 001-000 is numeric of up to 10 digits in the manager's layout, so an
    // identifier may pass the 32-bit range; compared as numbers (leading
    // zeros allowed).
    auto numero = [](const std::string& v, int64_t& n) {
        // Ten digits fit easily in 64 bits. Empty text is refused, so two missing identifiers do
        // not count as a match.
        if (v.empty() || v.size() > 10) return false;
        n = 0;
        for (char c : v) {
            if (c < '0' || c > '9') return false;
            n = n * 10 + (c - '0');
        }
        return true;
    };
    int64_t a = 0, b = 0;
    // The closing field shows the file is complete; header and identifier tie it to this request.
    // 0000052215 matches 52215 because the numbers are compared, not the text.
    const bool ok = !Resp.Valor(999, 999).empty() && Resp.Valor(0, 0) == Req.Valor(0, 0) &&
                    numero(Resp.Valor(1, 0), a) && numero(Req.Valor(1, 0), b) && a == b;
    GravarLog(ok ? "    OK" : "    ERRO");
    return ok;
}

// Expects PrepararRequisicao to have filled Req. The answer file is not deleted here after
// reading, so after a restart it can still be found as a pending response.
void TKitTEFTXTBaseClass::EnviarRequisicao(bool AguardaResposta)
{
    GravarLog("EnviarRequisicao");
    if (fStatus != TKitTEFTXTStatus::tefstLivre) DoException("Requisição anterior não concluida");
    struct Livre {
        TKitTEFTXTBaseClass& t;
        // Runs on normal return and on exceptions alike, so a failed exchange does not block the
        // next. The status hook is called from this destructor and must not throw, since that
        // would end the process.
        ~Livre() { t.SetStatus(TKitTEFTXTStatus::tefstLivre); }
    } livre{*this};
    SetStatus(TKitTEFTXTStatus::tefstEnviandoRequisicao);
    GravarRequisicao();
    if (!AguardarStatus()) DoException(ModeloTEF() + " não está respondendo");
    LerArquivoResposta(ArqSts());
    if (!VerificarRespostaValida()) DoException("Resposta do " + ModeloTEF() + ", inválida");
    ApagarArquivoStatus();
    // For commands that end with the status file; Resp then keeps the fields of that file.
    if (!AguardaResposta) return;
    if (!AguardarResposta()) DoException("Espera de Resposta interrompida pelo usuário");
    LerArquivoResposta(ArqResp());
    if (!VerificarRespostaValida()) DoException("Resposta do " + ModeloTEF() + ", inválida");
}

}  // namespace pdv::tef
