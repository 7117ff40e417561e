// The NFC-e receipt as a PDF: the same lines the ESC/POS layout composes for
// the roll printer, laid out on one narrow page in a monospace font, with the
// QR code drawn as a picture. The PDF is made without any printer: the
// layout only fills the printer component's buffer, which is read back here
// and never sent.
#include "closing/uDmNFe.h"

#include "nfe_componente/KitNFeNotasFiscais.h"
#include "peripherals/fiscal_printouts/KitNFeDANFeESCPOS.h"
#include "peripherals/image/KitImage.h"
#include "peripherals/posprinter/KitPosPrinter.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace pdv::closing {

using namespace pdv::peripherals;

namespace {

// The receipt layout, composing into its printer's buffer without printing.
class ComposicaoDANFCe : public TKitNFeDANFeESCPOS {
public:
    std::vector<std::string> Compor(const pdv::nfe::TNFe& nfe)
    {
        PosPrinter()->Buffer.Clear();
        FpNFe = &nfe;
        MontarDANFE();
        std::vector<std::string> linhas = PosPrinter()->Buffer.Linhas();
        PosPrinter()->Buffer.Clear();
        return linhas;
    }
};

enum class Alinhamento { Esquerda, Centro, Direita };

struct Elemento {
    enum Tipo { Texto, QRCode, Regua } tipo = Texto;
    Alinhamento alinhamento = Alinhamento::Esquerda;
    std::string texto;  // the line, the QR content, or the rule's character
    bool expandido = false;  // double-width text ("<e>"), half the columns
};

// Blocks whose content configures the printer and is not printed.
const std::set<std::string>& BlocosDeConfiguracao()
{
    static const std::set<std::string> b = {
        "qrcode_tipo", "qrcode_error", "qrcode_largura", "mp_direcao", "mp_esquerda", "mp_topo",
        "mp_altura",   "mp_largura",   "mp_espaco",      "mp_pos",     "bmp",         "logo_imprimir",
        "logo_kc1",    "logo_kc2",     "logo_fatorx",    "logo_fatory"};
    return b;
}

// Reads the tag text of the printer's buffer back into plain lines: style
// tags are dropped, alignment tags set the alignment of the next lines,
// "<ignorar_tags>" keeps its content literally (an escaped "<" of a value).
class Leitor {
public:
    std::vector<Elemento> elementos;

    void Entrada(const std::string& s)
    {
        bool emitiu = false;  // something other than text came out of this line
        for (size_t i = 0; i < s.size();) {
            if (s.compare(i, 2, "\r\n") == 0 || s[i] == '\n' || s[i] == '\r') {
                Quebra(true);
                i += s.compare(i, 2, "\r\n") == 0 ? 2 : 1;
                emitiu = false;
                continue;
            }
            if (s[i] == '<') {
                const size_t f = s.find('>', i);
                const std::string tag = f == std::string::npos ? std::string() : s.substr(i, f - i + 1);
                if (Tag(tag)) {
                    const std::string nome = tag.substr(tag[1] == '/' ? 2 : 1, tag.size() - (tag[1] == '/' ? 3 : 2));
                    const bool fecha = tag[1] == '/';
                    const std::string fim = "</" + nome + ">";
                    size_t depois = f + 1;
                    if (!fecha && (nome == "ignorar_tags" || nome == "qrcode" || BlocosDeConfiguracao().count(nome))) {
                        const size_t e = s.find(fim, depois);
                        const std::string conteudo = s.substr(depois, e == std::string::npos ? std::string::npos : e - depois);
                        depois = e == std::string::npos ? s.size() : e + fim.size();
                        if (nome == "ignorar_tags") {
                            Texto(conteudo);
                        } else if (nome == "qrcode") {
                            Quebra(false);
                            elementos.push_back({Elemento::QRCode, Alinhamento::Centro, conteudo});
                            emitiu = true;
                        }
                    } else if (fecha) {
                        emitiu = Comando(nome) || emitiu;
                    } else if (nome == "e") {
                        expandidoAtual_ = true;
                    }
                    i = depois;
                    continue;
                }
            }
            Texto(std::string(1, s[i++]));
        }
        // Every buffer entry ends in a line feed; an entry that only carried a
        // QR code or a rule leaves no blank line behind.
        if (!linha_.empty() || !emitiu) Quebra(true);
    }

private:
    static bool Tag(const std::string& t)
    {
        if (t.size() < 3) return false;
        const size_t ini = t[1] == '/' ? 2 : 1;
        if (ini >= t.size() - 1) return false;
        for (size_t k = ini; k + 1 < t.size(); ++k) {
            const char c = t[k];
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
        }
        return true;
    }

