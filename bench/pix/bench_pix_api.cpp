// The PIX API client's own cost: a "cobs" answer of 1000 complete charges read
// into the result object and written back, against nlohmann::ordered_json
// alone parsing and dumping the same text; and one end-point call against the
// loopback PSP stand-in (HTTPS, client certificate, keep-alive).
//
// Usage: bench_pix_api [calls]   (default 200)

#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pix/api/KitPIXPSPItau.h"
#include "support/BenchSaida.h"
#include "support/BenchStats.h"
#include "support/PspStandIn.h"

using namespace pdv;
using namespace pdv::pix;
using Relogio = std::chrono::steady_clock;
using pdv::bench::Mediana;

namespace {

// Takes the start first and the end second; swapped arguments give a negative time. The double
// representation keeps fractions, so 1500 us becomes 1.5 ms.
double Ms(Relogio::time_point a, Relogio::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The text is produced by filling the schema's own result object and serialising it, which is why
// a later read and write can be expected to return it byte for byte. All values are constants or
// derived from the index, so each run works on the same text.
std::string Cobs(int n) {
    TKitPIXCobsConsultadas r;
    r.parametros.inicio = EncodeDateTime(2025, 3, 1);
    r.parametros.fim = EncodeDateTime(2025, 3, 31);
    r.parametros.paginacao.itensPorPagina = n;
    for (int i = 0; i < n; ++i) {
        auto& c = r.cobs.New();
        c.calendario.criacao = EncodeDateTime(2025, 3, 5, 10, 0, 0, i % 1000);
        c.calendario.expiracao = 3600;
        // Starting from 100000000 keeps the number at nine digits, so all identifiers have the
        // same length: charge 7 gets txid100000007abcdefghijklmnop, 29 characters.
        c.txId("txid" + std::to_string(100000000 + i) + "abcdefghijklmnop");
        c.revisao(1);
        c.loc.id = 1000 + i;
        c.loc.tipoCob = TKitPIXTipoCobranca::tcoCob;
        c.loc.location = "pix.example.com/qr/v2/" + std::to_string(i);
        c.location = c.loc.location;
        c.status = TKitPIXStatusCobranca::stcCONCLUIDA;
        c.devedor.cpf("12345678909");
        c.devedor.nome("Cliente " + std::to_string(i));
        c.valor.original = Currency::cents(100 + i);
        c.chave("7d9f0335-8dcc-4054-9bf9-0dbd61d36906");
        c.solicitacaoPagador("Pedido " + std::to_string(i));
        for (int k = 0; k < 3; ++k) {
            auto& a = c.infoAdicionais.New();
            a.nome("Campo " + std::to_string(k));
            a.valor("Informação adicional número " + std::to_string(k) + " da cobrança");
        }
        c.pixCopiaECola = std::string(180, 'Q');
        auto& p = c.pix.New();
        // The 12-digit base does the same here: 20 fixed characters and 12 digits make 32. The sum
        // needs 64 bits, since the base is beyond the range of a 32-bit int.
        p.endToEndId("E1234567820250305100" + std::to_string(100000000000LL + i));
        // The payment repeats its charge's identifier and amount, so the two agree within the
        // record; charge 250 is paid with 3.50.
        p.txid(c.txId());
        p.valor = c.valor.original;
        p.horario = EncodeDateTime(2025, 3, 5, 10, 5, 0);
        p.horario_Bias = 180;
        p.infoPagador("Pagamento");
    }
    return r.AsJSON();
}

}  // namespace

int principal(int argc, char** argv) {
    const int chamadas = argc > 1 ? std::atoi(argv[1]) : 200;
    const std::string texto = Cobs(1000);
    // The presence of a second argument is enough, whatever its value. This path compares only
    // lengths and returns before any certificate or server is created.
    if (argc > 2) {  // profiling: the schema path alone
        for (int i = 0; i < chamadas; ++i) {
            TKitPIXCobsConsultadas r;
            r.SetAsJSON(texto);
            if (r.AsJSON().size() != texto.size()) return 1;
        }
        return 0;
    }
    std::vector<double> lib, nosso, leitura;
    // Two rounds of warm-up, then 15 measured (each side on fresh memory).
    for (int i = 0; i < 17; ++i) {
        auto t0 = Relogio::now();
        std::string volta = TKitJSON::parse(texto).dump();
        auto t1 = Relogio::now();
        TKitPIXCobsConsultadas r;
        r.SetAsJSON(texto);
        // tm splits our side in two: t1 to tm is the reading alone, t1 to t2 is reading and
        // writing together. t1 also closes the ordered_json measurement, so nothing may be
        // inserted between the two sides without being charged to one of them.
        auto tm = Relogio::now();
        if (i >= 2) leitura.push_back(Ms(t1, tm));
        std::string volta2 = r.AsJSON();
        auto t2 = Relogio::now();
        // The comparison comes after t2 and so stays out of the timings. Any difference in content
        // or key order ends the run with status 1.
        if (volta2 != texto) {
            std::fprintf(stderr, "ida e volta diferente\n");
            return 1;
        }
        lib.push_back(Ms(t0, t1));
        nosso.push_back(Ms(t1, t2));
    }
    std::printf("cobs: %zu bytes, 1000 cobranças\n", texto.size());
    std::printf("  ordered_json parse+dump  mediana %.1f ms\n", Mediana(lib));
    std::printf("  esquema SetAsJSON (leitura) mediana %.1f ms\n", Mediana(leitura));
    // The factor is our median over that of ordered_json: 30 ms against 20 ms prints 1.50x.
    std::printf("  esquema SetAsJSON+AsJSON mediana %.1f ms (%.2fx)\n", Mediana(nosso),
                Mediana(nosso) / Mediana(lib));

    // The test keys live in a folder of this run's, removed on the way out.
    const QTemporaryDir pki(QDir::tempPath() + QStringLiteral("/pdv-bench-pix-pki-XXXXXX"));
    if (!pki.isValid()) throw std::runtime_error("não criou a pasta das chaves de teste");
    const auto certs = test::GerarCertificados(pki.path().toStdString());
    test::PspStandIn psp(certs);
    // Both answers are registered before the first call. The identifier in the second path must
    // match the one passed to ConsultarCobrancaImediata below.
    psp.ResponderToken("/as/token.oauth2", "tok");
    psp.Responder("GET /pix_recebimentos/v2/cob/7978c0c97ea847e78e8849634473c1f1",
                  test::RespostaPsp{200, R"({"txid":"7978c0c97ea847e78e8849634473c1f1","status":"ATIVA","valor":{"original":"10.00"}})"});
    TKitPixCD cd;
    TKitPSPItau itau;
    // All six entries name the loopback server, so whichever one the client picks for its
    // environment, the call stays on this machine.
    itau.Hosts = {psp.Host(), psp.Host(), psp.Host(), psp.Host(), psp.Host(), psp.Host()};
    // The certificates are generated for this run, so the client has to be given their CA file to
    // verify the server.
    itau.Http().settings().caFile = certs.caPem;
    itau.ClientID("id");
    itau.ClientSecret("segredo");
    itau.ArquivoPFX(certs.clienteP12);
    itau.SenhaPFX(certs.senhaP12);
    cd.Ambiente = TKitPixCDAmbiente::ambProducao;
    cd.PSP(&itau);
    std::vector<double> t;
    // The first five calls are made but not recorded, which keeps one-time costs such as opening
    // the connection out of the median. With the default of 200, 205 calls are made and 200
    // samples kept.
    for (int i = 0; i < chamadas + 5; ++i) {
        auto a = Relogio::now();
        if (!itau.epCob().ConsultarCobrancaImediata("7978c0c97ea847e78e8849634473c1f1")) return 1;
        auto b = Relogio::now();
        if (i >= 5) t.push_back(Ms(a, b));
    }
    std::printf("ConsultarCobrancaImediata com keep-alive: %d chamadas, mediana %.2f ms, p90 %.2f ms\n",
                chamadas, Mediana(t), pdv::bench::Percentil(t, 0.9));
    return 0;
}

int main(int argc, char** argv) {
    return pdv::bench::Executa([&] { return principal(argc, argv); });
}
