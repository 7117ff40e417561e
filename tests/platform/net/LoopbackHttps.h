/*
 * Makes throwaway keys and certificates and serves HTTPS with them to a client in the same
 * process. TestPki::get creates the files on first use and gives back the same object afterwards;
 * the LoopbackHttps constructor takes its certificate, key and CA from it. Handlers go in through
 * server(), then start() binds a port and runs the listening thread, and only then does url() give
 * a usable address. stop(), also called by the destructor, ends the thread.
 */
#pragma once
// Test PKI made with the openssl command at test time, and an HTTPS server on
// 127.0.0.1 that demands a client certificate issued by the test CA.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <httplib.h>
#include <unistd.h>

namespace pdvtest {

// Binary mode keeps DER and PKCS#12 bytes as they are. A file that cannot be opened gives an empty
// string, not an error.
inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The shell runs the command with its output thrown away, so the exception's text is the only
// trace of a failure. Paths are not quoted and must hold no blanks.
inline void run(const std::string& cmd) {
    if (std::system((cmd + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("command failed: " + cmd);
}

struct TestPki {
    std::filesystem::path dir;
    // Shared by all three .p12 files.
    std::string password = "senha-do-teste";
    std::filesystem::path ca() const { return dir / "ca.pem"; }
    std::filesystem::path serverCert() const { return dir / "server.pem"; }
    std::filesystem::path serverKey() const { return dir / "server.key"; }
    std::filesystem::path clientCert() const { return dir / "client.pem"; }
    std::filesystem::path clientKey() const { return dir / "client.key"; }
    std::filesystem::path clientP12() const { return dir / "client.p12"; }
    std::filesystem::path clientLegacyP12() const { return dir / "client-legacy.p12"; }  // RC2/3DES
    std::filesystem::path clientCertDer() const { return dir / "client.der"; }
    std::filesystem::path clientKeyDer() const { return dir / "client.key.der"; }
    std::filesystem::path otherP12() const { return dir / "other.p12"; }  // not from the test CA

    // Made once per test binary.
    static const TestPki& get() {
        // If make throws, the static stays unset and the next call tries again.
        static TestPki pki = make();
        // Statics are destroyed in reverse order, so this object, declared after pki, goes first
        // and can still read the folder's path through get().
        static struct Cleanup {
            ~Cleanup() {
                std::error_code ec;
                // The error_code form does not throw on a failed removal, which in a destructor
                // would end the process.
                std::filesystem::remove_all(TestPki::get().dir, ec);
            }
        } cleanup;
        return pki;
    }

private:
    static TestPki make() {
        TestPki p;
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/pdv-pki-XXXXXX";
        if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
        p.dir = tmpl;
        const std::string d = p.dir.string() + "/";
        const std::string o = "openssl ";
        // -nodes leaves the keys without a passphrase, so openssl never stops to ask for one.
        run(o + "req -x509 -newkey rsa:2048 -sha256 -days 2 -nodes -keyout " + d + "ca.key -out " + d +
            "ca.pem -subj /CN=PDV-Teste-CA");
        run(o + "req -newkey rsa:2048 -nodes -keyout " + d + "server.key -out " + d +
            "server.csr -subj /CN=localhost");
        {
            std::ofstream ext(d + "server.ext");
            ext << "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
        }
        run(o + "x509 -req -sha256 -days 2 -in " + d + "server.csr -CA " + d + "ca.pem -CAkey " + d +
            "ca.key -CAcreateserial -extfile " + d + "server.ext -out " + d + "server.pem");
        run(o + "req -newkey rsa:2048 -nodes -keyout " + d + "client.key -out " + d +
            "client.csr -subj /CN=LOJA-TESTE");
        run(o + "x509 -req -sha256 -days 2 -in " + d + "client.csr -CA " + d + "ca.pem -CAkey " + d +
            "ca.key -CAcreateserial -out " + d + "client.pem");
        run(o + "pkcs12 -export -inkey " + d + "client.key -in " + d + "client.pem -out " + d +
            "client.p12 -passout pass:" + p.password);
        // An openssl command without the -legacy option fails here and the exception leaves get().
        run(o + "pkcs12 -export -legacy -inkey " + d + "client.key -in " + d + "client.pem -out " + d +
            "client-legacy.p12 -passout pass:" + p.password);
        run(o + "x509 -in " + d + "client.pem -outform DER -out " + d + "client.der");
        run(o + "pkcs8 -topk8 -nocrypt -in " + d + "client.key -outform DER -out " + d + "client.key.der");
        // Self-signed, so no chain leads from it to the CA the server knows.
        run(o + "req -x509 -newkey rsa:2048 -sha256 -days 2 -nodes -keyout " + d + "other.key -out " +
            d + "other.pem -subj /CN=Outro");
        run(o + "pkcs12 -export -inkey " + d + "other.key -in " + d + "other.pem -out " + d +
            "other.p12 -passout pass:" + p.password);
        return p;
    }
};

// HTTPS server on 127.0.0.1 and a free port, run on its own thread.
class LoopbackHttps {
public:
    // A null CA path makes a server that asks for no client certificate.
    explicit LoopbackHttps(bool requireClientCertificate = true)
        : server_(TestPki::get().serverCert().c_str(), TestPki::get().serverKey().c_str(),
                  requireClientCertificate ? TestPki::get().ca().c_str() : nullptr) {
        // Without a session id context OpenSSL refuses to resume a session
        // whose client was verified, and clients do resume.
        static const unsigned char ctx[] = "pdv-loopback";
        SSL_CTX_set_session_id_context(server_.ssl_context(), ctx, sizeof ctx - 1);
    }
    ~LoopbackHttps() { stop(); }

    httplib::SSLServer& server() { return server_; }

    void start() {
        // Binding comes before the thread, so the port is known when start() returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("bind");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits up to 200 × 5 ms, one second, for the thread to be listening.
        for (int i = 0; i < 200 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    void stop() {
        // The check lets stop() be called twice or without start(). The server has to stop before
        // the join, which would otherwise wait for ever.
        if (thread_.joinable()) {
            server_.stop();
            thread_.join();
        }
    }
    int port() const { return port_; }
    std::string url(const std::string& path, const std::string& host = "127.0.0.1") const {
        return "https://" + host + ":" + std::to_string(port_) + path;
    }

private:
    httplib::SSLServer server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace pdvtest
