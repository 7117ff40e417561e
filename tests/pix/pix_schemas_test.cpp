// JSON bodies of the API Pix: every class is filled, written and compared
// with the exact expected text (key order included), read into a fresh
// object and written again. Local time is São Paulo's (UTC-3, no summer time
// since 2019), so the conversions of dates without a bias are visible.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "pix/schemas/KitPIXSchemasCobR.h"
#include "pix/schemas/KitPIXSchemasConsultas.h"

using namespace pdv;
using namespace pdv::pix;

namespace {

// GoogleTest calls SetUp once, after main starts and before the first test. The zone set here is
// process-wide, and the expected texts below hold only for UTC-3: 10:00 local is written as
// 13:00Z. On a machine left in UTC those comparisons would fail.
struct FusoSaoPaulo : ::testing::Environment {
    void SetUp() override {
        // The last argument, 1, replaces a TZ already present in the environment; with 0 the
        // developer's own zone would win.
        setenv("TZ", "America/Sao_Paulo", 1);
        // setenv changes only the environment. tzset makes the C library load the zone from it,
        // which localtime_r is not obliged to do by itself.
        tzset();
    }
};
// The variable exists so that the registration runs during static initialization, before main
// reaches RUN_ALL_TESTS. GoogleTest takes ownership of the environment and deletes it, so nothing
// here may delete the pointer.
const auto* const kFuso = ::testing::AddGlobalTestEnvironment(new FusoSaoPaulo);

// One round-trip case with its class erased, so that cases of different schema classes fit in one
// vector. Build it with C<T>, which keeps the factory and the filler on the same class.
struct Caso {
    const char* nome;
    // Called twice for each case, once for the object that is written and once for the one that is
    // read; it must return a new, unfilled object at each call.
    std::function<std::unique_ptr<TKitPIXSchema>()> novo;
    std::function<void(TKitPIXSchema&)> preencher;
    // Serves both as the expected output and as the input of the reading half, so it must be
    // exactly what AsJSON writes: same key order, same decimals, no spaces.
    std::string esperado;
};

// T must derive from TKitPIXSchema and have a default constructor. It is named explicitly at each
// call because the fillers are generic lambdas (auto&), from which the compiler could not deduce
// it.
template <class T>
Caso C(const char* nome, std::function<void(T&)> preencher, std::string esperado) {
    // The static_cast is unchecked. It holds because the object handed to the filler comes from
    // the factory built in the same expression, with the same T; pairing a factory and a filler of
    // different classes would be undefined behaviour.
    return {nome, [] { return std::unique_ptr<TKitPIXSchema>(new T()); },
            [preencher](TKitPIXSchema& s) { preencher(static_cast<T&>(s)); }, std::move(esperado)};
}

// Writes a filled object, then reads the expected text into a second one and writes that. A field
// the writer forgets fails the first comparison; one the reader forgets fails the second, since
// its key goes missing. EXPECT lets the remaining cases run after a mismatch, but an exception
// ends the whole test.
void IdaEVolta(const std::vector<Caso>& casos) {
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        auto a = c.novo();
        c.preencher(*a);
        EXPECT_EQ(a->AsJSON(), c.esperado);
        auto b = c.novo();
        // Reads the expected text rather than what the first object wrote, so that a wrong writer
        // does not also distort the reading check.
        b->SetAsJSON(c.esperado);
        EXPECT_EQ(b->AsJSON(), c.esperado);
    }
}

// These samples satisfy the format checks that the tests switch on: the end-to-end id has 32
// characters, and the two recurrence ids have 29 each, made of a two-letter prefix, 8 digits, an
// 8-digit date and 11 more characters. Tests derive bad ids from them, for example by dropping the
// first character, so changing a length breaks those tests.
const std::string kChave = "7d9f0335-8dcc-4054-9bf9-0dbd61d36906";
const std::string kE2E = "E12345678202009091221abcdef12345";
const std::string kIdRec = "RN1234567820240617abcdefghijk";
const std::string kIdSolic = "SC1234567820240617abcdefghijk";

// The message an action raises (EKitPixException), or "" when it raises none.
std::string Mensagem(const std::function<void()>& acao) {
    try {
        // Only EKitPixException is turned into text; another exception type passes through and
        // fails the calling test. Comparing the result with "" therefore tells whether the action
        // was refused, without fixing the wording.
        acao();
    } catch (const EKitPixException& e) {
        return e.what();
    }
    return "";
}

}  // namespace

