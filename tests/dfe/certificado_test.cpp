// The certificate facade: PKCS#12 loading and its data, password handling,
// hashes and RSA signing, the CNPJ check, HTTPS through the program's HTTP
// client against a loopback server, and the certificate fetched from a URL.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "dfe/CertificadosTeste.h"
#include "dfe/KitDFeSSL.h"
#include "platform/net/LoopbackHttps.h"

using namespace pdv::dfe;
using pdvtest::Certificados;
namespace fs = std::filesystem;

namespace {

// Each call builds a new facade, so a loaded certificate or a changed password never carries over
// from one test to another. Nothing is read here: the file is opened later, by a certificate
// getter or by CarregarCertificado.
std::unique_ptr<TDFeSSL> Facade(const std::string& nome = "loja") {
    auto s = std::make_unique<TDFeSSL>();
    s->SetSSLCryptLib(cryOpenSSL);
    s->SetArquivoPFX(Certificados::get().p12(nome).string());
    s->SetSenha(Certificados::get().senha);
    return s;
}

// Turns an outcome into text, so one comparison covers both cases: the exception's message, or
// "(nada)" when f returns normally. Only EKitDFeException and types derived from it are caught;
// another exception escapes and fails the test.
std::string Mensagem(const std::function<void()>& f) {
    try {
        f();
    } catch (const EKitDFeException& e) {
        return e.what();
    }
    return "(nada)";
}

}  // namespace

TEST(Certificado, DadosDoPFX) {
    for (const char* nome : {"loja", "legado"}) {
        SCOPED_TRACE(nome);
        auto s = Facade(nome);
        // No load was asked for, so this getter has to read the file on demand. It must stay ahead
        // of the CertificadoLido check, which would otherwise look at the state before the first
        // read.
        EXPECT_EQ(s->CertCNPJ(), "12345678000195");
        EXPECT_TRUE(s->CertificadoLido());
        EXPECT_EQ(s->CertRazaoSocial(), "LOJA TESTE LTDA");
        EXPECT_EQ(s->CertTipo(), tpcA1);
        EXPECT_FALSE(s->CertNumeroSerie().empty());
        EXPECT_NE(s->CertSubjectName().find("CN=LOJA TESTE LTDA:12345678000195"), std::string::npos);
        // Dates subtract to a number of days. The fixture is valid for 365 days, and the tolerance
        // of 1.1 allows for a little over a day of difference.
        EXPECT_NEAR(s->CertDataVenc() - pdv::Now(), 365, 1.1);
        // A 20-byte digest, the size of SHA-1, takes 40 hexadecimal characters.
        EXPECT_EQ(s->DadosCertificado().ThumbPrint.size(), 40u);
        EXPECT_FALSE(s->DadosCertificado().DER64base.empty());
    }
    auto vencido = Facade("vencido");
    // An expired certificate still loads and gives its data; the expiry date is reported, not
    // raised as an error.
    EXPECT_LT(vencido->CertDataVenc(), pdv::Now());
    EXPECT_EQ(vencido->CertCNPJ(), "12345678000195");
}

