// The CNPJ lookup and the image picker against a loopback HTTPS stand-in of
// the web services, through the program's HTTP client.
#include "core/Instalacao.h"
#include "core/uDMRotinas.h"
#include "core/uSeletor.h"
#include "platform/ui/ModalTesting.h"
#include "support/WebStandIn.h"

#include <httplib.h>
#include <thread>

#include <QBuffer>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

// gtest finds this overload by argument type, so a failed comparison prints readable text instead
// of a list of characters.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace pdv;
using namespace pdv::core;
using pdv::test::RespostaWeb;
using pdv::test::WebStandIn;

namespace {

const char* kCnpj = "11222333000181";
// The lookup must request exactly this path, with the number as its last part.
const std::string kCaminho = std::string("/api/cnpj/v1/") + kCnpj;

// cnae_fiscal and codigo_municipio_ibge are JSON numbers while the other plain values are strings,
// so the lookup has to turn both kinds into text.
const char* kCompleta = R"({"razao_social":"LOJA EXEMPLO LTDA","nome_fantasia":"EXEMPLO","descricao_tipo_de_logradouro":"RUA",
"logradouro":"DAS FLORES","numero":"100","bairro":"CENTRO","municipio":"SÃO PAULO","uf":"SP","cep":"01001000",
"email":"contato@exemplo.com.br","complemento":"SALA 2","descricao_situacao_cadastral":"ATIVA",
"descricao_identificador_matriz_filial":"MATRIZ","porte":"MICRO EMPRESA","ddd_telefone_1":"1133334444",
"cnae_fiscal":4711302,"codigo_municipio_ibge":3550308,
"qsa":[{"nome_socio":"ANA"},{"nome_socio":"BRUNO"},{"nome_socio":"CARLA"}]})";

// The full answer with one key's value replaced (JSON text), or the key
// removed when `valor` is empty.
std::string Com(const std::string& chave, const std::string& valor)
{
    // The replacement is parsed as JSON, so a string value needs its own quotes, while [] gives an
    // empty array.
    nlohmann::json j = nlohmann::json::parse(kCompleta);
    if (valor.empty()) j.erase(chave);
    else j[chave] = nlohmann::json::parse(valor);
    return j.dump();
}

// Joins 17 members with 16 bars, so a cleared record reads as 16 bars and an empty member still
// holds its place. The order shows how far a lookup got before it stopped.
QString tudo(const TPessoa& p)
{
    return QStringList{p.razao, p.fantasia, p.logradouro, p.numero, p.bairro, p.municipio, p.uf, p.cep, p.email,
                       p.complemento, p.situacao, p.tipo, p.porte, p.cnae, p.ibge, p.telefone, p.socioAdministrador}
        .join(u'|');
}

class WebTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        antes_ = servicos();
        Servicos s = antes_;
        s.hostConsultaCNPJ = QString::fromStdString(web.Host());
        definirServicos(s);
    }
    void TearDown() override { definirServicos(antes_); }

    // One server serves every test of the fixture, so its answers and its request log outlive a
    // test. Clear the log before counting requests.
    static WebStandIn web;
    ui::ScriptedModal modal;

private:
    Servicos antes_;
};
WebStandIn WebTest::web;

}  // namespace

