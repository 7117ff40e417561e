/*
 * Lays a report out into pages of positioned items, in millimetres. The text functions measure on
 * one shared reference image under a mutex, so wrapping and heights do not depend on the output
 * device. Relatorio::compor checks the width and hands the report to Paginador, which calls its
 * band callbacks, moves each band's items to a running vertical position and opens pages as they
 * fill. Page numbers are filled in at the end, when the total is known.
 */
#include "platform/report/Relatorio.h"
#include "platform/report/RelatorioInterno.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMutex>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace pdv::report {

namespace {

// Text is measured on a picture of fixed resolution so that a layout is the
// same on every output; pdf, printer and screen then draw the lines found here.
constexpr int dpiReferencia = 1200;
constexpr double mmPorPontoRef = 25.4 / dpiReferencia;

// Only the resolution of this one-pixel image matters: 1200 dpi comes to 47244 dots per metre.
QImage& DispositivoReferencia()
{
    static QImage img = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        const int dpm = static_cast<int>(std::lround(dpiReferencia / 0.0254));
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return img;
}

// Serialises measuring on the shared image. The mutex is not recursive, so a function holding it
// must not call another that takes it; AlturaTexto calls two of them in turn without holding it.
QMutex& TravaMedida()
{
    static QMutex m;
    return m;
}

}  // namespace

Fonte Sans(double pontos, bool negrito) { return {QStringLiteral("DejaVu Sans"), pontos, negrito, false}; }
Fonte Mono(double pontos, bool negrito) { return {QStringLiteral("DejaVu Sans Mono"), pontos, negrito, false}; }

