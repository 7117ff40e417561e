/*
 * Reads and maintains what each user may do on each screen, kept as PEMISSOES rows that link a
 * user to a TELAS row. Habilitacoes finds the screen by its group, which UpdateTela records just
 * before, while DireitosDoMenu finds it by TELA and writes nothing. A user without a row for a
 * screen has no rights there until AjustaPermissoes adds one, with every right granted. A screen
 * added by garantirTelaPDV gets its rows from the next AjustaPermissoes, so it has to be run
 * first.
 */
#include "core/Udados.Acesso.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QSet>

namespace pdv::core {

namespace {
// The eof test makes a missing row read as false for each right instead of reading a column from
// no row.
bool sim(const pdv::db::Query& q, const char* col) { return !q.eof() && q.text(QString::fromLatin1(col)).trimmed() == QLatin1String("S"); }

DireitosTela ler(pdv::db::Query& q)
{
    // The values are placed by position, so their order must follow DireitosTela's declaration;
    // the order of the select's columns does not matter, since they are read by name.
    return {sim(q, "VISUALIZAR"), sim(q, "EDITAR"), sim(q, "INCLUIR"), sim(q, "EXCLUIR")};
}
}  // namespace

void UpdateTela(TDados& d, const QString& aMenu, const QString& aform)
{
    try {
        pdv::db::Transaction tx(d.Conexao);
        pdv::db::Query q(d.Conexao, QStringLiteral("update TELAS set GRUPO = :grupo where TELA = :tela"));
        q.setParam(QStringLiteral("grupo"), aform);
        q.setParam(QStringLiteral("tela"), aMenu);
        q.execute();
        tx.commit();
    } catch (...) {
        // The rights are still read by the group recorded earlier.
    }
}

DireitosTela Habilitacoes(TDados& d, const QString& aMenu, const QString& aform)
{
    // The group must be written before the select, which filters on GRUPO; otherwise a screen
    // whose group was not yet recorded would show no rights.
    UpdateTela(d, aMenu, aform);
    pdv::db::Query q(d.Conexao, QStringLiteral(
        "select p.VISUALIZAR, p.EDITAR, p.INCLUIR, p.EXCLUIR from PEMISSOES p "
        "join TELAS t on p.FKTELA = t.CODIGO where t.GRUPO = :grupo and p.FKUSUARIO = :usuario"));
    q.setParam(QStringLiteral("grupo"), aform);
    q.setParam(QStringLiteral("usuario"), d.idUsuario);
    q.open();
    return ler(q);
}

DireitosTela DireitosDoMenu(TDados& d, int usuario, const QString& tela)
{
    pdv::db::Query q(d.Conexao, QStringLiteral(
        "select p.VISUALIZAR, p.EDITAR, p.INCLUIR, p.EXCLUIR from PEMISSOES p "
        "join TELAS t on p.FKTELA = t.CODIGO where t.TELA = :tela and p.FKUSUARIO = :usuario"));
    q.setParam(QStringLiteral("tela"), tela);
    q.setParam(QStringLiteral("usuario"), usuario);
    q.open();
    return ler(q);
}

// Neither checks for an existing row nor commits: AjustaPermissoes does both around it.
void InserePermissoes(TDados& d, int usuario, int aTela)
{
    pdv::db::Query q(d.Conexao, QStringLiteral(
        "insert into PEMISSOES (FKUSUARIO, FKTELA, VISUALIZAR, EXCLUIR, EDITAR, INCLUIR, VISIVEL) "
        "values (:usuario, :tela, 'S', 'S', 'S', 'S', 'S')"));
    q.setParam(QStringLiteral("usuario"), usuario);
    q.setParam(QStringLiteral("tela"), aTela);
    q.execute();
}

void AjustaPermissoes(TDados& d)
{
    QList<int> telas;
    {
        pdv::db::Query q(d.Conexao, QStringLiteral("select CODIGO from TELAS order by CODIGO"));
        for (q.open(); !q.eof(); q.next()) telas << q.asInt(QStringLiteral("CODIGO"));
    }
    QList<int> usuarios;
    {
        pdv::db::Query q(d.Conexao, QStringLiteral("select CODIGO from VW_USUARIOS order by LOGIN"));
        for (q.open(); !q.eof(); q.next()) usuarios << q.asInt(QStringLiteral("CODIGO"));
    }
    pdv::db::Transaction tx(d.Conexao);
    for (int u : usuarios) {
        // With screens 1, 2 and 3 and tem holding 1 and 3, only 2 is inserted. Existing rows are
        // not touched, so a right taken from a user stays taken and a second run adds nothing.
        QSet<int> tem;
        pdv::db::Query q(d.Conexao, QStringLiteral("select FKTELA from PEMISSOES where FKUSUARIO = :fk"));
        q.setParam(QStringLiteral("fk"), u);
        for (q.open(); !q.eof(); q.next()) tem.insert(q.asInt(QStringLiteral("FKTELA")));
        for (int t : telas)
            if (!tem.contains(t)) InserePermissoes(d, u, t);
    }
    // One commit covers all users, so an error halfway leaves none of the new rows committed.
    tx.commit();
}

void garantirTelaPDV(TDados& d)
{
    pdv::db::Transaction tx(d.Conexao);
    if (!d.Conexao.scalar(QStringLiteral("select CODIGO from TELAS where TELA = 'MnPDV'")).isValid()) {
        // An empty table gives code 1 and a highest code of 41 gives 42.
        const int codigo = d.Conexao.scalar(QStringLiteral("select coalesce(max(CODIGO), 0) + 1 from TELAS")).toInt();
        d.Conexao.execute(QStringLiteral("insert into TELAS (CODIGO, NIVEL, PAI, TELA, NOME) values (:c, 0, 0, 'MnPDV', 'PDV')"),
                          {{QStringLiteral("c"), codigo}});
    }
    tx.commit();
}

}  // namespace pdv::core
