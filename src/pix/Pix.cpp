/*
 * Talks to a bank's PIX REST API over HTTP: it gets an OAuth token, creates and queries charges,
 * asks for refunds and sets webhooks. SetPSP picks the bank's presets, from which the URL and
 * token code build each request. A call then renews the token if needed, sends, and copies the
 * JSON answer into the fields of the same TPix, so a query can overwrite the amount, key and id
 * set earlier. The receiver's CNPJ must be set before the id, and the id before a dynamic charge
 * is created or queried. The check of a paid charge stands apart: it works on the raw answer and
 * changes no object.
 */
#include "pix/Pix.h"

#include <chrono>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/kit/KitJson.h"

namespace pdv::pix {

namespace {

using json = nlohmann::json;

// An empty host means there is no built-in address for that environment, as with Santander in
// production. BaseURLApi and ReceberToken then throw unless an override was set.
struct BankHosts {
    const char* tokenPath;
    const char* tokenProducao;
    const char* tokenHomologacao;
    const char* apiProducao;
    const char* apiHomologacao;
};

// Public hosts of each bank's PIX API; BaseURLToken and BaseURLApi override them.
const BankHosts& hostsOf(TPSP psp) {
    static const BankHosts bb{"/oauth/token", "https://oauth.bb.com.br", "https://oauth.hm.bb.com.br",
                              "https://api.bb.com.br", "https://api.hm.bb.com.br"};
    static const BankHosts gerencianet{"/oauth/token", "https://api-pix.gerencianet.com.br",
                                       "https://api-pix-h.gerencianet.com.br",
                                       "https://api-pix.gerencianet.com.br",
                                       "https://api-pix-h.gerencianet.com.br"};
    static const BankHosts santander{"/sandbox/oauth/token", "", "https://trust-sandbox.api.santander.com.br",
                                     "", "https://trust-sandbox.api.santander.com.br"};
    static const BankHosts sicoob{"/cooperado/pix/token", "https://api.sicoob.com.br",
                                  "https://sandbox.sicoob.com.br", "https://api.sicoob.com.br",
                                  "https://sandbox.sicoob.com.br"};
    static const BankHosts bradesco{"/auth/server/oauth/token", "https://qrpix.bradesco.com.br",
                                    "https://qrpix-h.bradesco.com.br", "https://qrpix.bradesco.com.br",
                                    "https://qrpix-h.bradesco.com.br"};
    static const BankHosts outros{"", "", "", "", ""};
    switch (psp) {
    case TPSP::pspBancoDoBrasil: return bb;
    case TPSP::pspGerenciaNet: return gerencianet;
    case TPSP::pspSantander: return santander;
    case TPSP::pspSicoob: return sicoob;
    case TPSP::pspBradesco: return bradesco;
    default: return outros;
    }
}

// Text of a member that may come as a string or a number; empty when absent.
// An object, an array or a boolean where text is expected is a bad answer:
// turning it into text would copy whatever the PSP nested there.
std::string text(const json& j, const char* key) {
    if (!j.is_object() || !j.contains(key) || j[key].is_null()) return {};
    const json& v = j[key];
    if (v.is_string()) return v.get<std::string>();
    // dump() gives the number as JSON writes it, so a numeric 10.5 reaches money() as the text
    // "10.5", just like a quoted one.
    if (v.is_number()) return v.dump();
    throw EPixException(std::string("Resposta do PSP com o campo \"") + key + "\" inválido.");
}

// A JSON null counts as absent. Readers that test with this before assigning keep the field's
// earlier value when the bank leaves a member out.
bool has(const json& j, const char* key) { return j.is_object() && j.contains(key) && !j[key].is_null(); }

// Absent or null gives 0. A string is taken only when it is all digits and at most 18 long, which
// always fits 64 bits, so stoll cannot overflow; "-5", "3.0" and an empty string throw.
std::int64_t integer(const json& j, const char* key) {
    if (!has(j, key)) return 0;
    const json& v = j[key];
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        if (!s.empty() && ContemSoDigitos(s) && s.size() < 19) return std::stoll(s);
    }
    throw EPixException(std::string("Resposta do PSP com o campo \"") + key + "\" inválido.");
}

// Callers test has() first, so a missing amount is skipped or reported by them and does not get
// here as empty text.
Currency money(const json& j, const char* key) {
    std::string t = text(j, key);
    auto v = Currency::parse(t, Rounding::HalfEven);
    if (!v) throw EPixException(std::string("Resposta do PSP com o campo \"") + key + "\" inválido.");
    return *v;
}

// The bank APIs' answers nest a few levels (cob -> valor -> retirada ->
// saque); the one reader of outside JSON refuses anything far deeper.
json parse(const std::string& body) {
    // Both failures become EPixException, the type MotivoCobrancaPagaInvalida catches to turn an
    // unreadable answer into a reason.
    std::optional<json> j = pdv::LerJson(body);
    if (!j) throw EPixException("Resposta do PSP não é um JSON válido.");
    if (!j->is_object()) throw EPixException("Resposta do PSP não é um objeto JSON.");
    return std::move(*j);
}

std::string versao(TVersionAPI v) { return v == TVersionAPI::Pix_API_v1 ? "/v1" : "/v2"; }

// Members missing from `d` leave `out` as it was, except the settlement time: with the flag false
// an absent "liquidacao" clears it, with true the earlier time stays. The list readers pass false,
// the calls about a single refund pass true.
void lerDevolucao(const json& d, TDevolucao& out, bool comLiquidacaoSeHouver) {
    if (has(d, "id")) out.Id = text(d, "id");
    if (has(d, "rtrId")) out.RtrId = text(d, "rtrId");
    if (has(d, "valor")) out.Valor = money(d, "valor");
    if (has(d, "horario")) {
        out.Horario.Solicitacao = text(d["horario"], "solicitacao");
        if (!comLiquidacaoSeHouver || has(d["horario"], "liquidacao"))
            out.Horario.Liquidacao = text(d["horario"], "liquidacao");
    }
    if (has(d, "status")) out.Status = text(d, "status");
}

}  // namespace

