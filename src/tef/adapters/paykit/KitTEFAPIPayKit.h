#pragma once
// The TEF adapter of the PayKit driver (model tefEquals): card and QR
// payments, confirmation, undo and cancellation by the driver's control
// number, the pending transactions the driver announces, the administrative
// functions and the PIN pad.

#include <string>
#include <vector>

#include "tef/KitTEFAPI.h"
#include "platform/kit/KitStr.h"
#include "tef/adapters/paykit/KitTEFPayKitAPI.h"

namespace pdv::tef {

class TKitTEFRespPayKit : public TKitTEFResp {
public:
    void ConteudoToProperty() override;
};

// The driver's transaction log and receipt as a response file may keep
// them: card number as its first six and last four digits, no expiry.
std::string MascararLogPayKit(const std::string& json);
std::string MascararComprovantePayKit(const std::string& texto);
// An answer rebuilt over a capture mask ("@" takes the next character).
std::string AplicarMascaraPayKit(const std::string& mascara, const std::string& resposta);

class TKitTEFAPIClassPayKit : public TKitTEFAPIClass {
public:
    explicit TKitTEFAPIClassPayKit(TKitTEFAPI* AKitTEFAPI);
    ~TKitTEFAPIClassPayKit() override;
    const char* NomeClasse() const override { return "TKitTEFAPIClassPayKit"; }
    TKitTEFPayKitAPI& TEFPayKitAPI() const { return TKitTEFPayKitAPIInstancia(); }

    bool PermiteAlteracao = false;
    int32_t TempoMsgPinPad = 5000;
    // Settings file whose [TEF] URLCertificado is the acquirer's certificate
    // service; empty: Pdv.ini beside the program.
    std::string ArquivoIni;
    Currency ValorParcela, ValorTaxaServico;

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
    void AbortarTransacaoEmAndamento() override { TEFPayKitAPI().AbortarTransacao(); }
    void FinalizarVenda() override { TEFPayKitAPI().FinalizarTransacao(); }

    void ExibirMensagemPinPad(const std::string& MsgPinPad) override;
    std::string ObterDadoPinPad(TKitTEFAPIDadoPinPad TipoDado, int32_t TimeOut, int16_t MinLen, int16_t MaxLen) override;
    uint8_t VerificarPresencaPinPad() override;
    void ObterListaImagensPinPad(std::vector<std::string>& ALista) override;
    void ExibirImagemPinPad(const std::string&) override {}
    void ApagarImagemPinPad(const std::string& NomeImagem) override { TEFPayKitAPI().ApagaImagemPinPadPayKit(NomeImagem); }
    void CarregarImagemPinPad(const std::string& NomeImagem, const std::string& AStream,
                              TKitTEFAPIImagemPinPad TipoImagem) override;
    std::string VersaoAPI() override { return pdv::Trim(TEFPayKitAPI().VersaoDPOS()); }

private:
    void Ligar();
    int EstadoTransacao(const std::string& CodigoFinalizacao);
};

}  // namespace pdv::tef
