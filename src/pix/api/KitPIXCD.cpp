/*
 * Connects a PIX checkout component to a payment service provider, builds static and dynamic QR
 * codes, and carries out the provider's HTTP calls. TKitPixCD and TKitPSP hold pointers to each
 * other, and their setters and destructors keep both ends in agreement. A call starts with
 * PrepararHTTP, which logs in and empties the request fields; the caller then fills in parameters
 * and body, and AcessarEndPoint builds the URL and hands over to TransmitirHttp, which runs one
 * UmaTroca per hop. TKitPSPCertificate adds the client certificate while the headers are being set
 * up. Log lines pass through MascararSegredos before a handler or the log file receives them.
 */
#include "pix/api/KitPIXCD.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <cctype>
#include <cstring>

#include "platform/host/PrivateFiles.h"
#include "platform/kit/KitStr.h"
#include "platform/validators/KitValidador.h"

namespace pdv::pix {

namespace {

// Shared by the static QR code call and Componente(), so a missing link between component and PSP
// reads the same from either side.
const char* const kSemComponente = "Componente KitPSP não atribuido";

// Local time with a two-digit year and milliseconds after a last colon; 42,000,000 ns divided by
// 1,000,000 prints as 042.
std::string CarimboLog() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    char b[40];
    std::snprintf(b, sizeof b, "%02d/%02d/%02d %02d:%02d:%02d:%03d", tm.tm_mday, tm.tm_mon + 1,
                  tm.tm_year % 100, tm.tm_hour, tm.tm_min, tm.tm_sec, int(ts.tv_nsec / 1000000));
    return b;
}

// Puts each entry on a line of its own, which the header masking relies on: it accepts a header
// name only at the start of a line.
std::string Juntar(const std::vector<std::string>& linhas) {
    std::string r;
    for (const auto& l : linhas) r += l + "\n";
    return r;
}

// Trailing zeros go first, then a point left bare: 12.5000 becomes 12.5, and 10.0000 becomes "10."
// and then 10. The point stops the loop, so the zeros of 100 survive.
std::string ValorLog(Currency v) {
    // A point as separator and no fixed number of decimals.
    std::string t = v.toString(4, '.');
    while (!t.empty() && t.back() == '0') t.pop_back();
    if (!t.empty() && t.back() == '.') t.pop_back();
    return t;
}

}  // namespace

// ---- masking ----------------------------------------------------------------

