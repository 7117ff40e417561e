#pragma once
// The TEF adapter of Stone's AutoTEF service (model tefStoneAutoTEF): a
// program on the checkout machine that drives the Stone PIN pad and answers
// HTTP requests with JSON. Card payments, PIX charges, cancellations and
// PIN-pad requests go to it; its answers are stored already confirmed (the
// service confirms by itself, nothing is sent afterwards).
//
// The service is reached over plain http only on this machine (a loopback
// address); any other address must be https, with its certificate verified.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "tef/KitTEFAPI.h"
#include "tef/adapters/stone/KitTEFRespStoneAutoTEF.h"

namespace pdv {
class HttpClient;
}

namespace pdv::tef {

class TKitTEFAPIClassStoneAutoTEF : public TKitTEFAPIClass {
public:
    explicit TKitTEFAPIClassStoneAutoTEF(TKitTEFAPI* AKitTEFAPI);
    ~TKitTEFAPIClassStoneAutoTEF() override;
    const char* NomeClasse() const override { return "TKitTEFAPIClassStoneAutoTEF"; }

    static constexpr const char* kEnderecoPadrao = "http://127.0.0.1:8000/";

    int32_t TimeOut = 90000;
    int32_t ExpiracaoPIX = 600;
    TDateTime Started() const { return fStarted; }
    bool hasBankStone() const { return fHasBankStone; }
    bool hasPixKey() const { return fHasPixKey; }
    int32_t HTTPResultCode() const { return fHTTPResultCode; }
    const std::string& HTTPResponse() const { return fHTTPResponse; }
    std::string NomeParceiro() const;

    // The PIX wait's pauses and clock (tests run them at once).
    std::function<void(int ms)> Dormir;
    std::function<int64_t()> RelogioMs;
    // Extra trusted roots for an https service address.
    std::string ArquivoCA;

    void Autenticar() override;
    bool EfetuarPagamento(Currency ValorPagto, TKitTEFModalidadePagamento Modalidade, const TKitTEFTiposCartao& CartoesAceitos,
                          TKitTEFModalidadeFinanciamento Financiamento, uint8_t Parcelas, TDateTime DataPreDatado,
                          const std::string& DadosAdicionais) override;
    bool EfetuarAdministrativa(TKitTEFOperacao OperacaoAdm) override;
    bool EfetuarAdministrativa(const std::string& CodOperacaoAdm) override;
    bool CancelarTransacao(const std::string& NSU, const std::string& CodigoAutorizacaoTransacao, TDateTime DataHoraTransacao,
                           Currency Valor, const std::string& CodigoFinalizacao, const std::string& Rede) override;
    void InterpretarDadosDaTransacao() override;
    void FinalizarTransacao(const std::string&, const std::string&, const std::string&, TKitTEFStatusTransacao) override {}
    void ResolverTransacaoPendente(TKitTEFStatusTransacao) override {}
    void AbortarTransacaoEmAndamento() override {}

    void ExibirMensagemPinPad(const std::string& MsgPinPad) override;
    std::string ObterDadoPinPad(TKitTEFAPIDadoPinPad TipoDado, int32_t TimeOut, int16_t MinLen, int16_t MaxLen) override;
    int32_t MenuPinPad(const std::string& Titulo, const std::vector<std::string>& Opcoes, int32_t TimeOut) override;
    uint8_t VerificarPresencaPinPad() override;

    void EnviarPix(double AValor, int32_t ExpiraEm);
    void ConsultarStatusPIX(const std::string& AtransactionId);
    void CancelarPIX(const std::string& AtransactionId, double AValor);
    bool AguardarPagamentoPIX(const std::string& JSonPIX);

    // The two lines of at most 16 characters a PIN-pad message becomes.
    static std::pair<std::string, std::string> LinhasPinPad(const std::string& MsgPinPad);
    // "accountType" and "installment" of a card payment.
    static nlohmann::json CorpoPagamento(const std::string& DadosAdicionais, double AValor,
                                         const TKitTEFTiposCartao& CartoesAceitos,
                                         TKitTEFModalidadeFinanciamento Financiamento, uint8_t Parcelas);

private:
    void LimparHttp();
    void TransmitirHttp(const std::string& Metodo, const std::string& Caminho, const std::string& Corpo = {});
    [[noreturn]] void TratarErroHttp();
    void Erro(const std::string& msg);

    std::unique_ptr<pdv::HttpClient> fHttp;
    TDateTime fStarted = 0;
    bool fHasBankStone = false, fHasPixKey = false;
    int32_t fHTTPResultCode = 0;
    std::string fHTTPResponse;
    // A PIX charge that ended unpaid: its answer is no approval.
    bool fPixNaoPago = false;
    int32_t fExpiraEm = 600;
};

}  // namespace pdv::tef
