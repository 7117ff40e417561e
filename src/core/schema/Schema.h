#pragma once
// The shop's database schema as data: tables, their columns, keys and
// indexes, each stamped with the schema version it appeared in. aplicar()
// brings a new or an existing database up to the program's version: it
// creates missing tables, adds missing columns and indexes, and never drops
// or changes what is there, so no row is lost (an index listed as dropped
// is the one thing removed: no row is in it). A database already stamped
// with a newer version (upgraded by a newer terminal) is refused.
//
// Adding tables for a subsystem: write a file Tabelas<Subsystem>.cpp here
// with a function returning its std::vector<Table> and add that function to
// the list in Schema.cpp. A file may also list a table of another file with
// only the columns it adds to it; they are merged into that table. A column
// added to an existing table carries .since = <new version>; bump nothing
// else.
//
//   {.name = "PRODUTO", .columns = {
//       {.name = "CODIGO", .type = Integer, .notNull = true},
//       {.name = "PR_VENDA", .type = Numeric(18, 4)},
//       {.name = "PESO", .type = Numeric(18, 4), .since = 2}},
//    .primaryKey = {"CODIGO"}}
//
// Every table whose primary key is one integer column gets a descending
// index on it: Firebird reads MAX() of a column from a descending index in
// one step, which keeps max+1 key numbering fast on large tables.
//
// A table whose rows several terminals insert at once may draw its key from
// a sequence (NEXT VALUE FOR in the INSERT) instead: list it in
// .sequences. The sequence is created with the schema, never by a screen at
// run time (DDL from several connections at once races on the system
// tables), and every aplicar() keeps it at or above the table's highest key,
// so keys written before it existed are never handed out again.
//
// A Varchar column declared wider than the database's is widened; nothing
// is ever narrowed.

#include <QString>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pdv::db {
class Connection;
}

