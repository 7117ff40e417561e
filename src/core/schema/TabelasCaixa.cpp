// Tables and columns of the till's day after the opening: the cash-out and
// cash-in plans, the till summary of a user's period with its counted-cash
// line, the receipts of receivables a till takes, the terminal's choice
// of closing report, and the running totals of a till period per payment
// form with the triggers and the procedure that keep them.
#include "core/schema/Schema.h"

namespace pdv::core::schema {

namespace tabelas_caixa {
constexpr int kVersao = 4;
// The period's running totals per payment form.
constexpr int kSaldo = 23;
// The triggers add to a running total through one procedure.
constexpr int kSoma = 26;
// A till counts an unmarked period through a procedure.
constexpr int kConta = 27;
constexpr Column key(const char* name) { return {.name = name, .type = Integer, .notNull = true, .since = kVersao}; }
constexpr Column integer(const char* name) { return {.name = name, .type = Integer, .since = kVersao}; }
constexpr Column text(const char* name, int n) { return {.name = name, .type = Varchar(n), .since = kVersao}; }
constexpr Column money(const char* name) { return {.name = name, .type = Numeric(18, 2), .since = kVersao}; }

std::vector<Table> tabelasCaixa()
{
    return {
        // 'D' debit / 'C' credit nature of a plan.
        {.name = "PLANO", .columns = {text("DC", 1)}},

        // TIPOFECHAMENTO: closing report of the terminal ('0' page, '1' page
        // with products and sales, '2' roll with products and sales, '3'
        // roll); MEIAFOLHA 'S': the page report on half sheets, two copies.
        {.name = "VENDAS_TERMINAIS",
         .columns = {{.name = "TIPOFECHAMENTO", .type = Varchar(1), .defaultSql = "'3'", .since = kVersao},
                     {.name = "MEIAFOLHA", .type = Varchar(1), .defaultSql = "'N'", .since = kVersao}}},

        // One summary line of a user's till period: FLAG 'A' computed from
        // the period's movements, 'B' the cash counted at the closing.
        {.name = "RESUMO_CAIXA",
         .columns = {key("CODIGO"), integer("LOTE"), integer("USUARIO"), integer("CAIXA"), integer("FKEMPRESA"),
                     {.name = "DATA_HORA", .type = Timestamp, .since = kVersao}, text("FLAG", 1), text("TIPO", 1),
                     text("HISTORICO", 100), integer("FPG"), money("ENTRADA"), money("SAIDA")},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_RESUMO_CAIXA_LOTE", .columns = {"LOTE", "USUARIO"}, .since = kVersao}},
         .since = kVersao,
         .sequences = {{.name = "GEN_RESUMO_CAIXA_ID", .since = kVersao}}},

        // One receipt (payment) against a receivable; ID_SUBCAIXA is the
        // period of the till that took it.
        {.name = "CRRECEBIMENTO",
         .columns = {key("CODIGO"), integer("FKRECEBER"), integer("FKCLIENTE"),
                     {.name = "DATA", .type = Date, .since = kVersao}, integer("FKPLANO"), integer("FK_FORMA_PGTO"),
                     integer("FKCONTA"), text("NUMERO_CHEQUE", 30), money("VALOR_PARCELA"),
                     {.name = "PERC_JUROS", .type = Numeric(18, 4), .since = kVersao}, money("JUROS"),
                     {.name = "PERC_DESCONTO", .type = Numeric(18, 4), .since = kVersao}, money("DESCONTO"),
                     money("VALOR_RECEBIDO"), integer("FKKEMPRESA"), integer("FKUSUARIO"), integer("ID_SUBCAIXA"),
                     integer("FKLOTE")},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_CRRECEBIMENTO_FKRECEBER", .columns = {"FKRECEBER"}, .since = kVersao},
                     {.name = "IX_CRRECEBIMENTO_SUBCAIXA", .columns = {"ID_SUBCAIXA"}, .since = kVersao}},
         .since = kVersao},

        // What the finished sales of a till period took per payment form,
        // kept by the triggers below in the transaction of every write of a
        // sale's movement, header or payment line, so that the summary and
        // the drawer's balance never read the period's sales. Each period
        // is written by its own till only. ID_FORMA -1 marks a period
        // counted from its first movement on; a period without the mark
        // (movements from before these triggers) is counted once from the
        // sales by the first reader (ResumoPorForma). The triggers add to a
        // total through PDV_SOMA_PERIODO_FORMA (procedimentosCaixa()).
        {.name = "RESUMO_PERIODO_FORMA",
         .columns = {{.name = "LOTE", .type = Integer, .notNull = true, .since = kSaldo},
                     {.name = "USUARIO", .type = Integer, .notNull = true, .since = kSaldo},
                     {.name = "ID_FORMA", .type = Integer, .notNull = true, .since = kSaldo},
                     {.name = "VALOR", .type = Numeric(18, 4), .notNull = true, .defaultSql = "0", .since = kSaldo}},
         .primaryKey = {"LOTE", "USUARIO", "ID_FORMA"},
         .since = kSaldo},
        // The period's own movements (opening, cash in, cash out) without
        // its sales: FKVENDA 0 or null within the period's range.
        {.name = "CONTAS_MOVIMENTO",
         .indexes = {{.name = "IX_CONTAS_MOVIMENTO_PERIODO", .columns = {"ID_USUARIO", "LOTE", "FKVENDA"}, .since = kSaldo}},
         .triggers = {{.name = "TG_CONTAS_MOVIMENTO_PERIODO",
                       .definition = "AFTER INSERT OR UPDATE OR DELETE POSITION 10 AS "
                                     "DECLARE F INTEGER; DECLARE D NUMERIC(18, 4); "
                                     "BEGIN "
                                     "IF (UPDATING AND NEW.FKVENDA IS NOT DISTINCT FROM OLD.FKVENDA "
                                     "AND NEW.LOTE IS NOT DISTINCT FROM OLD.LOTE "
                                     "AND NEW.ID_USUARIO IS NOT DISTINCT FROM OLD.ID_USUARIO) THEN EXIT; "
                                     "IF (NOT INSERTING AND OLD.FKVENDA > 0 AND OLD.LOTE IS NOT NULL "
                                     "AND OLD.ID_USUARIO IS NOT NULL) THEN "
                                     "FOR SELECT F.ID_FORMA, SUM(F.VALOR - COALESCE(F.TROCO, 0)) FROM VENDAS_FPG F "
                                     "JOIN VENDAS_MASTER V ON V.CODIGO = F.VENDAS_MASTER WHERE F.VENDAS_MASTER = OLD.FKVENDA "
                                     "AND V.SITUACAO = 'F' AND F.VALOR > 0 AND F.ID_FORMA IS NOT NULL GROUP BY F.ID_FORMA "
                                     "INTO :F, :D DO "
                                     "EXECUTE PROCEDURE PDV_SOMA_PERIODO_FORMA (OLD.LOTE, OLD.ID_USUARIO, :F, -:D); "
                                     "IF (NOT DELETING AND NEW.LOTE IS NOT NULL AND NEW.ID_USUARIO IS NOT NULL) THEN BEGIN "
                                     "IF (INSERTING AND NOT EXISTS (SELECT 1 FROM RESUMO_PERIODO_FORMA WHERE "
                                     "LOTE = NEW.LOTE AND USUARIO = NEW.ID_USUARIO AND ID_FORMA = -1) AND NOT EXISTS "
                                     "(SELECT 1 FROM CONTAS_MOVIMENTO WHERE ID_USUARIO = NEW.ID_USUARIO AND "
                                     "LOTE = NEW.LOTE AND CODIGO <> NEW.CODIGO)) THEN "
                                     "INSERT INTO RESUMO_PERIODO_FORMA (LOTE, USUARIO, ID_FORMA, VALOR) "
                                     "VALUES (NEW.LOTE, NEW.ID_USUARIO, -1, 0); "
                                     "IF (NEW.FKVENDA > 0) THEN "
                                     "FOR SELECT F.ID_FORMA, SUM(F.VALOR - COALESCE(F.TROCO, 0)) FROM VENDAS_FPG F "
                                     "JOIN VENDAS_MASTER V ON V.CODIGO = F.VENDAS_MASTER WHERE F.VENDAS_MASTER = NEW.FKVENDA "
                                     "AND V.SITUACAO = 'F' AND F.VALOR > 0 AND F.ID_FORMA IS NOT NULL GROUP BY F.ID_FORMA "
                                     "INTO :F, :D DO "
                                     "EXECUTE PROCEDURE PDV_SOMA_PERIODO_FORMA (NEW.LOTE, NEW.ID_USUARIO, :F, :D); "
                                     "END "
                                     "END",
                       .since = kSoma}}},
        // A sale counts in its movements' periods while it is finished.
        {.name = "VENDAS_MASTER",
         .triggers = {{.name = "TG_VENDAS_MASTER_PERIODO",
                       .definition = "AFTER INSERT OR UPDATE OR DELETE POSITION 10 AS "
                                     "DECLARE ANTES BOOLEAN; DECLARE AGORA BOOLEAN; DECLARE SINAL INTEGER; DECLARE C INTEGER; "
                                     "DECLARE L INTEGER; DECLARE U INTEGER; DECLARE F INTEGER; DECLARE D NUMERIC(18, 4); "
                                     "BEGIN "
                                     "ANTES = NOT INSERTING AND COALESCE(OLD.SITUACAO, '') = 'F'; "
                                     "AGORA = NOT DELETING AND COALESCE(NEW.SITUACAO, '') = 'F'; "
                                     "IF (ANTES = AGORA) THEN EXIT; "
                                     "SINAL = IIF(AGORA, 1, -1); "
                                     "C = IIF(DELETING, OLD.CODIGO, NEW.CODIGO); "
                                     "FOR SELECT M.LOTE, M.ID_USUARIO FROM CONTAS_MOVIMENTO M WHERE M.FKVENDA = :C "
                                     "AND :C > 0 AND M.LOTE IS NOT NULL AND M.ID_USUARIO IS NOT NULL INTO :L, :U DO "
                                     "FOR SELECT F.ID_FORMA, SUM(F.VALOR - COALESCE(F.TROCO, 0)) FROM VENDAS_FPG F "
                                     "WHERE F.VENDAS_MASTER = :C AND F.VALOR > 0 AND F.ID_FORMA IS NOT NULL "
                                     "GROUP BY F.ID_FORMA INTO :F, :D DO "
                                     "EXECUTE PROCEDURE PDV_SOMA_PERIODO_FORMA (:L, :U, :F, :SINAL * :D); "
                                     "END",
                       .since = kSoma}}},
        // A payment line counts in the periods of its sale's movements
        // while the sale is finished.
        {.name = "VENDAS_FPG",
         .triggers = {{.name = "TG_VENDAS_FPG_PERIODO",
                       .definition = "AFTER INSERT OR UPDATE OR DELETE POSITION 10 AS "
                                     "DECLARE L INTEGER; DECLARE U INTEGER; "
                                     "BEGIN "
                                     "IF (UPDATING AND NEW.VALOR IS NOT DISTINCT FROM OLD.VALOR "
                                     "AND NEW.TROCO IS NOT DISTINCT FROM OLD.TROCO "
                                     "AND NEW.ID_FORMA IS NOT DISTINCT FROM OLD.ID_FORMA "
                                     "AND NEW.VENDAS_MASTER IS NOT DISTINCT FROM OLD.VENDAS_MASTER) THEN EXIT; "
                                     "IF (NOT INSERTING AND OLD.VALOR > 0 AND OLD.ID_FORMA IS NOT NULL AND EXISTS "
                                     "(SELECT 1 FROM VENDAS_MASTER V WHERE V.CODIGO = OLD.VENDAS_MASTER AND V.SITUACAO = 'F')) THEN "
                                     "FOR SELECT M.LOTE, M.ID_USUARIO FROM CONTAS_MOVIMENTO M WHERE M.FKVENDA = OLD.VENDAS_MASTER "
                                     "AND OLD.VENDAS_MASTER > 0 AND M.LOTE IS NOT NULL AND M.ID_USUARIO IS NOT NULL "
                                     "INTO :L, :U DO "
                                     "EXECUTE PROCEDURE PDV_SOMA_PERIODO_FORMA (:L, :U, OLD.ID_FORMA, "
                                     "-(OLD.VALOR - COALESCE(OLD.TROCO, 0))); "
                                     "IF (NOT DELETING AND NEW.VALOR > 0 AND NEW.ID_FORMA IS NOT NULL AND EXISTS "
                                     "(SELECT 1 FROM VENDAS_MASTER V WHERE V.CODIGO = NEW.VENDAS_MASTER AND V.SITUACAO = 'F')) THEN "
                                     "FOR SELECT M.LOTE, M.ID_USUARIO FROM CONTAS_MOVIMENTO M WHERE M.FKVENDA = NEW.VENDAS_MASTER "
                                     "AND NEW.VENDAS_MASTER > 0 AND M.LOTE IS NOT NULL AND M.ID_USUARIO IS NOT NULL "
                                     "INTO :L, :U DO "
                                     "EXECUTE PROCEDURE PDV_SOMA_PERIODO_FORMA (:L, :U, NEW.ID_FORMA, "
                                     "NEW.VALOR - COALESCE(NEW.TROCO, 0)); "
                                     "END",
                       .since = kSoma}}},
    };
}

std::vector<Procedure> procedimentosCaixa()
{
    // Adds P_VALOR (negative to take it off) to a period's total of one
    // payment form, making the row when the period has none for the form.
    // The period is written by its own till only, so no other transaction
    // makes the same row meanwhile.
    return {
        {.name = "PDV_SOMA_PERIODO_FORMA",
         .definition = "(P_LOTE TYPE OF COLUMN RESUMO_PERIODO_FORMA.LOTE, "
                       " P_USUARIO TYPE OF COLUMN RESUMO_PERIODO_FORMA.USUARIO, "
                       " P_ID_FORMA TYPE OF COLUMN RESUMO_PERIODO_FORMA.ID_FORMA, "
                       " P_VALOR TYPE OF COLUMN RESUMO_PERIODO_FORMA.VALOR) AS "
                       "BEGIN "
                       "  UPDATE RESUMO_PERIODO_FORMA SET VALOR = VALOR + :P_VALOR "
                       "   WHERE LOTE = :P_LOTE AND USUARIO = :P_USUARIO AND ID_FORMA = :P_ID_FORMA; "
                       "  IF (ROW_COUNT = 0) THEN "
                       "    INSERT INTO RESUMO_PERIODO_FORMA (LOTE, USUARIO, ID_FORMA, VALOR) "
                       "    VALUES (:P_LOTE, :P_USUARIO, :P_ID_FORMA, :P_VALOR); "
                       "END",
         .table = "RESUMO_PERIODO_FORMA",
         .since = kSoma},
        // Once per period that was open when the running totals came in
        // (no mark -1 yet): what the triggers added so far is replaced by
        // the count of its finished sales, and the period marked. The
        // checkouts run it; they do not write the totals themselves.
        {.name = "PDV_CONTA_PERIODO",
         .definition = "(P_LOTE TYPE OF COLUMN RESUMO_PERIODO_FORMA.LOTE, "
                       " P_USUARIO TYPE OF COLUMN RESUMO_PERIODO_FORMA.USUARIO) AS "
                       "BEGIN "
                       "  IF (EXISTS (SELECT 1 FROM RESUMO_PERIODO_FORMA WHERE LOTE = :P_LOTE AND USUARIO = :P_USUARIO "
                       "      AND ID_FORMA = -1)) THEN EXIT; "
                       "  DELETE FROM RESUMO_PERIODO_FORMA WHERE LOTE = :P_LOTE AND USUARIO = :P_USUARIO; "
                       "  INSERT INTO RESUMO_PERIODO_FORMA (LOTE, USUARIO, ID_FORMA, VALOR) "
                       "  SELECT :P_LOTE, :P_USUARIO, F.ID_FORMA, SUM(F.VALOR - COALESCE(F.TROCO, 0)) FROM CONTAS_MOVIMENTO M "
                       "  JOIN VENDAS_MASTER V ON V.CODIGO = M.FKVENDA JOIN VENDAS_FPG F ON F.VENDAS_MASTER = V.CODIGO "
                       "  WHERE M.ID_USUARIO = :P_USUARIO AND M.LOTE = :P_LOTE AND M.FKVENDA > 0 AND V.SITUACAO = 'F' "
                       "  AND F.VALOR > 0 AND F.ID_FORMA IS NOT NULL GROUP BY F.ID_FORMA; "
                       "  INSERT INTO RESUMO_PERIODO_FORMA (LOTE, USUARIO, ID_FORMA, VALOR) VALUES (:P_LOTE, :P_USUARIO, -1, 0); "
                       "END",
         .table = "RESUMO_PERIODO_FORMA",
         .since = kConta},
    };
}

}  // namespace tabelas_caixa

std::vector<Table> tabelasCaixa() { return tabelas_caixa::tabelasCaixa(); }
std::vector<Procedure> procedimentosCaixa() { return tabelas_caixa::procedimentosCaixa(); }

}  // namespace pdv::core::schema
