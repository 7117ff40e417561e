/*
 * Turns label rows into printable output by three routes: an EPL2 byte stream for a thermal
 * printer, reports with fixed sizes, and reports built by models registered under file names.
 * Folhas and ModeloFolha both place their labels through Etiqueta, which draws the parts named in
 * a bit mask. For the models, DadosEtiquetas packs the rows into a data set and DaLinha unpacks
 * them again, so the two must agree on column names. RegistrarModelosEtiqueta has to run before a
 * model is loaded by name.
 */
#include "backoffice/uEtiquetas.h"

#include "platform/device/KitDevice.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/kit/KitStr.h"

#include <QMap>
#include <mutex>

namespace pdv::backoffice {

using namespace pdv::report;


namespace {

// EPL2 string data: a double quote or a backslash inside the value is
// preceded by a backslash.
std::string Aspas(const QString& v)
{
    // Converted before escaping, so the loop works on single-byte characters and the inserted
    // backslashes are plain bytes of the final text. The value 7" becomes "7\"" with its outer
    // quotes.
    const std::string cp = Utf8ToWindows1252(v.toStdString());
    std::string r;
    r.reserve(cp.size() + 2);
    r += '"';
    for (char c : cp) {
        if (c == '"' || c == '\\') r += '\\';
        r += c;
    }
    r += '"';
    return r;
}

// Appends one label's commands. x is the left edge in dots, as text pasted straight into each
// command; the vertical positions are fixed, so both labels of a page line up and differ only in
// x.
void Lado(std::string& s, const EtiquetaLayout& e, const std::string& nomeLoja, const char* x)
{
    const std::string X(x);
    const auto linha = [&s](const std::string& comando, const std::string& valor) {
        s += comando;
        s += valor;
        s += "\r\n";
    };
    linha("A" + X + ",00,0,1,1,2,N,", Aspas(QString::fromStdString(nomeLoja) + QStringLiteral("       No.") + e.Tamanho));
    // The bars carry the numeric CODIGO here, whereas the page layouts draw CODBARRA. They start
    // at dot 22 and are 45 high, ending at 67, which leaves room for the readable digits before
    // the description at 98.
    linha("B" + X + ",22,0,1,2,4,45,B,", Aspas(QString::number(e.CODIGO)));
    linha("A" + X + ",98,0,1,1,1,N,", Aspas(e.DESCRICAO.trimmed()));
    linha("A" + X + ",116,0,1,1,1,N,", Aspas(QStringLiteral("Ref: ") + e.REFERENCIA.trimmed()));
    linha("A" + X + ",134,0,1,1,1,N,", Aspas(QStringLiteral("Cor: ") + e.Cor.trimmed()));
    // Without a valid date the text stays empty and the line still prints its "DT: " prefix and
    // antatu.
    const QString data = e.dt_ult_com.isValid() ? e.dt_ult_com.toString(QStringLiteral("dd/MM/yyyy")) : QString();
    linha("A" + X + ",152,0,1,1,1,N,", Aspas(QStringLiteral("DT: ") + data + QStringLiteral(" - ") + e.antatu.trimmed()));
    // The price gets a row of its own under the date (font 2 at double
    // height, 32 dots), inside the 240-dot label.
    linha("A" + X + ",170,0,2,1,2,N,", Aspas(QStringLiteral("R$ ") + pdv::MoedaSimples(e.PR_VENDA)));
}

}  // namespace

// Takes the rows two at a time, one page per pair. Three rows give two pages: rows 0 and 1 side by
// side, then row 2 alone on the left. No rows give an empty stream.
QByteArray GerarEPL2(const std::vector<EtiquetaLayout>& linhas, const QString& fantasia)
{
    const std::string loja = fantasia.trimmed().toStdString();
    std::string s;
    // A size estimate that saves reallocations; the string still grows if the labels need more.
    s.reserve(linhas.size() * 200);
    for (size_t i = 0; i < linhas.size(); i += 2) {
        // "N" clears the printer's image buffer, so it must come before the drawing commands;
        // otherwise the previous page's content would stay under the new one.
        s += "N\r\n";
        s += kSetupEPL2;
        s += "\r\nR0,0\r\n";
        Lado(s, linhas[i], loja, "125");
        // With an odd number of rows the last page has no right label, and this test keeps the
        // index inside the vector.
        if (i + 1 < linhas.size()) Lado(s, linhas[i + 1], loja, "442");
        s += "P1\r\n";
    }
    return QByteArray::fromStdString(s);
}

void EnviarEPL2(const QByteArray& fluxo, const QString& porta)
{
    std::string nome = porta.trimmed().toStdString();
    // The emptiness test must come first, because back() on an empty string is undefined. One
    // trailing colon is removed.
    if (!nome.empty() && nome.back() == ':') nome.pop_back();  // "com1:", "Lpt1:"
    TKitDevice d;
    d.SetPorta(nome);
    // The accepted kinds are listed one by one, so a kind added to the device layer later is
    // refused until it gets a case here. The check sits between SetPorta and Ativar so that a
    // refused port is not activated.
    switch (d.Tipo()) {
    case TKitDeviceTipo::dtSerial:
    case TKitDeviceTipo::dtParallel:
    case TKitDeviceTipo::dtUSB:
    case TKitDeviceTipo::dtRawPrinter: break;
    default:
        throw EKitDeviceException(
            QStringLiteral("Porta inválida para a impressora de etiquetas: %1").arg(porta).toStdString());
    }
    d.Ativar();
    d.EnviaString(fluxo.toStdString());
    d.Desativar();
}

// Trimming comes first, so padding does not count towards the length that picks the symbology.
// "7891234567895" has a correct check digit and becomes EAN-13; ending in 4 it would go to Code
// 128. A 12-digit code is tried as Code 39. The module builders run only after their own validity
// test.
Item CodigoBarrasEtiqueta(const QRectF& r, const QString& codbarra)
{
    const QString c = codbarra.trimmed();
    if (c.size() > 12 && EAN13Valido(c)) return Barras{r, ModulosEAN13(c)};
    if (c.size() <= 12 && Code39Valido(c)) return Barras{r, ModulosCode39(c)};
    return Code128{r, c};
}

// ---- fixed layouts ----------------------------------------------------------

namespace {

// Bit flags: each value is a separate power of two, so parts combine with | and are tested with &.
// The mask says what appears, not where; Etiqueta fixes the order.
enum Conteudo { Barra = 1, Preco = 2, Descricao = 4, Unidade = 8, Referencia = 16, Loja = 32, DataCompra = 64, Cor = 128,
                Lote = 256, Validade = 512 };

// One label of w x h mm at (x, 0) of a band.
void Etiqueta(Banda& b, double x, double w, double h, const EtiquetaLayout& e, int conteudo, const QString& fantasia)
{
    const Fonte f = Sans(6), fp = Sans(9, true), fd = Sans(6.5, true);
    // Running top edge in mm. Each block present moves it down by its own height, so an absent
    // block leaves no gap. With description, bars and price it goes 0.5, 6.5, 17.5, 22.
    double y = 0.5;
    if (conteudo & Descricao) {
        b.texto({x, y, w, 5.5}, e.DESCRICAO.trimmed(), fd, Qt::AlignLeft | Qt::AlignTop, Ajuste::Quebrar);
        y += 6;
    }
    if (conteudo & Barra) {
        // The bars are inset 1 mm on each side. Their 8 mm plus 2.6 mm of text fill 10.6 of the 11
        // mm step, which keeps the next block clear of the digits.
        b.add(CodigoBarrasEtiqueta({x + 1, y, w - 2, 8}, e.CODBARRA));
        b.texto({x, y + 8, w, 2.6}, e.CODBARRA.trimmed(), Sans(5.5), Qt::AlignHCenter, Ajuste::Encolher);
        y += 11;
    }
    if (conteudo & Preco) {
        b.texto({x, y, w, 4.5}, QStringLiteral("R$ ") + pdv::MoedaSimples(e.PR_VENDA), fp, Qt::AlignRight | Qt::AlignVCenter,
                Ajuste::Encolher);
        y += 4.5;
    }
    QStringList linhas;
    if (conteudo & Unidade) linhas << QStringLiteral("Un: ") + e.UNIDADE.trimmed();
    if (conteudo & Referencia) linhas << QStringLiteral("Ref: ") + e.REFERENCIA.trimmed();
    // The lot text is taken from Tamanho; EtiquetaLayout has no separate lot field.
    if (conteudo & Lote) linhas << QStringLiteral("Lote: ") + e.Tamanho.trimmed();
    if (conteudo & Validade) linhas << QStringLiteral("Val: ") + e.Validade.trimmed();
    if (conteudo & DataCompra)
        linhas << (e.dt_ult_com.isValid() ? e.dt_ult_com.toString(QStringLiteral("dd/MM/yy")) : QString()) +
                      QStringLiteral(" Ant/Atu: ") + e.antatu.trimmed();
    if (conteudo & Cor) linhas << QStringLiteral("Cor: ") + e.Cor.trimmed();
    if (conteudo & Loja) linhas << fantasia.trimmed();
    const double lh = 2.4;
    for (const QString& l : linhas) {
        // Small lines that would pass the bottom edge are dropped, the last ones in the list
        // first. On a 30 mm label starting at 22, three lines end at 29.2 and a fourth would need
        // 31.6.
        if (y + lh > h) break;
        b.texto({x, y, w, lh}, l, f, Qt::AlignLeft | Qt::AlignTop, Ajuste::Cortar);
        y += lh;
    }
}

// Builds a report whose bands are as tall as the page, with no top or bottom margin, so each band
// is one page of `across` labels. The side margins take 1 mm each: on a 103 mm page the remaining
// 101 holds two labels of 49.5 and a gap of 2. A new size should keep that sum.
Relatorio Folhas(const std::vector<EtiquetaLayout>& linhas, QSizeF pagina, int across, double largura, double espaco,
                 int conteudo, const QString& fantasia, const QString& titulo)
{
    Relatorio r;
    r.titulo = titulo;
    r.pagina.tamanho = pagina;
    r.pagina.margens = QMarginsF(1, 0, 1, 0);
    // Division rounded up: five labels two across give (5 + 2 - 1) / 2 = 3 pages. No labels give
    // 0.
    const int paginas = static_cast<int>((linhas.size() + across - 1) / across);
    const double h = pagina.height();
    Detalhe d;
    d.linhas = paginas;
    // Captured by value because the report keeps this function and calls it after Folhas has
    // returned; a reference to linhas could dangle by then.
    d.banda = [=](int n) {
        Banda b;
        b.altura = h;
        for (int c = 0; c < across; ++c) {
            // Labels run left to right, then page by page: with two across, page 2 (counted from
            // 0) holds rows 4 and 5.
            const size_t i = static_cast<size_t>(n) * across + c;
            if (i >= linhas.size()) break;
            Etiqueta(b, c * (largura + espaco), largura, h, linhas[i], conteudo, fantasia);
        }
        return b;
    };
    r.detalhes.push_back(std::move(d));
    return r;
}

}  // namespace

// The size text is compared exactly. With two columns an unknown text gives nullopt, while with
// one column any text other than "25x40 Gondola" falls through to the single wide label at the
// end.
std::optional<Relatorio> LayoutEtiquetas(const std::vector<EtiquetaLayout>& linhas, const QString& tamanho, int colunas,
                                         const QString& fantasia)
{
    const QString t = QStringLiteral("Etiquetas");
    if (colunas == 2) {
        if (tamanho == QStringLiteral("25x45"))
            return Folhas(linhas, {103, 30}, 2, 49.5, 2,
                          Barra | Preco | Descricao | Unidade | Referencia | Loja | DataCompra | Cor, fantasia, t);
        if (tamanho == QStringLiteral("25x40"))
            return Folhas(linhas, {90, 30}, 2, 43, 2, Barra | Preco | Descricao | Unidade | Loja | Referencia | DataCompra,
                          fantasia, t);
        if (tamanho == QStringLiteral("25x45 Lote"))
            return Folhas(linhas, {103, 30}, 2, 49.5, 2, Barra | Preco | Descricao | Lote | Loja | Validade, fantasia, t);
        return std::nullopt;
    }
    if (colunas != 1) return std::nullopt;
    if (tamanho == QStringLiteral("25x40 Gondola"))
        return Folhas(linhas, {45, 30}, 1, 43, 0, Descricao | Preco | Barra | Loja, fantasia, t);
    return Folhas(linhas, {103, 30}, 1, 101, 0, Descricao | Preco | Barra | Loja | Referencia | Unidade, fantasia, t);
}

// ---- label models -----------------------------------------------------------

const QStringList& ModelosEtiqueta()
{
    // The order matters beyond display: the template form stores the selected index, so inserting
    // an entry in the middle shifts saved choices. The texts are also the keys of the table in
    // RegistrarModelosEtiqueta, so a renamed entry must change in both places.
    static const QStringList m{
        QStringLiteral("Etiqueta 21"),          QStringLiteral("Etiqueta 33"),
        QStringLiteral("Etiqueta 65"),          QStringLiteral("Etiqueta Argox 20x40"),
        QStringLiteral("Etiqueta Argox 22x33"), QStringLiteral("Etiqueta Argox 30x50"),
        QStringLiteral("Etiqueta Argox 70x50"), QStringLiteral("Etiqueta Argox 105x12"),
        QStringLiteral("Etiqueta Argox 115x35"), QStringLiteral("Etiqueta Vertica l74x42"),
        QStringLiteral("Etiqueta Zebra 105x60"), QStringLiteral("etiqueta_gondula"),
        QStringLiteral("etiqueta 30"),          QStringLiteral("etiqueta 60"),
        QStringLiteral("etiqueta 80")};
    return m;
}

QString ArquivoModelo(const QString& modelo, bool visualizar)
{
    QString n = modelo;
    // Removing the spaces turns "Etiqueta Vertica l74x42" into "EtiquetaVertical74x42".
    // Registration and loading both go through this function, so the names stay equal.
    n.remove(QLatin1Char(' '));
    return n + (visualizar ? QStringLiteral("P.fr3") : QStringLiteral(".fr3"));
}

Dados DadosEtiquetas(const std::vector<EtiquetaLayout>& linhas, const QString& fantasia)
{
    Dados d;
    // The subscript creates the set when absent, so an empty queue still yields a "frxDBProduto"
    // with no rows. Prices are stored as text and parsed back by DaLinha, without passing through
    // floating point.
    QList<QVariantMap>& rows = d.conjuntos[QStringLiteral("frxDBProduto")];
    rows.reserve(static_cast<qsizetype>(linhas.size()));
    for (const EtiquetaLayout& e : linhas)
        rows.push_back({{QStringLiteral("CODIGO"), e.CODIGO},
                        {QStringLiteral("CODBARRA"), e.CODBARRA},
                        {QStringLiteral("PR_VENDA"), QString::fromStdString(e.PR_VENDA.toString())},
                        {QStringLiteral("DESCRICAO"), e.DESCRICAO},
                        {QStringLiteral("PRECO_ATACADO"), QString::fromStdString(e.PRECO_ATACADO.toString())},
                        {QStringLiteral("REFERENCIA"), e.REFERENCIA},
                        {QStringLiteral("APLICACAO"), e.APLICACAO},
                        {QStringLiteral("DESC_GRUPO"), e.DESC_GRUPO},
                        {QStringLiteral("DESC_MARCA"), e.DESC_MARCA},
                        {QStringLiteral("UNIDADE"), e.UNIDADE},
                        {QStringLiteral("COLECAO"), e.COLECAO}});
    d.variaveis[QStringLiteral("FANTASIA")] = fantasia;
    return d;
}

namespace {

// Reads back the columns the model labels draw. A missing column becomes 0 or empty text, and a
// price that does not parse becomes the default Currency. Fields not copied, such as Cor or
// Validade, keep their defaults, so a model that wants them needs them added here and in
// DadosEtiquetas.
EtiquetaLayout DaLinha(const QVariantMap& m)
{
    EtiquetaLayout e;
    e.CODIGO = m.value(QStringLiteral("CODIGO")).toInt();
    e.CODBARRA = m.value(QStringLiteral("CODBARRA")).toString();
    e.PR_VENDA = Currency::parse(m.value(QStringLiteral("PR_VENDA")).toString().toStdString()).value_or(Currency());
    e.DESCRICAO = m.value(QStringLiteral("DESCRICAO")).toString();
    e.REFERENCIA = m.value(QStringLiteral("REFERENCIA")).toString();
    e.UNIDADE = m.value(QStringLiteral("UNIDADE")).toString();
    e.COLECAO = m.value(QStringLiteral("COLECAO")).toString();
    e.DESC_MARCA = m.value(QStringLiteral("DESC_MARCA")).toString();
    return e;
}

// A model's sheet: labels across x down, on a page (mm), each w x h.
struct Folha {
    QSizeF pagina;
    int across, down;
    QMarginsF margens;
};

// Builds the report of one model from the data set. Unlike Folhas, a band here is one row of
// labels and a page can hold several, so `down` serves only to work out the row height.
Relatorio ModeloFolha(const Dados& dados, const Folha& f, bool gondola)
{
    std::vector<EtiquetaLayout> linhas;
    for (const QVariantMap& m : dados.conjunto(QStringLiteral("frxDBProduto"))) linhas.push_back(DaLinha(m));
    const QString fantasia = dados.variavel(QStringLiteral("FANTASIA")).toString();
    Relatorio r;
    r.titulo = QStringLiteral("Etiquetas");
    r.pagina.tamanho = f.pagina;
    r.pagina.margens = f.margens;
    const double w = r.pagina.larguraUtil() / f.across;
    // For "Etiqueta 33" this is (297 - 10 - 10) / 11, about 25.2 mm a row.
    const double h = (f.pagina.height() - f.margens.top() - f.margens.bottom()) / f.down;
    const int conteudo = gondola ? (Descricao | Preco | Barra | Loja) : (Descricao | Barra | Preco | Referencia | Unidade);
    Detalhe d;
    d.linhas = static_cast<int>((linhas.size() + f.across - 1) / f.across);
    d.banda = [=](int n) {
        Banda b;
        b.altura = h;
        for (int c = 0; c < f.across; ++c) {
            const size_t i = static_cast<size_t>(n) * f.across + c;
            if (i >= linhas.size()) break;
            // Half a millimetre is left free on each side of the cell, so neighbouring labels stay
            // 1 mm apart.
            Etiqueta(b, c * w + 0.5, w - 1, h, linhas[i], conteudo, fantasia);
        }
        return b;
    };
    r.detalhes.push_back(std::move(d));
    return r;
}

}  // namespace

void RegistrarModelosEtiqueta()
{
    static std::once_flag feito;
    // Runs the registration once per process, even if several forms or threads ask for it; should
    // it throw, the next call tries again.
    std::call_once(feito, [] {
        const QSizeF a4(210, 297);
        // QMarginsF takes left, top, right, bottom: sheets lose 5 mm at the sides and 10 mm at top
        // and bottom, rolls 1 mm all round.
        const QMarginsF folha(5, 10, 5, 10), rolo(1, 1, 1, 1);
        // Sheets by their count of labels; thermal rolls by their size in mm
        // (one label a page, the wider side across, "Vertical" upright).
        const QMap<QString, Folha> modelos{
            {QStringLiteral("Etiqueta 21"), {a4, 3, 7, folha}},
            {QStringLiteral("Etiqueta 33"), {a4, 3, 11, folha}},
            {QStringLiteral("Etiqueta 65"), {a4, 5, 13, folha}},
            {QStringLiteral("Etiqueta Argox 20x40"), {{40, 20}, 1, 1, rolo}},
            {QStringLiteral("Etiqueta Argox 22x33"), {{33, 22}, 1, 1, rolo}},
            {QStringLiteral("Etiqueta Argox 30x50"), {{50, 30}, 1, 1, rolo}},
            {QStringLiteral("Etiqueta Argox 70x50"), {{70, 50}, 1, 1, rolo}},
            {QStringLiteral("Etiqueta Argox 105x12"), {{105, 12}, 1, 1, rolo}},
            {QStringLiteral("Etiqueta Argox 115x35"), {{115, 35}, 1, 1, rolo}},
            {QStringLiteral("Etiqueta Vertica l74x42"), {{42, 74}, 1, 1, rolo}},
            {QStringLiteral("Etiqueta Zebra 105x60"), {{105, 60}, 1, 1, rolo}},
            {QStringLiteral("etiqueta_gondula"), {a4, 2, 8, folha}},
            {QStringLiteral("etiqueta 30"), {a4, 3, 10, folha}},
            {QStringLiteral("etiqueta 60"), {a4, 4, 15, folha}},
            {QStringLiteral("etiqueta 80"), {a4, 4, 20, folha}},
        };
        for (auto it = modelos.begin(); it != modelos.end(); ++it) {
            const Folha f = it.value();
            const bool gondola = it.key() == QStringLiteral("etiqueta_gondula");
            // Captures copies, because f and gondola end with each pass of the loop while the
            // registered model lives on.
            const Modelo m = [f, gondola](const Dados& d) { return ModeloFolha(d, f, gondola); };
            RegistrarModelo(ArquivoModelo(it.key()), m);
            // The preview name gets the same layout, so choosing a preview does not change the
            // label drawn.
            RegistrarModelo(ArquivoModelo(it.key(), true), m);
        }
    });
}

}  // namespace pdv::backoffice
