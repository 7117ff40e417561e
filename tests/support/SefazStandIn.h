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

#include "support/LoopbackHttps.h"

namespace pdv::test {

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

    // A scripted fault on one path only, the others answering as usual. The
    // answer function of the path still runs first, so what it records (an
    // authorisation the test's authority keeps) stands although the client
    // never reads it: ProcessarEDerrubar closes the connection where the
    // answer's body should come; CorpoInvalido answers HTTP 200 with a body
    // that is no SOAP envelope; EnvelopeTruncado sends the first half of the
    // envelope as a complete HTTP 200 answer. Nenhuma removes the fault.
    enum class Falha { Nenhuma, ProcessarEDerrubar, CorpoInvalido, EnvelopeTruncado };
    void FalharEm(const std::string& caminho, Falha f);

    std::vector<PedidoRecebido> Pedidos() const;
    void LimparPedidos();

    // A SOAP 1.2 answer envelope holding `resultado` inside nfeResultMsg of the
    // given service namespace.
    static std::string Envelope(const std::string& servicoWsdl, const std::string& resultado);

    // Canned answers of the NF-e services (layout 4.00), tpAmb 2.
    static std::string RetConsStatServ(int cStat = 107, const std::string& xMotivo =
                                                            "Servico em Operacao",
                                       int tMed = 1, int cUF = 35);
    // Synchronous answer to an enviNFe: batch 104 with one protNFe per NFe of
    // the request, each with its key and the digest found in the request
    // (`digestFalso` replaces it). cStatProt 100 authorises.
    static std::string RetEnviNFeSincrono(const std::string& enviNFe, int cStatProt = 100,
                                          const std::string& xMotivoProt =
                                              "Autorizado o uso da NF-e",
                                          const std::string& digestFalso = "");
    // Asynchronous receipt (103) and the receipt query answer.
    static std::string RetEnviNFeRecibo(const std::string& nRec, int tMed = 1);
    static std::string RetConsReciNFe(const std::string& nRec, int cStat,
                                      const std::string& protocolos = "");
    static std::string ProtNFe(const std::string& chave, const std::string& digVal,
                               int cStat = 100, const std::string& xMotivo =
                                                    "Autorizado o uso da NF-e",
                               const std::string& nProt = "135250000000001");
    static std::string RetConsSitNFe(const std::string& chave, int cStat,
                                     const std::string& xMotivo, const std::string& protNFe = "",
                                     const std::string& eventos = "");
    static std::string RetConsCad(int cStat, const std::string& infCad);
    // Answer to an envEvento: the batch status (128 processed) and, for a
    // processed batch, one retEvento per evento of the request with its key,
    // type and sequence and the given status; a registered event (135, 136,
    // 155) gets protocol `nProt`.
    static std::string RetEnvEvento(const std::string& envEvento, int cStatEvento,
                                    const std::string& xMotivoEvento,
                                    const std::string& nProt = "135260000098765",
                                    int cStatLote = 128);
    // Answer to an inutNFe, echoing its state, year, CNPJ, model, series and
    // range; 102 gets protocol `nProt`.
    static std::string RetInutNFe(const std::string& inutNFe, int cStat, const std::string& xMotivo,
                                  const std::string& nProt = "135260000054321");
    // The 44-digit keys and the digests of the NFe elements of a request.
    static std::vector<std::pair<std::string, std::string>> DocumentosDoPedido(
        const std::string& corpo);

private:
    std::unique_ptr<LoopbackHttps> https_;
    int porta_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable parar_;
    bool parando_ = false;
    Modo modo_ = Modo::Normal;
    int silencioMs_ = 3000;
    std::map<std::string, FuncaoResposta> respostas_;
    std::map<std::string, Falha> falhas_;
    std::vector<PedidoRecebido> pedidos_;
};

}  // namespace pdv::test
