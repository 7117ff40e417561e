/*
 * Draws the CF-e extract on a page by reusing the receipt layout. Compor has Montador run that
 * layout into a memory buffer of 48-column text, Ler turns the tagged text into LinhaPagina
 * records, and each record becomes one band of the report. The print methods first hand their
 * documents to the base class, then Saida composes the page and writes a PDF or sends it to the
 * printer. Compor works on FCFe and FCFeCanc, so these must be set before it runs.
 */
#include "peripherals/fiscal_pages/KitSATExtratoFortes.h"

#include "peripherals/fiscal_printouts/KitSATExtratoESCPOS.h"
#include "peripherals/posprinter/KitPosPrinter.h"
#include "platform/kit/KitStr.h"
#include "sat/KitSATErro.h"

#include <algorithm>
#include <cmath>

namespace pdv::peripherals {

using namespace pdv::report;

namespace {

QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The receipt extract's lines, built by its own layout on a text-only
// printer that is never opened: the page shows the same parts in the same
// order.
class Montador : public TKitSATExtratoESCPOS {
public:
    std::vector<std::string> Linhas(const TKitSATExtratoClass& origem, pdv::sat::cfe::TCFe* cfe,
                                    pdv::sat::cfecanc::TCFeCanc* canc, TKitSATExtratoLayOut layout, int colunas)
    {
        TKitPosPrinter impressora;
        impressora.ColunasFonteNormal = colunas;
        // The logo is left out of the text because Compor draws it itself, as an image band above
        // the lines.
        impressora.ConfigLogo.IgnorarLogo = true;
        PosPrinter = &impressora;
        Sistema = origem.Sistema;
        Site = origem.Site;
        Email = origem.Email;
        Usuario = origem.Usuario;
        ImprimeQRCode = origem.ImprimeQRCode;
        // Side-by-side blocks are off because a LinhaPagina holds either a QR code or text across
        // the column, not both next to each other.
        ImprimeQRCodeLateral = false;
        ImprimeLogoLateral = false;
        ImprimeMsgOlhoNoImposto = origem.ImprimeMsgOlhoNoImposto;
        ImprimeCPFNaoInformado = origem.ImprimeCPFNaoInformado;
        ImprimeDescAcrescItem = origem.ImprimeDescAcrescItem;
        ImprimeCodigoEan = origem.ImprimeCodigoEan;
        ImprimeEmUmaLinha = origem.ImprimeEmUmaLinha;
        MsgAppQRCode = origem.MsgAppQRCode;
        CasasDecimais = origem.CasasDecimais;
        DefinirCFe(cfe);
        // A null canc is normal for a sale extract; Compor has already refused it for the
        // cancellation layout.
        if (canc) DefinirCFeCanc(canc);
        MontarExtrato(layout);
        std::vector<std::string> l = impressora.Buffer.Linhas();
        impressora.Buffer.Clear();
        // impressora dies when this method returns, so the inherited pointer must not keep its
        // address.
        PosPrinter = nullptr;
        return l;
    }
};

// Compor tests the fields in the order qrcode, code128, linha, texto, and the first that applies
// decides what is drawn. A record with a QR code therefore shows no text.
struct LinhaPagina {
    QString texto;
    bool negrito = false, linha = false;
    Qt::Alignment alinhamento = Qt::AlignLeft;
    QString qrcode;   // a QR code in place of text
    QString code128;  // a Code 128 bar code in place of text
};

// The receipt tag language read back into plain lines: alignment tags hold
// until changed, "<n>" marks a bold line, a ruler tag becomes a line, the QR
// code block keeps its content, and a "<" the layout escaped is a character.
std::vector<LinhaPagina> Ler(const std::vector<std::string>& entrada)
{
    static const std::string kIgnorar = "<ignorar_tags>", kFimIgnorar = "</ignorar_tags>";
    std::vector<LinhaPagina> saida;
    Qt::Alignment alinhamento = Qt::AlignLeft;
    std::string todas;
    // Joining the lines lets a tag's value run over several of them, and the newline added after
    // each one is what closes it in the loop below.
    for (const auto& l : entrada) todas += l + "\n";
    LinhaPagina atual;
    atual.alinhamento = alinhamento;
    std::string texto;
    // Alignment is read when the line closes, so a tag anywhere in it governs the whole line and
    // the last one wins. Resetting atual ends bold and the ruler with the line, while alinhamento
    // carries over.
    const auto fecha = [&] {
        atual.texto = FromUtf8(texto);
        atual.alinhamento = alinhamento;
        saida.push_back(atual);
        atual = {};
        texto.clear();
    };
    for (size_t i = 0; i < todas.size(); ++i) {
        const char c = todas[i];
        if (c == '\n') {
            fecha();
            continue;
        }
        if (c != '<') {
            texto += c;
            continue;
        }
        // Text in this block is copied without looking for tags, so "a<b" inside it stays "a<b".
        // Without a closing tag, the block takes the rest of the input.
        if (todas.compare(i, kIgnorar.size(), kIgnorar) == 0) {
            const size_t f = todas.find(kFimIgnorar, i + kIgnorar.size());
            const size_t ini = i + kIgnorar.size();
            texto += todas.substr(ini, (f == std::string::npos ? todas.size() : f) - ini);
            i = f == std::string::npos ? todas.size() : f + kFimIgnorar.size() - 1;
            continue;
        }
        const size_t f = todas.find('>', i);
        if (f == std::string::npos) {
            texto += c;
            continue;
        }
        const std::string tag = todas.substr(i, f - i + 1);
        // Tags that carry a value: the QR code's settings are dropped, the
        // QR code and the bar codes become their own lines.
        const auto valor = [&](const std::string& nome) {
            // Takes the text up to the closing tag and moves i to that tag's last character. For
            // "<qrcode>ABC</qrcode>" at 0, f is 7, e is 11 and i becomes 19. Callers must continue
            // at once, or the i = f below would go back and read the value as text.
            const std::string fim = "</" + nome + ">";
            const size_t e = todas.find(fim, f);
            const std::string v = todas.substr(f + 1, (e == std::string::npos ? todas.size() : e) - f - 1);
            i = e == std::string::npos ? todas.size() : e + fim.size() - 1;
            return FromUtf8(v);
        };
        if (tag == "<qrcode_tipo>" || tag == "<qrcode_error>" || tag == "<qrcode_largura>") {
            (void)valor(tag.substr(1, tag.size() - 2));
            continue;
        }
        if (tag == "<qrcode>") {
            atual.qrcode = valor("qrcode");
            continue;
        }
        if (tag == "<code128>" || tag == "<code128c>") {
            atual.code128 = valor(tag.substr(1, tag.size() - 2));
            continue;
        }
        // A tag not listed here, "</n>" included, is dropped and changes nothing; bold lasts to
        // the end of the line.
        if (tag == "</ce>") alinhamento = Qt::AlignHCenter;
        else if (tag == "</ae>" || tag == "</zera>") alinhamento = Qt::AlignLeft;
        else if (tag == "</ad>") alinhamento = Qt::AlignRight;
        else if (tag == "<n>") atual.negrito = true;
        else if (tag == "</linha_simples>" || tag == "</linha_dupla>") atual.linha = true;
        i = f;
    }
    // Every input line ends in a newline, so text is left over only when an unclosed tag swallowed
    // the last one.
    if (!texto.empty()) fecha();
    return saida;
}

}  // namespace

Documento TKitSATExtratoFortes::Compor(TKitSATExtratoLayOut layout)
{
    if (!FCFe || FCFe->infCFe.ID.empty()) throw pdv::sat::EKitSATErro("Nenhum CFe carregado na memória");
    if (layout == TKitSATExtratoLayOut::lCancelamento && !FCFeCanc)
        throw pdv::sat::EKitSATErro("Nenhum CFe de cancelamento carregado na memória");
    // A width of 302 falls outside the sheet range and is read as pixels: 302 * 25.4 / 96 is about
    // 79.9 mm.
    const bool a4 = LarguraBobina >= 210 && LarguraBobina < 250;
    Relatorio r;
    r.titulo = QStringLiteral("CF-e ") + FromUtf8(pdv::OnlyNumber(FCFe->infCFe.ID));
    const QMarginsF margens(MargemEsquerda, MargemSuperior, MargemDireita, MargemInferior);
    r.pagina = a4 ? Pagina::A4(margens) : Pagina::Bobina(LarguraBobina * 25.4 / 96.0, margens);
    const double w = r.pagina.larguraUtil();
    if (w < 30) throw ErroRelatorio("Largura da bobina muito pequena para o extrato do CF-e.");
    // 48 columns, as on an 80 mm receipt printer; on a sheet the column
    // stands in the middle at a readable size.
    const int colunas = 48;
    const double larguraCaractere = 0.6 * 25.4 / 72.0;  // mm per point of a monospace glyph
    // 48 columns take about 10.16 mm per point, so a usable 72 mm gives about 7.1 points. On a
    // sheet the 9 point cap applies, for a column of about 91.4 mm.
    const double pontos = std::min(a4 ? 9.0 : 8.0, w / (colunas * larguraCaractere));
    const double largura = std::min(w, colunas * larguraCaractere * pontos);
    const double x = (w - largura) / 2;
    Montador m;
    const auto linhas = Ler(m.Linhas(*this, FCFe, FCFeCanc, layout, colunas));
    const double alt = AlturaLinha(Mono(pontos));

    std::vector<Banda> bandas;
    if (const QImage logo = CarregarLogo(Logo); !logo.isNull()) {
        const double lw = std::min(largura, LogoWidth * 25.4 / 96.0), lh = LogoHeigth * 25.4 / 96.0;
        Banda b;
        b.altura = lh + 1;
        b.add(Imagem{QRectF(x + (largura - lw) / 2, 0, lw, lh), logo, true});
        bandas.push_back(b);
    }
    for (const LinhaPagina& l : linhas) {
        Banda b;
        if (!l.qrcode.isEmpty()) {
            const double lado = std::min(largura, 32.0);
            b.altura = lado + 2;
            b.add(CodigoQR{QRectF(x + (largura - lado) / 2, 1, lado, lado), l.qrcode});
        } else if (!l.code128.isEmpty()) {
            b.altura = 9;
            b.add(Code128{QRectF(x, 0.5, largura, 8), l.code128});
        } else if (l.linha && l.texto.trimmed().isEmpty()) {
            // A ruler takes half a text line, with the stroke in its middle. A ruler tag on a line
            // that also has text falls through to the text case.
            b.altura = alt / 2;
            b.linha(QPointF(x, alt / 4), QPointF(x + largura, alt / 4));
        } else {
            b.altura = alt;
            b.texto(QRectF(x, 0, largura, alt), l.texto, Mono(pontos, l.negrito), l.alinhamento | Qt::AlignTop, Ajuste::Encolher);
        }
        bandas.push_back(b);
    }
    if (EspacoFinal > 0) {
        Banda b;
        b.altura = EspacoFinal * 25.4 / 96.0;
        bandas.push_back(b);
    }
    Detalhe d;
    d.linhas = static_cast<int>(bandas.size());
    // The bands are captured by copy, so the callback does not depend on the local vector.
    d.banda = [bandas](int i) { return bandas[static_cast<size_t>(i)]; };
    r.detalhes.push_back(d);
    return r.compor();
}

void TKitSATExtratoFortes::Saida(TKitSATExtratoLayOut layout)
{
    const Documento d = Compor(layout);
    if (Filtro == TKitSATExtratoFiltro::fiPDF) {
        // Both file names use the sale's number, so the suffix keeps a cancellation from
        // overwriting the sale's PDF.
        const QString sufixo = layout == TKitSATExtratoLayOut::lCancelamento ? QStringLiteral("-can.pdf") : QStringLiteral(".pdf");
        arquivoPDF_ = Gravar(*this, d, QStringLiteral("AD") + FromUtf8(pdv::OnlyNumber(FCFe->infCFe.ID)) + sufixo).toStdString();
        return;
    }
    Enviar(*this, d);
}

void TKitSATExtratoFortes::ImprimirExtrato(pdv::sat::cfe::TCFe* ACFe)
{
    // The base call comes first because Saida receives only the layout and reads the document from
    // FCFe.
    TKitSATExtratoClass::ImprimirExtrato(ACFe);
    Saida(TKitSATExtratoLayOut::lCompleto);
}

void TKitSATExtratoFortes::ImprimirExtratoResumido(pdv::sat::cfe::TCFe* ACFe)
{
    TKitSATExtratoClass::ImprimirExtratoResumido(ACFe);
    Saida(TKitSATExtratoLayOut::lResumido);
}

void TKitSATExtratoFortes::ImprimirExtratoCancelamento(pdv::sat::cfe::TCFe* ACFe, pdv::sat::cfecanc::TCFeCanc* ACFeCanc)
{
    TKitSATExtratoClass::ImprimirExtratoCancelamento(ACFe, ACFeCanc);
    Saida(TKitSATExtratoLayOut::lCancelamento);
}

// Goes straight to the stream with the complete layout, whatever Filtro says, and leaves
// arquivoPDF_ untouched.
void TKitSATExtratoFortes::ImprimirExtratoPDF(QIODevice& saida, pdv::sat::cfe::TCFe* ACFe)
{
    DefinirCFe(ACFe);
    GravarPDF(Compor(TKitSATExtratoLayOut::lCompleto), saida);
}

}  // namespace pdv::peripherals
