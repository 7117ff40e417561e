// NF-e codes: document, payment, transport, item and tax codes, model,
// version, service and schema codes, and the NF-e event-code converter.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dfe/KitDFe.Conversao.h"
#include "nfe/pcnConversaoNFe.h"

using namespace pdv::nfe;
using pdv::dfe::EKitException;

namespace {

// One row of the reading table. Every reader returns its own enum, so results are held as int to
// let one table and one loop serve them all.
struct Leitura {
    const char* nome;
    std::function<int(bool&, const std::string&)> ler;
    const char* texto;
    int esperado;
    // What the reader must report through its bool argument, checked apart from the value, because
    // a failed read still returns a valid member.
    bool ok;
};

// Adapts a reader of any enum type to the common int signature; E is deduced from the function
// passed in. The pointer is captured by value, so the wrapper stays valid after this call returns.
template <class E>
std::function<int(bool&, const std::string&)> L(E (*f)(bool&, const std::string&)) {
    return [f](bool& ok, const std::string& s) { return static_cast<int>(f(ok, s)); };
}

}  // namespace

// Readers that report through a flag do not throw: an unknown code gives a fallback member with ok
// false. For example "06" is no payment code and reads as fpDinheiro, the same member real cash
// gives, so callers must look at ok. Empty text is a case of its own: card brand, CRT, modBCST and
// indIntermed accept it with ok true, while the event reader refuses it. Event "-99999" and an
// unknown event both return teNaoMapeado, and only ok tells them apart.
TEST(ConversaoNFe, OlderReadingFormsAcceptTheTableAndFallBackToTheFirstMember) {
    const Leitura casos[] = {
        {"tPag 20", L(StrToFormaPagamento), "20", fpPagamentoInstantaneoEstatico, true},
        {"tPag 06", L(StrToFormaPagamento), "06", fpDinheiro, false},
        {"tPag 91", L(StrToFormaPagamento), "91", fpPagamentoPosterior, true},
        {"tBand vazio", L(StrToBandeiraCartao), "", 255, true},
        {"tBand 99", L(StrToBandeiraCartao), "99", bcOutros, true},
        {"tBand 28", L(StrToBandeiraCartao), "28", bcVisa, false},
        {"CRT vazio", L(StrToCRT), "", crtRegimeNormal, true},
        {"CRT 4", L(StrToCRT), "4", crtMEI, true},
        {"tpAutor 8", L(StrToTipoAutor), "8", taEmpresaSucessora, true},
        {"tpAutor 4", L(StrToTipoAutor), "4", taEmpresaEmitente, false},
        {"modBCST vazio", L(StrToModBCST), "", 255, true},
        {"modBCST 7", L(StrToModBCST), "7", dbisPrecoTabelado, false},
        {"motDesICMS 16", L(StrToMotDesICMS), "16", mdiOlimpiadaRio2016, true},
        {"motDesICMS 13", L(StrToMotDesICMS), "13", mdiTaxi, false},
        {"indTot 1", L(StrToIndTot), "1", itSomaTotalNFe, true},
        {"cSitTrib r", L(StrToISSQNcSitTrib), "r", ISSQNcSitTribRETIDA, true},
        {"indIntermed vazio", L(StrToIndIntermed), "", iiSemOperacao, true},
        {"indEscala s", L(StrToIndEscala), "s", ieRelevante, true},
        {"CST IPI 53", L(StrToCSTIPI), "53", ipi53, true},
        {"tpViaTransp 13", L(StrToTipoViaTransp), "13", tvPorReboque, true},
        {"mod 65", L(StrToModeloDF), "65", moNFCe, true},
        {"mod 59", L(StrToModeloDF), "59", moNFe, false},
        {"servico RecepcaoEvento", L(ServicoToLayOut), "RecepcaoEvento", LayNFeEventoAN, true},
        {"servico nfeautorizacao", L(ServicoToLayOut), "nfeautorizacao", LayNfeAutorizacao, true},
        {"servico desconhecido", L(ServicoToLayOut), "Outro", LayNfeRecepcao, false},
        {"evento 110112", L(StrToTpEventoNFe), "110112", pdv::dfe::teCancSubst, true},
        {"evento 112150", L(StrToTpEventoNFe), "112150", pdv::dfe::teAtualizacaoDataPrevisaoEntrega, true},
        {"evento -99999", L(StrToTpEventoNFe), "-99999", pdv::dfe::teNaoMapeado, true},
        {"evento 110113", L(StrToTpEventoNFe), "110113", pdv::dfe::teNaoMapeado, false},
        {"evento vazio", L(StrToTpEventoNFe), "", pdv::dfe::teNaoMapeado, false},
        {"evento com espaço", L(StrToTpEventoNFe), " 110110", pdv::dfe::teNaoMapeado, false},
    };
    for (const auto& c : casos) {
        // Starts as the opposite of the expected flag, so a reader that forgets to write it fails
        // the check below.
        bool ok = !c.ok;
        EXPECT_EQ(c.ler(ok, c.texto), c.esperado) << c.nome;
        EXPECT_EQ(ok, c.ok) << c.nome;
    }
}

