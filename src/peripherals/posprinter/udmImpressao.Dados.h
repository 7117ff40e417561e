#pragma once
// Binds the printer data module to the main data module: the printer
// settings come from the terminal query (positioned on this computer's
// terminal) and the logo from the company's configuration row.

#include "peripherals/posprinter/udmImpressao.h"

namespace pdv::core {
class TDados;
}

namespace pdv::peripherals {

// The printer columns of the current terminal row of `dados`.
TTerminalImpressora LerTerminalImpressora(pdv::core::TDados& dados);
// Makes sure the database has the printer columns and reads the settings
// through `dados` from now on.
void LigarAoBanco(TDMImpressao& dm, pdv::core::TDados& dados);

}  // namespace pdv::peripherals
