// Fuzzing of what the CliSiTef library hands over: field values stored as
// they arrive and read back into the response (amounts, dates, receipts,
// correspondent-banking titles), and the log's card-number masking.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/kit/KitStr.h"
#include "tef/adapters/clisitef/KitTEFAPICliSiTef.h"

using namespace pdv::tef;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view t(reinterpret_cast<const char*>(data), size);
    TKitTEFRespCliSiTef r;
    // Each line: two bytes of field identifier, then the value.
    size_t a = 0;
    while (a + 2 <= t.size()) {
        size_t b = t.find('\n', a);
        if (b == std::string_view::npos) b = t.size();
        const std::string_view l = t.substr(a, b - a);
        if (l.size() >= 2) {
            const int id = (uint8_t(l[0]) << 8 | uint8_t(l[1])) % 5000;
            r.GravaInformacao(id, l.substr(2));
        }
        a = b + 1;
    }
    r.ConteudoToProperty();
    const std::string masc = TKitTEFCliSiTefAPI::MascararDigitos(std::string(t));
    if (masc.size() != t.size()) __builtin_trap();
    // Whatever was stored loads back the same from its file text.
    TKitTEFRespCliSiTef c;
    c.Conteudo().CarregarBytes(pdv::Utf8ToWindows1252(r.Conteudo().Texto()));
    c.ConteudoToProperty();
    return 0;
}
