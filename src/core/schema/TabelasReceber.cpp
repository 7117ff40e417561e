// Tables and columns of the receivables screens: the receivable's receipt
// date, marking user and origin, the batch settlement header, the customer's
// messaging number and the company's dunning text. The descending key
// indexes let the next key (highest plus one) be read without a table scan
// on a shop with hundreds of thousands of instalments and ledger lines.
// The list's two totals of the whole company are kept by the database
// (CRECEBER_TOTAIS below), so that the browser does not sum every
// instalment when it opens.
#include "core/schema/Schema.h"

namespace pdv::core::schema {

namespace tabelas_receber {
constexpr int kVersao = 9;
constexpr int kSequencia = 25;
// The running totals of the list.
constexpr int kTotais = 28;

// What one instalment (row X of CRECEBER) adds to the totals, the same
// expressions in the trigger and in the first count: the kind tab it is
// listed under ('' for none of the four), whether the "Recebidas" tab lists
// it, "TOTAL À RECEBER" and "TOTAL RECEBIDO". Rows with no company or a key
// of 0 or less are never listed and count nowhere.
#define PDV_TOTAIS_TIPO(X)                                                                                            \
    "CASE WHEN " X ".TIPO = 'T' THEN 'T' WHEN " X ".TIPO = 'C' THEN 'C' WHEN " X ".TIPO = 'R' THEN 'R' WHEN " X        \
    ".TIPO = 'B' THEN 'B' ELSE '' END"
#define PDV_TOTAIS_QUITADA(X) "IIF(COALESCE(" X ".SITUACAO, '') = 'T', 'S', 'N')"
#define PDV_TOTAIS_ARECEBER(X)                                                                                        \
    "(COALESCE(" X ".VALOR, 0) + COALESCE(" X ".JUROS, 0) - COALESCE(" X ".DESCONTO, 0) - COALESCE(" X ".VRECEBIDO, 0))"
#define PDV_TOTAIS_RECEBIDO(X) "COALESCE(" X ".VRECEBIDO, 0)"
#define PDV_TOTAIS_LISTADA(X) "COALESCE(" X ".CODIGO, 0) > 0 AND " X ".FKEMPRESA IS NOT NULL"
constexpr Column key(const char* name) { return {.name = name, .type = Integer, .notNull = true, .since = kVersao}; }
constexpr Column integer(const char* name) { return {.name = name, .type = Integer, .since = kVersao}; }
constexpr Column text(const char* name, int n) { return {.name = name, .type = Varchar(n), .since = kVersao}; }
constexpr Column flag(const char* name) { return {.name = name, .type = Varchar(1), .since = kVersao}; }
constexpr Column money(const char* name) { return {.name = name, .type = Numeric(18, 2), .since = kVersao}; }
constexpr Column date(const char* name) { return {.name = name, .type = Date, .since = kVersao}; }

std::vector<Table> tabelasReceber()
{
    return {
        {.name = "CRECEBER",
         .columns = {date("DATA_RECEBIMENTO"), integer("FK_USUARIO"), integer("FK_NFE"), integer("FK_OS"),
                     integer("FKCONTA"), flag("BLOQUEADO"), flag("PAGAMENTO_LOJA"), flag("CANCELAMENTO_LOJA")},
         .primaryKey = {},
         .indexes = {{.name = "IX_CRECEBER_CODIGO_DESC", .columns = {"CODIGO"}, .descending = true, .since = kVersao},
                     {.name = "IX_CRECEBER_FKCLIENTE", .columns = {"FKCLIENTE"}, .since = kVersao},
                     {.name = "IX_CRECEBER_DTVENCIMENTO", .columns = {"DTVENCIMENTO"}, .since = kVersao}},
         .since = 1,
         .sequences = {},
         // Every write of an instalment adds its change to the totals in
         // its own transaction, to rows of that transaction only
         // (PDV_SOMA_TOTAIS_RECEBER), never to a row another terminal
         // writes too, so that no two terminals wait on each other. A change
         // within one key is one addition (none when the amounts stay, as a
         // mark does); a change of key takes the old amounts off the old key
         // and adds the new ones to the new.
         .triggers = {{.name = "TG_CRECEBER_TOTAIS",
                       .definition =
                           "AFTER INSERT OR UPDATE OR DELETE POSITION 10 AS "
                           "DECLARE ANTES BOOLEAN; DECLARE AGORA BOOLEAN; "
                           "DECLARE E1 INTEGER; DECLARE T1 VARCHAR(1); DECLARE Q1 VARCHAR(1); DECLARE V1 DATE; "
                           "DECLARE A1 NUMERIC(18, 2); DECLARE R1 NUMERIC(18, 2); "
                           "DECLARE E2 INTEGER; DECLARE T2 VARCHAR(1); DECLARE Q2 VARCHAR(1); DECLARE V2 DATE; "
                           "DECLARE A2 NUMERIC(18, 2); DECLARE R2 NUMERIC(18, 2); "
                           "BEGIN "
                           "ANTES = NOT INSERTING AND " PDV_TOTAIS_LISTADA("OLD") "; "
                           "AGORA = NOT DELETING AND " PDV_TOTAIS_LISTADA("NEW") "; "
                           "IF (ANTES) THEN BEGIN "
                           "E1 = OLD.FKEMPRESA; T1 = " PDV_TOTAIS_TIPO("OLD") "; Q1 = " PDV_TOTAIS_QUITADA("OLD") "; "
                           "V1 = OLD.DTVENCIMENTO; A1 = -" PDV_TOTAIS_ARECEBER("OLD") "; R1 = -" PDV_TOTAIS_RECEBIDO("OLD") "; "
                           "END "
                           "IF (AGORA) THEN BEGIN "
                           "E2 = NEW.FKEMPRESA; T2 = " PDV_TOTAIS_TIPO("NEW") "; Q2 = " PDV_TOTAIS_QUITADA("NEW") "; "
                           "V2 = NEW.DTVENCIMENTO; A2 = " PDV_TOTAIS_ARECEBER("NEW") "; R2 = " PDV_TOTAIS_RECEBIDO("NEW") "; "
                           "END "
                           "IF (ANTES AND AGORA AND E1 = E2 AND T1 = T2 AND Q1 = Q2 AND V1 IS NOT DISTINCT FROM V2) THEN BEGIN "
                           "A2 = A2 + A1; R2 = R2 + R1; ANTES = FALSE; "
                           "END "
                           "IF (ANTES) THEN EXECUTE PROCEDURE PDV_SOMA_TOTAIS_RECEBER (:E1, :T1, :Q1, :V1, :A1, :R1); "
                           "IF (AGORA) THEN EXECUTE PROCEDURE PDV_SOMA_TOTAIS_RECEBER (:E2, :T2, :Q2, :V2, :A2, :R2); "
                           "END",
                       .since = kTotais}}},

        // "TOTAL À RECEBER" (ARECEBER) and "TOTAL RECEBIDO" (RECEBIDO) of the
        // listed instalments by what the list filters on without reading
        // the rows: company, kind tab (TIPO 'T', 'C', 'R', 'B', '' for any
        // other), received or not (QUITADA 'S' when SITUACAO is 'T') and due
        // date. A key's total is the sum of its rows: one per transaction
        // that changed it (TRANSACAO, the writer's), added to by the trigger
        // above, until PDV_COMPACTA_TOTAIS_RECEBER folds them into one per
        // key. Written by those two procedures only (Privilegios.cpp). An
        // older database is counted once from its instalments at the
        // upgrade.
        {.name = "CRECEBER_TOTAIS",
         .columns = {{.name = "TRANSACAO", .type = BigInt, .notNull = true, .since = kTotais},
                     {.name = "FKEMPRESA", .type = Integer, .notNull = true, .since = kTotais},
                     {.name = "TIPO", .type = Varchar(1), .notNull = true, .since = kTotais},
                     {.name = "QUITADA", .type = Varchar(1), .notNull = true, .since = kTotais},
                     {.name = "DTVENCIMENTO", .type = Date, .since = kTotais},
                     {.name = "ARECEBER", .type = Numeric(18, 2), .notNull = true, .since = kTotais},
                     {.name = "RECEBIDO", .type = Numeric(18, 2), .notNull = true, .since = kTotais}},
         .primaryKey = {},
         // A writer finds its own row of a key; its rows are the newest
         // entries of the index, so its writes touch the index's last pages.
         // The sums and the fold read the whole table.
         .indexes = {{.name = "IX_CRECEBER_TOTAIS_TRANSACAO",
                      .columns = {"TRANSACAO", "FKEMPRESA", "DTVENCIMENTO", "TIPO", "QUITADA"},
                      .since = kTotais}},
         .since = kTotais,
         .fill = {"DELETE FROM CRECEBER_TOTAIS",
                  "INSERT INTO CRECEBER_TOTAIS (TRANSACAO, FKEMPRESA, TIPO, QUITADA, DTVENCIMENTO, ARECEBER, RECEBIDO) "
                  "SELECT CURRENT_TRANSACTION, FKEMPRESA, TIPO, QUITADA, DTVENCIMENTO, SUM(ARECEBER), SUM(RECEBIDO) FROM ("
                  "SELECT R.FKEMPRESA, " PDV_TOTAIS_TIPO("R") " AS TIPO, " PDV_TOTAIS_QUITADA("R") " AS QUITADA, "
                  "R.DTVENCIMENTO, " PDV_TOTAIS_ARECEBER("R") " AS ARECEBER, " PDV_TOTAIS_RECEBIDO("R") " AS RECEBIDO "
                  "FROM CRECEBER R WHERE " PDV_TOTAIS_LISTADA("R") ") "
                  "GROUP BY FKEMPRESA, TIPO, QUITADA, DTVENCIMENTO HAVING SUM(ARECEBER) <> 0 OR SUM(RECEBIDO) <> 0"}},

        {.name = "CRRECEBIMENTO",
         .columns = {},
         .primaryKey = {},
         .indexes = {{.name = "IX_CRRECEBIMENTO_CODIGO_DESC", .columns = {"CODIGO"}, .descending = true,
                      .since = kVersao}},
         .since = 1,
         .sequences = {}},

        {.name = "CAIXA",
         .columns = {},
         .primaryKey = {},
         .indexes = {{.name = "IX_CAIXA_CODIGO_DESC", .columns = {"CODIGO"}, .descending = true, .since = kVersao},
                     {.name = "IX_CAIXA_FKRECEBER", .columns = {"FKRECEBER"}, .since = kVersao}},
         .since = 1,
         .sequences = {}},

        // One batch settlement: the customer's marked instalments paid at once.
        {.name = "CRRECEBIMENTO_LOTE",
         .columns = {key("CODIGO"), date("DATA"), integer("FK_PLANO"), integer("FK_CONTA"), integer("FK_FPG"),
                     money("SALDO"), {.name = "JUROS_PERC", .type = Numeric(18, 4), .since = kVersao},
                     money("JUROS_VALOR"), money("TOTAL_C_JUROS"),
                     {.name = "DESCONTO_PERC", .type = Numeric(18, 4), .since = kVersao}, money("DESCONTO_VALOR"),
                     money("TOTAL_FINAL"), money("TOTAL_RECEBIDO"), integer("FK_EMPRESA"), integer("FK_USUARIO")},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_CRRECEBIMENTO_LOTE_DESC", .columns = {"CODIGO"}, .descending = true,
                      .since = kVersao}},
         .since = kVersao,
         // Several tills settle batches at once (see TabelasNumeracao.cpp).
         .sequences = {{.name = "GEN_CRRECEBIMENTO_LOTE_ID", .since = kSequencia}}},

