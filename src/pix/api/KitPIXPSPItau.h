#pragma once
// PSP client of Banco Itaú: the main PIX API, the automatic-PIX API, the
// recurring-charge address, the OAuth token service (client credentials) and
// the certificate service that signs the client certificate used for mutual
// TLS. Hosts are settings; paths are the bank's.

#include <functional>
#include <string>

#include "pix/api/KitPIXCD.h"

namespace pdv::pix {

enum class TKitOpenSSLCredential { crePubKey, crePrivKey, crePFX, creCertX09 };

// "host" or "host:port" of each service; https is always used.
struct TKitPSPItauHosts {
    std::string pixProducao = "secure.api.itau";
    std::string portalDesenvolvedor = "devportal.itau.com.br";
    std::string pixAutomaticoProducao = "pixautomatico.api.itau";
    std::string pixAutomaticoHomologacao = "pixautomatico-hom.api.itau";
    std::string cobrancaRecorrente = "api.itau.com.br";
    std::string tokenProducao = "sts.itau.com.br";
};

class TKitPSPItau : public TKitPSPCertificate {
public:
    TKitPSPItau();
    const char* ClassName() const override { return "TKitPSPItau"; }

    TKitPSPItauHosts Hosts;
    std::function<void(TKitOpenSSLCredential tipo, std::string& resposta)>
        QuandoNecessitarCredenciais;
    std::string xCorrelationID;     // empty: a new id per request
    std::string SandboxStatusCode;  // sent as "status_code" when set

    void Autenticar() override;
    std::string SolicitarCertificado(const std::string& TokenTemporario);
    std::string RenovarCertificado();
    std::string GerarCertificadoCSR();

    std::string ObterURLAmbiente(TKitPixCDAmbiente ambiente) override;
    std::string CalcularURLEndPoint(const std::string& method, const std::string& endPoint) override;
    bool UsaCertificado(const std::string& method, const std::string& url) const override;
    bool UsaChavePrivada(const std::string& method, const std::string& url) const override;

    std::string URLToken() const;
    std::string URLSolicitacaoCertificado() const;
    std::string URLRenovacaoCertificado() const;

protected:
    void ConfigurarHeaders(const std::string& method, const std::string& url) override;
    void ConfigurarParametrosConsulta(const std::string& method, const std::string& endPoint) override;

private:
    bool Producao() const;
    std::string EnviarCSR(const std::string& url, bool autenticar, const std::string& token);
};

// A new GUID in its registry form: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string NovoGUID();

}  // namespace pdv::pix