// Dates are checked in two families: functions that carry the bias beside the clock time and leave
// the clock alone, and functions that convert to and from local time. The amounts and loosely
// typed JSON values follow, each with its strict or tolerant reading.
TEST(PixSchemas, ValoresDatasEFusos) {
    struct {
        const char* texto;
        // Minutes to add to the clock time to reach UTC, so the sign is the opposite of the one in
        // the text: "-03:00" gives 180 and "+01:00" gives -60.
        int bias;
        const char* volta;
    } casos[] = {
        {"2024-05-10T14:30:00-03:00", 180, "2024-05-10T14:30:00.000-03:00"},
        {"2024-05-10T14:30:00.250Z", 0, "2024-05-10T14:30:00.250Z"},
        {"2024-05-10T14:30:00+01:00", -60, "2024-05-10T14:30:00.000+01:00"},
        {"2024-05-10T14:30:00.5z", 0, "2024-05-10T14:30:00.500Z"},
        // no zone: kept as such, never written as "+00:01"
        {"2024-05-10T14:30:00", kBiasSemFuso, "2024-05-10T14:30:00.000"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        // Starts at a value no case expects, so a reading that forgets to set the bias cannot pass
        // by luck, not even in the cases that expect 0.
        int bias = 7;
        const TDateTime dt = TextoParaDataHora(c.texto, &bias);
        EXPECT_EQ(bias, c.bias);
        // The clock time is not shifted: 14:30 with -03:00 comes back as 14:30 with -03:00. Only
        // the fraction is normalised, to three digits, so ".5" becomes ".500".
        EXPECT_EQ(DataHoraComFusoParaTexto(dt, bias), c.volta);
    }
    EXPECT_EQ(FusoParaTexto(180), "-03:00");
    EXPECT_EQ(FusoParaTexto(-60), "+01:00");
    // In order: month 13, a letter in the year, 29 February of a year that is not a leap year,
    // hour 25, an empty text and a year alone. The calendar is checked as well as the shape.
    for (const char* ruim : {"2024-13-01", "20x4-01-01", "2023-02-29T00:00:00Z", "2024-01-01T25:00:00Z", "", "2024"})
        EXPECT_THROW(TextoParaDataHora(ruim), EKitPixException) << ruim;

    // Fields without a bias hold local time and go out in UTC.
    const TDateTime local = EncodeDateTime(2024, 5, 10, 10, 0, 0);
    EXPECT_EQ(DataHoraUtcParaTexto(local), "2024-05-10T13:00:00.000Z");
    // Zero stands for a date not filled in and is written as it is, without the three hours added
    // to other values. Anyone changing the conversion must keep this exception, because many
    // expected texts below contain it.
    EXPECT_EQ(DataHoraUtcParaTexto(0), "1899-12-30T00:00:00.000Z");
    EXPECT_DOUBLE_EQ(TextoParaDataHoraLocal("2024-05-10T13:00:00.000Z"), local);
    // The offset is applied first and the result brought to local time: 10:00-03:00 is 13:00Z,
    // which is 10:00 in this zone. A text without a zone, on the next line, is taken as local
    // already.
    EXPECT_DOUBLE_EQ(TextoParaDataHoraLocal("2024-05-10T10:00:00-03:00"), local);
    EXPECT_DOUBLE_EQ(TextoParaDataHoraLocal("2024-05-10T10:00:00"), local);
    // The reading side of the zero exception. Converted like the other values, midnight UTC would
    // fall on the previous day here, and an unset date would no longer compare equal to 0.
    EXPECT_DOUBLE_EQ(TextoParaDataHoraLocal("1899-12-30T00:00:00.000Z"), 0);

    // Money: two decimals, half to even; strict and tolerant readings.
    const TKitJSON j = TKitJSON::parse(
        R"({"n":10.5,"s":"10.50","mil":"1.234,56","x":"abc","neg":"-0.5","e":1e2,"o":{}})");
    // The raw value counts ten-thousandths, so 5000 is 0.50 and 12345000 is 1234.50.
    EXPECT_EQ(ValorPixParaTexto(Currency::fromRaw(5000)), "0.50");
    EXPECT_EQ(ValorPixParaTexto(Currency::fromRaw(12345000)), "1234.50");
    // Raw 1250 is 0.125, a tie, and goes down to the even 0.12; raw 1350 is 0.135, also a tie, and
    // goes up to the even 0.14. Rounding half up would give 0.13 for the first.
    EXPECT_EQ(ValorPixParaTexto(Currency::fromRaw(1250)), "0.12");
    EXPECT_EQ(ValorPixParaTexto(Currency::fromRaw(1350)), "0.14");
    EXPECT_EQ(json::Valor(j, "n").raw(), 105000);
    EXPECT_EQ(json::Valor(j, "s").raw(), 105000);
    EXPECT_EQ(json::Valor(j, "neg").raw(), -5000);
    // Exponent notation is a valid JSON number: 1e2 is 100, raw 1000000.
    EXPECT_EQ(json::Valor(j, "e").raw(), 1000000);
    EXPECT_THROW(json::Valor(j, "x"), EKitPixException);
    EXPECT_THROW(json::Valor(j, "o"), EKitPixException);
    // The tolerant reader takes the point as a thousands separator and the comma as the decimal
    // mark, so "1.234,56" is 1234.56. Text that is no number gives 0 here, where the strict reader
    // raises.
    EXPECT_EQ(json::ValorTolerante(j, "mil").raw(), 12345600);
    EXPECT_EQ(json::ValorTolerante(j, "x").raw(), 0);
    // A missing key is zero even for the strict reader; it refuses only values that are present
    // and unreadable.
    EXPECT_EQ(json::Valor(j, "ausente").raw(), 0);

    // Integers, Booleans and texts of other JSON types.
    const TKitJSON k = TKitJSON::parse(R"({"i":"12.9","f":-3.7,"b":"true","bn":2,"t":12,"obj":[1]})");
    EXPECT_EQ(json::Inteiro(k, "i"), 12);
    // Fractions are cut toward zero: -3.7 gives -3, where rounding down would give -4. The text
    // "12.9" likewise gives 12.
    EXPECT_EQ(json::Inteiro(k, "f"), -3);
    EXPECT_TRUE(json::Booleano(k, "b"));
    // The generic Boolean reading accepts 2 as true. The charge's modalidadeAlteracao does not
    // follow it: further down, a 2 there is read as false.
    EXPECT_TRUE(json::Booleano(k, "bn"));
    EXPECT_EQ(json::Texto(k, "t"), "12");
    // Numbers are turned into text, but an array is refused instead of being written out as JSON.
    EXPECT_THROW(json::Texto(k, "obj"), EKitPixException);
    EXPECT_THROW(json::Inteiro(k, "obj"), EKitPixException);
}

TEST(PixSchemas, Enumeracoes) {
    // Outer spaces and case are ignored when a text is matched. An unknown name gives the "none"
    // value rather than an exception, so after the conversion it cannot be told from an empty
    // text.
    EXPECT_EQ(TextToTipoCobranca("  CobV "), TKitPIXTipoCobranca::tcoCobV);
    EXPECT_EQ(TextToTipoCobranca("cobx"), TKitPIXTipoCobranca::tcoNenhuma);
    EXPECT_EQ(TextToTipoCobranca(""), TKitPIXTipoCobranca::tcoNenhuma);
    EXPECT_EQ(TipoCobrancaToText(TKitPIXTipoCobranca::tcoCobV), "cobv");
    EXPECT_EQ(StatusCobrancaToText(TKitPIXStatusCobranca::stcNENHUM), "");
    EXPECT_EQ(TextToStatusCobranca("ativa"), TKitPIXStatusCobranca::stcATIVA);
    EXPECT_EQ(CodCancelamentoToText(TKitPIXCodCancelamento::cclSLDB), "SLDB");
    EXPECT_EQ(TextToJornada("jornada_4"), TKitPIXJornada::jorJORNADA_4);
}

// Covers what the schema classes share: wrapping under a name, leaving out empty objects, lists,
// refusal of malformed input, and the error for an operation a class does not provide.
TEST(PixSchemas, Framework) {
    // An empty object writes nothing; a named one wraps its keys.
    TKitPIXHorario h("horario");
    // The name given to the constructor is the wrapping key, and it is dropped together with the
    // content when the object is empty.
    EXPECT_EQ(h.AsJSON(), "{}");
    // Setting one date makes the object non-empty, and then both are written, the unset one as day
    // zero. The hour goes out as 08:00Z unshifted, unlike the fields holding local time, which
    // gain three hours.
    h.solicitacao = EncodeDateTime(2024, 5, 10, 8, 0, 0);
    EXPECT_EQ(h.AsJSON(),
              R"({"horario":{"solicitacao":"2024-05-10T08:00:00.000Z","liquidacao":"1899-12-30T00:00:00.000Z"}})");
    // A list of two items, one empty.
    TKitPIXViolacoes v;
    // New appends an item and returns a reference to it. An item left unfilled keeps its place in
    // the list as {}, although an empty object inside another object is left out.
    v.New().razao = "r";
    v.New();
    EXPECT_EQ(v.AsJSON(), R"({"violacoes":[{"razao":"r"},{}]})");
    // Reading replaces the list.
    v.SetAsJSON("{}");
    EXPECT_EQ(v.Count(), 0);
    // Bad JSON, wrong types.
    TKitPIXProblema p;
    // Four kinds of refusal: text cut short, a valid document whose root is not an object, an
    // object where a list is expected, and a list item that is not an object. All surface as
    // EKitPixException, so callers need to catch only that type.
    EXPECT_THROW(p.SetAsJSON("{\"status\":"), EKitPixException);
    EXPECT_THROW(p.SetAsJSON("[1,2]"), EKitPixException);
    EXPECT_THROW(p.SetAsJSON(R"({"violacoes":{"razao":"x"}})"), EKitPixException);
    EXPECT_THROW(p.SetAsJSON(R"({"violacoes":[1]})"), EKitPixException);
    // An empty text is not malformed: it reads as an object with nothing in it.
    p.SetAsJSON("");
    EXPECT_TRUE(p.IsEmpty());
    // Text set by the application that is not UTF-8: refused, not a crash.
    p.detail = "a\x96" "b";
    // Byte 0x96 cannot start a UTF-8 sequence, and JSON text must be UTF-8. The literal assigned
    // above is split in two because "\x96b" would be taken as one longer hexadecimal escape, b
    // being a hex digit.
    EXPECT_THROW(p.AsJSON(), EKitPixException);
    // A class that does not provide an operation names it.
    struct TSemClear : TKitPIXSchema {};
    // The struct overrides nothing, so Clear reaches the base class.
    TSemClear s;
    try {
        s.Clear();
        // FAIL returns from the test at once, so a Clear that raises nothing is reported instead
        // of passing unnoticed.
        FAIL();
    } catch (const EKitPixException& e) {
        // The message carries the bare class name, without the enclosing test function, although
        // the struct is local to it.
        EXPECT_STREQ(e.what(), "Método Clear não implementado para Classe TSemClear");
    }
}

TEST(PixSchemas, ProblemaEWebhook) {
    // The first case fixes which keys of a problem are mandatory: type, title, status and detail
    // are written even when empty or zero, while correlationId and violacoes appear only once
    // filled.
    IdaEVolta({
        C<TKitPIXProblema>("só detail", [](auto& p) { p.detail = "d"; },
                           R"({"type":"","title":"","status":0,"detail":"d"})"),
        C<TKitPIXProblema>("completo",
                           [](auto& p) {
                               p.type_uri = "https://pix.bcb.gov.br/api/v2/error/CobOperacaoInvalida";
                               p.title = "Cobrança inválida.";
                               p.status = 400;
                               p.detail = "A requisição não respeita o schema.";
                               p.correlationId = "c-1";
                               auto& a = p.violacoes.New();
                               a.razao = "O campo cob.calendario.expiracao é igual ou menor que zero.";
                               a.propriedade = "cob.calendario.expiracao";
                               a.valor = "-32";
                               // Only the reason is filled; the empty propriedade and valor are
                               // left out of this item, unlike the mandatory keys of the problem
                               // around it.
                               p.violacoes.New().razao = "só razão";
                           },
                           R"({"type":"https://pix.bcb.gov.br/api/v2/error/CobOperacaoInvalida","title":"Cobrança inválida.","status":400,"detail":"A requisição não respeita o schema.","correlationId":"c-1","violacoes":[{"razao":"O campo cob.calendario.expiracao é igual ou menor que zero.","propriedade":"cob.calendario.expiracao","valor":"-32"},{"razao":"só razão"}]})"),
        C<TKitPIXWebhookRequest>("só url", [](auto& w) { w.webhookUrl = "https://pix.example.com/api/webhook/"; },
                                 R"({"webhookUrl":"https://pix.example.com/api/webhook/"})"),
        C<TKitPIXWebhookCobResponse>("resposta",
                                     [](auto& w) {
                                         w.webhookUrl = "https://x/";
                                         w.chave = kChave;
                                         // criacao holds local time: 07:20:30.123 here is written
                                         // as 10:20:30.123Z, and the reading half brings it back.
                                         w.criacao = EncodeDateTime(2024, 5, 6, 7, 20, 30, 123);
                                     },
                                     R"({"webhookUrl":"https://x/","chave":")" + kChave +
                                         R"(","criacao":"2024-05-06T10:20:30.123Z"})"),
    });
    TKitPIXWebhookRequest vazio;
    EXPECT_EQ(vazio.AsJSON(), "{}");
    TKitPIXWebhook w;
    w.SetAsJSON(R"({"criacao":"2024-05-06T10:20:30.123-03:00"})");
    // The offset read equals the test zone's, so the clock time is unchanged: 10:20:30.123-03:00
    // is 13:20:30.123Z, which is 10:20:30.123 local.
    EXPECT_DOUBLE_EQ(w.criacao, EncodeDateTime(2024, 5, 6, 10, 20, 30, 123));
}

// A received PIX carries a bias beside its time instead of being converted, and some of its keys
// are written even when empty: endToEndId, valor, horario and infoPagador. The first case pins
// that minimum set; the second fills the nested amounts and a refund.
TEST(PixSchemas, PixRecebidoEDevolucoes) {
    IdaEVolta({
        C<TKitPIX>("só valor", [](auto& p) { p.valor = Currency(10); },
                   R"({"endToEndId":"","valor":"10.00","horario":"1899-12-30T00:00:00.000Z","infoPagador":""})"),
        C<TKitPIX>("com devolução e componentes",
                   [](auto& p) {
                       p.endToEndId(kE2E);
                       p.txid("cd1fe328c875481285a6f233ae41b662");
                       // Raw 2000000 is 200.00, the sum of the 180.00 and the 20.00 set as
                       // components below. The change component (troco) is left unfilled and so
                       // does not appear.
                       p.valor = Currency::fromRaw(2000000);
                       p.componentesValor.original.valor = Currency(180);
                       p.componentesValor.saque.valor = Currency(20);
                       p.componentesValor.saque.modalidadeAgente = TKitPIXModalidadeAgente::maAGPSS;
                       // Given as a number but written as text of eight digits, padded with zeros
                       // on the left; 1234 becomes "00001234" further down.
                       p.componentesValor.saque.prestadorDoServicoDeSaque(12345678);
                       p.chave(kChave);
                       p.horario = EncodeDateTime(2020, 9, 10, 13, 3, 33, 902);
                       // The bias decides only the suffix: the clock stays 13:03:33.902 and
                       // "-03:00" follows it. The refund below has the same clock time without a
                       // bias and ends in Z.
                       p.horario_Bias = 180;
                       p.infoPagador("Reforma da casa");
                       auto& d = p.devolucoes.New();
                       d.id("000AAA111");
                       d.rtrId = "D12345678202009091000abcde123456";
                       d.valor = Currency(11);
                       d.status = TKitPIXStatusDevolucao::stdEM_PROCESSAMENTO;
                       d.horario.solicitacao = EncodeDateTime(2020, 9, 10, 13, 3, 33, 902);
                   },
                   R"({"endToEndId":"E12345678202009091221abcdef12345","txid":"cd1fe328c875481285a6f233ae41b662","valor":"200.00","componentesValor":{"original":{"valor":"180.00"},"saque":{"valor":"20.00","modalidadeAlteracao":0,"modalidadeAgente":"AGPSS","prestadorDeServicoDeSaque":"12345678"}},"chave":")" +
                       kChave +
                       R"(","horario":"2020-09-10T13:03:33.902-03:00","infoPagador":"Reforma da casa","devolucoes":[{"valor":"11.00","id":"000AAA111","rtrId":"D12345678202009091000abcde123456","status":"EM_PROCESSAMENTO","horario":{"solicitacao":"2020-09-10T13:03:33.902Z","liquidacao":"1899-12-30T00:00:00.000Z"}}]})"),
        C<TKitPIXDevolucaoSolicitada>("pedido de devolução",
                                      [](auto& d) {
                                          // The description is filled last but written first: key
                                          // order belongs to the class, not to the order of the
                                          // assignments.
                                          d.valor = Currency::fromRaw(76000);
                                          d.natureza = TKitPIXNaturezaDevolucao::ndRETIRADA;
                                          d.descricao("Devolução");
                                      },
                                      R"({"descricao":"Devolução","natureza":"RETIRADA","valor":"7.60"})"),
    });

    // Withdrawal component: no agent mode, nothing written.
    TKitPIXSaqueTroco st("saque", "prestadorDeServicoDeSaque");
    // The two names given to the constructor, the wrapping key and the key of the provider,
    // outlive Clear, as the texts written afterwards show.
    st.Clear();
    st.valor = Currency(5);
    EXPECT_EQ(st.AsJSON(), "{}");
    // The agent mode is the switch for the whole component: the same 5.00 that wrote nothing a
    // moment ago now appears.
    st.modalidadeAgente = TKitPIXModalidadeAgente::maAGTOT;
    EXPECT_EQ(st.AsJSON(), R"({"saque":{"valor":"5.00","modalidadeAlteracao":0,"modalidadeAgente":"AGTOT"}})");
    st.prestadorDoServicoDeSaque(1234);
    EXPECT_EQ(st.AsJSON(), R"({"saque":{"valor":"5.00","modalidadeAlteracao":0,"modalidadeAgente":"AGTOT","prestadorDeServicoDeSaque":"00001234"}})");
    // Nine digits do not fit the eight-digit code, so the setter raises before storing and 1234
    // stays.
    EXPECT_THROW(st.prestadorDoServicoDeSaque(100000000), EKitPixException);
    EXPECT_EQ(st.prestadorDoServicoDeSaque(), 1234);
    st.SetAsJSON(R"({"saque":{"modalidadeAgente":"AGTEC"}})");
    // Reading replaces the whole state: the 5.00 and the provider set before are gone, because the
    // text has neither.
    EXPECT_EQ(st.AsJSON(), R"({"saque":{"valor":"0.00","modalidadeAlteracao":0,"modalidadeAgente":"AGTEC"}})");

    // Published example of a PIX received, read field by field.
    TKitPIX p;
    p.SetAsJSON(R"({"endToEndId":"E12345678202009091221abcdef12345","txid":"cd1fe328c875481285a6f233ae41b662","valor":"100.00","horario":"2020-09-10T13:03:33.902Z","infoPagador":"Reforma da casa","devolucoes":[{"id":"000AAA111","rtrId":"D12345678202009091000abcde123456","valor":"11.00","horario":{"solicitacao":"2020-09-10T13:03:33.902Z"},"status":"EM_PROCESSAMENTO"}]})");
    EXPECT_EQ(p.valor.raw(), 1000000);
    // ASSERT rather than EXPECT, because the next lines index item 0 and must not run on an empty
    // list.
    ASSERT_EQ(p.devolucoes.Count(), 1);
    EXPECT_EQ(p.devolucoes[0].status, TKitPIXStatusDevolucao::stdEM_PROCESSAMENTO);
    EXPECT_EQ(p.devolucoes[0].valor.raw(), 110000);
    // "original" as a bare amount.
    p.SetAsJSON(R"({"componentesValor":{"original":"10.00"}})");
    EXPECT_EQ(p.componentesValor.original.valor.raw(), 100000);

    // Setter rules.
    TKitPIX q;
    // IsBacen turns on the format checks of ids. The objects filled above have it off. With it on,
    // "***" is stored as an empty txid, while ids of a wrong size raise.
    q.IsBacen = true;
    q.txid("***");
    EXPECT_EQ(q.txid(), "");
    EXPECT_THROW(q.txid(std::string(25, 'a')), EKitPixException);
    EXPECT_THROW(q.endToEndId("E123"), EKitPixException);
    EXPECT_THROW(q.chave("nao é chave"), EKitPixException);
    TKitPIXDevolucaoSolicitada ds;
    ds.descricao(std::string(150, 'x'));
    // Free text that is too long is cut to 140 characters without an error, whereas ids and keys
    // of a wrong form raise.
    EXPECT_EQ(ds.descricao().size(), 140u);
}

