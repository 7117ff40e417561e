/*
 * Builds a MIME e-mail in memory and delivers it over SMTP with libcurl. The caller fills fields
 * such as Host, From and Subject, adds recipients and attachments, and calls Send, which checks
 * the settings, renders the message once through BuildMessage and offers the same bytes to each
 * attempt. Each attempt has its own curl handle, and the callbacks feed it the message, refresh
 * the screen and add certificate roots. A failed delivery ends as a MailError with a Portuguese
 * text in which the password is masked. Recipients and attachments stay in the object after Send,
 * so Clear must run before an unrelated message is composed.
 */
#include "platform/net/DAZaRevo.h"
#include "platform/net/HttpClient.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QTimeZone>

#include <curl/curl.h>
#include <openssl/provider.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace pdv::net {

namespace {

const QByteArray CRLF = QByteArrayLiteral("\r\n");

// A header value never carries a line break: a subject or a name typed by
// the operator or read from a customer row must not add header lines
// (a "Bcc:" smuggled in a subject, for example).
QString umaLinha(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        if (c == u'\r' || c == u'\n' || c == u'\t' || c == QChar(0)) c = u' ';
    return r;
}

// Printable ASCII only: control characters fail as well as accents, so headerText sends a text
// holding an escape character as base64. An empty text passes.
bool soAscii(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) return false;
    return true;
}

// RFC 2047 "B" encoded-words of at most 75 characters each, cut only between
// whole UTF-8 characters.
QByteArray encodedWords(const QString& text)
{
    const QByteArray prefix = QByteArrayLiteral("=?UTF-8?B?");
    const QByteArray suffix = QByteArrayLiteral("?=");
    // 27 bytes -> 36 base64 chars: a word of 48 keeps even the longest
    // header name ("Disposition-Notification-To: ") within 78 columns.
    const int maxRaw = 27;
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken as two units, because half of it converted alone would become
        // a replacement character.
        qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray ch = text.mid(i, n).toUtf8();
        // The test runs before the character is added: with 26 bytes in the chunk, a two-byte "ç"
        // would make 28, so the word closes at 26 and "ç" starts the next one.
        if (chunk.size() + ch.size() > maxRaw) {
            words.append(prefix + chunk.toBase64() + suffix);
            chunk.clear();
        }
        chunk += ch;
        i += n;
    }
    // Writes the last, partly filled chunk. An empty text still gives one word, so the result is
    // never empty.
    if (!chunk.isEmpty() || words.isEmpty()) words.append(prefix + chunk.toBase64() + suffix);
    return words.join(CRLF + ' ');
}

// A text of a header: as is when it is plain ASCII, otherwise encoded words.
QByteArray headerText(const QString& raw)
{
    const QString s = umaLinha(raw);
    // Plain text cannot be folded here, so beyond 900 characters it goes as encoded words, which
    // break into short lines and stay below the 998-character line limit of mail.
    if (soAscii(s) && s.size() <= 900) return s.toLatin1();
    return encodedWords(s);
}

// Display name before an address: quoted when plain ASCII, encoded otherwise.
QByteArray displayName(const QString& raw)
{
    const QString s = umaLinha(raw).trimmed();
    if (s.isEmpty()) return {};
    if (soAscii(s) && s.size() <= 900) {
        QByteArray q = s.toLatin1();
        // Backslashes are doubled before quotes are escaped. In the other order, the backslash
        // added in front of a quote would itself be doubled and the quote would end the name
        // early.
        q.replace('\\', "\\\\");
        q.replace('"', "\\\"");
        return '"' + q + '"';
    }
    return encodedWords(s);
}

// Puts the address on a folded line of its own after the name. The address must already have
// passed exigeEndereco, which makes the Latin-1 conversion lossless.
QByteArray mailbox(const QString& address, const QString& name)
{
    const QByteArray n = displayName(name);
    const QByteArray a = '<' + address.toLatin1() + '>';
    return n.isEmpty() ? a : n + CRLF + ' ' + a;
}