void TSoftwareHouse::SetBasic(const std::string& v) {
    if (v == basic_) return;
    // Accepts the credential with or without its scheme: "abc" is kept as "Basic abc", "Basic abc"
    // unchanged. An empty value stays empty, which makes ReceberToken build the header from the
    // client id and secret.
    basic_ = (v.empty() || v.find("Basic") != std::string::npos) ? v : "Basic " + v;
}

TPix::TPix() {
    // A steady clock, because garantirToken measures the token's age with it and a change of the
    // system's date must not shorten or stretch that age. It is a replaceable member, so another
    // clock can drive expiry.
    TickCount = [] {
        using namespace std::chrono;
        return std::int64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    };
    // The bank APIs answer on the same host; redirects are never followed.
    http_.settings().followRedirects = false;
    http_.settings().cookies = true;
}

// Extra decimals are cut, not rounded, and the separator is a point whatever the locale: 10.559 is
// sent as "10.55".
std::string TPix::ValorTexto(Currency v) {
    return v.rounded(2, Rounding::Truncate).toString(2, '.');
}

// Overwrites the flags it lists, so adjust a flag by hand only after this call. A branch leaves
// alone what it does not list (Sicoob does not touch AutenticarComCertificado, for one), and such
// a setting keeps the value it had before. pspOutros changes nothing but the bank itself.
void TPix::SetPSP(TPSP v) {
    psp_ = v;
    switch (v) {
    case TPSP::pspBancoDoBrasil:
        PrefixoPixURL = true; nomePrefixo_ = "/pix"; ForcarParametroDeveloperURL = true;
        AutenticarComCertificado = false; Token.TipoBody = TTipoBody::tbChaveValor;
        Token.TipoGrantType = TTipoGrantType::gtBody; Token.EnviarEscopo = true;
        VersaoAPI = TVersionAPI::Pix_API_v1;
        break;
    case TPSP::pspGerenciaNet:
        // Without the prefix BaseURLApi ignores nomePrefixo_, so the path is just the version,
        // "/v2".
        PrefixoPixURL = false; ForcarParametroDeveloperURL = false; AutenticarComCertificado = true;
        Token.TipoBody = TTipoBody::tbJSON; Token.TipoGrantType = TTipoGrantType::gtBody;
        Token.EnviarEscopo = false; VersaoAPI = TVersionAPI::Pix_API_v2;
        break;
    case TPSP::pspSantander:
        PrefixoPixURL = true; nomePrefixo_ = "/api"; ForcarParametroDeveloperURL = false;
        AutenticarComCertificado = false; Token.TipoBody = TTipoBody::tbChaveValor;
        // gtParam moves grant_type from the form body to the query string of the token URL.
        Token.TipoGrantType = TTipoGrantType::gtParam; VersaoAPI = TVersionAPI::Pix_API_v1;
        break;
    case TPSP::pspSicoob:
        PrefixoPixURL = true; nomePrefixo_ = "/pix/api"; ForcarParametroDeveloperURL = false;
        Token.TipoBody = TTipoBody::tbChaveValor; Token.TipoGrantType = TTipoGrantType::gtBody;
        Token.EnviarEscopo = true; VersaoAPI = TVersionAPI::Pix_API_v2;
        break;
    case TPSP::pspBradesco:
        PrefixoPixURL = true; nomePrefixo_ = "/pix"; Token.TipoBody = TTipoBody::tbChaveValor;
        Token.TipoGrantType = TTipoGrantType::gtBody; VersaoAPI = TVersionAPI::Pix_API_v2;
        break;
    case TPSP::pspOutros:
        break;
    }
}

