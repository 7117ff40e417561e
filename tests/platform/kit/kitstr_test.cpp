// Text helpers: accents, case, encodings, XML references, numbers, dates.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/kit/KitDateText.h"
#include "platform/kit/KitStr.h"
#include "platform/kit/KitXmlTexto.h"

using namespace pdv;

// Each accented character gives exactly one output character, so columns keep their width: the
// ordinal sign and the euro become a blank, the division sign a slash.
TEST(KitStr, AccentsCaseAndPadding) {
    EXPECT_EQ(TiraAcentos("Ação  nº 1 ÀÉÎÕÜçñ ÿ × ÷ Ø €"), "Acao  n  1 AEIOUcn y x / 0  ");
    // E7 followed by E3 is not valid UTF-8, so the bytes are read one character each.
    EXPECT_EQ(TiraAcentos(std::string("A\xE7\xE3o")), "Acao");  // single-byte text
    EXPECT_TRUE(SameText("ação", "AÇÃO"));
    // SameText folds case but not accents.
    EXPECT_FALSE(SameText("acao", "ação"));
    EXPECT_EQ(UpperCaseUtf8("pão"), "PÃO");
    EXPECT_EQ(OnlyNumber("11.222.333/0001-81"), "11222333000181");
    EXPECT_EQ(PoemZeros("123", 5), "00123");
    // Text longer than the width loses characters on the left, so the last five stay: 123456 gives
    // 23456.
    EXPECT_EQ(PoemZeros("123456", 5), "23456");
    EXPECT_EQ(Trim("\t a b \r\n"), "a b");
}

