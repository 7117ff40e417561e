#pragma once
// The TEF adapter of the TPag library (model tefTPag). The library has no
// confirmation step: an approved payment is final when it is reported, so
// it is kept as already confirmed and undoing the sale cancels it.

#include <string>

#include "tef/KitTEFAPI.h"
#include "tef/adapters/tpag/KitTEFTPagAPI.h"

namespace pdv::tef {

class TKitTEFRespTPag : public TKitTEFResp {
public:
    void ConteudoToProperty() override;
    void SetStrings(const TPagAPI::TListaNomeValor& AStringList);
};

using TPagTransactionStatusSet = std::set<TPagTransactionStatus>;
using TPagReadCardTypeSet = std::set<TPagReadCardType>;

// The library's parameters of a payment.
TPagTransactionParams ParametrosPagamentoTPag(Currency ValorPagto, const TKitTEFTiposCartao& CartoesAceitos,
                                              TKitTEFModalidadeFinanciamento Financiamento, uint8_t Parcelas);

class TKitTEFAPIClassTPag : public TKitTEFAPIClass {
public:
    explicit TKitTEFAPIClassTPag(TKitTEFAPI* AKitTEFAPI);
    // The binding lives on; it must not call back into a gone adapter.
    ~TKitTEFAPIClassTPag() override;
    const char* NomeClasse() const override { return "TKitTEFAPIClassTPag"; }
    TPagAPI& TEFTPagAPI() const { return TPagAPIInstancia(); }

    void InterpretarDadosDaTransacao() override;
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
    void FinalizarTransacao(const std::string&, const std::string&, const std::string&, TKitTEFStatusTransacao) override {}
    void ResolverTransacaoPendente(TKitTEFStatusTransacao) override {}
    void AbortarTransacaoEmAndamento() override { TEFTPagAPI().AbortarTransacao(); }

    void ObterListaDeTransacoes(TKitTEFRespostas& ListaTransacoes, TDateTime Inicio = 0, TDateTime Fim = 0,
                                const TPagTransactionStatusSet& TransactionStatusSet = {},
                                const TPagReadCardTypeSet& ReadCardTypeSet = {});

private:
    void Ligar();
};

}  // namespace pdv::tef
