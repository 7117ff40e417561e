// End to end against the loopback tax-authority stand-in (HTTPS with the
// client certificate, keep-alive): build, sign, QR code, schema validation,
// send and attach the protocol for a 100-item NFC-e. Median per document,
// with schema validation and with it switched off.
//
// Usage: bench_dfe_ws [documents]   (default 60)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "nfe_componente/KitNFe.h"
#include "nfe_componente/KitNFeNotasFiscais.h"
#include "nfe/NFeTestes.h"
#include "support/BenchSaida.h"
#include "support/BenchStats.h"
#include "support/SefazStandIn.h"

using namespace pdv::dfe;
using pdv::test::SefazStandIn;
namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;
using pdv::bench::Mediana;

namespace {

class SemSchema : public TKitNFe {
public:
    bool ValidarSchema(const std::string&, const std::string&, std::string&) override {
        return true;
    }
};

void Configurar(TKitNFe& nfe, const pdv::test::CertificadosTeste& certs, const std::string& ini) {
    auto& c = nfe.Configuracoes();
    c.Geral().SetSSLCryptLib(cryOpenSSL);
    c.Geral().SetSSLHttpLib(httpOpenSSL);
    c.Geral().SetSSLXmlSignLib(xsLibXml2);
    c.Geral().SetModeloDF(pdv::nfe::moNFCe);
    c.Geral().SetIdCSC("1");
    c.Geral().SetCSC("0123456789ABCDEF0123456789ABCDEF");
    c.Geral().Salvar = false;
    c.Certificados().SetArquivoPFX(certs.clienteP12);
    c.Certificados().SetSenha(certs.senhaP12);
    c.WebServices().SetArquivoCA(certs.caPem);
    c.WebServices().SetTimeOut(5000);
    c.WebServices().Ambiente = pdv::dfe::taProducao;
    c.WebServices().SetUF("SP");
    c.Arquivos().SetIniServicos(ini);
    c.Arquivos().SetPathSchemas(std::string(PDV_SHARED_DIR) + "/schemas/nfe/PL_010_V1.30");
}

// Sends n + 3 documents and keeps the last n times: with n at 60, 63 are sent and rounds 0 to 2
// are dropped. One failed document ends the whole program with status 1, so a median never covers
// rejected sends.
double Medir(TKitNFe& nfe, int n) {
    std::vector<double> t;
    for (int i = 0; i < n + 3; ++i) {
        auto ini = Relogio::now();
        // Clearing first keeps the list at one note, which makes index 0 below the document just
        // sent.
        nfe.NotasFiscais().Clear();
        auto& doc = nfe.NotasFiscais().Add().NFe();
        nfe_testes::NFCeMisto(doc, 100);
        // Starts every round with an empty supplement, so nothing the filler may have put there
        // reaches Enviar.
        doc.infNFeSupl = {};
        // Success alone is not enough: the stored text must also contain nfeProc, the element that
        // wraps the note together with its protocol.
        if (!nfe.Enviar("1", false, true) ||
            nfe.NotasFiscais()[0].XMLOriginal().find("<nfeProc") == std::string::npos) {
            std::fprintf(stderr, "documento não autorizado\n");
            std::exit(1);
        }
        double ms = std::chrono::duration<double, std::milli>(Relogio::now() - ini).count();
        if (i >= 3) t.push_back(ms);  // the first exchanges open the connection
    }
    return Mediana(t);
}

}  // namespace

int principal(int argc, char** argv) {
    int n = argc > 1 ? std::atoi(argv[1]) : 60;
    fs::path pasta = fs::temp_directory_path() / ("bench_dfe_ws_" + std::to_string(::getpid()));
    fs::create_directories(pasta);
    auto certs = pdv::test::GerarCertificados(pasta.string(), "11222333000181");
    SefazStandIn sefaz(certs);
    // The reply is made from the body of each request, so it can answer for the document actually
    // sent.
    sefaz.Responder("/autorizacao", [](const pdv::test::PedidoRecebido& p) {
        return SefazStandIn::Envelope("NFeAutorizacao4", SefazStandIn::RetEnviNFeSincrono(p.corpo));
    });
    std::string ini = (pasta / "servicos.ini").string();
    // NFCe and SP in the section name go with the model and state set in Configurar. The temporary
    // stream closes at the end of the statement, so the file is complete before its path is handed
    // over.
    std::ofstream(ini) << "[NFCe_SP_P]\nNfeAutorizacao_4.00=" << sefaz.Url("/autorizacao") << "\n"
                       << "URL-QRCode=https://www.nfce.fazenda.sp.gov.br/qrcode\n"
                       << "URL-ConsultaNFCe=https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica\n";
    TKitNFe comSchema;
    Configurar(comSchema, certs, ini);
    SemSchema semSchema;
    Configurar(semSchema, certs, ini);
    double a = Medir(comSchema, n);
    double b = Medir(semSchema, n);
    std::printf("NFC-e de 100 itens, ponta a ponta (HTTPS loopback, keep-alive), %d documentos\n", n);
    std::printf("  com validação de schema: mediana %.2f ms/documento (meta < 30 ms)\n", a);
    std::printf("  sem validação de schema: mediana %.2f ms/documento\n", b);
    // At one request per document this shows 2 x (n + 3), or 126 for the default 60, as the
    // dropped rounds reach the server too.
    std::printf("  pedidos recebidos pelo servidor: %zu\n", sefaz.Pedidos().size());
    fs::remove_all(pasta);
    return 0;
}

int main(int argc, char** argv) {
    return pdv::bench::Executa([&] { return principal(argc, argv); });
}
