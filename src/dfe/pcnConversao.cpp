/*
 * Converts enumerations to and from short text codes. Two Raw functions search parallel text and
 * value arrays, and the small functions after them supply the tables through the StrToEnumerado
 * and EnumeradoToStr templates. A text and its value are tied by position alone, so an entry has
 * to be added or removed at the same place in both arrays. Several tables used in both directions
 * sit in macros that are undefined right after use. Nothing is kept between calls, and a failed
 * read shows only in ok.
 */
#include "dfe/pcnConversao.h"

#include <algorithm>

#include "platform/kit/KitStr.h"


namespace pdv::dfe {

// The match is held as an int so that -1 can mean "not found" while the whole byte range, 255
// included, stays usable as a value. With the table of StrToIndicadorEx, "0" gives tieNao and ok
// true, while "x" gives tieNenhum, the first value, and ok false. An empty value array gives 0 and
// ok false.
std::uint8_t StrToEnumeradoRaw(bool& ok, std::string_view s, std::span<const std::string_view> texts,
                               std::span<const std::uint8_t> values) {
    // The last matching text wins: look from the end and stop at the first.
    int result = -1;
    // The shorter array sets the limit, so a surplus text or value is never reached. The condition
    // tests i and then lowers it, so the body runs from the last index down to 0 and an empty
    // table skips it.
    for (std::size_t i = std::min(texts.size(), values.size()); i-- > 0;)
        if (SameText(s, texts[i])) {
            result = values[i];
            break;
        }
    ok = result != -1;
    if (!ok) return values.empty() ? 0 : values[0];
    return static_cast<std::uint8_t>(result);
}

std::string EnumeradoToStrRaw(std::uint8_t v, std::span<const std::string_view> texts,
                              std::span<const std::uint8_t> values) {
    std::string result;
    // There is no break: a later entry overwrites an earlier one, in step with the reader's search
    // from the end. A value missing from the table leaves the result empty, just like an entry
    // whose text is "".
    for (std::size_t i = 0; i < texts.size() && i < values.size(); ++i)
        if (values[i] == v) result = texts[i];
    return result;
}

std::string TpAmbToStr(TKitTipoAmbiente v) { return EnumeradoToStr(v, {"1", "2"}, {taProducao, taHomologacao}); }
// Any text but "1" or "2" yields taProducao with ok false, so a caller must look at ok before it
// uses the result.
TKitTipoAmbiente StrToTpAmb(bool& ok, std::string_view s) {
    return StrToEnumerado(ok, s, {"1", "2"}, {taProducao, taHomologacao});
}

// Expands to two arguments, the texts and then the values, so the writer and the reader below
// share one table.
#define PDV_TPEMIS {"1", "2", "3", "4", "5", "6", "7", "8", "9"}, \
    {teNormal, teContingencia, teSCAN, teDPEC, teFSDA, teSVCAN, teSVCRS, teSVCSP, teOffLine}
std::string TpEmisToStr(TKitTipoEmissao v) { return EnumeradoToStr(v, PDV_TPEMIS); }
TKitTipoEmissao StrToTpEmis(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, PDV_TPEMIS); }
#undef PDV_TPEMIS

#define PDV_TPIMP {"0", "1", "2", "3", "4", "5"}, \
    {tiSemGeracao, tiRetrato, tiPaisagem, tiSimplificado, tiNFCe, tiMsgEletronica}
std::string TpImpToStr(TKitTipoImpressao v) { return EnumeradoToStr(v, PDV_TPIMP); }
TKitTipoImpressao StrToTpImp(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, PDV_TPIMP); }
#undef PDV_TPIMP

#define PDV_PROCEMI {"0", "1", "2", "3"}, \
    {peAplicativoContribuinte, peAvulsaFisco, peAvulsaContribuinte, peContribuinteAplicativoFisco}
std::string ProcEmiToStr(TKitProcessoEmissao v) { return EnumeradoToStr(v, PDV_PROCEMI); }
TKitProcessoEmissao StrToProcEmi(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, PDV_PROCEMI); }
#undef PDV_PROCEMI

std::string TpNFToStr(TTipoNFe v) { return EnumeradoToStr(v, {"0", "1"}, {tnEntrada, tnSaida}); }
TTipoNFe StrToTpNF(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, {"0", "1"}, {tnEntrada, tnSaida}); }