TEST(PixSchemas, CalendarioLocalizacaoPaginacaoPessoas) {
    IdaEVolta({
        C<TKitPIXCalendarioCobSolicitada>("expiracao", [](auto& c) { c.expiracao = 3600; },
                                          R"({"expiracao":3600})"),
        C<TKitPIXCalendarioCobR>("vencimento", [](auto& c) { c.dataDeVencimento = EncodeDateTime(2024, 6, 30, 15); },
                                 R"({"dataDeVencimento":"2024-06-30"})"),
        C<TKitPIXLocationCompleta>("location cobv",
                                   [](auto& l) {
                                       l.id = 123;
                                       l.tipoCob = TKitPIXTipoCobranca::tcoCobV;
                                   },
                                   R"({"id":123,"tipoCob":"cobv"})"),
        C<TKitPIXRecLocation>("location rec",
                              [](auto& l) {
                                  // Doubles represent every integer only up to 9007199254740992,
                                  // one less than this. Passed through a double, the id would come
                                  // back changed, so it has to stay an integer in both directions.
                                  l.id = 9007199254740993LL;  // past a double's exact range
                                  l.location = "pix.example.com/qr/v2/rec/x";
                                  l.idRec("RN123456782024011577825445612");
                              },
                              R"({"id":9007199254740993,"location":"pix.example.com/qr/v2/rec/x","idRec":"RN123456782024011577825445612"})"),
        C<TKitPIXPaginacao>("paginação", [](auto& p) { p.paginaAtual = 1; },
                            R"({"paginacao":{"itensPorPagina":0,"paginaAtual":1,"quantidadeDePaginas":0,"quantidadeTotalDeItens":0}})"),
        C<TKitPIXDadosDevedor>("devedor",
                               [](auto& d) {
                                   // The setters normalise what they store: punctuation leaves the
                                   // CPF, "1234-5" becomes the digits 12345 padded on the left to
                                   // "00012345", and "pe" becomes "PE". The e-mail field accepts
                                   // several addresses separated by semicolons and keeps them as
                                   // typed.
                                   d.cpf("123.456.789-09");
                                   d.nome("Francisco da Silva");
                                   d.email("a@b.com.br; c@d.com");
                                   d.cidade("Recife");
                                   d.cep("1234-5");
                                   d.uf("pe");
                               },
                               R"({"cpf":"12345678909","nome":"Francisco da Silva","email":"a@b.com.br; c@d.com","cidade":"Recife","cep":"00012345","uf":"PE"})"),
    });
    // With all four counters at zero the block disappears; one non-zero counter, as in the case
    // above, brings out all four.
    TKitPIXPaginacao zeros;
    EXPECT_EQ(zeros.AsJSON(), "{}");
    TKitPIXDevedor d;
    d.cnpj("12.345.678/0001-95");
    EXPECT_EQ(d.cnpj(), "12345678000195");
    // Only the last digit differs from the valid number above, so it is the check digit that
    // refuses it. This happens with IsBacen off: documents of a payer are checked regardless.
    EXPECT_THROW(d.cnpj("12.345.678/0001-96"), EKitPixException);
    EXPECT_THROW(d.uf("XX"), EKitPixException);
    // Each address of the list is checked; a good first one does not cover for the second.
    EXPECT_THROW(d.email("a@b.com; errado"), EKitPixException);
    // Extra digits are cut from the right, keeping the first eight, whereas missing ones are
    // filled with zeros on the left.
    d.cep("123456789");
    EXPECT_EQ(d.cep(), "12345678");
    TKitPIXLocationCompleta l;
    l.IsBacen = true;
    EXPECT_THROW(l.txId("curto"), EKitPixException);
}