namespace {

// Replaces [ini, fim) of both the text and its lower-case twin by the mask.
void Trocar(std::string& t, std::string& baixo, std::size_t ini, std::size_t fim) {
    // Both strings get the same replacement at the same offsets, so positions found in the
    // lower-case twin stay valid in the text. Changing one alone would shift later masks onto the
    // wrong characters.
    t.replace(ini, fim - ini, kMascara);
    baixo.replace(ini, fim - ini, kMascara);
}

// Used in two ways for name=value pairs: one of these must stand before the name, unless it opens
// the text, and the next one ends the value.
bool Separador(char c) { return c == '&' || c == '?' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// Plain scanning, no regular expressions: a log line may be a multi-megabyte
// answer of the PSP, and backtracking matchers recurse per character.
std::string MascararSegredos(std::string t, const std::vector<std::string>& segredos) {
    // Known secret values go first, wherever they occur. Values under four characters are skipped:
    // an unset token arrives here as an empty string, and a very short one would match ordinary
    // text. This must run before the lower-case twin is made, or the two would differ in length.
    for (const auto& s : segredos)
        if (s.size() >= 4) t = ReplaceAll(t, s, kMascara);
    std::string baixo = LowerCase(t);
    // Header lines: "Name: value" or "Name:value".
    for (const char* nome : {"authorization", "x-sandbox-token", "proxy-authorization"}) {
        const std::size_t n = std::strlen(nome);
        // Searching on from p + 1 is enough after a replacement, because the name itself stays and
        // only what follows its colon changes.
        for (std::size_t p = baixo.find(nome); p != std::string::npos; p = baixo.find(nome, p + 1)) {
            std::size_t q = p;
            while (q > 0 && (baixo[q - 1] == ' ' || baixo[q - 1] == '\t')) --q;
            // Walking back over blanks must end at the start of the text or at a line break; a
            // header name in the middle of a sentence is left alone.
            if (q > 0 && baixo[q - 1] != '\n' && baixo[q - 1] != '\r') continue;
            std::size_t c = p + n;
            while (c < baixo.size() && baixo[c] == ' ') ++c;
            if (c >= baixo.size() || baixo[c] != ':') continue;
            const std::size_t fim = baixo.find_first_of("\r\n", c);
            const std::size_t f = fim == std::string::npos ? baixo.size() : fim;
            // The whole rest of the line is replaced, scheme word included: "Authorization:Bearer
            // abc" becomes "Authorization: " plus the mask. With nothing after the colon there is
            // nothing to replace.
            if (f > c + 1) {
                t.replace(c + 1, f - c - 1, std::string(" ") + kMascara);
                baixo.replace(c + 1, f - c - 1, std::string(" ") + kMascara);
            }
        }
    }
    for (const char* nome : {"client_secret", "access_token", "refresh_token", "id_token",
                             "password", "senha", "client_assertion"}) {
        // Form and query notation. In "a=1&senha=xyz&b=2" the name follows "&", so "xyz" is
        // replaced up to the next "&"; in "minhasenha=xyz" the character before the name is a
        // letter and the match is passed over.
        const std::string form = std::string(nome) + "=";
        for (std::size_t p = baixo.find(form); p != std::string::npos; p = baixo.find(form, p + 1)) {
            if (p > 0 && !Separador(baixo[p - 1])) continue;
            const std::size_t ini = p + form.size();
            std::size_t fim = ini;
            while (fim < baixo.size() && !Separador(baixo[fim])) ++fim;
            if (fim > ini) Trocar(t, baixo, ini, fim);
        }
        // JSON notation: quoted name, colon, quoted value, with white space allowed around the
        // colon. Numbers, null and objects fail the opening quote test and stay as they are.
        const std::string chave = "\"" + std::string(nome) + "\"";
        for (std::size_t p = baixo.find(chave); p != std::string::npos; p = baixo.find(chave, p + 1)) {
            std::size_t c = p + chave.size();
            while (c < baixo.size() && std::isspace(static_cast<unsigned char>(baixo[c]))) ++c;
            if (c >= baixo.size() || baixo[c] != ':') continue;
            ++c;
            while (c < baixo.size() && std::isspace(static_cast<unsigned char>(baixo[c]))) ++c;
            if (c >= baixo.size() || baixo[c] != '"') continue;
            const std::size_t ini = c + 1;
            // A backslash skips two characters, so an escaped quote does not end the value early.
            // A backslash at the very end of a truncated text would step past it, hence the clamp
            // that follows.
            std::size_t fim = ini;
            while (fim < baixo.size() && baixo[fim] != '"') fim += baixo[fim] == '\\' ? 2 : 1;
            if (fim > baixo.size()) fim = baixo.size();
            Trocar(t, baixo, ini, fim);
        }
    }
    // PEM private keys, whatever their kind.
    for (std::size_t p = baixo.find("-----begin "); p != std::string::npos;
         p = baixo.find("-----begin ", p + 1)) {
        // 11 is the length of "-----begin ", so this finds the dashes that close the header line.
        // A header without them ends the scan.
        const std::size_t fimCab = baixo.find("-----", p + 11);
        if (fimCab == std::string::npos) break;
        // Certificates and other public blocks keep their content; the test looks at the header
        // label alone.
        if (baixo.substr(p, fimCab - p).find("private key") == std::string::npos) continue;
        const std::size_t ini = fimCab + 5;
        std::size_t fim = baixo.find("-----end", ini);
        // A key cut off before its end line is masked to the end of the text.
        if (fim == std::string::npos) fim = baixo.size();
        Trocar(t, baixo, ini, fim);
    }
    return t;
}

// ---- receiver ----------------------------------------------------------------

void TKitPixRecebedor::Nome(const std::string& v) {
    // Accents are removed before the cut, so the limit of 25 applies to the text as it will be
    // sent. The outer Trim drops a blank that the cut may leave at the end.
    fNome = Trim(Utf8Left(TiraAcentos(Trim(v)), 25));
}

void TKitPixRecebedor::Cidade(const std::string& v) {
    // Same steps as for the name, with the 15 characters that the BR Code allows for the city.
    fCidade = Trim(Utf8Left(TiraAcentos(Trim(v)), 15));
}

void TKitPixRecebedor::UF(const std::string& v) {
    const std::string t = Trim(v);
    if (t == fUF) return;
    // Empty is accepted without validation and clears the state.
    if (!t.empty()) {
        const std::string m = ValidarUFDoc(UpperCase(t));
        if (!m.empty()) throw EKitPixException(m);
    }
    fUF = t;
}

void TKitPixRecebedor::CEP(const std::string& v) { fCEP = OnlyNumber(v); }

// Zero means no category and skips the range test. Otherwise 100 to 9999 is accepted, so 99 is
// refused and leaves the old value in place.
void TKitPixRecebedor::CodCategoriaComerciante(int v) {
    if (v == fMCC) return;
    if (v != 0 && (v < 100 || v > 9999)) throw EKitPixException("MCC fora da Faixa, 0100-9999");
    fMCC = v;
}

void TKitPixRecebedor::Clear() {
    fNome.clear();
    fCidade.clear();
    fUF.clear();
    fCEP.clear();
    fMCC = 0;
}

// ---- component ----------------------------------------------------------------

TKitPixCD::~TKitPixCD() {
    // The link is cut directly on the PSP rather than through its setter, which would call back
    // into this object while it is being destroyed.
    if (psp_ && psp_->kitPixCD_ == this) psp_->kitPixCD_ = nullptr;
}

// Counterpart of TKitPSP::KitPixCD: each setter updates its own pointer and then calls the other.
// Attaching a PSP that belongs to another component also detaches it there, since its setter tells
// the former component to let go.
void TKitPixCD::PSP(TKitPSP* psp) {
    if (psp == psp_) return;
    RegistrarLog(psp ? std::string("Atribuindo PSP: ") + psp->ClassName() + ", Nome: " + psp->Name
                     : std::string("Atribuindo PSP: Nil"),
                 1);
    TKitPSP* antigo = psp_;
    // The new pointer must be stored before either setter is called. They call back only when this
    // side still disagrees, so the early store is what ends the mutual recursion.
    psp_ = psp;
    if (antigo && antigo->kitPixCD_ == this) antigo->KitPixCD(nullptr);
    if (psp && psp->kitPixCD_ != this) psp->KitPixCD(this);
    if (OnQuandoAlterarPSP) OnQuandoAlterarPSP();
}

void TKitPixCD::RegistrarLog(const std::string& linha0, int nivel,
                             const std::vector<std::string>& segredos) {
    // Lines above the configured level are dropped before any masking work is done.
    if (NivelLog < nivel) return;
    std::vector<std::string> todos = segredos;
    // The PSP is asked for its secrets on each line, so a token renewed a moment ago is already
    // covered. The caller's list adds values that the PSP does not hold.
    if (psp_) {
        for (auto& s : psp_->Segredos()) todos.push_back(std::move(s));
    }
    const std::string linha = MascararSegredos(linha0, todos);
    bool tratado = false;
    // The handler receives the masked line and can set the flag to claim it; the file is then left
    // out. Without a handler the flag stays false and the line goes to ArqLOG, if one is named.
    if (QuandoGravarLog) QuandoGravarLog(linha, tratado);
    if (tratado || ArqLOG.empty()) return;
    // A log that cannot be written must not stop a payment; it carries the
    // payer's data, so it is the checkout user's only.
    pdv::host::appendPrivateFile(QString::fromStdString(ArqLOG),
                                 QByteArray::fromStdString(CarimboLog() + " - " + linha + "\r\n"));
}

// Shorthand that takes the key from the attached PSP, so it needs one; the overload below works
// from an explicit key and does not require a PSP.
std::string TKitPixCD::GerarQRCodeEstatico(Currency valor, const std::string& infoAdicional,
                                           const std::string& TxId) {
    if (!psp_) DispararExcecao(EKitPixException(kSemComponente), "EKitPixException");
    return GerarQRCodeEstatico(psp_->ChavePIX(), valor, infoAdicional, TxId);
}

std::string TKitPixCD::GerarQRCodeEstatico(const std::string& chavePix, Currency valor,
                                           const std::string& infoAdicional,
                                           const std::string& TxId) {
    RegistrarLog("GerarQRCodeEstatico( " + ValorLog(valor) + ", " + chavePix + ", " +
                     infoAdicional + ", " + TxId + " )",
                 1);
    // Problems are collected and raised together, one per line, so that the user sees the whole
    // list instead of one per attempt.
    std::string erros;
    if (Recebedor.Nome().empty()) erros += "Nome do Recebedor não informado\n";
    if (Recebedor.Cidade().empty()) erros += "Cidade do Recebedor não informada\n";
    if (chavePix.empty()) erros += "Chave Pix não informada\n";
    if (IdentificarTipoChave(chavePix) == TKitPIXTipoChave::tchNenhuma)
        erros += "Chave Pix inválida\n";
    if (!erros.empty()) DispararExcecao(EKitPixException(erros), "EKitPixException");
    TKitPIXQRCodeEstatico qr;
    qr.Clear();
    qr.SetMerchantName(Recebedor.Nome());
    qr.SetMerchantCity(Recebedor.Cidade());
    qr.SetPostalCode(Recebedor.CEP());
    qr.SetPixKey(chavePix);
    qr.SetTransactionAmount(valor);
    qr.SetAdditionalInfo(infoAdicional);
    qr.SetTxId(TxId);
    // The text is built here from the elements set above; the receiver's values were already
    // stripped of accents and shortened by their setters.
    const std::string r = qr.AsString();
    RegistrarLog("   " + r, 1);
    return r;
}

// Unlike the static code, this one carries the location of a charge held by the PSP, so no key is
// asked for and transaction id and amount are optional.
std::string TKitPixCD::GerarQRCodeDinamico(const std::string& Location, const std::string& TxID,
                                           Currency valor) {
    RegistrarLog("GerarQRCodeDinamico( " + Location + (TxID.empty() ? "" : ", " + TxID) +
                     (valor.raw() > 0 ? ", " + ValorLog(valor) : "") + " )",
                 1);
    std::string erros;
    if (Recebedor.Nome().empty()) erros += "Nome do Recebedor não informado\n";
    if (Recebedor.Cidade().empty()) erros += "Cidade do Recebedor não informada\n";
    if (!erros.empty()) DispararExcecao(EKitPixException(erros), "EKitPixException");
    TKitPIXQRCodeDinamico qr;
    qr.Clear();
    qr.SetMerchantName(Recebedor.Nome());
    qr.SetMerchantCity(Recebedor.Cidade());
    qr.SetPostalCode(Recebedor.CEP());
    qr.SetURL(Location);
    // An empty id and a zero amount are not passed on, so the object keeps for those elements
    // whatever Clear() left there.
    if (!TxID.empty()) qr.SetTxId(TxID);
    if (!valor.isZero()) qr.SetTransactionAmount(valor);
    const std::string r = qr.AsString();
    RegistrarLog("   " + r, 1);
    return r;
}

// ---- query parameters ----------------------------------------------------------------

void TKitQueryParams::Values(const std::string& nome, const std::string& valor) {
    // The first entry with this name is overwritten in place, which keeps the order of the
    // parameters; a new name goes to the end. Comparison is case-sensitive.
    for (auto& [n, v] : linhas_)
        if (n == nome) {
            v = valor;
            return;
        }
    linhas_.emplace_back(nome, valor);
}

// A missing name and a name with an empty value both give an empty string.
std::string TKitQueryParams::Values(const std::string& nome) const {
    for (const auto& [n, v] : linhas_)
        if (n == nome) return v;
    return "";
}

std::string TKitQueryParams::AsURL() const {
    std::string r;
    for (const auto& [n, v] : linhas_) {
        // Entries without a name, which SetAsURL creates for a part that has no "=", are kept in
        // the list but not written out.
        if (n.empty()) continue;
        if (!r.empty()) r += '&';
        r += urlEncode(n) + "=" + urlEncode(v);
    }
    return r;
}

// Replaces the current list. "?a=1%262&b" gives the pair a with "1&2" and a nameless entry "b".
void TKitQueryParams::SetAsURL(const std::string& texto) {
    linhas_.clear();
    std::string t = Trim(texto);
    if (!t.empty() && t[0] == '?') t.erase(0, 1);
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        // Minus one marks a character that is no hex digit, so the caller can leave the sequence
        // as it is.
        return -1;
    };
    auto decodificar = [&](const std::string& e) {
        std::string d;
        for (std::size_t i = 0; i < e.size(); ++i) {
            // Both digits must lie inside the text and be valid; "%4" at the end or "%zz" is
            // copied literally. "%26" gives 2 * 16 + 6 = 38, the "&" character.
            if (e[i] == '%' && i + 2 < e.size() && hex(e[i + 1]) >= 0 && hex(e[i + 2]) >= 0) {
                d += char(hex(e[i + 1]) * 16 + hex(e[i + 2]));
                i += 2;
            } else {
                d += e[i];
            }
        }
        return d;
    };
    // Split first, then decode: an encoded "&" or "=" belongs to its value.
    std::size_t ini = 0;
    while (!t.empty()) {
        const std::size_t fim = t.find('&', ini);
        const std::string par = t.substr(ini, fim == std::string::npos ? fim : fim - ini);
        // The first "=" divides the part, so further ones belong to the value: "a=b=c" gives a
        // with "b=c".
        const std::size_t eq = par.find('=');
        if (eq == std::string::npos) linhas_.emplace_back("", decodificar(par));
        else linhas_.emplace_back(decodificar(par.substr(0, eq)), decodificar(par.substr(eq + 1)));
        if (fim == std::string::npos) break;
        ini = fim + 1;
    }
}

// ---- PSP ----------------------------------------------------------------

TKitPSP::TKitPSP() {
    // The client must not follow redirects or decode bodies on its own: TransmitirHttp does both,
    // checking each redirect's target before the token is sent there. The body limit bounds what
    // one answer can take up in memory.
    http_.settings().followRedirects = false;
    http_.settings().decodeContent = false;
    http_.settings().maxBodyBytes = kLimiteRespostaBytes;
    epPix_ = std::make_unique<TKitPixEndPointPix>(this);
    epCob_ = std::make_unique<TKitPixEndPointCob>(this);
    epCobV_ = std::make_unique<TKitPixEndPointCobV>(this);
    epCobR_ = std::make_unique<TKitPixEndPointCobR>(this);
    epRec_ = std::make_unique<TKitPixEndPointRec>(this);
    epSolicRec_ = std::make_unique<TKitPixEndPointSolicRec>(this);
    epLocRec_ = std::make_unique<TKitPixEndPointLocRec>(this);
    epWebhook_ = std::make_unique<TKitPixEndPointWebhook>(this);
    epWebhookRec_ = std::make_unique<TKitPixEndPointWebhookRec>(this);
    epWebhookCobR_ = std::make_unique<TKitPixEndPointWebhookCobR>(this);
}

// The farewell line is logged while the component still points here, because its log asks this
// object for the secrets to mask. The pointer is then cleared directly, so OnQuandoAlterarPSP does
// not fire.
TKitPSP::~TKitPSP() {
    if (kitPixCD_ && kitPixCD_->psp_ == this) {
        kitPixCD_->RegistrarLog(std::string("Removendo PSP: ") + ClassName() + ", Nome: " + Name, 1);
        kitPixCD_->psp_ = nullptr;
    }
}

void TKitPSP::KitPixCD(TKitPixCD* cd) {
    if (cd == kitPixCD_) return;
    TKitPixCD* antigo = kitPixCD_;
    // Stored before the calls below for the same reason as in TKitPixCD::PSP: the other side
    // compares against it and stops.
    kitPixCD_ = cd;
    if (antigo && antigo->psp_ == this) antigo->PSP(nullptr);
    if (cd && cd->psp_ != this) cd->PSP(this);
}

void TKitPSP::ChavePIX(const std::string& v) {
    if (v == chavePIX_) return;
    // The trimmed key is classified before anything is stored, so an invalid one raises and leaves
    // the previous key and its type untouched.
    const TKitPIXTipoChave tipo = IdentificarTipoChave(Trim(v));
    if (tipo == TKitPIXTipoChave::tchNenhuma) throw EKitPixException("Chave Inválida: " + v);
    chavePIX_ = Trim(v);
    tipoChave_ = tipo;
}

// Without a component the level counts as 1, which keeps the more detailed logging blocks switched
// off.
int TKitPSP::NivelLog() const { return kitPixCD_ ? kitPixCD_->NivelLog : 1; }

void TKitPSP::RegistrarLog(const std::string& linha, int nivel) {
    // The level is tested here and the line is then passed on as level 1, so the component does
    // not filter it by its original level again.
    if (kitPixCD_ && NivelLog() >= nivel) kitPixCD_->RegistrarLog(linha, 1);
}

// Values that must not appear in the log. Fields not yet set come through as empty strings, which
// the masking skips; a subclass with more secrets extends this list.
std::vector<std::string> TKitPSP::Segredos() const {
    return {token_, refreshToken_, ClientSecret_};
}

// Access for code that cannot work without a component; it raises instead of handing out a null
// pointer.
TKitPixCD& TKitPSP::Componente() const {
    if (!kitPixCD_) throw EKitPixException(kSemComponente);
    return *kitPixCD_;
}

// The enum's integer value indexes the table, so the texts must stay in the order of TKitPSPScope
// and a new scope needs its text at the same position.
std::string TKitPSP::ScopeToText(TKitPSPScope s) const {
    static const char* const textos[] = {
        "cob.write",        "cob.read",          "cobv.write",           "cobv.read",
        "lotecobv.write",   "lotecobv.read",     "pix.write",            "pix.read",
        "webhook.write",    "webhook.read",      "payloadlocation.write", "payloadlocation.read",
        "rec.write",        "rec.read",          "solicrec.write",       "solicrec.read",
        "cobr.write",       "cobr.read",         "webhookrec.write",     "webhookrec.read",
        "webhookcobr.write", "webhookcobr.read", "payloadlocationrec.write",
        "payloadlocationrec.read"};
    return textos[int(s)];
}

// Empties the request state and the endpoints' data. The token and the login state remain, so the
// next call need not log in again.
void TKitPSP::Clear() {
    LimparHTTP();
    epPix_->Clear();
    epCob_->Clear();
    epCobV_->Clear();
    epCobR_->Clear();
    epRec_->Clear();
    epSolicRec_->Clear();
    epLocRec_->Clear();
    epWebhook_->Clear();
    epWebhookRec_->Clear();
    epWebhookCobR_->Clear();
}

// The plain version just marks the session as open and obtains no token; ConfigurarAutenticacao
// then sends no Authorization header.
void TKitPSP::Autenticar() { autenticado_ = true; }

// Lets the application supply a token it already has. Both a token and an expiry are needed; with
// either missing the result is false and the normal login takes over.
bool TKitPSP::AutenticacaoManual() {
    if (!OnAntesAutenticar) return false;
    std::string token;
    TDateTime validade = 0;
    OnAntesAutenticar(token, validade);
    if (!token.empty() && !IsZeroDate(validade)) {
        token_ = token;
        validadeToken_ = validade;
        autenticado_ = true;
        RegistrarLog("Efetuada autenticação manual\n - Validade: " + FormatBrDateTime(validade), 2);
        return true;
    }
    autenticado_ = false;
    return false;
}

// Runs before a request. Without a session the order is the application's own token, then
// OnPrecisaAutenticar if assigned, otherwise Autenticar. The expiry test at the end also covers a
// token that was just supplied and is already out of date.
void TKitPSP::VerificarAutenticacao() {
    if (!autenticado_ && !AutenticacaoManual()) {
        RegistrarLog("Autenticar", 3);
        if (OnPrecisaAutenticar) OnPrecisaAutenticar(token_, validadeToken_);
        else Autenticar();
        if (OnDepoisAutenticar) OnDepoisAutenticar(token_, validadeToken_);
    }
    VerificarValidadeToken();
}

void TKitPSP::VerificarValidadeToken() {
    // A zero date means that no expiry is known, so such a token is not renewed by time.
    if (IsZeroDate(validadeToken_)) return;
    if (Relogio() > validadeToken_) {
        RegistrarLog("RenovarToken", 3);
        RenovarToken();
    }
}

void TKitPSP::RenovarToken() {
    if (OnPrecisaAutenticar) OnPrecisaAutenticar(token_, validadeToken_);
    else Autenticar();
    if (OnDepoisAutenticar) OnDepoisAutenticar(token_, validadeToken_);
}

// Obtains a token for the caller to keep, not for this object. The copies are taken before the
// state is wiped, and afterwards the PSP is logged out, so its next request logs in afresh. The
// result is false when the login gave no token.
bool TKitPSP::GerarToken(std::string& aToken, TDateTime& aValidadeToken) {
    RegistrarLog("GerarToken", 1);
    Autenticar();
    aToken = token_;
    aValidadeToken = validadeToken_;
    const bool ok = !aToken.empty();
    Clear();
    token_.clear();
    refreshToken_.clear();
    validadeToken_ = 0;
    autenticado_ = false;
    RegistrarLog("Validade: " + FormatBrDate(aValidadeToken), 3);
    return ok;
}

// Clears what one request leaves for the next, headers and parameters included. Anything set
// before this call is lost, so fill the request afterwards.
void TKitPSP::LimparHTTP() {
    RegistrarLog("LimparHTTP", 3);
    ReqHeaders.clear();
    reqBody_.clear();
    reqMime_.clear();
    respHeaders_.clear();
    statusText_.clear();
    URLPathParams.clear();
    URLQueryParams.Clear();
}

void TKitPSP::DefinirCorpo(std::string body, std::string mimeType) {
    reqBody_ = std::move(body);
    reqMime_ = std::move(mimeType);
}

void TKitPSP::PrepararHTTP() {
    RegistrarLog("PrepararHTTP", 3);
    // Called for its exception: without a component nothing further can run.
    Componente();
    // Login comes before the cleaning because it may use the same request fields for its own
    // exchange; the other way round its headers or body could end up in the caller's request.
    VerificarAutenticacao();
    LimparHTTP();
}

void TKitPSP::ConfigurarAutenticacao(const std::string& method, const std::string& endPoint) {
    RegistrarLog("ConfigurarAutenticacao( " + method + ", " + endPoint + " )", 3);
    // Placed first in the list. The missing blank after the colon does no harm, since UmaTroca
    // splits at the first colon and trims both halves.
    if (!token_.empty()) ReqHeaders.insert(ReqHeaders.begin(), "Authorization:Bearer " + token_);
}

// There is no default address: a concrete PSP has to supply one for its environments, and reaching
// this version raises an error that names the class.
std::string TKitPSP::ObterURLAmbiente(TKitPixCDAmbiente) {
    Disparar<EKitPixHttpException>(
        std::string("Método ObterURLAmbiente não implementado na Classe ") + ClassName(),
        "EKitPixHttpException");
}

// Hook for a PSP whose paths differ from the endpoint name; by default the trimmed name is the
// path.
std::string TKitPSP::CalcularCaminhoEndPoint(const std::string&, const std::string& endPoint) {
    return Trim(endPoint);
}

// Joins base, path, path parameters and query. Base "host/" with endpoint "/cob", parameter "abc"
// and query a=1 gives "host/cob/abc?a=1". The endpoint is appended as it stands, so it must bring
// its own leading slash.
std::string TKitPSP::MontarURL(std::string url, const std::string& method,
                               const std::string& endPoint) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    const std::string caminho = CalcularCaminhoEndPoint(method, endPoint);
    if (!caminho.empty()) url += caminho;
    // Both hooks run before the lists are read, so a subclass can still add or change parameters
    // for this endpoint.
    ConfigurarParametrosCaminho(method, endPoint);
    ConfigurarParametrosConsulta(method, endPoint);
    for (std::string p : URLPathParams) {
        while (!p.empty() && p.back() == '/') p.pop_back();
        if (url.empty() || url.back() != '/') url += '/';
        // Each parameter is encoded separately, so the slashes between them stay separators. The
        // loop works on copies and leaves URLPathParams unchanged.
        url += urlEncode(p);
    }
    const std::string q = URLQueryParams.AsURL();
    if (!q.empty()) url += "?" + q;
    RegistrarLog("  " + url, 4);
    return url;
}

