#pragma once
// Typed look-ups shared by the group readers of the NF-e reader: every value
// of a child element by exact name (or under any prefix), read with the
// layout's field kinds; an absent element reads as the empty value.

#include <string>
#include <string_view>
#include <vector>

#include "nfe/KitXmlBase.h"
#include "nfe/KitXmlDocument.h"
#include "nfe/KitXmlNo.h"
#include "platform/kit/KitStr.h"
#include "platform/kit/KitDateTime.h"
#include "platform/money/currency.h"

namespace pdv::nfe::leitor {

using No = TKitXmlNo;
using pdv::dfe::TKitTipoCampo;

inline No Filho(No n, std::string_view nome) { return n.Filho(nome); }
inline No FilhoNs(No n, std::string_view nome) { return n.FilhoNs(nome); }
inline std::vector<No> Filhos(No n, std::string_view nome) { return n.Filhos(nome); }
inline std::vector<No> FilhosNs(No n, std::string_view nome) { return n.FilhosNs(nome); }

inline std::string Txt(No n, std::string_view nome) { return TextoDoNo(n.Filho(nome)); }
inline std::string TxtNs(No n, std::string_view nome) { return TextoDoNo(n.FilhoNs(nome)); }
inline int Int(No n, std::string_view nome) { return static_cast<int>(InteiroDoNo(n.Filho(nome), 32)); }
inline int IntNs(No n, std::string_view nome) { return static_cast<int>(InteiroDoNo(n.FilhoNs(nome), 32)); }
// Decimal rounded to four places (the model's fixed point).
inline pdv::Currency Dec(No n, std::string_view nome, TKitTipoCampo t = pdv::dfe::tcDe2) {
    return DecimalDoNo(Filho(n, nome), t);
}
inline pdv::Currency DecNs(No n, std::string_view nome, TKitTipoCampo t = pdv::dfe::tcDe2) {
    return DecimalDoNo(FilhoNs(n, nome), t);
}
inline pdv::TDateTime Data(No n, std::string_view nome, TKitTipoCampo t = pdv::dfe::tcDat) {
    return ConteudoDoNo(Filho(n, nome), t).AsDateTime();
}
// A layout date-time (TDateTimeOffset) with the UTC offset it was written
// with; an absent or empty element is {0, none}. A text that is not a
// date-time raises, naming the element.
inline pdv::TDateTimeOffset DataFuso(No n, std::string_view nome) {
    const std::string t = Txt(n, nome);
    if (t.empty()) return {};
    if (auto v = pdv::ParseDateTimeOffset(t)) return *v;
    throw pdv::dfe::EKitException("Data/hora inválida em <" + std::string(nome) + ">: " + t.substr(0, 40));
}

// Attribute's trimmed text; "" when absent.
inline std::string Atributo(No n, std::string_view nome) {
    std::string v;
    return n.Atributo(nome, v) ? pdv::Trim(v) : std::string();
}
// Attribute's text as it stands; "" when absent.
inline std::string AtributoInteiro(No n, std::string_view nome) {
    std::string v;
    n.Atributo(nome, v);
    return v;
}
inline bool TemAtributo(No n, std::string_view nome) {
    std::string v;
    return n.Atributo(nome, v);
}

// Converters with an ok flag: the flag is ignored, the fallback value stays.
#define PDV_CONV(fn, texto) ([&] { bool ok_ = false; return fn(ok_, texto); }())

}  // namespace pdv::nfe::leitor
