// libFuzzer entry for what the TPag and PayKit integrations read from their
// libraries: TPag's stored-transaction fields and menu lists, PayKit's option
// lists, transaction log (JSON), receipt text and the answers copied back
// into the driver's buffer. None may crash, overrun or loop.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tef/adapters/paykit/KitTEFAPIPayKit.h"
#include "tef/adapters/tpag/KitTEFAPITPag.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace pdv::tef;
    if (size < 1) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 5) {
    case 0: {
        TKitTEFRespTPag r;
        TPagAPI::TListaNomeValor l;
        size_t pos = 0;
        while (pos < bytes.size()) {
            size_t fim = bytes.find('\n', pos);
            if (fim == std::string::npos) fim = bytes.size();
            const std::string linha = bytes.substr(pos, fim - pos);
            const size_t eq = linha.find('=');
            l.emplace_back(linha.substr(0, eq), eq == std::string::npos ? std::string() : linha.substr(eq + 1));
            pos = fim + 1;
        }
        r.SetStrings(l);
        break;
    }
    case 1: {
        // A menu list as the library hands it: texts split at NUL, maybe unterminated.
        std::vector<std::string> textos;
        size_t pos = 0;
        while (pos < bytes.size() && textos.size() < 64) {
            const size_t fim = bytes.find('\0', pos);
            textos.push_back(bytes.substr(pos, fim == std::string::npos ? std::string::npos : fim - pos));
            if (fim == std::string::npos) break;
            pos = fim + 1;
        }
        std::vector<const char*> p;
        for (const auto& t : textos) p.push_back(t.c_str());
        p.push_back(nullptr);
        if (ItensMenuTPag(p.data(), int32_t(bytes.size())).size() > textos.size()) std::abort();
        break;
    }
    case 2: {
        if (OpcoesPayKit(bytes).size() > bytes.size() + 1) std::abort();
        break;
    }
    case 3: {
        TKitTEFRespPayKit r;
        r.Conteudo().GravaInformacao(899, 200, bytes);
        r.Conteudo().GravaInformacao(899, 300, bytes);
        r.ConteudoToProperty();
        (void)MascararLogPayKit(bytes);
        (void)MascararComprovantePayKit(bytes);
        break;
    }
    default: {
        char buf[256 + 8];
        std::memset(buf + 256, 0x5A, 8);
        const int32_t max = bytes.empty() ? 0 : int32_t(std::uint8_t(bytes[0]));
        (void)CopiarRespostaPayKit(buf, bytes, max);
        for (int i = 256; i < 264; ++i)
            if (buf[i] != 0x5A) std::abort();
        (void)AplicarMascaraPayKit(bytes.substr(0, bytes.size() / 2), bytes.substr(bytes.size() / 2));
        break;
    }
    }
    return 0;
}
