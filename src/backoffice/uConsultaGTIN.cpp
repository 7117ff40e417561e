/*
 * Looks a product up by its GTIN in the Cosmos catalogue and fetches its picture. ConsultarCosmos
 * makes the request and hands back the raw body, LerRespostaGTIN turns such a body into product
 * data, and the image address found there is in the form BaixarImagemProduto accepts. That one
 * downloads the picture and re-encodes it as JPEG in memory, while ArquivoImagemProduto only works
 * out the file path. The functions share no state, and failures come back as empty results or an
 * error text.
 */
#include "backoffice/uConsultaGTIN.h"

#include "backoffice/uServicosProduto.h"
#include "platform/host/Host.h"
#include "platform/kit/KitJson.h"
#include "platform/net/HttpClient.h"

#include <QBuffer>
#include <QDir>
#include <QUrl>
#include <nlohmann/json.hpp>

namespace pdv::backoffice {

namespace {

// A missing key, a null and a number all give nullopt, so the caller can tell "not given" from an
// empty text.
std::optional<QString> TextoGtin(const nlohmann::json& o, const char* chave)
{
    const auto it = o.find(chave);
    if (it == o.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Reads the code nested one level down: {"ncm": {"code": "12345678"}} gives "12345678", while a
// bare string under "ncm" gives nullopt.
std::optional<QString> Codigo(const nlohmann::json& o, const char* chave)
{
    const auto it = o.find(chave);
    if (it == o.end() || !it->is_object()) return std::nullopt;
    return TextoGtin(*it, "code");
}

std::optional<Currency> Numero(const nlohmann::json& o, const char* chave, int casas = 2)
{
    const auto it = o.find(chave);
    if (it == o.end() || !it->is_number()) return std::nullopt;
    const double v = it->get<double>();
    // A price or weight past a NUMERIC(18) column is not a reading.
    if (!(v > -1e12 && v < 1e12)) return std::nullopt;
    return Currency::fromDouble(v, casas);
}

}  // namespace

std::optional<DadosGTIN> LerRespostaGTIN(const std::string& corpo)
{
    // A body that does not parse becomes a JSON null, so the object test below turns away both bad
    // JSON and valid JSON of another shape, such as an array.
    const nlohmann::json j = pdv::LerJson(corpo).value_or(nlohmann::json());
    if (!j.is_object()) return std::nullopt;
    DadosGTIN d;
    if (auto s = TextoGtin(j, "description")) d.descricao = s->left(100);
    d.ncm = Codigo(j, "ncm");
    if (d.ncm) *d.ncm = d.ncm->left(10);
    d.cest = Codigo(j, "cest");
    if (d.cest) *d.cest = d.cest->left(10);
    // The weight is read with four decimals so that the division by 1000 still has digits to
    // round: 1234.5 becomes 1.2345 and then 1.235.
    if (auto p = Numero(j, "net_weight", 4)) d.peso = p->div(Currency(1000)).rounded(3, Rounding::HalfAwayFromZero);
    // The first of them that is a number (the catalogue sends null for a
    // price it does not know).
    for (const char* c : {"avg_price", "price", "max_price"})
        if ((d.preco = Numero(j, c))) break;
    // A picture field that is missing or only blanks falls through to the thumbnail; with neither,
    // the address stays empty.
    QString img = TextoGtin(j, "gtin_picture").value_or(QString()).trimmed();
    if (img.isEmpty()) img = TextoGtin(j, "thumbnail").value_or(QString()).trimmed();
    d.imagem = EnderecoImagem(img);
    return d;
}

QString EnderecoImagem(QString e)
{
    if (!e.toLower().contains(QStringLiteral("http")) && e.startsWith(QStringLiteral("//"))) e.prepend(QStringLiteral("https:"));
    return e;
}

ResultadoGTIN ConsultarCosmos(const QString& host, const QString& gtin, const QString& token)
{
    ResultadoGTIN r;
    try {
        // Thrown rather than returned so that the catch below reports it in the same way as a
        // network failure, with the same prefix.
        if (host.isEmpty()) throw std::runtime_error("serviço da Cosmos não configurado.");
        pdv::HttpSettings s = HttpServico(5000, 15000, 1u << 20);
        s.followRedirects = true;  // on the same host only: the token goes nowhere else
        HttpClient c(s);
        const HttpResponse a =
            c.get("https://" + host.toStdString() + "/gtins/" + pdv::urlEncode(gtin.toStdString()) + ".json",
                  {{"X-Cosmos-Token", token.toStdString()},
                   {"User-Agent", "Cosmos-API-Request"},
                   {"Content-Type", "application/json;charset=UTF-8"},
                   {"Accept", "application/json"}});
        // The body is passed on unparsed; success here means only that the HTTP status was good,
        // not that the answer holds a product.
        if (a.ok()) {
            r.sucesso = true;
            r.resposta = a.body;
        } else if (a.status == 404) {
            r.erro = QString::fromUtf8("Produto não encontrado na Cosmos.");
        } else if (a.status == 401) {
            r.erro = QString::fromUtf8("Erro 401: Token inválido.");
        } else {
            r.erro = QString::fromUtf8("Erro na API (%1): %2")
                         .arg(a.status)
                         .arg(QString::fromUtf8("O servidor respondeu com o status HTTP %1.").arg(a.status));
        }
    } catch (const std::exception& e) {
        r.erro = QString::fromUtf8("Erro de conexão: ") + QString::fromUtf8(e.what());
    }
    return r;
}

namespace {

// Needs both a web scheme and a host, so an empty address or a bare path ends the download before
// any request.
bool Web(const QString& endereco)
{
    const QUrl u(endereco);
    return u.isValid() && (u.scheme() == QStringLiteral("https") || u.scheme() == QStringLiteral("http")) &&
           !u.host().isEmpty();
}

// An empty result means that the exchange itself failed; an HTTP error status still comes back as
// a response for the caller to judge.
std::optional<HttpResponse> Baixar(const std::string& url, const HttpHeaders& h)
{
    try {
        pdv::HttpSettings s = HttpServico(5000, 15000, 5u << 20);
        s.allowPlainHttp = true;  // a public picture; nothing is sent with it
        s.followRedirects = true;
        // A link from the catalogue's answer: this machine and the shop's
        // network are not reached through it.
        s.publicAddressesOnly = !HostDeServico(QUrl(QString::fromStdString(url)));
        HttpClient c(s);
        return c.get(url, h);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

// On failure the result has a null image and no bytes, so callers must test it before use.
ImagemProduto BaixarImagemProduto(const QString& endereco, const QString& gtin, const QString& hostSite,
                                  const QString& hostProxy)
{
    ImagemProduto img;
    if (!Web(endereco)) return img;
    HttpHeaders h{{"User-Agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                                 "Chrome/120.0.0.0 Safari/537.36"},
                  {"Accept", "image/avif,image/webp,image/apng,image/svg+xml,image/*,*/*;q=0.8"},
                  {"Sec-Fetch-Dest", "image"},
                  {"Sec-Fetch-Mode", "no-cors"},
                  {"Sec-Fetch-Site", "cross-site"}};
    if (!hostSite.isEmpty())
        h.push_back({"Referer", "https://" + hostSite.toStdString() + "/produtos/" + pdv::urlEncode(gtin.toStdString())});
    std::optional<HttpResponse> r = Baixar(QUrl(endereco).toString(QUrl::FullyEncoded).toStdString(), h);
    // The proxy gets a second try only after no response, a 403 or an empty body. A 404 with a
    // body is final and is dropped by the status test further down.
    if ((!r || r->status == 403 || r->body.empty()) && !hostProxy.isEmpty()) {
        QString curto = endereco;
        const auto tira = [&curto](const QString& p) {
            const qsizetype i = curto.indexOf(p, 0, Qt::CaseInsensitive);
            if (i >= 0) curto.remove(i, p.size());
        };
        tira(QStringLiteral("https://"));
        tira(QStringLiteral("http://"));
        // The address is a query value: encoded, so its own "&" and "?"
        // cannot change the proxy's parameters.
        r = Baixar("https://" + hostProxy.toStdString() + "/?url=" + pdv::urlEncode(curto.toStdString()) +
                       "&w=500&output=jpg&bg=white&q=95&we=1",
                   {{"User-Agent", "Mozilla/5.0"}});
    }
    if (!r || r->status != 200 || r->body.empty()) return img;
    // By content, whatever the address says; only a picture is kept, written
    // again by the image codec.
    img.imagem.loadFromData(QByteArray::fromStdString(r->body));
    // An error page sent with status 200 does not decode as a picture and ends here, with the
    // bytes still empty.
    if (img.imagem.isNull()) return img;
    // The buffer writes straight into the result, so the bytes are the new JPEG and not the
    // downloaded data, whatever format arrived.
    QBuffer b(&img.bytes);
    b.open(QIODevice::WriteOnly);
    img.imagem.save(&b, "JPG");
    return img;
}

// Asking for the path also creates the folder, parents included, so the caller can write the file
// at once. An empty folder argument selects imgProdutos beside the executable.
QString ArquivoImagemProduto(const QString& gtin, const QString& pasta)
{
    const QString p = pasta.isEmpty() ? pdv::host::executableDir() + QStringLiteral("/imgProdutos") : pasta;
    QDir().mkpath(p);
    return p + QLatin1Char('/') + gtin + QStringLiteral(".jpg");
}

}  // namespace pdv::backoffice
