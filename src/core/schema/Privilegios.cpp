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
#include <stdexcept>

namespace pdv::core::schema {

namespace {

constexpr int kVersao = 24;
// The password is checked by the database; the keys of the tables keyed by
// a sequence come from their inserting statement.
constexpr int kConferencia = 27;
// What the checkouts' role may do to a finished sale's items and postings,
// an issued fiscal record, the card columns and the PIX charges; the rows
// of another terminal; the secrets a checkout does not read.
constexpr int kCongelada = 30;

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
// `terminal`: the checkouts' role may execute it too. The password records
// are written and the failure counters cleared only by the back office: a
// checkout's login asks a user's salt and has its derived key compared.
struct DireitoProcedimento {
    const char* procedimento;
    const char* tabela;
    const char* colunas;
    bool insere = false;
    bool terminal = false;
};
constexpr DireitoProcedimento kDireitos[] = {
    {"PDV_CIFRA_SENHA", "USUARIOS", "SENHA, ECAIXA"},
    {"PDV_GRAVA_SENHA", "USUARIOS", "SENHA, SENHA_HASH, ECAIXA"},
    {"PDV_TENTATIVA_SENHA", "USUARIOS", "FALHAS_SENHA, ULTIMA_FALHA_SENHA"},
    {"PDV_SAL_SENHA", "USUARIOS", "", false, true},
    {"PDV_CONFERE_SENHA", "USUARIOS", "FALHAS_SENHA, ULTIMA_FALHA_SENHA", false, true},
    {"PDV_CONTA_PERIODO", "RESUMO_PERIODO_FORMA", "VALOR", true, true},
    {"PDV_COMPACTA_TOTAIS_RECEBER", "CRECEBER_TOTAIS", "", true, true},
};

// The running totals of a till period are written by their triggers only
// (through the procedure that adds to a total); the roles read them.
constexpr const char* kGatilhosSoma[] = {"TG_CONTAS_MOVIMENTO_PERIODO", "TG_VENDAS_MASTER_PERIODO", "TG_VENDAS_FPG_PERIODO"};
// So are the receivables list's: added to by the instalments' trigger
// through PDV_SOMA_TOTAIS_RECEBER, folded by PDV_COMPACTA_TOTAIS_RECEBER
// (kDireitos).
constexpr const char* kSoLeitura[] = {"RESUMO_PERIODO_FORMA", "CRECEBER_TOTAIS"};

// Of the products a checkout changes the stock only.
constexpr const char* kEstoqueProduto[] = {"QTD_ATUAL", "QTD_FISCAL"};

// The role of the checkouts a shop lets keep the product register
// (kPapelCadastro): every right of the checkouts' role, and the products'
// rows beside. Its triggers treat it as a checkout's (written again on a
// database of version 29 or older, whose triggers know only the first).
constexpr int kCadastro = 30;
constexpr const char* kCadastroTabelas[] = {"PRODUTO"};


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

const VistaSemSegredo* vistaDe(const char* t)
{
    for (const VistaSemSegredo& v : vistasSemSegredo())
        if (mesmoNome(v.tabela, t)) return &v;
    return nullptr;
}

}  // namespace

const std::vector<VistaSemSegredo>& vistasSemSegredo()
{
    static const std::vector<VistaSemSegredo> lista = {
        {"USUARIOS", kVistaUsuarios, {"SENHA", "SENHA_HASH"}},
        {"CONFIG", kVistaConfig, {"SENHA_APP"}},
        {"BOLETO_PARAMETROS", kVistaBoleto, {"WEBSERVICE_CLIENT_SECRET"}},
    };
    return lista;
}

QString tabelaDeLeitura(pdv::db::Connection& db, const char* t)
{
    const VistaSemSegredo* v = vistaDe(t);
    return v && papelTerminal(db) ? ident(v->vista) : ident(t);
}

void vincularLoginTerminal(pdv::db::Connection& admin, const QString& usuario, const QString& terminal)
{
    const QString login = usuario.trimmed().toUpper(), nome = terminal.trimmed();
    if (login.isEmpty() || nome.isEmpty())
        throw std::invalid_argument("Informe o usuário do banco e o nome do terminal a vincular.");
    pdv::db::Transaction tx(admin);
    admin.execute(QStringLiteral("update VENDAS_TERMINAIS set USUARIO_BANCO = null where USUARIO_BANCO = :u and NOME <> :n"),
                  {{QStringLiteral("u"), login}, {QStringLiteral("n"), nome}});
    admin.execute(QStringLiteral("update or insert into VENDAS_TERMINAIS (NOME, USUARIO_BANCO) values (:n, :u) matching (NOME)"),
                  {{QStringLiteral("u"), login}, {QStringLiteral("n"), nome}});
    tx.commit();
}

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
    // A user's salt, iterations and derived key size, for the checkout to
    // derive the key of what was typed (no row: the user has no record),
    // and the seconds still to wait after wrong passwords. The record's
    // own form: "pbkdf2-sha512$<iterations>$<salt>$<key>".
    // The derived key compared with the record's: RESULTADO 'S' it matches
    // (the failures are cleared), 'N' it does not, 'A' too many wrong
    // passwords right now (nothing is compared). The wait is the one
    // esperaAposFalhas() gives. Every comparison is first counted as a
    // failure, in a transaction of its own, so no rollback of the caller
    // takes it back; where the count cannot be written (a read-only
    // transaction, a row another terminal holds) nothing is answered.
    static const std::vector<Procedure> conferencia = {
        {.name = "PDV_SAL_SENHA",
         .definition = "(P_CODIGO INTEGER) RETURNS (ITERACOES INTEGER, SAL VARCHAR(100), TAMANHO INTEGER, ESPERA INTEGER) AS "
                       "DECLARE H VARCHAR(400); DECLARE K VARCHAR(400); DECLARE F INTEGER; DECLARE DESDE BIGINT; "
                       "DECLARE P1 INTEGER; DECLARE P2 INTEGER; DECLARE P3 INTEGER; "
                       "BEGIN "
                       "  SELECT TRIM(COALESCE(SENHA_HASH, '')), COALESCE(FALHAS_SENHA, 0), "
                       "         DATEDIFF(SECOND FROM COALESCE(ULTIMA_FALHA_SENHA, CURRENT_TIMESTAMP) TO CURRENT_TIMESTAMP) "
                       "    FROM USUARIOS WHERE CODIGO = :P_CODIGO INTO :H, :F, :DESDE; "
                       "  IF (H IS NULL) THEN EXIT; "
                       "  P1 = POSITION('$' IN H); "
                       "  IF (P1 = 0 OR LEFT(H, P1 - 1) <> 'pbkdf2-sha512') THEN EXIT; "
                       "  P2 = POSITION('$', H, P1 + 1); "
                       "  IF (P2 = 0) THEN EXIT; "
                       "  P3 = POSITION('$', H, P2 + 1); "
                       "  IF (P3 = 0 OR P2 - P1 - 1 < 1 OR P2 - P1 - 1 > 9) THEN EXIT; "
                       "  ITERACOES = CAST(SUBSTRING(H FROM P1 + 1 FOR P2 - P1 - 1) AS INTEGER); "
                       "  SAL = SUBSTRING(H FROM P2 + 1 FOR P3 - P2 - 1); "
                       "  K = SUBSTRING(H FROM P3 + 1); "
                       "  TAMANHO = CHAR_LENGTH(K) / 4 * 3 - IIF(RIGHT(K, 2) = '==', 2, IIF(RIGHT(K, 1) = '=', 1, 0)); "
                       "  ESPERA = IIF(F < 3, 0, IIF(F - 3 >= 8, 900, MINVALUE(900, BIN_SHL(5, F - 3)))) - DESDE; "
                       "  IF (ESPERA < 0) THEN ESPERA = 0; "
                       "  SUSPEND; "
                       "  WHEN ANY DO EXIT; "
                       "END",
         .table = "USUARIOS",
         .since = kConferencia},
        {.name = "PDV_CONFERE_SENHA",
         .definition = "(P_CODIGO INTEGER, P_CHAVE VARCHAR(100)) RETURNS (RESULTADO VARCHAR(1)) AS "
                       "DECLARE H VARCHAR(400); DECLARE F INTEGER; DECLARE DESDE BIGINT; DECLARE P INTEGER; "
                       "BEGIN "
                       "  RESULTADO = 'N'; "
                       "  SELECT TRIM(COALESCE(SENHA_HASH, '')), COALESCE(FALHAS_SENHA, 0), "
                       "         DATEDIFF(SECOND FROM COALESCE(ULTIMA_FALHA_SENHA, CURRENT_TIMESTAMP) TO CURRENT_TIMESTAMP) "
                       "    FROM USUARIOS WHERE CODIGO = :P_CODIGO INTO :H, :F, :DESDE; "
                       "  IF (COALESCE(H, '') = '' OR COALESCE(P_CHAVE, '') = '') THEN BEGIN SUSPEND; EXIT; END "
                       "  IF (DESDE < IIF(F < 3, 0, IIF(F - 3 >= 8, 900, MINVALUE(900, BIN_SHL(5, F - 3))))) THEN BEGIN "
                       "    RESULTADO = 'A'; SUSPEND; EXIT; "
                       "  END "
                       "  IF (LEFT(H, 14) <> 'pbkdf2-sha512$') THEN BEGIN SUSPEND; EXIT; END "
                       "  P = POSITION('$' IN H); "
                       "  WHILE (P > 0) DO BEGIN H = SUBSTRING(H FROM P + 1); P = POSITION('$' IN H); END "
                       "  IN AUTONOMOUS TRANSACTION DO "
                       "    UPDATE USUARIOS SET FALHAS_SENHA = COALESCE(FALHAS_SENHA, 0) + 1, "
                       "           ULTIMA_FALHA_SENHA = CURRENT_TIMESTAMP WHERE CODIGO = :P_CODIGO; "
                       "  IF (H = P_CHAVE AND CHAR_LENGTH(H) = CHAR_LENGTH(P_CHAVE)) THEN BEGIN "
                       "    RESULTADO = 'S'; "
                       "    BEGIN "
                       "      IN AUTONOMOUS TRANSACTION DO "
                       "        UPDATE USUARIOS SET FALHAS_SENHA = 0, ULTIMA_FALHA_SENHA = NULL WHERE CODIGO = :P_CODIGO; "
                       "      WHEN ANY DO BEGIN END "  // the answer stands; the next right one clears the count
                       "    END "
                       "  END "
                       "  SUSPEND; "
                       "END",
         .table = "USUARIOS",
         .since = kConferencia},
    };
    static const std::vector<Procedure> todos = [] {
        std::vector<Procedure> v = lista;
        for (const Procedure& p : conferencia) v.push_back(p);
        for (const Procedure& p : procedimentosCaixa()) v.push_back(p);
        for (const Procedure& p : procedimentosReceber()) v.push_back(p);
        return v;
    }();
    return todos;
}

