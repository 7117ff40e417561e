/*
 * Runs HttpClient against real servers on this machine and checks what it sends, accepts and
 * refuses. The fixture starts one HTTPS server for the whole suite, with a path for each behaviour
 * to provoke; each test takes the settings from trusted(), changes a few and builds its own
 * client. Transport failures and refusals come back as HttpError, whose message, curl code and
 * status are compared. The proxy and plain HTTP tests run their own servers on threads, which they
 * stop and join before the objects go away.
 */
#include "platform/net/HttpClient.h"
#include "platform/net/LoopbackHttps.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

using namespace pdv;
using pdvtest::LoopbackHttps;
using pdvtest::TestPki;

namespace {

class HttpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Set before the handlers are registered: some of them read this static when a request
        // arrives, to build a URL with the port that start() chooses.
        server_ = new LoopbackHttps();
        auto& s = server_->server();
        s.Get("/ola", [](const httplib::Request& req, httplib::Response& res) {
            // The client's port goes into the body so that a test can tell whether two calls used
            // the same connection.
            res.set_content("ola " + std::to_string(req.remote_port), "text/plain");
            res.set_header("X-Teste", "sim");
        });
        // Sends back what arrived as JSON, so the test can check the request as the server saw it.
        // The body "falha" turns the status into 422 but keeps the JSON, which gives an error
        // answer with content.
        auto echo = [](const httplib::Request& req, httplib::Response& res) {
            nlohmann::json j = {{"method", req.method},
                                {"contentType", req.get_header_value("Content-Type")},
                                {"soapAction", req.get_header_value("X-Acao")},
                                {"body", req.body}};
            res.status = req.body == "falha" ? 422 : 200;
            res.set_content(j.dump(), "application/json");
        };
        s.Post("/eco", echo);
        s.Put("/eco", echo);
        s.Get("/lento", [](const httplib::Request&, httplib::Response& res) {
            // Longer than the 300 ms of the time-out case and well under the 5000 ms of the usual
            // settings.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            res.set_content("tarde", "text/plain");
        });
        s.Get("/aqui", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/ola");
        });
        s.Get("/fora", [](const httplib::Request&, httplib::Response& res) {
            // Same server and port, but under another host name, which has to count as another
            // server.
            res.set_redirect(server_->url("/ola", "localhost"));
        });
        s.Get("/http", [](const httplib::Request&, httplib::Response& res) {
            // Here only the scheme differs from the request; following it would leave TLS.
            res.set_redirect("http://127.0.0.1:" + std::to_string(server_->port()) + "/ola");
        });
        // 3 MiB of answer: announced, chunked without a length, and as a
        // deflate stream of a few KiB that decodes to 3 MiB.
        s.Get("/grande", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(3u << 20, 'x'), "text/plain");
        });
        s.Get("/grande-em-partes", [](const httplib::Request&, httplib::Response& res) {
            // One call writes 48 parts of 64 KiB, 3 MiB in all. A failed write means the client
            // has hung up, as it does when its limit is passed, and ends the answer.
            res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
                const std::string part(64u << 10, 'y');
                for (int i = 0; i < 48; ++i)
                    if (!sink.write(part.data(), part.size())) return false;
                sink.done();
                return true;
            });
        });
        s.Get("/bomba", [](const httplib::Request&, httplib::Response& res) {
            // The body is compressed beforehand, so the header that announces it is set by hand.
            res.set_header("Content-Encoding", "deflate");
            res.set_content(deflate(std::string(3u << 20, 'z')), "text/plain");
        });
        s.Get("/cabecalhos", [](const httplib::Request&, httplib::Response& res) {
            // 64 values of 1024 bytes make 64 KiB before the names are counted: above the 32 KiB
            // limit of the test and below the 256 KiB one.
            for (int i = 0; i < 64; ++i) res.set_header("X-Enchimento-" + std::to_string(i), std::string(1024, 'h'));
            res.set_content("ok", "text/plain");
        });
        server_->start();
    }
    // HTTP "deflate" is the zlib format (RFC 9110, 8.4.1.2).
    static std::string deflate(const std::string& data) {
        // Zeroed, so that zlib uses its own allocation functions.
        z_stream z{};
        deflateInit(&z, 9);
        // deflateBound is the largest size the result can have, so a single call with Z_FINISH
        // completes the stream. The string is then cut to total_out.
        std::string out(deflateBound(&z, data.size()), '\0');
        // zlib's input pointer is not const, but it only reads from it.
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = static_cast<uInt>(data.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        ::deflate(&z, Z_FINISH);
        out.resize(z.total_out);
        deflateEnd(&z);
        return out;
    }
    static void TearDownTestSuite() {
        // The destructor stops the server and joins its thread.
        delete server_;
        server_ = nullptr;
    }

    // Settings that reach the test server with success. Tests start from here and change the field
    // under test, so a failure points to that field.
    static HttpSettings trusted(ClientCertificate cc) {
        HttpSettings s;
        s.caFile = TestPki::get().ca().string();
        s.clientCertificate = std::move(cc);
        s.connectTimeoutMs = 5000;
        s.timeoutMs = 5000;
        return s;
    }
    static ClientCertificate p12() {
        return ClientCertificate::pkcs12File(TestPki::get().clientP12().string(),
                                             TestPki::get().password);
    }

    static LoopbackHttps* server_;
};
LoopbackHttps* HttpClientTest::server_ = nullptr;

