#pragma once
// Checking and storing the passwords of the program's users.
//
// USUARIOS.SENHA_HASH holds a salted, slow hash of the password (PBKDF2 with
// HMAC-SHA-512, RFC 8018), so the table never gives a password back: equal
// passwords get different records, and knowing one's own password tells
// nothing about anyone else's. Rows written before the column existed keep
// the reversible cipher text in SENHA (Crypt.h); the first successful check
// of such a row fills SENHA_HASH.
//
// SENHA keeps the enciphered password only while CONFIG.MANTER_SENHA_CIFRADA
// is 'S' (older programs that know only SENHA still share the database);
// otherwise it holds kSenhaSomenteHash, which no enciphered text can equal.
//
// Record: "pbkdf2-sha512$<iterations>$<salt, Base64>$<derived key, Base64>".

#include <QByteArray>
#include <QString>
#include <optional>

namespace pdv::core {

class TDados;

inline constexpr int kIteracoesSenha = 210000;  // OWASP's figure for PBKDF2-HMAC-SHA512
inline constexpr char kSenhaSomenteHash[] = "PBKDF2";

struct RegistroSenha {
    int iteracoes = 0;
    QByteArray sal;
    QByteArray chave;
};

// Reads a stored record; nullopt for anything malformed, for iteration
// counts outside 1000..10000000 and for salts or keys of odd sizes.
std::optional<RegistroSenha> lerRegistroSenha(const QString& registro);
// A new record with a fresh random salt. Throws std::runtime_error when the
// system's random generator fails.
QString gerarRegistroSenha(const QString& senha, int iteracoes = kIteracoesSenha);
// True when the password matches the record (compared in constant time).
bool conferirRegistroSenha(const QString& senha, const QString& registro);

enum class ResultadoSenha {
    Confere,
    SemSenha,          // typed or stored password empty
    Invalida,          // wrong password
    UsuarioAusente,    // no such user (or not active / not a supervisor when asked)
    Aguarde,           // too many wrong passwords of this user: not checked now
};

inline constexpr char kMsgSemSenha[] = "Usuário sem senha cadastrada.";
// A supervisor's password releases what the cashiers may not do: a short
// PIN falls to a few thousand guesses.
inline constexpr int kMinSenhaSupervisor = 6;
inline constexpr char kMsgSenhaSupervisorCurta[] = "A senha de um supervisor deve ter ao menos 6 caracteres.";
inline constexpr char kMsgAguarde[] =
    "Muitas tentativas com senha errada para este usuário. Aguarde alguns instantes e tente de novo.";

// A 4-digit PIN falls to a few thousand guesses: from the third wrong
// password of a user in a row, each check waits longer (5 s, doubling up to
// 15 min) before it is tried at all. The count and the time of the last
// wrong password are kept on the user's row (server time), so a restart or
// another terminal does not reset them; a right password does.
int esperaAposFalhas(int falhas);

struct ExigenciasUsuario {
    bool ativo = false;       // ATIVO = 'S'
    bool supervisor = false;  // SUPERVISOR = 'S'
};

// Checks what the operator typed (already upper case) against user
// `codigo`: the database answers the record's salt and rounds, the key is
// derived here and the database compares it and counts a wrong one
// (PDV_SAL_SENHA, PDV_CONFERE_SENHA). A row without a record has no login
// until the back office sets a password.
ResultadoSenha conferirSenhaUsuario(TDados& d, int codigo, const QString& digitada, ExigenciasUsuario exige = {});

// Stores a new password for user `codigo` (hash, and SENHA as CONFIG says),
// marking the row enciphered. Throws std::invalid_argument with
// kMsgSemSenha for an empty password and kMsgSenhaSupervisorCurta for a
// supervisor's shorter than kMinSenhaSupervisor.
void definirSenhaUsuario(TDados& d, int codigo, const QString& senha);

// Every row still holding only the reversible cipher (written before the
// hash existed) gets its PBKDF2 record now, and SENHA the marker unless
// CONFIG.MANTER_SENHA_CIFRADA keeps the cipher: the installation key in
// Pdv.ini would otherwise decipher it until that user's next login. Run when
// the program connects, after the structure is brought up to date; rows it
// cannot read (not the cipher) or another terminal is writing are left to
// the login. Returns how many rows it wrote.
int migrarSenhasCifradas(TDados& d);

}  // namespace pdv::core
