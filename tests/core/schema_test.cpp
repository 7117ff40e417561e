#include "core/schema/Schema.h"
#include "platform/db/Query.h"
#include "support/TestDb.h"

#include <QSet>
#include <tuple>

using namespace pdv;
using namespace pdv::core::schema;

class SchemaTest : public test::DbFixture {};

TEST_F(SchemaTest, TemplateHasEveryTableColumnAndKeyIndex)
{
    QSet<QString> have;
    pdv::db::Query q(db, "select trim(rdb$relation_name) || '.' || trim(rdb$field_name) from rdb$relation_fields "
                         "where coalesce(rdb$system_flag, 0) = 0");
    for (q.open(); !q.eof(); q.next()) have.insert(q.record().value(0).toString());
    for (const Table& t : tables())
        for (const Column& c : t.columns)
            EXPECT_TRUE(have.contains(QString(t.name) + "." + c.name)) << t.name << "." << c.name;
    for (const Table& t : tables())
        for (const Sequence& q : t.sequences)
            EXPECT_EQ(db.scalar("select count(*) from rdb$generators where rdb$generator_name = :n", {{"n", q.name}}).toInt(), 1)
                << q.name;
    // The keys every terminal draws at once, and the widths the sale screen
    // needs, come with the schema: nothing is created at a terminal's first item.
    for (const char* g : {"GEN_VENDAS_DETALHE_ID", "GEN_NFCE_DETALHE_ID"})
        EXPECT_EQ(db.scalar("select count(*) from rdb$generators where rdb$generator_name = :n", {{"n", g}}).toInt(), 1) << g;
    for (auto [tabela, coluna, largura] : {std::tuple{"PRODUTO", "PREFIXO_BALANCA", 8}, {"VENDAS_MASTER", "TELA", 20},
                                                {"MENSAGEM_ZAP", "MENSAGEM", 8000}})
        EXPECT_EQ(db.scalar("select f.rdb$character_length from rdb$relation_fields r join rdb$fields f on "
                            "f.rdb$field_name = r.rdb$field_source where r.rdb$relation_name = :t and r.rdb$field_name = :c",
                            {{"t", tabela}, {"c", coluna}})
                      .toInt(),
                  largura)
            << tabela << "." << coluna;
    // The descending index behind fast max+1 numbering.
    EXPECT_EQ(db.scalar("select rdb$index_type from rdb$indices where rdb$index_name = 'DX_VENDAS_MASTER'").toInt(), 1);
    EXPECT_EQ(databaseVersion(db), programVersion());
    // Applying again changes nothing and fails nothing.
    EXPECT_NO_THROW(pdv::core::schema::aplicar(db));
}

// An index on an expression: created with the schema, on that expression,
// and again by an upgrade of a database that lacks it.
TEST_F(SchemaTest, ExpressionIndexesComeWithTheSchema)
{
    const auto expressao = [&] {
        return db.scalar("select rdb$expression_source from rdb$indices where rdb$index_name = 'IX_PESSOA_CELULAR1_S05'")
            .toString()
            .simplified();
    };
    EXPECT_EQ(expressao(), "(substring(CELULAR1 from 5))");
    db.execute("drop index IX_PESSOA_CELULAR1_S05");
    db.execute("delete from VERSAO_ESQUEMA");
    db.execute("insert into VERSAO_ESQUEMA (VERSAO) values (20)");
    pdv::core::schema::aplicar(db);
    EXPECT_EQ(expressao(), "(substring(CELULAR1 from 5))");
}

