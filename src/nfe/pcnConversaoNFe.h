/*
 * Pairs small one-byte enums with free functions that write a member as text and read it back, so
 * callers can handle named values and not raw layout codes. A document reader passes a tag's text
 * to a StrTo function and keeps the member; a writer passes that member to the matching ToStr
 * function. Readers report bad text either through ok or by exception. Members are numbered by
 * position, which often differs from the layout code, so a cast is no substitute for a conversion.
 */
#pragma once
// Coded values of the NF-e/NFC-e layout 4.00 that belong to the NF-e itself
// (document, payment, transport, item and item-tax codes, model/version/
// service/schema codes) and the NF-e event-code converter.
//
// Two conversion families live here, as in the shared code units: the older
// one (text form + reading form with an ok flag: case ignored, last match
// wins, first value on failure) and a few newer raising forms (exact match,
// EKitException on failure).

#include <cstdint>
#include <string>

#include "dfe/KitDFe.Conversao.h"

namespace pdv::nfe {

using pdv::dfe::TKitTipoEvento;

// ---- document, payment and transport codes -------------------------------

enum TpcnIndicadorPagamento : std::uint8_t { ipVista, ipPrazo, ipOutras, ipNenhum };
// Positions run one below the layout codes: fnDevolucao is 3 here and 4 in the layout. Casting a
// member to int would therefore name a different purpose.
enum TpcnFinalidadeNFe : std::uint8_t { fnNormal, fnComplementar, fnAjuste, fnDevolucao, fnCredito, fnDebito };
enum TpcnDestinoOperacao : std::uint8_t { doInterna, doInterestadual, doExterior };
enum TpcnConsumidorFinal : std::uint8_t { cfNao, cfConsumidorFinal };
// The first six members share their numbers with the layout codes, 0 to 5, but pcOutros is 6 here
// and 9 in the layout. A cast would look right in tests of ordinary sales and go wrong for that
// last member.
enum TpcnPresencaComprador : std::uint8_t {
    pcNao, pcPresencial, pcInternet, pcTeleatendimento, pcEntregaDomicilio,
    pcPresencialForaEstabelecimento, pcOutros };
// The enums are unscoped, so their members share the namespace. The prefix ii also serves
// TpcnindISS and TindImport, and ta serves four enums, so a new member must differ from the names
// in those too.
enum TindIntermed : std::uint8_t { iiSemOperacao, iiOperacaoSemIntermediador, iiOperacaoComIntermediador };
// tdNenhum comes first, so a value-initialised field means no debit type and not a real one.
// TtpNFCredito follows the same pattern.
enum TtpNFDebito : std::uint8_t {
    tdNenhum, tdTransferenciaCreditoCooperativa, tdAnulacao, tdDebitosNaoProcessadas,
    tdMultaJuros, tdTransferenciaCreditoSucessao, tdPagamentoAntecipado, tdPerdaEmEstoque,
    tdDesenquadramentodoSN };
enum TtpNFCredito : std::uint8_t {
    tcNenhum, tcMultaJuros, tcApropriacaoCreditoPresumido, tcRetorno, tcReducaoValores,
    tcTransferenciaCreditoSucessao };
// Members 0 to 3 stand for layout codes 1 to 4, so crtRegimeNormal is 2 here and 3 in the layout.
enum TpcnCRT : std::uint8_t { crtSimplesNacional, crtSimplesExcessoReceita, crtRegimeNormal, crtMEI };
enum TpcnECFModRef : std::uint8_t { ECFModRefVazio, ECFModRef2B, ECFModRef2C, ECFModRef2D };
// ipOutros here and ipOutras in TpcnIndicadorPagamento differ by one letter. Both convert to int
// without a cast, so mixing them in a comparison can compile.
enum TpcnIndicadorProcesso : std::uint8_t {
    ipSEFAZ, ipJusticaFederal, ipJusticaEstadual, ipSecexRFB, ipCONFAZ, ipOutros };
enum TtpAto : std::uint8_t {
    taNenhum, taTermoAcordo, taRegimeEspecial, taAutorizacaoEspecifica, taAjusteSNIEF, taConvenioICMS };
// Layout codes have gaps that positions do not: fpValeAlimentacao is 5 here and 10 in the layout.
// fpOutro, at 17, is not the last member, since four more follow it; a loop or range check that
// ends there misses them.
enum TpcnFormaPagamento : std::uint8_t {
    fpDinheiro, fpCheque, fpCartaoCredito, fpCartaoDebito, fpCreditoLoja, fpValeAlimentacao,
    fpValeRefeicao, fpValePresente, fpValeCombustivel, fpDuplicataMercantil, fpBoletoBancario,
    fpDepositoBancario, fpPagamentoInstantaneo, fpTransfBancario, fpProgramaFidelidade,
    fpSemPagamento, fpRegimeEspecial, fpOutro, fpPagamentoInstantaneoEstatico,
    fpCreditoEmLojaPorDevolucao, fpFalhaHardware, fpPagamentoPosterior };
// Named members run from 0 to 27. The one-byte base type is fixed, so the extra value 255 declared
// below is valid, but a table with one slot for each named member must not be indexed with it.
enum TpcnBandeiraCartao : std::uint8_t {
    bcVisa, bcMasterCard, bcAmericanExpress, bcSorocred, bcDinersClub, bcElo, bcHipercard,
    bcAura, bcCabal, bcAlelo, bcBanesCard, bcCalCard, bcCredz, bcDiscover, bcGoodCard,
    bcGreenCard, bcHiper, bcJcB, bcMais, bcMaxVan, bcPolicard, bcRedeCompras, bcSodexo,
    bcValeCard, bcVerocheque, bcVR, bcTicket, bcOutros };
// "No brand informed": a value outside the members, written as the empty text.
inline constexpr TpcnBandeiraCartao bcNenhuma = static_cast<TpcnBandeiraCartao>(255);
// mfSemFrete is 5 here and 9 in the layout; the five before it match their codes.
enum TpcnModalidadeFrete : std::uint8_t {
    mfContaEmitente, mfContaDestinatario, mfContaTerceiros, mfProprioRemetente,
    mfProprioDestinatario, mfSemFrete };
enum TpcnTipoAutor : std::uint8_t {
    taEmpresaEmitente, taEmpresaDestinataria, taEmpresa, taFisco, taRFB, taOutros, taEmpresaSucessora };
// A zeroed field is taNaoPermite, which is an actual answer. Set taNaoInformar explicitly to mean
// that nothing is stated.
enum TAutorizacao : std::uint8_t { taNaoPermite, taPermite, taNaoInformar };
enum TtpMotivo : std::uint8_t { tmNaoEncontrado, tmRecusa, tmInexistente, tmOutro };
enum TpcnIndOperacao : std::uint8_t { ioConsultaCSC, ioNovoCSC, ioRevogaCSC };

// ---- item and item-tax codes ---------------------------------------------

enum TpcnDeterminacaoBaseIcms : std::uint8_t {
    // dbiNenhum is an ordinary member, number 4, placed after the real methods. A zeroed field
    // therefore reads as dbiMargemValorAgregado, and absence has to be set explicitly.
    dbiMargemValorAgregado, dbiPauta, dbiPrecoTabelado, dbiValorOperacao, dbiNenhum };
enum TpcnDeterminacaoBaseIcmsST : std::uint8_t {
    dbisPrecoTabelado, dbisListaNegativa, dbisListaPositiva, dbisListaNeutra,
    dbisMargemValorAgregado, dbisPauta, dbisValordaOperacao };
// Unlike dbiNenhum, this lies outside the member list. A switch that names only the listed members
// sends it to its default branch, and a zeroed field is dbisPrecoTabelado, not this value.
inline constexpr TpcnDeterminacaoBaseIcmsST dbisNenhum = static_cast<TpcnDeterminacaoBaseIcmsST>(255);
// Position and code part widely at the end: mdiSolicitadoFisco is 13 here and 90 in the layout.
enum TpcnMotivoDesoneracaoICMS : std::uint8_t {
    mdiTaxi, mdiDeficienteFisico, mdiProdutorAgropecuario, mdiFrotistaLocadora,
    mdiDiplomaticoConsular, mdiAmazoniaLivreComercio, mdiSuframa, mdiVendaOrgaosPublicos,
    mdiOutros, mdiDeficienteCondutor, mdiDeficienteNaoCondutor, mdiOrgaoFomento,
    mdiOlimpiadaRio2016, mdiSolicitadoFisco };
// A separate constant from bcNenhuma and dbisNenhum although the number is the same, because each
// belongs to its own enum type and C++ does not convert between them implicitly.
inline constexpr TpcnMotivoDesoneracaoICMS mdiNenhum = static_cast<TpcnMotivoDesoneracaoICMS>(255);
enum TmotRedAdRem : std::uint8_t { motTranspColetivo, motOutros };
// The order is not numeric: ipi99 is 3 and ipi01 is 4. Comparing members with less-than or
// greater-than says nothing about the order of the codes in their names.
enum TpcnCstIpi : std::uint8_t {
    ipi00, ipi49, ipi50, ipi99, ipi01, ipi02, ipi03, ipi04, ipi05, ipi51, ipi52, ipi53, ipi54, ipi55 };
// Three states keep "not given" apart from "does not count". Testing the value as a bool would
// treat ispPISSTNaoCompoe, which is 1, as a yes. TIndSomaCOFINSST has the same shape.
enum TIndSomaPISST : std::uint8_t { ispNenhum, ispPISSTNaoCompoe, ispPISSTCompoe };
enum TIndSomaCOFINSST : std::uint8_t { iscNenhum, iscCOFINSSTNaoCompoe, iscCOFINSSTCompoe };
enum TpcnISSQNcSitTrib : std::uint8_t {
    ISSQNcSitTribVazio, ISSQNcSitTribNORMAL, ISSQNcSitTribRETIDA, ISSQNcSitTribSUBSTITUTA,
    ISSQNcSitTribISENTA };
enum TpcnindISS : std::uint8_t {
    iiExigivel, iiNaoIncidencia, iiIsencao, iiExportacao, iiImunidade,
    iiExigSuspDecisaoJudicial, iiExigSuspProcessoAdm };
// iirSim is 0 and iirNao is 1, so using the member as a bool reverses its meaning.
enum TpcnindISSRet : std::uint8_t { iirSim, iirNao };
// itSomaTotalNFe is 0 here, while the layout writes 1 for an item that counts towards the total. A
// cast would turn the indicator round.
enum TpcnIndicadorTotal : std::uint8_t { itSomaTotalNFe, itNaoSomaTotalNFe };
// ieNenhum comes last, so a zeroed field claims ieRelevante; assign ieNenhum where no scale
// indicator applies.
enum TpcnIndEscala : std::uint8_t { ieRelevante, ieNaoRelevante, ieNenhum };
enum TTpCredPresIBSZFM : std::uint8_t {
    tcpNenhum, tcpSemCredito, tcpBensConsumoFinal, tcpBensCapital, tcpBensIntermediarios,
    tcpBensInformaticaOutros };
enum TpcnTipoViaTransp : std::uint8_t {
    tvMaritima, tvFluvial, tvLacustre, tvAerea, tvPostal, tvFerroviaria, tvRodoviaria,
    tvConduto, tvMeiosProprios, tvEntradaSaidaFicta, tvCourier, tvEmMaos, tvPorReboque };
enum TpcnTipoIntermedio : std::uint8_t { tiContaPropria, tiContaOrdem, tiEncomenda };
enum TindImport : std::uint8_t { iiNacional, iiImportado };
enum TtpGuia : std::uint8_t {
    tpgNenhum, tpgGTA, tpgTTA, tpgDTA, tpgATV, tpgPTV, tpgGTV, tpgGuiaFlorestal };
// toOutros is 3 here and 0 in the layout, where 3 means a direct sale. A cast would give a valid
// code with another meaning.
enum TpcnTipoOperacao : std::uint8_t {
    toVendaConcessionaria, toFaturamentoDireto, toVendaDireta, toOutros };
enum TpcnCondicaoVeiculo : std::uint8_t { cvAcabado, cvInacabado, cvSemiAcabado };
enum TpcnTipoArma : std::uint8_t { taUsoPermitido, taUsoRestrito };

// ---- model, version, service and schema codes ----------------------------

enum TpcnModeloDF : std::uint8_t { moNFe, moNFCe };
// Members rise with the version, so an ordered comparison such as v >= ve310 works. A new version
// has to keep that order.
enum TpcnVersaoDF : std::uint8_t { ve200, ve300, ve310, ve400 };
enum TpcnVersaoQrCode : std::uint8_t { veqr000, veqr100, veqr200, veqr300 };
enum TLayOut : std::uint8_t {
    LayNfeRecepcao, LayNfeRetRecepcao, LayNfeCancelamento, LayNfeInutilizacao, LayNfeConsulta,
    LayNfeStatusServico, LayNfeCadastro, LayNFeCCe, LayNFeEvento, LayNFeEventoAN,
    LayNFeConsNFeDest, LayNFeDownloadNFe, LayNfeAutorizacao, LayNfeRetAutorizacao,
    LayAdministrarCSCNFCe, LayDistDFeInt, LayNFCeEPEC, LayNFeURLQRCode, LayURLConsultaNFe,
    LayURLConsultaNFCe };
// schErro is 0, so a value-initialised schema is the error value and not a usable schema.
enum TSchemaNFe : std::uint8_t {
    schErro, schNfe, schcancNFe, schInutNFe, schEnvCCe, schEnvEventoCancNFe, schEnvConfRecebto,
    schEnvEPEC, schconsReciNFe, schconsSitNFe, schconsStatServ, schconsCad, schenvEvento,
    schconsNFeDest, schdownloadNFe, schretEnviNFe, schadmCscNFCe, schdistDFeInt, scheventoEPEC,
    schCancSubst, schPedProrrog1, schPedProrrog2, schCanPedProrrog1, schCanPedProrrog2,
    schManifDestConfirmacao, schManifDestCiencia, schManifDestDesconhecimento,
    schManifDestOperNaoRealizada, schCompEntrega, schCancCompEntrega, schAtorInteressadoNFe,
    schInsucessoEntregaNFe, schCancInsucessoEntregaNFe, schConcFinanceira, schCancConcFinanceira,
    schCancGenerico, schPagIntegLibCredPresAdq, schImporALCZFM,
    schPerecPerdaRouboFurtoTranspContratFornec, schFornecNaoRealizPagAntec, schSolicApropCredPres,
    schDestItemConsPessoal, schPerecPerdaRouboFurtoTranspContratAqu,
    schAceiteDebitoApuracaoNotaCredito, schImobilizacaoItem, schSolicApropCredCombustivel,
    schSolicApropCredBensServicos, schManifPedTransfCredIBSSucessao,
    schManifPedTransfCredCBSSucessao, schAtualizacaoDataPrevisaoEntrega };
// A working state and not a layout code: this header declares no text form for it, nor for the
// setting enums that follow.
enum TStatusKitNFe : std::uint8_t {
    stIdle, stNFeStatusServico, stNFeRecepcao, stNFeRetRecepcao, stNFeConsulta,
    stNFeCancelamento, stNFeInutilizacao, stNFeRecibo, stNFeCadastro, stNFeEmail, stNFeCCe,
    stNFeEvento, stConsNFeDest, stDownloadNFe, stAdmCSCNFCe, stDistDFeInt, stEnvioWebService };
enum TForcarGeracaoTag : std::uint8_t { fgtNunca, fgtSomenteProducao, fgtSomenteHomologacao, fgtSempre };
enum TpcnPercentualTributos : std::uint8_t { ptValorProdutos, ptValorNF, ptPersonalizado };
enum TpcnImprimeDescAcrescItem : std::uint8_t { idaiSempre, idaiNunca, idaiComValor };
enum TImprimirUnidQtdeValor : std::uint8_t { iuComercial, iuTributavel, iuComercialETributavel };
enum TpcnInformacoesDePagamento : std::uint8_t { eipNunca, eipAdicionais, eipQuadro };

// ---- conversions: document, payment and transport ------------------------

std::string IndpagToStr(TpcnIndicadorPagamento v);
// Test ok before storing the result. A member comes back in either case, so a mistyped code could
// otherwise pass on as a real payment term.
TpcnIndicadorPagamento StrToIndpag(bool& ok, const std::string& s);
std::string IndicadorPagamentoToStr(TpcnIndicadorPagamento v);
// Reads the same enum as StrToIndpag under a different contract: there is no ok parameter, so bad
// text surfaces as an exception. A caller switching to it needs a handler and can no longer rely
// on case being ignored.
TpcnIndicadorPagamento StrToIndicadorPagamento(const std::string& s);
std::string FinNFeToStr(TpcnFinalidadeNFe v);
TpcnFinalidadeNFe StrToFinNFe(bool& ok, const std::string& s);
std::string DestinoOperacaoToStr(TpcnDestinoOperacao v);
TpcnDestinoOperacao StrToDestinoOperacao(bool& ok, const std::string& s);
std::string ConsumidorFinalToStr(TpcnConsumidorFinal v);
TpcnConsumidorFinal StrToConsumidorFinal(bool& ok, const std::string& s);
std::string PresencaCompradorToStr(TpcnPresencaComprador v);
TpcnPresencaComprador StrToPresencaComprador(bool& ok, const std::string& s);
std::string IndIntermedToStr(TindIntermed v);
TindIntermed StrToIndIntermed(bool& ok, const std::string& s);
std::string TpNFDebitoToStr(TtpNFDebito v);
TtpNFDebito StrToTpNFDebito(const std::string& s);
std::string TpNFCreditoToStr(TtpNFCredito v);
TtpNFCredito StrToTpNFCredito(const std::string& s);
std::string CRTToStr(TpcnCRT v);
TpcnCRT StrToCRT(bool& ok, const std::string& s);
std::string ECFModRefToStr(TpcnECFModRef v);
TpcnECFModRef StrToECFModRef(bool& ok, const std::string& s);
std::string IndProcToStr(TpcnIndicadorProcesso v);
TpcnIndicadorProcesso StrToIndProc(bool& ok, const std::string& s);
std::string IndicadorProcessoToDescricao(TpcnIndicadorProcesso v);
std::string TpAtoToStr(TtpAto v);
TtpAto StrToTpAto(bool& ok, const std::string& s);
std::string FormaPagamentoToStr(TpcnFormaPagamento v);
TpcnFormaPagamento StrToFormaPagamento(bool& ok, const std::string& s);
std::string FormaPagamentoToDescricao(TpcnFormaPagamento v, const std::string& xPag);
std::string BandeiraCartaoToStr(TpcnBandeiraCartao v);
TpcnBandeiraCartao StrToBandeiraCartao(bool& ok, const std::string& s);
std::string BandeiraCartaoToDescricao(TpcnBandeiraCartao v);
std::string ModFreteToStr(TpcnModalidadeFrete v);
TpcnModalidadeFrete StrToModFrete(bool& ok, const std::string& s);
// The wording depends on the layout version as well as the member, so pass the version of the
// document being described and not the one currently configured.
std::string ModFreteToDescricao(TpcnModalidadeFrete v, TpcnVersaoDF versao);
std::string TipoAutorToStr(TpcnTipoAutor v);
TpcnTipoAutor StrToTipoAutor(bool& ok, const std::string& s);
std::string AutorizacaoToStr(TAutorizacao v);
TAutorizacao StrToAutorizacao(bool& ok, const std::string& s);
std::string TpMotivoToStr(TtpMotivo v);
TtpMotivo StrToTpMotivo(bool& ok, const std::string& s);
std::string IndOperacaoToStr(TpcnIndOperacao v);
TpcnIndOperacao StrToIndOperacao(bool& ok, const std::string& s);

// ---- conversions: item and item taxes ------------------------------------

std::string ModBCToStr(TpcnDeterminacaoBaseIcms v);
TpcnDeterminacaoBaseIcms StrToModBC(bool& ok, const std::string& s);
std::string ModBCSTToStr(TpcnDeterminacaoBaseIcmsST v);
TpcnDeterminacaoBaseIcmsST StrToModBCST(bool& ok, const std::string& s);
std::string MotDesICMSToStr(TpcnMotivoDesoneracaoICMS v);
// Check ok here too: mdiNenhum, the value for no reason, lies outside the named members, so a
// result inside the list does not prove that the text was understood.
TpcnMotivoDesoneracaoICMS StrToMotDesICMS(bool& ok, const std::string& s);
std::string MotRedAdRemToStr(TmotRedAdRem v);
TmotRedAdRem StrToMotRedAdRem(bool& ok, const std::string& s);
std::string CSTIPIToStr(TpcnCstIpi v);
TpcnCstIpi StrToCSTIPI(bool& ok, const std::string& s);
std::string IndSomaPISSTToStr(TIndSomaPISST v);
TIndSomaPISST StrToIndSomaPISST(bool& ok, const std::string& s);
std::string IndSomaCOFINSSTToStr(TIndSomaCOFINSST v);
TIndSomaCOFINSST StrToIndSomaCOFINSST(bool& ok, const std::string& s);
std::string ISSQNcSitTribToStr(TpcnISSQNcSitTrib v);
TpcnISSQNcSitTrib StrToISSQNcSitTrib(bool& ok, const std::string& s);
std::string IndISSToStr(TpcnindISS v);
TpcnindISS StrToIndISS(bool& ok, const std::string& s);
std::string IndTotToStr(TpcnIndicadorTotal v);
TpcnIndicadorTotal StrToIndTot(bool& ok, const std::string& s);
std::string IndEscalaToStr(TpcnIndEscala v);
TpcnIndEscala StrToIndEscala(bool& ok, const std::string& s);
std::string TpCredPresIBSZFMToStr(TTpCredPresIBSZFM v);
TTpCredPresIBSZFM StrToTpCredPresIBSZFM(const std::string& s);
std::string TipoViaTranspToStr(TpcnTipoViaTransp v);
TpcnTipoViaTransp StrToTipoViaTransp(bool& ok, const std::string& s);
std::string TipoIntermedioToStr(TpcnTipoIntermedio v);
TpcnTipoIntermedio StrToTipoIntermedio(bool& ok, const std::string& s);
std::string IndImportToStr(TindImport v);
TindImport StrToIndImport(bool& ok, const std::string& s);
std::string TpGuiaToStr(TtpGuia v);
TtpGuia StrToTpGuia(const std::string& s);
std::string TipoOperacaoToStr(TpcnTipoOperacao v);
TpcnTipoOperacao StrToTipoOperacao(bool& ok, const std::string& s);
std::string TipoOperacaoToDescricao(TpcnTipoOperacao v);
std::string CondicaoVeiculoToStr(TpcnCondicaoVeiculo v);
TpcnCondicaoVeiculo StrToCondicaoVeiculo(bool& ok, const std::string& s);
std::string CondicaoVeiculoToDescricao(TpcnCondicaoVeiculo v);
std::string TipoArmaToStr(TpcnTipoArma v);
TpcnTipoArma StrToTipoArma(bool& ok, const std::string& s);
std::string TipoArmaToDescricao(TpcnTipoArma v);
std::string RestricaoVeiculoToDescricao(int tpRest);
// Takes the raw code as text, so a leading zero such as the one in "01" survives; an int parameter
// would lose it. The vehicle descriptions that take int have no such digit to keep.
std::string CorVeiculoToDescricao(const std::string& cCor);
std::string VINToDescricao(const std::string& vin);
std::string EspecieVeiculoToDescricao(int espVeic);
std::string TipoVeiculoToDescricao(int tpVeic);
std::string CombustivelVeiculoToDescricao(const std::string& tpComb);

// ---- model, version, service and schema ----------------------------------

std::string ModeloDFToStr(TpcnModeloDF v);
TpcnModeloDF StrToModeloDF(bool& ok, const std::string& s);
std::string ModeloDFToPrefixo(TpcnModeloDF v);
std::string VersaoDFToStr(TpcnVersaoDF v);
double VersaoDFToDbl(TpcnVersaoDF v);
// Of the versions listed, 3.10 has no exact double form, while 2.00, 3.00 and 4.00 do. A value
// reached by arithmetic may differ from the literal 3.10 in its last bits.
TpcnVersaoDF DblToVersaoDF(bool& ok, double d);
std::string VersaoQrCodeToStr(TpcnVersaoQrCode v);
double VersaoQrCodeToDbl(TpcnVersaoQrCode v);
std::string LayOutToServico(TLayOut v);
TLayOut ServicoToLayOut(bool& ok, const std::string& s);
// There are fewer layouts than schemas and each layout gives one result, so some schemas cannot be
// reached this way. Event schemas in particular need to be chosen by the event, not by the layout
// alone.
TSchemaNFe LayOutToSchema(TLayOut v);
std::string SchemaNFeToStr(TSchemaNFe v);
std::string SchemaEventoToStr(TSchemaNFe v);

// ---- NF-e event codes ----------------------------------------------------

// Reads a tpEvento code as the NF-e's own event type. Registered under the
// document kind "NFe" at start-up (RegistrarConversorEventoNFe; a second
// registration changes nothing).
TKitTipoEvento StrToTpEventoNFe(bool& ok, const std::string& s);
// The event type comes from the shared unit, so this header adds only the NF-e reading side and no
// writer of its own.
void RegistrarConversorEventoNFe();

}  // namespace pdv::nfe
