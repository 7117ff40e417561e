/*
 * Looks for a product's picture on the network, writes it into a folder and keeps it decoded and
 * as Base64 text. Buscar fixes the target path first, then tries the catalogue by product code,
 * then the image search, and, when the search throws, the first https picture of the page it had
 * downloaded. The three ways share the path in CaminhoDaImagem: they write the file there, and
 * Normalizar and DefinirBase64 read it back, so these two come after the download.
 */
#include "backoffice/DTImagem.h"

#include "backoffice/uServicosProduto.h"
#include "core/uSeletor.h"
#include "platform/kit/KitStr.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Modal.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace pdv::backoffice {

// The two hosts are taken from the configuration once, at construction. An empty host turns its
// source off.
TDTImagem::TDTImagem(QObject*)
    : hostImagensGtin(servicosProduto().hostImagensGtin), hostBuscaImagens(servicosProduto().hostBuscaImagens)
{
}

namespace {

// The optional returned is filled whenever the call returns. An exception from the client passes
// through to the caller, and both callers run under a try.
std::optional<pdv::HttpResponse> Get(const std::string& url, const pdv::HttpHeaders& h = {})
{
    pdv::HttpSettings s = HttpServico(5000, 15000, 8u << 20);
    s.followRedirects = true;
    pdv::HttpClient c(s);
    return c.get(url, h);
}

// The waiting window: "Aguarde", "Pesquisando imagem do produto".
class TfrmStatusX : public pdv::ui::Form {
public:
    TfrmStatusX() : pdv::ui::Form(nullptr, QStringLiteral("frmStatusX"))
    {
        setWindowTitle(QStringLiteral("Status"));
        auto* l = new QVBoxLayout(this);
        l->addWidget(new QLabel(QStringLiteral("Aguarde"), this));
        l->addWidget(new QLabel(QStringLiteral("Pesquisando imagem do produto"), this));
    }
};

}  // namespace

// Failure is not reported to the caller by a return value or by the exceptions of the search,
// which end in the fallback.
void TDTImagem::Buscar(const QString& Codigo, const QString& Descricao, const QString& NomeDaImagem)
{
    std::unique_ptr<TfrmStatusX> status;
    if (MostrarBarraStatus) {
        status = std::make_unique<TfrmStatusX>();
        status->show();
        status->raise();
        // Lets the waiting window be painted before the requests below, which hold this thread
        // until they end.
        QApplication::processEvents();
    }
    // CaminhoDaImagem enters as a folder and leaves as a file, so the folder is kept on the first
    // call. Without that, a second search after "/fotos" would build "/fotos/1.jpg/2.jpg".
    if (pasta_.isEmpty()) pasta_ = CaminhoDaImagem;
    const QString nome = NomeArquivoSeguro(NomeDaImagem.isEmpty() ? Codigo : NomeDaImagem);
    if (nome.isEmpty()) return;  // no name that stays inside the folder
    QDir().mkpath(pasta_);
    CaminhoDaImagem = QDir(pasta_).filePath(nome + QStringLiteral(".jpg"));
    // The earlier picture goes first, so a search that finds nothing does not leave an old file
    // under this name.
    QFile::remove(CaminhoDaImagem);
    if (ConsultarNaCosmos && DoCatalogo(Codigo)) return;
    // Declared outside the try so that the fallback can use the page when the failure came after
    // its download. If the request itself failed, it is empty.
    QByteArray pagina;
    try {
        DaBusca(Codigo, Descricao, pagina);
    } catch (const std::exception&) {
        Fallback(pagina);
    }
}

