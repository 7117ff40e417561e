#include "nfe/KitNFe.XmlWriter.Util.h"

namespace pdv::nfe::util {

int Inteiro(const std::string& s) {
    const std::string t = pdv::Trim(s);
    if (!pdv::StrIsNumber(t) || t.size() > 9) return 0;
    return std::stoi(t);
}

std::string FormatarVersao(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v + (v >= 0 ? 1e-9 : -1e-9));
    return b;
}

std::string AnoMes(pdv::TDateTime dt) {
    if (pdv::IsZeroDate(dt)) return "";
    const auto p = pdv::DecodeDateTime(dt);
    char b[16];
    std::snprintf(b, sizeof b, "%04d-%02d", p.year, p.month);
    return b;
}

bool DataDepoisDe(pdv::TDateTime dt, int ano, int mes, int dia) {
    return pdv::DateOf(dt) > pdv::EncodeDateTime(ano, mes, dia);
}

int ObterCodigoMunicipio(const std::string&, const std::string&, const std::string&) { return 0; }

void ObterNomeMunicipio(int, const std::string&, std::string& uf, std::string& nome) {
    uf.clear();
    nome.clear();
}

}  // namespace pdv::nfe::util
