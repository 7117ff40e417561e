/*
 * Turns a QRawFont into an embeddable TrueType subset in two stages. FaceDe looks a face up in a
 * process-wide cache behind a mutex, and on a miss Preparar reads and bounds its tables into an
 * immutable FaceTrueType that documents share. Each FonteDoDocumento then numbers the glyphs it is
 * asked for through usar, and texto attaches characters to those numbers. Once drawing is over,
 * arquivo, matrizLarguras and mapaUnicode write the font file, widths and Unicode map from the
 * same numbering, so they have to be called after the last usar and texto or they would miss
 * glyphs.
 */
#include "platform/report/FontesPDF.h"

#include <QMutex>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <utility>

namespace pdv::report::pdf {

namespace {

// Big-endian fields of the font tables; a read past the end gives 0, so
// that a damaged table yields an empty glyph rather than a crash.
uint32_t U16(const QByteArray& t, qsizetype i)
{
    if (i < 0 || i + 2 > t.size()) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(t.constData()) + i;
    return (uint32_t(p[0]) << 8) | p[1];
}
// The 16 bits pass through int16_t to regain their sign: 0xFFFF reads as -1, not 65535.
int32_t S16(const QByteArray& t, qsizetype i) { return static_cast<int16_t>(U16(t, i)); }
uint32_t U32(const QByteArray& t, qsizetype i) { return (U16(t, i) << 16) | U16(t, i + 2); }

// Writes past the end are dropped, matching the reads that give 0.
void Por16(QByteArray& t, qsizetype i, uint32_t v)
{
    if (i < 0 || i + 2 > t.size()) return;
    t[i] = static_cast<char>((v >> 8) & 0xff);
    t[i + 1] = static_cast<char>(v & 0xff);
}
void Por32(QByteArray& t, qsizetype i, uint32_t v)
{
    Por16(t, i, v >> 16);
    Por16(t, i + 2, v & 0xffff);
}
void Mais16(QByteArray& t, uint32_t v)
{
    t.append(static_cast<char>((v >> 8) & 0xff));
    t.append(static_cast<char>(v & 0xff));
}
void Mais32(QByteArray& t, uint32_t v)
{
    Mais16(t, v >> 16);
    Mais16(t, v & 0xffff);
}

// Adds the table up as big-endian 32-bit words, wrapping on overflow. A short tail counts as if
// padded with zeros: the bytes 00 00 00 01 02 sum to 1 + 0x02000000 = 0x02000001.
uint32_t SomaTabela(const QByteArray& t)
{
    const auto* p = reinterpret_cast<const unsigned char*>(t.constData());
    const qsizetype n = t.size();
    uint32_t s = 0;
    for (qsizetype i = 0; i < n; i += 4) {
        uint32_t v = 0;
        for (qsizetype j = 0; j < 4; ++j) v = (v << 8) | (i + j < n ? p[i + j] : 0u);
        s += v;
    }
    return s;
}

// The PostScript name (name id 6), in the characters a PDF name may hold.
QByteArray NomePostScript(const QByteArray& name, const QRawFont& f)
{
    QByteArray nome;
    // The record count sits at byte 2 and the start of the string storage at byte 4; the 12-byte
    // records begin at byte 6.
    const uint32_t n = U16(name, 2), base = U16(name, 4);
    for (uint32_t i = 0; i < n && nome.isEmpty(); ++i) {
        const qsizetype r = 6 + qsizetype(i) * 12;
        if (U16(name, r + 6) != 6) continue;
        const uint32_t plataforma = U16(name, r), tamanho = U16(name, r + 8), inicio = base + U16(name, r + 10);
        // A record whose string runs past the table is skipped, and the search goes on to the next
        // one.
        if (qsizetype(inicio) + tamanho > name.size()) continue;
        if (plataforma == 3 || plataforma == 0) {
            // These platforms store two bytes per character; keeping the low 7 bits is enough for
            // a PostScript name, which is ASCII.
            for (uint32_t j = 0; j + 1 < tamanho; j += 2) nome.append(static_cast<char>(U16(name, inicio + j) & 0x7f));
        } else if (plataforma == 1) {
            nome = name.mid(inicio, tamanho);
        }
    }
    // With no usable record the name is built from family and style; the filter below then drops
    // spaces and PDF delimiters, so "DejaVu Sans-Bold" becomes "DejaVuSans-Bold".
    if (nome.isEmpty()) nome = (f.familyName() + QLatin1Char('-') + f.styleName()).toLatin1();
    QByteArray limpo;
    for (const char c : std::as_const(nome))
        if (c > 32 && c < 127 && !QByteArray("()<>[]{}/%#").contains(c)) limpo.append(c);
    return limpo.isEmpty() ? QByteArray("Fonte") : limpo;
}

// Reads the tables once and bounds each value later code divides by or indexes with. Null means
// the face cannot be embedded, and FaceDe caches that answer too.
std::shared_ptr<const FaceTrueType> Preparar(const QRawFont& f)
{
    auto face = std::make_shared<FaceTrueType>();
    FaceTrueType& x = *face;
    x.head = f.fontTable("head");
    x.hhea = f.fontTable("hhea");
    x.maxp = f.fontTable("maxp");
    x.hmtx = f.fontTable("hmtx");
    x.glyf = f.fontTable("glyf");
    const QByteArray loca = f.fontTable("loca");
    // The minimum sizes cover the fixed fields read here and rewritten by arquivo, such as head
    // byte 50 and hhea byte 34.
    if (x.head.size() < 54 || x.hhea.size() < 36 || x.maxp.size() < 6 || x.glyf.isEmpty() || loca.isEmpty()) return nullptr;
    x.os2 = f.fontTable("OS/2");
    // fsType 2: no embedding at all; bit 9: bitmaps only.
    const uint32_t fsType = U16(x.os2, 8);
    if ((fsType & 0x000f) == 2 || (fsType & 0x0200)) return nullptr;
    x.cvt = f.fontTable("cvt ");
    x.fpgm = f.fontTable("fpgm");
    x.prep = f.fontTable("prep");
    x.post = f.fontTable("post");
    x.numGlifos = static_cast<int>(U16(x.maxp, 4));
    if (x.numGlifos == 0) return nullptr;  // not even the missing glyph: drawn as outlines
    // At least 1, because avanco falls back on entry numMetricas - 1.
    x.numMetricas = std::max(1, static_cast<int>(U16(x.hhea, 34)));
    // The floor keeps a damaged head from causing a division by zero in the scale below and in
    // usar.
    x.unidadesPorEm = std::max(16, static_cast<int>(U16(x.head, 18)));
    const bool longa = S16(x.head, 50) == 1;
    x.inicioGlifo.resize(size_t(x.numGlifos) + 1);
    for (int g = 0; g <= x.numGlifos; ++g) {
        // The short form of loca stores half the offset, so a stored 150 means byte 300.
        const uint32_t o = longa ? U32(loca, qsizetype(g) * 4) : U16(loca, qsizetype(g) * 2) * 2;
        x.inicioGlifo[size_t(g)] = std::min<uint32_t>(o, static_cast<uint32_t>(x.glyf.size()));
    }
    // With offsets clamped to glyf and never decreasing, the unsigned fim - ini used later cannot
    // wrap. Offsets 0, 120, 0 become 0, 120, 120, which makes the second glyph empty.
    for (int g = 1; g <= x.numGlifos; ++g)  // offsets never go back
        x.inicioGlifo[size_t(g)] = std::max(x.inicioGlifo[size_t(g)], x.inicioGlifo[size_t(g) - 1]);
    // Scales font units to 1000ths of an em: with 2048 units per em, an ascent of 1901 becomes
    // about 928.2.
    const double k = 1000.0 / x.unidadesPorEm;
    x.caixa[0] = S16(x.head, 36) * k;
    x.caixa[1] = S16(x.head, 38) * k;
    x.caixa[2] = S16(x.head, 40) * k;
    x.caixa[3] = S16(x.head, 42) * k;
    x.ascendente = S16(x.hhea, 4) * k;
    x.descendente = S16(x.hhea, 6) * k;
    // The capital height exists from version 2 of OS/2 on; older or shorter tables use the ascent
    // instead.
    x.alturaMaiusculas = U16(x.os2, 0) >= 2 && x.os2.size() >= 90 ? S16(x.os2, 88) * k : x.ascendente;
    // The angle is signed 16.16 fixed point: 0xFFF40000 is -12 degrees.
    x.anguloItalico = static_cast<int32_t>(U32(x.post, 4)) / 65536.0;
    x.larguraFixa = U32(x.post, 12) != 0;
    x.nomePostScript = NomePostScript(f.fontTable("name"), f);
    return face;
}

// The process-wide store, guarded by trava. New faces go in at the back and leave from the front,
// so age counts from insertion, not from last use. Null entries are kept as well, which saves
// preparing a refused face again.
struct Preparadas {
    QMutex trava;
    // Few faces are ever in use (a receipt draws with two to four); a
    // program that cycles through many keeps the latest ones.
    static constexpr size_t limite = 24;
    std::deque<std::pair<QString, std::shared_ptr<const FaceTrueType>>> faces;
};

Preparadas& Cache()
{
    static Preparadas c;
    return c;
}

}  // namespace

// Glyphs past the last full metric share its advance: with numMetricas 3, glyph 10 reads entry 2,
// at byte 8.
int FaceTrueType::avanco(uint32_t glifo) const
{
    const int i = std::min(static_cast<int>(glifo), numMetricas - 1);
    return static_cast<int>(U16(hmtx, qsizetype(i) * 4));
}

// Lists the direct parts only; usar follows nested ones. Positions count from the start of the
// glyph's data, so arquivo can patch its own copy with them.
void FaceTrueType::componentes(uint32_t glifo, std::vector<uint32_t>& glifos, std::vector<int>* posicoes) const
{
    if (glifo >= uint32_t(numGlifos)) return;
    const uint32_t ini = inicioGlifo[glifo], fim = inicioGlifo[glifo + 1];
    // A negative contour count marks a composite glyph, and the header before its parts takes 10
    // bytes.
    if (fim - ini < 10 || S16(glyf, ini) >= 0) return;
    qsizetype p = ini + 10;
    // The count limit and the check against fim end the walk even when damaged data keeps
    // announcing more parts.
    for (int guarda = 0; guarda < 256 && p + 4 <= qsizetype(fim); ++guarda) {
        const uint32_t flags = U16(glyf, p);
        glifos.push_back(U16(glyf, p + 2));
        if (posicoes) posicoes->push_back(static_cast<int>(p + 2 - ini));
        // Steps over the arguments (words or bytes) and the optional scale, whose size depends on
        // the flags. Flags 0x0029 mean word arguments, one scale and more to come: 4 + 4 + 2 = 10
        // bytes to the next part.
        p += 4 + ((flags & 0x0001) ? 4 : 2);
        if (flags & 0x0008) p += 2;
        else if (flags & 0x0040) p += 4;
        else if (flags & 0x0080) p += 8;
        if (!(flags & 0x0020)) break;
    }
}

std::shared_ptr<const FaceTrueType> FaceDe(const QRawFont& fonte)
{
    // A letter that no face has comes in a run of no font at all (Qt draws
    // it as a box): it has no tables, nor even a family to ask for.
    if (!fonte.isValid() || fonte.fontTable("head").isEmpty()) return nullptr;
    // The line breaks keep neighbouring fields from running together into the key of another face.
    const QString chave = fonte.familyName() + QLatin1Char('\n') + fonte.styleName() + QLatin1Char('\n') +
                          QString::number(fonte.weight()) + QLatin1Char('\n') + QString::number(int(fonte.style()));
    Preparadas& c = Cache();
    {
        QMutexLocker trava(&c.trava);
        for (const auto& [k, f] : c.faces)
            if (k == chave) return f;
    }
    // Prepared outside the lock; two threads that race store the same face.
    auto face = Preparar(fonte);
    // Another thread may have stored this face meanwhile; returning the stored one keeps a single
    // shared copy and no duplicate key.
    QMutexLocker trava(&c.trava);
    for (const auto& [k, f] : c.faces)
        if (k == chave) return f;
    // Dropping an entry does not disturb documents that still use the face, since they hold it by
    // shared_ptr.
    if (c.faces.size() >= Preparadas::limite) c.faces.pop_front();
    c.faces.emplace_back(chave, face);
    return face;
}

// Counts the refused (null) faces too, as they occupy entries.
int FacesPreparadas()
{
    Preparadas& c = Cache();
    QMutexLocker trava(&c.trava);
    return static_cast<int>(c.faces.size());
}

// The face must not be null. Taking glyph 0 first gives the missing glyph number 0, which usar and
// arquivo rely on as their fallback.
FonteDoDocumento::FonteDoDocumento(std::shared_ptr<const FaceTrueType> face) : face_(std::move(face))
{
    usar(0);
}

// The number is the glyph's position in glifos_; larguras_, unicode_ and numero_ grow in step with
// it. In a new subset, glyph 50 made of 10 and 20 gets number 1, and its parts get 2 and 3.
uint16_t FonteDoDocumento::usar(uint32_t glifo)
{
    if (glifo >= uint32_t(face_->numGlifos)) glifo = 0;
    if (auto it = numero_.constFind(glifo); it != numero_.constEnd()) return *it;
    // A subset holds at most 65535 glyphs; past that, the missing glyph.
    if (glifos_.size() >= 0xffff) return 0;
    const auto cid = static_cast<uint16_t>(glifos_.size());
    // The glyph, then the glyphs it is made of (and theirs), each once.
    std::vector<uint32_t> pendentes{glifo}, partes;
    while (!pendentes.empty() && glifos_.size() < 0xffff) {
        const uint32_t g = pendentes.back();
        pendentes.pop_back();
        // The glyph is registered before its parts are read, so a composite that refers back to
        // itself ends here.
        if (g >= uint32_t(face_->numGlifos) || numero_.contains(g)) continue;
        numero_.insert(g, static_cast<uint16_t>(glifos_.size()));
        glifos_.push_back(g);
        larguras_.push_back(face_->avanco(g) * 1000.0 / face_->unidadesPorEm);
        unicode_.emplace_back();
        partes.clear();
        face_->componentes(g, partes);
        // Pushed in reverse, so that the parts come off the stack in the order the glyph lists
        // them.
        pendentes.insert(pendentes.end(), partes.rbegin(), partes.rend());
    }
    return cid;
}

// Number 0 never takes a text, since it stands for whatever glyph could not be found.
void FonteDoDocumento::texto(uint16_t cid, const QString& t)
{
    if (cid > 0 && cid < unicode_.size() && unicode_[cid].isEmpty()) unicode_[cid] = t;
}

// Rebuilds glyf, loca and hmtx in subset order, adjusts the counts in the headers and copies the
// hinting tables unchanged, then lays out the directory and the padded tables.
QByteArray FonteDoDocumento::arquivo() const
{
    const FaceTrueType& f = *face_;
    const int n = quantidade();
    QByteArray glyf, loca, hmtx;
    glyf.reserve(n * 64);
    loca.reserve((n + 1) * 4);
    hmtx.reserve(n * 4);
    std::vector<uint32_t> partes;
    std::vector<int> posicoes;
    for (int cid = 0; cid < n; ++cid) {
        const uint32_t g = glifos_[size_t(cid)];
        Mais32(loca, static_cast<uint32_t>(glyf.size()));
        const uint32_t ini = f.inicioGlifo[g], fim = f.inicioGlifo[g + 1];
        // A copy of its own: the renumbering below must not reach the shared face.
        QByteArray dados = f.glyf.mid(ini, fim - ini);
        partes.clear();
        posicoes.clear();
        f.componentes(g, partes, &posicoes);
        for (size_t i = 0; i < partes.size(); ++i) {
            // A part that did not fit in the subset is pointed at glyph 0.
            const auto it = numero_.constFind(partes[i] < uint32_t(f.numGlifos) ? partes[i] : 0);
            Por16(dados, posicoes[i], it == numero_.constEnd() ? 0 : *it);
        }
        glyf.append(dados);
        while (glyf.size() % 4) glyf.append('\0');
        Mais16(hmtx, static_cast<uint32_t>(f.avanco(g)));
        // After the 4-byte metrics come bare 2-byte bearings: with numMetricas 3, glyph 5 has its
        // bearing at 12 + 2 * 2 = 16. The new hmtx writes a full pair for each glyph, hence the
        // count n set in hhea.
        const qsizetype lsb = g < uint32_t(f.numMetricas) ? qsizetype(g) * 4 + 2
                                                          : qsizetype(f.numMetricas) * 4 + (qsizetype(g) - f.numMetricas) * 2;
        Mais16(hmtx, U16(f.hmtx, lsb));
    }
    // One entry more than there are glyphs, to give the end of the last one.
    Mais32(loca, static_cast<uint32_t>(glyf.size()));

    QByteArray head = f.head.left(54), hhea = f.hhea.left(36), maxp = f.maxp;
    Por32(head, 8, 0);   // checkSumAdjustment, set below
    Por16(head, 50, 1);  // long offsets in loca
    Por16(hhea, 34, static_cast<uint32_t>(n));
    Por16(maxp, 4, static_cast<uint32_t>(n));
    // post version 3: no glyph names.
    QByteArray post = f.post.left(32);
    if (post.size() == 32) Por32(post, 0, 0x00030000);

    // Holds pointers to the arrays above, which must stay alive and unchanged until the tables are
    // written; head is also recognised by its address.
    std::vector<std::pair<std::array<char, 4>, const QByteArray*>> tabelas;
    auto tabela = [&](const char* tag, const QByteArray& dados) {
        if (!dados.isEmpty()) tabelas.push_back({{tag[0], tag[1], tag[2], tag[3]}, &dados});
    };
    // In tag order, as the table directory wants them.
    tabela("cvt ", f.cvt);
    tabela("fpgm", f.fpgm);
    tabela("glyf", glyf);
    tabela("head", head);
    tabela("hhea", hhea);
    tabela("hmtx", hmtx);
    tabela("loca", loca);
    tabela("maxp", maxp);
    tabela("post", post);
    tabela("prep", f.prep);

    const auto numTabelas = static_cast<uint32_t>(tabelas.size());
    // Largest power of two that fits the table count, for the directory's search fields: 10 tables
    // give 8 and 3, written as 128, 3 and 32.
    uint32_t potencia = 1, log2 = 0;
    while (potencia * 2 <= numTabelas) {
        potencia *= 2;
        ++log2;
    }
    QByteArray saida;
    Mais32(saida, 0x00010000);
    Mais16(saida, numTabelas);
    Mais16(saida, potencia * 16);
    Mais16(saida, log2);
    Mais16(saida, numTabelas * 16 - potencia * 16);
    uint32_t deslocamento = 12 + numTabelas * 16;
    qsizetype posHead = 0;
    for (const auto& [tag, dados] : tabelas) {
        saida.append(tag.data(), 4);
        Mais32(saida, SomaTabela(*dados));
        Mais32(saida, deslocamento);
        Mais32(saida, static_cast<uint32_t>(dados->size()));
        if (dados == &head) posHead = deslocamento;
        // The directory keeps the real size while the offset advances by the padded one: the 54
        // bytes of head take 56.
        deslocamento += (static_cast<uint32_t>(dados->size()) + 3) & ~3u;
    }
    for (const auto& [tag, dados] : tabelas) {
        saida.append(*dados);
        while (saida.size() % 4) saida.append('\0');
    }
    // Computed last, with the field still 0, so that the finished file sums to 0xB1B0AFBA.
    Por32(saida, posHead + 8, 0xB1B0AFBAu - SomaTabela(saida));
    return saida;
}

QByteArray FonteDoDocumento::matrizLarguras() const
{
    QByteArray w = "[0 [";
    for (size_t i = 0; i < larguras_.size(); ++i) {
        if (i) w.append(' ');
        // Two decimals guarantee a point, which stops the trimming before the whole digits:
        // "500.00" ends as "500" and not "5".
        w.append(QByteArray::number(larguras_[i], 'f', 2));
        while (w.endsWith('0')) w.chop(1);
        if (w.endsWith('.')) w.chop(1);
    }
    w.append("]]");
    return w;
}

QByteArray FonteDoDocumento::mapaUnicode() const
{
    std::vector<int> comTexto;
    for (size_t i = 1; i < unicode_.size(); ++i)
        if (!unicode_[i].isEmpty()) comTexto.push_back(static_cast<int>(i));
    QByteArray m =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // The extra bit forces five digits and the first is dropped: 0x41 gives "10041", then "0041".
    // A character outside the BMP comes out as its two surrogates.
    auto hex4 = [&](uint32_t v) { m.append(QByteArray::number(v | 0x10000, 16).mid(1).toUpper()); };
    // A bfchar block holds at most 100 entries, so 250 are written as 100, 100 and 50.
    for (size_t i = 0; i < comTexto.size(); i += 100) {
        const size_t fim = std::min(comTexto.size(), i + 100);
        m.append(QByteArray::number(qulonglong(fim - i)) + " beginbfchar\n");
        for (size_t j = i; j < fim; ++j) {
            m.append('<');
            hex4(static_cast<uint32_t>(comTexto[j]));
            m.append("> <");
            for (const QChar c : unicode_[size_t(comTexto[j])]) hex4(c.unicode());
            m.append(">\n");
        }
        m.append("endbfchar\n");
    }
    m.append("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
    return m;
}

// Hashes ordem and the glyphs in their subset order, then takes six base-26 digits, so the same
// glyphs added in another order normally get another tag.
QByteArray FonteDoDocumento::etiqueta(int ordem) const
{
    uint32_t h = 2166136261u ^ static_cast<uint32_t>(ordem);
    for (uint32_t g : glifos_) h = (h ^ g) * 16777619u;
    QByteArray e(6, 'A');
    for (int i = 0; i < 6; ++i) {
        e[i] = static_cast<char>('A' + h % 26);
        h /= 26;
    }
    return e;
}

}  // namespace pdv::report::pdf
