// The terminal's serial scale: whether the sale screen reads it, the model
// and the line settings. Model, parity, stop bits and flow control are kept
// as the ordinals of the scale component's and the device layer's lists.
#include "core/schema/Schema.h"

namespace pdv::core::schema {

std::vector<Table> tabelasBalanca()
{
    return {
        {.name = "VENDAS_TERMINAIS",
         .columns = {{.name = "LER_PESO", .type = Flag(), .since = 5},
                     {.name = "BALANCA_MARCA", .type = Integer, .since = 5},
                     {.name = "BALANCA_HANDSHAKING", .type = Integer, .since = 5},
                     {.name = "BALANCA_PARIDADE", .type = Integer, .since = 5},
                     {.name = "BALANCA_STOPBITS", .type = Integer, .since = 5},
                     {.name = "BALANCA_DATABITS", .type = Integer, .since = 5},
                     {.name = "BALANCA_VELOCIDADE", .type = Integer, .since = 5},
                     // Kept for the terminal rows that carry it; the scale's
                     // port is the machine's own setting.
                     {.name = "BALANCA_PORTA", .type = Varchar(30), .since = 5}}},
    };
}

}  // namespace pdv::core::schema