TEST(PixSchemas, CobrancaImediata) {
    IdaEVolta({
        C<TKitPIXCobSolicitada>("pedido",
                                [](auto& c) {
                                    c.calendario.expiracao = 3600;
                                    c.devedor.cnpj("12345678000195");
                                    c.devedor.nome("Empresa de Serviços SA");
                                    c.valor.original = Currency::fromRaw(370000);
                                    // The flag is written as the number 1 when set. When it is
                                    // not, the key is left out, as in the generated charge below,
                                    // which has only the original amount.
                                    c.valor.modalidadeAlteracao = true;
                                    c.chave(kChave);
                                    c.solicitacaoPagador("Serviço realizado.");
                                    auto& i = c.infoAdicionais.New();
                                    i.nome("Campo 1");
                                    i.valor("Informação Adicional1 do PSP-Recebedor");
                                },
                                R"({"calendario":{"expiracao":3600},"devedor":{"cnpj":"12345678000195","nome":"Empresa de Serviços SA"},"valor":{"original":"37.00","modalidadeAlteracao":1},"chave":")" +
                                    kChave +
                                    R"(","solicitacaoPagador":"Serviço realizado.","infoAdicionais":[{"nome":"Campo 1","valor":"Informação Adicional1 do PSP-Recebedor"}]})"),
        C<TKitPIXCobRevisada>("revisão", [](auto& c) { c.status = TKitPIXStatusCobranca::stcREMOVIDA_PELO_USUARIO_RECEBEDOR; },
                              R"({"status":"REMOVIDA_PELO_USUARIO_RECEBEDOR"})"),
        C<TKitPIXCobGerada>("gerada",
                            [](auto& c) {
                                // The creation time of an immediate charge goes out with Z and the
                                // clock unshifted, 20:15 as 20:15, so the application must not
                                // expect a conversion from local time here.
                                c.calendario.criacao = EncodeDateTime(2020, 9, 9, 20, 15, 0, 358);
                                c.calendario.expiracao = 3600;
                                c.loc.id = 789;
                                c.loc.location = "pix.example.com/qr/9d36b84fc70b478fb95c12729b90ca25";
                                c.loc.tipoCob = TKitPIXTipoCobranca::tcoCob;
                                c.valor.original = Currency(37);
                                c.txId("7978c0c97ea847e78e8849634473c1f1");
                                c.revisao(1);
                                c.location = "pix.example.com/qr/9d36b84fc70b478fb95c12729b90ca25";
                                c.status = TKitPIXStatusCobranca::stcATIVA;
                                c.pixCopiaECola = "000201";
                            },
                            R"({"pixCopiaECola":"000201","calendario":{"criacao":"2020-09-09T20:15:00.358Z","expiracao":3600},"loc":{"id":789,"tipoCob":"cob","location":"pix.example.com/qr/9d36b84fc70b478fb95c12729b90ca25"},"valor":{"original":"37.00"},"txid":"7978c0c97ea847e78e8849634473c1f1","revisao":1,"location":"pix.example.com/qr/9d36b84fc70b478fb95c12729b90ca25","status":"ATIVA"})"),
        C<TKitPIXCobCompleta>("completa com pix",
                              [](auto& c) {
                                  // The completed charge writes only what is filled: a zero
                                  // revisao has no key here, while the charge with a due date
                                  // writes "revisao":0. The PIX inside still brings its own
                                  // mandatory keys.
                                  c.txId("7978c0c97ea847e78e8849634473c1f1");
                                  c.status = TKitPIXStatusCobranca::stcCONCLUIDA;
                                  c.pix.New().valor = Currency(37);
                              },
                              R"({"txid":"7978c0c97ea847e78e8849634473c1f1","status":"CONCLUIDA","pix":[{"endToEndId":"","valor":"37.00","horario":"1899-12-30T00:00:00.000Z","infoPagador":""}]})"),
        C<TKitPIXCobValor>("saque e troco: só o saque",
                           [](auto& v) {
                               v.original = Currency(10);
                               v.retirada.saque.valor = Currency(5);
                               v.retirada.saque.modalidadeAgente = TKitPIXModalidadeAgente::maAGTEC;
                               // Both components are filled on purpose. The withdrawal takes
                               // precedence and the change is silently dropped from the text, so
                               // setting both loses the 3.00.
                               v.retirada.troco.valor = Currency(3);
                               v.retirada.troco.modalidadeAgente = TKitPIXModalidadeAgente::maAGTOT;
                           },
                           R"({"original":"10.00","retirada":{"saque":{"valor":"5.00","modalidadeAlteracao":0,"modalidadeAgente":"AGTEC"}}})"),
    });

    // The 51st item of additional information is refused, on Add and on read.
    TKitPIXCobSolicitada c;
    // Fills the list exactly to its limit, so the next New is the first one refused.
    for (int i = 0; i < 50; ++i) c.infoAdicionais.New().nome("n" + std::to_string(i));
    try {
        c.infoAdicionais.New();
        FAIL();
    } catch (const EKitPixException& e) {
        EXPECT_STREQ(e.what(), "Limite de infoAdicionais atingido (50)");
    }
    // Insert does not apply the limit that New applies, and the list reaches 51. A caller
    // inserting by position has to count for itself.
    c.infoAdicionais.Insert(0, std::make_unique<TKitPIXInfoAdicional>());
    EXPECT_EQ(c.infoAdicionais.Count(), 51);
    std::string j = R"({"infoAdicionais":[)";
    // Puts a comma before every item but the first. The array and the object are closed only in
    // the call below, which gives a well-formed text refused purely for its 51 items.
    for (int i = 0; i < 51; ++i) j += std::string(i ? "," : "") + R"({"nome":"a","valor":"b"})";
    TKitPIXCobCompleta lida;
    EXPECT_THROW(lida.SetAsJSON(j + "]}"), EKitPixException);
    // Find ignores case and returns the first.
    TKitPIXInfoAdicionalArray a;
    a.New().nome("CAMPO");
    a.New().nome("campo");
    EXPECT_EQ(a.Find("campo"), &a[0]);
    // Cuts and checks.
    TKitPIXInfoAdicional i;
    // Spaces are trimmed before the cut to 50: cutting first would leave only 48 letters of the
    // 60. The value field below is not trimmed, so 250 spaces become 200 spaces.
    i.nome("  " + std::string(60, 'n'));
    EXPECT_EQ(i.nome(), std::string(50, 'n'));
    i.valor(std::string(250, ' '));
    EXPECT_EQ(i.valor().size(), 200u);
    TKitPIXCobSolicitada s;
    s.chave(kChave);
    // A key once set cannot be erased through its setter: an empty text raises and the former key
    // remains.
    EXPECT_THROW(s.chave(""), EKitPixException);
    EXPECT_EQ(s.chave(), kChave);
    TKitPIXCobGerada g;
    g.revisao(-5);
    EXPECT_EQ(g.revisao(), 0);
    // The setter raises a negative revision to 0, but reading stores the answer as it came, -5
    // included. The change flag is true only for 1, so the 2 here is false.
    g.SetAsJSON(R"({"revisao":-5,"status":"ativa","valor":{"original":"1.00","modalidadeAlteracao":2}})");
    EXPECT_EQ(g.revisao(), -5);
    EXPECT_EQ(g.status, TKitPIXStatusCobranca::stcATIVA);
    EXPECT_FALSE(g.valor.modalidadeAlteracao);
    g.IsBacen = true;
    EXPECT_THROW(g.txId("abc"), EKitPixException);
    // Zero amount and no withdrawal: no "valor" at all.
    TKitPIXCobSolicitada z;
    // The flag alone does not make the amount block count as filled.
    z.valor.modalidadeAlteracao = true;
    z.calendario.expiracao = 60;
    EXPECT_EQ(z.AsJSON(), R"({"calendario":{"expiracao":60}})");
}

