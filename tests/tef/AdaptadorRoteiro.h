/*
 * Plays a payment provider inside the test process. Each operation moves the next answer of a
 * queue into fAtual; interpreting the transaction then writes that answer as numbered lines into
 * the last response, turns the lines into properties and drops the answer. Confirming or resolving
 * a transaction only adds a CNF or EST line to the journal. The component at the end creates this
 * adapter and installs handlers that need no operator, so a test just has to fill the queue.
 */
#pragma once
// A scripted TEF adapter for the tests and the benchmark: it plays the
// provider from a queue of answers the test writes and keeps a journal of
// what reached the "provider" (confirmations, reversals, cancellations). The
// journal can also go to a file, one flushed line per message, so that a
// process killed half-way leaves the provider's side of the story behind.
//
// Its answer lines (identification 0xx, as the text-file TEF managers number
// them): 009-000 status ("0" approved), 010-000 network, 012-000 NSU,
// 027-000 finalisation code, 003-000 amount in cents, 740-000 card number,
// 741-000 card expiry, 029-001.. receipt lines, 899-105 "True" when the
// transaction must be confirmed.

#include <fcntl.h>
#include <unistd.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tef/KitTEFAPI.h"

namespace pdv::tef::teste {

class TRespostaRoteiro : public TKitTEFResp {
public:
    // Only sequence 0 of the numbered fields is taken here; a line such as 010-001 goes on to
    // ProcessarTipoInterno. Receipt lines are accepted with any sequence and are appended in the
    // order of the content.
    void ConteudoToProperty() override
    {
        for (int i = 0; i < Conteudo().Count(); ++i) {
            TKitTEFLinha& l = Conteudo().Linha(i);
            const std::string v = l.Informacao().AsString();
            if (l.Identificacao() == 9 && l.Sequencia() == 0) Sucesso = v == "0";
            else if (l.Identificacao() == 10 && l.Sequencia() == 0) Rede = v;
            else if (l.Identificacao() == 12 && l.Sequencia() == 0) NSU = v;
            else if (l.Identificacao() == 27 && l.Sequencia() == 0) Finalizacao = v;
            else if (l.Identificacao() == 3 && l.Sequencia() == 0) ValorTotal = l.Informacao().AsFloat();
            else if (l.Identificacao() == 740 && l.Sequencia() == 0) SetPAN(v);
            else if (l.Identificacao() == 29) ImagemComprovante1aVia.push_back(v);
            else ProcessarTipoInterno(l);
        }
    }
    // These keys must match the lines that InterpretarDadosDaTransacao writes for the card, 740
    // and 741 with sequence 0.
    std::vector<TKitTEFChaveCartao> ChavesDadosCartao() const override
    {
        return {{"740-000", TKitTEFDadoCartao::NumeroCartao}, {"741-000", TKitTEFDadoCartao::Omitir}};
    }
};

// As it stands, an answer is approved and asks for confirmation. An empty nsu or finalizacao is
// filled in by Atender.
struct TRespostaProvedor {
    bool aprovada = true;
    bool confirmar = true;
    std::string rede = "REDE", nsu, finalizacao;
    std::string cartao = "4111111111111111";
    std::vector<std::string> comprovante = {"COMPROVANTE TEF", "VALOR APROVADO"};
    std::string textoOperador;
    bool lancar = false;  // the provider's dialogue raises
};

class TAdaptadorRoteiro : public TKitTEFAPIClass {
public:
    // Sets the factory for the response class, so that the lines written below are read back by
    // the mapping above.
    explicit TAdaptadorRoteiro(TKitTEFAPI* api) : TKitTEFAPIClass(api) { fpTEFRespClass = &CriarRespostaTEF<TRespostaRoteiro>; }
    const char* NomeClasse() const override { return "TAdaptadorRoteiro"; }

