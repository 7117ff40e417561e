#pragma once
// Text XML reader of the older answer readers: cuts the text of a group out of
// its parent's text by searching for the group's tags (levels 0..10, level 0
// the whole text), and reads fields out of the current group (Grupo). Plain
// text searches: no nesting beyond the first matching closing tag. A missing
// group or field reads as empty (0 for numbers and dates).

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "dfe/KitDFe.Conversao.h"
#include "dfe/KitDFe.Valor.h"

namespace pdv::dfe {

// The text with its hexadecimal character references ("&#x...;", at most six
// digits) decoded as the field readers take them; other text as it stands.
std::string DecodificaRefsHexadecimais(const std::string& s);

class TLeitor {
public:
    TLeitor() : FNivel(11) {}

    std::string Arquivo;  // the whole XML text
    std::string Grupo;    // the current group

    // Loads a text file (lines joined by CR LF); file errors raise.
    bool CarregarArquivo(const std::string& CaminhoArquivo);
    bool CarregarArquivo(std::istream& Stream);

    // Extracts the item-th group (from 1) TagInicio..TagFim out of level nivel-1
    // and makes it level nivel and the current group; "" when absent.
    // The text returned is Grupo's (valid until the next change of Grupo).
    const std::string& rExtrai(int nivel, const std::string& TagInicio, const std::string& TagFim = "", int item = 1);
    // Reads a field of the current group (tag searched ignoring case). Raises
    // EKitException for the kinds it can't read and for malformed dates.
    TKitValor rCampo(TKitTipoCampo Tipo, const std::string& TAG, const std::string& TAGparada = "");
    std::string rCampoCNPJCPF(const std::string& TAGparada = "");
    // An attribute value of the current group; with Tag, the attribute at or after that tag.
    TKitValor rAtributo(const std::string& Atributo, const std::string& Tag = "");
    // 1-based position of the last occurrence; 0 when none.
    static int PosLast(const std::string& SubStr, const std::string& S);

    void GroupStore();
    void GroupRestore(bool ARemoveLast = true);

    // Level 0 is the whole text.
    const std::string& Nivel(int i) const { return i == 0 ? Arquivo : FNivel.at(static_cast<std::size_t>(i)); }

private:
    // Offsets of every "<" of the current group, kept while Grupo holds the
    // text they were taken from (the fields of a group are read one by one).
    const std::vector<std::uint32_t>& MarcasDoGrupo();

    std::vector<std::string> FNivel;
    std::vector<std::string> FGroup;
    std::string FMarcasDe;
    std::vector<std::uint32_t> FMarcas;
};

}  // namespace pdv::dfe