namespace {

// The triggers that tell a checkout's role from the others are written
// again where the register's role is not known to them yet.
std::vector<Table> comPapelCadastro(std::vector<Table> ts)
{
    for (Table& t : ts)
        for (Trigger& g : t.triggers) g.since = std::max(g.since, kCadastro);
    return ts;
}

}  // namespace

std::vector<Table> tabelasPapeis()
{
    // Under the checkouts' role a finished sale keeps its money: it is not
    // deleted, its totals, period, items, postings and payments stay as the
    // closing wrote them, and it does not leave that state (a finished sale
    // is cancelled from the back office). A cancelled sale ('C') stays
    // cancelled and is not deleted. Its payment lines keep their forms and
    // values, and a card's columns, once written, are neither changed nor
    // cleared. Its PIX rows are neither added, changed nor deleted. An open
    // sale, its items, payments and postings are the till's as before (F6,
    // Del, the reversals), and so are the items of a fiscal record not yet
    // issued (written again with its sale).
    //
    // An issued fiscal record (authorised 'T' or cancelled 'C') keeps its
    // document: its number, key, XML, totals and items; the one change of
    // state is the cancellation event of an authorised one (its protocol
    // with it). A new record takes the next number of its series (or a
    // terminal's initial number), never one far ahead.
    //
    // A terminal whose login is tied to its row (USUARIO_BANCO,
    // vincularLoginTerminal) writes its own rows only: its settings row,
    // the PIX charges it asked, the sales it is closing. Logins tied to no
    // row keep writing as before.
    //
    // A PIX row is written for a charge of its sale and a txid pays one
    // charge of one sale, once; a charge keeps its sale, value and txid,
    // starts asked ('A') and is received only with its PIX row written.
#define PDV_SO_TERMINAL "IF (CURRENT_ROLE NOT IN ('PDV_TERMINAL', 'PDV_CADASTRO')) THEN EXIT; "
// The terminal named X is not this login's: another login's row, or any
// row but its own when this login has one.
#define PDV_ALHEIO(X)                                                                                               \
    "(COALESCE(" X ", '') <> '' AND NOT EXISTS (SELECT 1 FROM VENDAS_TERMINAIS T WHERE T.NOME = " X                 \
    " AND T.USUARIO_BANCO = CURRENT_USER) AND (EXISTS (SELECT 1 FROM VENDAS_TERMINAIS T WHERE T.NOME = " X          \
    " AND COALESCE(T.USUARIO_BANCO, '') <> '') OR EXISTS (SELECT 1 FROM VENDAS_TERMINAIS T WHERE T.USUARIO_BANCO = " \
    "CURRENT_USER)))"
#define PDV_FINALIZADA(V) "EXISTS (SELECT 1 FROM VENDAS_MASTER V WHERE V.CODIGO = " V " AND V.SITUACAO = 'F')"
#define PDV_EMITIDO(N) "EXISTS (SELECT 1 FROM NFCE_MASTER N WHERE N.CODIGO = " N " AND N.SITUACAO IN ('T', 'C'))"
// A card column written once: not changed nor cleared after.
#define PDV_CARTAO(C) "(COALESCE(OLD." C ", '') <> '' AND NEW." C " IS DISTINCT FROM OLD." C ") OR "
    return comPapelCadastro({
        // The login a terminal's row belongs to (a server login, as
        // CURRENT_USER gives it): written by the administrator only.
        {.name = "VENDAS_TERMINAIS",
         .columns = {{.name = "USUARIO_BANCO", .type = Varchar(63), .since = kCongelada}},
         .triggers = {{.name = "TP_VENDAS_TERMINAIS_PROPRIO",
                       .definition = "BEFORE UPDATE OR DELETE POSITION 5 AS BEGIN " PDV_SO_TERMINAL
                                     "IF (" PDV_ALHEIO("OLD.NOME") ") THEN "
                                     "EXCEPTION PDV_RECUSA 'As configurações de outro terminal não podem ser alteradas "
                                     "deste terminal.'; "
                                     "END",
                       .since = kCongelada}}},
        {.name = "VENDAS_MASTER",
         .triggers = {{.name = "TP_VENDAS_MASTER_FINALIZADA",
                       .definition = "BEFORE UPDATE OR DELETE POSITION 5 AS BEGIN " PDV_SO_TERMINAL
                                     "IF (COALESCE(OLD.SITUACAO, '') = 'C') THEN BEGIN "
                                     "IF (DELETING) THEN EXCEPTION PDV_RECUSA 'Uma venda cancelada não pode ser excluída.'; "
                                     "IF (NEW.SITUACAO IS DISTINCT FROM 'C') THEN "
                                     "EXCEPTION PDV_RECUSA 'Uma venda cancelada não volta a ser finalizada.'; "
                                     "END "
                                     "IF (" PDV_ALHEIO("OLD.FECHAMENTO_TERMINAL") " OR (NOT DELETING AND "
                                     "NEW.FECHAMENTO_TERMINAL IS DISTINCT FROM OLD.FECHAMENTO_TERMINAL AND "
                                     PDV_ALHEIO("NEW.FECHAMENTO_TERMINAL") ")) THEN "
                                     "EXCEPTION PDV_RECUSA 'Esta venda está sendo fechada por outro terminal.'; "
                                     "IF (COALESCE(OLD.SITUACAO, '') <> 'F') THEN EXIT; "
                                     "IF (DELETING) THEN EXCEPTION PDV_RECUSA 'Uma venda finalizada não pode ser excluída.'; "
                                     "IF (NEW.SITUACAO IS DISTINCT FROM 'F') THEN "
                                     "EXCEPTION PDV_RECUSA 'Uma venda finalizada só pode ser cancelada pela retaguarda.'; "
                                     "IF (NEW.CODIGO IS DISTINCT FROM OLD.CODIGO OR NEW.SUBTOTAL IS DISTINCT FROM OLD.SUBTOTAL "
                                     "OR NEW.DESCONTO IS DISTINCT FROM OLD.DESCONTO OR NEW.ACRESCIMO IS DISTINCT FROM OLD.ACRESCIMO "
                                     "OR NEW.TOTAL IS DISTINCT FROM OLD.TOTAL OR NEW.DINHEIRO IS DISTINCT FROM OLD.DINHEIRO "
                                     "OR NEW.TROCO IS DISTINCT FROM OLD.TROCO OR NEW.LOTE IS DISTINCT FROM OLD.LOTE "
                                     "OR NEW.FK_USUARIO IS DISTINCT FROM OLD.FK_USUARIO OR NEW.FK_CAIXA IS DISTINCT FROM OLD.FK_CAIXA "
                                     "OR NEW.FKEMPRESA IS DISTINCT FROM OLD.FKEMPRESA) THEN "
                                     "EXCEPTION PDV_RECUSA 'Os valores de uma venda finalizada não podem ser alterados.'; "
                                     "END",
                       .since = kCongelada}}},
        {.name = "VENDAS_DETALHE",
         .triggers = {{.name = "TP_VENDAS_DETALHE_FINALIZADA",
                       .definition = "BEFORE INSERT OR UPDATE OR DELETE POSITION 5 AS BEGIN " PDV_SO_TERMINAL
                                     "IF ((NOT INSERTING AND " PDV_FINALIZADA("OLD.FKVENDA") ") OR (NOT DELETING AND "
                                     PDV_FINALIZADA("NEW.FKVENDA") ")) THEN "
                                     "EXCEPTION PDV_RECUSA 'Os itens de uma venda finalizada não podem ser alterados.'; "
                                     "END",
                       .since = kCongelada}}},
        // A finished sale's posting: written once, in its period, by its
        // closing; then neither moved nor deleted.
        {.name = "CONTAS_MOVIMENTO",
         .triggers = {{.name = "TP_CONTAS_MOVIMENTO_FINALIZADA",
                       .definition = "BEFORE INSERT OR UPDATE OR DELETE POSITION 5 AS BEGIN " PDV_SO_TERMINAL
                                     "IF (UPDATING AND NEW.CODIGO IS NOT DISTINCT FROM OLD.CODIGO "
                                     "AND NEW.FKVENDA IS NOT DISTINCT FROM OLD.FKVENDA AND NEW.LOTE IS NOT DISTINCT FROM OLD.LOTE "
                                     "AND NEW.ID_USUARIO IS NOT DISTINCT FROM OLD.ID_USUARIO "
                                     "AND NEW.ID_CONTA_CAIXA IS NOT DISTINCT FROM OLD.ID_CONTA_CAIXA "
                                     "AND NEW.FKCONTA IS NOT DISTINCT FROM OLD.FKCONTA AND NEW.DATA IS NOT DISTINCT FROM OLD.DATA "
                                     "AND NEW.ENTRADA IS NOT DISTINCT FROM OLD.ENTRADA AND NEW.SAIDA IS NOT DISTINCT FROM OLD.SAIDA "
                                     "AND NEW.TROCA IS NOT DISTINCT FROM OLD.TROCA) THEN EXIT; "
                                     "IF (NOT INSERTING AND " PDV_FINALIZADA("OLD.FKVENDA") ") THEN "
                                     "EXCEPTION PDV_RECUSA 'O lançamento de uma venda finalizada não pode ser alterado nem "
                                     "excluído.'; "
                                     "IF (NOT DELETING AND " PDV_FINALIZADA("NEW.FKVENDA") " AND (NOT INSERTING "
                                     "OR EXISTS (SELECT 1 FROM CONTAS_MOVIMENTO M WHERE M.FKVENDA = NEW.FKVENDA) "
                                     "OR NOT EXISTS (SELECT 1 FROM VENDAS_MASTER V WHERE V.CODIGO = NEW.FKVENDA "
                                     "AND V.LOTE IS NOT DISTINCT FROM NEW.LOTE))) THEN "
                                     "EXCEPTION PDV_RECUSA 'Uma venda finalizada já tem o seu lançamento no caixa.'; "
                                     "END",
                       .since = kCongelada}}},
        {.name = "VENDAS_FPG",
         .triggers = {{.name = "TP_VENDAS_FPG_FINALIZADA",
                       .definition = "BEFORE INSERT OR UPDATE OR DELETE POSITION 5 AS BEGIN " PDV_SO_TERMINAL
                                     "IF (UPDATING AND (" PDV_CARTAO("NSU") PDV_CARTAO("CODIGOAUTORIZACAO")
                                     PDV_CARTAO("BANDEIRA") PDV_CARTAO("REDE")
                                     "(COALESCE(OLD.PARCELAS, 0) <> 0 AND NEW.PARCELAS IS DISTINCT FROM OLD.PARCELAS) OR "
                                     "(OLD.FEZ_TEF = 'S' AND NEW.FEZ_TEF IS DISTINCT FROM 'S')) AND "
                                     PDV_FINALIZADA("OLD.VENDAS_MASTER") ") THEN "
                                     "EXCEPTION PDV_RECUSA 'Os dados do cartão de uma venda finalizada não podem ser "
                                     "alterados.'; "
                                     "IF (UPDATING AND NEW.VALOR IS NOT DISTINCT FROM OLD.VALOR "
                                     "AND NEW.TROCO IS NOT DISTINCT FROM OLD.TROCO AND NEW.ID_FORMA IS NOT DISTINCT FROM OLD.ID_FORMA "
                                     "AND NEW.VENDAS_MASTER IS NOT DISTINCT FROM OLD.VENDAS_MASTER "
                                     "AND NEW.CODIGO IS NOT DISTINCT FROM OLD.CODIGO) THEN EXIT; "
                                     "IF ((NOT INSERTING AND " PDV_FINALIZADA("OLD.VENDAS_MASTER") ") OR (NOT DELETING AND "
                                     PDV_FINALIZADA("NEW.VENDAS_MASTER") ")) THEN "
                                     "EXCEPTION PDV_RECUSA 'Os pagamentos de uma venda finalizada não podem ser alterados.'; "
                                     "END",
                       .since = kCongelada}}},
        {.name = "NFCE_MASTER",
         .triggers = {{.name = "TP_NFCE_MASTER_FINALIZADA",
                       .definition = "BEFORE INSERT OR UPDATE OR DELETE POSITION 5 AS BEGIN " PDV_SO_TERMINAL
                                     "IF (INSERTING) THEN BEGIN "
                                     "IF (NEW.NUMERO IS NULL OR NEW.NUMERO < 1 OR NEW.NUMERO > 999999999 OR "
                                     "(NEW.NUMERO > (SELECT COALESCE(MAX(N.NUMERO), 0) FROM NFCE_MASTER N WHERE "
                                     "N.SERIE IS NOT DISTINCT FROM NEW.SERIE AND N.FKEMPRESA IS NOT DISTINCT FROM NEW.FKEMPRESA) + 1 "
                                     "AND NOT EXISTS (SELECT 1 FROM VENDAS_TERMINAIS T WHERE "
                                     "TRIM(LEADING '0' FROM TRIM(T.NUMERACAO_INICIAL)) = CAST(NEW.NUMERO AS VARCHAR(12))))) THEN "
                                     "EXCEPTION PDV_RECUSA 'O número do registro fiscal não é o próximo da série.'; "
                                     "EXIT; "
                                     "END "
                                     "IF (DELETING) THEN EXCEPTION PDV_RECUSA 'Um registro fiscal não pode ser excluído.'; "
                                     "IF (NEW.CODIGO IS DISTINCT FROM OLD.CODIGO OR NEW.FK_VENDA IS DISTINCT FROM OLD.FK_VENDA "
                                     "OR NEW.NUMERO IS DISTINCT FROM OLD.NUMERO OR NEW.FKEMPRESA IS DISTINCT FROM OLD.FKEMPRESA "
                                     "OR (OLD.SITUACAO IN ('T', 'C') AND NEW.CHAVE IS DISTINCT FROM OLD.CHAVE)) THEN "
                                     "EXCEPTION PDV_RECUSA 'O número, a venda e a chave de um registro fiscal não podem ser "
                                     "alterados.'; "
                                     "IF (OLD.SITUACAO IS DISTINCT FROM 'T' AND OLD.SITUACAO IS DISTINCT FROM 'C') THEN EXIT; "
                                     "IF ((NEW.SITUACAO IS DISTINCT FROM OLD.SITUACAO AND (OLD.SITUACAO <> 'T' OR "
                                     "NEW.SITUACAO IS DISTINCT FROM 'C')) OR (NEW.PROTOCOLO IS DISTINCT FROM OLD.PROTOCOLO AND "
                                     "NEW.SITUACAO IS NOT DISTINCT FROM OLD.SITUACAO) "
                                     "OR NEW.XML IS DISTINCT FROM OLD.XML OR NEW.TOTAL IS DISTINCT FROM OLD.TOTAL "
                                     "OR NEW.SUBTOTAL IS DISTINCT FROM OLD.SUBTOTAL OR NEW.DESCONTO IS DISTINCT FROM OLD.DESCONTO "
                                     "OR NEW.OUTROS IS DISTINCT FROM OLD.OUTROS OR NEW.TROCO IS DISTINCT FROM OLD.TROCO "
                                     "OR NEW.DINHEIRO IS DISTINCT FROM OLD.DINHEIRO OR NEW.SERIE IS DISTINCT FROM OLD.SERIE "
                                     "OR NEW.MODELO IS DISTINCT FROM OLD.MODELO OR NEW.CNF IS DISTINCT FROM OLD.CNF) THEN "
                                     "EXCEPTION PDV_RECUSA 'Um registro fiscal emitido só muda pelo seu cancelamento.'; "
                                     "END",
                       .since = kCongelada}}},
        {.name = "NFCE_DETALHE",
         .triggers = {{.name = "TP_NFCE_DETALHE_FINALIZADA",
                       .definition = "BEFORE INSERT OR UPDATE OR DELETE POSITION 5 AS BEGIN " PDV_SO_TERMINAL
                                     "IF ((NOT INSERTING AND " PDV_EMITIDO("OLD.FKVENDA") ") OR (NOT DELETING AND "
                                     PDV_EMITIDO("NEW.FKVENDA") ")) THEN "
                                     "EXCEPTION PDV_RECUSA 'Os itens de um registro fiscal emitido não podem ser alterados.'; "
                                     "END",
                       .since = kCongelada}}},
        {.name = "PIX",
         .triggers = {{.name = "TP_PIX_FINALIZADA",
                       .definition = "BEFORE INSERT OR UPDATE OR DELETE POSITION 5 AS BEGIN " PDV_SO_TERMINAL
                                     "IF ((NOT INSERTING AND " PDV_FINALIZADA("OLD.FK_VENDA") ") OR (NOT DELETING AND "
                                     PDV_FINALIZADA("NEW.FK_VENDA") ")) THEN "
                                     "EXCEPTION PDV_RECUSA 'O PIX de uma venda finalizada não pode ser alterado.'; "
                                     "IF (DELETING) THEN EXIT; "
                                     "IF (NOT EXISTS (SELECT 1 FROM PIX_COBRANCA C WHERE C.TXID = NEW.ID_PIX "
                                     "AND C.FK_VENDA = NEW.FK_VENDA AND C.SITUACAO <> 'X')) THEN "
                                     "EXCEPTION PDV_RECUSA 'Um PIX só é gravado pela cobrança da sua venda.'; "
                                     "IF (EXISTS (SELECT 1 FROM PIX P WHERE P.ID_PIX = NEW.ID_PIX AND P.CODIGO <> NEW.CODIGO)) THEN "
                                     "EXCEPTION PDV_RECUSA 'Este PIX já foi registrado.'; "
                                     "END",
                       .since = kCongelada}}},
        {.name = "PIX_COBRANCA",
         .triggers = {{.name = "TP_PIX_COBRANCA_PROPRIA",
                       .definition = "BEFORE INSERT OR UPDATE OR DELETE POSITION 5 AS BEGIN " PDV_SO_TERMINAL
                                     "IF ((NOT INSERTING AND " PDV_ALHEIO("OLD.TERMINAL") ") OR (NOT DELETING AND "
                                     PDV_ALHEIO("NEW.TERMINAL") ")) THEN "
                                     "EXCEPTION PDV_RECUSA 'A cobrança PIX de outro terminal não pode ser alterada deste "
                                     "terminal.'; "
                                     "IF (NOT INSERTING AND OLD.SITUACAO = 'R' AND (DELETING OR NEW.SITUACAO IS DISTINCT FROM 'R')) THEN "
                                     "EXCEPTION PDV_RECUSA 'Uma cobrança PIX recebida não pode ser alterada.'; "
                                     "IF (DELETING) THEN EXIT; "
                                     "IF ((INSERTING AND NEW.SITUACAO IS DISTINCT FROM 'A') OR (UPDATING AND ("
                                     "NEW.CODIGO IS DISTINCT FROM OLD.CODIGO OR NEW.FK_VENDA IS DISTINCT FROM OLD.FK_VENDA "
                                     "OR NEW.VALOR IS DISTINCT FROM OLD.VALOR OR NEW.CAMINHO IS DISTINCT FROM OLD.CAMINHO "
                                     "OR (COALESCE(OLD.TXID, '') <> '' AND NEW.TXID IS DISTINCT FROM OLD.TXID)))) THEN "
                                     "EXCEPTION PDV_RECUSA 'A venda, o valor e o txid de uma cobrança PIX não podem ser "
                                     "alterados.'; "
                                     "IF (COALESCE(NEW.TXID, '') <> '' AND EXISTS (SELECT 1 FROM PIX_COBRANCA C WHERE "
                                     "C.TXID = NEW.TXID AND C.CODIGO <> NEW.CODIGO)) THEN "
                                     "EXCEPTION PDV_RECUSA 'Este txid já é de outra cobrança PIX.'; "
                                     "IF (NEW.SITUACAO = 'R' AND NOT EXISTS (SELECT 1 FROM PIX P WHERE P.FK_VENDA = NEW.FK_VENDA "
                                     "AND P.ID_PIX = NEW.TXID)) THEN "
                                     "EXCEPTION PDV_RECUSA 'Uma cobrança PIX só é recebida com o seu PIX gravado.'; "
                                     "END",
                       .since = kCongelada}}},
    });
#undef PDV_CARTAO
#undef PDV_EMITIDO
#undef PDV_FINALIZADA
#undef PDV_ALHEIO
#undef PDV_SO_TERMINAL
}

