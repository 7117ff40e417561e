#pragma once
// The text-file TEF exchange ("Gerenciador Padrão" layout, version 2.5): the
// checkout writes a request file into the request folder through a complete
// temporary file and a rename, the acquirer's TEF manager answers with a
// status file and, for transactions, a response file in the response folder.
// Field files hold one field a line, "NNN-SSS = valor", sorted, in
// Windows-1252 (UTF-8 in memory).

#include <cstdint>
#include <functional>
#include <memory>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tef/api/KitTEFComum.h"

namespace pdv::tef {

struct TKitTEFCampo {
    std::string Nome;  // "NNN-SSS"
    std::string Valor;
};

// Owning list of fields, in insertion order.
class TKitTEFCampos {
public:
    static std::string NomeCampo(int Id, int Seq);
    // The field of that name, created when missing; its value is set unless
    // the value given is the marker "Nil".
    TKitTEFCampo& AdicionarCampo(int Id) { return AdicionarCampo(Id, 0, "Nil"); }
    TKitTEFCampo& AdicionarCampo(int Id, int Seq, std::string_view Valor);
    TKitTEFCampo* GetCampoIdSeq(int Id, int Seq);
    const TKitTEFCampo* GetCampoIdSeq(int Id, int Seq) const;
    void RemoverCampo(int Id, int Seq = 0);
    TKitTEFCampo& New();
    void Add(TKitTEFCampo c) { fItens.push_back(std::make_unique<TKitTEFCampo>(std::move(c))); }
    void Insert(int i, TKitTEFCampo c) { fItens.insert(fItens.begin() + i, std::make_unique<TKitTEFCampo>(std::move(c))); }
    int Count() const { return int(fItens.size()); }
    TKitTEFCampo& Items(int i) { return *fItens.at(size_t(i)); }
    const TKitTEFCampo& Items(int i) const { return *fItens.at(size_t(i)); }
    void Clear() { fItens.clear(); }

private:
    std::vector<std::unique_ptr<TKitTEFCampo>> fItens;
};

// The largest field file read from the manager's folder.
inline constexpr std::size_t kMaxArquivoTroca = 1 << 20;

// Throws EKitTEFErro when other users may write to `pasta` (the folder the
// manager answers in): anyone who can may plant an answer.
void VerificarPastaDeTroca(const std::string& pasta);

// One field file in memory.
class TKitTEFTXTArquivo {
public:
    TKitTEFCampos Campos;
    bool IgnorarVazios = true;

    // The field, created empty when missing.
    TKitTEFCampo& GetCampoIdSeq(int Id, int Seq);
    // The value of a field, or empty (nothing created).
    std::string Valor(int Id, int Seq) const;
    void SetValor(int Id, int Seq, std::string_view v) { GetCampoIdSeq(Id, Seq).Valor = std::string(v); }

    // A regular file of at most kMaxArquivoTroca bytes, never through a link
    // nor blocking. Throws EKitTEFArquivo "Arquivo %s não existe" / "Linha
    // inválida para Arquivo TEF" / a refused or unreadable file.
    void LerArquivo(const std::string& NomeArquivo);
    // The lines of a file's bytes (Windows-1252), as LerArquivo takes them.
    void LerBytes(std::string_view bytes);
    void LerLinhas(std::vector<std::string> Linhas);
    // The sorted lines "NNN-SSS = valor".
    std::vector<std::string> Linhas() const;
    // Replaces the file, mode 0600, data flushed to disk before returning.
    void SalvarArquivo(const std::string& NomeArquivo) const;
    void Clear()
    {
        Campos.Clear();
        Repetidos.clear();
    }
    // The lines read ("NNN-SSS = valor") of a field the file gives again
    // with another value: Campos keeps the last one, and the answer's reader
    // sees them all.
    std::vector<std::string> Repetidos;
};

class TKitTEFTXTConfig {
public:
    TKitTEFTXTConfig() { Clear(); }
    void Clear();
    // All settings except NivelLog.
    void Assign(const TKitTEFTXTConfig& s);