    // A line takes the alignment in force at its first character.
    void Texto(const std::string& t)
    {
        if (linha_.empty() && !alinhamentoLinha_) {
            alinhamentoLinha_ = alinhamentoAtual_;
            expandidoLinha_ = expandidoAtual_;
        }
        linha_ += t;
    }

    // Returns true when the command printed something of its own.
    bool Comando(const std::string& nome)
    {
        if (nome == "e") expandidoAtual_ = false;
        else if (nome == "ce") alinhamentoAtual_ = Alinhamento::Centro;
        else if (nome == "ae") alinhamentoAtual_ = Alinhamento::Esquerda;
        else if (nome == "zera") {
            alinhamentoAtual_ = Alinhamento::Esquerda;
            expandidoAtual_ = false;
        }
        else if (nome == "ad") alinhamentoAtual_ = Alinhamento::Direita;
        else if (nome == "lf") Quebra(true);
        else if (nome == "linha_simples" || nome == "linha_dupla") {
            Quebra(false);
            elementos.push_back({Elemento::Regua, Alinhamento::Esquerda, nome == "linha_dupla" ? "=" : "-"});
            return true;
        }
        return false;
    }

    void Quebra(bool vazia)
    {
        if (linha_.empty() && !vazia) return;
        elementos.push_back({Elemento::Texto, alinhamentoLinha_.value_or(alinhamentoAtual_), linha_, expandidoLinha_});
        linha_.clear();
        alinhamentoLinha_.reset();
        expandidoLinha_ = false;
    }

