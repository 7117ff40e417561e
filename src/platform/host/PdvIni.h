#pragma once
// "Pdv.ini": the terminal's own settings beside the executable (the PIX and
// TEF sections, the installation's cipher key, the look-up services, the
// folders of the vendor libraries). Every section is read through here:
// sections and keys compare without regard to ASCII case, values come
// trimmed (one pair of outer quotes taken off), a missing file reads as an
// empty one.

#include <QString>

#include "platform/kit/KitIni.h"

namespace pdv::host {

class PdvIni {
public:
    // The file beside the executable, or `arquivo` when one is named (tests,
    // a vendor's own settings file).
    explicit PdvIni(const QString& arquivo = {});

    QString valor(const char* secao, const char* chave, const QString& padrao = {}) const;
    bool tem(const char* secao, const char* chave) const;
    // A folder of a key made absolute beside the executable; `padrao` (the
    // executable's folder when empty) when the key is absent.
    QString pasta(const char* secao, const char* chave, const QString& padrao = {}) const;
    const QString& arquivo() const { return arquivo_; }

private:
    QString arquivo_;
    pdv::TKitIniArquivo ini_;
};

}  // namespace pdv::host
