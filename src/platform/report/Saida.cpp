// Drawing a composed document on a device, and the outputs built on it.
#include "platform/report/Relatorio.h"
#include "platform/report/RelatorioInterno.h"

#include "peripherals/image/KitImage.h"
#include "platform/host/PrivateFiles.h"
#include "platform/ui/Modal.h"

#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <deque>
#include <cmath>
#include <exception>

namespace pdv::report {

// Wrapping or shrinking comes first, because the line height depends on the font finally chosen.
// The lines that fit are counted next, and vertical alignment is worked out from the lines kept.
// Everything is in mm, so the result does not depend on the device being drawn on.
TextoDisposto DisporTexto(const Texto& t, const std::function<double(const Fonte&)>& alturaLinha)
{
    TextoDisposto d;
    d.fonte = t.fonte;
    switch (t.ajuste) {
    case Ajuste::Quebrar:
        d.linhas = QuebrarTexto(t.texto, d.fonte, t.r.width());
        break;
    case Ajuste::Cortar:
        // A cell of one line (nearly all of them) is drawn as it stands.
        if (t.texto.contains(QLatin1Char('\n')) || t.texto.contains(QLatin1Char('\r')))
            d.linhas = QString(t.texto).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
        else
            d.linhas = QStringList(t.texto);
        break;
    // simplified() turns line breaks and runs of spaces into single spaces, which guarantees one
    // line for FonteQueCabe to measure.
    case Ajuste::Encolher: {
        QString uma = t.texto.simplified();
        d.fonte = FonteQueCabe(uma, d.fonte, t.r.width());
        d.linhas = {uma};
        break;
    }
    }
    d.alturaLinha = alturaLinha(d.fonte);
    // Lines that do not fit the box are left out (the first one is always drawn).
    const int cabem = std::max(1, static_cast<int>(std::floor((t.r.height() + 0.01) / d.alturaLinha)));
    // The 0.01 mm of slack keeps a box made exactly n lines high from losing its last line to
    // rounding. A 10 mm box with 3.2 mm lines gives floor(10.01 / 3.2) = 3 lines.
    if (d.linhas.size() > cabem) d.linhas = d.linhas.mid(0, cabem);
    const double total = d.linhas.size() * d.alturaLinha;
    d.topo = t.r.top();
    // Two 3 mm lines centred in a 10 mm box start 2 mm below its top. A single line taller than
    // its box gives a negative shift, so it starts above the box.
    if (t.alinhamento & Qt::AlignVCenter) d.topo += (t.r.height() - total) / 2;
    else if (t.alinhamento & Qt::AlignBottom) d.topo += t.r.height() - total;
    return d;
}

namespace {

// Millimetres to device pixels; k is pixels per mm.
QRectF Px(const QRectF& r, double k) { return {r.x() * k, r.y() * k, r.width() * k, r.height() * k}; }

// What drawing a text needs of its font, found once per font of a document:
// a listing holds hundreds of cells per page in two or three fonts, and
// building the font and its metrics for each cell was most of the drawing
// time.
struct MedidasFonte {
    Fonte fonte;
    QFont qt;
    double alturaLinha = 0;  // mm, at the reference resolution (as the layout measured)
    // Bound to one device, so widths measured with it are pixels of that device and mean nothing
    // on another.
    QFontMetricsF metricas;  // on the output device
    QHash<QString, double> larguras;  // widths of the texts met so far

    double largura(const QString& t) { return LarguraGuardada(larguras, metricas, t); }
};

// Keeps one entry per distinct font for the life of a painter. A job of several pages shares one
// instance, so fonts and text widths measured on page 1 serve the later pages too.
class FontesDaPagina {
public:
    explicit FontesDaPagina(QPainter& p) : p_(p) {}

