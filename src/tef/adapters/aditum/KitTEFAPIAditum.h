#pragma once
// The TEF adapter of the Aditum payment service (model tefAditumAPI): a
// local HTTPS service beside the checkout that drives the PIN pad and the
// acquirer and answers JSON. Card and PIX payments, confirmations,
// reversals, cancellations, reprints and PIN-pad requests go to it.
//
// The service's certificate is always verified, against the CA file named
// in Pdv.ini ([TEF] ArquivoCAAditum) besides the system roots. The partner
// token goes in every request's Authorization header and nowhere else: it
// is never logged, shown or kept; Pdv.ini's [TEF] TokenAditum takes the
// place of DadosTerminal.CodEmpresa when set (the terminal rows fill that
// field with the company code).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tef/KitTEFAPI.h"
#include "tef/adapters/aditum/KitTEFRespAditum.h"

namespace pdv {
class HttpClient;
}

namespace pdv::tef {

class TKitTEFAPIClassAditum : public TKitTEFAPIClass {
public:
    explicit TKitTEFAPIClassAditum(TKitTEFAPI* AKitTEFAPI);
    ~TKitTEFAPIClassAditum() override;
    const char* NomeClasse() const override { return "TKitTEFAPIClassAditum"; }

    static constexpr const char* kEnderecoPadrao = "https://localhost:4090/v2/";

    // Settings file with [TEF] TokenAditum and ArquivoCAAditum; empty:
    // Pdv.ini beside the program.
    std::string ArquivoIni;
    // The pause between polls (tests run it at once).
    std::function<void(int ms)> Dormir;

    const std::vector<std::string>& AvailableBrands() const { return fAvailableBrands; }
    const std::string& MerchantSettings() const { return fMerchantSettings; }
    const std::string& HostApplicationVersion() const { return fHostApplicationVersion; }
    int32_t HTTPResultCode() const { return fHTTPResultCode; }
    const std::string& HTTPResponse() const { return fHTTPResponse; }
    const std::string& URL() const { return fURL; }

    void Inicializar() override;
    void DesInicializar() override;
    void Autenticar() override;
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
    void CarregarRespostasPendentes(TKitTEFAPIRespostas& ListaRespostas) override;
    void InterpretarDadosDaTransacao() override;

    void RecuperarTransacao(const std::string& NSU);
    void Deactivation();
    bool Status(bool TentarIncializar);

    void ExibirMensagemPinPad(const std::string& MsgPinPad) override;
    std::string ObterDadoPinPad(TKitTEFAPIDadoPinPad TipoDado, int32_t TimeOut, int16_t MinLen, int16_t MaxLen) override;
    int32_t MenuPinPad(const std::string& Titulo, const std::vector<std::string>& Opcoes, int32_t TimeOut) override;
    uint8_t VerificarPresencaPinPad() override;
    std::string VersaoAPI() override { return fHostApplicationVersion; }

    // The service's percent-encoding of a URL's bytes: controls, blank,
    // bytes from 127 up and " % < > [ \ ] ^ ` { | } as %XX.
    static std::string CodificarURL(std::string_view bytes);
    // The PIN-pad text: "|" breaks the line, at most two lines of 16
    // columns, each padded with blanks.
    static std::string TextoPinPad(const std::string& MsgPinPad);
    // The operator's text of a "status" of the service (empty when unknown).
    static std::string TraduzirStatus(const std::string& status);
    static std::optional<std::string> TipoDadoToMessageType(TKitTEFAPIDadoPinPad TipoDado);

private:
    void LimparHTTP();
    // Consulta: an already encoded query ("?name=value").
    void TransmitirHttp(const std::string& Metodo, const std::string& Caminho, const std::string& Corpo = {},
                        const std::string& Consulta = {});
    void TransmitirHttpEAguardar(const std::string& Metodo, const std::string& Caminho, const std::string& Corpo = {});
    [[noreturn]] void TratarErroHttp();
    [[noreturn]] void Erro(const std::string& msg);
    void ExibirQRCode(const std::string& dados);
    // The NSU trimmed; letters and digits only (it goes into a path).
    std::string NSUSeguro(const std::string& NSU);
    void LerConfiguracao();

    std::unique_ptr<pdv::HttpClient> fHttp;
    std::vector<std::string> fAvailableBrands;
    std::string fMerchantSettings, fHostApplicationVersion;
    int32_t fHTTPResultCode = 0;
    std::string fHTTPResponse, fURL;
    std::string fToken, fArquivoCA;
    bool fOcultarResposta = false;
};

}  // namespace pdv::tef