TEST_F(WebTest, CnpjLookupReadsTheRegistryAnswer)
{
    // Ends in a bar because the partners' names, the last member, are appended case by case.
    const QString completa = "LOJA EXEMPLO LTDA|EXEMPLO|RUA DAS FLORES|100|CENTRO|SÃO PAULO|SP|01001000|contato@exemplo.com.br|"
                             "SALA 2|ATIVA|MATRIZ|MICRO EMPRESA|4711302|3550308|1133334444|";
    // The body decides the outcome in the error cases: the 404 object fails on its first missing
    // key, and the 500 page fails as unreadable JSON. Members are filled one after another, so
    // without uf the record keeps everything up to municipio and nothing after it.
    const struct {
        const char* nome;
        RespostaWeb resposta;
        QString esperado;      // every member joined by |
        // Empty when the case expects no message.
        QString mensagem;      // message shown
        // Empty when the lookup must not throw.
        std::string erro;      // part of the error raised
    } casos[] = {
        {"full", {200, "application/json", kCompleta}, completa + "ANA, BRUNO, CARLA", {}, {}},
        {"no qsa", {200, "application/json", Com("qsa", "")}, completa, {}, {}},
        {"empty qsa", {200, "application/json", Com("qsa", "[]")}, completa, {}, {}},
        {"qsa not all objects", {200, "application/json", Com("qsa", R"([1,"X",{"nome_socio":"DIANA"},{"outro":1}])")},
         completa + "DIANA", {}, {}},
        {"qsa not an array", {200, "application/json", Com("qsa", R"({"nome_socio":"ANA"})")}, completa, {}, {}},
        {"empty body", {200, "application/json", ""}, QString(16, u'|'), "A resposta da API está vazia.", {}},
        {"not an object", {200, "application/json", "[1,2,3]"}, QString(16, u'|'),
         "Não foi possível parsear o JSON de resposta ou o objeto raiz é nulo.", {}},
        {"JSON null", {200, "application/json", "null"}, QString(16, u'|'),
         "Não foi possível parsear o JSON de resposta ou o objeto raiz é nulo.", {}},
        {"404 error object",
         {404, "application/json", R"({"message":"CNPJ 11222333000181 não encontrado.","type":"not_found"})"},
         QString(16, u'|'), {}, "\"razao_social\""},
        {"500 with an HTML body", {500, "text/html", "<html><body>Erro interno</body></html>"}, QString(16, u'|'),
         "Não foi possível parsear o JSON de resposta ou o objeto raiz é nulo.", {}},
        {"key missing half-way", {200, "application/json", Com("uf", "")},
         "LOJA EXEMPLO LTDA|EXEMPLO|RUA DAS FLORES|100|CENTRO|SÃO PAULO|||||||||||", {}, "\"uf\""},
    };
    TDMRotinas rotinas;
    rotinas.http().caFile = WebStandIn::Ca();
    for (const auto& c : casos) {
        web.Responder(kCaminho, c.resposta);
        web.LimparPedidos();
        // Without this, a case that fails early would still show the data of the case before it.
        rotinas.Pessoa.Clear();
        // Has to be registered before the call, because the message opens inside BuscaCNPJ.
        if (!c.mensagem.isEmpty()) modal.expectMessage(c.mensagem);
        if (c.erro.empty()) {
            EXPECT_NO_THROW(rotinas.BuscaCNPJ(kCnpj)) << c.nome;
        } else {
            try {
                rotinas.BuscaCNPJ(kCnpj);
                ADD_FAILURE() << c.nome << ": no error";
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find(c.erro), std::string::npos) << c.nome << ": " << e.what();
            }
        }
        EXPECT_EQ(tudo(rotinas.Pessoa), c.esperado) << c.nome;
        const auto pedidos = web.Pedidos();
        // ASSERT rather than EXPECT, since the next lines read the first entry.
        ASSERT_EQ(pedidos.size(), 1u) << c.nome;
        EXPECT_EQ(pedidos[0].caminho, kCaminho);
        EXPECT_EQ(pedidos[0].accept, "application/json, text/plain; q=0.9, text/html;q=0.8,");
        EXPECT_EQ(pedidos[0].acceptCharset, "utf-8, *;q=0.8");
    }

    // JSON nulls read as empty text; a street type without a street is not
    // followed by a blank.
    web.Responder(kCaminho, {200, "application/json",
                             R"({"razao_social":"X","nome_fantasia":null,"descricao_tipo_de_logradouro":"RUA","logradouro":null,
"numero":null,"bairro":null,"municipio":null,"uf":null,"cep":null,"email":null,"complemento":null,
"descricao_situacao_cadastral":null,"descricao_identificador_matriz_filial":null,"porte":null,
"ddd_telefone_1":null,"cnae_fiscal":null,"codigo_municipio_ibge":null,"qsa":[{"nome_socio":null},{"nome_socio":"B"}]})"});
    rotinas.Pessoa.Clear();
    rotinas.BuscaCNPJ(kCnpj);
    // A partner whose name is null still takes a place in the list, hence the leading comma before
    // B. In the table above, an entry without the nome_socio key adds nothing.
    EXPECT_EQ(tudo(rotinas.Pessoa), "X||RUA||||||||||||||, B");

    // After Clear every member, the telephone included, is empty.
    rotinas.Pessoa.Clear();
    EXPECT_EQ(tudo(rotinas.Pessoa), QString(16, u'|'));
}