// The empty text is an entry of its own: "" gives tieNenhum with ok true, and an unknown text
// gives the same value with ok false.
TIndicadorEx StrToIndicadorEx(bool& ok, std::string_view s) {
    return StrToEnumerado(ok, s, {"", "1", "0"}, {tieNenhum, tieSim, tieNao});
}
TtpIntegra StrToTpIntegra(bool& ok, std::string_view s) {
    return StrToEnumerado(ok, s, {"", "1", "2"}, {tiNaoInformado, tiPagIntegrado, tiPagNaoIntegrado});
}
// The codes have a gap: "9" belongs to the third value. Position in the table links them, not the
// number of the enumeration member.
TindIEDest StrToIndIEDest(bool& ok, std::string_view s) {
    return StrToEnumerado(ok, s, {"1", "2", "9"}, {inContribuinte, inIsento, inNaoContribuinte});
}
TSituacaoDFe StrToSituacaoDFe(bool& ok, std::string_view s) {
    return StrToEnumerado(ok, s, {"1", "2", "3", "4"}, {snAutorizado, snDenegado, snCancelado, snEncerrado});
}
// The leading zero is part of the code: "1" matches no entry and gives mdRodoviario with ok false.
TModal StrToModal(bool& ok, std::string_view s) {
    return StrToEnumerado(ok, s, {"01", "02", "03", "04", "05", "06"},
                          {mdRodoviario, mdAereo, mdAquaviario, mdFerroviario, mdDutoviario, mdMultimodal});
}

// The empty entry stands last, not first, so a blank text reads as oeVazio with ok true, whereas
// an unknown one falls back to oeNacional with ok false.
#define PDV_ORIG {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ""}, \
    {oeNacional, oeEstrangeiraImportacaoDireta, oeEstrangeiraAdquiridaBrasil, \
     oeNacionalConteudoImportacaoSuperior40, oeNacionalProcessosBasicos, \
     oeNacionalConteudoImportacaoInferiorIgual40, oeEstrangeiraImportacaoDiretaSemSimilar, \
     oeEstrangeiraAdquiridaBrasilSemSimilar, oeNacionalConteudoImportacaoSuperior70, \
     oeReservadoParaUsoFuturo, oeVazio}
std::string OrigToStr(TOrigemMercadoria v) { return EnumeradoToStr(v, PDV_ORIG); }
TOrigemMercadoria StrToOrig(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, PDV_ORIG); }
#undef PDV_ORIG

#define PDV_CST_VALUES \
    {cstVazio, cst00, cst10, cst20, cst30, cst40, cst41, cst45, cst50, cst51, cst60, cst70, cst80, \
     cst81, cst90, cstICMSOutraUF, cstICMSSN, cstPart10, cstPart90, cstRep41, cstRep60, cst02, \
     cst15, cst53, cst61}
// Writing has its own texts because several values share a code: cst90, cstICMSOutraUF and
// cstPart90 all write "90". The text therefore does not say which of them it came from.
std::string ICMSCSTToStr(TCSTIcms v) {
    return EnumeradoToStr(v, {"", "00", "10", "20", "30", "40", "41", "45", "50", "51", "60", "70", "80",
                              "81", "90", "90", "SN", "10", "90", "41", "60", "02", "15", "53", "61"},
                          PDV_CST_VALUES);
}
// Reading needs distinct texts for the values that share a written code. With "10" also on
// cstPart10, the last match would win and a plain "10" would never reach cst10. As it is,
// cstPart10 writes "10", which reads back as cst10.
TCSTIcms StrToICMSCST(bool& ok, std::string_view s) {
    return StrToEnumerado(ok, s, {"", "00", "10", "20", "30", "40", "41", "45", "50", "51", "60", "70", "80",
                                  "81", "90", "91", "SN", "10part", "90part", "41rep", "60rep", "02", "15",
                                  "53", "61"},
                          PDV_CST_VALUES);
}
#undef PDV_CST_VALUES

// The first value is csosnVazio, so blank and unknown texts give the same result and only ok tells
// them apart.
#define PDV_CSOSN {"", "101", "102", "103", "201", "202", "203", "300", "400", "500", "900"}, \
    {csosnVazio, csosn101, csosn102, csosn103, csosn201, csosn202, csosn203, csosn300, csosn400, \
     csosn500, csosn900}
std::string CSOSNToStr(TCSOSNIcms v) { return EnumeradoToStr(v, PDV_CSOSN); }
TCSOSNIcms StrToCSOSN(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, PDV_CSOSN); }
#undef PDV_CSOSN

// One list of 33 texts serves both PIS and COFINS, so a new code needs a value at the same place
// in both value lists. Macros expand where they are used, so this one must stay defined until the
// last of the four functions below.
#define PDV_CST_TEXTS {"01", "02", "03", "04", "05", "06", "07", "08", "09", "49", "50", "51", "52", \
    "53", "54", "55", "56", "60", "61", "62", "63", "64", "65", "66", "67", "70", "71", "72", "73", \
    "74", "75", "98", "99"}
#define PDV_PIS PDV_CST_TEXTS, \
    {pis01, pis02, pis03, pis04, pis05, pis06, pis07, pis08, pis09, pis49, pis50, pis51, pis52, \
     pis53, pis54, pis55, pis56, pis60, pis61, pis62, pis63, pis64, pis65, pis66, pis67, pis70, \
     pis71, pis72, pis73, pis74, pis75, pis98, pis99}
