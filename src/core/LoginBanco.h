#pragma once
// The login a terminal uses on the shop's Firebird server. Anyone on the
// shop's network who reaches port 3050 can try the administrator's name and
// the passwords every Firebird installation starts with; the database keeps
// the certificate password, the CSC and the bank's client secret in plain
// columns that other terminals read. So a terminal logs in as a database
// user of its own (created with the schema, with the rights of the role
// PDV_TERMINAL only) and never as the administrator or with a well-known
// password. The embedded engine (no server address) checks no password and
// is not concerned.

#include "platform/db/Database.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace pdv::core {

// The administrator's name on every Firebird server.
bool usuarioAdministrador(const QString& usuario);
// The passwords of a fresh Firebird installation and the guesses that come
// right after them.
bool senhaConhecida(const QString& usuario, const QString& senha);
// The list itself (src/core/SenhasConhecidas.inc, which the installation
// script reads too).
QStringList senhasConhecidas();

// Why the server must not be prepared while its administrator answers to
// one of the well-known passwords (tried on the database of params), or
// nothing.
std::optional<QString> RecusaAdministradorConhecido(const pdv::db::ConnectionParams& params);

// Why this terminal must not log in with these parameters (a server login
// as the administrator or with a well-known password), or nothing.
std::optional<QString> RecusaLoginServidor(const pdv::db::ConnectionParams& p);

}  // namespace pdv::core
