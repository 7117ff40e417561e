// Text helpers: accents, case, encodings, XML references, numbers, dates.
#include <gtest/gtest.h>

#include "platform/kit/KitDateText.h"
#include "platform/kit/KitStr.h"
#include "platform/kit/KitXmlTexto.h"

using namespace pdv;

TEST(KitStr, AccentsCaseAndPadding) {
    EXPECT_EQ(TiraAcentos("Ação  nº 1 ÀÉÎÕÜçñ ÿ × ÷ Ø €"), "Acao  n  1 AEIOUcn y x / 0  ");
    EXPECT_EQ(TiraAcentos(std::string("A\xE7\xE3o")), "Acao");  // single-byte text
    EXPECT_TRUE(SameText("ação", "AÇÃO"));
    EXPECT_FALSE(SameText("acao", "ação"));
    EXPECT_EQ(UpperCaseUtf8("pão"), "PÃO");
    EXPECT_EQ(OnlyNumber("11.222.333/0001-81"), "11222333000181");
    EXPECT_EQ(PoemZeros("123", 5), "00123");
    EXPECT_EQ(PoemZeros("123456", 5), "23456");
    EXPECT_EQ(Trim("\t a b \r\n"), "a b");
}

TEST(KitStr, EncodingsAndReferences) {
    EXPECT_TRUE(IsValidUtf8("ação"));
    EXPECT_FALSE(IsValidUtf8(std::string("a\xE7")));
    EXPECT_FALSE(IsValidUtf8(std::string("\xC0\x80")));  // overlong
    EXPECT_EQ(DecodeToUtf8(std::string("a\xE7")), "aç");
    EXPECT_EQ(Utf8ToLatin1("aç€"), std::string("a\xE7?"));
    EXPECT_EQ(Utf8Length("ação"), 4u);
    EXPECT_EQ(XmlEscape("<a href=\"x\">&'"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;");
    EXPECT_EQ(XmlDecode("&amp;&lt;&gt;&quot;&#39;&aacute;&Ccedil;&#231;&#xE7;&euro;&nbsp;&foo; & x"),
              "&<>\"'áÇçç€ &foo; & x");
}

TEST(KitStr, XmlDeclarations) {
    const std::string d = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    EXPECT_TRUE(XmlEhUTF8(d + "<a/>"));
    EXPECT_FALSE(XmlEhUTF8("<?xml version=\"1.0\"?><a/>"));
    EXPECT_EQ(RemoverDeclaracaoXML(d + "<a/>"), "<a/>");
    EXPECT_EQ(InserirDeclaracaoXMLSeNecessario("<a/>", d), d + "<a/>");
    EXPECT_EQ(InserirDeclaracaoXMLSeNecessario("<a/>", "x"), "<a/>");
    EXPECT_EQ(ConverteXMLtoUTF8(std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE7</a>")), d + "<a>ç</a>");
    EXPECT_EQ(ConverteXMLtoNativeString(d + "<a/>"), "<a/>");
    EXPECT_EQ(RemoverBOM("\xEF\xBB\xBF<a/>"), "<a/>");
}

TEST(KitDateText, FormsOfTheLayouts) {
    EXPECT_DOUBLE_EQ(StrToDateTimeFormato("2024-05-10T10:20:30-03:00", "YYYY/MM/DD"), EncodeDateTime(2024, 5, 10, 10, 20, 30));
    EXPECT_DOUBLE_EQ(StrToDateTimeFormato("2024-05-10T10:20:30.123Z", "YYYY/MM/DD"), EncodeDateTime(2024, 5, 10, 10, 20, 30));
    EXPECT_DOUBLE_EQ(StrToDateTimeFormato("10/05/2024", "DD/MM/YYYY"), EncodeDateTime(2024, 5, 10));
    EXPECT_DOUBLE_EQ(StrToDateTimeFormato("05/10/2024", "MM/DD/YYYY"), EncodeDateTime(2024, 5, 10));
    EXPECT_DOUBLE_EQ(StrToDateTimeFormato("20240510", "YYYY/MM/DD"), EncodeDateTime(2024, 5, 10));
    EXPECT_DOUBLE_EQ(StrToDateTimeFormato("05/2024", "DD/MM/YYYY"), EncodeDateTime(2024, 5, 1));
    EXPECT_DOUBLE_EQ(StrToDateTimeFormato("0000-00-00", "YYYY/MM/DD"), 0);
    EXPECT_DOUBLE_EQ(StrToDateTimeFormato("", "YYYY/MM/DD"), 0);
    EXPECT_THROW(StrToDateTimeFormato("2024-13-10", "YYYY/MM/DD"), std::invalid_argument);
    EXPECT_THROW(StrToHora("1x:00", false), std::invalid_argument);
    EXPECT_EQ(FusoHorarioUF("SP", EncodeDateTime(2026, 1, 10)), "-03:00");
    EXPECT_EQ(FusoHorarioUF("AC", EncodeDateTime(2026, 1, 10)), "-05:00");
    EXPECT_EQ(FusoHorarioUF("MT", EncodeDateTime(2026, 1, 10)), "-04:00");
    EXPECT_EQ(FusoHorarioUF("SP", EncodeDateTime(2016, 1, 10)), "-02:00");  // summer time of 2015/2016
    EXPECT_EQ(FusoHorarioUF("BA", EncodeDateTime(2016, 1, 10)), "-03:00");
}
