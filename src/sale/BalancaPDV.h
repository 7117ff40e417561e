#pragma once
// The terminal's scale as the sale screen uses it: its settings from the
// terminal row, the warning of each result code, and the weight texts.
// Plain functions and a settings record: no widget.
#include "platform/money/currency.h"

#include <QString>
#include <optional>

namespace pdv {
class TKitBAL;
}
namespace pdv::db {
class Connection;
}

namespace pdv::sale {

struct ConfigBalanca {
    bool lerPeso = false;           // LER_PESO = 'S'
    std::optional<int> marca;       // BALANCA_MARCA: the model's ordinal
    int handshake = 0, paridade = 0, stopBits = 0, dataBits = 5, velocidade = 9600;

    static ConfigBalanca ler(pdv::db::Connection& db, const QString& terminal);
};

// The scale's port name at the till; the machine's Portas.ini maps it to a
// device path.
inline constexpr const char* kPortaBalanca = "COM9";

// Model, flow control, parity, stop bits, data bits and speed in that order
// (a new model resets the line settings), then the port. Throws the
// device's Portuguese error for an ordinal it does not know.
void configuraKitBAL(pdv::TKitBAL& bal, const ConfigBalanca& c);

// The warning of a weight that is not positive (its code truncated), with
// the line break the operator sees.
QString mensagemPeso(double codigo);

// A weight read from the scale, rounded (never cut) to the quantity's four
// decimals.
Currency pesoDaBalanca(double kg);
// "0,7500": the weight with the given decimals and a decimal comma.
QString formataPeso(Currency peso, int casas);
// The operator's weight: "1,25" and "1.25" alike; nullopt when it is not a
// number.
std::optional<Currency> lePesoDigitado(const QString& texto);

}  // namespace pdv::sale
