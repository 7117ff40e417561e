/*
 * Tests Pix payment codes from the bottom up: checksum, amount text and key checks first, then
 * codes parsed and rebuilt, and last the drawn picture. Expected payloads are mostly spelled out
 * by hand or put together with emv and comCrc, so the classes under test don't supply their own
 * answers. Those helpers lean on ChecksumBRCode, which the first test pins to known values. The
 * TKitPIX classes and TQrCode are separate models of the same code, and one test makes the first
 * read and rebuild what the second wrote. The picture test needs the zbarimg program on the
 * machine.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "pix/QRCode.h"
#include "pix/api/KitPIXBRCode.h"
#include "pix/api/KitPIXUtil.h"

using namespace pdv;
using namespace pdv::pix;

namespace {

// A complete static code whose last four characters are its CRC. Tests cut off that tail and
// compare rebuilt text with the whole, so changing any character here means working out a new CRC.
const char* kPublishedStatic =
    "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR"
    "5913Fulano de Tal6008BRASILIA62070503***63041D3D";

// The parse result is dereferenced without a check, so pass only text that is a valid amount.
Currency money(const char* text) { return *Currency::parse(text); }

// Runs zbarimg on a PNG and returns what it decoded (its trailing newline removed).
std::string decodeWithZbar(const std::string& png) {
    // The process id in the name keeps test processes running side by side from overwriting each
    // other's picture.
    auto path = std::filesystem::temp_directory_path() /
                ("pdv-qr-" + std::to_string(::getpid()) + ".png");
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // zbarimg opens it.
    std::ofstream(path, std::ios::binary) << png;
    std::string out;
    // With --raw the output is the bare content, without the symbol type in front. Error output is
    // discarded, so a missing zbarimg or an unreadable picture gives an empty string and the
    // caller's comparison fails.
    if (FILE* p = ::popen(("zbarimg --nodbus -q --raw '" + path.string() + "' 2>/dev/null").c_str(), "r")) {
        char buf[512];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    std::filesystem::remove(path);
    // Just one newline is taken off, the one zbarimg adds, so a newline belonging to the payload
    // itself would survive.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

TEST(PixCrc, CcittFalseCheckValueAndPublishedPayload) {
    EXPECT_EQ(CalcularCRC16("123456789", 0x1021, 0xFFFF), 0x29B1);
    EXPECT_EQ(ChecksumBRCode("123456789"), "29B1");
    std::string body(kPublishedStatic);
    // Cuts the four CRC digits but leaves "6304" in place, because the checksum covers its own id
    // and length.
    body.resize(body.size() - 4);
    EXPECT_EQ(ChecksumBRCode(body), "1D3D");
}

// Ties go to the even cent: 10.125 falls to 10.12 because 2 is even, while 10.135 rises to 10.14.
// For the same reason 0.005 becomes 0.00 and 0.015 becomes 0.02. The last row checks that a carry
// runs through all the digits.
TEST(PixAmountText, FixedPointHalfToEven) {
    struct { const char* in; const char* out; } rows[] = {
        {"10.125", "10.12"}, {"10.135", "10.14"}, {"10", "10.00"}, {"10.5", "10.50"},
        {"1234.5", "1234.50"}, {"0.005", "0.00"}, {"0.015", "0.02"}, {"99999.9999", "100000.00"},
    };
    for (auto& r : rows) EXPECT_EQ(ValorPixParaTexto(money(r.in)), r.out) << r.in;
}

TEST(PixChecks, DocumentsAndEmails) {
    // Worked by hand, the first nine digits weighted 10 down to 2 add up to 295; 295 mod 11 is 9,
    // and 11 - 9 gives the first check digit, 2.
    EXPECT_TRUE(CPFValido("529.982.247-25"));
    EXPECT_FALSE(CPFValido("529.982.247-24"));
    // Eleven equal digits satisfy the check-digit arithmetic, so they have to be refused by a rule
    // of their own. The same holds for the CNPJ made of zeros.
    EXPECT_FALSE(CPFValido("111.111.111-11"));
    EXPECT_FALSE(CPFValido("11111111111"));
    EXPECT_TRUE(CNPJValido("11.222.333/0001-81"));
    EXPECT_TRUE(CNPJValido("11222333000181"));
    EXPECT_FALSE(CNPJValido("11222333000182"));
    EXPECT_FALSE(CNPJValido("00000000000000"));
    EXPECT_FALSE(CNPJValido("1122233300018A"));
    struct { const char* mail; bool ok; } mails[] = {
        {"a@b.co", false},      // domain of four characters
        {"a@abcd.e", false},    // six characters, only dot in the fifth position
        {"a@ab.cde", true},     // six characters, dot in the third position
        {"a@abcd.ef", true},
        {"loja@exemplo.com.br", true},
        {"@exemplo.com", false},
        {"jo ao@exemplo.com", false},
        {"semarroba.com", false},
    };
    for (auto& m : mails) EXPECT_EQ(EmailValido(m.mail), m.ok) << m.mail;
}

TEST(PixChecks, SmallTextRoutines) {
    EXPECT_EQ(PreencherEsquerda("123", 8, '0'), "00000123");
    // Text already longer than the width comes back whole: padding never cuts.
    EXPECT_EQ(PreencherEsquerda("123456789", 8, '0'), "123456789");
    // The split is at the first separator, so later ones stay in the value.
    EXPECT_EQ(TextoApos("chave=valor=x", '='), "valor=x");
    EXPECT_EQ(TextoApos("sem", '='), "");
    EXPECT_EQ(ExtrairDigitos("11.222.333/0001-81"), "11222333000181");
    EXPECT_EQ(RemoverPontuacao("11.222.333/0001-81"), "11222333000181");
    // Empty text passes because it holds no character that isn't a digit; a caller that needs a
    // number must test for emptiness as well.
    EXPECT_TRUE(ContemSoDigitos(""));
    EXPECT_FALSE(ContemSoDigitos("12a"));
    EXPECT_EQ(Base64ParaStream("UElYIQ=="), "PIX!");
    // Line breaks inside the Base64 text are skipped. A foreign character or an incomplete final
    // group gives an empty string instead of the part decoded so far.
    EXPECT_EQ(Base64ParaStream("UElY\r\nIQ=="), "PIX!");
    EXPECT_EQ(Base64ParaStream("UEl*IQ=="), "");
    EXPECT_EQ(Base64ParaStream("UElYI"), "");
    EXPECT_EQ(Base64("PIX!"), "UElYIQ==");
    std::bitset<256> set;
    set.set('A');
    EXPECT_TRUE(CaractereNoConjunto(U'A', set));
    EXPECT_FALSE(CaractereNoConjunto(U'B', set));
    EXPECT_FALSE(CaractereNoConjunto(char32_t(0x141), set));  // above 255: never a member
    EXPECT_EQ(DataISO(EncodeDateTime(2024, 2, 9, 13, 5)), "2024-02-09");
    EXPECT_EQ(RemoverAcentos("ÁÉÍÓÚ àèìòù ÂÊÔ ãõ Çç Ñ"), "AEIOU aeiou AEO ao Cc N");
}

// The kind of a key is judged by its form and, for documents, by the check digits: 52998224724 has
// the length of a CPF but a wrong last digit, so it has no kind. The last long key has the 36
// characters of a random key with one hyphen missing, which shows that length alone is not enough.
TEST(PixChecks, KeyKindsAndIds) {
    struct { const char* key; TKitPIXTipoChave kind; } keys[] = {
        {"123e4567-e12b-12d1-a456-426655440000", TKitPIXTipoChave::tchAleatoria},
        {"+5511999998888", TKitPIXTipoChave::tchCelular},
        {"52998224725", TKitPIXTipoChave::tchCPF},
        {"52998224724", TKitPIXTipoChave::tchNenhuma},
        {"11222333000181", TKitPIXTipoChave::tchCNPJ},
        {"pix@loja.com.br", TKitPIXTipoChave::tchEmail},
        {"pix@x.b", TKitPIXTipoChave::tchNenhuma},
        {"123e4567e12b-12d1-a456-4266554400001", TKitPIXTipoChave::tchNenhuma},
        {"", TKitPIXTipoChave::tchNenhuma},
    };
    for (auto& k : keys) EXPECT_EQ(IdentificarTipoChave(k.key), k.kind) << k.key;
    // The Verificar functions report by returning the message; an empty string means the value was
    // accepted.
    EXPECT_EQ(VerificarChavePix("xyz"), "Chave Inválida: xyz");
    EXPECT_EQ(VerificarChavePix("+5511999998888"), "");

    // The maximum length comes before the minimum in the arguments. A minimum of 0, as used
    // further down, lets short ids through.
    EXPECT_EQ(VerificarTxId("abc", 35, 26), "Chave TxId inferior a 26 Caracteres");
    EXPECT_EQ(VerificarTxId(std::string(36, 'a'), 35, 26), "Chave TxId excede 35 Caracteres");
    EXPECT_EQ(VerificarTxId("abc-def", 25, 0), "Caracteres inválidos no TxId");
    EXPECT_EQ(VerificarTxId("abc", 25, 0), "");

    const std::string rec = "RR1234567820240101abcdefghij1";  // 29
    ASSERT_EQ(rec.size(), 29u);
    EXPECT_EQ(VerificarIdRec(rec), "");
    // Swapping a single leading letter keeps the length at 29, so the answer comes from the letter
    // check and not from the length check.
    EXPECT_EQ(VerificarIdRec("RX" + rec.substr(2)), "O segundo caractere do idRec deve ser R/N");
    EXPECT_EQ(VerificarIdRec("X" + rec.substr(1)), "O primeiro caractere do idRec deve ser R");
    EXPECT_EQ(VerificarIdRec("R1"), "Campo idRec deve conter 29 caracteres");
    EXPECT_EQ(VerificarIdSolicRec("SC" + rec.substr(2)), "");
    EXPECT_EQ(VerificarIdSolicRec("SX" + rec.substr(2)), "O segundo caractere do idSolicRec deve ser C");
    EXPECT_EQ(VerificarIdSolicRec("XC" + rec.substr(2)), "O primeiro caractere do idSolicRec deve ser S");
    EXPECT_EQ(VerificarISPB(99999999), "");
    EXPECT_EQ(VerificarISPB(100000000), "Código ISPB fora da Faixa, 0-99999999");
    // An empty end-to-end id is accepted; a filled one must have exactly 32 characters.
    EXPECT_EQ(VerificarEndToEndId(""), "");
    EXPECT_EQ(VerificarEndToEndId("E12345678202401011200abcdefghijk"), "");
    EXPECT_EQ(VerificarEndToEndId("E1234"), "EndToEndIdentification deve ser 32 caracteres alfanuméricos");
}

TEST(KitBRCode, PublishedStaticExampleParsesAndRebuildsIdentically) {
    TKitPIXQRCodeEstatico q;
    q.SetAsString(kPublishedStatic);
    EXPECT_EQ(q.PayloadFormatIndicator(), 1);
    EXPECT_EQ(q.PixKey(), "123e4567-e12b-12d1-a456-426655440000");
    EXPECT_EQ(q.PixKeyType(), TKitPIXTipoChave::tchAleatoria);
    EXPECT_EQ(q.MerchantAccountInformation().GetValueID(0), "br.gov.bcb.pix");
    // As a number the category reads 0, while the stored element keeps its four digits. Rebuilding
    // the same text depends on those digits.
    EXPECT_EQ(q.MerchantCategoryCode(), 0);
    EXPECT_EQ(q.GetValueID(52), "0000");
    EXPECT_EQ(q.TransactionCurrency(), 986);
    // The code has no element 54, and a missing amount reads as zero.
    EXPECT_EQ(q.TransactionAmount(), Currency());
    EXPECT_EQ(q.CountryCode(), "BR");
    EXPECT_EQ(q.MerchantName(), "Fulano de Tal");
    EXPECT_EQ(q.MerchantCity(), "BRASILIA");
    EXPECT_EQ(q.TxId(), "***");
    EXPECT_EQ(q.CRC16(), "1D3D");
    EXPECT_EQ(q.AsString(), kPublishedStatic);
}

// Writes one element: two-digit id, two-digit length, value. For example, 59 and LOJA give
// 5904LOJA. The value must stay within 99 bytes, since a longer one would need a third length
// digit.
std::string emv(const std::string& id, const std::string& v) {
    return id + (v.size() < 10 ? "0" : "") + std::to_string(v.size()) + v;
}

// "6304" is appended before the checksum is taken because the CRC covers it, and appended again in
// the result ahead of the four digits.
std::string comCrc(const std::string& corpo) { return corpo + "6304" + ChecksumBRCode(corpo + "6304"); }

// A code printed by another system: the central bank's GUI (upper case in
// 26, and in the unreserved template 80) and a GUI of another arrangement in
// 27 are part of the payment code and come back byte for byte.
TEST(KitBRCode, ReadCodeKeepsTheGuisOfItsTemplates) {
    const std::string corpo = "000201" + emv("26", emv("00", "BR.GOV.BCB.PIX") + emv("01", "+5511999998888")) +
                              emv("27", emv("00", "br.com.outro.arranjo") + emv("01", "X1")) + "52040000" +
                              "5303986" + "5802BR" + "5904LOJA" + "6009SAO PAULO" + emv("62", "0503***") +
                              emv("80", emv("00", "br.gov.bcb.pix") + emv("01", "INFO"));
    const std::string codigo = comCrc(corpo);
    TKitPIXQRCodeEstatico q;
    q.SetAsString(codigo);
    EXPECT_EQ(q.AsString(), codigo);
    TKitPIXQRCodeEstatico copia;
    copia.Assign(q);
    copia.SetTransactionAmount(money("2"));  // a changed code keeps them as well
    const std::string outro = copia.AsString();
    EXPECT_NE(outro.find(emv("80", emv("00", "br.gov.bcb.pix") + emv("01", "INFO"))), std::string::npos) << outro;
    EXPECT_NE(outro.find(emv("00", "br.com.outro.arranjo")), std::string::npos) << outro;
    // Position 6 is just after "000201". The template's content starts at 10, past its id and
    // length, and its GUI element takes 18 characters: 4 of header and 14 of text.
    EXPECT_EQ(outro.substr(6, 2), "26");
    EXPECT_EQ(outro.substr(10, 18), emv("00", "BR.GOV.BCB.PIX"));
}

// The automatic PIX's recurrence template 80, handed in whole through the
// generic setter, is part of the code built, in its place before 63.
TEST(KitBRCode, TemplateSetThroughTheGenericSetterIsKept) {
    const std::string rec = emv("00", "br.gov.bcb.pix") + emv("25", "pix.banco.com.br/rec/abc");
    TKitPIXQRCodeDinamico d;
    d.SetURL("https://pix.banco.com.br/qr/v2/cob/abc");
    d.SetMerchantName("LOJA");
    d.SetMerchantCity("SAO PAULO");
    d.SetValueID(80, rec);
    const std::string text = d.AsString();
    const auto p80 = text.find(emv("80", rec));
    ASSERT_NE(p80, std::string::npos) << text;
    // "6207" opens template 62 with its default content 0503***, seven characters long. Template
    // 80 has to come after it.
    EXPECT_LT(text.find("6207"), p80);
    EXPECT_EQ(p80 + emv("80", rec).size(), text.size() - 8);  // then 6304 and the CRC
    TKitBRCode lido;
    lido.SetAsString(text);
    EXPECT_EQ(lido.Tipo(), TKitPIXTipoBRCode::tbcRecorrente);
    EXPECT_EQ(lido.AsString(), text);

    // A template that is not a list of elements is refused, not sent.
    TKitPIXQRCodeDinamico ruim;
    ruim.SetURL("pix.banco.com.br/qr/v2/cob/abc");
    ruim.SetMerchantName("LOJA");
    ruim.SetMerchantCity("SAO PAULO");
    // The inner element announces 99 characters and holds one. The setter takes it without
    // complaint, as this call stands outside the try block; the refusal comes when AsString builds
    // the code.
    ruim.SetValueID(80, "0099x");
    try {
        ruim.AsString();
        ADD_FAILURE() << "template 80 malformado aceito";
    } catch (const EKitPixException& e) {
        EXPECT_STREQ(e.what(), "Modelo 80 do BR Code inválido");
    }
}

// The GUI decides the kind, in upper or lower case. A Pix template 80 with a URL makes the code
// recurring whether 26 is static or dynamic. An 80 with another GUI changes nothing, and a 26 with
// another GUI leaves the kind unknown.
TEST(KitBRCode, KindOfTheCodeRead) {
    const std::string fim = "52040000" "5303986" "5802BR" "5904LOJA" "6009SAO PAULO" + emv("62", "0503***");
    const std::string estatico = emv("26", emv("00", "br.gov.bcb.pix") + emv("01", "+5511999998888"));
    const std::string dinamico = emv("26", emv("00", "BR.GOV.BCB.PIX") + emv("25", "pix.banco.com.br/qr/v2/x"));
    const std::string recorrencia = emv("80", emv("00", "br.gov.bcb.pix") + emv("25", "pix.banco.com.br/rec/y"));
    struct Caso { const char* nome; std::string corpo; TKitPIXTipoBRCode tipo; };
    const Caso casos[] = {
        {"estático", "000201" + estatico + fim, TKitPIXTipoBRCode::tbcEstatico},
        {"dinâmico", "000201010212" + dinamico + fim, TKitPIXTipoBRCode::tbcDinamico},
        {"dinâmico com recorrência", "000201010212" + dinamico + fim + recorrencia, TKitPIXTipoBRCode::tbcRecorrente},
        {"estático com recorrência", "000201" + estatico + fim + recorrencia, TKitPIXTipoBRCode::tbcRecorrente},
        {"80 de outro arranjo", "000201" + estatico + fim + emv("80", emv("00", "br.com.x") + emv("25", "u")),
         TKitPIXTipoBRCode::tbcEstatico},
        {"26 de outro arranjo", "000201" + emv("26", emv("00", "br.com.x") + emv("01", "k")) + fim,
         TKitPIXTipoBRCode::tbcDesconhecido},
    };
    for (const Caso& c : casos) {
        TKitBRCode q;
        q.SetAsString(comCrc(c.corpo));
        EXPECT_EQ(q.Tipo(), c.tipo) << c.nome;
    }
}

TEST(KitBRCode, CodeWithWrongOrMissingCrcIsToldApart) {
    const std::string corpo = "000201" + emv("26", emv("00", "br.gov.bcb.pix") + emv("01", "+5511999998888")) +
                              "52040000" "5303986" "5802BR" "5904LOJA" "6009SAO PAULO" + emv("62", "0503***");
    const std::string bom = comCrc(corpo);
    std::string minusculo = bom;
    // Touches just the four CRC digits, since lower case elsewhere would change the content the
    // CRC covers.
    for (std::size_t i = minusculo.size() - 4; i < minusculo.size(); ++i)
        minusculo[i] = char(std::tolower(static_cast<unsigned char>(minusculo[i])));
    std::string trocado = bom;
    // Picks a digit that differs from the present one whatever the CRC is, so the case can't turn
    // valid by chance if the body changes.
    trocado.back() = trocado.back() == '0' ? '1' : '0';
    std::string alterado = bom;
    // The new name has the same length, so the elements still parse and the CRC alone can reveal
    // the change.
    alterado.replace(alterado.find("LOJA"), 4, "LOJB");
    struct Caso { const char* nome; std::string texto; bool aceito; };
    const Caso casos[] = {
        {"correct", bom, true},
        {"lower-case hex", minusculo, true},
        {"wrong CRC", trocado, false},
        {"changed after the CRC", alterado, false},
        {"no CRC", corpo, false},
        {"CRC not last", corpo.substr(0, 6) + "6304" + ChecksumBRCode(corpo.substr(0, 6) + "6304") + corpo.substr(6), false},
    };
    for (const Caso& c : casos) {
        TKitPIXQRCodeEstatico q;
        try {
            q.SetAsString(c.texto);
            // Reached when parsing did not throw, so it fails for a code that should have been
            // refused. The catch below checks the opposite case and the message.
            EXPECT_TRUE(c.aceito) << c.nome;
        } catch (const EKitPixException& e) {
            EXPECT_FALSE(c.aceito) << c.nome;
            EXPECT_STREQ(e.what(), "CRC do BR Code inválido") << c.nome;
        }
    }
    TKitPIXQRCodeEstatico ignorando;  // a caller that asked to ignore soft errors still gets the fields
    ignorando.IgnoreErrors = true;
    ignorando.SetAsString(trocado);
    EXPECT_EQ(ignorando.PixKey(), "+5511999998888");
}

TEST(KitBRCode, StaticBuildAndParseBack) {
    TKitPIXQRCodeEstatico q;
    q.SetPixKey("+5511999998888");
    q.SetMerchantName("LOJA");
    q.SetMerchantCity("SAO PAULO");
    q.SetTransactionAmount(money("10.5"));
    const std::string text = q.AsString();
    // The length 36 of template 26 is two elements of 18 characters, each 4 of header and 14 of
    // value. The amount 10.5 is written with two decimals, giving 54, 05 and 10.50. The
    // transaction id was never set and goes out as ***.
    const std::string body =
        "000201" "2636" "0014br.gov.bcb.pix" "0114+5511999998888" "52040000" "5303986" "540510.50"
        "5802BR" "5904LOJA" "6009SAO PAULO" "6207" "0503***" "6304";
    // An assertion rather than an expectation, because the substr after it would throw if the text
    // were shorter than the body.
    ASSERT_EQ(text.substr(0, body.size()), body);
    EXPECT_EQ(text.size(), body.size() + 4);
    EXPECT_EQ(text.substr(body.size()), ChecksumBRCode(body));

    TKitPIXQRCodeEstatico back;
    back.SetAsString(text);
    EXPECT_EQ(back.PixKey(), "+5511999998888");
    EXPECT_EQ(back.TransactionAmount(), money("10.5"));
    EXPECT_EQ(back.MerchantName(), "LOJA");
    EXPECT_EQ(back.MerchantCity(), "SAO PAULO");
    EXPECT_EQ(back.TxId(), "***");
    EXPECT_EQ(back.AsString(), text);

    TKitPIXQRCodeEstatico copy;
    copy.Assign(back);
    EXPECT_EQ(copy.AsString(), text);
}

TEST(KitBRCode, DynamicFormAndFieldRules) {
    TKitPIXQRCodeDinamico d;
    d.SetURL("https://pix.banco.com.br/qr/v2/cob/abc");
    d.SetMerchantName("Padaria São João do Centro Antigo");
    d.SetMerchantCity("São Paulo");
    d.SetPostalCode("01310-100");
    // The scheme is dropped from the stored URL, and the postal code loses its hyphen.
    EXPECT_EQ(d.URL(), "pix.banco.com.br/qr/v2/cob/abc");
    EXPECT_EQ(d.MerchantName(), "Padaria Sao Joao do Centr");  // 25 characters
    EXPECT_EQ(d.MerchantCity(), "Sao Paulo");
    EXPECT_EQ(d.PostalCode(), "01310100");
    const std::string text = d.AsString();
    // The 52 is the GUI element's 18 characters plus 34 for the URL: 4 of header and 30 of
    // address.
    EXPECT_TRUE(text.starts_with("000201" "010212" "2652" "0014br.gov.bcb.pix" "2530pix.banco.com.br/qr/v2/cob/abc"))
        << text;
    TKitPIXQRCodeDinamico back;
    back.SetAsString(text);
    EXPECT_EQ(back.URL(), d.URL());
    EXPECT_EQ(back.PointOfInformationMethod(), 12);
    EXPECT_EQ(back.AsString(), text);

    // Transaction ids: 26..35 on the dynamic form, up to 25 on the static one.
    EXPECT_THROW(d.SetTxId("abc"), EKitPixException);
    try { d.SetTxId("abc"); } catch (const EKitPixException& e) {
        EXPECT_STREQ(e.what(), "Chave TxId inferior a 26 Caracteres");
    }
    TKitPIXQRCodeEstatico s;
    s.SetTxId("abc");
    EXPECT_EQ(s.TxId(), "abc");
    // With IgnoreErrors set, the same short id that was refused above is stored as given.
    d.IgnoreErrors = true;
    d.SetTxId("abc");
    EXPECT_EQ(d.TxId(), "abc");

    // Hard and soft errors.
    struct { const char* name; std::function<void()> f; const char* msg; } rows[] = {
        {"mcc 50", [] { TKitBRCode b; b.SetMerchantCategoryCode(50); }, "MCC fora da Faixa, 0100-9999"},
        {"mcc 10000", [] { TKitBRCode b; b.SetMerchantCategoryCode(10000); }, "MCC fora da Faixa, 0100-9999"},
        {"id 100", [] { TKitEMVList l; l.SetValueID(100, "x"); }, "O ID máximo para EMV é 99"},
        {"value 100", [] { TKitEMVList l; l.SetValueID(1, std::string(100, 'x')); }, "O tamanho máximo para conteúdo EMV é 99"},
        {"bad emv", [] { TKitEMVList l; l.SetAsString("0002"); }, "String EMV inválida"},
        {"short emv", [] { TKitEMVList l; l.SetAsString("000501"); }, "String EMV inválida"},
        {"bad tlv", [] { TKitTLV t; t.SetAsString("0103ab"); }, "String TLV inválida"},
        {"no key", [] { TKitPIXQRCodeEstatico q; q.SetMerchantName("A"); q.SetMerchantCity("B"); q.AsString(); },
         "Campo obrigatório, não informado: PixKey"},
        {"no name", [] { TKitPIXQRCodeEstatico q; q.SetPixKey("+5511999998888"); q.AsString(); },
         "Campo obrigatório, não informado: MerchantName"},
        {"bad key", [] { TKitPIXQRCodeEstatico q; q.SetPixKey("chave?"); }, "Chave Inválida: chave?"},
        {"ispb", [] { TKitPIXQRCodeEstatico q; q.Setpss(123456789); }, "Código ISPB fora da Faixa, 0-99999999"},
    };
    // Range and format errors come straight from the setter, while a missing required field shows
    // up when AsString builds the code, which is why the "no key" and "no name" rows end with that
    // call.
    for (auto& r : rows) {
        try {
            r.f();
            ADD_FAILURE() << r.name;
        } catch (const EKitPixException& e) {
            EXPECT_STREQ(e.what(), r.msg) << r.name;
        }
    }
    TKitBRCode mcc;
    mcc.SetMerchantCategoryCode(5812);
    EXPECT_EQ(mcc.GetValueID(52), "5812");
    TKitTLV t;
    t.SetAsString("0503***");
    EXPECT_EQ(t.T, 5);
    EXPECT_EQ(t.L(), 3);
    EXPECT_EQ(t.AsString(), "0503***");
}

TEST(QrCodeBuilder, ElementsAsTheBankApisExpect) {
    TQrCode q;
    q.SetPixKey("+5511999998888");
    q.SetTxId("***");
    // Name and city have not been set here. Each goes out as two zeros, so 5902 is followed by 00;
    // the one-letter city X below becomes 0X in the same way.
    const std::string body =
        "000201" "2636" "0014br.gov.bcb.pix" "0114+5511999998888" "52040000" "5303986" "5802BR"
        "590200" "600200" "6207" "0503***" "6304";
    EXPECT_EQ(q.PayLoad(), body + ChecksumBRCode(body));

    q.SetMerchantCity("X");
    // A single-use code gains the element 010212, the mark the dynamic form carries too.
    q.SetUniquePayment(true);
    q.SetLocation("pix.banco.com.br/qr/v2/abc");
    q.SetDescription("Venda 12");
    EXPECT_NE(q.PayLoad().find("010212"), std::string::npos);
    EXPECT_NE(q.PayLoad().find("60020X"), std::string::npos);
    EXPECT_NE(q.PayLoad().find("0208Venda 12" "2526pix.banco.com.br/qr/v2/abc"), std::string::npos);

    struct { const char* amount; const char* text; } rows[] = {
        {"10.125", "540510.12"}, {"10.135", "540510.14"}, {"10", "540510.00"}};
    // Each new amount replaces the one before, and PayLoad builds the text afresh from the current
    // fields.
    for (auto& r : rows) {
        q.SetAmount(money(r.amount));
        EXPECT_NE(q.PayLoad().find(r.text), std::string::npos) << r.amount;
    }
    EXPECT_THROW(q.SetAmount(Currency()), EPixException);
    EXPECT_THROW(q.SetAmount(money("-1")), EPixException);
    // The setter accepts the long description; the error comes when the payload is built.
    q.SetDescription(std::string(100, 'd'));
    EXPECT_THROW(q.PayLoad(), EPixException);  // a 3-digit length would corrupt the code

    // Both models read each other's payloads.
    TQrCode b;
    b.SetPixKey("pix@loja.com.br");
    b.SetAmount(money("25.9"));
    b.SetMerchantName("LOJA TESTE");
    b.SetMerchantCity("CURITIBA");
    b.SetTxId("VENDA123");
    TKitPIXQRCodeEstatico parsed;
    parsed.SetAsString(b.PayLoad());
    EXPECT_EQ(parsed.PixKey(), "pix@loja.com.br");
    EXPECT_EQ(parsed.TransactionAmount(), money("25.9"));
    EXPECT_EQ(parsed.MerchantName(), "LOJA TESTE");
    EXPECT_EQ(parsed.MerchantCity(), "CURITIBA");
    EXPECT_EQ(parsed.TxId(), "VENDA123");
    // Goes beyond equal fields: the order of elements and the amount's format must match too, or
    // the two texts would differ.
    EXPECT_EQ(parsed.AsString(), b.PayLoad());
}

// The picture is read back by an outside decoder, so a fault in the drawing can't be hidden by a
// matching fault in our own reading. Each comparison is with the whole payload.
TEST(QrCodePicture, PngDecodesToExactlyThePayload) {
    TQrCode q;
    q.SetPixKey("123e4567-e12b-12d1-a456-426655440000");
    q.SetAmount(money("1234.56"));
    q.SetMerchantName("Fulano de Tal");
    q.SetMerchantCity("BRASILIA");
    q.SetTxId("***");
    const std::string png = q.QrCode();
    ASSERT_TRUE(png.starts_with("\x89PNG\r\n\x1a\n"));
    EXPECT_EQ(decodeWithZbar(png), q.PayLoad());

    q.SetMerchantCity("SÃO JOSÉ");  // UTF-8 bytes, no byte-order mark
    EXPECT_EQ(decodeWithZbar(q.QrCode()), q.PayLoad());

    q.SetPayLoad(kPublishedStatic);  // the bank's payload wins for the pictures
    EXPECT_EQ(decodeWithZbar(q.QrCode()), kPublishedStatic);
    // One pixel here is one module. The quiet zone is four modules wide, so (4, 4) is the first
    // module of the symbol itself.
    TQrBitmap bmp = q.QrCodeBitmap();
    EXPECT_EQ(bmp.Width, bmp.Height);
    EXPECT_FALSE(bmp.Pixel(0, 0));   // quiet zone
    EXPECT_TRUE(bmp.Pixel(4, 4));    // finder pattern corner
    EXPECT_EQ(decodeWithZbar(QrBitmapToPng(bmp, 2 * bmp.Width)), kPublishedStatic);

    // Lower-case letters need byte mode, where the largest QR version holds 2953 bytes at its
    // lowest correction level. SetPayLoad takes the text; drawing it is what throws.
    q.SetPayLoad(std::string(8000, 'x'));  // beyond any QR version
    EXPECT_THROW(q.QrCode(), EPixException);
}

}  // namespace
