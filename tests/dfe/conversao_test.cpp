// Code conversions of the fiscal documents: both families, state codes, the
// distributed-document schema names and the event-converter registry.
#include <gtest/gtest.h>

#include <functional>

#include "dfe/KitDFe.Conversao.h"
#include "dfe/pcnConversao.h"

using namespace pdv::dfe;

namespace {

// One row for an old-family reader. Even a rejected text has an expected value, because these
// readers return a fallback value with ok false instead of raising.
struct OldRead { const char* text; int expected; bool ok; };

// E is named by the caller and F is deduced. The rows hold plain ints, so one row type serves
// different enums.
template <class E, class F>
void checkOldReads(F fn, std::initializer_list<OldRead> rows) {
    for (const auto& r : rows) {
        // Starts as the opposite of the expected flag, so a reader that forgets to write ok fails
        // its row.
        bool ok = !r.ok;
        const E v = fn(ok, r.text);
        EXPECT_EQ(static_cast<int>(v), r.expected) << "text [" << r.text << "]";
        EXPECT_EQ(ok, r.ok) << "text [" << r.text << "]";
    }
}

}  // namespace

TEST(ConversaoAntiga, MatchingRulesOfTheGenericPair) {
    // The fixed underlying type makes 255 a valid value of E although no enumerator has it; the
    // marker cast below depends on that.
    enum E : std::uint8_t { a, b, c };
    bool ok = false;
    // case ignored (accented letters too), last matching entry wins
    EXPECT_EQ(StrToEnumerado(ok, "sn", {"X", "SN"}, {a, b}), b);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToEnumerado(ok, "ção", {"ÇÃO", "x"}, {c, a}), c);
    // c is also the first listed value, which is the fallback, so only ok proves that the accented
    // text really matched.
    EXPECT_TRUE(ok);
    // "1" stands at positions 0 and 2, paired with a and c; getting c shows that the later entry
    // wins.
    EXPECT_EQ(StrToEnumerado(ok, "1", {"1", "2", "1"}, {a, b, c}), c);
    // no trimming: " 1" matches nothing, first value with ok false
    EXPECT_EQ(StrToEnumerado(ok, " 1", {"1", "2"}, {b, c}), b);
    // The fallback b is the first value of the list passed in, not the enum's zero value, so the
    // order of the list matters.
    EXPECT_FALSE(ok);
    // an empty text entry makes "" a valid reading; 255 marker round trip
    const E none = static_cast<E>(255);
    EXPECT_EQ(StrToEnumerado(ok, "", {"0", ""}, {a, none}), none);
    EXPECT_TRUE(ok);
    EXPECT_EQ(EnumeradoToStr(none, {"0", ""}, {a, none}), "");
    // writing: last entry holding the value; unknown value gives ""
    EXPECT_EQ(EnumeradoToStr(a, {"0", "1", "3"}, {a, b, a}), "3");
    EXPECT_EQ(EnumeradoToStr(c, {"0", "1"}, {a, b}), "");
    // This form takes no value list: the ordinal of b, 1, picks the second text.
    EXPECT_EQ(EnumeradoToStr2(b, {"x", "y", "z"}), "y");
}