TEST(PixSchemas, Consultas) {
    TKitPIXConsultados vazio;
    // The query parameters appear even in an empty result, with unset dates as "". The webhook
    // query below writes the same unset dates as day zero, so the two families are not
    // interchangeable.
    EXPECT_EQ(vazio.AsJSON(),
              R"({"parametros":{"inicio":"","fim":"","txIdPresente":false,"devolucaoPresente":false}})");
    IdaEVolta({
        C<TKitPIXConsultados>("pix recebidos",
                              [](auto& r) {
                                  // Query dates hold local time: midnight on 1 April becomes
                                  // 03:00Z, and 07:00 on the 2nd becomes 10:00Z.
                                  r.parametros.inicio = EncodeDateTime(2020, 4, 1, 0, 0, 0);
                                  r.parametros.fim = EncodeDateTime(2020, 4, 2, 7, 0, 0);
                                  r.parametros.cpf("12345678909");
                                  r.parametros.paginacao.paginaAtual = 1;
                                  r.parametros.paginacao.itensPorPagina = 100;
                                  r.pix.New().endToEndId(kE2E);
                              },
                              R"({"parametros":{"inicio":"2020-04-01T03:00:00.000Z","fim":"2020-04-02T10:00:00.000Z","txIdPresente":false,"devolucaoPresente":false,"cpf":"12345678909","paginacao":{"itensPorPagina":100,"paginaAtual":1,"quantidadeDePaginas":0,"quantidadeTotalDeItens":0}},"pix":[{"endToEndId":"E12345678202009091221abcdef12345","valor":"0.00","horario":"1899-12-30T00:00:00.000Z","infoPagador":""}]})"),
        C<TKitPIXCobsConsultadas>("cobs",
                                  [](auto& r) {
                                      // locationPresente replaces the two flags of the
                                      // received-PIX query, and status is free text here, while
                                      // the query of recurring charges uses an enumeration.
                                      r.parametros.locationPresente = true;
                                      r.parametros.status = "ATIVA";
                                      r.cobs.New().txId("a1");
                                      r.cobs.New().txId("a2");
                                  },
                                  R"({"parametros":{"inicio":"","fim":"","locationPresente":true,"status":"ATIVA"},"cobs":[{"txid":"a1"},{"txid":"a2"}]})"),
        C<TKitPIXWebhookConsultados>("webhooks",
                                     [](auto& r) {
                                         r.parametros().paginacao().paginaAtual = 2;
                                         r.webhooks().New().webhookUrl = "https://x/";
                                     },
                                     R"({"parametros":{"inicio":"1899-12-30T00:00:00.000Z","fim":"1899-12-30T00:00:00.000Z","paginacao":{"itensPorPagina":0,"paginaAtual":2,"quantidadeDePaginas":0,"quantidadeTotalDeItens":0}},"webhooks":[{"webhookUrl":"https://x/"}]})"),
    });
    TKitPIXParametrosConsultaCob pc;
    // A presence flag alone does not make the parameters count as filled, so nothing is written
    // when they stand by themselves.
    pc.locationPresente = true;
    EXPECT_EQ(pc.AsJSON(), "{}");
    TKitPIXParametrosConsultaPix pp;
    pp.IsBacen = true;
    EXPECT_THROW(pp.txid(std::string(36, 'a')), EKitPixException);
    // One character is accepted with the checks on: this filter has an upper limit, exceeded by
    // the 36 above, but no minimum like the txid of a location.
    pp.txid("a");
    // Only digits are kept; with none left the filter is simply empty, without an error.
    pp.cpf("sem dígitos");
    EXPECT_EQ(pp.cpf(), "");
    // It has the right length but wrong check digits: twelve ones under the CNPJ weights add up to
    // 58, the remainder by 11 is 3, and the first check digit would have to be 8, not 1.
    EXPECT_THROW(pp.cnpj("11111111111111"), EKitPixException);
}

TEST(PixSchemas, CobrancaComVencimento) {
    IdaEVolta({
        C<TKitPIXCobVSolicitada>("pedido",
                                 [](auto& c) {
                                     // The due date is written as a date alone; the 15:30 is there
                                     // to show that the hour neither appears nor moves the day.
                                     c.calendario.dataDeVencimento(EncodeDateTime(2020, 12, 31, 15, 30));
                                     c.calendario.validadeAposVencimento = 30;
                                     c.devedor.cpf("12345678909");
                                     c.devedor.nome("Francisco da Silva");
                                     c.devedor.uf("PE");
                                     c.valor.original = Currency::fromRaw(1234500);
                                     c.valor.multa.modalidade = 2;
                                     c.valor.multa.valorPerc = Currency::fromRaw(25000);
                                     // The mode is kept as an int, so the enumeration needs a
                                     // cast; this one is written as 3. The plain number is what
                                     // lets a code unknown to the tables survive a round trip.
                                     c.valor.juros.modalidade = int(TKitPIXJurosModalidade::pjmPercentualMesDiasCorridos);
                                     c.valor.juros.valorPerc = Currency::fromRaw(20000);
                                     c.valor.desconto.modalidade = 1;
                                     // With mode 1 the discount is written as a list of dated
                                     // items, without a valorPerc of its own. Raw 300000 is 30.00.
                                     auto& d = c.valor.desconto.descontosDataFixa.New();
                                     d.data(EncodeDateTime(2020, 11, 30));
                                     d.valorPerc = Currency::fromRaw(300000);
                                     c.chave(kChave);
                                 },
                                 R"({"chave":")" + kChave +
                                     R"(","calendario":{"dataDeVencimento":"2020-12-31","validadeAposVencimento":30},"devedor":{"cpf":"12345678909","nome":"Francisco da Silva","uf":"PE"},"valor":{"original":"123.45","desconto":{"modalidade":1,"descontoDataFixa":[{"data":"2020-11-30","valorPerc":"30.00"}]},"juros":{"modalidade":3,"valorPerc":"2.00"},"multa":{"modalidade":2,"valorPerc":"2.50"}}})"),
        C<TKitPIXCobVGerada>("resposta com status vazio",
                             [](auto& c) {
                                 c.calendario.criacao = EncodeDateTime(2020, 9, 9, 20, 15, 0, 358);
                                 // Unlike the immediate charge, this calendar has a bias: 20:15
                                 // with 180 is written as 20:15-03:00. The expected text also
                                 // shows the keys this answer writes even when empty:
                                 // validadeAposVencimento, txid, revisao and status.
                                 c.calendario.criacao_Bias = 180;
                                 c.loc.location = "pix.example.com/qr/c2/cobv/9d36";
                                 c.recebedor.cnpj("12345678000195");
                                 c.valor.original = Currency(1);
                             },
                             R"({"calendario":{"criacao":"2020-09-09T20:15:00.358-03:00","validadeAposVencimento":0},"recebedor":{"cnpj":"12345678000195"},"loc":{"location":"pix.example.com/qr/c2/cobv/9d36"},"valor":{"original":"1.00"},"txid":"","revisao":0,"status":""})"),
        C<TKitPIXDesconto>("desconto por dia corrido com zero",
                           [](auto& d) { d.modalidade = 5; },
                           R"({"modalidade":5,"valorPerc":"0.00"})"),
        // A code the tables do not know is kept as its number.
        C<TKitPIXModalidadeValor>("modalidade desconhecida",
                                  [](auto& m) {
                                      m.modalidade = 9;
                                      m.valorPerc = Currency(1);
                                  },
                                  R"({"modalidade":9,"valorPerc":"1.00"})"),
    });
    TKitPIXModalidadeValor m("multa");
    m.modalidade = 1;
    // A negative amount is not written; the mode alone remains.
    m.valorPerc = Currency(-1);
    EXPECT_EQ(m.AsJSON(), R"({"multa":{"modalidade":1}})");
    TKitPIXDesconto d("desconto");
    // Without a mode the amount is not written, yet the object is not empty, so its wrapper stays
    // as an empty pair of braces.
    d.valorPerc = Currency(3);
    EXPECT_EQ(d.AsJSON(), R"({"desconto":{}})");
    TKitPIXDescontosDataFixa l;
    // Three dated discounts is the limit. It holds for New and, as the four-item text below shows,
    // for reading too.
    for (int i = 0; i < 3; ++i) l.New();
    EXPECT_THROW(l.New(), EKitPixException);
    TKitPIXCobVCompleta c;
    EXPECT_THROW(c.SetAsJSON(R"({"valor":{"desconto":{"modalidade":2,"descontoDataFixa":[{},{},{},{}]}}})"),
                 EKitPixException);
    c.SetAsJSON(R"({"calendario":{"criacao":"2020-09-09T20:15:00Z"},"valor":{"desconto":{"modalidade":77,"valorPerc":"1.5"}}})");
    EXPECT_EQ(c.valor.desconto.modalidade, 77);
    // A Z is read as bias 0, which writes back as Z; local time would be 180 here.
    EXPECT_EQ(c.calendario.criacao_Bias, 0);
}

// Charge requests can be loaded from INI text or from the path of an INI file. Loading goes
// through the same normalising and checking as the setters and then shows in AsJSON, which is why
// the checks compare the JSON.
TEST(PixSchemas, PedidosDeTextoIni) {
    const std::string ini =
        "[CobSolicitada]\nchave=" + kChave +
        "\nsolicitacaoPagador=Pedido 42\nvalorOriginal=10,50\nmodalidadeAlteracao=1\n"
        "devedorCPF=123.456.789-09\ndevedorNome=Fulano\n"
        "[infoAdicionais001]\nnome= Mesa \nvalor=7\n[infoAdicionais002]\nnome=Garçom\nvalor=Ana\n";
    TKitPIXCobSolicitada c;
    EXPECT_FALSE(c.LoadFromIni(ini));  // loaded: the charge requests answer false all the same
    // The INI has no expiry, so loading supplies 3600. The decimal comma of "10,50", the
    // punctuation of the CPF and the spaces around "Mesa" are all normalised on the way.
    EXPECT_EQ(c.AsJSON(),
              R"({"calendario":{"expiracao":3600},"devedor":{"cpf":"12345678909","nome":"Fulano"},"valor":{"original":"10.50","modalidadeAlteracao":1},"chave":")" +
                  kChave + R"(","solicitacaoPagador":"Pedido 42","infoAdicionais":[{"nome":"Mesa","valor":"7"},{"nome":"Garçom","valor":"Ana"}]})");
    // The numbered sections are added to the items already there, two plus two. Load into a new
    // object when a replacement is wanted.
    c.LoadFromIni(ini);  // appended again
    EXPECT_EQ(c.infoAdicionais.Count(), 4);
    TKitPIXCobRevisada r;
    // Enumerations are given in the INI by position: 3 is the removal by the receiver, and 1 in
    // the later revision is the active status.
    EXPECT_FALSE(r.LoadFromIni("[CobRevisada]\nstatus=3\nexpiracao=60\n"));
    EXPECT_EQ(r.AsJSON(), R"({"calendario":{"expiracao":60},"status":"REMOVIDA_PELO_USUARIO_RECEBEDOR"})");

    TKitPIXCobVSolicitada v;
    // The amount may use a point as well as the comma accepted above, and the lower-case state is
    // stored as "SP".
    EXPECT_FALSE(v.LoadFromIni("[CobVSolicitada]\ndataDeVencimento=2025-03-31\nvalidadeAposVencimento=30\nvalorOriginal=99.9\n"
                               "multaModalidade=2\nmultaValorPercentual=2.5\ndevedorCPF=12345678909\ndevedorNome=F\ndevedorUF=sp\n"));
    EXPECT_EQ(v.AsJSON(),
              R"({"calendario":{"dataDeVencimento":"2025-03-31","validadeAposVencimento":30},"devedor":{"cpf":"12345678909","nome":"F","uf":"SP"},"valor":{"original":"99.90","multa":{"modalidade":2,"valorPerc":"2.50"}}})");
    TKitPIXCobVRevisada vr;  // the revision fills only CPF, CNPJ and name of the payer
    EXPECT_FALSE(vr.LoadFromIni("[CobVRevisada]\ndevedorNome=F\ndevedorUF=SP\nstatus=1\n"));
    EXPECT_EQ(vr.devedor.uf(), "");
    EXPECT_EQ(vr.status, TKitPIXStatusCobranca::stcATIVA);

    TKitPIXDevolucaoSolicitada d;
    // Latin-1 text, as ANSI INI files carry it, becomes UTF-8.
    d.LoadFromIni("[DevolucaoSolicitada]\ndescricao=Devolu\xe7\xe3o\nnaturezaDevolucao=1\nvalor=7.6\n");
    // Bytes 0xE7 and 0xE3 are ç and ã in Latin-1 and do not form valid UTF-8 in this order, so
    // without the conversion AsJSON would refuse the text.
    EXPECT_EQ(d.descricao(), "Devolução");
    d.descricao("Troca");
    EXPECT_EQ(d.AsJSON(), R"({"descricao":"Troca","natureza":"ORIGINAL","valor":"7.60"})");

    // Each loader builds its own object, so no state left by one refusal reaches the next. The
    // messages are compared in full, because they name the field, the value received and the
    // accepted range.
    struct {
        std::function<void()> carregar;
        const char* mensagem;
    } ruins[] = {
        {[] { TKitPIXDevolucaoSolicitada x; x.LoadFromIni("[DevolucaoSolicitada]\nnaturezaDevolucao=3\n"); },
         "naturezaDevolucao inválida: 3 (0 a 2)"},
        {[] { TKitPIXCobSolicitada x; x.LoadFromIni("sem colchetes\nnem igual"); }, "String INI informada não é válida."},
        {[] { TKitPIXCobSolicitada x; x.LoadFromIni(std::string(300, 'a')); }, "String INI informada não é válida."},
        {[] { TKitPIXCobSolicitada x; x.LoadFromIni("/nao/existe.ini"); }, "Arquivo: /nao/existe.ini não encontrado."},
        {[] { TKitPIXCobVSolicitada x; x.LoadFromIni("[CobVSolicitada]\nchave=errada\n"); }, "Chave Inválida: errada"},
        {[] { TKitPIXCobRevisada x; x.LoadFromIni("[CobRevisada]\nstatus=9\n"); }, "status inválido: 9 (0 a 4)"},
    };
    // The loader has to tell a path from a text: a path with no file behind it reports the missing
    // file, while text with neither sections nor assignments reports an invalid INI, even at 300
    // characters.
    for (const auto& r2 : ruins) {
        try {
            r2.carregar();
            // Unlike FAIL, ADD_FAILURE does not leave the test, so the remaining rows still run.
            ADD_FAILURE() << r2.mensagem;
        } catch (const EKitPixException& e) {
            EXPECT_STREQ(e.what(), r2.mensagem);
        }
    }
    // From a file.
    const std::string arq = std::string(PDV_TEST_BINARY_DIR) + "/devolucao.ini";
    { std::FILE* f = std::fopen(arq.c_str(), "w"); std::fputs("[DevolucaoSolicitada]\nvalor=1\n", f); std::fclose(f); }
    TKitPIXDevolucaoSolicitada df;
    // The file must be closed before this call: until then the text may still sit in the stream's
    // buffer and the loader would read an empty file.
    df.LoadFromIni(arq);
    EXPECT_EQ(df.valor.raw(), 10000);
}

