/*
 * Builds the sales and purchase history reports and the form that asks for their filters. vtipo
 * decides which filters FormShow offers, and filtro turns the choices into a FiltroHistorico. From
 * it ModeloHistorico picks a template name and DadosHistorico runs the queries, storing rows and
 * texts under fixed names that the registered templates read back while laying out bands. In the
 * detailed reports the children of row i are stored under a name ending in i, so the row order
 * must not change between query and page. Data names, template names and order texts are plain
 * strings that must agree wherever they are used.
 */
#include "backoffice/uParametros.h"

#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/money/currency.h"
#include "platform/ui/GradeDataset.h"
#include "platform/ui/Modal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QShortcut>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <mutex>

namespace pdv::backoffice {

namespace {

using namespace pdv::report;

// Turns each row into a map from column name to value. With two columns of one name the later one
// wins, so a query must name its output columns apart.
QList<QVariantMap> linhas(const pdv::ui::LinhasDataset& ls)
{
    QList<QVariantMap> out;
    for (int i = 0; i < ls.size(); ++i) {
        QVariantMap m;
        for (int c = 0; c < ls.campos().size(); ++c) m.insert(ls.campos()[c], ls.valor(i, c));
        out << m;
    }
    return out;
}

// Types 1, 2 and 4 share one sales query and its templates, and differ in the filters offered and
// the texts shown; type 3 is the purchases.
bool ehVendas(const QString& t) { return t == u"1" || t == u"2" || t == u"4"; }

QString quantidade(const QVariant& v) { return FromUtf8(pdv::db::toCurrency(v, 3).toBr(3)); }
QString data(const QVariant& v) { return v.toDate().toString(QStringLiteral("dd/MM/yyyy")); }

// The sales reports: counter sales (not cancelled, not open) and the NF-e
// that move stock and belong to no sale. The NF-e's key (CODIGO) finds its
// items and payments; NUMERO is what is printed.
pdv::ui::LinhasDataset vendas(pdv::core::TDados& dados, const FiltroHistorico& f)
{
    // With the period off, limits wide enough for ordinary dates stand in, so one query serves
    // both cases. A row with a null emission date drops out either way.
    const QDate ini = f.periodo ? f.inicio : QDate(1900, 1, 1), fim = f.periodo ? f.fim : QDate(9999, 12, 31);
    // The union is ordered by column position: 2 is EMISSAO, 3 is NUMERO and 9 is TOTAL. Adding or
    // moving a selected column means changing these numbers.
    const QString ordem = f.ordem == u"VALOR" ? QStringLiteral(" order by 9 desc, 3") : QStringLiteral(" order by 2, 3");
    // A client or seller of 0 switches that condition off; 0 is the data of the first entry in the
    // form's lists. Both halves of the union must keep the same columns in the same order. For an
    // NF-e the ACRESCIMO column is a sum of five charges, each through coalesce because a single
    // null would make the whole sum null.
    return pdv::ui::LerConsulta(
        dados.Conexao,
        QStringLiteral("select cast('PDV' as varchar(3)) as TIPO, v.DATA_EMISSAO as EMISSAO, v.CODIGO as NUMERO, "
                       "p.RAZAO as CLIENTE, vd.NOME as VENDEDOR, v.SUBTOTAL, v.DESCONTO, v.ACRESCIMO, v.TOTAL, v.CODIGO as CHAVE "
                       "from VENDAS_MASTER v left join PESSOA p on p.CODIGO = v.ID_CLIENTE "
                       "left join VENDEDORES vd on vd.CODIGO = v.FK_VENDEDOR "
                       "where coalesce(v.SITUACAO, '') <> 'C' and coalesce(v.SITUACAO, '') <> 'A' "
                       "and v.DATA_EMISSAO between :ini and :fim and (:cli = 0 or v.ID_CLIENTE = :cli) "
                       "and (:vend = 0 or v.FK_VENDEDOR = :vend) "
                       "union all "
                       "select cast('NFE' as varchar(3)), n.DATA_EMISSAO, n.NUMERO, p.RAZAO, vd.NOME, n.SUBTOTAL, n.DESCONTO, "
                       "coalesce(n.DESPESAS, 0) + coalesce(n.FRETE, 0) + coalesce(n.OUTROS, 0) + coalesce(n.TOTAL_IPI, 0) "
                       "+ coalesce(n.SEGURO, 0), n.TOTAL, n.CODIGO "
                       "from NFE_MASTER n left join PESSOA p on p.CODIGO = n.ID_CLIENTE "
                       "left join VENDEDORES vd on vd.CODIGO = n.FK_VENDEDOR "
                       "where n.SITUACAO = '2' and n.FKVENDA is null and n.GERA_ES = 'S' "
                       "and n.DATA_EMISSAO between :ini and :fim and (:cli = 0 or n.ID_CLIENTE = :cli) "
                       "and (:vend = 0 or n.FK_VENDEDOR = :vend)")
            + ordem,
        {{QStringLiteral("ini"), ini}, {QStringLiteral("fim"), fim}, {QStringLiteral("cli"), f.cliente},
         {QStringLiteral("vend"), f.vendedor}});
}

// Reads only purchases with STATUS 'F'. The chosen order also decides which date the period is
// compared with and which date is sorted by: ENTRADA takes DTENTRADA, while the others take
// DTEMISSAO.
pdv::ui::LinhasDataset compras(pdv::core::TDados& dados, const FiltroHistorico& f)
{
    QDate ini = f.inicio, fim = f.fim;
    if (!f.periodo) {
        // Without a period the limits are the first and last emission dates on record. If there is
        // no such purchase, min and max still return one row, of nulls, and both dates stay
        // invalid.
        const auto lim = pdv::ui::LerConsulta(dados.Conexao, QStringLiteral("select min(DTEMISSAO), max(DTEMISSAO) from COMPRA "
                                                                            "where STATUS = 'F'"));
        ini = lim.isEmpty() ? QDate() : lim.valor(0, 0).toDate();
        fim = lim.isEmpty() ? QDate() : lim.valor(0, 1).toDate();
    }
    // With the order by value the period is the emission date's.
    const QString coluna = f.ordem == FromUtf8("ENTRADA") ? QStringLiteral("c.DTENTRADA") : QStringLiteral("c.DTEMISSAO");
    const QString ordem = f.ordem == u"VALOR" ? QStringLiteral(" order by c.TOTAL desc, c.ID") : QStringLiteral(" order by ") + coluna + QStringLiteral(", c.ID");
    // The summary also asks for FORN = 'S', which drops a purchase whose supplier has no PESSOA
    // row; the detailed report keeps it, with an empty name.
    const QString forn = f.detalhado ? QString() : QStringLiteral(" and p.FORN = 'S'");
    // An invalid date is bound as a typed null. A comparison with a null limit is not true in SQL,
    // so with both limits null no rows come back.
    return pdv::ui::LerConsulta(dados.Conexao,
                                QStringLiteral("select c.ID, c.NR_NOTA, c.DTEMISSAO, c.DTENTRADA, c.FORNECEDOR, p.RAZAO, c.TOTAL "
                                               "from COMPRA c left join PESSOA p on p.CODIGO = c.FORNECEDOR "
                                               "where c.STATUS = 'F' and ")
                                    + coluna + QStringLiteral(" between :ini and :fim and (:forn = 0 or c.FORNECEDOR = :forn)") + forn
                                    + ordem,
                                {{QStringLiteral("ini"), ini.isValid() ? QVariant(ini) : QVariant(QMetaType(QMetaType::QDate))},
                                 {QStringLiteral("fim"), fim.isValid() ? QVariant(fim) : QVariant(QMetaType(QMetaType::QDate))},
                                 {QStringLiteral("forn"), f.fornecedor}});
}

// Company name, title, the filter line and the page number.
Banda cabecalho(const Dados& d, const QString& titulo, double w, int pagina)
{
    const auto emp = d.conjunto(QStringLiteral("frxDBEmpresa"));
    Banda b;
    b.altura = 20;
    // Positions hang on w: the page number takes the last 30 units and the company name the rest.
    // Without a company row the name is blank. The rule lies at 18 in a band 20 high, which leaves
    // a gap before the column titles.
    b.texto({0, 0, w - 30, 6}, emp.isEmpty() ? QString() : emp.first().value(QStringLiteral("FANTASIA")).toString(), Sans(11, true));
    b.texto({w - 30, 0, 30, 5}, FromUtf8("Página %1").arg(pagina), Sans(8), Qt::AlignRight | Qt::AlignTop);
    b.texto({0, 6, w, 6}, titulo, Sans(10, true));
    b.texto({0, 12, w, 5}, d.variavel(QStringLiteral("PARAMETRO")).toString(), Sans(8), Qt::AlignLeft | Qt::AlignTop, Ajuste::Cortar);
    b.linha({0, 18}, {w, 18});
    return b;
}

// One report column: the map key it prints, its heading and its place. In each table below the
// last column ends at 200, for example 177 + 23 in kColVendas and 169 + 31 in kColItens, so the
// amounts of parents and children share a right edge. tipo picks both the formatting and the
// alignment.
struct Col {
    const char* campo;
    const char* titulo;
    double x, largura;
    int tipo;  // 0 text, 1 money, 2 date, 3 quantity
};

// Lays one row out as texts on a single line. A key missing from the map prints as empty text in a
// text or date column, so a misspelt campo shows up as a blank column and not as an error.
// historico relies on this band holding texts only.
Banda linhaDe(const QVariantMap& r, const std::vector<Col>& cols, const Fonte& f, double altura = 4.5)
{
    Banda b;
    b.altura = altura;
    for (const Col& c : cols) {
        const QVariant v = r.value(QString::fromLatin1(c.campo));
        const QString t = c.tipo == 1 ? pdv::MoedaBr(pdv::db::toCurrency(v, 2)) : c.tipo == 2 ? data(v) : c.tipo == 3 ? quantidade(v) : v.toString();
        b.texto({c.x, 0, c.largura, altura}, t, f, (c.tipo == 1 || c.tipo == 3 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop,
                Ajuste::Cortar);
    }
    return b;
}

// Takes positions and alignment from the same list as linhaDe, so each heading stands over its
// values. This band must hold texts only as well.
Banda titulos(const std::vector<Col>& cols)
{
    Banda b;
    b.altura = 5.5;
    for (const Col& c : cols)
        b.texto({c.x, 0, c.largura, 5}, FromUtf8(c.titulo), Sans(8, true),
                (c.tipo == 1 || c.tipo == 3 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop, Ajuste::Cortar);
    return b;
}

// Each first entry must equal an output column name of vendas. CHAVE is not printed; it only
// serves to find the children of a row.
const std::vector<Col> kColVendas = {{"TIPO", "Tipo", 0, 10, 0},        {"EMISSAO", "Emissão", 11, 18, 2},
                                     {"NUMERO", "Número", 30, 16, 0},    {"CLIENTE", "Cliente", 47, 45, 0},
                                     {"VENDEDOR", "Vendedor", 93, 30, 0}, {"SUBTOTAL", "Subtotal", 124, 18, 1},
                                     {"DESCONTO", "Desconto", 143, 16, 1}, {"ACRESCIMO", "Acréscimo", 160, 16, 1},
                                     {"TOTAL", "Total", 177, 23, 1}};
// Serves the items of counter sales and of NF-e alike, so both item queries must return these
// column names. The first column starts at 14, which indents the items under their sale.
const std::vector<Col> kColItens = {{"ID_PRODUTO", "Produto", 14, 16, 0}, {"DESCRICAO", "Descrição", 31, 90, 0},
                                    {"QTD", "Qtd", 122, 20, 3},          {"PRECO", "Preço", 143, 25, 1},
                                    {"TOTAL", "Total", 169, 31, 1}};
const std::vector<Col> kColFpg = {{"DESCRICAO", "Pagamento", 31, 90, 0}, {"VALOR", "Valor", 169, 31, 1}};
const std::vector<Col> kColCompras = {{"ID", "Compra", 0, 14, 0},       {"NR_NOTA", "Nota", 15, 22, 0},
                                      {"DTEMISSAO", "Emissão", 38, 18, 2}, {"DTENTRADA", "Entrada", 57, 18, 2},
                                      {"RAZAO", "Fornecedor", 76, 90, 0},  {"TOTAL", "Total", 167, 33, 1}};
const std::vector<Col> kColItensCo = {{"ITEM", "Item", 14, 10, 0},       {"FK_PRODUTO", "Produto", 25, 16, 0},
                                      {"DESCRICAO", "Descrição", 42, 80, 0}, {"QTD", "Qtd", 123, 20, 3},
                                      {"VL_UNITARIO", "Unitário", 144, 25, 1}, {"VL_ITEM", "Total", 170, 30, 1}};

// Builds all four reports. filhos, when given, returns the child tables to print beneath a row; an
// empty function means plain rows. total adds the closing sum, which needs TTOTAL in the data. The
// functions stored in the report run after this one has returned, so they must capture by value.
Relatorio historico(const Dados& d, const QString& titulo, const QString& conjunto, const std::vector<Col>& cols,
                    const std::function<std::vector<std::pair<std::vector<Col>, QList<QVariantMap>>>(int)>& filhos,
                    bool total)
{
    Relatorio r;
    r.titulo = titulo;
    r.pagina = Pagina::A4({5, 8, 5, 8});
    const double w = r.pagina.larguraUtil();
    r.cabecalhoPagina = [d, titulo, w](int p) { return cabecalho(d, titulo, w, p); };
    r.cabecalhoColunas = [cols](int) { return titulos(cols); };
    const QList<QVariantMap> rows = d.conjunto(conjunto);
    Detalhe det;
    det.linhas = int(rows.size());
    // The band grows with its children. A row of 4.5 with a block of two items gains 5.5 for the
    // headings and 4 for each item, which makes 18; the rule is drawn at 18.5 and the band ends at
    // 19.5. An empty child list adds nothing, not even its headings.
    det.banda = [=](int i) {
        Banda b = linhaDe(rows[i], cols, Sans(8));
        if (!filhos) return b;
        for (const auto& [cs, ls] : filhos(i)) {
            if (ls.isEmpty()) continue;
            Banda t = titulos(cs);
            // Child bands are laid out from y = 0, so their items are moved down by the height
            // reached so far before they join the row's band. std::get throws on an item that is
            // not a Texto, so a line drawn in titulos or linhaDe would break this.
            for (auto& it : t.itens) std::get<Texto>(it).r.translate(0, b.altura);
            b.itens.insert(b.itens.end(), t.itens.begin(), t.itens.end());
            b.altura += t.altura;
            for (const QVariantMap& l : ls) {
                Banda x = linhaDe(l, cs, Sans(7.5), 4);
                for (auto& it : x.itens) std::get<Texto>(it).r.translate(0, b.altura);
                b.itens.insert(b.itens.end(), x.itens.begin(), x.itens.end());
                b.altura += x.altura;
            }
        }
        b.linha({0, b.altura + 0.5}, {w, b.altura + 0.5}, 0.1);
        b.altura += 1.5;
        return b;
    };
    r.detalhes.push_back(det);
    if (total) {
        Banda s;
        s.altura = 8;
        s.linha({0, 1}, {w, 1});
        s.texto({w - 90, 2, 90, 5}, FromUtf8("Total Geral: ") + d.variavel(QStringLiteral("TTOTAL")).toString(), Sans(9, true),
                Qt::AlignRight | Qt::AlignTop);
        r.sumario.push_back(s);
    }
    return r;
}

}  // namespace

// Empty text for an unknown type tells callers that there is nothing to print: the buttons return
// quietly and RelatorioHistorico throws. The names must match those in RegistrarModelosHistorico.
QString ModeloHistorico(const FiltroHistorico& f)
{
    if (ehVendas(f.vtipo)) return f.detalhado ? QStringLiteral("RelHist_Vendas_D.fr3") : QStringLiteral("RelHist_Vendas.fr3");
    if (f.vtipo == u"3") return f.detalhado ? QStringLiteral("RelHist_ComprasD.fr3") : QStringLiteral("RelHist_Compras.fr3");
    return {};
}

// Gathers all that a template reads, so that laying out the pages needs no query. The sales list
// goes into frxDBRel and the purchases into frxDBCompra or, when detailed, frxDBCompraD. An
// unknown type leaves only the company and the filter text. A detailed report costs two more
// queries for each sale and one for each purchase, so 100 sales mean 200 queries besides the list.
Dados DadosHistorico(pdv::core::TDados& dados, const FiltroHistorico& f)
{
    Dados d;
    d.variaveis.insert(QStringLiteral("PARAMETRO"), f.parametro);
    d.conjuntos.insert(QStringLiteral("frxDBEmpresa"),
                       linhas(pdv::ui::LerConsulta(dados.Conexao, QStringLiteral("select * from EMPRESA where CODIGO = :c"),
                                                   {{QStringLiteral("c"), dados.idEmpresa}})));
    if (ehVendas(f.vtipo)) {
        const QList<QVariantMap> rel = linhas(vendas(dados, f));
        d.conjuntos.insert(QStringLiteral("frxDBRel"), rel);
        // Adds up the same rows that are printed, so the closing sum agrees with the list.
        Currency total;
        for (const QVariantMap& r : rel) total += pdv::db::toCurrency(r.value(QStringLiteral("TOTAL")), 2);
        d.variaveis.insert(QStringLiteral("TTOTAL"), FromUtf8(total.toBr(2)));
        if (f.detalhado)
            for (int i = 0; i < rel.size(); ++i) {
                // CHAVE belongs to VENDAS_MASTER or to NFE_MASTER depending on TIPO, and the two
                // tables may hold equal numbers, so TIPO must choose the query that uses it.
                const QVariantMap p{{QStringLiteral("c"), rel[i].value(QStringLiteral("CHAVE"))}};
                // The suffix is the row's position, and the template asks for the same name with
                // the same index: a counter sale in row 0 has its items in frxDBItensV.0 and its
                // payments in frxDBFPG.0.
                const QString n = QString::number(i);
                if (rel[i].value(QStringLiteral("TIPO")).toString() == u"PDV") {
                    d.conjuntos.insert(QStringLiteral("frxDBItensV.") + n,
                                       linhas(pdv::ui::LerConsulta(dados.Conexao,
                                                                   QStringLiteral("select vd.ID_PRODUTO, p.DESCRICAO, vd.QTD, vd.PRECO, "
                                                                                  "vd.TOTAL from VENDAS_DETALHE vd left join PRODUTO p "
                                                                                  "on p.CODIGO = vd.ID_PRODUTO where vd.FKVENDA = :c "
                                                                                  "order by vd.ITEM"),
                                                                   p)));
                    d.conjuntos.insert(QStringLiteral("frxDBFPG.") + n,
                                       linhas(pdv::ui::LerConsulta(dados.Conexao,
                                                                   QStringLiteral("select f.DESCRICAO, v.VALOR from VENDAS_FPG v left "
                                                                                  "join FORMA_PAGAMENTO f on f.CODIGO = v.ID_FORMA "
                                                                                  "where v.VENDAS_MASTER = :c and v.VALOR > 0 "
                                                                                  "order by v.CODIGO"),
                                                                   p)));
                } else {
                    d.conjuntos.insert(QStringLiteral("frxDBItensNFe.") + n,
                                       linhas(pdv::ui::LerConsulta(dados.Conexao,
                                                                   QStringLiteral("select d.ID_PRODUTO, p.DESCRICAO, d.QTD, d.PRECO, "
                                                                                  "d.TOTAL from NFE_DETALHE d left join PRODUTO p on "
                                                                                  "p.CODIGO = d.ID_PRODUTO where d.FKNFE = :c "
                                                                                  "order by d.ITEM, d.CODIGO"),
                                                                   p)));
                    QList<QVariantMap> fpg;
                    // The payments of an NF-e are put together from two sums, one from CAIXA and
                    // one from CRECEBER. RDB$DATABASE is Firebird's one-row system table, so both
                    // subqueries come back as a single row.
                    const auto a = pdv::ui::LerConsulta(dados.Conexao,
                                                        QStringLiteral("select (select coalesce(sum(ENTRADA), 0) from CAIXA where "
                                                                       "FK_NFE = :c), (select coalesce(sum(VALOR), 0) from CRECEBER "
                                                                       "where FK_NFE = :c) from RDB$DATABASE"),
                                                        p);
                    if (!a.isEmpty()) {
                        // Column 0 becomes A VISTA and column 1 A PRAZO, each only when above
                        // zero: sums of 50.00 and 0.00 give a single A VISTA line.
                        for (int k = 0; k < 2; ++k)
                            if (pdv::db::toCurrency(a.valor(0, k), 2) > Currency(0))
                                fpg << QVariantMap{{QStringLiteral("DESCRICAO"), k == 0 ? QStringLiteral("A VISTA") : QStringLiteral("A PRAZO")},
                                                   {QStringLiteral("VALOR"), a.valor(0, k)}};
                    }
                    d.conjuntos.insert(QStringLiteral("frxDBFPG_NFE.") + n, fpg);
                }
            }
    } else if (f.vtipo == u"3") {
        const QList<QVariantMap> rel = linhas(compras(dados, f));
        d.conjuntos.insert(f.detalhado ? QStringLiteral("frxDBCompraD") : QStringLiteral("frxDBCompra"), rel);
        // The item's own description is preferred. trim and nullif turn a blank one into null, so
        // that coalesce falls through to the product's description.
        if (f.detalhado)
            for (int i = 0; i < rel.size(); ++i)
                d.conjuntos.insert(QStringLiteral("frxDBItensCO.") + QString::number(i),
                                   linhas(pdv::ui::LerConsulta(
                                       dados.Conexao,
                                       QStringLiteral("select i.CODIGO as ID, i.FK_COMPRA, i.ITEM, i.FK_PRODUTO, "
                                                      "coalesce(nullif(trim(i.DESCRICAO), ''), p.DESCRICAO) as DESCRICAO, "
                                                      "i.VL_UNITARIO, i.QTD, i.VL_ITEM, i.DESCONTO from COMPRA_ITENS i left join "
                                                      "PRODUTO p on p.CODIGO = i.FK_PRODUTO where i.FK_COMPRA = :c "
                                                      "order by i.ITEM, i.CODIGO"),
                                       {{QStringLiteral("c"), rel[i].value(QStringLiteral("ID"))}})));
    }
    return d;
}

// May be called before every report: the flag lets the registration run once per process, and a
// second thread waits until it is done.
void RegistrarModelosHistorico()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegistrarModelo(QStringLiteral("RelHist_Vendas.fr3"), [](const Dados& d) {
            return historico(d, FromUtf8("Histórico de Vendas"), QStringLiteral("frxDBRel"), kColVendas, {}, true);
        });
        RegistrarModelo(QStringLiteral("RelHist_Vendas_D.fr3"), [](const Dados& d) {
            // Kept for the row function, which needs the TIPO of each row to choose between the
            // sets of a counter sale and those of an NF-e.
            const auto rel = d.conjunto(QStringLiteral("frxDBRel"));
            return historico(d, FromUtf8("Histórico de Vendas - Detalhado"), QStringLiteral("frxDBRel"), kColVendas,
                             [d, rel](int i) {
                                 const QString n = QString::number(i);
                                 const bool pdv = rel[i].value(QStringLiteral("TIPO")).toString() == u"PDV";
                                 return std::vector<std::pair<std::vector<Col>, QList<QVariantMap>>>{
                                     {kColItens, d.conjunto((pdv ? QStringLiteral("frxDBItensV.") : QStringLiteral("frxDBItensNFe.")) + n)},
                                     {kColFpg, d.conjunto((pdv ? QStringLiteral("frxDBFPG.") : QStringLiteral("frxDBFPG_NFE.")) + n)}};
                             },
                             true);
        });
        RegistrarModelo(QStringLiteral("RelHist_Compras.fr3"), [](const Dados& d) {
            return historico(d, FromUtf8("Histórico de Compras"), QStringLiteral("frxDBCompra"), kColCompras, {}, false);
        });
        RegistrarModelo(QStringLiteral("RelHist_ComprasD.fr3"), [](const Dados& d) {
            return historico(d, FromUtf8("Histórico de Compras - Detalhado"), QStringLiteral("frxDBCompraD"), kColCompras,
                             [d](int i) {
                                 return std::vector<std::pair<std::vector<Col>, QList<QVariantMap>>>{
                                     {kColItensCo, d.conjunto(QStringLiteral("frxDBItensCO.") + QString::number(i))}};
                             },
                             false);
        });
    });
}

