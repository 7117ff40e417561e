#pragma once
// The IBGE municipality list (code, state, name), carried inside the program
// and generated from src/nfe/data/municipios_ibge.txt; sorted by code.

#include <span>

namespace pdv::nfe {

struct TMunicipioIBGE {
    int codigo;        // 7 digits: state (2), municipality (4), check digit
    const char* uf;    // state abbreviation
    const char* nome;  // UTF-8, as the IBGE writes it
};

extern const std::span<const TMunicipioIBGE> kMunicipiosIBGE;

}  // namespace pdv::nfe