// The recurrence blocks create their nested objects on first access, through methods such as
// cancelamento(), and write them only if something was filled. They also check documents by length
// rather than by check digit, as the table below shows.
TEST(PixSchemas, BlocosDaRecorrencia) {
    IdaEVolta({
        C<TKitPIXCobRRecebedor>("só o tipo de conta",
                                [](auto& p) { p.tipoConta = TKitPIXTipoConta::ptcCORRENTE; },
                                R"({"tipoConta":"CORRENTE"})"),
        C<TKitPIXRecPagador>("pagador",
                             [](auto& p) {
                                 p.cpf("45164632481");
                                 // Long names are cut, not refused: 150 characters become 140. The
                                 // limits vary by field, with 105 for a rejection's description
                                 // and 35 for the object of a contract.
                                 p.nome(std::string(150, 'n'));
                                 p.codMun("3550308");
                                 p.ispbParticipante("12345678");
                             },
                             R"({"cpf":"45164632481","nome":")" + std::string(140, 'n') +
                                 R"(","codMun":"3550308","ispbParticipante":"12345678"})"),
        C<TKitPIXRecEncerramento>("cancelamento pelo PSP do pagador",
                                  [](auto& e) {
                                      e.cancelamento().codigo = TKitPIXCodCancelamento::cclSLDB;
                                      e.cancelamento().solicitante = TKitPIXSolicitante::sttPSP_PAGADOR;
                                      // Merely asking for the rejection creates it, so code that
                                      // only looks must not take the object's existence as a sign
                                      // that the charge was rejected; ask IsEmpty instead.
                                      e.rejeicao();  // made, empty: not written
                                  },
                                  R"({"cancelamento":{"codigo":"SLDB","solicitante":"PSP_PAGADOR"}})"),
        C<TKitPIXRecRejeicao>("rejeição", [](auto& r) {
            r.codigo = TKitPIXCodRejeicao::crjAP13;
            r.descricao(std::string(110, 'd'));
        }, R"({"codigo":"AP13","descricao":")" + std::string(105, 'd') + R"("})"),
        C<TKitPIXRecAtualizacao>("status sem data",
                                 [](auto& a) { a.status = TKitPIXStatusRecorrencia::strAPROVADA; },
                                 R"({"status":"APROVADA"})"),
        C<TKitPIXCalendarioRec>("calendário mensal",
                                [](auto& c) {
                                    // Start dates are written as a date alone and are not
                                    // converted to UTC. The unset end date has no key.
                                    c.dataInicial = EncodeDateTime(2024, 6, 1);
                                    c.periodicidade = TKitPIXPeriodicidade::perMENSAL;
                                },
                                R"({"periodicidade":"MENSAL","dataInicial":"2024-06-01"})"),
        C<TKitPIXRecVinculo>("vínculo sem devedor",
                             [](auto& v) {
                                 v.contrato("63100862");
                                 v.objeto(std::string(40, 'o'));
                             },
                             R"({"contrato":"63100862","objeto":")" + std::string(35, 'o') + R"("})"),
        C<TKitPIXRecValor>("valores",
                           [](auto& v) {
                               v.valorRec = Currency(35);
                               v.valorMinimoRecebedor = Currency::fromRaw(105000);
                           },
                           R"({"valorRec":"35.00","valorMinimoRecebedor":"10.50"})"),
        C<TKitPIXRecAtivacao>("ativação",
                              [](auto& a) {
                                  a.tipoJornada = TKitPIXJornada::jorJORNADA_2;
                                  a.dadosJornada().txid = "t1";
                              },
                              R"({"tipoJornada":"JORNADA_2","dadosJornada":{"txid":"t1"}})"),
    });

    // Documents and codes: exactly their length, every time; the old value stays.
    struct {
        // Setter and getter are overloads of one name, so the same expression appears twice in
        // each row; the declared type of each member pointer selects which overload is taken.
        void (TKitPIXRecParticipante::*definir)(const std::string&);
        const std::string& (TKitPIXRecParticipante::*ler)() const;
        std::string bom, curto;
        const char* mensagem;
    } tamanhos[] = {
        {&TKitPIXRecParticipante::cpf, &TKitPIXRecParticipante::cpf, "45164632481", "4516463248",
         "Campo CPF deve conter 11 caracteres"},
        {&TKitPIXRecParticipante::cnpj, &TKitPIXRecParticipante::cnpj, "12345678000195", "1234567800019",
         "Campo CNPJ deve conter 14 caracteres"},
        {&TKitPIXRecParticipante::codMun, &TKitPIXRecParticipante::codMun, "3550308", "355030",
         "Campo CodMun deve conter 7 caracteres"},
        {&TKitPIXRecParticipante::ispbParticipante, &TKitPIXRecParticipante::ispbParticipante,
         "12345678", "1234567", "Campo IspbParticipante deve conter 8 caracteres"},
    };
    for (const auto& t : tamanhos) {
        SCOPED_TRACE(t.mensagem);
        TKitPIXRecParticipante p;
        (p.*t.definir)(t.bom);
        EXPECT_EQ(Mensagem([&] { (p.*t.definir)(t.curto); }), t.mensagem);
        // An empty text is refused like any other wrong length, so these fields cannot be emptied
        // through their setters.
        EXPECT_EQ(Mensagem([&] { (p.*t.definir)(""); }), t.mensagem);
        EXPECT_EQ((p.*t.ler)(), t.bom);
    }

    // An offset read into a status date becomes local clock time; it goes
    // back in UTC.
    TKitPIXRecAtualizacao a;
    a.SetAsJSON(R"({"status":"aprovada","data":"2024-05-10T10:00:00-03:00"})");
    EXPECT_EQ(a.data, EncodeDateTime(2024, 5, 10, 10, 0, 0));
    EXPECT_EQ(a.AsJSON(), R"({"status":"APROVADA","data":"2024-05-10T13:00:00.000Z"})");

    TKitPIXRecEncerramento e;
    e.SetAsJSON(R"({"cancelamento":{"codigo":"SLDB","solicitante":"PSP_PAGADOR"}})");
    EXPECT_EQ(e.cancelamento().codigo, TKitPIXCodCancelamento::cclSLDB);
    // The answer has no rejection, yet the accessor still gives an object, an empty one, so the
    // caller needs no null test.
    EXPECT_TRUE(e.rejeicao().IsEmpty());

    TKitPIXRecPagador p;
    p.cpf("45164632481");
    // Assigning null means clearing.
    p.Assign(nullptr);
    EXPECT_TRUE(p.IsEmpty());
    TKitPIXRecVinculo v1, v2;
    v1.devedor().nome("Ana");
    v2.Assign(&v1);
    EXPECT_EQ(v2.devedor().nome(), "Ana");
    // Assign clears its target before copying, so without a guard, copying an object onto itself
    // would erase the name.
    v2.Assign(&v2);
    EXPECT_EQ(v2.devedor().nome(), "Ana");
    EXPECT_THROW(v2.SetAsJSON(R"({"devedor":"Ana"})"), EKitPixException);
}