// The item table keeps only the indexes something reads by; a database of
// the version before has the other two (and the kit components' descending
// key index): the upgrade drops them and keeps the rows, and the sequences
// still move past keys written without them.
TEST_F(SchemaTest, UpgradeDropsIndexesAnItemNeedNotWrite)
{
    const auto existe = [&](const char* indice) {
        return db.scalar("select count(*) from rdb$indices where rdb$index_name = :n", {{"n", indice}}).toInt() == 1;
    };
    for (const char* i : {"IX_VENDAS_DETALHE_PRODUTO", "DX_VENDAS_DETALHE", "DX_VENDAS_COMPOSICAO"}) EXPECT_FALSE(existe(i)) << i;
    for (const char* i : {"PK_VENDAS_DETALHE", "IX_VENDAS_DETALHE_FKVENDA", "IX_VENDAS_DETALHE_PROD_COD",
                          "IX_VENDAS_COMPOSICAO_ITEM", "DX_VENDAS_MASTER"})
        EXPECT_TRUE(existe(i)) << i;

    db.execute("create index IX_VENDAS_DETALHE_PRODUTO on VENDAS_DETALHE (ID_PRODUTO)");
    db.execute("create descending index DX_VENDAS_DETALHE on VENDAS_DETALHE (CODIGO)");
    db.execute("create descending index DX_VENDAS_COMPOSICAO on VENDAS_COMPOSICAO (CODIGO)");
    db.execute("delete from VERSAO_ESQUEMA");
    db.execute("insert into VERSAO_ESQUEMA (VERSAO) values (21)");
    const int chave = db.scalar("select gen_id(GEN_VENDAS_DETALHE_ID, 0) from rdb$database").toInt() + 50;
    db.execute("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, QTD) values (:c, 1, 7, 2)", {{"c", chave}});
    pdv::core::schema::aplicar(db);
    for (const char* i : {"IX_VENDAS_DETALHE_PRODUTO", "DX_VENDAS_DETALHE", "DX_VENDAS_COMPOSICAO"}) EXPECT_FALSE(existe(i)) << i;
    EXPECT_TRUE(existe("IX_VENDAS_DETALHE_PROD_COD"));
    EXPECT_EQ(databaseVersion(db), programVersion());
    EXPECT_EQ(db.scalar("select ID_PRODUTO from VENDAS_DETALHE where CODIGO = :c", {{"c", chave}}).toInt(), 7);
    EXPECT_EQ(db.scalar("select next value for GEN_VENDAS_DETALHE_ID from rdb$database").toInt(), chave + 1);
    EXPECT_NO_THROW(pdv::core::schema::aplicar(db));
}

// The tables every terminal inserts into at once take their keys from
// sequences. A database of the version before has none of them: the upgrade
// makes each one past the highest key already stored, drawn by the
// inserting statement's trigger (the terminals' role may not step it).
TEST_F(SchemaTest, UpgradeKeysTheSharedTablesBySequences)
{
    const std::vector<std::pair<const char*, const char*>> chaves{
        {"VENDAS_MASTER", "GEN_VENDAS_MASTER_ID"}, {"VENDAS_FPG", "GEN_VENDAS_FPG_ID"},
        {"CONTAS_MOVIMENTO", "GEN_CONTAS_MOVIMENTO_ID"}, {"CAIXA", "GEN_CAIXA_ID"},
        {"PESSOA_CONTA", "GEN_PESSOA_CONTA_ID"}, {"CRECEBER", "GEN_CRECEBER_ID"},
        {"CRRECEBIMENTO", "GEN_CRRECEBIMENTO_ID"}, {"CRRECEBIMENTO_LOTE", "GEN_CRRECEBIMENTO_LOTE_ID"},
    };
    int maior = 700;
    for (const auto& [tabela, sequencia] : chaves) {
        db.execute(QString("drop trigger TK_%1").arg(tabela));
        db.execute(QString("drop sequence %1").arg(sequencia));
        for (int k : {3, ++maior}) db.execute(QString("insert into %1 (CODIGO) values (:k)").arg(tabela), {{"k", k}});
    }
    // Neither the users' view, the password procedures nor the finished
    // sales' triggers were there.
    db.execute("drop view VW_USUARIOS");
    for (const char* p : {"PDV_SAL_SENHA", "PDV_CONFERE_SENHA", "PDV_CONTA_PERIODO"})
        db.execute(QString("drop procedure %1").arg(p));
    for (const char* g : {"TP_VENDAS_MASTER_FINALIZADA", "TP_VENDAS_FPG_FINALIZADA", "TP_PIX_FINALIZADA"})
        db.execute(QString("drop trigger %1").arg(g));
    db.execute("delete from VERSAO_ESQUEMA");
    db.execute("insert into VERSAO_ESQUEMA (VERSAO) values (24)");
    pdv::core::schema::aplicar(db);
    EXPECT_EQ(databaseVersion(db), programVersion());
    const auto conta = [&](const QString& sql) { return db.scalar(sql).toInt(); };
    EXPECT_EQ(conta("select count(*) from rdb$relation_fields where rdb$relation_name = 'VW_USUARIOS'"),
              conta("select count(*) from rdb$relation_fields where rdb$relation_name = 'USUARIOS'") - 2);
    EXPECT_EQ(conta("select count(*) from rdb$relation_fields where rdb$relation_name = 'VW_USUARIOS' "
                    "and rdb$field_name in ('SENHA', 'SENHA_HASH')"),
              0);
    EXPECT_EQ(conta("select count(*) from rdb$procedures where rdb$procedure_name in ('PDV_SAL_SENHA', "
                    "'PDV_CONFERE_SENHA', 'PDV_CONTA_PERIODO')"),
              3);
    EXPECT_EQ(conta("select count(*) from rdb$triggers where rdb$trigger_name starting with 'TP_'"), 9);
    maior = 700;
    for (const auto& [tabela, sequencia] : chaves) {
        SCOPED_TRACE(tabela);
        EXPECT_EQ(db.scalar(QString("select next value for %1 from rdb$database").arg(sequencia)).toInt(), ++maior + 1);
        // Drawn by the inserting statement's trigger; the checkouts' role
        // may not step it.
        const auto usa = [&](const QString& quem) {
            return db.scalar("select count(*) from rdb$user_privileges where rdb$relation_name = :g and "
                             "rdb$user = :p and rdb$privilege = 'G'",
                             {{"g", sequencia}, {"p", quem}})
                .toInt();
        };
        EXPECT_EQ(usa(QString("TK_%1").arg(tabela)), 1);
        EXPECT_EQ(usa(pdv::core::schema::kPapelTerminal), 0);
        EXPECT_EQ(usa(pdv::core::schema::kPapelRetaguarda), 1);
    }
    EXPECT_NO_THROW(pdv::core::schema::aplicar(db));
}