// Registration comes first because the template is then loaded by its name. An unknown type throws
// before any query is made. Errors are left to the caller, and both button handlers catch
// std::exception.
Documento RelatorioHistorico(pdv::core::TDados& dados, const FiltroHistorico& f)
{
    RegistrarModelosHistorico();
    const QString modelo = ModeloHistorico(f);
    if (modelo.isEmpty()) throw ErroRelatorio("Tipo de relatório desconhecido.");
    return CarregarModelo(QStringLiteral("Relatorio/") + modelo, DadosHistorico(dados, f)).compor();
}

// --- the form ------------------------------------------------------------------

TFrmParametros::TFrmParametros(pdv::core::TDados& dados, QWidget* parent)
    : Form(parent, QStringLiteral("FrmParametros")), dados_(dados)
{
    setFixedHeight(360);
    resize(520, 360);
    // Five filter boxes and the buttons share the fixed height: the boxes
    // keep narrow margins so that each list and date shows whole.
    auto* l = new QVBoxLayout(this);
    l->setSpacing(4);
    const auto margens = [](QHBoxLayout* gl) { gl->setContentsMargins(6, 2, 6, 4); };
    // Makes a titled box with one list and stores both through the reference parameters. Boxes are
    // stacked in the order of the calls, so that is their order on the screen. The person and
    // order lists stay empty until FormShow fills them.
    const auto painel = [&](QGroupBox*& g, const char* nome, const char* titulo, QComboBox*& cb, const char* cbNome) {
        g = new QGroupBox(FromUtf8(titulo), this);
        g->setObjectName(FromUtf8(nome));
        auto* gl = new QHBoxLayout(g);
        margens(gl);
        cb = new QComboBox(g);
        cb->setObjectName(FromUtf8(cbNome));
        gl->addWidget(cb);
        l->addWidget(g);
    };
    painel(pnTipo, "pnTipo", "Tipo", cbTipo, "cbTipo");
    // filtro compares the text DETALHADO, so it must not be changed here alone.
    cbTipo->addItems({QStringLiteral("RESUMIDO"), QStringLiteral("DETALHADO")});
    painel(pnCliente, "pnCliente", "Selecione Cliente", cbCliente, "cbCliente");
    painel(pnVendedor, "pnVendedor", "Selecione Vendedor", cbVendedor, "cbVendedor");
    painel(pnFornecedor, "pnFornecedor", "Selecione Fornecedor", cbFornecedor, "cbFornecedor");
    pnPeriodo = new QGroupBox(FromUtf8("Informar Periodo"), this);
    pnPeriodo->setObjectName(QStringLiteral("pnPeriodo"));
    auto* pl = new QHBoxLayout(pnPeriodo);
    margens(pl);
    chkPeriodo = new QCheckBox(FromUtf8("Informar Periodo"), pnPeriodo);
    chkPeriodo->setObjectName(QStringLiteral("chkPeriodo"));
    edtInicio = new QDateEdit(pnPeriodo);
    edtInicio->setObjectName(QStringLiteral("edtInicio"));
    edtFim = new QDateEdit(pnPeriodo);
    edtFim->setObjectName(QStringLiteral("edtFim"));
    for (QDateEdit* e : {edtInicio, edtFim}) {
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        e->setCalendarPopup(true);
    }
    pl->addWidget(chkPeriodo);
    pl->addWidget(edtInicio);
    pl->addWidget(edtFim);
    l->addWidget(pnPeriodo);
    painel(pnOrdem, "pnOrdem", "Ordernado Por", cbOrdem, "cbOrdem");
    painel(pnSituacao, "pnSituacao", "Situação", cbSituacao, "cbSituacao");
    cbSituacao->addItems({QStringLiteral("<Todos>"), QStringLiteral("Aberto"), QStringLiteral("Fechado"), QStringLiteral("Cancelado")});
    pnSituacao->hide();
    auto* bl = new QHBoxLayout;
    btnImprimir = new QPushButton(QStringLiteral("F4 | Imprimir"), this);
    btnImprimir->setObjectName(QStringLiteral("btnImprimir"));
    btnPdf = new QPushButton(QStringLiteral("PDF"), this);
    btnPdf->setObjectName(QStringLiteral("btnPdf"));
    btnSair = new QPushButton(QStringLiteral("Esc | Sair"), this);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    for (auto* b : {btnImprimir, btnPdf, btnSair}) bl->addWidget(b);
    l->addLayout(bl);
    connect(btnImprimir, &QPushButton::clicked, this, [this] { btnImprimirClick(); });
    // F4 prints whichever filter has the focus: the lists and the calendars
    // would otherwise take it to open themselves.
    auto* f4 = new QShortcut(QKeySequence(Qt::Key_F4), this);
    f4->setContext(Qt::WindowShortcut);
    connect(f4, &QShortcut::activated, this, [this] { btnImprimirClick(); });
    connect(btnPdf, &QPushButton::clicked, this, [this] { btnPdfClick(); });
    connect(btnSair, &QPushButton::clicked, this, [this] { reject(); });
}