TEST(PixSchemas, RecorrenciasESolicitacoes) {
    // Kept apart from the case list together with its text, because that text is read again below
    // into a fresh object and into a list.
    const auto completa = [](TKitPIXRecCompleta& r) {
        r.idRec(kIdRec);
        r.status = TKitPIXStatusRecorrencia::strAPROVADA;
        r.politicaRetentativa = TKitPIXRetentativa::rttPERMITE_3R_7D;
        r.valor().valorRec = Currency(35);
        r.vinculo().contrato("63100862");
        r.vinculo().devedor().cpf("45164632481");
        r.vinculo().devedor().nome("Fulano de Tal");
        r.recebedor().cnpj("12345678000195");
        r.recebedor().convenio("C1");
        r.pagador().ispbParticipante("12345678");
        r.pagador().codMun("3550308");
        r.calendario().periodicidade = TKitPIXPeriodicidade::perMENSAL;
        r.calendario().dataInicial = EncodeDateTime(2024, 6, 1);
        auto& a1 = r.atualizacao().New();
        a1.status = TKitPIXStatusRecorrencia::strCRIADA;
        // Update times are local and go out in UTC: 10:00 becomes 13:00Z, and 08:30:15.250 becomes
        // 11:30:15.250Z. The start date set above stays a plain date.
        a1.data = EncodeDateTime(2024, 5, 10, 10, 0, 0);
        auto& a2 = r.atualizacao().New();
        a2.status = TKitPIXStatusRecorrencia::strAPROVADA;
        a2.data = EncodeDateTime(2024, 5, 11, 8, 30, 15, 250);
        r.loc().id = 108;
        r.loc().location = "pix.example.com/qr/v3/rec/a1";
        r.solicitacao().idSolicRec(kIdSolic);
        r.solicitacao().status = TKitPIXStatusSolicitacaoRecorrencia::ssrACEITA;
    };
    const std::string textoCompleta =
        R"({"idRec":")" + kIdRec +
        R"(","status":"APROVADA","politicaRetentativa":"PERMITE_3R_7D","valor":{"valorRec":"35.00"},"vinculo":{"contrato":"63100862","devedor":{"cpf":"45164632481","nome":"Fulano de Tal"}},"pagador":{"codMun":"3550308","ispbParticipante":"12345678"},"recebedor":{"cnpj":"12345678000195","convenio":"C1"},"calendario":{"periodicidade":"MENSAL","dataInicial":"2024-06-01"},"atualizacao":[{"status":"CRIADA","data":"2024-05-10T13:00:00.000Z"},{"status":"APROVADA","data":"2024-05-11T11:30:15.250Z"}],"loc":{"id":108,"location":"pix.example.com/qr/v3/rec/a1"},"solicitacao":{"idSolicRec":")" +
        kIdSolic + R"(","status":"ACEITA"}})";
    IdaEVolta({
        C<TKitPIXRecCompleta>("recorrência completa", completa, textoCompleta),
        C<TKitPIXRecSolicitada>("pedido de recorrência",
                                [](auto& r) {
                                    r.politicaRetentativa = TKitPIXRetentativa::rttNAO_PERMITE;
                                    r.valor().valorRec = Currency(35);
                                    r.vinculo().contrato("63100862");
                                    r.vinculo().objeto("Streaming");
                                    r.vinculo().devedor().cpf("45164632481");
                                    r.calendario().periodicidade = TKitPIXPeriodicidade::perMENSAL;
                                    r.calendario().dataInicial = EncodeDateTime(2024, 6, 1);
                                    r.calendario().dataFinal = EncodeDateTime(2025, 6, 1);
                                    // In the request the location is just its number, written as
                                    // "loc":108; in the complete recurrence the same key holds an
                                    // object with id and address.
                                    r.loc = 108;
                                },
                                R"({"politicaRetentativa":"NAO_PERMITE","valor":{"valorRec":"35.00"},"vinculo":{"contrato":"63100862","objeto":"Streaming","devedor":{"cpf":"45164632481"}},"calendario":{"periodicidade":"MENSAL","dataInicial":"2024-06-01","dataFinal":"2025-06-01"},"loc":108})"),
        C<TKitPIXRecGerada>("recorrência rejeitada",
                            [](auto& r) {
                                r.idRec(kIdRec);
                                r.status = TKitPIXStatusRecorrencia::strREJEITADA;
                                r.dadosQR().jornada = TKitPIXJornada::jorJORNADA_3;
                                r.dadosQR().pixCopiaECola = "00020101021226";
                                r.encerramento().rejeicao().codigo = TKitPIXCodRejeicao::crjAP13;
                                r.encerramento().rejeicao().descricao("Recusada");
                            },
                            R"({"idRec":")" + kIdRec +
                                R"(","status":"REJEITADA","dadosQR":{"jornada":"JORNADA_3","pixCopiaECola":"00020101021226"},"encerramento":{"rejeicao":{"codigo":"AP13","descricao":"Recusada"}}})"),
        C<TKitPIXSolicitacaoRecCompleta>(
            "solicitação de confirmação",
            [](auto& s) {
                s.idRec(kIdRec);
                s.idSolicRec(kIdSolic);
                s.status = TKitPIXStatusSolicitacaoRecorrencia::ssrENVIADA;
                // The list is reached through atualizacao() as in a recurrence, but a confirmation
                // request writes it under the key "atualizacoes".
                auto& a = s.atualizacao().New();
                a.status = TKitPIXStatusRecorrencia::strCRIADA;
                a.data = EncodeDateTime(2024, 5, 10, 10, 0, 0);
                // Converting to UTC can change the day and the month: 23:59:59 on 30 June becomes
                // 02:59:59Z on 1 July.
                s.calendario().dataExpiracaoSolicitacao = EncodeDateTime(2024, 6, 30, 23, 59, 59);
                s.destinatario().cpf("45164632481");
                // The branch number is cut to four characters, "1234", without an error; the
                // account keeps its dash.
                s.destinatario().agencia("12345");
                s.destinatario().conta("123456-7");
                s.destinatario().ispbParticipante("12345678");
                s.recPayload().idRec(kIdRec);
                s.recPayload().valor().valorRec = Currency(35);
            },
            R"({"idRec":")" + kIdRec + R"(","idSolicRec":")" + kIdSolic +
                R"(","status":"ENVIADA","atualizacoes":[{"status":"CRIADA","data":"2024-05-10T13:00:00.000Z"}],"calendario":{"dataExpiracaoSolicitacao":"2024-07-01T02:59:59.000Z"},"destinatario":{"cpf":"45164632481","ispbParticipante":"12345678","agencia":"1234","conta":"123456-7"},"recPayload":{"idRec":")" +
                kIdRec + R"(","valor":{"valorRec":"35.00"}}})"),
        C<TKitPIXRecsConsultadas>(
            "consulta de recorrências",
            [](auto& r) {
                r.parametros().inicio = EncodeDateTime(2024, 1, 1);
                // The end of the year in local time falls in the next year in UTC,
                // 2025-01-01T02:59:59Z, so the range still covers the whole local day.
                r.parametros().fim = EncodeDateTime(2024, 12, 31, 23, 59, 59);
                r.parametros().locationPresente = true;
                r.parametros().cnpj("12345678000195");
                r.parametros().recebedor().convenio("C1");
                r.parametros().paginacao().itensPorPagina = 100;
                r.recs().New().idRec(kIdRec);
            },
            R"({"parametros":{"inicio":"2024-01-01T03:00:00.000Z","fim":"2025-01-01T02:59:59.000Z","locationPresente":true,"cnpj":"12345678000195","recebedor":{"convenio":"C1"},"paginacao":{"itensPorPagina":100,"paginaAtual":0,"quantidadeDePaginas":0,"quantidadeTotalDeItens":0}},"recs":[{"idRec":")" +
                kIdRec + R"("}]})"),
        C<TKitPIXRecLocConsultadas>("consulta de locations",
                                    [](auto& r) {
                                        r.parametros().idRecPresente = true;
                                        auto& l = r.loc().New();
                                        l.id = 7;
                                        l.location = "pix.example.com/qr/v3/rec/7";
                                        l.idRec(kIdRec);
                                    },
                                    R"({"parametros":{"inicio":"1899-12-30T00:00:00.000Z","fim":"1899-12-30T00:00:00.000Z","idRecPresente":true},"loc":[{"id":7,"location":"pix.example.com/qr/v3/rec/7","idRec":")" +
                                        kIdRec + R"("}]})"),
    });

    // A complete recurrence reads its location and request whenever the
    // answer has them, also into a fresh object.
    TKitPIXRecCompleta lida;
    lida.SetAsJSON(textoCompleta);
    EXPECT_EQ(lida.loc().id, 108);
    EXPECT_EQ(lida.solicitacao().idSolicRec(), kIdSolic);
    EXPECT_EQ(lida.atualizacao().Count(), 2);
    // A second reading leaves nothing of the first: the location read before is empty again. The
    // one-letter id passes because the checks are off.
    lida.SetAsJSON(R"({"idRec":"x"})");
    EXPECT_TRUE(lida.loc().IsEmpty());
    // Copies, in a list too.
    TKitPIXRecCompletaLista lista("recs");
    lista.New().SetAsJSON(textoCompleta);
    TKitPIXRecCompletaLista copia("recs");
    copia.Assign(lista);
    // Comparing the written text covers every nested block of the copy in one step. A list is
    // assigned by reference, whereas a single object is assigned through a pointer.
    EXPECT_EQ(copia[0].AsJSON(), textoCompleta);
    TKitPIXRecLocConsultadas lc, lc2;
    lc.loc().New().id = 1;
    lc.loc().New().id = 2;
    lc2.Assign(&lc);
    EXPECT_EQ(lc2.loc().Count(), 2);
    EXPECT_EQ(lc2.loc()[1].id, 2);

    TKitPIXRecPayload so;
    so.idRec(kIdRec);
    // Access alone creates the amount block, which stays out of the text because it is empty.
    so.valor();
    EXPECT_EQ(so.AsJSON(), R"({"idRec":")" + kIdRec + R"("})");
    TKitPIXRecSolicitada s;
    s.IsBacen = true;
    // Dropping the first letter leaves 28 characters. With the checks on, the refused id is not
    // stored; with them off, a few lines below, the same id is accepted as it is.
    EXPECT_EQ(Mensagem([&] { s.idRec(kIdRec.substr(1)); }), "Campo idRec deve conter 29 caracteres");
    EXPECT_EQ(s.idRec(), "");
    s.IsBacen = false;
    s.idRec(kIdRec.substr(1));
    EXPECT_EQ(s.idRec(), kIdRec.substr(1));
    TKitPIXSolicitacaoRecRevisada sr;
    sr.IsBacen = true;
    // This id has the 29 characters of a valid one, so length alone cannot be what refuses it; it
    // starts with RN where the accepted one starts with SC.
    EXPECT_NE(Mensagem([&] { sr.idSolicRec(kIdRec); }), "");
    // Spaces are trimmed before the check: the text has 32 characters, and the 29 inside pass.
    sr.idSolicRec("  " + kIdSolic + " ");
    EXPECT_EQ(sr.idSolicRec(), kIdSolic);

    TKitPIXRecConsultaParametros cp;
    // A flag explicitly set to false is the same as one never set.
    cp.locationPresente = false;
    EXPECT_TRUE(cp.IsEmpty());
    EXPECT_EQ(cp.AsJSON(), "{}");
    EXPECT_EQ(Mensagem([&] { cp.cpf("123"); }), "Campo CPF deve conter 11 caracteres");

    // Bad answers raise and never pass for a read recurrence.
    for (const char* ruim : {R"({"recs":{}})", R"({"recs":[{"valor":{"valorRec":"abc"}}]})",
                             R"({"recs":[{"atualizacao":[{"data":"2024-13-01T00:00:00Z"}]}]})",
                             R"({"recs":[{"loc":"x"}]})"}) {
        SCOPED_TRACE(ruim);
        // A new object for each text, so a refusal cannot come from what the previous one left
        // behind. The errors sit at several depths: the list itself, an amount, a date inside an
        // update, and a location given as text.
        TKitPIXRecsConsultadas r;
        EXPECT_THROW(r.SetAsJSON(ruim), EKitPixException);
    }
}

