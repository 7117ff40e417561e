// The bank's answer to a slip registration or to the look-up of a title, and
// the record of a registration read back from its file: whatever arrives, it
// is read or refused with a BoletoError, and a registered answer is only
// ever taken for the title whose our number, amount and due date it carries.
#include "platform/boleto/KitBoleto.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace pdv::boleto;

namespace {

void confere(const TKitTitulo& t, const TKitRetornoWeb& r, long status)
{
    if (r.HTTP_Result != status) std::abort();
    if (!r.Recusado() && !ConfereRetornoRegistro(t, r)) {
        if (r.ConsultaBoleto.Data_Vencimento != t.Vencimento) std::abort();
        if (!r.ConsultaBoleto.Valor || r.ConsultaBoleto.Valor->toCents() != 15000) std::abort();
    }
    if (r.JSON.contains(u'\n')) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view corpo(reinterpret_cast<const char*>(data), size);
    TKitTitulo t;
    t.NossoNumero = QStringLiteral("123");
    t.ValorDocumento = *pdv::Currency::parse("150.00");
    t.Vencimento = QDate(2031, 3, 15);
    for (long status : {201L, 422L, 500L}) {
        try {
            confere(t, LerRetornoRegistro(corpo, status), status);
        } catch (const BoletoError&) {
        }
    }
    // A look-up answers the title (never a refusal), says the bank does not
    // know it (only a 404), or raises.
    for (long status : {200L, 404L, 503L}) {
        try {
            const std::optional<TKitRetornoWeb> r = LerRetornoConsulta(corpo, status);
            if (!r && status != 404) std::abort();
            if (r) {
                if (r->Recusado()) std::abort();
                confere(t, *r, status);
            }
        } catch (const BoletoError&) {
        }
    }
    // A record read back is written again as the same record.
    try {
        const TKitAnotacaoRegistro a = LerAnotacaoRegistro(corpo);
        const TKitAnotacaoRegistro b = LerAnotacaoRegistro(CorpoAnotacaoRegistro(a));
        if (b.Situacao != a.Situacao || b.Valor.round2().raw() != a.Valor.round2().raw() || b.JSON != a.JSON ||
            b.HTTP_Result != a.HTTP_Result || b.NossoNumero != a.NossoNumero || b.Vencimento != a.Vencimento)
            std::abort();
        if (a.Situacao != TKitSituacaoRegistro::srEnviando && a.JSON.isEmpty()) std::abort();
    } catch (const BoletoError&) {
    }
    return 0;
}