void TPix::SetCNPJRecebedor(const std::string& v) {
    if (v.empty()) throw EPixException("CNPJ do Recebedor deve ter um valor.");
    if (v == cnpjRecebedor_) return;
    if (!CNPJValido(v)) throw EPixException("CNPJ do Recebedor inválido.");
    // Kept as given; SetId extracts the digits itself when it builds the txid.
    cnpjRecebedor_ = v;
}

void TPix::SetId(const std::string& v) {
    if (cnpjRecebedor_.empty()) throw EPixException("CNPJ do Recebedor deve ter um valor.");
    const std::string cnpj = ExtrairDigitos(cnpjRecebedor_);
    if (cnpj.size() != 14) throw EPixException("O CNPJ do Recebedor difere de 14 caracteres.");
    // 4 letters + 14 CNPJ digits + at least 8 from the caller give the 26-character minimum
    // checked below. "123" is padded to "00000123" and makes exactly 26.
    const std::string candidato = "KVMZ" + cnpj + PreencherEsquerda(v, 8, '0');
    if (!id_.empty() && id_ == candidato) return;
    // Text with no digit at all, the empty string included, stops here; a mixture such as "12a"
    // passes and is refused by the next check. Both look at `v`, since the padded candidate would
    // hide an empty value behind zeros.
    if (ExtrairDigitos(v).empty()) throw EPixException("Campo \"Id\" deve conter somente dígitos.");
    if (!ContemSoDigitos(v)) throw EPixException("Formato de númeração inválida para o campo \"Id\".");
    id_ = candidato;
    if (id_.size() < 26) throw EPixException("Campo \"Id\" deve conter no mínimo 26 caracteres.");
}

// The rule applied depends on TipoChavePIX, so set the type first. An empty key is accepted, and
// clears the stored one, for the CPF/CNPJ and random types; e-mail and telephone go through their
// own checks. Keys read from a bank's answer are stored directly, without passing here.
void TPix::SetChavePIX(const std::string& v) {
    if (v == chavePix_) return;
    switch (TipoChavePIX) {
    case TTipoChavePIX::tcCPF_CNPJ:
        if (v.size() == 11 && !CPFValido(v)) throw EPixException("Chave Pix CPF inválida.");
        if (v.size() == 14 && !CNPJValido(v)) throw EPixException("Chave Pix CNPJ inválida.");
        if (!v.empty() && v.size() != 11 && v.size() != 14) throw EPixException("Chave Pix CPF ou CNPJ inválida.");
        chavePix_ = v;
        break;
    case TTipoChavePIX::tcEmail:
        if (!EmailValido(v)) throw EPixException("Chave Pix e-mail inválida.");
        chavePix_ = v;
        break;
    case TTipoChavePIX::tcTelefone:
        if (v.size() != 11) throw EPixException("Chave Pix Telefone inválida.");
        // The caller gives area code and number, 11 characters, and the country code is added
        // here: "11900000000" is stored as "+5511900000000".
        chavePix_ = "+55" + v;
        break;
    case TTipoChavePIX::tcChaveAleatoria:
        chavePix_ = v;
        break;
    }
}

