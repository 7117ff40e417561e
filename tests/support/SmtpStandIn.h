#pragma once
// A loopback SMTP server for tests (127.0.0.1, a free port, its own thread).
// Speaks clear text, STARTTLS or TLS from the first byte with a certificate
// the test hands it (TestPki), checks AUTH PLAIN / LOGIN against one account
// and keeps the envelope and the DATA of every accepted message. It can be
// told to refuse every login or to drop the first connections.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pdv::test {

// A received message taken apart the way a mail reader does: unfolded
// headers with RFC 2047 words decoded, the text body and the attachments
// with their base64 undone. Enough for the messages the program writes
// (one text part, optionally inside multipart/mixed).
struct ParsedMail {
    struct Part {
        std::string contentType;  // as in the header, parameters included
        std::string name;         // decoded file name of an attachment
        std::string data;         // decoded contents
    };
    std::vector<std::pair<std::string, std::string>> headers;  // raw (unfolded) values
    std::string text;                                          // decoded text body
    std::string textType;                                      // Content-Type of the body
    std::vector<Part> attachments;
    bool crlfOnly = true;       // no bare LF or CR anywhere
    size_t longestLine = 0;

    static ParsedMail parse(const std::string& data);
    // Raw value of the first header with that name (case-insensitive).
    std::string header(const std::string& name) const;
    // The same, with encoded words decoded.
    std::string decoded(const std::string& name) const;
    size_t count(const std::string& name) const;
};

std::string decodeEncodedWords(const std::string& value);

class SmtpStandIn {
public:
    enum class Mode { Plain, StartTls, ImplicitTls };

    struct Options {
        Mode mode = Mode::Plain;
        std::string certFile, keyFile;         // PEM; needed by the TLS modes
        std::string user, password;             // empty user: no AUTH demanded
        std::string mechanisms = "PLAIN LOGIN";  // offered after EHLO
        bool refuseAuth = false;                // every AUTH answered 535
        int dropFirst = 0;                      // connections closed at once
    };

    struct Message {
        std::string mailFrom;                 // address inside MAIL FROM:<...>
        std::vector<std::string> rcptTo;       // addresses of RCPT TO:<...>
        std::string data;                     // DATA with dot-stuffing undone, CRLF kept
        std::string authUser;                 // who logged in (empty: nobody)
        bool tls = false;                     // the DATA came over TLS
    };

    explicit SmtpStandIn(Options o);
    ~SmtpStandIn();
    SmtpStandIn(const SmtpStandIn&) = delete;
    SmtpStandIn& operator=(const SmtpStandIn&) = delete;

    int port() const { return port_; }
    std::vector<Message> messages() const;
    int connections() const { return connections_; }
    int authAttempts() const { return authAttempts_; }
    // Every line the clients sent (AUTH payloads included), for checks that
    // something was never sent.
    std::string transcript() const;

private:
    void run();
    void session(int fd);

    Options o_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> authAttempts_{0};
    mutable std::mutex mu_;
    std::vector<Message> messages_;
    std::string transcript_;
    void* ctx_ = nullptr;  // SSL_CTX
    std::thread thread_;
};

}  // namespace pdv::test