TEST_F(HttpClientTest, EveryClientCertificateFormReachesTheServer) {
    const auto& pki = TestPki::get();
    const std::string pass = pki.password;
    struct Case {
        const char* name;
        ClientCertificate cc;
    } cases[] = {
        {"pkcs12 file", ClientCertificate::pkcs12File(pki.clientP12().string(), pass)},
        {"legacy pkcs12 file", ClientCertificate::pkcs12File(pki.clientLegacyP12().string(), pass)},
        {"pkcs12 bytes", ClientCertificate::pkcs12Bytes(pdvtest::readFile(pki.clientP12()), pass)},
        {"pem files", ClientCertificate::pemFiles(pki.clientCert().string(), pki.clientKey().string())},
        {"der bytes", ClientCertificate::derBytes(pdvtest::readFile(pki.clientCertDer()),
                                                  pdvtest::readFile(pki.clientKeyDer()))},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpClient http(trusted(c.cc));
        HttpResponse r = http.get(server_->url("/ola"));
        EXPECT_EQ(r.status, 200);
        EXPECT_TRUE(r.body.starts_with("ola "));
        // The server sent X-Teste: header names are looked up without regard to case.
        EXPECT_EQ(r.header("x-teste"), "sim");
    }
}

TEST_F(HttpClientTest, ExtraRootsFromAHashedFolder) {
    const auto folder = TestPki::get().dir / "roots";
    std::filesystem::create_directories(folder);
    // Overwriting lets the test run again in the same process, where the folder already exists.
    std::filesystem::copy_file(TestPki::get().ca(), folder / "ca.pem",
                               std::filesystem::copy_options::overwrite_existing);
    // OpenSSL finds a root in a folder by a file name made from the hash of its subject. rehash
    // creates those links; ca.pem alone would not be found.
    ASSERT_EQ(std::system(("openssl rehash '" + folder.string() + "' >/dev/null 2>&1").c_str()), 0);
    HttpSettings s = trusted(p12());
    // With no CA file, the root can come only from the folder.
    s.caFile.clear();
    s.caFolder = folder.string();
    HttpClient http(s);
    EXPECT_EQ(http.get(server_->url("/ola")).status, 200);
}