TEST(Certificado, FalhasDeCarga) {
    const auto& c = Certificados::get();
    auto errada = Facade();
    // The right password is replaced before anything has been read, so the failure shows up in the
    // load below and not in the setter.
    errada->SetSenha("senha-errada");
    std::string msg = Mensagem([&] { errada->CarregarCertificado(); });
    EXPECT_NE(msg.find("senha incorreta"), std::string::npos) << msg;
    EXPECT_EQ(msg.find("senha-errada"), std::string::npos) << "the password never reaches a message";
    // A failed load must not leave the facade claiming to hold a certificate.
    EXPECT_FALSE(errada->CertificadoLido());

    // The same facade goes through all the remaining cases. Each setter names another source, and
    // the message then expected shows that the source set last is the one tried.
    TDFeSSL s;
    s.SetSSLCryptLib(cryOpenSSL);
    EXPECT_EQ(Mensagem([&] { s.CarregarCertificado(); }),
              "DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !");
    s.SetArquivoPFX((c.dir / "nao-existe.pfx").string());
    EXPECT_EQ(Mensagem([&] { s.CarregarCertificado(); }),
              "Arquivo: " + (c.dir / "nao-existe.pfx").string() + " não encontrado");
    // Raw bytes take the place of the missing file. The check only asks that the message names the
    // format, so the rest of its wording may change.
    s.SetDadosPFX("isto não é um PKCS#12");
    EXPECT_NE(Mensagem([&] { s.CarregarCertificado(); }).find("PKCS#12"), std::string::npos);
    // Store certificates (Windows, A3 tokens) say clearly they are not here.
    s.SetNumeroSerie(" 1a2b 3c ");
    // The serial number is stored without spaces and in upper case: " 1a2b 3c " becomes "1A2B3C".
    EXPECT_EQ(s.NumeroSerie(), "1A2B3C");
    EXPECT_NE(Mensagem([&] { s.CarregarCertificado(); }).find("não estão disponíveis nesta plataforma"),
              std::string::npos);
    // The unsupported library has to be refused before the setting changes, since the next check
    // still expects cryOpenSSL.
    EXPECT_EQ(Mensagem([&] { s.SetSSLCryptLib(cryCapicom); }),
              "Suporte a libCapicom foi desativado por compilação {$DEFINE DFE_SEM_CAPICOM}");
    EXPECT_EQ(s.SSLCryptLib(), cryOpenSSL);
}

TEST(Certificado, SenhaIgualMantemCertificadoDiferenteDescarrega) {
    auto s = Facade();
    // Loaded explicitly, so that the checks below can tell a certificate that was kept from one
    // that was never read.
    s->CarregarCertificado();
    s->SetSenha(Certificados::get().senha);
    EXPECT_TRUE(s->CertificadoLido());
    EXPECT_EQ(s->Senha(), Certificados::get().senha);
    // A different password drops the certificate that was opened with the old one. No reload is
    // attempted here, so the wrong password raises nothing yet.
    s->SetSenha("outra");
    EXPECT_FALSE(s->CertificadoLido());
    EXPECT_EQ(s->Senha(), "outra");
}

TEST(Certificado, SegredoNaoFicaEmClaroNaMemoria) {
    TSegredo segredo;
    // Short enough to sit inside the object (small-string buffer).
    const std::string senha = "senha-curta";
    segredo.Definir(senha);
    EXPECT_EQ(segredo.Ler(), senha);
    auto bytes = reinterpret_cast<const char*>(&segredo);
    // The length is passed explicitly, so zero bytes do not end the copy and the search covers the
    // whole object.
    std::string bruto(bytes, sizeof segredo);
    EXPECT_EQ(bruto.find("senha-curta"), std::string::npos);
    // False means that nothing changed. SetSenha follows the same rule above, where an equal
    // password keeps the loaded certificate.
    EXPECT_FALSE(segredo.Definir(senha)) << "the same value keeps the key";
}

