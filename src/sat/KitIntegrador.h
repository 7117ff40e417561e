#pragma once
// The system's side of the MF-e integrator: a program on the checkout machine
// that takes request files from an input folder and writes its answers into
// an output folder (the MF-e and its payment validator, VFP-e, live behind
// it). A request is a small XML document naming a component, a method and
// its parameters; the answer is matched by the request's session number.
//
// The exchange blocks the calling thread until the answer arrives or the
// time-out (never under 25 s) runs out, polling the output folder every
// 100 ms. A folder that other users of the machine (or of its group) may
// write is refused: a file planted there would be read as the device's
// answer. Only regular files of at most 1 MiB are read as answers, never
// through a link.

#include <cstdint>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "dfe/KitDFe.h"
#include "dfe/pcnGerador.h"
#include "platform/kit/KitDateTime.h"

namespace pdv::sat {

class EIntegradorException : public std::runtime_error {
public:
    explicit EIntegradorException(const std::string& m) : std::runtime_error(m) {}
};
class EComandoIntegradorException : public std::runtime_error {
public:
    explicit EComandoIntegradorException(const std::string& m) : std::runtime_error(m) {}
};

// Header of an integrator answer.
class TIntegradorResposta {
public:
    int Identificador = 0;
    std::string Codigo, Valor;
    void Clear() { *this = TIntegradorResposta(); }
    void LerResposta(const std::string& texto);
};

// Builders of the request document (one line, no declaration).
class TMetodo {
public:
    explicit TMetodo(pdv::dfe::TGerador& g) : G(g) {}
    bool AdicionarParametros = true;
    void GerarMetodo(int identificador, const std::string& componente, const std::string& metodo);
    void FinalizarMetodo();

private:
    pdv::dfe::TGerador& G;
};

class TParametro {
public:
    explicit TParametro(pdv::dfe::TGerador& g) : G(g) {}
    // A value holding "<![CDATA[" is written unchanged when `filtrar` is off.
    void GerarParametro(const std::string& nome, const pdv::dfe::TKitValor& valor, bool filtrar,
                        pdv::dfe::TKitTipoCampo tipo = pdv::dfe::tcStr);

private:
    pdv::dfe::TGerador& G;
};

class TConstrutor {
public:
    explicit TConstrutor(pdv::dfe::TGerador& g) : G(g) {}
    void GerarConstructor(const std::string& nome, const std::string& valor);

private:
    pdv::dfe::TGerador& G;
};

class TKitIntegrador;

// The folder exchange of one request.
class TComandoIntegrador {
public:
    explicit TComandoIntegrador(TKitIntegrador& owner);

    int Timeout = 30;  // seconds; 25 or less waits 25
    std::string Erro;
    bool ErroTimeout = false;
    // Bytes of this exchange's answer when it was larger than any answer of
    // the integrator (1 MiB) and so not read; 0 otherwise.
    long long TamanhoRespostaRecusada = 0;
    std::string Resposta;
    TIntegradorResposta IntegradorResposta;
    std::string PastaBackup;  // empty: no copies

    const std::string& PastaInput() const { return FPastaInput; }
    const std::string& PastaOutput() const { return FPastaOutput; }
    void SetPastaInput(const std::string& v);
    void SetPastaOutput(const std::string& v);

    // The clock, and a pause of the caller's own: tests make time pass
    // without waiting. With no Dormir the exchange sleeps for real and waits
    // on the output folder itself (woken when an answer lands there).
    std::function<pdv::TDateTime()> Agora;
    std::function<void(int ms)> Dormir;

    void Clear();
    std::string EnviaComando(int numeroSessao, const std::string& Nome, const std::string& Comando,
                             int TimeOutComando = 0);
    // The result of an answer document: its "retorno", else its "Resposta";
    // an "Erro" group goes to Erro; with neither, the whole text.
    std::string ExtrairRetorno(const std::string& resposta);
    // The session number an answer document carries (0 when none).
    static int SessaoDaResposta(const std::string& texto);

private:
    std::string CriarArquivoComando(const std::string& base, const std::string& comando);
    // One look at the output folder. With `prontos` and `vistos` (a watch
    // runs) the names the watch saw written whole, and those already given
    // their moment in this exchange, are read without waiting.
    std::string AguardaArqResposta(int numeroSessao, const std::set<std::string>* prontos = nullptr,
                                   std::set<std::string>* vistos = nullptr);
    void Pausa(int ms);
    class VigiaPasta;
    void GravarBackup(const std::string& arquivo, const std::string& texto);
    void VerificarPasta(const std::string& pasta) const;

