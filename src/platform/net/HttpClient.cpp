/*
 * Sends HTTP requests through one libcurl easy handle per client and raises transport failures as
 * HttpError with Portuguese text. The get, post, put and sendJson helpers build an HttpRequest for
 * `perform`, which follows redirects itself by calling `performOnce` once per hop. `performOnce`
 * resets the handle, sets its options again from `settings_` and runs the transfer, during which
 * curl calls back into the functions of the anonymous namespace. Those callbacks report through
 * small structs on the stack of `performOnce`, whose flags are read after the transfer because
 * they tell the cause better than curl's code. `iniciarCurl` has to run before a handle is
 * created, which the constructor sees to.
 */
#include "platform/net/HttpClient.h"
#include "platform/kit/KitJson.h"
#include "platform/kit/KitStr.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <mutex>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <curl/curl.h>
#include <nlohmann/json.hpp>
#include <openssl/provider.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace pdv {

// Stores the two paths without opening the files, so a wrong path or password shows up at the
// first request that needs the certificate. An empty `keyFile` means the key sits in the same PEM
// file as the certificate; `performOnce` then gives curl the certificate path for both.
ClientCertificate ClientCertificate::pemFiles(std::string certFile, std::string keyFile,
                                              std::string password) {
    return {Kind::PemFiles, std::move(certFile), std::move(keyFile), std::move(password)};
}
// Certificate and key are separate DER contents held in memory, not paths; `performOnce` hands
// them to curl as blobs, so nothing has to be written to disk.
ClientCertificate ClientCertificate::derBytes(std::string certDer, std::string keyDer,
                                              std::string password) {
    return {Kind::DerBytes, std::move(certDer), std::move(keyDer), std::move(password)};
}
// The key field stays empty because a PKCS#12 bundle carries the private key next to the
// certificate, both opened with the one password.
ClientCertificate ClientCertificate::pkcs12File(std::string path, std::string password) {
    return {Kind::Pkcs12File, std::move(path), {}, std::move(password)};
}
ClientCertificate ClientCertificate::pkcs12Bytes(std::string bytes, std::string password) {
    return {Kind::Pkcs12Bytes, std::move(bytes), {}, std::move(password)};
}

namespace {

// Compares ASCII names without regard to case. The size test has to come first: this form of
// std::equal reads as many characters from `b` as `a` has.
bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values, which a plain char above 0x7F can
               // be; hence the cast.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The three parts that make up an origin. They stay empty when the URL cannot be parsed.
struct UrlParts {
    std::string scheme, host, port;
};

// Lets curl's own parser split the URL, so the origin compared in `perform` is read by the same
// library that connects. A URL that does not parse, including one without a scheme, gives empty
// parts instead of an error.
UrlParts splitUrl(const std::string& url) {
    UrlParts p;
    CURLU* u = curl_url();
    if (!u) return p;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        auto part = [&](CURLUPart what, unsigned flags) {
            char* v = nullptr;
            std::string out;
            // curl allocates the text it returns, so it is copied and then released; curl_free
            // accepts the null left by a failed call.
            if (curl_url_get(u, what, &v, flags) == CURLUE_OK && v) out = v;
            curl_free(v);
            return out;
        };
        p.scheme = part(CURLUPART_SCHEME, 0);
        p.host = part(CURLUPART_HOST, 0);
        p.port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
        p.scheme = LowerCase(p.scheme);
        p.host = LowerCase(p.host);
    }
    curl_url_cleanup(u);
    return p;
}

// Only the host goes into messages, since the path and query may hold keys or customer data. The
// generic word stands in when the URL has no readable host.
std::string hostOf(const std::string& url) {
    auto h = splitUrl(url).host;
    return h.empty() ? std::string("servidor") : h;
}

bool contains(std::string_view text, std::string_view word) {
    return text.find(word) != std::string_view::npos;
}

