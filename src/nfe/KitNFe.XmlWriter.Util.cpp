#include "nfe/KitNFe.XmlWriter.Util.h"

#include <algorithm>

#include "nfe/KitNFe.Municipios.h"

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

namespace {

// A name as the shops' registers write it compares equal to the IBGE's
// without accents, case, blanks or punctuation ("SAO PAULO", "Alta Floresta
// DOeste").
std::string ChaveDoNome(std::string_view nome) {
    std::string r;
    for (char c : pdv::TiraAcentos(nome)) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) r += c;
    }
    return r;
}

}  // namespace

// The list is carried inside the program (KitNFe.Municipios.cpp), so the
// folder of a downloaded copy is not needed.
int ObterCodigoMunicipio(const std::string& nome, const std::string& uf, const std::string&) {
    const std::string chave = ChaveDoNome(nome), estado = pdv::UpperCase(pdv::Trim(uf));
    if (chave.empty()) return 0;
    for (const TMunicipioIBGE& m : kMunicipiosIBGE)
        if (estado == m.uf && ChaveDoNome(m.nome) == chave) return m.codigo;
    return 0;
}

void ObterNomeMunicipio(int cMun, const std::string&, std::string& uf, std::string& nome) {
    uf.clear();
    nome.clear();
    const auto it = std::lower_bound(kMunicipiosIBGE.begin(), kMunicipiosIBGE.end(), cMun,
                                     [](const TMunicipioIBGE& m, int c) { return m.codigo < c; });
    if (it == kMunicipiosIBGE.end() || it->codigo != cMun) return;
    uf = it->uf;
    nome = it->nome;
}

}  // namespace pdv::nfe::util