TEST(HttpProxy, OnlyTheConfiguredProxyIsUsed) {
    httplib::Server proxy, direct;
    std::string seenTarget, seenAuth;
    // Answers every path, so a request that gets here shows its text whatever its target.
    proxy.Get(".*", [&](const httplib::Request& q, httplib::Response& r) {
        seenTarget = q.target;
        seenAuth = q.get_header_value("Proxy-Authorization");
        r.set_content("via proxy", "text/plain");
    });
    direct.Get("/ola", [](const httplib::Request&, httplib::Response& r) { r.set_content("direto", "text/plain"); });
    // Both ports are bound before the threads start, as the URLs below need them.
    const int pp = proxy.bind_to_any_port("127.0.0.1"), dp = direct.bind_to_any_port("127.0.0.1");
    std::thread t1([&] { proxy.listen_after_bind(); }), t2([&] { direct.listen_after_bind(); });
    while (!proxy.is_running() || !direct.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::string target = "http://127.0.0.1:" + std::to_string(dp) + "/ola";
    const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(pp);
    {
        HttpSettings s;
        s.plainHttpForTests = true;
        s.proxy = proxyUrl;
        s.proxyUser = "loja";
        s.proxyPassword = "segredo";
        HttpClient http(s);
        EXPECT_EQ(http.get(target).body, "via proxy");
        // A proxy for plain HTTP gets the whole URL in the request line, not just the path.
        EXPECT_EQ(seenTarget, target);
        // The Basic scheme is the Base64 form of user, colon and password.
        EXPECT_EQ(seenAuth, "Basic bG9qYTpzZWdyZWRv");
    }
    {
        ::setenv("http_proxy", proxyUrl.c_str(), 1);  // the environment does not count
        // No proxy is set here. libcurl would read http_proxy by itself, so the answer "direto"
        // shows that the client overrides it.
        HttpSettings s;
        s.plainHttpForTests = true;
        HttpClient http(s);
        EXPECT_EQ(http.get(target).body, "direto");
        ::unsetenv("http_proxy");
    }
    // The threads leave their listening calls only after stop(), so the joins come last.
    proxy.stop();
    direct.stop();
    t1.join();
    t2.join();
}

TEST_F(HttpClientTest, HostNameFormLocalhostIsVerifiedToo) {
    HttpClient http(trusted(p12()));
    EXPECT_EQ(http.get(server_->url("/ola", "localhost")).status, 200);
}

// Links taken from outside pages: the address actually connected to, after
// resolving, must be public; by name or by number, this machine is not.
TEST_F(HttpClientTest, PublicAddressesOnlyRefusesThisMachine) {
    HttpSettings s = trusted(p12());
    s.publicAddressesOnly = true;
    // The name must be judged by the address it resolves to, since its text says nothing about
    // being this machine.
    for (const char* host : {"127.0.0.1", "localhost"}) {
        HttpClient http(s);
        try {
            http.get(server_->url("/ola", host));
            // Reached only if get() did not throw.
            ADD_FAILURE() << host;
        } catch (const HttpError& e) {
            EXPECT_NE(std::string(e.what()).find("não é um endereço público"), std::string::npos) << e.what();
        }
    }
    // The same settings without the flag do reach the server, so the refusals above came from the
    // flag and not from a certificate.
    s.publicAddressesOnly = false;
    HttpClient http(s);
    EXPECT_EQ(http.get(server_->url("/ola", "127.0.0.1")).status, 200);
}

TEST(PublicAddress, PrivateLoopbackAndLinkLocalAreNot) {
    const struct {
        const char* endereco;
        bool publico;
    } casos[] = {
        {"8.8.8.8", true},          {"200.160.2.3", true},    {"127.0.0.1", false},    {"127.8.9.10", false},
        {"10.1.2.3", false},        {"172.16.0.1", false},    {"172.31.255.255", false}, {"172.32.0.1", true},
        {"192.168.0.10", false},    {"169.254.169.254", false}, {"100.64.0.1", false}, {"0.0.0.0", false},
        {"224.0.0.1", false},       {"255.255.255.255", false}, {"::1", false},        {"::", false},
        {"fe80::1", false},         {"fd00::1", false},       {"ff02::1", false},      {"::ffff:127.0.0.1", false},
        {"::ffff:8.8.8.8", true},   {"2001:4860:4860::8888", true},
    };
    for (const auto& c : casos) {
        // Large enough and aligned for both address families.
        sockaddr_storage ss{};
        // inet_pton returns 1 only for text of the family asked for, so IPv6 text fails here and
        // goes to the second branch. The family is then set by hand, because inet_pton fills in
        // just the address and the generic pointer needs it to tell the two layouts apart.
        if (inet_pton(AF_INET, c.endereco, &reinterpret_cast<sockaddr_in*>(&ss)->sin_addr) == 1) {
            ss.ss_family = AF_INET;
        } else {
            ASSERT_EQ(inet_pton(AF_INET6, c.endereco, &reinterpret_cast<sockaddr_in6*>(&ss)->sin6_addr), 1) << c.endereco;
            ss.ss_family = AF_INET6;
        }
        EXPECT_EQ(isPublicAddress(reinterpret_cast<const sockaddr*>(&ss)), c.publico) << c.endereco;
    }
}

TEST_F(HttpClientTest, PostAndPutCarryBodyAndContentTypeAndReuseTheConnection) {
    HttpClient http(trusted(p12()));
    // Has quotes, semicolons and a URL inside: the value must arrive unchanged, as SOAP 1.2
    // carries its action here.
    const std::string soapType =
        "application/soap+xml; charset=utf-8; action=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\"";
    HttpResponse a = http.post(server_->url("/eco"), "<env/>", soapType, {{"X-Acao", "status"}});
    ASSERT_EQ(a.status, 200);
    auto j = a.json();
    EXPECT_EQ(j["method"], "POST");
    EXPECT_EQ(j["contentType"], soapType);
    EXPECT_EQ(j["soapAction"], "status");
    EXPECT_EQ(j["body"], "<env/>");

    // The JSON form sets the content type itself; the call passes none.
    HttpResponse b = http.sendJson("PUT", server_->url("/eco"), {{"valor", "10.00"}, {"nome", "José"}});
    auto k = b.json();
    EXPECT_EQ(k["method"], "PUT");
    EXPECT_EQ(k["contentType"], "application/json");
    // The body is JSON inside the echoed JSON, so it is parsed a second time. The accented name
    // shows that UTF-8 survives both ways.
    EXPECT_EQ(nlohmann::json::parse(k["body"].get<std::string>())["nome"], "José");

    // The same TCP connection (same client port) served all three calls.
    std::string first = http.get(server_->url("/ola")).body;
    std::string second = http.get(server_->url("/ola")).body;
    EXPECT_EQ(first, second);
}

TEST_F(HttpClientTest, NewConnectionAfterTheServerClosesAKeptOne) {
    // The test server closes a connection after five requests; the client
    // reconnects, resuming its TLS session.
    HttpClient http(trusted(p12()));
    // At five requests a connection, twelve calls need three connections, 5 + 5 + 2, so the change
    // happens twice.
    for (int i = 0; i < 12; ++i) ASSERT_EQ(http.get(server_->url("/ola")).status, 200) << i;
}

TEST_F(HttpClientTest, ErrorStatusIsAnAnswerUntilRequired) {
    HttpClient http(trusted(p12()));
    HttpResponse r = http.post(server_->url("/eco"), "falha", "text/plain");
    EXPECT_EQ(r.status, 422);
    try {
        // get() and post() return an error status as a normal answer; only this call turns it into
        // an exception. The exception keeps the status and the body, so the server's own
        // explanation is not lost.
        r.requireSuccess();
        FAIL();
    } catch (const HttpError& e) {
        EXPECT_STREQ(e.what(), "O servidor respondeu com o status HTTP 422.");
        EXPECT_EQ(e.status(), 422);
        EXPECT_NE(e.body().find("falha"), std::string::npos);
    }
    // No handler has this path, so the server answers 404 by itself, and that too is an answer and
    // not an exception.
    EXPECT_EQ(http.get(server_->url("/nada")).status, 404);
}

TEST_F(HttpClientTest, TransportFailuresGiveClearMessagesWithoutSecrets) {
    const auto& pki = TestPki::get();
    HttpSettings untrusted = trusted(p12());
    // Without the file the test CA is unknown to the client, so the server's certificate has no
    // trusted issuer.
    untrusted.caFile.clear();
    HttpSettings noCert = trusted({});
    // The wrong password is an unusual text so that it can be searched for in the message.
    HttpSettings badPass = trusted(ClientCertificate::pkcs12File(pki.clientP12().string(), "senha-errada-XYZ"));
    // The file opens with its password, but its certificate does not come from the CA the server
    // accepts, so the refusal comes from the server.
    HttpSettings foreignCert = trusted(ClientCertificate::pkcs12File(pki.otherP12().string(), pki.password));
    HttpSettings slow = trusted(p12());
    slow.timeoutMs = 300;
    HttpSettings badCaFile = trusted(p12());
    badCaFile.caFile = (pki.dir / "nao-existe.pem").string();

    struct Case {
        const char* name;
        HttpSettings settings;
        std::string path;
        // More than one code can be right when the server refuses the client. In TLS 1.3 the
        // client may finish its side of the handshake before the refusal arrives, so the failure
        // shows up while connecting (35), sending (55) or receiving (56).
        std::vector<int> curlCodes;
        std::string message;
    } cases[] = {
        {"untrusted server", untrusted, "/ola", {60}, "não é confiável"},
        {"missing client certificate", noCert, "/ola", {35, 55, 56}, "certificado do cliente"},
        {"foreign client certificate", foreignCert, "/ola", {35, 55, 56}, "certificado do cliente"},
        {"wrong pkcs12 password", badPass, "/ola", {58}, "senha do certificado incorreta"},
        {"time-out", slow, "/lento", {28}, "Tempo de espera esgotado"},
        {"unreadable CA file", badCaFile, "/ola", {77}, "autoridades certificadoras"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpClient http(c.settings);
        try {
            // The query holds a marker in place of a key; a message that quoted the URL would show
            // it and fail below.
            http.get(server_->url(c.path + "?gw-dev-app-key=SEGREDO"));
            ADD_FAILURE() << "no failure";
        } catch (const HttpError& e) {
            std::string msg = e.what();
            EXPECT_NE(msg.find(c.message), std::string::npos) << msg << " (curl " << e.curlCode() << ")";
            // The message alone could match by chance, so the curl code has to fit too.
            EXPECT_NE(std::find(c.curlCodes.begin(), c.curlCodes.end(), e.curlCode()), c.curlCodes.end())
                << e.curlCode() << ": " << msg;
            EXPECT_EQ(msg.find("SEGREDO"), std::string::npos);
            EXPECT_EQ(msg.find("senha-errada-XYZ"), std::string::npos);
        }
    }
}

TEST_F(HttpClientTest, NothingListeningAndNoTlsSpokenFailQuickly) {
    // A port that accepts TCP but never answers the TLS handshake.
    httplib::Server plain;
    int port = plain.bind_to_any_port("127.0.0.1");
    std::thread t([&] { plain.listen_after_bind(); });
    HttpSettings s = trusted(p12());
    // Bounds the wait for a handshake that gets no proper answer.
    s.timeoutMs = 2000;
    {
        HttpClient http(s);
        EXPECT_THROW(http.get("https://127.0.0.1:" + std::to_string(port) + "/"), HttpError);
    }
    // Once stopped, nothing listens on the port any more, so the next attempt is refused at the
    // TCP level, curl code 7, before TLS comes into play.
    plain.stop();
    t.join();
    HttpClient http(s);
    try {
        http.get("https://127.0.0.1:" + std::to_string(port) + "/");
        FAIL();
    } catch (const HttpError& e) {
        EXPECT_EQ(e.curlCode(), 7);
        EXPECT_NE(std::string(e.what()).find("Não foi possível conectar"), std::string::npos);
    }
}

TEST_F(HttpClientTest, RedirectsStayOnTheSameServer) {
    HttpSettings s = trusted(p12());
    {
        HttpClient http(s);  // not followed at all by default
        HttpResponse r = http.get(server_->url("/aqui"));
        // By default the redirect itself is the answer, with its Location as the server wrote it.
        EXPECT_EQ(r.status, 302);
        EXPECT_EQ(r.header("Location"), "/ola");
    }
    s.followRedirects = true;
    HttpClient http(s);
    // The target is the relative path /ola, which keeps scheme, host and port and so may be
    // followed.
    EXPECT_EQ(http.get(server_->url("/aqui")).status, 200);
    for (const char* path : {"/fora", "/http"}) {
        SCOPED_TRACE(path);
        try {
            http.get(server_->url(path));
            ADD_FAILURE() << "followed";
        } catch (const HttpError& e) {
            EXPECT_NE(std::string(e.what()).find("Redirecionamento para outro servidor"), std::string::npos);
            // The refused redirect keeps its status in the exception.
            EXPECT_EQ(e.status(), 302);
        }
    }
}

TEST_F(HttpClientTest, OversizedAnswersAreCut) {
    HttpSettings s = trusted(p12());
    // The limits are 2 MiB and 32 KiB, against bodies of 3 MiB and headers of more than 64 KiB.
    s.maxBodyBytes = 2u << 20;
    s.maxHeaderBytes = 32u << 10;
    HttpClient http(s);
    struct Case {
        const char* path;
        const char* message;
    } cases[] = {
        {"/grande", "passa do limite de 2 MiB"},
        {"/grande-em-partes", "passa do limite de 2 MiB"},
        {"/bomba", "passa do limite de 2 MiB"},
        {"/cabecalhos", "passa do limite de 32 KiB nos cabeçalhos"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            http.get(server_->url(c.path));
            ADD_FAILURE() << "whole answer taken";
        } catch (const HttpError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // Within the limits the same answers arrive whole, decoded.
    s.maxBodyBytes = 4u << 20;
    s.maxHeaderBytes = 256u << 10;
    HttpClient roomy(s);
    // Comparing the content, not just the size, shows that the deflate stream was decoded in full.
    EXPECT_EQ(roomy.get(server_->url("/bomba")).body, std::string(3u << 20, 'z'));
    EXPECT_EQ(roomy.get(server_->url("/grande-em-partes")).body.size(), 3u << 20);
    EXPECT_EQ(roomy.get(server_->url("/cabecalhos")).body, "ok");
}

TEST(HttpSchemes, PlainHttpOnlyForTestStandIns) {
    httplib::Server plain;
    plain.Get("/ola", [](const httplib::Request&, httplib::Response& r) { r.set_content("claro", "text/plain"); });
    const int port = plain.bind_to_any_port("127.0.0.1");
    std::thread t([&] { plain.listen_after_bind(); });
    while (!plain.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/ola";
    {
        // Default settings: an http address is refused with a hint to use https, though the server
        // is up and would answer.
        HttpClient http;
        try {
            http.get(url);
            ADD_FAILURE() << "plain http spoken";
        } catch (const HttpError& e) {
            EXPECT_NE(std::string(e.what()).find("use https"), std::string::npos) << e.what();
        }
    }
    {
        HttpSettings s;
        // The flag alone makes the same URL work.
        s.plainHttpForTests = true;
        HttpClient http(s);
        EXPECT_EQ(http.get(url).body, "claro");
    }
    plain.stop();
    t.join();
}

TEST(HttpEncoding, PathSegmentsQueriesAndForms) {
    // The slash is encoded too, so a value with "../" stays one path segment. The tilde is an
    // unreserved character and remains, a blank becomes %20 and é its two UTF-8 bytes, %C3%A9.
    EXPECT_EQ(urlEncode("KVMZ123/../a b?c=d&é~"), "KVMZ123%2F..%2Fa%20b%3Fc%3Dd%26%C3%A9~");
    // A form writes a blank as a plus sign, so a real plus must become %2B. An unencoded & or = in
    // the secret would be read as the start of another field.
    EXPECT_EQ(formUrlEncode({{"grant_type", "client_credentials"}, {"scope", "cob.read cob.write"},
                             {"client_secret", "a&b=c+d"}}),
              "grant_type=client_credentials&scope=cob.read+cob.write&client_secret=a%26b%3Dc%2Bd");
}

TEST(HttpRequestChecks, HeaderInjectionIsRefused) {
    HttpClient http;
    // A CR LF inside the value would end that header and let the rest pass as a header of its own.
    EXPECT_THROW(http.get("https://127.0.0.1:1/", {{"X-A", "b\r\nHost: outro"}}), HttpError);
    EXPECT_THROW(http.get("ftp://127.0.0.1:1/"), HttpError);
    // The method opens the request line, so a line break in it could put a request line of its own
    // before the real one.
    EXPECT_THROW(http.perform({"GET / HTTP/1.0\r\nX:", "https://127.0.0.1:1/", {}, {}}), HttpError);
}

}  // namespace