// Addresses go into the SMTP envelope (MAIL FROM / RCPT TO) and into headers:
// one that could end a command or a header is refused.
bool enderecoValido(const QString& a)
{
    if (a.isEmpty() || a.size() > 254 || !soAscii(a)) return false;
    const qsizetype at = a.lastIndexOf(u'@');
    // Refuses a text with no "@" (index -1), with nothing before it (index 0) or with nothing
    // after it.
    if (at <= 0 || at == a.size() - 1) return false;
    // These characters separate or delimit addresses in a header: a comma would turn one recipient
    // into two, and ">" would close the angle brackets early.
    for (QChar c : a)
        if (c == u' ' || c == u'<' || c == u'>' || c == u'(' || c == u')' || c == u',' || c == u';' || c == u'"' ||
            c == u'\\' || c == u'[' || c == u']')
            return false;
    return true;
}

void exigeEndereco(const QString& a)
{
    if (!enderecoValido(a)) throw MailError("Endereço de e-mail inválido: \"" + umaLinha(a).toStdString() + "\".");
}

// Cuts the base64 into lines of 76 characters, each ended by CRLF: 100 bytes become 136
// characters, written as lines of 76 and 60. Empty data gives no line at all.
QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray b = data.toBase64();
    QByteArray out;
    out.reserve(b.size() + b.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b.size(); i += 76) out += b.mid(i, 76) + CRLF;
    return out;
}

QByteArray rfc5322Date(const QDateTime& now)
{
    // The C locale keeps day and month names in English, as mail headers require, whatever the
    // language of the system.
    const QLocale c = QLocale::c();
    // Minutes east of UTC. The sign is written apart and the digits come from the absolute value:
    // -210 gives "-", 210 / 60 = 3 and 210 % 60 = 30, so "-0330".
    const int off = now.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(off < 0 ? u'-' : u'+')
                             .arg(std::abs(off) / 60, 2, 10, QLatin1Char('0'))
                             .arg(std::abs(off) % 60, 2, 10, QLatin1Char('0'));
    return (c.toString(now, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")) + u' ' + zone).toLatin1();
}

// Two hex digits per byte, so 12 bytes give 24 characters. The system generator makes a repeated
// Message-ID or boundary practically impossible.
QString randomHex(int bytes)
{
    QByteArray b(bytes, Qt::Uninitialized);
    for (char& ch : b) ch = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(b.toHex());
}

QString tipoPorExtensao(const QString& nome)
{
    const QString ext = QFileInfo(nome).suffix().toLower();
    if (ext == u"pdf") return QStringLiteral("application/pdf");
    if (ext == u"xml") return QStringLiteral("application/xml");
    if (ext == u"txt") return QStringLiteral("text/plain");
    if (ext == u"png") return QStringLiteral("image/png");
    if (ext == u"jpg" || ext == u"jpeg") return QStringLiteral("image/jpeg");
    if (ext == u"zip") return QStringLiteral("application/zip");
    return QStringLiteral("application/octet-stream");
}

// A content type taken from the caller: only "type/subtype" tokens pass,
// anything else becomes application/octet-stream.
QByteArray contentType(const QString& t, const QString& fileName)
{
    // A blank type falls back to the one of the file name's extension.
    const QString v = t.trimmed().isEmpty() ? tipoPorExtensao(fileName) : t.trimmed();
    static const QString ok = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$&^_.+-/");
    // Exactly one slash is required. The character list below has no space or semicolon, so
    // "text/plain; charset=x" is also replaced and no parameter can slip into the header.
    if (v.count(u'/') != 1) return "application/octet-stream";
    for (QChar c : v)
        if (!ok.contains(c)) return "application/octet-stream";
    return v.toLatin1();
}

// What one transfer reads from: the message bytes.
struct Upload {
    // Borrowed, not owned: the message must outlive the transfer.
    const QByteArray* data = nullptr;
    qsizetype pos = 0;
};

// libcurl's read callback: copies the next piece and advances pos. With 40,000 bytes and a buffer
// of 16,384 the calls return 16,384, 16,384 and 7,232; a further call returns 0, which libcurl
// takes as the end of the upload.
size_t readMessage(char* buffer, size_t size, size_t nitems, void* user)
{
    auto* u = static_cast<Upload*>(user);
    const size_t left = size_t(u->data->size() - u->pos);
    const size_t n = std::min(left, size * nitems);
    std::memcpy(buffer, u->data->constData() + u->pos, n);
    u->pos += qsizetype(n);
    return n;
}

struct Progress {
    const std::function<void()>* handler = nullptr;
};

// Ignores the transfer counters and only lets the screen refresh. The catch also keeps a C++
// exception from crossing libcurl's C code, and the 0 returned means carry on, since any other
// value could abort the transfer.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* p = static_cast<Progress*>(user);
    if (p->handler && *p->handler) {
        try {
            (*p->handler)();
        } catch (...) {
            // A failing screen refresh must not abort the transfer.
        }
    }
    return 0;
}

CURLcode onSslContextRevo(CURL*, void* sslctx, void* user)
{
    // Adds the configured roots to the system ones curl has already loaded.
    const auto* caFile = static_cast<const QByteArray*>(user);
    // The store still belongs to the SSL context, so it is not freed here.
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslctx));
    // With no file configured, the system roots stand alone. A file that cannot be loaded stops
    // the connection, and Send does not retry that code.
    if (!caFile->isEmpty() && X509_STORE_load_file(store, caFile->constData()) != 1) return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