// Portuguese message for a transport failure. The curl error buffer is
// looked at only to tell causes apart; it is never shown (it may quote the URL).
std::string failureMessage(CURLcode code, const std::string& detail, const std::string& host,
                           bool withClientCertificate, bool droppedNewTls = false) {
    // OpenSSL's error text has the word "alert" when the peer sent a TLS alert, which means the
    // server turned the connection down rather than the network failing.
    const bool tlsAlert = contains(detail, "alert");
    // During the handshake an alert may also concern versions or ciphers, so it is blamed on the
    // certificate only if the text mentions "certificate" or "handshake" too.
    const bool certAlert = tlsAlert && (contains(detail, "certificate") || contains(detail, "handshake"));
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
        return "Protocolo não suportado no endereço (use https).";
    case CURLE_URL_MALFORMAT:
        return "Endereço (URL) inválido.";
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "Não foi possível localizar o servidor proxy.";
    case CURLE_COULDNT_RESOLVE_HOST:
        return "Não foi possível localizar o servidor " + host + ".";
    case CURLE_COULDNT_CONNECT:
        return "Não foi possível conectar ao servidor " + host + ".";
    case CURLE_OPERATION_TIMEDOUT:
        return "Tempo de espera esgotado na comunicação com o servidor " + host + ".";
    case CURLE_GOT_NOTHING:
        return "O servidor " + host + " encerrou a conexão sem responder.";
    case CURLE_TOO_MANY_REDIRECTS:
        return "Redirecionamentos demais na resposta do servidor " + host + ".";
    case CURLE_SSL_CERTPROBLEM:
        return "Certificado do cliente inválido ou senha do certificado incorreta.";
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
        return "Falha ao carregar o certificado do cliente.";
    case CURLE_SSL_CIPHER:
        return "Não há cifra TLS em comum com o servidor " + host + ".";
    case CURLE_PEER_FAILED_VERIFICATION:
        return "O certificado do servidor " + host +
               " não é confiável (emissor desconhecido, vencido ou emitido para outro nome).";
    case CURLE_SSL_CACERT_BADFILE:
        return "Arquivo ou pasta de autoridades certificadoras inválido ou ilegível.";
    case CURLE_SSL_CONNECT_ERROR:
        if (certAlert)
            return withClientCertificate
                       ? "O servidor " + host + " recusou o certificado do cliente."
                       : "O servidor " + host + " exige um certificado do cliente.";
        return "Falha ao estabelecer a conexão segura (TLS 1.2 ou superior) com o servidor " +
               host + ".";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        // Once the handshake is over, any alert in the text is read as a refusal of the client
        // certificate; the wording depends on whether one was sent.
        if (tlsAlert)
            return withClientCertificate
                       ? "O servidor " + host + " recusou o certificado do cliente."
                       : "O servidor " + host + " exige um certificado do cliente.";
        // With TLS 1.3 a server refuses the client certificate after the
        // handshake; the first write may then fail before its alert is read.
        if (droppedNewTls)
            return "O servidor " + host + " encerrou a conexão segura sem responder" +
                   (withClientCertificate ? "; ele pode ter recusado o certificado do cliente."
                                          : "; ele pode exigir um certificado do cliente.");
        return code == CURLE_SEND_ERROR ? "Falha ao enviar dados ao servidor " + host + "."
                                        : "Falha ao receber dados do servidor " + host + ".";
    case CURLE_BAD_CONTENT_ENCODING:
        return "Resposta do servidor " + host + " com compressão inválida.";
    case CURLE_OUT_OF_MEMORY:
        return "Memória insuficiente na comunicação HTTP.";
    default:
        return "Falha na comunicação com o servidor " + host + " (código " +
               std::to_string(static_cast<int>(code)) + ").";
    }
}

// Destination and limit for `onBody`. `exceeded` tells a transfer stopped here for size from other
// write errors.
struct BodySink {
    std::string* body;
    std::size_t limit;
    bool exceeded = false;
};

// Same role for `onHeader`. `seen` counts raw bytes and is not set back when a new answer begins,
// so the limit covers the interim answers of a transfer as well.
struct HeaderSink {
    HttpHeaders* headers;
    std::size_t limit;
    std::size_t seen = 0;
    bool exceeded = false;
};

// Takes body bytes after curl has undone any compression, so the limit holds for the expanded size
// and also for answers that announce no length.
size_t onBody(char* data, size_t size, size_t n, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    // Compares the chunk with the room left instead of adding sizes, and std::min keeps the
    // unsigned subtraction from wrapping. With a limit of 10 and 8 bytes stored, a chunk of 2 fits
    // exactly, while a chunk of 3 ends the transfer and leaves the 8 bytes as they were.
    if (size * n > sink->limit - std::min(sink->limit, sink->body->size())) {
        sink->exceeded = true;
        return 0;  // curl ends the transfer with CURLE_WRITE_ERROR
    }
    sink->body->append(data, size * n);
    return size * n;
}

