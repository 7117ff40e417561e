/*
 * Draws a composed report document as a PDF through cairo and returns the file's bytes. PdfCairo
 * walks the pages, scales the context so that the layout's millimetres can be used directly, and
 * hands each item to the helper for its type. Text is broken and fitted by the report module's own
 * functions but measured and painted by cairo, while barcodes and QR codes become filled
 * rectangles. The helpers share the context and expect black as the current colour, so whoever
 * changes it sets it back.
 */
#include "DANFeCairo.h"

#include <QFontInfo>
#include <QHash>

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "peripherals/image/KitImage.h"
#include "platform/report/RelatorioInterno.h"

namespace pdv::bench {

using namespace pdv::report;

namespace {

// One millimetre is about 2.835 points, so a page 210 mm wide becomes 595.3 points.
constexpr double ptPorMm = 72 / 25.4;

// Cairo calls this with each piece of the file, up to and including the finish of the surface, so
// the byte array must outlive that call.
cairo_status_t Anexar(void* destino, const unsigned char* dados, unsigned int n)
{
    static_cast<QByteArray*>(destino)->append(reinterpret_cast<const char*>(dados), static_cast<qsizetype>(n));
    return CAIRO_STATUS_SUCCESS;
}

// The family the layout's font resolves to (Lucida Console: DejaVu Sans Mono).
QByteArray Familia(const Fonte& f)
{
    // Resolved names are kept for the life of the process under the family name alone. The map has
    // no lock, so calls must stay on one thread.
    static QHash<QString, QByteArray> cache;
    auto it = cache.constFind(f.familia);
    if (it == cache.constEnd()) it = cache.insert(f.familia, QFontInfo(FonteQt(f)).family().toUtf8());
    return *it;
}

void Fonte_(cairo_t* cr, const Fonte& f)
{
    cairo_select_font_face(cr, Familia(f).constData(), f.italico ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           f.negrito ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    // The context is scaled to millimetres, so the point size is converted back: 10 points become
    // 3.53 units, which the scale draws as 10 points again. Sizes below 1 point are raised to 1.
    cairo_set_font_size(cr, std::max(1.0, f.pontos) / ptPorMm);
}

void Texto_(cairo_t* cr, const Texto& t)
{
    if (t.texto.isEmpty()) return;
    Fonte f = t.fonte;
    QStringList linhas;
    switch (t.ajuste) {
    case Ajuste::Quebrar: linhas = QuebrarTexto(t.texto, f, t.r.width()); break;
    case Ajuste::Cortar: linhas = QString(t.texto).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n')); break;
    case Ajuste::Encolher: {
        const QString uma = t.texto.simplified();
        // Line breaks and repeated spaces have been collapsed into one line. The font is replaced
        // here, before the line height is taken, so that height and drawing both follow the
        // reduced size.
        f = FonteQueCabe(uma, f, t.r.width());
        linhas = {uma};
        break;
    }
    }
    const double lh = AlturaLinha(f);
    // The 0.01 mm slack stops rounding from losing a line: a height of 11.995 with 4 mm lines
    // still holds 3. At least one line is drawn even when the box is lower than that.
    const int cabem = std::max(1, static_cast<int>(std::floor((t.r.height() + 0.01) / lh)));
    if (linhas.size() > cabem) linhas = linhas.mid(0, cabem);
    const double total = linhas.size() * lh;
    double y = t.r.top();
    if (t.alinhamento & Qt::AlignVCenter) y += (t.r.height() - total) / 2;
    else if (t.alinhamento & Qt::AlignBottom) y += t.r.height() - total;
    Fonte_(cr, f);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    cairo_set_source_rgb(cr, t.cor.redF(), t.cor.greenF(), t.cor.blueF());
    std::vector<QByteArray> utf8;
    double maior = 0;
    std::vector<double> larguras;
    // Widths come from cairo because its glyphs are the ones drawn. The advance is used rather
    // than the ink width, so trailing spaces count in the alignment.
    for (const QString& l : linhas) {
        utf8.push_back(l.toUtf8());
        cairo_text_extents_t te;
        cairo_text_extents(cr, utf8.back().constData(), &te);
        larguras.push_back(te.x_advance);
        maior = std::max(maior, te.x_advance);
    }
    const bool cortar = t.ajuste == Ajuste::Cortar && (maior > t.r.width() || total > t.r.height() + 0.01);
    if (cortar) {
        cairo_save(cr);
        cairo_rectangle(cr, t.r.x(), t.r.y(), t.r.width(), t.r.height());
        cairo_clip(cr);
    }
    for (size_t i = 0; i < utf8.size(); ++i) {
        double x = t.r.left();
        if (t.alinhamento & Qt::AlignHCenter) x += (t.r.width() - larguras[i]) / 2;
        else if (t.alinhamento & Qt::AlignRight) x += t.r.width() - larguras[i];
        // Cairo places text by its baseline while y is the top of the line, hence the added
        // ascent.
        cairo_move_to(cr, x, y + fe.ascent);
        cairo_show_text(cr, utf8[i].constData());
        y += lh;
    }
    if (cortar) cairo_restore(cr);
    // Lines, barcodes and QR codes set no colour of their own, so a coloured text must not leave
    // its colour behind.
    cairo_set_source_rgb(cr, 0, 0, 0);
}

// The widths alternate bar and space, starting with a bar. For {2, 1, 1} in a 40 mm box a module
// is 10 mm: a 20 mm bar, a 10 mm gap, a 10 mm bar. A zero total leaves before the division.
void Modulos(cairo_t* cr, const QRectF& r, const std::vector<int>& m)
{
    int total = 0;
    for (int w : m) total += w;
    if (total == 0) return;
    const double modulo = r.width() / total;
    double x = r.left();
    for (size_t i = 0; i < m.size(); ++i) {
        if (i % 2 == 0) cairo_rectangle(cr, x, r.top(), m[i] * modulo, r.height());
        x += m[i] * modulo;
    }
    cairo_fill(cr);
}

void QR(cairo_t* cr, const CodigoQR& q)
{
    if (q.dados.isEmpty()) return;
    pdv::peripherals::TKitBitmap bmp;
    pdv::peripherals::PintarQRCode(q.dados.toStdString(), bmp);
    if (bmp.Width == 0) return;
    // The symbol is the largest centred square: a 30 by 40 box gives a side of 30, moved down by
    // 5.
    const double lado = std::min(q.r.width(), q.r.height());
    const double modulo = lado / bmp.Width;
    const double x0 = q.r.left() + (q.r.width() - lado) / 2, y0 = q.r.top() + (q.r.height() - lado) / 2;
    for (int y = 0; y < bmp.Height; ++y)
        for (int x = 0; x < bmp.Width;) {
            if (bmp.Pixel(x, y) != 0) {
                ++x;
                continue;
            }
            // Neighbouring dark pixels (value 0) in a row are joined into one rectangle, which
            // avoids hairline seams between modules and keeps the path short.
            int fim = x;
            while (fim < bmp.Width && bmp.Pixel(fim, y) == 0) ++fim;
            cairo_rectangle(cr, x0 + x * modulo, y0 + y * modulo, (fim - x) * modulo, modulo);
            x = fim;
        }
    cairo_fill(cr);
}

void Imagem_(cairo_t* cr, const Imagem& i)
{
    if (i.imagem.isNull()) return;
    // This format has the same pixel layout as cairo's ARGB32. The surface below uses the image's
    // memory without copying it, so img must live until the surface is destroyed.
    const QImage img = i.imagem.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QRectF r = i.r;
    if (i.proporcional) {
        // A 200 by 100 image in a 50 by 50 box becomes 50 by 25, placed 12.5 lower.
        const QSizeF s = QSizeF(img.size()).scaled(r.size(), Qt::KeepAspectRatio);
        r = QRectF(r.left() + (r.width() - s.width()) / 2, r.top() + (r.height() - s.height()) / 2, s.width(), s.height());
    }
    cairo_surface_t* s = cairo_image_surface_create_for_data(const_cast<uchar*>(img.constBits()), CAIRO_FORMAT_ARGB32,
                                                             img.width(), img.height(), static_cast<int>(img.bytesPerLine()));
    cairo_save(cr);
    cairo_translate(cr, r.x(), r.y());
    cairo_scale(cr, r.width() / img.width(), r.height() / img.height());
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(s);
}

}  // namespace

QByteArray PdfCairo(const Documento& d)
{
    QByteArray saida;
    if (d.paginas.empty()) return saida;
    const QSizeF t0 = d.paginas.front().tamanho * ptPorMm;
    cairo_surface_t* s = cairo_pdf_surface_create_for_stream(Anexar, &saida, t0.width(), t0.height());
    cairo_t* cr = cairo_create(s);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    for (const PaginaComposta& p : d.paginas) {
        // Pages may differ in size, and cairo requires the size to be set before anything is drawn
        // on the page.
        cairo_pdf_surface_set_size(s, p.tamanho.width() * ptPorMm, p.tamanho.height() * ptPorMm);
        // Without the save and restore around each page the scale would accumulate, and the second
        // page would be drawn about 2.8 times too large.
        cairo_save(cr);
        cairo_scale(cr, ptPorMm, ptPorMm);
        for (const Item& item : p.itens) {
            // Items are painted in list order, so later ones cover earlier ones. A type with no
            // branch below draws nothing.
            std::visit(
                [&](const auto& i) {
                    using T = std::decay_t<decltype(i)>;
                    if constexpr (std::is_same_v<T, Texto>) {
                        Texto_(cr, i);
                    } else if constexpr (std::is_same_v<T, Linha>) {
                        // The minimum is about 0.021 mm, so a thickness of 0 still gives a visible
                        // line.
                        cairo_set_line_width(cr, std::max(0.5 * 25.4 / 600, i.espessura));
                        cairo_move_to(cr, i.de.x(), i.de.y());
                        cairo_line_to(cr, i.ate.x(), i.ate.y());
                        cairo_stroke(cr);
                    } else if constexpr (std::is_same_v<T, Caixa>) {
                        // The background goes first so that the border is drawn over it.
                        if (i.fundo.alpha() > 0) {
                            cairo_set_source_rgba(cr, i.fundo.redF(), i.fundo.greenF(), i.fundo.blueF(), i.fundo.alphaF());
                            cairo_rectangle(cr, i.r.x(), i.r.y(), i.r.width(), i.r.height());
                            cairo_fill(cr);
                            cairo_set_source_rgb(cr, 0, 0, 0);
                        }
                        if (i.espessura > 0) {
                            cairo_set_line_width(cr, std::max(0.5 * 25.4 / 600, i.espessura));
                            cairo_rectangle(cr, i.r.x(), i.r.y(), i.r.width(), i.r.height());
                            cairo_stroke(cr);
                        }
                    } else if constexpr (std::is_same_v<T, Imagem>) {
                        Imagem_(cr, i);
                    } else if constexpr (std::is_same_v<T, Code128>) {
                        Modulos(cr, i.r, ModulosCode128(i.dados));
                    } else if constexpr (std::is_same_v<T, CodigoQR>) {
                        QR(cr, i);
                    } else if constexpr (std::is_same_v<T, Barras>) {
                        Modulos(cr, i.r, i.modulos);
                    }
                },
                item);
        }
        cairo_restore(cr);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing writes the end of the file through Anexar, so the bytes are complete only after
    // this call. The status is read before the surface is released.
    cairo_surface_finish(s);
    const bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    if (!ok) throw ErroRelatorio("cairo não gerou o PDF.");
    return saida;
}

}  // namespace pdv::bench