    // Consumed from the front, one answer per operation; once it is empty, operations get a
    // default answer, which is approved.
    std::deque<TRespostaProvedor> roteiro;
    std::vector<std::string> diario;
    std::string arquivoDiario;
    // Advances only when an answer has no NSU of its own, so a fixed NSU in the queue does not use
    // up a number.
    int proximoNSU = 1;
    // Called at named points ("antes_confirmar", "depois_confirmar"), so a
    // test can stop the process there.
    std::function<void(const char*)> ponto;

    bool EfetuarPagamento(Currency ValorPagto, TKitTEFModalidadePagamento, const TKitTEFTiposCartao&,
                          TKitTEFModalidadeFinanciamento, uint8_t, TDateTime, const std::string&) override
    {
        // Comes before Atender, so if the check throws, no answer has been taken from the queue.
        VerificarIdentificadorVendaInformado();
        return Atender(ValorPagto);
    }
    bool EfetuarAdministrativa(TKitTEFOperacao) override { return Atender(Currency()); }
    bool EfetuarAdministrativa(const std::string&) override { return Atender(Currency()); }
    bool CancelarTransacao(const std::string& NSU, const std::string&, TDateTime, Currency Valor, const std::string&,
                           const std::string& Rede) override
    {
        // Journaled before the answer is played, so the request is on record even when the answer
        // raises.
        Registrar("CNC|" + Rede + "|" + NSU);
        return Atender(Valor);
    }
    // Uses up the answer left by Atender. A second call without a new operation only leaves a
    // cleared response.
    void InterpretarDadosDaTransacao() override
    {
        TKitTEFResp& r = KitTEFAPI().UltimaRespostaTEF();
        r.Clear();
        if (!fAtual) return;
        TKitTEFArquivo& c = r.Conteudo();
        // The mapping above treats anything but "0" as a refusal; "5" serves as such a value.
        c.GravaInformacao(9, 0, fAtual->aprovada ? "0" : "5");
        c.GravaInformacao(10, 0, fAtual->rede);
        c.GravaInformacao(12, 0, fAtual->nsu);
        c.GravaInformacao(27, 0, fAtual->finalizacao);
        TKitInformacao v;
        // Stored through SetAsFloat because the mapping reads it back with AsFloat.
        v.SetAsFloat(fValor);
        c.GravaInformacao(3, 0, v);
        // A refused answer carries no card, receipt or confirmation mark, even though confirmar is
        // true by default.
        if (fAtual->aprovada) {
            c.GravaInformacao(740, 0, fAtual->cartao);
            c.GravaInformacao(741, 0, "12/30");
            // Sequences start at 1: the default receipt becomes 029-001 "COMPROVANTE TEF" and
            // 029-002 "VALOR APROVADO".
            for (size_t i = 0; i < fAtual->comprovante.size(); ++i) c.GravaInformacao(29, int(i + 1), fAtual->comprovante[i]);
            if (fAtual->confirmar) c.GravaInformacao(899, 105, "True");
        }
        c.GravaInformacao(899, 102, KitTEFAPI().RespostasTEF().IdentificadorTransacao());
        // Has to follow the last GravaInformacao, since the properties are built from the lines
        // present at this moment.
        r.ConteudoToProperty();
        r.TextoEspecialOperador = fAtual->textoOperador;
        fAtual.reset();
    }
    // Writes for example CNF|REDE|1|F1| followed by the name of the status. A process stopped at
    // the first point leaves no line; at the second the line has already been recorded.
    void FinalizarTransacao(const std::string& Rede, const std::string& NSU, const std::string& Fin,
                            TKitTEFStatusTransacao s) override
    {
        if (ponto) ponto("antes_confirmar");
        Registrar(std::string(StatusDeSucesso(s) ? "CNF|" : "EST|") + Rede + "|" + NSU + "|" + Fin + "|" + NomeEnum(s));
        if (ponto) ponto("depois_confirmar");
    }
    // Takes the identification from the last response, as the call brings none, and writes the
    // same line format. It does not call ponto.
    void ResolverTransacaoPendente(TKitTEFStatusTransacao s) override
    {
        const TKitTEFResp& u = KitTEFAPI().UltimaRespostaTEF();
        Registrar(std::string(StatusDeSucesso(s) ? "CNF|" : "EST|") + u.Rede + "|" + u.NSU + "|" + u.Finalizacao + "|" +
                  NomeEnum(s));
    }