// Order of the parts: host or override, Sicoob's "/cooperado", the bank's prefix, the version,
// Santander's "/sandbox". With the presets Sicoob's path ends up as "/cooperado/pix/api/v2" and
// Santander's in homologation as "/api/v1/sandbox". Callers append paths that begin with a slash.
std::string TPix::BaseURLApi() const {
    const std::string ver = versao(VersaoAPI);
    const BankHosts& h = hostsOf(psp_);
    std::string base = !baseUrlApi_.empty()
                           ? baseUrlApi_
                           : (TipoAmbiente == TTipoAmbiente::taProducao ? h.apiProducao : h.apiHomologacao);
    if (base.empty()) throw EPixException("URL da API deve ser informada.");
    while (!base.empty() && base.back() == '/') base.pop_back();
    // Trailing slashes are already gone, so an override ending in "/cooperado/" is recognised and
    // does not get the segment twice.
    if (psp_ == TPSP::pspSicoob && !base.ends_with("/cooperado")) base += "/cooperado";
    base += PrefixoPixURL ? nomePrefixo_ + ver : ver;
    if (psp_ == TPSP::pspSantander && TipoAmbiente == TTipoAmbiente::taHomologacao) base += "/sandbox";
    return base;
}

// Runs before the token request and again for the headers of each API call, so a certificate
// changed in between is used from the next request on. It throws only when both values are empty.
void TPix::aplicarCertificado() {
    if (!AutenticarComCertificado) return;
    const TCertificado& c = SoftwareHouse.Certificado;
    if (c.Nome.empty() && c.Senha.empty())
        throw EPixException("Para autenticação com certicado informar as credenciais.");
    http_.settings().clientCertificate = pdv::ClientCertificate::pemFiles(c.Nome, c.Senha);
}

// Builds headers, body and URL from the presets of SetPSP, posts them and fills Token. An
// unsuccessful status throws at requireSuccess, before the stored token is touched.
void TPix::ReceberToken() {
    aplicarCertificado();
    const bool jsonBody = Token.TipoBody == TTipoBody::tbJSON;
    std::string basic = SoftwareHouse.Basic();
    // An explicit Basic value wins; otherwise the header is the Base64 of "id:secret", as HTTP
    // basic authentication defines it.
    if (basic.empty()) basic = "Basic " + Base64(SoftwareHouse.Client_Id + ":" + SoftwareHouse.Client_Secret);
    HttpHeaders headers = {
        {"Accept", "*/*"},
        {"Content-Type", std::string(jsonBody ? "application/json" : "application/x-www-form-urlencoded") +
                             "; charset=UTF-8"},
        {"Connection", "keep-alive"},
        {"cache-control", "no-cache"},
        {"Authorization", basic},
    };

    std::string body;
    if (jsonBody) {
        if (Token.TipoGrantType == TTipoGrantType::gtBody) body = R"({"grant_type": "client_credentials"})";
    } else {
        HttpHeaders form;
        // These two banks get the credentials in the form as well as in the Authorization header.
        if (psp_ == TPSP::pspSantander || psp_ == TPSP::pspSicoob) {
            form.emplace_back("client_id", SoftwareHouse.Client_Id);
            form.emplace_back("client_secret", SoftwareHouse.Client_Secret);
        }
        form.emplace_back("Content-Type", "application/x-www-form-urlencoded");
        if (Token.TipoGrantType == TTipoGrantType::gtBody) form.emplace_back("grant_type", "client_credentials");
        if (Token.EnviarEscopo) form.emplace_back("scope", "cob.read cob.write pix.read pix.write");
        body = pdv::formUrlEncode(form);
    }

    const BankHosts& h = hostsOf(psp_);
    std::string url = BaseURLToken;
    if (url.empty()) {
        const char* host = TipoAmbiente == TTipoAmbiente::taProducao ? h.tokenProducao : h.tokenHomologacao;
        // With no host for this environment the URL stays empty and the next check throws, instead
        // of posting to a bare path.
        if (*host) url = std::string(host) + h.tokenPath;
    }
    if (url.empty()) throw EPixException("URL do Token deve ser informada.");
    // Matters for overrides given as a host alone, since the built-in paths already contain
    // "/token". The query string has to be added after this, or the path would land behind it.
    if (url.find("/token") == std::string::npos) url += "/token";
    if (Token.TipoGrantType == TTipoGrantType::gtParam) url += "?grant_type=client_credentials";
    Token.URLToken = url;

    pdv::HttpResponse r = http_.perform({"POST", url, headers, body});
    r.requireSuccess();
    json j = parse(r.body);
    Token.ArrivalTick = TickCount();
    if (!has(j, "access_token")) throw EPixException("Resposta do PSP sem o campo \"access_token\".");
    Token.Acess_token = text(j, "access_token");
    Token.token_type = text(j, "token_type");
    // An answer without "expires_in" gives 0, and garantirToken then asks for a new token before
    // the next call.
    Token.expires_in = integer(j, "expires_in");
    if (!Token.EnviarEscopo) Token.scope = text(j, "scope");
}

