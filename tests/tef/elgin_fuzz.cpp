// Fuzzing of the Elgin TEF library's answers: any text read as the final
// JSON answer of a transaction, and the helpers that read its members.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tef/adapters/elgin/KitTEFElgin.h"

using namespace pdv::tef;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string t(reinterpret_cast<const char*>(data), size);
    TKitTEFRespElgin r;
    r.Conteudo().GravaInformacao(TKitTEFRespElgin::kLinhaResposta, 0, t);
    r.ConteudoToProperty();
    TKitTEFElginUtils::getRetorno(t);
    TKitTEFElginUtils::getComprovante(t, "loja");
    TKitTEFElginUtils::incrementarSequencial(t);
    TKitTEFElginUtils::FormataComprovante(t);
    TKitTEFElginUtils::FormatCNPJ(t);
    TKitTEFElginUtils::ExtractTextBetween(t, "{", "}");
    return 0;
}