bool papeisExistem(pdv::db::Connection& db)
{
    return nomes(db, QStringLiteral("select rdb$role_name from rdb$roles where rdb$role_name in ('%1', '%2', '%3')")
                         .arg(QLatin1String(kPapelTerminal), QLatin1String(kPapelRetaguarda), QLatin1String(kPapelCadastro)))
               .size()
           == 3;
}

namespace {

// What concederPapeis() grants the checkouts' role is granted the
// register's role too (each statement to or from ROLE PDV_TERMINAL runs
// again for PDV_CADASTRO); concederCadastro() adds the register's rows.
std::function<void(const QString&)> tambemCadastro(const std::function<void(const QString&)>& define)
{
    return [define](const QString& sql) {
        define(sql);
        for (const QString& fim : {QStringLiteral(" TO ROLE "), QStringLiteral(" FROM ROLE ")}) {
            const QString papel = fim + QLatin1String(kPapelTerminal);
            if (sql.endsWith(papel)) define(sql.left(sql.size() - papel.size()) + fim + QLatin1String(kPapelCadastro));
        }
    };
}

void criaPapelCadastro(pdv::db::Connection& db, const std::function<void(const QString&)>& define)
{
    if (!nomes(db, QStringLiteral("select rdb$role_name from rdb$roles where rdb$role_name = '%1'")
                       .arg(QLatin1String(kPapelCadastro)))
             .isEmpty())
        return;
    pdv::db::Transaction tx(db);
    define(QStringLiteral("CREATE ROLE %1").arg(QLatin1String(kPapelCadastro)));
    tx.commit();
}

void concederCadastro(std::span<const Table> ts, const std::function<void(const QString&)>& define)
{
    for (const char* t : kCadastroTabelas)
        if (tabela(ts, t))
            define(QStringLiteral("GRANT INSERT, UPDATE ON %1 TO ROLE %2").arg(ident(t), QLatin1String(kPapelCadastro)));
}

}  // namespace