    std::string linha_;
    Alinhamento alinhamentoAtual_ = Alinhamento::Esquerda;
    std::optional<Alinhamento> alinhamentoLinha_;
    bool expandidoAtual_ = false, expandidoLinha_ = false;
};

QImage ImagemQRCode(const std::string& conteudo)
{
    TKitBitmap bmp;
    PintarQRCode(conteudo, bmp);
    QImage img(bmp.Width, bmp.Height, QImage::Format_RGB32);
    for (int y = 0; y < bmp.Height; ++y)
        for (int x = 0; x < bmp.Width; ++x) img.setPixel(x, y, bmp.Pixel(x, y) == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return img;
}

}  // namespace

QByteArray TdmNFe::PdfDANFCe(const QString& xml)
{
    pdv::dfe::TKitNFe kit;
    kit.NotasFiscais().LoadFromString(xml.toStdString(), false);
    if (kit.NotasFiscais().Count() == 0) throw std::runtime_error("XML da NFC-e não informado ou inválido.");
    const pdv::nfe::TNFe& nfe = kit.NotasFiscais().Items(0).NFe();
    if (nfe.Ide.modelo != 65) throw std::runtime_error("O XML informado não é de uma NFC-e (modelo 65).");

    // 48 columns: the usual 80 mm roll in its condensed font.
    constexpr int colunas = 48;
    TKitPosPrinter impressora;
    impressora.ColunasFonteNormal = colunas;
    ComposicaoDANFCe layout;
    layout.SetPosPrinter(&impressora);
    layout.SetKitNFe(&kit);
    layout.SuportaCondensado = false;
    layout.SetImprimeEmUmaLinha(KitNFeDANFeESCPOS1->ImprimeEmUmaLinha());
    layout.ImprimeDescAcrescItem = KitNFeDANFeESCPOS1->ImprimeDescAcrescItem;
    layout.ImprimeNomeFantasia = KitNFeDANFeESCPOS1->ImprimeNomeFantasia;
    layout.ImprimeTributos = KitNFeDANFeESCPOS1->ImprimeTributos;
    layout.ViaConsumidor = KitNFeDANFeESCPOS1->ViaConsumidor;
    layout.Sistema = KitNFeDANFeESCPOS1->Sistema;
    layout.Site = KitNFeDANFeESCPOS1->Site;
    layout.vTribFed = KitNFeDANFeESCPOS1->vTribFed;
    layout.vTribEst = KitNFeDANFeESCPOS1->vTribEst;
    layout.vTribMun = KitNFeDANFeESCPOS1->vTribMun;
    Leitor leitor;
    for (const std::string& l : layout.Compor(nfe)) leitor.Entrada(l);
    layout.SetKitNFe(nullptr);

    // Long lines wrap at the roll's width, as the printer would; the blank
    // feed lines before the header and after the cut are left out.
    std::vector<Elemento> elementos;
    for (const Elemento& e : leitor.elementos) {
        if (e.tipo != Elemento::Texto) {
            elementos.push_back(e);
            continue;
        }
        const int largura = e.expandido ? colunas / 2 : colunas;
        QString t = QString::fromStdString(e.texto);
        do {
            elementos.push_back({Elemento::Texto, e.alinhamento, t.left(largura).toStdString(), e.expandido});
            t = t.mid(largura);
        } while (!t.isEmpty());
    }
    auto vazia = [](const Elemento& e) { return e.tipo == Elemento::Texto && e.texto.empty(); };
    while (!elementos.empty() && vazia(elementos.front())) elementos.erase(elementos.begin());
    while (!elementos.empty() && vazia(elementos.back())) elementos.pop_back();

    const QString chave = QString::fromStdString(nfe.infNFe.ID).remove(QStringLiteral("NFe"));
    QByteArray saida;
    QBuffer buffer(&saida);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    constexpr int dpi = 300;
    pdf.setResolution(dpi);
    pdf.setCreator(QStringLiteral("PDV"));
    pdf.setTitle(QStringLiteral("NFC-e ") + chave);

    QFont fonte(QStringLiteral("DejaVu Sans Mono"));
    fonte.setStyleHint(QFont::Monospace);
    fonte.setPointSizeF(7.5);
    QFont largo(fonte);
    largo.setStretch(200);
    const QFontMetricsF fm(fonte, &pdf);
    const QFontMetricsF fmLargo(largo, &pdf);
    const double mm = dpi / 25.4;
    const double margem = 3 * mm;
    const double largura = colunas * fm.horizontalAdvance(QLatin1Char('M'));
    const double altLinha = fm.lineSpacing();
    const double ladoQR = 32 * mm;
    double altura = 2 * margem;
    for (const Elemento& e : elementos) altura += e.tipo == Elemento::QRCode ? ladoQR + altLinha : altLinha;

    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setPageSize(QPageSize(QSizeF((largura + 2 * margem) / mm, altura / mm), QPageSize::Millimeter,
                              QStringLiteral("DANFCe"), QPageSize::ExactMatch));
    QPainter p;
    if (!p.begin(&pdf)) throw std::runtime_error("Não foi possível gerar o PDF da NFC-e.");
    p.setFont(fonte);
    p.setPen(Qt::black);
    double y = margem;
    for (const Elemento& e : elementos) {
        if (e.tipo == Elemento::QRCode) {
            const QRectF r(margem + (largura - ladoQR) / 2, y + altLinha / 2, ladoQR, ladoQR);
            p.drawImage(r, ImagemQRCode(e.texto));
            y += ladoQR + altLinha;
            continue;
        }
        QString t = e.tipo == Elemento::Regua ? QString(colunas, QLatin1Char(e.texto.empty() ? '-' : e.texto[0]))
                                              : QString::fromStdString(e.texto);
        p.setFont(e.expandido ? largo : fonte);
        const double w = (e.expandido ? fmLargo : fm).horizontalAdvance(t);
        double x = margem;
        if (e.alinhamento == Alinhamento::Centro) x += std::max(0.0, (largura - w) / 2);
        else if (e.alinhamento == Alinhamento::Direita) x += std::max(0.0, largura - w);
        p.drawText(QPointF(x, y + fm.ascent()), t);
        y += altLinha;
    }
    p.end();
    return saida;
}

}  // namespace pdv::closing