    MedidasFonte& de(const Fonte& f)
    {
        // A linear search is enough for the few fonts of a document; the family, a string
        // comparison, is tested last.
        for (MedidasFonte& m : fontes_)
            if (m.fonte.pontos == f.pontos && m.fonte.negrito == f.negrito && m.fonte.italico == f.italico
                && m.fonte.familia == f.familia)
                return m;
        const QFont q = FonteQt(f);
        // The line height comes from the reference resolution while the metrics come from the
        // output device: vertical layout stays the same on all outputs, and horizontal placement
        // follows the real glyph widths.
        fontes_.push_back({f, q, AlturaLinha(f), QFontMetricsF(q, p_.device()), {}});
        return fontes_.back();
    }
    // The painter's font is set only when it changes, and again on each
    // new page.
    void usar(const MedidasFonte& m)
    {
        // Comparing addresses is enough, since de() returns the same entry for equal fonts.
        if (atual_ == &m) return;
        p_.setFont(m.qt);
        atual_ = &m;
    }
    // Forgets which font is set, so the next text sets it again; the measured entries are kept.
    void novaPagina() { atual_ = nullptr; }

private:
    QPainter& p_;
    std::deque<MedidasFonte> fontes_;  // stable addresses
    const MedidasFonte* atual_ = nullptr;
};

// Vertical positions stay in mm and are scaled at the moment of drawing, while widths are measured
// directly in pixels. Expects the painter's pen to be black on entry and leaves it black.
void DesenharTexto(QPainter& p, const Texto& t, double k, FontesDaPagina& fontes)
{
    if (t.texto.isEmpty()) return;
    const TextoDisposto d = DisporTexto(t, [&](const Fonte& f) { return fontes.de(f).alturaLinha; });
    // Looked up by the laid-out font, not by t.fonte: for Encolher the two can differ in size.
    MedidasFonte& m = fontes.de(d.fonte);
    const QStringList& linhas = d.linhas;
    const double lh = d.alturaLinha;
    const double total = linhas.size() * lh;
    double y = d.topo;

    fontes.usar(m);
    const bool cor = t.cor != QColor(Qt::black);
    if (cor) p.setPen(t.cor);
    const QFontMetricsF& fm = m.metricas;
    const double largura = t.r.width() * k;
    // Only a cell whose text runs past its box needs the clip: a clip that
    // cuts nothing draws the same page, and saving and restoring the
    // painter's state for every cell is what made long listings slow.
    double maior = 0;
    for (const QString& l : linhas) maior = std::max(maior, m.largura(l));
    // Widths are compared in pixels and heights in mm, each pair in its own unit. The height test
    // catches the single line that is kept even when it is taller than the box.
    const bool cortar = t.ajuste == Ajuste::Cortar && (maior > largura || total > t.r.height() + 0.01);
    if (cortar) {
        // Saved after the font and pen are set, so restore() brings back the same font and the
        // record in `fontes` stays true.
        p.save();
        p.setClipRect(Px(t.r, k));
    }
    for (const QString& l : linhas) {
        const double w = linhas.size() == 1 ? maior : m.largura(l);
        double x = t.r.left() * k;
        // A line wider than its box gives a negative shift: with a 100 px box and a 120 px line,
        // centring moves it 10 px to the left and right alignment 20 px, so the overflow falls on
        // the side the alignment implies.
        if (t.alinhamento & Qt::AlignHCenter) x += (largura - w) / 2;
        else if (t.alinhamento & Qt::AlignRight) x += largura - w;
        // Plain text: drawText(point, text) never interprets markup.
        p.drawText(QPointF(x, y * k + fm.ascent()), l);
        // Advances by the layout's line height, not the device font's own spacing, so the lines
        // stay where DisporTexto counted them.
        y += lh;
    }
    if (cortar) p.restore();
    if (cor) p.setPen(Qt::black);
}

// Stretches the symbol over the full width of the box and adds no quiet zone. Widths 2, 1, 1 in 40
// px give modules of 10 px: a bar from 0 to 20, a space to 30 and a bar to 40.
void DesenharModulos(QPainter& p, const QRectF& mm, const std::vector<int>& m, double k)
{
    int total = 0;
    for (int w : m) total += w;
    // No modules means nothing to draw, and the division below needs a total above zero.
    if (total == 0) return;
    const QRectF r = Px(mm, k);
    const double modulo = r.width() / total;
    double x = r.left();
    for (size_t i = 0; i < m.size(); ++i) {
        const double w = m[i] * modulo;
        // Even positions are bars and odd ones spaces, so a list must start with a bar. x stays
        // fractional, which keeps rounding from adding up along the symbol.
        if (i % 2 == 0) p.fillRect(QRectF(x, r.top(), w, r.height()), Qt::black);
        x += w;
    }
}

void DesenharCode128(QPainter& p, const Code128& c, double k) { DesenharModulos(p, c.r, ModulosCode128(c.dados), k); }

void DesenharQR(QPainter& p, const CodigoQR& q, double k)
{
    CorridasDoQRCode(q.dados, Px(q.r, k), [&](const QRectF& c) { p.fillRect(c, Qt::black); });
}

}  // namespace

// Scans the symbol row by row and joins neighbouring dark modules into one rectangle, handing it
// to `corrida`. An empty text, or one that yields no bitmap, gives no calls.
void CorridasDoQRCode(const QString& dados, const QRectF& r, const std::function<void(const QRectF&)>& corrida)
{
    if (dados.isEmpty()) return;
    pdv::peripherals::TKitBitmap bmp;
    pdv::peripherals::PintarQRCode(dados.toStdString(), bmp);
    if (bmp.Width == 0) return;
    const double lado = std::min(r.width(), r.height());
    const double modulo = lado / bmp.Width;
    // In a 300 x 200 px box a symbol 25 modules wide gets a side of 200 and modules of 8 px, and
    // starts 50 px from the left edge.
    const double x0 = r.left() + (r.width() - lado) / 2, y0 = r.top() + (r.height() - lado) / 2;
    for (int y = 0; y < bmp.Height; ++y)
        for (int x = 0; x < bmp.Width;) {
            // Pixel value 0 is a dark module. The inner loop has no step of its own: x moves on
            // here over light modules, or jumps to the end of a run below.
            if (bmp.Pixel(x, y) != 0) {
                ++x;
                continue;
            }
            int fim = x;
            while (fim < bmp.Width && bmp.Pixel(fim, y) == 0) ++fim;
            // With 8 px modules, a run over columns 3 to 5 starts 24 px from x0 and is 24.05 px
            // wide.
            corrida(QRectF(x0 + x * modulo, y0 + y * modulo, (fim - x) * modulo + 0.05, modulo + 0.05));
            x = fim;
        }
}

namespace {

// Items are painted in list order, so later ones cover earlier ones: a filled box has to come
// before the text it holds. Branches that change the pen set it back to black, which the text
// drawing relies on.
void DesenharPagina(QPainter& p, const PaginaComposta& pagina, double k, FontesDaPagina& fontes)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::black);
    fontes.novaPagina();
    for (const Item& item : pagina.itens) {
        std::visit(
            [&](const auto& i) {
                using T = std::decay_t<decltype(i)>;
                if constexpr (std::is_same_v<T, Texto>) {
                    DesenharTexto(p, i, k, fontes);
                } else if constexpr (std::is_same_v<T, Linha>) {
                    // Thin lines are held at half a pixel or more: 0.1 mm at 96 dpi would be 0.38
                    // px and is drawn as 0.5.
                    p.setPen(QPen(Qt::black, std::max(0.5, i.espessura * k)));
                    p.drawLine(i.de * k, i.ate * k);
                    p.setPen(Qt::black);
                } else if constexpr (std::is_same_v<T, Caixa>) {
                    const QRectF r = Px(i.r, k);
                    if (i.fundo.alpha() > 0) p.fillRect(r, i.fundo);
                    if (i.espessura > 0) {
                        p.setPen(QPen(Qt::black, std::max(0.5, i.espessura * k)));
                        p.setBrush(Qt::NoBrush);
                        p.drawRect(r);
                        p.setPen(Qt::black);
                    }
                } else if constexpr (std::is_same_v<T, Imagem>) {
                    // Leaves just the visitor; the loop goes on with the next item.
                    if (i.imagem.isNull()) return;
                    QRectF r = Px(i.r, k);
                    if (i.proporcional) {
                        // A 200 x 100 picture in a 100 x 100 box becomes 100 x 50, placed 25 down
                        // from the top.
                        QSizeF s = QSizeF(i.imagem.size()).scaled(r.size(), Qt::KeepAspectRatio);
                        r = QRectF(r.left() + (r.width() - s.width()) / 2, r.top() + (r.height() - s.height()) / 2,
                                   s.width(), s.height());
                    }
                    p.drawImage(r, i.imagem);
                } else if constexpr (std::is_same_v<T, Code128>) {
                    DesenharCode128(p, i, k);
                } else if constexpr (std::is_same_v<T, CodigoQR>) {
                    DesenharQR(p, i, k);
                } else if constexpr (std::is_same_v<T, Barras>) {
                    DesenharModulos(p, i.r, i.modulos, k);
                }
            },
            item);
    }
}

}  // namespace