// Repeats the whole setup, which reads the lists anew and puts them back to their first entry; the
// choice in cbTipo and the state of chkPeriodo are kept.
void TFrmParametros::FormActivate() { FormShow(); }

void TFrmParametros::FormShow()
{
    struct Tipo {
        const char *v, *titulo;
        bool cliente, vendedor, fornecedor;
        QStringList ordens;
    };
    // vtipo must be set before this runs, as it picks the entry. The order texts are matched in
    // vendas and compras: VALOR and ENTRADA are compared there, while DATA and EMISSÃO take the
    // default order.
    const Tipo tipos[] = {
        {"1", "Rel. de Vendas p/ Cliente", true, false, false, {QStringLiteral("DATA"), QStringLiteral("VALOR")}},
        {"2", "Rel. de Vendas p/ Vendedor", false, true, false, {QStringLiteral("DATA"), QStringLiteral("VALOR")}},
        {"3", "Histórico de Compras", false, false, true, {FromUtf8("EMISSÃO"), QStringLiteral("ENTRADA"), QStringLiteral("VALOR")}},
        {"4", "Histórico de Vendas", true, true, false, {QStringLiteral("DATA"), QStringLiteral("VALOR")}},
    };
    const Tipo* t = nullptr;
    for (const Tipo& x : tipos)
        if (vtipo == QLatin1String(x.v)) t = &x;
    // Hiding all of them first removes the filters of a former type, and leaves none on show for
    // an unknown one.
    for (QWidget* w : {static_cast<QWidget*>(pnTipo), static_cast<QWidget*>(pnCliente), static_cast<QWidget*>(pnVendedor),
                       static_cast<QWidget*>(pnFornecedor), static_cast<QWidget*>(pnPeriodo), static_cast<QWidget*>(pnOrdem)})
        w->setVisible(false);
    if (!t) return;
    setWindowTitle(FromUtf8(t->titulo));
    pnTipo->show();
    pnPeriodo->show();
    pnOrdem->show();
    pnCliente->setVisible(t->cliente);
    pnVendedor->setVisible(t->vendedor);
    pnFornecedor->setVisible(t->fornecedor);
    cbOrdem->clear();
    cbOrdem->addItems(t->ordens);
    // Each entry carries its CODIGO as data and the first one carries 0, which the queries take as
    // no filter. The lists of hidden boxes are loaded too, so filtro reads 0 from those.
    const auto lista = [&](QComboBox* cb, const QString& todos, const QString& sql) {
        cb->clear();
        cb->addItem(todos, 0);
        const auto ls = pdv::ui::LerConsulta(dados_.Conexao, sql);
        for (int i = 0; i < ls.size(); ++i) cb->addItem(ls.valor(i, 1).toString(), ls.valor(i, 0));
        cb->setCurrentIndex(0);
    };
    // The like '%' leaves out clients whose RAZAO is null; persons with PARC = 'S' are listed
    // whatever their CLI and RAZAO hold.
    lista(cbCliente, QStringLiteral("<todos os clientes>"),
          QStringLiteral("select CODIGO, RAZAO from PESSOA where (RAZAO like '%' and CLI = 'S') or PARC = 'S' order by RAZAO"));
    lista(cbVendedor, QStringLiteral("<Todos os vendedores>"), QStringLiteral("select CODIGO, NOME from VENDEDORES order by NOME"));
    lista(cbFornecedor, QStringLiteral("<todos os fornecedores>"),
          QStringLiteral("select CODIGO, RAZAO from PESSOA where FORN = 'S' order by RAZAO"));
    // Proposes the first of the month up to today. The dates count only while chkPeriodo is
    // ticked.
    const QDate hoje = QDate::currentDate();
    edtInicio->setDate(QDate(hoje.year(), hoje.month(), 1));
    edtFim->setDate(hoje);
}

