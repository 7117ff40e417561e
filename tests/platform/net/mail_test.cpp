// The e-mail component against a loopback SMTP server: the message it
// writes, the three transport modes, refused logins and retries.
#include "platform/net/DAZaRevo.h"
#include "platform/net/LoopbackHttps.h"
#include "support/SmtpStandIn.h"

#include <gtest/gtest.h>

using pdv::net::MailAttachment;
using pdv::net::MailError;
using pdv::net::TDAZaRevo;
using pdv::test::ParsedMail;
using pdv::test::SmtpStandIn;
using pdvtest::TestPki;

namespace {

// Given to both the server and the client, so a login succeeds unless a test changes one side. The
// failure tests also search error texts for it.
const char* const kSenha = "S3nh@-Secreta!";

// Options for a server with the test certificate and a single account. They come back by value, so
// a test can alter mechanisms, password or dropped connections before it constructs the server
// from them.
SmtpStandIn::Options servidor(SmtpStandIn::Mode mode)
{
    SmtpStandIn::Options o;
    o.mode = mode;
    o.certFile = TestPki::get().serverCert().string();
    o.keyFile = TestPki::get().serverKey().string();
    o.user = "loja@teste.com.br";
    o.password = kSenha;
    return o;
}

// Sets up a client that matches servidor(). The server must already exist, because its port is
// read here. SetSSL and SetTLS are left alone: each test picks the transport itself.
void conta(TDAZaRevo& m, const SmtpStandIn& s, const QString& host = QStringLiteral("127.0.0.1"))
{
    m.Host = host;
    m.Port = QString::number(s.port());
    m.Username = QStringLiteral("loja@teste.com.br");
    m.Password = QString::fromUtf8(kSenha);
    // The server's certificate is vouched for by the test authority, so the TLS deliveries need
    // this file; the unknown-authority case clears it again.
    m.CaFile = QString::fromStdString(TestPki::get().ca().string());
    m.TimeoutMs = 10000;
    m.From = QStringLiteral("loja@teste.com.br");
    m.FromName = QStringLiteral("Loja São João");
    m.Subject = QStringLiteral("NFE-Ação");
    m.Body = {QStringLiteral("Segue em anexo.")};
    m.AddAddress(QStringLiteral("cliente@exemplo.com.br"), QStringLiteral("Cliente"));
}

// Returns the text of the MailError that Send() throws. Another exception type passes through and
// fails the test. If Send() succeeds, a failure is recorded and the empty result makes the
// caller's search for an expected text fail too.
std::string erroDe(TDAZaRevo& m)
{
    try {
        m.Send();
    } catch (const MailError& e) {
        return e.what();
    }
    ADD_FAILURE() << "Send() did not fail";
    return {};
}

}  // namespace

