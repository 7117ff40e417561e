// libFuzzer entry for the answers of the TEF services: the AutoTEF and
// Aditum JSON (response reading, the copy kept without card data), the
// cloud POS readers and dates, the DirectPin frames and payloads, and the
// Destaxa answers as the client reads them and keeps them. The first byte
// chooses the reader; none may crash, a DirectPin frame that reads frames
// the same payload again, and masking a Destaxa message twice changes
// nothing more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/kit/KitJson.h"
#include "tef/adapters/aditum/KitTEFRespAditum.h"
#include "tef/adapters/destaxa/KitTEFDestaxaComum.h"
#include "tef/adapters/destaxa/KitTEFRespDestaxa.h"
#include "tef/adapters/directpin/KitTEFDirectPinAPI.h"
#include "tef/adapters/stone/KitTEFRespStoneAutoTEF.h"
#include "tef/cloud/DTSuperTEF.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace pdv::tef;
    if (size == 0) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 7) {
    case 0: {
        TKitTEFRespStoneAutoTEF r;
        r.Conteudo().GravaInformacao(899, 200, JsonSemDadosCartao(bytes));
        r.ConteudoToProperty();
        if (r.ImagemComprovante1aVia.size() > bytes.size() + 1) std::abort();
        break;
    }
    case 1: {
        // As the client reads an answer: through the one depth-limited reader.
        const auto j = pdv::LerJson(bytes).value_or(nlohmann::json());
        if (j.is_object()) {
            cloud::LerCliente(j);
            cloud::LerPOS(j);
            cloud::LerPagamento(j);
        }
        cloud::DataHoraServico(bytes);
        break;
    }
    case 2: {
        TDPSerialMessage m;
        try {
            m.SetMessage(bytes);
        } catch (const std::exception&) {
            break;
        }
        TDPSerialMessage n;
        n.SetPayLoad(m.PayLoad());
        TDPSerialMessage o;
        o.SetMessage(n.message());
        if (o.PayLoad() != m.PayLoad()) std::abort();
        FrameCompleto(bytes);
        break;
    }
    case 4: {
        // A Destaxa answer or collect step: what is read can be written
        // and read again (a receipt over several lines may swallow key
        // lines, so the text itself need not come back the same).
        TKitTEFDestaxaAutomacaoColeta c;
        c.SetAsString(bytes);
        TKitTEFDestaxaAutomacaoColeta d;
        try {
            d.SetAsString(c.AsString());
            d.AsString();
        } catch (const EKitTEFDestaxaErro&) {
            std::abort();
        }
        break;
    }
    case 5: {
        TKitTEFRespAditum r;
        r.Conteudo().GravaInformacao(899, 100, (data[0] & 8) ? "CRT" : "ADM");
        r.Conteudo().GravaInformacao(899, 200, JsonSemDadosCartao(bytes));
        r.ConteudoToProperty();
        TKitTEFRespAditum c;
        c.Assign(r);
        break;
    }
    case 6: {
        // A Destaxa answer as the client receives it (then kept on one line
        // with the card data masked, and read back).
        const std::string m = MensagemDestaxaSemDadosCartao(bytes, data[0] & 8);
        if (MensagemDestaxaSemDadosCartao(m, data[0] & 8) != m) std::abort();
        TKitTEFDestaxaTransacaoResposta a;
        a.SetAsString(m);
        TKitInformacao linha;
        linha.SetAsBinary(MensagemDestaxaSemDadosCartao(a.AsString()));
        TKitTEFRespDestaxa r;
        r.Conteudo().GravaInformacao(899, 200, linha.AsString());
        r.ConteudoToProperty();
        if (r.Parcelas.Count() > 1000 + int(bytes.size())) std::abort();
        break;
    }
    default: {
        TKitTEFRespDirectPin r;
        r.Conteudo().GravaInformacao(899, 200, bytes);
        r.ConteudoToProperty();
        TDPPayloadRequestTransaction q;
        try {
            q.SetAsJSON(bytes);
        } catch (const std::exception&) {
        }
        break;
    }
    }
    return 0;
}