    // PIN-pad side: what was loaded and shown, and the answer to a capture.
    struct Imagem { std::string nome, dados; TKitTEFAPIImagemPinPad tipo; };
    std::vector<Imagem> imagens;
    std::vector<std::string> exibidas;
    std::string dadoPinPad = "4111111111111111";
    void CarregarImagemPinPad(const std::string& n, const std::string& d, TKitTEFAPIImagemPinPad t) override
    {
        imagens.push_back({n, d, t});
    }
    void ExibirImagemPinPad(const std::string& n) override { exibidas.push_back(n); }
    // Returns the prepared value whatever kind of data or lengths are asked for.
    std::string ObterDadoPinPad(TKitTEFAPIDadoPinPad, int32_t, int16_t, int16_t) override { return dadoPinPad; }

private:
    // Takes the next answer, completes it and keeps it for InterpretarDadosDaTransacao. A refusal
    // also returns true; it shows only in the status line of the response.
    bool Atender(Currency valor)
    {
        TRespostaProvedor r = roteiro.empty() ? TRespostaProvedor{} : roteiro.front();
        if (!roteiro.empty()) roteiro.pop_front();
        if (r.nsu.empty()) r.nsu = std::to_string(proximoNSU++);
        // Derived after the NSU is known: NSU 1 gives F1.
        if (r.finalizacao.empty()) r.finalizacao = "F" + r.nsu;
        fValor = valor;
        KitTEFAPI().QuandoExibirMensagem("Passe o cartão", TKitTEFAPITela::telaTodas, -1);
        // Kept before the throw, so after a failed dialogue the answer is still there to be
        // interpreted.
        fAtual = r;
        if (r.lancar) throw EKitTEFErro("Falha de comunicação com o provedor");
        return true;
    }
    // The line goes to memory first, so the journal in memory is complete even when the file
    // cannot be opened.
    void Registrar(const std::string& linha)
    {
        diario.push_back(linha);
        if (arquivoDiario.empty()) return;
        // Append mode adds to what an earlier process left. Opening, syncing and closing per line
        // means a kill after this method returns does not lose the line.
        const int fd = ::open(arquivoDiario.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
        if (fd < 0) return;
        const std::string l = linha + "\n";
        [[maybe_unused]] auto w = ::write(fd, l.data(), l.size());
        ::fsync(fd);
        ::close(fd);
    }

    // Holds a value only between Atender and the interpretation that follows.
    std::optional<TRespostaProvedor> fAtual;
    Currency fValor;
};

// The component with the scripted adapter under the model tefTXT.
class TKitTEFAPITeste : public TKitTEFAPI {
public:
    // Default handlers, so operations run without an operator: messages are ignored, a menu takes
    // its first item and a field question leaves its arguments unchanged. A test may replace them.
    TKitTEFAPITeste()
    {
        QuandoFinalizarOperacao = [](TKitTEFResp&) {};
        QuandoExibirMensagem = [](const std::string&, TKitTEFAPITela, int32_t) {};
        QuandoPerguntarMenu = [](const std::string&, const std::vector<std::string>&, int32_t& i) { i = 0; };
        QuandoPerguntarCampo = [](const TKitTEFAPIDefinicaoCampo&, std::string&, bool&, bool&) {};
    }
    // The cast is valid only while the active model is tefTXT, the one for which CriarAdaptador
    // makes this adapter.
    TAdaptadorRoteiro& Roteiro() { return static_cast<TAdaptadorRoteiro&>(TEF()); }

protected:
    std::unique_ptr<TKitTEFAPIClass> CriarAdaptador(TKitTEFAPITipo m) override
    {
        // Other models still get the adapter of the base class.
        if (m == TKitTEFAPITipo::tefTXT) return std::make_unique<TAdaptadorRoteiro>(this);
        return TKitTEFAPI::CriarAdaptador(m);
    }
};

}  // namespace pdv::tef::teste
