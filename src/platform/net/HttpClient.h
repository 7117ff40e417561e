#pragma once
// The program's one HTTP client: every web service (tax authority SOAP, PIX
// banks, TEF services, look-ups) goes through it.
//
// - https only, TLS 1.2 or newer; the server certificate and host name are
//   always verified, against the system roots plus an optional CA file or
//   folder.
// - Answers are capped in size (maxBodyBytes, maxHeaderBytes); only gzip and
//   deflate are asked for and decoded.
// - Client certificate as PEM files, DER bytes or PKCS#12 (file or bytes).
// - One libcurl handle per client, reused between calls so an open
//   connection is kept alive (the fiscal web services answer much faster on
//   a warm TLS session).
// - Redirects: never followed to another scheme, host or port; followed on
//   the same server only when `followRedirects` is on.
// - Failures raise HttpError with a Portuguese message that never carries a
//   password, a token or the query string of the URL.
// - HTTP error statuses (4xx, 5xx) are answers, not failures: the caller reads
//   `status` or calls `requireSuccess()`.

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

struct sockaddr;

namespace pdv {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct ClientCertificate {
    enum class Kind { None, PemFiles, DerBytes, Pkcs12File, Pkcs12Bytes };
    Kind kind = Kind::None;
    std::string certificate;  // PEM file path, DER bytes, PKCS#12 path or bytes
    std::string key;          // PEM key file path or DER key bytes (unused for PKCS#12)
    std::string password;     // key or PKCS#12 password (may be empty)

    static ClientCertificate pemFiles(std::string certFile, std::string keyFile,
                                      std::string password = {});
    static ClientCertificate derBytes(std::string certDer, std::string keyDer,
                                      std::string password = {});
    static ClientCertificate pkcs12File(std::string path, std::string password);
    static ClientCertificate pkcs12Bytes(std::string bytes, std::string password);
};

struct HttpSettings {
    std::string caFile;    // extra trusted roots (PEM), added to the system ones
    std::string caFolder;  // extra trusted roots (OpenSSL hashed folder)
    ClientCertificate clientCertificate;
    std::string proxy;     // "http://host:port"; empty: no proxy (environment ignored)
    std::string proxyUser;
    std::string proxyPassword;
    long connectTimeoutMs = 30000;  // TCP connect and TLS handshake
    long timeoutMs = 120000;        // whole exchange; 0: no limit
    bool followRedirects = false;   // same scheme, host and port only
    int maxRedirects = 5;
    bool cookies = false;           // keep cookies between calls of this client
    // Off: no Accept-Encoding is asked for and a compressed answer comes back
    // as the bytes that arrived (the caller announces and decodes itself).
    bool decodeContent = true;
    std::string userAgent;
    // Answers are held in memory: a body (after gzip/deflate decoding) or
    // headers past these limits end the transfer with an HttpError.
    std::size_t maxBodyBytes = 8u << 20;
    std::size_t maxHeaderBytes = 256u << 10;
    // Only https is spoken; the tests' loopback stand-ins (a plain proxy
    // target) turn plain http on.
    bool plainHttpForTests = false;
    // Plain http as well, for public downloads that carry no credential and
    // are only shown (product pictures from web addresses); never for a
    // service that is sent a password, a token or a customer's data.
    bool allowPlainHttp = false;
    // For addresses taken from pages and answers of the outside (picture
    // links): every address the client is about to connect to, after
    // resolving, must be a public one; this machine's loopback, link-local
    // addresses (a cloud's metadata service) and private networks (the
    // shop's LAN, its printers and routers) are refused. Not checked when a
    // proxy is set: the proxy, the shop's own, connects for us.
    bool publicAddressesOnly = false;
};

// True for an address on the public internet (not loopback, link-local,
// private, shared, unspecified, multicast or reserved; IPv4-mapped IPv6
// addresses are judged as IPv4).
bool isPublicAddress(const ::sockaddr* address);

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HttpHeaders headers;
    std::string body;
};

struct HttpResponse {
    long status = 0;
    HttpHeaders headers;  // of the final answer
    std::string body;

    bool ok() const { return status >= 200 && status < 300; }
    // First header with that name (case-insensitive); empty when absent.
    std::string header(std::string_view name) const;
    // Body parsed as JSON; raises HttpError on malformed JSON.
    nlohmann::json json() const;
    // Raises HttpError "O servidor respondeu com o status HTTP <n>." (the
    // answer's body kept in the error) unless the status is 2xx.
    const HttpResponse& requireSuccess() const;
};

class HttpError : public std::runtime_error {
public:
    HttpError(const std::string& message, int curlCode = 0, long status = 0,
              std::string body = {})
        : std::runtime_error(message), curlCode_(curlCode), status_(status),
          body_(std::move(body)) {}
    int curlCode() const { return curlCode_; }  // 0 when not a transport failure
    long status() const { return status_; }     // HTTP status when the server answered
    const std::string& body() const { return body_; }

private:
    int curlCode_;
    long status_;
    std::string body_;
};

class HttpClient {
public:
    explicit HttpClient(HttpSettings settings = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Changes apply from the next request on.
    HttpSettings& settings() { return settings_; }
    const HttpSettings& settings() const { return settings_; }

    HttpResponse perform(const HttpRequest& request);
    HttpResponse get(const std::string& url, const HttpHeaders& headers = {});
    HttpResponse post(const std::string& url, std::string body, const std::string& contentType,
                      const HttpHeaders& headers = {});
    HttpResponse put(const std::string& url, std::string body, const std::string& contentType,
                     const HttpHeaders& headers = {});
    // Body serialised as UTF-8 JSON with Content-Type "application/json".
    HttpResponse sendJson(const std::string& method, const std::string& url,
                          const nlohmann::json& body, const HttpHeaders& headers = {});

private:
    HttpResponse performOnce(const HttpRequest& request, std::string* location);

    HttpSettings settings_;
    void* curl_ = nullptr;  // CURL*, kept for connection reuse
};

// RFC 3986: every byte but A-Z a-z 0-9 - . _ ~ as %XX. For a path segment or
// a query value.
std::string urlEncode(std::string_view value);
// application/x-www-form-urlencoded body: name=value pairs joined with "&",
// each side encoded, blanks as "+".
std::string formUrlEncode(const HttpHeaders& fields);

// libcurl and the OpenSSL providers of the certificates, set up once per
// process before the first transfer.
void iniciarCurl();

}  // namespace pdv
