#pragma once
// The document's XML tree as INI text and as JSON text, and back, for
// integrations that hand documents over in those forms.
//
// INI: one section per group, named by its path from the root, with a
// 1-based index on names that repeat under one parent:
//
//   [NFe/infNFe]
//   @versao=4.00
//   @Id=NFe3526...
//   [NFe/infNFe/det(1)/prod]
//   cProd=1
//   NVE(1)=AA0001
//   NVE(2)=AA0002
//
// A key is a field (an element with text only); "@name" is an attribute of
// the section's element, "@xmlns" its namespace and "#text" its own text when
// it also has attributes. In values every character below 0x20 and the
// backslash are written "\xHH" (two hexadecimal digits).
//
// JSON: an object per group, a string per field, an array for names that
// repeat, with the same "@name", "@xmlns" and "#text" keys.
//
// Readers take outside input: a malformed text raises EKitNFeException with
// the reason in Portuguese, never a partial document.

#include <string>

namespace pdv::dfe {

std::string XmlParaIni(const std::string& xml);
std::string IniParaXml(const std::string& ini);
std::string XmlParaJson(const std::string& xml);
std::string JsonParaXml(const std::string& json);

}  // namespace pdv::dfe