    TKitIntegrador& FOwner;
    std::string FPastaInput, FPastaOutput;
    pdv::TDateTime FPrazo = 0;  // deadline of the exchange running
};

class TEnviarPagamento;
class TRespostaPagamento;
class TStatusPagamento;
class TRespostaStatusPagamento;
class TVerificarStatusValidador;
class TRespostaVerificarStatusValidador;
class TRespostaFiscal;
class TRetornoRespostaFiscal;

class TKitIntegrador : public pdv::dfe::TKitIntegrador {
public:
    TKitIntegrador();
    ~TKitIntegrador() override;

    std::string ArqLOG;
    std::function<void(const std::string& linha, bool& tratado)> OnGravarLog;
    std::function<void(int& numeroSessao)> OnGetNumeroSessao;
    std::string NomeComponente;
    std::string NomeMetodo;

    TComandoIntegrador& ComandoIntegrador() { return FComando; }
    const std::string& PastaInput() const { return FComando.PastaInput(); }
    const std::string& PastaOutput() const { return FComando.PastaOutput(); }
    void SetPastaInput(const std::string& v) { FComando.SetPastaInput(v); }
    void SetPastaOutput(const std::string& v) { FComando.SetPastaOutput(v); }
    std::string& PastaBackup() { return FComando.PastaBackup; }
    int& Timeout() { return FComando.Timeout; }
    bool ErroTimeout() const { return FComando.ErroTimeout; }
    const std::string& ErroResposta() const { return FComando.Erro; }
    const std::string& UltimaResposta() const { return FComando.Resposta; }
    int NumeroSessao() const { return FNumeroSessao; }

    // "nome=valor" entries in order.
    const std::vector<std::string>& Parametros() const { return FParametros; }
    // Sets, replaces in place, or (empty value) removes a parameter.
    void SetParametro(const std::string& nome, const std::string& valor) override;
    std::string Parametro(const std::string& nome) const;

    void Clear() override;
    void SetNomeMetodo(const std::string& metodo, bool homologacao) override;
    void SetNomeComponente(const std::string& nome) override { NomeComponente = nome; }
    int GerarNumeroSessao();
    std::string Enviar(bool AdicionarNumeroSessao);
    void Enviar(bool AdicionarNumeroSessao, std::string& saida) override { saida = Enviar(AdicionarNumeroSessao); }
    const std::vector<std::string>& Respostas() const override { return FRespostas; }
    std::string ConsultarNumeroSessaoIntegrador(int numero);

    // VFP-e payment messages; the caller owns the answer.
    TRespostaPagamento* EnviarPagamento(TEnviarPagamento& pagamento);
    TRespostaStatusPagamento* EnviarStatusPagamento(TStatusPagamento& status);
    TRespostaVerificarStatusValidador* VerificarStatusValidador(TVerificarStatusValidador& v);
    TRetornoRespostaFiscal* RespostaFiscal(TRespostaFiscal& r);

    // Secrets masked before the line goes anywhere.
    void DoLog(const std::string& linha);

    // The request document of the prepared call (for logging and tests).
    std::string GerarComando();

private:
    template <class R, class Q>
    R* EnviarMensagem(Q& pedido, const char* metodo);

    pdv::dfe::TGerador FGerador;
    TComandoIntegrador FComando;
    TMetodo FMetodo;
    TParametro FParametro;
    int FNumeroSessao = 0;
    std::vector<std::string> FParametros;
    std::vector<std::string> FRespostas;
};

// Removes line breaks, doubled blanks and the blanks between tags: the XML
// values of the integrator's requests travel on one line.
std::string LimparXml(const std::string& xml);

}  // namespace pdv::sat
