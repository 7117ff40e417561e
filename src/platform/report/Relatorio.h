#pragma once
// The page report layer: every page printout and PDF of the program (DANFE,
// till summary, order and history reports, receipts, labels...) is described
// here in millimetres and drawn with Qt's painter on a PDF, a printer or a
// picture. Roll printouts for ESC/POS printers do not come here.
//
// A report is made of bands, as in the report designers the shops know:
//   cabecalhoPagina     page header (optionally another one on page 1)
//   cabecalhoColunas    repeated under the page header while details flow
//   detalhe             one band per row, with optional group header/footer
//   sumario             after the last row (starts a new page when needed)
//   rodapePagina        at the foot of every page (A4) or after the content (roll)
// Each band is a height and its items: text, line, box, image, Code 128 and
// QR code, positioned relative to the band's top-left corner inside the
// margins. A roll page ("bobina") has a fixed width and grows with its
// content: it is always one page.
//
// compor() lays the bands out into a Documento (pages of absolute items)
// without touching any device: a failure while composing leaves nothing
// behind. The outputs then draw that document:
//   GravarPDF      PDF file (the glyphs it draws embedded), written through a temporary
//                  file that replaces the target only when complete
//   PDF            the same into memory or a stream
//   Imprimir       the system spooler, to a named printer or the default one
//   Visualizar     a preview window (through the modal layer) with a print button
//   RenderizarPagina  a page as a picture (tests, thumbnails)
//
// Text is always plain text: a value "<b>x</b>" prints those characters.
// Dates and numbers are formatted by the caller with fixed Brazilian formats.

#include <QColor>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <stdexcept>
#include <variant>
#include <vector>

class QIODevice;
class QPrinter;

namespace pdv::report {

class ErroRelatorio : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A font by family and size in points. "Lucida Console" and the other
// Windows monospace names fall back to DejaVu Sans Mono; any other family
// that is missing falls back to DejaVu Sans.
struct Fonte {
    QString familia = QStringLiteral("DejaVu Sans");
    double pontos = 8;
    bool negrito = false;
    bool italico = false;
};
Fonte Sans(double pontos, bool negrito = false);
Fonte Mono(double pontos, bool negrito = false);

enum class Ajuste {
    Quebrar,   // wrapped at word boundaries; lines beyond the box are dropped
    Cortar,    // one line per paragraph, clipped at the box
    Encolher,  // one line, the font reduced until it fits the width
};

struct Texto {
    QRectF r;  // mm, relative to the band
    QString texto;
    Fonte fonte;
    Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignTop;
    Ajuste ajuste = Ajuste::Quebrar;
    QColor cor = Qt::black;
    // "[PAGINA]" and "[PAGINAS]" in this item are replaced by the page number
    // and the page count. Only layouts set this, never for document values.
    bool numeracao = false;
};
struct Linha {
    QPointF de, ate;
    double espessura = 0.2;  // mm
};
struct Caixa {
    QRectF r;
    double espessura = 0.2;  // 0: no border
    QColor fundo = Qt::transparent;
};
struct Imagem {
    QRectF r;
    QImage imagem;
    bool proporcional = true;  // kept in proportion, centred in the box
};
// Code 128: an even run of digits in code set C, anything else in set B.
struct Code128 {
    QRectF r;
    QString dados;
};
// A linear symbol given as module widths (bar, space, bar...), as the
// Modulos* functions below give them: EAN-13, Code 39...
struct Barras {
    QRectF r;
    std::vector<int> modulos;
};
struct CodigoQR {
    QRectF r;  // drawn as the largest square centred in the box
    QString dados;
};
using Item = std::variant<Texto, Linha, Caixa, Imagem, Code128, CodigoQR, Barras>;

struct Banda {
    double altura = 0;  // mm
    std::vector<Item> itens;

