/*
 * Takes card and Pix payments, cancellations, reprints and PIN pad input through a local-style
 * HTTP/JSON service. Requests go through TransmitirHttp, which leaves status, body and URL in
 * shared members that the callers then read. Payments, cancellations and reversals go through
 * TransmitirHttpEAguardar, which repeats the request until the service reports an end. Failures
 * leave by exception through Erro, mostly by way of TratarErroHttp. Inicializar must run before
 * other requests, since it loads the token and settles the server address. The last body stays in
 * place until InterpretarDadosDaTransacao turns it into the TEF response.
 */
#include "tef/adapters/aditum/KitTEFAPIAditum.h"

#include <QDateTime>
#include <chrono>
#include <cstdio>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/host/Host.h"
#include "platform/host/PdvIni.h"
#include "platform/kit/KitJson.h"
#include "platform/kit/KitStr.h"
#include "platform/net/HttpClient.h"
#include "tef/adapters/stone/KitTEFRespStoneAutoTEF.h"

namespace pdv::tef {

using nlohmann::json;
using ojson = nlohmann::ordered_json;
using stone::Flag;
using stone::Inteiro;
using stone::Objeto;
using stone::Texto;

namespace {

// The code of one item of "errors": "errorCode", or "code" when that is
// missing or 0.
int64_t CodigoErro(const json& item)
{
    int64_t c = Inteiro(item, "errorCode");
    if (c == 0) c = Inteiro(item, "code");
    return c;
}

// Looks through the whole "errors" array, so the code is found even when it is not the first item.
// A missing "errors", or one that is not an array, counts as no error.
bool TemErro(const json& j, int64_t codigo)
{
    auto e = j.find("errors");
    if (e == j.end() || !e->is_array()) return false;
    for (const json& i : *e)
        if (CodigoErro(i) == codigo) return true;
    return false;
}

// Tells only that some error was listed, whatever its code. An empty array is not an error, so an
// answer with "errors": [] does not end the wait in TransmitirHttpEAguardar.
bool TemErros(const json& j)
{
    auto e = j.find("errors");
    return e != j.end() && e->is_array() && !e->empty();
}

// Gives the object that holds the charge's fields, whether the answer wraps them in "charge" or
// has them at the top. The result is a reference into `j`, so `j` must outlive it; do not pass a
// temporary and keep the result.
const json& Cobranca(const json& j)
{
    auto c = j.find("charge");
    return c != j.end() && c->is_object() ? *c : j;
}

// Fills the first "%d" and then the first "%s" by text replacement, not by printf, so `s` may hold
// percent signs, as an encoded URL does. `fmt` must contain both marks: without one of them find
// gives npos and replace throws std::out_of_range.
std::string Formatar(const char* fmt, long long n, const std::string& s)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%lld", n);
    std::string r = fmt;
    r.replace(r.find("%d"), 2, buf);
    r.replace(r.find("%s"), 2, s);
    return r;
}

// The body as it may be logged: card data masked, the activation code and
// (for data typed on the PIN pad) the answer as asterisks.
std::string CorpoParaLog(const std::string& corpo, bool ocultarSaida)
{
    // A body that gives no JSON members is not parsed further and goes to the card filter as raw
    // text. Otherwise the masking works on a copy, so what is sent or kept is not touched.
    json j = Objeto(corpo);
    if (j.empty()) return JsonSemDadosCartao(corpo);
    for (const char* k : {"activationCode", ocultarSaida ? "output" : ""}) {
        auto it = j.find(k);
        if (it != j.end() && it->is_string()) *it = std::string(it->get<std::string>().size(), '*');
    }
    return JsonSemDadosCartao(j.dump());
}

}  // namespace

TKitTEFAPIClassAditum::TKitTEFAPIClassAditum(TKitTEFAPI* AKitTEFAPI)
    : TKitTEFAPIClass(AKitTEFAPI), fHttp(std::make_unique<pdv::HttpClient>())
{
    // Makes the base class create responses of this adapter's own type, which is also the type
    // CarregarRespostasPendentes builds.
    fpTEFRespClass = &CriarRespostaTEF<TKitTEFRespAditum>;
    // The pause is a replaceable callable taking milliseconds; the wait loop in
    // TransmitirHttpEAguardar goes through it instead of sleeping directly.
    Dormir = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

// Defined here, where HttpClient.h is included, because the unique_ptr needs the complete type to
// delete the client.
TKitTEFAPIClassAditum::~TKitTEFAPIClassAditum() = default;

// Hands the text to DoException and then throws, so it never returns. Functions with a result rely
// on this when their last statement is Erro or TratarErroHttp.
void TKitTEFAPIClassAditum::Erro(const std::string& msg)
{
    KitTEFAPI().DoException(msg);
    throw EKitTEFAPIErro(msg);
}

// Escapes control bytes, the space, bytes from 127 up and the listed characters; separators such
// as ":", "/", "?" and "&" pass unchanged. It works on bytes, so a space becomes "%20" and the
// Windows-1252 byte E7 becomes "%E7". As "%" is itself escaped, text that is already encoded must
// not go through here again: "%20" would become "%2520".
std::string TKitTEFAPIClassAditum::CodificarURL(std::string_view bytes)
{
    static const std::string especiais = "\"%<>[\\]^`{|}";
    std::string r;
    r.reserve(bytes.size());
    for (char ch : bytes) {
        // Without the unsigned cast a byte above 127 could be negative: it would pass as a control
        // character and print as more than two hex digits, which do not fit in `buf`.
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 32 || c >= 127 || especiais.find(ch) != std::string::npos) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            r += buf;
        } else {
            r += ch;
        }
    }
    return r;
}

