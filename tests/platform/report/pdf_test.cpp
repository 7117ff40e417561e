// The layer's PDF read back as a person would: poppler draws the same page
// the painter draws, the text comes out as typed (accents and ligatures
// included), the faces are embedded as small subsets, and the faces kept
// ready between documents change nothing in what a document holds, on one
// thread or several; letters no face has and broken faces still give a
// sound page.
#include "platform/report/FontesPDF.h"
#include "platform/report/Relatorio.h"
#include "support/PdfFerramentas.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QRawFont>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <thread>
#include <vector>

using namespace pdv::report;
using pdv::test::Executar;

namespace {

QString PastaPdf()
{
    const QString p = QString(PDV_TEST_BINARY_DIR) + "/report_pdf";
    QDir().mkpath(p);
    return p;
}

// A picture with an opaque red left half and a transparent right half.
QImage MeioVermelho()
{
    QImage img(40, 20, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.fillRect(0, 0, 20, 20, Qt::red);
    return img;
}

// Every kind of item the layer draws, at places the checks below know.
Documento Amostra()
{
    Relatorio r;
    r.titulo = QStringLiteral("Amostra ção");
    r.pagina = Pagina::A4({10, 10, 10, 10});
    Banda b;
    b.altura = 120;
    b.texto({0, 0, 190, 6}, QStringLiteral("Emissor fiscal PDV — Identificação"), Sans(10));
    b.texto({0, 8, 190, 6}, QStringLiteral("001 1001 PRODUTO DE TESTE NÚMERO 1   2 UN x 10,50"), Mono(9, true));
    b.texto({0, 16, 20, 6}, QStringLiteral("WWWWWWWWWWWWWWWWWWWW"), Sans(10, true), Qt::AlignLeft, Ajuste::Cortar);
    Texto vermelho;
    vermelho.r = {100, 16, 80, 6};
    vermelho.texto = QStringLiteral("TEXTO VERMELHO");
    vermelho.fonte = Sans(12, true);
    vermelho.cor = Qt::red;
    b.add(vermelho);
    Caixa azul;
    azul.r = {0, 30, 60, 30};
    azul.espessura = 0;
    azul.fundo = Qt::blue;
    b.add(azul);
    b.add(Imagem{{0, 30, 60, 30}, MeioVermelho(), true});
    Caixa translucida;
    translucida.r = {100, 30, 60, 30};
    translucida.espessura = 0.5;
    translucida.fundo = QColor(0, 160, 0, 128);
    b.add(translucida);
    b.linha({0, 65}, {190, 65}, 0.8);
    b.add(Code128{{0, 70, 80, 15}, QStringLiteral("35261212345678000195")});
    b.add(CodigoQR{{100, 70, 40, 40}, QStringLiteral("https://exemplo.com.br/nfce?p=123")});
    r.sumario.push_back(b);
    return r.compor();
}

QByteArray SemData(QByteArray pdf)
{
    static const QRegularExpression data(QStringLiteral("/CreationDate \\(D:\\d+Z\\)"));
    return QString::fromLatin1(pdf).replace(data, QString()).toLatin1();
}

QImage PdfComoImagem(const QByteArray& pdf, const QString& nome, int dpi)
{
    const QString arq = PastaPdf() + "/" + nome + ".pdf";
    QFile f(arq);
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size()) return {};
    f.close();
    return QImage(pdv::test::PaginaPng(arq, 1, PastaPdf() + "/" + nome, dpi)).convertToFormat(QImage::Format_RGB32);
}

// What poppler complains of while drawing the file (empty for a sound one).
QString QueixasDoPoppler(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"), pdf, PastaPdf() + "/queixas"});
    if (!p.waitForFinished(60000)) return QStringLiteral("pdftoppm did not finish");
    return QString::fromUtf8(p.readAllStandardError()) + (p.exitCode() != 0 ? QStringLiteral(" (exit code)") : QString());
}

// DejaVu Sans under another family name, with `defeito` applied to its
// maxp, hhea and OS/2 tables: a TrueType file of the tables a face needs.
QByteArray FaceDefeituosa(const QString& familia,
                          const std::function<void(QByteArray& maxp, QByteArray& hhea, QByteArray& os2)>& defeito)
{
    const QRawFont dejavu = QRawFont::fromFont(QFont(QStringLiteral("DejaVu Sans")));
    const auto u16 = [](QByteArray& b, uint32_t v) {
        b.append(char(v >> 8));
        b.append(char(v));
    };
    const auto u32 = [&](QByteArray& b, uint32_t v) {
        u16(b, v >> 16);
        u16(b, v & 0xffff);
    };
    std::map<QByteArray, QByteArray> tabelas;
    for (const char* tag : {"OS/2", "cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "post"})
        tabelas[tag] = dejavu.fontTable(tag);
    defeito(tabelas["maxp"], tabelas["hhea"], tabelas["OS/2"]);
    // The names: family, style, full name and PostScript name.
    QByteArray name, textos;
    const QString estilo = QStringLiteral("Book");
    const std::vector<std::pair<int, QString>> nomes = {
        {1, familia}, {2, estilo}, {4, familia + ' ' + estilo}, {6, QString(familia).remove(' ') + '-' + estilo}};
    u16(name, 0);
    u16(name, uint32_t(nomes.size()));
    u16(name, uint32_t(6 + 12 * nomes.size()));
    for (const auto& [id, texto] : nomes) {
        for (const uint32_t v : {3u, 1u, 0x409u, uint32_t(id), uint32_t(texto.size() * 2), uint32_t(textos.size())}) u16(name, v);
        for (const QChar ch : texto) u16(textos, ch.unicode());
    }
    tabelas["name"] = name + textos;
    QByteArray f;
    u32(f, 0x00010000);
    u16(f, uint32_t(tabelas.size()));
    for (const uint32_t v : {128u, 3u, uint32_t(tabelas.size() * 16 - 128)}) u16(f, v);
    uint32_t deslocamento = 12 + 16 * uint32_t(tabelas.size());
    QByteArray dados;
    for (const auto& [tag, t] : tabelas) {
        f.append(tag);
        u32(f, 0);  // checksum: not checked by the font engine
        u32(f, deslocamento + uint32_t(dados.size()));
        u32(f, uint32_t(t.size()));
        dados.append(t);
        while (dados.size() % 4) dados.append('\0');
    }
    return f + dados;
}

}  // namespace

TEST(PdfDoRelatorio, PopplerDesenhaAMesmaPaginaQueOPintor)
{
    const Documento d = Amostra();
    const int dpi = 100;
    const QImage pdf = PdfComoImagem(PDF(d), "amostra", dpi);
    const QImage pintor = RenderizarPagina(d, 0, dpi);
    ASSERT_FALSE(pdf.isNull());
    // The PDF's page is in whole points: a pixel more or less.
    ASSERT_LE(std::abs(pdf.width() - pintor.width()), 1);
    ASSERT_LE(std::abs(pdf.height() - pintor.height()), 1);
    const int largura = std::min(pdf.width(), pintor.width()), altura = std::min(pdf.height(), pintor.height());
    const double k = dpi / 25.4;
    // Regions of the page (mm, page coordinates) and what covers most of them.
    struct Caso {
        const char* nome;
        QRectF r;
        std::function<bool(const QColor&)> cor;
    };
    const auto perto = [](int r, int g, int b) {
        return [=](const QColor& c) { return std::abs(c.red() - r) < 40 && std::abs(c.green() - g) < 40 && std::abs(c.blue() - b) < 40; };
    };
    const std::vector<Caso> casos = {
        {"metade opaca da imagem", {12, 42, 26, 26}, perto(255, 0, 0)},
        {"metade transparente: o fundo azul", {42, 42, 26, 26}, perto(0, 0, 255)},
        {"fundo translúcido", {112, 42, 56, 26}, perto(127, 207, 127)},
        {"além da célula cortada", {31, 26, 60, 6}, perto(255, 255, 255)},
    };
    for (const Caso& c : casos) {
        for (const auto& [lado, img] : {std::pair{"pdf", &pdf}, std::pair{"pintor", &pintor}}) {
            int certos = 0, total = 0;
            for (int y = int(c.r.top() * k); y < int(c.r.bottom() * k); ++y)
                for (int x = int(c.r.left() * k); x < int(c.r.right() * k); ++x, ++total)
                    if (c.cor(img->pixelColor(x, y))) ++certos;
            EXPECT_GT(certos, total * 95 / 100) << c.nome << " (" << lado << ")";
        }
    }
    // The red text is red on both, and the whole page agrees but for the
    // edges of glyphs and bars.
    int vermelhosPdf = 0, vermelhosPintor = 0, diferentes = 0;
    for (int y = 0; y < altura; ++y)
        for (int x = 0; x < largura; ++x) {
            const QColor a = pdf.pixelColor(x, y), b = pintor.pixelColor(x, y);
            if (y > 26 * k && y < 32 * k && x > 110 * k) {
                vermelhosPdf += a.red() > 150 && a.green() < 100;
                vermelhosPintor += b.red() > 150 && b.green() < 100;
            }
            diferentes += std::abs(a.lightness() - b.lightness()) > 128;
        }
    EXPECT_GT(vermelhosPdf, 40);
    EXPECT_NEAR(vermelhosPdf, vermelhosPintor, vermelhosPintor / 4 + 5);
    EXPECT_LT(diferentes, largura * altura / 200) << "pixels far apart: " << diferentes;
    const QStringList codigos = pdv::test::CodigosNaImagem(pdv::test::PaginaPng(PastaPdf() + "/amostra.pdf", 1, PastaPdf() + "/amostra-zbar", 200));
    EXPECT_TRUE(codigos.contains(QStringLiteral("https://exemplo.com.br/nfce?p=123"))) << codigos.join(' ').toStdString();
    EXPECT_TRUE(codigos.contains(QStringLiteral("35261212345678000195"))) << codigos.join(' ').toStdString();
    EXPECT_EQ(QueixasDoPoppler(PastaPdf() + "/amostra.pdf"), QString());
}

// Characters the layer's faces lack come from whatever face the system
// has for them, or from none: the PDF stays sound and the rest reads back.
// The names hold letters of scripts that no face of the project covers
// (nor, mostly, any other): Qt then shapes them in a run of no face at all.
TEST(PdfDoRelatorio, CaracteresForaDasFacesNaoEstragamOPdf)
{
    const std::vector<QString> textos = {
        QStringLiteral("Preço \u6F22\u5B57 \U0001F600 fim\tfim x\u0301 \uFFFD"),
        QStringLiteral("MARIA \u0B85"),         // Tamil
        QStringLiteral("MARIA \u0710"),         // Syriac
        QStringLiteral("MARIA \u0D05 fim"),     // Malayalam
        QStringLiteral("MARIA \u0D85\u0DCF"),   // Sinhala, with its vowel sign
        QStringLiteral("MARIA \u0780\u07A6"),   // Thaana
        QStringLiteral("MARIA \u1780\u17B6 ") + QStringLiteral("\u0B85\u0710 fim"),  // Khmer, and scripts mixed
    };
    // The no-face road runs only where some of these letters are in no face
    // installed: so on the build machines, which have only the project's
    // faces; a desk with faces for all of them is told so.
    const QList<QRawFont> faces = [] {
        QList<QRawFont> l;
        for (const QString& familia : QFontDatabase::families()) l << QRawFont::fromFont(QFont(familia));
        return l;
    }();
    int semFace = 0;
    for (const char32_t c : {U'\u0B85', U'\u0710', U'\u0D05', U'\u0D85', U'\u0780', U'\u1780'})
        semFace += std::none_of(faces.begin(), faces.end(), [c](const QRawFont& f) { return f.supportsCharacter(c); });
    if (semFace == 0) {
        if (!qEnvironmentVariableIsEmpty("CI")) ADD_FAILURE() << "every letter has a face: no letter without one is tested";
        else std::cerr << "note: every letter has a face here, no letter without one is tested\n";
    }

    for (const QString& texto : textos) {
        SCOPED_TRACE(texto.toStdString());
        Relatorio r;
        r.pagina = Pagina::A4();
        Banda b;
        b.altura = 40;
        // Boxes wide enough that nothing wraps or is cut, whichever faces the
        // system lends for the characters DejaVu lacks.
        b.texto({0, 0, 190, 10}, texto, Sans(8));
        b.texto({0, 10, 190, 10}, texto, Mono(8, true), Qt::AlignRight, Ajuste::Cortar);
        b.texto({0, 20, 190, 10}, texto, Sans(8), Qt::AlignLeft, Ajuste::Encolher);
        b.texto({0, 30, 190, 10}, texto, Fonte{QStringLiteral("DejaVu Sans"), 8, true, true});
        r.sumario.push_back(b);
        const Documento d = r.compor();
        EXPECT_FALSE(RenderizarPagina(d, 0, 50).isNull());  // the printer's and preview's road
        const QString arq = PastaPdf() + "/estranho.pdf";
        GravarPDF(d, arq);
        EXPECT_EQ(pdv::test::PaginasDoPdf(arq), 1);
        EXPECT_EQ(QueixasDoPoppler(arq), QString());
        const QString t = Executar(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), arq, QStringLiteral("-")});
        const QString primeira = texto.section(QLatin1Char(' '), 0, 0);
        EXPECT_EQ(t.count(primeira), 4) << t.toStdString();
        EXPECT_EQ(t.count(QStringLiteral("fim")), 4 * texto.count(QStringLiteral("fim"))) << t.toStdString();
    }
}