// The writing direction: members without a code give empty text, and descriptions show what
// happens to codes outside their table.
TEST(ConversaoNFe, TextFormsAndDescriptions) {
    EXPECT_EQ(CRTToStr(crtRegimeNormal), "3");
    EXPECT_EQ(BandeiraCartaoToStr(bcNenhuma), "");
    EXPECT_EQ(BandeiraCartaoToStr(bcTicket), "27");
    EXPECT_EQ(FormaPagamentoToStr(fpPagamentoInstantaneo), "17");
    EXPECT_EQ(IndTotToStr(itNaoSomaTotalNFe), "0");
    EXPECT_EQ(ModBCSTToStr(dbisNenhum), "");
    EXPECT_EQ(IndIntermedToStr(iiSemOperacao), "");
    EXPECT_EQ(TpNFDebitoToStr(tdPerdaEmEstoque), "07");
    // The free text counts only for fpOutro and only when not empty; for fpCheque the "x" is
    // ignored.
    EXPECT_EQ(FormaPagamentoToDescricao(fpOutro, "Vale da casa"), "Vale da casa");
    EXPECT_EQ(FormaPagamentoToDescricao(fpOutro, ""), "Outro");
    EXPECT_EQ(FormaPagamentoToDescricao(fpCheque, "x"), "Cheque");
    EXPECT_EQ(BandeiraCartaoToDescricao(bcDinersClub), "Diners Club");
    EXPECT_EQ(BandeiraCartaoToDescricao(bcNenhuma), "");
    // The same member has different wording by layout version, so the version must be passed
    // along.
    EXPECT_EQ(ModFreteToDescricao(mfContaDestinatario, ve400), "1 - DESTINATARIO");
    EXPECT_EQ(ModFreteToDescricao(mfContaDestinatario, ve310), "1 - DEST/REM");
    EXPECT_EQ(IndicadorProcessoToDescricao(ipSecexRFB), "SECEX / RFB");
    // An unknown vehicle code is put in front of the fallback text with no separator, which keeps
    // it visible in the output.
    EXPECT_EQ(TipoVeiculoToDescricao(27), "27NÃO DEFINIDO");
    EXPECT_EQ(CorVeiculoToDescricao("01"), "01-AMARELO");
    // A single digit is padded, so "1" and "01" give the same description; "ab" is echoed like
    // other unknown codes.
    EXPECT_EQ(CorVeiculoToDescricao("1"), "01-AMARELO");
    EXPECT_EQ(CorVeiculoToDescricao("ab"), "abNÃO DEFINIDA");
    // The comparison is case-sensitive, and here the unknown code is not repeated in the text.
    EXPECT_EQ(VINToDescricao("r"), "NÃO DEFINIDA");
    EXPECT_EQ(VINToDescricao("R"), "R-REMARCADO");
    EXPECT_EQ(RestricaoVeiculoToDescricao(5), "5NÃO DEFINIDO");
    EXPECT_EQ(CombustivelVeiculoToDescricao("27"), "27-ETANOL/ELÉTRICO");
    EXPECT_EQ(EspecieVeiculoToDescricao(8), "8NÃO DEFINIDA");
    EXPECT_EQ(TipoOperacaoToDescricao(toOutros), "0-OUTROS");
}

// The second family of readers has no flag: empty text may map to a "none" member, and an unknown
// code throws with the enum's type name and the offending text in the message.
TEST(ConversaoNFe, RaisingFormsNameTheirType) {
    EXPECT_EQ(StrToIndicadorPagamento(""), ipNenhum);
    EXPECT_EQ(StrToTpGuia(""), tpgNenhum);
    EXPECT_EQ(StrToTpCredPresIBSZFM("2"), tcpBensCapital);
    const struct { std::function<void()> f; const char* msg; } casos[] = {
        {[] { StrToIndicadorPagamento("3"); }, "Valor string inválido para TpcnIndicadorPagamento: 3"},
        {[] { StrToTpGuia("8"); }, "Valor string inválido para TtpGuia: 8"},
        {[] { StrToTpNFDebito("09"); }, "Valor string inválido para TtpNFDebito: 09"},
        {[] { StrToTpNFCredito("1"); }, "Valor string inválido para TtpNFCredito: 1"},
        {[] { StrToTpCredPresIBSZFM("5"); }, "Valor string inválido para TTpCredPresIBSZFM: 5"},
    };
    for (const auto& c : casos) {
        try {
            c.f();
            // Reached only when the call returns normally. Without it, a reader that stopped
            // throwing would pass unnoticed.
            ADD_FAILURE() << "no exception: " << c.msg;
        } catch (const EKitException& e) {
            // The whole message is compared, so renaming a type in the message or changing its
            // wording means updating this table.
            EXPECT_EQ(std::string(e.what()), c.msg);
        }
    }
}