TEST(Certificado, HashesEAssinaturaRSA) {
    auto s = Facade();
    // These are the well-known digests of "abc", so the expected values do not depend on the code
    // under test. The first two rows hold the same bytes in two encodings: A9 99 3E becomes "qZk+"
    // in Base64. Hexadecimal output is in upper case.
    struct {
        TSSLDgst d;
        TSSLHashOutput o;
        const char* esperado;
    } casos[] = {
        {dgstSHA1, outHexa, "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {dgstSHA1, outBase64, "qZk+NkcGgWq6PiVxeFDCbJzQ2J0="},
        {dgstMD5, outHexa, "900150983CD24FB0D6963F7D28E17F72"},
        {dgstSHA256, outHexa, "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
    };
    for (const auto& c : casos) EXPECT_EQ(s->CalcHash("abc", c.d, c.o), c.esperado);
    // Empty input is refused, although a digest of zero bytes exists; an empty hash to compare
    // with is refused too.
    EXPECT_EQ(Mensagem([&] { s->CalcHash("", dgstSHA1); }), "Stream vazio");
    EXPECT_EQ(Mensagem([&] { s->ValidarHash("abc", dgstSHA1, ""); }), "Hash vazio");

    // The last argument switches from a plain digest to an RSA signature made with the
    // certificate's key. The 256 bytes checked below are the signature size of a 2048-bit key.
    const std::string assinatura = s->CalcHash("abc", dgstSHA256, outBinary, true);
    EXPECT_EQ(assinatura.size(), 256u);
    EXPECT_TRUE(s->ValidarHash("abc", dgstSHA256, assinatura, true));
    // One changed letter must make the signature fail, and it does so by returning false, not by
    // throwing.
    EXPECT_FALSE(s->ValidarHash("abd", dgstSHA256, assinatura, true));
    // Without the last argument ValidarHash compares plain digests, so both calls have to use the
    // same output format.
    EXPECT_TRUE(s->ValidarHash("abc", dgstSHA1, s->CalcHash("abc", dgstSHA1, outBinary)));

    // RFC 4231, test case 2.
    std::string hmac = TDFeSSL::CalcHMAC("what do ya want for nothing?", "Jefe", dgstSHA256);
    std::string hex;
    // The unsigned type matters: where char is signed, the second byte, 0xdc, would be widened to
    // a negative int and printed as ffffffdc, cut short by the buffer. The width of 02 keeps the
    // leading zero of bytes such as 04.
    for (unsigned char ch : hmac) {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", ch);
        hex += b;
    }
    EXPECT_EQ(hex, "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(Certificado, CNPJDoDocumentoContraOCertificado) {
    // An empty msg means the document is accepted. Otherwise it holds the start of the expected
    // message. The first eight digits decide whether two CNPJs belong together, so 12345678000276
    // passes and 11222333000181 does not. The last row has wrong check digits (95 would be right)
    // and fails as a number before any comparison.
    struct {
        const char* doc;
        const char* msg;
    } casos[] = {
        {"12.345.678/0001-95", ""},
        {"12345678000276", ""},  // another branch of the same company
        {"123.456.789-09", ""},  // issuer identified by CPF: not checked
        {"11222333000181", "O CNPJ do Documento é diferente do CNPJ do Certificado Digital"},
        {"12345678000199", "Erro CNPJ Documento: "},
    };
    auto s = Facade();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.doc);
        std::string msg = Mensagem([&] { s->ValidarCNPJCertificado(c.doc); });
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test that leaves room for details after the text.
        if (*c.msg)
            EXPECT_EQ(msg.rfind(c.msg, 0), 0u) << msg;
        else
            EXPECT_EQ(msg, "(nada)");
    }
}

#ifdef PDV_TESTE_HTTPS

namespace {

// The client certificate and the CA file come from the same test PKI. ArquivoCA is a plain field,
// so a test can clear it afterwards to take away the trust in the server.
std::unique_ptr<TDFeSSL> FacadeHttps() {
    const auto& pki = pdvtest::TestPki::get();
    auto s = std::make_unique<TDFeSSL>();
    s->SetSSLCryptLib(cryOpenSSL);
    s->SetSSLHttpLib(httpOpenSSL);
    s->SetArquivoPFX(pki.clientP12().string());
    s->SetSenha(pki.password);
    s->ArquivoCA = pki.ca().string();
    return s;
}

}  // namespace

TEST(CertificadoHttps, EnviaComCertificadoDoClienteEVerificaOServidor) {
    pdvtest::LoopbackHttps srv;
    // The handler fills these from the request it receives. They are read only after Enviar has
    // returned, when the answer has already come back.
    std::string acao, tipo, corpo;
    srv.server().Post("/ws", [&](const httplib::Request& r, httplib::Response& res) {
        acao = r.get_header_value("SOAPAction");
        tipo = r.get_header_value("Content-Type");
        corpo = r.body;
        res.set_content("<ret>ok</ret>", "application/soap+xml");
    });
    srv.server().Post("/erro", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("<soap:Fault>falhou</soap:Fault>", "application/soap+xml");
    });
    srv.start();

    auto s = FacadeHttps();
    std::string xml = "<consStatServ/>";
    EXPECT_EQ(s->Enviar(xml, srv.url("/ws"), "urn:acao"), "<ret>ok</ret>");
    // Enviar adds the double quotes around the action; the caller passes it bare.
    EXPECT_EQ(acao, "\"urn:acao\"");
    EXPECT_EQ(tipo, "application/soap+xml; charset=utf-8");
    EXPECT_EQ(corpo, xml);
    EXPECT_EQ(s->HTTPResultCode(), 200);

    std::string msg = Mensagem([&] { s->Enviar(xml, srv.url("/erro"), "urn:acao"); });
    // The internal code is 0 because the exchange itself worked; only the HTTP status makes it an
    // error. The server's body still ends the message, so a SOAP fault is not lost.
    EXPECT_EQ(msg.rfind("Erro Interno: 0\r\nErro HTTP: 500\r\nURL: " + srv.url("/erro") + "\r\n", 0), 0u) << msg;
    // 31 is the length of the expected body: 12 for the opening tag, 6 for the text and 13 for the
    // closing tag.
    EXPECT_EQ(msg.substr(msg.size() - 31), "<soap:Fault>falhou</soap:Fault>");

    // Without the CA that signed the server, the server is refused.
    auto semCA = FacadeHttps();
    semCA->ArquivoCA.clear();
    msg = Mensagem([&] { semCA->Enviar(xml, srv.url("/ws"), "urn:acao"); });
    // Here the failure lies in the connection, so the internal code is no longer 0.
    EXPECT_NE(msg.find("Erro Interno: 60"), std::string::npos) << msg;
    EXPECT_EQ(msg.find(pdvtest::TestPki::get().password), std::string::npos);
}