// Broken faces a setting may name: one without glyphs (not even the
// missing one) and one whose lines have no height. They are made here from
// the project's own face, its name changed.
TEST(PdfDoRelatorio, FacesDefeituosasNaoDerrubamOPdf)
{
    struct Caso {
        const char* familia;
        std::function<void(QByteArray& maxp, QByteArray& hhea, QByteArray& os2)> defeito;
    };
    const std::vector<Caso> casos = {
        {"PDV Sem Glifos", [](QByteArray& maxp, QByteArray&, QByteArray&) { maxp[4] = maxp[5] = 0; }},
        {"PDV Sem Altura",
         [](QByteArray&, QByteArray& hhea, QByteArray& os2) {
             for (int i = 4; i < 10; ++i) hhea[i] = 0;  // ascender, descender, lineGap
             for (int i = 68; i < 78 && i < os2.size(); ++i) os2[i] = 0;  // typo and win metrics
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.familia);
        const QString familia = QString::fromLatin1(c.familia);
        const QByteArray arquivo = FaceDefeituosa(familia, c.defeito);
        // What the writer embeds of the face, if anything, is usable.
        const QRawFont crua(arquivo, 12);
        ASSERT_TRUE(crua.isValid());
        if (const auto face = pdf::FaceDe(crua)) {
            pdf::FonteDoDocumento d(face);
            EXPECT_GE(d.largura(d.usar(0)), 0);
            EXPECT_FALSE(d.arquivo().isEmpty());
        }
        const int id = QFontDatabase::addApplicationFontFromData(arquivo);
        ASSERT_GE(id, 0);
        ASSERT_TRUE(QFontDatabase::applicationFontFamilies(id).contains(familia));
        // Lines of no height would all fall on the first.
        EXPECT_GT(AlturaLinha(Fonte{familia, 8, false, false}), 2.0);
        for (const QString& texto : {QStringLiteral("MARIA DA SILVA"), QStringLiteral("MARIA \u0B85 \u0710"),
                                     QStringLiteral("linha 1\nlinha 2\nlinha 3")}) {
            Relatorio r;
            r.pagina = Pagina::A4();
            Banda b;
            b.altura = 30;
            b.texto({0, 0, 190, 10}, texto, Fonte{familia, 8, false, false});
            b.texto({0, 10, 190, 10}, texto, Fonte{familia, 8, true, false}, Qt::AlignLeft, Ajuste::Encolher);
            b.texto({0, 20, 190, 10}, texto, Fonte{familia, 8, false, false}, Qt::AlignLeft, Ajuste::Cortar);
            r.sumario.push_back(b);
            const QString arq = PastaPdf() + "/defeituosa.pdf";
            GravarPDF(r.compor(), arq);
            EXPECT_EQ(pdv::test::PaginasDoPdf(arq), 1) << texto.toStdString();
            EXPECT_EQ(QueixasDoPoppler(arq), QString()) << texto.toStdString();
            EXPECT_FALSE(RenderizarPagina(r.compor(), 0, 50).isNull());
        }
        QFontDatabase::removeApplicationFont(id);
    }
}

TEST(PdfDoRelatorio, TextoSaiComoFoiEscritoEFacesSaoSubconjuntos)
{
    const QByteArray pdf = PDF(Amostra());
    const QString arq = PastaPdf() + "/texto.pdf";
    QFile f(arq);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pdf);
    f.close();
    for (const QStringList& modo : {QStringList{}, QStringList{QStringLiteral("-layout")}}) {
        const QString t = Executar(QStringLiteral("pdftotext"), QStringList(modo) << QStringLiteral("-enc") << QStringLiteral("UTF-8")
                                                                                  << arq << QStringLiteral("-"));
        for (const char* esperado : {"Emissor fiscal PDV — Identificação", "PRODUTO DE TESTE NÚMERO 1", "TEXTO VERMELHO"})
            EXPECT_TRUE(t.contains(QString::fromUtf8(esperado))) << esperado << " in " << t.toStdString();
    }
    const QStringList fontes = Executar(QStringLiteral("pdffonts"), {arq}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    ASSERT_EQ(fontes.size(), 3) << fontes.join('\n').toStdString();  // Sans, Sans Bold, Mono Bold
    static const QRegularExpression linha(QStringLiteral("^[A-Z]{6}\\+DejaVu\\S+\\s+CID TrueType\\s+Identity-H\\s+yes yes yes"));
    for (const QString& l : fontes) EXPECT_TRUE(linha.match(l).hasMatch()) << l.toStdString();
    // A subset, not the face: DejaVu Sans alone is over 700 kB.
    static const QRegularExpression tamanho(QStringLiteral("/Length1 (\\d+)"));
    int n = 0;
    for (auto it = tamanho.globalMatch(QString::fromLatin1(pdf)); it.hasNext(); ++n)
        EXPECT_LT(it.next().captured(1).toInt(), 40000);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(Executar(QStringLiteral("pdfinfo"), {arq}).contains(QStringLiteral("Amostra ção")), true);
}

TEST(PdfDoRelatorio, FacesGuardadasNaoMudamOsDocumentosSeguintes)
{
    const Documento a = Amostra();
    Relatorio outro;
    outro.pagina = Pagina::Bobina(80);
    Banda b;
    b.altura = 20;
    b.texto({0, 0, 70, 20}, QStringLiteral("Outro documento, outras letras: ÀÉÎÕÜ qxz 0123456789 {}"), Mono(8));
    b.texto({0, 10, 70, 10}, QStringLiteral("Itálico"), Fonte{QStringLiteral("DejaVu Sans"), 8, false, true});
    outro.sumario.push_back(b);
    const QByteArray primeiro = SemData(PDF(a));
    const int faces = pdf::FacesPreparadas();
    const QByteArray doOutro = SemData(PDF(outro.compor()));
    EXPECT_NE(doOutro, primeiro);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(SemData(PDF(a)), primeiro) << "round " << i;
    EXPECT_GE(pdf::FacesPreparadas(), faces);
    const int depois = pdf::FacesPreparadas();
    for (int i = 0; i < 3; ++i) PDF(a);
    EXPECT_EQ(pdf::FacesPreparadas(), depois) << "the same faces are prepared once";

    // Several threads writing at once get the same bytes.
    std::vector<QByteArray> saidas(4 * 5);
    std::vector<std::thread> th;
    for (int t = 0; t < 4; ++t)
        th.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) saidas[size_t(t * 5 + i)] = SemData(PDF(a));
        });
    for (auto& x : th) x.join();
    for (const QByteArray& s : saidas) EXPECT_EQ(s, primeiro);
}
