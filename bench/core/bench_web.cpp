// The CNPJ lookup (call to filled record) and the image picker's FormShow
// with three JPEG pictures of about 100 KB, both against the loopback HTTPS
// stand-in of the web services. The picker is set up as the product register
// opens it, the stand-in being the installation's image server. Prints
// medians; exits with 1 when any work failed.
#include "backoffice/uServicosProduto.h"
#include "core/Instalacao.h"
#include "core/uDMRotinas.h"
#include "core/uSeletor.h"
#include "platform/ui/Modal.h"
#include "support/BenchSaida.h"
#include "support/BenchStats.h"
#include "support/SemTela.h"
#include "support/WebStandIn.h"
#include "support/SemDialogos.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <cstdio>
#include <stdexcept>
#include <vector>

using pdv::bench::Mediana;
using pdv::bench::Percentil;

namespace {

const char* kResposta = R"({"razao_social":"LOJA EXEMPLO LTDA","nome_fantasia":"EXEMPLO","descricao_tipo_de_logradouro":"RUA",
"logradouro":"DAS FLORES","numero":"100","bairro":"CENTRO","municipio":"SÃO PAULO","uf":"SP","cep":"01001000",
"email":"contato@exemplo.com.br","complemento":"SALA 2","descricao_situacao_cadastral":"ATIVA",
"descricao_identificador_matriz_filial":"MATRIZ","porte":"MICRO EMPRESA","ddd_telefone_1":"1133334444",
"cnae_fiscal":4711302,"codigo_municipio_ibge":3550308,
"qsa":[{"nome_socio":"ANA"},{"nome_socio":"BRUNO"},{"nome_socio":"CARLA"}]})";

// A photo-like JPEG of about `alvo` bytes (noise compresses poorly).
std::string JpegDeTamanho(std::size_t alvo)
{
    QRandomGenerator rng(42);
    for (int lado = 120;; lado += 10) {
        QImage img(lado, lado * 3 / 4, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, rng.generate() | 0xff000000u);
        QByteArray b;
        QBuffer buf(&b);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "JPG", 90);
        if (std::size_t(b.size()) >= alvo) return b.toStdString();
    }
}

}  // namespace

int principal(int argc, char** argv)
{
    pdv::bench::PlataformaSemTela();
    QApplication app(argc, argv);
    pdv::test::SemDialogos semDialogos(std::nullopt);
    pdv::ui::setModalHandler(&semDialogos);
    pdv::test::WebStandIn web;
    pdv::core::Servicos s = pdv::core::servicos();
    s.hostConsultaCNPJ = QString::fromStdString(web.Host());
    pdv::core::definirServicos(s);

    // CNPJ lookup: one module for the run, as at start-up, so its
    // connection to the service is reused between lookups.
    web.Responder("/api/cnpj/v1/11222333000181", {200, "application/json; charset=utf-8", kResposta});
    pdv::core::TDMRotinas rotinas;
    rotinas.http().caFile = pdv::test::WebStandIn::Ca();
    std::vector<double> consulta;
    for (int i = 0; i < 205; ++i) {
        rotinas.Pessoa.Clear();
        QElapsedTimer t;
        t.start();
        rotinas.BuscaCNPJ(QStringLiteral("11222333000181"));
        const double ms = t.nsecsElapsed() / 1e6;
        if (rotinas.Pessoa.socioAdministrador != QStringLiteral("ANA, BRUNO, CARLA")) {
            std::fprintf(stderr, "registro incompleto\n");
            return 1;
        }
        if (i >= 5) consulta.push_back(ms);  // the first lookups open the TLS session
    }
    if (web.Pedidos().size() != 205) {
        std::fprintf(stderr, "o serviço recebeu %zu pedidos\n", web.Pedidos().size());
        return 1;
    }
    std::printf("consulta CNPJ (chamada até o registro preenchido), %zu vezes: mediana %.2f ms, p90 %.2f ms "
                "(meta: abaixo de 50 ms)\n",
                consulta.size(), Mediana(consulta), Percentil(consulta, 0.9));

    // Picker: a new window per search, three pictures of about 100 KB from
    // the installation's image server (only such a host is reached on this
    // machine; other picture links must be public addresses).
    pdv::backoffice::ServicosProduto produto;
    produto.hostImagensGtin = QString::fromStdString(web.Host());
    produto.caFile = QString::fromStdString(pdv::test::WebStandIn::Ca());
    pdv::backoffice::definirServicosProduto(produto);
    const std::string jpeg = JpegDeTamanho(100 * 1024);
    for (const char* c : {"/1.jpg", "/2.jpg", "/3.jpg"}) web.Responder(c, {200, "image/jpeg", jpeg});
    web.LimparPedidos();
    constexpr int kJanelas = 43;
    std::vector<double> seletor;
    for (int i = 0; i < kJanelas; ++i) {
        pdv::core::TFrmSeletor f;
        f.http() = pdv::backoffice::HttpServico(5000, 10000, 5u << 20);
        f.http().allowPlainHttp = true;
        f.servicoConfigurado = pdv::backoffice::HostDeServico;
        for (int n = 1; n <= 3; ++n)
            f.cdsIMG.append({n, QString::fromStdString(web.Url("/" + std::to_string(n) + ".jpg"))});
        QElapsedTimer t;
        t.start();
        f.FormShow();
        const double ms = t.nsecsElapsed() / 1e6;
        for (int n = 1; n <= 3; ++n)
            if (f.findChild<pdv::core::TImagemURL*>(QStringLiteral("img%1").arg(n))->pixmap().isNull()) {
                std::fprintf(stderr, "figura %d vazia\n", n);
                return 1;
            }
        if (i >= 3) seletor.push_back(ms);
    }
    if (web.Pedidos().size() != 3u * kJanelas) {
        std::fprintf(stderr, "o servidor de imagens recebeu %zu pedidos\n", web.Pedidos().size());
        return 1;
    }
    std::printf("seletor de imagens (FormShow, 3 JPEG de %zu KB), %zu vezes: mediana %.2f ms, p90 %.2f ms "
                "(meta: abaixo de 100 ms)\n",
                jpeg.size() / 1024, seletor.size(), Mediana(seletor), Percentil(seletor, 0.9));
    pdv::ui::setModalHandler(nullptr);
    return 0;
}

int main(int argc, char** argv)
{
    return pdv::bench::Executa([&] { return principal(argc, argv); });
}
