#pragma once
// The TEF adapter of the DirectPin terminal (model tefDirectPin): card and
// PIX payments and reversals on the serial terminal. The terminal needs no
// confirmation: an answered payment counts as confirmed.

#include <memory>
#include <string>

#include "tef/KitTEFAPI.h"
#include "tef/adapters/directpin/KitTEFDirectPinAPI.h"

namespace pdv::tef {

class TKitTEFAPIDirectPin : public TKitTEFAPIClass {
public:
    explicit TKitTEFAPIDirectPin(TKitTEFAPI* AKitTEFAPI);
    const char* NomeClasse() const override { return "TKitTEFAPIDirectPin"; }

    int TimeOut = 90000;
    // Settings file whose [TEF] PortaDirectPin names the terminal's port
    // (the terminal rows give the PIN pad only "AUTO"); empty: Pdv.ini
    // beside the program. Without it the PIN pad port is used.
    std::string ArquivoIni;
    TDPAPI& DPAPI() { return *fDPAPI; }
    const std::string& UltimaResposta() const { return fUltimaResposta; }

    // The transaction request of a payment (tested on its own).
    static std::string RequisicaoPagamento(Currency ValorPagto, TKitTEFModalidadePagamento Modalidade,
                                           const TKitTEFTiposCartao& CartoesAceitos,
                                           TKitTEFModalidadeFinanciamento Financiamento, uint8_t Parcelas,
                                           const std::string& DadosAdicionais);

    void Inicializar() override;
    void DesInicializar() override;
    bool EfetuarPagamento(Currency ValorPagto, TKitTEFModalidadePagamento Modalidade, const TKitTEFTiposCartao& CartoesAceitos,
                          TKitTEFModalidadeFinanciamento Financiamento, uint8_t Parcelas, TDateTime DataPreDatado,
                          const std::string& DadosAdicionais) override;
    bool CancelarTransacao(const std::string& NSU, const std::string& CodigoAutorizacaoTransacao, TDateTime DataHoraTransacao,
                           Currency Valor, const std::string& CodigoFinalizacao, const std::string& Rede) override;
    void FinalizarTransacao(const std::string&, const std::string&, const std::string&, TKitTEFStatusTransacao) override {}
    void ResolverTransacaoPendente(TKitTEFStatusTransacao) override {}
    void AbortarTransacaoEmAndamento() override { fDPAPI->AbortTransaction(); }
    void InterpretarDadosDaTransacao() override;

private:
    std::unique_ptr<TDPAPI> fDPAPI;
    std::string fUltimaResposta;
};

}  // namespace pdv::tef
