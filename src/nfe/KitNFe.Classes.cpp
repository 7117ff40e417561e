/*
 * Gives TNFe its starting values and its copying, and turns a vehicle's fuel code into printed
 * text. The copy constructor and operator= both go through Assign, so that is the one place that
 * decides what a copy contains.
 */
#include "nfe/KitNFe.Classes.h"

namespace pdv::nfe {

std::string TveicProd::CombDescricao() const {
    static const char* const d[] = {
        "01 - ALCOOL", "02 - GASOLINA", "03 - DIESEL", "04 - GASOGENIO", "05 - GAS METANO",
        "06 - ELETRICO/FONTE INTERNA", "07 - ELETRICO/FONTE EXTERNA",
        "08 - GASOL/GAS NATURAL COMBUSTIVEL", "09 - ALCOOL/GAS NATURAL COMBUSTIVEL",
        "10 - DIESEL/GAS NATURAL COMBUSTIVEL", "11 - VIDE/CAMPO/OBSERVACAO",
        "12 - ALCOOL/GAS NATURAL VEICULAR", "13 - GASOLINA/GAS NATURAL VEICULAR",
        "14 - DIESEL/GAS NATURAL VEICULAR", "15 - GAS NATURAL VEICULAR", "16 - ALCOOL/GASOLINA",
        "17 - GASOLINA/ALCOOL/GAS NATURAL", "18 - GASOLINA/ELETRICO"};
    int n = 0;
    bool numero = !tpComb.empty();
    for (char c : tpComb) {
        // The limit is tested before multiplying, so n never exceeds 10009 however long the text
        // is. "02" and "2" both give 2 and d[1], while "19", "00" or "2A" come back as written.
        if (c < '0' || c > '9' || n > 1000) { numero = false; break; }
        n = n * 10 + (c - '0');
    }
    if (numero && n >= 1 && n <= 18) return d[n - 1];
    return tpComb;
}

TNFe::TNFe() {
    Emit.EnderEmit.xPais = "BRASIL";
    Emit.EnderEmit.cPais = 1058;
    Dest.EnderDest.xPais = "BRASIL";
    Dest.EnderDest.cPais = 1058;
}

TNFe::TNFe(const TNFe& o) { Assign(o); }

TNFe& TNFe::operator=(const TNFe& o) {
    Assign(o);
    return *this;
}

TNFe::~TNFe() = default;

// A member added to TNFe must be added here too; otherwise a copy silently keeps its default or
// previous value for it.
void TNFe::Assign(const TNFe& src) {
    if (this == &src) return;
    infNFe = src.infNFe;
    Ide = src.Ide;
    Emit = src.Emit;
    Avulsa = src.Avulsa;
    Dest = src.Dest;
    Retirada = src.Retirada;
    Entrega = src.Entrega;
    autXML = src.autXML;
    Det = src.Det;
    Total = src.Total;
    Transp = src.Transp;
    Cobr = src.Cobr;
    pag.Assign(src.pag);
    infIntermed = src.infIntermed;
    InfAdic = src.InfAdic;
    exporta = src.exporta;
    compra = src.compra;
    cana = src.cana;
    infNFeSupl = src.infNFeSupl;
    signature.Assign(src.signature);
    procNFe.Assign(src.procNFe);
    infRespTec = src.infRespTec;
    agropecuario = src.agropecuario;
}

}  // namespace pdv::nfe
