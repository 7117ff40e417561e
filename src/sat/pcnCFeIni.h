#pragma once
// The CF-e as INI text, for handing a sale to and from other programs. The
// reader accepts several spellings of most keys; the writer uses one. The
// two directions are not symmetric everywhere (see the tests).

#include <string>

#include "sat/pcnCFe.h"

namespace pdv::sat::cfe {

// The document as INI text, blank lines removed. Decimals and the date of
// issue are written the Brazilian way ("1234,56", "14/12/2026 15:30:00").
std::string GerarCFeIni(const TCFe& CFe);

}  // namespace pdv::sat::cfe
