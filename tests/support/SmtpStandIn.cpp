/*
 * Serves SMTP to test clients from one background thread and, apart from that, takes received mail
 * to pieces for checking. The constructor loads the certificate, binds a loopback port and starts
 * the thread; the thread accepts a connection, walks it through the command loop to its end and
 * only then accepts the next. Transcript and finished messages are shared with the test under one
 * mutex, while the counters and the stop flag are atomics. The parsing half works on plain strings
 * and needs no server; it shares the base64 and upper-case helpers with the session code.
 */
#include "support/SmtpStandIn.h"
#include "platform/kit/KitStr.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace pdv::test {

namespace {

std::string upper(std::string s)
{
    // The lambda takes unsigned char because toupper is undefined for the negative values a plain
    // char can hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

std::string base64Decode(const std::string& in)
{
    // Four input characters give at most three bytes, so a buffer as long as the input is enough.
    std::string out(in.size(), '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(in.data()), int(in.size()));
    // Undecodable input gives an empty string, the same result as empty input; callers cannot tell
    // the two apart.
    if (n < 0) return {};
    // "YQ==" comes back as 3 bytes, 'a' and two zeros; the loop below drops one byte for each '='
    // and leaves "a".
    out.resize(size_t(n));
    // EVP_DecodeBlock counts the padding as zero bytes.
    for (size_t i = in.size(); i > 0 && in[i - 1] == '='; --i)
        if (!out.empty()) out.pop_back();
    return out;
}

std::string addressOf(const std::string& arg)
{
    const size_t a = arg.find('<'), b = arg.find('>', a == std::string::npos ? 0 : a);
    if (a == std::string::npos || b == std::string::npos) return {};
    return arg.substr(a + 1, b - a - 1);
}

// One client connection, clear or TLS.
class Conn {
public:
    // Takes over fd, which the destructor closes; ctx stays with the server and has to outlive the
    // connection.
    Conn(int fd, SSL_CTX* ctx) : fd_(fd), ctx_(ctx) {}
    ~Conn()
    {
        // The TLS goodbye needs the socket still open, so it comes before close. SSL_set_fd does
        // not hand the descriptor over, so SSL_free leaves it for us to close.
        if (ssl_) {
            SSL_shutdown(ssl_);
            SSL_free(ssl_);
        }
        ::close(fd_);
    }
    bool startTls()
    {
        ssl_ = SSL_new(ctx_);
        SSL_set_fd(ssl_, fd_);
        // On failure ssl_ goes back to null, so tls() stays false and the destructor does not
        // touch a freed object.
        if (SSL_accept(ssl_) != 1) {
            SSL_free(ssl_);
            ssl_ = nullptr;
            return false;
        }
        return true;
    }
    bool tls() const { return ssl_ != nullptr; }
    void send(const std::string& line)
    {
        // Write results are not looked at: a peer that has gone shows up at the next readLine.
        const std::string s = line + "\r\n";
        if (ssl_) SSL_write(ssl_, s.data(), int(s.size()));
        else (void)::send(fd_, s.data(), s.size(), MSG_NOSIGNAL);
    }
    // A line without its CRLF; false when the peer went away or took more
    // than 10 s.
    bool readLine(std::string& line)
    {
        line.clear();
        for (;;) {
            // One read may bring several commands. With "NOOP\r\nQUIT\r\n" buffered, this call
            // returns "NOOP" and leaves "QUIT\r\n", which the next call returns without touching
            // the socket.
            if (const size_t p = buf_.find("\r\n"); p != std::string::npos) {
                line = buf_.substr(0, p);
                buf_.erase(0, p + 2);
                return true;
            }
            // Bytes already decrypted inside the SSL object no longer make the socket readable, so
            // polling then could wait 10 s for data that is already here.
            if (!ssl_ || SSL_pending(ssl_) == 0) {
                pollfd pfd{fd_, POLLIN, 0};
                if (::poll(&pfd, 1, 10000) <= 0) return false;
            }
            char b[4096];
            const int n = ssl_ ? SSL_read(ssl_, b, sizeof b) : int(::recv(fd_, b, sizeof b, 0));
            // Zero is an orderly close, a negative value an error; either way an unfinished line
            // in buf_ is not delivered.
            if (n <= 0) return false;
            buf_.append(b, size_t(n));
        }
    }
    // Bytes already read ahead must not survive a STARTTLS (they would be
    // clear-text commands injected before the handshake).
    void dropBuffered() { buf_.clear(); }

private:
    int fd_;
    SSL_CTX* ctx_;
    // Null means clear text: send, readLine and tls() all choose by this pointer.
    SSL* ssl_ = nullptr;
    std::string buf_;
};

}  // namespace

SmtpStandIn::SmtpStandIn(Options o) : o_(std::move(o))
{
    if (o_.mode != Mode::Plain) {
        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        if (!ctx || SSL_CTX_use_certificate_chain_file(ctx, o_.certFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(ctx, o_.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
            // The destructor does not run for an object whose constructor throws, so the context
            // is freed by hand here.
            if (ctx) SSL_CTX_free(ctx);
            throw std::runtime_error("SmtpStandIn: certificate or key not loaded");
        }
        ctx_ = ctx;
    }
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one; getsockname below reads back which, for port().
    a.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listenFd_, 8) != 0)
        throw std::runtime_error("SmtpStandIn: bind");
    socklen_t len = sizeof a;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started last, because run() uses the listening socket and session() the TLS context as soon
    // as the thread is alive.
    thread_ = std::thread([this] { run(); });
}

SmtpStandIn::~SmtpStandIn()
{
    // An idle thread sees the flag within about 50 ms. One inside a session first has to come back
    // from readLine, which can wait 10 s for a silent client. The socket and the context are
    // released only after the join because the thread uses them until then.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listenFd_);
    if (ctx_) SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

std::vector<SmtpStandIn::Message> SmtpStandIn::messages() const
{
    // Returns a copy made under the lock, so the caller's list does not change while the thread
    // goes on receiving.
    std::lock_guard lock(mu_);
    return messages_;
}

std::string SmtpStandIn::transcript() const
{
    std::lock_guard lock(mu_);
    return transcript_;
}

void SmtpStandIn::run()
{
    while (!stop_) {
        pollfd pfd{listenFd_, POLLIN, 0};
        // The short timeout is what lets the loop look at stop_ when nobody connects.
        if (::poll(&pfd, 1, 50) <= 0) continue;
        const int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0) continue;
        // Counted before the drop test, so dropped connections are in connections() too. With
        // dropFirst = 2, connections 1 and 2 are closed without a greeting and the third is
        // served.
        const int n = ++connections_;
        if (n <= o_.dropFirst) {
            ::close(fd);
            continue;
        }
        // Runs on this same thread: a second client waits in the listen queue until this session
        // ends.
        session(fd);
    }
}

void SmtpStandIn::session(int fd)
{
    // Owns fd from here on, so each return below also closes the connection.
    Conn c(fd, static_cast<SSL_CTX*>(ctx_));
    // With TLS from the first byte the handshake precedes the greeting; a client that fails it
    // gets no SMTP reply at all.
    if (o_.mode == Mode::ImplicitTls && !c.startTls()) return;
    c.send("220 pdv-teste ESMTP pronto");

    std::string authUser;
    Message cur;
    bool inMail = false;
    auto log = [this](const std::string& l) {
        std::lock_guard lock(mu_);
        transcript_ += l + "\n";
    };
    auto checkAuth = [&](const std::string& user, const std::string& pass) {
        // Refused logins count as well. With refuseAuth the right password is also turned down,
        // and a refusal leaves an earlier authUser as it was.
        ++authAttempts_;
        if (!o_.refuseAuth && user == o_.user && pass == o_.password) {
            authUser = user;
            c.send("235 2.7.0 Authentication successful");
        } else {
            c.send("535 5.7.8 Authentication credentials invalid");
        }
    };
    // True only in StartTls mode before the handshake. Plain mode has no TLS to demand and
    // ImplicitTls has it already.
    const auto tlsRequired = [&] { return o_.mode == Mode::StartTls && !c.tls(); };

    std::string line;
    while (!stop_ && c.readLine(line)) {
        log(line);
        // Without a space, find gives npos and substr takes the whole line, so "quit" becomes
        // "QUIT". Only the verb is folded; the argument keeps its case.
        const std::string verb = upper(line.substr(0, line.find(' ')));
        const std::string arg = line.find(' ') == std::string::npos ? std::string() : line.substr(line.find(' ') + 1);
        if (verb == "EHLO" || verb == "HELO") {
            c.send("250-pdv-teste");
            if (o_.mode == Mode::StartTls && !c.tls()) c.send("250-STARTTLS");
            // AUTH is left out until STARTTLS is done, in step with the AUTH branch, which answers
            // 503 under the same condition.
            if (!o_.user.empty() && !tlsRequired()) c.send("250-AUTH " + o_.mechanisms);
            // The space after 250, instead of a hyphen, marks the last line of the reply, so this
            // one has to stay last.
            c.send("250 SIZE 10485760");
        } else if (verb == "STARTTLS") {
            if (o_.mode != Mode::StartTls || c.tls()) {
                c.send("502 5.5.1 STARTTLS not offered");
                continue;
            }
            // This reply must go out in clear, before startTls sets ssl_; from then on send writes
            // through TLS.
            c.send("220 2.0.0 Ready to start TLS");
            c.dropBuffered();
            if (!c.startTls()) return;
            authUser.clear();  // a fresh session after the handshake
            inMail = false;
        } else if (verb == "AUTH") {
            if (o_.user.empty() || tlsRequired()) {
                c.send("503 5.5.1 AUTH not available");
                continue;
            }
            const std::string mech = upper(arg.substr(0, arg.find(' ')));
            const std::string initial = arg.find(' ') == std::string::npos ? std::string() : arg.substr(arg.find(' ') + 1);
            if (mech == "PLAIN" && o_.mechanisms.find("PLAIN") != std::string::npos) {
                std::string payload = initial;
                // A lone "=" is how SMTP writes an empty initial response; both cases ask for the
                // payload on a line of its own.
                if (payload.empty() || payload == "=") {
                    c.send("334 ");
                    if (!c.readLine(payload)) return;
                    log(payload);
                }
                const std::string d = base64Decode(payload);
                // The payload is identity, NUL, user, NUL, password. "AGEAYg==" decodes to NUL,
                // 'a', NUL, 'b': a = 0 and b = 2 give user "a" and password "b".
                const size_t a = d.find('\0'), b = a == std::string::npos ? a : d.find('\0', a + 1);
                // Also taken for undecodable base64, which arrives as an empty string. It counts
                // as an attempt here because checkAuth is not reached.
                if (b == std::string::npos) {
                    ++authAttempts_;
                    c.send("501 5.5.2 Malformed");
                    continue;
                }
                checkAuth(d.substr(a + 1, b - a - 1), d.substr(b + 1));
            } else if (mech == "LOGIN" && o_.mechanisms.find("LOGIN") != std::string::npos) {
                // The user name may come with the AUTH line itself; only when it does not is it
                // asked for. The password always gets its own prompt.
                std::string u = initial, p;
                if (u.empty()) {
                    c.send("334 VXNlcm5hbWU6");
                    if (!c.readLine(u)) return;
                    log(u);
                }
                c.send("334 UGFzc3dvcmQ6");
                if (!c.readLine(p)) return;
                log(p);
                checkAuth(base64Decode(u), base64Decode(p));
            } else {
                c.send("504 5.5.4 Unrecognized authentication type");
            }
        } else if (verb == "MAIL") {
            // TLS is demanded before login, since AUTH is not available until the handshake. An
            // account with an empty user switches the login demand off.
            if (tlsRequired()) c.send("530 5.7.0 Must issue a STARTTLS command first");
            else if (!o_.user.empty() && authUser.empty()) c.send("530 5.7.0 Authentication required");
            else {
                // A new MAIL starts a clean envelope, so recipients of an unfinished message do
                // not leak into this one.
                cur = Message{};
                cur.mailFrom = addressOf(arg);
                cur.authUser = authUser;
                inMail = true;
                c.send("250 2.1.0 Ok");
            }
        } else if (verb == "RCPT") {
            if (!inMail) c.send("503 5.5.1 Need MAIL");
            else {
                cur.rcptTo.push_back(addressOf(arg));
                c.send("250 2.1.5 Ok");
            }
        } else if (verb == "DATA") {
            // inMail is tested along with the recipients because RSET clears only the flag and
            // leaves the old list in cur.
            if (!inMail || cur.rcptTo.empty()) {
                c.send("503 5.5.1 Need RCPT");
                continue;
            }
            c.send("354 End data with <CR><LF>.<CR><LF>");
            std::string data, l;
            for (;;) {
                if (!c.readLine(l)) return;  // connection lost mid-message: nothing kept
                // Tested before the dot is stripped: a line ".." is content and becomes ".", while
                // a bare "." ends the message.
                if (l == ".") break;
                if (!l.empty() && l[0] == '.') l.erase(0, 1);
                // readLine took the CRLF off, so it is put back. Message lines go only into data,
                // not into the transcript.
                data += l + "\r\n";
            }
            cur.data = std::move(data);
            cur.tls = c.tls();
            {
                // Stored before the 250 goes out, so a client that has seen the reply will find
                // its message in messages().
                std::lock_guard lock(mu_);
                messages_.push_back(cur);
            }
            inMail = false;
            c.send("250 2.0.0 Ok: queued");
        } else if (verb == "RSET") {
            // Ends the transaction only; the login and the TLS state last for the rest of the
            // connection.
            inMail = false;
            c.send("250 2.0.0 Ok");
        } else if (verb == "NOOP") {
            c.send("250 2.0.0 Ok");
        } else if (verb == "QUIT") {
            c.send("221 2.0.0 Bye");
            return;
        } else {
            c.send("502 5.5.2 Command not recognized");
        }
    }
}

}  // namespace pdv::test

namespace pdv::test {

namespace {

bool iequal(const std::string& a, const std::string& b) { return upper(a) == upper(b); }

// Headers and body of an entity (CRLF line ends).
void split(const std::string& entity, std::vector<std::pair<std::string, std::string>>& headers, std::string& body)
{
    // Without a blank line everything counts as headers and the body is empty.
    const size_t end = entity.find("\r\n\r\n");
    const std::string head = entity.substr(0, end);
    body = end == std::string::npos ? std::string() : entity.substr(end + 4);
    size_t pos = 0;
    while (pos < head.size()) {
        size_t e = head.find("\r\n", pos);
        if (e == std::string::npos) e = head.size();
        const std::string l = head.substr(pos, e - pos);
        pos = e + 2;
        // A line starting with a space or tab continues the previous header and keeps that
        // character: "Subject: a\r\n b" gives "a b". Other lines without a colon are dropped.
        if (!l.empty() && (l[0] == ' ' || l[0] == '\t') && !headers.empty()) headers.back().second += l;
        else if (const size_t c = l.find(':'); c != std::string::npos)
            headers.emplace_back(l.substr(0, c), pdv::TrimWhitespace(l.substr(c + 1)));
    }
}

std::string find(const std::vector<std::pair<std::string, std::string>>& h, const std::string& name)
{
    // The first match wins; a missing header and an empty one both give an empty string.
    for (const auto& [k, v] : h)
        if (iequal(k, name)) return v;
    return {};
}

std::string param(const std::string& value, const std::string& name)
{
    // Upper-casing keeps the length, so a position found in u is valid in value, from which the
    // result is taken with its case intact.
    const std::string u = upper(value);
    const size_t p = u.find(upper(name) + "=");
    if (p == std::string::npos) return {};
    std::string v = value.substr(p + name.size() + 1);
    // A quoted value runs to the closing quote and may hold a ';'. For "Ab" in quotes the closing
    // one is at 3, so 2 characters are taken.
    if (!v.empty() && v[0] == '"') return v.substr(1, v.find('"', 1) - 1);
    return v.substr(0, v.find(';'));
}

std::string decodeBody(const std::vector<std::pair<std::string, std::string>>& h, const std::string& body)
{
    // A body with another encoding, or with none named, is returned as it stands.
    if (!iequal(find(h, "Content-Transfer-Encoding"), "base64")) return body;
    // The decoder does not accept line breaks in the middle of its input, so the wrapped lines are
    // joined first.
    std::string compact;
    for (char ch : body)
        if (ch != '\r' && ch != '\n') compact += ch;
    return base64Decode(compact);
}

}  // namespace

// Copies plain text and replaces each "=?charset?encoding?text?=" by its bytes, without converting
// the charset. "=?UTF-8?B?YQ==?= =?UTF-8?B?Yg==?=" gives "ab", the space between the words being
// dropped.
std::string decodeEncodedWords(const std::string& value)
{
    std::string out;
    size_t pos = 0;
    bool lastWasWord = false;
    while (pos < value.size()) {
        const size_t s = value.find("=?", pos);
        if (s == std::string::npos) {
            out += value.substr(pos);
            break;
        }
        // A missing mark carries npos down to e, so an unfinished word ends the loop and is copied
        // as plain text.
        const size_t q1 = value.find('?', s + 2), q2 = q1 == std::string::npos ? q1 : value.find('?', q1 + 1);
        const size_t e = q2 == std::string::npos ? q2 : value.find("?=", q2 + 1);
        if (e == std::string::npos) {
            out += value.substr(pos);
            break;
        }
        const std::string between = value.substr(pos, s - pos);
        // White space between two adjacent encoded words is not part of the text.
        if (!(lastWasWord && pdv::TrimWhitespace(between).empty())) out += between;
        const std::string enc = upper(value.substr(q1 + 1, q2 - q1 - 1));
        const std::string txt = value.substr(q2 + 1, e - q2 - 1);
        out += enc == "B" ? base64Decode(txt) : txt;
        // Stays true from here on, because each later pass starts right behind a word. Only white
        // space before the first word is kept.
        lastWasWord = true;
        pos = e + 2;
    }
    return out;
}

ParsedMail ParsedMail::parse(const std::string& data)
{
    ParsedMail m;
    size_t lineStart = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        // These checks run over the raw data, before split() takes the line ends away.
        if (data[i] == '\n' && (i == 0 || data[i - 1] != '\r')) m.crlfOnly = false;
        if (data[i] == '\r' && (i + 1 >= data.size() || data[i + 1] != '\n')) m.crlfOnly = false;
        if (data[i] == '\n') {
            // The length includes the CR but not the LF: "ab\r\n" counts 3. Text after the last LF
            // is not measured.
            m.longestLine = std::max(m.longestLine, i - lineStart);
            lineStart = i + 1;
        }
    }
    std::string body;
    split(data, m.headers, body);
    const std::string type = m.header("Content-Type");
    if (upper(type).rfind("MULTIPART/", 0) != 0) {
        m.textType = type;
        m.text = decodeBody(m.headers, body);
        return m;
    }
    const std::string delim = "--" + param(type, "boundary");
    size_t pos = body.find(delim);
    while (pos != std::string::npos) {
        pos += delim.size();
        // The delimiter followed by "--" closes the list of parts; whatever comes after it is
        // ignored.
        if (body.compare(pos, 2, "--") == 0) break;
        pos += 2;  // CRLF after the delimiter
        // The CRLF before a delimiter belongs to the delimiter, so it is searched for together
        // with it and stays out of the part.
        const size_t next = body.find("\r\n" + delim, pos);
        const std::string entity = body.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
        std::vector<std::pair<std::string, std::string>> h;
        std::string b;
        split(entity, h, b);
        const std::string ct = find(h, "Content-Type");
        const std::string disp = find(h, "Content-Disposition");
        if (upper(disp).rfind("ATTACHMENT", 0) == 0) {
            Part p;
            p.contentType = ct;
            p.name = decodeEncodedWords(param(disp, "filename"));
            // Gives back the line end cut off with the delimiter. It shows only in unencoded
            // attachments, as decodeBody strips line breaks from base64.
            p.data = decodeBody(h, b + "\r\n");
            m.attachments.push_back(std::move(p));
        } else if (m.textType.empty()) {
            // The first part that is not an attachment supplies the text; once textType is set,
            // later ones are skipped.
            m.textType = ct;
            m.text = decodeBody(h, b);
        }
        // Steps over the CRLF only, leaving pos on the delimiter, which the top of the loop then
        // skips.
        pos = next == std::string::npos ? next : next + 2;
    }
    return m;
}

std::string ParsedMail::header(const std::string& name) const { return find(headers, name); }

std::string ParsedMail::decoded(const std::string& name) const { return decodeEncodedWords(header(name)); }

size_t ParsedMail::count(const std::string& name) const
{
    return size_t(std::count_if(headers.begin(), headers.end(), [&](const auto& h) { return iequal(h.first, name); }));
}

}  // namespace pdv::test
