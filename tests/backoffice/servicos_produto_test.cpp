// The product register's outside services against loopback HTTPS stand-ins:
// the NCM prediction chain and table check, the GTIN catalogue with its
// picture hosts and resizing proxy, the image fetcher and the marketplace
// addresses.
#include "backoffice/DTImagem.h"
#include "backoffice/uBuscaWeb.h"
#include "backoffice/uCadProduto.h"
#include "backoffice/uConsultaGTIN.h"
#include "backoffice/uServicosProduto.h"
#include "core/Udados.h"
#include "platform/net/LoopbackHttps.h"
#include "platform/ui/ModalTesting.h"
#include "support/TestDb.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <nlohmann/json.hpp>

#include <map>
#include <mutex>

using namespace pdv::backoffice;
using pdv::Currency;

namespace {

// The parse result is dereferenced unchecked, so pass only literals that form a valid amount.
Currency C(const char* s) { return *Currency::parse(s); }

// A copy of the parts of a request that tests look at, kept because the httplib request is gone
// once its handler returns. Headers sit in a multimap so that a repeated name keeps its values.
struct Pedido {
    std::string metodo, caminho, corpo;
    std::multimap<std::string, std::string> cabecalhos;
    std::map<std::string, std::string> parametros;
    // HTTP header names ignore case, hence strcasecmp. The first match wins, and a missing header
    // gives the same empty string as an empty one.
    std::string cabecalho(const std::string& n) const
    {
        for (const auto& [k, v] : cabecalhos)
            if (strcasecmp(k.c_str(), n.c_str()) == 0) return v;
        return {};
    }
};

// One loopback HTTPS server whose answers the test sets per path.
class Servidor {
public:
    using Rota = std::function<void(const Pedido&, httplib::Response&)>;
    // One handler serves GET and POST for every path and is registered before the server starts.
    // It runs on server threads while the test thread sets routes and reads requests, so both
    // sides take m_.
    Servidor()
    {
        const auto h = [this](const httplib::Request& req, httplib::Response& res) {
            Pedido p{req.method, req.path, req.body, {}, {}};
            for (const auto& [k, v] : req.headers) p.cabecalhos.insert({k, v});
            // Assignment keeps the last value when a query parameter is repeated.
            for (const auto& [k, v] : req.params) p.parametros[k] = v;
            // The route is copied under the lock but called after its release. A route that
            // sleeps, as Responde can, would otherwise block rota() and pedidos() on the test
            // thread.
            Rota r;
            {
                std::lock_guard<std::mutex> l(m_);
                // Recording comes before the route look-up, so a request that ends in 404 is
                // counted as well.
                pedidos_.push_back(p);
                const auto it = rotas_.find(req.path);
                if (it != rotas_.end()) r = it->second;
            }
            if (r) r(p, res);
            else res.status = 404;
        };
        s_.server().Get(".*", h);
        s_.server().Post(".*", h);
        s_.start();
    }
    // May be called while the server runs. It replaces an earlier answer for the same path and
    // counts from the next request on.
    void rota(const std::string& caminho, Rota r)
    {
        std::lock_guard<std::mutex> l(m_);
        rotas_[caminho] = std::move(r);
    }
    // Returns a copy, so the caller can walk it while more requests arrive. An empty path selects
    // every request; otherwise the path must match exactly, without its query string, which is in
    // parametros.
    std::vector<Pedido> pedidos(const std::string& caminho = {})
    {
        std::lock_guard<std::mutex> l(m_);
        std::vector<Pedido> v;
        for (const Pedido& p : pedidos_)
            if (caminho.empty() || p.caminho == caminho) v.push_back(p);
        return v;
    }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(s_.port()); }
    int porta() const { return s_.port(); }

private:
    pdvtest::LoopbackHttps s_{false};
    std::mutex m_;
    std::map<std::string, Rota> rotas_;
    std::vector<Pedido> pedidos_;
};

// Encodes a plain 40 by 30 picture in memory. The save result is not checked, so formato must be
// one that Qt can write.
std::string Imagem(const char* formato, QColor cor = Qt::red)
{
    QImage i(40, 30, QImage::Format_RGB32);
    i.fill(cor);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    i.save(&buf, formato);
    return b.toStdString();
}