// curl calls this once per complete header line, status lines and the closing blank line included.
// Returning 0 differs from the line's length and makes curl abort the transfer.
size_t onHeader(char* data, size_t size, size_t n, void* user) {
    auto* sink = static_cast<HeaderSink*>(user);
    sink->seen += size * n;
    if (sink->seen > sink->limit) {
        sink->exceeded = true;
        return 0;
    }
    auto* headers = sink->headers;
    std::string_view line(data, size * n);
    if (line.starts_with("HTTP/")) {
        headers->clear();  // a new answer (after "100 Continue" or a proxy CONNECT)
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        // Splits at the first colon, so a value such as a URL keeps its own colons. Repeated names
        // stay as separate entries in the order received; lines without a colon are dropped.
        headers->emplace_back(TrimWhitespace(line.substr(0, colon)), TrimWhitespace(line.substr(colon + 1)));
    }
    return size * n;
}

// curl calls this while it sets up the TLS context of a connection. An error returned here ends
// the transfer with that code, which `failureMessage` turns into the text about certificate
// authorities.
CURLcode onSslContext(CURL*, void* sslctx, void* user) {
    // Adds the configured roots to the system ones curl has already loaded.
    const auto* s = static_cast<const HttpSettings*>(user);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslctx));
    if (!s->caFile.empty() && X509_STORE_load_file(store, s->caFile.c_str()) != 1)
        return CURLE_SSL_CACERT_BADFILE;
    if (!s->caFolder.empty() && X509_STORE_load_path(store, s->caFolder.c_str()) != 1)
        return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

// NUL counts as well, because the header text reaches curl as a C string and would be cut there.
bool hasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos || s.find('\0') != std::string_view::npos;
}

// Remembers that `onOpenSocket` refused an address, since curl itself reports just a failed
// connection.
struct SocketGuard {
    bool refused = false;
};

// Runs after name resolution, with the very address curl is about to connect to, so a
// public-looking name that resolves to a private address is refused too. curl may go on to the
// host's next address after a refusal.
curl_socket_t onOpenSocket(void* data, curlsocktype purpose, curl_sockaddr* a) {
    auto* guard = static_cast<SocketGuard*>(data);
    if (purpose != CURLSOCKTYPE_IPCXN || !isPublicAddress(&a->addr)) {
        guard->refused = true;
        return CURL_SOCKET_BAD;
    }
    // SOCK_CLOEXEC keeps the connection from being inherited by programs this process starts.
    return ::socket(a->family, a->socktype | SOCK_CLOEXEC, a->protocol);
}

// Expects the address in host byte order.
bool publicIpv4(std::uint32_t ip) {
    const auto in = [ip](std::uint32_t net, int bits) { return bits == 0 || (ip >> (32 - bits)) == (net >> (32 - bits)); };
    return !(in(0x00000000, 8)        // "this network", 0.0.0.0
             || in(0x0A000000, 8)     // 10/8 private
             || in(0x64400000, 10)    // 100.64/10 shared (carrier NAT)
             || in(0x7F000000, 8)     // loopback
             || in(0xA9FE0000, 16)    // 169.254/16 link-local
             || in(0xAC100000, 12)    // 172.16/12 private
             || in(0xC0000000, 24)    // 192.0.0/24 protocol assignments
             || in(0xC0A80000, 16)    // 192.168/16 private
             || in(0xC6120000, 15)    // 198.18/15 benchmarking
             || in(0xE0000000, 4)     // multicast
             || in(0xF0000000, 4));   // reserved and broadcast
}

}  // namespace

// Answers false for null and for families other than IPv4 and IPv6, so what cannot be judged is
// treated as not public.
bool isPublicAddress(const ::sockaddr* address) {
    if (address == nullptr) return false;
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        return publicIpv4(ntohl(v4->sin_addr.s_addr));
    }
    if (address->sa_family != AF_INET6) return false;
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    const unsigned char* b = v6->sin6_addr.s6_addr;
    // Prefix of IPv4-mapped addresses (::ffff:a.b.c.d). They are judged by the IPv4 rules on their
    // last four bytes; otherwise the final range test would refuse them all, public ones included.
    static const unsigned char mapeado[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (std::memcmp(b, mapeado, 12) == 0)
        return publicIpv4(std::uint32_t(b[12]) << 24 | std::uint32_t(b[13]) << 16 | std::uint32_t(b[14]) << 8 | b[15]);
    static const unsigned char zeros[15] = {};
    if (std::memcmp(b, zeros, 15) == 0) return false;  // :: and ::1
    if ((b[0] & 0xFE) == 0xFC) return false;              // fc00::/7 unique local
    if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return false;  // fe80::/10 link-local
    if (b[0] == 0xFF) return false;                       // multicast
    return (b[0] & 0xE0) == 0x20;                         // 2000::/3, the global unicast range
}

