/*
 * Plays the SOAP services of a tax authority over loopback HTTPS and builds the XML they answer
 * with. Each POST is recorded, then answered by the function registered for its path, unless a
 * fault on that path or the mode of the whole server changes the outcome. The test thread and the
 * server's handlers share the tables, the record and the mode under one mutex. The static builders
 * keep no state: they make a result element, some of them by picking fields out of the request
 * text, and Envelope wraps it for Responder.
 */
#include "support/SefazStandIn.h"

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace pdv::test {

namespace {

// Takes the quoted action parameter out of a content type; the 8 skipped characters are action="
// itself. For application/soap+xml; action="x/y" the result is x/y. Without the parameter it is
// empty, and without a closing quote it runs to the end of the header.
std::string AcaoSoap(const std::string& contentType) {
    size_t p = contentType.find("action=\"");
    if (p == std::string::npos) return "";
    p += 8;
    size_t f = contentType.find('"', p);
    return contentType.substr(p, f == std::string::npos ? std::string::npos : f - p);
}

}  // namespace

// The handler is registered before the server starts, and the port is read only afterwards, once
// the server has it. Url depends on that value.
SefazStandIn::SefazStandIn(const CertificadosTeste& certs)
    : https_(std::make_unique<LoopbackHttps>(certs)) {
    httplib::SSLServer* servidor_ = &https_->Servidor();
    servidor_->Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
        PedidoRecebido p;
        p.caminho = req.path;
        p.contentType = req.get_header_value("Content-Type");
        p.soapAction = AcaoSoap(p.contentType);
        if (p.soapAction.empty()) {  // SOAP 1.1 style header
            p.soapAction = req.get_header_value("SOAPAction");
            // The header value normally comes in quotes, which are dropped so that soapAction has
            // the same form from either header. The size check keeps a lone quote from giving a
            // negative length.
            if (p.soapAction.size() >= 2 && p.soapAction.front() == '"')
                p.soapAction = p.soapAction.substr(1, p.soapAction.size() - 2);
        }
        p.corpo = req.body;
        p.certificadoCliente = LoopbackHttps::CertificadoCliente(req);
        Modo modo;
        int silencio;
        FuncaoResposta resp;
        Falha falha = Falha::Nenhuma;
        {
            // Takes one consistent snapshot of the settings and records the request before any
            // answer is chosen, so requests that end in a fault or a 404 also show up in Pedidos.
            // The answer function runs after the lock is released: it may call back into this
            // object, but it can run on several threads at once and must guard its own state.
            std::lock_guard<std::mutex> l(mutex_);
            pedidos_.push_back(p);
            modo = modo_;
            silencio = silencioMs_;
            auto it = respostas_.find(p.caminho);
            if (it != respostas_.end()) resp = it->second;
            auto f = falhas_.find(p.caminho);
            if (f != falhas_.end()) falha = f->second;
        }
        // A path fault takes precedence over the server mode, but needs a registered answer;
        // without one the request goes on to the mode below. The answer function runs first, so
        // its side effects happen even though the client gets no usable reply.
        if (falha != Falha::Nenhuma && resp) {
            const std::string envelope = resp(p);
            switch (falha) {
            case Falha::ProcessarEDerrubar:
                // The headers promise a body and the provider then fails without writing any,
                // which makes the server drop the connection. The extra byte keeps the promised
                // length above zero even for an empty envelope.
                res.set_content_provider(
                    envelope.size() + 1, "application/soap+xml; charset=utf-8",
                    [](size_t, size_t, httplib::DataSink&) { return false; });
                return;
            case Falha::CorpoInvalido:
                res.set_content("\x1f\x8b lixo <html><body>Servico temporariamente", "application/soap+xml");
                return;
            case Falha::EnvelopeTruncado:
                // The content length is that of the half sent, so HTTP sees a complete answer and
                // only the XML is broken: an envelope of 601 bytes is cut to 300.
                res.set_content(envelope.substr(0, envelope.size() / 2), "application/soap+xml; charset=utf-8");
                return;
            case Falha::Nenhuma:
                break;
            }
        }
        switch (modo) {
        case Modo::Erro500:
            res.status = 500;
            res.set_content("<html>Internal Server Error</html>", "text/html");
            return;
        case Modo::Silencio: {
            std::unique_lock<std::mutex> l(mutex_);
            // Waiting releases the mutex, so other requests and the test's own calls go on during
            // the silence. The destructor ends the wait early through parando_; otherwise it lasts
            // the full time, and in both cases the normal answer follows.
            parar_.wait_for(l, std::chrono::milliseconds(silencio), [this] { return parando_; });
            break;
        }
        case Modo::FecharConexao:
            // Headers promise a body that never comes: the client sees the peer close.
            res.set_content_provider(
                1000, "application/soap+xml",
                [](size_t, size_t, httplib::DataSink&) { return false; });
            return;
        case Modo::Normal:
            break;
        }
        if (!resp) {
            res.status = 404;
            res.set_content("sem resposta para " + p.caminho, "text/plain");
            return;
        }
        res.set_content(resp(p), "application/soap+xml; charset=utf-8");
    });
    https_->Iniciar();
    porta_ = https_->Porta();
}