void TPix::garantirToken() {
    // The age is cut to whole seconds: with expires_in 3600, a token 3,599,999 ms old counts as
    // 3599 and is still used, and at 3,600,000 ms it is renewed.
    if (Token.Acess_token.empty() || (TickCount() - Token.ArrivalTick) / 1000 >= Token.expires_in)
        ReceberToken();
}

// Reads the current token, so garantirToken has to come first; the public calls do that before
// they send.
HttpHeaders TPix::cabecalhosApi(bool comCharset) {
    aplicarCertificado();
    return {
        {"Accept", "*/*"},
        {"Content-Type", comCharset ? "application/json; charset=UTF-8" : "application/json"},
        {"Connection", "keep-alive"},
        {"cache-control", "no-cache"},
        {"Authorization", "Bearer " + Token.Acess_token},
    };
}

// The result starts with "?", so it can only close a URL that has no query yet. It is empty unless
// the preset asks for it, and a missing key throws before the request is sent.
std::string TPix::chaveDesenvolvedor() const {
    if (!ForcarParametroDeveloperURL) return {};
    if (SoftwareHouse.developer_application_key.empty())
        throw EPixException("Não foi informada a chave de aplicação do Desenvolvedor.\r\"developer_application_key\"");
    return "?gw-dev-app-key=" + pdv::urlEncode(SoftwareHouse.developer_application_key);
}

// Creating (PUT) and querying (GET) use this same address, so the id must still be the one the
// charge was created with.
std::string TPix::urlCob() const {
    if (id_.empty()) throw EPixException("Campo do ID deve ser informado na transação.");
    return BaseURLApi() + "/cob/" + pdv::urlEncode(id_) + chaveDesenvolvedor();
}

pdv::HttpResponse TPix::enviar(const std::string& method, const std::string& url, const std::string& body,
                               bool comCharset) {
    pdv::HttpResponse r = http_.perform({method, url, cabecalhosApi(comCharset), body});
    r.requireSuccess();
    return r;
}

// A dynamic code points to the charge through its location, so the txid field carries only the
// "***" placeholder. Location must have been read from the bank's answer first.
void TPix::atualizarQrDinamico() {
    QrCode.SetLocation(Location);
    QrCode.SetTxId("***");
    QrCode.SetMerchantName(Devedor.Nome);
    QrCode.SetMerchantCity(Devedor.Cidade);
    QrCode.SetUniquePayment(true);
}

// With `consulta` false, the answer to a creation, the payer, amount and key stay as the caller
// set them; with true the bank's values replace them. A caller that wants to compare amounts must
// therefore keep its own copy. The raw body is stored before parsing, so it is available even when
// parsing throws.
void TPix::LerCobranca(const std::string& body, bool consulta) {
    retorno_ = body;
    json j = parse(body);
    if (consulta) {
        if (has(j, "devedor")) {
            const json& d = j["devedor"];
            if (has(d, "nome")) Devedor.Nome = text(d, "nome");
            if (has(d, "cpf")) Devedor.Documento = text(d, "cpf");
            else if (has(d, "cnpj")) Devedor.Documento = text(d, "cnpj");
        }
        if (has(j, "valor") && has(j["valor"], "original")) Valor = money(j["valor"], "original");
        if (has(j, "chave")) chavePix_ = text(j, "chave");
    }
    if (has(j, "location")) Location = text(j, "location");
    if (has(j, "status")) status_ = text(j, "status");
    if (has(j, "solicitacaoPagador")) DescricaoPagamento = text(j, "solicitacaoPagador");
    if (has(j, "revisao")) revisao_ = int(integer(j, "revisao"));
    if (has(j, "calendario")) {
        // Unlike the top-level members, those missing inside "calendario" or "loc" are reset to
        // empty text or 0.
        Calendario.Criacao = text(j["calendario"], "criacao");
        Calendario.Expiracao = integer(j["calendario"], "expiracao");
    }
    if (has(j, "loc")) {
        Loc.Id = integer(j["loc"], "id");
        Loc.Location = text(j["loc"], "location");
        Loc.TipoCob = text(j["loc"], "tipoCob");
    }
    if (consulta && has(j, "pix") && j["pix"].is_array()) {
        // Each payment overwrites the same fields, including the amount read above from
        // "original". After payments of 30.00 and 20.00, Valor is 20.00, the last one and not the
        // sum.
        for (const json& p : j["pix"]) {
            if (has(p, "txid")) id_ = text(p, "txid");
            if (has(p, "endToEndId")) EndToEndId = text(p, "endToEndId");
            if (has(p, "valor")) Valor = money(p, "valor");
            if (has(p, "chave")) chavePix_ = text(p, "chave");
            if (has(p, "devolucoes") && p["devolucoes"].is_array())
                for (const json& d : p["devolucoes"]) lerDevolucao(d, Devolucao, false);
        }
    }
}