// Returns the first match, without regard to case. An absent header and one with an empty value
// both give an empty text; repeated headers such as Set-Cookie have to be read from `headers`.
std::string HttpResponse::header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (iequals(k, name)) return v;
    return {};
}

// Parses the body whatever the status is, so call `requireSuccess` first when an error answer must
// not pass for data. The exception carries status and body for the caller to inspect.
nlohmann::json HttpResponse::json() const {
    std::optional<nlohmann::json> j = LerJson(body);
    if (!j) throw HttpError("A resposta do servidor não é um JSON válido.", 0, status, body);
    return std::move(*j);
}

// Returns the response itself so calls can be chained, as in
// `client.get(url).requireSuccess().json()`. On a temporary like that one, the reference must not
// be kept past the statement.
const HttpResponse& HttpResponse::requireSuccess() const {
    if (!ok())
        throw HttpError("O servidor respondeu com o status HTTP " + std::to_string(status) + ".",
                        0, status, body);
    return *this;
}

HttpClient::HttpClient(HttpSettings settings) : settings_(std::move(settings)) {
    // Has to come before curl_easy_init, which would otherwise initialise curl by itself without
    // the OpenSSL providers loaded here.
    iniciarCurl();
    curl_ = curl_easy_init();
    if (!curl_) throw HttpError("Não foi possível iniciar o cliente HTTP.");
}

