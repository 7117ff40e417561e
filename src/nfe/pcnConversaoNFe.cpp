/*
 * Converts NF-e enums to their short codes and back, and to Portuguese captions. The larger group
 * searches a Tabela of texts and values through the shared matcher and reports a failed reading
 * through ok; a smaller group uses arrays indexed by member value and throws EKitException on an
 * unknown text. Many captions are arrays in member order too, behind a bound test that yields an
 * empty text. Each Tabela is built on first use and stays constant afterwards. At program start
 * the event converter enters the DFe registry under the key NFe.
 */
#include "nfe/pcnConversaoNFe.h"

#include <cmath>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "dfe/pcnConversao.h"

namespace pdv::nfe {

namespace {

// One older-family table: texts and values side by side, as the shared
// matcher takes them.
struct Tabela {
    // Position i in textos belongs to position i in valores, so both vectors must grow together,
    // as the constructor and tServico do.
    std::vector<std::string_view> textos;
    std::vector<std::uint8_t> valores;
    Tabela() = default;
    // Takes members as int so that pairs of different enums fit one constructor. Each value is
    // narrowed to a byte, so a member above 255 would not survive. The texts are kept as views,
    // which is fine for literals but not for temporary strings.
    Tabela(std::initializer_list<std::pair<const char*, int>> entradas) {
        for (const auto& [t, v] : entradas) {
            textos.emplace_back(t);
            valores.push_back(static_cast<std::uint8_t>(v));
        }
    }
};

// Narrows the member to a byte to match valores, then lets the shared matcher find its text. Where
// a member has two rows, as crtRegimeNormal does, row order decides which text is written.
template <class E>
std::string ParaTexto(E v, const Tabela& t) {
    return pdv::dfe::EnumeradoToStrRaw(static_cast<std::uint8_t>(v), t.textos, t.valores);
}

// The matcher sets ok, and its raw byte is cast to E without a further test, so a caller must look
// at ok before relying on the result.
template <class E>
E DeTexto(bool& ok, const std::string& s, const Tabela& t) {
    return static_cast<E>(pdv::dfe::StrToEnumeradoRaw(ok, s, t.textos, t.valores));
}

// Newer family without a Try form: exact match, first entry wins, one text
// per member in member order.
template <class E, std::size_t N>
E DeTextoEstrito(const std::string& s, const char* const (&textos)[N], const char* tipo) {
    // The position found is itself the member value, so inserting a text in the middle of an array
    // shifts each later code. In kTpGuia, "3" is found at index 3 because index 0 holds the empty
    // text. No trimming or case folding takes place.
    for (std::size_t i = 0; i < N; ++i)
        if (s == textos[i]) return static_cast<E>(i);
    // The only way out for an unknown text: there is no ok flag and no default member, so callers
    // must be ready for the exception. The message carries both the enum's name and the rejected
    // text.
    throw pdv::dfe::EKitException(std::string("Valor string inválido para ") + tipo + ": " + s);
}

// Lenient text-to-integer, 0 for a text that is not a number.
int InteiroOuZero(const std::string& s) {
    // Used for the vehicle colour and fuel codes, where 0 falls outside the caption ranges and so
    // doubles as the "not readable" answer. "07" and "+7" give 7; "-", "7a" and " 7" give 0, since
    // blanks are not skipped.
    if (s.empty()) return 0;
    std::size_t i = 0;
    bool neg = false;
    if (s[0] == '-' || s[0] == '+') { neg = s[0] == '-'; i = 1; }
    if (i >= s.size()) return 0;
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return 0;
        v = v * 10 + (s[i] - '0');
        // Tested after each digit, so v never grows far enough to overflow long long. "2147483647"
        // passes and "2147483648" gives 0; the magnitude is tested before the sign is applied, so
        // "-2147483648" gives 0 as well.
        if (v > 2147483647LL) return 0;
    }
    return static_cast<int>(neg ? -v : v);
}

// A function-local static is built on the first call, once even with several threads, and can be
// used during the start-up of another unit. The other table functions rely on the same pattern.
const Tabela& tIndPag() {
    static const Tabela t{{"0", ipVista}, {"1", ipPrazo}, {"2", ipOutras}, {"", ipNenhum}};
    return t;
}
// Holds the same four texts as tIndPag, but by position, for the strict pair
// IndicadorPagamentoToStr and StrToIndicadorPagamento. A new payment indicator has to go into
// both.
const char* const kIndPag[] = {"0", "1", "2", ""};

// In this array and the three after it, index 0 is the empty text, so an empty string reads as the
// member with value 0 and that member writes as an empty string.
const char* const kTpNFDebito[] = {"", "01", "02", "03", "04", "05", "06", "07", "08"};
const char* const kTpNFCredito[] = {"", "01", "02", "03", "04", "05"};
// Here code and index differ by one because of the leading empty text: "0" sits at index 1 and "4"
// at index 5.
const char* const kTpCredPresIBSZFM[] = {"", "0", "1", "2", "3", "4"};
const char* const kTpGuia[] = {"", "1", "2", "3", "4", "5", "6", "7"};

// Each row carries its own member, so rows need no order: "20", "21", "22" and "91" stand after
// "99". The captions in FormaPagamentoToDescricao, by contrast, depend on member order.
const Tabela& tFormaPagamento() {
    static const Tabela t{
        {"01", fpDinheiro}, {"02", fpCheque}, {"03", fpCartaoCredito}, {"04", fpCartaoDebito},
        {"05", fpCreditoLoja}, {"10", fpValeAlimentacao}, {"11", fpValeRefeicao},
        {"12", fpValePresente}, {"13", fpValeCombustivel}, {"14", fpDuplicataMercantil},
        {"15", fpBoletoBancario}, {"16", fpDepositoBancario}, {"17", fpPagamentoInstantaneo},
        {"18", fpTransfBancario}, {"19", fpProgramaFidelidade}, {"90", fpSemPagamento},
        {"98", fpRegimeEspecial}, {"99", fpOutro}, {"20", fpPagamentoInstantaneoEstatico},
        {"21", fpCreditoEmLojaPorDevolucao}, {"22", fpFalhaHardware}, {"91", fpPagamentoPosterior}};
    return t;
}

// The last row pairs the empty text with 255, which is none of the named brands.
// BandeiraCartaoToDescricao gives an empty caption for it, as it lies above bcOutros.
const Tabela& tBandeira() {
    static const Tabela t{
        {"01", bcVisa}, {"02", bcMasterCard}, {"03", bcAmericanExpress}, {"04", bcSorocred},
        {"05", bcDinersClub}, {"06", bcElo}, {"07", bcHipercard}, {"08", bcAura},
        {"09", bcCabal}, {"10", bcAlelo}, {"11", bcBanesCard}, {"12", bcCalCard},
        {"13", bcCredz}, {"14", bcDiscover}, {"15", bcGoodCard}, {"16", bcGreenCard},
        {"17", bcHiper}, {"18", bcJcB}, {"19", bcMais}, {"20", bcMaxVan}, {"21", bcPolicard},
        {"22", bcRedeCompras}, {"23", bcSodexo}, {"24", bcValeCard}, {"25", bcVerocheque},
        {"26", bcVR}, {"27", bcTicket}, {"99", bcOutros}, {"", 255}};
    return t;
}

}  // namespace

