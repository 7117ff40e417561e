/*
 * Opens a till for the current user, lists the accounts that can be opened and finds a till the
 * user already has open. CONTAS.SITUACAO ties these together: opening sets it to 'A', which takes
 * the account off the list and, with ID_USUARIO, makes it the user's open till. The opening checks
 * its input first, then writes the account, its movement and, for a positive amount, a CAIXA line
 * in one transaction. The session fields in TDados change last, after the commit.
 */
#include "sale/AberturaCaixa.h"

#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/kit/KitQtTexto.h"
#include "sale/ItemEntry.h"

#include <QDate>
#include <QTime>
#include <stdexcept>

namespace pdv::sale {

std::vector<ContaCaixa> contasParaAbrir(pdv::core::TDados& dados)
{
    std::vector<ContaCaixa> r;
    // The null test has to stand on its own: in SQL a null SITUACAO equals nothing, so without it
    // such an account would drop out of the list.
    pdv::db::Query q(dados.Conexao, FromUtf8("select CODIGO, DESCRICAO from CONTAS where TIPO = 'S' and (SITUACAO is null or "
                                             "SITUACAO = '' or SITUACAO = 'F') and ATIVO = 'S' order by DESCRICAO"));
    for (q.open(); !q.eof(); q.next()) r.push_back({q.asInt(FromUtf8("CODIGO")), q.text(FromUtf8("DESCRICAO"))});
    return r;
}

bool CaixaDoUsuarioAberto(pdv::core::TDados& dados, int& codigo, int& lote, QString& descricao)
{
    // Should the user have several open tills, the order makes the lowest CODIGO the answer each
    // time.
    pdv::db::Query q(dados.Conexao, FromUtf8("select CODIGO, DATA_ABERTURA, LOTE, SITUACAO, DESCRICAO from CONTAS where "
                                             "ID_USUARIO = :id AND SITUACAO = 'A' order by CODIGO"));
    q.setParam(FromUtf8("id"), dados.idUsuario);
    q.open();
    // The out parameters keep the caller's values here, so they mean something only after a true
    // result.
    if (q.eof()) return false;
    codigo = q.asInt(FromUtf8("CODIGO"));
    lote = q.asInt(FromUtf8("LOTE"));
    descricao = q.text(FromUtf8("DESCRICAO"));
    return true;
}

void AbreCaixa(pdv::core::TDados& dados, int conta, const QString& valorTexto)
{
    if (conta <= 0) throw std::runtime_error("Selecione caixa!");
    // Failures from here on share this prefix; the missing selection above is reported without it.
    const auto falha = [](const QString& causa) {
        return std::runtime_error(QStringLiteral("Erro ao abrir caixa!\r%1").arg(causa).toStdString());
    };
    // Amount and plan are checked before anything is written: a typed "1,,5"
    // must not leave the account open without its opening movement.
    const QString texto = valorTexto.trimmed().isEmpty() ? FromUtf8("0") : valorTexto.trimmed();
    const auto valor = Currency::parseBr(texto.toStdString());
    if (!valor || valor->isNegative()) throw falha(QStringLiteral("Valor de abertura inválido: ") + texto);
    // Rounding comes before the tests against zero: "10,005" opens with 10.01, while "0,004"
    // becomes 0 and so needs no opening plan and writes no CAIXA line.
    const Currency abertura = valor->rounded(2, Rounding::HalfAwayFromZero);
    pdv::db::Query emp(dados.Conexao, FromUtf8("select CODIGO, ID_CAIXA_GERAL, ID_PLANO_ABERTURA from EMPRESA where CODIGO = :e"));
    emp.setParam(FromUtf8("e"), dados.idEmpresa);
    emp.open();
    // Without a company row the session's company number stands in, and the plan stays invalid, so
    // a positive amount stops at the plan check while an opening with 0 goes on.
    const int empresa = emp.eof() ? dados.idEmpresa : emp.asInt(FromUtf8("CODIGO"));
    const int caixaGeral = emp.eof() ? 0 : emp.asInt(FromUtf8("ID_CAIXA_GERAL"));
    const QVariant plano = emp.eof() ? QVariant() : emp.value(FromUtf8("ID_PLANO_ABERTURA"));
    emp.close();
    if (abertura > Currency(0) && (plano.isNull() || !plano.isValid()))
        throw falha(QStringLiteral("Plano de contas não foi encontrado!"));
    const QString descricao = dados.Conexao.scalar(FromUtf8("select DESCRICAO from CONTAS where CODIGO = :c"), {{FromUtf8("c"), conta}}).toString();

    int lote = 0;
    try {
        pdv::db::Transaction tx(dados.Conexao);
        // The lot number runs across all accounts, not per till: if the highest LOTE is 41 this
        // opening gets 42, and an empty table gives 1. The account and its movement must carry the
        // same number.
        lote = dados.Conexao.scalar(FromUtf8("select coalesce(max(LOTE), 0) + 1 from CONTAS_MOVIMENTO")).toInt();
        dados.Conexao.execute(FromUtf8("UPDATE CONTAS SET DATA_ABERTURA=CURRENT_DATE, SITUACAO='A', LOTE=:LOTE, ID_USUARIO=:ID "
                                       "WHERE CODIGO=:COD"),
                              {{FromUtf8("LOTE"), lote}, {FromUtf8("ID"), dados.idUsuario}, {FromUtf8("COD"), conta}});
        // The movement is written even for an amount of 0, so each opening leaves a row under its
        // lot. InsereNumerado supplies the key that the insert uses as CODIGO.
        dados.InsereNumerado(FromUtf8("CONTAS_MOVIMENTO"), [&](int mov) {
            dados.Conexao.execute(FromUtf8("insert into CONTAS_MOVIMENTO (CODIGO, ID_CONTA_CAIXA, FKCONTA, HISTORICO, DATA, HORA, "
                                           "ENTRADA, SAIDA, FKVENDA, LOTE, ID_USUARIO) values (:c, :conta, :conta, 'ABERTURA DE CAIXA ', "
                                           "CURRENT_TIMESTAMP, :hora, :valor, 0, 0, :lote, :usu)"),
                                  {{FromUtf8("c"), mov}, {FromUtf8("conta"), conta}, {FromUtf8("hora"), QTime::currentTime()},
                                   {FromUtf8("valor"), pdv::db::fromCurrency(abertura)}, {FromUtf8("lote"), lote},
                                   {FromUtf8("usu"), dados.idUsuario}});
        });
        if (abertura > Currency(0)) {
            // LancaCaixaAbertura: seen from the general till the money leaves it.
            const int fpg = dados.Conexao.scalar(FromUtf8("select min(CODIGO) from FORMA_PAGAMENTO where TIPO = 'D'")).toInt();
            dados.InsereNumerado(FromUtf8("CAIXA"), [&](int linha) {
            dados.Conexao.execute(
                FromUtf8("insert into CAIXA (CODIGO, EMISSAO, HORA_EMISSAO, DT_CADASTRO, DOC, HISTORICO, ENTRADA, SAIDA, "
                         "TIPO_MOVIMENTO, FKPLANO, FKCONTA, FKVENDA, TRANSFERENCIA, EMPRESA, ID_USUARIO, FPG) values (:c, "
                         "CURRENT_DATE, :hora, CURRENT_DATE, 'ABRE', :hist, 0, :valor, 'VA', :plano, :geral, 0, 0, :emp, :usu, :fpg)"),
                {{FromUtf8("c"), linha}, {FromUtf8("hora"), QTime::currentTime()},
                 {FromUtf8("hist"), (QStringLiteral("ABERTURA DE CAIXA -") + descricao).left(50)},
                 {FromUtf8("valor"), pdv::db::fromCurrency(abertura)}, {FromUtf8("plano"), plano}, {FromUtf8("geral"), caixaGeral},
                 {FromUtf8("emp"), empresa}, {FromUtf8("usu"), dados.idUsuario}, {FromUtf8("fpg"), fpg}});
            });
        }
        tx.commit();
    } catch (const std::exception& e) {
        throw falha(QString::fromUtf8(e.what()));
    }
    // Set only after the commit, so a failed opening leaves the session on the till it had before.
    dados.idCaixa = conta;
    dados.Lote = lote;
    dados.vConta = descricao;
}

}  // namespace pdv::sale