TEST(CertificadoHttps, TimeOutPorThreadContaMilissegundos) {
    pdvtest::LoopbackHttps srv;
    // The delay has to outlast both the 1200 ms timeout and the 2.0 s upper bound below, or a
    // normal answer could pass for a timeout.
    srv.server().Post("/lento", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        res.set_content("tarde", "text/plain");
    });
    srv.server().Post("/rapido", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("pronto", "text/plain");
    });
    srv.start();
    auto s = FacadeHttps();
    s->TimeOutPorThread = true;
    s->TimeOut = 1200;
    std::string xml = "<x/>";
    auto t0 = std::chrono::steady_clock::now();
    try {
        s->Enviar(xml, srv.url("/lento"), "");
        FAIL();
    } catch (const EKitDFeExceptionTimeOut& e) {
        EXPECT_STREQ(e.what(), "Timeout - Não foi possível obter a resposta do servidor");
    }
    double s_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The two bounds pin the unit and the precision. A timeout cut down to whole seconds would end
    // near 1.0 and one rounded up near 2.0; one read as 1200 seconds would let the slow answer
    // arrive and reach FAIL.
    EXPECT_GT(s_, 1.1);
    EXPECT_LT(s_, 2.0);
    // The abandoned request keeps the lock until it ends; the next one waits for it.
    s->TimeOut = 5000;
    // About 1300 ms of the slow request are still to run (2500 less 1200), well inside the raised
    // timeout.
    EXPECT_EQ(s->Enviar(xml, srv.url("/rapido"), ""), "pronto");
}