void TPix::CriarCobranca() {
    // A static code is made from the key and amount on this machine: no token, no id and no
    // request to the bank.
    if (TipoQrCode == TTipoQrCode::tqEstatico) {
        QrCode.SetPixKey(chavePix_);
        QrCode.SetTxId("***");
        QrCode.SetAmount(Valor);
        QrCode.SetDescription(DescricaoPagamento);
        QrCode.SetMerchantName(Devedor.Nome);
        QrCode.SetMerchantCity(Devedor.Cidade);
        QrCode.SetUniquePayment(true);
        return;
    }
    garantirToken();
    const std::string url = urlCob();
    nlohmann::ordered_json body;
    // In seconds: the one hour that RelogioPix's default 3600 checks, 1000 ms apart, also add up
    // to.
    body["calendario"] = {{"expiracao", 3600}};
    // The payer goes in only with both document and name; with just one of them the charge is
    // created without a payer.
    if (!Devedor.Documento.empty() && !Devedor.Nome.empty()) {
        nlohmann::ordered_json d;
        d[Devedor.TipoInscricao == TTipoInscricao::pFisica ? "cpf" : "cnpj"] = Devedor.Documento;
        d["nome"] = Devedor.Nome;
        body["devedor"] = d;
    }
    body["valor"] = {{"original", ValorTexto(Valor)}};
    body["chave"] = chavePix_;
    body["solicitacaoPagador"] = DescricaoPagamento;
    std::string text;
    // dump() throws on text that is not valid UTF-8. This happens before the PUT, so the bank has
    // not been asked for anything yet.
    try {
        text = body.dump();
    } catch (const nlohmann::json::exception&) {
        throw EPixException("Texto inválido (não é UTF-8) nos dados da cobrança PIX.");
    }
    LerCobranca(enviar("PUT", url, text, false).body, false);
    // Must follow LerCobranca, which fills both Loc.Id for the bank's own QR code and Location for
    // the one built here.
    if (QrCode.QrCodeFromAPI)
        GerarQRCodeLocation(std::to_string(Loc.Id));
    else
        atualizarQrDinamico();
}

void TPix::ConsultarCobranca() {
    garantirToken();
    const std::string url = urlCob();
    pdv::HttpResponse r;
    try {
        r = http_.perform({"GET", url, cabecalhosApi(true), {}});
        r.requireSuccess();
    } catch (const pdv::HttpError& e) {
        // Only status 400 gets the friendly sentence; other failures send "\r" and the technical
        // text. The details reach the user through OnErro alone, as EAbort carries none. Errors of
        // the token or of a missing id arise before the try and keep their own type.
        const std::string msg =
            std::string(e.status() == 400 ? "Não há informações para os dados informados." : "") + "\r" + e.what();
        if (OnErro) OnErro(msg);
        throw EAbort();
    }
    LerCobranca(r.body, true);
    // Called after the answer was read, so the handler finds the amount and endToEndId of this
    // query already in the object.
    if (Trim(status_) == "CONCLUIDA" && OnStatusCobConcluida) OnStatusCobConcluida(id_, status_);
    // Rebuilds the code of a charge still waiting for payment, so that it can be shown again.
    if (status_ == "ATIVA") atualizarQrDinamico();
}