TEST(ConversaoAntiga, IdentificationAndTaxReadings) {
    checkOldReads<TKitTipoAmbiente>(StrToTpAmb, {{"2", taHomologacao, true}, {"3", taProducao, false}});
    checkOldReads<TKitTipoEmissao>(StrToTpEmis, {{"9", teOffLine, true}, {"0", teNormal, false}});
    // An empty text is a valid reading of its own here and stays distinct from an explicit "0".
    checkOldReads<TIndicadorEx>(StrToIndicadorEx, {{"", tieNenhum, true}, {"0", tieNao, true}, {"1", tieSim, true}});
    checkOldReads<TindIEDest>(StrToIndIEDest, {{"9", inNaoContribuinte, true}, {"3", inContribuinte, false}});
    // The suffixes "rep" and "part" separate values that share a two-digit code with a plain one,
    // and "91" stands for cstICMSOutraUF because "90" already means cst90. The mixed case also
    // shows that case is ignored.
    checkOldReads<TCSTIcms>(StrToICMSCST, {{"91", cstICMSOutraUF, true}, {"90", cst90, true},
                                           {"60rep", cstRep60, true}, {"10PART", cstPart10, true},
                                           {"sn", cstICMSSN, true}, {"74", cstVazio, false},
                                           {"01", cstVazio, false}});
    // An empty origin is valid and gives oeVazio, but an unknown one falls back to oeNacional, so
    // a caller has to look at ok before using the value.
    checkOldReads<TOrigemMercadoria>(StrToOrig, {{"", oeVazio, true}, {"8", oeNacionalConteudoImportacaoSuperior70, true},
                                                 {"x", oeNacional, false}});
    checkOldReads<TCSOSNIcms>(StrToCSOSN, {{"900", csosn900, true}, {"999", csosnVazio, false}});
    // Unlike the origin, an empty PIS code is a failure, and its fallback is the real code pis01.
    checkOldReads<TCSTPis>(StrToPISCST, {{"99", pis99, true}, {"", pis01, false}});
    checkOldReads<TCSTCofins>(StrToCOFINSCST, {{"75", cof75, true}, {"76", cof01, false}});
    // "0" and "7" give the same value; only ok tells a valid "none" from an unknown code.
    checkOldReads<TRegTribISSQN>(StrToCodigoRegTribISSQN, {{"0", RTISSNenhum, true}, {"6", RTISSMEEPP, true},
                                                          {"7", RTISSNenhum, false}});
    // Both "0" and "3" read as RTRegimeNormal, but the writer gives "3", so a "0" does not survive
    // a read and a write.
    checkOldReads<TRegTrib>(StrToCodigoRegTrib, {{"0", RTRegimeNormal, true}, {"3", RTRegimeNormal, true},
                                                {"1", RTSimplesNacional, true}});
    checkOldReads<TCodigoMP>(StrToCodigoMP, {{"17", mpPagamentoInstantaneo, true}, {"14", mpDinheiro, false}});
    // The leading zero is part of the code: "6" does not match "06".
    checkOldReads<TModal>(StrToModal, {{"06", mdMultimodal, true}, {"6", mdRodoviario, false}});
}

TEST(ConversaoAntiga, TextForms) {
    EXPECT_EQ(TpEmisToStr(teSVCSP), "8");
    // cstPart90 and cstICMSOutraUF are both written as "90", which reads back as cst90. Text from
    // this writer therefore can't be used to restore the enum value.
    EXPECT_EQ(ICMSCSTToStr(cstPart90), "90");
    EXPECT_EQ(ICMSCSTToStr(cstICMSOutraUF), "90");
    // The old table has no text for cst72, while CSTIcmsToStr of the newer family gives "72"; the
    // two writers are not interchangeable.
    EXPECT_EQ(ICMSCSTToStr(cst72), "");
    EXPECT_EQ(CodigoRegTribToStr(RTRegimeNormal), "3");
    EXPECT_EQ(CodigoRegTribToStr(RTSimplesNacional), "1");
    EXPECT_EQ(CodigoRegTribISSQNToStr(RTISSNenhum), "0");
    EXPECT_EQ(CodigoMPToDescricao(mpPagamentoInstantaneo), "Pagamento Instantâneo (PIX)");
    EXPECT_EQ(CodigoMPToDescricao(mpOutros), "Outros");
    EXPECT_EQ(CodigoMPToStr(mpSemPagamento), "90");
    EXPECT_EQ(IndRatISSQNToStr(irNao), "N");
    EXPECT_EQ(PISCSTToStr(pis98), "98");
}

