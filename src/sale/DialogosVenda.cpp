/*
 * Serves the sale screen's dialogs with rows and values read from the database, and writes the
 * components of a sold kit. The functions share no state: each builds its own query on the
 * connection it is given and passes typed text as parameters. The FiltraPesquisa overloads and
 * FiltraPesquisaCodigos all end in the one overload that builds the SQL. FiltraCliFor and
 * FiltraPesquisa turn a failed read into an empty optional and ValidaComposicao turns it into a
 * message; elsewhere the exception goes on to the caller.
 */
#include "sale/DialogosVenda.h"

#include "core/Udados.Valores.h"
#include "platform/db/Query.h"
#include "platform/kit/KitQtTexto.h"
#include "sale/ItemEntry.h"
#include "sale/Leitura.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

#include <QVariant>
#include <stdexcept>

namespace pdv::sale {

using pdv::db::Query;

namespace {

// The whole text must be a number that fits an int: "12a", an empty text and "3000000000" give no
// value, so a caller can't mistake them for code 0.
std::optional<int> numeroInteiro(const QString& t)
{
    bool ok = false;
    const int n = t.trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return n;
}

// Opens the query itself, so the condition and its parameter must be set before the call. The
// columns are read by name and must be those of kColunasPessoa.
std::vector<LinhaPessoa> lePessoas(Query& q)
{
    std::vector<LinhaPessoa> r;
    for (q.open(); !q.eof(); q.next())
        r.push_back({q.asInt(QStringLiteral("CODIGO")), q.text(QStringLiteral("RAZAO")), q.text(QStringLiteral("FANTASIA")),
                     q.text(QStringLiteral("CNPJ")), q.text(QStringLiteral("IE")), q.text(QStringLiteral("ENDERECO")),
                     q.text(QStringLiteral("MUNICIPIO")), q.text(QStringLiteral("UF"))});
    return r;
}

const char* kColunasPessoa = "CODIGO, RAZAO, FANTASIA, CNPJ, IE, ENDERECO, MUNICIPIO, UF";

}  // namespace

// Names that begin with the text. The text is used as typed, without trimming, and an empty one
// becomes "%", which matches every name that is not null.
std::vector<LinhaVendedor> FiltraVendedores(pdv::db::Connection& db, const QString& texto)
{
    Query q(db, QStringLiteral("select CODIGO, NOME from VENDEDORES where NOME like :nome order by NOME"));
    q.setParam(QStringLiteral("nome"), texto + u'%');
    std::vector<LinhaVendedor> r;
    for (q.open(); !q.eof(); q.next()) r.push_back({q.asInt(QStringLiteral("CODIGO")), q.text(QStringLiteral("NOME"))});
    return r;
}

// No value means that nothing was searched: blank text, a code that is not a number, or a failed
// read. An empty list means the search ran and matched nobody.
std::optional<std::vector<LinhaPessoa>> FiltraCliFor(pdv::db::Connection& db, TipoCliFor tipo, const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty()) return std::nullopt;
    // The where clause is already open here, so each condition set below begins with "and". The
    // parentheses around CLI and FORN keep the "or" from swallowing the conditions that follow.
    Query q(db, FromUtf8("select %1 from PESSOA p where (p.CLI = 'S' or p.FORN = 'S') and p.ATIVO = 'S' /*where*/ "
                         "order by p.CODIGO").arg(QLatin1String(kColunasPessoa)));
    switch (tipo) {
    case TipoCliFor::Codigo: {
        const auto n = numeroInteiro(t);
        if (!n) return std::nullopt;
        q.setWhere(QStringLiteral("and p.CODIGO = :valor"));
        q.setParam(QStringLiteral("valor"), *n);
        break;
    }
    case TipoCliFor::Razao: q.setWhere(QStringLiteral("and p.RAZAO like :valor")); break;
    case TipoCliFor::Fantasia: q.setWhere(QStringLiteral("and p.FANTASIA like :valor")); break;
    case TipoCliFor::Cnpj: q.setWhere(QStringLiteral("and p.CNPJ like :valor")); break;
    }
    // The percent signs on both sides find the text anywhere in the column. The code case has set
    // its own parameter as a number above.
    if (tipo != TipoCliFor::Codigo) q.setParam(QStringLiteral("valor"), u'%' + t + u'%');
    try {
        return lePessoas(q);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<PrecoConsultado> BuscaPreco(pdv::db::Connection& db, int empresa, const QString& texto,
                                          const QString& prefixoBalanca)
{
    if (texto.trimmed().isEmpty()) return std::nullopt;
    // A text that starts with the scale prefix is cut to six characters before the search. With
    // prefix "2", "2001230015507" becomes "200123%", so the digits after the sixth play no part in
    // the match. Other texts are searched whole, as a beginning. With an empty prefix the first
    // branch is never taken.
    const QString padrao = !prefixoBalanca.isEmpty() && texto.startsWith(prefixoBalanca.left(1))
                               ? texto.left(6) + u'%'
                               : texto + u'%';
    // One pattern serves barcode, description and reference; the parentheses hold the three
    // together, so the company condition applies to each of them.
    Query q(db, QStringLiteral("select first 1 CODIGO, DESCRICAO, PR_VENDA from PRODUTO where EMPRESA = :empresa and "
                               "(CODBARRA like :p or DESCRICAO like :p or REFERENCIA like :p)"));
    q.setParam(QStringLiteral("empresa"), empresa);
    q.setParam(QStringLiteral("p"), padrao);
    q.open();
    if (q.eof()) return std::nullopt;
    return PrecoConsultado{q.asInt(QStringLiteral("CODIGO")), q.text(QStringLiteral("DESCRICAO")),
                           q.currency(QStringLiteral("PR_VENDA")).rounded(2, Rounding::HalfAwayFromZero)};
}

// Both dates belong to the range, and the highest number comes first. The left join keeps notes
// whose customer has no row in PESSOA; a plain join would drop them from the list.
std::vector<LinhaReimpressao> ListaReimpressao(pdv::db::Connection& db, const QDate& de, const QDate& ate)
{
    Query q(db, QStringLiteral("select vm.CODIGO, vm.NUMERO, vm.DATA_EMISSAO, pes.RAZAO, vm.TOTAL from NFCE_MASTER vm "
                               "left join PESSOA pes on pes.CODIGO = vm.ID_CLIENTE "
                               "where vm.DATA_EMISSAO between :de and :ate and vm.SITUACAO in ('T', 'O') "
                               "order by vm.NUMERO desc"));
    q.setParam(QStringLiteral("de"), de);
    q.setParam(QStringLiteral("ate"), ate);
    std::vector<LinhaReimpressao> r;
    for (q.open(); !q.eof(); q.next())
        r.push_back({q.asInt(QStringLiteral("CODIGO")), q.asInt(QStringLiteral("NUMERO")),
                     q.value(QStringLiteral("DATA_EMISSAO")).toDate(), q.text(QStringLiteral("RAZAO")),
                     q.currency(QStringLiteral("TOTAL")).rounded(2, Rounding::HalfAwayFromZero)});
    return r;
}

std::optional<std::vector<LinhaPesquisa>> FiltraPesquisa(pdv::db::Connection& db, const FiltrosPesquisa& f,
                                                         bool checaEstoqueFiscal, bool pesquisaPorParte)
{
    // A negative count means no page limit: the whole list.
    return FiltraPesquisa(db, f, checaEstoqueFiscal, pesquisaPorParte, 0, -1);
}

std::optional<std::vector<LinhaPesquisa>> FiltraPesquisa(pdv::db::Connection& db, const FiltrosPesquisa& f,
                                                         bool checaEstoqueFiscal, bool pesquisaPorParte, int primeiro,
                                                         int quantos)
{
    // The empty span means no restriction by code.
    return FiltraPesquisa(db, f, checaEstoqueFiscal, pesquisaPorParte, primeiro, quantos, {});
}

std::optional<std::vector<LinhaPesquisa>> FiltraPesquisaCodigos(pdv::db::Connection& db, const FiltrosPesquisa& f,
                                                                bool checaEstoqueFiscal, bool pesquisaPorParte,
                                                                std::span<const int> codigos)
{
    // Must be settled here: the overload called below takes an empty span as "no restriction" and
    // would list products the index never chose.
    if (codigos.empty()) return std::vector<LinhaPesquisa>{};
    return FiltraPesquisa(db, f, checaEstoqueFiscal, pesquisaPorParte, 0, -1, codigos);
}

// The filters that are filled in are joined with "and"; blank ones add nothing. No value is
// returned for a product code that is not a number or for a failed read, an empty list when
// nothing matches.
std::optional<std::vector<LinhaPesquisa>> FiltraPesquisa(pdv::db::Connection& db, const FiltrosPesquisa& f,
                                                         bool checaEstoqueFiscal, bool pesquisaPorParte, int primeiro,
                                                         int quantos, std::span<const int> codigos)
{
    // FIRST/SKIP are numbers of the program, never typed text.
    const QString pagina = quantos >= 0 ? QStringLiteral("first %1 skip %2 ").arg(quantos).arg(std::max(primeiro, 0))
                                        : QString();
    // The brand comes from a subquery, not a join: with a join beside a
    // description range the engine reads and sorts every row of the range
    // instead of walking the description index and stopping at the page.
    QString sql = QStringLiteral("select %1pro.CODIGO, pro.CODBARRA, pro.DESCRICAO, pro.REFERENCIA, pro.PR_VENDA, "
                                 "pro.QTD_ATUAL, (select ma.DESCRICAO from MARCA ma where ma.CODIGO = pro.FK_MARCA) "
                                 "as MARCA from PRODUTO pro where pro.ATIVO = 'S'")
                      .arg(pagina);
    if (!checaEstoqueFiscal) sql += QStringLiteral(" and pro.QTD_ATUAL > 0");
    if (!codigos.empty()) {
        // Product codes the search index chose: numbers, never typed text.
        QString lista;
        lista.reserve(qsizetype(codigos.size()) * 7);
        for (const int c : codigos) {
            if (!lista.isEmpty()) lista += u',';
            lista += QString::number(c);
        }
        sql += QStringLiteral(" and pro.CODIGO in (%1)").arg(lista);
    }
    // Each condition puts its placeholder in the SQL and its value here in the same step, so the
    // two stay matched whichever filters are filled in.
    QVariantMap params;
    // Searching by part puts "%" before the text as well: "par" is sought as "%par%" instead of
    // "par%". This holds for description, reference, location and brand.
    const QString antes = pesquisaPorParte ? QStringLiteral("%") : QString();
    // The column and parameter names are put straight into the SQL, so they must be literals of
    // the program, as in the calls below. The typed value goes only into the parameters.
    const auto como = [&](const QString& valor, const char* coluna, const char* nome) {
        if (valor.trimmed().isEmpty()) return;
        sql += QStringLiteral(" and %1 like :%2").arg(QLatin1String(coluna), QLatin1String(nome));
        params.insert(QLatin1String(nome), antes + valor.trimmed() + u'%');
    };
    if (!f.codigo.trimmed().isEmpty()) {
        const auto n = numeroInteiro(f.codigo);
        // An unreadable code ends the whole search, even with other filters filled in; leaving the
        // filter out would list products the operator didn't ask for.
        if (!n) return std::nullopt;
        sql += QStringLiteral(" and pro.CODIGO = :codigo");
        params.insert(QStringLiteral("codigo"), *n);
    }
    como(f.descricao, "pro.DESCRICAO", "descricao");
    // A LIKE with a parameter cannot use the description index; STARTING WITH
    // the text with no wildcard in it selects a superset of the same rows
    // through the index, and the LIKE still decides.
    const QString inicio = f.descricao.trimmed();
    // Only for a search from the beginning of the description; text sought by part may stand
    // anywhere, and this condition would lose those rows.
    if (!pesquisaPorParte && !inicio.isEmpty()) {
        // Only the text before the first wildcard can be used: "PARAF%M6" gives "PARAF", while
        // "%M6" leaves nothing and adds no condition.
        const qsizetype curinga = inicio.indexOf(QRegularExpression(QStringLiteral("[%_]")));
        const QString fixo = curinga < 0 ? inicio : inicio.left(curinga);
        if (!fixo.isEmpty()) {
            sql += QStringLiteral(" and pro.DESCRICAO starting with :inicio");
            params.insert(QStringLiteral("inicio"), fixo);
        }
    }
    como(f.referencia, "pro.REFERENCIA", "referencia");
    como(f.localizacao, "pro.LOCALIZACAO", "localizacao");
    // Needs the subquery because the brand's text is in another table. Once this filter is filled
    // in, products without a brand drop out; with it blank they stay.
    if (!f.marca.trimmed().isEmpty()) {
        sql += QStringLiteral(" and exists (select 1 from MARCA ma where ma.CODIGO = pro.FK_MARCA "
                              "and ma.DESCRICAO like :marca)");
        params.insert(QStringLiteral("marca"), antes + f.marca.trimmed() + u'%');
    }
    // A barcode must match in full, even when searching by part.
    if (!f.barra.trimmed().isEmpty()) {
        sql += QStringLiteral(" and pro.CODBARRA = :barra");
        params.insert(QStringLiteral("barra"), f.barra.trimmed());
    }
    // The code settles equal descriptions, so every reading of the list
    // (pages, the search index) gives one order; the index on both columns
    // walks it without a sort. Rows chosen by code come in the order of the
    // codes given (the index's, the same), sorted here: an ORDER BY would
    // make the engine walk that index over every product.
    if (codigos.empty()) sql += QStringLiteral(" order by pro.DESCRICAO, pro.CODIGO");
    std::vector<LinhaPesquisa> r;
    // Covers the opening and the whole reading, so a failure halfway gives no value and not a
    // shortened list.
    try {
        // Columns by their place: asking the driver for the record costs a
        // catalogue query per column.
        Leitura q(db, sql, params);
        // The numbers are places in the select list above. The brand, column 6, is taken before
        // price and quantity to follow the field order of LinhaPesquisa; a change to either list
        // must be made here too. Only the price is rounded.
        while (q.next())
            r.push_back({q.inteiro(0), q.texto(1), q.texto(2), q.texto(3), q.texto(6),
                         q.numero(4).rounded(2, Rounding::HalfAwayFromZero), q.numero(5)});
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Puts the rows in the order of the given codes: with codes 40, 7 the map holds 40 at 0 and 7
    // at 1, so product 40 comes first. Codes the other filters removed just leave no row. A code
    // given twice takes its last place.
    if (!codigos.empty()) {
        QHash<int, int> lugar;
        lugar.reserve(qsizetype(codigos.size()));
        for (size_t i = 0; i < codigos.size(); ++i) lugar.insert(codigos[i], int(i));
        std::sort(r.begin(), r.end(),
                  [&](const LinhaPesquisa& a, const LinhaPesquisa& b) { return lugar.value(a.codigo) < lugar.value(b.codigo); });
    }
    return r;
}

// The variations of one product by description, with quantity and price as stored, not rounded.
// The list is empty when the product has none.
std::vector<LinhaGrade> GradesDoProduto(pdv::db::Connection& db, int produto)
{
    Query q(db, QStringLiteral("select CODIGO, FK_PRODUTO, DESCRICAO, QTD, PRECO from PRODUTO_GRADE "
                               "where FK_PRODUTO = :produto order by DESCRICAO"));
    q.setParam(QStringLiteral("produto"), produto);
    std::vector<LinhaGrade> r;
    for (q.open(); !q.eof(); q.next())
        r.push_back({q.asInt(QStringLiteral("CODIGO")), q.text(QStringLiteral("DESCRICAO")),
                     q.currency(QStringLiteral("QTD")), q.currency(QStringLiteral("PRECO"))});
    return r;
}

// 0 stands for "no price of its own": it is returned without a query when no variation is chosen,
// and also when the stored price is zero or negative.
Currency PrecoGrade(pdv::db::Connection& db, int grade)
{
    if (grade <= 0) return Currency(0);
    const Currency p = pdv::db::toCurrency(
        db.scalar(QStringLiteral("select PRECO from PRODUTO_GRADE where CODIGO = :codigo"), {{QStringLiteral("codigo"), grade}}),
        2);
    return p > Currency(0) ? p : Currency(0);
}

// The serial is sought within the given product only, so the same number registered for another
// product is not found. Unlike the searches above, a miss is raised as an exception, and the
// caller never gets 0 for it.
int BuscaSerial(pdv::db::Connection& db, int produto, const QString& serie)
{
    const QVariant v = db.scalar(QStringLiteral("select first 1 CODIGO from PRODUTO_SERIAL where ID_PRODUTO = :id and "
                                                "NUMERO_SERIE = :serie"),
                                 {{QStringLiteral("id"), produto}, {QStringLiteral("serie"), serie}});
    if (!v.isValid() || v.isNull()) throw std::runtime_error("Serial não foi encontrado!");
    return v.toInt();
}

namespace {

// A product inside a kit and how much of it one unit of the kit takes.
struct Componente {
    int produto;
    Currency quantidade;
};

// The join to the product makes its COMPOSICAO flag decide: without "S" the list is empty, even if
// component rows exist.
std::vector<Componente> componentes(pdv::db::Connection& db, int produto)
{
    // One read: the components of a product that is a composition.
    Leitura q(db, QStringLiteral("select pc.ID_PRODUTO, pc.QUANTIDADE from PRODUTO_COMPOSICAO pc "
                                 "join PRODUTO p on p.CODIGO = pc.FK_PRODUTO "
                                 "where pc.FK_PRODUTO = :produto and p.COMPOSICAO = 'S' order by pc.CODIGO"),
              {{QStringLiteral("produto"), produto}});
    std::vector<Componente> r;
    while (q.next()) r.push_back({q.inteiro(0), q.numero(1)});
    return r;
}

}  // namespace

// An empty text means the components could be read. The list itself is not judged, so a product
// with no components passes as well.
QString ValidaComposicao(pdv::db::Connection& db, int produto)
{
    try {
        componentes(db, produto);
    } catch (const std::exception& e) {
        return QStringLiteral("Erro ao validar composição: ") + QString::fromUtf8(e.what());
    }
    return {};
}

// The database multiplies each component by the quantity sold: 2 kits with 3 of a component give a
// row with 6. A product not marked as a composition selects no rows, so nothing is inserted. No
// transaction is opened or committed here.
int GravaComposicao(pdv::db::Connection& db, int itemCodigo, int produto, Currency qtdItem)
{
    // One statement for all components, keyed from the sequence: terminals
    // selling kits at the same moment never meet on a max+1 key.
    Query ins(db, QStringLiteral("insert into VENDAS_COMPOSICAO (CODIGO, FK_VENDA_DETALHE, ID_PRODUTO, QTD, QTD_DEVOLVIDA) "
                                 "select 0, :item, pc.ID_PRODUTO, "
                                 "pc.QUANTIDADE * :qtd, 0 from PRODUTO_COMPOSICAO pc join PRODUTO p on p.CODIGO = pc.FK_PRODUTO "
                                 "where pc.FK_PRODUTO = :produto and p.COMPOSICAO = 'S' order by pc.CODIGO"));
    ins.setParam(QStringLiteral("item"), itemCodigo);
    ins.setParam(QStringLiteral("produto"), produto);
    // Rounded to three decimals before the multiplication, so every component is worked out from
    // the same quantity.
    ins.setParam(QStringLiteral("qtd"), pdv::db::fromCurrency(qtdItem.rounded(3, Rounding::HalfAwayFromZero)));
    return ins.execute();
}

// The flag tells apart two empty results: true with no bytes is a product without a photo, false
// is no product found. It is cleared first, so an old value of the caller's never survives.
QByteArray FotoDoProduto(pdv::db::Connection& db, int empresa, const QString& texto, bool& achou)
{
    achou = false;
    const PlanoFoto plano = PlanoBuscaFoto(texto);
    if (plano.tipo == PlanoFoto::Nenhum) return {};
    // Runs one look-up and sets achou as a side effect; the choice of a second look-up below
    // depends on it.
    const auto filtra = [&](bool porCodigo) -> QByteArray {
        Query q(db, porCodigo ? QStringLiteral("select first 1 FOTO from PRODUTO PRO where PRO.EMPRESA = :EMP and "
                                               "PRO.CODIGO = :CODIGO")
                              : QStringLiteral("select first 1 FOTO from PRODUTO PRO where PRO.EMPRESA = :EMP and "
                                               "PRO.CODBARRA = :CODBARRA"));
        q.setParam(QStringLiteral("EMP"), empresa);
        // The conversion can't overflow: the plan gives a code search only for texts of at most
        // eight characters.
        if (porCodigo) q.setParam(QStringLiteral("CODIGO"), plano.valor.toInt());
        else q.setParam(QStringLiteral("CODBARRA"), plano.valor);
        q.open();
        if (q.eof()) return {};
        achou = true;
        return q.value(QStringLiteral("FOTO")).toByteArray();
    };
    if (plano.tipo == PlanoFoto::Barra) return filtra(false);
    QByteArray foto = filtra(true);
    // Tests whether a product was found, not whether the photo is empty. If "1234" is the code of
    // a product without a photo, the search stops there instead of showing another product whose
    // barcode is "1234".
    if (!achou && plano.tipo == PlanoFoto::CodigoDepoisBarra) foto = filtra(false);
    return foto;
}

// Builds the starting values of a new product as a map from column name to value; nothing is
// written to the database. Fixed values go in first, then those copied from the company.
QVariantMap PadroesProdutoNovo(pdv::db::Connection& db, int empresa, int codigo)
{
    QVariantMap p{{QStringLiteral("CODIGO"), codigo},
                  {QStringLiteral("EMPRESA"), empresa},
                  {QStringLiteral("ATIVO"), QStringLiteral("S")},
                  {QStringLiteral("EFISCAL"), QStringLiteral("S")},
                  {QStringLiteral("NCM"), QStringLiteral("00000000")},
                  {QStringLiteral("TIPO"), QStringLiteral("00-MERCADORIA PARA REVENDA")},
                  {QStringLiteral("QTD_MIN"), 1},
                  {QStringLiteral("APLICACAO"), QString()}};
    for (const char* n : {"REMEDIO", "GRADE", "PRECO_VARIAVEL", "PAGA_COMISSAO", "SERVICO", "COMPOSICAO",
                          "CONTROLA_ESTOQUE_GRADE", "COMBUSTIVEL", "USA_TAB_PRECO", "RESTAUTANTE"})
        p.insert(QString::fromLatin1(n), QStringLiteral("N"));
    for (const char* n : {"PR_CUSTO2", "PERC_CUSTO", "PR_VENDA", "PR_CUSTO", "ESTOQUE_INICIAL", "E_MEDIO", "MARGEM",
                          "QTD_ATUAL", "QTD_ATACADO", "PR_CUSTO_ANTERIOR", "PR_VENDA_ANTERIOR", "PRECO_ATACADO", "COMISSAO",
                          "DESCONTO", "MVA", "REDUCAO_BASE", "FCP", "ULT_COMPRA", "ULT_COMPRA_ANTERIOR"})
        p.insert(QString::fromLatin1(n), 0);
    Query q(db, QStringLiteral("select CFOP, ALIQ_ICMS, ALIQ_PIS, ALIQ_COF, ALIQ_IPI, CST_ICMS, CST_ENTRADA, CST_SAIDA, "
                               "CST_IPI, CSOSN from EMPRESA where CODIGO = :e"));
    q.setParam(QStringLiteral("e"), empresa);
    q.open();
    // Without a company row these keys are missing from the map altogether, not present with zero
    // or blank.
    if (!q.eof()) {
        // Pairs each product column with its source in EMPRESA, since the names differ in places:
        // ALIQ_ICM comes from ALIQ_ICMS, CSTE from CST_ENTRADA. The flag marks rates, which are
        // read as amounts and rounded to two decimals. The rest stay text, so a code such as "060"
        // keeps its leading zero.
        const struct {
            const char *produto, *empresa;
            bool numero;
        } deEmpresa[] = {{"CFOP", "CFOP", false},        {"ALIQ_ICM", "ALIQ_ICMS", true},  {"ALIQ_PIS", "ALIQ_PIS", true},
                         {"ALIQ_COF", "ALIQ_COF", true}, {"ALIQ_IPI", "ALIQ_IPI", true},   {"CSTICMS", "CST_ICMS", false},
                         {"CSTE", "CST_ENTRADA", false}, {"CSTS", "CST_SAIDA", false},     {"CSTIPI", "CST_IPI", false},
                         {"CSOSN", "CSOSN", false}};
        for (const auto& c : deEmpresa) {
            const QString e = QString::fromLatin1(c.empresa);
            p.insert(QString::fromLatin1(c.produto),
                     c.numero ? pdv::db::fromCurrency(q.currency(e).rounded(2, Rounding::HalfAwayFromZero)) : QVariant(q.text(e)));
        }
    }
    return p;
}

}  // namespace pdv::sale
