#pragma once
// Text helpers of the fiscal and printing code. Strings hold UTF-8 unless a
// function says it works on single-byte (ISO-8859-1) text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pdv {

// Trims blanks and control characters (<= ' ') at both ends / at one end.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
// The same cut as Trim, as a view into s (no copy).
std::string_view TrimView(std::string_view s);
// Trims white space only (' ', \t, \n, \v, \f, \r: std::isspace of the C
// locale), for texts where other control bytes at the ends carry meaning.
std::string TrimWhitespace(std::string_view s);
// ASCII upper/lower case (other bytes unchanged).
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// Offset of the first `sub` in s at or after `from`, ASCII letters matched
// ignoring case (what find would give on UpperCase of both); npos when none.
std::size_t FindIgnoringCase(std::string_view s, std::string_view sub, std::size_t from = 0);
// Equal ignoring letter case: ASCII and the accented Latin-1 letters (À..Þ / à..þ) in UTF-8.
bool SameText(std::string_view a, std::string_view b);
// Upper case of ASCII and accented Latin-1 letters in UTF-8 (ç -> Ç).
std::string UpperCaseUtf8(std::string_view s);
// The decimal digits of s, in order.
std::string OnlyNumber(std::string_view s);
// True when s is not empty and made of decimal digits only.
bool StrIsNumber(std::string_view s);
// Left-pads with ch up to len characters (bytes); a longer text is cut to its
// last len characters when cut is set, kept whole otherwise.
std::string PadLeft(std::string_view s, std::size_t len, char ch = ' ', bool cut = false);
// Right-pads with ch up to len; longer texts cut to len when cut is set.
std::string PadRight(std::string_view s, std::size_t len, char ch = ' ', bool cut = false);
// Zero filling of a number text (left, cut to len from the left when longer).
std::string PoemZeros(std::string_view s, std::size_t len);
// Replaces every occurrence of from by to.
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);

// ---- cutting into pieces -------------------------------------------------
// Every piece of texto between separators, in order: n separators give n + 1
// pieces, so an empty text gives one empty piece and a final separator a
// final empty piece.
std::vector<std::string> Dividir(std::string_view texto, char separador);

// How a text is cut into lines. The peers and devices that send lines do not
// agree on the line end, on stray CRs or on what a final line end means, and a
// receipt's line count is stored and printed, so each reader names its cut.
struct CorteDeLinhas {
    // What ends a line: LF (a CR just before it belongs to the line end), or
    // any of CR LF, LF and a CR on its own.
    enum class Fim { LF, CRouLF };
    // With Fim::LF, which CRs go: the one just before each LF (and one at the
    // very end), or every CR wherever it stands.
    enum class CR { AntesDoLF, Todos };
    // What a text with nothing to cut gives: no line; one empty line; or no
    // line also for a text of blanks and control bytes only (as Trim sees them).
    enum class Vazio { SemLinhas, UmaLinha, SemLinhasSeEmBranco };
    Fim fim = Fim::LF;
    CR cr = CR::AntesDoLF;
    // A line end at the very end opens one more, empty, line.
    bool linhaAposFimFinal = false;
    Vazio vazio = Vazio::SemLinhas;
};
// The lines of texto, without their line ends, cut as `corte` says.
std::vector<std::string> LinhasDoTexto(std::string_view texto, const CorteDeLinhas& corte = {});

// ---- encodings ------------------------------------------------------------
bool IsValidUtf8(std::string_view s);
// ISO-8859-1 bytes to UTF-8.
std::string Latin1ToUtf8(std::string_view s);
// UTF-8 to ISO-8859-1; characters outside Latin-1 become '?'.
std::string Utf8ToLatin1(std::string_view s);
// Windows-1252 bytes to UTF-8 (the five unassigned codes become U+FFFD), and
// back (characters the code page lacks become '?').
std::string Windows1252ToUtf8(std::string_view s);
std::string Utf8ToWindows1252(std::string_view s);
// Stored texts: valid UTF-8 is kept, anything else is read as ISO-8859-1.
std::string DecodeToUtf8(std::string_view s);
// Number of characters (code points) of a UTF-8 text.
std::size_t Utf8Length(std::string_view s);

// Base64 (RFC 4648, standard alphabet, with padding).
std::string EncodeBase64(std::string_view bytes);
// White space between the characters is skipped; the rest must be whole
// groups of four characters of the alphabet, with at most two '=' of padding
// at the very end. Anything else gives nullopt. An empty text gives "".
std::optional<std::string> DecodeBase64(std::string_view text);
// True when text is not empty, holds no white space and DecodeBase64 takes it.
bool IsBase64(std::string_view text);

// Removes accents (UTF-8 in, ASCII out): À-Æ->A, Ç->C, ... ÷->/, Ø->0; any other
// character besides BS, LF, CR and ' '..'~' becomes a blank.
std::string TiraAcentos(std::string_view s);

// XML: escapes & < > " ' as &amp; &lt; &gt; &quot; &#39;.
std::string XmlEscape(std::string_view s);
// Decodes the five XML entities, the common HTML names of accented letters
// and symbols, and &#NNN; / &#xHH; references (to UTF-8). Unknown ones stay.
std::string XmlDecode(std::string_view s);

}  // namespace pdv

namespace pdv {
// Reads a text file: a UTF-8 byte-order mark is dropped, text that is not
// valid UTF-8 is read as ISO-8859-1; the lines come back joined by CR LF with
// a final CR LF. Throws std::runtime_error when the file can't be read.
std::string CarregarArquivoTexto(const std::string& path);
// Reads a file's bytes as they are. Throws std::runtime_error.
std::string LerArquivoBytes(const std::string& path);
}  // namespace pdv
