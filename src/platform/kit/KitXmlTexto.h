#pragma once
// XML declaration helpers on texts (none raises). Strings hold UTF-8.

#include <string>
#include <string_view>

namespace pdv {

// The first 50 characters, lower-cased, hold "encoding" and after it "utf-8".
bool XmlEhUTF8(std::string_view xml);
// From the first "<?" up to and including the next "?>"; "" when either is missing.
std::string ObtemDeclaracaoXML(std::string_view xml);
// Without its declaration (the first one, or every one with todas).
std::string RemoverDeclaracaoXML(std::string_view xml, bool todas = false);
// Puts decl ("<?...?>") in front of a text that has no declaration.
std::string InserirDeclaracaoXMLSeNecessario(std::string_view xml, std::string_view decl);
// A text declaring UTF-8 is kept; any other loses its declaration, is made
// UTF-8 (ISO-8859-1 bytes converted) and gets the UTF-8 declaration in front.
std::string ConverteXMLtoUTF8(std::string_view xml);
// A text declaring UTF-8 loses its declaration; any other is kept.
std::string ConverteXMLtoNativeString(std::string_view xml);
// Drops a leading UTF-8 byte-order mark.
std::string RemoverBOM(std::string_view xml);

}  // namespace pdv
