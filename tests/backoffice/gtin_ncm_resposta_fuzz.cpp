// Fuzz target: the GTIN catalogue's and the NCM services' answers, as they
// arrive from the network.
#include "backoffice/uConsultaGTIN.h"
#include "backoffice/uConsultaNCM.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string corpo(reinterpret_cast<const char*>(data), size);
    if (const auto d = pdv::backoffice::LerRespostaGTIN(corpo)) {
        if (d->descricao && d->descricao->size() > 100) __builtin_trap();
        if (d->ncm && d->ncm->size() > 10) __builtin_trap();
    }
    try {
        if (pdv::backoffice::LerRespostaPrevisaoNCM(corpo).size() > 10) __builtin_trap();
    } catch (const std::runtime_error&) {
    }
    try {
        pdv::backoffice::TabelaNCMContem(corpo, QStringLiteral("22021000"));
    } catch (const std::runtime_error&) {
    }
    return 0;
}
