// NFC-e QR-code texts, time offsets and the contingency data key. Expected
// hashes were computed apart (SHA-1 of the parameters and the CSC).
#include <gtest/gtest.h>

#include "dfe/KitDFe.Excecoes.h"
#include "dfe/KitNFeQRCode.h"

using namespace pdv;
using namespace pdv::dfe;

namespace {

// The 35th digit of the key is 1 here and 9 in kChaveOffline. Documento sets no tpEmis, so the
// builders have to tell an online from an offline document by the key itself.
const std::string kChave = "35240112345678000195650010000000011123456781";
const std::string kChaveOffline = "35240112345678000195650010000000019123456787";
const std::string kCSC = "0123456789ABCDEF0123456789ABCDEF";

// The CPF keeps its punctuation, so the expected texts also show the builders cutting it down to
// 12345678909.
TDadosQRCode Documento(const std::string& chave, int cUF) {
    TDadosQRCode d;
    d.chave = chave;
    d.cUF = cUF;
    d.tpAmb = 2;
    d.dEmi = EncodeDateTime(2024, 1, 5, 10, 20, 30);
    d.destCNPJCPF = "123.456.789-09";
    d.vNF = Currency::cents(1850);
    d.vICMS = Currency::cents(120);
    d.digestValue = "abcDEF+/123=";
    return d;
}

}  // namespace

TEST(QRCode, Version2OnlineAndOffline) {
    // Online, the text holds only the key, version 2, tpAmb 2, the id and the hash; the id 000001
    // is printed as 1. Offline, the day 05, the total 18.50 and the digest in upper-case hex come
    // in before the id: "abc" gives 616263.
    EXPECT_EQ(MontarQRCodeV2("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode",
                             Documento(kChave, 35), "000001", kCSC),
              "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + kChave +
                  "|2|2|1|1AC97BA38FBFB8A74DFDAABEF9229DC26DD9B893");
    // An address that already carries "?p=" gets no second one.
    EXPECT_EQ(MontarQRCodeV2("https://x/qr?p=", Documento(kChaveOffline, 43), "1", kCSC),
              "https://x/qr?p=" + kChaveOffline +
                  "|2|2|05|18.50|6162634445462B2F3132333D|1|"
                  "8522DCFC540CB4F2A336C1109131872F57C05BD6");
}

TEST(QRCode, Version1LowerCaseHexForSpAndContinuationMark) {
    // dhEmi is the hex of the text "2024-01-05T10:20:30-03:00", so the state's offset takes part
    // in the parameters. The hex letters stay lower case here, unlike in version 2.
    std::string esperado = "chNFe=" + kChave +
        "&nVersao=100&tpAmb=2&cDest=12345678909"
        "&dhEmi=323032342d30312d30355431303a32303a33302d30333a3030&vNF=18.50&vICMS=1.20"
        "&digVal=6162634445462b2f3132333d&cIdToken=000001"
        "&cHashQRCode=1AEE53837EB86A65B56037BC99E59AAD0F1E3BDF";
    // The id "1" is padded to 000001 before it is used; the next check passes the padded form and
    // expects the same hash.
    EXPECT_EQ(MontarQRCodeV1("https://qr", Documento(kChave, 35), "1", kCSC),
              "https://qr?" + esperado);
    EXPECT_EQ(MontarQRCodeV1("https://qr?a=1", Documento(kChave, 35), "000001", kCSC),
              "https://qr?a=1&" + esperado);
}

TEST(QRCode, Version3SignsOnlyOffline) {
    std::string recebido;
    // Keeps the text it is given, so the test can see both whether the signer ran and what it was
    // asked to sign.
    auto assinar = [&](const std::string& t) { recebido = t; return std::string("QVNT"); };
    EXPECT_EQ(MontarQRCodeV3("https://qr", Documento(kChave, 35), assinar),
              "https://qr?p=" + kChave + "|3|2");
    // Must come before the offline call, which overwrites recebido; still empty means that the
    // online text was built without signing.
    EXPECT_EQ(recebido, "");
    std::string p = kChaveOffline + "|3|2|05|18.50|2|12345678909";
    EXPECT_EQ(MontarQRCodeV3("https://qr?p=", Documento(kChaveOffline, 35), assinar),
              "https://qr?p=" + p + "|QVNT");
    // The signer gets the parameters alone, without the address and without "?p=".
    EXPECT_EQ(recebido, p);
}