    Banda& add(Item i)
    {
        itens.push_back(std::move(i));
        return *this;
    }
    // Shorthands for the usual items.
    Banda& texto(QRectF r, const QString& t, const Fonte& f, Qt::Alignment a = Qt::AlignLeft | Qt::AlignTop,
                 Ajuste aj = Ajuste::Quebrar);
    Banda& caixa(QRectF r, double espessura = 0.2);
    Banda& linha(QPointF de, QPointF ate, double espessura = 0.2);
};

// Height in mm of a text wrapped at `largura` mm (0 for an empty text), and
// the width of one line.
double AlturaTexto(const QString& texto, const Fonte& f, double largura);
double LarguraTexto(const QString& texto, const Fonte& f);
double AlturaLinha(const Fonte& f);

struct Pagina {
    QSizeF tamanho{210, 297};  // mm; a roll's height is computed
    QMarginsF margens{5, 5, 5, 5};
    bool bobina = false;
    static Pagina A4(QMarginsF margens = {5, 5, 5, 5});
    static Pagina Bobina(double largura, QMarginsF margens = {2, 2, 2, 2});
    double larguraUtil() const { return tamanho.width() - margens.left() - margens.right(); }
};

// Named row sets and variables, under the names the templates read them by
// ("frxDBRecibo", "PARAMETRO"...).
struct Dados {
    QMap<QString, QList<QVariantMap>> conjuntos;
    QVariantMap variaveis;
    const QList<QVariantMap>& conjunto(const QString& nome) const;
    QVariant variavel(const QString& nome) const { return variaveis.value(nome); }
};

struct Detalhe {
    int linhas = 0;
    std::function<Banda(int linha)> banda;
    // Groups: rows with the same key (consecutive) share a header and footer.
    std::function<QString(int linha)> chaveGrupo;
    std::function<Banda(int linha)> cabecalhoGrupo, rodapeGrupo;  // the group's first / last row
};

struct PaginaComposta {
    QSizeF tamanho;
    std::vector<Item> itens;  // absolute positions in mm
};
struct Documento {
    QString titulo;
    std::vector<PaginaComposta> paginas;
    int quantidadePaginas() const { return static_cast<int>(paginas.size()); }
};

class Relatorio {
public:
    QString titulo;
    Pagina pagina;
    std::function<Banda(int pagina)> cabecalhoPagina;      // pagina: 1, 2...
    std::function<Banda(int pagina)> cabecalhoColunas;
    std::vector<Detalhe> detalhes;                           // one after the other
    std::vector<Banda> sumario;
    std::function<Banda(int pagina)> rodapePagina;

    // Lays the bands out into pages. Throws ErroRelatorio when a band is
    // taller than a page.
    Documento compor() const;
};

// ---- outputs ----------------------------------------------------------------

struct Impressao {
    QString impressora;  // empty: the default printer of the system
    int copias = 1;
    QString nomeTrabalho;  // the spooler's job name
    // Called before anything is sent: a screen can pick a tray; tests turn
    // the printer into a PDF file so no real queue is touched.
    std::function<void(QPrinter&)> configurar;
};

// Writes the PDF to `arquivo` (mode 0600: documents carry customers' data).
void GravarPDF(const Documento& d, const QString& arquivo);
void GravarPDF(const Documento& d, QIODevice& saida);
QByteArray PDF(const Documento& d);
// Spools the finished document. A printer name the system does not know is
// an error ("Impressora "X" não encontrada."): nothing goes to another one.
void Imprimir(const Documento& d, const Impressao& i);
// The preview window (objectName "frmVisualizarRelatorio", button
// "btnImprimir"), run through the modal layer; printing from it uses `i`.
// True when the operator printed.
bool Visualizar(const Documento& d, const Impressao& i);
QImage RenderizarPagina(const Documento& d, int pagina, int dpi = 150);

// The bars of a Code 128 symbol as module widths (bar, space, bar...), start
// and check symbols and stop included.
std::vector<int> ModulosCode128(const QString& dados);
// EAN-13 (GS1): 13 digits whose last is the check digit, or 12 digits (the
// check digit is added). Quiet zones are not included. Throws ErroRelatorio
// for any other text or a wrong check digit.
std::vector<int> ModulosEAN13(const QString& dados);
bool EAN13Valido(const QString& dados);
// Code 39 with start and stop "*", narrow 1 and wide 3, one narrow space
// between characters; letters are upper-cased. Throws ErroRelatorio for a
// character the symbology lacks (it has 0-9 A-Z - . space $ / + %).
std::vector<int> ModulosCode39(const QString& dados);
bool Code39Valido(const QString& dados);

// ---- templates ----------------------------------------------------------------
// The program's report templates are layouts written in code, registered
// under the template's file name ("RelQrCodePix.fr3"); a path is looked up by
// its file name.
using Modelo = std::function<Relatorio(const Dados&)>;
void RegistrarModelo(const QString& arquivo, Modelo modelo);
bool ExisteModelo(const QString& arquivo);
// Throws ErroRelatorio "Relatório não encontrado: <arquivo>" for a name with
// no layout.
Relatorio CarregarModelo(const QString& arquivo, const Dados& dados);

}  // namespace pdv::report
