// The PDF output of the report layer, written here rather than through Qt's
// PDF engine: Qt's engine prepares every face again for each document
// (reading each glyph's outline back from the font engine and scanning the
// whole Unicode range for its text map), which was most of the time of a
// receipt. The page keeps the look of the painter's output: the same page
// size, text shaped by Qt's layout engine at the same resolution, the same
// glyph positions, pens and fills; the faces are embedded as TrueType
// subsets with a text map, so text can be selected and searched.

#include "platform/report/FontesPDF.h"
#include "platform/report/Relatorio.h"
#include "platform/report/RelatorioInterno.h"

#include "peripherals/image/KitImage.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QIODevice>
#include <QPageSize>
#include <QPainterPath>
#include <QTextLayout>

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <memory>

namespace pdv::report {

namespace pdf {

namespace {

// The page is drawn in pixels of this resolution, as the painter drew it on
// the PDF device: text is shaped and placed at this size.
constexpr int dpiPagina = 600;
// About 23.62 pixels a millimetre: an 80 mm wide receipt is 1889.8 pixels across. Item geometry
// arrives in millimetres and is multiplied by this before it reaches the content stream.
constexpr double pxPorMm = dpiPagina / 25.4;

// A one-pixel image that is never drawn on; it lends its resolution to fonts, metrics and text
// layouts. 600 dpi becomes 23622 dots per metre, so Qt measures text in the same pixels the page
// matrix expects.
const QImage& DispositivoPagina()
{
    static const QImage img = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        const int dpm = static_cast<int>(std::lround(dpiPagina / 0.0254));
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return img;
}

// Numbers as PDF writes them: fixed point, at most four decimals, no
// trailing zeros.
void Num(QByteArray& b, double v)
{
    char s[48];
    if (!std::isfinite(v)) v = 0;
    auto [fim, erro] = std::to_chars(s, s + sizeof s, v, std::chars_format::fixed, 4);
    if (erro != std::errc()) {
        b.append('0');
        return;
    }
    char* p = fim;
    while (p > s && p[-1] == '0') --p;
    if (p > s && p[-1] == '.') --p;
    // A tiny negative such as -0.00001 is rounded to -0.0000 and trimmed to -0; it is written as a
    // plain 0.
    if (p == s + 2 && s[0] == '-' && s[1] == '0') {  // -0
        b.append('0');
        return;
    }
    b.append(s, p - s);
}

// Writes one content stream instruction: PDF puts the operands before the operator, so {10, 20}
// with "m" gives "10 20 m".
void Nums(QByteArray& b, std::initializer_list<double> vs, const char* op)
{
    for (double v : vs) {
        Num(b, v);
        b.append(' ');
    }
    b.append(op);
    b.append('\n');
}

QByteArray Comprimir(const QByteArray& dados)
{
    // compressBound gives the worst case, so the output buffer cannot be too small; compress2 then
    // puts the real length in n, which the truncate uses.
    uLongf n = compressBound(static_cast<uLong>(dados.size()));
    QByteArray z(static_cast<qsizetype>(n), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(dados.constData()),
                  static_cast<uLong>(dados.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw ErroRelatorio("Não foi possível gerar o PDF do relatório.");
    z.truncate(static_cast<qsizetype>(n));
    return z;
}

// A text string of the document information: UTF-16 with its mark, in hex.
QByteArray TextoPDF(const QString& s)
{
    QByteArray b = "<FEFF";
    // Setting bit 16 forces five hex digits and mid(1) drops the leading 1, which keeps the zeros:
    // P is 0x50, becomes 10050 and leaves 0050. Surrogate pairs need no special care, since the
    // string is written as UTF-16.
    for (const QChar c : s) b.append(QByteArray::number(c.unicode() | 0x10000, 16).mid(1).toUpper());
    b.append('>');
    return b;
}

// A line of text shaped once: its glyphs by face, at positions relative to
// the line's start on the baseline, in pixels of the page.
struct Corrida {
    int fonte = -1;  // index into the document's fonts
    double tamanho = 0;
    // A style the face lacks, made up as the font engine makes it up on
    // screen: slanted, or thickened by a stroke round the outline.
    bool obliquo = false, negrito = false;
    // Runs parallel to posicoes: entry i of both describes the same glyph, so they must grow
    // together. These are the codes returned by FonteDoDocumento::usar, not the glyph indexes of
    // the original face.
    std::vector<uint16_t> cids;
    std::vector<QPointF> posicoes;
};
struct LinhaComposta {
    std::vector<Corrida> corridas;
    QPainterPath contornos;  // glyphs of faces that cannot be embedded
};

// A font of the layout as this document draws it.
struct MedidasPDF {
    // The key medidas() searches by; the two hashes below hold results for this one font, so the
    // text alone is enough as their key.
    Fonte fonte;
    QFont qt;  // bound to the page's resolution
    double alturaLinha = 0;  // mm, as the layout measured it
    QFontMetricsF metricas;
    QHash<QString, double> larguras;
    QHash<QString, LinhaComposta> linhas;

    double largura(const QString& t) { return LarguraGuardada(larguras, metricas, t); }
};

// Builds one PDF in memory. Page instructions gather in a separate buffer, so images and opacity
// states can be appended to saida_ as whole objects while a page is still being composed. Numbers,
// caches and resource lists pile up and are not reset, so an instance serves a single call of
// escrever.
class EscritaPDF {
public:
    EscritaPDF() { objetos_.push_back(0); }  // object 0 is the free list head

    void escrever(const Documento& d, QIODevice& saida);

private:
    struct FonteUsada {
        std::unique_ptr<FonteDoDocumento> fonte;
        // Number of the Type0 font object, reserved when the face is first met and written by
        // escreverFontes once the pages are done.
        int objeto = 0;
    };

    // Reserves a number without writing anything, which lets objects refer to one another before
    // they exist. A reserved number must be opened with abrir before the cross-reference table is
    // written, or its entry would hold -1 instead of an offset.
    int novoObjeto()
    {
        objetos_.push_back(-1);
        return static_cast<int>(objetos_.size() - 1);
    }
    // Records where the object starts, so it must be called right before its bytes are appended.
    // Objects may be written in any order, since the table finds them by number.
    void abrir(int n)
    {
        objetos_[size_t(n)] = saida_.size();
        saida_.append(QByteArray::number(n) + " 0 obj\n");
    }
    void objeto(int n, const QByteArray& corpo)
    {
        abrir(n);
        saida_.append(corpo);
        saida_.append("\nendobj\n");
    }
    // A stream, compressed.
    void fluxo(int n, const QByteArray& dados, const QByteArray& dicionario = {})
    {
        const QByteArray z = Comprimir(dados);
        abrir(n);
        saida_.append("<<");
        saida_.append(dicionario);
        saida_.append(" /Length " + QByteArray::number(z.size()) + " /Filter /FlateDecode >>\nstream\n");
        saida_.append(z);
        saida_.append("\nendstream\nendobj\n");
    }

    MedidasPDF& medidas(const Fonte& f);
    const LinhaComposta& composta(MedidasPDF& m, const QString& linha);
    int fonteDe(const QRawFont& r);
    QByteArray nomeImagem(const QImage& img);
    QByteArray nomeTransparencia(double alfa);

    void pagina(const PaginaComposta& p, QByteArray& c);
    void texto(const Texto& t, QByteArray& c);
    void modulos(const QRectF& mm, const std::vector<int>& m, QByteArray& c);
    void qr(const CodigoQR& q, QByteArray& c);
    void imagem(const Imagem& i, QByteArray& c);
    void largura(double px, QByteArray& c);
    void escreverFontes();

    QByteArray saida_;
    // Byte offset in saida_ of each object, indexed by object number; -1 while a number is
    // reserved but not written.
    std::vector<qsizetype> objetos_;
    std::deque<MedidasPDF> medidas_;  // stable addresses
    std::vector<FonteUsada> fontes_;
    QHash<const FaceTrueType*, int> indiceFonte_;
    QHash<qint64, QByteArray> imagens_;
    QMap<int, QByteArray> transparencias_;  // by alpha in 1/255
    QByteArray recursosImagens_, recursosEstados_;
    // The line width last written to the current page's stream, -1 when unknown. It must follow
    // what the viewer has in force, so a Q that restores an older width has to reset it.
    double larguraAtual_ = -1;
};

MedidasPDF& EscritaPDF::medidas(const Fonte& f)
{
    for (MedidasPDF& m : medidas_)
        if (m.fonte.pontos == f.pontos && m.fonte.negrito == f.negrito && m.fonte.italico == f.italico &&
            m.fonte.familia == f.familia)
            return m;
    const QFont q(FonteQt(f), &DispositivoPagina());
    medidas_.push_back({f, q, AlturaLinha(f), QFontMetricsF(q, &DispositivoPagina()), {}, {}});
    return medidas_.back();
}

// Returns the index of the face in fontes_, adding it on first use, or -1 when FaceDe gives no
// face; composta then draws the glyphs as outlines.
int EscritaPDF::fonteDe(const QRawFont& r)
{
    std::shared_ptr<const FaceTrueType> face = FaceDe(r);
    if (!face) return -1;
    if (auto it = indiceFonte_.constFind(face.get()); it != indiceFonte_.constEnd()) return *it;
    const int i = static_cast<int>(fontes_.size());
    fontes_.push_back({std::make_unique<FonteDoDocumento>(face), novoObjeto()});
    indiceFonte_.insert(face.get(), i);
    return i;
}

// Shapes a line once per font and registers its glyphs and their text with the document's fonts. A
// repeated line comes from the cache with nothing to register again. The reference is good until
// the next call with the same m, which may clear or rehash the cache.
const LinhaComposta& EscritaPDF::composta(MedidasPDF& m, const QString& linha)
{
    if (auto it = m.linhas.constFind(linha); it != m.linhas.constEnd()) return *it;
    if (m.linhas.size() > 20000) m.linhas.clear();
    LinhaComposta lc;
    QTextLayout layout(linha, m.qt, const_cast<QImage*>(&DispositivoPagina()));
    QTextOption op;
    op.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(op);
    layout.beginLayout();
    QTextLine l = layout.createLine();
    // With wrapping off and a width no text reaches, the whole string stays on this one line.
    if (l.isValid()) l.setLineWidth(1e7);
    layout.endLayout();
    // Glyph positions are measured from the layout's top; subtracting the baseline makes them
    // relative to it, so a cached line can be placed at any height.
    const double base = l.isValid() ? l.y() + l.ascent() : 0;
    // Where each embedded glyph starts on the line, to pair it with the
    // characters it stands for.
    struct Inicio {
        double x;
        size_t corrida, indice;
    };
    std::vector<Inicio> inicios;
    const QList<QGlyphRun> corridas = layout.glyphRuns();
    for (const QGlyphRun& g : corridas) {
        const QList<quint32> glifos = g.glyphIndexes();
        const QList<QPointF> pos = g.positions();
        const QRawFont raw = g.rawFont();
        const int fonte = fonteDe(raw);
        if (fonte < 0) {
            for (qsizetype i = 0; i < glifos.size() && i < pos.size(); ++i)
                lc.contornos.addPath(raw.pathForGlyph(glifos[i]).translated(pos[i].x(), pos[i].y() - base));
            continue;
        }
        FonteDoDocumento& fd = *fontes_[size_t(fonte)].fonte;
        Corrida c;
        c.fonte = fonte;
        c.tamanho = raw.pixelSize();
        // The slant is made up when italic was asked for and the face found is upright; a real
        // italic face is left alone. The next line does the same for weight, so a face of DemiBold
        // or heavier is not thickened again.
        c.obliquo = m.fonte.italico && raw.style() == QFont::StyleNormal;
        c.negrito = m.fonte.negrito && raw.weight() < QFont::DemiBold;
        for (qsizetype i = 0; i < glifos.size() && i < pos.size(); ++i) {
            // Taken before the pushes: both sizes are then the indexes this glyph and its run are
            // about to receive.
            inicios.push_back({pos[i].x(), lc.corridas.size(), c.cids.size()});
            c.cids.push_back(fd.usar(glifos[i]));
            c.posicoes.push_back({pos[i].x(), pos[i].y() - base});
        }
        lc.corridas.push_back(std::move(c));
    }
    // Each character belongs to the glyph under its caret position: a
    // ligature gets all its letters, a mark goes with its base, and a line
    // drawn in several faces pairs up as well as one in a single face.
    std::stable_sort(inicios.begin(), inicios.end(), [](const Inicio& a, const Inicio& b) { return a.x < b.x; });
    std::vector<QString> textos(inicios.size());
    // Example with glyphs starting at 0, 10 and 20, the middle one a ligature: a caret at 15 finds
    // 20 as the first start beyond it and steps back to 10, so the second letter joins the first.
    // The 0.01 lets a caret at 9.995 still match the glyph at 10.
    for (qsizetype j = 0; l.isValid() && !inicios.empty() && j < linha.size(); ++j) {
        // The low half of a surrogate pair is skipped because the high half before it already took
        // both units.
        if (linha[j].isLowSurrogate()) continue;
        const double x = l.cursorToX(static_cast<int>(j));
        auto it = std::upper_bound(inicios.begin(), inicios.end(), x + 0.01,
                                   [](double v, const Inicio& i) { return v < i.x; });
        // A caret left of the first glyph goes to that glyph: the iterator is moved one on so that
        // the decrement below lands on begin() and not before it. The loop condition ensures there
        // is at least one entry.
        if (it == inicios.begin()) it = inicios.begin() + 1;
        // When several glyphs start at the same x, as a base and its mark may, the text goes to
        // the first of them; the stable sort kept them in drawing order.
        --it;
        while (it != inicios.begin() && std::prev(it)->x == it->x) --it;
        textos[size_t(it - inicios.begin())] += linha.mid(j, linha[j].isHighSurrogate() ? 2 : 1);
    }
    for (size_t k = 0; k < inicios.size(); ++k) {
        if (textos[k].isEmpty()) continue;
        const Corrida& c = lc.corridas[inicios[k].corrida];
        fontes_[size_t(c.fonte)].fonte->texto(c.cids[inicios[k].indice], textos[k]);
    }
    return *m.linhas.insert(linha, std::move(lc));
}

// Writes the image as an object the first time and returns its resource name. The key is
// QImage::cacheKey, so copies sharing the same pixels, such as a logo on several pages, are stored
// once.
QByteArray EscritaPDF::nomeImagem(const QImage& origem)
{
    if (auto it = imagens_.constFind(origem.cacheKey()); it != imagens_.constEnd()) return *it;
    const int n = novoObjeto();
    const QByteArray nome = "Im" + QByteArray::number(n);
    const int w = origem.width(), h = origem.height();
    QByteArray cores, alfa;
    const bool comAlfa = origem.hasAlphaChannel();
    // Grey images take one byte a pixel instead of three: 200 by 100 pixels are 20000 bytes before
    // compression, not 60000. Images with an alpha channel go the colour way even when grey.
    const bool cinza = !comAlfa && origem.allGray();
    if (cinza) {
        const QImage img = origem.convertToFormat(QImage::Format_Grayscale8);
        cores.reserve(qsizetype(w) * h);
        // Copied row by row because QImage pads its rows to a multiple of four bytes, while PDF
        // expects them packed.
        for (int y = 0; y < h; ++y) cores.append(reinterpret_cast<const char*>(img.constScanLine(y)), w);
    } else {
        const QImage img = origem.convertToFormat(comAlfa ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
        cores.reserve(qsizetype(w) * h * 3);
        if (comAlfa) alfa.reserve(qsizetype(w) * h);
        for (int y = 0; y < h; ++y) {
            const auto* p = reinterpret_cast<const char*>(img.constScanLine(y));
            if (!comAlfa) {
                cores.append(p, qsizetype(w) * 3);
                continue;
            }
            // PDF keeps opacity in a separate grey image, the SMask, so each RGBA pixel is split:
            // three bytes to the colours, the fourth to the mask. RGBA8888 is not premultiplied,
            // which is what a plain SMask needs.
            for (int x = 0; x < w; ++x) {
                cores.append(p + x * 4, 3);
                alfa.append(p[x * 4 + 3]);
            }
        }
    }
    QByteArray dic = " /Type /XObject /Subtype /Image /Width " + QByteArray::number(w) + " /Height " + QByteArray::number(h) +
                     " /BitsPerComponent 8 /ColorSpace " + (cinza ? "/DeviceGray" : "/DeviceRGB");
    if (comAlfa) {
        const int m = novoObjeto();
        dic += " /SMask " + QByteArray::number(m) + " 0 R";
        fluxo(m, alfa,
              " /Type /XObject /Subtype /Image /Width " + QByteArray::number(w) + " /Height " + QByteArray::number(h) +
                  " /BitsPerComponent 8 /ColorSpace /DeviceGray");
    }
    fluxo(n, cores, dic);
    recursosImagens_ += "/" + nome + " " + QByteArray::number(n) + " 0 R ";
    imagens_.insert(origem.cacheKey(), nome);
    return nome;
}

// Opacity is rounded to 255 steps so that equal ones share a state: 0.5 gives 128, named GA128,
// with 0.502 for both fill and stroke.
QByteArray EscritaPDF::nomeTransparencia(double alfa)
{
    const int a = std::clamp(static_cast<int>(std::lround(alfa * 255)), 0, 255);
    if (auto it = transparencias_.constFind(a); it != transparencias_.constEnd()) return *it;
    const int n = novoObjeto();
    QByteArray corpo = "<< /Type /ExtGState /ca ";
    Num(corpo, a / 255.0);
    corpo += " /CA ";
    Num(corpo, a / 255.0);
    corpo += " >>";
    objeto(n, corpo);
    const QByteArray nome = "GA" + QByteArray::number(a);
    recursosEstados_ += "/" + nome + " " + QByteArray::number(n) + " 0 R ";
    transparencias_.insert(a, nome);
    return nome;
}

void EscritaPDF::largura(double px, QByteArray& c)
{
    if (px == larguraAtual_) return;
    Num(c, px);
    c.append(" w\n");
    larguraAtual_ = px;
}

void Cor(QByteArray& c, const QColor& cor, const char* op)
{
    Nums(c, {cor.redF(), cor.greenF(), cor.blueF()}, op);
}

void EscritaPDF::texto(const Texto& t, QByteArray& c)
{
    if (t.texto.isEmpty()) return;
    // The callback hands the layout the line heights of this writer's own fonts. The font used
    // from here on is d.fonte, the one the layout settled on, not the one in t.
    const TextoDisposto d = DisporTexto(t, [&](const Fonte& f) { return medidas(f).alturaLinha; });
    MedidasPDF& m = medidas(d.fonte);
    const double k = pxPorMm;
    const double lh = d.alturaLinha;
    const double total = d.linhas.size() * lh;
    const double larguraCaixa = t.r.width() * k;
    double maior = 0;
    for (const QString& l : d.linhas) maior = std::max(maior, m.largura(l));
    // As on the painter: only a cell whose text runs past its box is clipped.
    const bool cortar = t.ajuste == Ajuste::Cortar && (maior > larguraCaixa || total > t.r.height() + 0.01);
    const bool cor = t.cor != QColor(Qt::black);
    // The clip and the colour are undone by the Q at the end. Black text that fits its box needs
    // neither, and relies on the black set at the top of the page.
    if (cortar || cor) c.append("q\n");
    if (cortar) Nums(c, {t.r.x() * k, t.r.y() * k, t.r.width() * k, t.r.height() * k}, "re W n");
    if (cor) {
        if (t.cor.alpha() < 255) c.append("/" + nomeTransparencia(t.cor.alphaF()) + " gs\n");
        Cor(c, t.cor, "rg");
        Cor(c, t.cor, "RG");  // the outline of a thickened face
    }
    double y = d.topo;
    const double ascendente = m.metricas.ascent();
    for (const QString& l : d.linhas) {
        // With a single line, maior already is its width.
        const double w = d.linhas.size() == 1 ? maior : m.largura(l);
        double x = t.r.left() * k;
        if (t.alinhamento & Qt::AlignHCenter) x += (larguraCaixa - w) / 2;
        else if (t.alinhamento & Qt::AlignRight) x += larguraCaixa - w;
        // The painter places a text in 64ths of a pixel.
        x = std::round(x * 64) / 64;
        // The layout's y is in millimetres and marks the top of the line; the ascent, already in
        // pixels, takes it down to the baseline.
        const double base = std::round((y * k + ascendente) * 64) / 64;
        // Advanced before the empty-line test, so a blank line still takes its height.
        y += lh;
        if (l.isEmpty()) continue;
        const LinhaComposta& lc = composta(m, l);
        if (!lc.corridas.empty()) c.append("BT\n");
        for (const Corrida& r : lc.corridas) {
            if (r.cids.empty()) continue;
            FonteDoDocumento& fd = *fontes_[size_t(r.fonte)].fonte;
            // Font names count from 1 while indexes count from 0; the resource dictionary in
            // escrever uses the same shift.
            c.append("/F" + QByteArray::number(r.fonte + 1) + ' ');
            Num(c, r.tamanho);
            c.append(" Tf\n");
            if (r.negrito) {
                // Mode 2 fills and strokes the glyphs, so the stroke adds to the weight: at 48
                // pixels it is 2 pixels wide, half of it outside the outline. The mode outlives
                // the text object, hence the return to 0 after the run.
                largura(r.tamanho / 24, c);
                c.append("2 Tr\n");
            }
            // One text matrix per baseline; the glyphs' own positions come
            // as adjustments to the widths the font declares.
            size_t i = 0;
            while (i < r.cids.size()) {
                const double yGlifo = r.posicoes[i].y();
                // The -1 turns the glyphs upright again, since the page matrix points y down. For
                // a made-up italic, a point 100 pixels above the baseline moves 21.26 pixels to
                // the right.
                Nums(c, {1, 0, r.obliquo ? 0.2126 : 0.0, -1, x + r.posicoes[i].x(), base + yGlifo}, "Tm");
                c.append('[');
                double caneta = r.posicoes[i].x();
                bool primeiro = true;
                for (; i < r.cids.size() && r.posicoes[i].y() == yGlifo; ++i) {
                    // TJ numbers are thousandths of the font size and move the pen back. At size
                    // 100 with the pen at 50 and the glyph due at 48, the value is 20, which pulls
                    // it 2 pixels left. The first glyph needs none, as the matrix already placed
                    // it.
                    const double ajuste = (caneta - r.posicoes[i].x()) * 1000 / r.tamanho;
                    if (!primeiro && std::abs(ajuste) >= 0.001) Num(c, ajuste);
                    primeiro = false;
                    static constexpr char digitos[] = "0123456789ABCDEF";
                    const unsigned v = r.cids[i];
                    // Identity-H reads two-byte codes, so a code is written as four hex digits: 43
                    // becomes <002B>.
                    const char hex[6] = {'<', digitos[(v >> 12) & 15], digitos[(v >> 8) & 15], digitos[(v >> 4) & 15],
                                         digitos[v & 15], '>'};
                    c.append(hex, 6);
                    // Where the viewer's pen stands after this glyph: its position plus the
                    // declared width. Starting from the real position keeps differences from
                    // adding up along the line.
                    caneta = r.posicoes[i].x() + fd.largura(r.cids[i]) * r.tamanho / 1000;
                }
                c.append("] TJ\n");
            }
            if (r.negrito) c.append("0 Tr\n");
        }
        if (!lc.corridas.empty()) c.append("ET\n");
        if (!lc.contornos.isEmpty()) {
            const QPainterPath p = lc.contornos.translated(x, base);
            for (int e = 0; e < p.elementCount(); ++e) {
                const QPainterPath::Element el = p.elementAt(e);
                // QPainterPath stores a curve as three elements, the first control point and two
                // data points, so the curve case skips two more.
                if (el.isMoveTo()) Nums(c, {el.x, el.y}, "m");
                else if (el.isLineTo()) Nums(c, {el.x, el.y}, "l");
                else if (el.isCurveTo() && e + 2 < p.elementCount()) {
                    const auto c1 = p.elementAt(e + 1), c2 = p.elementAt(e + 2);
                    Nums(c, {el.x, el.y, c1.x, c1.y, c2.x, c2.y}, "c");
                    e += 2;
                }
            }
            c.append("f\n");
        }
    }
    if (cortar || cor) {
        c.append("Q\n");
        larguraAtual_ = -1;  // the state before the text is back
    }
}

// Draws bar and space widths stretched over the rectangle; even entries are bars, odd ones spaces.
// Code 128 of "1234" has five symbols and 57 modules, so in a box 57 mm wide a module is 1 mm.
void EscritaPDF::modulos(const QRectF& mm, const std::vector<int>& m, QByteArray& c)
{
    int total = 0;
    for (int w : m) total += w;
    // Empty data yields no modules; leaving here avoids a division by zero.
    if (total == 0) return;
    const double k = pxPorMm;
    const QRectF r(mm.x() * k, mm.y() * k, mm.width() * k, mm.height() * k);
    const double modulo = r.width() / total;
    double x = r.left();
    for (size_t i = 0; i < m.size(); ++i) {
        const double w = m[i] * modulo;
        // Each bar filled on its own: viewers then snap its edges to their
        // pixels, which keeps the narrow bars even for a scanner.
        if (i % 2 == 0) Nums(c, {x, r.top(), w, r.height()}, "re f");
        x += w;
    }
}

void EscritaPDF::qr(const CodigoQR& q, QByteArray& c)
{
    // Each run filled on its own, as on the painter.
    const double k = pxPorMm;
    CorridasDoQRCode(q.dados, QRectF(q.r.x() * k, q.r.y() * k, q.r.width() * k, q.r.height() * k),
                     [&](const QRectF& r) { Nums(c, {r.x(), r.y(), r.width(), r.height()}, "re f"); });
}

void EscritaPDF::imagem(const Imagem& i, QByteArray& c)
{
    if (i.imagem.isNull()) return;
    const double k = pxPorMm;
    QRectF r(i.r.x() * k, i.r.y() * k, i.r.width() * k, i.r.height() * k);
    if (i.proporcional) {
        // The largest size that keeps the proportions, then centred: a 200 by 100 image in a 400
        // by 400 box becomes 400 by 200, with 100 free above and below.
        const QSizeF s = QSizeF(i.imagem.size()).scaled(r.size(), Qt::KeepAspectRatio);
        r = QRectF(r.left() + (r.width() - s.width()) / 2, r.top() + (r.height() - s.height()) / 2, s.width(), s.height());
    }
    const QByteArray nome = nomeImagem(i.imagem);
    c.append("q\n");
    // An image fills the unit square with its top row at y = 1. The negative height measured from
    // the bottom edge puts that row at the top of the box on this y-down page.
    Nums(c, {r.width(), 0, 0, -r.height(), r.left(), r.bottom()}, "cm");
    c.append("/" + nome + " Do\nQ\n");
}

void EscritaPDF::pagina(const PaginaComposta& p, QByteArray& c)
{
    const double k = pxPorMm;
    larguraAtual_ = -1;
    // Items are drawn in list order, so a later one covers an earlier one. An item type without a
    // branch below would compile and draw nothing.
    for (const Item& item : p.itens) {
        std::visit(
            [&](const auto& i) {
                using T = std::decay_t<decltype(i)>;
                if constexpr (std::is_same_v<T, Texto>) {
                    texto(i, c);
                } else if constexpr (std::is_same_v<T, Linha>) {
                    // Lines have a floor of half a pixel: 0.02 mm would be 0.47 and becomes 0.5. A
                    // line of thickness 0 is therefore still drawn, whereas a box of thickness 0
                    // gets no border.
                    largura(std::max(0.5, i.espessura * k), c);
                    Nums(c, {i.de.x() * k, i.de.y() * k}, "m");
                    Nums(c, {i.ate.x() * k, i.ate.y() * k}, "l S");
                } else if constexpr (std::is_same_v<T, Caixa>) {
                    const QRectF r(i.r.x() * k, i.r.y() * k, i.r.width() * k, i.r.height() * k);
                    if (i.fundo.alpha() > 0) {
                        // The fill colour and opacity stay inside q and Q, so later items find
                        // black again. No line width is set in between, so larguraAtual_ remains
                        // right.
                        c.append("q\n");
                        if (i.fundo.alpha() < 255) c.append("/" + nomeTransparencia(i.fundo.alphaF()) + " gs\n");
                        Cor(c, i.fundo, "rg");
                        Nums(c, {r.x(), r.y(), r.width(), r.height()}, "re f");
                        c.append("Q\n");
                    }
                    if (i.espessura > 0) {
                        largura(std::max(0.5, i.espessura * k), c);
                        Nums(c, {r.x(), r.y(), r.width(), r.height()}, "re S");
                    }
                } else if constexpr (std::is_same_v<T, Imagem>) {
                    imagem(i, c);
                } else if constexpr (std::is_same_v<T, Code128>) {
                    modulos(i.r, ModulosCode128(i.dados), c);
                } else if constexpr (std::is_same_v<T, CodigoQR>) {
                    qr(i, c);
                } else if constexpr (std::is_same_v<T, Barras>) {
                    modulos(i.r, i.modulos, c);
                }
            },
            item);
    }
}

// Must run after the last page, because composing pages is what adds glyphs and text to the fonts.
// For each one the Type0 font leads to the CIDFont, then to the descriptor and the embedded file;
// the text map hangs from the Type0 font.
void EscritaPDF::escreverFontes()
{
    for (size_t i = 0; i < fontes_.size(); ++i) {
        const FonteDoDocumento& f = *fontes_[i].fonte;
        const FaceTrueType& face = f.face();
        const QByteArray nome = f.etiqueta(static_cast<int>(i)) + '+' + face.nomePostScript;
        const int cid = novoObjeto(), descritor = novoObjeto(), arquivo = novoObjeto(), unicode = novoObjeto();
        const QByteArray ttf = f.arquivo();
        // Length1 is the size of the font file before compression, unlike the Length that fluxo
        // adds.
        fluxo(arquivo, ttf, " /Length1 " + QByteArray::number(ttf.size()));
        fluxo(unicode, f.mapaUnicode());
        // Flag 4 marks the font as symbolic, and 1 is added for a fixed-pitch face.
        QByteArray d = "<< /Type /FontDescriptor /FontName /" + nome + " /Flags " + QByteArray(face.larguraFixa ? "5" : "4") +
                       " /FontBBox [";
        for (double v : face.caixa) {
            Num(d, v);
            d.append(' ');
        }
        d += "] /ItalicAngle ";
        Num(d, face.anguloItalico);
        d += " /Ascent ";
        Num(d, face.ascendente);
        d += " /Descent ";
        Num(d, face.descendente);
        d += " /CapHeight ";
        Num(d, face.alturaMaiusculas);
        d += " /StemV 80 /FontFile2 " + QByteArray::number(arquivo) + " 0 R >>";
        objeto(descritor, d);
        objeto(cid, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + nome +
                        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
                        QByteArray::number(descritor) + " 0 R /CIDToGIDMap /Identity /W " + f.matrizLarguras() + " >>");
        objeto(fontes_[i].objeto, "<< /Type /Font /Subtype /Type0 /BaseFont /" + nome +
                                      " /Encoding /Identity-H /DescendantFonts [" + QByteArray::number(cid) +
                                      " 0 R] /ToUnicode " + QByteArray::number(unicode) + " 0 R >>");
    }
}

// Pages come first, then fonts and the shared dictionaries that depend on what the pages used, and
// last the cross-reference table. The device is written once at the end, so an error while
// composing leaves it untouched.
void EscritaPDF::escrever(const Documento& d, QIODevice& saida)
{
    saida_.reserve(64 * 1024);
    saida_.append("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    // These take numbers 1 to 5 up front, because pages refer to their parent and to the resources
    // before either is written.
    const int catalogo = novoObjeto(), paginas = novoObjeto(), info = novoObjeto(), recursos = novoObjeto(),
              estado = novoObjeto();
    std::vector<int> folhas;
    QByteArray c;
    for (const PaginaComposta& p : d.paginas) {
        // The page's size in whole points, as the printer's page sizes have it.
        const QSizeF pt = QPageSize(p.tamanho, QPageSize::Millimeter, QString(), QPageSize::ExactMatch).sizePoints();
        c.clear();
        c.append("/GS0 gs\n");
        // Scales 600 dpi pixels to points (0.12) and puts the origin at the top left with y
        // downwards. On an A4 page 842 points high, pixel row 600, one inch down, lands at 770.
        Nums(c, {72.0 / dpiPagina, 0, 0, -72.0 / dpiPagina, 0, pt.height()}, "cm");
        c.append("0 0 0 rg 0 0 0 RG 2 J 2 j\n");
        pagina(p, c);
        const int conteudo = novoObjeto(), folha = novoObjeto();
        fluxo(conteudo, c);
        QByteArray corpo = "<< /Type /Page /Parent " + QByteArray::number(paginas) + " 0 R /MediaBox [0 0 ";
        Num(corpo, pt.width());
        corpo += ' ';
        Num(corpo, pt.height());
        corpo += "] /Resources " + QByteArray::number(recursos) + " 0 R /Contents " + QByteArray::number(conteudo) + " 0 R >>";
        objeto(folha, corpo);
        folhas.push_back(folha);
    }
    // Reserves new object numbers, so it has to come before the table is sized and written.
    escreverFontes();
    QByteArray kids;
    for (int f : folhas) kids += QByteArray::number(f) + " 0 R ";
    objeto(paginas, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(qulonglong(folhas.size())) + " >>");
    objeto(estado, "<< /Type /ExtGState /SA true /SM 0.02 /ca 1 /CA 1 /AIS false /SMask /None >>");
    QByteArray fontes;
    for (size_t i = 0; i < fontes_.size(); ++i)
        fontes += "/F" + QByteArray::number(qulonglong(i + 1)) + " " + QByteArray::number(fontes_[i].objeto) + " 0 R ";
    // One dictionary serves all the pages, which is why it waits until every image, opacity state
    // and font is known.
    objeto(recursos, "<< /ProcSet [/PDF /Text /ImageB /ImageC] /Font << " + fontes + ">> /XObject << " + recursosImagens_ +
                         ">> /ExtGState << /GS0 " + QByteArray::number(estado) + " 0 R " + recursosEstados_ + ">> >>");
    objeto(catalogo, "<< /Type /Catalog /Pages " + QByteArray::number(paginas) + " 0 R >>");
    objeto(info, "<< /Title " + TextoPDF(d.titulo) + " /Creator " + TextoPDF(QStringLiteral("PDV")) + " /Producer " +
                     TextoPDF(QStringLiteral("PDV")) + " /CreationDate (D:" +
                     QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z) >>");
    // Offsets count from the first byte of saida_; nothing may be inserted before this point once
    // objects have been recorded.
    const qsizetype xref = saida_.size();
    saida_.append("xref\n0 " + QByteArray::number(qulonglong(objetos_.size())) + "\n0000000000 65535 f \n");
    for (size_t n = 1; n < objetos_.size(); ++n) {
        char linha[24];
        std::snprintf(linha, sizeof linha, "%010lld 00000 n \n", static_cast<long long>(objetos_[n]));
        // A table entry is exactly 20 bytes, the blank before the line break included, because
        // readers find entry n by multiplication.
        saida_.append(linha, 20);
    }
    saida_.append("trailer\n<< /Size " + QByteArray::number(qulonglong(objetos_.size())) + " /Root " +
                  QByteArray::number(catalogo) + " 0 R /Info " + QByteArray::number(info) + " 0 R >>\nstartxref\n" +
                  QByteArray::number(xref) + "\n%%EOF\n");
    if (saida.write(saida_) != saida_.size()) throw ErroRelatorio("Não foi possível gerar o PDF do relatório.");
}

}  // namespace

}  // namespace pdf

// Both checks come before any work, so a report without pages or a closed device raises
// ErroRelatorio and nothing is written.
void GravarPDF(const Documento& d, QIODevice& saida)
{
    if (d.paginas.empty()) throw ErroRelatorio("O relatório não tem páginas.");
    if (!saida.isWritable()) throw ErroRelatorio("Não foi possível gerar o PDF do relatório.");
    pdf::EscritaPDF doc;
    doc.escrever(d, saida);
}

}  // namespace pdv::report
