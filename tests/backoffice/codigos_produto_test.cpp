// Internal barcodes and scale codes of the product register, checked against
// an independent reading of the GS1 modulo-10 rule (the validator used for
// manufacturers' barcodes), and the CST ICMS check.
#include "backoffice/uCadProduto.Codigos.h"
#include "platform/net/ConsultaCep.h"
#include "platform/validators/KitValidador.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace pdv::backoffice;

namespace {

TEST(CodigosProduto, InternalBarcodesPassTheGs1Check)
{
    // The product form is 777, the code in nine digits and the check digit; the grade form is
    // 7898888, the code in five digits and the check digit. So 999999999 and 99999 are the largest
    // codes that fit. Where esperado is null only the length and the check digit are tested.
    struct Caso {
        qint64 codigo;
        bool grade;
        const char* esperado;
    } casos[] = {{1, false, "7770000000012"}, {123, false, "7770000001231"}, {4567, false, "7770000045679"},
                 {999999999, false, nullptr},  {1, true, "7898888000013"},  {99999, true, nullptr}};
    for (const auto& c : casos) {
        const QString b = c.grade ? GeraEANGrade(c.codigo) : GeraEANProduto(c.codigo);
        SCOPED_TRACE(b.toStdString());
        EXPECT_EQ(b.size(), 13);
        EXPECT_EQ(pdv::ValidarGTINDoc(b.toStdString()), "");
        if (c.esperado) { EXPECT_EQ(b, QString::fromLatin1(c.esperado)); }
    }
    // Digits weigh 1 and 3 in turn from the left: 777000000001 gives 7 + 21 + 7 + 3 = 38, and 2
    // more make 40.
    EXPECT_EQ(DigitoEAN13("777000000001"), "2");
    EXPECT_EQ(DigitoEAN13("789888800001"), "3");
    // A weighted sum already a multiple of ten gives 0, never 10.
    EXPECT_EQ(DigitoEAN13("000000000000"), "0");
}

TEST(CodigosProduto, CodesThatDoNotFitAreRefused)
{
    EXPECT_THROW(GeraEANProduto(1000000000), std::invalid_argument);
    EXPECT_THROW(GeraEANGrade(100000), std::invalid_argument);
    EXPECT_THROW(GeraEANGrade(-1), std::invalid_argument);
    // The message is read as well as the type, since it must name the refused code; FAIL() catches
    // the case where nothing is thrown.
    try {
        GeraEANGrade(123456);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("123456"), std::string::npos);
    }
}

TEST(CodigosProduto, ScaleCodeByModel)
{
    // Model 1 writes 2, the code padded to at least four digits and 00: 7 becomes 2 0007 00, while
    // 12345 keeps its five digits. Model 5 returns the code as it is.
    struct Caso {
        const char* codigo;
        int modelo;
        const char* esperado;  // nullptr: field left as it was
    } casos[] = {{"7", 1, "2000700"}, {"7", 2, "2000070"}, {"7", 3, "200070"}, {"7", 4, "200070"},
                 {"7", 5, "7"},       {"7", 0, nullptr},   {"", 1, nullptr},    {"12345", 1, "21234500"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.codigo) + "/" + std::to_string(c.modelo));
        const auto r = Gera_prefixo(QString::fromLatin1(c.codigo), c.modelo);
        if (!c.esperado) EXPECT_FALSE(r.has_value());
        else EXPECT_EQ(r.value_or("?"), QString::fromLatin1(c.esperado));
    }
    EXPECT_THROW(Gera_prefixo("1234567", 1), std::invalid_argument);  // 10 characters
}

TEST(CodigosProduto, CstIcms)
{
    // The first digit stops at 8: 800 and 060 pass while 900 and 960 fail with the same last two
    // digits. The length must be exactly three.
    struct Caso {
        const char* cst;
        bool ok;
    } casos[] = {{"000", true}, {"041", true}, {"060", true}, {"890", true}, {"800", true}, {"900", false}, {"60", false},
                 {"960", false}, {"A60", false}, {"0X0", false}, {"0600", false}, {"", false}, {"061", true}};
    for (const auto& c : casos) EXPECT_EQ(ValidaCSTICMS(QString::fromLatin1(c.cst)), c.ok) << c.cst;
}

TEST(RespostaCep, ReadsTheServiceAnswer)
{
    const auto r = pdv::net::LerRespostaCep(
        R"({"cep":"01001-000","logradouro":"Praça da Sé","complemento":"lado ímpar","bairro":"Sé",)"
        R"("localidade":"São Paulo","uf":"SP","ibge":"3550308"})");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].cep, "01001000");
    EXPECT_EQ(r[0].logradouro, QString::fromUtf8("Praça da Sé"));
    EXPECT_EQ(r[0].municipio, QString::fromUtf8("São Paulo"));
    EXPECT_EQ(r[0].ibge, "3550308");
    // Not found is an empty list, not an exception, whether the flag comes as a boolean or as
    // text.
    EXPECT_TRUE(pdv::net::LerRespostaCep(R"({"erro": true})").empty());
    EXPECT_TRUE(pdv::net::LerRespostaCep(R"({"erro": "true"})").empty());
    // Several addresses come as a list, in the service's order; an empty list is none.
    const auto varios = pdv::net::LerRespostaCep(R"([{"cep":"01001000","logradouro":"Rua A"},{"cep":"01001000","logradouro":"Rua B"}])");
    ASSERT_EQ(varios.size(), 2u);
    EXPECT_EQ(varios[0].logradouro, "Rua A");
    EXPECT_TRUE(pdv::net::LerRespostaCep("[]").empty());
    // Well-formed JSON that is refused only for its 51 entries; the comma goes before each entry
    // but the first.
    const std::string longa = "[" + [] {
        std::string s;
        for (int i = 0; i < 51; ++i) s += std::string(i ? "," : "") + R"({"cep":"01001000"})";
        return s;
    }() + "]";
    // One element that is not an object refuses the whole list, even after a good address.
    for (const std::string& ruim : {std::string(""), std::string("null"), std::string("<html>"), std::string("{\"cep\":"),
                                   std::string("[1]"), std::string(R"([{"cep":"01001000"},"x"])"), longa})
        EXPECT_THROW(pdv::net::LerRespostaCep(ruim), std::runtime_error) << ruim;
    // A number where text belongs reads as empty.
    EXPECT_EQ(pdv::net::LerRespostaCep(R"({"cep":"01001000","uf":35})").at(0).uf, "");
}

}  // namespace
