/*
 * Finds, removes and adds the XML declaration by plain text search, without parsing the XML. The
 * two Converte functions branch on XmlEhUTF8, which looks at what the text declares, not at its
 * bytes.
 */
#include "platform/kit/KitXmlTexto.h"

#include "platform/kit/KitStr.h"

namespace pdv {

bool XmlEhUTF8(std::string_view xml) {
    const std::string head = LowerCase(xml.substr(0, 50));
    const auto e = head.find("encoding");
    return e != std::string::npos && head.find("utf-8", e) != std::string::npos;
}

std::string ObtemDeclaracaoXML(std::string_view xml) {
    const auto b = xml.find("<?");
    if (b == std::string_view::npos) return {};
    const auto e = xml.find("?>", b);
    if (e == std::string_view::npos) return {};
    return std::string(xml.substr(b, e + 2 - b));
}

std::string RemoverDeclaracaoXML(std::string_view xml, bool todas) {
    const std::string decl = ObtemDeclaracaoXML(xml);
    if (decl.empty()) return std::string(xml);
    if (todas) return ReplaceAll(xml, decl, "");
    std::string r(xml);
    // The find cannot fail, because decl was cut out of this same text.
    r.erase(r.find(decl), decl.size());
    return r;
}

std::string InserirDeclaracaoXMLSeNecessario(std::string_view xml, std::string_view decl) {
    // The minimum of four keeps the two ends from sharing a character: "<?>" would pass both
    // comparisons.
    const bool ok = decl.size() >= 4 && decl.substr(0, 2) == "<?" && decl.substr(decl.size() - 2) == "?>";
    if (!ok || !ObtemDeclaracaoXML(xml).empty()) return std::string(xml);
    return std::string(decl) + std::string(xml);
}

std::string ConverteXMLtoUTF8(std::string_view xml) {
    if (XmlEhUTF8(xml)) return std::string(xml);
    // DecodeToUtf8 checks the bytes themselves, so a text without a declaration that is already
    // valid UTF-8 is not converted twice.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + DecodeToUtf8(RemoverDeclaracaoXML(xml));
}

std::string ConverteXMLtoNativeString(std::string_view xml) {
    if (!XmlEhUTF8(xml)) return std::string(xml);
    return RemoverDeclaracaoXML(xml);
}

std::string RemoverBOM(std::string_view xml) {
    if (xml.size() >= 3 && xml.substr(0, 3) == "\xEF\xBB\xBF") return std::string(xml.substr(3));
    return std::string(xml);
}

}  // namespace pdv
