// The QString side of the text helpers.
#include <gtest/gtest.h>

#include <QString>

#include "platform/kit/KitQtTexto.h"
#include "platform/kit/KitStr.h"

namespace {

// Only the digits 0-9 stay, as in a UTF-8 text: digits of other scripts, the
// full-width ones and superscripts are not digits of a document or a postcode.
TEST(KitQtTexto, OnlyNumberKeepsTheAsciiDigits)
{
    const struct {
        QString texto;
        QString digitos;
    } casos[] = {
        {QString(), QString()},
        {QStringLiteral("11.222.333/0001-81"), QStringLiteral("11222333000181")},
        {QStringLiteral("(11) 9 8765-4321"), QStringLiteral("11987654321")},
        {QStringLiteral("ISENTO"), QString()},
        {QStringLiteral("CEP 01310-100\r\n"), QStringLiteral("01310100")},
        {QString::fromUtf8("\u0661\u0662\u0663 45"), QStringLiteral("45")},  // Arabic-Indic digits
        {QString::fromUtf8("\uFF11\uFF12 3"), QStringLiteral("3")},          // full-width digits
        {QString::fromUtf8("m\u00B2 7\u00B9"), QStringLiteral("7")},         // superscripts
        {QString::fromUtf8("\U0001D7D9 8"), QStringLiteral("8")},            // a digit outside the BMP
    };
    for (const auto& c : casos) {
        EXPECT_EQ(pdv::OnlyNumber(c.texto), c.digitos) << c.texto.toStdString();
        // The same answer as the UTF-8 form.
        EXPECT_EQ(pdv::OnlyNumber(c.texto).toStdString(), pdv::OnlyNumber(std::string_view(c.texto.toStdString())))
            << c.texto.toStdString();
    }
}

}  // namespace