std::string TKitPSP::CalcularURLEndPoint(const std::string& method, const std::string& endPoint) {
    RegistrarLog("CalcularURLEndPoint( " + method + ", " + endPoint + " )", 4);
    return MontarURL(ObterURLAmbiente(Componente().Ambiente), method, endPoint);
}

// One complete call to an endpoint. An HTTP error status is returned to the caller in resultCode
// like any other answer; an exception is raised only here when the transfer itself failed.
void TKitPSP::AcessarEndPoint(const std::string& method, const std::string& endPoint,
                              int& resultCode, std::string& respostaHttp) {
    RegistrarLog("AcessarEndPoint( " + method + ", " + endPoint + " )", 2);
    ConfigurarAutenticacao(method, endPoint);
    std::string url = CalcularURLEndPoint(method, endPoint);
    std::string metodo = method;
    if (QuandoAcessarEndPoint) {
        RegistrarLog("ChamarEventoQuandoAcessarEndPoint( " + endPoint + ", " + url + ", " + metodo +
                         " )",
                     3);
        // Copies taken before the handler, which receives URL and method by reference; the body is
        // compared as well because a handler can replace it on this object.
        const std::string u0 = url, m0 = metodo, b0 = reqBody_;
        QuandoAcessarEndPoint(endPoint, url, metodo);
        if (url != u0) RegistrarLog("  URL modificada: " + u0 + " -> " + url, 3);
        if (metodo != m0) RegistrarLog("  Method modificado: " + m0 + " -> " + metodo, 3);
        if (reqBody_ != b0) {
            RegistrarLog("  Body Modificado", 3);
            RegistrarLog("  Body Original:\n" + b0, 4);
        }
    }
    // True means that an answer arrived, whatever its status: a 500 counts as success at this
    // level.
    const bool ok = TransmitirHttp(metodo, url, resultCode, respostaHttp);
    if (!ok) {
        // A transfer that never completed is no answer of the PSP.
        Disparar<EKitPixHttpException>(erroTransferencia_.empty()
                                           ? std::string("Falha na comunicação com o PSP.")
                                           : erroTransferencia_,
                                       "EKitPixHttpException");
    }
    if (QuandoReceberRespostaEndPoint) {
        RegistrarLog("ChamarEventoQuandoReceberRespostaEndPoint( " + endPoint + ", " + metodo + " )",
                     3);
        const int c0 = resultCode;
        // The handler may rewrite code and body, and the caller then works with the changed
        // values; the log keeps the originals.
        const std::string r0 = respostaHttp;
        QuandoReceberRespostaEndPoint(endPoint, url, metodo, resultCode, respostaHttp);
        if (resultCode != c0)
            RegistrarLog("  ResultCode modificado: " + std::to_string(c0) + " -> " +
                             std::to_string(resultCode),
                         3);
        if (respostaHttp != r0) {
            RegistrarLog("  RespostaHTTP Modificada:", 3);
            RegistrarLog("  RespostaHttp Original:\n" + r0, 4);
        }
    }
    RegistrarLog("  ResultCode:" + std::to_string(resultCode), 2);
    RegistrarLog("  RespostaHttp: " + respostaHttp, 3);
}