// A database of an earlier version has the outgoing message column at 300
// characters: the upgrade widens it and keeps the queued messages.
TEST_F(SchemaTest, UpgradeWidensMessageQueueColumn)
{
    db.execute("alter table MENSAGEM_ZAP drop MENSAGEM");
    db.execute("alter table MENSAGEM_ZAP add MENSAGEM varchar(300)");
    db.execute("insert into MENSAGEM_ZAP (CODIGO, MENSAGEM, STATUS) values (1, :m, 'PENDENTES')",
               {{"m", QString(300, u'x')}});
    db.execute("delete from VERSAO_ESQUEMA");
    db.execute("insert into VERSAO_ESQUEMA (VERSAO) values (12)");
    pdv::core::schema::aplicar(db);
    EXPECT_EQ(databaseVersion(db), programVersion());
    EXPECT_EQ(db.scalar("select f.rdb$character_length from rdb$relation_fields r join rdb$fields f on "
                        "f.rdb$field_name = r.rdb$field_source where r.rdb$relation_name = 'MENSAGEM_ZAP' and "
                        "r.rdb$field_name = 'MENSAGEM'")
                  .toInt(),
              8000);
    EXPECT_EQ(db.scalar("select MENSAGEM from MENSAGEM_ZAP where CODIGO = 1").toString(), QString(300, u'x'));
    db.execute("insert into MENSAGEM_ZAP (CODIGO, MENSAGEM) values (2, :m)", {{"m", QString(8000, u'y')}});
}

TEST_F(SchemaTest, UpgradeKeepsRowsAndRefusesNewerDatabase)
{
    // Our template is already at the program's version; these test tables
    // live beside it, so stamp relative to it.
    const int base = databaseVersion(db);
    std::vector<Table> v1 = {
        {.name = "TESTE_LIVRO", .columns = {{.name = "CODIGO", .type = Integer, .notNull = true}, {.name = "TITULO", .type = Varchar(40)}},
         .primaryKey = {"CODIGO"}}};
    v1[0].since = base;
    pdv::core::schema::aplicar(db, v1);
    db.execute("insert into TESTE_LIVRO (CODIGO, TITULO) values (1, 'DOM CASMURRO')");

    std::vector<Table> v2 = v1;
    v2[0].columns.push_back({.name = "PRECO", .type = Numeric(15, 2), .defaultSql = "0", .since = 2});
    v2[0].indexes.push_back({.name = "IX_TESTE_LIVRO_TITULO", .columns = {"TITULO"}, .since = 2});
    v2.push_back({.name = "TESTE_AUTOR", .columns = {{.name = "CODIGO", .type = Integer, .notNull = true}},
                  .primaryKey = {"CODIGO"}, .since = 2});
    for (auto& c : v2[0].columns) if (c.since == 2) c.since = base + 1;
    v2[0].indexes[0].since = base + 1;
    v2[1].since = base + 1;
    pdv::core::schema::aplicar(db, v2);
    EXPECT_EQ(db.scalar("select TITULO from TESTE_LIVRO where CODIGO = 1").toString(), "DOM CASMURRO");
    EXPECT_EQ(db.scalar("select count(*) from TESTE_AUTOR").toInt(), 0);
    EXPECT_EQ(db.scalar("select count(*) from rdb$indices where rdb$index_name = 'IX_TESTE_LIVRO_TITULO'").toInt(), 1);
    EXPECT_EQ(databaseVersion(db), base + 1);
    // An older program meets the upgraded database: refused with a message.
    try {
        pdv::core::schema::aplicar(db, v1);
        FAIL() << "older schema applied over a newer database";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("versão mais nova"), std::string::npos) << e.what();
    }
}

