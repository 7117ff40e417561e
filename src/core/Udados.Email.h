#pragma once
// The company's outgoing e-mail account, read from its parameters row
// (VENDAS_PARAMETROS: EMAILUSER, EMAILSENHA enciphered, EMAILHOST,
// EMAILPORTA, EMAILSSL, EMAILTLS). The main data module's `Email`: the
// start-up fills it and every sender refreshes it just before it configures
// its mail component. The password stays in memory only: it is never
// written to a log, a message or the screen.
#include <QString>

namespace pdv::core {

class TDados;

struct TEmail {
    QString usuario;
    QString Senha;     // deciphered
    QString servidor;
    QString porta;     // the text stored (e.g. "587"), not converted
    bool SSL = false;
    bool TLS = false;

    // Fills the record from the current company's parameters row of the
    // data module. A flag the row turns on stays on for the rest of the run;
    // a company without a row leaves empty texts. Errors (the row cannot be
    // read, the password does not decipher) reach the caller.
    void GetEmail(TDados& dados);
};

// Who the company's messages come from: its address (EMPRESA.EMAIL) and the
// name shown beside it (trade name, else legal name), both trimmed. An
// empty address means the company has none and sends nothing.
struct TRemetenteEmpresa {
    QString email;
    QString nome;
};
TRemetenteEmpresa RemetenteEmpresa(TDados& dados);

}  // namespace pdv::core
