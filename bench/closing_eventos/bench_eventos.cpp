// A cancellation and a number voiding end to end against the loopback
// tax-authority stand-in (HTTPS with the client certificate, the connection
// kept alive between requests): build the message, sign, validate against
// the national schema, send, read the answer, keep the procEventoNFe or
// procInutNFe, update the fiscal record. Prints the median of each.
//
//   bench_closing_eventos [rounds]   (default 30)
#include "closing/uDmNFe.h"
#include "core/Instalacao.h"
#include "core/Udados.h"
#include "core/schema/TabelasImpressao.h"
#include "nfe_componente/KitNFeNotasFiscais.h"
#include "platform/db/FirebirdEngine.h"
#include "platform/kit/KitDateTime.h"
#include "platform/kit/KitStr.h"
#include "support/BancoBench.h"
#include "support/BenchSaida.h"
#include "support/BenchStats.h"
#include "support/SefazStandIn.h"
#include "support/SemTela.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <vector>

using pdv::bench::Mediana;
using pdv::bench::Percentil;
using pdv::test::SefazStandIn;

namespace {

// An authorised NFC-e of SP (nfeProc) of the given number.
QString NFCeAutorizada(int numero, QString& chave)
{
    // Nothing here signs the document: the function fills the model, has the component write it as
    // XML, then wraps that XML with a made-up authorisation protocol. The caller gets the joined
    // text as the result and the access key through `chave`.
    pdv::dfe::TKitNFe kit;
    kit.Configuracoes().Geral().SetModeloDF(pdv::nfe::moNFCe);
    auto& n = kit.NotasFiscais().Add().NFe();
    n.infNFe.Versao = 4.0;
    n.Ide.cUF = 35;
    n.Ide.cNF = 12345678;
    n.Ide.modelo = 65;
    n.Ide.serie = 1;
    n.Ide.nNF = numero;
    n.Ide.dEmi = pdv::Now();
    n.Ide.tpAmb = pdv::dfe::taProducao;
    n.Emit.CNPJCPF = "11222333000181";
    n.Emit.xNome = "LOJA TESTE LTDA";
    n.Emit.IE = "111222333444";
    n.Emit.EnderEmit.UF = "SP";
    auto& d = n.Det.New();
    d.Prod.nItem = 1;
    d.Prod.cProd = "10";
    d.Prod.xProd = "PAO FRANCES";
    d.Prod.qCom = *pdv::Currency::parse("1");
    d.Prod.vProd = *pdv::Currency::parse("2.50");
    // Must agree with the single item above: quantity 1, value 2.50.
    n.Total.ICMSTot.vNF = *pdv::Currency::parse("2.50");
    const std::string xml = kit.NotasFiscais().Items(0).GerarXML();
    // The ID is not assigned in this function, so it is read only after GerarXML has run. Keeping
    // just the digits drops the "NFe" prefix and leaves the access key.
    const std::string k = pdv::OnlyNumber(n.infNFe.ID);
    chave = QString::fromStdString(k);
    // The protocol number given here is the one the caller stores in NFCE_MASTER.PROTOCOLO, so the
    // XML and the row agree; change both together.
    return QString::fromStdString(
        kit.MontarNFeProc(xml, SefazStandIn::ProtNFe(k, "", 100, "Autorizado o uso da NF-e", "135260000012345"), "4.00"));
}

}  // namespace