void TKitPSP::TratarRetornoComErro(int resultCode, const std::string& respostaHttp,
                                   TKitPIXProblema& problema) {
    RegistrarLog("TratarRetornoComErro( " + std::to_string(resultCode) + " )", 3);
    // The PSP no longer accepts the token. Dropping the login state makes the next PrepararHTTP
    // authenticate again; this request is not repeated.
    if (resultCode == 401) autenticado_ = false;
    problema.Clear();
    if (!Trim(respostaHttp).empty()) {
        try {
            problema.SetAsJSON(DecodeToUtf8(respostaHttp));
        } catch (const std::exception&) {
            // an error answer that is no problem JSON: its body goes to `detail`
            problema.Clear();
        }
    }
    // Covers an empty body, one that does not parse, and a parsed problem without detail. In the
    // last case the fields that were read are kept.
    if (problema.detail.empty()) PreencherProblemaHTTP(problema, resultCode, respostaHttp);
}

// Fills gaps only. After a completed exchange statusText_ is the status code as text, so a 503
// without a title gets the title "503" and its raw body as detail.
void TKitPSP::PreencherProblemaHTTP(TKitPIXProblema& problema, int resultCode,
                                    const std::string& respostaHttp) {
    if (problema.status == 0) problema.status = resultCode;
    if (problema.title.empty()) problema.title = statusText_;
    if (problema.detail.empty()) problema.detail = DecodeToUtf8(respostaHttp);
}