TEST(CertificadoHttps, CertificadoBaixadoDaURL) {
    const auto& c = Certificados::get();
    pdvtest::LoopbackHttps srv(false);
    // Atomic because the server's handler counts while the test's own thread reads.
    std::atomic<int> pedidos{0};
    // The handler captures this by reference, so later steps change the certificate being served
    // just by assigning to it.
    std::string servido = pdvtest::lerArquivo(c.p12("dez"));
    srv.server().Get("/cert.pfx", [&](const httplib::Request&, httplib::Response& res) {
        ++pedidos;
        res.set_content(servido, "application/x-pkcs12");
    });
    srv.start();
    const fs::path local = c.dir / "baixado.pfx";
    // The path and the URL work together here: one is the local copy, the other the place it is
    // fetched from. Each call gives an unloaded facade, so a step depends only on the file on disk
    // and on what is being served.
    auto facade = [&] {
        auto s = std::make_unique<TDFeSSL>();
        s->SetSSLCryptLib(cryOpenSSL);
        s->SetSSLHttpLib(httpOpenSSL);
        s->ArquivoCA = pdvtest::TestPki::get().ca().string();
        s->SetArquivoPFX(local.string());
        s->SetURLPFX(srv.url("/cert.pfx"));
        s->SetSenha(c.senha);
        return s;
    };

    // 30 days left: the local copy is used.
    fs::copy_file(c.p12("trinta"), local, fs::copy_options::overwrite_existing);
    EXPECT_EQ(facade()->CertCNPJ(), "12345678000195");
    EXPECT_EQ(pedidos, 0);

    // 10 days left and written yesterday: fetched again and written over it.
    fs::copy_file(c.p12("dez"), local, fs::copy_options::overwrite_existing);
    // Thirty hours back falls on an earlier calendar day whatever the time of the run.
    fs::last_write_time(local, fs::file_time_type::clock::now() - std::chrono::hours(30));
    // The copy starts as 0644, so the 0600 found later must come from the download and not from
    // the fixture.
    fs::permissions(local, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::others_read);
    // A link planted under the temporary file's name is not written through:
    // the certificate goes to the local copy only.
    const fs::path isca = c.dir / "isca.pfx";
    std::ofstream(isca).close();
    // This must match the temporary name the facade builds, or the link would never be met and the
    // checks on it would prove nothing.
    const fs::path temporario = local.string() + ".tmp" + std::to_string(::getpid());
    // A link left by an earlier run would make create_symlink throw.
    fs::remove(temporario);
    fs::create_symlink(isca, temporario);
    {
        auto s = facade();
        EXPECT_NEAR(s->CertDataVenc() - pdv::Now(), 10, 1.1);
    }
    // The old and the new file expire on the same day, so only the request count shows that a
    // download took place.
    EXPECT_EQ(pedidos, 1);
    EXPECT_EQ(fs::file_size(isca), 0u);
    // symlink_status looks at the link itself instead of following it to its target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(temporario)));
    fs::remove(isca);
    struct stat st {};
    ASSERT_EQ(::stat(local.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_GT(fs::last_write_time(local), fs::file_time_type::clock::now() - std::chrono::minutes(5));

    // Another company's certificate is refused and the local copy stays.
    servido = pdvtest::lerArquivo(c.p12("outra"));
    // The download has just renewed the file's time, so it has to be aged again before another
    // fetch is tried.
    fs::last_write_time(local, fs::file_time_type::clock::now() - std::chrono::hours(30));
    const std::string antes = pdvtest::lerArquivo(local);
    std::string msg = Mensagem([&] { facade()->CarregarCertificado(); });
    EXPECT_EQ(msg, "CNPJ do Certificado obtido de " + srv.url("/cert.pfx") + " é diferente do CNPJ atual");
    EXPECT_EQ(pdvtest::lerArquivo(local), antes);

    // First download: the issuer's CNPJ (checked before loading) must share
    // its root with the certificate, or nothing is written.
    servido = pdvtest::lerArquivo(c.p12("loja"));
    // With no local copy there is no current CNPJ to compare with, so the document's own number
    // becomes the reference.
    fs::remove(local);
    {
        auto s = facade();
        msg = Mensagem([&] { s->ValidarCNPJCertificado("11.222.333/0001-81"); });
        EXPECT_EQ(msg, "CNPJ do Certificado obtido de " + srv.url("/cert.pfx") + " é diferente do CNPJ atual");
        // A refusal must leave neither a file nor a loaded certificate behind.
        EXPECT_FALSE(fs::exists(local));
        EXPECT_FALSE(s->CertificadoLido());
    }
    {
        auto s = facade();
        EXPECT_EQ(Mensagem([&] { s->ValidarCNPJCertificado("12.345.678/0002-76"); }), "(nada)");
        EXPECT_TRUE(fs::exists(local));
    }

    // Only over HTTPS.
    auto s = facade();
    // The scheme is checked before any connection; otherwise the message would be about the
    // network.
    s->SetURLPFX("http://127.0.0.1:1/cert.pfx");
    fs::remove(local);
    EXPECT_EQ(Mensagem([&] { s->CarregarCertificado(); }),
              "Certificado deve ser obtido por HTTPS: http://127.0.0.1:1/cert.pfx");
}

#endif