TEST(KitStr, EncodingsAndReferences) {
    EXPECT_TRUE(IsValidUtf8("ação"));
    // E7 opens a three-byte UTF-8 sequence, and here nothing follows it.
    EXPECT_FALSE(IsValidUtf8(std::string("a\xE7")));
    EXPECT_FALSE(IsValidUtf8(std::string("\xC0\x80")));  // overlong
    // Text that is not valid UTF-8 is read as single-byte text, so E7 becomes ç instead of an
    // error.
    EXPECT_EQ(DecodeToUtf8(std::string("a\xE7")), "aç");
    // Latin-1 has no euro sign, so a question mark takes its place; Windows-1252 below has one, at
    // 0x80.
    EXPECT_EQ(Utf8ToLatin1("aç€"), std::string("a\xE7?"));
    // The count is of characters, not bytes: ç and ã take two bytes each, so six bytes give 4.
    EXPECT_EQ(Utf8Length("ação"), 4u);
    // Windows-1252: the 0x80..0x9F block holds the euro sign, quotes, dashes.
    EXPECT_EQ(Windows1252ToUtf8(std::string("a\xE7\x80\x93\x81")), "aç€\u201C\uFFFD");
    // A character outside the code page becomes one question mark, however many UTF-8 bytes it
    // had. In the other direction, the unassigned byte 0x81 gives U+FFFD.
    EXPECT_EQ(Utf8ToWindows1252("aç€\u201C\u4E2D"), std::string("a\xE7\x80\x93?"));
    EXPECT_EQ(XmlEscape("<a href=\"x\">&'"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;");
    // Decimal 231 and hexadecimal E7 name the same ç. An unknown reference and a lone ampersand
    // stay as they were written.
    EXPECT_EQ(XmlDecode("&amp;&lt;&gt;&quot;&#39;&aacute;&Ccedil;&#231;&#xE7;&euro;&nbsp;&foo; & x"),
              "&<>\"'áÇçç€ &foo; & x");
}

TEST(KitStr, XmlDeclarations) {
    const std::string d = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    EXPECT_TRUE(XmlEhUTF8(d + "<a/>"));
    // A declaration without an encoding does not count as UTF-8 here, although XML itself takes
    // UTF-8 as the default.
    EXPECT_FALSE(XmlEhUTF8("<?xml version=\"1.0\"?><a/>"));
    EXPECT_EQ(RemoverDeclaracaoXML(d + "<a/>"), "<a/>");
    EXPECT_EQ(InserirDeclaracaoXMLSeNecessario("<a/>", d), d + "<a/>");
    // The second argument goes in only if it is a declaration; with "x" the text comes back
    // unchanged.
    EXPECT_EQ(InserirDeclaracaoXMLSeNecessario("<a/>", "x"), "<a/>");
    // The bytes and the declaration change together: E7 becomes the two bytes of ç and the
    // ISO-8859-1 declaration gives way to the UTF-8 one. Changing just one of them would leave a
    // document that misstates its own encoding.
    EXPECT_EQ(ConverteXMLtoUTF8(std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE7</a>")), d + "<a>ç</a>");
    EXPECT_EQ(ConverteXMLtoNativeString(d + "<a/>"), "<a/>");
    EXPECT_EQ(RemoverBOM("\xEF\xBB\xBF<a/>"), "<a/>");
}

TEST(KitDateText, FormsOfTheLayouts) {
    // The offset after the time is not applied: -03:00 here and Z below both keep 10:20:30 as
    // written. The fraction .123 is dropped. The layout gives the order of the parts, not the
    // separator, since dashes are read under a layout with slashes.
    EXPECT_DOUBLE_EQ(StrToDateTimeFormato("2024-05-10T10:20:30-03:00", "YYYY/MM/DD"), EncodeDateTime(2024, 5, 10, 10, 20, 30));
    EXPECT_DOUBLE_EQ(StrToDateTimeFormato("2024-05-10T10:20:30.123Z", "YYYY/MM/DD"), EncodeDateTime(2024, 5, 10, 10, 20, 30));
    EXPECT_DOUBLE_EQ(StrToDateTimeFormato("10/05/2024", "DD/MM/YYYY"), EncodeDateTime(2024, 5, 10));
    EXPECT_DOUBLE_EQ(StrToDateTimeFormato("05/10/2024", "MM/DD/YYYY"), EncodeDateTime(2024, 5, 10));
    EXPECT_DOUBLE_EQ(StrToDateTimeFormato("20240510", "YYYY/MM/DD"), EncodeDateTime(2024, 5, 10));
    // With only two parts, the day-first layout reads month and year and takes the first day of
    // the month.
    EXPECT_DOUBLE_EQ(StrToDateTimeFormato("05/2024", "DD/MM/YYYY"), EncodeDateTime(2024, 5, 1));
    // Zeros and empty text mean "no date" and give 0, while an impossible month such as 13 throws.
    EXPECT_DOUBLE_EQ(StrToDateTimeFormato("0000-00-00", "YYYY/MM/DD"), 0);
    EXPECT_DOUBLE_EQ(StrToDateTimeFormato("", "YYYY/MM/DD"), 0);
    EXPECT_THROW(StrToDateTimeFormato("2024-13-10", "YYYY/MM/DD"), std::invalid_argument);
    EXPECT_THROW(StrToHora("1x:00", false), std::invalid_argument);
    EXPECT_EQ(FusoHorarioUF("SP", EncodeDateTime(2026, 1, 10)), "-03:00");
    EXPECT_EQ(FusoHorarioUF("AC", EncodeDateTime(2026, 1, 10)), "-05:00");
    EXPECT_EQ(FusoHorarioUF("MT", EncodeDateTime(2026, 1, 10)), "-04:00");
    // The offset depends on the state and on the date: in January 2016 SP is one hour ahead of its
    // usual -03:00, while BA on the same day is not.
    EXPECT_EQ(FusoHorarioUF("SP", EncodeDateTime(2016, 1, 10)), "-02:00");  // summer time of 2015/2016
    EXPECT_EQ(FusoHorarioUF("BA", EncodeDateTime(2016, 1, 10)), "-03:00");
}

TEST(KitStr, TheTwoTrims) {
    // Trim cuts every byte up to ' ' (control bytes too); TrimWhitespace only white space.
    struct Caso { std::string texto, trim, whitespace; };
    // Texts holding a NUL pass their length, as a plain literal would end at that byte. The bytes
    // C2 and A0 must be compared as unsigned values: as signed ones they would be below ' ' and
    // Trim would cut them.
    const Caso casos[] = {
        {"\t a b \r\n", "a b", "a b"},
        {"\v\fx\f\v", "x", "x"},
        {std::string("\x1B" "x\x01", 3), "x", std::string("\x1B" "x\x01", 3)},
        {std::string("\0 x", 3), "x", std::string("\0 x", 3)},
        {" \t\r\n", "", ""},
        {"", "", ""},
        {"\xC2\xA0x", "\xC2\xA0x", "\xC2\xA0x"},  // a UTF-8 no-break space is text
    };
    for (const auto& c : casos) {
        EXPECT_EQ(Trim(c.texto), c.trim);
        // The view form must make the same cut as Trim.
        EXPECT_EQ(std::string(TrimView(c.texto)), c.trim);
        EXPECT_EQ(TrimWhitespace(c.texto), c.whitespace);
    }
}

TEST(KitStr, Base64) {
    // bytes is what DecodeBase64 returns, with nullopt for refused text; estrito is the answer of
    // IsBase64. They part on white space and on empty text, which decode but are not strict
    // Base64.
    struct Caso { std::string texto; std::optional<std::string> bytes; bool estrito; };
    // Once white space is removed, the length must be a multiple of four and padding may stand
    // only at the end, as one or two signs. UElYIQ== has 8 characters, two of them padding, and so
    // gives 2 × 3 - 2 = 4 bytes.
    const Caso casos[] = {
        {"UElYIQ==", "PIX!", true},
        {"UElY", "PIX", true},
        {"UElYIT8=", "PIX!?", true},
        {"", "", false},
        {"UElY\r\nIQ==", "PIX!", false},  // broken into lines
        {" UElY\tIQ== ", "PIX!", false},
        {"UEl*IQ==", std::nullopt, false},
        {"UElYI", std::nullopt, false},
        {"UE=Y", std::nullopt, false},   // padding inside
        {"UE==IQ==", std::nullopt, false},
        {"U===", std::nullopt, false},
        {"UElYIQ=", std::nullopt, false},
        {"UElY-_==", std::nullopt, false},  // URL-safe alphabet is another one
    };
    for (const auto& c : casos) {
        // Comparing the optional keeps an empty result apart from a refusal.
        EXPECT_EQ(DecodeBase64(c.texto), c.bytes) << c.texto;
        EXPECT_EQ(IsBase64(c.texto), c.estrito) << c.texto;
    }
    // Lengths 0 to 3 cover each padding: none, two signs, one sign, none. The last text has a NUL
    // and bytes above ASCII, which must survive the round trip.
    for (const std::string& bytes : {std::string(), std::string("P"), std::string("PI"), std::string("PIX"), std::string("\0\xFF\x80", 3)}) {
        EXPECT_EQ(DecodeBase64(EncodeBase64(bytes)), bytes);
        EXPECT_EQ(EncodeBase64(bytes).size() % 4, 0u);
    }
    EXPECT_EQ(EncodeBase64("PIX!"), "UElYIQ==");
}

// The ASCII fast paths must give the slow paths' answers wherever the first
// non-ASCII byte falls (inside or after an 8-byte block, at a side's end).
TEST(KitStr, FastPathsAgreeWithTheCharacterRules) {
    // Positions 0 to 17 put the odd byte at each place of two 8-byte blocks and at the first two
    // places after them.
    for (std::size_t pos = 0; pos <= 17; ++pos) {
        const std::string ascii(pos, 'a');
        EXPECT_TRUE(IsValidUtf8(ascii + "ç" + ascii)) << pos;
        // E7 needs two continuation bytes, and the letter or the end of text that follows is not
        // one.
        EXPECT_FALSE(IsValidUtf8(ascii + "\xE7" + ascii)) << pos;        // Latin-1 byte
        // ED A0 80 would be U+D800, which UTF-8 does not allow even though the bytes have the
        // right shape.
        EXPECT_FALSE(IsValidUtf8(ascii + "\xED\xA0\x80")) << pos;       // surrogate
        EXPECT_FALSE(IsValidUtf8(ascii + "\xC3")) << pos;               // cut at the end
        // The case differs on both sides, in the ASCII run and in the accented letters, so neither
        // path can pass by comparing bytes.
        EXPECT_TRUE(SameText(ascii + "Ação", std::string(pos, 'A') + "aÇÃo")) << pos;
        EXPECT_FALSE(SameText(ascii + "ação", ascii + "acao")) << pos;
        // A text that is a prefix of the other is not equal to it, whichever side is shorter.
        EXPECT_FALSE(SameText(ascii, ascii + "a")) << pos;
        EXPECT_FALSE(SameText(ascii + "a", ascii)) << pos;
    }
    EXPECT_TRUE(SameText("", ""));
    EXPECT_TRUE(SameText("NFe", "nfE"));
    // These two differ by 0x20, just as a letter and its capital do, so folding by that bit alone
    // would call them equal.
    EXPECT_FALSE(SameText("[", "{"));  // only letters fold
}

// The search ignoring case finds what find finds on the upper-case copies
// of both texts, at the same offset.
TEST(KitStr, FindIgnoringCaseIsFindOnTheUpperCaseCopies) {
    struct Caso {
        const char* texto;
        const char* busca;
        std::size_t de;
    };
    // In the first text <vProd> starts at 6: a search from 0 finds it, one from 7 finds nothing,
    // as the closing tag has a slash. "CA" is at 2 from the start and at 5 from offset 5.
    const Caso casos[] = {
        {"<prod><vProd>1.00</VPROD></prod>", "</VPROD>", 0},
        {"<prod><vProd>1.00</VPROD></prod>", "<VPROD>", 0},
        {"<prod><vProd>1.00</VPROD></prod>", "<VPROD>", 7},
        {"abcABCabc", "CA", 0},
        {"abcABCabc", "CA", 5},
        {"abc", "ABCD", 0},
        {"abc", "", 1},
        {"abc", "", 3},
        {"abc", "A", 4},
        {"ação <Ação>", "<AçãO>", 0},
        {"x\xC3\xA7y", "\xC3\xA7Y", 0},
        {"", "<A>", 0},
        {"<a", "<A>", 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.texto) + " / " + c.busca + " / " + std::to_string(c.de));
        const std::string t = UpperCase(c.texto), b = UpperCase(c.busca);
        // An offset equal to the length is still valid, so the empty text is found at 3 in "abc";
        // one past it gives npos.
        const std::size_t esperado = c.de > t.size() ? std::string::npos : t.find(b, c.de);
        // The searched text goes in as it is and the sought text as its upper-case copy.
        EXPECT_EQ(FindIgnoringCase(c.texto, b, c.de), esperado);
    }
}

// Plain ASCII keeps its bytes (line breaks and backspace too); other control
// bytes become blanks and accented letters lose their accents.
TEST(KitStr, TiraAcentosOfPlainAndMixedTexts) {
    // The literal after \x01 is split because c is a hexadecimal digit and would be taken into the
    // escape. The tab and the bytes 01 and 7F each become one blank.
    const std::pair<std::string, std::string> casos[] = {
        {"Cafe torrado 500 g", "Cafe torrado 500 g"},
        {"linha 1\r\nlinha 2\b", "linha 1\r\nlinha 2\b"},
        {"a\tb\x01" "c\x7F", "a b c "},
        {"Açúcar & adoçante", "Acucar & adocante"},
        {"", ""},
    };
    for (const auto& [de, para] : casos) EXPECT_EQ(TiraAcentos(de), para) << de;
}

// N separators always give N + 1 pieces: "a@@b@" has three and gives four, two of them empty. Even
// empty text gives one piece, so the first piece can be read without a check.
TEST(KitStr, DividirKeepsEveryPiece) {
    const struct {
        std::string texto;
        std::vector<std::string> pecas;
    } casos[] = {
        {"", {""}},
        {"a", {"a"}},
        {"a@b", {"a", "b"}},
        {"@", {"", ""}},
        {"a@@b@", {"a", "", "b", ""}},
        {"\r@\n", {"\r", "\n"}},
    };
    for (const auto& c : casos) EXPECT_EQ(Dividir(c.texto, '@'), c.pecas) << '"' << c.texto << '"';
}

// Each cut the readers of receipts and device answers use, over the same texts.
TEST(KitStr, LinhasDoTextoByCut) {
    using C = CorteDeLinhas;
    using L = std::vector<std::string>;
    // The default cut ends lines at LF and drops at most one CR before it or at the end of the
    // text: "a\rb\r\r\n" keeps "a\rb\r". A final LF adds no line, and empty text has none.
    const C lf{};
    // A final LF opens one more, empty line: "a\n" gives two. Text with nothing but white space
    // gives no lines.
    const C lfComFinal{.linhaAposFimFinal = true, .vazio = C::Vazio::SemLinhasSeEmBranco};
    // CRs go away wherever they are, so "a\rb" joins into "ab", and "\r\r" is then empty text with
    // no lines.
    const C semCR{.cr = C::CR::Todos};
    // Same removal of CRs, but text that ends up empty counts as one empty line.
    const C semCRUmaLinha{.cr = C::CR::Todos, .vazio = C::Vazio::UmaLinha};
    // CR, LF and the pair CR LF each end a line, with the pair counted once: "\r\r\n" gives two
    // lines, and so does "\n\r", which is not the pair.
    const C qualquerFim{.fim = C::Fim::CRouLF};
    // UmaLinha concerns only empty text: two blanks stay a line with their content.
    const C qualquerFimComFinal{.fim = C::Fim::CRouLF, .linhaAposFimFinal = true, .vazio = C::Vazio::UmaLinha};
    const struct {
        const char* corte;
        // A reference to the cuts declared above, which must outlive the table.
        const C& c;
        std::string texto;
        L linhas;
    } casos[] = {
        {"lf", lf, "", {}},
        {"lf", lf, "a", {"a"}},
        {"lf", lf, "a\nb", {"a", "b"}},
        {"lf", lf, "a\r\nb\r\n", {"a", "b"}},
        {"lf", lf, "a\n\nb\n", {"a", "", "b"}},
        {"lf", lf, "\n", {""}},
        {"lf", lf, "\r", {""}},
        {"lf", lf, "a\rb\r\r\n", {"a\rb\r"}},
        {"lf", lf, "  ", {"  "}},
        {"lfComFinal", lfComFinal, "", {}},
        {"lfComFinal", lfComFinal, " \r\n\t", {}},
        {"lfComFinal", lfComFinal, "a\n", {"a", ""}},
        {"lfComFinal", lfComFinal, "a\r\n\r\nb", {"a", "", "b"}},
        {"lfComFinal", lfComFinal, "a\rb\r", {"a\rb"}},
        {"semCR", semCR, "", {}},
        {"semCR", semCR, "\r\r", {}},
        {"semCR", semCR, "a\rb\r\n\nc\n", {"ab", "", "c"}},
        {"semCR", semCR, "\n", {""}},
        {"semCRUmaLinha", semCRUmaLinha, "", {""}},
        {"semCRUmaLinha", semCRUmaLinha, "\r", {""}},
        {"semCRUmaLinha", semCRUmaLinha, "a\r\nb\n", {"a", "b"}},
        {"qualquerFim", qualquerFim, "", {}},
        {"qualquerFim", qualquerFim, "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"qualquerFim", qualquerFim, "a\r\n\r\nb\r", {"a", "", "b"}},
        {"qualquerFim", qualquerFim, "\n\r", {"", ""}},
        {"qualquerFim", qualquerFim, "\r\r\n", {"", ""}},
        {"qualquerFimComFinal", qualquerFimComFinal, "", {""}},
        {"qualquerFimComFinal", qualquerFimComFinal, "a\r\nb\r", {"a", "b", ""}},
        {"qualquerFimComFinal", qualquerFimComFinal, "  ", {"  "}},
        // Bytes above ASCII (a UTF-8 or a Windows-1252 receipt) are line content.
        {"lf", lf, "P\xC3\xA3o\n\xE7", {"P\xC3\xA3o", "\xE7"}},
        {"qualquerFim", qualquerFim, "\x85\r\xC2\x85", {"\x85", "\xC2\x85"}},
    };
    for (const auto& c : casos) EXPECT_EQ(LinhasDoTexto(c.texto, c.c), c.linhas) << c.corte << " \"" << c.texto << '"';
}
