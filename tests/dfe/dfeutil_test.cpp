// Access key and registry-code checks.
#include <gtest/gtest.h>

#include "dfe/KitDFeUtil.h"
#include "platform/kit/KitDateTime.h"

using namespace pdv::dfe;

TEST(ChaveAcesso, PublishedKeysAndCheckDigit) {
    const std::string chaves[] = {"43180906929383000163550010000000261000010301",
                                  "35170358716523000119550010000000301000000300"};
    for (const auto& c : chaves) {
        // -1 is no possible digit, so a call that returns true without writing dv fails the next
        // check.
        int dv = -1;
        ASSERT_TRUE(CalcularDigitoChaveAcesso(c.substr(0, 43), dv));
        EXPECT_EQ(dv, c[43] - '0') << c;
        EXPECT_TRUE(ValidarChaveAcesso(c)) << c;
        EXPECT_TRUE(ValidarChaveAcesso("NFe" + c)) << c;
        std::string alterada = c;
        // Moves the last digit on by one, with 9 wrapping to 0, so the result differs from the
        // true check digit whatever that is.
        alterada[43] = static_cast<char>('0' + (c[43] - '0' + 1) % 10);
        EXPECT_FALSE(ValidarChaveAcesso(alterada)) << alterada;
    }
    // rebuilt from its fields, the first key comes out identical
    const std::string k = GerarChaveAcesso(43, pdv::EncodeDateTime(2018, 9, 1), "06.929.383/0001-63", 1, 26, 1,
                                           1030, 55);
    EXPECT_EQ(k, chaves[0]);
    int dv = 0;
    // The check digit is computed over exactly 43 digits, so 42 are refused; validation in turn
    // refuses a key that lacks its check digit.
    EXPECT_FALSE(CalcularDigitoChaveAcesso(chaves[0].substr(0, 42), dv));
    EXPECT_FALSE(ValidarChaveAcesso(chaves[0].substr(0, 43)));
    // month 13, with a recomputed check digit
    std::string mes13 = chaves[0].substr(0, 43);
    // Indexes 4 and 5 hold the month, after two digits of state and two of year; 09 becomes 13.
    mes13[4] = '1';
    mes13[5] = '3';
    // Without a fresh check digit the key would be refused for that alone, and the month rule
    // would stay untested.
    CalcularDigitoChaveAcesso(mes13, dv);
    EXPECT_FALSE(ValidarChaveAcesso(mes13 + std::to_string(dv)));
    EXPECT_EQ(FormatarChaveAcesso(chaves[0]), "4318 0906 9293 8300 0163 5500 1000 0000 2610 0001 0301");
}

TEST(ChaveAcesso, GeneratedCodesFieldsAndCpfIssuer) {
    // Both -1 and 0 ask for a generated code. The repetition gives a generator whose results vary
    // more chances to hit a forbidden code.
    for (int codigo : {-1, 0}) {
        for (int i = 0; i < 50; ++i) {
            const std::string k = GerarChaveAcesso(35, pdv::EncodeDateTime(2026, 12, 15), "11222333000181", 1, 12345678,
                                                   1, codigo, 65);
            ASSERT_TRUE(ValidarChaveAcesso(k)) << k;
            const int cNF = ExtrairCodigoNumericoChaveAcesso(k);
            // The generated code has to pass the same rule that ForbiddenCodes tests, including
            // being different from the document number.
            EXPECT_TRUE(CodigoNumericoPermitido(cNF, 12345678, 8)) << k;
            EXPECT_NE(cNF, 12345678);
        }
    }
    // -5 is not a request for a generated code: it writes eight zeros, a code that
    // CodigoNumericoPermitido itself refuses.
    const std::string zeros = GerarChaveAcesso(35, pdv::EncodeDateTime(2026, 12, 15), "11222333000181", 1, 1, 1, -5, 65);
    // The numeric code starts at index 35, after 2 + 4 + 14 + 2 + 3 + 9 + 1 digits.
    EXPECT_EQ(zeros.substr(35, 8), "00000000");
    // The last argument, 3, takes the first digit of the code field, so 12345678 loses its final
    // digit to fit: 3 followed by 1234567.
    const std::string site = GerarChaveAcesso(35, pdv::EncodeDateTime(2026, 12, 15), "11222333000181", 1, 1, 1,
                                              12345678, 55, 3);
    EXPECT_EQ(site.substr(35, 8), "31234567");
    // An 11-digit CPF is filled with zeros on the left to the 14 digits of the issuer field, and
    // the extractor takes those zeros off again.
    const std::string cpf = GerarChaveAcesso(35, pdv::EncodeDateTime(2026, 12, 15), "111.444.777-35", 920, 1, 1, 7, 55);
    EXPECT_EQ(cpf.substr(6, 14), "00011144477735");
    EXPECT_TRUE(ValidarChaveAcesso(cpf));
    EXPECT_EQ(ExtrairCNPJCPFChaveAcesso(cpf), "11144477735");
    EXPECT_EQ(ExtrairUFChaveAcesso(cpf), 35);
    EXPECT_EQ(ExtrairSerieChaveAcesso(cpf), 920);
    EXPECT_EQ(ExtrairTipoEmissaoChaveAcesso(cpf), 1);
    EXPECT_EQ(ExtrairModeloChaveAcesso(cpf), "55");
}