// The lambda captures by value because it runs later on a server thread, when the arguments are
// gone. The delay holds back only the answer: the handler has recorded the request before the
// route sleeps.
Servidor::Rota Responde(int status, std::string corpo, std::string tipo = "application/json", int atrasoMs = 0)
{
    return [=](const Pedido&, httplib::Response& r) {
        if (atrasoMs) std::this_thread::sleep_for(std::chrono::milliseconds(atrasoMs));
        r.status = status;
        r.set_content(corpo, tipo);
    };
}

// Each test gets its own database rows, server and temporary folder, so request counts and cached
// pictures start from nothing.
class ServicosProdutoTeste : public pdv::test::DadosFixture {
protected:
    void SetUp() override
    {
        DadosFixture::SetUp();
        // The token is stored with a blank on each side on purpose: the catalogue test expects the
        // header to carry it trimmed.
        sql("insert into EMPRESA (CODIGO, RAZAO, FANTASIA, CNPJ, PESQUISA_POR_PARTE, CST_ICMS, CFOP, TOKEN_COSMOS) "
            "values (1, 'LOJA LTDA', 'LOJA', '11.222.333/0001-81', 'N', '000', '5102', ' tk-segredo ')");
        // Reopening makes the query read the row just inserted.
        dados->qryEmpresa.close();
        dados->qryEmpresa.open();
        dados->idEmpresa = 1;
        sql("insert into UNIDADE (CODIGO, DESCRICAO) values ('UN', 'UNIDADE')");
        sql("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, UNIDADE, PR_VENDA, ATIVO, COMPOSICAO, GRADE, CSTICMS, "
            "CODBARRA, NCM) values (1, 1, 'REFRIGERANTE', 'UN', 1, 'S', 'N', 'N', '000', '7891234567895', '22030000')");
        ServicosProduto s;
        // All outside hosts point to the one server, so tests tell the services apart by path
        // alone.
        s.hostPrevisaoNCM = s.hostPortalNCM = s.hostCosmosApi = s.hostCosmosSite = s.hostProxyImagem =
            s.hostImagensGtin = s.hostBuscaImagens = web.host();
        // The test authority is named here so that the HTTPS clients accept the loopback
        // certificate.
        s.caFile = QString::fromStdString(pdvtest::TestPki::get().ca().string());
        definirServicosProduto(s);
    }
    void TearDown() override
    {
        // The service settings outlive the fixture object, so they go back to their defaults
        // before the next test.
        definirServicosProduto({});
        DadosFixture::TearDown();
    }
    void sql(const QString& s, const QVariantMap& p = {}) { dados->Conexao.execute(s, p); }
    // Opens the register on one product, already in edit mode so that look-ups can write to the
    // row. Forms opened in the same test share the picture folder, which is how a second form
    // finds a picture the first one cached.
    std::unique_ptr<TFrmCadProduto> abrir(int codigo = 1)
    {
        auto f = std::make_unique<TFrmCadProduto>(*dados);
        f->pastaImagens = pasta.filePath(QStringLiteral("imgProdutos"));
        f->qryProdutos.close();
        f->qryProdutos.setParam("id", codigo);
        f->qryProdutos.open();
        f->qryProdutos.edit();
        return f;
    }
    // Runs the event loop until the form has no job left, for at most 20 seconds. On a timeout the
    // macro returns from this helper only, so the calling test goes on to its own checks.
    void aguardar(TFrmCadProduto& f) { QTRY_COMPARE_WITH_TIMEOUT(f.trabalhosEmCurso(), 0, 20000); }
    Servidor web;
    QTemporaryDir pasta;
};

}  // namespace

// ---- NCM --------------------------------------------------------------------

