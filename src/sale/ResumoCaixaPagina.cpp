// The page forms of the till's closing report: the full A4 sheet, the half
// sheet (two copies, one for the operator and one for the office) and the
// detailed A4 with the period's sales and products. Same data as the roll
// forms; drawn on the report layer.
#include "platform/report/Relatorio.h"
#include "sale/ItemEntry.h"
#include "sale/ResumoCaixa.h"

namespace pdv::sale {

using pdv::report::Ajuste;
using pdv::report::Banda;
using pdv::report::Detalhe;
using pdv::report::Relatorio;
using pdv::report::Sans;

namespace {

// Also places the rule under the column titles, so a change of row height moves the rows and that
// rule together.
constexpr double kLinha = 4.5;  // mm, one row of the summary

// Columns of a row: text on the left, values right-aligned at the ends of
// their columns.
Banda linhaColunas(double largura, const QString& texto, const QStringList& valores, bool negrito = false)
{
    // The value columns are laid out from the right edge, so rows with a different number of
    // values still share the last column. For a largura of 190 and two values, inicio is 190 - 56
    // = 134 and the columns begin at 134 and 162; four values begin at 78.
    Banda b;
    b.altura = kLinha;
    const double col = 28;
    const double inicio = largura - col * valores.size();
    // The text box ends 1 mm before the first value column, so a long description does not touch
    // the figures.
    b.texto({0, 0, inicio - 1, kLinha}, texto, Sans(8, negrito), Qt::AlignLeft | Qt::AlignVCenter, Ajuste::Cortar);
    for (int i = 0; i < valores.size(); ++i)
        b.texto({inicio + col * i, 0, col, kLinha}, valores[i], Sans(8, negrito), Qt::AlignRight | Qt::AlignVCenter,
                Ajuste::Cortar);
    return b;
}

// A section heading 7 mm high: the text box runs from 1.5 to 6.5 and the rule sits on its lower
// edge, leaving half a millimetre before the next row.
Banda titulo(double largura, const QString& t)
{
    Banda b;
    b.altura = 7;
    b.texto({0, 1.5, largura, 5}, t, Sans(9, true), Qt::AlignLeft | Qt::AlignVCenter, Ajuste::Cortar);
    b.linha({0, 6.5}, {largura, 6.5});
    return b;
}

// Assembles the report for the three models: meiaFolha changes only the page size, detalhado only
// adds the sales and product sections. The bands are callbacks stored in the returned report and
// run after this function has ended, so they capture d and w by copy; a reference to d could
// dangle by then.
Relatorio pagina(const DadosRelatorio& d, bool meiaFolha, bool detalhado)
{
    Relatorio r;
    r.titulo = QStringLiteral("Resumo do Caixa");
    r.pagina = pdv::report::Pagina::A4({10, 10, 10, 10});
    // Half a sheet: the same report on the top half of an A5-tall page, so a
    // cut A4 carries one copy on each half.
    if (meiaFolha) r.pagina.tamanho = {210, 148.5};
    // Read once the page size is settled, because every band below is laid out from this width.
    const double w = r.pagina.larguraUtil();

    // The callback ignores its argument, so the header is the same whichever page asks for it.
    // Company data takes the left 65% of the width, title, till and user the right 35%, and the
    // filter line below uses the full width.
    r.cabecalhoPagina = [d, w](int) {
        Banda b;
        b.altura = 24;
        b.texto({0, 0, w * 0.65, 6}, d.fantasia, Sans(12, true), Qt::AlignLeft | Qt::AlignVCenter, Ajuste::Encolher);
        b.texto({0, 6, w * 0.65, 4.5},
                d.endereco.trimmed() + QStringLiteral(", ") + d.numero.trimmed() + QStringLiteral(" - ") + d.bairro.trimmed(),
                Sans(8), Qt::AlignLeft | Qt::AlignVCenter, Ajuste::Cortar);
        b.texto({0, 10.5, w * 0.65, 4.5},
                d.cidade.trimmed() + QStringLiteral("-") + d.uf.trimmed() + QStringLiteral("   Fone: ") + d.fone.trimmed(),
                Sans(8), Qt::AlignLeft | Qt::AlignVCenter, Ajuste::Cortar);
        b.texto({w * 0.65, 0, w * 0.35, 6}, QStringLiteral("RESUMO DO CAIXA"), Sans(12, true),
                Qt::AlignRight | Qt::AlignVCenter, Ajuste::Encolher);
        b.texto({w * 0.65, 6, w * 0.35, 4.5}, QStringLiteral("Caixa: ") + d.caixa, Sans(8),
                Qt::AlignRight | Qt::AlignVCenter, Ajuste::Cortar);
        b.texto({w * 0.65, 10.5, w * 0.35, 4.5}, QStringLiteral("Usuário: ") + d.usuario, Sans(8),
                Qt::AlignRight | Qt::AlignVCenter, Ajuste::Cortar);
        b.texto({0, 15, w, 4.5}, d.parametros, Sans(8), Qt::AlignLeft | Qt::AlignVCenter, Ajuste::Cortar);
        b.linha({0, 21}, {w, 21}, 0.4);
        return b;
    };

    Detalhe linhas;
    // The row count and the banda callback must speak of the same list, since the index is used on
    // d.linhas without a range check.
    linhas.linhas = static_cast<int>(d.linhas.size());
    linhas.banda = [d, w](int i) {
        const LinhaResumo& l = d.linhas[size_t(i)];
        return linhaColunas(w, l.historico, {MoedaBr(l.entrada), MoedaBr(l.saida)});
    };
    // A constant key puts all the rows in one group, so the group header serves as the column
    // titles of the whole list.
    linhas.chaveGrupo = [](int) { return QString(); };
    linhas.cabecalhoGrupo = [w](int) {
        Banda b = linhaColunas(w, QStringLiteral("Histórico"), {QStringLiteral("Entrada"), QStringLiteral("Saída")}, true);
        b.linha({0, kLinha}, {w, kLinha});
        return b;
    };
    r.detalhes.push_back(linhas);

    if (detalhado) {
        Detalhe vendas;
        vendas.linhas = static_cast<int>(d.vendas.size());
        vendas.chaveGrupo = [](int) { return QString(); };
        vendas.cabecalhoGrupo = [w](int) {
            Banda b = titulo(w, QStringLiteral("VENDAS"));
            Banda c = linhaColunas(w, QStringLiteral("Venda  Data   Cliente"),
                                   {QStringLiteral("Itens"), QStringLiteral("Desconto"), QStringLiteral("Acréscimo"),
                                    QStringLiteral("Total")},
                                   true);
            // The section title and the column titles become one header band. The column texts are
            // moved down by the title's 7 mm and only then is the height raised to 11.5 mm;
            // raising it first would shift them too far. Testing for Texto is enough because
            // linhaColunas produces nothing but texts.
            for (auto it : c.itens) {
                if (auto* t = std::get_if<pdv::report::Texto>(&it)) t->r.translate(0, b.altura);
                b.itens.push_back(it);
            }
            b.altura += c.altura;
            return b;
        };
        vendas.banda = [d, w](int i) {
            const VendaRelatorio& v = d.vendas[size_t(i)];
            // Four value columns take 112 mm, so on a width of 190 the code, date and customer
            // name share the remaining 77 mm and a long name is cut.
            return linhaColunas(w,
                                QString::number(v.codigo) + QStringLiteral("  ") + v.data.toString(QStringLiteral("dd/MM/yyyy")) +
                                    QStringLiteral("  ") + v.razao,
                                {QString::number(v.itens), MoedaBr(v.desconto), MoedaBr(v.acrescimo), MoedaBr(v.total)});
        };
        r.detalhes.push_back(vendas);

        Detalhe produtos;
        produtos.linhas = static_cast<int>(d.produtos.size());
        produtos.chaveGrupo = [](int) { return QString(); };
        produtos.cabecalhoGrupo = [w](int) { return titulo(w, QStringLiteral("PRODUTOS")); };
        produtos.banda = [d, w](int i) {
            const ProdutoRelatorio& p = d.produtos[size_t(i)];
            // The quantity is formatted with 3 decimals and followed by its unit, in the same
            // column width as the money values.
            return linhaColunas(w, QString::number(p.codigo) + QStringLiteral("  ") + p.descricao,
                                {QString::fromStdString(p.qtd.toBr(3)) + QStringLiteral(" ") + p.unidade.trimmed(),
                                 MoedaBr(p.total)});
        };
        r.detalhes.push_back(produtos);
    }

    // The totals and the signature are gathered into a single band and handed to the summary as
    // one piece.
    Banda totais;
    const TotaisResumo& t = d.totais;
    // Stacks a band under what totais already holds. Each band is drawn from its own zero, so its
    // items are shifted by the height so far before that height grows. The title starts at 0, the
    // column titles at 7, Dinheiro at 11.5, and the signature at 29.5, which makes the whole band
    // 45.5 mm high.
    const auto junta = [&totais](const Banda& b) {
        for (auto it : b.itens) {
            std::visit(
                [&](auto& x) {
                    using T = std::decay_t<decltype(x)>;
                    // A Linha is moved by its two end points, any other item by its rectangle r. A
                    // new kind of item without an r would not compile here and needs its own
                    // branch.
                    if constexpr (std::is_same_v<T, pdv::report::Linha>) {
                        x.de.ry() += totais.altura;
                        x.ate.ry() += totais.altura;
                    } else {
                        x.r.translate(0, totais.altura);
                    }
                },
                it);
            totais.itens.push_back(it);
        }
        totais.altura += b.altura;
    };
    junta(titulo(w, QStringLiteral("TOTAIS")));
    junta(linhaColunas(w, QString(), {QStringLiteral("Entradas"), QStringLiteral("Saídas"), QStringLiteral("Saldo")}, true));
    junta(linhaColunas(w, QStringLiteral("Dinheiro"), {MoedaBr(t.entradaD), MoedaBr(t.saidaD), MoedaBr(t.totalD)}));
    junta(linhaColunas(w, QStringLiteral("Outras formas"),
                       {MoedaBr(t.entradaT), MoedaBr(t.saidaT), MoedaBr(t.totalT)}));
    // With a single value linhaColunas uses only the last column, so the expected and the declared
    // cash stand under Saldo.
    junta(linhaColunas(w, QStringLiteral("Dinheiro esperado"), {MoedaBr(d.esperado)}));
    junta(linhaColunas(w, QStringLiteral("Dinheiro informado"), {MoedaBr(d.valor)}, true));
    Banda assinatura;
    assinatura.altura = 16;
    // An 80 mm signature line centred on the page, with 11 mm above it left free for signing and
    // the user's name just below.
    assinatura.linha({w / 2 - 40, 11}, {w / 2 + 40, 11});
    assinatura.texto({0, 11.5, w, 4.5}, d.usuario, Sans(8), Qt::AlignHCenter | Qt::AlignVCenter, Ajuste::Cortar);
    junta(assinatura);
    r.sumario.push_back(totais);

    // The footer text ends at 1.5 + 4.5 = 6 mm, exactly the band's height, so a taller text needs
    // a taller band.
    r.rodapePagina = [d, w](int) {
        Banda b;
        b.altura = 6;
        b.linha({0, 1}, {w, 1});
        b.texto({0, 1.5, w * 0.7, 4.5},
                QStringLiteral("Relatório emitido em ") + d.agora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), Sans(7),
                Qt::AlignLeft | Qt::AlignVCenter, Ajuste::Cortar);
        // Built as a Texto instead of through b.texto because the numeracao flag must be set on it
        // before it is added; the flag marks the text as holding the page number fields.
        pdv::report::Texto n{{w * 0.7, 1.5, w * 0.3, 4.5}, QStringLiteral("Página [PAGINA]/[PAGINAS]"), Sans(7),
                             Qt::AlignRight | Qt::AlignVCenter, Ajuste::Cortar};
        n.numeracao = true;
        b.add(n);
        return b;
    };
    return r;
}

}  // namespace

// The model name must match exactly, including case. An unknown name gives nullopt, not a default
// layout, so the caller can tell that no page form answers to it.
std::optional<pdv::report::Relatorio> LayoutPagina(const QString& modelo, const DadosRelatorio& d)
{
    if (modelo == QLatin1String("RelResumoCaixaPadrao")) return pagina(d, false, false);
    if (modelo == QLatin1String("RelResumoCaixa_Meia")) return pagina(d, true, false);
    if (modelo == QLatin1String("RelResumoCaixaA4_D")) return pagina(d, false, true);
    return std::nullopt;
}

}  // namespace pdv::sale
