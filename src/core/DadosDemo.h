#pragma once
// Demonstration data for a first run: one company, this machine's terminal
// row, an administrator, a few products, the usual payment forms and the
// configuration rows with their defaults. Rows are written through the main
// data module's datasets, so they carry the same defaults as rows made by
// the screens. Running it on a database that already has a company changes
// nothing.

#include <QString>

namespace pdv::core {

class TDados;

// The administrator's password is given by the caller (never built in).
// Returns false when the database already had data.
bool criarDadosDemo(TDados& dados, const QString& senhaAdministrador);

}  // namespace pdv::core