TEST_F(WebTest, CnpjLookupRefusesBadNumbersAndUntrustedServers)
{
    TDMRotinas rotinas;
    rotinas.http().caFile = WebStandIn::Ca();
    web.Responder(kCaminho, {200, "application/json", kCompleta});
    web.LimparPedidos();
    // In order: a wrong check digit, a punctuated number, 13 digits, text that would alter the
    // request path, and nothing at all. Each must give the message and stop before any request, as
    // the empty log below proves.
    for (const char* ruim : {"11222333000182", "11.222.333/0001-81", "1122233300018", "../../admin?x=1", ""}) {
        modal.expectMessage("CNPJ inválido para a consulta");
        rotinas.BuscaCNPJ(ruim);
    }
    EXPECT_TRUE(web.Pedidos().empty());
    EXPECT_TRUE(rotinas.Pessoa.razao.isEmpty());

    // The server's certificate is verified: without the test CA it is refused.
    TDMRotinas semCa;
    EXPECT_THROW(semCa.BuscaCNPJ(kCnpj), pdv::HttpError);

    // A silent service ends at the time-out.
    web.Responder(kCaminho, {200, "application/json", kCompleta, 2000});
    // Well under the 2000 ms by which the answer is delayed.
    rotinas.http().timeoutMs = 300;
    try {
        rotinas.BuscaCNPJ(kCnpj);
        ADD_FAILURE() << "no time-out";
    } catch (const pdv::HttpError& e) {
        EXPECT_NE(std::string(e.what()).find("Tempo de espera esgotado"), std::string::npos) << e.what();
    }
}