namespace pdv::core::schema {

enum class Kind { Integer, BigInt, SmallInt, Varchar, Char, Numeric, Double, Date, Time, Timestamp, BlobText, BlobBinary };

struct Type {
    Kind kind = Kind::Integer;
    int length = 0;  // Varchar/Char length, Numeric precision
    int scale = 0;   // Numeric scale
    std::string sql() const;
};

inline constexpr Type Integer{Kind::Integer};
inline constexpr Type BigInt{Kind::BigInt};
inline constexpr Type SmallInt{Kind::SmallInt};
inline constexpr Type Double{Kind::Double};
inline constexpr Type Date{Kind::Date};
inline constexpr Type Time{Kind::Time};
inline constexpr Type Timestamp{Kind::Timestamp};
inline constexpr Type BlobText{Kind::BlobText};
inline constexpr Type BlobBinary{Kind::BlobBinary};
constexpr Type Varchar(int n) { return {Kind::Varchar, n, 0}; }
constexpr Type Char(int n) { return {Kind::Char, n, 0}; }
constexpr Type Numeric(int precision, int scale) { return {Kind::Numeric, precision, scale}; }
// 'S'/'N' flag column. VARCHAR rather than CHAR: through a UTF8
// connection the driver returns CHAR(n) padded to 4n characters.
constexpr Type Flag() { return {Kind::Varchar, 1, 0}; }

struct Column {
    const char* name = "";
    Type type;
    bool notNull = false;
    const char* defaultSql = nullptr;  // e.g. "'N'", "0", "CURRENT_TIMESTAMP"
    int since = 1;
};

struct Index {
    const char* name = "";
    std::vector<const char*> columns;
    bool descending = false;
    bool unique = false;
    int since = 1;
    // An index on an expression of the row instead of columns
    // (CREATE INDEX ... COMPUTED BY): a query uses it when it filters on
    // the same expression, written the same way.
    const char* computedBy = nullptr;
    // Version from which the index is no longer wanted (one that duplicates
    // another's leading column, or a table's descending key index, named
    // DX_<table>, once its keys come from a sequence only): dropped from a
    // database that has it, never created. Every index costs a page write
    // per inserted row at commit.
    int droppedIn = 0;
};

// Sequence the table's one-column integer key is drawn from; with
// key = false a counter of its own that is never moved to the table's keys.
struct Sequence {
    const char* name = "";
    int since = 1;
    bool key = true;
};

// Trigger kept by the schema: `definition` is what follows
// "CREATE TRIGGER <name> FOR <table> ACTIVE" (e.g. "BEFORE UPDATE POSITION 0
// AS BEGIN ... END"). Made after the table's columns and sequences and the
// procedures are committed. An existing one is left as it is, unless the
// database's version is below `since`: a new definition of a trigger
// carries a new version, and the upgrade to it makes the trigger again
// (CREATE OR ALTER) in every database of an older one.
struct Trigger {
    const char* name = "";
    const char* definition = "";
    int since = 1;
};

// Stored procedure kept by the schema: `definition` is what follows
// "CREATE PROCEDURE <name>" (parameters, RETURNS, AS BEGIN ... END). Made
// after the tables are committed and before the triggers (which may call
// it), in a database that has `table`, the one it works on; an existing one
// is left as it is. The rights it is granted on the tables and who may
// execute it are in Privilegios.cpp.
struct Procedure {
    const char* name = "";
    const char* definition = "";
    const char* table = "";
    int since = 1;
};

struct Table {
    const char* name = "";
    std::vector<Column> columns;
    std::vector<const char*> primaryKey;
    std::vector<Index> indexes;
    int since = 1;
    std::vector<Sequence> sequences;
    std::vector<Trigger> triggers;
    // A table of running totals kept by triggers of another table: the
    // statements that count them from that table's rows, run in every
    // database whose version is below the table's `since` (a new one too,
    // where there is nothing to count), after the triggers are made, in one
    // snapshot transaction. Writes of transactions already running when the
    // triggers came in are waited for first (they fired no trigger); writes
    // after its snapshot fire the triggers and add to what it counted.
    std::vector<const char*> fill;
};

// Every table of the program.
const std::vector<Table>& tables();
// Every stored procedure of the program (Privilegios.cpp).
const std::vector<Procedure>& procedures();
// The highest version any table, column, index or procedure carries.
int programVersion();
int programVersion(std::span<const Table> tables);
const Table* findTable(std::string_view name);
bool hasColumn(std::string_view table, std::string_view column);

// The version stamped in the database (0: never stamped).
int databaseVersion(pdv::db::Connection& db);
// Brings the database to the given tables (the definitions in one
// transaction, then the version stamp). Throws
// std::runtime_error with a Portuguese message when the database belongs to
// a newer version of the program, or when it is older and this login may
// not change its structure (a terminal's own login: the administrator
// brings it up to date).
//
// The roles are part of the schema (Privilegios.cpp): kPapelRetaguarda,
// the back office's, may read and write the rows of every table and use
// the sequences; kPapelTerminal, the checkouts', the same except for the
// settings tables (users, company, configuration, terminals, bank
// settings), which it may only read, with an update of the few columns a
// terminal keeps up itself; the passwords and the login-failure counters of
// USUARIOS it changes through the stored procedures of procedures() only.
// Neither may change the structure or the users. Every change of the
// structure grants them again, taking back what a role no longer has.
//
// On an embedded database that `db` is this process's only connection to,
// the step runs on a copy of the file, put in its place once the whole
// step has committed (CopiaDoBanco.h): `db` is closed for it and opened
// again. A step that fails, or is stopped, leaves the file as it was.
void aplicar(pdv::db::Connection& db);
void aplicar(pdv::db::Connection& db, std::span<const Table> tables);
// As aplicar() without changing the structure (the version stamp and the
// sequences past the keys only): false when a change of the structure is
// left to aplicar().
bool estruturaEmDia(pdv::db::Connection& db);
bool estruturaEmDia(pdv::db::Connection& db, std::span<const Table> tables);
// Same as aplicar(). An unqualified call with a std::vector argument also
// finds std::apply by argument-dependent lookup and fails to compile, hence
// the Portuguese name.
inline void apply(pdv::db::Connection& db) { aplicar(db); }
inline void apply(pdv::db::Connection& db, std::span<const Table> tables) { aplicar(db, tables); }

inline constexpr const char* kPapelTerminal = "PDV_TERMINAL";
inline constexpr const char* kPapelRetaguarda = "PDV_RETAGUARDA";
// The checkouts' role with the product register beside (its rows may be
// added and changed): given by the administrator to the logins of the
// terminals a shop chooses (liberarCadastro), taken by such a terminal when
// it connects (papelDoTerminal).
inline constexpr const char* kPapelCadastro = "PDV_CADASTRO";
// The users' rows without their password columns (SENHA, SENHA_HASH): what
// the checkouts' role reads of USUARIOS. aplicar() keeps it to the table's
// columns.
inline constexpr const char* kVistaUsuarios = "VW_USUARIOS";
// The views of the tables a checkout reads without some of their columns:
// the users' (kVistaUsuarios), the configuration's without the app
// server's password (VW_CONFIG) and the bank slips' settings without the
// web service's client secret (VW_BOLETO_PARAMETROS). The checkouts' role
// reads these tables through their views only; aplicar() keeps each view
// to its table's columns less the hidden ones.
struct VistaSemSegredo {
    const char* tabela;
    const char* vista;
    std::vector<const char*> ocultas;
};
const std::vector<VistaSemSegredo>& vistasSemSegredo();
inline constexpr const char* kVistaConfig = "VW_CONFIG";
inline constexpr const char* kVistaBoleto = "VW_BOLETO_PARAMETROS";
// What `tabela` is read from by this connection: its view without the
// secrets under the checkouts' role (vistasSemSegredo), the table itself
// otherwise.
QString tabelaDeLeitura(pdv::db::Connection& db, const char* tabela);

// On a server, as its administrator: ties the terminals' login `usuario`
// to the terminal row `terminal` (VENDAS_TERMINAIS.NOME, the computer's
// name; made when missing) and to no other row. A login tied to a row
// writes under the checkouts' role only its own terminal's rows: its
// settings row, the PIX charges it asked, the sales it is closing. A
// login tied to no row (one login shared by every terminal) writes them
// as before.
void vincularLoginTerminal(pdv::db::Connection& admin, const QString& usuario, const QString& terminal);
// The connection works under a checkouts' role (kPapelTerminal or
// kPapelCadastro).
bool papelTerminal(pdv::db::Connection& db);
// The connection works under the checkouts' role without the register's
// rights: the product register is only read there.
bool cadastroSomenteLeitura(pdv::db::Connection& db);
// The role a terminal's login is to connect with: kPapelCadastro when the
// administrator gave it that role, kPapelTerminal otherwise (asked through
// a connection under the checkouts' role).
QString papelDoTerminal(pdv::db::Connection& db);

// A table keyed by its sequence GEN_<table>_ID (one integer key column) is
// keyed by the inserting statement: a BEFORE INSERT trigger TK_<table> sets
// the key from the sequence when the statement gives none (null or 0), and
// always under the checkouts' role, which may not use the sequence itself.
// The key it set is left in the transaction's context variable
// chaveNoContexto(table) (RDB$GET_CONTEXT('USER_TRANSACTION', ...)).
// Empty for a table not keyed so.
QString sequenciaDaChave(const Table& t);
QString gatilhoDaChave(const Table& t);
QString chaveNoContexto(const QString& tabela);

// On a server, as its administrator: creates the terminals' login `usuario`
// (or sets its password) in the server's users and gives it the role
// kPapelTerminal of this database. Refuses, with a Portuguese
// std::invalid_argument, the administrator's name, a name that is not a
// plain identifier and a well-known password.
void prepararUsuarioTerminal(pdv::db::Connection& admin, const QString& usuario, const QString& senha);
// The same for the back office's login, with the role kPapelRetaguarda.
void prepararUsuarioRetaguarda(pdv::db::Connection& admin, const QString& usuario, const QString& senha);
// On a server, as its administrator: gives the terminals' login `usuario`
// the role kPapelCadastro (liberar) or takes it back. Refuses, with a
// Portuguese std::invalid_argument, a name that is not a plain identifier.
void liberarCadastro(pdv::db::Connection& admin, const QString& usuario, bool liberar = true);

// The role a login asks for in "Banco.ini" (key PAPEL): "RETAGUARDA" (or
// the role's own name) is the back office's, anything else the
// terminals'. The server gives a login only the roles granted to it.
QString papelPedido(const QString& papel);

// A name of the definitions as the database keeps it: upper case.
QString ident(const char* s);

// Tables of each subsystem (one file each in this folder). A file writes its
// tables inside a namespace named after it (tabelas_caixa for
// TabelasCaixa.cpp), beside its version constants and column builders
// (kVersao, key, text, ...), and the functions below call them there: files
// compiled in one unit keep their own names apart.
std::vector<Table> tabelasCore();
std::vector<Table> tabelasAcesso();  // permissions and the data module's helpers
std::vector<Table> tabelasVenda();   // sale screen, till and stock
std::vector<Table> tabelasNFCe();    // fiscal record of a sale, IBPT, tax columns
std::vector<Table> tabelasFechamento();  // closing of a sale
std::vector<Table> tabelasEstoque();     // document details the stock module moves in bulk
std::vector<Table> tabelasNumeracao();   // keys drawn from sequences
std::vector<Table> tabelasServicos();    // message queue, stored answers, price history
std::vector<Table> tabelasCaixa();       // till summary, cash in/out, receipts
std::vector<Procedure> procedimentosCaixa();  // the till period totals' sum
std::vector<Procedure> procedimentosReceber();  // the receivables list totals' compaction
std::vector<Table> tabelasBalanca();     // the terminal's scale
std::vector<Table> tabelasPix();         // PIX charges received, the company's PIX settings
std::vector<Table> tabelasSat();         // SAT / MF-e device and CF-e settings
std::vector<Table> tabelasCadastros();   // back-office registers
std::vector<Table> tabelasVendaDialogos(); // the sale screen's dialogs
std::vector<Table> tabelasPedidos();       // imported documents, order entry, history reports
std::vector<Table> tabelasSuperTEF();      // cloud POS settings of the company
std::vector<Table> tabelasRestaurante();   // tables, comandas, couriers
std::vector<Table> tabelasPesquisaProduto(); // change stamp of the product search index
std::vector<Table> tabelasItemVenda();       // indexes an item at the till no longer writes
std::vector<Table> tabelasManutencao();      // names the maintenance fills, the terminal's stamp
std::vector<Table> tabelasPapeis();          // what the checkouts' role may not change of a finished sale

}  // namespace pdv::core::schema
