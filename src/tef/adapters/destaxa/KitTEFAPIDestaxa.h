#pragma once
// The TEF adapter of the Destaxa TEF client service (model tefDestaxaAPI),
// the V&SPague client beside the checkout, reached over TCP. Each operation
// of the component runs inside one dialogue with the service, opened when
// the operation starts and closed when it ends, so that the confirmation
// asked for at the end still travels inside it.

#include <memory>
#include <string>

#include "tef/KitTEFAPI.h"
#include "tef/adapters/destaxa/KitTEFDestaxaComum.h"
#include "tef/adapters/destaxa/KitTEFRespDestaxa.h"

namespace pdv::tef {

class TKitTEFAPIClassDestaxa : public TKitTEFAPIClass {
public:
    explicit TKitTEFAPIClassDestaxa(TKitTEFAPI* AKitTEFAPI);
    ~TKitTEFAPIClassDestaxa() override;
    const char* NomeClasse() const override { return "TKitTEFAPIClassDestaxa"; }

    // Created and set up from the component's groups on first use.
    TKitTEFDestaxaClient& DestaxaClient();

    void Inicializar() override;
    void DesInicializar() override;
    void IniciarOperacao(TKitTEFAPIMetodo Metodo) override;
    void EncerrarOperacao() override;
    bool EfetuarPagamento(Currency ValorPagto, TKitTEFModalidadePagamento Modalidade, const TKitTEFTiposCartao& CartoesAceitos,
                          TKitTEFModalidadeFinanciamento Financiamento, uint8_t Parcelas, TDateTime DataPreDatado,
                          const std::string& DadosAdicionais) override;
    bool EfetuarAdministrativa(TKitTEFOperacao OperacaoAdm) override;
    bool EfetuarAdministrativa(const std::string& CodOperacaoAdm) override;
    bool TesteComunicacao();
    bool CancelarTransacao(const std::string& NSU, const std::string& CodigoAutorizacaoTransacao, TDateTime DataHoraTransacao,
                           Currency Valor, const std::string& CodigoFinalizacao, const std::string& Rede) override;
    void FinalizarTransacao(const std::string& Rede, const std::string& NSU, const std::string& CodigoFinalizacao,
                            TKitTEFStatusTransacao AStatus) override;
    void ResolverTransacaoPendente(TKitTEFStatusTransacao AStatus) override;
    void AbortarTransacaoEmAndamento() override;
    void InterpretarDadosDaTransacao() override;

    void ExibirMensagemPinPad(const std::string& MsgPinPad) override;
    std::string ObterDadoPinPad(TKitTEFAPIDadoPinPad TipoDado, int32_t TimeOut, int16_t MinLen, int16_t MaxLen) override;
    uint8_t VerificarPresencaPinPad() override;

    // The field definition of a collect step and the answer laid along a
    // date mask (tested on their own).
    static TKitTEFAPIDefinicaoCampo DefinicaoColeta(const std::string& aMensagem, const std::string& aMascara,
                                                    TKitTEFDestaxaColetaTipo aTipo);
    static std::string FormatarDataMascara(const std::string& aMascara, const std::string& Resposta);

private:
    template <class F>
    auto Protegido(F&& f) -> decltype(f());
    void FecharDialogo();
    void AbrirSeFechado(bool& abriu);

    std::unique_ptr<TKitTEFDestaxaClient> fClient;
};

}  // namespace pdv::tef