namespace {

// Encodes in memory through a buffer that writes into b, so b must be declared before buf and
// outlive it. The result may hold zero bytes, so use its size and not a terminator.
std::string Jpeg(int largura, int altura, QColor cor)
{
    QImage img(largura, altura, QImage::Format_RGB32);
    img.fill(cor);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG");
    return b.toStdString();
}

// A valid picture in a format the picker does not show, which tells a refused format apart from a
// broken file.
std::string Png()
{
    QImage img(50, 50, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b.toStdString();
}

}  // namespace

TEST_F(WebTest, PickerShowsJpegPicturesAndReturnsTheChosenAddress)
{
    // Twice as wide as the 180 by 106 frame, so it has to be halved to 180 by 53 to keep its
    // proportions.
    web.Responder("/a.jpg", {200, "image/jpeg", Jpeg(360, 106, Qt::red)});
    web.Responder("/b.png", {200, "image/png", Png()});
    web.Responder("/c.jpg", {404, "text/html", "<html>não encontrado</html>"});
    web.Responder("/d.jpg", {200, "image/jpeg", Jpeg(10, 10, Qt::green), 2000});
    // Starts with a real JPEG, but 6 MiB of filler follow (6 << 20 = 6291456 bytes), and the
    // picker must leave the frame empty.
    web.Responder("/e.jpg", {200, "image/jpeg", Jpeg(10, 10, Qt::green) + std::string(6u << 20, 'x')});
    web.Responder("/f.jpg", {200, "image/jpeg", Jpeg(60, 40, Qt::green)});
    const std::string enderecos[] = {web.Url("/a.jpg"), web.Url("/b.png"), web.Url("/c.jpg"), web.Url("/d.jpg"),
                                     web.Url("/e.jpg"), "file:///etc/passwd", "ftp://127.0.0.1/x.jpg",
                                     web.Url("/f.jpg")};
    TFrmSeletor f;
    f.http().caFile = WebStandIn::Ca();
    // Shorter than the 2000 ms delay of /d.jpg, so that picture is given up and the next ones
    // still load.
    f.http().timeoutMs = 400;
    f.http().publicAddressesOnly = false;  // the stand-in runs on this machine
    int id = 10;
    // The ids run from 10 to 17 and become the object names img10 to img17 looked up below.
    for (const std::string& u : enderecos) f.cdsIMG.append({id++, QString::fromStdString(u)});
    // Set by hand so that the mouse-enter handler at the end has something to reset.
    f.Carregando = true;
    web.LimparPedidos();

    EXPECT_EQ(f.windowTitle(), "Seletor de Imagens");
    EXPECT_EQ(f.size(), QSize(165, 338));
    EXPECT_EQ(f.palette().color(QPalette::Window), QColor(Qt::white));
    // The script is queued here and runs while execModal shows the form, so its checks see the
    // loaded pictures.
    modal.expectForm(
        [&](QDialog&) {
            // Same order as enderecos: only /a.jpg and /f.jpg end up with a picture.
            const bool carregada[] = {true, false, false, false, false, false, false, true};
            for (int i = 0; i < 8; ++i) {
                auto* img = f.findChild<TImagemURL*>(QStringLiteral("img%1").arg(10 + i));
                ASSERT_NE(img, nullptr) << i;
                // Rows are 110 apart and start at 1, so the last of the eight sits at y = 771
                // whether or not the ones above it loaded.
                EXPECT_EQ(img->geometry(), QRect(1, 1 + 110 * i, 180, 106)) << i;
                EXPECT_EQ(img->toolTip(), QString::fromStdString(enderecos[i]));
                EXPECT_EQ(!img->pixmap().isNull(), carregada[i]) << enderecos[i];
            }
            // Larger pictures shrink in proportion; smaller ones keep their size.
            EXPECT_EQ(f.findChild<TImagemURL*>("img10")->pixmap().size(), QSize(180, 53));
            EXPECT_EQ(f.findChild<TImagemURL*>("img17")->pixmap().size(), QSize(60, 40));

            // The wheel moves the list by 10.
            QScrollBar* barra = f.ScrollBox1->verticalScrollBar();
            // The range must go beyond 20, or the two steps down would be clamped and the values
            // below would prove nothing.
            ASSERT_GT(barra->maximum(), 20);
            // A vertical delta of -120 is one notch of a standard wheel, turned down.
            QWheelEvent baixo(QPointF(10, 10), QPointF(10, 10), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(f.ScrollBox1->viewport(), &baixo);
            QCoreApplication::sendEvent(f.ScrollBox1->viewport(), &baixo);
            EXPECT_EQ(barra->value(), 20);
            f.FormMouseWheelUp();
            EXPECT_EQ(barra->value(), 10);

            // An empty picture (the PNG) can still be chosen.
            auto* png = f.findChild<TImagemURL*>("img11");
            // The double click both stores the address and closes the form, which is what lets
            // execModal return.
            QTest::mouseDClick(png, Qt::LeftButton);
        },
        "FrmSeletor");
    ui::execModal(f);
    EXPECT_EQ(f.UrlImagem, QString::fromStdString(web.Url("/b.png")));
    EXPECT_FALSE(f.isVisible());
    // Nothing but http and https was fetched.
    EXPECT_EQ(web.Pedidos().size(), 6u);
    f.DBCtrlGrid1MouseEnter();
    EXPECT_FALSE(f.Carregando);
}

// With no rows the form creates no picture labels, and closing it without a choice must leave the
// address empty.
TEST_F(WebTest, EmptyPickerReturnsNoAddress)
{
    TFrmSeletor f;
    modal.expectForm([&](QDialog& d) {
        EXPECT_TRUE(f.findChildren<TImagemURL*>().isEmpty());
        d.close();
    });
    ui::execModal(f);
    EXPECT_TRUE(f.UrlImagem.isEmpty());
}

TEST_F(WebTest, PicturesAlsoComeOverPlainHttp)
{
    httplib::Server http;
    const std::string jpeg = Jpeg(20, 20, Qt::yellow);
    http.Get("/p.jpg", [&](const httplib::Request&, httplib::Response& r) { r.set_content(jpeg, "image/jpeg"); });
    // Binding comes before the thread starts, so the port is known here and can go into the
    // address.
    const int porta = http.bind_to_any_port("127.0.0.1");
    std::thread t([&] { http.listen_after_bind(); });
    // Waits at most 200 * 5 ms, one second, for the server to accept requests; without it the
    // first fetch could come too early.
    for (int i = 0; i < 200 && !http.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const QString url = QStringLiteral("http://127.0.0.1:%1/p.jpg").arg(porta);

    QLabel alvo;
    alvo.resize(180, 106);
    HttpClient soHttps;  // the program's other clients keep to https
    EXPECT_FALSE(TFrmSeletor::CarregarImagemURL(soHttps, url, alvo));
    {
        // The inner block destroys the form before the server is stopped, so no open connection
        // holds up the join.
        TFrmSeletor f;  // its connection closes with it
        f.cdsIMG.append({1, url});
        // A link from a search page does not reach this machine...
        f.FormShow();
        EXPECT_TRUE(f.findChild<TImagemURL*>("img1")->pixmap().isNull());
        // ... unless the address is allowed, as here for the stand-in.
        f.http().publicAddressesOnly = false;
        // Loading a second time must not leave the empty img1 of the first pass behind, since
        // findChild would return that one.
        f.FormShow();
        EXPECT_EQ(f.findChild<TImagemURL*>("img1")->pixmap().size(), QSize(20, 20));
    }
    // Makes listen_after_bind return; the join would otherwise never end, and a thread destroyed
    // unjoined terminates the program.
    http.stop();
    t.join();
}