SefazStandIn::~SefazStandIn() {
    {
        // The flag is set under the mutex so that a handler about to wait cannot miss it. Waking
        // the silent handlers before stopping the server spares the shutdown the rest of their
        // silence.
        std::lock_guard<std::mutex> l(mutex_);
        parando_ = true;
    }
    parar_.notify_all();
    https_->Parar();
}

std::string SefazStandIn::Url(const std::string& caminho) const {
    return "https://127.0.0.1:" + std::to_string(porta_) + caminho;
}

void SefazStandIn::Responder(const std::string& caminho, const std::string& envelope) {
    Responder(caminho, FuncaoResposta([envelope](const PedidoRecebido&) { return envelope; }));
}

void SefazStandIn::Responder(const std::string& caminho, FuncaoResposta funcao) {
    std::lock_guard<std::mutex> l(mutex_);
    respostas_[caminho] = std::move(funcao);
}

// Applies to all paths, for requests that arrive from now on; a handler already running keeps the
// mode and the duration it copied.
void SefazStandIn::DefinirModo(Modo m, int silencioMs) {
    std::lock_guard<std::mutex> l(mutex_);
    modo_ = m;
    silencioMs_ = silencioMs;
}

void SefazStandIn::FalharEm(const std::string& caminho, Falha f) {
    std::lock_guard<std::mutex> l(mutex_);
    // Removing the entry, not storing Nenhuma, leaves in the map only the paths with an active
    // fault.
    if (f == Falha::Nenhuma)
        falhas_.erase(caminho);
    else
        falhas_[caminho] = f;
}

std::vector<PedidoRecebido> SefazStandIn::Pedidos() const {
    std::lock_guard<std::mutex> l(mutex_);
    return pedidos_;
}

void SefazStandIn::LimparPedidos() {
    std::lock_guard<std::mutex> l(mutex_);
    pedidos_.clear();
}

// The result is inserted as raw XML, so it must be well formed and carry no XML declaration of its
// own. The service name completes the namespace of nfeResultMsg.
std::string SefazStandIn::Envelope(const std::string& servicoWsdl, const std::string& resultado) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body>"
           "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/" + servicoWsdl + "\">" +
           resultado + "</nfeResultMsg></soap:Body></soap:Envelope>";
}

namespace {

// Returns the text between a and b, searching from pos, and moves pos past b so that a caller can
// go on from there. When either mark is missing the result is empty and pos stays put; empty
// content also gives an empty result, but does move pos.
std::string Entre(const std::string& t, const std::string& a, const std::string& b, size_t& pos) {
    size_t i = t.find(a, pos);
    if (i == std::string::npos) return "";
    i += a.size();
    size_t f = t.find(b, i);
    if (f == std::string::npos) return "";
    pos = f + b.size();
    return t.substr(i, f - i);
}

const char* kNS = "http://www.portalfiscal.inf.br/nfe";

}  // namespace