HttpClient::~HttpClient() {
    if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

// One request and one answer, redirects not followed; `location`, if given, receives the redirect
// target or an empty text. Any HTTP status is a normal return, and only failures of the exchange
// or an invalid request raise HttpError. The handle is shared by all calls on the client and no
// lock is taken here, so two threads must not use one client at once.
HttpResponse HttpClient::performOnce(const HttpRequest& request, std::string* location) {
    CURL* c = static_cast<CURL*>(curl_);
    // Reset keeps the live connections, the TLS session cache and the cookies.
    curl_easy_reset(c);

    // Names and values are copied into the request as they are, so a line break would start
    // another header, and a colon in the name would move the point where the value begins. A name
    // with a line break is shown as "?" in the message.
    for (const auto& [k, v] : request.headers)
        if (k.empty() || hasLineBreak(k) || hasLineBreak(v) || k.find(':') != std::string::npos)
            throw HttpError("Cabeçalho HTTP inválido: " + (hasLineBreak(k) ? std::string("?") : k) + ".");
    // The method goes literally into the request line. Upper-case letters are required, so "get"
    // is refused rather than converted.
    if (request.method.empty() ||
        !std::all_of(request.method.begin(), request.method.end(), [](char ch) { return ch >= 'A' && ch <= 'Z'; }))
        throw HttpError("Método HTTP inválido.");

    const HttpSettings& s = settings_;
    char errbuf[CURL_ERROR_SIZE] = {0};
    HttpResponse response;

    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, s.plainHttpForTests || s.allowPlainHttp ? "http,https" : "https");
    // Keeps curl from using signals for its timeouts, which would disturb a program with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // `perform` follows redirects itself, because it must check the target's origin before any
    // header or certificate goes there.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Many government and bank servers still misbehave on HTTP/2.
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // Sets the minimum version, so TLS 1.3 is still negotiated when the server has it.
    curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 makes curl match the certificate against the host name; VERIFYPEER alone checks
    // just the chain.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!s.caFile.empty() || !s.caFolder.empty()) {
        // The store is then changed per connection: it must not be a shared cached one.
        curl_easy_setopt(c, CURLOPT_CA_CACHE_TIMEOUT, 0L);
        curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, &onSslContext);
        curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, static_cast<const void*>(&settings_));
    }
    // Zero or negative settings become 0, which curl reads differently in these two options: its
    // default connection timeout here, and no limit at all for the whole transfer below.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, s.connectTimeoutMs > 0 ? s.connectTimeoutMs : 0L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, s.timeoutMs > 0 ? s.timeoutMs : 0L);
    // Only the configured proxy: an empty text also overrides http_proxy & co.
    curl_easy_setopt(c, CURLOPT_PROXY, s.proxy.c_str());
    if (!s.proxy.empty() && !s.proxyUser.empty()) {
        curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, s.proxyUser.c_str());
        curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, s.proxyPassword.c_str());
    }
    // With nullptr curl neither asks for compression nor undoes it, so the body arrives as the
    // server sent it.
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, s.decodeContent ? "gzip, deflate" : nullptr);
    // Refused at once when the announced length is already too big.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(s.maxBodyBytes));
    if (s.cookies) curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");
    if (!s.userAgent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, s.userAgent.c_str());

    const ClientCertificate& cc = s.clientCertificate;
    // CURL_BLOB_COPY makes curl take its own copy when the option is set. The const_cast is needed
    // only because curl_blob holds a non-const pointer.
    curl_blob certBlob{const_cast<char*>(cc.certificate.data()), cc.certificate.size(),
                       CURL_BLOB_COPY};
    curl_blob keyBlob{const_cast<char*>(cc.key.data()), cc.key.size(), CURL_BLOB_COPY};
    switch (cc.kind) {
    case ClientCertificate::Kind::None:
        break;
    case ClientCertificate::Kind::PemFiles:
        curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, "PEM");
        curl_easy_setopt(c, CURLOPT_SSLCERT, cc.certificate.c_str());
        curl_easy_setopt(c, CURLOPT_SSLKEYTYPE, "PEM");
        curl_easy_setopt(c, CURLOPT_SSLKEY, (cc.key.empty() ? cc.certificate : cc.key).c_str());
        break;
    case ClientCertificate::Kind::DerBytes:
        curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, "DER");
        curl_easy_setopt(c, CURLOPT_SSLCERT_BLOB, &certBlob);
        curl_easy_setopt(c, CURLOPT_SSLKEYTYPE, "DER");
        curl_easy_setopt(c, CURLOPT_SSLKEY_BLOB, &keyBlob);
        break;
    case ClientCertificate::Kind::Pkcs12File:
        curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, "P12");
        curl_easy_setopt(c, CURLOPT_SSLCERT, cc.certificate.c_str());
        break;
    case ClientCertificate::Kind::Pkcs12Bytes:
        curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, "P12");
        curl_easy_setopt(c, CURLOPT_SSLCERT_BLOB, &certBlob);
        break;
    }
    if (cc.kind != ClientCertificate::Kind::None)
        curl_easy_setopt(c, CURLOPT_KEYPASSWD, cc.password.c_str());

    const std::string& m = request.method;
    // A GET with a body goes to the last branch instead, where the body is sent and the method
    // name is forced back to GET.
    if (m == "GET" && request.body.empty()) {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else if (m == "HEAD") {
        // Tells curl that no body follows the headers; a HEAD sent merely as a custom method name
        // would wait for one. A request body is ignored here.
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else {
        if (m != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, m.c_str());
        // POST, PUT and PATCH send a body even when it is empty, so the server gets
        // "Content-Length: 0". Other methods, such as DELETE, send one only if there is something
        // in it.
        if (m == "POST" || m == "PUT" || m == "PATCH" || !request.body.empty()) {
            // The explicit size lets the body contain NUL bytes. POSTFIELDS keeps just the
            // pointer, so `request.body` must stay unchanged until the transfer ends.
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
        }
    }

    curl_slist* list = nullptr;
    // curl takes "Name:" without a value as an order to remove that header; "Name;" is its form
    // for sending one with an empty value.
    for (const auto& [k, v] : request.headers)
        list = curl_slist_append(list, (v.empty() ? k + ";" : k + ": " + v).c_str());
    // A 1 s wait for "100 Continue" on every large POST costs more than it saves.
    list = curl_slist_append(list, "Expect:");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);

    SocketGuard guard;
    // With a proxy the socket goes to the proxy, often on the local network, so the check would
    // judge the proxy's address and not the target's.
    if (s.publicAddressesOnly && s.proxy.empty()) {
        curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, &onOpenSocket);
        curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, &guard);
    }

    BodySink bodySink{&response.body, s.maxBodyBytes};
    HeaderSink headerSink{&response.headers, s.maxHeaderBytes};
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &bodySink);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &headerSink);

    CURLcode rc = curl_easy_perform(c);
    // curl does not copy the list, so it can be freed only after the transfer. Freeing it before
    // the checks below also covers the paths that throw.
    curl_slist_free_all(list);
    // Drop the copies of secrets curl keeps in the handle.
    curl_easy_setopt(c, CURLOPT_KEYPASSWD, nullptr);
    curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, nullptr);
    curl_easy_setopt(c, CURLOPT_SSLCERT_BLOB, nullptr);
    curl_easy_setopt(c, CURLOPT_SSLKEY_BLOB, nullptr);
    // Comes before the general error branch: a callback that stops the transfer leaves a plain
    // write error in `rc`, which would hide that the size was the cause.
    if (rc == CURLE_FILESIZE_EXCEEDED || bodySink.exceeded || headerSink.exceeded) {
        const bool headers = headerSink.exceeded;
        const std::size_t limit = headers ? s.maxHeaderBytes : s.maxBodyBytes;
        // Whole MiB are shown as such, anything else in KiB rounded up: 8388608 gives "8 MiB" and
        // 1500000 gives "1465 KiB".
        const std::string size = limit % (1u << 20) == 0 ? std::to_string(limit >> 20) + " MiB"
                                                        : std::to_string((limit + 1023) / 1024) + " KiB";
        throw HttpError("A resposta do servidor " + hostOf(request.url) + " passa do limite de " + size +
                            (headers ? " nos cabeçalhos" : "") + " e foi descartada.",
                        static_cast<int>(rc));
    }
    // `refused` alone proves nothing, since another address of the same host may have been
    // accepted and the transfer completed.
    if (rc != CURLE_OK && guard.refused)
        throw HttpError("O endereço " + hostOf(request.url) + " não é um endereço público da internet e não foi acessado.",
                        static_cast<int>(rc));
    if (rc != CURLE_OK) {
        long connects = 0, status = 0;
        curl_easy_getinfo(c, CURLINFO_NUM_CONNECTS, &connects);
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        // True if this transfer opened a new connection and no status line arrived. A reused
        // connection that drops has already passed its handshake, so the client certificate is not
        // suspected then.
        const bool droppedNewTls = connects > 0 && status == 0 && splitUrl(request.url).scheme == "https";
        throw HttpError(failureMessage(rc, errbuf, hostOf(request.url),
                                       cc.kind != ClientCertificate::Kind::None, droppedNewTls),
                        static_cast<int>(rc));
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    if (location) {
        char* redirect = nullptr;
        // curl gives the absolute URL it would have gone to, with a relative Location already
        // resolved. The text belongs to the handle, so it is copied.
        curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &redirect);
        *location = redirect ? redirect : "";
    }
    return response;
}