// Lays a message out for a display of two lines by 16 columns, with "|" or a line feed as line
// break. "OK|Retire" gives "OK" and 14 spaces, then "Retire" and 10 spaces, 32 columns in all.
// Text past the second line is dropped, and an empty message gives one line of 16 spaces.
std::string TKitTEFAPIClassAditum::TextoPinPad(const std::string& MsgPinPad)
{
    // Columns are characters, not bytes (accents are two bytes in UTF-8).
    std::vector<std::string> linhas;
    std::string atual;
    size_t cols = 0;
    // Ends the current line, padded to 16 columns. `cols` must not exceed 16 here, or the unsigned
    // subtraction would wrap round to a huge count.
    auto fechar = [&] {
        linhas.push_back(atual + std::string(16 - cols, ' '));
        atual.clear();
        cols = 0;
    };
    for (size_t i = 0; i < MsgPinPad.size() && linhas.size() < 2; ++i) {
        const char c = MsgPinPad[i];
        if (c == '|' || c == '\n') {
            fechar();
            continue;
        }
        if (c == '\r') continue;
        // Bytes of the form 10xxxxxx continue a UTF-8 character and take no column; they are just
        // appended to the character before them.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            // A full line is closed only when one more character arrives. So 16 characters
            // followed by "|" make one line and not an extra blank one, while a 17th character
            // starts the second line.
            if (cols == 16) fechar();
            if (linhas.size() == 2) break;
            ++cols;
        }
        atual += c;
    }
    // Closes a line still in progress. A break at the very end adds no blank second line, because
    // `cols` is 0 and a line already exists.
    if (linhas.size() < 2 && (cols > 0 || linhas.empty())) fechar();
    std::string r;
    for (size_t i = 0; i < linhas.size() && i < 2; ++i) r += linhas[i];
    return r;
}

// Gives the operator's text for a service status, matched exactly, case included. An unknown
// status gives an empty string, and TransmitirHttpEAguardar then shows no message for that round.
std::string TKitTEFAPIClassAditum::TraduzirStatus(const std::string& status)
{
    static const std::pair<const char*, const char*> tabela[] = {
        {"STARTING_TRANSACTION", "Iniciando transação"},
        {"CHARGING_TABLES", "Carregado parâmetros EMV no pinpad"},
        {"CHECK_CARD_EVENT", "Aguardando inserção de cartão"},
        {"WAITING_TYPED_CARD", "Aguardando entrada manual do cartão"},
        {"GETTING_PIN", "Aguardando inserção de PIN"},
        {"PROCESSING_ONLINE", "Enviando transação ao gateway Aditum"},
        {"PROCESSING_REVERSION", "Transação negada pelo cartão, enviando reversão da transação"},
        {"WAITING_REMOVE_CARD", "Aguardando remoção do cartão"},
        {"FINISHING_TRANSACTION", "Encerrando fluxo transacional"},
        {"FINISHED", "Fluxo completo"},
        {"VALIDATING_NSU", "Validando NSU"},
        {"WAITING_CARD_EVENT", "Aguardando Aproximação do Cartão"},
    };
    for (const auto& [s, t] : tabela)
        if (status == s) return t;
    return {};
}

// Maps a PIN pad data type to the service's "messageType". A type without an equivalent gives
// nullopt, which ObterDadoPinPad turns into an error before any request is sent.
std::optional<std::string> TKitTEFAPIClassAditum::TipoDadoToMessageType(TKitTEFAPIDadoPinPad TipoDado)
{
    using D = TKitTEFAPIDadoPinPad;
    switch (TipoDado) {
    case D::dpDDD: return "DDD";
    case D::dpRedDDD: return "DDD_RETYPE";
    case D::dpFone: return "PHONE";
    case D::dpRedFone: return "PHONE_RETYPE";
    case D::dpDDDeFone: return "DDD_AND_PHONE";
    case D::dpRedDDDeFone: return "DDD_AND_PHONE_RETYPE";
    case D::dpCPF: return "CPF";
    case D::dpRedCPF: return "CPF_RETYPE";
    case D::dpRG: return "RG";
    case D::dpRedRG: return "RG_RETYPE";
    case D::dp4UltDigitos: return "LAST_FOUR_DIGITS";
    case D::dpCodSeguranca: return "CVV";
    case D::dpCNPJ: return "CNPJ";
    case D::dpRedCNPJ: return "CNPJ_RETYPE";
    case D::dpMesMM: return "MONTH";
    case D::dpAnoAA: return "YEAR";
    case D::dpIdentificacao: return "ENTER_ID";
    case D::dpCodFidelidade: return "LOYALTY_CODE";
    case D::dpNumeroGuiche: return "CHECKOUT_COUNTER";
    case D::dpCodVendedor: return "SELLER_CODE";
    case D::dpNumeroNotaFiscal: return "INVOICE_NUMBER";
    case D::dpNumeroComanda: return "ORDER_NUMBER";
    case D::dpToken: return "TOKEN";
    case D::dpNumeroCartao: return "CARD_NUMBER";
    case D::dpCodigoPlano: return "PLAN_CODE";
    case D::dpCodigoProduto: return "PRODUCT_CODE";
    default: return std::nullopt;
    }
}

// Forgets the last exchange. Operations call it at their start so that an early failure does not
// leave an older answer to be read as theirs by InterpretarDadosDaTransacao.
void TKitTEFAPIClassAditum::LimparHTTP()
{
    fHTTPResultCode = 0;
    fHTTPResponse.clear();
    fURL.clear();
}