// For a single page: the font measurements are made for this call and dropped with it.
void DesenharPagina(QPainter& p, const PaginaComposta& pagina, double k)
{
    FontesDaPagina fontes(p);
    DesenharPagina(p, pagina, k, fontes);
}

namespace {

QPageSize Tamanho(const PaginaComposta& p)
{
    // ExactMatch keeps a computed roll height from being swapped for a standard paper size close
    // to it.
    return QPageSize(p.tamanho, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

}  // namespace

QByteArray PDF(const Documento& d)
{
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    GravarPDF(d, buf);
    return b;
}

void GravarPDF(const Documento& d, const QString& arquivo)
{
    const QFileInfo fi(arquivo);
    // The folder has to exist first, because QSaveFile creates its temporary file beside the
    // target.
    if (!pdv::host::makePrivateDir(fi.absolutePath()))
        throw ErroRelatorio(("Não foi possível criar a pasta do PDF: " + fi.absolutePath()).toStdString());
    // The finished file replaces the target; a failure keeps an earlier one
    // and leaves no half-written PDF.
    QSaveFile f(arquivo);
    if (!pdv::host::openPrivate(f))
        throw ErroRelatorio(QStringLiteral("Não foi possível gravar o PDF em \"%1\": %2")
                                .arg(arquivo, f.errorString())
                                .toStdString());
    try {
        GravarPDF(d, f);
    } catch (...) {
        f.cancelWriting();
        throw;
    }
    // commit() also fails when an earlier write to the file failed, so a disk that filled up
    // during drawing is reported here.
    if (!f.commit())
        throw ErroRelatorio(QStringLiteral("Não foi possível gravar o PDF em \"%1\": %2")
                                .arg(arquivo, f.errorString())
                                .toStdString());
}

// The page, printer name and availability checks all come before the painter begins, so a refused
// job sends nothing to the spooler.
void Imprimir(const Documento& d, const Impressao& i)
{
    if (d.paginas.empty()) throw ErroRelatorio("O relatório não tem páginas.");
    // A name made of spaces counts as empty and selects the default printer.
    const QString nome = i.impressora.trimmed();
    // Never fall back to another queue than the one named.
    if (!nome.isEmpty() && !QPrinterInfo::availablePrinterNames().contains(nome))
        throw ErroRelatorio(QStringLiteral("Impressora \"%1\" não encontrada.").arg(nome).toStdString());
    QPrinter printer(QPrinter::HighResolution);
    if (!nome.isEmpty()) printer.setPrinterName(nome);
    // Puts the origin at the corner of the paper. The item positions already include the report's
    // margins, and the printer's own would shift them again.
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(Tamanho(d.paginas.front()), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    printer.setDocName(i.nomeTrabalho.isEmpty() ? d.titulo : i.nomeTrabalho);
    printer.setCopyCount(std::max(1, i.copias));
    // Runs after the settings above, so it can override them, and before the check below, so
    // switching to PDF output works on a machine without printers.
    if (i.configurar) i.configurar(printer);
    if (printer.outputFormat() == QPrinter::NativeFormat && printer.printerName().isEmpty())
        throw ErroRelatorio("Nenhuma impressora disponível para imprimir o relatório.");
    QPainter p;
    if (!p.begin(&printer))
        throw ErroRelatorio(QStringLiteral("Não foi possível iniciar a impressão em \"%1\".")
                                .arg(printer.printerName())
                                .toStdString());
    // Read after `configurar`, which may have changed the resolution. At 600 dpi this is about
    // 23.6 pixels per mm.
    const double k = printer.resolution() / 25.4;
    FontesDaPagina fontes(p);
    for (size_t n = 0; n < d.paginas.size(); ++n) {
        if (n > 0) {
            // The size applies from the next page on, so it is set before newPage(). The first
            // page got its size from the page layout above.
            printer.setPageSize(Tamanho(d.paginas[n]));
            printer.newPage();
        }
        DesenharPagina(p, d.paginas[n], k, fontes);
    }
    if (!p.end()) throw ErroRelatorio("Falha ao concluir a impressão do relatório.");
}

// `pagina` counts from 0 here, unlike the page number given to the band functions, which starts at
// 1.
QImage RenderizarPagina(const Documento& d, int pagina, int dpi)
{
    if (pagina < 0 || pagina >= d.quantidadePaginas()) throw ErroRelatorio("Página inexistente no relatório.");
    const PaginaComposta& pg = d.paginas[static_cast<size_t>(pagina)];
    const double k = dpi / 25.4;
    // A4 at 150 dpi gives 1240 x 1754 pixels. The minimum of 1 keeps a tiny page from producing a
    // null image.
    QImage img(std::max(1, static_cast<int>(std::lround(pg.tamanho.width() * k))),
               std::max(1, static_cast<int>(std::lround(pg.tamanho.height() * k))), QImage::Format_RGB32);
    // Fonts are sized in points, so the picture has to state its resolution before the painter
    // starts; otherwise the text would not match boxes scaled by k. 150 dpi is 5906 dots per
    // metre.
    const int dpm = static_cast<int>(std::lround(dpi / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    // A new QImage holds undefined pixels until it is filled.
    img.fill(Qt::white);
    QPainter p(&img);
    DesenharPagina(p, pg, k);
    p.end();
    return img;
}

// Renders all pages before the window opens, so a drawing error is thrown straight to the caller
// and a long document holds all its pictures in memory at once.
bool Visualizar(const Documento& d, const Impressao& i)
{
    QDialog dlg;
    dlg.setObjectName(QStringLiteral("frmVisualizarRelatorio"));
    dlg.setWindowTitle(d.titulo.isEmpty() ? QStringLiteral("Visualizar") : d.titulo);
    auto* layout = new QVBoxLayout(&dlg);
    auto* area = new QScrollArea(&dlg);
    // Created without a parent; setWidget() below hands it to the scroll area, after the pages are
    // in, so that it takes its size from them.
    auto* folhas = new QWidget;
    auto* colunas = new QVBoxLayout(folhas);
    for (int n = 0; n < d.quantidadePaginas(); ++n) {
        auto* l = new QLabel(folhas);
        l->setObjectName(QStringLiteral("pagina%1").arg(n + 1));
        l->setPixmap(QPixmap::fromImage(RenderizarPagina(d, n, 96)));
        colunas->addWidget(l);
    }
    area->setWidget(folhas);
    layout->addWidget(area);
    auto* botoes = new QHBoxLayout;
    auto* imprimir = new QPushButton(QStringLiteral("Imprimir"), &dlg);
    imprimir->setObjectName(QStringLiteral("btnImprimir"));
    auto* fechar = new QPushButton(QStringLiteral("Fechar"), &dlg);
    fechar->setObjectName(QStringLiteral("btnFechar"));
    botoes->addStretch();
    botoes->addWidget(imprimir);
    botoes->addWidget(fechar);
    layout->addLayout(botoes);
    dlg.resize(900, 700);

    bool impresso = false;
    std::exception_ptr erro;
    // The captured locals outlive the connection's use, since execModal() returns before this
    // function does.
    QObject::connect(imprimir, &QPushButton::clicked, &dlg, [&] {
        // An error must not cross Qt's event handling: it is raised again
        // once the window is closed.
        try {
            Imprimir(d, i);
            impresso = true;
        } catch (...) {
            erro = std::current_exception();
        }
        // Closes the window after a failure as well as a success, so one preview prints at most
        // once.
        dlg.accept();
    });
    QObject::connect(fechar, &QPushButton::clicked, &dlg, &QDialog::reject);
    pdv::ui::execModal(dlg);
    // Raised before the return, so false means the operator closed the window without printing,
    // not that printing failed.
    if (erro) std::rethrow_exception(erro);
    return impresso;
}

}  // namespace pdv::report
