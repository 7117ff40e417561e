// libFuzzer entry for what the Scope integration reads from outside: the
// "scope.ini" a technician edits, the menu buffers the library fills, the
// result fields of a transaction and an operator's answer to a field. None
// may crash, read past its buffer or loop; an INI written back reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kit/KitIni.h"
#include "tef/adapters/scope/KitTEFAPIScope.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace pdv::tef;
    if (size < 1) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0: {
        pdv::TKitIniArquivo ini;
        ini.SetTexto(bytes);
        const std::string t1 = ini.Texto();
        for (const std::string& s : ini.Secoes()) ini.EscreverSeAusente(s, "Port", "2046");
        pdv::TKitIniArquivo b;
        b.SetTexto(ini.Texto());
        pdv::TKitIniArquivo c;
        c.SetTexto(b.Texto());
        if (b.Texto() != c.Texto()) std::abort();
        (void)t1;
        break;
    }
    case 1: {
        for (int tipo : {1, 2, 4, 5}) {
            std::vector<std::uint8_t> buf(TamanhoMenuScope(tipo), 0);
            std::memcpy(buf.data(), bytes.data(), std::min(buf.size(), bytes.size()));
            try {
                if (ItensMenuScope(tipo, buf.data(), buf.size()).size() > 300) std::abort();
            } catch (const EKitTEFScopeAPI&) {
            }
        }
        break;
    }
    case 2: {
        TKitTEFRespScope r;
        TKitTEFArquivo a;
        a.CarregarBytes(bytes);
        for (int i = 0; i < a.Count(); ++i) r.Conteudo().GravaInformacao(a.Linha(i).Chave(), a.Linha(i).Informacao().AsString());
        r.ViaClienteReduzida = (size & 1) != 0;
        r.ConteudoToProperty();
        (void)r.ConteudoParaArquivo().Texto();
        break;
    }
    default: {
        TParam_Coleta_Ext p{};
        if (!bytes.empty()) p.FormatoDado = std::uint8_t(bytes[0]);
        if (bytes.size() > 24) {
            p.UsaLimites = 1;
            std::memcpy(&p.Limite, bytes.data() + 1, 24);
        }
        const auto def = DefinicaoCampoScope("T", p, "");
        (void)RespostaCampoScopeValida(def, p, bytes);
        break;
    }
    }
    return 0;
}