TEST(ConversaoNova, TextTryAndRaisingForms) {
    EXPECT_EQ(CSTIcmsToStr(cst72), "72");
    EXPECT_EQ(CSTIcmsToStr(cstRep41), "41");
    EXPECT_EQ(IndicadorExToStr(tieNao), "0");
    EXPECT_EQ(TpIntegraToStr(tiNaoInformado), "");
    EXPECT_EQ(IndIEDestToStr(inNaoContribuinte), "9");
    EXPECT_EQ(RegTribISSQNToStr(RTISSMicroempresaMunicipal), "1");
    EXPECT_EQ(OrigemMercadoriaToStr(oeVazio), "");
    EXPECT_EQ(CSTCofinsToStr(cof99), "99");
    // This returns the group a code is written under, not the code itself: 400 goes under 102 and
    // 203 under 202. The empty value has no group.
    EXPECT_EQ(CSOSNIcmsToGrupoICMSSN(csosn400), "102");
    EXPECT_EQ(CSOSNIcmsToGrupoICMSSN(csosn203), "202");
    EXPECT_EQ(CSOSNIcmsToGrupoICMSSN(csosnVazio), "");
    EXPECT_EQ(CSTIBSCBSToStr(cst830), "830");
    EXPECT_EQ(CCredPresToStr(cp13), "13");

    EXPECT_EQ(StrToCSTIBSCBS("000"), cst000);
    // An empty text is a legal reading for this enum, while an unlisted one such as "5" raises, as
    // the rows below show.
    EXPECT_EQ(StrToTpEnteGov(""), tcgNenhum);
    EXPECT_EQ(StrToIndAceitacao("1"), iaAceite);
    // Starts with the value the old reader does not fall back to (that one is taProducao), so a
    // fallback written on failure would be noticed.
    TKitTipoAmbiente amb = taHomologacao;
    EXPECT_FALSE(TryStrToTipoAmbiente("sn", amb));
    EXPECT_EQ(amb, taHomologacao);  // untouched on failure
    EXPECT_TRUE(TryStrToTipoAmbiente("1", amb));
    EXPECT_EQ(amb, taProducao);

    // fn wraps the call and drops its result; msg is the complete exception text, which ends with
    // the rejected input.
    struct Raise { std::function<void()> fn; const char* msg; };
    const Raise rows[] = {
        {[] { StrToTipoAmbiente("3"); }, "Valor string inválido para TKitTipoAmbiente: 3"},
        {[] { StrToTpEnteGov("5"); }, "Valor string inválido para TtpEnteGov: 5"},
        {[] { StrToTpOperGov("x"); }, "Valor string inválido para TtpOperGov: x"},
        {[] { StrToCSTIBSCBS("00"); }, "Valor string inválido para TCSTIBSCBS: 00"},
        {[] { StrToCCredPres("1"); }, "Valor string inválido para TcCredPres: 1"},
        {[] { StrToIndAceitacao("2"); }, "Valor string inválido para TIndAceitacao: 2"},
    };
    for (const auto& r : rows) {
        try {
            r.fn();
            // Reached only when the reader did not raise. ADD_FAILURE does not stop the test, so
            // the remaining rows still run.
            ADD_FAILURE() << "no exception for " << r.msg;
        } catch (const EKitException& e) {
            // Both sides are C strings, so EXPECT_STREQ is needed; EXPECT_EQ would compare the
            // pointers.
            EXPECT_STREQ(e.what(), r.msg);
        }
    }
}

TEST(ConversaoNova, EventCodesAndNames) {
    EXPECT_EQ(TpEventoToStr(teCCe), "110110");
    EXPECT_EQ(TpEventoToStr(teCancelamento), "110111");
    // The unmapped marker is also six characters long, so it passes the length check in the loop
    // below.
    EXPECT_EQ(TpEventoToStr(teNaoMapeado), "-99999");
    EXPECT_EQ(TpEventoToStr(teCTeAutorizado), "000000");
    // Two event types share one code, so a code alone cannot always be turned back into a single
    // type.
    EXPECT_EQ(TpEventoToStr(teEncerramento), TpEventoToStr(teCancSubst));
    EXPECT_EQ(TpEventoToStr(teCancGenerico), "110001");
    EXPECT_EQ(TpEventoToStr(teAtualizacaoDataPrevisaoEntrega), "112150");
    EXPECT_EQ(TpEventoToDescStr(teCancSubst), "CancelamentoPorSubstituicao");
    EXPECT_EQ(TpEventoToDescStr(teInsucessoEntregaNFe), "");
    EXPECT_EQ(TpEventoToDescStr(teCancInsucessoEntregaNFe), "");
    EXPECT_EQ(TpEventoToDescStr(teConcFinanceira), "ConcFinanceira");
    EXPECT_EQ(TpEventoToDescStr(teManifDestCiencia), "ManifDestCiencia");
    // The name is not simply the enumerator without its prefix: the first letter is upper case
    // here although the enumerator has it in lower case.
    EXPECT_EQ(TpEventoToDescStr(teautorizadoServMultimodal), "AutorizadoServMultimodal");
    EXPECT_EQ(TpEventoToDescStr(tePagamentoOperacao), "");
    EXPECT_EQ(TpEventoToDescStr(teExcessoBagagem), "ExcessoBagagem");
    EXPECT_EQ(TpEventoToDescStr(teAtualizacaoDataPrevisaoEntrega), "AtualizacaoDataPrevisaoEntrega");
    int withName = 0;
    // Casting i to the enum relies on the event types being numbered from 0 to kTipoEventoCount -
    // 1 without gaps.
    for (std::size_t i = 0; i < kTipoEventoCount; ++i) {
        EXPECT_EQ(TpEventoToStr(static_cast<TKitTipoEvento>(i)).size(), 6u) << i;
        withName += !TpEventoToDescStr(static_cast<TKitTipoEvento>(i)).empty();
    }
    // Pins how many types have a name. Giving a name to another event type, or taking one away,
    // means changing this number.
    EXPECT_EQ(withName, 83);
}

