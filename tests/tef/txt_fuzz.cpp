// libFuzzer entry for the standard TEF manager's status and response files:
// any bytes the manager (or a file cut by a power loss) leaves in the
// response folder must either be refused with the TEF file error or read
// into fields whose response conversion neither crashes nor loops; what
// is written back reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/kit/KitStr.h"
#include "tef/adapters/txt/KitTEFTXTGerenciadorPadrao.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace pdv::tef;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TKitTEFTXTArquivo a;
    try {
        a.LerBytes(bytes);
    } catch (const EKitTEFArquivo&) {
        return 0;
    }
    TKitTEFRespTXTGerenciadorPadrao r;
    for (int i = 0; i < a.Campos.Count(); ++i) r.Conteudo().GravaInformacao(a.Campos.Items(i).Nome, a.Campos.Items(i).Valor);
    r.ConteudoToProperty();
    if (r.ImagemComprovante1aVia.size() > 999 || r.Parcelas.Count() > 999) std::abort();
    // Written and read back, then again: the second pass changes nothing
    // (the first may turn a bare CR or an unassigned byte into a blank).
    auto passar = [](const TKitTEFTXTArquivo& x) {
        std::string texto;
        for (const std::string& l : x.Linhas()) texto += pdv::Utf8ToWindows1252(l) + "\r\n";
        TKitTEFTXTArquivo y;
        y.LerBytes(texto);
        return y;
    };
    const TKitTEFTXTArquivo b = passar(a);
    if (passar(b).Linhas() != b.Linhas()) std::abort();
    return 0;
}
