#pragma once
// The standard-calling-convention model of the SAT device library binding
// (see KitSATDinamico_cdecl.h: on this platform both call alike).

#include "sat/KitSATDinamico_cdecl.h"

namespace pdv::sat {

class TKitSATDinamico_stdcall : public TKitSATDinamico {
public:
    using TKitSATDinamico::TKitSATDinamico;
    std::string ModeloStr() const override { return "Emulador_SAT_Dinamico"; }
};

}  // namespace pdv::sat