// Plain text search, not XML parsing: a document is found by Id="NFe, and its key is what follows
// up to the closing quote. The scan stops at the first missing or empty key, so a request without
// documents gives an empty list.
std::vector<std::pair<std::string, std::string>> SefazStandIn::DocumentosDoPedido(
    const std::string& corpo) {
    std::vector<std::pair<std::string, std::string>> r;
    size_t pos = 0;
    for (;;) {
        std::string id = Entre(corpo, "Id=\"NFe", "\"", pos);
        if (id.empty()) break;
        // The digest is searched from a copy, so pos stays just after the key and the next round
        // looks for the next document from there.
        size_t p2 = pos;
        std::string dig = Entre(corpo, "<DigestValue>", "</DigestValue>", p2);
        r.emplace_back(id, dig);
    }
    return r;
}

std::string SefazStandIn::RetConsStatServ(int cStat, const std::string& xMotivo, int tMed,
                                          int cUF) {
    return std::string("<retConsStatServ xmlns=\"") + kNS + "\" versao=\"4.00\"><tpAmb>2</tpAmb>"
           "<verAplic>SP_NFE_PL009_V4</verAplic><cStat>" + std::to_string(cStat) +
           "</cStat><xMotivo>" + xMotivo + "</xMotivo><cUF>" + std::to_string(cUF) +
           "</cUF><dhRecbto>2025-03-10T14:30:05-03:00</dhRecbto><tMed>" +
           std::to_string(tMed) + "</tMed></retConsStatServ>";
}

// Only statuses 100 and 150 carry a protocol number; with 217, for example, nProt is left out
// whatever was passed. The element declares no namespace because it is meant to sit inside an
// answer that does, from which it inherits.
std::string SefazStandIn::ProtNFe(const std::string& chave, const std::string& digVal, int cStat,
                                  const std::string& xMotivo, const std::string& nProt) {
    return std::string("<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb>"
           "<verAplic>SP_NFE_PL009_V4</verAplic><chNFe>") + chave +
           "</chNFe><dhRecbto>2025-03-10T14:30:06-03:00</dhRecbto>" +
           (cStat == 100 || cStat == 150 ? "<nProt>" + nProt + "</nProt>" : std::string()) +
           "<digVal>" + digVal + "</digVal><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" +
           xMotivo + "</xMotivo></infProt></protNFe>";
}

// The batch status is fixed at 104 while cStatProt goes into each protocol, so a rejected document
// still comes in a processed batch. Two documents in the request give two protNFe in the same
// order, and none gives a 104 without protocols.
std::string SefazStandIn::RetEnviNFeSincrono(const std::string& enviNFe, int cStatProt,
                                             const std::string& xMotivoProt,
                                             const std::string& digestFalso) {
    std::string prots;
    for (const auto& [chave, dig] : DocumentosDoPedido(enviNFe))
        prots += ProtNFe(chave, digestFalso.empty() ? dig : digestFalso, cStatProt, xMotivoProt);
    return std::string("<retEnviNFe xmlns=\"") + kNS + "\" versao=\"4.00\"><tpAmb>2</tpAmb>"
           "<verAplic>SP_NFE_PL009_V4</verAplic><cStat>104</cStat><xMotivo>Lote processado"
           "</xMotivo><cUF>35</cUF><dhRecbto>2025-03-10T14:30:06-03:00</dhRecbto>" + prots +
           "</retEnviNFe>";
}

