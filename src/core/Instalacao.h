#pragma once
// Settings of the installation that must be the same on every terminal of a
// shop and are not stored in the database: the password of the terminals'
// own login on the Firebird server used when "Banco.ini" gives none (never
// the administrator's, see LoginBanco.h), and the key and
// start value of the password cipher (values already stored by other
// terminals only decipher with the key that enciphered them).
//
// They live in "Pdv.ini" beside the executable, section [Seguranca]:
//   SenhaPadraoBanco = ...
//   ChaveCifra       = 48 upper-case letters and digits
//   ByteInicialCifra = 0..255
// The file is installed with the program without a key: a new installation
// writes its own (garantirChaveCifra), and a terminal that joins an existing
// database carries the key that database was made with, copied from a
// terminal that already uses it. Its values are never logged or shown.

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

// Section [Servicos] of the same file: the outside services the core
// reaches. A missing key keeps the default.
//   HostConsultaCNPJ = host (and port) of the public CNPJ registry service
//                      answering GET /api/cnpj/v1/<14 digits> over https
//   SufixoContatoZap = the messaging service's suffix of an individual chat
//   ProgramaPesquisa = the companion search program, relative to the
//                      executable's folder
//   HostConsultaCep  = host (and port) of the postal-code (CEP) service
//                      answering GET /ws/<8 digits>/json/ over https
//   ChaveConsultaCep = the installation's access key of that service, when
//                      it asks for one (empty: none is sent)
struct Servicos {
    QString hostConsultaCNPJ = QStringLiteral("brasilapi.com.br");
    QString hostConsultaCep = QStringLiteral("viacep.com.br");
    QString chaveConsultaCep;
    QString sufixoContatoZap = QStringLiteral("@c.us");
    QString programaPesquisa = QStringLiteral("Pesquisa/pesquisa");
};
Servicos lerServicos(const QString& path = {});
const Servicos& servicos();
void definirServicos(const Servicos& settings);

// Key of 48 upper-case letters and digits and a start value 0..255.
bool chaveCifraValida(const Instalacao& s);
// A new key and start value from the system's random generator (OpenSSL);
// throws std::runtime_error when it fails.
void gerarChaveCifra(Instalacao& s);
// Writes ChaveCifra and ByteInicialCifra of `s` into the [Seguranca]
// section of the file (created when missing), keeping every other line; the
// file is replaced at once and left readable by its owner only. Throws
// std::runtime_error with a Portuguese message when it cannot be written.
void gravarChaveCifra(const QString& path, const Instalacao& s);
// For a new installation: reads the file and, when it has no valid key,
// generates one and writes it. Returns the settings in the file.
Instalacao garantirChaveCifra(const QString& path);

}  // namespace pdv::core