TEST(Conversao, StateCodesAndSchemas) {
    EXPECT_EQ(UFToCUF("SP"), 35);
    EXPECT_EQ(UFToCUF("TO"), 17);
    // The state lookup is case-sensitive and answers -1 for anything unknown; the reverse lookup
    // answers with an empty text.
    EXPECT_EQ(UFToCUF("sp"), -1);
    EXPECT_EQ(UFToCUF("XX"), -1);
    EXPECT_EQ(CUFToUF(53), "DF");
    EXPECT_EQ(CUFToUF(99), "");
    // Runs through the two-digit codes and skips those without a state. The fixed checks above
    // keep the loop from passing on an empty table.
    for (int code = 0; code < 100; ++code) {
        const auto uf = CUFToUF(code);
        if (!uf.empty()) { EXPECT_EQ(UFToCUF(uf), code); }
    }
    // The file name is cut at the underscore, the "sch" prefix is added when it is absent, and
    // case is ignored: "resNFe_v1.01.xsd" becomes "schresNFe".
    EXPECT_EQ(StrToSchemaDFe("resNFe_v1.01.xsd"), schresNFe);
    EXPECT_EQ(StrToSchemaDFe("schprocNFe"), schprocNFe);
    EXPECT_EQ(StrToSchemaDFe("procnfe"), schprocNFe);
    EXPECT_EQ(StrToSchemaDFe("procEventoCTe_v3.00.xsd"), schprocEventoCTe);
    try {
        StrToSchemaDFe("resXYZ_v1.xsd");
        ADD_FAILURE();
    } catch (const std::exception& e) {
        // The message quotes the normalised name, with prefix and without version, not the text
        // that was passed in.
        EXPECT_STREQ(e.what(), "\"schresXYZ\" não é um valor TSchemaDFe válido.");
    }
}

namespace {
TKitTipoEvento conv1(bool& ok, const std::string& s) { ok = s == "110110"; return ok ? teCCe : teNaoMapeado; }
// Accepts any text, so if the registry ever called it, the checks below would see teCancelamento
// or a true ok.
TKitTipoEvento conv2(bool& ok, const std::string&) { ok = true; return teCancelamento; }
}  // namespace

TEST(Conversao, EventConverterRegistry) {
    // The registry is shared state outside any object. It is emptied here and again at the end so
    // that converters don't pass from one test to another; a test that needs one must register it
    // itself.
    LimparRegistroStrToTpEventoDFe();
    bool ok = true;
    EXPECT_EQ(StrToTpEventoDFe(ok, "110110", "NFe"), teNaoMapeado);
    EXPECT_FALSE(ok);
    RegistrarStrToTpEventoDFe(conv1, "NFe");
    RegistrarStrToTpEventoDFe(conv2, "nfe");  // same name: ignored
    EXPECT_EQ(StrToTpEventoDFe(ok, "110110", "nFe"), teCCe);
    EXPECT_TRUE(ok);
    // conv1 refuses this code but conv2 would take it, so the failure shows that the second
    // registration neither replaced nor joined the first.
    EXPECT_EQ(StrToTpEventoDFe(ok, "999999", "NFE"), teNaoMapeado);
    EXPECT_FALSE(ok);
    // The code is one conv1 knows, but nothing is registered under "CTe"; converters are not
    // shared between document names.
    EXPECT_EQ(StrToTpEventoDFe(ok, "110110", "CTe"), teNaoMapeado);
    EXPECT_FALSE(ok);
    LimparRegistroStrToTpEventoDFe();
}