bool TDTImagem::DoCatalogo(const QString& gtin)
{
    try {
        if (hostImagensGtin.isEmpty()) return false;
        const auto r = Get("https://" + hostImagensGtin.toStdString() + "/products/" + pdv::urlEncode(gtin.toStdString()));
        if (!r || !r->ok() || r->body.empty()) return false;
        // A server may answer an error page with a success status, so the first 512 bytes are
        // checked for HTML or a 404 text before decoding.
        const QString inicio = QString::fromUtf8(r->body.substr(0, 512).c_str(), static_cast<int>(std::min<size_t>(512, r->body.size())));
        if (inicio.contains(QStringLiteral("<html"), Qt::CaseInsensitive) || inicio.contains(QStringLiteral("404"))) return false;
        const QByteArray bytes = QByteArray::fromStdString(r->body);
        QImage img;
        if (!img.loadFromData(bytes)) return false;
        // The picture as the codec writes it again, not the bytes received
        // (a picture with something appended stays a picture only).
        if (!img.save(CaminhoDaImagem, "JPG")) return false;
        Imagem = img;
        DefinirBase64();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TDTImagem::DaBusca(const QString& Codigo, const QString& Descricao, QByteArray& pagina)
{
    // Returning without an exception also skips the fallback, which would have no page to read.
    if (hostBuscaImagens.isEmpty()) return;
    // Words encoded for the query, joined by "+" as the search engine reads blanks.
    const QStringList palavras = (Codigo + QStringLiteral(" + ") + Descricao).trimmed().split(QLatin1Char(' '));
    // Code 789 and description "Cafe Forte" give the words 789, +, Cafe and Forte, sent as
    // 789+%2B+Cafe+Forte. The plus sign typed between code and description is encoded, and the
    // ones that join the words are not.
    std::string q;
    for (qsizetype i = 0; i < palavras.size(); ++i) {
        if (i > 0) q += '+';
        q += pdv::urlEncode(palavras[i].toStdString());
    }
    const auto r = Get("https://" + hostBuscaImagens.toStdString() + "/search?q=" + q + "&tbm=isch",
                       {{"User-Agent", "Mozilla/5.0"}});
    if (!r || !r->ok()) throw std::runtime_error("Falha na busca de imagens.");
    // Kept before any picture is chosen, so a failed choice or download still leaves the page to
    // the fallback.
    pagina = QByteArray::fromStdString(r->body);
    const QStringList enderecos = EnderecosImagens(pagina);
    QString escolha;
    // The automatic choice is the second address of the page, so a page with a single one gives no
    // choice.
    if (enderecos.size() > 1) {
        escolha = enderecos[1];
        escolha.remove(QStringLiteral("data:image/jpeg;base64,"));
    }
    if (HabilitaSeletor) {
        pdv::core::TFrmSeletor s;
        s.http() = HttpServico(5000, 10000, 5u << 20);
        s.http().allowPlainHttp = true;  // public pictures
        s.servicoConfigurado = HostDeServico;
        int id = 0;
        for (const QString& e : enderecos) {
            // Counted before the filter, so the number is the position in the page: the third
            // address is 3 even when the second was left out.
            ++id;
            if (e.contains(QStringLiteral("http"))) s.cdsIMG.append({id, e.left(1000)});
        }
        s.Carregando = true;
        pdv::ui::execModal(s);
        // The user's choice replaces the automatic one. Closing the selector with no address ends
        // the search without an error and so without the fallback.
        escolha = s.UrlImagem;
    }
    if (escolha.isEmpty()) return;
    // The exception takes Buscar to the fallback, which tries another address of the same page.
    if (!BaixarParaArquivo(escolha)) throw std::runtime_error("Falha ao baixar a imagem escolhida.");
    Normalizar();
    DefinirBase64();
    if (Imagem.isNull()) Imagem.load(CaminhoDaImagem);
}

void TDTImagem::Fallback(const QByteArray& pagina)
{
    const QByteArray marca("src=\"https://");
    const qsizetype i = pagina.indexOf(marca);
    // Cleared before the first exit, so when no picture is found the text of an earlier one does
    // not remain.
    ImgBase64.clear();
    if (i < 0) return;
    // Skips the five characters of src=" so that the address begins at https and runs to the
    // closing quote.
    const qsizetype ini = i + 5;
    const qsizetype fim = pagina.indexOf('"', ini);
    if (fim < 0) return;
    if (!BaixarParaArquivo(QString::fromLatin1(pagina.mid(ini, fim - ini)))) return;
    Normalizar();
    DefinirBase64();
}

bool TDTImagem::BaixarParaArquivo(const QString& endereco)
{
    // An address with no scheme, such as "/img/1.png", is refused below, as is the text left from
    // an embedded picture.
    const QUrl u(endereco);
    // Only web addresses are fetched.
    if (!u.isValid() || (u.scheme() != QStringLiteral("https") && u.scheme() != QStringLiteral("http"))) return false;
    pdv::HttpSettings s = HttpServico(5000, 15000, 8u << 20);
    s.allowPlainHttp = true;  // a public picture
    s.followRedirects = true;
    // The link comes from a search page: this machine and the shop's
    // network are not reached through it.
    s.publicAddressesOnly = !HostDeServico(u);
    try {
        pdv::HttpClient c(s);
        const pdv::HttpResponse r = c.get(u.toString(QUrl::FullyEncoded).toStdString(), {{"User-Agent", "Mozilla/5.0"}});
        if (!r.ok() || r.body.empty()) return false;
        // Only a picture is kept, written again by the image codec: bytes
        // that do not decode as one (a page, a script) never reach the file.
        const QImage img = QImage::fromData(QByteArray::fromStdString(r.body));
        if (img.isNull()) return false;
        // The extension of the target decides the format written, whatever format was received.
        // Buscar names its files .jpg.
        const bool png = CaminhoDaImagem.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive);
        return img.save(CaminhoDaImagem, png ? "PNG" : "JPG");
    } catch (const std::exception&) {
        return false;
    }
}

void TDTImagem::Normalizar()
{
    // Works on .jpg files alone. The file is decoded and written again, and the decoded picture
    // becomes Imagem.
    if (!CaminhoDaImagem.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive)) return;
    QImage img;
    if (!img.load(CaminhoDaImagem, "JPG")) return;
    img.save(CaminhoDaImagem, "JPG");
    Imagem = img;
}

void TDTImagem::DefinirBase64()
{
    const QString ext = QFileInfo(CaminhoDaImagem).suffix().toLower();
    QImage img;
    const char* formato = nullptr;
    if (ext == QStringLiteral("jpg") || ext == QStringLiteral("jpeg")) {
        formato = "JPG";
        // The content may not match the extension, so the format is tried explicitly. The second
        // attempt is made when the first fails, and the format changes when that one succeeds; if
        // both fail, the null picture clears the text below.
        if (!img.load(CaminhoDaImagem, "JPG") && img.load(CaminhoDaImagem, "PNG")) formato = "PNG";
    } else if (ext == QStringLiteral("png")) {
        formato = "PNG";
        if (!img.load(CaminhoDaImagem, "PNG") && img.load(CaminhoDaImagem, "BMP")) formato = "BMP";
    }
    if (img.isNull() || !formato) {
        ImgBase64.clear();
        return;
    }
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, formato);
    // The size is that of the encoded picture before Base64, which adds about a third: 51200 bytes
    // give 50.
    TamanhoKB = bytes.size() / 1024.0;
    ImgBase64 = Base64Mime(bytes);
}

}  // namespace pdv::backoffice
