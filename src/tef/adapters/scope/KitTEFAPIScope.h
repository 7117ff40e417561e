/*
 * Connects the program's common TEF layer to one Scope binding object. The adapter class overrides
 * the operations of its base, and the binding it owns holds the connection, the session and the
 * state of the running collection, so sales, administrative functions and PIN pad calls all work
 * on that same state. The response class overrides how a result's content becomes properties, and
 * the free functions deal with operator answers and amounts without needing an adapter object.
 */
#pragma once
// The TEF adapter of the Scope client library (model tefScopeAPI): payments,
// administrative functions, cancellations and the PIN pad through one Scope
// binding. The library keeps one TEF session per sale; confirming or undoing
// closes that session as a whole.

#include <memory>
#include <string>
#include <vector>

#include "tef/KitTEFAPI.h"
#include "tef/adapters/scope/KitTEFScopeAPI.h"

namespace pdv::tef {

class TKitTEFRespScope : public TKitTEFResp {
public:
    void ConteudoToProperty() override;
    std::vector<TKitTEFChaveCartao> ChavesDadosCartao() const override;
};

// Field checks of an answer to a Scope collection request, apart from the
// dialog: the definition the operator is asked with, and whether an answer
// passes.
TKitTEFAPIDefinicaoCampo DefinicaoCampoScope(const std::string& Titulo, const TParam_Coleta_Ext& p,
                                             const std::string& Resposta);
bool RespostaCampoScopeValida(const TKitTEFAPIDefinicaoCampo& def, const TParam_Coleta_Ext& p,
                              const std::string& Resposta);
// Whole cents for the library: the amount times 100, truncated.
std::string CentavosScope(Currency Valor);

class TKitTEFAPIClassScope : public TKitTEFAPIClass {
public:
    explicit TKitTEFAPIClassScope(TKitTEFAPI* AKitTEFAPI);
    const char* NomeClasse() const override { return "TKitTEFAPIClassScope"; }

    // Lends the owned binding without passing ownership; the reference is good only while this
    // adapter lives.
    TKitTEFScopeAPI& TEFScopeAPI() const { return *fTEFScopeAPI; }
    const std::string& DiretorioTrabalho() const { return fDiretorioTrabalho; }
    void SetDiretorioTrabalho(const std::string& Value);

    void InterpretarDadosDaTransacao() override;
    void Inicializar() override;
    void DesInicializar() override;
    bool EfetuarPagamento(Currency ValorPagto, TKitTEFModalidadePagamento Modalidade, const TKitTEFTiposCartao& CartoesAceitos,
                          TKitTEFModalidadeFinanciamento Financiamento, uint8_t Parcelas, TDateTime DataPreDatado,
                          const std::string& DadosAdicionais) override;
    bool EfetuarAdministrativa(TKitTEFOperacao OperacaoAdm) override;
    bool EfetuarAdministrativa(const std::string& CodOperacaoAdm) override;
    bool CancelarTransacao(const std::string& NSU, const std::string& CodigoAutorizacaoTransacao, TDateTime DataHoraTransacao,
                           Currency Valor, const std::string& CodigoFinalizacao, const std::string& Rede) override;
    void FinalizarTransacao(const std::string& Rede, const std::string& NSU, const std::string& CodigoFinalizacao,
                            TKitTEFStatusTransacao AStatus) override;
    void ResolverTransacaoPendente(TKitTEFStatusTransacao AStatus) override;
    void AbortarTransacaoEmAndamento() override;
    // Reads the binding's own record of how the session left by an earlier run ended, so no second
    // copy has to be kept in step here.
    TKitTEFPendenteNaBiblioteca PendenteResolvidaNaInicializacao() const override
    {
        return fTEFScopeAPI->SessaoAnteriorAoIniciar();
    }

    void ExibirMensagemPinPad(const std::string& MsgPinPad) override;
    std::string ObterDadoPinPad(TKitTEFAPIDadoPinPad TipoDado, int32_t TimeOut, int16_t MinLen, int16_t MaxLen) override;
    int32_t MenuPinPad(const std::string& Titulo, const std::vector<std::string>& Opcoes, int32_t TimeOut) override;
    uint8_t VerificarPresencaPinPad() override;
    void ObterListaImagensPinPad(std::vector<std::string>& ALista) override;
    void ObterDimensoesVisorPinPad(uint16_t& Width, uint16_t& Height) override;
    void ExibirImagemPinPad(const std::string& NomeImagem) override;
    void ApagarImagemPinPad(const std::string& NomeImagem) override;
    void CarregarImagemPinPad(const std::string& NomeImagem, const std::string& AStream,
                              TKitTEFAPIImagemPinPad TipoImagem) override;
    std::string VersaoAPI() override;

private:
    // Takes the same arguments as the binding's OnPerguntaCampo event. There an Acao of 0 sends
    // Resposta on, 1 means back and 2 cancels.
    void PerguntarCampo(const std::string& TituloCampo, const TParam_Coleta_Ext& p, std::string& Resposta, uint8_t& Acao);
    // The binding's OnExibeQRCode event also arrives with an empty text, when the collection loop
    // ends after a code was shown.
    void ExibirQRCode(const std::string& Dados);
    int32_t IniciarOperacaoScope(TKitTEFScopeOperacao Operacao, const std::string& Param1, const std::string& Param2,
                                 const std::string& Param3);
    bool ExecutarOperacaoAdministrativa(TKitTEFScopeOperacao Operacao, const std::string& Param1,
                                        const std::string& Param2, const std::string& Param3);
    TKitTEFOperacao MenuAdministrativo();
    bool TestarComunicacaoScope();
    bool ExibirVersao();
    void Resposta(const std::string& codigo, const std::string& valor);

    // Sole owner of the binding. Its destructor shuts the library down if it is still initialized,
    // so destroying the adapter also closes an open session, the connection and the PIN pad.
    std::unique_ptr<TKitTEFScopeAPI> fTEFScopeAPI;
    std::string fDiretorioTrabalho;
};

}  // namespace pdv::tef