// Sends one request and leaves the outcome in fHTTPResultCode and fHTTPResponse. It throws when
// the exchange itself fails, but an HTTP status other than 200 is returned silently, so each
// caller must check it. `Consulta` is appended as it stands and must already be encoded.
void TKitTEFAPIClassAditum::TransmitirHttp(const std::string& Metodo, const std::string& Caminho,
                                           const std::string& Corpo, const std::string& Consulta)
{
    TKitTEFAPI& k = KitTEFAPI();
    // At most three sends. If the first two answers carry error -1000, each is followed by an
    // authentication; whatever the third brings is handed to the caller.
    for (int envios = 1;; ++envios) {
        LimparHTTP();
        // Built anew in each round, because the authentication between rounds overwrites fURL with
        // its own address.
        fURL = CodificarURL(pdv::Utf8ToWindows1252(k.DadosTerminal.EnderecoServidor + Caminho)) + Consulta;
        k.GravarLog("TransmitirHttp( " + Metodo + ", " + fURL + ", " + CorpoParaLog(Corpo, false) + " )");
        pdv::HttpSettings& s = fHttp->settings();
        // Set before each send, so a certificate file read again by LerConfiguracao takes effect
        // on the next request without a new client.
        s.caFile = fArquivoCA;
        s.connectTimeoutMs = 10000;
        s.timeoutMs = 60000;
        pdv::HttpRequest req;
        req.method = Metodo;
        req.url = fURL;
        req.headers.push_back({"Authorization", fToken});
        if (!Corpo.empty()) {
            req.headers.push_back({"Content-Type", "application/json"});
            req.body = Corpo;
        }
        std::string falha;
        try {
            const pdv::HttpResponse resp = fHttp->perform(req);
            fHTTPResultCode = int32_t(resp.status);
            fHTTPResponse = resp.body;
        } catch (const pdv::HttpError& e) {
            // The status and body carried by the exception are kept too, so the log below records
            // them before Erro is called.
            fHTTPResultCode = int32_t(e.status());
            fHTTPResponse = e.body();
            falha = e.what();
        }
        k.GravarLog("  ResultCode: " + std::to_string(fHTTPResultCode) +
                    ", Response: " + CorpoParaLog(fHTTPResponse, fOcultarResposta));
        if (!falha.empty()) {
            // The service did not answer (down, refused, untrusted
            // certificate): no status to report.
            k.GravarLog("  " + falha);
            Erro(Formatar("Falha na comunicação. Erro: %d, URL: %s", fHTTPResultCode, fURL) + "\r\n" + falha);
        }
        // "pinpad/init" is left out of the retry because Autenticar itself sends it through this
        // method; a -1000 there would otherwise start authentication from within authentication.
        if (fHTTPResultCode == 200 || fURL.find("pinpad/init") != std::string::npos || envios >= 3) return;
        // -1000: the service lost the authentication; authenticate and send again.
        const json j = Objeto(fHTTPResponse);
        if (!TemErro(j, -1000)) return;
        // Autenticar throws if it fails, which ends the loop. If it works, its answer is wiped by
        // LimparHTTP at the top of the next round.
        Autenticar();
    }
}

// Passes the code on only when the display setting leaves it to the application and a handler is
// set. An empty string is passed on as well; TransmitirHttpEAguardar uses that when its last
// answer has no code.
void TKitTEFAPIClassAditum::ExibirQRCode(const std::string& dados)
{
    TKitTEFAPI& k = KitTEFAPI();
    if ((k.ExibicaoQRCode == TKitTEFAPIExibicaoQRCode::qrapiAuto ||
         k.ExibicaoQRCode == TKitTEFAPIExibicaoQRCode::qrapiExibirAplicacao) &&
        k.QuandoExibirQRCode)
        k.QuandoExibirQRCode(dados);
}

// Follows an operation by sending the same request again about once a second until the answer
// holds a "charge" object or a non-empty "errors". Ending with errors is not a failure here: the
// caller reads fHTTPResponse and decides. A status other than 200 throws at once.
void TKitTEFAPIClassAditum::TransmitirHttpEAguardar(const std::string& Metodo, const std::string& Caminho,
                                                    const std::string& Corpo)
{
    TKitTEFAPI& k = KitTEFAPI();
    std::string msg, qr;
    bool feito = false, abortado = false;
    while (true) {
        TransmitirHttp(Metodo, Caminho, Corpo);
        if (fHTTPResultCode != 200) TratarErroHttp();
        const std::optional<json> lido = pdv::LerJson(fHTTPResponse);
        // An answer that is no JSON object would never end the wait.
        if (!lido || !lido->is_object()) Erro("Resposta inválida do TEF Aditum: " + fURL);
        const json& j = *lido;
        // The one condition that ends the loop normally. The status text is not consulted, so
        // "FINISHED" without a charge or an error keeps the loop going.
        feito = (j.contains("charge") && j["charge"].is_object()) || TemErros(j);
        msg = Texto(j, "operatorMessage");
        // The service's own text has precedence; the translated status fills in only while the
        // operation is still running.
        if (!feito && msg.empty()) msg = TraduzirStatus(Texto(j, "status"));
        if (!msg.empty() && k.QuandoExibirMensagem)
            k.QuandoExibirMensagem(msg, TKitTEFAPITela::telaOperador, feito ? 3000 : -1);
        qr = Texto(j, "qrCodeGenerated");
        if (!qr.empty()) ExibirQRCode(qr);
        if (feito) break;
        // The operator may give up while the service waits for the card:
        // the flow is aborted at the service, which then ends the request.
        if (!abortado && k.QuandoEsperarOperacao) {
            bool cancelar = false;
            k.QuandoEsperarOperacao(TKitTEFAPIOperacaoAPI::opapiFluxoAPI, cancelar);
            if (cancelar) {
                // Set before the abort is sent, so the abort goes out once and the operator is not
                // asked again in later rounds.
                abortado = true;
                // This overwrites fHTTPResponse with the answer to the abort. The loop therefore
                // goes on and sends the original request again, so that the final answer belongs
                // to the operation and not to the abort.
                AbortarTransacaoEmAndamento();
                continue;
            }
        }
        Dormir(1000);
    }
    if (!msg.empty() && k.QuandoExibirMensagem) k.QuandoExibirMensagem("", TKitTEFAPITela::telaOperador, -1);
    if (qr.empty()) ExibirQRCode("");
}