// ---- document, payment and transport --------------------------------------

std::string IndpagToStr(TpcnIndicadorPagamento v) { return ParaTexto(v, tIndPag()); }
// The tolerant reading: an unknown text is reported through ok, whereas StrToIndicadorPagamento
// throws for it.
TpcnIndicadorPagamento StrToIndpag(bool& ok, const std::string& s) {
    return DeTexto<TpcnIndicadorPagamento>(ok, s, tIndPag());
}
// ipNenhum is the highest index of kIndPag, so the test keeps the access inside the array; a
// larger value writes as an empty text, the same text ipNenhum has.
std::string IndicadorPagamentoToStr(TpcnIndicadorPagamento v) {
    return v <= ipNenhum ? kIndPag[v] : "";
}
// The empty string is a valid entry here and gives ipNenhum; a text such as "3" throws.
TpcnIndicadorPagamento StrToIndicadorPagamento(const std::string& s) {
    return DeTextoEstrito<TpcnIndicadorPagamento>(s, kIndPag, "TpcnIndicadorPagamento");
}

// Makes a table accessor in an unnamed namespace plus the two public converters. The accessor's
// name is pasted from ToStrName, so each use needs a different one. The rows arrive as variadic
// arguments because the preprocessor splits at commas inside braces; __VA_ARGS__ puts them back
// together unchanged. The table is made only when one of its converters is first called.
#define PDV_CONV_OLD(Type, ToStrName, StrToName, ...)                                   \
    namespace {                                                                          \
    const Tabela& tab_##ToStrName() {                                                    \
        static const Tabela t{__VA_ARGS__};                                              \
        return t;                                                                        \
    }                                                                                    \
    }                                                                                    \
    std::string ToStrName(Type v) { return ParaTexto(v, tab_##ToStrName()); }           \
    Type StrToName(bool& ok, const std::string& s) { return DeTexto<Type>(ok, s, tab_##ToStrName()); }

// Each row pairs a code with its member and serves both directions: StrToFinNFe("4") gives
// fnDevolucao, and FinNFeToStr(fnDevolucao) gives "4". A new member needs just one row, unless it
// also has a caption array.
PDV_CONV_OLD(TpcnFinalidadeNFe, FinNFeToStr, StrToFinNFe,
             {"1", fnNormal}, {"2", fnComplementar}, {"3", fnAjuste}, {"4", fnDevolucao},
             {"5", fnCredito}, {"6", fnDebito})
PDV_CONV_OLD(TpcnDestinoOperacao, DestinoOperacaoToStr, StrToDestinoOperacao,
             {"1", doInterna}, {"2", doInterestadual}, {"3", doExterior})
PDV_CONV_OLD(TpcnConsumidorFinal, ConsumidorFinalToStr, StrToConsumidorFinal,
             {"0", cfNao}, {"1", cfConsumidorFinal})
PDV_CONV_OLD(TpcnPresencaComprador, PresencaCompradorToStr, StrToPresencaComprador,
             {"0", pcNao}, {"1", pcPresencial}, {"2", pcInternet}, {"3", pcTeleatendimento},
             {"4", pcEntregaDomicilio}, {"5", pcPresencialForaEstabelecimento}, {"9", pcOutros})
PDV_CONV_OLD(TindIntermed, IndIntermedToStr, StrToIndIntermed,
             {"", iiSemOperacao}, {"0", iiOperacaoSemIntermediador}, {"1", iiOperacaoComIntermediador})
// The empty text reads as the normal regime, which writes as "3" (later entry).
PDV_CONV_OLD(TpcnCRT, CRTToStr, StrToCRT,
             {"", crtRegimeNormal}, {"1", crtSimplesNacional}, {"2", crtSimplesExcessoReceita},
             {"3", crtRegimeNormal}, {"4", crtMEI})
PDV_CONV_OLD(TpcnECFModRef, ECFModRefToStr, StrToECFModRef,
             {"", ECFModRefVazio}, {"2B", ECFModRef2B}, {"2C", ECFModRef2C}, {"2D", ECFModRef2D})
PDV_CONV_OLD(TpcnIndicadorProcesso, IndProcToStr, StrToIndProc,
             {"0", ipSEFAZ}, {"1", ipJusticaFederal}, {"2", ipJusticaEstadual}, {"3", ipSecexRFB},
             {"4", ipCONFAZ}, {"9", ipOutros})
PDV_CONV_OLD(TtpAto, TpAtoToStr, StrToTpAto,
             {"", taNenhum}, {"08", taTermoAcordo}, {"10", taRegimeEspecial},
             {"12", taAutorizacaoEspecifica}, {"14", taAjusteSNIEF}, {"15", taConvenioICMS})
PDV_CONV_OLD(TpcnModalidadeFrete, ModFreteToStr, StrToModFrete,
             {"0", mfContaEmitente}, {"1", mfContaDestinatario}, {"2", mfContaTerceiros},
             {"3", mfProprioRemetente}, {"4", mfProprioDestinatario}, {"9", mfSemFrete})
PDV_CONV_OLD(TpcnTipoAutor, TipoAutorToStr, StrToTipoAutor,
             {"1", taEmpresaEmitente}, {"2", taEmpresaDestinataria}, {"3", taEmpresa},
             {"5", taFisco}, {"6", taRFB}, {"9", taOutros}, {"8", taEmpresaSucessora})
PDV_CONV_OLD(TAutorizacao, AutorizacaoToStr, StrToAutorizacao,
             {"0", taNaoPermite}, {"1", taPermite}, {"", taNaoInformar})
PDV_CONV_OLD(TtpMotivo, TpMotivoToStr, StrToTpMotivo,
             {"1", tmNaoEncontrado}, {"2", tmRecusa}, {"3", tmInexistente}, {"4", tmOutro})
PDV_CONV_OLD(TpcnIndOperacao, IndOperacaoToStr, StrToIndOperacao,
             {"1", ioConsultaCSC}, {"2", ioNovoCSC}, {"3", ioRevogaCSC})

std::string TpNFDebitoToStr(TtpNFDebito v) {
    // The bound names the last member, so when a member is added after it, this test and
    // kTpNFDebito must change together; otherwise the new one would write as an empty text.
    return v <= tdDesenquadramentodoSN ? kTpNFDebito[v] : "";
}
// Throws for a code outside kTpNFDebito, such as "8" without its leading zero; the empty text is
// accepted as the first member.
TtpNFDebito StrToTpNFDebito(const std::string& s) {
    return DeTextoEstrito<TtpNFDebito>(s, kTpNFDebito, "TtpNFDebito");
}
// Same scheme as TpNFDebitoToStr, with tcTransferenciaCreditoSucessao marking the last index of
// kTpNFCredito.
std::string TpNFCreditoToStr(TtpNFCredito v) {
    return v <= tcTransferenciaCreditoSucessao ? kTpNFCredito[v] : "";
}
// Accepts the empty text and "01" to "05"; anything else throws.
TtpNFCredito StrToTpNFCredito(const std::string& s) {
    return DeTextoEstrito<TtpNFCredito>(s, kTpNFCredito, "TtpNFCredito");
}

// Indexed by member value and not by the written code: ipOutros writes as "9" but takes the sixth
// caption.
std::string IndicadorProcessoToDescricao(TpcnIndicadorProcesso v) {
    static const char* const d[] = {"SEFAZ", "JUSTIÇA FEDERAL", "JUSTIÇA ESTADUAL",
                                    "SECEX / RFB", "CONFAZ", "OUTROS"};
    // Values above ipOutros give an empty caption instead of reading past the array.
    return v <= ipOutros ? d[v] : "";
}

std::string FormaPagamentoToStr(TpcnFormaPagamento v) { return ParaTexto(v, tFormaPagamento()); }
// An unlisted code, such as "06", is reported through ok; no exception is raised by this function
// itself.
TpcnFormaPagamento StrToFormaPagamento(bool& ok, const std::string& s) {
    return DeTexto<TpcnFormaPagamento>(ok, s, tFormaPagamento());
}
// Gives the caption of a payment form, letting the free text xPag stand in for the generic one.
// xPag counts for fpOutro alone; with any other form it is ignored.
std::string FormaPagamentoToDescricao(TpcnFormaPagamento v, const std::string& xPag) {
    // Must follow member order, which is not code order: "PIX - Estático", code "20", comes after
    // "Outro", code "99". A caption inserted elsewhere would shift the ones behind it.
    static const char* const d[] = {
        "Dinheiro", "Cheque", "Cartão de Crédito", "Cartão de Débito",
        "Cartão da Loja (Private Label)", "Vale Alimentação", "Vale Refeição", "Vale Presente",
        "Vale Combustível", "Duplicata Mercantil", "Boleto Bancário", "Deposito Bancário",
        "PIX - Dinâmico", "Transferência Bancária", "Programa Fidelidade", "Sem Pagamento",
        "Regime Especial NFF", "Outro", "PIX - Estático", "Crédito em Loja",
        "Falha de hardware do sistema emissor", "Pagamento Posterior"};
    // Has to precede the array lookup, which would otherwise answer "Outro" even when a text was
    // supplied. An empty xPag falls through to that caption.
    if (v == fpOutro && !xPag.empty()) return xPag;
    return v <= fpPagamentoPosterior ? d[v] : "";
}

std::string BandeiraCartaoToStr(TpcnBandeiraCartao v) { return ParaTexto(v, tBandeira()); }
TpcnBandeiraCartao StrToBandeiraCartao(bool& ok, const std::string& s) {
    return DeTexto<TpcnBandeiraCartao>(ok, s, tBandeira());
}
// Takes captions by member value; the 255 that tBandeira pairs with an empty text fails the bound
// test below and gives an empty caption.
std::string BandeiraCartaoToDescricao(TpcnBandeiraCartao v) {
    static const char* const d[] = {
        "Visa", "MasterCard", "AmericanExpress", "Sorocred", "Diners Club", "Elo", "Hipercard",
        "Aura", "Cabal", "Alelo", "BanesCard", "CalCard", "Credz", "Discover", "GoodCard",
        "GreenCard", "Hiper", "JcB", "Mais", "MaxVan", "Policard", "RedeCompras", "Sodexo",
        "ValeCard", "Verocheque", "VR", "Ticket", "Outros"};
    return v <= bcOutros ? d[v] : "";
}

// Chooses between two caption sets by layout version. They differ in the first two entries: "0 -
// EMITENTE" and "1 - DEST/REM" before 4.00, "0 - REMETENTE" and "1 - DESTINATARIO" in 4.00.
std::string ModFreteToDescricao(TpcnModalidadeFrete v, TpcnVersaoDF versao) {
    static const char* const antigo[] = {"0 - EMITENTE", "1 - DEST/REM", "2 - TERCEIROS",
                                         "3 - PROP/REMT", "4 - PROP/DEST", "9 - SEM FRETE"};
    static const char* const v400[] = {"0 - REMETENTE", "1 - DESTINATARIO", "2 - TERCEIROS",
                                       "3 - PROP/REMT", "4 - PROP/DEST", "9 - SEM FRETE"};
    // Guards both arrays at once, so the lookups below need no test of their own. mfSemFrete is
    // the last index although its code is "9".
    if (v > mfSemFrete) return "";
    if (versao == ve400) return v400[v];
    if (versao == ve200 || versao == ve300 || versao == ve310) return antigo[v];
    // Reached for a version value that is none of the four named above; no caption set is assumed
    // for it.
    return "";
}

// ---- item and item taxes ---------------------------------------------------

PDV_CONV_OLD(TpcnDeterminacaoBaseIcms, ModBCToStr, StrToModBC,
             {"0", dbiMargemValorAgregado}, {"1", dbiPauta}, {"2", dbiPrecoTabelado},
             {"3", dbiValorOperacao}, {"", dbiNenhum})
PDV_CONV_OLD(TpcnDeterminacaoBaseIcmsST, ModBCSTToStr, StrToModBCST,
             {"0", dbisPrecoTabelado}, {"1", dbisListaNegativa}, {"2", dbisListaPositiva},
             {"3", dbisListaNeutra}, {"4", dbisMargemValorAgregado}, {"5", dbisPauta},
             {"6", dbisValordaOperacao}, {"", 255})
PDV_CONV_OLD(TpcnMotivoDesoneracaoICMS, MotDesICMSToStr, StrToMotDesICMS,
             {"1", mdiTaxi}, {"2", mdiDeficienteFisico}, {"3", mdiProdutorAgropecuario},
             {"4", mdiFrotistaLocadora}, {"5", mdiDiplomaticoConsular},
             {"6", mdiAmazoniaLivreComercio}, {"7", mdiSuframa}, {"8", mdiVendaOrgaosPublicos},
             {"9", mdiOutros}, {"10", mdiDeficienteCondutor}, {"11", mdiDeficienteNaoCondutor},
             {"12", mdiOrgaoFomento}, {"16", mdiOlimpiadaRio2016}, {"90", mdiSolicitadoFisco},
             {"", 255})
PDV_CONV_OLD(TmotRedAdRem, MotRedAdRemToStr, StrToMotRedAdRem,
             {"1", motTranspColetivo}, {"9", motOutros})
PDV_CONV_OLD(TpcnCstIpi, CSTIPIToStr, StrToCSTIPI,
             {"00", ipi00}, {"49", ipi49}, {"50", ipi50}, {"99", ipi99}, {"01", ipi01},
             {"02", ipi02}, {"03", ipi03}, {"04", ipi04}, {"05", ipi05}, {"51", ipi51},
             {"52", ipi52}, {"53", ipi53}, {"54", ipi54}, {"55", ipi55})
PDV_CONV_OLD(TIndSomaPISST, IndSomaPISSTToStr, StrToIndSomaPISST,
             {"", ispNenhum}, {"0", ispPISSTNaoCompoe}, {"1", ispPISSTCompoe})
PDV_CONV_OLD(TIndSomaCOFINSST, IndSomaCOFINSSTToStr, StrToIndSomaCOFINSST,
             {"", iscNenhum}, {"0", iscCOFINSSTNaoCompoe}, {"1", iscCOFINSSTCompoe})
PDV_CONV_OLD(TpcnISSQNcSitTrib, ISSQNcSitTribToStr, StrToISSQNcSitTrib,
             {"", ISSQNcSitTribVazio}, {"N", ISSQNcSitTribNORMAL}, {"R", ISSQNcSitTribRETIDA},
             {"S", ISSQNcSitTribSUBSTITUTA}, {"I", ISSQNcSitTribISENTA})
PDV_CONV_OLD(TpcnindISS, IndISSToStr, StrToIndISS,
             {"1", iiExigivel}, {"2", iiNaoIncidencia}, {"3", iiIsencao}, {"4", iiExportacao},
             {"5", iiImunidade}, {"6", iiExigSuspDecisaoJudicial}, {"7", iiExigSuspProcessoAdm})
PDV_CONV_OLD(TpcnIndicadorTotal, IndTotToStr, StrToIndTot,
             {"0", itNaoSomaTotalNFe}, {"1", itSomaTotalNFe})
PDV_CONV_OLD(TpcnIndEscala, IndEscalaToStr, StrToIndEscala,
             {"S", ieRelevante}, {"N", ieNaoRelevante}, {"", ieNenhum})
PDV_CONV_OLD(TpcnTipoViaTransp, TipoViaTranspToStr, StrToTipoViaTransp,
             {"1", tvMaritima}, {"2", tvFluvial}, {"3", tvLacustre}, {"4", tvAerea},
             {"5", tvPostal}, {"6", tvFerroviaria}, {"7", tvRodoviaria}, {"8", tvConduto},
             {"9", tvMeiosProprios}, {"10", tvEntradaSaidaFicta}, {"11", tvCourier},
             {"12", tvEmMaos}, {"13", tvPorReboque})
PDV_CONV_OLD(TpcnTipoIntermedio, TipoIntermedioToStr, StrToTipoIntermedio,
             {"1", tiContaPropria}, {"2", tiContaOrdem}, {"3", tiEncomenda})
PDV_CONV_OLD(TindImport, IndImportToStr, StrToIndImport, {"0", iiNacional}, {"1", iiImportado})
PDV_CONV_OLD(TpcnTipoOperacao, TipoOperacaoToStr, StrToTipoOperacao,
             {"1", toVendaConcessionaria}, {"2", toFaturamentoDireto}, {"3", toVendaDireta},
             {"0", toOutros})
PDV_CONV_OLD(TpcnCondicaoVeiculo, CondicaoVeiculoToStr, StrToCondicaoVeiculo,
             {"1", cvAcabado}, {"2", cvInacabado}, {"3", cvSemiAcabado})
PDV_CONV_OLD(TpcnTipoArma, TipoArmaToStr, StrToTipoArma, {"0", taUsoPermitido}, {"1", taUsoRestrito})

std::string TpCredPresIBSZFMToStr(TTpCredPresIBSZFM v) {
    // Index 1 holds "0", so the member's number is one more than the code it writes; the bound
    // keeps larger values out of the array.
    return v <= tcpBensInformaticaOutros ? kTpCredPresIBSZFM[v] : "";
}
// "0" gives the member with value 1 and the empty text the one with value 0; a code such as "5"
// throws.
TTpCredPresIBSZFM StrToTpCredPresIBSZFM(const std::string& s) {
    return DeTextoEstrito<TTpCredPresIBSZFM>(s, kTpCredPresIBSZFM, "TTpCredPresIBSZFM");
}
// tpgGuiaFlorestal is the last index of kTpGuia; anything above it writes as an empty text.
std::string TpGuiaToStr(TtpGuia v) { return v <= tpgGuiaFlorestal ? kTpGuia[v] : ""; }
// Throws for an unknown guide code, while the empty text gives the first member.
TtpGuia StrToTpGuia(const std::string& s) { return DeTextoEstrito<TtpGuia>(s, kTpGuia, "TtpGuia"); }

// Captions stand in member order, so "0-OUTROS" comes last: toOutros has code "0" but the highest
// member value.
std::string TipoOperacaoToDescricao(TpcnTipoOperacao v) {
    static const char* const d[] = {"1-VENDA CONCESSIONÁRIA", "2-FAT. DIRETO CONS. FINAL",
                                    "3-VENDA DIRETA", "0-OUTROS"};
    return v <= toOutros ? d[v] : "";
}
// The caption's number is one above the index: cvAcabado takes entry 0, "1-ACABADO".
std::string CondicaoVeiculoToDescricao(TpcnCondicaoVeiculo v) {
    static const char* const d[] = {"1-ACABADO", "2-INACABADO", "3-SEMI-ACABADO"};
    return v <= cvSemiAcabado ? d[v] : "";
}
std::string TipoArmaToDescricao(TpcnTipoArma v) {
    static const char* const d[] = {"0-USO PERMITIDO", "1-USO RESTRITO"};
    return v <= taUsoRestrito ? d[v] : "";
}

// A switch rather than an array, because the codes jump from 4 to 9. An unlisted number is kept in
// the caption so that the reader still sees what was given.
std::string RestricaoVeiculoToDescricao(int tpRest) {
    switch (tpRest) {
        case 0: return "0-NÃO HÁ";
        case 1: return "1-ALIENAÇÃO FIDUCIÁRIA";
        case 2: return "2-RESERVA DE DOMICÍLIO";
        case 3: return "3-RESERVA DE DOMÍNIO";
        case 4: return "4-PENHOR DE VEÍCULOS";
        case 9: return "9-OUTRAS";
        default: return std::to_string(tpRest) + "NÃO DEFINIDO";
    }
}

// Goes through a number, so "4" and "04" both give "04-BRANCA".
std::string CorVeiculoToDescricao(const std::string& cCor) {
    static const char* const d[] = {"01-AMARELO", "02-AZUL", "03-BEGE", "04-BRANCA", "05-CINZA",
                                    "06-DOURADA", "07-GRENÁ", "08-LARANJA", "09-MARROM",
                                    "10-PRATA", "11-PRETA", "12-ROSA", "13-ROXA", "14-VERDE",
                                    "15-VERMELHA", "16-FANTASIA"};
    const int n = InteiroOuZero(cCor);
    // The list starts at code 1, hence n - 1. Text that is not a number arrives as 0, fails this
    // test and is shown as received.
    if (n >= 1 && n <= 16) return d[n - 1];
    return cCor + "NÃO DEFINIDA";
}

// Compares exactly, so a lower-case "r" or an empty text counts as undefined.
std::string VINToDescricao(const std::string& vin) {
    if (vin == "R") return "R-REMARCADO";
    if (vin == "N") return "N-NORMAL";
    return "NÃO DEFINIDA";
}

// Codes 1 to 7 map to entries 0 to 6: 3 gives "03-MISTO". Zero, negative and larger numbers fall
// to the last line, which shows the number itself.
std::string EspecieVeiculoToDescricao(int espVeic) {
    static const char* const d[] = {"01-PASSAGEIRO", "02-CARGA", "03-MISTO", "04-CORRIDA",
                                    "05-TRAÇÃO", "06-ESPECIAL", "07-COLEÇÃO"};
    if (espVeic >= 1 && espVeic <= 7) return d[espVeic - 1];
    return std::to_string(espVeic) + "NÃO DEFINIDA";
}

// Works as EspecieVeiculoToDescricao does, with 26 entries: 14 takes entry 13, "14-CAMINHÃO". The
// upper limit in the test must follow the array's length when a type is added.
std::string TipoVeiculoToDescricao(int tpVeic) {
    static const char* const d[] = {
        "01-BICICLETA", "02-CICLOMOTOR", "03-MOTONETA", "04-MOTOCICLETA", "05-TRICICLO",
        "06-AUTOMÓVEL", "07-MICROONIBUS", "08-ONIBUS", "09-BONDE", "10-REBOQUE",
        "11-SEMI-REBOQUE", "12-CHARRETE", "13-CAMIONETA", "14-CAMINHÃO", "15-CARROÇA",
        "16-CARRO DE MÃO", "17-CAMINHÃO TRATOR", "18-TRATOR DE RODAS", "19-TRATOR DE ESTEIRAS",
        "20-TRATOR MISTO", "21-QUADRICICLO", "22-CHASSI/PLATAFORMA", "23-CAMINHONETE",
        "24-SIDE-CAR", "25-UTILITÁRIO", "26-MOTOR-CASA"};
    if (tpVeic >= 1 && tpVeic <= 26) return d[tpVeic - 1];
    return std::to_string(tpVeic) + "NÃO DEFINIDO";
}

// The code comes as text and is read as CorVeiculoToDescricao reads a colour: "16" takes entry 15,
// "16-ÁLCOOL/GASOLINA". The given text, not the parsed number, appears in the fallback.
std::string CombustivelVeiculoToDescricao(const std::string& tpComb) {
    static const char* const d[] = {
        "01-ÁLCOOL", "02-GASOLINA", "03-DIESEL", "04-GASOGÊNIO", "05-GÁS METANO",
        "06-ELETRICO/F INTERNA", "07-ELETRICO/F EXTERNA", "08-GASOLINA/GNC", "09-ÁLCOOL/GNC",
        "10-DIESEL / GNC", "11-VIDE CAMPO OBSERVAÇÃO", "12-ÁLCOOL/GNV", "13-GASOLINA/GNV",
        "14-DIESEL/GNV", "15-GÁS NATURAL VEICULAR", "16-ÁLCOOL/GASOLINA",
        "17-GASOLINA/ÁLCOOL/GNV", "18-GASOLINA/ELÉTRICO", "19-GASOLINA/ÁLCOOL/ELÉTRICO",
        "20-GÁS/NATURAL/LIQUEFEITO", "21-DIESEL/ELÉTRICO", "22-HÍBRIDO", "23-HÍBRIDO PLUG-IN",
        "24-ELÉTRICO", "25-CÉLULA COMBUSTÍVEL", "26-HÍBRIDO/GÁS NATURAL VEICULAR",
        "27-ETANOL/ELÉTRICO"};
    const int n = InteiroOuZero(tpComb);
    if (n >= 1 && n <= 27) return d[n - 1];
    return tpComb + "NÃO DEFINIDO";
}

// ---- model, version, service and schema ------------------------------------

PDV_CONV_OLD(TpcnModeloDF, ModeloDFToStr, StrToModeloDF, {"55", moNFe}, {"65", moNFCe})

std::string ModeloDFToPrefixo(TpcnModeloDF v) { return v == moNFCe ? "NFCe" : "NFe"; }

// Indexed by member value, in the same version order as VersaoDFToDbl; a new version needs an
// entry in both arrays and a threshold in DblToVersaoDF.
std::string VersaoDFToStr(TpcnVersaoDF v) {
    static const char* const d[] = {"2.00", "3.00", "3.10", "4.00"};
    return v <= ve400 ? d[v] : "";
}
// Returns 0.0 for a value above ve400, where VersaoDFToStr returns an empty text.
double VersaoDFToDbl(TpcnVersaoDF v) {
    static const double d[] = {2.0, 3.0, 3.1, 4.0};
    return v <= ve400 ? d[v] : 0.0;
}
// Rounds a number down to the nearest known version: 3.05 gives ve300 and 3.5 gives ve310. There
// is no lower or upper limit, so 1.0 gives ve200 and 5.0 gives ve400, both with ok true.
TpcnVersaoDF DblToVersaoDF(bool& ok, double d) {
    // Compared in long double so that 3.10 read from text counts as 3.1.
    ok = true;
    const long double x = static_cast<long double>(d);
    // NaN must be caught before the thresholds: each comparison with it is false, so it would run
    // through to ve400. It is the one input that clears ok, and ve310 is returned with it.
    if (std::isnan(d)) { ok = false; return ve310; }
    if (x < 3.0L) return ve200;
    // The bound is the double nearest to 3.1, widened, so a d holding that same double compares
    // equal, is not less, and goes on to ve310.
    if (x < static_cast<long double>(3.1)) return ve300;
    if (x < 4.0L) return ve310;
    return ve400;
}

// The written digit equals the member's value, which lets VersaoQrCodeToDbl use the cast alone.
std::string VersaoQrCodeToStr(TpcnVersaoQrCode v) {
    static const char* const d[] = {"0", "1", "2", "3"};
    return v <= veqr300 ? d[v] : "";
}
// veqr300 has value 3 and gives 3.0; a value above it gives 0.0.
double VersaoQrCodeToDbl(TpcnVersaoQrCode v) { return v <= veqr300 ? static_cast<double>(v) : 0.0; }

namespace {
// Joins the service a layout is sent to with the schema its message belongs to, so both lookups
// share one row.
struct LayOutInfo {
    const char* servico;
    TSchemaNFe schema;
};
// The row number is the TLayOut value, so rows must keep member order and reach
// LayURLConsultaNFCe. Three rows repeat "RecepcaoEvento" because three layouts share that service;
// the final three have no service and carry schErro.
const LayOutInfo kLayOut[] = {
    {"NfeRecepcao", schNfe},
    {"NfeRetRecepcao", schconsReciNFe},
    {"NfeCancelamento", schcancNFe},
    {"NfeInutilizacao", schInutNFe},
    {"NfeConsultaProtocolo", schconsSitNFe},
    {"NfeStatusServico", schconsStatServ},
    {"NfeConsultaCadastro", schconsCad},
    {"RecepcaoEvento", schenvEvento},
    {"RecepcaoEvento", schenvEvento},
    {"RecepcaoEvento", schenvEvento},
    {"NfeConsultaDest", schconsNFeDest},
    {"NfeDownloadNF", schdownloadNFe},
    {"NfeAutorizacao", schNfe},
    {"NfeRetAutorizacao", schretEnviNFe},
    {"AdministrarCSCNFCe", schadmCscNFCe},
    {"NFeDistribuicaoDFe", schdistDFeInt},
    {"EventoEPEC", scheventoEPEC},
    {"", schErro},
    {"", schErro},
    {"", schErro},
};
// Derived from kLayOut, so service names are written down once. Three layouts share
// "RecepcaoEvento", and the text alone cannot tell them apart: ServicoToLayOut gives the same
// answer for all three.
const Tabela& tServico() {
    static const Tabela t = [] {
        Tabela r;
        for (int i = 0; i <= LayURLConsultaNFCe; ++i) {
            // Rows without a service are left out; otherwise an empty text would match one of them
            // and count as a known service.
            if (*kLayOut[i].servico == 0) continue;
            r.textos.emplace_back(kLayOut[i].servico);
            r.valores.push_back(static_cast<std::uint8_t>(i));
        }
        return r;
    }();
    return t;
}

// Member names in TSchemaNFe order, each starting with "sch", the three characters SchemaNFeToStr
// cuts off.
const char* const kSchemaNomes[] = {
    "schErro", "schNfe", "schcancNFe", "schInutNFe", "schEnvCCe", "schEnvEventoCancNFe",
    "schEnvConfRecebto", "schEnvEPEC", "schconsReciNFe", "schconsSitNFe", "schconsStatServ",
    "schconsCad", "schenvEvento", "schconsNFeDest", "schdownloadNFe", "schretEnviNFe",
    "schadmCscNFCe", "schdistDFeInt", "scheventoEPEC", "schCancSubst", "schPedProrrog1",
    "schPedProrrog2", "schCanPedProrrog1", "schCanPedProrrog2", "schManifDestConfirmacao",
    "schManifDestCiencia", "schManifDestDesconhecimento", "schManifDestOperNaoRealizada",
    "schCompEntrega", "schCancCompEntrega", "schAtorInteressadoNFe", "schInsucessoEntregaNFe",
    "schCancInsucessoEntregaNFe", "schConcFinanceira", "schCancConcFinanceira",
    "schCancGenerico", "schPagIntegLibCredPresAdq", "schImporALCZFM",
    "schPerecPerdaRouboFurtoTranspContratFornec", "schFornecNaoRealizPagAntec",
    "schSolicApropCredPres", "schDestItemConsPessoal",
    "schPerecPerdaRouboFurtoTranspContratAqu", "schAceiteDebitoApuracaoNotaCredito",
    "schImobilizacaoItem", "schSolicApropCredCombustivel", "schSolicApropCredBensServicos",
    "schManifPedTransfCredIBSSucessao", "schManifPedTransfCredCBSSucessao",
    "schAtualizacaoDataPrevisaoEntrega"};
// Stops the build when a schema is added to the enum's end without a name here, or the reverse. It
// compares counts only; two names in swapped places would still compile.
static_assert(sizeof(kSchemaNomes) / sizeof(kSchemaNomes[0]) == schAtualizacaoDataPrevisaoEntrega + 1);
}  // namespace

// An empty text means either a layout without a service or a value beyond the last row.
std::string LayOutToServico(TLayOut v) { return v <= LayURLConsultaNFCe ? kLayOut[v].servico : ""; }
// Looks only at named services, since tServico skips the empty ones.
TLayOut ServicoToLayOut(bool& ok, const std::string& s) { return DeTexto<TLayOut>(ok, s, tServico()); }
// Answers schErro for a value beyond the table, the same as for the rows that have no schema.
TSchemaNFe LayOutToSchema(TLayOut v) { return v <= LayURLConsultaNFCe ? kLayOut[v].schema : schErro; }

// Drops the "sch" prefix: schNfe gives "Nfe" and schEnvCCe gives "EnvCCe". The case of the rest is
// kept as the member is spelled.
std::string SchemaNFeToStr(TSchemaNFe v) {
    if (v > schAtualizacaoDataPrevisaoEntrega) return "";
    return std::string(kSchemaNomes[v]).substr(3);
}

// Gives "e" followed by the event code. The digits agree with tEventoNFe: schCancSubst gives
// "e110112", and "110112" there is teCancSubst. A new event with its own schema therefore needs a
// case here and a row there.
std::string SchemaEventoToStr(TSchemaNFe v) {
    switch (v) {
        case schCancGenerico: return "e110001";
        case schEnvCCe: return "e110110";
        case schcancNFe: return "e110111";
        case schCancSubst: return "e110112";
        case schEnvEPEC: return "e110140";
        case schPedProrrog1: return "e111500";
        case schPedProrrog2: return "e111501";
        case schCanPedProrrog1: return "e111502";
        case schCanPedProrrog2: return "e111503";
        case schManifDestConfirmacao: return "e210200";
        case schManifDestCiencia: return "e210210";
        case schManifDestDesconhecimento: return "e210220";
        case schManifDestOperNaoRealizada: return "e210240";
        case schCompEntrega: return "e110130";
        case schCancCompEntrega: return "e110131";
        case schAtorInteressadoNFe: return "e110150";
        case schInsucessoEntregaNFe: return "e110192";
        case schCancInsucessoEntregaNFe: return "e110193";
        case schConcFinanceira: return "e110750";
        case schCancConcFinanceira: return "e110751";
        case schPagIntegLibCredPresAdq: return "e112110";
        case schImporALCZFM: return "e112120";
        case schPerecPerdaRouboFurtoTranspContratFornec: return "e112130";
        case schFornecNaoRealizPagAntec: return "e112140";
        case schSolicApropCredPres: return "e211110";
        case schDestItemConsPessoal: return "e211120";
        case schPerecPerdaRouboFurtoTranspContratAqu: return "e211124";
        case schAceiteDebitoApuracaoNotaCredito: return "e211128";
        case schImobilizacaoItem: return "e211130";
        case schSolicApropCredCombustivel: return "e211140";
        case schSolicApropCredBensServicos: return "e211150";
        case schManifPedTransfCredIBSSucessao: return "e212110";
        case schManifPedTransfCredCBSSucessao: return "e212120";
        case schAtualizacaoDataPrevisaoEntrega: return "e112150";
        // Schemas not tied to a single event code land here, for example schNfe and schenvEvento.
        default: return "";
    }
}

// ---- NF-e event codes --------------------------------------------------------

namespace {
// Covers more codes than SchemaEventoToStr, for instance "610600", which has no schema there.
// Tabela stores each event member in one byte, so the members listed must stay below 256. The
// using directive inside the function brings in the event names without spreading them over the
// file.
const Tabela& tEventoNFe() {
    using namespace pdv::dfe;
    static const Tabela t{
        {"-99999", teNaoMapeado}, {"110110", teCCe}, {"110111", teCancelamento},
        {"110112", teCancSubst}, {"110140", teEPECNFe}, {"111500", tePedProrrog1},
        {"111501", tePedProrrog2}, {"111502", teCanPedProrrog1}, {"111503", teCanPedProrrog2},
        {"210200", teManifDestConfirmacao}, {"210210", teManifDestCiencia},
        {"210220", teManifDestDesconhecimento}, {"210240", teManifDestOperNaoRealizada},
        {"610600", teRegistroCTe}, {"610614", teMDFeAutorizadoComCTe},
        {"790700", teAverbacaoExportacao}, {"990900", teVistoriaSuframa},
        {"990910", teConfInternalizacao}, {"110180", teComprEntrega},
        {"610554", teRegPasAutMDFeComCte}, {"610510", teRegPasNfeProMDFe},
        {"610615", teCancelamentoMDFeAutComCTe}, {"610610", teMDFeAutorizado},
        {"110130", teComprEntregaNFe}, {"110131", teCancComprEntregaNFe},
        {"110150", teAtorInteressadoNFe}, {"610130", teComprEntregaCTe},
        {"610131", teCancComprEntregaCTe}, {"610601", teCTeCancelado},
        {"110192", teInsucessoEntregaNFe}, {"110193", teCancInsucessoEntregaNFe},
        {"610514", teRegPasNfeProMDFeCte}, {"610500", teRegistroPassagemNFe},
        {"110750", teConcFinanceira}, {"110751", teCancConcFinanceira},
        {"510630", teRegistroPassagemMDFe}, {"110001", teCancGenerico},
        {"112110", tePagIntegLibCredPresAdq}, {"112120", teImporALCZFM},
        {"112130", tePerecPerdaRouboFurtoTranspContratFornec},
        {"112140", teFornecNaoRealizPagAntec}, {"211110", teSolicApropCredPres},
        {"211120", teDestItemConsPessoal}, {"211124", tePerecPerdaRouboFurtoTranspContratAqu},
        {"211128", teAceiteDebitoApuracaoNotaCredito}, {"211130", teImobilizacaoItem},
        {"211140", teSolicApropCredCombustivel}, {"211150", teSolicApropCredBensServicos},
        {"212110", teManifPedTransfCredIBSSucessao}, {"212120", teManifPedTransfCredCBSSucessao},
        {"112150", teAtualizacaoDataPrevisaoEntrega}};
    return t;
}
}  // namespace

// Its signature is what the registry takes as a function pointer, so it cannot change alone. An
// unlisted code is reported through ok.
TKitTipoEvento StrToTpEventoNFe(bool& ok, const std::string& s) {
    return DeTexto<TKitTipoEvento>(ok, s, tEventoNFe());
}

// Hands over only the function's address; the event table is not built until a code is converted.
// The constant at the end of the file calls this during static initialisation, so the registry
// must already work before main starts.
void RegistrarConversorEventoNFe() { pdv::dfe::RegistrarStrToTpEventoDFe(&StrToTpEventoNFe, "NFe"); }

}  // namespace pdv::nfe

namespace {
// The NF-e converter joins the registry when the program starts.
const bool kConversorRegistrado = (pdv::nfe::RegistrarConversorEventoNFe(), true);
}  // namespace