// A trigger added with the column and the counter it uses, on a table with
// rows: it is made after them, stamps what it is meant to, and the counter
// is not moved to the table's keys.
TEST_F(SchemaTest, UpgradeAddsATriggerWithItsColumnAndCounter)
{
    const int base = databaseVersion(db);
    std::vector<Table> v1 = {
        {.name = "TESTE_COISA", .columns = {{.name = "CODIGO", .type = Integer, .notNull = true}, {.name = "NOME", .type = Varchar(20)},
                                            {.name = "QTD", .type = Integer}},
         .primaryKey = {"CODIGO"}}};
    v1[0].since = base;
    pdv::core::schema::aplicar(db, v1);
    db.execute("insert into TESTE_COISA (CODIGO, NOME, QTD) values (500, 'A', 1)");
    std::vector<Table> v2 = v1;
    v2[0].columns.push_back({.name = "SELO", .type = BigInt, .since = base + 1});
    v2[0].sequences = {Sequence{.name = "GEN_TESTE_COISA_SELO", .since = base + 1, .key = false}};
    v2[0].triggers = {{.name = "TG_TESTE_COISA_SELO",
                       .definition = "BEFORE INSERT OR UPDATE POSITION 0 AS BEGIN IF (INSERTING OR NEW.NOME IS DISTINCT "
                                     "FROM OLD.NOME) THEN NEW.SELO = GEN_ID(GEN_TESTE_COISA_SELO, 1); END",
                       .since = base + 1}};
    pdv::core::schema::aplicar(db, v2);
    EXPECT_EQ(databaseVersion(db), base + 1);
    EXPECT_EQ(db.scalar("select gen_id(GEN_TESTE_COISA_SELO, 0) from rdb$database").toInt(), 0);  // not 500
    db.execute("update TESTE_COISA set QTD = 2 where CODIGO = 500");
    EXPECT_TRUE(db.scalar("select SELO from TESTE_COISA where CODIGO = 500").isNull());
    db.execute("update TESTE_COISA set NOME = 'B' where CODIGO = 500");
    db.execute("insert into TESTE_COISA (CODIGO, NOME) values (501, 'C')");
    EXPECT_EQ(db.scalar("select SELO from TESTE_COISA where CODIGO = 500").toInt(), 1);
    EXPECT_EQ(db.scalar("select SELO from TESTE_COISA where CODIGO = 501").toInt(), 2);
    pdv::core::schema::aplicar(db, v2);  // again: nothing to do
    EXPECT_EQ(db.scalar("select count(*) from rdb$triggers where rdb$trigger_name = 'TG_TESTE_COISA_SELO'").toInt(), 1);
}

// A database made before the sequences and the wider columns: the upgrade
// creates the sequence past the keys already written and widens the column,
// keeping the rows; applying again moves nothing.
TEST_F(SchemaTest, UpgradeStartsSequencesAboveExistingKeysAndWidensColumns)
{
    const int base = databaseVersion(db);
    std::vector<Table> v1 = {
        {.name = "TESTE_ITEM", .columns = {{.name = "CODIGO", .type = Integer, .notNull = true}, {.name = "COD", .type = Varchar(5)}},
         .primaryKey = {"CODIGO"}}};
    v1[0].since = base;
    pdv::core::schema::aplicar(db, v1);
    for (int k : {3, 41, 7}) db.execute("insert into TESTE_ITEM (CODIGO, COD) values (:k, 'ABCDE')", {{"k", k}});

    std::vector<Table> v2 = v1;
    v2[0].columns[1].type = Varchar(8);
    v2[0].sequences = {Sequence{.name = "GEN_TESTE_ITEM_ID", .since = base + 1}};
    pdv::core::schema::aplicar(db, v2);
    EXPECT_EQ(databaseVersion(db), base + 1);
    const auto proximo = [&] { return db.scalar("select next value for GEN_TESTE_ITEM_ID from rdb$database").toInt(); };
    EXPECT_EQ(proximo(), 42);
    db.execute("insert into TESTE_ITEM (CODIGO, COD) values (next value for GEN_TESTE_ITEM_ID, '2123456')");
    EXPECT_EQ(db.scalar("select COD from TESTE_ITEM where CODIGO = 43").toString(), "2123456");
    EXPECT_EQ(db.scalar("select count(*) from TESTE_ITEM where COD = 'ABCDE'").toInt(), 3);

    // Keys written without the sequence (an older terminal): the next start
    // moves it past them; otherwise it stays where it is.
    db.execute("insert into TESTE_ITEM (CODIGO, COD) values (90, 'X')");
    pdv::core::schema::aplicar(db, v2);
    EXPECT_EQ(proximo(), 91);
    pdv::core::schema::aplicar(db, v2);
    EXPECT_EQ(proximo(), 92);
}