// Builds one text from all listed errors and throws it through Erro, also for a 200 answer that
// did not bring the expected flags. An item with code -1941, description "X" and message "null"
// gives "-1941 - X". Without listed errors the text is the masked body, and failing that a line
// with the HTTP status and URL.
void TKitTEFAPIClassAditum::TratarErroHttp()
{
    std::string texto;
    int64_t codigo = 0;
    const json j = Objeto(fHTTPResponse);
    if (j.is_object()) {
        auto e = j.find("errors");
        if (e != j.end() && e->is_array())
            for (const json& i : *e) {
                codigo = CodigoErro(i);
                texto += std::to_string(codigo) + " - " + Texto(i, "description");
                const std::string m = Texto(i, "message");
                if (!m.empty() && pdv::LowerCase(m) != "null") texto += "\r\n" + m;
                texto += "\r\n";
            }
    }
    // Without an error code the HTTP status takes its place in the last-resort text below.
    if (codigo == 0) codigo = fHTTPResultCode;
    texto = pdv::Trim(texto);
    if (texto.empty()) texto = pdv::Trim(JsonSemDadosCartao(fHTTPResponse));
    // A refusal without a body still fails, with its HTTP status.
    if (texto.empty()) texto = Formatar("Falha na comunicação. Erro: %d, URL: %s", codigo, fURL);
    Erro(texto);
}

// The token comes from the INI file when present there, otherwise from DadosTerminal.CodEmpresa,
// trimmed. Inicializar calls this each time, so a changed INI counts from the next initialization.
void TKitTEFAPIClassAditum::LerConfiguracao()
{
    const pdv::host::PdvIni ini(QString::fromStdString(ArquivoIni));
    const std::string token = ini.valor("TEF", "TokenAditum").toStdString();
    fToken = token.empty() ? pdv::Trim(KitTEFAPI().DadosTerminal.CodEmpresa) : token;
    fArquivoCA = ini.valor("TEF", "ArquivoCAAditum").toStdString();
}

// Checks the required data before any request, then settles the address and contacts the service.
// The base class runs last, so if a check or the abort throws, its initialization does not take
// place.
void TKitTEFAPIClassAditum::Inicializar()
{
    TKitTEFAPI& k = KitTEFAPI();
    LerConfiguracao();
    auto& t = k.DadosTerminal;
    if (pdv::Trim(t.CodTerminal).empty())
        Erro("\"Activation Code\" deve ser informado em \"DadosTerminal.CodTerminal\"");
    if (fToken.empty()) Erro("\"Partner Token\" deve ser informado em \"DadosTerminal.CodEmpresa\"");
    if (pdv::Trim(k.DadosAutomacao.NomeAplicacao()).empty())
        Erro("Nome da Aplicação deve ser informado em \"DadosAutomacao.NomeAplicacao\"");
    if (pdv::Trim(k.DadosAutomacao.VersaoAplicacao()).empty())
        Erro("Versão da Aplicação deve ser informado em \"DadosAutomacao.VersaoAplicacao\"");
    // The address must end in exactly one slash, because paths such as "pinpad/init" are appended
    // without a leading one: "host" and "host//" both become "host/".
    std::string end = pdv::Trim(t.EnderecoServidor);
    if (end.empty()) {
        end = kEnderecoPadrao;
    } else {
        while (!end.empty() && end.back() == '/') end.pop_back();
        end += '/';
    }
    // Written back because TransmitirHttp reads the address from DadosTerminal; it must be in
    // place before the abort below.
    t.EnderecoServidor = end;
    // Drops the cached settings, so the next Pix payment asks for those of the merchant now
    // configured.
    fMerchantSettings.clear();
    // Ends a flow that may still be open at the service. As the first request it also brings the
    // authentication about: an answer with -1000 makes TransmitirHttp call Autenticar. An
    // unreachable service makes the initialization fail here.
    AbortarTransacaoEmAndamento();
    TKitTEFAPIClass::Inicializar();
}

void TKitTEFAPIClassAditum::DesInicializar()
{
    try {
        // Only the exception stops here; an error raised through Erro has already been passed to
        // DoException.
        Deactivation();
    } catch (...) {
        // The service may be gone already; the adapter ends all the same.
    }
    TKitTEFAPIClass::DesInicializar();
}

// The brand list is dropped only after the service accepts; on a refusal the exception leaves it
// as it was.
void TKitTEFAPIClassAditum::Deactivation()
{
    KitTEFAPI().GravarLog("Deactivation");
    TransmitirHttp("GET", "pinpad/deactivation");
    if (fHTTPResultCode != 200) TratarErroHttp();
    fAvailableBrands.clear();
}

// Sends a single abort without waiting for the flow to end. Used by Inicializar and, when the
// operator gives up, by the wait loop, which goes on polling for the outcome.
void TKitTEFAPIClassAditum::AbortarTransacaoEmAndamento()
{
    TransmitirHttp("GET", "abort");
    if (fHTTPResultCode != 200) TratarErroHttp();
}

