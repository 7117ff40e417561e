#pragma once
// What the signer wrote before it took a text in libxml2's saved form as it
// stands: the text read with the signer's options and the tree saved (UTF-8,
// no empty tags), without the line feed after the declaration and the final
// one. nullopt when the text does not parse.
#include <optional>
#include <string>

#include <libxml/parser.h>
#include <libxml/tree.h>

namespace pdvtest {

inline std::optional<std::string> SalvoPeloLibXml2(const std::string& xml) {
    xmlParserCtxt* ctx = xmlNewParserCtxt();
    xmlDoc* d = xmlCtxtReadMemory(ctx, xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_COMPACT | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    const bool ok = d && ctx->wellFormed && xmlDocGetRootElement(d);
    xmlFreeParserCtxt(ctx);
    if (!ok) {
        if (d) xmlFreeDoc(d);
        return std::nullopt;
    }
    const int antes = xmlSaveNoEmptyTags;
    xmlSaveNoEmptyTags = 1;
    xmlChar* buf = nullptr;
    int n = 0;
    xmlDocDumpMemoryEnc(d, &buf, &n, "UTF-8");
    xmlSaveNoEmptyTags = antes;
    std::string r = buf ? std::string(reinterpret_cast<char*>(buf), static_cast<std::size_t>(n)) : "";
    xmlFree(buf);
    xmlFreeDoc(d);
    const auto f = r.find("?>");
    if (r.rfind("<?xml", 0) == 0 && f != std::string::npos && r.compare(f + 2, 1, "\n") == 0) r.erase(f + 2, 1);
    if (!r.empty() && r.back() == '\n') r.pop_back();
    return r;
}

}  // namespace pdvtest
