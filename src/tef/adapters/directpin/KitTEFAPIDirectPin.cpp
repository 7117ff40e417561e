/*
 * Connects the generic TEF interface to a DirectPin terminal driven by TDPAPI. A payment or
 * reversal is turned into a JSON request, sent through TDPAPI, and its JSON answer is kept in
 * fUltimaResposta. InterpretarDadosDaTransacao later stores that text as record 899-200 of the
 * current response and has the response fill its fields from it. Errors raised by TDPAPI are not
 * caught here, so they reach the caller with fUltimaResposta already emptied.
 */
#include "tef/adapters/directpin/KitTEFAPIDirectPin.h"

#include <nlohmann/json.hpp>


#include "platform/host/Host.h"
#include "platform/host/PdvIni.h"
#include "platform/kit/KitStr.h"

namespace pdv::tef {

TKitTEFAPIDirectPin::TKitTEFAPIDirectPin(TKitTEFAPI* AKitTEFAPI)
    : TKitTEFAPIClass(AKitTEFAPI), fDPAPI(std::make_unique<TDPAPI>())
{
    // The response object has to be of this class, because its ConteudoToProperty knows how to
    // read the DirectPin JSON stored in 899-200.
    fpTEFRespClass = &CriarRespostaTEF<TKitTEFRespDirectPin>;
    fDPAPI->OnWriteLog = [this](const std::string& l, bool& tratado) {
        KitTEFAPI().GravarLog(l);
        tratado = true;
    };
    // TDPAPI calls this between waits for the answer. Setting cancelar makes it give up with an
    // exception; with no QuandoEsperarOperacao handler the wait goes on until the time-out.
    fDPAPI->TransactionInProgress = [this](TDPOperation, bool& cancelar) {
        cancelar = false;
        if (KitTEFAPI().QuandoEsperarOperacao)
            KitTEFAPI().QuandoEsperarOperacao(TKitTEFAPIOperacaoAPI::opapiAguardaUsuario, cancelar);
    };
}

void TKitTEFAPIDirectPin::Inicializar()
{
    if (fpInicializado) return;
    fDPAPI->TimeOut = TimeOut;
    const std::string porta =
        pdv::host::PdvIni(QString::fromStdString(ArquivoIni)).valor("TEF", "PortaDirectPin").toStdString();
    fDPAPI->SetPort(porta.empty() ? KitTEFAPI().DadosTerminal.PortaPinPad : porta);
    // Initialize opens the port to try the settings and throws when that fails, in which case the
    // base class initialisation below is not reached.
    fDPAPI->Initialize();
    TKitTEFAPIClass::Inicializar();
}

void TKitTEFAPIDirectPin::DesInicializar()
{
    fDPAPI->Deinitialize();
    TKitTEFAPIClass::DesInicializar();
}

std::string TKitTEFAPIDirectPin::RequisicaoPagamento(Currency ValorPagto, TKitTEFModalidadePagamento Modalidade,
                                                     const TKitTEFTiposCartao& CartoesAceitos,
                                                     TKitTEFModalidadeFinanciamento Financiamento, uint8_t Parcelas,
                                                     const std::string& DadosAdicionais)
{
    using F = TKitTEFModalidadeFinanciamento;
    // A count of 0 is sent as 1.
    const int parcelas = std::max<int>(1, Parcelas);
    TDPtypeTransaction tipo = TDPtypeTransaction::dptNONE;
    // The order decides when several cards are accepted: a virtual wallet comes before any card,
    // then credit, debit and voucher. A set with both credit and debit therefore asks for CREDIT.
    if (Modalidade == TKitTEFModalidadePagamento::tefmpCarteiraVirtual)
        tipo = TDPtypeTransaction::dptPIX;
    else if (CartoesAceitos.count(TKitTEFTipoCartao::teftcCredito))
        tipo = TDPtypeTransaction::dptCREDIT;
    else if (CartoesAceitos.count(TKitTEFTipoCartao::teftcDebito))
        tipo = TDPtypeTransaction::dptDEBIT;
    else if (CartoesAceitos.count(TKitTEFTipoCartao::teftcVoucher))
        tipo = TDPtypeTransaction::dptVOUCHER;
    const TDPinterestType juros = Financiamento == F::tefmfParceladoEmissor || Financiamento == F::tefmfCreditoEmissor
                                      ? TDPinterestType::dpiISSUER
                                      : TDPinterestType::dpiMERCHANT;
    const TDPcreditType credito = Financiamento == F::tefmfNaoDefinido || Financiamento == F::tefmfAVista
                                      ? TDPcreditType::dpcNO_INSTALLMENT
                                      : TDPcreditType::dpcINSTALLMENT;
    TDPPayloadRequestTransaction req;
    try {
        // SetAsJSON throws when the additional data is not a JSON object, an empty text included.
        // The request then starts from its defaults and takes its values from the parameters.
        req.SetAsJSON(DadosAdicionais);
    } catch (...) {
        req.Clear();
    }
    // A field named in the additional data keeps the value given there, and the others come from
    // the parameters. With {"installment":3} the request keeps 3 whatever Parcelas says.
    auto livre = [&](const char* chave) { return DadosAdicionais.find(chave) == std::string::npos; };
    if (livre("amount")) req.amount = ValorPagto;
    if (livre("creditType")) req.creditType = credito;
    if (livre("installment")) req.installment = parcelas;
    if (livre("typeTransaction")) req.typeTransaction = tipo;
    if (livre("interestType")) req.interestType = juros;
    return req.AsJSON();
}

bool TKitTEFAPIDirectPin::EfetuarPagamento(Currency ValorPagto, TKitTEFModalidadePagamento Modalidade,
                                           const TKitTEFTiposCartao& CartoesAceitos,
                                           TKitTEFModalidadeFinanciamento Financiamento, uint8_t Parcelas, TDateTime,
                                           const std::string& DadosAdicionais)
{
    // Emptied before the request, so that an exception cannot leave the previous answer to be read
    // as this one's.
    fUltimaResposta.clear();
    const std::string req =
        RequisicaoPagamento(ValorPagto, Modalidade, CartoesAceitos, Financiamento, Parcelas, DadosAdicionais);
    fUltimaResposta = fDPAPI->RequestTransaction(req);
    return !fUltimaResposta.empty();
}

bool TKitTEFAPIDirectPin::CancelarTransacao(const std::string& NSU, const std::string&, TDateTime, Currency,
                                            const std::string&, const std::string&)
{
    fUltimaResposta.clear();
    TDPPayLoadRequestReversal req;
    // The terminal finds the payment by its NSU alone; the other arguments are not used.
    req.nsu = NSU;
    fUltimaResposta = fDPAPI->RequestReversal(req.AsJSON());
    return !fUltimaResposta.empty();
}

void TKitTEFAPIDirectPin::InterpretarDadosDaTransacao()
{
    TKitTEFAPI& k = KitTEFAPI();
    TKitTEFResp& r = k.UltimaRespostaTEF();
    r.Clear();
    // The raw JSON goes into the record itself, so the fields can be rebuilt from the stored
    // content later.
    if (!fUltimaResposta.empty()) r.Conteudo().GravaInformacao(899, 200, fUltimaResposta);
    r.DocumentoVinculado = k.RespostasTEF().IdentificadorTransacao();
    // FinalizarTransacao does nothing for this terminal, so payments and reversals are marked here
    // as already confirmed.
    if (fpMetodoOperacao == TKitTEFAPIMetodo::tefmtdPagamento || fpMetodoOperacao == TKitTEFAPIMetodo::tefmtdCancelamento)
        r.SetCNFEnviado(true);
    AtualizarHeaderResposta();
    // Runs last, because it derives the fields from the 899 records and would miss whatever is
    // stored after it.
    r.ConteudoToProperty();
}

}  // namespace pdv::tef