// ---- transmission ----------------------------------------------------------------

void TKitPSP::ConfigurarHTTP() {
    RegistrarLog("ConfigurarHTTP", 3);
    ConfigurarProxy();
    ConfigurarTimeOut();
}

// Written again for each exchange, so a proxy changed or removed on the component takes effect at
// the next one. An empty host gives an empty proxy setting; the port is added only when present.
void TKitPSP::ConfigurarProxy() {
    RegistrarLog("ConfigurarProxy", 4);
    const TKitHttpProxy& p = Componente().Proxy;
    HttpSettings& s = http_.settings();
    s.proxy = p.Host.empty() ? std::string()
                             : "http://" + p.Host + (p.Port.empty() ? "" : ":" + p.Port);
    s.proxyUser = p.User;
    s.proxyPassword = p.Pass;
}

void TKitPSP::ConfigurarTimeOut() {
    RegistrarLog("ConfigurarTimeOut", 4);
    const int t = Componente().TimeOut;
    // Zero leaves the client's current limits as they are; another value applies to connecting and
    // to the request alike.
    if (t == 0) return;
    http_.settings().timeoutMs = t;
    http_.settings().connectTimeoutMs = t;
}

void TKitPSP::ConfigurarHeaders(const std::string&, const std::string&) {
    static const std::string kAcceptEncoding = "Accept-Encoding: gzip, compress, deflate";
    // Appends to the shared list on each exchange, which is one reason why TransmitirHttp restores
    // the headers before following a redirect. The compressed forms asked for here are unpacked
    // there.
    ReqHeaders.push_back(kAcceptEncoding);
}