std::string SefazStandIn::RetEnviNFeRecibo(const std::string& nRec, int tMed) {
    return std::string("<retEnviNFe xmlns=\"") + kNS + "\" versao=\"4.00\"><tpAmb>2</tpAmb>"
           "<verAplic>SP_NFE_PL009_V4</verAplic><cStat>103</cStat><xMotivo>Lote recebido com "
           "sucesso</xMotivo><cUF>35</cUF><dhRecbto>2025-03-10T14:30:06-03:00</dhRecbto><infRec>"
           "<nRec>" + nRec + "</nRec><tMed>" + std::to_string(tMed) + "</tMed></infRec></retEnviNFe>";
}

// The reason text follows the status: 104 is processed, 105 still in process, and other values
// read as a rejection. The protocols are inserted as given, whatever the status, so the caller
// passes them only where they belong.
std::string SefazStandIn::RetConsReciNFe(const std::string& nRec, int cStat,
                                         const std::string& protocolos) {
    std::string x = cStat == 104 ? "Lote processado" : cStat == 105 ? "Lote em processamento"
                                                                    : "Rejeicao";
    return std::string("<retConsReciNFe xmlns=\"") + kNS + "\" versao=\"4.00\"><tpAmb>2</tpAmb>"
           "<verAplic>SP_NFE_PL009_V4</verAplic><nRec>" + nRec + "</nRec><cStat>" +
           std::to_string(cStat) + "</cStat><xMotivo>" + x + "</xMotivo><cUF>35</cUF>"
           "<dhRecbto>2025-03-10T14:30:07-03:00</dhRecbto>" + protocolos + "</retConsReciNFe>";
}

// protNFe and eventos are ready-made XML placed after the key; left empty, they add nothing, as
// for a key the authority does not know.
std::string SefazStandIn::RetConsSitNFe(const std::string& chave, int cStat,
                                        const std::string& xMotivo, const std::string& protNFe,
                                        const std::string& eventos) {
    return std::string("<retConsSitNFe xmlns=\"") + kNS + "\" versao=\"4.00\"><tpAmb>2</tpAmb>"
           "<verAplic>SP_NFE_PL009_V4</verAplic><cStat>" + std::to_string(cStat) +
           "</cStat><xMotivo>" + xMotivo + "</xMotivo><cUF>35</cUF>"
           "<dhRecbto>2025-03-10T14:31:00-03:00</dhRecbto><chNFe>" + chave + "</chNFe>" + protNFe +
           eventos + "</retConsSitNFe>";
}

std::string SefazStandIn::RetConsCad(int cStat, const std::string& infCad) {
    return std::string("<retConsCad xmlns=\"") + kNS + "\" versao=\"2.00\"><infCons>"
           "<verAplic>SP-CAD_V1</verAplic><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>"
           "Consulta cadastro com uma ocorrencia</xMotivo><UF>SP</UF><CNPJ>12345678000195</CNPJ>"
           "<dhCons>2025-03-10T14:32:00-03:00</dhCons><cUF>35</cUF>" + infCad +
           "</infCons></retConsCad>";
}

namespace {

// The first content of <tag> in `texto` at or after `pos`; "" when absent.
std::string Campo(const std::string& texto, const std::string& tag, size_t pos = 0) {
    // Only the bare tag matches, so an element written with attributes counts as absent.
    size_t p = pos;
    return Entre(texto, "<" + tag + ">", "</" + tag + ">", p);
}

}  // namespace