    const std::string& DirReq() const { return fDirReq; }
    void SetDirReq(std::string_view v) { SetDir(fDirReq, v, "DirReq"); }
    const std::string& DirResp() const { return fDirResp; }
    void SetDirResp(std::string_view v) { SetDir(fDirResp, v, "DirResp"); }
    const std::string& ArqReq() const { return fArqReq; }
    void SetArqReq(std::string_view v) { fArqReq = SoNome(v); }
    const std::string& ArqTemp() const { return fArqTemp; }
    void SetArqTemp(std::string_view v) { fArqTemp = SoNome(v); }
    const std::string& ArqSts() const { return fArqSts; }
    void SetArqSts(std::string_view v) { fArqSts = SoNome(v); }
    const std::string& ArqResp() const { return fArqResp; }
    void SetArqResp(std::string_view v) { fArqResp = SoNome(v); }
    int TempoLimiteEsperaStatus() const { return fTempoLimiteEsperaStatus; }
    // Kept within 1,000 and 60,000 ms.
    void SetTempoLimiteEsperaStatus(int ms);
    int TempoEsperaLacoVerificacaoArquivo() const { return fTempoLaco; }
    void SetTempoEsperaLacoVerificacaoArquivo(int ms) { fTempoLaco = ms < 1 ? 1 : ms; }
    std::string ArqLog;
    uint8_t NivelLog = 2;

private:
    static std::string SoNome(std::string_view v);
    static void SetDir(std::string& alvo, std::string_view v, const char* nome);
    std::string fDirReq, fDirResp, fArqReq, fArqTemp, fArqSts, fArqResp;
    int fTempoLimiteEsperaStatus = 7000, fTempoLaco = 250;
};

// Base of the exchange: settings, the two field files, log and wait events.
class TKitTEFTXTClass {
public:
    using TQuandoGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;
    using TQuandoAguardarArquivo = std::function<void(const std::string& ArquivoAguardado, double SegundosParaTimeOut, bool& Interromper)>;

    TKitTEFTXTClass() = default;
    virtual ~TKitTEFTXTClass() = default;

    TKitTEFTXTConfig Config;
    TKitTEFTXTArquivo Req, Resp;
    std::string ArqReq() const { return Config.DirReq() + Config.ArqReq(); }
    std::string ArqTemp() const { return Config.DirReq() + Config.ArqTemp(); }
    std::string ArqSts() const { return Config.DirResp() + Config.ArqSts(); }
    std::string ArqResp() const { return Config.DirResp() + Config.ArqResp(); }
    uint8_t NivelLog() const { return Config.NivelLog; }

    TQuandoGravarLog QuandoGravarLog;
    TQuandoAguardarArquivo QuandoAguardarArquivo;
    // The clock (milliseconds, monotonic) and the pause of the waiting loops;
    // the tests put a clock of their own here.
    std::function<int64_t()> RelogioMs;
    std::function<void(int ms)> Dormir;

    [[noreturn]] virtual void DoException(const std::string& AErrorMsg);
    virtual std::string ModeloTEF() const { return "Nenhum"; }
    virtual std::string VersaoTEF() const { return "0"; }

    void GravarLog(const std::string& linha);

protected:
    int64_t Agora() const;
    void Pausa(int ms) const;
};

enum class TKitTEFTXTStatus { tefstLivre, tefstEnviandoRequisicao, tefstAguardandoSts, tefstAguardandoResp };
const char* NomeEnum(TKitTEFTXTStatus s);

class TKitTEFTXTBaseClass : public TKitTEFTXTClass {
public:
    TKitTEFTXTBaseClass() = default;

    TKitTEFTXTStatus Status() const { return fStatus; }
    int32_t ID() const { return fID; }

    std::function<void(TKitTEFTXTBaseClass&)> QuandoMudarStatus;
    std::function<void(const std::string& AHeader, int32_t& ID)> QuandoObterID;
    std::function<void(TKitTEFTXTArquivo& AReq)> AntesGravarRequisicao;

    virtual void ApagarArquivosDeComunicacao();
    // Refuses (EKitTEFErro) an exchange folder other users may write to.
    void VerificarPastas();
    virtual void ApagarArquivoStatus() { ApagarArquivo(ArqSts()); }
    virtual void ApagarArquivoResposta() { ApagarArquivo(ArqResp()); }
    virtual void LimparRequisicao() { Req.Clear(); }
    virtual void LimparResposta() { Resp.Clear(); }
    virtual void PrepararRequisicao(const std::string& AHeader);
    virtual void EnviarRequisicao(bool AguardaResposta = true);
    virtual void GravarRequisicao();
    virtual bool AguardarStatus();
    virtual bool AguardarResposta();
    virtual void LerArquivoResposta(const std::string& AArq);
    virtual bool VerificarRespostaValida();

protected:
    void SetStatus(TKitTEFTXTStatus s);
    void ApagarArquivo(const std::string& nome);
    int32_t ProximoID(const std::string& AHeader);
    void LogArquivo(const std::string& nome, const std::vector<std::string>& linhas);

private:
    TKitTEFTXTStatus fStatus = TKitTEFTXTStatus::tefstLivre;
    int32_t fID = 0;
    int32_t fContador = -1;
};

}  // namespace pdv::tef