// Opens the session with "pinpad/init". TransmitirHttp calls it when the service answers -1000 and
// then repeats its own request, so nothing may be left to the caller here: each failure throws.
void TKitTEFAPIClassAditum::Autenticar()
{
    TKitTEFAPI& k = KitTEFAPI();
    k.GravarLog("Autenticar");
    LimparHTTP();
    ojson mensagens = ojson::object();
    const std::string param = pdv::Trim(k.DadosTerminal.ParamComunicacao);
    if (!param.empty()) {
        // With exceptions turned off, bad JSON gives a discarded value, which is not an object and
        // so meets the same error as an array or a number.
        mensagens = ojson::parse(param, nullptr, false);
        if (!mensagens.is_object())
            Erro("Dado informado em DadosTerminal.ParamComunicacao não é um JSON válido");
    }
    // The configured object may bring its own "mainMessage", which is kept; otherwise the
    // application's PIN pad message is used, or the company name when that is empty.
    if (!mensagens.contains("mainMessage"))
        mensagens["mainMessage"] = k.DadosAutomacao.MensagemPinPad.empty() ? k.DadosEstabelecimento.RazaoSocial()
                                                                            : k.DadosAutomacao.MensagemPinPad;
    ojson corpo = ojson::object();
    corpo["applicationName"] = k.DadosAutomacao.NomeAplicacao();
    corpo["applicationVersion"] = k.DadosAutomacao.VersaoAplicacao();
    corpo["activationCode"] = k.DadosTerminal.CodTerminal;
    corpo["pinpadMessages"] = mensagens;
    TransmitirHttp("POST", "pinpad/init", corpo.dump());
    if (fHTTPResultCode != 200) TratarErroHttp();
    const json j = Objeto(fHTTPResponse);
    // A 200 answer may still be a refusal, so "success" is checked apart from the status.
    if (!Flag(j, "success")) TratarErroHttp();
    auto h = j.find("hostInfo");
    if (h != j.end() && h->is_object()) fHostApplicationVersion = Texto(*h, "applicationVersion");
    auto m = j.find("merchantInfo");
    if (m != j.end() && m->is_object()) {
        // Both documents go through OnlyNumber before they are compared, so punctuation on one
        // side does not matter. A mismatch means the activation code belongs to another merchant
        // than the configured one, and stops the session. The check is made only if "merchantInfo"
        // is present.
        const std::string doc = pdv::OnlyNumber(Texto(*m, "merchantDocument"));
        if (doc != pdv::OnlyNumber(k.DadosEstabelecimento.CNPJ))
            Erro("CNPJ informado em \"DadosEstabelecimento.CNPJ\": " + k.DadosEstabelecimento.CNPJ +
                 "\r\né diferente do retornado pelo TEF Aditum: " + doc);
        if (!Flag(*m, "isActive")) Erro("Estabelecimento " + doc + " não está Ativo");
    }
    fAvailableBrands.clear();
    auto b = j.find("availableBrands");
    if (b != j.end() && b->is_array())
        for (const json& x : *b)
            if (x.is_string()) fAvailableBrands.push_back(x.get<std::string>());
}

// Asks whether the service is initialized. The answer stays in fHTTPResponse, where
// VerificarPresencaPinPad reads it.
bool TKitTEFAPIClassAditum::Status(bool TentarIncializar)
{
    KitTEFAPI().GravarLog("Status");
    TransmitirHttp("GET", "status");
    if (fHTTPResultCode == 200) return pdv::SameText(Texto(Objeto(fHTTPResponse), "status"), "initialized");
    // A 500 leads to one initialization and one new question; passing false there stops a second
    // 500 from starting the cycle again.
    if (fHTTPResultCode == 500 && TentarIncializar) {
        Inicializar();
        return Status(false);
    }
    TratarErroHttp();
}