// Returns nothing when the answer matches the charge, otherwise a Portuguese clause to put in a
// message. It does not look at "status", so an empty result alone does not mean the charge was
// paid.
std::optional<std::string> MotivoCobrancaPagaInvalida(const std::string& resposta, const std::string& txid,
                                                      Currency valor) {
    const Currency cobrado = valor.rounded(2, Rounding::HalfAwayFromZero);
    const auto reais = [](Currency v) { return "R$ " + v.toBr(2); };
    try {
        const json j = parse(resposta);
        const std::string id = Trim(text(j, "txid"));
        if (id.empty()) return std::string("a resposta do banco não traz o txid da cobrança");
        if (id != txid) return "o banco respondeu pela cobrança " + id + ", não pela " + txid;
        if (!has(j, "valor") || !has(j["valor"], "original"))
            return std::string("a resposta do banco não traz o valor da cobrança");
        const Currency original = money(j["valor"], "original");
        if (original != cobrado)
            return "o valor da cobrança no banco (" + reais(original) + ") difere do valor cobrado (" + reais(cobrado) +
                   ")";
        // Without the list, or with an empty one, only the txid and the original amount are
        // compared.
        if (has(j, "pix")) {
            if (!j["pix"].is_array()) return std::string("a lista de PIX recebidos da resposta do banco é inválida");
            if (!j["pix"].empty()) {
                Currency pago;
                for (const json& p : j["pix"]) {
                    const std::string deQuem = Trim(text(p, "txid"));
                    // An entry without a txid is accepted, because the enclosing charge has
                    // already been matched; only a different one is refused.
                    if (!deQuem.empty() && deQuem != txid)
                        return "o banco lista um PIX da cobrança " + deQuem + " nesta cobrança";
                    if (!has(p, "valor")) return std::string("um PIX recebido da resposta do banco não traz o valor");
                    const Currency recebido = money(p, "valor");
                    // Zero and negative entries are refused one by one, as they could otherwise
                    // balance the sum: 60.00 and -10.00 would pass for a charge of 50.00.
                    if (recebido <= Currency())
                        return "o banco lista um PIX recebido de " + reais(recebido) + " nesta cobrança";
                    const std::optional<Currency> soma = pago.plusChecked(recebido);
                    if (!soma) return std::string("os valores recebidos da resposta do banco passam do limite");
                    pago = *soma;
                }
                // The sum has to be exact: for 50.00, payments of 30.00 and 20.00 pass, while
                // 30.00 alone or 60.00 gives a reason.
                if (pago != cobrado)
                    return "o valor recebido no banco (" + reais(pago) + ") difere do valor cobrado (" + reais(cobrado) +
                           ")";
            }
        }
    } catch (const EPixException& e) {
        return std::string("a resposta do banco é ilegível (") + e.what() + ")";
    }
    return std::nullopt;
}

void TPix::GerarQRCodeLocation(const std::string& ALoc_Id) {
    const std::string t = Trim(ALoc_Id);
    // The order of the tests matters: stoll runs only on 1 to 18 digits, so it can neither fail to
    // parse nor overflow. An id of 0, as when the answer brought no "loc" id, is refused here.
    if (t.empty() || !ContemSoDigitos(t) || t.size() > 18 || std::stoll(t) <= 0)
        throw EPixException("Location Id não definido para gerar o QR Code.");
    garantirToken();
    json j = parse(enviar("GET", BaseURLApi() + "/loc/" + pdv::urlEncode(t) + "/qrcode", {}, true).body);
    if (!has(j, "qrcode")) throw EPixException("Resposta do PSP sem o campo \"qrcode\".");
    QrCode.SetPayLoad(text(j, "qrcode"));
}

// Both dates are sent as midnight, so the interval ends as the final day begins: the 10th to the
// 11th covers the 10th. Banco do Brasil gets the -03:00 offset, the others UTC.
void TPix::ConsultarPIXRecebidos(const std::string& AId, TDateTime ADataInicial, TDateTime ADataFinal) {
    garantirToken();
    std::string url;
    if (psp_ == TPSP::pspBancoDoBrasil) {
        url = BaseURLApi() + "/?gw-dev-app-key=" + pdv::urlEncode(SoftwareHouse.developer_application_key) +
              "&inicio=" + pdv::urlEncode(DataISO(ADataInicial) + "T00:00:00.00-03:00") +
              "&fim=" + pdv::urlEncode(DataISO(ADataFinal) + "T00:00:00.00-03:00");
    } else {
        url = BaseURLApi() + "/pix?inicio=" + pdv::urlEncode(DataISO(ADataInicial) + "T00:00:00.000Z") +
              "&fim=" + pdv::urlEncode(DataISO(ADataFinal) + "T00:00:00.000Z");
        if (!AId.empty()) url += "&txId=" + pdv::urlEncode(AId);
    }
    json j = parse(enviar("GET", url, {}, true).body);
    // No list is not an error: the fields simply keep their earlier values.
    if (!has(j, "pix") || !j["pix"].is_array()) return;
    for (const json& p : j["pix"]) {
        if (has(p, "txid")) id_ = text(p, "txid");
        if (has(p, "endToEndId")) EndToEndId = text(p, "endToEndId");
        if (has(p, "valor")) Valor = money(p, "valor");
        if (has(p, "chave")) chavePix_ = text(p, "chave");
        if (has(p, "devolucoes") && p["devolucoes"].is_array())
            for (const json& d : p["devolucoes"]) lerDevolucao(d, Devolucao, false);
        // With an id the first entry is enough; without one the loop runs on and the fields end up
        // holding the last entry.
        if (!AId.empty()) break;
    }
}