int principal(int argc, char** argv)
{
    // Has to come before the QApplication, which picks its platform plugin when it is constructed.
    pdv::bench::PlataformaSemTela();
    QApplication app(argc, argv);
    // On Unix the QApplication constructor adopts the user's locale, so the numeric part is put
    // back to "C" after it; otherwise a decimal comma could reach C number parsing and printing.
    std::setlocale(LC_NUMERIC, "C");
    // atoi yields 0 for text that is not a number, so "abc", "0" and "-5" all end up as 1 round.
    // At least one sample is therefore taken, which the medians at the end rely on.
    const int rodadas = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    pdv::core::definirInstalacao(pdv::core::lerInstalacao(QStringLiteral(PDV_SOURCE_DIR "/app/Pdv.ini")));
    pdv::db::prepareEmbeddedEngine();
    // The process id keeps two simultaneous runs out of each other's files.
    const QString dir = QDir::tempPath() + QStringLiteral("/pdv-bench-eventos-%1").arg(getpid());
    QDir().mkpath(dir);
    const std::string pasta = dir.toStdString();
    int rc = 0;
    {
        // The certificate carries the same CNPJ as the issuer in the document and the one passed
        // to Inutilizar.
        const auto certs = pdv::test::GerarCertificados(pasta + "/certs", "11222333000181");
        SefazStandIn sefaz(certs);
        sefaz.Responder("/evento", [](const pdv::test::PedidoRecebido& p) {
            return SefazStandIn::Envelope("NFeRecepcaoEvento4",
                                          SefazStandIn::RetEnvEvento(p.corpo, 135, "Evento registrado e vinculado a NF-e"));
        });
        sefaz.Responder("/inutilizacao", [](const pdv::test::PedidoRecebido& p) {
            // `b` is the start of the closing tag, so the slice leaves that tag out: with a = 200
            // and b = 900 it holds the 700 characters from 200 to 899.
            const size_t a = p.corpo.find("<inutNFe"), b = p.corpo.find("</inutNFe>");
            return SefazStandIn::Envelope("NFeInutilizacao4",
                                          SefazStandIn::RetInutNFe(p.corpo.substr(a, b - a), 102,
                                                                   "Inutilizacao de numero homologado"));
        });
        std::ofstream(pasta + "/servicos.ini") << "[NFCe_SP_P]\nRecepcaoEvento_1.00=" << sefaz.Url("/evento") << "\n"
                                               << "NfeInutilizacao_4.00=" << sefaz.Url("/inutilizacao") << "\n";

        pdv::core::TDados dados;
        pdv::bench::AbreBancoDeBench(dados, dir);
        pdv::core::schema::ensureColunasImpressora(dados.Conexao);
        auto ex = [&](const char* sql, const QVariantMap& m = {}) { dados.Conexao.execute(QString::fromUtf8(sql), m); };
        ex("insert into VENDAS_PARAMETROS (EMPRESA, AMBIENTE, UF, VERSAODF, VERSAONFE, IDTOKEN, TOKEN, TIPO_APLICATIVO, "
           "CAMINHO_CERTIFICADO, SENHACERTIFICADO, PATHSCHEMAS, PATHEVENTO, PATHINUTI) values (1, 0, 'SP', 3, 3, '1', "
           "'0123456789ABCDEF0123456789ABCDEF', 'N', :cert, :senha, :xsd, :ev, :inu)",
           {{"cert", QString::fromStdString(certs.clienteP12)},
            {"senha", QString::fromStdString(certs.senhaP12)},
            {"xsd", QStringLiteral(PDV_SHARED_DIR "/schemas/nfe/PL_010_V1.30")},
            {"ev", dir + QStringLiteral("/eventos")},
            {"inu", dir + QStringLiteral("/inutilizacoes")}});
        // Selects the company of the VENDAS_PARAMETROS row inserted above.
        dados.idEmpresa = 1;
        dados.nometerminal = dados.Getcomputer();
        pdv::closing::TdmNFe dm(dados);
        // The lambda holds `certs` and `pasta` by reference; both are declared before `dm` and so
        // outlive it.
        dm.ajustes = [&](pdv::dfe::TKitNFe& k) {
            k.Configuracoes().WebServices().SetArquivoCA(certs.caPem);
            k.Configuracoes().WebServices().SetTimeOut(5000);
            k.Configuracoes().Arquivos().SetIniServicos(pasta + "/servicos.ini");
            k.Configuracoes().Arquivos().SetPathSalvar(pasta);
            k.Configuracoes().Geral().Salvar = false;
        };

        std::vector<double> cancelamentos, inutilizacoes;
        // With the default 30 rounds, r runs from -2 to 29, which is 32 passes. The first failure
        // sets rc and ends the loop.
        for (int r = -2; r < rodadas && rc == 0; ++r) {  // two warm-up rounds: TLS session, schemas
            // The first pass uses 1000 and the first measured one 1002. A new number each time
            // keeps CODIGO and the access key from repeating.
            const int numero = 1000 + r + 2;
            QString chave;
            const QString xml = NFCeAutorizada(numero, chave);
            // Document and row are prepared before the timer starts, so neither counts towards the
            // cancellation time.
            ex("insert into NFCE_MASTER (CODIGO, FKEMPRESA, NUMERO, MODELO, SERIE, SITUACAO, CHAVE, PROTOCOLO, XML, FLAG) "
               "values (:c, 1, :c, '65', '1', 'T', :k, '135260000012345', :x, 'N')",
               {{"c", numero}, {"k", chave}, {"x", xml}});
            try {
                QElapsedTimer t;
                t.start();
                dm.CancelaNFe(xml, QStringLiteral("Cliente desistiu da compra no caixa"), QStringLiteral("C"),
                              QStringLiteral("NFCe"), numero);
                // Nanoseconds to milliseconds: 12,500,000 becomes 12.5.
                const double c = double(t.nsecsElapsed()) / 1e6;
                t.restart();
                // Both ends of the range are the same, so one number is voided per round. The
                // offset keeps it apart from the notes: the default run issues 1000 to 1031 and
                // voids 6000 to 6031.
                const bool ok = dm.Inutilizar(QStringLiteral("Numeracao pulada por falha do sistema"),
                                              QStringLiteral("11222333000181"), QStringLiteral("NFCe"), numero + 5000,
                                              numero + 5000, 1, 65, 2026);
                const double i = double(t.nsecsElapsed()) / 1e6;
                // Turns a refusal into the same path as an exception: the catch below reports it
                // and ends the run.
                if (!ok) throw std::runtime_error("inutilização não homologada");
                // Both samples are stored together and only once both operations have finished, so
                // the two vectors stay the same length.
                if (r >= 0) {
                    cancelamentos.push_back(c);
                    inutilizacoes.push_back(i);
                }
            } catch (const std::exception& e) {
                // A round of -2 or -1 in this message means the failure came during warm-up.
                std::fprintf(stderr, "rodada %d: %s\n", r, e.what());
                rc = 1;
            }
        }
        // A failed run prints no medians, even if earlier rounds succeeded.
        if (rc == 0) {
            // The target is only printed; exceeding it does not change the exit code.
            std::printf("cancelamento de NFC-e (evento 110111, de ponta a ponta): n=%zu  mediana %.1f ms  p90 %.1f ms  "
                        "(alvo < 25 ms)\n",
                        cancelamentos.size(), Mediana(cancelamentos), Percentil(cancelamentos, 0.9));
            std::printf("inutilização de numeração (de ponta a ponta): n=%zu  mediana %.1f ms  p90 %.1f ms  "
                        "(alvo < 25 ms)\n",
                        inutilizacoes.size(), Mediana(inutilizacoes), Percentil(inutilizacoes, 0.9));
        }
    }
    QDir(dir).removeRecursively();
    return rc;
}

int main(int argc, char** argv)
{
    return pdv::bench::Executa([&] { return principal(argc, argv); });
}