// Reads the controls as they stand, hidden ones included. parametro is the line that cabecalho
// prints under the title: for type 4, client X and seller Y give " CLIENTE:X VENDEDOR:Y", and the
// period is added only when it is in use.
FiltroHistorico TFrmParametros::filtro() const
{
    FiltroHistorico f;
    f.vtipo = vtipo;
    f.detalhado = cbTipo->currentText() == u"DETALHADO";
    f.cliente = cbCliente->currentData().toInt();
    f.vendedor = cbVendedor->currentData().toInt();
    f.fornecedor = cbFornecedor->currentData().toInt();
    f.periodo = chkPeriodo->isChecked();
    f.inicio = edtInicio->date();
    f.fim = edtFim->date();
    f.ordem = cbOrdem->currentText();
    if (vtipo == u"1") f.parametro = QStringLiteral(" CLIENTE:") + cbCliente->currentText();
    else if (vtipo == u"2") f.parametro = QStringLiteral(" VENDEDOR:") + cbVendedor->currentText();
    else if (vtipo == u"3") f.parametro = QStringLiteral(" FORNECEDOR:") + cbFornecedor->currentText();
    else if (vtipo == u"4")
        f.parametro = QStringLiteral(" CLIENTE:") + cbCliente->currentText() + QStringLiteral(" VENDEDOR:") + cbVendedor->currentText();
    if (f.periodo)
        f.parametro += FromUtf8(" | PERÍODO DE:") + f.inicio.toString(QStringLiteral("dd/MM/yyyy")) + FromUtf8(" ATÉ ")
            + f.fim.toString(QStringLiteral("dd/MM/yyyy"));
    return f;
}