void TPix::ConsultarPIX(const std::string& AEndToEndId) {
    // Refused before a token is requested, so this call causes no traffic for Santander.
    if (psp_ == TPSP::pspSantander)
        throw EPixException("EndPoint não disponivel para o Banco Santander na API v1.1");
    garantirToken();
    std::string url = BaseURLApi() + "/pix/" + pdv::urlEncode(AEndToEndId);
    if (psp_ == TPSP::pspBancoDoBrasil)
        url += "/?gw-dev-app-key=" + pdv::urlEncode(SoftwareHouse.developer_application_key);
    json j = parse(enviar("GET", url, {}, true).body);
    if (has(j, "txid")) id_ = text(j, "txid");
    if (has(j, "chave")) chavePix_ = text(j, "chave");
    if (has(j, "valor")) Valor = money(j, "valor");
}

void TPix::DevolucaoPIX(const std::string& AEndToEndId, const std::string& AId, Currency AValor) {
    std::string id = AId;
    if (id.empty()) {
        // Looks the payment up first so that id_ holds its txid, which then serves as the refund's
        // id. The lookup also overwrites Valor, but the refund uses AValor. Other banks use the
        // id_ already held.
        if (psp_ == TPSP::pspGerenciaNet) ConsultarPIX(AEndToEndId);
        id = id_;
    }
    garantirToken();
    const std::string url =
        BaseURLApi() + "/pix/" + pdv::urlEncode(AEndToEndId) + "/devolucao/" + pdv::urlEncode(id);
    nlohmann::ordered_json body = {{"valor", ValorTexto(AValor)}};
    // The refund's id is part of the address, so repeating the call with the same ids addresses
    // the same refund.
    json j = parse(enviar("PUT", url, body.dump(), true).body);
    lerDevolucao(j, Devolucao, true);
}

void TPix::ConsultarDevolucaoPIX(const std::string& AEndToEndId, const std::string& AId) {
    garantirToken();
    const std::string url =
        BaseURLApi() + "/pix/" + pdv::urlEncode(AEndToEndId) + "/devolucao/" + pdv::urlEncode(AId);
    json j = parse(enviar("GET", url, {}, true).body);
    lerDevolucao(j, Devolucao, true);
}

void TPix::ConfigurarWebHook(const std::string& AChavePix, const std::string& AWebHookURL) {
    // Counts bytes: 77 pass, 78 throw before any request.
    if (AChavePix.size() > 77)
        throw EPixException("Chave pix: " + AChavePix + " inválida para configuração de WebHook.");
    garantirToken();
    const std::string url = BaseURLApi() + "/webhook/" + pdv::urlEncode(AChavePix) + chaveDesenvolvedor();
    nlohmann::ordered_json body = {{"webhookUrl", AWebHookURL}};
    // The answer's body is dropped; returning without an exception is the sign of success.
    enviar("PUT", url, body.dump(), false);
}

void TPix::ConsultarWebHook(const std::string& AChavePix) {
    if (AChavePix.size() > 77)
        throw EPixException("Chave pix: " + AChavePix + " inválida para configuração de WebHook.");
    garantirToken();
    const std::string url = BaseURLApi() + "/webhook/" + pdv::urlEncode(AChavePix) + chaveDesenvolvedor();
    json j = parse(enviar("GET", url, {}, false).body);
    // Assigned without has(), so members missing from the answer clear what an earlier query left.
    webhook_.Chave = text(j, "chave");
    webhook_.WebHookUrl = text(j, "webhookUrl");
    webhook_.Cricao = text(j, "criacao");
}

}  // namespace pdv::pix