TEST(ChaveAcesso, ForbiddenCodes) {
    // Covers zero, repeated digits and ascending runs. A run may wrap past 9, as in 90123456, or
    // start at zero, as 1234567 does once it is filled to eight digits.
    for (int c : {0, 11111111, 99999999, 12345678, 90123456, 1234567})
        EXPECT_FALSE(CodigoNumericoPermitido(c, 5, 8)) << c;
    // With seven digits the filling changes what counts as a run: 123456 becomes 0123456.
    for (int c : {1111111, 1234567, 123456, 0})
        EXPECT_FALSE(CodigoNumericoPermitido(c, 5, 7)) << c;
    // 777 breaks none of the patterns above and is refused only because it equals the document
    // number.
    EXPECT_FALSE(CodigoNumericoPermitido(777, 777, 8));
    EXPECT_TRUE(CodigoNumericoPermitido(10301, 26, 8));
}

TEST(Registros, CodesOfTheLayout) {
    EXPECT_TRUE(ValidarCodigoUF(91));
    EXPECT_TRUE(ValidarCodigoUF(90));
    EXPECT_FALSE(ValidarCodigoUF(10));
    EXPECT_TRUE(ValidarUF("EX"));
    EXPECT_FALSE(ValidarUF("sp"));
    EXPECT_TRUE(ValidarCodigoMunicipio(3550308));  // São Paulo
    EXPECT_TRUE(ValidarCodigoMunicipio(4314902));  // Porto Alegre
    // Differs from the São Paulo code only in the last digit, so it is the check digit that fails.
    EXPECT_FALSE(ValidarCodigoMunicipio(3550309));
    // The usual weights 1 and 2 give 2 + 4 + 0 + 2 + 9 + 2 = 19 and a check digit of 1, so this
    // code, ending in 9, is valid as an exception to the rule.
    EXPECT_TRUE(ValidarCodigoMunicipio(2201919));
    EXPECT_FALSE(ValidarCodigoMunicipio(2201910));
    // Also an exception: the same sum is 54, which would ask for a final 6.
    EXPECT_TRUE(ValidarCodigoMunicipio(9999999));
    // The answer has three values: 1 for a listed country, 0 for an unlisted code with a correct
    // check digit, -1 for a wrong one. Since -1 counts as true in C++, callers must compare it.
    EXPECT_EQ(ValidarCodigoPais(1058), 1);
    // outside the list: 1*4 + 2*3 + 3*2 = 16, 16 mod 11 = 5, check digit 11 - 5 = 6
    EXPECT_EQ(ValidarCodigoPais(1236), 0);
    EXPECT_EQ(ValidarCodigoPais(1237), -1);
    EXPECT_TRUE(ValidarAAMM("1812"));
    EXPECT_FALSE(ValidarAAMM("1813"));
    EXPECT_TRUE(ValidarNVE("AB1234"));
    EXPECT_FALSE(ValidarNVE("A11234"));
    EXPECT_TRUE(ValidarCListServ(101));
    EXPECT_FALSE(ValidarCListServ(109));
    EXPECT_TRUE(ValidarCListServ(4001));
    EXPECT_TRUE(ValidarMod(2, 4.0));
    EXPECT_FALSE(ValidarMod(2, 3.1));
    EXPECT_TRUE(ValidarCNPJouCPF("11144477735"));
    EXPECT_TRUE(ValidarCNPJouCPF("11222333000181"));
    // Numeric text is trimmed and filled to three digits; text that is not a number is left as it
    // stands.
    EXPECT_EQ(FormatarNumeroEndereco(true, " 5 "), "005");
    EXPECT_EQ(FormatarNumeroEndereco(true, "12"), "012");
    EXPECT_EQ(FormatarNumeroEndereco(true, "S/N"), "S/N");
    EXPECT_EQ(FormatarNumeroDocumentoFiscal("12345"), "000.012.345");
}