// The filter is read once, so the type check and the report use the same choices. Queries, layout
// and preview run inside the try, so a failure ends in an error box.
void TFrmParametros::btnImprimirClick()
{
    const FiltroHistorico f = filtro();
    if (ModeloHistorico(f).isEmpty()) return;
    try {
        Visualizar(RelatorioHistorico(dados_, f), {});
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
}

void TFrmParametros::btnPdfClick()
{
    const FiltroHistorico f = filtro();
    if (ModeloHistorico(f).isEmpty()) return;
    // Proposes a file in the home directory named after the template: RelHist_Vendas.fr3 gives
    // RelHist_Vendas.pdf. Cancelling the question or leaving the path blank ends before any query
    // is run.
    const QString padrao = QDir::home().filePath(QString(ModeloHistorico(f)).replace(QStringLiteral(".fr3"), QStringLiteral(".pdf")));
    const auto arquivo = pdv::ui::inputText(QStringLiteral("PDF"), QStringLiteral("Arquivo PDF:"), padrao, false, this);
    if (!arquivo || arquivo->trimmed().isEmpty()) return;
    try {
        GravarPDF(RelatorioHistorico(dados_, f), arquivo->trimmed());
        // Reached only when GravarPDF has returned without throwing, so a failed report shows the
        // error alone.
        pdv::ui::showMessage(FromUtf8("PDF gravado em ") + arquivo->trimmed(), pdv::ui::MsgKind::Information, this);
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
}

// Escape leaves through reject(), the same way as btnSair.
void TFrmParametros::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    Form::keyPressEvent(e);
}

}  // namespace pdv::backoffice