// Builds the charge, finds the Pix scheme when needed, sends it and waits. It returns true or
// throws, never false. The approved answer stays in fHTTPResponse for InterpretarDadosDaTransacao.
bool TKitTEFAPIClassAditum::EfetuarPagamento(Currency ValorPagto, TKitTEFModalidadePagamento Modalidade,
                                             const TKitTEFTiposCartao& CartoesAceitosIn,
                                             TKitTEFModalidadeFinanciamento Financiamento, uint8_t Parcelas, TDateTime,
                                             const std::string& DadosAdicionais)
{
    using M = TKitTEFModalidadePagamento;
    using C = TKitTEFTipoCartao;
    LimparHTTP();
    if (Modalidade != M::tefmpCartao && Modalidade != M::tefmpCarteiraVirtual)
        Erro("Modalidade " + std::string(NomeEnum(Modalidade)) + " não suportada em TEF Aditum");
    if (!Status(true)) Erro("TEF Aditum não está ativo");
    // Status left its own answer behind; it must not pass for the payment's if something below
    // fails.
    LimparHTTP();
    TKitTEFTiposCartao cartoes = CartoesAceitosIn;
    if (cartoes.empty() && Modalidade != M::tefmpCarteiraVirtual) cartoes = {C::teftcCredito};
    // The first match wins: {debit, voucher} gives "Debit", and a card type in the set wins over
    // Pix even for the virtual wallet. An empty set gives "Pix" only for the wallet, because the
    // line above has already made it credit for a card.
    std::string tipo = cartoes.count(C::teftcCredito)            ? "Credit"
                       : cartoes.count(C::teftcDebito)           ? "Debit"
                       : cartoes.count(C::teftcVoucher)          ? "Voucher"
                       : Modalidade == M::tefmpCarteiraVirtual ? "Pix"
                                                                 : "";
    const std::string parcelamento =
        Financiamento == TKitTEFModalidadeFinanciamento::tefmfParceladoEmissor            ? "Issuer"
        : Financiamento == TKitTEFModalidadeFinanciamento::tefmfParceladoEstabelecimento ? "Merchant"
                                                                                          : "";
    // DadosAdicionais is the starting object. Its "paymentType", "merchantChargeId" and "origin"
    // are kept, while the amount and any given instalment data overwrite what it holds.
    ojson corpo = ojson::object();
    if (!pdv::Trim(DadosAdicionais).empty()) {
        corpo = ojson::parse(DadosAdicionais, nullptr, false);
        if (!corpo.is_object()) Erro("Dado informado em DadosAdicionais não é um JSON válido");
    }
    // Whole cents; digits beyond the cent are dropped.
    corpo["amount"] = ValorPagto.raw() / 100;
    if (!tipo.empty() && !corpo.contains("paymentType")) corpo["paymentType"] = tipo;
    if (!parcelamento.empty()) corpo["installmentType"] = parcelamento;
    if (Parcelas > 0) corpo["installmentNumber"] = int(Parcelas);
    // The default id is the local time as 12 digits. It is set once, before the send loop, so that
    // repeated sends carry the same id and answers can be matched to it.
    if (!corpo.contains("merchantChargeId"))
        corpo["merchantChargeId"] = QDateTime::currentDateTime().toString(QStringLiteral("yyMMddHHmmss")).toStdString();
    if (!corpo.contains("origin")) corpo["origin"] = "Kit";
    // Read back because DadosAdicionais may have chosen another type, and the Pix step below must
    // follow what is really sent.
    if (corpo.contains("paymentType") && corpo["paymentType"].is_string()) tipo = corpo["paymentType"].get<std::string>();

    if (tipo == "Pix") {
        try {
            // The settings are fetched once and kept as text until Inicializar clears them; later
            // Pix payments skip this request.
            if (fMerchantSettings.empty()) {
                TransmitirHttp("GET", "merchant/settings");
                if (fHTTPResultCode != 200) TratarErroHttp();
                fMerchantSettings = fHTTPResponse;
            }
            const json ms = Objeto(fMerchantSettings);
            auto m = ms.find("merchant");
            // Thrown directly instead of through Erro, because the catch below adds the common
            // prefix and reports the error itself.
            if (m == ms.end() || !m->is_object()) throw EKitTEFAPIErro("Dados do merchant não encontrado.");
            auto ps = m->find("paymentScheme");
            if (ps == m->end() || !ps->is_array()) throw EKitTEFAPIErro("Dados do paymentScheme não encontrado.");
            std::string scheme;
            for (const json& i : *ps)
                if (pdv::UpperCase(Texto(i, "paymentType")) == "PIX") {
                    scheme = Texto(i, "scheme");
                    break;
                }
            if (scheme.empty()) throw EKitTEFAPIErro("Scheme do Pix não encontrado.");
            corpo["scheme"] = scheme;
        } catch (const std::exception& e) {
            // Removes the settings answer, so that it is not taken for the result of a payment
            // that was never sent.
            LimparHTTP();
            Erro(std::string("Erro ao solicitar dados do pix: ") + e.what());
        }
    }

    // Converted to plain json because `corpo` is of the ordered type. The id is trimmed here and
    // in the answers, so padding does not make them look different.
    const std::string enviado = pdv::Trim(Texto(json::parse(corpo.dump()), "merchantChargeId"));
    // An answer about another charge (a flow of an earlier sale still open
    // at the service) makes the same charge be sent again; after three such
    // answers the payment fails instead of taking someone else's charge.
    for (int envio = 1;; ++envio) {
        TransmitirHttpEAguardar("POST", "charge/authorization", corpo.dump());
        const json j = Objeto(fHTTPResponse);
        auto c = j.find("charge");
        // An answer without a charge carries errors instead; it leaves the loop too and is turned
        // into an exception after it.
        if (c == j.end() || !c->is_object() || pdv::Trim(Texto(*c, "merchantChargeId")) == enviado) break;
        if (envio >= 3) {
            const std::string outro = pdv::Trim(Texto(*c, "merchantChargeId"));
            LimparHTTP();
            Erro("O TEF Aditum respondeu por outra cobrança (" + outro + ") em vez de " + enviado);
        }
    }
    const json j = Objeto(fHTTPResponse);
    if (fHTTPResultCode == 200 && Flag(j, "success")) return true;
    TratarErroHttp();
}

// Trims the NSU and accepts only ASCII letters and digits. It becomes part of the request path,
// and CodificarURL leaves "/", "?" and "&" unescaped, so such a character would alter the path.
// Methods that put an NSU in a path call this first.
std::string TKitTEFAPIClassAditum::NSUSeguro(const std::string& NSU)
{
    const std::string n = pdv::Trim(NSU);
    if (n.empty()) Erro("NSU não informado");
    for (char c : n)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            Erro("NSU inválido: " + n);
    return n;
}

// Confirms the charge when the status is one of success and reverses it otherwise; only the NSU
// identifies it. The confirmation is a single request, while the reversal is polled like a
// payment. It throws unless the service accepts.
void TKitTEFAPIClassAditum::FinalizarTransacao(const std::string&, const std::string& NSU, const std::string&,
                                               TKitTEFStatusTransacao AStatus)
{
    LimparHTTP();
    const std::string nsu = NSUSeguro(NSU);
    bool aceito = false;
    if (StatusDeSucesso(AStatus)) {
        TransmitirHttp("GET", "charge/confirmation/" + nsu);
        const json j = Objeto(fHTTPResponse);
        // Both flags are required, but error -1968 is accepted as well, so a confirmation answered
        // that way does not fail.
        aceito = fHTTPResultCode == 200 && ((Flag(j, "confirmed") && Flag(j, "success")) || TemErro(j, -1968));
    } else {
        TransmitirHttpEAguardar("GET", "charge/reversal/by-nsu/" + nsu);
        const json j = Objeto(fHTTPResponse);
        // Error -1950 counts as done here, just as it does in CancelarTransacao.
        aceito = fHTTPResultCode == 200 && (Flag(j, "canceled") || TemErro(j, -1950));
    }
    if (!aceito) TratarErroHttp();
}

void TKitTEFAPIClassAditum::ResolverTransacaoPendente(TKitTEFStatusTransacao AStatus)
{
    TKitTEFResp& u = KitTEFAPI().UltimaRespostaTEF();
    // Acts only if the last response still asks for confirmation; otherwise no request is sent.
    if (u.Confirmar) FinalizarTransacao(u.Rede, u.NSU, u.Finalizacao, AStatus);
}

