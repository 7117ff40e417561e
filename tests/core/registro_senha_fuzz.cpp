// libFuzzer entry for the stored password record: any text read from
// USUARIOS.SENHA_HASH must end in a record or in "no record", never in a
// crash or a check that takes for ever.
#include <QString>
#include <cstddef>
#include <cstdint>

#include "core/SenhaUsuario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    // The reader caps the iterations; the derivation itself is only run on
    // cheap records so that the fuzzer measures the reader.
    if (const auto r = pdv::core::lerRegistroSenha(texto); r && r->iteracoes <= 5000)
        (void)pdv::core::conferirRegistroSenha(QStringLiteral("SENHA"), texto);
    return 0;
}