// This machine only: "localhost", 127.0.0.0/8, ::1 (as written, never
// looked up, so a name in the hosts file cannot make a far host local).
bool enderecoLocal(const QString& host)
{
    const QString h = host.toLower();
    if (h == QLatin1String("localhost") || h == QLatin1String("::1") || h == QLatin1String("0:0:0:0:0:0:0:1")) return true;
    const QStringList partes = h.split(u'.');
    if (partes.size() != 4 || partes[0] != QLatin1String("127")) return false;
    for (const QString& p : partes) {
        bool ok = false;
        const int v = p.toInt(&ok);
        if (!ok || v < 0 || v > 255 || p.size() > 3) return false;
    }
    return true;
}

// Owns the handle and the recipient list for one attempt. libcurl does not copy the list, so it
// has to live until the transfer is over; the destructor frees both on every way out.
struct CurlHandle {
    CURL* c = curl_easy_init();
    curl_slist* rcpt = nullptr;
    ~CurlHandle()
    {
        if (rcpt) curl_slist_free_all(rcpt);
        if (c) curl_easy_cleanup(c);
    }
};

// Removes every trace of the password from a text that may reach the screen
// or a log (a server that echoes what it received, for example).
std::string semSenha(std::string text, const QString& senha, const QString& usuario)
{
    if (senha.isEmpty()) return text;
    const QByteArray raw = senha.toUtf8();
    // The form AUTH PLAIN sends: NUL, user, NUL, password. It is searched for separately because
    // the bytes in front shift the base64, so the password's own base64 need not appear inside it.
    const QByteArray plain = QByteArray(1, '\0') + usuario.toUtf8() + QByteArray(1, '\0') + raw;
    for (const QByteArray& s : {raw, raw.toBase64(), raw.toPercentEncoding(), plain.toBase64()}) {
        if (s.isEmpty()) continue;
        const std::string needle = s.toStdString();
        for (size_t p; (p = text.find(needle)) != std::string::npos;) text.replace(p, needle.size(), "****");
    }
    return text;
}

}  // namespace

TDAZaRevo::TDAZaRevo() = default;
TDAZaRevo::~TDAZaRevo() = default;

void TDAZaRevo::AddAddress(const QString& email, const QString& name)
{
    const QString a = email.trimmed();
    // Checked before either list is touched, so a refused address leaves both as they were. The
    // lists grow together: the bare address serves the SMTP envelope, the formatted one the To
    // header.
    exigeEndereco(a);
    recipients_.append(a);
    recipientHeaders_.append(QString::fromLatin1(mailbox(a, name)));
}

void TDAZaRevo::AddAttachment(MailAttachment a)
{
    a.fileName = umaLinha(a.fileName).trimmed();
    if (a.fileName.isEmpty()) a.fileName = QStringLiteral("anexo");
    attachments_.push_back(std::move(a));
}