namespace {

struct Url {
    std::string scheme, host, port, path;
};

// Splits a URL for comparing servers. Scheme and host are put in lower case, so "Host:8443" gives
// "host" and "8443". Text without "://" gives empty fields, and a redirect to it is then refused
// for not being https.
Url Separar(const std::string& url) {
    Url u;
    const auto p = url.find("://");
    if (p == std::string::npos) return u;
    u.scheme = LowerCase(url.substr(0, p));
    std::size_t ini = p + 3;
    std::size_t fim = url.find_first_of("/?#", ini);
    std::string autoridade = url.substr(ini, fim == std::string::npos ? fim : fim - ini);
    const auto arroba = autoridade.rfind('@');
    // User data before the last "@" is dropped; otherwise it could pass for the host in the
    // comparison.
    if (arroba != std::string::npos) autoridade.erase(0, arroba + 1);
    const auto dois = autoridade.rfind(':');
    if (dois != std::string::npos && autoridade.find(']') == std::string::npos) {
        u.host = LowerCase(autoridade.substr(0, dois));
        u.port = autoridade.substr(dois + 1);
    } else {
        u.host = LowerCase(autoridade);
    }
    // The default port is filled in so that a URL naming port 443 and one leaving it out count as
    // the same https server.
    if (u.port.empty()) u.port = u.scheme == "https" ? "443" : u.scheme == "http" ? "80" : "";
    u.path = fim == std::string::npos ? "/" : url.substr(fim);
    return u;
}

// Header names are compared without regard to case, as HTTP requires; the first match counts and a
// missing header gives an empty string.
std::string Cabecalho(const HttpHeaders& h, std::string_view nome) {
    for (const auto& [n, v] : h)
        if (SameText(n, nome)) return Trim(v);
    return "";
}

}  // namespace

// Performs a single exchange without following redirects. It returns false when the client raised
// HttpError, with the reason in erroTransferencia_, and true for an answer of any status.
bool TKitPSP::UmaTroca(const std::string& method, const std::string& url0, int& resultCode,
                       std::string& resposta) {
    ConfigurarHTTP();
    // Reset before ConfigurarHeaders, because that is where a subclass chooses the certificate; a
    // later reset would discard it, and no reset would carry over the previous one.
    tls_ = ClientCertificate{};
    std::string url = url0;
    std::string metodo = method;
    RegistrarLog("ConfigurarHeaders( " + metodo + ", " + url + " )", 3);
    ConfigurarHeaders(metodo, url);
    if (QuandoTransmitirHttp) {
        RegistrarLog("ChamarEventoQuandoTransmitirHttp( " + url + ", " + metodo + " )", 3);
        const std::string u0 = url, m0 = metodo, b0 = reqBody_;
        // Last chance to alter the request. It runs after the headers are set up and before they
        // are logged and copied, so the log shows what is actually sent.
        QuandoTransmitirHttp(url, metodo, ReqHeaders, reqBody_);
        if (url != u0) RegistrarLog("  URL modificada: " + u0 + " -> " + url, 3);
        if (metodo != m0) RegistrarLog("  Method modificado: " + m0 + " -> " + metodo, 3);
        if (reqBody_ != b0) {
            RegistrarLog("  Body Modificado:", 3);
            RegistrarLog("  Body Original:\n" + b0, 4);
        }
    }
    RegistrarLog("  Req.Headers:\n" + Juntar(ReqHeaders), 3);
    RegistrarLog("  Req.Body:\n" + reqBody_, 3);
    // The private key and PFX contents are represented by the mask, while file names and the
    // public certificate are written out.
    if (NivelLog() >= 4 && tls_.kind != ClientCertificate::Kind::None) {
        std::string l = "\n";
        switch (tls_.kind) {
        case ClientCertificate::Kind::Pkcs12Bytes: l += std::string("Http.Sock.SSL.PFX: ") + kMascara + "\n"; break;
        case ClientCertificate::Kind::Pkcs12File: l += "Http.Sock.SSL.PFX: " + tls_.certificate + "\n"; break;
        case ClientCertificate::Kind::DerBytes:
            if (!tls_.key.empty()) l += std::string("Http.Sock.SSL.PrivateKey: ") + kMascara + "\n";
            l += "Http.Sock.SSL.Certificate: " + EncodeBase64(tls_.certificate) + "\n";
            break;
        case ClientCertificate::Kind::PemFiles:
            if (!tls_.key.empty()) l += "Http.Sock.SSL.PrivateKeyFile: " + tls_.key + "\n";
            l += "Http.Sock.SSL.CertificateFile: " + tls_.certificate + "\n";
            break;
        case ClientCertificate::Kind::None: break;
        }
        RegistrarLog(l, 4);
    }

    HttpRequest req;
    req.method = metodo;
    req.url = url;
    for (const auto& linha : ReqHeaders) {
        const auto p = linha.find(':');
        // An entry without a colon is no header and is skipped. Only the first colon divides, so
        // values may contain more of them.
        if (p == std::string::npos) continue;
        req.headers.emplace_back(Trim(linha.substr(0, p)), Trim(linha.substr(p + 1)));
    }
    // The content type is sent even with an empty body if one was set; a body without a type goes
    // out without this header.
    if (!reqBody_.empty() || !reqMime_.empty()) {
        req.body = reqBody_;
        if (!reqMime_.empty()) req.headers.emplace_back("Content-Type", reqMime_);
    }
    http_.settings().clientCertificate = tls_;
    // Results of the previous exchange are removed first, so a failure cannot be read together
    // with an older answer's headers or body.
    resposta.clear();
    respHeaders_.clear();
    erroTransferencia_.clear();
    try {
        HttpResponse r = http_.perform(req);
        resultCode = int(r.status);
        respHeaders_ = std::move(r.headers);
        resposta = std::move(r.body);
        statusText_ = std::to_string(resultCode);
    } catch (const HttpError& e) {
        resultCode = int(e.status());
        erroTransferencia_ = e.what();
        statusText_ = e.what();
        RegistrarLog("  ResultCode: " + std::to_string(resultCode) + " - " + statusText_, 2);
        return false;
    }
    RegistrarLog("  ResultCode: " + std::to_string(resultCode) + " - " + statusText_, 2);
    if (NivelLog() >= 4) {
        std::string h;
        for (const auto& [n, v] : respHeaders_) h += n + ": " + v + "\n";
        RegistrarLog("  Resp.Headers:\n" + h, 4);
    }
    return true;
}