#define PDV_COF PDV_CST_TEXTS, \
    {cof01, cof02, cof03, cof04, cof05, cof06, cof07, cof08, cof09, cof49, cof50, cof51, cof52, \
     cof53, cof54, cof55, cof56, cof60, cof61, cof62, cof63, cof64, cof65, cof66, cof67, cof70, \
     cof71, cof72, cof73, cof74, cof75, cof98, cof99}
std::string PISCSTToStr(TCSTPis v) { return EnumeradoToStr(v, PDV_PIS); }
TCSTPis StrToPISCST(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, PDV_PIS); }
std::string COFINSCSTToStr(TCSTCofins v) { return EnumeradoToStr(v, PDV_COF); }
TCSTCofins StrToCOFINSCST(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, PDV_COF); }
#undef PDV_PIS
#undef PDV_COF
#undef PDV_CST_TEXTS

#define PDV_REGTRIBISS {"0", "1", "2", "3", "4", "5", "6"}, \
    {RTISSNenhum, RTISSMicroempresaMunicipal, RTISSEstimativa, RTISSSociedadeProfissionais, \
     RTISSCooperativa, RTISSMEI, RTISSMEEPP}
std::string CodigoRegTribISSQNToStr(TRegTribISSQN v) { return EnumeradoToStr(v, PDV_REGTRIBISS); }
TRegTribISSQN StrToCodigoRegTribISSQN(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, PDV_REGTRIBISS); }
#undef PDV_REGTRIBISS

// No is "2" here, while StrToIndicadorEx reads "0" as no, so the two tables cannot stand in for
// each other.
std::string IndIncFiscToStr(TindIncentivo v) { return EnumeradoToStr(v, {"1", "2"}, {iiSim, iiNao}); }
TindIncentivo StrToIndIncFisc(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, {"1", "2"}, {iiSim, iiNao}); }

// "0" and "3" both mean the normal regime; writing takes the later entry, "3".
#define PDV_REGTRIB {"0", "1", "3"}, {RTRegimeNormal, RTSimplesNacional, RTRegimeNormal}
std::string CodigoRegTribToStr(TRegTrib v) { return EnumeradoToStr(v, PDV_REGTRIB); }
TRegTrib StrToCodigoRegTrib(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, PDV_REGTRIB); }
#undef PDV_REGTRIB

// Reading ignores case, so "s" gives irSim; writing gives the capital letter.
std::string IndRatISSQNToStr(TindRatISSQN v) { return EnumeradoToStr(v, {"S", "N"}, {irSim, irNao}); }
TindRatISSQN StrToIndRatISSQN(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, {"S", "N"}, {irSim, irNao}); }
std::string IndRegraToStr(TindRegra v) { return EnumeradoToStr(v, {"A", "T"}, {irArredondamento, irTruncamento}); }
TindRegra StrToIndRegra(bool& ok, std::string_view s) {
    return StrToEnumerado(ok, s, {"A", "T"}, {irArredondamento, irTruncamento});
}

// The codes and the descriptions both pair with this order, so a new payment kind goes in at the
// same position in all three lists.
#define PDV_MP_VALUES {mpDinheiro, mpCheque, mpCartaodeCredito, mpCartaodeDebito, mpCreditoLoja, \
    mpValeAlimentacao, mpValeRefeicao, mpValePresente, mpValeCombustivel, mpBoletoBancario, \
    mpDepositoBancario, mpPagamentoInstantaneo, mpTransfBancario, mpProgramaFidelidade, mpSemPagamento, \
    mpOutros}
// The codes skip numbers: "14" matches nothing and gives mpDinheiro with ok false.
#define PDV_MP {"01", "02", "03", "04", "05", "10", "11", "12", "13", "15", "16", "17", "18", "19", "90", "99"}, \
    PDV_MP_VALUES
std::string CodigoMPToStr(TCodigoMP v) { return EnumeradoToStr(v, PDV_MP); }
TCodigoMP StrToCodigoMP(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, PDV_MP); }
std::string CodigoMPToDescricao(TCodigoMP v) {
    return EnumeradoToStr(v,
                          {"Dinheiro", "Cheque", "Cartão de Crédito", "Cartão de Débito", "Crédito Loja",
                           "Vale Alimentação", "Vale Refeição", "Vale Presente", "Vale Combustível",
                           "Boleto Bancário", "Depósito Bancário", "Pagamento Instantâneo (PIX)",
                           "Transferência Bancária", "Programa de Fidelidade", "Sem Pagamento", "Outros"},
                          PDV_MP_VALUES);
}
#undef PDV_MP
#undef PDV_MP_VALUES

}  // namespace pdv::dfe