// Reads the whole file now, so a later change to it or its removal does not affect the message.
void TDAZaRevo::AddAttachmentFile(const QString& path, const QString& shownName)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw MailError("Não foi possível ler o anexo \"" + path.toStdString() + "\".");
    MailAttachment a;
    a.fileName = shownName.isEmpty() ? QFileInfo(path).fileName() : shownName;
    a.data = f.readAll();
    // Taken from the name shown to the recipient, not from the path: a temporary file shown as
    // "nota.pdf" goes as application/pdf.
    a.contentType = tipoPorExtensao(a.fileName);
    AddAttachment(std::move(a));
}

// Empties what belongs to one message and leaves From, the server and the account, so the object
// can go on to the next one.
void TDAZaRevo::Clear()
{
    recipients_.clear();
    recipientHeaders_.clear();
    attachments_.clear();
    Subject.clear();
    Body.clear();
    AltBody.clear();
}

// Draws a new date, Message-ID and boundaries on each call, so two calls never return the same
// bytes. Send calls it once, and a repeated attempt therefore carries the same Message-ID.
QByteArray TDAZaRevo::BuildMessage() const
{
    // Comes first because the Message-ID below takes its domain from the text after the "@".
    exigeEndereco(From.trimmed());
    const QString from = From.trimmed();

    QByteArray m;
    auto header = [&m](const char* name, const QByteArray& value) { m += QByteArray(name) + ": " + value + CRLF; };

    header("Date", rfc5322Date(QDateTime::currentDateTime()));
    header("From", mailbox(from, FromName));
    // One recipient per folded line, which keeps a long list from becoming one long header line.
    if (!recipientHeaders_.isEmpty()) header("To", recipientHeaders_.join(QStringLiteral(",\r\n ")).toLatin1());
    header("Subject", headerText(Subject));
    const QString domain = from.mid(from.lastIndexOf(u'@') + 1);
    header("Message-ID", ('<' + randomHex(12) + u'@' + domain + '>').toLatin1());
    header("MIME-Version", "1.0");
    if (ReadingConfirmation) header("Disposition-Notification-To", mailbox(from, FromName));
    m += "X-Mailer: PDV\r\n";

    // Only UTF-8 is written: literals and database texts are UTF-8 here.
    const QByteArray bodyType = QByteArray(IsHTML ? "text/html" : "text/plain") + "; charset=UTF-8";
    // Joins the lines with CRLF and adds a final one, the line ending mail text uses, before the
    // result is encoded as base64.
    const auto texto = [](const QStringList& linhas) { return linhas.join(QStringLiteral("\r\n")).toUtf8() + CRLF; };
    const QByteArray text = texto(Body);
    // The body entity: its headers, a blank line and its content.
    QByteArray corpo;
    // The plain text goes first and the HTML last, because readers of multipart/alternative prefer
    // the last part they can show. AltBody is used only beside an HTML body.
    if (IsHTML && !AltBody.isEmpty()) {
        // The boundary contains "_", which standard base64 does not use, so no line of encoded
        // content can be mistaken for it.
        const QByteArray alt = ("=_pdv_alt_" + randomHex(12)).toLatin1();
        corpo += "Content-Type: multipart/alternative; boundary=\"" + alt + "\"\r\n\r\n";
        corpo += "--" + alt + CRLF + "Content-Type: text/plain; charset=UTF-8\r\n"
                 "Content-Transfer-Encoding: base64\r\n\r\n" + base64Lines(texto(AltBody));
        corpo += "--" + alt + CRLF + "Content-Type: " + bodyType + CRLF + "Content-Transfer-Encoding: base64\r\n\r\n" +
                 base64Lines(text);
        corpo += "--" + alt + "--" + CRLF;
    } else {
        corpo += "Content-Type: " + bodyType + CRLF + "Content-Transfer-Encoding: base64\r\n\r\n" + base64Lines(text);
    }

    // corpo opens with its own Content-Type header. Without attachments that header simply
    // continues the message headers; otherwise the same bytes become the first part of the
    // multipart below.
    if (attachments_.empty()) {
        m += corpo;
        return m;
    }

    const QByteArray boundary = ("=_pdv_" + randomHex(12)).toLatin1();
    header("Content-Type", "multipart/mixed; boundary=\"" + boundary + '"');
    // This blank line ends the message headers; the sentence after it is a preamble that MIME
    // readers skip.
    m += CRLF;
    m += "This is a multi-part message in MIME format.\r\n";
    m += "--" + boundary + CRLF;
    m += corpo;
    for (const MailAttachment& a : attachments_) {
        // A double quote would close the quoted parameter early, so it becomes an apostrophe.
        const QByteArray name = '"' + headerText(a.fileName).replace('"', "'") + '"';
        m += "--" + boundary + CRLF;
        m += "Content-Type: " + contentType(a.contentType, a.fileName) + ";\r\n name=" + name + CRLF;
        m += "Content-Disposition: attachment;\r\n filename=" + name + CRLF;
        m += "Content-Transfer-Encoding: base64\r\n\r\n";
        m += base64Lines(a.data);
    }
    // The two extra dashes mark the end of the last part.
    m += "--" + boundary + "--" + CRLF;
    return m;
}

