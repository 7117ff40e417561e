// Who may do what with the rows: the roles of the checkouts and of the back
// office, and the stored procedures through which a checkout changes the
// password columns and the login-failure counters of USUARIOS (and the one
// the till period totals' triggers add through, TabelasCaixa.cpp).
//
// A checkout's database login sits in a "Banco.ini" on the till's own
// computer. Whoever gets at it must not be able to make a cashier a
// supervisor, point the bank remittance at another folder or choose the
// terminal's libraries and log files: those rows are settings, which only
// the back office's login writes. The checkout keeps writing what a sale,
// the till, the orders, the tables, the receivables receipt and the fiscal
// records write.
#include "core/schema/Privilegios.h"

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QSet>
#include <QStringList>
#include <algorithm>

namespace pdv::core::schema {

namespace {

constexpr int kVersao = 24;

// Settings tables: the checkouts read them; of each only the columns listed
// are kept up by the checkout itself (the terminal's address, the stamp of
// the program version it runs, the switch that gives its first fiscal
// number once, a screen's group).
struct Configuracao {
    const char* tabela;
    std::vector<const char*> atualiza;
};

const std::vector<Configuracao>& configuracoes()
{
    static const std::vector<Configuracao> lista = {
        {"USUARIOS", {}},
        {"EMPRESA", {}},
        {"CONFIG", {}},
        {"VENDAS_PARAMETROS", {}},
        {"VENDAS_TERMINAIS", {"USAR_NUMERO_INICIAL", "IP", "DATA_VERSAO"}},
        {"CBR_CONFIG", {}},
        {"BOLETO_PARAMETROS", {}},
        // Who may see and change each screen; the group a screen's rights
        // are read by is recorded by the checkout when it opens.
        {"PEMISSOES", {}},
        {"TELAS", {"GRUPO"}},
    };
    return lista;
}

// Each procedure with the table it reads, the columns of it it updates and
// whether it inserts rows there: granted to the procedure itself, so that it
// works for whoever may execute it, a trigger's call included.
struct DireitoProcedimento {
    const char* procedimento;
    const char* tabela;
    const char* colunas;
    bool insere = false;
};
constexpr DireitoProcedimento kDireitos[] = {
    {"PDV_CIFRA_SENHA", "USUARIOS", "SENHA, ECAIXA"},
    {"PDV_GRAVA_SENHA", "USUARIOS", "SENHA, SENHA_HASH, ECAIXA"},
    {"PDV_TENTATIVA_SENHA", "USUARIOS", "FALHAS_SENHA, ULTIMA_FALHA_SENHA"},
    {"PDV_SOMA_PERIODO_FORMA", "RESUMO_PERIODO_FORMA", "VALOR", true},
};

QString ident(const char* s) { return QString::fromLatin1(s).toUpper(); }

bool mesmoNome(const char* a, const char* b) { return ident(a) == ident(b); }

const Table* tabela(std::span<const Table> ts, const char* nome)
{
    auto it = std::find_if(ts.begin(), ts.end(), [&](const Table& t) { return mesmoNome(t.name, nome); });
    return it == ts.end() ? nullptr : &*it;
}

bool temColuna(const Table& t, const char* coluna)
{
    return std::any_of(t.columns.begin(), t.columns.end(), [&](const Column& c) { return mesmoNome(c.name, coluna); });
}

QSet<QString> nomes(pdv::db::Connection& db, const QString& sql)
{
    QSet<QString> out;
    pdv::db::Cursor q(db, sql);
    while (q.next()) out.insert(q.value(0).toString().trimmed().toUpper());
    return out;
}

}  // namespace

const std::vector<Procedure>& procedures()
{
    // A legacy password typed in by another tool, enciphered while the row
    // is still unmarked.
    // The PBKDF2 record (and the SENHA that goes with it) written by a
    // checkout: only for a row that has an old password and no record yet
    // (its first verified login, or the migration at the upgrade), or to
    // write again the SENHA beside the same record. Replacing one record by
    // another, a new password, is the back office's. GRAVADO says whether
    // the row was written.
    // The failure counters: P_CERTA = 1 clears them, anything else counts
    // one more failure at the server's time.
    static const std::vector<Procedure> lista = {
        {.name = "PDV_CIFRA_SENHA",
         .definition = "(P_CODIGO INTEGER, P_SENHA TYPE OF COLUMN USUARIOS.SENHA) RETURNS (GRAVADO INTEGER) AS "
                       "BEGIN "
                       "  UPDATE USUARIOS SET SENHA = :P_SENHA, ECAIXA = 'C' "
                       "   WHERE CODIGO = :P_CODIGO AND (ECAIXA IS NULL OR ECAIXA <> 'C') AND SENHA <> ''; "
                       "  GRAVADO = ROW_COUNT; "
                       "  SUSPEND; "
                       "END",
         .table = "USUARIOS",
         .since = kVersao},
        {.name = "PDV_GRAVA_SENHA",
         .definition = "(P_CODIGO INTEGER, P_SENHA TYPE OF COLUMN USUARIOS.SENHA, "
                       " P_SENHA_HASH TYPE OF COLUMN USUARIOS.SENHA_HASH) RETURNS (GRAVADO INTEGER) AS "
                       "BEGIN "
                       "  UPDATE USUARIOS SET SENHA = :P_SENHA, SENHA_HASH = :P_SENHA_HASH, ECAIXA = 'C' "
                       "   WHERE CODIGO = :P_CODIGO AND COALESCE(:P_SENHA_HASH, '') <> '' "
                       "     AND (SENHA_HASH = :P_SENHA_HASH "
                       "          OR (COALESCE(SENHA_HASH, '') = '' AND COALESCE(SENHA, '') <> '')); "
                       "  GRAVADO = ROW_COUNT; "
                       "  SUSPEND; "
                       "END",
         .table = "USUARIOS",
         .since = kVersao},
        {.name = "PDV_TENTATIVA_SENHA",
         .definition = "(P_CODIGO INTEGER, P_CERTA SMALLINT) RETURNS (GRAVADO INTEGER) AS "
                       "BEGIN "
                       "  IF (P_CERTA = 1) THEN "
                       "    UPDATE USUARIOS SET FALHAS_SENHA = 0, ULTIMA_FALHA_SENHA = NULL WHERE CODIGO = :P_CODIGO; "
                       "  ELSE "
                       "    UPDATE USUARIOS SET FALHAS_SENHA = COALESCE(FALHAS_SENHA, 0) + 1, "
                       "           ULTIMA_FALHA_SENHA = CURRENT_TIMESTAMP WHERE CODIGO = :P_CODIGO; "
                       "  GRAVADO = ROW_COUNT; "
                       "  SUSPEND; "
                       "END",
         .table = "USUARIOS",
         .since = kVersao},
    };
    static const std::vector<Procedure> todos = [] {
        std::vector<Procedure> v = lista;
        for (const Procedure& p : procedimentosCaixa()) v.push_back(p);
        return v;
    }();
    return todos;
}

bool papeisExistem(pdv::db::Connection& db)
{
    return nomes(db, QStringLiteral("select rdb$role_name from rdb$roles where rdb$role_name in ('%1', '%2')")
                         .arg(QLatin1String(kPapelTerminal), QLatin1String(kPapelRetaguarda)))
               .size()
           == 2;
}

void concederPapeis(pdv::db::Connection& db, std::span<const Table> ts, const char* tabelaVersao,
                    const std::function<void(const QString&)>& define)
{
    const QString terminal = QLatin1String(kPapelTerminal);
    const QString retaguarda = QLatin1String(kPapelRetaguarda);
    const QSet<QString> existentes =
        nomes(db, QStringLiteral("select rdb$role_name from rdb$roles where rdb$role_name in ('%1', '%2')").arg(terminal, retaguarda));
    if (existentes.size() < 2) {
        pdv::db::Transaction tx(db);
        for (const QString& papel : {terminal, retaguarda})
            if (!existentes.contains(papel)) define(QStringLiteral("CREATE ROLE %1").arg(papel));
        tx.commit();
    }
    const QSet<QString> procs =
        nomes(db, QStringLiteral("select rdb$procedure_name from rdb$procedures where coalesce(rdb$system_flag, 0) = 0"));
    pdv::db::Transaction tx(db);
    // What a role had before (an older program gave the terminals every
    // table) is taken back, then granted as it stands now.
    for (const QString& papel : {terminal, retaguarda}) define(QStringLiteral("REVOKE ALL ON ALL FROM ROLE %1").arg(papel));
    for (const QString& papel : {terminal, retaguarda})
        define(QStringLiteral("GRANT SELECT ON %1 TO ROLE %2").arg(QLatin1String(tabelaVersao), papel));
    for (const Table& t : ts) {
        const QString nome = ident(t.name);
        define(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO ROLE %2").arg(nome, retaguarda));
        const auto cfg = std::find_if(configuracoes().begin(), configuracoes().end(),
                                      [&](const Configuracao& c) { return mesmoNome(c.tabela, t.name); });
        if (cfg == configuracoes().end()) {
            define(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO ROLE %2").arg(nome, terminal));
            continue;
        }
        define(QStringLiteral("GRANT SELECT ON %1 TO ROLE %2").arg(nome, terminal));
        QStringList colunas;
        for (const char* c : cfg->atualiza)
            if (temColuna(t, c)) colunas << ident(c);
        if (!colunas.isEmpty())
            define(QStringLiteral("GRANT UPDATE (%1) ON %2 TO ROLE %3").arg(colunas.join(QStringLiteral(", ")), nome, terminal));
    }
    for (const QString& g :
         nomes(db, QStringLiteral("select rdb$generator_name from rdb$generators where coalesce(rdb$system_flag, 0) = 0")))
        for (const QString& papel : {terminal, retaguarda})
            define(QStringLiteral("GRANT USAGE ON SEQUENCE %1 TO ROLE %2").arg(g, papel));
    for (const DireitoProcedimento& d : kDireitos) {
        const QString proc = ident(d.procedimento);
        const Table* t = tabela(ts, d.tabela);
        if (!t || !procs.contains(proc)) continue;
        // Only the columns this program's table has.
        QStringList colunas;
        for (const QString& c : QString::fromLatin1(d.colunas).split(QStringLiteral(", ")))
            if (temColuna(*t, c.toLatin1().constData())) colunas << c;
        if (colunas.isEmpty()) continue;
        const QString nome = ident(d.tabela);
        define(QStringLiteral("GRANT SELECT ON %1 TO PROCEDURE %2").arg(nome, proc));
        define(QStringLiteral("GRANT UPDATE (%1) ON %2 TO PROCEDURE %3").arg(colunas.join(QStringLiteral(", ")), nome, proc));
        if (d.insere) define(QStringLiteral("GRANT INSERT ON %1 TO PROCEDURE %2").arg(nome, proc));
        for (const QString& papel : {terminal, retaguarda})
            define(QStringLiteral("GRANT EXECUTE ON PROCEDURE %1 TO ROLE %2").arg(proc, papel));
    }
    tx.commit();
}

QString papelPedido(const QString& papel)
{
    const QString p = papel.trimmed().toUpper();
    if (p == QLatin1String("RETAGUARDA") || p == QLatin1String(kPapelRetaguarda)) return QLatin1String(kPapelRetaguarda);
    return QLatin1String(kPapelTerminal);
}

}  // namespace pdv::core::schema