// Repeats `performOnce` until an answer is not a redirect to follow. With `followRedirects` off,
// the 3xx answer itself is returned to the caller.
HttpResponse HttpClient::perform(const HttpRequest& request) {
    HttpRequest current = request;
    const UrlParts origin = splitUrl(request.url);
    for (int hop = 0;; ++hop) {
        std::string location;
        HttpResponse r = performOnce(current, &location);
        // 304 is in the 3xx range but answers a conditional request and points nowhere; a 3xx
        // without a target is also returned as it is.
        const bool redirect = r.status >= 300 && r.status < 400 && r.status != 304 && !location.empty();
        if (!redirect || !settings_.followRedirects) return r;
        const UrlParts target = splitUrl(location);
        // Headers, body and client certificate are sent again on each hop, so scheme, host and
        // port must all equal those of the first request. A move from http to https on the same
        // host is refused as well.
        if (target.scheme != origin.scheme || target.host != origin.host || target.port != origin.port)
            throw HttpError("Redirecionamento para outro servidor ou protocolo recusado (" +
                                (target.host.empty() ? std::string("?") : target.host) + ").",
                            0, r.status);
        // `hop` counts the redirects already followed. With `maxRedirects` at 3, three are
        // followed and the fourth raises the error, after four requests in all.
        if (hop >= settings_.maxRedirects)
            throw HttpError(failureMessage(CURLE_TOO_MANY_REDIRECTS, {}, origin.host, false), 0,
                            r.status);
        current.url = location;
        // As browsers do: 303 always, and 301/302 after a POST, go on as GET.
        if (r.status == 303 || ((r.status == 301 || r.status == 302) && current.method == "POST")) {
            // HEAD stays HEAD, so a caller that wanted just headers gets no body. Cases outside
            // this condition, such as 307, 308 or a 301 after PUT, repeat the same method and
            // body.
            if (current.method != "HEAD") current.method = "GET";
            current.body.clear();
        }
    }
}