// Adds a DejaVu fallback of the same kind, so a machine without the named family still gets fixed
// or proportional widths as intended.
QFont FonteQt(const Fonte& f)
{
    static const QStringList monos = {QStringLiteral("Lucida Console"), QStringLiteral("Courier New"),
                                      QStringLiteral("Consolas"), QStringLiteral("Courier")};
    const bool mono = monos.contains(f.familia, Qt::CaseInsensitive) ||
                      f.familia.compare(QLatin1String("DejaVu Sans Mono"), Qt::CaseInsensitive) == 0;
    QFont q;
    q.setFamilies({f.familia, mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans")});
    q.setStyleHint(mono ? QFont::Monospace : QFont::SansSerif);
    q.setPointSizeF(std::max(1.0, f.pontos));
    q.setBold(f.negrito);
    q.setItalic(f.italico);
    // Hinting and kerning stay off so that advances scale with size and a line measured here keeps
    // its width when drawn elsewhere.
    q.setHintingPreference(QFont::PreferNoHinting);
    q.setKerning(false);
    return q;
}

// Returns at least one line, even for an empty text. Each blank paragraph gives one empty line, so
// vertical gaps in the text survive.
QStringList QuebrarTexto(const QString& texto, const Fonte& f, double largura)
{
    QStringList linhas;
    QString t = texto;
    // The pair goes first; replacing a lone \r before it would turn each \r\n into two line
    // breaks.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Millimetres to reference dots: 72 mm are about 3401.6. The floor of 0.1 mm keeps a zero or
    // negative width from reaching the layout.
    const double larguraRef = std::max(0.1, largura) / mmPorPontoRef;
    QMutexLocker trava(&TravaMedida());
    const QFont q = FonteQt(f);
    for (const QString& par : t.split(QLatin1Char('\n'))) {
        if (par.trimmed().isEmpty()) {
            linhas << QString();
            continue;
        }
        QTextLayout layout(par, q, &DispositivoReferencia());
        QTextOption op;
        // Breaks between words where it can and inside a word that is wider than the line.
        op.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(op);
        layout.beginLayout();
        for (;;) {
            QTextLine l = layout.createLine();
            if (!l.isValid()) break;
            l.setLineWidth(larguraRef);
            linhas << par.mid(l.textStart(), l.textLength()).trimmed();
        }
        layout.endLayout();
    }
    return linhas;
}

double AlturaLinha(const Fonte& f)
{
    QMutexLocker trava(&TravaMedida());
    const double px = QFontMetricsF(FonteQt(f), &DispositivoReferencia()).lineSpacing();
    // A face whose lines declare no height gets the usual 1.2 of its size:
    // with none, every line of a text would fall on the first.
    return px > 0 ? px * mmPorPontoRef : std::max(1.0, f.pontos) * 1.2 * 25.4 / 72;
}

double LarguraTexto(const QString& texto, const Fonte& f)
{
    QMutexLocker trava(&TravaMedida());
    return QFontMetricsF(FonteQt(f), &DispositivoReferencia()).horizontalAdvance(texto) * mmPorPontoRef;
}

double AlturaTexto(const QString& texto, const Fonte& f, double largura)
{
    // Needed because QuebrarTexto would count one line for an empty text.
    if (texto.isEmpty()) return 0;
    return QuebrarTexto(texto, f, largura).size() * AlturaLinha(f);
}

// Shrinks in steps of 0.25 point, measuring again each time. It stops at 3 points, where the line
// may still be too wide, and never enlarges the font.
Fonte FonteQueCabe(const QString& linha, Fonte f, double largura)
{
    while (f.pontos > 3 && LarguraTexto(linha, f) > largura) f.pontos -= 0.25;
    return f;
}

// Positions are relative to the band's top left corner; Paginador moves them to the page.
// Returning the band lets calls be chained.
Banda& Banda::texto(QRectF r, const QString& t, const Fonte& f, Qt::Alignment a, Ajuste aj)
{
    Texto x;
    x.r = r;
    x.texto = t;
    x.fonte = f;
    x.alinhamento = a;
    x.ajuste = aj;
    itens.push_back(std::move(x));
    return *this;
}

Banda& Banda::caixa(QRectF r, double espessura)
{
    itens.push_back(Caixa{r, espessura, Qt::transparent});
    return *this;
}

Banda& Banda::linha(QPointF de, QPointF ate, double espessura)
{
    itens.push_back(Linha{de, ate, espessura});
    return *this;
}

Pagina Pagina::A4(QMarginsF margens)
{
    Pagina p;
    p.margens = margens;
    return p;
}

// The height stays 0 because a roll is as long as its content; Paginador sets it once everything
// is placed.
Pagina Pagina::Bobina(double largura, QMarginsF margens)
{
    Pagina p;
    p.tamanho = {largura, 0};
    p.margens = margens;
    p.bobina = true;
    return p;
}

// The static empty list gives the returned reference something lasting to refer to when the name
// is unknown.
const QList<QVariantMap>& Dados::conjunto(const QString& nome) const
{
    static const QList<QVariantMap> vazio;
    const auto it = conjuntos.find(nome);
    return it == conjuntos.end() ? vazio : it.value();
}

namespace {

// Works on its own copy, so the band stays unchanged. A line moves by both its ends, the other
// kinds by their rectangle.
Item Deslocado(Item item, QPointF o)
{
    std::visit(
        [&](auto& i) {
            using T = std::decay_t<decltype(i)>;
            if constexpr (std::is_same_v<T, Linha>) {
                i.de += o;
                i.ate += o;
            } else {
                i.r.translate(o);
            }
        },
        item);
    return item;
}

// Serves for one run: executar moves the document out. It keeps a reference to the report, which
// must outlive it.
class Paginador {
public:
    explicit Paginador(const Relatorio& r) : r_(r) {}

    Documento executar()
    {
        const Pagina& p = r_.pagina;
        if (p.bobina) {
            // A roll is a single page with no breaks; its height is set below from the final y_
            // plus the bottom margin.
            doc_.paginas.push_back({QSizeF(p.tamanho.width(), 0), {}});
            y_ = p.margens.top();
            if (r_.cabecalhoPagina) colocar(r_.cabecalhoPagina(1));
            if (r_.cabecalhoColunas) colocar(r_.cabecalhoColunas(1));
            for (const Detalhe& d : r_.detalhes) detalhes(d);
            for (const Banda& b : r_.sumario) colocar(b);
            if (r_.rodapePagina) colocar(r_.rodapePagina(1));
            doc_.paginas[0].tamanho.setHeight(y_ + p.margens.bottom());
        } else {
            abrirPagina(false);
            for (const Detalhe& d : r_.detalhes) {
                // Column headings wait for the first detail that has rows, so a report without
                // rows shows none. Passing false stops a page break here from drawing them twice.
                if (d.linhas > 0 && r_.cabecalhoColunas && !colunas_) {
                    colocarQuebrando(r_.cabecalhoColunas(pagina()), false);
                    colunas_ = true;
                }
                detalhes(d);
            }
            colunas_ = false;
            // Pages opened for the summary carry no column headings, as no rows follow.
            for (const Banda& b : r_.sumario) colocarQuebrando(b, false);
            fecharPagina();
        }
        numerar();
        doc_.titulo = r_.titulo;
        return std::move(doc_);
    }

private:
    int pagina() const { return static_cast<int>(doc_.paginas.size()); }

    // Lowest position the content may reach: a page 297 high with a bottom margin of 10 and a
    // footer of 8 ends at 279.
    double limite() const { return r_.pagina.tamanho.height() - r_.pagina.margens.bottom() - rodape_; }

    void abrirPagina(bool comColunas)
    {
        // The page is added first, because pagina() counts the pages and the callbacks below need
        // this one's number.
        doc_.paginas.push_back({r_.pagina.tamanho, {}});
        y_ = r_.pagina.margens.top();
        rodape_ = 0;
        if (r_.rodapePagina) {
            // The footer is built when the page opens, since its height must be reserved before
            // any content is placed; fecharPagina draws it.
            rodapeAtual_ = r_.rodapePagina(pagina());
            rodape_ = rodapeAtual_.altura;
        }
        if (r_.cabecalhoPagina) colocar(r_.cabecalhoPagina(pagina()));
        if (comColunas && r_.cabecalhoColunas) colocar(r_.cabecalhoColunas(pagina()));
        // The 0.001 tolerance, here and in colocarQuebrando, absorbs rounding in summed heights,
        // so a band that fits exactly is not refused.
        if (y_ > limite() + 0.001) throw ErroRelatorio("O cabeçalho do relatório não cabe na página.");
    }

    void fecharPagina()
    {
        if (!r_.rodapePagina) return;
        const double salvo = y_;
        y_ = r_.pagina.tamanho.height() - r_.pagina.margens.bottom() - rodape_;
        colocar(rodapeAtual_);
        y_ = salvo;
    }

    // Closes the page and opens another when the band does not fit. If a fresh page is too short
    // as well it throws, since further breaks would not help.
    void colocarQuebrando(const Banda& b, bool comColunas)
    {
        if (y_ + b.altura > limite() + 0.001) {
            fecharPagina();
            abrirPagina(comColunas);
            if (y_ + b.altura > limite() + 0.001)
                throw ErroRelatorio("Uma faixa do relatório é mais alta que a página.");
        }
        colocar(b);
    }

    // Places a band at y_ without checking for room, then moves y_ below it.
    void colocar(const Banda& b)
    {
        const QPointF o(r_.pagina.margens.left(), y_);
        auto& itens = doc_.paginas.back().itens;
        for (const Item& i : b.itens) itens.push_back(Deslocado(i, o));
        y_ += b.altura;
    }

    // Groups come from comparing neighbouring rows, so rows of one group must be adjacent. Keys A,
    // A, B give headers before rows 0 and 2 and footers after rows 1 and 2.
    void detalhes(const Detalhe& d)
    {
        const bool rolo = r_.pagina.bobina;
        // On paged output, a break among the rows repeats the column headings on the new page.
        auto por = [&](const Banda& b) {
            if (rolo) colocar(b);
            else colocarQuebrando(b, true);
        };
        for (int n = 0; n < d.linhas; ++n) {
            const bool grupo = static_cast<bool>(d.chaveGrupo);
            const QString chave = grupo ? d.chaveGrupo(n) : QString();
            if (grupo && d.cabecalhoGrupo && (n == 0 || d.chaveGrupo(n - 1) != chave)) por(d.cabecalhoGrupo(n));
            por(d.banda(n));
            if (grupo && d.rodapeGrupo && (n + 1 == d.linhas || d.chaveGrupo(n + 1) != chave)) por(d.rodapeGrupo(n));
        }
    }

    // Runs after the last page exists, because [PAGINAS] needs the total. Texts without the
    // numeracao mark keep such brackets as they are.
    void numerar()
    {
        const QString total = QString::number(doc_.paginas.size());
        for (size_t p = 0; p < doc_.paginas.size(); ++p)
            for (Item& i : doc_.paginas[p].itens)
                if (auto* t = std::get_if<Texto>(&i); t && t->numeracao)
                    t->texto = QString(t->texto)
                                   .replace(QLatin1String("[PAGINAS]"), total)
                                   .replace(QLatin1String("[PAGINA]"), QString::number(p + 1));
    }

    const Relatorio& r_;
    Documento doc_;
    double y_ = 0, rodape_ = 0;
    Banda rodapeAtual_;
    bool colunas_ = false;
};

}  // namespace

Documento Relatorio::compor() const
{
    // Margins that use up the whole width leave no room for content, so this is refused before any
    // callback runs.
    if (pagina.tamanho.width() <= pagina.margens.left() + pagina.margens.right())
        throw ErroRelatorio("Largura de página inválida para o relatório.");
    return Paginador(*this).executar();
}

}  // namespace pdv::report