// Cancels by NSU alone; the other arguments are not used. It returns true or throws, because
// TratarErroHttp does not return.
bool TKitTEFAPIClassAditum::CancelarTransacao(const std::string& NSU, const std::string&, TDateTime, Currency,
                                              const std::string&, const std::string&)
{
    LimparHTTP();
    const std::string nsu = NSUSeguro(NSU);
    TransmitirHttpEAguardar("GET", "charge/cancelation/by-nsu/" + nsu, R"({"requireCard":true})");
    const json j = Objeto(fHTTPResponse);
    bool r = fHTTPResultCode == 200 && Flag(j, "canceled");
    // A 200 without "canceled" is not yet a failure: the first listed error with code -1950 or
    // -1941 decides, and other codes are passed over.
    if (!r && fHTTPResultCode == 200) {
        auto e = j.find("errors");
        if (e != j.end() && e->is_array())
            for (const json& i : *e) {
                const int64_t c = CodigoErro(i);
                if (c == -1950) {
                    if (KitTEFAPI().QuandoExibirMensagem)
                        KitTEFAPI().QuandoExibirMensagem(Texto(i, "message"), TKitTEFAPITela::telaOperador, 3000);
                    r = true;
                    break;
                }
                if (c == -1941) {
                    // For -1941 the charge is reversed instead of cancelled, and a refused
                    // reversal throws from there. That call replaces fHTTPResponse, but the loop
                    // runs over the local `j`, so its iterators stay valid.
                    FinalizarTransacao("", nsu, "", TKitTEFStatusTransacao::tefstsErroDiverso);
                    r = true;
                    break;
                }
            }
    }
    if (!r) TratarErroHttp();
    return r;
}

// Supports the PIN pad test and the reprint, either asked for directly or picked from the menu.
// Another operation throws; a menu left without a choice returns false.
bool TKitTEFAPIClassAditum::EfetuarAdministrativa(TKitTEFOperacao OperacaoAdm)
{
    using O = TKitTEFOperacao;
    TKitTEFAPI& k = KitTEFAPI();
    LimparHTTP();
    if (OperacaoAdm == O::tefopAdministrativo) {
        // Stays -1 if there is no menu handler or it sets nothing, which ends in the `return
        // false` below. Indexes 0 and 1 follow the order of the options passed.
        int32_t item = -1;
        if (k.QuandoPerguntarMenu) k.QuandoPerguntarMenu("Menu Administrativo", {"Teste PinPad", "Reimpressão"}, item);
        if (item == 0)
            OperacaoAdm = O::tefopTesteComunicacao;
        else if (item == 1)
            OperacaoAdm = O::tefopReimpressao;
        else
            return false;
    }
    if (OperacaoAdm == O::tefopTesteComunicacao) {
        VerificarPresencaPinPad();
        return true;
    }
    if (OperacaoAdm == O::tefopReimpressao) {
        TKitTEFResp& u = k.UltimaRespostaTEF();
        // The operator is asked only when the last response has no NSU; otherwise the last
        // transaction is the one reprinted.
        if (u.NSU.empty() && k.QuandoPerguntarCampo) {
            TKitTEFAPIDefinicaoCampo d;
            d.TituloPergunta = "Informe o NSU";
            d.TipoDeEntrada = TKitTEFAPITiposEntrada::tedTodos;
            d.TamanhoMaximo = 20;
            d.TamanhoMinimo = 1;
            d.OcultarDadosDigitados = false;
            d.ValorInicial = u.NSU;
            std::string resp;
            bool validado = false, cancelado = false;
            k.QuandoPerguntarCampo(d, resp, validado, cancelado);
            // A cancelled question, an empty text, ":-2" and ":-1" leave the NSU empty, and the
            // check below then reports it as missing.
            if (!cancelado && !resp.empty() && resp != ":-2" && resp != ":-1") u.NSU = resp;
        }
        if (pdv::Trim(u.NSU).empty()) Erro("NSU não informado");
        RecuperarTransacao(u.NSU);
        return true;
    }
    Erro("Modalidade EfetuarAdministrativa( " + std::string(NomeEnum(OperacaoAdm)) + " ) não suportada em TEF Aditum");
}

// Takes the operation as the number of its enumerator. Text that is not a number, overflows int or
// lies outside 0 to tefopRelatDetalhado becomes 0; "abc" makes stoi throw and gives 0, while "3x"
// is read as 3.
bool TKitTEFAPIClassAditum::EfetuarAdministrativa(const std::string& CodOperacaoAdm)
{
    int n = 0;
    try {
        n = std::stoi(pdv::Trim(CodOperacaoAdm));
    } catch (...) {
        n = 0;
    }
    if (n < 0 || n > int(TKitTEFOperacao::tefopRelatDetalhado)) n = 0;
    return EfetuarAdministrativa(TKitTEFOperacao(n));
}

// Fetches a charge again so that its answer can be processed like that of a new payment. The
// charge must be approved.
void TKitTEFAPIClassAditum::RecuperarTransacao(const std::string& NSU)
{
    LimparHTTP();
    const std::string nsu = NSUSeguro(NSU);
    TransmitirHttp("GET", "charge/by-nsu/" + nsu);
    if (fHTTPResultCode != 200) TratarErroHttp();
    const json j = Objeto(fHTTPResponse);
    // Only a "success" that is present and false counts against the answer; a missing one is
    // accepted. The approval is checked first, so a charge that is not approved gets that message.
    const bool sucessoFalso = j.contains("success") && !Flag(j, "success");
    const bool aprovada = Flag(Cobranca(j), "isApproved");
    if (!aprovada) Erro("Transação " + NSU + " não aprovada");
    if (sucessoFalso) TratarErroHttp();
    // Inside an administrative operation the operation's own end reads this
    // answer (once: the receipt must not print twice); called on its own,
    // the end-of-operation step runs here.
    if (fpMetodoOperacao == TKitTEFAPIMetodo::tefmtdNenhuma) FinalizarOperacao();
}

