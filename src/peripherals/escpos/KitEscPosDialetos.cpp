/*
 * Turns a printer model into the object that builds its commands, and holds the shared list of
 * page-mode tags.
 */
#include "peripherals/escpos/KitEscPosDialetos.h"

#include "peripherals/posprinter/KitPosPrinter.h"

namespace pdv::peripherals {

// The extern declaration in the header gives this list external linkage; without it a const at
// namespace scope would be private to this file.
const std::vector<std::string> kTagsModoPagina = {"<mp>",         "</mp>",       "</mp_imprimir>", "<mp_direcao>",
                                                  "<mp_esquerda>", "<mp_topo>",  "<mp_largura>",   "<mp_altura>",
                                                  "<mp_espaco>",  "</mp_configurar>"};

// The caller owns the result and must test it for null before use.
std::unique_ptr<TKitPosPrinterClass> CriarDialetoPosPrinter(TKitPosPrinterModelo m, TKitPosPrinter* owner) {
    using M = TKitPosPrinterModelo;
    // There is no default label, so a compiler can warn about a new model without a case; at run
    // time such a model ends at nullptr.
    switch (m) {
        case M::ppEscPosEpson: return std::make_unique<TKitEscPosEpson>(owner);
        case M::ppEscBematech: return std::make_unique<TKitEscBematech>(owner);
        case M::ppEscDaruma: return std::make_unique<TKitEscDaruma>(owner);
        case M::ppEscVox: return std::make_unique<TKitEscElgin>(owner);
        case M::ppEscDiebold: return std::make_unique<TKitEscDiebold>(owner);
        case M::ppEscEpsonP2: return std::make_unique<TKitEscEpsonP2>(owner);
        case M::ppCustomPos: return std::make_unique<TKitEscCustomPos>(owner);
        case M::ppEscPosStar: return std::make_unique<TKitEscPosStar>(owner);
        case M::ppEscZJiang: return std::make_unique<TKitEscZJiang>(owner);
        case M::ppEscGPrinter: return std::make_unique<TKitEscGPrinter>(owner);
        case M::ppEscDatecs: return std::make_unique<TKitEscDatecs>(owner);
        case M::ppEscSunmi: return std::make_unique<TKitEscSunmi>(owner);
        case M::ppTexto:
        case M::ppExterno: break;
    }
    return nullptr;
}

}  // namespace pdv::peripherals
