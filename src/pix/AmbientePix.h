#pragma once
// What the PIX forms of the closing need from outside the database: where
// their files go, the payment provider's host and time-out, the payer e-mail
// sent when the customer has none, the bank's TLS settings, and the clock of
// their timers. Read once from "Pdv.ini" (section [Pix]) at start-up and
// handed to the forms as a value; tests point it at their stand-ins.
//
//   [Pix]
//   HostProvedor       = host (and port) of the payment provider's REST API
//   TempoProvedorMs    = time-out of each call to the provider (20000)
//   EmailPagador       = payer e-mail when the customer has none
//   CertificadoBanco   = client certificate (PEM) of the bank's PIX API
//   ChaveBanco         = its private key (PEM)

#include <QString>
#include <cstdint>
#include <functional>

namespace pdv {
struct HttpSettings;
}
namespace pdv::pix {
class TPix;

// The forms' waits, made injectable so tests and benchmarks run them at once.
struct RelogioPix {
    // Milliseconds of a monotonic clock; empty: the system's.
    std::function<std::int64_t()> agoraMs;
    int esperaAnimacaoMs = 3000;   // the waiting animation before a charge request
    int intervaloStatusMs = 1000;  // bank charge status checks
    int verificacoes = 3600;       // checks before a bank charge expires (one hour)
    int intervaloProvedorMs = 3000;
    int fecharProvedorMs = 3000;  // the confirmation picture stays this long
    int guardaTeclasMs = 500;     // keys right after the static form shows are scanner or question leftovers
    std::int64_t agora() const;
};

struct AmbientePix {
    QString pasta;  // folder of "QrCode.png", "LogPIX.txt"...; empty: the executable's
    QString hostProvedor = QStringLiteral("api.mercadopago.com");
    int tempoProvedorMs = 20000;
    QString emailPagador = QStringLiteral("pagador@naoinformado.com.br");
    QString certificadoBanco, chaveBanco;
    // Extra TLS settings of the bank client (tests: the stand-in's hosts, CA
    // and certificate); runs after the company's settings are applied.
    std::function<void(TPix&)> configurarBanco;
    // Extra TLS settings of the provider client (tests: the stand-in's CA).
    std::function<void(pdv::HttpSettings&)> configurarProvedor;
    RelogioPix relogio;

    QString arquivo(const QString& nome) const;  // a file of `pasta`
};

// Reads the [Pix] section of "Pdv.ini" beside the executable (or `path`);
// missing keys keep the defaults.
AmbientePix lerAmbientePix(const QString& path = {});

}  // namespace pdv::pix