TEST(QRCode, MissingSecurityCodeIsRefused) {
    struct Caso { const char* id; const char* csc; };
    // An id of zeros only counts as missing, and so does a code made of blanks.
    for (Caso c : {Caso{"", "ABC"}, Caso{"000001", ""}, Caso{"000000", "ABC"}, Caso{"1", "  "}}) {
        for (int versao : {1, 2}) {
            try {
                if (versao == 1) {
                    MontarQRCodeV1("https://qr", Documento(kChave, 35), c.id, c.csc);
                } else {
                    MontarQRCodeV2("https://qr", Documento(kChave, 35), c.id, c.csc);
                }
                // Reached only when nothing was thrown. The failure is not fatal, so the remaining
                // pairs are still tried.
                ADD_FAILURE() << "accepted id '" << c.id << "' csc '" << c.csc << "'";
            } catch (const EKitDFeException& e) {
                EXPECT_STREQ(e.what(), "CSC/IdCSC não configurado");
            }
        }
    }
}

TEST(QRCode, UtcOffsetOfTheState) {
    struct Caso { int cUF; TDateTime quando; const char* sufixo; };
    // Summer time adds an hour to the state's own offset: MS goes from -04:00 to -03:00. The two
    // midnight cases sit on the switch itself, and the unknown state 0 falls back to -03:00.
    const Caso casos[] = {
        {35, EncodeDateTime(2024, 1, 5, 10), "-03:00"},
        {13, EncodeDateTime(2024, 1, 5, 10), "-04:00"},
        {12, EncodeDateTime(2024, 1, 5, 10), "-05:00"},
        {35, EncodeDateTime(2017, 1, 10, 10), "-02:00"},   // summer time
        {50, EncodeDateTime(2017, 1, 10, 10), "-03:00"},   // MS in summer time
        {29, EncodeDateTime(2017, 1, 10, 10), "-03:00"},   // BA: no summer time
        {35, EncodeDateTime(2019, 2, 17, 0), "-03:00"},    // ended
        {35, EncodeDateTime(2018, 11, 4, 0), "-02:00"},    // last start
        {0, EncodeDateTime(2024, 1, 5, 10), "-03:00"},
    };
    for (const auto& c : casos) {
        // Date and time take 19 characters, as in 2024-01-05T10:00:00, so what follows is the
        // offset.
        std::string t = DataHoraComFuso(c.quando, c.cUF);
        EXPECT_EQ(t.substr(19), c.sufixo) << c.cUF << " " << t;
    }
}

TEST(QRCode, ContingencyKey) {
    TDadosQRCode d = Documento(kChave, 35);
    d.destUF = "EX";
    d.destIdEstrangeiro = "X1";
    d.tpEmis = 9;
    d.vNF = Currency::parse("1234.565").value();
    d.vICMS = Currency::cents(1);
    // Reads as 99, 0, fourteen zeros, 00000000123456, 1, 2, 05, 8. The recipient abroad gives 99
    // and zeros although a CPF is still set. 1234.565 rounds half to even, to 1234.56. The flags
    // say 1 for an ICMS above zero and 2 for no ST. The last digit is modulo 11: the weighted sum
    // is 223, the remainder 3, and 11 - 3 = 8.
    EXPECT_EQ(MontarChaveContingencia(d), "990000000000000000000000012345612058");

    d.destUF = "SP";
    d.destCNPJCPF = "12345678909";
    d.tpNF = 0;                 // entry: the emitter's municipality
    d.emitCMun = 3550308;
    d.destCMun = 4106902;
    d.tpEmis = 5;               // FS-DA
    // Half to even goes up this time, to 1234.58, because 8 is the even neighbour. Together with
    // the 1234.565 above, this tells the rule apart from plain half-up or cutting.
    d.vNF = Currency::parse("1234.575").value();
    d.vICMS = Currency();
    d.vST = Currency::cents(10);
    EXPECT_EQ(MontarChaveContingencia(d), "355000123456789090000000012345821051");
    d.tpNF = 1;
    // With tpNF 1 the state comes from the recipient's municipality, 4106902, hence 41 instead of
    // 35.
    EXPECT_EQ(MontarChaveContingencia(d).substr(0, 2), "41");
}