void concederPapeis(pdv::db::Connection& db, std::span<const Table> ts, const char* tabelaVersao,
                    const std::function<void(const QString&)>& defineSo)
{
    criaPapelCadastro(db, defineSo);
    const auto define = tambemCadastro(defineSo);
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
        if (std::any_of(std::begin(kSoLeitura), std::end(kSoLeitura), [&](const char* n) { return mesmoNome(t.name, n); })) {
            for (const QString& papel : {terminal, retaguarda})
                define(QStringLiteral("GRANT SELECT ON %1 TO ROLE %2").arg(nome, papel));
            continue;
        }
        define(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO ROLE %2").arg(nome, retaguarda));
        if (mesmoNome(t.name, "PRODUTO")) {
            define(QStringLiteral("GRANT SELECT ON %1 TO ROLE %2").arg(nome, terminal));
            QStringList colunas;
            for (const char* c : kEstoqueProduto)
                if (temColuna(t, c)) colunas << ident(c);
            if (!colunas.isEmpty())
                define(QStringLiteral("GRANT UPDATE (%1) ON %2 TO ROLE %3").arg(colunas.join(QStringLiteral(", ")), nome, terminal));
            continue;
        }
        const auto cfg = std::find_if(configuracoes().begin(), configuracoes().end(),
                                      [&](const Configuracao& c) { return mesmoNome(c.tabela, t.name); });
        if (cfg == configuracoes().end()) {
            define(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO ROLE %2").arg(nome, terminal));
            continue;
        }
        // The users' rows reach the checkouts without their password
        // records, and the tables with secrets without those, through
        // their views.
        if (!vistaDe(t.name)) define(QStringLiteral("GRANT SELECT ON %1 TO ROLE %2").arg(nome, terminal));
        QStringList colunas;
        for (const char* c : cfg->atualiza)
            if (temColuna(t, c)) colunas << ident(c);
        if (!colunas.isEmpty())
            define(QStringLiteral("GRANT UPDATE (%1) ON %2 TO ROLE %3").arg(colunas.join(QStringLiteral(", ")), nome, terminal));
    }
    for (const VistaSemSegredo& v : vistasSemSegredo()) {
        if (!tabela(ts, v.tabela)
            || nomes(db, QStringLiteral("select rdb$relation_name from rdb$relations where rdb$relation_name = '%1'")
                             .arg(ident(v.vista)))
                   .isEmpty())
            continue;
        define(QStringLiteral("GRANT SELECT ON %1 TO VIEW %2").arg(ident(v.tabela), ident(v.vista)));
        for (const QString& papel : {terminal, retaguarda})
            define(QStringLiteral("GRANT SELECT ON %1 TO ROLE %2").arg(ident(v.vista), papel));
    }
    // The key sequences are drawn by the inserting statement's trigger: the
    // checkouts' role may not step them.
    const QSet<QString> gatilhos =
        nomes(db, QStringLiteral("select rdb$trigger_name from rdb$triggers where coalesce(rdb$system_flag, 0) = 0"));
    QSet<QString> chaves;
    for (const Table& t : ts) {
        const QString seq = sequenciaDaChave(t), gatilho = gatilhoDaChave(t);
        if (seq.isEmpty() || !gatilhos.contains(gatilho)) continue;
        chaves.insert(seq);
        define(QStringLiteral("GRANT USAGE ON SEQUENCE %1 TO TRIGGER %2").arg(seq, gatilho));
    }
    for (const QString& g :
         nomes(db, QStringLiteral("select rdb$generator_name from rdb$generators where coalesce(rdb$system_flag, 0) = 0"))) {
        define(QStringLiteral("GRANT USAGE ON SEQUENCE %1 TO ROLE %2").arg(g, retaguarda));
        if (!chaves.contains(g)) define(QStringLiteral("GRANT USAGE ON SEQUENCE %1 TO ROLE %2").arg(g, terminal));
    }
    for (const DireitoProcedimento& d : kDireitos) {
        const QString proc = ident(d.procedimento);
        const Table* t = tabela(ts, d.tabela);
        if (!t || !procs.contains(proc)) continue;
        // Only the columns this program's table has.
        QStringList colunas;
        for (const QString& c : QString::fromLatin1(d.colunas).split(QStringLiteral(", "), Qt::SkipEmptyParts))
            if (temColuna(*t, c.toLatin1().constData())) colunas << c;
        const QString nome = ident(d.tabela);
        define(QStringLiteral("GRANT SELECT ON %1 TO PROCEDURE %2").arg(nome, proc));
        if (!colunas.isEmpty())
            define(QStringLiteral("GRANT UPDATE (%1) ON %2 TO PROCEDURE %3").arg(colunas.join(QStringLiteral(", ")), nome, proc));
        if (d.insere) define(QStringLiteral("GRANT INSERT, DELETE ON %1 TO PROCEDURE %2").arg(nome, proc));
        define(QStringLiteral("GRANT EXECUTE ON PROCEDURE %1 TO ROLE %2").arg(proc, retaguarda));
        if (d.terminal) define(QStringLiteral("GRANT EXECUTE ON PROCEDURE %1 TO ROLE %2").arg(proc, terminal));
    }
    // What the triggers raise when they refuse a change.
    if (!nomes(db, QStringLiteral("select rdb$exception_name from rdb$exceptions where rdb$exception_name = 'PDV_RECUSA'"))
             .isEmpty())
        for (const QString& papel : {terminal, retaguarda})
            define(QStringLiteral("GRANT USAGE ON EXCEPTION PDV_RECUSA TO ROLE %1").arg(papel));
    // The running totals: added to by the triggers of the sales' rows
    // through their procedure, the period's mark written by the movements'.
    if (tabela(ts, "RESUMO_PERIODO_FORMA") && procs.contains(QStringLiteral("PDV_SOMA_PERIODO_FORMA"))) {
        define(QStringLiteral("GRANT SELECT, INSERT, UPDATE (VALOR) ON RESUMO_PERIODO_FORMA TO PROCEDURE PDV_SOMA_PERIODO_FORMA"));
        for (const char* g : kGatilhosSoma) {
            if (!gatilhos.contains(ident(g))) continue;
            define(QStringLiteral("GRANT EXECUTE ON PROCEDURE PDV_SOMA_PERIODO_FORMA TO TRIGGER %1").arg(ident(g)));
            define(QStringLiteral("GRANT SELECT, INSERT ON RESUMO_PERIODO_FORMA TO TRIGGER %1").arg(ident(g)));
        }
    }
    // The receivables list's: added to by the instalments' trigger through
    // its procedure, which no role may run.
    if (tabela(ts, "CRECEBER_TOTAIS") && procs.contains(QStringLiteral("PDV_SOMA_TOTAIS_RECEBER"))) {
        define(QStringLiteral("GRANT SELECT, INSERT, UPDATE (ARECEBER, RECEBIDO) ON CRECEBER_TOTAIS TO PROCEDURE "
                              "PDV_SOMA_TOTAIS_RECEBER"));
        if (gatilhos.contains(QStringLiteral("TG_CRECEBER_TOTAIS")))
            define(QStringLiteral("GRANT EXECUTE ON PROCEDURE PDV_SOMA_TOTAIS_RECEBER TO TRIGGER TG_CRECEBER_TOTAIS"));
    }
    concederCadastro(ts, defineSo);
    tx.commit();
}

QString papelPedido(const QString& papel)
{
    const QString p = papel.trimmed().toUpper();
    if (p == QLatin1String("RETAGUARDA") || p == QLatin1String(kPapelRetaguarda)) return QLatin1String(kPapelRetaguarda);
    return QLatin1String(kPapelTerminal);
}

}  // namespace pdv::core::schema
