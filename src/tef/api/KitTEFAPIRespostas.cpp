// The response store: one file per response that must still be confirmed or
// reprinted, so that it survives a restart of the program.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <unistd.h>
#include <vector>

#include "platform/host/Host.h"
#include "platform/host/PrivateFiles.h"
#include "platform/kit/KitDateTime.h"
#include "platform/kit/KitStr.h"
#include "tef/api/KitTEFAPIComum.h"

namespace pdv::tef {

// A blank folder stays empty, which VerificarDiretorioTrabalho later reads as "use the default".
// Anything else ends in a separator, so file names can be appended directly: "dados" becomes
// "dados/", and "dados/" stays as it is.
std::string ComSeparador(std::string_view pasta)
{
    std::string p = pdv::Trim(pasta);
    if (!p.empty() && p.back() != '/' && p.back() != '\\') p += '/';
    return p;
}

std::string DiretorioTrabalhoPadrao()
{
    return ComSeparador(pdv::host::executableDir().toStdString()) + "tef/";
}

// The folder is neither checked nor created here; that waits for the first save or load. Without a
// factory, fClasse builds plain TKitTEFResp objects, so it is never null when the other methods
// call it.
TKitTEFAPIRespostas::TKitTEFAPIRespostas(TKitTEFRespClass classe, const std::string& DirTrabalho, bool Gravar,
                                         bool LimparPorTransacao)
    : GravarRespostas(Gravar), LimparRespostasPorTransacao(LimparPorTransacao), fDiretorio(ComSeparador(DirTrabalho)),
      fClasse(classe ? classe : &CriarRespostaTEF<TKitTEFResp>)
{
}

// Empties memory only. The files stay on disk, unlike with LimparRespostasTEF, which deletes them
// too.
void TKitTEFAPIRespostas::Clear()
{
    fLista.clear();
    fIdentificadorTransacao.clear();
    fDataHoraIdentificador = 0;
}

void TKitTEFAPIRespostas::Assign(const TKitTEFAPIRespostas& Source)
{
    // Clear would empty the source itself if both were the same object.
    if (&Source == this) return;
    Clear();
    for (const auto& r : Source.fLista) {
        // Each copy is built by this store's own factory, so the two lists share no objects.
        auto c = fClasse();
        c->Assign(*r);
        fLista.push_back(std::move(c));
    }
    fIdentificadorTransacao = Source.fIdentificadorTransacao;
    fDataHoraIdentificador = Source.fDataHoraIdentificador;
}

// Does not return: the callback runs first, then the exception is thrown. Callers such as
// NomeLivre rely on this and have no code after the call.
void TKitTEFAPIRespostas::Erro(const std::string& msg)
{
    if (QuandoErro) QuandoErro(msg);
    throw EKitTEFAPIErro(msg);
}

void TKitTEFAPIRespostas::VerificarDiretorioTrabalho()
{
    if (fDiretorio.empty()) fDiretorio = DiretorioTrabalhoPadrao();
    const QString d = QString::fromStdString(fDiretorio);
    if (!QFileInfo(d).isDir()) pdv::host::makePrivateDir(d);
    // The folder is tested again instead of trusting the creation call, so a failure of any kind
    // ends here.
    if (!QFileInfo(d).isDir()) Erro("Diretorio " + fDiretorio + " não existe");
}

void TKitTEFAPIRespostas::SetIdentificadorTransacao(std::string_view v)
{
    std::string id = pdv::Trim(v);
    if (id == fIdentificadorTransacao) return;
    // Must run before the new identifier is stored, because LimparRespostasTEF ends in Clear,
    // which wipes it. The files of the stored responses are deleted as well.
    if (LimparRespostasPorTransacao) LimparRespostasTEF();
    const TDateTime agora = pdv::Now();
    if (id.empty()) {
        const auto p = pdv::DecodeDateTime(agora);
        char b[32];
        // Fourteen digits, year first: 5 March 2024 at 14:07:09 gives "20240305140709".
        std::snprintf(b, sizeof b, "%04d%02d%02d%02d%02d%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
        id = b;
    }
    fIdentificadorTransacao = id;
    fDataHoraIdentificador = agora;
}

// Returns the first match or -1. Rede is compared trimmed and without regard to case, NSU exactly
// as given, and an empty CodigoFinalizacao matches any.
int TKitTEFAPIRespostas::AcharTransacao(const std::string& Rede, const std::string& NSU,
                                        const std::string& CodigoFinalizacao) const
{
    const std::string rede = pdv::LowerCase(pdv::Trim(Rede));
    for (size_t i = 0; i < fLista.size(); ++i) {
        const TKitTEFResp& r = *fLista[i];
        if (pdv::LowerCase(pdv::Trim(r.Rede)) != rede || r.NSU != NSU) continue;
        if (!CodigoFinalizacao.empty() && r.Finalizacao != CodigoFinalizacao) continue;
        return int(i);
    }
    return -1;
}

int TKitTEFAPIRespostas::AcharPorArquivo(const std::string& ArqBackup) const
{
    // Responses that were never saved have an empty ArqBackup, so an empty name would match the
    // first of them.
    if (ArqBackup.empty()) return -1;
    for (size_t i = 0; i < fLista.size(); ++i)
        if (fLista[i]->ArqBackup() == ArqBackup) return int(i);
    return -1;
}

std::string TKitTEFAPIRespostas::NomeLivre()
{
    // The first name no stored response keeps and no file on disk holds: a
    // name derived from the position alone could be the file of another
    // pending transaction once a response in the middle was deleted.
    for (int n = 0; n < kMaximoRespostas; ++n) {
        char b[16];
        // The zero padding makes name order follow number order up to 999, so the sorted load
        // reads Kit_002.tef before Kit_010.tef.
        std::snprintf(b, sizeof b, "Kit_%03d.tef", n);
        const std::string nome = fDiretorio + b;
        // Both tests count: a stored response may keep a name whose file is gone, and a file may
        // exist that no loaded response refers to.
        if (AcharPorArquivo(nome) >= 0 || QFile::exists(QString::fromStdString(nome))) continue;
        return nome;
    }
    Erro("Não há nome livre para a resposta TEF na pasta " + fDiretorio +
                         ": finalize ou cancele as transações pendentes");
}

void TKitTEFAPIRespostas::SalvarRespostaTEF(int AIndex, bool Sobrescrever)
{
    if (AIndex < 0 || AIndex >= Count()) return;
    TKitTEFResp& r = *fLista[size_t(AIndex)];
    // Only a response that awaits confirmation or carries a receipt image gets a file; others are
    // passed over without an error.
    if (!r.Confirmar && r.ImagemComprovante1aVia.empty() && r.ImagemComprovante2aVia.empty()) return;
    // Comes before NomeLivre, which builds names from fDiretorio; that may still be empty until
    // this call fills it.
    VerificarDiretorioTrabalho();
    const std::string nome = r.ArqBackup().empty() ? NomeLivre() : r.ArqBackup();
    if (Sobrescrever || !QFile::exists(QString::fromStdString(nome))) {
        r.GravarArquivo(nome);
        // Reached only if the write did not throw, so a failed write leaves ArqBackup as it was.
        r.SetArqBackup(nome);
    }
}

// Returns the position of the response. A repeated one gives the position of the stored entry,
// which is not updated with the new data; with a blank Rede or NSU no match is tried and the
// response is added.
int TKitTEFAPIRespostas::AdicionarRespostaTEF(const TKitTEFResp& ATEFResp)
{
    if (!pdv::Trim(ATEFResp.Rede).empty() && !pdv::Trim(ATEFResp.NSU).empty()) {
        const int i = AcharTransacao(ATEFResp.Rede, ATEFResp.NSU, ATEFResp.Finalizacao);
        if (i >= 0) return i;
    }
    // Checked after the search for a repeat, so a response already held is still accepted when the
    // store is full.
    if (Count() >= kMaximoRespostas)
        Erro("Limite de " + std::to_string(kMaximoRespostas) +
                             " respostas TEF armazenadas atingido: finalize ou cancele as transações pendentes");
    auto c = fClasse();
    c->Assign(ATEFResp);
    fLista.push_back(std::move(c));
    const int idx = Count() - 1;
    if (GravarRespostas) {
        try {
            SalvarRespostaTEF(idx, true);
        } catch (...) {
            // Not durable, so not kept: nothing may confirm it from memory.
            fLista.pop_back();
            throw;
        }
    }
    return idx;
}

void TKitTEFAPIRespostas::SalvarRespostasTEF()
{
    // An exception from one save ends the loop, leaving the later responses unsaved.
    for (int i = 0; i < Count(); ++i) SalvarRespostaTEF(i, true);
}

void TKitTEFAPIRespostas::ApagarRespostaTEF(int AIndex)
{
    if (AIndex < 0 || AIndex >= Count()) return;
    const std::string arq = fLista[size_t(AIndex)]->ArqBackup();
    if (!arq.empty()) QFile::remove(QString::fromStdString(arq));
    // Later responses move down one place, so positions obtained earlier no longer fit, and
    // pointers to the erased response are dead.
    fLista.erase(fLista.begin() + AIndex);
}

// Matches by address, not content: a copy of a stored response deletes nothing.
void TKitTEFAPIRespostas::ApagarRespostaTEF(const TKitTEFResp* ATEFResp)
{
    for (size_t i = 0; i < fLista.size(); ++i)
        if (fLista[i].get() == ATEFResp) return ApagarRespostaTEF(int(i));
}

void TKitTEFAPIRespostas::LimparRespostasTEF()
{
    while (Count() > 0) ApagarRespostaTEF(0);
    // The list is already empty; this resets the identifier and its time.
    Clear();
}

void TKitTEFAPIRespostas::GravarRespostaTEF(int AIndex)
{
    if (AIndex < 0 || AIndex >= Count()) return;
    GravarRespostaTEF(fLista[size_t(AIndex)].get());
}

void TKitTEFAPIRespostas::GravarRespostaTEF(const TKitTEFResp* ATEFResp)
{
    // Only rewrites an existing backup. A response without a file name is left alone, since naming
    // is the work of SalvarRespostaTEF.
    if (!ATEFResp || ATEFResp->ArqBackup().empty()) return;
    ATEFResp->GravarArquivo(ATEFResp->ArqBackup());
}

namespace {

// "Kit_*.tef" and "Kit_*.tef.tmp*", letters ignoring case.
bool ComecaPorKit(std::string_view n)
{
    return n.size() > 4 && (n[0] == 'K' || n[0] == 'k') && (n[1] == 'I' || n[1] == 'i') && (n[2] == 'T' || n[2] == 't') &&
           n[3] == '_';
}
bool EhResposta(std::string_view n)
{
    // Eight characters is the shortest possible name, "Kit_.tef", so prefix and ending cannot
    // overlap.
    return ComecaPorKit(n) && n.size() >= 8 && pdv::LowerCase(n.substr(n.size() - 4)) == ".tef";
}
bool EhTemporario(std::string_view n)
{
    return ComecaPorKit(n) && pdv::LowerCase(n).find(".tef.tmp", 4) != std::string::npos;
}

}  // namespace

// Replaces the list in memory with what the folder holds. Afterwards the identifier and its time
// are those of the last file in name order.
void TKitTEFAPIRespostas::CarregarRespostasDoDiretorioTrabalho()
{
    VerificarDiretorioTrabalho();
    Clear();
    // One listing: the responses, and the temporary files of a write cut
    // short by a crash ("Kit_*.tef.tmp*"; their target is whole), removed.
    // Each response is opened as a regular file only: a link, a FIFO or a
    // device planted under a response's name is left where it is and never
    // read.
    DIR* dir = ::opendir(fDiretorio.c_str());
    if (!dir) Erro("Diretorio " + fDiretorio + " não existe");
    const int pasta = ::dirfd(dir);
    std::vector<std::string> arquivos;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view n = e->d_name;
        // Some file systems report no type here; such entries go on to the name tests, and
        // LerBytes decides later whether they are regular files.
        if (e->d_type == DT_DIR) continue;
        // Tested first, and removed relative to the open folder. The descriptor belongs to dir and
        // is closed with it.
        if (EhTemporario(n)) ::unlinkat(pasta, e->d_name, 0);
        else if (EhResposta(n)) arquivos.emplace_back(n);
    }
    // readdir promises no order, while the order decides positions in the list and which
    // identifier remains.
    std::sort(arquivos.begin(), arquivos.end());
    try {
        for (const std::string& a : arquivos) {
            std::string bytes;
            try {
                bytes = TKitTEFArquivo::LerBytes(fDiretorio + a);
            } catch (const EKitTEFArquivoRecusado&) {
                // Only a refused file is skipped; a file that is missing or busy raises another
                // exception, which ends the load.
                continue;
            }
            auto r = fClasse();
            r->CarregarBytes(bytes);
            // Has to follow CarregarBytes, whose Clear empties the backup name.
            r->SetArqBackup(fDiretorio + a);
            fIdentificadorTransacao = r->DocumentoVinculado;
            fDataHoraIdentificador = r->DataHoraTransacaoLocal;
            fLista.push_back(std::move(r));
        }
    } catch (...) {
        ::closedir(dir);
        throw;
    }
    ::closedir(dir);
}

void TKitTEFAPIRespostas::AtualizarTransacaoComTerceiraPerna(const std::string& Rede, const std::string& NSU,
                                                            const std::string& CodigoFinalizacao)
{
    const int i = AcharTransacao(Rede, NSU, CodigoFinalizacao);
    if (i >= 0) AtualizarTransacaoComTerceiraPerna(fLista[size_t(i)].get());
}

void TKitTEFAPIRespostas::AtualizarTransacaoComTerceiraPerna(TKitTEFResp* ATEFResp)
{
    if (!ATEFResp) return;
    // Also writes the mark into the content as key 899-001, so the file rewritten next carries it.
    // Without a backup file the mark lives in memory only.
    ATEFResp->SetCNFEnviado(true);
    GravarRespostaTEF(ATEFResp);
}

}  // namespace pdv::tef