TEST(MailMessage, HeadersBodyAndAttachmentsSurviveAMailReader)
{
    TDAZaRevo m;
    m.From = QStringLiteral("loja@teste.com.br");
    m.FromName = QStringLiteral("Padaria Pão de Açúcar");
    // Too long for one encoded word, so the header has to be split and folded; the decoded value
    // must still join up without gaps, even where an accented letter takes two bytes.
    m.Subject = QStringLiteral("NFE-Conceição e um assunto bem comprido que passa do tamanho de uma palavra codificada");
    m.Body = {QStringLiteral("SEGUE EM ANEXO XML e DANFE NFE nº 123"), QStringLiteral(".linha com ponto")};
    m.ReadingConfirmation = true;
    // The spaces around the address must be gone from the To header checked below.
    m.AddAddress(QStringLiteral(" cliente@exemplo.com.br "), QStringLiteral("José"));
    QByteArray binario;
    // Since 7 and 256 share no factor, every run of 256 steps yields each byte value once, NUL, CR
    // and LF included; i = 37 gives 259 % 256 = 3.
    for (int i = 0; i < 3000; ++i) binario += char(i * 7 % 256);
    // A line holding a lone dot is what ends a message in SMTP, and the bare LF and CR would be
    // altered by any line-ending conversion. The attachment must come back with these bytes
    // intact.
    binario += "\r\n.\r\n\n\r";
    m.AddAttachment({QStringLiteral("nota ç.pdf"), binario, QStringLiteral("application/pdf")});
    // The type is left empty, so the component has to supply one; application/xml is expected
    // below.
    m.AddAttachment({QStringLiteral("nota.xml"), QByteArray("<NFe>São</NFe>"), QString()});

    const ParsedMail p = ParsedMail::parse(m.BuildMessage().toStdString());
    EXPECT_TRUE(p.crlfOnly);
    // 78 characters, without the CRLF, is the line length recommended for mail, so this covers
    // folded headers and encoded attachments alike.
    EXPECT_LE(p.longestLine, 78u);
    EXPECT_EQ(p.decoded("Subject"), "NFE-Conceição e um assunto bem comprido que passa do tamanho de uma palavra codificada");
    EXPECT_NE(p.header("Subject").find("=?UTF-8?B?"), std::string::npos);
    EXPECT_EQ(p.decoded("From"), "Padaria Pão de Açúcar <loja@teste.com.br>");
    EXPECT_EQ(p.decoded("To"), "José <cliente@exemplo.com.br>");
    EXPECT_EQ(p.decoded("Disposition-Notification-To"), "Padaria Pão de Açúcar <loja@teste.com.br>");
    EXPECT_EQ(p.header("MIME-Version"), "1.0");
    EXPECT_FALSE(p.header("Date").empty());
    EXPECT_FALSE(p.header("Message-ID").empty());
    EXPECT_NE(p.textType.find("text/plain"), std::string::npos);
    // Each Body entry becomes a line ended by CRLF, the last one included. The leading dot stays
    // single, because doubling it belongs to the SMTP transfer and not to the message.
    EXPECT_EQ(p.text, "SEGUE EM ANEXO XML e DANFE NFE nº 123\r\n.linha com ponto\r\n");
    ASSERT_EQ(p.attachments.size(), 2u);
    EXPECT_EQ(p.attachments[0].name, "nota ç.pdf");
    // rfind with position 0 is a prefix test: parameters such as a file name may follow the type.
    EXPECT_EQ(p.attachments[0].contentType.rfind("application/pdf", 0), 0u);
    EXPECT_EQ(p.attachments[0].data, binario.toStdString());
    EXPECT_EQ(p.attachments[1].contentType.rfind("application/xml", 0), 0u);
    EXPECT_EQ(p.attachments[1].data, "<NFe>São</NFe>");

    // Without confirmation there is no receipt header; Clear keeps the account.
    m.ReadingConfirmation = false;
    m.Clear();
    m.AddAddress(QStringLiteral("outro@exemplo.com.br"));
    const ParsedMail q = ParsedMail::parse(m.BuildMessage().toStdString());
    EXPECT_EQ(q.count("Disposition-Notification-To"), 0u);
    EXPECT_TRUE(q.attachments.empty());
    // A single recipient here shows that Clear dropped the earlier one. Without a display name the
    // address stands alone in angle brackets.
    EXPECT_EQ(q.header("To"), "<outro@exemplo.com.br>");
    EXPECT_EQ(q.decoded("From"), "Padaria Pão de Açúcar <loja@teste.com.br>");
}

TEST(MailMessage, TextsFromOutsideCannotAddHeadersOrCommands)
{
    TDAZaRevo m;
    m.From = QStringLiteral("loja@teste.com.br");
    m.Subject = QStringLiteral("NFE-Cliente\r\nBcc: espiao@fora.com");
    m.FromName = QStringLiteral("Loja\r\nX-Injetado: 1");
    m.AddAddress(QStringLiteral("cliente@exemplo.com.br"), QStringLiteral("Nome\nCc: outro@fora.com"));
    const ParsedMail p = ParsedMail::parse(m.BuildMessage().toStdString());
    EXPECT_EQ(p.count("Bcc"), 0u);
    EXPECT_EQ(p.count("Cc"), 0u);
    EXPECT_EQ(p.count("X-Injetado"), 0u);
    // CR and LF each turn into a space, hence the two spaces before Bcc: the words stay readable
    // but remain inside the Subject value.
    EXPECT_EQ(p.decoded("Subject"), "NFE-Cliente  Bcc: espiao@fora.com");

    // In order: a line break with a command after it, no at sign, a stray bracket, an empty
    // string, and a name mixed into the address. AddAddress itself must throw, before any message
    // is built.
    for (const char* ruim : {"cliente@exemplo.com\r\nRCPT TO:<x@y>", "sem-arroba", "a@b>", "", "nome <a@b.com>"}) {
        SCOPED_TRACE(ruim);
        TDAZaRevo n;
        EXPECT_THROW(n.AddAddress(QString::fromUtf8(ruim)), MailError);
    }
    TDAZaRevo semRemetente;
    semRemetente.From = QStringLiteral("loja\r\n@teste");
    EXPECT_THROW(semRemetente.BuildMessage(), MailError);
}