TEST(XmlTextos, SignatureTemplateAndUri) {
    // An empty first argument gives an empty URI, which refers to the whole document. The digest
    // and certificate elements are left empty, to be filled later.
    const std::string m = MontarModeloSignature("", true, "", false, "", dgstSHA1);
    EXPECT_NE(m.find("<Reference URI=\"\">"), std::string::npos);
    EXPECT_NE(m.find("<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"),
              std::string::npos);
    EXPECT_NE(m.find("<DigestValue></DigestValue>"), std::string::npos);
    EXPECT_NE(m.find("<X509Data><X509Certificate></X509Certificate></X509Data>"), std::string::npos);
    // The extra attributes begin with a space because they are pasted straight after the tag name.
    // The "#" of the URI is added by the function, and the false flag leaves KeyInfo empty.
    const std::string m256 = MontarModeloSignature("NFe1", false, " Id=\"S\"", true, " Id=\"V\"", dgstSHA256);
    // rfind with position 0 looks only at the start of the text, so this is a "starts with" test.
    EXPECT_EQ(m256.rfind("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"S\">", 0), 0u);
    EXPECT_NE(m256.find("xmldsig-more#rsa-sha256"), std::string::npos);
    EXPECT_NE(m256.find("xml-exc-c14n#"), std::string::npos);
    EXPECT_NE(m256.find("<Reference URI=\"#NFe1\">"), std::string::npos);
    EXPECT_NE(m256.find("<SignatureValue Id=\"V\"></SignatureValue><KeyInfo></KeyInfo>"), std::string::npos);

    EXPECT_EQ(ExtrairURIAssinatura("<NFe><infNFe Id=\"NFe123\" versao=\"4.00\">", "infNFe"), "NFe123");
    // A missing Id gives an empty text, but a tag that is never closed raises.
    EXPECT_EQ(ExtrairURIAssinatura("<NFe><infNFe versao=\"4.00\">", "infNFe"), "");
    EXPECT_THROW(ExtrairURIAssinatura("<infNFe Id=\"NFe123", "infNFe"), pdv::dfe::EKitDFeException);
    EXPECT_TRUE(XmlContemAssinatura("<a><Signature>"));

    EXPECT_EQ(ObterElementoComNamespace("<?xml version=\"1.0\"?><x><NFe xmlns=\"u\"><a/></NFe></x>", "NFe", "u"),
              "<?xml version=\"1.0\"?><NFe xmlns=\"u\"><a/></NFe>");
    // The prefix n: is removed from the tags and the namespace is declared on the element instead;
    // a missing element gives an empty text.
    EXPECT_EQ(ObterElementoComNamespace("<x><n:NFe><a/></n:NFe></x>", "NFe", "u"), "<NFe xmlns=\"u\"><a/></NFe>");
    EXPECT_EQ(ObterElementoComNamespace("<x/>", "NFe", "u"), "");
    // SHA-1 of "abc" in Base64
    EXPECT_EQ(CalcularHashCSRT("a", "bc"), "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
}
