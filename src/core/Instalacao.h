#pragma once
// Settings of the installation that must be the same on every terminal of a
// shop and are not stored in the database: the Firebird server's
// administrator password used when "Banco.ini" gives none, and the key and
// start value of the password cipher (values already stored by other
// terminals only decipher with the key that enciphered them).
//
// They live in "Pdv.ini" beside the executable, section [Seguranca]:
//   SenhaPadraoBanco = ...
//   ChaveCifra       = 48 upper-case letters and digits
//   ByteInicialCifra = 0..255
// The file is installed with the program; its values are never logged or
// shown.

#include <QString>

namespace pdv::core {

struct Instalacao {
    QString senhaPadraoBanco;
    QString chaveCifra;
    int byteInicialCifra = -1;
};

// Reads the file (empty path: "Pdv.ini" beside the executable). Missing file
// or keys leave the fields empty / -1.
Instalacao lerInstalacao(const QString& path = {});
// The settings in force: read once from beside the executable unless a test
// or the start-up installed others.
const Instalacao& instalacao();
void definirInstalacao(const Instalacao& settings);

}  // namespace pdv::core
