// NFC-e of a 100-item sale, timed from F10 on the closing form to the
// receipt bytes in the printer's capture file: fiscal record, status query,
// document, signature, authorisation against the loopback tax-authority
// stand-in (HTTPS with the client certificate), outcome recorded, fiscal
// stock, receipt. Then the time to reach the contingency receipt when the
// authority accepts the connection and never answers, against the
// configured time-out: once with every service silent and once with only
// the authorisation silent (the status query answered).
//
// The issue is broken down per sale into the two exchanges with the
// authority (status query; authorisation: request built, sent, answer read),
// timed from the component's status changes, and the rest (fiscal record,
// document, signature, validation, stored rows, fiscal stock, receipt); and
// the component's own steps are then timed on the last authorised document
// in this process, from the model as the F10 signs it (no signature,
// supplement or protocol yet): XML written, signed (with the QR code) and
// validated against the schema.
//
//   bench_closing_nfce [sales] [time-out ms]   (default 15 and 3000)
#include "closing/uDmNFe.h"
#include "closing/uFechaVenda.h"
#include "core/Instalacao.h"
#include "core/Udados.h"
#include "core/schema/Schema.h"
#include "core/schema/TabelasImpressao.h"
#include "nfe_componente/KitNFeConfiguracoes.h"
#include "nfe_componente/KitNFeNotasFiscais.h"
#include "platform/db/Contadores.h"
#include "platform/db/FirebirdEngine.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Modal.h"
#include "support/BancoBench.h"
#include "support/BenchSaida.h"
#include "support/SemTela.h"
#include "support/BenchStats.h"
#include "support/SefazStandIn.h"
#include "support/SemDialogos.h"
#include "support/VendaBench.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <unistd.h>
#include <vector>

using pdv::bench::Mediana;
using pdv::bench::Percentil;
using pdv::test::SefazStandIn;

namespace {

constexpr int kItens = 100;

struct Loja {
    pdv::core::TDados& dados;
    QString cupom;
    pdv::closing::ServicosFechamento servicos;  // as handed in at start-up
    double cpu = 0;  // CPU time of the whole process (every thread) in the last F10, ms
    pdv::db::ContadoresBanco tecla;  // the engine's counters of the last F10 key alone (form not opened)

    void ex(const char* sql, const QVariantMap& m = {}) { dados.Conexao.execute(QString::fromUtf8(sql), m); }

    // A counter sale of 100 items of 2.50 paid in cash, as the sale screen
    // leaves it when F10 opens the closing form.
    int venda()
    {
        return pdv::bench::GravaVendaAberta(
            dados, {.itens = kItens, .preco = pdv::Currency::cents(250), .percentual = pdv::Currency()});
    }

    // F10 on the closing form with the sale paid in cash; the time until the
    // receipt is in the capture file, or -1 when the sale did not finish.
    double f10(int v)
    {
        QFile::remove(cupom);
        pdv::closing::TfrmFechaVenda f(dados, v, nullptr, servicos);
        f.show();
        QApplication::processEvents();
        auto& fe = f.fechamento();
        for (std::size_t i = 0; i < fe.linhas.size(); ++i)
            if (fe.linhas[i].idForma == 1) fe.setValor(int(i), *pdv::Currency::parse("250.00"));
        f.atualizaTela();
        QElapsedTimer t;
        timespec c0{}, c1{};
        const pdv::db::ContadoresBanco antes = pdv::db::lerContadores(dados.Conexao);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c0);
        t.start();
        QKeyEvent f10(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier);
        QApplication::sendEvent(&f, &f10);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c1);
        tecla = pdv::db::diferenca(antes, pdv::db::lerContadores(dados.Conexao));
        cpu = double(c1.tv_sec - c0.tv_sec) * 1e3 + double(c1.tv_nsec - c0.tv_nsec) / 1e6;
        if (!f.vFinalizou || QFile(cupom).size() <= 0) return -1;
        return ms;
    }

    QString situacao(int v)
    {
        return dados.Conexao
            .scalar(QStringLiteral("select SITUACAO from NFCE_MASTER where FK_VENDA = :v"), {{"v", v}})
            .toString();
    }
};

}  // namespace

