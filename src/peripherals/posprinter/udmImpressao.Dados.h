#pragma once
// Binds the printer data module to the main data module: the printer
// settings come from the terminal query (positioned on this computer's
// terminal) and the logo from the company's configuration row.

#include "peripherals/posprinter/udmImpressao.h"

#include <memory>

namespace pdv::core {
class TDados;
}

namespace pdv::peripherals {

// The printer columns of the current terminal row of `dados`.
TTerminalImpressora LerTerminalImpressora(pdv::core::TDados& dados);
// Makes sure the database has the printer columns and reads the settings
// through `dados` from now on.
void LigarAoBanco(TDMImpressao& dm, pdv::core::TDados& dados);

// The cash drawer hangs on the roll printer and a port takes one open at a
// time (a USB printer): the drawer is kicked through the start-up's printer
// when it is handed in, never through a second one on the same port.
// AbreGaveta kicks it on this terminal's printer; AbreGavetaDoTerminal only
// when the terminal's USAGAVETA is 'S' and it prints on the roll
// (TIPOIMPRESSORA 2). A printer that cannot be reached throws its error.
void AbreGaveta(pdv::core::TDados& dados, TDMImpressao* daPartida);
void AbreGavetaDoTerminal(pdv::core::TDados& dados, TDMImpressao* daPartida);

// The printer of one printout: the start-up's module when it is handed in;
// otherwise one of this terminal's row, made here and let go (its port
// closed) when the printout is over.
class ImpressoraDaVez {
public:
    ImpressoraDaVez(pdv::core::TDados& dados, TDMImpressao* daPartida);
    ~ImpressoraDaVez();
    ImpressoraDaVez(const ImpressoraDaVez&) = delete;
    ImpressoraDaVez& operator=(const ImpressoraDaVez&) = delete;
    TDMImpressao& operator*() const { return *dm_; }
    TDMImpressao* operator->() const { return dm_; }

private:
    std::unique_ptr<TDMImpressao> propria_;
    TDMImpressao* dm_;
};

}  // namespace pdv::peripherals