// A trigger given a new definition carries the new version: a database of
// the version before gets it made again, keeping the rows; a database at
// the trigger's version keeps the one it has, whatever it is.
TEST_F(SchemaTest, UpgradeMakesAgainATriggerWithANewDefinition)
{
    const int base = databaseVersion(db);
    const auto tabela = [&](int versao, const char* quantidade) {
        std::vector<Table> v = {
            {.name = "TESTE_PECA", .columns = {{.name = "CODIGO", .type = Integer, .notNull = true}, {.name = "QTD", .type = Integer}},
             .primaryKey = {"CODIGO"}, .since = base}};
        v[0].triggers = {{.name = "TG_TESTE_PECA_QTD", .definition = quantidade, .since = versao}};
        return v;
    };
    const auto grava = [&](int codigo) {
        db.execute("insert into TESTE_PECA (CODIGO) values (:c)", {{"c", codigo}});
        return db.scalar("select QTD from TESTE_PECA where CODIGO = :c", {{"c", codigo}}).toInt();
    };
    pdv::core::schema::aplicar(db, tabela(base, "BEFORE INSERT POSITION 0 AS BEGIN NEW.QTD = 1; END"));
    EXPECT_EQ(grava(1), 1);

    const auto v2 = tabela(base + 1, "BEFORE INSERT POSITION 0 AS BEGIN NEW.QTD = 2; END");
    pdv::core::schema::aplicar(db, v2);
    EXPECT_EQ(databaseVersion(db), base + 1);
    EXPECT_EQ(grava(2), 2);
    EXPECT_EQ(db.scalar("select QTD from TESTE_PECA where CODIGO = 1").toInt(), 1);
    EXPECT_EQ(db.scalar("select count(*) from rdb$triggers where rdb$trigger_name = 'TG_TESTE_PECA_QTD'").toInt(), 1);

    // Already at that version: left as it is.
    db.execute("alter trigger TG_TESTE_PECA_QTD as begin NEW.QTD = 3; end");
    pdv::core::schema::aplicar(db, v2);
    EXPECT_EQ(grava(3), 3);
}

// A database of the version before the register's role: its triggers tell
// only the checkouts' first role apart. Every trigger that names that role
// is written again to name the register's role too, or a terminal given the
// register would write past them.
TEST_F(SchemaTest, UpgradeFromTheLastVersionTellsTheRegistersRoleToEveryTrigger)
{
    const auto gatilhos = [&](const char* filtro) {
        QStringList nomes;
        pdv::db::Query q(db, QString("select trim(rdb$trigger_name) from rdb$triggers where coalesce(rdb$system_flag, 0) = 0 "
                                     "and %1").arg(filtro));
        for (q.open(); !q.eof(); q.next()) nomes << q.record().value(0).toString();
        return nomes;
    };
    const QStringList comTerminal = gatilhos("rdb$trigger_source containing 'PDV_TERMINAL'");
    ASSERT_FALSE(comTerminal.isEmpty());
    EXPECT_EQ(gatilhos("rdb$trigger_source containing 'PDV_TERMINAL' and rdb$trigger_source not containing 'PDV_CADASTRO'"),
              QStringList());
    // As version 29 left them: the same triggers, knowing one role.
    for (const QString& g : comTerminal) {
        const QString tabela =
            db.scalar("select trim(rdb$relation_name) from rdb$triggers where rdb$trigger_name = :g", {{"g", g}}).toString();
        db.execute(QString("create or alter trigger %1 for %2 active before insert position 5 as begin "
                           "if (current_role is distinct from 'PDV_TERMINAL') then exit; end")
                       .arg(g, tabela));
    }
    db.execute("delete from VERSAO_ESQUEMA");
    db.execute("insert into VERSAO_ESQUEMA (VERSAO) values (29)");
    aplicar(db);
    EXPECT_EQ(databaseVersion(db), programVersion());
    EXPECT_EQ(gatilhos("rdb$trigger_source containing 'PDV_TERMINAL' and rdb$trigger_source not containing 'PDV_CADASTRO'"),
              QStringList());
}
