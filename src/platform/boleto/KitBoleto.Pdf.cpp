// Page drawing of the slips: one routine paints a page on any QPainter
// device (QPdfWriter, QPrinter or a QImage), so what is checked on an
// image is what goes to the PDF and to the printer.
//
// Coordinates are tenths of a millimetre on an A4 page (2100 x 2970).
// The bar code follows FEBRABAN's rules for Interleaved 2 of 5 on
// slips: narrow element 0.254 mm, wide = 3 x narrow, 13 mm high, at least
// 6.35 mm of quiet zone on both sides, total length about 103 mm.
#include "platform/boleto/KitBoleto.h"
#include "platform/boleto/KitBoletoInterno.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/net/DAZaRevo.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QPrinter>
#include <QSaveFile>

#include "platform/host/PrivateFiles.h"

namespace pdv::boleto {

// Turns the digits into element widths that alternate bar, space, bar, beginning and ending with a
// bar. Digits are taken in pairs, the first giving the five bars and the second the five spaces
// between them: "01" gives 1,3,1,1,3,1,3,1,1,3. A digit has two wide and three narrow elements, so
// a pair is 18 modules. A 44-digit code is 4 + 22 x 18 + 5 = 405 modules, which at 0.254 mm is
// 102.87 mm.
std::vector<int> ModulosI25(const QString& digitos) {
    // Element widths of each digit, N = narrow (1), W = wide (3).
    static const char* kPadroes[10] = {"NNWWN", "WNNNW", "NWNNW", "WWNNN", "NNWNW",
                                       "WNWNN", "NWWNN", "NNNWW", "WNNWN", "NWNWN"};
    // With an odd count the last digit would have no partner to supply its spaces, and the loop
    // would read past the end. An empty string passes and gives start and stop alone.
    if (digitos.size() % 2 != 0)
        throw BoletoError("Código Interleaved 2 de 5 exige quantidade par de dígitos.");
    std::vector<int> m{1, 1, 1, 1};  // start: bar, space, bar, space (narrow)
    for (int i = 0; i < digitos.size(); i += 2) {
        const int a = digitos[i].digitValue();
        const int b = digitos[i + 1].digitValue();
        // digitValue() is -1 for a non-digit but 0 to 9 for the digits of other scripts too, hence
        // the separate ASCII test. Without the range test the value would index outside kPadroes.
        if (a < 0 || a > 9 || b < 0 || b > 9 || digitos[i].unicode() > 127 || digitos[i + 1].unicode() > 127)
            throw BoletoError("Código Interleaved 2 de 5 aceita apenas dígitos.");
        for (int k = 0; k < 5; ++k) {
            m.push_back(kPadroes[a][k] == 'W' ? 3 : 1);  // bar: first digit of the pair
            m.push_back(kPadroes[b][k] == 'W' ? 3 : 1);  // space: second digit
        }
    }
    m.insert(m.end(), {3, 1, 1});  // stop: wide bar, narrow space, narrow bar
    return m;
}

namespace {

constexpr double kLarguraPagina = 2100;
constexpr double kAlturaPagina = 2970;
constexpr double kMargem = 100;
constexpr double kModuloEstreito = 2.54;  // 0.254 mm
constexpr double kAlturaBarras = 130;     // 13 mm
// CodigoBarras leaves no blank zone itself; Ficha shifts the code right by this much. On the right
// the zone comes from unused width: in the compact slip, 1480 - 70 - 1028.7 leaves about 381 units
// for a 44-digit code.
constexpr double kZonaQuieta = 70;        // 7 mm

// The height is in page units, because the painter is already scaled when text is drawn. A pixel
// size follows that scale, while a point size would also depend on the device's resolution. Qt
// refuses a pixel size of zero or less, so the minimum is 1.
QFont Fonte(double altura, bool negrito = false, bool mono = false) {
    QFont f(mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
    f.setPixelSize(qMax(1, qRound(altura)));
    f.setBold(negrito);
    f.setStyleHint(mono ? QFont::Monospace : QFont::SansSerif);
    return f;
}

// An invalid date gives an empty string, so its box is printed blank.
QString Data(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

// The hyphen appears only when there is a check digit: "1234" and "5" give "1234-5", "1234" and a
// blank give "1234".
QString ComDigito(const QString& n, const QString& d) {
    return d.trimmed().isEmpty() ? n.trimmed() : n.trimmed() + u'-' + d.trimmed();
}

// Caixa, Santander and Sicoob identify the payee by CodigoCedente, the same field that goes into
// their bar code, so it is printed here. The other banks, and these three when the code is blank,
// show the account with its digit.
QString AgenciaCodigo(const TKitBoleto& b) {
    const auto& c = b.Cedente;
    const bool usaCodigo = b.Banco.TipoCobranca == TKitTipoCobranca::cobCaixaEconomica ||
                           b.Banco.TipoCobranca == TKitTipoCobranca::cobSantander ||
                           b.Banco.TipoCobranca == TKitTipoCobranca::cobBancoobSicoob;
    const QString codigo = usaCodigo && !c.CodigoCedente.trimmed().isEmpty() ? c.CodigoCedente.trimmed()
                                                                             : ComDigito(c.Conta, c.ContaDigito);
    return ComDigito(c.Agencia, c.AgenciaDigito) + QStringLiteral(" / ") + codigo;
}

// Only the digits are counted, so input with or without punctuation comes out the same: 14 digits
// become 12.345.678/0001-99 and 11 become 123.456.789-01. With any other count the text is
// returned as given, only trimmed, rather than forced into a mask.
QString Documento(const QString& cnpjcpf) {
    QString d;
    for (QChar c : cnpjcpf)
        if (c.isDigit()) d += c;
    if (d.size() == 14)
        return d.left(2) + u'.' + d.mid(2, 3) + u'.' + d.mid(5, 3) + u'/' + d.mid(8, 4) + u'-' + d.mid(12);
    if (d.size() == 11) return d.left(3) + u'.' + d.mid(3, 3) + u'.' + d.mid(6, 3) + u'-' + d.mid(9);
    return cnpjcpf.trimmed();
}

// A blank number, complement or district is left out together with its separator: "Rua A", "10",
// "", "Centro" gives "Rua A, 10 - Centro".
QString LinhaEndereco(const QString& logradouro, const QString& numero, const QString& complemento,
                      const QString& bairro) {
    QString s = logradouro.trimmed();
    if (!numero.trimmed().isEmpty()) s += QStringLiteral(", ") + numero.trimmed();
    if (!complemento.trimmed().isEmpty()) s += u' ' + complemento.trimmed();
    if (!bairro.trimmed().isEmpty()) s += QStringLiteral(" - ") + bairro.trimmed();
    return s;
}

// As in LinhaEndereco, a blank state or CEP takes its "/" or "CEP" label away with it.
QString LinhaCidade(const QString& cidade, const QString& uf, const QString& cep) {
    QString s = cidade.trimmed();
    if (!uf.trimmed().isEmpty()) s += u'/' + uf.trimmed();
    if (!cep.trimmed().isEmpty()) s += QStringLiteral("  CEP ") + cep.trimmed();
    return s;
}

// Instruction lines: the free text first, then the two instruction codes.
// A code made only of zeros is CNAB's "no instruction" and is not printed.
QStringList Instrucoes(const TKitTitulo& t) {
    // Blank lines inside the message survive as spacing. Those left at the very end are removed
    // below, after the codes have been added, so blank lines that come before a printed code also
    // stay.
    QStringList l;
    for (const QString& m : t.Mensagem)
        for (const QString& s : m.split(u'\n')) l << s.trimmed();
    for (const QString& i : {t.Instrucao1, t.Instrucao2}) {
        const QString s = i.trimmed();
        // "00" keeps soZeros true and is skipped, while "05" clears it at the 5 and is printed
        // whole. A blank code starts as false and is stopped by the isEmpty() test instead.
        bool soZeros = !s.isEmpty();
        for (QChar c : s)
            if (c != u'0') soZeros = false;
        if (!s.isEmpty() && !soZeros) l << s;
    }
    while (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
    return l;
}

// Draws one page; Pagina is the way in and picks the blocks for the layout. The coordinates are
// page units, so the caller must have scaled the painter first. The class keeps references only:
// painter and slip data must outlive it, and drawing does not change the slip data.
class Desenho {
public:
    Desenho(QPainter& p, const TKitBoleto& b) : p_(p), b_(b) {}

    void Pagina(const std::vector<const TKitTitulo*>& titulos, bool verso);

private:
    QPainter& p_;
    const TKitBoleto& b_;

    // Draws a single line, and text wider than the box is cut with an ellipsis. Values that may
    // not lose characters must go through TextoInteiro. The font stays set on the painter
    // afterwards, so each text routine sets its own before drawing.
    void Texto(const QRectF& r, const QString& s, double altura, int flags = Qt::AlignLeft | Qt::AlignVCenter,
               bool negrito = false, bool mono = false) {
        p_.setFont(Fonte(altura, negrito, mono));
        const QString e = QFontMetricsF(p_.font()).elidedText(s, Qt::ElideRight, r.width());
        p_.drawText(r, flags | Qt::TextSingleLine, e);
    }
    // A box of the slip: small caption at the top, value below.
    void Campo(const QRectF& r, const QString& rotulo, const QString& valor, int alinhamento = Qt::AlignLeft,
               bool negrito = false, double altura = 28) {
        p_.drawRect(r);
        Texto(QRectF(r.x() + 8, r.y() + 2, r.width() - 16, 22), rotulo, 17);
        // The value area begins where the caption ends, 24 units down, and stops 2 units above the
        // lower border. In a compact box of 66 units that leaves 40 for the value.
        Texto(QRectF(r.x() + 8, r.y() + 24, r.width() - 16, r.height() - 26), valor, altura,
              alinhamento | Qt::AlignVCenter, negrito);
    }
    void LinhaCorte(double y) {
        QPen pen(Qt::black, 2, Qt::DashLine);
        // The dashed pen is undone by restore(); otherwise the boxes drawn next would be dashed
        // too.
        p_.save();
        p_.setPen(pen);
        p_.drawLine(QPointF(kMargem, y), QPointF(kLarguraPagina - kMargem, y));
        p_.restore();
    }
    // A text that must be printed whole (the digit line): the font shrinks
    // until it fits instead of cutting it.
    void TextoInteiro(const QRectF& r, const QString& s, double altura, int flags, bool negrito) {
        QFont f = Fonte(altura, negrito);
        // The size drops one unit at a time and stops at 8 units (0.8 mm), which also ends the
        // loop for a text that never fits. The text is drawn without an ellipsis whatever size
        // results.
        while (f.pixelSize() > 8 && QFontMetricsF(f).horizontalAdvance(s) > r.width())
            f.setPixelSize(f.pixelSize() - 1);
        p_.setFont(f);
        p_.drawText(r, flags | Qt::TextSingleLine, s);
    }
    // Lines broken at blanks to fit `largura` (a word longer than the line
    // is broken where it overflows), so long instructions are not cut off.
    QStringList Quebrar(const QStringList& linhas, double largura, double altura) const {
        // Measured with the same size and weight the caller then draws with. If the two differed,
        // Texto could cut a line that was found to fit here.
        const QFontMetricsF fm(Fonte(altura));
        QStringList saida;
        for (const QString& linha : linhas) {
            QString atual;
            for (const QString& palavra : linha.split(u' ', Qt::SkipEmptyParts)) {
                // Words are added while the line still fits. When one does not, the line so far is
                // written out and the word opens the next. Runs of blanks shrink to one, since
                // empty parts are skipped.
                const QString tentativa = atual.isEmpty() ? palavra : atual + u' ' + palavra;
                if (fm.horizontalAdvance(tentativa) <= largura) {
                    atual = tentativa;
                    continue;
                }
                if (!atual.isEmpty()) saida << atual;
                atual = palavra;
                // A word wider than the line is cut into the longest pieces that fit. Every piece
                // has at least one character, even if that one is too wide, so the word gets
                // shorter on each pass and the loop ends. The rest stays in atual and the next
                // word may join it.
                while (atual.size() > 1 && fm.horizontalAdvance(atual) > largura) {
                    int n = atual.size() - 1;
                    while (n > 1 && fm.horizontalAdvance(atual.left(n)) > largura) --n;
                    saida << atual.left(n);
                    atual = atual.mid(n);
                }
            }
            saida << atual;  // an empty line stays a blank line
        }
        return saida;
    }
    void Cabecalho(const QRectF& r, const QString& direita, double alturaDireita, bool compacto = false);
    void CodigoBarras(double x, double y, const QString& codigo);
    void Cedente(const QRectF& r, const TKitTitulo& t);
    void Recibo(const QRectF& r, const TKitTitulo& t);
    double Ficha(const QRectF& r, const TKitTitulo& t, bool compacta);
    void Carne(const QRectF& r, const TKitTitulo& t);
    void Detalhamento(const QRectF& r, const TKitTitulo& t);
    void Verso(const TKitTitulo& t);
};

void Desenho::Cabecalho(const QRectF& r, const QString& direita, double alturaDireita, bool compacto) {
    const double wBanco = compacto ? 300 : 420, wCodigo = compacto ? 170 : 200;
    // The logo file is named by the bank number padded to three digits, so bank 1 looks for
    // 001.png, then 001.jpg, then 001.bmp, and the first that loads is used. Without a logo
    // directory, or when none loads, the bank's name is printed in bold instead.
    const QString logo = b_.DirLogos.isEmpty()
                             ? QString()
                             : QDir(b_.DirLogos).filePath(QString::number(b_.Banco.Numero()).rightJustified(3, u'0'));
    QImage img;
    for (const char* ext : {".png", ".jpg", ".bmp"})
        if (!logo.isEmpty() && img.load(logo + QLatin1String(ext))) break;
    // The 6 units taken off the height keep logo and text clear of the thick rule along the
    // bottom.
    const QRectF areaBanco(r.x(), r.y(), wBanco, r.height() - 6);
    if (!img.isNull()) {
        // Scaled to fit inside the area with its proportions kept, so a small image is enlarged as
        // well as a large one reduced.
        const QSizeF s = QSizeF(img.size()).scaled(areaBanco.size(), Qt::KeepAspectRatio);
        p_.drawImage(QRectF(areaBanco.topLeft(), s), img);
    } else {
        Texto(areaBanco, b_.Banco.Nome(), compacto ? 30 : 36, Qt::AlignLeft | Qt::AlignBottom, true);
    }
    QPen grossa(Qt::black, 6);
    // The thick pen is for these three rules only: two verticals that enclose the bank code and
    // the line under the header.
    p_.save();
    p_.setPen(grossa);
    p_.drawLine(QPointF(r.x() + wBanco, r.y() + 10), QPointF(r.x() + wBanco, r.bottom()));
    p_.drawLine(QPointF(r.x() + wBanco + wCodigo, r.y() + 10), QPointF(r.x() + wBanco + wCodigo, r.bottom()));
    p_.drawLine(QPointF(r.x(), r.bottom()), QPointF(r.right(), r.bottom()));
    p_.restore();
    Texto(QRectF(r.x() + wBanco, r.y(), wCodigo, r.height() - 6),
          interno::CodigoBancoComDigito(b_.Banco.Numero()), compacto ? 38 : 44, Qt::AlignHCenter | Qt::AlignBottom,
          true);
    // What remains for the right-hand text is 1900 - 420 - 200 - 10 = 1270 units in the full
    // header and 1480 - 300 - 170 - 10 = 1000 in the compact one. The digit line is printed here,
    // which is why it is shrunk and not cut.
    TextoInteiro(QRectF(r.x() + wBanco + wCodigo + 10, r.y(), r.width() - wBanco - wCodigo - 10, r.height() - 6),
                 direita, alturaDireita, Qt::AlignRight | Qt::AlignBottom, true);
}

void Desenho::CodigoBarras(double x, double y, const QString& codigo) {
    p_.save();
    // Smoothing would give the bars grey edges and blur the widths a reader measures.
    p_.setRenderHint(QPainter::Antialiasing, false);
    // The position is summed in fractional units and never rounded, so rounding to device pixels
    // does not add up along the code. A space only moves the position on.
    double cx = x;
    bool barra = true;
    for (int m : ModulosI25(codigo)) {
        const double w = m * kModuloEstreito;
        if (barra) p_.fillRect(QRectF(cx, y, w, kAlturaBarras), Qt::black);
        cx += w;
        barra = !barra;
    }
    p_.restore();
}

// Payee block at the top of a page: logo (when the file loads) and data.
void Desenho::Cedente(const QRectF& r, const TKitTitulo& t) {
    const auto& c = b_.Cedente;
    double x = r.x();
    QImage logo;
    if (!t.ArquivoLogoEmp.isEmpty() && logo.load(t.ArquivoLogoEmp)) {
        // The logo gets at most 400 units of width and the block's height, and the text starts 30
        // units to its right. A square logo in the 140-unit block is 140 wide and moves the text
        // by 170. With no logo the text starts at the left edge.
        const QSizeF s = QSizeF(logo.size()).scaled(QSizeF(400, r.height()), Qt::KeepAspectRatio);
        p_.drawImage(QRectF(QPointF(x, r.y()), s), logo);
        x += s.width() + 30;
    }
    // The trade name is preferred only in this heading. The receipt and the compensation slip
    // print NomeCedente, whatever is filled in here.
    const QString nome = c.FantasiaCedente.trimmed().isEmpty() ? c.NomeCedente : c.FantasiaCedente;
    const double w = r.right() - x;
    Texto(QRectF(x, r.y(), w, 40), nome, 34, Qt::AlignLeft | Qt::AlignVCenter, true);
    Texto(QRectF(x, r.y() + 42, w, 30), QStringLiteral("CNPJ/CPF: ") + Documento(c.CNPJCPF), 24);
    Texto(QRectF(x, r.y() + 72, w, 30), LinhaEndereco(c.Logradouro, c.NumeroRes, c.Complemento, c.Bairro), 24);
    QString cid = LinhaCidade(c.Cidade, c.UF, c.CEP);
    if (!c.Telefone.trimmed().isEmpty()) cid += QStringLiteral("  Fone: ") + c.Telefone.trimmed();
    Texto(QRectF(x, r.y() + 102, w, 30), cid, 24);
}

// "Recibo do Pagador": the part the payer keeps.
void Desenho::Recibo(const QRectF& r, const TKitTitulo& t) {
    const double x = r.x(), w = r.width();
    double y = r.y();
    Cabecalho(QRectF(x, y, w, 80), QStringLiteral("Recibo do Pagador"), 34);
    y += 90;
    // On the 1900-unit page the columns are 950, 475 and 475. The last box of a row takes the
    // remaining width, so the right border lines up whatever the division gives.
    const double h = 80, c1 = w * 0.5, c2 = w * 0.25;
    Campo(QRectF(x, y, c1, h), QStringLiteral("Beneficiário"),
          b_.Cedente.NomeCedente + QStringLiteral(" - ") + Documento(b_.Cedente.CNPJCPF));
    Campo(QRectF(x + c1, y, c2, h), QStringLiteral("Agência / Código do beneficiário"), AgenciaCodigo(b_));
    Campo(QRectF(x + c1 + c2, y, w - c1 - c2, h), QStringLiteral("Vencimento"), Data(t.Vencimento),
          Qt::AlignRight, true);
    y += h;
    Campo(QRectF(x, y, c1, h), QStringLiteral("Pagador"),
          t.Sacado.NomeSacado + QStringLiteral(" - ") + Documento(t.Sacado.CNPJCPF));
    Campo(QRectF(x + c1, y, c2, h), QStringLiteral("Nosso número"), t.NossoNumeroFormatado);
    Campo(QRectF(x + c1 + c2, y, w - c1 - c2, h), QStringLiteral("(=) Valor do documento"),
          pdv::MoedaBr(t.ValorDocumento), Qt::AlignRight, true);
    y += h;
    Campo(QRectF(x, y, c2, h), QStringLiteral("Nº do documento"), t.NumeroDocumento);
    Campo(QRectF(x + c2, y, c2, h), QStringLiteral("Data do documento"), Data(t.DataDocumento));
    Campo(QRectF(x + 2 * c2, y, c2, h), QStringLiteral("(-) Desconto / Abatimento"), {});
    Campo(QRectF(x + 3 * c2, y, w - 3 * c2, h), QStringLiteral("(=) Valor cobrado"), {}, Qt::AlignRight);
    y += h;
    // The box takes the rest of the receipt except 40 units for the line printed under it. With
    // the 830 units Pagina gives, 830 - 330 - 40 leaves 460.
    const double hDemo = r.bottom() - y - 40;
    p_.drawRect(QRectF(x, y, w, hDemo));
    Texto(QRectF(x + 8, y + 2, w - 16, 22), QStringLiteral("Demonstrativo / Instruções"), 17);
    double yl = y + 28;
    for (const QString& l : Quebrar(Instrucoes(t), w - 16, 24)) {
        // Lines that would cross the bottom border are dropped. A 460-unit box holds 14, as 28 +
        // 14 x 30 = 448.
        if (yl + 30 > y + hDemo) break;
        Texto(QRectF(x + 8, yl, w - 16, 30), l, 24);
        yl += 30;
    }
    y += hDemo;
    Texto(QRectF(x, y + 4, w, 30), QStringLiteral("Autenticação mecânica"), 18, Qt::AlignRight | Qt::AlignVCenter);
    if (!b_.Report.SoftwareHouse.isEmpty())
        Texto(QRectF(x, y + 4, w / 2, 30), b_.Report.SoftwareHouse, 18);
}

// "Ficha de Compensação": the part the bank keeps, with the bar code.
// Returns the height used.
double Desenho::Ficha(const QRectF& r, const TKitTitulo& t, bool compacta) {
    // One routine draws both sizes so that the fields stay the same. The full slip uses 90 + 4 x
    // 80 + 5 x 80 + 120 + 34 + 130 = 1094 units, the compact one 70 + 4 x 66 + 3 x 66 + 90 + 34 +
    // 130 = 786. Pagina repeats the first sum to place the slip, so a change to a full-size height
    // here must be made there too.
    const double x = r.x(), w = r.width();
    const double h = compacta ? 66 : 80;
    const double fonte = compacta ? 24 : 28;
    const double wDir = compacta ? 380 : 450;
    const double wEsq = w - wDir;
    double y = r.y();
    Cabecalho(QRectF(x, y, w, compacta ? 64 : 80), t.LinhaDigitavel, compacta ? 30 : 36, compacta);
    y += compacta ? 70 : 90;

    Campo(QRectF(x, y, wEsq, h), QStringLiteral("Local de pagamento"),
          t.LocalPagamento.trimmed().isEmpty() ? QStringLiteral("Pagável em qualquer banco até o vencimento")
                                               : t.LocalPagamento,
          Qt::AlignLeft, false, fonte);
    Campo(QRectF(x + wEsq, y, wDir, h), QStringLiteral("Vencimento"), Data(t.Vencimento), Qt::AlignRight, true, fonte);
    y += h;
    Campo(QRectF(x, y, wEsq, h), QStringLiteral("Beneficiário"),
          b_.Cedente.NomeCedente + QStringLiteral(" - CNPJ/CPF: ") + Documento(b_.Cedente.CNPJCPF), Qt::AlignLeft,
          false, fonte);
    Campo(QRectF(x + wEsq, y, wDir, h), QStringLiteral("Agência / Código do beneficiário"), AgenciaCodigo(b_),
          Qt::AlignRight, false, fonte);
    y += h;
    {
        // The left part is shared by five equal boxes, 290 units each in the full slip and 220 in
        // the compact one. Both rows of this block use the same width, so their borders meet.
        const double c = wEsq / 5;
        Campo(QRectF(x, y, c, h), QStringLiteral("Data do documento"), Data(t.DataDocumento), Qt::AlignLeft, false, fonte);
        Campo(QRectF(x + c, y, c, h), QStringLiteral("Nº do documento"), t.NumeroDocumento, Qt::AlignLeft, false, fonte);
        Campo(QRectF(x + 2 * c, y, c, h), QStringLiteral("Espécie doc."), t.EspecieDoc, Qt::AlignLeft, false, fonte);
        Campo(QRectF(x + 3 * c, y, c, h), QStringLiteral("Aceite"), t.Aceite ? QStringLiteral("S") : QStringLiteral("N"),
              Qt::AlignLeft, false, fonte);
        // The field holds date and time; only the date is printed, and an invalid value leaves the
        // box blank.
        Campo(QRectF(x + 4 * c, y, wEsq - 4 * c, h), QStringLiteral("Data processamento"),
              t.DataProcessamento.isValid() ? Data(t.DataProcessamento.date()) : QString(), Qt::AlignLeft, false, fonte);
        Campo(QRectF(x + wEsq, y, wDir, h), QStringLiteral("Nosso número"), t.NossoNumeroFormatado, Qt::AlignRight,
              false, fonte);
        y += h;
        Campo(QRectF(x, y, c, h), QStringLiteral("Uso do banco"), {}, Qt::AlignLeft, false, fonte);
        Campo(QRectF(x + c, y, c, h), QStringLiteral("Carteira"), t.Carteira, Qt::AlignLeft, false, fonte);
        Campo(QRectF(x + 2 * c, y, c, h), QStringLiteral("Espécie"),
              t.EspecieMod.trimmed().isEmpty() ? QStringLiteral("R$") : t.EspecieMod, Qt::AlignLeft, false, fonte);
        Campo(QRectF(x + 3 * c, y, c, h), QStringLiteral("Quantidade"), {}, Qt::AlignLeft, false, fonte);
        Campo(QRectF(x + 4 * c, y, wEsq - 4 * c, h), QStringLiteral("Valor"), {}, Qt::AlignLeft, false, fonte);
        Campo(QRectF(x + wEsq, y, wDir, h), QStringLiteral("(=) Valor do documento"), pdv::MoedaBr(t.ValorDocumento),
              Qt::AlignRight, true, fonte);
        y += h;
    }
    // Instructions beside the deduction and addition boxes.
    const QStringList rotulos = compacta
                                    ? QStringList{"(-) Desconto / Abatimento", "(+) Mora / Multa", "(=) Valor cobrado"}
                                    : QStringList{"(-) Desconto / Abatimento", "(-) Outras deduções", "(+) Mora / Multa",
                                                  "(+) Outros acréscimos", "(=) Valor cobrado"};
    // The instruction box is as high as the stack of boxes beside it, so the number of labels
    // decides how many lines fit. Five labels of 80 give 400 units and 12 lines; three of 66 give
    // 198 units and 6 lines. Further lines are dropped.
    const double hInstr = h * rotulos.size();
    p_.drawRect(QRectF(x, y, wEsq, hInstr));
    Texto(QRectF(x + 8, y + 2, wEsq - 16, 22), QStringLiteral("Instruções (texto de responsabilidade do beneficiário)"),
          17);
    double yl = y + 28;
    const double hl = compacta ? 26 : 30;
    for (const QString& l : Quebrar(Instrucoes(t), wEsq - 16, fonte - 4)) {
        if (yl + hl > y + hInstr) break;
        Texto(QRectF(x + 8, yl, wEsq - 16, hl), l, fonte - 4);
        yl += hl;
    }
    for (int i = 0; i < rotulos.size(); ++i)
        Campo(QRectF(x + wEsq, y + i * h, wDir, h), rotulos[i], {}, Qt::AlignRight, false, fonte);
    y += hInstr;

    const auto& s = t.Sacado;
    const double hPag = compacta ? 90 : 120;
    p_.drawRect(QRectF(x, y, w, hPag));
    Texto(QRectF(x + 8, y + 2, w - 16, 22), QStringLiteral("Pagador"), 17);
    // Three rows follow the caption: 24 + 3 x 22 = 90 fills the compact box exactly, and 24 + 3 x
    // 30 = 114 stays inside the 120 of the full one. Another row would need a larger hPag.
    const double lh = compacta ? 22 : 30;
    Texto(QRectF(x + 8, y + 24, w - 16, lh), s.NomeSacado + QStringLiteral(" - CNPJ/CPF: ") + Documento(s.CNPJCPF),
          fonte - 4, Qt::AlignLeft | Qt::AlignVCenter, true);
    Texto(QRectF(x + 8, y + 24 + lh, w - 16, lh), LinhaEndereco(s.Logradouro, s.Numero, s.Complemento, s.Bairro),
          fonte - 6);
    Texto(QRectF(x + 8, y + 24 + 2 * lh, w - 16, lh), LinhaCidade(s.Cidade, s.UF, s.CEP), fonte - 6);
    y += hPag;

    Texto(QRectF(x, y + 2, w, 26), QStringLiteral("Autenticação mecânica - Ficha de Compensação"), 18,
          Qt::AlignRight | Qt::AlignVCenter);
    // Room for the caption just drawn, which ends 28 units down, so that it does not touch the
    // bars.
    y += 34;
    CodigoBarras(x + kZonaQuieta, y, t.CodigoBarras);
    y += kAlturaBarras;
    return y - r.y();
}

// Carnê slip: the stub the payer keeps on the left, a compact
// compensation slip on the right.
void Desenho::Carne(const QRectF& r, const TKitTitulo& t) {
    // Of these 420 units the stub's boxes use 390, the fold runs at 405 and the slip begins at
    // 420, which leaves 15 units on each side of the fold.
    const double wCanhoto = 420;
    const double x = r.x(), y = r.y();
    double yc = y;
    Texto(QRectF(x, yc, wCanhoto - 20, 64), interno::CodigoBancoComDigito(b_.Banco.Numero()), 36,
          Qt::AlignLeft | Qt::AlignBottom, true);
    yc += 70;
    const double h = 66, wc = wCanhoto - 30;
    const std::pair<QString, QString> linhas[] = {
        {QStringLiteral("Vencimento"), Data(t.Vencimento)},
        {QStringLiteral("Agência / Código do beneficiário"), AgenciaCodigo(b_)},
        {QStringLiteral("Nosso número"), t.NossoNumeroFormatado},
        {QStringLiteral("Nº do documento"), t.NumeroDocumento},
        {QStringLiteral("(=) Valor do documento"), pdv::MoedaBr(t.ValorDocumento)},
        {QStringLiteral("(=) Valor cobrado"), {}},
        {QStringLiteral("Pagador"), t.Sacado.NomeSacado},
    };
    // Seven boxes of 66 under the 70-unit heading end 532 units down, well within the slip's
    // height of about 883, so this list needs no check for overflow.
    for (const auto& [rot, val] : linhas) {
        Campo(QRectF(x, yc, wc, h), rot, val, Qt::AlignLeft, false, 24);
        yc += h;
    }
    Texto(QRectF(x, yc + 2, wc, 26), QStringLiteral("Recibo do Pagador"), 18, Qt::AlignLeft | Qt::AlignVCenter);
    // Dotted fold between stub and slip.
    p_.save();
    p_.setPen(QPen(Qt::black, 2, Qt::DotLine));
    p_.drawLine(QPointF(x + wCanhoto - 15, y), QPointF(x + wCanhoto - 15, r.bottom()));
    p_.restore();
    Ficha(QRectF(x + wCanhoto, y, r.width() - wCanhoto, r.height()), t, true);
}

// Invoice detail lines above the slip.
void Desenho::Detalhamento(const QRectF& r, const TKitTitulo& t) {
    p_.drawRect(r);
    Texto(QRectF(r.x() + 8, r.y() + 2, r.width() - 16, 26), QStringLiteral("Detalhamento"), 20, Qt::AlignLeft, true);
    double y = r.y() + 34;
    // Lines are drawn in a fixed-width font, so columns set out with blanks stay aligned. They are
    // not wrapped: a long one is cut by Texto, and those below the border are dropped. The box
    // Pagina gives is 1446 units high and holds 50 lines.
    for (const QString& l : t.Detalhamento) {
        if (y + 28 > r.bottom()) break;
        Texto(QRectF(r.x() + 8, y, r.width() - 16, 28), l, 22, Qt::AlignLeft | Qt::AlignVCenter, false, true);
        y += 28;
    }
}

// Back of the slip: the payer's address where a window envelope shows it,
// the payee as sender.
void Desenho::Verso(const TKitTitulo& t) {
    const auto& c = b_.Cedente;
    const auto& s = t.Sacado;
    // These are positions on the whole page, not within a rectangle: both blocks start 20 mm from
    // the left edge, and the addressee lies between 60 and about 74 mm from the top.
    const double x = 200, w = 1000;
    Texto(QRectF(x, 300, w, 30), QStringLiteral("Remetente"), 20);
    Texto(QRectF(x, 332, w, 34), c.NomeCedente, 28, Qt::AlignLeft | Qt::AlignVCenter, true);
    Texto(QRectF(x, 366, w, 30), LinhaEndereco(c.Logradouro, c.NumeroRes, c.Complemento, c.Bairro), 24);
    Texto(QRectF(x, 396, w, 30), LinhaCidade(c.Cidade, c.UF, c.CEP), 24);
    Texto(QRectF(x, 600, w, 30), QStringLiteral("Destinatário"), 20);
    Texto(QRectF(x, 632, w, 40), s.NomeSacado, 34, Qt::AlignLeft | Qt::AlignVCenter, true);
    Texto(QRectF(x, 674, w, 34), LinhaEndereco(s.Logradouro, s.Numero, s.Complemento, s.Bairro), 28);
    Texto(QRectF(x, 708, w, 34), LinhaCidade(s.Cidade, s.UF, s.CEP), 28);
}

// Expects at least one title, since front() is read without a test; Plano never builds a page
// without one. A carnê page draws every title it gets, other pages only the first.
void Desenho::Pagina(const std::vector<const TKitTitulo*>& titulos, bool verso) {
    p_.setPen(QPen(Qt::black, 2));
    // The boxes are drawn with drawRect, which would paint over their surroundings if a brush were
    // set.
    p_.setBrush(Qt::NoBrush);
    if (verso) {
        Verso(*titulos.front());
        return;
    }
    const double w = kLarguraPagina - 2 * kMargem;
    const auto layout = b_.Report.LayOut;
    if (layout == TKitBolLayOut::lCarne || layout == TKitBolLayOut::lCarneA5) {
        // Each third of the page is (2970 - 200) / 3, about 923 units, and the slip uses 40 less.
        // The cut line falls in that gap, 10 units below one slip and 30 above the next.
        const double hSlip = (kAlturaPagina - 2 * kMargem) / 3;
        for (std::size_t i = 0; i < titulos.size(); ++i) {
            const double y = kMargem + i * hSlip;
            if (i > 0) LinhaCorte(y - 20);
            Carne(QRectF(kMargem, y + 10, w, hSlip - 40), *titulos[i]);
        }
        return;
    }
    const TKitTitulo& t = *titulos.front();
    // The compensation slip sits at the foot of the page.
    const double hFicha = 90 + 4 * 80 + 5 * 80 + 120 + 34 + kAlturaBarras;
    // With hFicha at 1094 the slip starts at 2970 - 100 - 1094 = 1776. The blocks above have to
    // end before the cut line at 1736: the receipt runs from 270 to 1100, the detail box from 270
    // to 1716.
    const double yFicha = kAlturaPagina - kMargem - hFicha;
    Cedente(QRectF(kMargem, kMargem, w, 140), t);
    if (layout == TKitBolLayOut::lFaturaDetal) {
        Detalhamento(QRectF(kMargem, kMargem + 170, w, yFicha - kMargem - 230), t);
    } else {
        Recibo(QRectF(kMargem, kMargem + 170, w, 830), t);
    }
    LinhaCorte(yFicha - 40);
    Ficha(QRectF(kMargem, yFicha, w, hFicha), t, false);
}

// Holds pointers into ListadeBoletos, not copies, so a plan is valid only while that list is left
// unchanged.
struct PaginaPlano {
    std::vector<const TKitTitulo*> titulos;
    bool verso = false;
};

// Decides which titles share a page, and both counting and painting go by it, so the two agree. A
// carnê puts up to three on a page, so 7 titles give pages of 3, 3 and 1, and Verso is not looked
// at. Otherwise each title has its own page, followed at once by its back if Verso is set. An
// empty list gives no pages.
std::vector<PaginaPlano> Plano(const TKitBoleto& b) {
    std::vector<PaginaPlano> paginas;
    const bool carne = b.Report.LayOut == TKitBolLayOut::lCarne || b.Report.LayOut == TKitBolLayOut::lCarneA5;
    // The reference matters: the address of a copy would be stale after each pass.
    for (const auto& t : b.ListadeBoletos) {
        if (carne) {
            if (paginas.empty() || paginas.back().titulos.size() == 3) paginas.push_back({});
            paginas.back().titulos.push_back(&t);
        } else {
            paginas.push_back({{&t}, false});
            if (t.Verso) paginas.push_back({{&t}, true});
        }
    }
    return paginas;
}

void PintarTudo(QPainter& p, QPagedPaintDevice* dev, const TKitBoleto& b, double pxPorUnidade) {
    const auto paginas = Plano(b);
    for (std::size_t i = 0; i < paginas.size(); ++i) {
        // The device already has its first page when painting begins, so a new one is requested
        // only from the second on.
        if (i > 0 && !dev->newPage()) throw BoletoError("Falha ao iniciar nova página do boleto.");
        // The scale is applied afresh for each page and undone after it; left in place, it would
        // multiply from page to page.
        p.save();
        p.scale(pxPorUnidade, pxPorUnidade);
        Desenho(p, b).Pagina(paginas[i].titulos, paginas[i].verso);
        p.restore();
    }
}

void EscreverPdf(TKitBoleto& b, QIODevice* saida) {
    QPdfWriter w(saida);
    // At 300 dpi a page unit is 300 / 254 pixels, so the narrow bar of 2.54 units is exactly 3
    // pixels and the wide one 9. Another resolution may round the bars unevenly.
    w.setResolution(300);
    w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    w.setCreator(QStringLiteral("PDV"));
    w.setTitle(QStringLiteral("Boleto"));
    // Declared after the writer so that it is destroyed first if painting throws, while its device
    // still exists.
    QPainter p;
    if (!p.begin(&w)) throw BoletoError("Falha ao iniciar a geração do PDF do boleto.");
    PintarTudo(p, &w, b, w.resolution() / 254.0);
    // Ending the painter completes the document, so this has to happen before the caller commits
    // the file or uses the buffer.
    if (!p.end()) throw BoletoError("Falha ao concluir a geração do PDF do boleto.");
}

}  // namespace

// Only lays out the plan; it neither calls Preparar nor paints.
int TKitBoleto::QuantidadePaginas() const { return int(Plano(*this).size()); }

QImage TKitBoleto::RenderizarPagina(int pagina, int dpi) {
    if (dpi < 50 || dpi > 1200) throw BoletoError("Resolução de página inválida (use de 50 a 1200 dpi).");
    Preparar();
    // Planned after Preparar, so that the pointers refer to the list as it will be painted. The
    // index counts from 0, while the message shows it from 1.
    const auto paginas = Plano(*this);
    if (pagina < 0 || pagina >= int(paginas.size()))
        throw BoletoError(QStringLiteral("Página %1 inexistente (o boleto tem %2).")
                              .arg(pagina + 1)
                              .arg(paginas.size())
                              .toStdString());
    const double escala = dpi / 254.0;
    // An inch is 254 units, so at 300 dpi the image is 2480 x 3508 pixels.
    QImage img(qRound(kLarguraPagina * escala), qRound(kAlturaPagina * escala), QImage::Format_RGB32);
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    // A new QImage has undefined contents, and the drawing covers only part of the page.
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(escala, escala);
    Desenho(p, *this).Pagina(paginas[pagina].titulos, paginas[pagina].verso);
    p.end();
    return img;
}

void TKitBoleto::GerarPDF() {
    if (Report.NomeArquivo.trimmed().isEmpty()) throw BoletoError("Nome do arquivo PDF do boleto não informado.");
    Preparar();
    // Written to a temporary file and renamed over the target at the end:
    // a failure leaves no half-written file and keeps an earlier one.
    const QString destino = Report.NomeArquivo;
    QSaveFile f(destino);
    // The payer's name, document and amount: readable by this user only.
    if (!pdv::host::openPrivate(f))
        throw BoletoError(QStringLiteral("Não foi possível gravar o PDF do boleto em \"%1\": %2")
                              .arg(destino, f.errorString())
                              .toStdString());
    try {
        EscreverPdf(*this, &f);
    } catch (...) {
        // Cancelling keeps the unfinished data from replacing the target, and the rethrow passes
        // the original error on unchanged.
        f.cancelWriting();
        throw;
    }
    // Only here does the new file take the target's name. QSaveFile also remembers a write that
    // failed during painting, such as on a full disk, and reports it at this point.
    if (!f.commit())
        throw BoletoError(QStringLiteral("Não foi possível gravar o PDF do boleto em \"%1\": %2")
                              .arg(destino, f.errorString())
                              .toStdString());
}

void TKitBoleto::Imprimir() {
    Preparar();
    QPrinter printer(QPrinter::HighResolution);
    const QString nome = Report.PrinterName.trimmed();
    // A blank name leaves the system's default printer selected.
    if (!nome.isEmpty()) printer.setPrinterName(nome);
    // Puts the origin at the corner of the paper instead of the printable area; otherwise the
    // printer's own margins would shift the layout.
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    printer.setDocName(QStringLiteral("Boleto"));
    // Called after the settings above, so the caller can change any of them, even the output
    // format. The checks below then look at the final choice, and only when it goes to a real
    // printer.
    if (OnConfigurarImpressora) OnConfigurarImpressora(printer);
    if (printer.outputFormat() == QPrinter::NativeFormat) {
        // Never fall back to another queue than the one named.
        if (!nome.isEmpty() && printer.printerName() != nome)
            throw BoletoError(QStringLiteral("Impressora \"%1\" não encontrada.").arg(nome).toStdString());
        if (printer.printerName().isEmpty())
            throw BoletoError("Nenhuma impressora disponível para imprimir o boleto.");
    }
    QPainter p;
    if (!p.begin(&printer))
        throw BoletoError(QStringLiteral("Não foi possível iniciar a impressão do boleto em \"%1\".")
                              .arg(printer.printerName())
                              .toStdString());
    // The resolution is read last because the callback may have changed it. At 1200 dpi a unit is
    // about 4.72 pixels.
    PintarTudo(p, &printer, *this, printer.resolution() / 254.0);
    if (!p.end()) throw BoletoError("Falha ao concluir a impressão do boleto.");
}

void TKitBoleto::EnviarEmail(const QString& para, const QString& assunto, const QStringList& mensagem,
                             bool enviarAnexoPDF) {
    if (!MAIL) throw BoletoError("Componente de e-mail não configurado para o envio do boleto.");
    if (para.trimmed().isEmpty()) throw BoletoError("Endereço de e-mail do destinatário não informado.");
    // The PDF is built in memory and attached from there, so no file is written. It is finished
    // before MAIL is touched, and a failure in it leaves the mail component as it was.
    QByteArray pdf;
    if (enviarAnexoPDF) {
        Preparar();
        QBuffer buf(&pdf);
        buf.open(QIODevice::WriteOnly);
        EscreverPdf(*this, &buf);
    }
    try {
        // The component is supplied from outside and may hold an earlier message, so it is cleared
        // before the new one is filled in.
        MAIL->Clear();
        MAIL->AddAddress(para.trimmed());
        MAIL->Subject = assunto;
        MAIL->Body = mensagem;
        if (enviarAnexoPDF)
            MAIL->AddAttachment({QStringLiteral("boleto.pdf"), pdf, QStringLiteral("application/pdf")});
        MAIL->Send();
    } catch (const pdv::net::MailError& e) {
        // Mail errors become BoletoError, so callers see the same type as for the other failures
        // raised here.
        throw BoletoError(QStringLiteral("Falha ao enviar o boleto por e-mail: %1")
                              .arg(QString::fromUtf8(e.what()))
                              .toStdString());
    }
}

}  // namespace pdv::boleto
