/*
 * Gives the TEF component its operations on top of a TKitTEFPGWebAPI object that the adapter owns.
 * The overrides of TKitTEFAPIClass are the entry points for payments, administrative operations,
 * cancellation and PIN-pad use. A pending transaction has its own path: a private handler receives
 * its keys together with a status it may change, and five strings have room for the same keys.
 */
#pragma once
// The TEF adapter of the PayGo Web library (model tefApiPayGoWeb): the
// component's operations as PayGo Web operations with numbered parameters,
// the binding's events forwarded to the component's operator events.

#include <memory>
#include <string>

#include "tef/KitTEFAPI.h"
#include "tef/adapters/paygoweb/KitTEFPGWebAPI.h"

namespace pdv::tef {

// The kept response of the transaction the library reports pending (by its
// request number, NSU and, when given, network); -1 when none is kept.
int AcharRespostaDaPendente(TKitTEFAPIRespostas& Respostas, const std::string& ReqNum, const std::string& ExtRef,
                            const std::string& AuthSyst);

class TKitTEFAPIClassPayGoWeb : public TKitTEFAPIClass {
public:
    // The constructor is explicit, so a component pointer does not turn into an adapter by an
    // implicit conversion.
    explicit TKitTEFAPIClassPayGoWeb(TKitTEFAPI* AKitTEFAPI);
    const char* NomeClasse() const override { return "TKitTEFAPIClassPayGoWeb"; }

    // Hands out the owned binding by reference. The reference is valid for as long as this adapter
    // lives, and callers must not delete the object.
    TKitTEFPGWebAPI& TEFPayGoAPI() const { return *fTEFPayGoAPI; }
    const std::string& DiretorioTrabalho() const { return fDiretorioTrabalho; }
    void SetDiretorioTrabalho(const std::string& v);
    // The operation codes are public and can be changed; these are the defaults for sale,
    // administrative operation and cancellation.
    uint8_t OperacaoVenda = pgw::PWOPER_SALE;
    uint8_t OperacaoAdministrativa = pgw::PWOPER_ADMIN;
    uint8_t OperacaoCancelamento = pgw::PWOPER_SALEVOID;
    std::string Autorizador;

    void Inicializar() override;
    void DesInicializar() override;
    void IniciarOperacao(TKitTEFAPIMetodo Metodo) override;
    void InterpretarDadosDaTransacao() override;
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

    void ExibirMensagemPinPad(const std::string& MsgPinPad) override;
    std::string ObterDadoPinPad(TKitTEFAPIDadoPinPad TipoDado, int32_t TimeOut, int16_t MinLen, int16_t MaxLen) override;
    int32_t MenuPinPad(const std::string& Titulo, const std::vector<std::string>& Opcoes, int32_t TimeOut) override;
    uint8_t VerificarPresencaPinPad() override;
    void ObterListaImagensPinPad(std::vector<std::string>& ALista) override;
    void ExibirImagemPinPad(const std::string& NomeImagem) override;
    void ApagarImagemPinPad(const std::string& NomeImagem) override;
    void CarregarImagemPinPad(const std::string& NomeImagem, const std::string& AStream,
                              TKitTEFAPIImagemPinPad TipoImagem) override;
    std::string VersaoAPI() override;

    // The definition the component's field question receives.
    static TKitTEFAPIDefinicaoCampo DefinicaoCampoAPI(const TKitTEFPGWebAPIDefinicaoCampo& d);
    // An amount typed as 12.34 reaches the library as 1234.
    static std::string AjustarRespostaValor(std::string Resposta);

private:
    // Takes its arguments in the order in which the binding's TratarTransacaoPendente passes them
    // to OnAvaliarTransacaoPendente. There Status arrives preset to a confirmation, and the value
    // left in it decides what is sent to the library: 0 sends nothing.
    void QuandoAvaliarTransacaoPendenteAPI(uint32_t& Status, const std::string& pszReqNum, const std::string& pszLocRef,
                                           const std::string& pszExtRef, const std::string& pszVirtMerch,
                                           const std::string& pszAuthSyst);
    void LimparDadosTransacaoPendente();

    // Sole owner of the binding, which is destroyed together with the adapter.
    std::unique_ptr<TKitTEFPGWebAPI> fTEFPayGoAPI;
    std::string fDiretorioTrabalho;
    // The same five keys, in the same order, that the binding's FinalizarTransacao takes after the
    // status. They identify one transaction together, so they should be set and cleared together.
    std::string fpszReqNum, fpszLocRef, fpszExtRef, fpszVirtMerch, fpszAuthSyst;
};

}  // namespace pdv::tef