// Sends the request, follows permitted redirects, unpacks the body and gives the application the
// final answer. False means that a transfer failed.
bool TKitPSP::TransmitirHttp(const std::string& method, const std::string& url,
                             int& resultCode, std::string& respostaHttp) {
    respostaHttp.clear();
    Componente();
    RegistrarLog("TransmitirHttp( " + method + ", " + url + " )", 2);
    std::string metodo = method, atual = url;
    // UmaTroca and its handler modify these members. The copies let each hop start from the
    // caller's request and give it back unchanged at the end.
    const std::vector<std::string> headersSalvos = ReqHeaders;
    const std::string corpoSalvo = reqBody_, mimeSalvo = reqMime_;
    const Url origem = Separar(url);
    bool ok = UmaTroca(metodo, atual, resultCode, respostaHttp);
    int redirecionamentos = 0;
    while (ok && redirecionamentos <= 10 &&
           (resultCode == 301 || resultCode == 302 || resultCode == 303 || resultCode == 307)) {
        std::string local = Cabecalho(respHeaders_, "Location");
        // Anything from a semicolon on is cut off; without one, find returns npos and the whole
        // value is kept.
        local = Trim(local.substr(0, local.find(';')));
        std::string destino;
        const std::string baixo = LowerCase(local);
        const bool absoluto = baixo.rfind("//", 0) == 0 || baixo.rfind("http://", 0) == 0 ||
                              baixo.rfind("https://", 0) == 0 || baixo.rfind("ftp://", 0) == 0 ||
                              baixo.rfind("www.", 0) == 0;
        if (baixo.rfind("//", 0) == 0) destino = origem.scheme + ":" + local;
        else if (baixo.rfind("www.", 0) == 0) destino = origem.scheme + "://" + local;
        else if (absoluto) destino = local;
        else if (!local.empty() && local[0] == '/') {
            // A path from the server's root stays on the same server.
            destino = origem.scheme + "://" + Separar(atual).host + ":" + Separar(atual).port + local;
        } else {
            // Relative to the current document: the part after the last slash is replaced, so
            // "lote" seen from ".../v2/cob" leads to ".../v2/lote".
            destino = atual.substr(0, atual.rfind('/') + 1) + local;
        }
        const Url alvo = Separar(destino);
        // Only the same https server: the request carries the PSP's token.
        if (alvo.scheme != "https" || alvo.host != origem.host || alvo.port != origem.port) {
            RegistrarLog("  Redirect recusado para outro servidor ou protocolo", 3);
            // Refusal is not an error: the redirect answer itself becomes the result, and the
            // caller sees its 3xx code.
            break;
        }
        ++redirecionamentos;
        RegistrarLog("  Redirect: " + std::to_string(redirecionamentos), 3);
        ReqHeaders = headersSalvos;
        reqBody_ = corpoSalvo;
        reqMime_ = mimeSalvo;
        // A 303 always turns into GET, and so does a POST answered by 301 or 302; the body and its
        // type go with it. A 307 keeps method and body, as does a PUT answered by 302.
        if (resultCode == 303 || ((resultCode == 301 || resultCode == 302) && metodo == "POST")) {
            metodo = "GET";
            reqBody_.clear();
            reqMime_.clear();
        }
        atual = destino;
        ok = UmaTroca(metodo, atual, resultCode, respostaHttp);
    }
    // Restored before the failure test, so the request fields are the caller's again whether or
    // not the transfer worked.
    ReqHeaders = headersSalvos;
    reqBody_ = corpoSalvo;
    reqMime_ = mimeSalvo;
    if (!ok) return false;
    // Needed because the client was told not to decode. It happens before logging and before the
    // handler, so both receive readable text.
    const std::string codificacao = Cabecalho(respHeaders_, "Content-Encoding");
    if (codificacao.find("gzip") != std::string::npos ||
        codificacao.find("compress") != std::string::npos ||
        codificacao.find("deflate") != std::string::npos) {
        RegistrarLog("    Decompress Content", 3);
        respostaHttp = DescompactarResposta(respostaHttp);
    }
    RegistrarLog("Resp.Body:\n" + respostaHttp, 3);
    if (QuandoReceberRespostaHttp) {
        RegistrarLog("ChamarEventoQuandoReceberRespostaHttp( " + atual + ", " + metodo + " )", 3);
        const int c0 = resultCode;
        const std::string r0 = respostaHttp;
        QuandoReceberRespostaHttp(atual, metodo, respHeaders_, resultCode, respostaHttp);
        if (resultCode != c0)
            RegistrarLog("  ResultCode modificado: " + std::to_string(c0) + " -> " +
                             std::to_string(resultCode),
                         3);
        if (respostaHttp != r0) {
            RegistrarLog("  RespostaHttp Modificada:", 3);
            RegistrarLog("  RespostaHttp Original:\n" + r0, 4);
        }
    }
    return true;
}