// Checks settings and recipients before any connection is opened, then tries up to Attempts times.
// It returns normally only when libcurl reports success.
void TDAZaRevo::Send()
{
    pdv::iniciarCurl();
    const QString host = Host.trimmed();
    if (host.isEmpty()) throw MailError("Servidor de e-mail não configurado.");
    // The host goes into the URL: only a name or an address, nothing that
    // could add a user, a path or another port.
    for (QChar c : host)
        if (!(c.isLetterOrNumber() || c == u'.' || c == u'-' || c == u'_' || c == u':') || c.unicode() > 0x7e)
            throw MailError("Servidor de e-mail inválido: \"" + umaLinha(host).toStdString() + "\".");
    // The default follows SetSSL alone: with SetTLS the port is still 25, so a server that takes
    // STARTTLS on 587 needs that number in Port.
    int port = SetSSL ? 465 : 25;
    if (!Port.trimmed().isEmpty()) {
        bool ok = false;
        port = Port.trimmed().toInt(&ok);
        if (!ok || port <= 0 || port > 65535)
            throw MailError("Porta do servidor de e-mail inválida: \"" + umaLinha(Port).toStdString() + "\".");
    }
    if (recipients_.isEmpty()) throw MailError("Nenhum destinatário informado para o e-mail.");
    // Without TLS, AUTH PLAIN/LOGIN carry the password readable by anyone on
    // the way (RFC 4954, section 4); only a relay on this machine may get it.
    if (!Username.isEmpty() && !SetSSL && !SetTLS && !enderecoLocal(host))
        throw MailError("O servidor de e-mail " + umaLinha(host).toStdString()
                        + " está configurado sem conexão segura (SSL ou TLS): o usuário e a senha não são enviados "
                          "em texto aberto pela rede. Ative SSL ou TLS na configuração do e-mail.");
    // Also validates From, so a bad sender address fails here and not in the middle of an SMTP
    // dialogue.
    const QByteArray message = BuildMessage();
    const QString from = From.trimmed();

    const QString hostUrl = host.contains(u':') ? u'[' + host + u']' : host;
    const QByteArray url = QStringLiteral("%1://%2:%3").arg(SetSSL ? u"smtps" : u"smtp", hostUrl).arg(port).toLatin1();
    const QByteArray mailFrom = ('<' + from + '>').toLatin1();
    const QByteArray user = Username.toUtf8();
    const QByteArray pass = Password.toUtf8();
    const QByteArray caFile = CaFile.toLocal8Bit();
    const std::string destino = QStringLiteral("%1:%2").arg(host).arg(port).toStdString();

    // Runs one complete delivery and returns curl's code with its error text. The handle, error
    // buffer and read position are new each time, so a retry sends the message from its first
    // byte.
    auto tentativa = [&]() -> std::pair<CURLcode, std::string> {
        CurlHandle h;
        if (!h.c) return {CURLE_FAILED_INIT, {}};
        CURL* c = h.c;
        char errbuf[CURL_ERROR_SIZE] = {0};
        Upload up{&message, 0};
        Progress prog{&OnMailProcess};
        // curl_slist_append copies the string, so the temporary may go at the end of the
        // statement.
        for (const QString& r : recipients_) h.rcpt = curl_slist_append(h.rcpt, ('<' + r + '>').toLatin1().constData());
        curl_easy_setopt(c, CURLOPT_URL, url.constData());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
        // Keeps libcurl from using signals for its time-outs, which is needed where several
        // threads run.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
        curl_easy_setopt(c, CURLOPT_MAIL_FROM, mailFrom.constData());
        curl_easy_setopt(c, CURLOPT_MAIL_RCPT, h.rcpt);
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, &readMessage);
        curl_easy_setopt(c, CURLOPT_READDATA, &up);
        // The size known in advance lets libcurl announce it to a server that supports the SIZE
        // extension.
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
        // Progress reporting is off by default in libcurl; without this line onProgress would not
        // be called.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &onProgress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &prog);
        // At least 1, because libcurl reads 0 as no time limit.
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, std::max(1L, TimeoutMs));
        // Connecting gets the total time but no more than 30 seconds: 60000 gives 30000, 10000
        // stays 10000.
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, std::min(std::max(1L, TimeoutMs), 30000L));
        curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        // The value 2 requires the certificate to match the host name, beyond being signed by a
        // known root.
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, &onSslContextRevo);
        curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &caFile);
        // STARTTLS is required once asked for: no silent fall-back to clear text.
        if (SetTLS || SetSSL) curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        // With no user, no login is attempted, as for a relay that needs none.
        if (!user.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
            curl_easy_setopt(c, CURLOPT_PASSWORD, pass.constData());
        }
        const CURLcode rc = curl_easy_perform(c);
        return {rc, std::string(errbuf)};
    };

    // Turns a curl code into operator text. The detail may quote the server's reply, so the
    // masking runs last, over the whole message.
    auto mensagem = [&](CURLcode rc, const std::string& detalhe) -> std::string {
        std::string m;
        switch (rc) {
        case CURLE_LOGIN_DENIED:
            m = "O servidor de e-mail recusou o usuário ou a senha.";
            break;
        case CURLE_USE_SSL_FAILED:
            m = "O servidor de e-mail " + destino + " não oferece conexão segura (STARTTLS).";
            break;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
            m = "O certificado do servidor de e-mail " + destino + " não é confiável.";
            break;
        case CURLE_SSL_CONNECT_ERROR:
            m = "Falha na conexão segura com o servidor de e-mail " + destino + ".";
            break;
        case CURLE_COULDNT_RESOLVE_HOST:
            m = "Servidor de e-mail não encontrado: " + destino + ".";
            break;
        case CURLE_COULDNT_CONNECT:
            m = "Não foi possível conectar ao servidor de e-mail " + destino + ".";
            break;
        case CURLE_OPERATION_TIMEDOUT:
            m = "Tempo esgotado na comunicação com o servidor de e-mail " + destino + ".";
            break;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_WEIRD_SERVER_REPLY:
            m = "A conexão com o servidor de e-mail " + destino + " foi interrompida.";
            break;
        default:
            m = "Falha ao enviar o e-mail pelo servidor " + destino + ".";
        }
        if (!detalhe.empty()) m += " (" + detalhe + ")";
        return semSenha(m, Password, Username);
    };

    // Failures that another attempt cannot mend: the message is refused or
    // the account or the server's identity is wrong (retrying a refused
    // password may also lock the account).
    auto definitivo = [](CURLcode rc) {
        return rc == CURLE_LOGIN_DENIED || rc == CURLE_USE_SSL_FAILED || rc == CURLE_PEER_FAILED_VERIFICATION ||
               rc == CURLE_SSL_CACERT_BADFILE || rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_URL_MALFORMAT ||
               rc == CURLE_UNSUPPORTED_PROTOCOL;
    };

    // Zero or a negative setting still gives one attempt, so erro is filled before the throw
    // below.
    const int tentativas = std::max(1, Attempts);
    std::string erro;
    for (int i = 0; i < tentativas; ++i) {
        // Lets the screen refresh before each retry, not before the first attempt.
        if (i > 0 && OnMailProcess) OnMailProcess();
        const auto [rc, detalhe] = tentativa();
        if (rc == CURLE_OK) return;
        // Overwritten at each failure, so the caller is told about the last one.
        erro = mensagem(rc, detalhe);
        if (definitivo(rc)) break;
    }
    throw MailError(erro);
}

}  // namespace pdv::net