TEST(ConversaoNFe, VersionModelAndSchemaCodes) {
    // Numbers between versions go down to the nearest known one: 3.09 gives 3.00 and 2.5 gives
    // 2.00. Outside the range they are clamped, so 1 gives 2.00 and 5 gives 4.00. The flag is true
    // even then, so it cannot serve to detect an unlisted version.
    const struct { double d; TpcnVersaoDF v; } versoes[] = {
        {4, ve400}, {3.1, ve310}, {3.09, ve300}, {2.5, ve200}, {1, ve200}, {5, ve400}, {3.0, ve300}};
    for (const auto& c : versoes) {
        bool ok = false;
        EXPECT_EQ(DblToVersaoDF(ok, c.d), c.v) << c.d;
        EXPECT_TRUE(ok);
    }
    // The text form has two decimals, "3.10", while the number is plain 3.1.
    EXPECT_EQ(VersaoDFToStr(ve310), "3.10");
    EXPECT_DOUBLE_EQ(VersaoDFToDbl(ve310), 3.1);
    EXPECT_EQ(ModeloDFToPrefixo(moNFe), "NFe");
    EXPECT_EQ(ModeloDFToPrefixo(moNFCe), "NFCe");
    EXPECT_EQ(LayOutToSchema(LayNfeAutorizacao), schNfe);
    EXPECT_EQ(LayOutToSchema(LayNfeRetAutorizacao), schretEnviNFe);
    // A layout with no schema of its own answers schErro; likewise, a layout without a service
    // name gives empty text on the next line.
    EXPECT_EQ(LayOutToSchema(LayURLConsultaNFCe), schErro);
    EXPECT_EQ(LayOutToServico(LayNFeURLQRCode), "");
    EXPECT_EQ(SchemaNFeToStr(schenvEvento), "envEvento");
    EXPECT_EQ(SchemaNFeToStr(schNfe), "Nfe");
    EXPECT_EQ(SchemaEventoToStr(schEnvCCe), "e110110");
    // SchemaEventoToStr covers event schemas; for a schema that is not an event the result is
    // empty, not an error.
    EXPECT_EQ(SchemaEventoToStr(schNfe), "");
}

TEST(ConversaoNFe, EveryMappedEventReadsBackFromItsOwnCode) {
    // Each type the NF-e table names has, through TpEventoToStr, the code that reads as it.
    int nomeados = 0;
    // Starts at 1 to leave out the enum's zero value, and runs to the shared count, so new event
    // types are included by themselves.
    for (int t = 1; t < static_cast<int>(pdv::dfe::kTipoEventoCount); ++t) {
        const auto tipo = static_cast<TKitTipoEvento>(t);
        bool ok = false;
        // The left side of && is evaluated first, so ok is already written when it is read. A type
        // the NF-e table lacks does not come back as itself and is not counted.
        if (StrToTpEventoNFe(ok, pdv::dfe::TpEventoToStr(tipo)) == tipo && ok) ++nomeados;
    }
    // An exact count catches both a lost mapping and an added one; adding an event to the NF-e
    // table means raising this number.
    EXPECT_EQ(nomeados, 50);
}

TEST(ConversaoNFe, ConverterIsReachableThroughTheRegistryInAnyCase) {
    bool ok = false;  // registered at start-up, without a call of ours
    // This lookup has to come before the explicit registration below, otherwise it would not show
    // that start-up alone made the converter available.
    EXPECT_EQ(pdv::dfe::StrToTpEventoDFe(ok, "210210", "NFE"), pdv::dfe::teManifDestCiencia);
    EXPECT_TRUE(ok);
    // Registering a second time must leave lookups working. The document name is then given in
    // lower case, after upper case above, to show that case does not matter.
    RegistrarConversorEventoNFe();
    EXPECT_EQ(pdv::dfe::StrToTpEventoDFe(ok, "110111", "nfe"), pdv::dfe::teCancelamento);
    EXPECT_TRUE(ok);
}