TEST_F(ServicosProdutoTeste, NcmChain)
{
    // Only the barcode earns a code; other input gets a null label. The NCM that reaches the row
    // therefore shows which value was sent.
    web.rota("/api/predict", [](const Pedido& p, httplib::Response& r) {
        const auto j = nlohmann::json::parse(p.corpo);
        const bool barras = j.at("data").at(0) == "7891234567895";
        r.set_content(barras ? R"({"data":[{"label":"22021000","score":0.9}]})" : R"({"data":[{"label":null}]})",
                      "application/json");
    });
    auto f = abrir();
    // A known NCM is not sent, neither by the button nor on leaving the description.
    f->verifica_ncm();
    f->CadeiaNCM();
    EXPECT_TRUE(web.pedidos("/api/predict").empty());

    // Unknown NCM, empty description: the barcode is sent and its answer
    // ends the chain (the box barcode is not sent).
    f->qryProdutos.setValue("NCM", QStringLiteral("00000000"));
    // Row and edit boxes get the same values, so the outcome does not hang on which of the two the
    // form reads.
    f->qryProdutos.setValue("DESCRICAO", QString());
    f->qryProdutos.setValue("COD_BARRA_ATACADO", QStringLiteral("17891234567892"));
    f->edtDescricao->clear();
    f->edtCodBarra->setText(QStringLiteral("7891234567895"));
    f->edtCodBarraAtacado->setText(QStringLiteral("17891234567892"));
    f->verifica_ncm();
    const auto pedidos = web.pedidos("/api/predict");
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].metodo, "POST");
    // Both sides are parsed before comparing, so spacing in the body does not matter.
    EXPECT_EQ(nlohmann::json::parse(pedidos[0].corpo), nlohmann::json::parse(R"({"data":["7891234567895"]})"));
    EXPECT_EQ(pedidos[0].cabecalho("User-Agent"), "NCM-API-Request");
    EXPECT_EQ(pedidos[0].cabecalho("Content-Type"), "application/json");
    EXPECT_EQ(f->qryProdutos.text("NCM"), QStringLiteral("22021000"));
    EXPECT_TRUE(f->memolog->toPlainText().contains(QStringLiteral("NCM obtido com sucesso: 22021000")));

    // Unreachable service: one log line per attempt, NCM kept.
    ServicosProduto s = servicosProduto();
    // Nothing is expected to listen on port 1, so the connection fails at once. Only this host
    // changes; the other services stay on the test server.
    s.hostPrevisaoNCM = QStringLiteral("127.0.0.1:1");
    definirServicosProduto(s);
    f->qryProdutos.setValue("NCM", QStringLiteral("00000000"));
    // With the description filled again, and both barcodes left from the first part, the chain has
    // three values to try.
    f->edtDescricao->setText(QStringLiteral("REFRIGERANTE"));
    f->CadeiaNCM();
    // The count covers the whole log since the form opened. The first run logged a success and no
    // error, so all three lines come from this call, one for each filled value.
    EXPECT_EQ(f->memolog->toPlainText().count(QStringLiteral("Erro ao obter NCM: ")), 3);
    EXPECT_EQ(f->qryProdutos.text("NCM"), QStringLiteral("00000000"));
}

TEST_F(ServicosProdutoTeste, NcmTableCheck)
{
    // One code is written with dots and one without, to show that the comparison takes the table's
    // text as it stands.
    web.rota("/classif/NCMCompleta.json",
             Responde(200, R"({"nomenclaturas":[{"codigoNCM":"2202.10.00"},{"codigoNCM":"22030000"}]})"));
    auto f = abrir();
    EXPECT_TRUE(f->ConfereNCM(QStringLiteral("22030000")));
    EXPECT_FALSE(f->ConfereNCM(QStringLiteral("22021000")));  // listed with dots only
    // The route changes between calls on the same form. The error expected next can only come if
    // the table is downloaded again and not kept from the first check.
    web.rota("/classif/NCMCompleta.json", Responde(500, "x"));
    try {
        f->ConfereNCM(QStringLiteral("22030000"));
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        // rfind with position 0 is a prefix test: the message must start with this text, and
        // whatever follows the status is left open.
        EXPECT_EQ(std::string(e.what()).rfind("Erro ao Consultar NCM do produto. Verifique !\r\nErro ao baixar a tabela NCM: 500", 0), 0u)
            << e.what();
    }
}

// ---- GTIN catalogue ---------------------------------------------------------