void TKitTEFAPIClassAditum::CarregarRespostasPendentes(TKitTEFAPIRespostas& ListaRespostas)
{
    // Starts from the responses on disk, then removes those not yet confirmed, from last to first,
    // so that a removal does not shift the items still to be visited. What remains is joined by
    // the service's list.
    ListaRespostas.CarregarRespostasDoDiretorioTrabalho();
    // A response whose confirmation never went out comes back from the
    // service's own pending list below.
    for (int i = ListaRespostas.Count() - 1; i >= 0; --i)
        if (!ListaRespostas.Items(i).CNFEnviado()) ListaRespostas.ApagarRespostaTEF(i);
    // Asks for the first page only, with up to 100 charges.
    TransmitirHttp("GET", "charge/pending", {}, "?currentPage=1&pageSize=100");
    if (fHTTPResultCode != 200) TratarErroHttp();
    const json j = Objeto(fHTTPResponse);
    auto c = j.find("charges");
    if (c == j.end() || !c->is_array()) return;
    // Each item is wrapped in a "charge" object, giving field 899-200 the shape of a single charge
    // answer, as InterpretarDadosDaTransacao stores it. ConteudoToProperty must come after both
    // fields are written, since it fills the properties from them.
    for (const json& item : *c) {
        TKitTEFRespAditum r;
        r.Conteudo().GravaInformacao(899, 100, "CRT");
        r.Conteudo().GravaInformacao(899, 200, JsonSemDadosCartao("{\"charge\": " + item.dump() + "}"));
        r.ConteudoToProperty();
        ListaRespostas.AdicionarRespostaTEF(r);
    }
}

// Turns the last answer into the current response. The order matters: the old content is cleared
// first, and the properties are filled last, when body and header are in place. After LimparHTTP
// the body is empty and only the header is written.
void TKitTEFAPIClassAditum::InterpretarDadosDaTransacao()
{
    TKitTEFResp& r = KitTEFAPI().UltimaRespostaTEF();
    r.Clear();
    // Card numbers as first six and last four digits; expiry, security
    // codes and tokens never reach the response file.
    if (!fHTTPResponse.empty()) r.Conteudo().GravaInformacao(899, 200, JsonSemDadosCartao(fHTTPResponse));
    AtualizarHeaderResposta();
    r.ConteudoToProperty();
}

// The layout is done before the conversion to Windows-1252 because TextoPinPad counts UTF-8
// characters. The encoded text goes in as `Consulta`, which TransmitirHttp does not encode again.
void TKitTEFAPIClassAditum::ExibirMensagemPinPad(const std::string& MsgPinPad)
{
    LimparHTTP();
    // The text is a query value: every byte outside the unreserved set is
    // encoded, so "&" or "#" in a message cannot change the request.
    TransmitirHttp("GET", "pinpad/display", {},
                   "?message=" + pdv::urlEncode(pdv::Utf8ToWindows1252(TextoPinPad(MsgPinPad))));
    if (fHTTPResultCode != 200) TratarErroHttp();
}

// Has the customer type a value on the PIN pad and returns it, or an empty string when the service
// answers without success.
std::string TKitTEFAPIClassAditum::ObterDadoPinPad(TKitTEFAPIDadoPinPad TipoDado, int32_t TimeOut, int16_t MinLen,
                                                   int16_t MaxLen)
{
    const auto tipo = TipoDadoToMessageType(TipoDado);
    if (!tipo) Erro("Captura Tipo: " + std::string(NomeEnum(TipoDado)) + " não suportada por: " + NomeClasse());
    // Default limits are fetched only if both are 0; a single 0 is sent as given.
    if (MinLen == 0 && MaxLen == 0) ObterMinMaxDadoPinPad(TipoDado, MinLen, MaxLen);
    LimparHTTP();
    ojson corpo = ojson::object();
    corpo["input"] = {{"minSize", MinLen}, {"maxSize", MaxLen}, {"messageType", *tipo}};
    // The timeout comes in milliseconds and goes out in whole seconds, rounded down: 30500 becomes
    // 30 and anything below 1000 becomes 0.
    corpo["timeout"] = TimeOut / 1000;
    // Makes TransmitirHttp mask "output" in its log. It must be reset on both ways out, or the
    // answers of later requests would be masked too.
    fOcultarResposta = true;
    try {
        TransmitirHttp("POST", "pinpad/input/getcleardata", corpo.dump());
    } catch (...) {
        fOcultarResposta = false;
        throw;
    }
    fOcultarResposta = false;
    if (fHTTPResultCode != 200) TratarErroHttp();
    const json j = Objeto(fHTTPResponse);
    return Flag(j, "success") ? Texto(j, "output") : std::string();
}

// Shows a menu on the PIN pad and returns the service's "selected" number unchanged. An answer
// without success gives 0. The timeout is cut to whole seconds, as in ObterDadoPinPad.
int32_t TKitTEFAPIClassAditum::MenuPinPad(const std::string& Titulo, const std::vector<std::string>& Opcoes,
                                          int32_t TimeOut)
{
    LimparHTTP();
    ojson corpo = ojson::object();
    corpo["menu"] = {{"title", Titulo}, {"options", Opcoes}};
    corpo["timeout"] = TimeOut / 1000;
    TransmitirHttp("POST", "pinpad/input/datapicker", corpo.dump());
    if (fHTTPResultCode != 200) TratarErroHttp();
    const json j = Objeto(fHTTPResponse);
    if (!Flag(j, "success")) return 0;
    return int32_t(Inteiro(j, "selected", -1));
}

// Returns 99 for a connected PIN pad and 0 otherwise; without "terminalInfo" the result is 0
// whatever else the answer says.
uint8_t TKitTEFAPIClassAditum::VerificarPresencaPinPad()
{
    // Called for the answer it leaves in fHTTPResponse, not for its result. After a 500 this is
    // the answer to the second question, once the service has been initialized.
    Status(true);
    const json j = Objeto(fHTTPResponse);
    auto t = j.find("terminalInfo");
    if (t == j.end() || !t->is_object()) return 0;
    // "connected" at the top of the answer or inside "terminalInfo".
    return Flag(j, "connected") || Flag(*t, "connected") ? 99 : 0;
}

}  // namespace pdv::tef