// Reads the request back into the answer, with environment 2 when the request names none. The
// batch status decides first: with any value but 128 no event is answered individually, and
// cStatEvento, its reason and nProt go unused.
std::string SefazStandIn::RetEnvEvento(const std::string& envEvento, int cStatEvento,
                                       const std::string& xMotivoEvento, const std::string& nProt,
                                       int cStatLote) {
    const std::string amb = Campo(envEvento, "tpAmb").empty() ? "2" : Campo(envEvento, "tpAmb");
    std::string eventos;
    if (cStatLote == 128) {
        // The opening text has no closing bracket, so it matches elements with attributes such as
        // Id, while closing tags do not match because of their slash. Each field is then read from
        // the event's own position onward, which pairs every event with its own key, type and
        // sequence.
        for (size_t pos = envEvento.find("<infEvento"); pos != std::string::npos;
             pos = envEvento.find("<infEvento", pos + 1)) {
            const std::string chave = Campo(envEvento, "chNFe", pos);
            const std::string tipo = Campo(envEvento, "tpEvento", pos);
            const bool registrado = cStatEvento == 135 || cStatEvento == 136 || cStatEvento == 155;
            // The issuing body is the first two digits of the key, which are the state code: a key
            // starting with 3525 gives 35.
            eventos += "<retEvento versao=\"1.00\"><infEvento><tpAmb>" + amb +
                       "</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>" + chave.substr(0, 2) +
                       "</cOrgao><cStat>" + std::to_string(cStatEvento) + "</cStat><xMotivo>" + xMotivoEvento +
                       "</xMotivo><chNFe>" + chave + "</chNFe><tpEvento>" + tipo + "</tpEvento><xEvento>" +
                       (tipo == "110111" ? "Cancelamento registrado" : "Carta de Correcao registrada") +
                       "</xEvento><nSeqEvento>" + Campo(envEvento, "nSeqEvento", pos) +
                       "</nSeqEvento><dhRegEvento>2026-12-15T15:00:02-03:00</dhRegEvento>" +
                       (registrado ? "<nProt>" + nProt + "</nProt>" : std::string()) + "</infEvento></retEvento>";
        }
    }
    // The batch header takes its state from the first key of the request, and falls back to 35
    // when there is none.
    const std::string chave = Campo(envEvento, "chNFe");
    return std::string("<retEnvEvento xmlns=\"") + kNS + "\" versao=\"1.00\"><idLote>" + Campo(envEvento, "idLote") +
           "</idLote><tpAmb>" + amb + "</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>" +
           (chave.size() >= 2 ? chave.substr(0, 2) : "35") + "</cOrgao><cStat>" + std::to_string(cStatLote) +
           "</cStat><xMotivo>" + (cStatLote == 128 ? "Lote de Evento Processado" : "Rejeicao: Lote recusado") +
           "</xMotivo>" + eventos + "</retEnvEvento>";
}

// Fields are echoed from the request, and one that is missing comes back as an empty element. Only
// status 102 brings the Id and the protocol number, both built from nProt. The taxpayer goes back
// as CPF when the request has one, otherwise as CNPJ.
std::string SefazStandIn::RetInutNFe(const std::string& inutNFe, int cStat, const std::string& xMotivo,
                                     const std::string& nProt) {
    // The answer's Id is the protocol's, as the authorities write it.
    return std::string("<retInutNFe xmlns=\"") + kNS + "\" versao=\"4.00\"><infInut" +
           (cStat == 102 ? " Id=\"ID" + nProt + "\"" : std::string()) + "><tpAmb>" + Campo(inutNFe, "tpAmb") +
           "</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" +
           xMotivo + "</xMotivo><cUF>" + Campo(inutNFe, "cUF") + "</cUF><ano>" + Campo(inutNFe, "ano") +
           "</ano>" + (Campo(inutNFe, "CPF").empty() ? "<CNPJ>" + Campo(inutNFe, "CNPJ") + "</CNPJ>"
                                                    : "<CPF>" + Campo(inutNFe, "CPF") + "</CPF>") + "<mod>" + Campo(inutNFe, "mod") + "</mod><serie>" +
           Campo(inutNFe, "serie") + "</serie><nNFIni>" + Campo(inutNFe, "nNFIni") + "</nNFIni><nNFFin>" +
           Campo(inutNFe, "nNFFin") + "</nNFFin><dhRecbto>2026-12-15T16:00:00-03:00</dhRecbto>" +
           (cStat == 102 ? "<nProt>" + nProt + "</nProt>" : std::string()) + "</infInut></retInutNFe>";
}

}  // namespace pdv::test