TEST(PixSchemas, CobrancaRecorrente) {
    IdaEVolta({
        C<TKitPIXCobRSolicitada>("pedido",
                                 [](auto& c) {
                                     // The expected text also has "ajusteDiaUtil":true, which is
                                     // not set here: a fresh charge starts with it true and writes
                                     // it as soon as something else is filled.
                                     c.idRec(kIdRec);
                                     c.infoAdicional("Parcela 3");
                                     c.calendario().dataDeVencimento = EncodeDateTime(2025, 3, 10);
                                     c.valor().original = Currency::fromRaw(1234500);
                                     c.recebedor().conta("12345-6");
                                     // The branch is text, so its leading zeros are kept.
                                     c.recebedor().agencia("0001");
                                     c.recebedor().tipoConta = TKitPIXTipoConta::ptcCORRENTE;
                                     c.devedor().cpf("12345678909");
                                     c.devedor().nome("Fulano");
                                 },
                                 R"({"idRec":")" + kIdRec +
                                     R"(","infoAdicional":"Parcela 3","ajusteDiaUtil":true,"devedor":{"cpf":"12345678909","nome":"Fulano"},"recebedor":{"agencia":"0001","conta":"12345-6","tipoConta":"CORRENTE"},"calendario":{"dataDeVencimento":"2025-03-10"},"valor":{"original":"123.45"}})"),
        C<TKitPIXCobRRevisada>("cancelamento",
                               [](auto& c) { c.status = TKitPIXStatusRegistroCobranca::srcCANCELADA; },
                               R"({"status":"CANCELADA","ajusteDiaUtil":true})"),
        C<TKitPIXCobRCompleta>(
            "completa com tentativa",
            [](auto& c) {
                c.txId("cobr0001");
                c.status = TKitPIXStatusRegistroCobranca::srcATIVA;
                c.politicaRetentativa = TKitPIXRetentativa::rttPERMITE_3R_7D;
                c.ajusteDiaUtil = false;
                c.encerramento().cancelamento().codigo = TKitPIXCodCancelamento::cclSLCR;
                auto& a = c.atualizacao().New();
                a.status = TKitPIXStatusRegistroCobranca::srcCRIADA;
                a.data = EncodeDateTime(2025, 3, 1, 9, 0, 0);
                auto& t = c.tentativas().New();
                t.endToEndId(kE2E);
                t.tipo = TKitPIXTipoTentativaCobranca::ttcAGND;
                t.status = TKitPIXStatusTentativaCobranca::steAGENDADA;
                // The settlement is written as a date alone, dropping 14:00, while the attempt's
                // update below is a moment in time and goes from 10:00 to 13:00Z.
                t.dataLiquidacao = EncodeDateTime(2025, 3, 10, 14, 0, 0);
                auto& ta = t.atualizacao().New();
                ta.status = TKitPIXStatusTentativaCobranca::steAGENDADA;
                ta.data = EncodeDateTime(2025, 3, 5, 10, 0, 0);
                c.pix().New().endToEndId(kE2E);
            },
            R"({"txid":"cobr0001","politicaRetentativa":"PERMITE_3R_7D","status":"ATIVA","ajusteDiaUtil":false,"encerramento":{"cancelamento":{"codigo":"SLCR"}},"atualizacao":[{"status":"CRIADA","data":"2025-03-01T12:00:00.000Z"}],"tentativas":[{"endToEndId":")" +
                kE2E +
                R"(","tipo":"AGND","status":"AGENDADA","dataLiquidacao":"2025-03-10","atualizacao":[{"status":"AGENDADA","data":"2025-03-05T13:00:00.000Z"}]}],"pix":[{"endToEndId":")" +
                kE2E + R"(","valor":"0.00","horario":"1899-12-30T00:00:00.000Z","infoPagador":""}]})"),
        C<TKitPIXCobsRConsultadas>("consulta",
                                   [](auto& r) {
                                       // In the query parameters the recurrence id is a plain
                                       // field, so assigning it runs no check, unlike the idRec
                                       // setter of the charge.
                                       r.parametros().idRec = kIdRec;
                                       r.parametros().status = TKitPIXStatusRegistroCobranca::srcATIVA;
                                       r.cobsr().New().txId("c1");
                                       r.cobsr().New().txId("c2");
                                   },
                                   R"({"parametros":{"inicio":"1899-12-30T00:00:00.000Z","fim":"1899-12-30T00:00:00.000Z","idRec":")" +
                                       kIdRec +
                                       R"(","status":"ATIVA"},"cobsr":[{"txid":"c1","ajusteDiaUtil":true},{"txid":"c2","ajusteDiaUtil":true}]})"),
    });

    TKitPIXCobRCompleta c;
    // The true default does not count as content. Only false, the departure from the default,
    // makes the object non-empty and is then written alone.
    EXPECT_TRUE(c.IsEmpty());
    EXPECT_EQ(c.AsJSON(), "{}");
    c.ajusteDiaUtil = false;
    EXPECT_EQ(c.AsJSON(), R"({"ajusteDiaUtil":false})");
    c.SetAsJSON(R"({"status":" ativa ","politicaRetentativa":"PERMITE_3R_7D","infoAdicional":")" +
                std::string(150, 'i') + R"(","tentativas":[{"dataLiquidacao":"2025-03-10"}]})");
    // The text has no ajusteDiaUtil, and reading it does not bring back the true of a fresh
    // object.
    EXPECT_FALSE(c.ajusteDiaUtil);
    EXPECT_EQ(c.status, TKitPIXStatusRegistroCobranca::srcATIVA);
    EXPECT_EQ(c.politicaRetentativa, TKitPIXRetentativa::rttPERMITE_3R_7D);
    // Reading keeps all 150 characters of the answer; the 140 limit belongs to the setter, as the
    // next lines show.
    EXPECT_EQ(c.infoAdicional().size(), 150u);
    EXPECT_EQ(c.tentativas()[0].dataLiquidacao, EncodeDateTime(2025, 3, 10));
    c.infoAdicional(std::string(150, 'j'));
    EXPECT_EQ(c.infoAdicional().size(), 140u);

    TKitPIXCobRGerada g;
    g.IsBacen = true;
    EXPECT_EQ(Mensagem([&] { g.idRec(kIdRec.substr(1)); }), "Campo idRec deve conter 29 caracteres");
    // The length is right, 29, because the first letter is replaced rather than removed, so this
    // reaches the check on how the id begins.
    EXPECT_NE(Mensagem([&] { g.idRec("S" + kIdRec.substr(1)); }), "");
    EXPECT_EQ(g.idRec(), "");
    TKitPIXCobRCompleta semChecagem;
    // With the checks off this object accepts the malformed id, which makes it a source that a
    // checking target has to refuse.
    semChecagem.idRec("S" + kIdRec.substr(1));
    // A copy into an object that checks raises after the target was cleared.
    EXPECT_THROW(g.Assign(&semChecagem), EKitPixException);
    g.IsBacen = false;
    // The same copy succeeds once the target stops checking: it is the target's IsBacen that
    // counts, not the source's.
    g.Assign(&semChecagem);
    EXPECT_EQ(g.idRec(), "S" + kIdRec.substr(1));
    TKitPIXCobRTentativa t;
    t.IsBacen = true;
    EXPECT_EQ(Mensagem([&] { t.endToEndId("E123"); }),
              "EndToEndIdentification deve ser 32 caracteres alfanuméricos");
    // The day-first form is refused instead of being guessed at; dates in answers must start with
    // the year.
    EXPECT_THROW(c.SetAsJSON(R"({"tentativas":[{"dataLiquidacao":"10/03/2025"}]})"), EKitPixException);
    EXPECT_THROW(c.SetAsJSON(R"({"cobsr":1,"ajusteDiaUtil":{}})"), EKitPixException);
}
