#pragma once
// A loopback HTTPS stand-in for a tax authority's SOAP 1.2 web services, for
// tests: it demands a client certificate issued by the test CA, records every
// request and answers canned SOAP envelopes, or misbehaves on purpose (HTTP
// 500, silence past the client's time-out, a connection closed mid-answer).
// Certificates are made at test time with the openssl command.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib { class SSLServer; }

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

struct PedidoRecebido {
    std::string caminho;
    std::string contentType;
    std::string soapAction;  // the "action" parameter of the SOAP 1.2 content type
    std::string corpo;
    std::string certificadoCliente;  // subject of the client certificate
};

class SefazStandIn {
public:
    enum class Modo { Normal, Erro500, Silencio, FecharConexao };
    using FuncaoResposta = std::function<std::string(const PedidoRecebido&)>;

    explicit SefazStandIn(const CertificadosTeste& certs);
    ~SefazStandIn();
    SefazStandIn(const SefazStandIn&) = delete;
    SefazStandIn& operator=(const SefazStandIn&) = delete;

    int Porta() const { return porta_; }
    std::string Url(const std::string& caminho) const;

    // Canned answer (the whole SOAP envelope) for a path, or a function.
    void Responder(const std::string& caminho, const std::string& envelope);
    void Responder(const std::string& caminho, FuncaoResposta funcao);
    void DefinirModo(Modo m, int silencioMs = 3000);

    std::vector<PedidoRecebido> Pedidos() const;
    void LimparPedidos();

    // A SOAP 1.2 answer envelope holding `resultado` inside nfeResultMsg of the
    // given service namespace.
    static std::string Envelope(const std::string& servicoWsdl, const std::string& resultado);

private:
    std::unique_ptr<httplib::SSLServer> servidor_;
    std::thread thread_;
    int porta_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable parar_;
    bool parando_ = false;
    Modo modo_ = Modo::Normal;
    int silencioMs_ = 3000;
    std::map<std::string, FuncaoResposta> respostas_;
    std::vector<PedidoRecebido> pedidos_;
};

}  // namespace pdv::test