TEST_F(ServicosProdutoTeste, CatalogueFillsTheRowAndThePicture)
{
    // Longer than the row takes: of these 120 characters the first 100 are expected in DESCRICAO.
    const std::string desc(120, 'X');
    const std::string png = Imagem("PNG");
    // The values force choices. The blank gtin_picture must be passed over for the thumbnail,
    // whose address has no scheme and needs https added. avg_price 4.99 goes before price 5.49,
    // and net_weight 350 is stored as 0.35, a thousandth of it.
    web.rota("/gtins/7891234567895.json",
             Responde(200, R"({"description":")" + desc + R"(","ncm":{"code":"22021000"},"cest":{"code":"0300700"},)"
                               R"("net_weight":350,"avg_price":4.99,"price":5.49,"gtin_picture":" ",)"
                               R"("thumbnail":"//)" + web.host().toStdString() + R"(/img/p.png"})"));
    web.rota("/img/p.png", Responde(200, png, "image/png"));
    auto f = abrir();
    f->edtCodBarra->setText(QStringLiteral("7891234567895"));
    f->btnGTINClick();
    // The click returns while the look-up is still running. The button stays disabled until the
    // work ends, which blocks a second look-up meanwhile.
    EXPECT_FALSE(f->btnGTIN->isEnabled());
    aguardar(*f);
    EXPECT_TRUE(f->btnGTIN->isEnabled());
    EXPECT_EQ(f->qryProdutos.text("DESCRICAO"), QString(100, u'X'));
    EXPECT_EQ(f->qryProdutos.text("NCM"), QStringLiteral("22021000"));
    EXPECT_EQ(f->qryProdutos.text("CEST"), QStringLiteral("0300700"));
    EXPECT_EQ(f->qryProdutos.currency("PR_VENDA"), C("4.99"));
    EXPECT_EQ(f->qryProdutos.currency("PESO"), C("0.35"));
    // The PNG is read by its content, stored and cached.
    EXPECT_FALSE(f->qryProdutos.value("FOTO").toByteArray().isEmpty());
    EXPECT_FALSE(f->imgFoto->pixmap().isNull());
    // The cache file is named after the barcode and ends in .jpg even though the server sent a
    // PNG. What counts is that it loads as a picture.
    const QString cache = pasta.filePath(QStringLiteral("imgProdutos/7891234567895.jpg"));
    EXPECT_FALSE(QImage(cache).isNull());
    const auto api = web.pedidos("/gtins/7891234567895.json");
    ASSERT_EQ(api.size(), 1u);
    EXPECT_EQ(api[0].cabecalho("X-Cosmos-Token"), "tk-segredo");
    EXPECT_EQ(api[0].cabecalho("User-Agent"), "Cosmos-API-Request");
    const auto img = web.pedidos("/img/p.png");
    ASSERT_EQ(img.size(), 1u);
    // The picture request names the product's page as its referrer, but must not carry the token,
    // which belongs to the API request alone.
    EXPECT_EQ(img[0].cabecalho("Referer"), "https://" + web.host().toStdString() + "/produtos/7891234567895");
    EXPECT_TRUE(img[0].cabecalho("X-Cosmos-Token").empty());
    EXPECT_TRUE(modal->messages().isEmpty()) << modal->messages().join(u'|').toStdString();

    // A second look-up uses the cached file: no download.
    auto g = abrir();
    g->edtCodBarra->setText(QStringLiteral("7891234567895"));
    g->btnGTINClick();
    aguardar(*g);
    // The count is still one, so the second form took its picture from the shared folder.
    EXPECT_EQ(web.pedidos("/img/p.png").size(), 1u);
    EXPECT_FALSE(g->imgFoto->pixmap().isNull());
}

TEST_F(ServicosProdutoTeste, CatalogueProxyAfterARefusedPicture)
{
    const std::string jpg = Imagem("JPG", Qt::blue);
    // With avg_price null the price is the next choice, so 5.49 is expected and not the max_price
    // of 9. The picture address has a query of its own, to test how it is passed on.
    web.rota("/gtins/7896543210982.json",
             Responde(200, R"({"avg_price":null,"price":5.49,"max_price":9,"gtin_picture":"https://)" + web.host().toStdString() +
                               R"(/img/b.jpg?x=1&y=2"})"));
    // The picture host's refusal is what sends the fetch to the proxy, which answers at the root
    // path of the same server.
    web.rota("/img/b.jpg", Responde(403, "no", "text/plain"));
    web.rota("/", Responde(200, jpg, "image/jpeg"));
    auto f = abrir();
    f->edtCodBarra->setText(QStringLiteral("7896543210982"));
    f->btnGTINClick();
    aguardar(*f);
    EXPECT_EQ(f->qryProdutos.currency("PR_VENDA"), C("5.49"));
    const auto proxy = web.pedidos("/");
    ASSERT_EQ(proxy.size(), 1u);
    // The address goes to the proxy without its scheme and escaped as a whole. Unescaped, "&y=2"
    // would be split off as a separate parameter and url would end at "x=1".
    EXPECT_EQ(proxy[0].parametros.at("url"), web.host().toStdString() + "/img/b.jpg?x=1&y=2");
    EXPECT_EQ(proxy[0].parametros.at("output"), "jpg");
    EXPECT_EQ(proxy[0].cabecalho("User-Agent"), "Mozilla/5.0");
    EXPECT_FALSE(f->qryProdutos.value("FOTO").toByteArray().isEmpty());
}

TEST_F(ServicosProdutoTeste, CatalogueRefusalsAndErrors)
{
    web.rota("/gtins/7890000000001.json", Responde(404, "{}"));
    web.rota("/gtins/7890000000002.json", Responde(401, "{}"));
    web.rota("/gtins/7890000000003.json", Responde(503, "{}"));
    // A redirect to another server: the token must not follow it.
    Servidor outro;
    web.rota("/gtins/7890000000004.json", [&outro](const Pedido&, httplib::Response& r) {
        r.status = 302;
        r.set_header("Location", "https://localhost:" + std::to_string(outro.porta()) + "/gtins/7890000000004.json");
    });
    auto f = abrir();
    const QString desc = f->qryProdutos.text("DESCRICAO");
    struct Caso {
        const char* gtin;
        const char* mensagem;
    };
    // The first two barcodes are refused before any request. The next three map an HTTP status to
    // a message, and the last one ends in the refused redirect.
    for (const Caso& c : {Caso{"789A", "Digite um código de barras válido (somente números)."},
                          Caso{"", "Digite um código de barras válido (somente números)."},
                          Caso{"7890000000001", "Produto não encontrado na Cosmos."},
                          Caso{"7890000000002", "Erro 401: Token inválido."},
                          Caso{"7890000000003", "Erro na API (503): "},
                          Caso{"7890000000004", "Erro de conexão: Redirecionamento"}}) {
        SCOPED_TRACE(c.gtin);
        // The expected message is queued before the click, because the refusal may be shown during
        // it. Nothing pending afterwards means it did appear.
        modal->expectMessage(QString::fromUtf8(c.mensagem));
        f->edtCodBarra->setText(QString::fromUtf8(c.gtin));
        f->btnGTINClick();
        aguardar(*f);
        EXPECT_EQ(modal->pending(), 0u);
    }
    // Six cases less the two refused barcodes leave four requests.
    EXPECT_EQ(web.pedidos().size(), 4u);  // nothing for the refused barcodes
    EXPECT_TRUE(outro.pedidos().empty());
    // Error texts are shown to the user, so the token must not appear in them.
    for (const QString& m : modal->messages()) EXPECT_FALSE(m.contains(QStringLiteral("tk-segredo")));
    EXPECT_EQ(f->qryProdutos.text("DESCRICAO"), desc);

    // A token of blanks counts as none. The query is reopened so the form sees the change, and the
    // request count must stay at four.
    sql("update EMPRESA set TOKEN_COSMOS = '  '");
    dados->qryEmpresa.close();
    dados->qryEmpresa.open();
    modal->expectMessage(QString::fromUtf8("Token da Cosmos não configurado."));
    f->edtCodBarra->setText(QStringLiteral("7891234567895"));
    f->btnGTINClick();
    EXPECT_EQ(web.pedidos().size(), 4u);
}

// An answer that arrives after the register closed is dropped.
TEST_F(ServicosProdutoTeste, AnswerAfterTheRegisterClosed)
{
    // The answer is held for 400 ms so that the form is destroyed while its request is under way.
    web.rota("/gtins/7891234567895.json", Responde(200, R"({"description":"TARDE"})", "application/json", 400));
    auto f = abrir();
    f->edtCodBarra->setText(QStringLiteral("7891234567895"));
    f->btnGTINClick();
    f.reset();
    // Waiting 900 ms keeps the event loop running well past the 400 ms delay, so a late result
    // would be delivered here, with the form already gone.
    QTest::qWait(900);
    EXPECT_EQ(web.pedidos().size(), 1u);
}

// ---- image fetcher ----------------------------------------------------------

TEST_F(ServicosProdutoTeste, ImageFetcher)
{
    const std::string jpg = Imagem("JPG");
    const std::string h = web.host().toStdString();
    web.rota("/img/2.jpg", Responde(200, jpg, "image/jpeg"));
    // The first address is padded with blanks and the second sits in an upper-case tag, so both
    // forms must be read. The fetcher is expected to take the second picture and never ask for the
    // first.
    web.rota("/search", Responde(200, "<html><body><img src=' https://" + h + "/img/1.jpg '><p><IMG SRC=\"https://" + h +
                                          "/img/2.jpg\"></body></html>",
                                 "text/html"));
    // The catalogue's answers that mean "no image" fall through to the search.
    for (const std::string& nada : {std::string(), std::string("<HTML>erro</HTML>"), std::string("not found 404")}) {
        web.rota("/products/7891234567895", Responde(200, nada, "image/jpeg"));
        TDTImagem t;
        // CaminhoDaImagem goes in as a folder and comes out as the full path of the file. The
        // nested folder does not exist yet on the first pass and has to be created.
        t.CaminhoDaImagem = pasta.filePath(QStringLiteral("a/b"));
        t.Buscar(QStringLiteral("7891234567895"), QStringLiteral("CAFE TORRADO"), QStringLiteral("FOTO1"));
        EXPECT_EQ(t.CaminhoDaImagem, pasta.filePath(QStringLiteral("a/b/FOTO1.jpg")));
        EXPECT_FALSE(QImage(t.CaminhoDaImagem).isNull());
        EXPECT_FALSE(t.Imagem.isNull());
        ASSERT_FALSE(t.ImgBase64.isEmpty());
        // The Base64 text is broken into lines of at most 76 characters, the MIME limit.
        for (const QString& l : t.ImgBase64.split(QStringLiteral("\r\n"))) EXPECT_LE(l.size(), 76);
        EXPECT_GT(t.TamanhoKB, 0);
    }
    const auto busca = web.pedidos("/search");
    ASSERT_FALSE(busca.empty());
    EXPECT_EQ(busca[0].parametros.at("q"), "7891234567895 + CAFE TORRADO");
    EXPECT_EQ(busca[0].parametros.at("tbm"), "isch");
    EXPECT_TRUE(web.pedidos("/img/1.jpg").empty());

    // A page with a single picture gives no choice; a name cannot leave the folder.
    web.rota("/search", Responde(200, "<img src='https://" + h + "/img/2.jpg'>", "text/html"));
    TDTImagem t;
    t.ConsultarNaCosmos = false;
    t.CaminhoDaImagem = pasta.filePath(QStringLiteral("c"));
    // Dots and slashes are dropped from the name, so "../../fora" becomes "fora" inside the given
    // folder. The path is set even though no picture was chosen and no file is written.
    t.Buscar(QStringLiteral("1"), QStringLiteral("X"), QStringLiteral("../../fora"));
    EXPECT_EQ(t.CaminhoDaImagem, pasta.filePath(QStringLiteral("c/fora.jpg")));
    EXPECT_FALSE(QFile::exists(t.CaminhoDaImagem));

    // The catalogue's image itself.
    web.rota("/products/7891234567895", Responde(200, jpg, "image/jpeg"));
    TDTImagem c;
    c.CaminhoDaImagem = pasta.filePath(QStringLiteral("d"));
    // With an empty name the barcode names the file.
    c.Buscar(QStringLiteral("7891234567895"), QStringLiteral("CAFE"), {});
    EXPECT_TRUE(QFile::exists(pasta.filePath(QStringLiteral("d/7891234567895.jpg"))));
    EXPECT_FALSE(c.ImgBase64.isEmpty());
}

// Search pages are read with no network and no entity substitution.
TEST_F(ServicosProdutoTeste, SearchPageParser)
{
    const std::string h = web.host().toStdString();
    // The page mixes a DTD address that must not be fetched, an escaped ampersand, an image
    // without src, a data address and a lone 0xE9 byte, which is not valid UTF-8 and must be read
    // as é.
    const QByteArray pagina = QByteArray::fromStdString(
        "<!DOCTYPE html SYSTEM \"https://" + h + "/dtd\"><html><body><img src=\"a&amp;b.jpg\">"
        "<div><img alt=x><img src=\"data:image/jpeg;base64,AAA\"></div><img src=\"caf\xe9.jpg\"></body></html>");
    // Addresses come back in page order; the image without src adds no entry.
    EXPECT_EQ(EnderecosImagens(pagina), (QStringList{QStringLiteral("a&b.jpg"), QStringLiteral("data:image/jpeg;base64,AAA"),
                                                     QString::fromUtf8("café.jpg")}));
    EXPECT_TRUE(web.pedidos("/dtd").empty());
    EXPECT_TRUE(EnderecosImagens({}).isEmpty());
    // Letters, digits, "_" and "-" survive here, while blanks, slashes and dots go. The dot of the
    // extension is lost too, so an extension has to be added after this call.
    EXPECT_EQ(NomeArquivoSeguro(QStringLiteral("../a b/c_d-1.jpg")), QStringLiteral("abc_d-1jpg"));
}

// ---- marketplace search -----------------------------------------------------

TEST(BuscaWeb, Addresses)
{
    struct Caso {
        const char* plataforma;
        const char* texto;
        const char* endereco;
    };
    // Sites differ in how they join words: "-" for some, "+" for others, one for each blank, so
    // two blanks give "++". Characters such as "&", "/", "?" and "#" are percent-encoded to stay
    // inside the term, and É becomes its UTF-8 bytes %C3%89. Blank text or an unknown platform
    // gives an empty address.
    for (const Caso& c : {
             Caso{"Mercado Livre", "TENIS AZUL", "https://h/TENIS-AZUL"},
             Caso{"Ali-Express", "TENIS AZUL", "https://h/wholesale?catId=0&SearchText=TENIS+AZUL"},
             Caso{"Google Shopping", "TENIS  AZUL ", "https://h/search?q=TENIS++AZUL+&tbm=shop"},
             Caso{"Ponto Frio", "TV 4K", "https://h/TV-4K/b"},
             Caso{"Extra", "A&B", "https://h/busca/A%26B/b"},
             Caso{"Amazon Brasil", "CAFÉ #1", "https://h/s?k=CAF%C3%89+%231"},
             Caso{"Shopee", "X/Y?", "https://h/search?keyword=X%2FY%3F"},
             Caso{"Enjoei", "BOLSA", "https://h/busca/BOLSA"},
             Caso{"OLX", "BOLSA", "https://h/brasil?q=BOLSA"},
             Caso{"Google Shopping", "   ", ""},
             Caso{"Outro Site", "TENIS", ""},
         })
        EXPECT_EQ(EnderecoBuscaWeb(QString::fromUtf8(c.plataforma), QString::fromUtf8(c.texto), QStringLiteral("h")),
                  QString::fromUtf8(c.endereco))
            << c.plataforma << " / " << c.texto;
    EXPECT_TRUE(EnderecoBuscaWeb(QStringLiteral("Zoom"), QStringLiteral("X"), {}).isEmpty());
    // Pins the length of the list, so adding or removing a platform means changing this number.
    EXPECT_EQ(PlataformasWeb().size(), 15);
}

TEST(BuscaWeb, FormOpensTheBrowserAndCloses)
{
    pdv::ui::ScriptedModal modal;
    QStringList abertos;
    // The callback stands in for the browser and records each address.
    TFrmBuscaWeb f(nullptr, [&](const QString& u) { abertos << u; });
    f.hosts = {{QStringLiteral("Mercado Livre"), QStringLiteral("lista.example")}};
    f.show();
    f.cmbSite->setCurrentText(QStringLiteral("Mercado Livre"));
    f.edtbusca->setText(QStringLiteral("TENIS AZUL"));
    f.ButtonBuscar->click();
    EXPECT_EQ(abertos, QStringList{QStringLiteral("https://lista.example/TENIS-AZUL")});
    // A successful search closes the form, which is why it is shown again below.
    EXPECT_FALSE(f.isVisible());
    // A platform typed into the box is no list entry: nothing opens.
    f.show();
    // setEditText changes the text but not the current index, which still points to the earlier
    // choice. A form that went by the index would open that site again.
    f.cmbSite->setEditText(QStringLiteral("Minha Loja"));
    f.ButtonBuscar->click();
    EXPECT_EQ(abertos.size(), 1);
}