HttpResponse HttpClient::get(const std::string& url, const HttpHeaders& headers) {
    return perform({"GET", url, headers, {}});
}

// Adds Content-Type without looking for one in `headers`, so callers pass it through `contentType`
// alone. `put` works the same way.
HttpResponse HttpClient::post(const std::string& url, std::string body,
                              const std::string& contentType, const HttpHeaders& headers) {
    HttpRequest r{"POST", url, headers, std::move(body)};
    r.headers.emplace_back("Content-Type", contentType);
    return perform(r);
}

HttpResponse HttpClient::put(const std::string& url, std::string body,
                             const std::string& contentType, const HttpHeaders& headers) {
    HttpRequest r{"PUT", url, headers, std::move(body)};
    r.headers.emplace_back("Content-Type", contentType);
    return perform(r);
}

// Unlike `post` and `put`, keeps a Content-Type given in `headers`, which allows variants such as
// "application/merge-patch+json".
HttpResponse HttpClient::sendJson(const std::string& method, const std::string& url,
                                  const nlohmann::json& body, const HttpHeaders& headers) {
    std::string text;
    try {
        // `dump` throws when a string is not valid UTF-8, as with text still in CP1252. It is
        // turned into HttpError so callers have one exception type to handle, and nothing has been
        // sent yet.
        text = body.dump();
    } catch (const nlohmann::json::exception&) {
        throw HttpError("Texto inválido (não é UTF-8) no corpo JSON da requisição.");
    }
    HttpRequest r{method, url, headers, std::move(text)};
    bool hasType = std::any_of(r.headers.begin(), r.headers.end(),
                               [](const auto& h) { return iequals(h.first, "Content-Type"); });
    if (!hasType) r.headers.emplace_back("Content-Type", "application/json");
    return perform(r);
}

// Percent-encodes everything but letters, digits and "-._~", byte by byte: "ã" in UTF-8 becomes
// "%C3%A3". Since "/", "?" and "&" are encoded too, it is meant for a single value or path
// segment, not a whole URL.
std::string urlEncode(std::string_view value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size() * 3);
    // The bytes must be unsigned: a negative char would give a negative index into `hex`.
    for (unsigned char ch : value) {
        if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '.' || ch == '_' || ch == '~') {
            out += static_cast<char>(ch);
        } else {
            out += '%';
            out += hex[ch >> 4];
            out += hex[ch & 15];
        }
    }
    return out;
}

// Joins the pairs in the given order, duplicates kept, in the format of HTML forms: the pair "a b"
// and "1+1" becomes "a+b=1%2B1". No fields give an empty text.
std::string formUrlEncode(const HttpHeaders& fields) {
    auto enc = [](std::string_view v) {
        std::string e = urlEncode(v), out;
        for (size_t i = 0; i < e.size(); ++i) {
            // Only a real space can match here, because a literal "%" has already become "%25" and
            // a literal "+" has become "%2B". The index moves by 2, and the loop's own step passes
            // the third character.
            if (e.compare(i, 3, "%20") == 0) { out += '+'; i += 2; }
            else out += e[i];
        }
        return out;
    };
    std::string out;
    for (const auto& [k, v] : fields) {
        if (!out.empty()) out += '&';
        out += enc(k) + "=" + enc(v);
    }
    return out;
}

// Can be called any number of times and from several threads: call_once runs the body once and
// makes the other callers wait until it is done. Code that uses curl without an HttpClient should
// call it first.
void iniciarCurl()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Many A1 certificate files still use the RC2/3DES PKCS#12 ciphers that
        // OpenSSL 3 keeps in its "legacy" provider; loading one provider by hand
        // turns off the implicit "default", so load both.
        OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER_load(nullptr, "default");
        curl_global_init(CURL_GLOBAL_DEFAULT);
    });
}

}  // namespace pdv
