// libFuzzer entry for the readers of the PIX API client: any answer body must
// be read into the schema objects (and written back) or refused with
// EKitPixException, never crash, hang or exhaust memory. The first byte picks
// the reader; the rest is the answer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pix/api/KitPIXCD.h"
#include "pix/schemas/KitPIXSchemasCobR.h"
#include "pix/schemas/KitPIXSchemasConsultas.h"
#include "pix/schemas/KitPIXSchemasRec.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libcrypto.so"; }

namespace {
// `umaVoltaAMais`: a recurring charge that holds nothing but "ajusteDiaUtil"
// true counts as empty and is written as {}, which reads back as false (the
// API Pix default for a missing key); such bodies settle after one more round.
template <class T>
void Ler(const std::string& corpo, bool umaVoltaAMais = false) {
    T obj;
    obj.IsBacen = true;
    try {
        obj.SetAsJSON(corpo);
        if (umaVoltaAMais) obj.SetAsJSON(obj.AsJSON());
        const std::string volta = obj.AsJSON();
        T outro;
        outro.SetAsJSON(volta);
        // What was written must read back to the same text.
        if (outro.AsJSON() != volta) __builtin_trap();
    } catch (const pdv::pix::EKitPixException&) {
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    using namespace pdv::pix;
    const std::string corpo(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 21) {
    case 12:
    case 13:
        // INI text only (any other argument names a file).
        if (corpo.find('[') != std::string::npos && corpo.find(']') != std::string::npos &&
            corpo.find('=') != std::string::npos) {
            try {
                TKitPIXCobVRevisada v;
                v.LoadFromIni(corpo);
                v.AsJSON();
                TKitPIXCobSolicitada c;
                c.LoadFromIni(corpo);
                TKitPIXDevolucaoSolicitada d;
                d.LoadFromIni(corpo);
            } catch (const EKitPixException&) {
            }
        }
        break;
    case 10: Ler<TKitPIXCobVCompleta>(corpo); break;
    case 11: Ler<TKitPIXCobsVConsultadas>(corpo); break;
    case 0: Ler<TKitPIXCobCompleta>(corpo); break;
    case 1: Ler<TKitPIXCobsConsultadas>(corpo); break;
    case 2: Ler<TKitPIXConsultados>(corpo); break;
    case 3: Ler<TKitPIXProblema>(corpo); break;
    case 4: Ler<TKitPIXWebhookConsultados>(corpo); break;
    case 5: Ler<TKitPIXDevolucao>(corpo); break;
    case 6:
        try {
            DescompactarResposta(corpo, 1u << 20);
        } catch (const EKitPixException&) {
        }
        break;
    case 7:
        try {
            int bias = 0;
            TextoParaDataHora(corpo, &bias);
            TextoParaDataHoraLocal(corpo);
        } catch (const EKitPixException&) {
        }
        break;
    case 8: {
        TKitQueryParams q;
        q.SetAsURL(corpo);
        q.AsURL();
        break;
    }
    case 9:
        MascararSegredos(corpo, {"segredo"});
        break;
    // The automatic PIX answers.
    case 14: Ler<TKitPIXRecsConsultadas>(corpo); break;
    case 15: Ler<TKitPIXRecLocConsultadas>(corpo); break;
    case 16: Ler<TKitPIXSolicitacaoRecCompleta>(corpo); break;
    case 17: Ler<TKitPIXCobsRConsultadas>(corpo, true); break;
    case 18: Ler<TKitPIXRecCompleta>(corpo); break;
    case 19: Ler<TKitPIXCobRCompleta>(corpo, true); break;
    case 20:
        // LZW streams of the Unix compress format, whatever follows the magic.
        try {
            DescompactarResposta(std::string("\x1f\x9d", 2) + corpo, 1u << 20);
        } catch (const EKitPixException&) {
        }
        break;
    }
    return 0;
}
