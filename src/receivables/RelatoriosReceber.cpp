/*
 * Builds the printouts of the receivables in two halves that meet in a Dados object. The Dados
 * functions run the queries and store rows and variables under fixed names, with amounts and dates
 * already turned into text. The layout functions read those names back and place the text in
 * bands, without touching the database. A set, column or variable name therefore has to be the
 * same on both sides, or the printout shows a blank. ComporRelatorio joins the halves: it
 * registers the layouts by template file name, then loads the template with the data and composes
 * the document.
 */
#include "platform/kit/KitQtTexto.h"
#include "receivables/RelatoriosReceber.h"

#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/host/Host.h"

#include <QSqlField>
#include <QSqlRecord>

#include <mutex>

namespace pdv::receivables {

using pdv::db::Query;
using namespace pdv::report;

namespace {


QString data(const QVariant& v) { return v.toDate().toString(QStringLiteral("dd/MM/yyyy")); }

// A row of a query as texts: amounts "1.234,56", dates "dd/mm/yyyy".
QVariantMap linha(const Query& q)
{
    // Keys are stored in upper case whatever case the driver reports, because campo and the
    // layouts look columns up by upper-case names in a map that is case sensitive.
    QVariantMap m;
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i) {
        const QSqlField f = r.field(i);
        const QVariant v = f.value();
        const QString nome = f.name().toUpper();
        // Null is decided before the type, so a null amount prints as a blank and does not reach
        // the money formatting. After that a pure date, then a double or a field with a precision
        // above zero, gets its Brazilian form. Everything else, such as an integer key, keeps its
        // plain text: 1234 stays "1234" and does not become "1.234,00".
        if (v.isNull()) m.insert(nome, QString());
        else if (f.metaType().id() == QMetaType::QDate) m.insert(nome, data(v));
        else if (f.metaType().id() == QMetaType::Double || f.precision() > 0) m.insert(nome, pdv::MoedaBr(pdv::db::toCurrency(v, 2)));
        else m.insert(nome, v.toString());
    }
    return m;
}

// Reads the query to its end, so the returned list no longer depends on the query object. No
// matching row gives an empty list, which campo later turns into empty text.
QList<QVariantMap> linhas(pdv::core::TDados& d, const QString& sql, const QVariantMap& params)
{
    QList<QVariantMap> out;
    Query q(d.Conexao, sql);
    // The map keys are the parameter names without the colon they carry in the SQL, and they have
    // to be set before open() runs the statement.
    q.setParams(params);
    for (q.open(); !q.eof(); q.next()) out << linha(q);
    return out;
}

// The current company, taken from d.idEmpresa. The layouts read only the first row of this set,
// through campo.
QList<QVariantMap> empresa(pdv::core::TDados& d)
{
    return linhas(d, QStringLiteral("select * from EMPRESA where CODIGO = :c"), {{QStringLiteral("c"), d.idEmpresa}});
}

// The left join keeps a person whose CODMUN has no row in CIDADE; the CIDADE column is then null
// and prints as a blank. A code without a person gives an empty list, so a receipt still prints
// its labels with nothing behind them.
QList<QVariantMap> cliente(pdv::core::TDados& d, int codigo)
{
    return linhas(d, QStringLiteral("select p.CODIGO, p.RAZAO, p.CNPJ, p.ENDERECO, p.BAIRRO, p.MUNICIPIO, p.FONE1, p.CEP, "
                                    "p.UF, p.CODMUN, c.NOME as CIDADE, p.NUMERO from PESSOA p left join CIDADE c on "
                                    "c.CODIGO = p.CODMUN where p.CODIGO = :c"),
                  {{QStringLiteral("c"), codigo}});
}

// Reads one column of the first row of a set; later rows are ignored. An empty set gives empty
// text, and so does a column the row lacks, because QVariantMap::value returns an invalid variant
// for it. A misspelt name thus raises no error and shows only as a gap on paper.
QString campo(const Dados& d, const char* conjunto, const char* nome)
{
    const auto& c = d.conjunto(QString::fromLatin1(conjunto));
    return c.isEmpty() ? QString() : c.front().value(QString::fromLatin1(nome)).toString();
}

// ---- layouts -----------------------------------------------------------------

Banda linhaTexto(double largura, const QString& esquerda, const QString& direita, const Fonte& f)
{
    // The label takes 60% of the width and the value 40%: at a width of 70 that is 42 and 28. The
    // label may be cut, while the value is shrunk to fit, so that an amount keeps all its digits.
    Banda b;
    b.altura = AlturaLinha(f) + 0.6;
    b.texto({0, 0, largura * 0.6, b.altura}, esquerda, f, Qt::AlignLeft | Qt::AlignTop, Ajuste::Cortar);
    b.texto({largura * 0.6, 0, largura * 0.4, b.altura}, direita, f, Qt::AlignRight | Qt::AlignTop, Ajuste::Encolher);
    return b;
}

Banda paragrafo(double largura, const QString& t, const Fonte& f, Qt::Alignment a = Qt::AlignLeft)
{
    // The height is measured with the same font and width that draw the text, so all three have to
    // change together. The lower limit of one line keeps an empty value from collapsing the band
    // and pulling up what follows.
    Banda b;
    b.altura = std::max(AlturaLinha(f), AlturaTexto(t, f, largura)) + 0.6;
    b.texto({0, 0, largura, b.altura}, t, f, a | Qt::AlignTop);
    return b;
}

Banda regua(double largura)
{
    // The rule lies at 1 in a band 2 high, which leaves equal space above and below it.
    Banda b;
    b.altura = 2;
    b.linha({0, 1}, {largura, 1});
    return b;
}

// Both receipts share their head and foot, and lote selects the block between them. The flag has
// to agree with the data: true expects the set made by DadosReciboLote, false the one made by
// DadosRecibo. The whole receipt goes into the summary, as it has no rows to repeat.
Relatorio recibo(const Dados& d, bool lote)
{
    Relatorio r;
    r.titulo = lote ? pdv::FromUtf8("Recibo de baixa em lote") : pdv::FromUtf8("Recibo");
    r.pagina = Pagina::Bobina(80);
    const double w = r.pagina.larguraUtil();
    const Fonte normal = Sans(8), negrito = Sans(9, true);
    // The bands print in the order in which they are pushed.
    std::vector<Banda> b;
    b.push_back(paragrafo(w, campo(d, "frxDBEmpresa", "FANTASIA"), negrito, Qt::AlignHCenter));
    b.push_back(paragrafo(w, campo(d, "frxDBEmpresa", "RAZAO"), normal, Qt::AlignHCenter));
    b.push_back(paragrafo(w, QStringLiteral("CNPJ: ") + campo(d, "frxDBEmpresa", "CNPJ"), normal, Qt::AlignHCenter));
    b.push_back(regua(w));
    b.push_back(paragrafo(w, lote ? pdv::FromUtf8("RECIBO DE PAGAMENTO EM LOTE") : pdv::FromUtf8("RECIBO DE PAGAMENTO"), negrito,
                          Qt::AlignHCenter));
    b.push_back(paragrafo(w, QStringLiteral("Cliente: ") + campo(d, "frxDBClientes", "CODIGO") + QStringLiteral(" - ") +
                                 campo(d, "frxDBClientes", "RAZAO"),
                          normal));
    b.push_back(paragrafo(w, QStringLiteral("CPF/CNPJ: ") + campo(d, "frxDBClientes", "CNPJ"), normal));
    b.push_back(regua(w));
    // The two sets have different columns for similar things, for example JUROS_VALOR in the batch
    // and JUROS in the single settlement, so the lines cannot be shared between the branches.
    if (lote) {
        b.push_back(linhaTexto(w, pdv::FromUtf8("Número do Lote"), campo(d, "frxDBRecibo", "CODIGO"), normal));
        b.push_back(linhaTexto(w, QStringLiteral("Recebido Em"), campo(d, "frxDBRecibo", "DATA"), normal));
        b.push_back(linhaTexto(w, QStringLiteral("Saldo"), campo(d, "frxDBRecibo", "SALDO"), normal));
        b.push_back(linhaTexto(w, QStringLiteral("Juros"), campo(d, "frxDBRecibo", "JUROS_VALOR"), normal));
        b.push_back(linhaTexto(w, QStringLiteral("Desconto"), campo(d, "frxDBRecibo", "DESCONTO_VALOR"), normal));
        b.push_back(linhaTexto(w, pdv::FromUtf8("Total à Receber"), campo(d, "frxDBRecibo", "TOTAL_FINAL"), normal));
        b.push_back(linhaTexto(w, QStringLiteral("Total Recebido"), campo(d, "frxDBRecibo", "TOTAL_RECEBIDO"), negrito));
    } else {
        // The document number joins the receivable and the settlement: settlement 15 of receivable
        // 230 prints as "REC.230/15".
        b.push_back(linhaTexto(w, QStringLiteral("Documento"),
                               QStringLiteral("REC.") + campo(d, "frxDBRecibo", "FKRECEBER") + QStringLiteral("/") +
                                   campo(d, "frxDBRecibo", "CODIGO"),
                               normal));
        b.push_back(linhaTexto(w, QStringLiteral("Data do Pagamento"), campo(d, "frxDBRecibo", "DATA"), normal));
        b.push_back(linhaTexto(w, QStringLiteral("Valor Parcela"), campo(d, "frxDBRecibo", "VALOR_PARCELA"), normal));
        b.push_back(linhaTexto(w, QStringLiteral("Juros"), campo(d, "frxDBRecibo", "JUROS"), normal));
        b.push_back(linhaTexto(w, QStringLiteral("Desconto"), campo(d, "frxDBRecibo", "DESCONTO"), normal));
        b.push_back(linhaTexto(w, QStringLiteral("Valor Recebido"), campo(d, "frxDBRecibo", "VALOR_RECEBIDO"), negrito));
        // SALDO_RESTANTE is the alias DadosRecibo gives to VL_RESTANTE of the CRECEBER row. It is
        // the balance found there when the query runs, not a value kept with the settlement.
        b.push_back(linhaTexto(w, QStringLiteral("Saldo da Conta"), campo(d, "frxDBRecibo", "SALDO_RESTANTE"), normal));
    }
    b.push_back(regua(w));
    b.push_back(linhaTexto(w, d.variavel(QStringLiteral("CAIXA")).toString(),
                           d.variavel(QStringLiteral("USUARIO")).toString(), normal));
    // The leading line breaks make the room for signing; they are part of the text that paragrafo
    // measures, so the band grows with them.
    b.push_back(paragrafo(w, QStringLiteral("\n\n______________________________\nAssinatura"), normal, Qt::AlignHCenter));
    r.sumario = std::move(b);
    return r;
}

// The header and the rows walk the same column table, so a column is added, moved or resized in
// one place. The band functions outlive this call, which is why they capture their values by copy
// and why company name and parameter are taken out of d beforehand.
Relatorio listaReceber(const Dados& d)
{
    Relatorio r;
    r.titulo = pdv::FromUtf8("Contas à Receber");
    r.pagina = Pagina::A4({8, 8, 8, 8});
    const double w = r.pagina.larguraUtil();
    const Fonte f = Sans(7), fn = Sans(7, true), ft = Sans(11, true);
    const QString empresa = campo(d, "frxDBEmpresa", "FANTASIA");
    const QString parametro = d.variavel(QStringLiteral("PARAMETRO")).toString();
    // campo is the key of the row map built by DadosReceber, and titulo is UTF-8 text that goes
    // through FromUtf8. direita marks the amounts, which are aligned to the right.
    struct Col {
        const char* campo;
        const char* titulo;
        double largura;
        bool direita;
    };
    // The table is static because the band functions read it after this function has returned, and
    // a copying capture does not copy a static. The widths add up to 188, within the 194 that an
    // A4 page of 210 leaves between margins of 8; a wider column has to take its space from
    // another.
    static const Col cols[] = {{"CODIGO", "Número", 14, false},     {"DATA", "Emissão", 18, false},
                               {"DOC", "Doc.", 22, false},          {"RAZAO", "Cliente", 52, false},
                               {"DTVENCIMENTO", "Vencimento", 18, false}, {"VALOR", "Valor", 18, true},
                               {"JUROS", "Juros", 14, true},        {"DESCONTO", "Desconto", 14, true},
                               {"VL_RESTANTE", "Saldo", 18, true}};
    // The three texts take 6, 5 and 4 from the top, which fills 15 of the 16 in height and leaves
    // 1 before the column captions.
    r.cabecalhoPagina = [=](int) {
        Banda b;
        b.altura = 16;
        b.texto({0, 0, w, 6}, empresa, ft);
        b.texto({0, 6, w, 5}, pdv::FromUtf8("Contas à Receber"), Sans(9, true));
        b.texto({0, 11, w, 4}, parametro, f);
        return b;
    };
    r.cabecalhoColunas = [=](int) {
        Banda b;
        b.altura = AlturaLinha(fn) + 1.5;
        double x = 0;
        for (const Col& c : cols) {
            // The text is 1 narrower than its column while x advances by the full width, so
            // neighbouring columns keep a gap.
            b.texto({x, 0, c.largura - 1, b.altura}, pdv::FromUtf8(c.titulo), fn,
                    (c.direita ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop, Ajuste::Encolher);
            x += c.largura;
        }
        // The rule is drawn 0.3 above the lower edge to stay inside the band.
        b.linha({0, b.altura - 0.3}, {w, b.altura - 0.3});
        return b;
    };
    const QList<QVariantMap> rows = d.conjunto(QStringLiteral("frxDBReceber"));
    Detalhe det;
    // The count has to come from the same list that the band function indexes, since rows[i]
    // relies on i being below its size.
    det.linhas = rows.size();
    det.banda = [=](int i) {
        Banda b;
        b.altura = AlturaLinha(f) + 0.8;
        double x = 0;
        for (const Col& c : cols) {
            // A text too long for its column is cut, but an amount is shrunk, because a cut amount
            // would read as another number. The field is found by the column's name, so the order
            // of the columns is free.
            b.texto({x, 0, c.largura - 1, b.altura}, rows[i].value(QString::fromLatin1(c.campo)).toString(), f,
                    (c.direita ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop, c.direita ? Ajuste::Encolher : Ajuste::Cortar);
            x += c.largura;
        }
        return b;
    };
    r.detalhes.push_back(det);
    Banda total;
    total.altura = 10;
    total.linha({0, 0.5}, {w, 0.5});
    // Both totals arrive as finished text from DadosReceber; nothing is added up in the layout.
    total.texto({0, 1.5, w, 4}, pdv::FromUtf8("TOTAL À RECEBER: ") + d.variavel(QStringLiteral("TOTAL_RECEBER")).toString(), fn);
    total.texto({0, 5.5, w, 4}, QStringLiteral("TOTAL RECEBIDO: ") + d.variavel(QStringLiteral("TOTAL_RECEBIDO")).toString(), fn);
    r.sumario.push_back(total);
    r.rodapePagina = [=](int) {
        Banda b;
        b.altura = 5;
        // This text is put together as a Texto instead of through b.texto because it has to carry
        // the numeracao flag, which marks it as holding the page number placeholders.
        Texto t{.r = {0, 1, w, 4}, .texto = QStringLiteral("Página [PAGINA] de [PAGINAS]"), .fonte = f,
                .alinhamento = Qt::AlignRight | Qt::AlignTop, .ajuste = Ajuste::Quebrar, .cor = Qt::black,
                .numeracao = true};
        b.add(t);
        return b;
    };
    return r;
}

// entrega adds the delivery address and bobina asks for the roll. All variants share one layout
// whose column widths follow the usable width of the page.
Relatorio pedido(const Dados& d, bool entrega, bool bobina = false)
{
    Relatorio r;
    r.titulo = QStringLiteral("Pedido de Venda");
    // The closing's order key prints on a graphic roll printer at 78.5 mm
    // with margins of 5 mm at the sides and 10 mm above and below.
    const double largura = d.variavel(QStringLiteral("LARGURA_BOBINA_MM")).toDouble();
    // A variable without a numeric value converts to 0, so A4 is the page unless the caller asks
    // for a roll. A width of 58 gives a roll of 58 even when bobina is false; bobina without a
    // width gives 78.5. DadosPedido does not set the variable, so a caller that wants a certain
    // width adds it.
    if (bobina || largura > 0)
        r.pagina = Pagina::Bobina(largura > 0 ? largura : 78.5, {5, 10, 5, 10});
    else
        r.pagina = Pagina::A4({10, 10, 10, 10});
    const double w = r.pagina.larguraUtil();
    // Columns: code, description, quantity, price, total (a roll keeps the
    // description as wide as it can).
    const double cCod = w < 120 ? 10 : 16, cQtd = w < 120 ? 10 : 18, cPreco = w < 120 ? 13 : 20, cTotal = w < 120 ? 14 : 22;
    // The positions are worked out from the right edge, and the description gets what is left.
    // With a usable width of 190, total, price and quantity start at 168, 148 and 130, leaving 114
    // for the description. With 68.5 they start at 54.5, 41.5 and 31.5, leaving 21.5.
    const double xTotal = w - cTotal, xPreco = xTotal - cPreco, xQtd = xPreco - cQtd;
    const Fonte f = Sans(8), fn = Sans(8, true), ft = Sans(12, true);
    std::vector<Banda> topo;
    topo.push_back(paragrafo(w, campo(d, "frxDBEmpresa", "FANTASIA"), ft));
    topo.push_back(paragrafo(w, campo(d, "frxDBEmpresa", "ENDERECO") + QStringLiteral(", ") +
                                    campo(d, "frxDBEmpresa", "NUMERO") + QStringLiteral(" - ") +
                                    campo(d, "frxDBEmpresa", "BAIRRO") + QStringLiteral(" - ") +
                                    campo(d, "frxDBEmpresa", "CIDADE") + QStringLiteral("/") + campo(d, "frxDBEmpresa", "UF"),
                             f));
    topo.push_back(regua(w));
    topo.push_back(paragrafo(w, pdv::FromUtf8("PEDIDO DE VENDA Nº ") + campo(d, "frxDBPV", "CODIGO") + pdv::FromUtf8("   Emissão: ") +
                                    campo(d, "frxDBPV", "DATA_EMISSAO") + QStringLiteral("   Vendedor: ") +
                                    campo(d, "frxDBPV", "VENDEDOR"),
                             fn));
    // The order uses the set frxDBCliente, in the singular, while the receipts read frxDBClientes.
    // The two are filled by different queries with different columns.
    topo.push_back(paragrafo(w, QStringLiteral("Cliente: ") + campo(d, "frxDBCliente", "CODIGO") + QStringLiteral(" - ") +
                                    campo(d, "frxDBCliente", "RAZAO") + QStringLiteral("   CPF/CNPJ: ") +
                                    campo(d, "frxDBCliente", "CNPJ"),
                             f));
    // The delivery address is the one in the customer's PESSOA row; the order itself supplies none
    // here.
    if (entrega) {
        topo.push_back(paragrafo(w, pdv::FromUtf8("Endereço de entrega: ") + campo(d, "frxDBCliente", "ENDERECO") + QStringLiteral(", ") +
                                        campo(d, "frxDBCliente", "NUMERO") + QStringLiteral(" ") +
                                        campo(d, "frxDBCliente", "COMPLEMENTO") + QStringLiteral(" - ") +
                                        campo(d, "frxDBCliente", "BAIRRO") + QStringLiteral(" - ") +
                                        campo(d, "frxDBCliente", "MUNICIPIO") + QStringLiteral("/") +
                                        campo(d, "frxDBCliente", "UF") + QStringLiteral(" CEP ") +
                                        campo(d, "frxDBCliente", "CEP") + QStringLiteral("   Fone: ") +
                                        campo(d, "frxDBCliente", "FONE1") + QStringLiteral(" ") +
                                        campo(d, "frxDBCliente", "CELULAR1"),
                                 f));
    }
    topo.push_back(regua(w));
    // The captions use the same positions as the item rows below. They are the last band of the
    // opening block, so they come once, directly above the first item.
    Banda cab;
    cab.altura = AlturaLinha(fn) + 1;
    cab.texto({0, 0, cCod, cab.altura}, pdv::FromUtf8("Código"), fn, Qt::AlignLeft, Ajuste::Cortar);
    cab.texto({cCod, 0, xQtd - cCod, cab.altura}, pdv::FromUtf8("Descrição"), fn);
    cab.texto({xQtd, 0, cQtd, cab.altura}, QStringLiteral("Qtd"), fn, Qt::AlignRight);
    cab.texto({xPreco, 0, cPreco, cab.altura}, pdv::FromUtf8("Preço"), fn, Qt::AlignRight);
    cab.texto({xTotal, 0, cTotal, cab.altura}, QStringLiteral("Total"), fn, Qt::AlignRight);
    topo.push_back(cab);
    // The opening block is printed as a detail with one row for each band. It has to be pushed
    // before the items, because the details follow one another in this order. The function holds
    // its own copy of topo, which is gone when the band is asked for.
    Detalhe capa;
    capa.linhas = static_cast<int>(topo.size());
    capa.banda = [topo](int i) { return topo[i]; };
    r.detalhes.push_back(capa);
    const QList<QVariantMap> itens = d.conjunto(QStringLiteral("frxDBItens"));
    Detalhe det;
    det.linhas = itens.size();
    det.banda = [=](int i) {
        const auto& it = itens[i];
        Banda b;
        b.altura = AlturaLinha(f) + 0.8;
        b.texto({0, 0, cCod, b.altura}, it.value(QStringLiteral("ID_PRODUTO")).toString(), f);
        // An item takes a single line of height, so a long description is cut and cannot wrap into
        // the next item.
        b.texto({cCod, 0, xQtd - cCod, b.altura}, it.value(QStringLiteral("PRODUTO")).toString(), f, Qt::AlignLeft, Ajuste::Cortar);
        b.texto({xQtd, 0, cQtd, b.altura}, it.value(QStringLiteral("QTD")).toString(), f, Qt::AlignRight);
        b.texto({xPreco, 0, cPreco, b.altura}, it.value(QStringLiteral("PRECO")).toString(), f, Qt::AlignRight);
        b.texto({xTotal, 0, cTotal, b.altura}, it.value(QStringLiteral("VALOR_ITEM")).toString(), f, Qt::AlignRight);
        return b;
    };
    r.detalhes.push_back(det);
    r.sumario.push_back(regua(w));
    r.sumario.push_back(linhaTexto(w, QStringLiteral("Subtotal"), campo(d, "frxDBPV", "SUBTOTAL"), f));
    r.sumario.push_back(linhaTexto(w, QStringLiteral("Desconto"), campo(d, "frxDBPV", "DESCONTO"), f));
    r.sumario.push_back(linhaTexto(w, QStringLiteral("Total"), campo(d, "frxDBPV", "TOTAL"), fn));
    // The closing's payments: "FPG" the total, "FFPG" each form and the
    // instalments.
    if (const QString fpg = d.variavel(QStringLiteral("FPG")).toString(); !fpg.isEmpty())
        r.sumario.push_back(paragrafo(w, QStringLiteral("Pagamento:") + fpg, f));
    // Like the total before it, this line appears only when the variable has text. An order
    // printed without the closing's variables simply has no payment lines.
    if (const QString ffpg = d.variavel(QStringLiteral("FFPG")).toString(); !ffpg.isEmpty())
        r.sumario.push_back(paragrafo(w, QStringLiteral("Formas:") + ffpg, f));
    const QString obs = campo(d, "frxDBPV", "OBSERVACOES");
    // Trimming serves only the test, so notes made of blanks add no band while real notes print as
    // they were stored.
    if (!obs.trimmed().isEmpty()) r.sumario.push_back(paragrafo(w, pdv::FromUtf8("Observações: ") + obs, f));
    r.sumario.push_back(paragrafo(w, QStringLiteral("\n\n______________________________\nAssinatura do cliente"), f,
                                  Qt::AlignHCenter));
    return r;
}

}  // namespace

void RegistraRelatoriosReceber()
{
    // call_once lets this be called before every composition, also from several threads, and still
    // registers a single time. If a registration throws, the flag stays unset and the next call
    // tries again.
    static std::once_flag uma;
    std::call_once(uma, [] {
        // Each name is the template's file name, the same text that ComporRelatorio receives as
        // modelo. Several names share one layout function and differ only in the flags passed to
        // it.
        RegistrarModelo(QStringLiteral("RelReciboBobina.fr3"), [](const Dados& d) { return recibo(d, false); });
        RegistrarModelo(QStringLiteral("RelReciboBobinaLote.fr3"), [](const Dados& d) { return recibo(d, true); });
        RegistrarModelo(QStringLiteral("RelReceber.fr3"), listaReceber);
        RegistrarModelo(QStringLiteral("RelPedidoVenda.fr3"), [](const Dados& d) { return pedido(d, false); });
        RegistrarModelo(QStringLiteral("RelPedidoVendaEntrega.fr3"), [](const Dados& d) { return pedido(d, true); });
        RegistrarModelo(QStringLiteral("RelPedidoVenda80mm.fr3"), [](const Dados& d) { return pedido(d, false, true); });
    });
}

QString ParametroRelatorio(AbaSituacao situacao, int coluna)
{
    return pdv::FromUtf8(" SITUAÇÃO:") + TituloSituacao(situacao) + QStringLiteral(" | ORDENADO: ") + TituloColuna(coluna);
}

// Gathers one settlement with its receivable, the company and the customer. The inner join means
// that a settlement without its CRECEBER row yields no row at all.
Dados DadosRecibo(pdv::core::TDados& d, int recibo)
{
    Dados out;
    out.conjuntos.insert(QStringLiteral("frxDBRecibo"),
                         linhas(d, QStringLiteral("select c.*, r.VL_RESTANTE as SALDO_RESTANTE, r.FKCLIENTE as CLIENTE "
                                                  "from CRRECEBIMENTO c join CRECEBER r on r.CODIGO = c.FKRECEBER where "
                                                  "c.CODIGO = :c"),
                                {{QStringLiteral("c"), recibo}}));
    // The customer's code comes from the row just read. The test for an empty set has to come
    // first, since front() on an empty list is undefined; code 0 then stands in for the customer.
    const int cli = out.conjunto(QStringLiteral("frxDBRecibo")).isEmpty()
                        ? 0
                        : out.conjunto(QStringLiteral("frxDBRecibo")).front().value(QStringLiteral("CLIENTE")).toInt();
    out.conjuntos.insert(QStringLiteral("frxDBEmpresa"), empresa(d));
    out.conjuntos.insert(QStringLiteral("frxDBClientes"), cliente(d, cli));
    out.variaveis.insert(QStringLiteral("CAIXA"), QStringLiteral("CAIXA GERAL"));
    out.variaveis.insert(QStringLiteral("USUARIO"), d.vUsuario);
    return out;
}

// The caller passes the customer along with the batch, because the customer is not taken from the
// CRRECEBIMENTO_LOTE row here.
Dados DadosReciboLote(pdv::core::TDados& d, int lote, int cli)
{
    Dados out;
    out.conjuntos.insert(QStringLiteral("frxDBRecibo"),
                         linhas(d, QStringLiteral("select * from CRRECEBIMENTO_LOTE where CODIGO = :c"),
                                {{QStringLiteral("c"), lote}}));
    out.conjuntos.insert(QStringLiteral("frxDBEmpresa"), empresa(d));
    out.conjuntos.insert(QStringLiteral("frxDBClientes"), cliente(d, cli));
    out.variaveis.insert(QStringLiteral("CAIXA"), QStringLiteral("CAIXA GERAL"));
    out.variaveis.insert(QStringLiteral("USUARIO"), d.vUsuario);
    return out;
}

// Works on the rows handed in and queries only the company, so the printout holds the same rows in
// the same order as the caller's list.
Dados DadosReceber(pdv::core::TDados& d, const std::vector<LinhaReceber>& ls, const QString& parametro)
{
    Dados out;
    QList<QVariantMap> rows;
    for (const auto& l : ls) {
        // These rows do not pass through linha, so dates and amounts are formatted here in the
        // same forms. The keys have to match the campo names in the column table of listaReceber.
        rows << QVariantMap{{QStringLiteral("CODIGO"), QString::number(l.CODIGO)},
                            {QStringLiteral("DATA"), l.DATA.toString(QStringLiteral("dd/MM/yyyy"))},
                            {QStringLiteral("DOC"), l.DOC},
                            {QStringLiteral("HISTORICO"), l.HISTORICO},
                            {QStringLiteral("RAZAO"), l.RAZAO},
                            {QStringLiteral("VENDEDOR"), l.VENDEDOR},
                            {QStringLiteral("DTVENCIMENTO"), l.DTVENCIMENTO.toString(QStringLiteral("dd/MM/yyyy"))},
                            {QStringLiteral("VALOR"), pdv::MoedaBr(l.VALOR)},
                            {QStringLiteral("JUROS"), pdv::MoedaBr(l.JUROS)},
                            {QStringLiteral("DESCONTO"), pdv::MoedaBr(l.DESCONTO)},
                            {QStringLiteral("VRECEBIDO"), pdv::MoedaBr(l.VRECEBIDO)},
                            {QStringLiteral("VL_RESTANTE"), pdv::MoedaBr(l.VL_RESTANTE)},
                            {QStringLiteral("SITUACAO"), l.SITUACAO}};
    }
    out.conjuntos.insert(QStringLiteral("frxDBReceber"), rows);
    out.conjuntos.insert(QStringLiteral("frxDBEmpresa"), empresa(d));
    // The totals are taken over the same rows that are printed, so a filtered list gets the totals
    // of its own selection.
    const TotaisReceber t = Totais(ls);
    out.variaveis.insert(QStringLiteral("PARAMETRO"), parametro);
    out.variaveis.insert(QStringLiteral("TOTAL_RECEBER"), pdv::MoedaBr(t.aReceber));
    out.variaveis.insert(QStringLiteral("TOTAL_RECEBIDO"), pdv::MoedaBr(t.recebido));
    return out;
}

// Gathers an order's header, items and customer as separate sets. The left joins in the header
// keep the order printable when its customer, seller or account row does not exist; the names from
// those tables are then blank.
Dados DadosPedido(pdv::core::TDados& d, int venda, const QString& parametro)
{
    Dados out;
    out.conjuntos.insert(QStringLiteral("frxDBPV"),
                         linhas(d, QStringLiteral("select m.*, p.RAZAO, s.NOME as VENDEDOR, c.DESCRICAO as CONTA from "
                                                  "VENDAS_MASTER m left join PESSOA p on p.CODIGO = m.ID_CLIENTE left "
                                                  "join VENDEDORES s on s.CODIGO = m.FK_VENDEDOR left join CONTAS c on "
                                                  "c.CODIGO = m.FK_CAIXA where m.CODIGO = :v"),
                                {{QStringLiteral("v"), venda}}));
    out.conjuntos.insert(QStringLiteral("frxDBItens"),
                         linhas(d, QStringLiteral("select d.ID_PRODUTO, d.ITEM, d.QTD, d.PRECO, d.VALOR_ITEM, d.UNIDADE, "
                                                  "p.DESCRICAO as PRODUTO, p.DESCRICAO as DESCRICAO_SL from "
                                                  "VENDAS_DETALHE d left join PRODUTO p on p.CODIGO = d.ID_PRODUTO where "
                                                  "d.FKVENDA = :v order by d.ITEM"),
                                {{QStringLiteral("v"), venda}}));
    // Here the person is joined strictly through the order, so an order without a matching person
    // gives an empty set and blank customer fields, while frxDBPV still has its row.
    out.conjuntos.insert(QStringLiteral("frxDBCliente"),
                         linhas(d, QStringLiteral("select p.CODIGO, p.CNPJ, p.IE, p.RAZAO, p.FANTASIA, p.ENDERECO, "
                                                  "p.NUMERO, p.BAIRRO, p.CEP, p.UF, p.MUNICIPIO, p.COMPLEMENTO, p.FONE1, "
                                                  "p.CELULAR1 from PESSOA p join VENDAS_MASTER m on m.ID_CLIENTE = "
                                                  "p.CODIGO where m.CODIGO = :v"),
                                {{QStringLiteral("v"), venda}}));
    out.conjuntos.insert(QStringLiteral("frxDBEmpresa"), empresa(d));
    out.variaveis.insert(QStringLiteral("PARAMETRO"), parametro);
    return out;
}

Documento ComporRelatorio(const QString& modelo, const Dados& dados)
{
    // Registration has to come before CarregarModelo, so that the layout is known when the
    // template is loaded.
    RegistraRelatoriosReceber();
    return CarregarModelo(pdv::host::besideExecutable(QStringLiteral("Relatorio/") + modelo), dados).compor();
}

void MostraRelatorio(const QString& modelo, const Dados& dados)
{
    Visualizar(ComporRelatorio(modelo, dados), Impressao{});
}

}  // namespace pdv::receivables
