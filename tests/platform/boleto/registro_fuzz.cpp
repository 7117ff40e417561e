// The bank's answer to a slip registration: whatever arrives, it is read or
// refused with a BoletoError, and a registered answer is only ever taken
// for the title whose our number, amount and due date it carries.
#include "platform/boleto/KitBoleto.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace pdv::boleto;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view corpo(reinterpret_cast<const char*>(data), size);
    TKitTitulo t;
    t.NossoNumero = QStringLiteral("123");
    t.ValorDocumento = *pdv::Currency::parse("150.00");
    t.Vencimento = QDate(2031, 3, 15);
    for (long status : {201L, 422L, 500L}) {
        try {
            const TKitRetornoWeb r = LerRetornoRegistro(corpo, status);
            if (r.HTTP_Result != status) std::abort();
            if (!r.Recusado() && !ConfereRetornoRegistro(t, r)) {
                if (r.ConsultaBoleto.Data_Vencimento != t.Vencimento) std::abort();
                if (!r.ConsultaBoleto.Valor || r.ConsultaBoleto.Valor->toCents() != 15000) std::abort();
            }
            if (r.JSON.contains(u'\n')) std::abort();
        } catch (const BoletoError&) {
        }
    }
    return 0;
}
