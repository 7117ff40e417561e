// CPF, CNPJ (numeric and alphanumeric), state registrations of every state, GTIN.
#include <gtest/gtest.h>

#include "platform/validators/KitValidador.h"

using namespace pdv;

// An empty string means valid; any other result is a refusal.
TEST(Validador, CpfCnpj) {
    EXPECT_EQ(ValidarCPFDoc("111.444.777-35"), "");
    EXPECT_NE(ValidarCPFDoc("111.444.777-36"), "");
    // Repeated ones satisfy the check digit arithmetic (54 mod 11 is 10, giving 1), so they need a
    // refusal of their own. The same goes for the CNPJ of zeros.
    EXPECT_NE(ValidarCPFDoc("11111111111"), "");
    EXPECT_NE(ValidarCPFDoc("1114447773"), "");
    EXPECT_EQ(ValidarCNPJDoc("11.222.333/0001-81"), "");
    EXPECT_EQ(ValidarCNPJDoc("06929383000163"), "");
    EXPECT_NE(ValidarCNPJDoc("11222333000182"), "");
    EXPECT_NE(ValidarCNPJDoc("00000000000000"), "");
    // Letters count as their ASCII code less 48, so A is 17. The first sum is 459, 459 mod 11 is
    // 8, and 11 - 8 gives the 3.
    EXPECT_EQ(ValidarCNPJDoc("12.ABC.345/01DE-35"), "");  // alphanumeric CNPJ of the federal revenue's example
    EXPECT_NE(ValidarCNPJDoc("12.ABC.345/01DE-36"), "");
}

TEST(Validador, InscricaoEstadualDeTodosOsEstados) {
    struct Row { const char* uf; const char* ie; };
    // States with more than one accepted format, such as BA, PE, RN, RO and SP, have a row for
    // each.
    const Row validas[] = {
        {"AC", "01.004.823/001-12"}, {"AL", "240000048"},      {"AP", "030123459"},    {"AM", "999999990"},
        {"BA", "123456-63"},         {"BA", "612345-57"},      {"BA", "1000003-06"},   {"CE", "06000001-5"},
        {"DF", "07300001001-09"},    {"ES", "999999990"},      {"GO", "10.987.654-7"}, {"MA", "12000038-5"},
        {"MT", "0013000001-9"},      {"MG", "062.307.904/0081"}, {"PA", "15-999999-5"}, {"PB", "06000001-5"},
        {"PR", "123.45678-50"},      {"PE", "0321418-40"},     {"PE", "18.1.001.0000004-9"}, {"PI", "012345679"},
        {"RJ", "99.999.99-3"},       {"RN", "20.040.040-1"},   {"RN", "20.0.040.040-0"}, {"RS", "224/3658792"},
        {"RO", "0000000062521-3"},   {"RO", "101.62521-3"},    {"RR", "24006628-1"},   {"SC", "251.040.852"},
        {"SP", "110.042.490.114"},   {"SP", "P-01100424.3/002"}, {"SE", "27123456-3"}, {"TO", "29.01.022783-6"},
        {"MS", "ISENTO"},
    };
    for (const auto& r : validas) {
        EXPECT_EQ(ValidarIEDoc(r.ie, r.uf), "") << r.uf << " " << r.ie;
        // the same number with its last digit changed is refused
        std::string outra = r.ie;
        // The exemption word has no check digit to spoil.
        if (outra == "ISENTO") continue;
        // the rural producer's number ends in three unchecked digits: change its check digit instead
        char& c = outra[0] == 'P' ? outra[outra.find('/') - 1] : outra.back();
        // 9 wraps to 0 so the character stays a digit, and the refusal comes from the check digit
        // instead of a stray symbol.
        c = c == '9' ? '0' : static_cast<char>(c + 1);
        EXPECT_NE(ValidarIEDoc(outra, r.uf), "") << r.uf << " " << outra;
    }
    EXPECT_NE(ValidarIEDoc("110042490114", "XX"), "");
    EXPECT_NE(ValidarIEDoc("", "SP"), "");
    // A valid São Paulo number must fail under another state's rules.
    EXPECT_NE(ValidarIEDoc("110042490114", "RJ"), "");
}

TEST(Validador, Gtin) {
    EXPECT_EQ(ValidarGTINDoc("7891000315507"), "");
    EXPECT_EQ(ValidarGTINDoc("96385074"), "");
    EXPECT_EQ(ValidarGTINDoc("17891000315504"), "");
    EXPECT_NE(ValidarGTINDoc("7891000315508"), "");
    EXPECT_NE(ValidarGTINDoc("789100031550"), "");  // 12 digits, wrong check digit
    EXPECT_NE(ValidarGTINDoc("78910003155a7"), "");
    // Weights 1 and 3 alternate over the twelve digits and sum to 73; 7 more reach 80.
    EXPECT_EQ(DigitoGTIN("789100031550"), 7);
    EXPECT_EQ(ValidarPrefixoGTINDoc("7891000315507"), "");   // Brazil
    EXPECT_EQ(ValidarPrefixoGTINDoc("9788535902778"), "");   // ISBN
    // The check digit is right (2 + 8 = 10), so only the prefix can cause the refusal.
    EXPECT_NE(ValidarPrefixoGTINDoc("2000000000008"), "");   // restricted circulation
    EXPECT_NE(ValidarPrefixoGTINDoc("9900000000003"), "");   // coupon
    // The general entry picks the validator by document type and takes the state in lower case.
    EXPECT_EQ(ValidarDocumento(TKitValTipoDocto::InscEstadual, "110.042.490.114", "sp"), "");
}