TEST(MailSend, DeliversOverEachTransport)
{
    // ssl means TLS from the first byte, tls an upgrade through STARTTLS; at most one is set per
    // case. The LOGIN-only row makes the client manage without PLAIN.
    struct Caso {
        const char* nome;
        SmtpStandIn::Mode mode;
        bool ssl, tls;
        const char* mecanismos;
        bool esperaTls;
    };
    const Caso casos[] = {
        {"starttls", SmtpStandIn::Mode::StartTls, false, true, "PLAIN LOGIN", true},
        {"implicit tls", SmtpStandIn::Mode::ImplicitTls, true, false, "PLAIN", true},
        {"login over tls", SmtpStandIn::Mode::ImplicitTls, true, false, "LOGIN", true},
        {"clear text relay", SmtpStandIn::Mode::Plain, false, false, "PLAIN", false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        auto o = servidor(k.mode);
        o.mechanisms = k.mecanismos;
        // A new server for each case, so the message count starts from zero.
        SmtpStandIn s(o);
        TDAZaRevo m;
        conta(m, s, QStringLiteral("localhost"));
        m.SetSSL = k.ssl;
        m.SetTLS = k.tls;
        QByteArray pdf("%PDF-1.4 teste");
        m.AddAttachment({QStringLiteral("danfe.pdf"), pdf, QStringLiteral("application/pdf")});
        // Fatal on failure, like the size check below, because msgs[0] is read afterwards.
        ASSERT_NO_THROW(m.Send());
        const auto msgs = s.messages();
        ASSERT_EQ(msgs.size(), 1u);
        EXPECT_EQ(msgs[0].tls, k.esperaTls);
        EXPECT_EQ(msgs[0].authUser, "loja@teste.com.br");
        EXPECT_EQ(msgs[0].mailFrom, "loja@teste.com.br");
        // The envelope carries the bare address, without the display name that conta() gave.
        EXPECT_EQ(msgs[0].rcptTo, std::vector<std::string>{"cliente@exemplo.com.br"});
        const ParsedMail p = ParsedMail::parse(msgs[0].data);
        EXPECT_EQ(p.decoded("Subject"), "NFE-Ação");
        ASSERT_EQ(p.attachments.size(), 1u);
        EXPECT_EQ(p.attachments[0].data, pdf.toStdString());
    }
}

TEST(MailSend, SecureConnectionIsNeverSilentlyDropped)
{
    // The server does not offer STARTTLS: nothing is sent, the password
    // least of all.
    {
        SmtpStandIn s(servidor(SmtpStandIn::Mode::Plain));
        TDAZaRevo m;
        conta(m, s);
        m.SetTLS = true;
        const std::string e = erroDe(m);
        EXPECT_NE(e.find("STARTTLS"), std::string::npos) << e;
        EXPECT_TRUE(s.messages().empty());
        // No login attempt at all: the missing STARTTLS has to be noticed before the credentials
        // are sent.
        EXPECT_EQ(s.authAttempts(), 0);
        EXPECT_EQ(s.connections(), 1);  // a refusal is not retried
    }
    // A server certificate from an unknown authority is refused.
    {
        SmtpStandIn s(servidor(SmtpStandIn::Mode::ImplicitTls));
        TDAZaRevo m;
        conta(m, s);
        m.CaFile.clear();
        m.SetSSL = true;
        const std::string e = erroDe(m);
        EXPECT_NE(e.find("não é confiável"), std::string::npos) << e;
        EXPECT_TRUE(s.messages().empty());
        EXPECT_EQ(s.authAttempts(), 0);
    }
}

TEST(MailSend, PasswordGoesInClearTextOnlyToThisMachine)
{
    // A server elsewhere without SSL/TLS: refused before any connection,
    // whatever the address looks like.
    for (const char* host : {"smtp.exemplo.com.br", "192.168.0.10", "127.0.0.1.exemplo.com", "1270.0.0.1", "::2"}) {
        // A private network address still counts as elsewhere. The next two hosts begin like a
        // loopback address and would pass a prefix comparison, and ::2 is one off the IPv6
        // loopback ::1.
        SCOPED_TRACE(host);
        TDAZaRevo m;
        m.Host = QString::fromUtf8(host);
        m.Port = QStringLiteral("25");
        m.Username = QStringLiteral("loja@teste.com.br");
        m.Password = QString::fromUtf8(kSenha);
        m.From = QStringLiteral("loja@teste.com.br");
        m.AddAddress(QStringLiteral("cliente@exemplo.com.br"));
        const std::string e = erroDe(m);
        // A failed connection could raise MailError as well, so the wording is what shows that the
        // refusal came from the security rule.
        EXPECT_NE(e.find("sem conexão segura (SSL ou TLS)"), std::string::npos) << e;
        EXPECT_EQ(e.find(kSenha), std::string::npos) << e;
    }
    // A relay on this machine still gets the login in clear text; without a
    // user nothing secret travels and the message goes.
    for (const char* host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        SmtpStandIn s(servidor(SmtpStandIn::Mode::Plain));
        TDAZaRevo m;
        conta(m, s, QString::fromUtf8(host));
        ASSERT_NO_THROW(m.Send());
        ASSERT_EQ(s.messages().size(), 1u);
        EXPECT_EQ(s.messages()[0].authUser, "loja@teste.com.br");
    }
}

TEST(MailSend, RefusedLoginIsReportedWithoutThePassword)
{
    // First the server expects another password, then it refuses even the right one; both must
    // read the same to the user.
    for (bool recusaTudo : {false, true}) {
        SCOPED_TRACE(recusaTudo);
        auto o = servidor(SmtpStandIn::Mode::StartTls);
        o.refuseAuth = recusaTudo;
        if (!recusaTudo) o.password = "outra-senha";
        SmtpStandIn s(o);
        TDAZaRevo m;
        conta(m, s);
        m.SetTLS = true;
        const std::string e = erroDe(m);
        EXPECT_NE(e.find("recusou o usuário ou a senha"), std::string::npos) << e;
        EXPECT_EQ(e.find(kSenha), std::string::npos) << e;
        // AUTH LOGIN sends the password as a base64 string of its own, so an error quoting the
        // dialogue could reveal it in that form.
        EXPECT_EQ(e.find(QByteArray(kSenha).toBase64().toStdString()), std::string::npos) << e;
        EXPECT_TRUE(s.messages().empty());
        EXPECT_EQ(s.authAttempts(), 1);  // a refused password is not tried again
    }
}

TEST(MailSend, DroppedConnectionsAreRetriedUpToTheAttempts)
{
    // derruba is how many connections the server drops first, tentativas the total number of
    // tries, the first included.
    struct Caso {
        int derruba, tentativas;
        bool entrega;
    };
    for (const Caso k : {Caso{2, 3, true}, Caso{3, 3, false}, Caso{1, 1, false}}) {
        SCOPED_TRACE(k.derruba);
        auto o = servidor(SmtpStandIn::Mode::StartTls);
        o.dropFirst = k.derruba;
        SmtpStandIn s(o);
        TDAZaRevo m;
        conta(m, s);
        m.SetTLS = true;
        m.Attempts = k.tentativas;
        int processos = 0;
        m.OnMailProcess = [&] { ++processos; };
        if (k.entrega) {
            ASSERT_NO_THROW(m.Send());
            EXPECT_EQ(s.messages().size(), 1u);
        } else {
            const std::string e = erroDe(m);
            EXPECT_NE(e.find("servidor de e-mail"), std::string::npos) << e;
            EXPECT_TRUE(s.messages().empty());
        }
        // Connections stop at the first success or at the limit: min(2+1, 3) = 3, min(3+1, 3) = 3,
        // min(1+1, 1) = 1.
        EXPECT_EQ(s.connections(), std::min(k.derruba + 1, k.tentativas));
        // At least one call per retry: 2, 2 and 0 for the three cases. It is a lower bound, so
        // further calls during a send are allowed.
        EXPECT_GE(processos, std::min(k.derruba, k.tentativas - 1));
    }
}

TEST(MailSend, BadSettingsFailBeforeConnecting)
{
    struct Caso {
        const char *host, *porta, *espera;
    };
    // Host faults are an empty name, a path and a user part; port faults are trailing text and a
    // number above 65535. No server is started, so the expected text tells which check stopped the
    // send.
    const Caso casos[] = {
        {"", "25", "não configurado"},
        {"smtp.exemplo.com/../x", "25", "Servidor de e-mail inválido"},
        {"user@127.0.0.1", "25", "Servidor de e-mail inválido"},
        {"127.0.0.1", "25x", "Porta do servidor de e-mail inválida"},
        {"127.0.0.1", "70000", "Porta do servidor de e-mail inválida"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.host);
        TDAZaRevo m;
        m.Host = QString::fromUtf8(k.host);
        m.Port = QString::fromUtf8(k.porta);
        m.From = QStringLiteral("loja@teste.com.br");
        m.AddAddress(QStringLiteral("c@exemplo.com"));
        const std::string e = erroDe(m);
        EXPECT_NE(e.find(k.espera), std::string::npos) << e;
    }
    // Host and sender are filled in and only the recipient is lacking, so the error has to name
    // that.
    TDAZaRevo semDestino;
    semDestino.Host = QStringLiteral("127.0.0.1");
    semDestino.From = QStringLiteral("loja@teste.com.br");
    EXPECT_NE(erroDe(semDestino).find("destinatário"), std::string::npos);
}
