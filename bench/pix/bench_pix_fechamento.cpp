// The bank charge window and its PIX service against the loopback bank (mutual TLS, keep-alive):
// F2 until the QR code is on screen (the animation's wait set to 0 through
// the form's clock), and the charge status check over 3600 checks with the
// token asked once; before them, the charge's record written before the
// bank is asked, beside an empty durable commit.
//
//   bench_pix_fechamento [charges]
#include "core/Instalacao.h"
#include "core/Udados.h"
#include "pix/Pix.h"
#include "pix/CobrancasPix.h"
#include "pix/ServicoPix.h"
#include "pix/telas/uGeradorVadevIde.h"
#include "platform/db/FirebirdEngine.h"
#include "platform/ui/Modal.h"
#include "support/BancoBench.h"
#include "support/BenchSaida.h"
#include "support/BenchStats.h"
#include "support/PixBancoStandIn.h"
#include "support/SemTela.h"
#include "support/SemDialogos.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <cstdio>
#include <unistd.h>

using pdv::bench::Mediana;

int principal(int argc, char** argv)
{
    pdv::bench::PlataformaSemTela();
    QApplication app(argc, argv);
    const int cobrancas = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    pdv::test::SemDialogos semDialogos;
    pdv::ui::setModalHandler(&semDialogos);
    pdv::core::definirInstalacao(pdv::core::lerInstalacao(QStringLiteral(PDV_SOURCE_DIR "/app/Pdv.ini")));
    pdv::db::prepareEmbeddedEngine();
    const QString dir = QDir::tempPath() + QStringLiteral("/pdv-bench-pix-%1").arg(getpid());
    QDir().mkpath(dir + "/img");
    QFile(dir + "/img/qr-code-codigo-qr.gif").open(QIODevice::WriteOnly);
    pdv::core::TDados dados;
    pdv::bench::AbreBancoDeBench(dados, dir);
    dados.Conexao.execute(QStringLiteral(
        "insert into EMPRESA (CODIGO, RAZAO, CNPJ, CIDADE, API_PIX_BANCO, API_PIX_AMBIENTE, API_PIX_TIPO_CHAVE_PIX, "
        "USAAPIPIX_BB, BASICTOKEN_BB, APPKEY_BB, CHAVE_PIX_BB) values (1, 'LOJA', '11.222.333/0001-81', 'SAO PAULO', "
        "0, 0, 3, 'S', 'dXNlcjpzZWdyZWRv', 'DEVKEY', '123e4567-e12b-12d1-a456-426655440000')"));
    dados.idEmpresa = 1;

    const auto certs = pdv::test::GerarCertificados((dir + "/certs").toStdString(), "11222333000181");
    pdv::test::PixBancoStandIn banco(certs);
    banco.EstadosDaCobranca({"CONCLUIDA"});  // each charge is paid at its first check
    pdv::pix::AmbientePix ambiente;
    ambiente.pasta = dir;
    ambiente.relogio.esperaAnimacaoMs = 0;
    ambiente.relogio.intervaloStatusMs = 0;
    ambiente.configurarBanco = [&](pdv::pix::TPix& p) {
        p.BaseURLToken = banco.UrlToken();
        p.SetBaseURLApi(banco.UrlApi());
        p.SoftwareHouse.Certificado = {certs.clientePem, certs.clienteKey};
        p.HTTP().settings().caFile = certs.caPem;
    };

    // The charge's record before the bank is asked, beside the floor under
    // it: an empty durable commit on the same database.
    std::printf("PIX banco: registro da cobrança antes do banco (forced writes):\n");
    const double vazio = pdv::bench::MedeTransacaoVazia(dados.Conexao);
    {
        std::vector<double> ms;
        const pdv::db::ContadoresBanco antes = pdv::db::lerContadores(dados.Conexao);
        for (int i = 0; i < 50; ++i) {
            QElapsedTimer t;
            t.start();
            pdv::pix::AnotarCobrancaBanco(dados, "KVMZ11222333000181", 1, 0, pdv::Currency::units(1));
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        const pdv::db::ContadoresBanco d = pdv::db::diferenca(antes, pdv::db::lerContadores(dados.Conexao));
        std::printf("registro da cobrança: mediana %.2f ms (%.1f× a transação vazia); %.2f páginas gravadas\n",
                    Mediana(ms), Mediana(ms) / vazio, double(d.paginasGravadas) / 50);
        dados.Conexao.execute(QStringLiteral("delete from PIX_COBRANCA"));
    }

    // F2 to the QR code on screen, one form (one kept-alive connection).
    std::vector<double> f2;
    {
        pdv::pix::PedidoPix pedido;
        pedido.valor = pdv::Currency::units(cobrancas + 1);
        pedido.venda = 1;
        pdv::pix::ServicoPix servico(dados, ambiente, pdv::pix::CaminhoPix::Banco, pedido);
        pdv::pix::TfrmGeradorVadevIde f(servico);
        f.show();
        QApplication::processEvents();
        for (int i = 0; i < cobrancas; ++i) {
            f.edtValorPix->setText(QStringLiteral("1,00"));
            QElapsedTimer t;
            t.start();
            QKeyEvent k(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
            QApplication::sendEvent(&f, &k);
            while (servico.sIDPix().isEmpty() && t.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents);
            if (servico.sIDPix().isEmpty()) {
                std::fprintf(stderr, "a cobrança %d não apareceu\n", i + 1);
                return 1;
            }
            f2.push_back(double(t.nsecsElapsed()) / 1e6);
            // The paid charge is processed before the next F2.
            while ((!servico.sIDPix().isEmpty() || servico.ocupado()) && t.elapsed() < 20000) QApplication::processEvents();
        }
    }

    // 3600 status checks of one charge, the token asked once.
    banco.EstadosDaCobranca({"ATIVA"});
    pdv::pix::TPix pix;
    pix.SetPSP(pdv::pix::TPSP::pspBancoDoBrasil);
    pix.VersaoAPI = pdv::pix::TVersionAPI::Pix_API_v2;
    pix.SoftwareHouse.SetBasic("dXNlcjpzZWdyZWRv");
    pix.SoftwareHouse.developer_application_key = "DEVKEY";
    pix.ForcarParametroDeveloperURL = true;
    pix.AutenticarComCertificado = true;
    pix.SetCNPJRecebedor("11222333000181");
    pix.SetChavePIX("123e4567-e12b-12d1-a456-426655440000");
    pix.SetId("00000002123456789");
    pix.Valor = pdv::Currency::units(10);
    ambiente.configurarBanco(pix);
    const int tokensAntes = banco.Tokens();
    pix.CriarCobranca();
    std::vector<double> status;
    for (int i = 0; i < 3600; ++i) {
        QElapsedTimer t;
        t.start();
        pix.ConsultarCobranca();
        status.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("PIX banco: F2 até o QR na tela: n=%zu  mediana %.2f ms  max %.2f ms\n", f2.size(), Mediana(f2),
                *std::max_element(f2.begin(), f2.end()));
    std::printf("PIX banco: consulta de status: n=%zu  mediana %.2f ms  p95 %.2f ms  pedidos de token: %d\n",
                status.size(), Mediana(status), pdv::bench::Percentil(status, 0.95), banco.Tokens() - tokensAntes);
    dados.Conexao.close();
    QDir(dir).removeRecursively();
    return 0;
}

int main(int argc, char** argv)
{
    return pdv::bench::Executa([&] { return principal(argc, argv); });
}
