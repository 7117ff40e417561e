/*
 * Looks up single values and writes small changes in the database, sharing the query objects that
 * TDados carries. Lookups that go through primeiro reuse qryConsulta, and writes that go through
 * executar reuse qryExecute, so neither may be called while its query is still being read
 * elsewhere. Functions that walk several rows or must not disturb those two open a local Query on
 * d.Conexao instead. executar does not commit: UpdateTipoBoleto and GravarLog wrap their steps in
 * a Transaction, AjustaCamposNovos opens one per update, and the other writers leave that to the
 * caller. New CAIXA and log rows get their key from d.InsereNumerado, which hands the number to a
 * lambda that does the insert.
 */
#include "core/Udados.Consultas.h"

#include "core/Udados.Valores.h"
#include "core/schema/Schema.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/host/Host.h"

#include <QDir>
#include <vector>
#include <algorithm>
#include <QWidget>
#include <QFileInfo>
#include <QDateTime>
#include <QTime>
#include <array>
#include <stdexcept>

namespace pdv::core {

namespace {

// Returns the first column of the first row. Whatever qryConsulta held before is closed and its
// parameters dropped, so a caller must not be looping over that query.
QVariant primeiro(TDados& d, const QString& sql, const QVariantMap& params)
{
    pdv::db::Query& q = d.qryConsulta;
    q.close();
    q.setSQL(sql);
    q.clearParams();
    q.setParams(params);
    q.open();
    // With no row the result is an invalid QVariant. Callers build on this: isValid() answers
    // "does it exist", toInt() turns it into 0 and toString() into an empty text. The value is
    // taken before the query is closed.
    QVariant v = q.eof() ? QVariant() : q.record().value(0);
    q.close();
    return v;
}

// Runs a write through the shared qryExecute. Old parameters are cleared first, because the next
// statement may use other names. There is no commit here, so the change lives or dies with the
// caller's transaction.
void executar(TDados& d, const QString& sql, const QVariantMap& params)
{
    pdv::db::Query& q = d.qryExecute;
    q.close();
    q.setSQL(sql);
    q.clearParams();
    q.setParams(params);
    q.execute();
}

}  // namespace

QString PegaNomePessoa(TDados& d, int id)
{
    return primeiro(d, QStringLiteral("select RAZAO from PESSOA where CODIGO = :id"), {{QStringLiteral("id"), id}}).toString();
}

QString buscaemailPessoa(TDados& d, int Codigo)
{
    return primeiro(d, QStringLiteral("select EMAIL1 from PESSOA where CODIGO = :id"), {{QStringLiteral("id"), Codigo}})
        .toString();
}

int BuscaCodigoIbge(TDados& d, const QString& cidade, const QString& uf)
{
    return primeiro(d, QStringLiteral("select CODIGO from CIDADE where NOME = :cidade and UF = :uf"),
                    {{QStringLiteral("cidade"), cidade}, {QStringLiteral("uf"), uf}})
        .toInt();
}

// Several forms may share a TIPO; ordering by CODIGO settles on the lowest code, so repeated calls
// agree.
int buscafpg(TDados& d, const QString& tipo)
{
    return primeiro(d, QStringLiteral("select first 1 CODIGO from FORMA_PAGAMENTO where TIPO = :tipo order by CODIGO"),
                    {{QStringLiteral("tipo"), tipo}})
        .toInt();
}

// Uses the same filter and order as buscafpg, so the interval belongs to the very form that
// buscafpg returns for this kind. Change both together.
int BuscaIntervalo(TDados& d, const QString& tipo)
{
    return primeiro(d, QStringLiteral("select first 1 INTERVALO from FORMA_PAGAMENTO where TIPO = :tipo order by CODIGO"),
                    {{QStringLiteral("tipo"), tipo}})
        .toInt();
}

// The sum() makes the query return one row even when the code does not exist, and coalesce turns
// its null into 0. The catch covers database errors too, so a caller cannot tell a fee of 0 from a
// failed lookup.
Currency BuscaTaxaCartao(TDados& d, int id)
{
    try {
        return pdv::db::toCurrency(
            primeiro(d, QStringLiteral("select coalesce(sum(TAXA), 0) from FORMA_PAGAMENTO where CODIGO = :id"),
                     {{QStringLiteral("id"), id}}),
            4);
    } catch (...) {
        return Currency{};
    }
}

// Tests for the row, not for its value: a plan whose CODIGO is 0 would still count as found.
bool BuscaPlanoConta(TDados& d, int Codigo)
{
    return primeiro(d, QStringLiteral("select CODIGO from PLANO where CODIGO = :c"), {{QStringLiteral("c"), Codigo}})
        .isValid();
}

QString BuscarCFOP(TDados& d, const QString& CFOP)
{
    bool ok = false;
    // The text is converted before the database is asked. " 5102 " is trimmed and looked up as
    // 5102, while "5.102" or an empty text throws and does not come back as "NAO".
    const int codigo = CFOP.trimmed().toInt(&ok);
    if (!ok) throw std::invalid_argument(("'" + CFOP + "' não é um número inteiro válido").toStdString());
    return primeiro(d, QStringLiteral("select CODIGO from CFOP where CODIGO = :c"), {{QStringLiteral("c"), codigo}}).isValid()
               ? QStringLiteral("SIM")
               : QStringLiteral("NAO");
}

// The destination state becomes a column name, which SQL cannot take as a parameter, so it has to
// be matched against the fixed list first. The origin is an ordinary value and goes in as one. For
// example, destination " to " becomes "TO" and selects column T_O from the row whose ORIGEM is the
// origin state.
Currency BuscaIcms(TDados& d, const QString&, const QString& UFOrigem, const QString& UFDestino)
{
    // The destination picks the column: only the 27 states, with PI and TO
    // stored as P_I and T_O.
    static const std::array<std::pair<const char*, const char*>, 27> kColunas{{
        {"AC", "AC"}, {"AL", "AL"}, {"AM", "AM"}, {"AP", "AP"}, {"BA", "BA"}, {"CE", "CE"}, {"DF", "DF"},
        {"ES", "ES"}, {"GO", "GO"}, {"MA", "MA"}, {"MG", "MG"}, {"MS", "MS"}, {"MT", "MT"}, {"PA", "PA"},
        {"PB", "PB"}, {"PE", "PE"}, {"PI", "P_I"}, {"PR", "PR"}, {"RJ", "RJ"}, {"RN", "RN"}, {"RO", "RO"},
        {"RR", "RR"}, {"RS", "RS"}, {"SC", "SC"}, {"SE", "SE"}, {"SP", "SP"}, {"TO", "T_O"},
    }};
    const QString uf = UFDestino.trimmed().toUpper();
    const char* coluna = nullptr;
    for (const auto& [sigla, col] : kColunas)
        if (uf == QLatin1String(sigla)) coluna = col;
    // Without a match there is no column to select, so this stops before any SQL text is built.
    if (!coluna) throw std::invalid_argument(("UF de destino inválida: " + UFDestino).toStdString());
    return pdv::db::toCurrency(primeiro(d, QStringLiteral("select %1 from TABELA_ICMS where ORIGEM = :origem").arg(QLatin1String(coluna)),
                                        {{QStringLiteral("origem"), UFOrigem.trimmed().toUpper()}}),
                               4);
}

QString BuscaDescricaoProduto(TDados& d, int Codigo)
{
    return primeiro(d, QStringLiteral("select DESCRICAO from PRODUTO where CODIGO = :c"), {{QStringLiteral("c"), Codigo}})
        .toString();
}

QString BuscaDescricaoProdutoBarra(TDados& d, const QString& Codigo)
{
    return primeiro(d, QStringLiteral("select first 1 DESCRICAO from PRODUTO where CODBARRA = :c"),
                    {{QStringLiteral("c"), Codigo}})
        .toString();
}

// max() over no rows gives a null, which toInt() turns into 0. The result is the number already
// used, not the next one, and nothing is reserved by reading it.
int GeraNumeroNFe(TDados& d, int idEmpresa, int idserie)
{
    return primeiro(d, QStringLiteral("select max(NUMERO) from NFE_MASTER where SERIE = :serie and FKEMPRESA = :empresa"),
                    {{QStringLiteral("serie"), idserie}, {QStringLiteral("empresa"), idEmpresa}})
        .toInt();
}

QString BuscaEstadoDesc(const QString&) { return {}; }
QString BuscaEstadoSigla(const QString&) { return {}; }

int GetIdFormaForAtalho(TDados& d, const QString& sAtalho)
{
    // A local query keeps this lookup away from qryConsulta, so it can run while that one is in
    // use.
    pdv::db::Query q(d.Conexao, QStringLiteral("select first 1 CODIGO from FORMA_PAGAMENTO where ATALHO = :atalho order by CODIGO"));
    q.setParam(QStringLiteral("atalho"), sAtalho);
    q.open();
    return q.eof() ? 0 : q.asInt(QStringLiteral("CODIGO"));
}

// Lines of 50.00, 20.00 and -5.00 of the same kind give 70.00, because the negative one is
// filtered out before the sum. A sale without such lines gives 0 through the coalesce.
Currency BuscaValor(TDados& d, int Codigo, const QString& tp)
{
    return pdv::db::toCurrency(
        primeiro(d, QStringLiteral("select coalesce(sum(VALOR), 0) from VENDAS_FPG "
                                   "where VENDAS_MASTER = :venda and TIPO = :tipo and VALOR > 0"),
                 {{QStringLiteral("venda"), Codigo}, {QStringLiteral("tipo"), tp}}),
        2);
}

bool VerificaCodigoVenda(TDados& d, int Codigo)
{
    return primeiro(d, QStringLiteral("SELECT CODIGO FROM VENDAS_MASTER WHERE SITUACAO = 'F' AND CODIGO = :CODIGO"),
                    {{QStringLiteral("CODIGO"), Codigo}})
        .isValid();
}

int buscacodigoPessoa(TDados& d, const QString& referencia)
{
    return primeiro(d, QStringLiteral("SELECT CODIGO FROM PESSOA WHERE REFERENCIA = :REF"), {{QStringLiteral("REF"), referencia}})
        .toInt();
}

// The enum is translated to a column name here, so only these four names can reach the statement;
// parametro is passed as a value. A new enum entry needs its own case, or the search would fall
// back to CODIGO as a text comparison.
int buscacodigoProduto(TDados& d, CampoProduto campo, const QString& parametro)
{
    const char* coluna = "CODIGO";
    switch (campo) {
    case CampoProduto::Codigo: coluna = "CODIGO"; break;
    case CampoProduto::CodBarra: coluna = "CODBARRA"; break;
    case CampoProduto::CodBarraAtacado: coluna = "COD_BARRA_ATACADO"; break;
    case CampoProduto::Referencia: coluna = "REFERENCIA"; break;
    }
    QVariant v;
    if (campo == CampoProduto::Codigo) {
        bool ok = false;
        const int c = parametro.trimmed().toInt(&ok);
        // CODIGO is compared as an integer. A text that is not a number skips the query and leaves
        // v invalid, so "abc" ends in the same not-found error as an unknown code.
        if (ok) v = primeiro(d, QStringLiteral("select CODIGO from PRODUTO where CODIGO = :p"), {{QStringLiteral("p"), c}});
    } else {
        v = primeiro(d, QStringLiteral("select first 1 CODIGO from PRODUTO where %1 = :p").arg(QLatin1String(coluna)),
                     {{QStringLiteral("p"), parametro}});
    }
    if (!v.isValid()) throw std::runtime_error("Produto não encontrado!");
    return v.toInt();
}

qint64 GetCodigoGenerator(TDados& d, const QString& pTabela)
{
    const QString tabela = pTabela.trimmed().toUpper();
    // The table name becomes part of the generator's name in the SQL text, so it must be a table
    // known to the schema. " pessoa " is first normalised to PESSOA, giving GEN_PESSOA_ID.
    if (!schema::findTable(tabela.toStdString()))
        throw std::invalid_argument(("Tabela desconhecida: " + pTabela).toStdString());
    // RDB$DATABASE holds exactly one row, so the generator advances once per call. Firebird
    // generators stand outside transactions: a rollback does not give the number back, and gaps in
    // the sequence are normal.
    pdv::db::Query q(d.Conexao, QStringLiteral("select gen_id(GEN_%1_ID, 1) as ID from RDB$DATABASE").arg(tabela));
    q.open();
    return q.asInt64(QStringLiteral("ID"));
}

// JUROS_DIA is used as an amount of money per day, not as a percentage, which is why the
// instalment's value is not asked for. If DiasAtraso returns 4 and JUROS_DIA is 0.50, the interest
// is 2.00. Without a company row the result is zero.
Currency CalculaJuros(TDados& d, const QDate& vencimento, const QDate& hoje)
{
    pdv::db::Query q(d.Conexao, QStringLiteral("select CARENCIA_JUROS, JUROS_DIA from EMPRESA where CODIGO = :c"));
    q.setParam(QStringLiteral("c"), d.idEmpresa);
    q.open();
    if (q.eof()) return Currency{};
    const int dias = DiasAtraso(vencimento, hoje, q.asInt(QStringLiteral("CARENCIA_JUROS")));
    return q.currency(QStringLiteral("JUROS_DIA")).mul(dias);
}

// Every item brings its own leading space, so the text starts with a space when there are
// instalments and is empty when there are none. The order is that of CODIGO, not of the due date.
QString GetParcelas(TDados& d, int Codigo)
{
    QString out;
    pdv::db::Query q(d.Conexao, QStringLiteral("select DTVENCIMENTO, VALOR from CRECEBER where FK_VENDA = :v order by CODIGO"));
    q.setParam(QStringLiteral("v"), Codigo);
    for (q.open(); !q.eof(); q.next()) {
        out += u' ' + q.value(QStringLiteral("DTVENCIMENTO")).toDate().toString(QStringLiteral("dd/MM/yyyy"));
        out += u' ' + QString::fromStdString(q.currency(QStringLiteral("VALOR")).toString(2, ','));
    }
    return out;
}

void limpaFlagCR(TDados& d, int Codigo)
{
    executar(d, QStringLiteral("update creceber set flag='N' where fkcliente=:id"), {{QStringLiteral("id"), Codigo}});
}

void limpaFlagCP(TDados& d, int Codigo)
{
    executar(d, QStringLiteral("update cpagar set flag='N' where FKFORNECE=:id"), {{QStringLiteral("id"), Codigo}});
}

// Removes the cash lines whose FKRECEBER is this receivable, the column that InsereCaixa fills
// from IDCR. Lines stored with an IDCR of 0 share that value, so a Codigo of 0 would delete them
// together.
void LimpaCaixa(TDados& d, int Codigo)
{
    executar(d, QStringLiteral("delete from CAIXA where FKRECEBER = :c"), {{QStringLiteral("c"), Codigo}});
}

// The search is by NSU alone, not by sale, so every payment line carrying this NSU is cleared. The
// lines and their VALOR stay; only the card data goes. A second call finds nothing, since the
// first one emptied NSU.
void LimpaTEF(TDados& d, const QString& NSU)
{
    executar(d, QStringLiteral("update VENDAS_FPG set NSU = null, INDICE = null, REDE = null, REDECNPJ = null, "
                               "FEZ_TEF = 'N' where NSU = :nsu"),
             {{QStringLiteral("nsu"), NSU}});
}

QDate AlteraDataPreco(TDados& d, int Codigo)
{
    executar(d, QStringLiteral("update PRODUTO set DATA_PRECO = :hoje where CODIGO = :c"),
             {{QStringLiteral("hoje"), QDate::currentDate()}, {QStringLiteral("c"), Codigo}});
    // Not the date just written: a caller that wants the new DATA_PRECO has to read the row.
    return QDate(1899, 12, 30);
}

// The three exit columns are cleared in one statement, so a serial is not left with an exit
// document but no exit date, or the reverse. idSerial is the key of the PRODUTO_SERIAL row, not
// the serial's text.
void estornaserial(TDados& d, int idSerial)
{
    executar(d, QStringLiteral("update PRODUTO_SERIAL set DOC_SAIDA = null, SITUACAO = null, DATA_BAIXA = null where CODIGO = :c"),
             {{QStringLiteral("c"), idSerial}});
}

void limpacadrapido(TDados& d)
{
    executar(d, QStringLiteral("update PESSOA set CNPJ = '' where CNPJ = '000.000.000-00'"), {});
}

// Only reads, so two calls with no write between them return the same number; UpdateTipoBoleto
// stores it in the same transaction. Receivables of another TIPO are not counted, even if they
// have an NBOLETO.
int RetornoNumeroBoleto(TDados& d)
{
    // NBOLETO is text: the highest number is taken over the numeric values,
    // not by text order ("99" would beat "100").
    qint64 maior = 0;
    pdv::db::Query& q = d.qryNumeroBoleto;
    q.close();
    q.setSQL(QStringLiteral("select NBOLETO from CRECEBER where TIPO = 'B' and NBOLETO is not null"));
    q.clearParams();
    for (q.open(); !q.eof(); q.next()) {
        bool ok = false;
        const qint64 n = q.text(QStringLiteral("NBOLETO")).trimmed().toLongLong(&ok);
        // Texts that are not whole numbers are skipped. With "99", "0100" and "A7" stored, the
        // highest is 100 and the next slip gets 101.
        if (ok && n > maior) maior = n;
    }
    q.close();
    if (maior != 0) return int(maior + 1);
    // Reached only when no slip has a number above 0. A configured start of 500 is returned as
    // 500, not 501; a missing, zero or negative one gives 1.
    const int inicial = primeiro(d, QStringLiteral("select first 1 NUMERO_BOLETO from CBR_CONFIG order by CODIGO"), {}).toInt();
    return inicial > 0 ? inicial : 1;
}

// A receivable that already has an NBOLETO keeps it, so calling this twice does not use up a
// second number. Finding the number and writing it share one transaction; if either step throws,
// the guard is left without a commit and the change is undone.
void UpdateTipoBoleto(TDados& d, int Codigo)
{
    pdv::db::Transaction tx(d.Conexao);
    pdv::db::Query q(d.Conexao, QStringLiteral("select NBOLETO from CRECEBER where CODIGO = :c"));
    q.setParam(QStringLiteral("c"), Codigo);
    q.open();
    if (q.eof() || !q.isNull(QStringLiteral("NBOLETO"))) {
        // Nothing to do is not a failure: inside a caller's transaction an
        // uncommitted guard would undo the caller's work.
        tx.commit();
        return;
    }
    const int numero = RetornoNumeroBoleto(d);
    executar(d, QStringLiteral("update CRECEBER set TIPO = 'B', NBOLETO = :n where CODIGO = :c"),
             {{QStringLiteral("n"), QString::number(numero)}, {QStringLiteral("c"), Codigo}});
    tx.commit();
}

// Writes a header and one detail row that points to it. Both are in one transaction, so a failure
// in the detail does not leave a header without its text. Despite their names, ClienteRazao and
// ClienteCodigo simply fill DESCRICAO and REGISTRO, so they can describe any kind of record.
void GravarLog(TDados& d, const QString& tela, const QString& Operacao, const QString& ClienteRazao,
               const QString& ClienteCodigo, const QString& HISTORICO)
{
    pdv::db::Transaction tx(d.Conexao);
    // InsereNumerado returns the key given to the header, and the detail needs it for LOG_MASTER.
    // The header must therefore be inserted first.
    const int mestre = d.InsereNumerado(QStringLiteral("LOG_MASTER"), [&](int codigo) {
        executar(d, QStringLiteral("insert into LOG_MASTER (CODIGO, DATA, HORA, FK_USUARIO, TELA, OPERACAO, FK_EMPRESA, "
                                   "DESCRICAO, REGISTRO) values (:codigo, :data, :hora, :usuario, :tela, :operacao, "
                                   ":empresa, :descricao, :registro)"),
                 {{QStringLiteral("codigo"), codigo}, {QStringLiteral("data"), QDate::currentDate()},
                  {QStringLiteral("hora"), QTime::currentTime()}, {QStringLiteral("usuario"), d.idUsuario},
                  {QStringLiteral("tela"), tela}, {QStringLiteral("operacao"), Operacao},
                  {QStringLiteral("empresa"), d.idEmpresa}, {QStringLiteral("descricao"), ClienteRazao},
                  {QStringLiteral("registro"), ClienteCodigo}});
    });
    d.InsereNumerado(QStringLiteral("LOG_DETALHE"), [&](int codigo) {
        executar(d, QStringLiteral("insert into LOG_DETALHE (CODIGO, LOG_MASTER, HISTORICO) values (:codigo, :mestre, :historico)"),
                 {{QStringLiteral("codigo"), codigo}, {QStringLiteral("mestre"), mestre},
                  {QStringLiteral("historico"), HISTORICO}});
    });
    tx.commit();
}

// Books money coming in only: SAIDA is fixed at 0 in the statement. IDCR goes to FKRECEBER, the
// link by which LimpaCaixa later finds the line.
void InsereCaixa(TDados& d, int Empresa, int IDCR, int FKPLANO, int FKCONTA, int ID_USUARIO,
                 const QString& TIPO_MOVIMENTO, const QString& FPG, const QString& DOC, const QString& HISTORICO,
                 const QString& TRANSFERENCIA, const QString& ECARTAO, Currency ENTRADA)
{
    d.InsereNumerado(QStringLiteral("CAIXA"), [&](int codigo) {
        // Read once, so EMISSAO and DT_CADASTRO cannot differ when the insert runs across
        // midnight.
        const QDate hoje = QDate::currentDate();
        QVariantMap p{{QStringLiteral("codigo"), codigo},
                      {QStringLiteral("emissao"), hoje},
                      {QStringLiteral("doc"), DOC},
                      {QStringLiteral("fkplano"), FKPLANO},
                      {QStringLiteral("fkconta"), FKCONTA},
                      {QStringLiteral("historico"), HISTORICO},
                      {QStringLiteral("entrada"), pdv::db::fromCurrency(ENTRADA)},
                      {QStringLiteral("transferencia"), TRANSFERENCIA.toInt()},
                      {QStringLiteral("hora"), QTime::currentTime()},
                      {QStringLiteral("ecartao"), ECARTAO},
                      {QStringLiteral("usuario"), ID_USUARIO},
                      {QStringLiteral("empresa"), Empresa},
                      {QStringLiteral("fkreceber"), IDCR},
                      {QStringLiteral("cadastro"), hoje},
                      {QStringLiteral("tipo"), TIPO_MOVIMENTO},
                      {QStringLiteral("fpg"), FPG}};
        executar(d, QStringLiteral("insert into CAIXA (CODIGO, EMISSAO, DOC, FKPLANO, FKCONTA, HISTORICO, ENTRADA, SAIDA, "
                                   "TRANSFERENCIA, HORA_EMISSAO, ECARTAO, ID_USUARIO, EMPRESA, FKRECEBER, DT_CADASTRO, "
                                   "TIPO_MOVIMENTO, FPG) values (:codigo, :emissao, :doc, :fkplano, :fkconta, :historico, "
                                   ":entrada, 0, :transferencia, :hora, :ecartao, :usuario, :empresa, :fkreceber, "
                                   ":cadastro, :tipo, :fpg)"),
                 p);
    });
}

void CriaPastas(const QString& baseIn)
{
    const QString base = baseIn.isEmpty() ? pdv::host::executableDir() : baseIn;
    // A parent must stand before its subfolders, as "CTe" does before "CTe/PDF", because the loop
    // makes one level at a time in this order. "NFe" itself is not listed, so "NFe/Inutilizacao"
    // appears only where the NFe folder already exists.
    static const char* kPastas[] = {
        "Temp", "Sped", "CTe", "CTe/Enviadas", "CTe/PDF", "CTe/Eventos", "CTe/Inutilizacao", "NFe/Inutilizacao",
        "MDFe", "MDFe/MDFe", "MDFe/Evento", "MDFe/Salvar", "MDFe/PDF", "CFe", "CFe/PDF", "CFe/Venda",
        "CFe/Cancelamento", "CFe/Envio", "CFe/Schemas", "CFe/Remessa", "MFe", "MFe/Entrada", "MFe/Saida",
    };
    QDir dir(base);
    // mkdir, not mkpath: a folder whose parent is missing is not created.
    for (const char* p : kPastas)
        if (!dir.exists(QLatin1String(p))) dir.mkdir(QLatin1String(p));
}

void BloqueiaCliente(TDados&) {}

namespace {

// One document kind: the tela that selects it, then the header table with its key, name and person
// columns, then the detail table with its description and product columns. The rows below are
// filled by position, so a new member must be added at the same place in each of them.
struct CamposNovos {
    const char *tela, *mestre, *chave, *nome, *pessoa, *detalhe, *descricao, *produto;
};
// The tables and columns are fixed here; nothing the caller passes reaches
// the statements but the values.
constexpr CamposNovos kCamposNovos[] = {
    {"compra", "COMPRA", "ID", "NOME", "FORNECEDOR", "COMPRA_ITENS", "DESCRICAO", "FK_PRODUTO"},
    {"orcamento", "ORCAMENTO", "CODIGO", "CLIENTE", "FK_CLIENTE", "ORCAMENTO_ITEM", "DESCRICAO", "FK_PRODUTO"},
    {"os", "OS_MASTER", "CODIGO", "NOME", "FK_CLIENTE", "OS_DETALHE", "DISCRIMINACAO", "FK_PRODUTO"},
    {"nfe", "NFE_MASTER", "CODIGO", "NOME", "ID_CLIENTE", "NFE_DETALHE", "DESCRICAO", "ID_PRODUTO"},
};

}  // namespace

// Headers are done one by one, details one product at a time. Updates already committed stay when
// a later one fails, and a new run picks up only what is still null. A name whose person or
// product is not found also stays null and is tried again next time.
void AjustaCamposNovos(TDados& d, const QString& tela)
{
    const auto* c = std::find_if(std::begin(kCamposNovos), std::end(kCamposNovos),
                                 [&](const CamposNovos& k) { return tela == QLatin1String(k.tela); });
    if (c == std::end(kCamposNovos)) return;
    const auto L = [](const char* s) { return QString::fromLatin1(s); };
    try {
        std::vector<QVariant> chaves;
        {
            // The keys are gathered and the query goes out of scope before the first update, so no
            // cursor is open on the table while its rows are changed and committed.
            pdv::db::Query q(d.Conexao, QStringLiteral("select %1 from %2 where %3 is null and %4 is not null")
                                            .arg(L(c->chave), L(c->mestre), L(c->nome), L(c->pessoa)));
            for (q.open(); !q.eof(); q.next()) chaves.push_back(q.value(L(c->chave)));
        }
        for (const QVariant& k : chaves) {
            pdv::db::Transaction tx(d.Conexao);
            // For "os" this reads: update OS_MASTER m set NOME = (select RAZAO from PESSOA where
            // CODIGO = m.FK_CLIENTE) where CODIGO = :k and NOME is null. The alias m ties the
            // inner select to the row being updated. Testing for null again protects a name filled
            // in since the keys were read.
            d.Conexao.execute(QStringLiteral("update %1 m set %2 = (select RAZAO from PESSOA where CODIGO = m.%3) where %4 = :k "
                                             "and %2 is null")
                                  .arg(L(c->mestre), L(c->nome), L(c->pessoa), L(c->chave)),
                              {{QStringLiteral("k"), k}});
            tx.commit();
        }
        std::vector<QVariant> produtos;
        {
            pdv::db::Query q(d.Conexao, QStringLiteral("select distinct %1 from %2 where %3 is null and %1 is not null")
                                            .arg(L(c->produto), L(c->detalhe), L(c->descricao)));
            for (q.open(); !q.eof(); q.next()) produtos.push_back(q.value(L(c->produto)));
        }
        for (const QVariant& p : produtos) {
            pdv::db::Transaction tx(d.Conexao);
            // One update fills every detail line of this product that lacks a description, which
            // is why the products were read with distinct. Lines that already have a text are left
            // as they are.
            d.Conexao.execute(QStringLiteral("update %1 set %2 = (select DESCRICAO from PRODUTO where CODIGO = :p) where %3 = :p "
                                             "and %2 is null")
                                  .arg(L(c->detalhe), L(c->descricao), L(c->produto)),
                              {{QStringLiteral("p"), p}});
            tx.commit();
        }
    } catch (const std::exception& e) {
        throw std::runtime_error(e.what());
    }
}

// Both parts share one try: if the parameters row fails, the terminal row is not touched in this
// call. The terminal is found by computer name, so a renamed computer gets a new row with the
// defaults below.
void CriaTerminal(TDados& d)
{
    try {
        // The parameters row belongs to a company, so this part is skipped until qryEmpresa is
        // open and has a record.
        if (d.qryEmpresa.isOpen() && !d.qryEmpresa.isEmpty()) {
            const int empresa = d.qryEmpresa.value(QStringLiteral("CODIGO")).toInt();
            d.qryConfig.close();
            d.qryConfig.setParam(QStringLiteral("ID"), empresa);
            d.qryConfig.open();
            if (d.qryConfig.isEmpty()) {
                d.qryConfig.append();
                d.qryConfig.post();
            }
        }
        auto& t = d.qryTerminal;
        t.close();
        t.setParam(QStringLiteral("nome"), d.Getcomputer());
        t.open();
        const auto poe = [&t](const char* campo, const QVariant& v) {
            // Columns of the printer module are there only once its schema
            // part was applied.
            if (t.hasField(QString::fromLatin1(campo))) t.setValue(QString::fromLatin1(campo), v);
        };
        // An existing row keeps its printer and numbering settings; only the IP and an empty
        // RETAGUARDA are written. The defaults in the other branch are for a new row alone.
        if (!t.isEmpty()) {
            t.edit();
            poe("IP", d.IdIPWatch1.LocalIP());
            // Takes the executable's name up to its first dot: "Loja.exe" gives "Loja", and
            // "loja.v2.exe" gives "loja".
            if (t.isNull(QStringLiteral("RETAGUARDA")))
                poe("RETAGUARDA", QFileInfo(pdv::host::executablePath()).fileName().section(u'.', 0, 0));
            t.post();
        } else {
            t.append();
            // Must be the same Getcomputer() value used in the search above, or the next start
            // would not find this row and would add another.
            poe("NOME", d.Getcomputer());
            poe("IP", d.IdIPWatch1.LocalIP());
            poe("FLAG", QStringLiteral("P"));
            poe("IMPRIME", QStringLiteral("S"));
            poe("USAGAVETA", QStringLiteral("N"));
            poe("SERIE", QStringLiteral("1"));
            poe("NVIAS", 1);
            poe("VERSAO", QStringLiteral("1"));
            poe("COLUNAS", 42);
            poe("L1", 32);
            poe("L2", 32);
            poe("L3", 1);
            poe("L4", 1);
            poe("NUMERACAO_INICIAL", 1);
            poe("TIPOIMPRESSORA", QStringLiteral("1"));
            poe("MODELO", QStringLiteral("ELGIN"));
            poe("PORTA", QStringLiteral("COM2"));
            poe("VELOCIDADE", 115200);
            poe("EH_CAIXA", QStringLiteral("S"));
            poe("DATA_VERSAO", QDateTime::currentDateTime());
            t.post();
        }
        t.refresh();
    } catch (const std::exception&) {
        // A failed post can leave a dataset in edit or insert mode. Cancelling drops the half-made
        // row, so that later users of these shared queries do not inherit it.
        if (d.qryTerminal.editingOrInserting()) d.qryTerminal.cancel();
        if (d.qryConfig.editingOrInserting()) d.qryConfig.cancel();
    }
}

// Takes the pointer by reference so that the caller's own variable becomes null and a second call
// does nothing; other copies of the pointer are left dangling. The delete is immediate, unlike
// deleteLater, so do not call this from one of the form's own event handlers or slots.
void FecharFormulario(QWidget*& Formulario)
{
    if (!Formulario) return;
    delete Formulario;
    Formulario = nullptr;
}

}  // namespace pdv::core