int principal(int argc, char** argv)
{
    // The offscreen platform warns on every window it cannot raise.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        if (!m.startsWith(QLatin1String("This plugin does not support"))) std::fprintf(stderr, "%s\n", qPrintable(m));
    });
    pdv::bench::PlataformaSemTela();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const int rodadas = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    const int tempoLimite = argc > 2 ? std::max(500, atoi(argv[2])) : 3000;
    pdv::test::SemDialogos semDialogos(pdv::ui::Answer::Yes);
    pdv::ui::setModalHandler(&semDialogos);
    pdv::core::definirInstalacao(pdv::core::lerInstalacao(QStringLiteral(PDV_SOURCE_DIR "/app/Pdv.ini")));
    pdv::db::prepareEmbeddedEngine();
    const QString dir = QDir::tempPath() + QStringLiteral("/pdv-bench-nfce-%1").arg(getpid());
    QDir().mkpath(dir);
    const std::string pasta = dir.toStdString();
    int rc = 0;
    bool metas = true;  // a missed target ends with 2 when the work was done
    {
        const auto certs = pdv::test::GerarCertificados(pasta + "/certs", "11222333000181");
        auto sefaz = std::make_unique<SefazStandIn>(certs);
        sefaz->Responder("/status", SefazStandIn::Envelope("NFeStatusServico4", SefazStandIn::RetConsStatServ()));
        // Authorisation answers normally; `segurar` keeps it silent until
        // the client has given up (and is released before the stand-in stops).
        std::mutex mx;
        std::condition_variable cv;
        bool segurar = false;
        sefaz->Responder("/autorizacao", [&](const pdv::test::PedidoRecebido& p) {
            std::unique_lock<std::mutex> l(mx);
            if (segurar) cv.wait_for(l, std::chrono::milliseconds(tempoLimite + 5000), [&] { return !segurar; });
            return SefazStandIn::Envelope("NFeAutorizacao4", SefazStandIn::RetEnviNFeSincrono(p.corpo));
        });
        std::ofstream(pasta + "/servicos.ini") << "[NFCe_SP_P]\nNfeStatusServico_4.00=" << sefaz->Url("/status") << "\n"
                                               << "NfeAutorizacao_4.00=" << sefaz->Url("/autorizacao") << "\n"
                                               << "URL-QRCode=https://www.nfce.fazenda.sp.gov.br/qrcode\n"
                                               << "URL-ConsultaNFCe=https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica\n";

        pdv::core::TDados dados;
        pdv::bench::AbreBancoDeBench(dados, dir);
        pdv::core::schema::ensureColunasImpressora(dados.Conexao);

        Loja loja{dados, dir + QStringLiteral("/cupom.prn")};
        loja.ex("insert into EMPRESA (CODIGO, RAZAO, FANTASIA, CNPJ, IE, ENDERECO, NUMERO, BAIRRO, CIDADE, UF, CEP, "
                "FONE, ID_UF, ID_CIDADE, CRT, EXIBE_ESTOQUE_FISCAL, ID_CAIXA_GERAL, ID_PLANO_VENDA, TIPO, PRAZO_MAXIMO, "
                "CHECA_LIMITE) values (1, 'LOJA TESTE LTDA', 'LOJA TESTE', '11.222.333/0001-81', '111.222.330.446', "
                "'RUA A', '10', 'CENTRO', 'SAO PAULO', 'SP', '01001-000', '(11) 3333-4444', 35, 3550308, 1, 'S', 1, "
                "10, 'JURÍDICA', 0, 'N')");
        loja.ex("insert into VENDAS_PARAMETROS (EMPRESA, AMBIENTE, UF, VERSAODF, VERSAONFE, IDTOKEN, TOKEN, "
                "TIPO_APLICATIVO, CLIENTE_PADRAO, VENDEDOR_PADRAO, CAMINHO_CERTIFICADO, SENHACERTIFICADO, PATHSCHEMAS) "
                "values (1, 0, 'SP', 3, 3, '1', '0123456789ABCDEF0123456789ABCDEF', 'N', 1, 1, :cert, :senha, :xsd)",
                {{"cert", QString::fromStdString(certs.clienteP12)},
                 {"senha", QString::fromStdString(certs.senhaP12)},
                 {"xsd", QStringLiteral(PDV_SHARED_DIR "/schemas/nfe/PL_010_V1.30")}});
        // FLAG 'N': the cash terminal issues the NFC-e on conclusion; the
        // receipt goes to an EPSON-dialect printer captured in a file. No
        // drawer: its pulse holds the printer for half a second before the
        // receipt (the pause the device layer keeps after the pulse).
        loja.ex("insert into VENDAS_TERMINAIS (NOME, EMPRESA, EH_CAIXA, PDV, FLAG, SERIE, NUMERACAO_INICIAL, MODELO, "
                "PORTA, TIPOIMPRESSORA, USAGAVETA, IMPRIME) values (:n, 1, 'S', 'S', 'N', '1', '1', 'EPSON', :p, '2', "
                "'N', 'N')",
                {{"n", dados.Getcomputer()}, {"p", QStringLiteral("FILE:") + loja.cupom}});
        pdv::bench::GravaCaixaAberto(dados);
        loja.ex("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, ATALHO) values (1, 'DINHEIRO', 'D', 'S', 'D')");
        loja.ex("insert into IBPT (CODIGO, NACIONALFEDERAL, IMPORTADOSFEDERAL, ESTADUAL, MUNICIPAL) "
                "values ('19059090', '4.20', '6.10', '18.00', '0.00')");
        {
            pdv::db::Transaction tx(dados.Conexao);
            for (int i = 1; i <= kItens; ++i)
                loja.ex("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, UNIDADE, NCM, CFOP, CSTICMS, CSOSN, "
                        "CSTS, ALIQ_ICM, ALIQ_PIS, ALIQ_COF, PR_VENDA, ATIVO, QTD_FISCAL, QTD_ATUAL) values (:c, 1, :d, "
                        "'SEM GTIN', 'UN', '19059090', '5102', '000', '102', '49', 0, 0, 0, 2.50, 'S', 100000, 100000)",
                        {{"c", i}, {"d", QStringLiteral("PRODUTO %1").arg(i)}});
            tx.commit();
        }
        pdv::bench::EntraNoCaixa(dados);
        dados.nometerminal = dados.Getcomputer();

        // The NF-e data module installed as the closing's fiscal issue, as
        // the program does at start-up.
        pdv::closing::TdmNFe dm(dados);
        pdv::closing::RegistraEmissaoNFCe(loja.servicos, dm);
        // The stand-in's CA, its service table and the time-out; documents
        // and SOAP files are not written to disk.
        int limite = 10000;
        dm.ajustes = [&](pdv::dfe::TKitNFe& k) {
            k.Configuracoes().WebServices().SetArquivoCA(certs.caPem);
            k.Configuracoes().WebServices().SetTimeOut(limite);
            k.Configuracoes().Arquivos().SetIniServicos(pasta + "/servicos.ini");
            k.Configuracoes().Arquivos().SetPathSalvar(pasta);
            k.Configuracoes().Geral().Salvar = false;
        };

        // The exchanges with the authority, from the component's status
        // changes (they come from the worker thread that runs each one).
        using pdv::nfe::TStatusKitNFe;
        std::mutex mxStatus;
        std::vector<std::pair<TStatusKitNFe, std::chrono::steady_clock::time_point>> marcas;
        dm.KitNFe.OnStatusChange = [&](pdv::dfe::TKitDFe&) {
            std::lock_guard<std::mutex> l(mxStatus);
            marcas.emplace_back(dm.KitNFe.Status(), std::chrono::steady_clock::now());
        };
        // Time from each status to the next idle, per kind.
        auto duracao = [&](TStatusKitNFe st) {
            std::lock_guard<std::mutex> l(mxStatus);
            double ms = 0;
            for (std::size_t i = 0; i + 1 < marcas.size(); ++i)
                if (marcas[i].first == st)
                    ms += std::chrono::duration<double, std::milli>(marcas[i + 1].second - marcas[i].second).count();
            return ms;
        };
        std::vector<double> statusVenda, envioVenda;

        // The fiscal issue inside F10 timed on its own: record, status,
        // document built, signed, validated, sent, answer read and stored.
        std::vector<double> emissoes, emissoesVenda;
        {
            auto emite = loja.servicos.emissaoFiscal;
            loja.servicos.emissaoFiscal = [emite, &emissoes](pdv::core::TDados& d, int venda) {
                QElapsedTimer t;
                t.start();
                auto r = emite(d, venda);
                emissoes.push_back(double(t.nsecsElapsed()) / 1e6);
                return r;
            };
        }
        // The unit the sale is measured in.
        const double vazio = pdv::bench::MedeTransacaoVazia(dados.Conexao);

        // What one reading of the counters writes itself (its transaction's
        // header and inventory pages).
        const qint64 paginasDeUmaLeitura = [&] {
            const pdv::db::ContadoresBanco a = pdv::db::lerContadores(dados.Conexao);
            return pdv::db::lerContadores(dados.Conexao).paginasGravadas - a.paginasGravadas;
        }();
        std::vector<double> tempos, cpus;
        pdv::db::ContadoresBanco soma, somaTecla;
        qint64 preparados = 0;  // statements the engine prepared during the F10s
        for (int r = -2; r < rodadas && rc == 0; ++r) {  // two warm-up sales: TLS session, schemas, caches
            const int v = loja.venda();
            const pdv::db::ContadoresBanco c0 = pdv::db::lerContadores(dados.Conexao);
            emissoes.clear();
            {
                std::lock_guard<std::mutex> l(mxStatus);
                marcas.clear();
            }
            const qint64 p0 = dados.Conexao.comandosPreparados();
            const double t = loja.f10(v);
            if (r >= 0) preparados += dados.Conexao.comandosPreparados() - p0;
            const pdv::db::ContadoresBanco d = pdv::db::diferenca(c0, pdv::db::lerContadores(dados.Conexao));
            if (r >= 0) {
                // Less the two readings of the key's own counters inside the window.
                soma.proximaTransacao += d.proximaTransacao - 2;
                soma.paginasGravadas += d.paginasGravadas - 2 * paginasDeUmaLeitura;
                somaTecla.proximaTransacao += loja.tecla.proximaTransacao;
                somaTecla.paginasGravadas += loja.tecla.paginasGravadas;
            }
            if (r >= 0 && !emissoes.empty()) {
                emissoesVenda.push_back(emissoes.back());
                statusVenda.push_back(duracao(pdv::nfe::stNFeStatusServico));
                envioVenda.push_back(duracao(pdv::nfe::stNFeRecepcao));
            }
            if (t < 0 || loja.situacao(v) != QLatin1String("T")) {
                std::fprintf(stderr, "a venda %d não foi autorizada (%s): %s\n", v, qPrintable(loja.situacao(v)),
                             qPrintable(semDialogos.ultima));
                rc = 1;
            } else if (r >= 0) {
                tempos.push_back(t);
                cpus.push_back(loja.cpu);
            }
        }
        if (rc == 0)
        {
            std::printf("NFC-e de %d itens, F10 até os bytes do cupom (autorizada): n=%zu  mediana %.1f ms  p90 %.1f ms  "
                        "max %.1f ms  (alvo < 50 ms)\n",
                        kItens, tempos.size(), Mediana(tempos), Percentil(tempos, 0.9),
                        *std::max_element(tempos.begin(), tempos.end()));
            std::printf("  emissão dentro do F10 (registro fiscal, XML, assinatura, validação, envio, leitura, gravação): "
                        "mediana %.1f ms  p90 %.1f ms  (alvo < 10 ms)\n",
                        Mediana(emissoesVenda), Percentil(emissoesVenda, 0.9));
            metas &= pdv::bench::Meta("F10 até os bytes do cupom, mediana (ms)", Mediana(tempos), 50);
            metas &= pdv::bench::Meta("emissão dentro do F10, mediana (ms)", Mediana(emissoesVenda), 10);
            std::printf("  tempo de CPU do processo (todas as threads) por F10: mediana %.1f ms\n", Mediana(cpus));
            std::printf("  por venda: %.1f transações, %.1f páginas gravadas, %.1f comandos preparados; mediana / "
                        "transação vazia %.0f\n",
                        double(soma.proximaTransacao) / double(tempos.size()),
                        double(soma.paginasGravadas) / double(tempos.size()), double(preparados) / double(tempos.size()),
                        Mediana(tempos) / vazio);
            std::printf("  só a tecla F10 (sem abrir o formulário): %.1f transações, %.1f páginas gravadas\n",
                        double(somaTecla.proximaTransacao) / double(tempos.size()),
                        double(somaTecla.paginasGravadas) / double(tempos.size()));
            std::vector<double> resto;
            for (std::size_t i = 0; i < emissoesVenda.size(); ++i)
                resto.push_back(emissoesVenda[i] - statusVenda[i] - envioVenda[i]);
            std::printf("  emissão por partes (medianas): consulta de status %.2f ms; autorização (pedido, envio, "
                        "resposta lida) %.2f ms; o resto (registro fiscal, XML, assinatura, validação, gravação, "
                        "estoque fiscal, cupom) %.2f ms\n",
                        Mediana(statusVenda), Mediana(envioVenda), Mediana(resto));

            // The component's steps on the last authorised document.
            auto& notas = dm.KitNFe.NotasFiscais();
            std::vector<double> tGera, tAssina, tValida;
            for (int i = 0; i < 21; ++i) {
                // As the F10 finds it: built, not yet signed nor authorised.
                auto& modelo = notas[0].NFe();
                modelo.signature = {};
                modelo.infNFeSupl = {};
                modelo.procNFe = {};
                QElapsedTimer c;
                c.start();
                notas[0].GerarXML();
                tGera.push_back(double(c.nsecsElapsed()) / 1e6);
                c.restart();
                notas.Assinar();
                tAssina.push_back(double(c.nsecsElapsed()) / 1e6);
                c.restart();
                notas.Validar();
                tValida.push_back(double(c.nsecsElapsed()) / 1e6);
            }
            std::printf("  passos do componente no último documento (medianas de 21): XML %.2f ms; assinatura "
                        "(XML, assinar, QR Code) %.2f ms; validação pelo XSD %.2f ms\n",
                        Mediana(tGera), Mediana(tAssina), Mediana(tValida));
        }
        dm.KitNFe.OnStatusChange = nullptr;

        // The authority accepts and never answers.
        auto contingencia = [&](const char* caso) {
            const int v = loja.venda();
            semDialogos.ultima.clear();
            const double t = loja.f10(v);
            if (t < 0 || loja.situacao(v) != QLatin1String("O")) {
                std::fprintf(stderr, "a venda %d não terminou em contingência (%s): %s\n", v, qPrintable(loja.situacao(v)),
                             qPrintable(semDialogos.ultima));
                rc = 1;
                return;
            }
            std::printf("contingência, %s, time-out %d ms: cupom em %.1f ms  (excesso %.1f ms, limite 1000 ms)\n", caso,
                        limite, t, t - limite);
            metas &= pdv::bench::Meta("contingência, excesso sobre o time-out (ms)", t - limite, 1000);
        };
        if (rc == 0) {
            limite = tempoLimite;
            sefaz->DefinirModo(SefazStandIn::Modo::Silencio, tempoLimite + 5000);
            contingencia("autoridade muda");
            sefaz->DefinirModo(SefazStandIn::Modo::Normal);
        }
        if (rc == 0) {
            {
                std::lock_guard<std::mutex> l(mx);
                segurar = true;
            }
            contingencia("só a autorização muda");
            {
                std::lock_guard<std::mutex> l(mx);
                segurar = false;
            }
            cv.notify_all();
        }
        sefaz.reset();
        dados.Conexao.close();
    }
    QDir(dir).removeRecursively();
    return rc ? rc : metas ? 0 : 2;
}

int main(int argc, char** argv)
{
    return pdv::bench::Executa([&] { return principal(argc, argv); });
}
