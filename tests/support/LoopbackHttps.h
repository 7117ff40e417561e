#pragma once
// The tests' loopback HTTPS server: a test PKI made with the openssl command,
// a cpp-httplib server on 127.0.0.1 and a free port, that demands (or only
// accepts) a client certificate of the test CA. The stand-ins of outside
// peers (tax authority, PSPs) register their routes on it.

#include <memory>
#include <string>
#include <thread>

namespace httplib {
class SSLServer;
struct Request;
}  // namespace httplib

namespace pdv::test {

// A test CA, a loopback server certificate (SAN 127.0.0.1) and a client
// certificate whose subject carries a CNPJ as the ICP-Brasil ones do.
struct CertificadosTeste {
    std::string pasta;
    std::string caPem, caKey;
    std::string servidorPem, servidorKey;
    std::string clientePem, clienteKey, clienteP12;
    std::string senhaP12 = "senha-teste";
    std::string cnpj;
};
// Makes them once per folder (reused when present). `diasValidade` < 0 gives
// a client certificate that has already expired.
CertificadosTeste GerarCertificados(const std::string& pasta,
                                    const std::string& cnpj = "12345678000195",
                                    int diasValidade = 365);

class LoopbackHttps {
public:
    // exigirCertificado: the handshake fails without a client certificate of
    // the test CA; otherwise one is optional (and checked when sent).
    explicit LoopbackHttps(const CertificadosTeste& certs, bool exigirCertificado = true);
    ~LoopbackHttps();
    LoopbackHttps(const LoopbackHttps&) = delete;
    LoopbackHttps& operator=(const LoopbackHttps&) = delete;

    // Register routes here before Iniciar.
    httplib::SSLServer& Servidor() { return *servidor_; }
    void Iniciar();
    void Parar();
    int Porta() const { return porta_; }
    std::string Url(const std::string& caminho) const;

    // Subject of the client certificate of a request ("" when none came).
    static std::string CertificadoCliente(const httplib::Request& req);

private:
    std::unique_ptr<httplib::SSLServer> servidor_;
    std::thread thread_;
    int porta_ = 0;
};

}  // namespace pdv::test
