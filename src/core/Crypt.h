#pragma once
// Reversible cipher of the passwords and credentials the program stores.
// "C" enciphers, "D" deciphers (exact, upper case); any other action and an
// empty source give an empty text.
//
// Enciphered text: upper-case hex pairs; the first pair is the start value,
// each further pair one character, so n characters give 2 + 2n digits. Each
// character is added to the running value modulo 255 and XORed with the next
// character of the 48-character key (positions wrap after 48). The running
// value is always the last pair written, which is what deciphering undoes.
// Codes 1..255 come back unchanged; code 0 comes back as 255.

#include <QString>

namespace pdv::core {

struct ChaveCifra {
    QString chave;      // 48 characters
    int byteInicial = 0;
};

// Throws std::invalid_argument for a text that is not hex pairs when
// deciphering, and for a key that is not 48 characters.
QString Crypt(const QString& Action, const QString& Src, const ChaveCifra& key);
// With the installation's key (Instalacao.h); throws std::runtime_error when
// the installation has none.
QString Crypt(const QString& Action, const QString& Src);

}  // namespace pdv::core
