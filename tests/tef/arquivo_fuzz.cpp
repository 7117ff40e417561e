// libFuzzer entry for the TEF response file: any bytes a file in the working
// folder may hold (a TEF manager's answer, a file cut by a power loss) must
// load into lines whose values read as text, numbers, money and dates
// without a crash; money read back from its own written form is unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tef/api/KitTEFComum.h"

namespace {
class RespostaInterna : public pdv::tef::TKitTEFResp {
public:
    void ConteudoToProperty() override
    {
        for (int i = 0; i < Conteudo().Count(); ++i) ProcessarTipoInterno(Conteudo().Linha(i));
        SetPAN(Rede);
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    RespostaInterna r;
    r.Conteudo().CarregarBytes(bytes);
    r.ConteudoToProperty();
    pdv::tef::TKitTEFArquivo& c = r.Conteudo();
    for (int i = 0; i < c.Count(); ++i) {
        pdv::tef::TKitTEFLinha& l = c.Linha(i);
        const pdv::tef::TKitInformacao v = l.Informacao();
        (void)l.Chave();
        (void)v.AsInteger();
        (void)v.AsInt64();
        (void)v.AsDate();
        (void)v.AsTime();
        (void)v.AsTimeStamp();
        (void)v.AsTimeStampSQL();
        (void)v.AsBinary();
        const pdv::Currency dinheiro = v.AsFloat();
        pdv::tef::TKitInformacao w;
        w.SetAsFloat(dinheiro);
        if (w.AsFloat() != dinheiro) std::abort();
    }
    // What was loaded writes back as lines of one key each.
    pdv::tef::TKitTEFArquivo outra;
    outra.CarregarBytes(c.Texto());
    if (outra.Count() > c.Count()) std::abort();
    (void)r.ConteudoParaArquivo();
    return 0;
}
