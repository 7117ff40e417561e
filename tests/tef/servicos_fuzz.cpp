// libFuzzer entry for the answers of the TEF services: the AutoTEF and
// Aditum JSON (response reading, the copy kept without card data), the
// cloud POS readers and dates, the DirectPin frames and payloads, and the
// Destaxa answers as the client reads them and keeps them. The first byte
// chooses the reader; none may crash, a DirectPin frame that reads frames
// the same payload again, masking a Destaxa message twice changes nothing
// more, and no run of 13 digits or more reaches a card field of what is
// kept or logged.
#include <cstddef>
#include <cstdint>
#include <cctype>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/kit/KitJson.h"
#include "platform/kit/KitStr.h"
#include "tef/adapters/aditum/KitTEFRespAditum.h"
#include "tef/adapters/destaxa/KitTEFDestaxaComum.h"
#include "tef/adapters/destaxa/KitTEFRespDestaxa.h"
#include "tef/adapters/directpin/KitTEFDirectPinAPI.h"
#include "tef/adapters/stone/KitTEFRespStoneAutoTEF.h"
#include "tef/cloud/DTSuperTEF.h"

namespace {

// A run of 13 or more digits: what a card number looks like in a log.
bool TemNumeroDeCartao(const std::string& s)
{
    size_t run = 0;
    for (char c : s) {
        run = c >= '0' && c <= '9' ? run + 1 : 0;
        if (run >= 13) return true;
    }
    return false;
}

bool CampoDeCartao(std::string k)
{
    for (char& c : k) c = char(std::tolower(static_cast<unsigned char>(c)));
    return k == "pan" || k == "cardnumber" || k == "card_number" || k == "maskedprimaryaccountnumber" ||
           k == "primaryaccountnumber";
}

// No card field of the kept AutoTEF/Aditum copy holds a whole number.
void SemCartaoNoJson(const std::string& guardado)
{
    auto j = pdv::LerJson(guardado);
    if (!j) {
        if (TemNumeroDeCartao(guardado)) std::abort();
        return;
    }
    pdv::MascararJson(*j, [](const std::string& k, nlohmann::json& v) {
        if (CampoDeCartao(k) && !v.is_null() && (!v.is_string() || TemNumeroDeCartao(v.get<std::string>()))) std::abort();
        return pdv::AcaoMascara::Manter;
    });
}

// No card number of a Destaxa message as logged holds a whole number, read
// line by line as the client's reader reads it (every CR dropped, the key
// trimmed and compared without case) and through the reader itself.
void SemCartaoNaMensagem(const std::string& m)
{
    size_t i = 0;
    while (i < m.size()) {
        size_t fim = m.find('\n', i);
        if (fim == std::string::npos) fim = m.size();
        const std::string linha = pdv::ReplaceAll(m.substr(i, fim - i), "\r", "");
        i = fim + 1;
        const std::string chave = pdv::LowerCase(pdv::Trim(linha.substr(0, linha.find('='))));
        if (chave == "transacao_cartao_numero" && TemNumeroDeCartao(linha)) std::abort();
    }
    pdv::tef::TKitTEFDestaxaTransacaoResposta lida;
    lida.SetAsString(m);
    if (TemNumeroDeCartao(lida.Texto("transacao_cartao_numero"))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace pdv::tef;
    if (size == 0) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 7) {
    case 0: {
        TKitTEFRespStoneAutoTEF r;
        const std::string guardado = JsonSemDadosCartao(bytes);
        SemCartaoNoJson(guardado);
        r.Conteudo().GravaInformacao(899, 200, guardado);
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
            // A page of payments holds no more payments than its list.
            if (const auto l = cloud::LerPaginaPagamentos(j); l && l->Data.size() != j["data"].size()) std::abort();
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
        SemCartaoNaMensagem(m);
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
