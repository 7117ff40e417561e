#pragma once
// Demonstration data for a first run: one company with its general till and
// a checkout till to open, this machine's terminal row and one each for the
// restaurant tables and the delivery (their receipt printer writing to a
// file), a supervisor and a cashier who are also the sellers, product groups
// and units, a few products, the usual payment forms with their shortcut
// letters, PIX by a static QR code with a demonstration key and the
// configuration rows with their defaults (NFC-e in homologation, without a
// certificate or CSC). Rows are written through the main
// data module's datasets, so they carry the same defaults as rows made by
// the screens. Running it on a database that already has a company changes
// nothing.

#include <QString>

namespace pdv::core {

class TDados;

// The users' passwords are given by the caller (never built in): ADMIN, the
// supervisor, and CAIXA, the cashier.
struct SenhasDemo {
    QString administrador, caixa;
};
// A first user's password: the variable's value, or eight letters and
// digits drawn here (`sorteada` then true: the caller shows it once).
QString senhaInicial(const char* variavel, bool& sorteada);
// `arquivoImpressora` is the file the terminals' receipt printer writes to.
// Returns false when the database already had data.
bool criarDadosDemo(TDados& dados, const SenhasDemo& senhas, const QString& arquivoImpressora);

// The rows a shop's own database starts with, when it has no company yet:
// the company (the demonstration's name and address, completed by the shop
// at the back office), its parameters and configuration, the supervisor
// ADMIN with the given password, the final consumer, the general till and
// the plans the company names. False when the database already had a
// company. The users' rights on the screens are the caller's (AjustaPermissoes).
bool criarLoja(TDados& dados, const QString& senhaSupervisor);

// A counter terminal of the shop: its row `nome` (the name the checkout
// looks itself up by), its receipt printer writing to `arquivoImpressora`,
// and the checkout till `conta`; each is made only when missing, in one
// transaction. Says which were made.
struct TerminalLoja {
    bool terminal = false, conta = false;
};
TerminalLoja garantirTerminal(TDados& dados, const QString& nome, const QString& conta, const QString& arquivoImpressora);

// What pdv-demo does for the folder of the checkout program: creates
// "Dados/PDV.FDB" and "Banco.ini" there when they are missing (a new
// database also gets a new cipher key in "Pdv.ini", which then becomes the
// installation's settings in force), brings the
// schema up to date and, on an empty database, writes the demonstration rows
// (the receipt printer writing to "impressora.txt" in that folder) and lets
// the demonstration users work at the checkout. Throws with a Portuguese
// message when the database cannot be made.
struct BancoDemo {
    QString banco, ini, impressora;
    bool gravado = false;  // false: the database already had data
};
BancoDemo prepararBancoDemo(const QString& pasta, const SenhasDemo& senhas);

}  // namespace pdv::core