// ---- PSP with a client certificate ----------------------------------------------------

void TKitPSPCertificate::ClientID(const std::string& v) {
    if (v == ClientID_) return;
    ClientID_ = v;
    // A token obtained with the old credentials must not serve the new ones, so the next request
    // logs in again. Assigning the same value returns earlier and keeps the session.
    autenticado_ = false;
}

void TKitPSPCertificate::ClientSecret(const std::string& v) {
    if (v == ClientSecret_) return;
    ClientSecret_ = v;
    autenticado_ = false;
}

void TKitPSPCertificate::ArquivoCertificado(const std::string& v) {
    arquivoCertificado_ = Trim(v);
    // File name and in-memory content exclude each other in this and the next five setters:
    // whichever is set last wins, because it clears the other. Passing an empty name therefore
    // removes the content as well.
    certificado_.clear();
}
void TKitPSPCertificate::ArquivoChavePrivada(const std::string& v) {
    arquivoChavePrivada_ = Trim(v);
    chavePrivada_.clear();
}
void TKitPSPCertificate::ArquivoPFX(const std::string& v) {
    arquivoPFX_ = Trim(v);
    pfx_.clear();
}
void TKitPSPCertificate::Certificado(const std::string& v) {
    certificado_ = v;
    arquivoCertificado_.clear();
}
void TKitPSPCertificate::ChavePrivada(const std::string& v) {
    chavePrivada_ = v;
    arquivoChavePrivada_.clear();
}
void TKitPSPCertificate::PFX(const std::string& v) {
    pfx_ = v;
    arquivoPFX_.clear();
}

// The certificate tests ignore method and URL here and ask whether either form, content or file,
// has been given.
bool TKitPSPCertificate::UsaPFX(const std::string&, const std::string&) const {
    return !pfx_.empty() || !arquivoPFX_.empty();
}
bool TKitPSPCertificate::UsaCertificado(const std::string&, const std::string&) const {
    return !certificado_.empty() || !arquivoCertificado_.empty();
}
bool TKitPSPCertificate::UsaChavePrivada(const std::string&, const std::string&) const {
    return !chavePrivada_.empty() || !arquivoChavePrivada_.empty();
}

// Extends the base list with the password, the private key and the PFX content, so they are masked
// in the log too.
std::vector<std::string> TKitPSPCertificate::Segredos() const {
    auto s = TKitPSP::Segredos();
    s.push_back(senhaPFX_);
    s.push_back(chavePrivada_);
    s.push_back(pfx_);
    return s;
}

// Returns the binary content of the first block labelled CERTIFICATE, RSA or PRIVATE, and ignores
// text before it and further blocks. Input without BEGIN and END markers is returned unchanged, as
// it is taken to be binary already.
std::string PEMParaDER(const std::string& texto) {
    const auto b = texto.find("BEGIN");
    if (b == std::string::npos || texto.find("END", b) == std::string::npos) return texto;
    std::string coletado;
    bool coletando = false;
    std::size_t ini = 0;
    while (ini < texto.size()) {
        std::size_t fim = texto.find('\n', ini);
        if (fim == std::string::npos) fim = texto.size();
        // Trimming also removes the carriage return of Windows line ends, so only Base64
        // characters are joined.
        const std::string linha = Trim(texto.substr(ini, fim - ini));
        const std::string alto = UpperCase(linha);
        ini = fim + 1;
        if (!coletando) {
            if (alto.find("BEGIN CERTIFICATE") != std::string::npos ||
                alto.find("BEGIN RSA") != std::string::npos ||
                alto.find("BEGIN PRIVATE") != std::string::npos)
                coletando = true;
            continue;
        }
        if (alto.find("END CERTIFICATE") != std::string::npos ||
            alto.find("END RSA") != std::string::npos || alto.find("END PRIVATE") != std::string::npos)
            break;
        coletado += linha;
    }
    // Content that is not valid Base64 gives an empty string rather than an exception.
    return DecodeBase64(coletado).value_or(std::string());
}

void TKitPSPCertificate::ConfigurarHeaders(const std::string& method, const std::string& url) {
    TKitPSP::ConfigurarHeaders(method, url);
    // A PFX holds certificate and key together, so it takes precedence and separate files or
    // contents are then ignored. Content wins over the file name.
    if (UsaPFX(method, url)) {
        tls_ = !pfx_.empty() ? ClientCertificate::pkcs12Bytes(pfx_, senhaPFX_)
                             : ClientCertificate::pkcs12File(arquivoPFX_, senhaPFX_);
        return;
    }
    const bool cert = UsaCertificado(method, url);
    const bool chave = UsaChavePrivada(method, url);
    if (!cert && !chave) return;
    // The password belongs to the private key, so it is passed on only when there is one.
    const std::string senha = chave ? senhaPFX_ : std::string();
    // Files stay files; once one part is held as data both go as DER bytes.
    const bool certArquivo = cert && certificado_.empty();
    // An absent key counts as a file here, so a certificate file on its own still takes the PEM
    // file route.
    const bool chaveArquivo = !chave || chavePrivada_.empty();
    if (certArquivo && chaveArquivo) {
        tls_ = ClientCertificate::pemFiles(cert ? arquivoCertificado_ : std::string(),
                                           chave ? arquivoChavePrivada_ : std::string(), senha);
        return;
    }
    // An unreadable file yields an empty part instead of raising here.
    auto ler = [](const std::string& caminho) {
        try {
            return LerArquivoBytes(caminho);
        } catch (const std::exception&) {
            return std::string();
        }
    };
    // Reached when at least one part is held as content: a certificate in memory with its key on
    // disk, for example, has the key read and both converted to DER.
    const std::string certDer =
        !cert ? std::string() : PEMParaDER(certArquivo ? ler(arquivoCertificado_) : certificado_);
    const std::string chaveDer =
        !chave ? std::string()
               : PEMParaDER(chavePrivada_.empty() ? ler(arquivoChavePrivada_) : chavePrivada_);
    tls_ = ClientCertificate::derBytes(certDer, chaveDer, senha);
}

}  // namespace pdv::pix