        // WHATSAPP: area code and number, 11 characters, for the dunning queue;
        // PARC: a partner listed among the customers of the receivables.
        {.name = "PESSOA",
         .columns = {text("WHATSAPP", 20), text("CELULAR1", 20), flag("PARC")},
         .primaryKey = {},
         .indexes = {{.name = "IX_PESSOA_RAZAO", .columns = {"RAZAO"}, .since = kVersao}},
         .since = 1,
         .sequences = {}},

        // The standard text the outside sender puts before a dunning message.
        {.name = "EMPRESA",
         .columns = {{.name = "MENSAGEM_COBRANCA", .type = BlobText, .since = kVersao}},
         .primaryKey = {},
         .indexes = {},
         .since = 1,
         .sequences = {}},
    };
}

std::vector<Procedure> procedimentosReceber()
{
    return {
        // Adds to the writing transaction's own row of a key, making it on
        // the first change: no other transaction writes that row.
        {.name = "PDV_SOMA_TOTAIS_RECEBER",
         .definition = "(P_EMPRESA TYPE OF COLUMN CRECEBER_TOTAIS.FKEMPRESA, P_TIPO TYPE OF COLUMN CRECEBER_TOTAIS.TIPO, "
                       " P_QUITADA TYPE OF COLUMN CRECEBER_TOTAIS.QUITADA, "
                       " P_VENCIMENTO TYPE OF COLUMN CRECEBER_TOTAIS.DTVENCIMENTO, "
                       " P_ARECEBER TYPE OF COLUMN CRECEBER_TOTAIS.ARECEBER, "
                       " P_RECEBIDO TYPE OF COLUMN CRECEBER_TOTAIS.RECEBIDO) AS "
                       "BEGIN "
                       "  IF (P_ARECEBER = 0 AND P_RECEBIDO = 0) THEN EXIT; "
                       "  UPDATE CRECEBER_TOTAIS SET ARECEBER = ARECEBER + :P_ARECEBER, RECEBIDO = RECEBIDO + :P_RECEBIDO "
                       "   WHERE TRANSACAO = CURRENT_TRANSACTION AND FKEMPRESA = :P_EMPRESA "
                       "     AND DTVENCIMENTO IS NOT DISTINCT FROM :P_VENCIMENTO AND TIPO = :P_TIPO AND QUITADA = :P_QUITADA; "
                       "  IF (ROW_COUNT = 0) THEN "
                       "    INSERT INTO CRECEBER_TOTAIS (TRANSACAO, FKEMPRESA, TIPO, QUITADA, DTVENCIMENTO, ARECEBER, RECEBIDO) "
                       "    VALUES (CURRENT_TRANSACTION, :P_EMPRESA, :P_TIPO, :P_QUITADA, :P_VENCIMENTO, :P_ARECEBER, "
                       "            :P_RECEBIDO); "
                       "END",
         .table = "CRECEBER_TOTAIS",
         .since = kTotais},
        // Folds the running totals into one row per key (none for a key
        // that sums to nothing) once the rows beyond one per key outnumber
        // the keys by more than P_FOLGA: the whole table is written again,
        // so that a fold costs a few rows per row it removes. CHAVES: the
        // keys written, 0 when nothing was done.
        // It sums and deletes what its snapshot sees: rows another terminal
        // writes meanwhile are neither summed nor deleted, and a row another
        // fold deleted first fails the delete (a conflict: the whole call
        // undone). Under read committed the delete could meet rows committed
        // after the sums were read: it does nothing there. The grouping is
        // sorted whole before its first row, so the rows written are not
        // read again; they are this transaction's, the ones deleted every
        // other.
        {.name = "PDV_COMPACTA_TOTAIS_RECEBER",
         .definition = "(P_FOLGA INTEGER) RETURNS (CHAVES INTEGER) AS "
                       "DECLARE E INTEGER; DECLARE T VARCHAR(1); DECLARE Q VARCHAR(1); DECLARE V DATE; "
                       "DECLARE A NUMERIC(18, 2); DECLARE R NUMERIC(18, 2); DECLARE N INTEGER; DECLARE G INTEGER; "
                       "BEGIN "
                       "  CHAVES = 0; "
                       "  IF (RDB$GET_CONTEXT('SYSTEM', 'ISOLATION_LEVEL') NOT IN ('SNAPSHOT', 'CONSISTENCY')) THEN BEGIN "
                       "    SUSPEND; EXIT; "
                       "  END "
                       "  SELECT COUNT(*) FROM CRECEBER_TOTAIS INTO :N; "
                       "  SELECT COUNT(*) FROM (SELECT 1 AS UM FROM CRECEBER_TOTAIS "
                       "      GROUP BY FKEMPRESA, TIPO, QUITADA, DTVENCIMENTO) INTO :G; "
                       "  IF (N - G <= G + COALESCE(P_FOLGA, 0)) THEN BEGIN "
                       "    SUSPEND; EXIT; "
                       "  END "
                       "  FOR SELECT FKEMPRESA, TIPO, QUITADA, DTVENCIMENTO, SUM(ARECEBER), SUM(RECEBIDO) "
                       "      FROM CRECEBER_TOTAIS GROUP BY FKEMPRESA, TIPO, QUITADA, DTVENCIMENTO "
                       "      HAVING SUM(ARECEBER) <> 0 OR SUM(RECEBIDO) <> 0 "
                       "      INTO :E, :T, :Q, :V, :A, :R DO BEGIN "
                       "    INSERT INTO CRECEBER_TOTAIS (TRANSACAO, FKEMPRESA, TIPO, QUITADA, DTVENCIMENTO, ARECEBER, RECEBIDO) "
                       "    VALUES (CURRENT_TRANSACTION, :E, :T, :Q, :V, :A, :R); "
                       "    CHAVES = CHAVES + 1; "
                       "  END "
                       "  DELETE FROM CRECEBER_TOTAIS WHERE TRANSACAO <> CURRENT_TRANSACTION; "
                       "  IF (ROW_COUNT <> N) THEN "
                       "    EXCEPTION PDV_RECUSA 'Os totais das contas a receber mudaram durante a compactação.'; "
                       "  SUSPEND; "
                       "END",
         .table = "CRECEBER_TOTAIS",
         .since = kTotais},
    };
}

#undef PDV_TOTAIS_TIPO
#undef PDV_TOTAIS_QUITADA
#undef PDV_TOTAIS_ARECEBER
#undef PDV_TOTAIS_RECEBIDO
#undef PDV_TOTAIS_LISTADA

}  // namespace tabelas_receber

std::vector<Table> tabelasReceber() { return tabelas_receber::tabelasReceber(); }
std::vector<Procedure> procedimentosReceber() { return tabelas_receber::procedimentosReceber(); }

}  // namespace pdv::core::schema
