/*
 * Builds and reads the text of PIX BR Codes, a flat run of id, length and value elements in which
 * some values are themselves such lists. Setters write either to the flat list or to one of four
 * nested lists; buildText copies the nested lists into elements 26, 27, 62 and 80, checks the
 * required fields and appends the CRC. Reading goes the other way: the flat list is parsed first,
 * the CRC checked, then the templates are parsed into their lists. The static and dynamic forms
 * add their own defaults, id checks and one more required field.
 */
#include "pix/api/KitPIXBRCode.h"

#include <charconv>

namespace pdv::pix {

namespace {

std::string twoDigits(int n) {
    return n < 10 ? "0" + std::to_string(n) : std::to_string(n);
}

// Whole text as a non-negative integer; nullopt when it is not one.
std::optional<long long> toInt(const std::string& s) {
    // The 18-digit cap keeps the value within a long long, so from_chars cannot overflow.
    if (s.empty() || !ContemSoDigitos(s) || s.size() > 18) return std::nullopt;
    long long v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

// The length counts UTF-8 characters, not bytes: id 59 with "São" gives "5903São" though the value
// takes four bytes. Callers keep ids and lengths below 100, or the two-digit fields would widen
// and shift what follows.
std::string tlv(int id, const std::string& value) {
    return twoDigits(id) + twoDigits(int(Utf8Length(value))) + value;
}

}  // namespace

// ---- TKitTLV ---------------------------------------------------------------

void TKitTLV::SetV(const std::string& value) {
    // Cut at 99 characters, the largest length two digits can state.
    if (value != v_) v_ = Utf8Left(value, 99);
}

int TKitTLV::L() const { return int(Utf8Length(v_)); }

std::string TKitTLV::AsString() const { return tlv(T, v_); }

// Takes exactly one element: "000201" gives T 0 and value "01". The stated length must match the
// rest of the text; otherwise the element is emptied before the throw, so no half-read state
// remains.
void TKitTLV::SetAsString(const std::string& text) {
    auto id = toInt(text.substr(0, 2));
    auto len = text.size() >= 4 ? toInt(text.substr(2, 2)) : std::nullopt;
    std::string value = text.size() > 4 ? text.substr(4) : std::string();
    if (!id || text.size() < 4 || !len || *len != (long long)Utf8Length(value)) {
        T = 0;
        v_.clear();
        throw EKitPixException("String TLV inválida");
    }
    T = std::uint8_t(*id);
    v_ = value;
}

// ---- TKitEMVList -------------------------------------------------------------

std::string TKitEMVList::GetValueID(int id) const {
    if (id >= 100) throw EKitPixException("O ID máximo para EMV é 99");
    auto it = items_.find(id);
    return it == items_.end() ? std::string() : it->second;
}

void TKitEMVList::SetValueID(int id, const std::string& value) {
    if (id >= 100 || id < 0) throw EKitPixException("O ID máximo para EMV é 99");
    if (Utf8Length(value) >= 100) throw EKitPixException("O tamanho máximo para conteúdo EMV é 99");
    // An empty value removes the element, so absent and empty look the same to GetValueID.
    if (value.empty())
        items_.erase(id);
    else
        items_[id] = value;
}

std::string TKitEMVList::AsString() {
    std::string out;
    for (const auto& [id, value] : items_) {
        // A value of blanks alone stays in the list but is not written out.
        if (Trim(value).empty()) continue;
        TKitTLV e;
        e.T = std::uint8_t(id);
        e.SetV(value);
        out += e.AsString();
    }
    return out;
}

// Walks the text element by element; a repeated id keeps its last value. The old content goes
// first, so after a throw the list holds just the elements read before the bad one.
void TKitEMVList::SetAsString(const std::string& text) {
    items_.clear();
    const std::string t = Trim(text);
    std::size_t p = 0;
    while (p + 1 < t.size()) {
        auto id = toInt(t.substr(p, 2));
        auto len = p + 4 <= t.size() ? toInt(t.substr(p + 2, 2)) : std::nullopt;
        if (!id || !len || *len < 1 || *len > 99) throw EKitPixException("String EMV inválida");
        bool complete = false;
        // The length is in characters, so it is turned into bytes before cutting: for "5903São"
        // the value takes 4 bytes and p moves on by 8.
        std::size_t bytes = Utf8Bytes(t, p + 4, std::size_t(*len), &complete);
        if (!complete) throw EKitPixException("String EMV inválida");  // cut short
        SetValueID(int(*id), t.substr(p + 4, bytes));
        p += 4 + bytes;
    }
}

// ---- TKitBRCode ----------------------------------------------------------------

TKitBRCode::TKitBRCode() { Clear(); }

// With IgnoreErrors set this returns, so callers must be able to carry on after it. Errors thrown
// by the element lists themselves do not pass through here.
void TKitBRCode::TratarErroBRCode(const std::string& message) const {
    if (!IgnoreErrors) throw EKitPixException(message);
}

void TKitBRCode::Clear() {
    items_.clear();
    merchantAccount_.ClearItems();
    merchantAccountOther_.ClearItems();
    additionalData_.ClearItems();
    unreserved_.ClearItems();
    AddDefaultValues();
}

void TKitBRCode::Assign(const TKitBRCode& o) {
    if (this == &o) return;
    items_ = o.items_;
    IgnoreErrors = o.IgnoreErrors;
    merchantAccount_ = o.merchantAccount_;
    merchantAccountOther_ = o.merchantAccountOther_;
    additionalData_ = o.additionalData_;
    unreserved_ = o.unreserved_;
}

void TKitBRCode::AddDefaultValues() {
    SetPayloadFormatIndicator(1);
    SetMerchantCategoryCode(0);
    SetTransactionCurrency(986);
    SetCountryCode("BR");
    SetTxId("***");
}

void TKitBRCode::ChecarTxId(const std::string&) {}

// An absent or non-numeric element reads as 0, which buildText takes as not informed.
int TKitBRCode::PayloadFormatIndicator() const { return int(toInt(GetValueID(0)).value_or(0)); }
void TKitBRCode::SetPayloadFormatIndicator(int v) { SetValueID(0, PreencherEsquerda(std::to_string(v), 2, '0')); }
int TKitBRCode::PointOfInformationMethod() const { return int(toInt(GetValueID(1)).value_or(0)); }
void TKitBRCode::SetPointOfInformationMethod(int v) { SetValueID(1, PreencherEsquerda(std::to_string(v), 2, '0')); }

void TKitBRCode::SetMerchantAccountInformationCards(const std::string& v) { SetValueID(14, Utf8Left(v, 14)); }

int TKitBRCode::MerchantCategoryCode() const { return int(toInt(GetValueID(52)).value_or(0)); }
void TKitBRCode::SetMerchantCategoryCode(int v) {
    // 0 is accepted and stored as "0000", while 1 to 99 are refused; 100 becomes "0100".
    if ((v >= 1 && v <= 99) || v > 9999 || v < 0) throw EKitPixException("MCC fora da Faixa, 0100-9999");
    SetValueID(52, PreencherEsquerda(std::to_string(v), 4, '0'));
}

int TKitBRCode::TransactionCurrency() const { return int(toInt(GetValueID(53)).value_or(0)); }
void TKitBRCode::SetTransactionCurrency(int v) { SetValueID(53, PreencherEsquerda(std::to_string(v), 3, '0')); }

Currency TKitBRCode::TransactionAmount() const {
    return Currency::parse(GetValueID(54)).value_or(Currency());
}
void TKitBRCode::SetTransactionAmount(Currency v) {
    // Zero or less removes element 54, so the code then carries no amount and the getter reads
    // zero.
    SetValueID(54, v <= Currency() ? std::string() : ValorPixParaTexto(v));
}

void TKitBRCode::SetCountryCode(const std::string& v) {
    std::string c = v.size() >= 2 ? v.substr(0, 2) : v + std::string(2 - v.size(), ' ');
    for (char& ch : c)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    SetValueID(58, c);
}

// Trimmed before the cut so that outer blanks do not use up the 25 characters.
void TKitBRCode::SetMerchantName(const std::string& v) { SetValueID(59, RemoverAcentos(Utf8Left(Trim(v), 25))); }
void TKitBRCode::SetMerchantCity(const std::string& v) { SetValueID(60, RemoverAcentos(Utf8Left(Trim(v), 15))); }
void TKitBRCode::SetPostalCode(const std::string& v) { SetValueID(61, ExtrairDigitos(v)); }

void TKitBRCode::SetTxId(const std::string& v) {
    std::string t = Trim(v);
    // The "***" placeholder skips ChecarTxId, whose limits are meant for real ids.
    if (t.empty() || t == "***") {
        additionalData_.SetValueID(5, "***");
        return;
    }
    ChecarTxId(t);
    additionalData_.SetValueID(5, t);
}

void TKitBRCode::SetCRC16(const std::string& v) {
    // Holds until the next buildText, which replaces it with the computed value.
    SetValueID(63, v.size() >= 4 ? v.substr(0, 4) : PreencherEsquerda(v, 4, '0'));
}

std::string TKitBRCode::buildText() {
    static const char* required = "Campo obrigatório, não informado: ";
    if (PayloadFormatIndicator() == 0) TratarErroBRCode(std::string(required) + "PayloadFormatIndicator");
    // Tested on the text, not the number, because category 0 is a valid value.
    if (GetValueID(52).empty()) TratarErroBRCode(std::string(required) + "MerchantCategoryCode");
    if (TransactionCurrency() == 0) TratarErroBRCode(std::string(required) + "TransactionCurrency");
    if (GetValueID(58).empty()) TratarErroBRCode(std::string(required) + "CountryCode");
    if (GetValueID(59).empty()) TratarErroBRCode(std::string(required) + "MerchantName");
    if (GetValueID(60).empty()) TratarErroBRCode(std::string(required) + "MerchantCity");

    auto nest = [&](int id, TKitEMVList& list, const char* gui) {
        if (list.Count() == 0) {
            // A template handed in whole through the generic setter (such as
            // the automatic PIX's recurrence template 80) stays as given, in
            // its place; it must still be a list of EMV elements.
            const std::string dado = GetValueID(id);
            if (!dado.empty()) {
                // Parsed into a scratch list just to check it. With IgnoreErrors set, a malformed
                // template is dropped instead of being written into the code.
                TKitEMVList conferida;
                try {
                    conferida.SetAsString(dado);
                } catch (const EKitPixException&) {
                    TratarErroBRCode("Modelo " + twoDigits(id) + " do BR Code inválido");
                    SetValueID(id, {});
                }
            }
            return;
        }
        // Element 00 of a template is its GUI: the one read from a code or set
        // by the caller stays (a template of another arrangement, or the
        // central bank's own GUI in 80, is part of the payment code); the
        // default only fills an empty one.
        if (gui && list.GetValueID(0).empty()) list.SetValueID(0, gui);
        // The whole template must fit in 99 characters, or SetValueID throws even with
        // IgnoreErrors set. In 26 the default GUI takes 18 ("0014br.gov.bcb.pix"), which leaves 77
        // for a single further value after its own 4-character header.
        SetValueID(id, list.AsString());
    };
    nest(26, merchantAccount_, "br.gov.bcb.pix");
    nest(27, merchantAccountOther_, kGuiTemplates);
    nest(62, additionalData_, nullptr);
    nest(80, unreserved_, kGuiTemplates);

    // The old CRC is removed first so that it is not summed. The new one covers its own "6304"
    // header and is appended by hand, which keeps it last even when template 80 is present.
    SetValueID(63, {});
    std::string s = TKitEMVList::AsString() + "6304";
    std::string c = ChecksumBRCode(s);
    SetValueID(63, c);
    return s + c;
}

std::string TKitBRCode::AsString() { return buildText(); }

void TKitBRCode::SetAsString(const std::string& text) {
    // Cleared before parsing so that a throw on bad text leaves no templates of the previous code
    // behind.
    merchantAccount_.ClearItems();
    merchantAccountOther_.ClearItems();
    additionalData_.ClearItems();
    unreserved_.ClearItems();
    TKitEMVList::SetAsString(text);
    // EMV QRCPS: the code closes with element 63, the CRC of everything before
    // its value. A code read with a wrong or missing CRC is a damaged code.
    const std::string t = Trim(text);
    const std::string crc = GetValueID(63);
    auto maiusculas = [](std::string v) {
        for (char& c : v)
            if (c >= 'a' && c <= 'f') c = char(c - 'a' + 'A');
        return v;
    };
    // The first two tests prove that the text ends in a whole CRC element, so the size minus 4
    // cannot wrap. Lower-case hex digits are accepted.
    if (crc.size() != 4 || !t.ends_with("6304" + crc) ||
        maiusculas(crc) != ChecksumBRCode(std::string_view(t).substr(0, t.size() - 4)))
        TratarErroBRCode("CRC do BR Code inválido");
    merchantAccount_.SetAsString(GetValueID(26));
    merchantAccountOther_.SetAsString(GetValueID(27));
    additionalData_.SetAsString(GetValueID(62));
    unreserved_.SetAsString(GetValueID(80));
}

// Reads the flat elements, not the nested lists, so a key or URL just set counts only once
// buildText has copied it in.
TKitPIXTipoBRCode TKitBRCode::Tipo() const {
    // The central bank's BR Code manual: 26/01 carries the key of a static
    // code, 26/25 the payload location of a dynamic one; the automatic PIX
    // places its recurrence location in 80/25 under the central bank's GUI.
    auto sub = [&](int id) {
        TKitEMVList l;
        try {
            l.SetAsString(GetValueID(id));
        } catch (const EKitPixException&) {
            // A malformed template counts as empty here, so the question of type is answered
            // without a throw.
            l.ClearItems();
        }
        return l;
    };
    auto ehPix = [](const TKitEMVList& l) {
        std::string g = l.GetValueID(0);
        for (char& c : g)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return g == "br.gov.bcb.pix";
    };
    const TKitEMVList t80 = sub(80), t26 = sub(26);
    // The recurrence is tested first, so a code that carries both 80/25 and a template 26 is
    // recurring; likewise 26/25 wins over 26/01.
    if (ehPix(t80) && !t80.GetValueID(25).empty()) return TKitPIXTipoBRCode::tbcRecorrente;
    if (!ehPix(t26)) return TKitPIXTipoBRCode::tbcDesconhecido;
    if (!t26.GetValueID(25).empty()) return TKitPIXTipoBRCode::tbcDinamico;
    if (!t26.GetValueID(1).empty()) return TKitPIXTipoBRCode::tbcEstatico;
    return TKitPIXTipoBRCode::tbcDesconhecido;
}

// ---- static and dynamic PIX forms ------------------------------------------------

TKitPIXQRCodeEstatico::TKitPIXQRCodeEstatico() { Clear(); }

void TKitPIXQRCodeEstatico::AddDefaultValues() { TKitBRCode::AddDefaultValues(); }

void TKitPIXQRCodeEstatico::ChecarTxId(const std::string& txid) {
    // Passes 25 and 0 as limits where the dynamic form passes 35 and 26, so an id accepted by one
    // form may be refused by the other.
    std::string e = VerificarTxId(txid, 25, 0);
    if (!e.empty()) TratarErroBRCode(e);
}

void TKitPIXQRCodeEstatico::SetPixKey(const std::string& v) {
    if (IdentificarTipoChave(v) == TKitPIXTipoChave::tchNenhuma) TratarErroBRCode("Chave Inválida: " + v);
    merchantAccount_.SetValueID(1, Trim(v));
}

void TKitPIXQRCodeEstatico::SetAdditionalInfo(const std::string& v) { merchantAccount_.SetValueID(2, Trim(v)); }

std::int64_t TKitPIXQRCodeEstatico::pss() const {
    return toInt(merchantAccount_.GetValueID(3)).value_or(0);
}

void TKitPIXQRCodeEstatico::Setpss(std::int64_t v) {
    // Zero or less removes the element; other values are padded to eight digits, 12345 becoming
    // "00012345".
    if (v <= 0) {
        merchantAccount_.SetValueID(3, {});
        return;
    }
    std::string e = VerificarISPB(v);
    if (!e.empty()) TratarErroBRCode(e);
    merchantAccount_.SetValueID(3, PreencherEsquerda(std::to_string(v), 8, '0'));
}

std::string TKitPIXQRCodeEstatico::AsString() {
    if (PixKey().empty()) TratarErroBRCode("Campo obrigatório, não informado: PixKey");
    return buildText();
}

// Clear runs again here because the base constructor's own call cannot reach this class's
// defaults, which add element 01.
TKitPIXQRCodeDinamico::TKitPIXQRCodeDinamico() { Clear(); }

void TKitPIXQRCodeDinamico::AddDefaultValues() {
    TKitBRCode::AddDefaultValues();
    SetPointOfInformationMethod(12);
}

void TKitPIXQRCodeDinamico::ChecarTxId(const std::string& txid) {
    std::string e = VerificarTxId(txid, 35, 26);
    if (!e.empty()) TratarErroBRCode(e);
}

void TKitPIXQRCodeDinamico::SetURL(const std::string& v) {
    std::string u = Trim(v);
    // The location is stored without its scheme; the match is on lower case, and other text is
    // kept as given.
    if (u.starts_with("https://")) u = u.substr(8);
    merchantAccount_.SetValueID(25, u);
}

std::string TKitPIXQRCodeDinamico::AsString() {
    if (URL().empty()) TratarErroBRCode("Campo obrigatório, não informado: URL");
    return buildText();
}

}  // namespace pdv::pix
