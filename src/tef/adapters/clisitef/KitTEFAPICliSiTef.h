#pragma once
// The TEF adapter of the CliSiTef library (model tefApiCliSiTEF): every
// operation starts one library function and drives the library's command
// loop, in which the library asks, one command at a time, for a message, a
// question, a menu, a PIN-pad wait or stores a returned field.

#include <memory>
#include <string>

#include "tef/KitTEFAPI.h"
#include "tef/adapters/clisitef/KitTEFCliSiTefAPI.h"

namespace pdv::tef {

// The fields the library returned during a transaction, keyed by its field
// identifier (TipoCampo); the repeatable ones under sequences 1, 2, 3...
class TKitTEFRespCliSiTef : public TKitTEFResp {
public:
    void GravaInformacao(int32_t Identificacao, std::string_view Informacao);
    void ConteudoToProperty() override;
    std::vector<TKitTEFChaveCartao> ChavesDadosCartao() const override;
    static bool Repetivel(int32_t Identificacao);
};

class TKitTEFAPIClassCliSiTef : public TKitTEFAPIClass {
public:
    // The fixed size of the exchange buffer of the command loop.
    static constexpr int32_t kTamanhoBuffer = 20480;

    explicit TKitTEFAPIClassCliSiTef(TKitTEFAPI* AKitTEFAPI);
    const char* NomeClasse() const override { return "TKitTEFAPIClassCliSiTef"; }

    TKitTEFCliSiTefAPI& TEFCliSiTefAPI() const { return *fTEFCliSiTefAPI; }
    int32_t OperacaoVenda = 0, OperacaoAdministrativa = 110, OperacaoCancelamento = 200;
    TKitTEFParametros ParamAdicConfig, ParamAdicFuncao, ParamAdicFinalizacao, RespostasPorTipo;
    bool FinalizarTransacaoIndividual = false;
    std::string Autorizador;
    // The host name of the acquirer's production gateway; when not given in
    // code, [TEF] EnderecoIPProducao of the settings file.
    std::string EnderecoIPProducao;
    // Settings file; empty: Pdv.ini beside the program.
    std::string ArquivoIni;
    bool IniciouRequisicao() const { return fIniciouRequisicao; }

    void InterpretarDadosDaTransacao() override;
    void CarregarRespostasPendentes(TKitTEFAPIRespostas& ListaRespostas) override;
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
    void AbortarTransacaoEmAndamento() override { fUltimoRetornoAPI = -10000; }
    void ExibirMensagemPinPad(const std::string& MsgPinPad) override;
    std::string ObterDadoPinPad(TKitTEFAPIDadoPinPad TipoDado, int32_t TimeOut, int16_t MinLen, int16_t MaxLen) override;
    uint8_t VerificarPresencaPinPad() override { return fTEFCliSiTefAPI->VerificaPresencaPinPad() ? 1 : 0; }
    std::string VersaoAPI() override;

    bool ExecutarFuncao(int32_t Funcao, Currency Valor);
    static std::string FormatarMensagemPinPad(const std::string& texto);
    // The function code and the code list of a payment.
    static int32_t FuncaoPagamento(TKitTEFModalidadePagamento Modalidade, const TKitTEFTiposCartao& Cartoes);
    static std::string ListaRestricoes(int32_t Funcao, TKitTEFModalidadeFinanciamento Financiamento);
    static bool EhTokenRegistro(const std::string& s);

private:
    void FazerRequisicao(int32_t Funcao, Currency Valor);
    void ContinuarRequisicao();
    void FinalizarFuncao(bool Confirmar, std::string Documento, TDateTime DataHora);
    TKitTEFRespCliSiTef& Resposta() const;
    std::string PerguntarMenu(const std::string& Titulo, const std::vector<std::string>& Opcoes);

    std::unique_ptr<TKitTEFCliSiTefAPI> fTEFCliSiTefAPI;
    bool fIniciouRequisicao = false;
    int32_t fUltimoRetornoAPI = 0;
    std::string fDocumentosFinalizados;
};

}  // namespace pdv::tef
