#include "support/LoopbackHttps.h"

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace pdv::test {

namespace {
void Rodar(const std::string& cmd) {
    if (std::system((cmd + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("falhou: " + cmd);
}
}  // namespace

CertificadosTeste GerarCertificados(const std::string& pasta, const std::string& cnpj,
                                    int diasValidade) {
    CertificadosTeste c;
    c.pasta = pasta;
    c.cnpj = cnpj;
    c.caPem = pasta + "/ca.pem";
    c.caKey = pasta + "/ca.key";
    c.servidorPem = pasta + "/servidor.pem";
    c.servidorKey = pasta + "/servidor.key";
    // Expired files get names of their own, so a valid and an expired client can share one folder
    // and one CA.
    std::string sufixo = diasValidade < 0 ? "-vencido" : "";
    c.clientePem = pasta + "/cliente" + sufixo + ".pem";
    c.clienteKey = pasta + "/cliente" + sufixo + ".key";
    c.clienteP12 = pasta + "/cliente" + sufixo + ".p12";
    fs::create_directories(pasta);
    // ca.pem stands for the whole block: when it exists, the CA and the server pair are reused, so
    // client certificates signed in earlier calls stay in the same chain.
    if (!fs::exists(c.caPem)) {
        Rodar("openssl req -x509 -newkey rsa:2048 -sha256 -days 3650 -nodes -keyout " + c.caKey +
              " -out " + c.caPem + " -subj '/C=BR/O=Teste/CN=AC TESTE'");
        Rodar("openssl req -newkey rsa:2048 -nodes -keyout " + c.servidorKey + " -out " + pasta +
              "/servidor.csr -subj '/C=BR/O=Teste/CN=localhost'");
        std::ofstream(pasta + "/san.ext") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
        Rodar("openssl x509 -req -in " + pasta + "/servidor.csr -CA " + c.caPem + " -CAkey " +
              c.caKey + " -CAcreateserial -days 3650 -sha256 -extfile " + pasta + "/san.ext -out " +
              c.servidorPem);
    }
    // The .p12 is written last, so its presence marks the client's files as complete. They are not
    // made again for another cnpj, which therefore needs its own folder.
    if (!fs::exists(c.clienteP12)) {
        Rodar("openssl req -newkey rsa:2048 -nodes -keyout " + c.clienteKey + " -out " + pasta +
              "/cliente.csr -subj '/C=BR/O=Teste/CN=LOJA TESTE LTDA:" + cnpj + "'");
        // A negative count asks for a certificate already expired. If the first command fails, as
        // where openssl x509 has no -not_before, the one after || issues it for zero days, ending
        // at the moment it is signed.
        if (diasValidade >= 0) {
            Rodar("openssl x509 -req -in " + pasta + "/cliente.csr -CA " + c.caPem + " -CAkey " +
                  c.caKey + " -CAcreateserial -sha256 -days " + std::to_string(diasValidade) +
                  " -out " + c.clientePem);
        } else {
            // Valid from two days ago until yesterday.
            Rodar("openssl x509 -req -in " + pasta + "/cliente.csr -CA " + c.caPem + " -CAkey " +
                  c.caKey + " -CAcreateserial -sha256 -not_before $(date -u -d '-2 day' +%Y%m%d%H%M%SZ)"
                  " -not_after $(date -u -d '-1 day' +%Y%m%d%H%M%SZ) -out " + c.clientePem +
                  " || openssl x509 -req -in " + pasta + "/cliente.csr -CA " + c.caPem +
                  " -CAkey " + c.caKey + " -CAcreateserial -sha256 -days 0 -out " + c.clientePem);
        }
        Rodar("openssl pkcs12 -export -inkey " + c.clienteKey + " -in " + c.clientePem + " -out " +
              c.clienteP12 + " -passout pass:" + c.senhaP12);
    }
    return c;
}

LoopbackHttps::LoopbackHttps(const CertificadosTeste& certs, bool exigirCertificado) {
    servidor_ = std::make_unique<httplib::SSLServer>(certs.servidorPem.c_str(),
                                                     certs.servidorKey.c_str(),
                                                     certs.caPem.c_str());
    if (!servidor_->is_valid()) throw std::runtime_error("servidor HTTPS de teste inválido");
    // Given a CA, the server refuses clients without a certificate. SSL_VERIFY_PEER alone still
    // asks for one and checks it if sent, but lets in a client that has none.
    if (!exigirCertificado) SSL_CTX_set_verify(servidor_->ssl_context(), SSL_VERIFY_PEER, nullptr);
    servidor_->set_keep_alive_max_count(1000);
    // A server that asks for client certificates must name a session id
    // context, or OpenSSL refuses every resumed session with a handshake
    // failure: the client's first reconnection (after a time-out or the
    // keep-alive limit) would fail where a real peer resumes.
    static const unsigned char contexto[] = "pdv-loopback-stand-in";
    SSL_CTX_set_session_id_context(servidor_->ssl_context(), contexto, sizeof contexto - 1);
    // Answer headers and body go out in separate writes: without TCP_NODELAY
    // (inherited by the accepted sockets) each answer waits for the client's
    // delayed ACK, some 40 ms.
    servidor_->set_socket_options([](socket_t sock) {
        httplib::default_socket_options(sock);
        int um = 1;
        setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
    });
}

void LoopbackHttps::Iniciar() {
    // Bound before the thread starts, so the port is known when Iniciar returns. The wait below
    // lasts about a second at most (500 times 2 ms).
    porta_ = servidor_->bind_to_any_port("127.0.0.1");
    if (porta_ <= 0) throw std::runtime_error("sem porta para o servidor de teste");
    thread_ = std::thread([this] { servidor_->listen_after_bind(); });
    for (int i = 0; i < 500 && !servidor_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void LoopbackHttps::Parar() {
    servidor_->stop();
    // Not joinable after the first stop, so an owner may call Parar and the destructor may call it
    // again.
    if (thread_.joinable()) thread_.join();
}

LoopbackHttps::~LoopbackHttps() { Parar(); }

std::string LoopbackHttps::Url(const std::string& caminho) const {
    return "https://127.0.0.1:" + std::to_string(porta_) + caminho;
}

std::string LoopbackHttps::CertificadoCliente(const httplib::Request& req) {
    if (!req.ssl) return "";
    // This call adds a reference, which X509_free gives back. The subject comes as one line, such
    // as /C=BR/O=Teste/CN=LOJA TESTE LTDA: followed by the CNPJ, and is cut if longer than nome.
    X509* x = SSL_get_peer_certificate(req.ssl);
    if (!x) return "";
    char nome[512];
    X509_NAME_oneline(X509_get_subject_name(x), nome, sizeof nome);
    X509_free(x);
    return nome;
}

}  // namespace pdv::test
