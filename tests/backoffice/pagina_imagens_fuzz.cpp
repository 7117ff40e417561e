// Fuzz target: a web image search page, read for its pictures' addresses.
#include "backoffice/DTImagem.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray pagina(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& e : pdv::backoffice::EnderecosImagens(pagina)) {
        const QString n = pdv::backoffice::NomeArquivoSeguro(e);
        if (n.contains(QLatin1Char('/')) || n.contains(QLatin1Char('.'))) __builtin_trap();
    }
    return 0;
}
