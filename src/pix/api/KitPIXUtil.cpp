/*
 * Classifies PIX keys and validates the identifiers used by the API, and formats amounts and the
 * BR Code checksum. The Verificar functions share one convention: an empty string means the value
 * is accepted, and anything else is the message to show. They keep no state, so they can be called
 * in any order.
 */
#include "pix/api/KitPIXUtil.h"

namespace pdv::pix {

namespace {
// Compares ASCII ranges directly, so the result does not depend on the locale and the bytes of an
// accented UTF-8 letter are rejected.
bool isAlnum(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
// True for an empty string, so callers check the length themselves.
bool allAlnum(std::string_view s) {
    for (char c : s)
        if (!isAlnum(c)) return false;
    return true;
}
}  // namespace

TKitPIXTipoChave IdentificarTipoChave(std::string_view chave) {
    const std::string k = Trim(chave);
    // Digits-only text is settled inside this block. Eleven digits are read as a CPF or rejected,
    // so a mobile number without its +55 prefix is not recognized as a phone.
    if (!k.empty() && ContemSoDigitos(k)) {
        if (k.size() == 11) return CPFValido(k) ? TKitPIXTipoChave::tchCPF : TKitPIXTipoChave::tchNenhuma;
        if (k.size() == 14) return CNPJValido(k) ? TKitPIXTipoChave::tchCNPJ : TKitPIXTipoChave::tchNenhuma;
        return TKitPIXTipoChave::tchNenhuma;
    }
    // The prefix takes 3 characters and leaves 11 digits, hence 14. A CNPJ has the same length but
    // no plus sign, so it was handled above.
    if (k.size() == 14 && k.starts_with("+55") && ContemSoDigitos(k.substr(3)))
        return TKitPIXTipoChave::tchCelular;
    if (k.find('@') != std::string::npos)
        return EmailValido(k) ? TKitPIXTipoChave::tchEmail : TKitPIXTipoChave::tchNenhuma;
    return EhChaveAleatoria(k) ? TKitPIXTipoChave::tchAleatoria : TKitPIXTipoChave::tchNenhuma;
}

std::string VerificarChavePix(std::string_view chave) {
    if (IdentificarTipoChave(chave) != TKitPIXTipoChave::tchNenhuma) return {};
    return "Chave Inválida: " + std::string(chave);
}

bool EhChaveAleatoria(std::string_view chave) {
    const std::string k = Trim(chave);
    if (k.size() != 36) return false;
    std::string rest;
    for (std::size_t i = 0; i < k.size(); ++i) {
        const bool dashPlace = i == 8 || i == 13 || i == 18 || i == 23;
        // Rejects both a missing hyphen at one of the four fixed places and a hyphen anywhere
        // else.
        if (dashPlace != (k[i] == '-')) return false;
        if (!dashPlace) rest += k[i];
    }
    return allAlnum(rest);
}

std::string VerificarTxId(std::string_view txid, int maximo, int minimo) {
    const std::string t = Trim(txid);
    const int n = int(t.size());
    // Both limits are inclusive and apply to the trimmed text.
    if (n < minimo) return "Chave TxId inferior a " + std::to_string(minimo) + " Caracteres";
    if (n > maximo) return "Chave TxId excede " + std::to_string(maximo) + " Caracteres";
    if (!allAlnum(t)) return "Caracteres inválidos no TxId";
    return {};
}

namespace {
std::string lengthMessage(const char* field, int n) {
    return std::string("Campo ") + field + " deve conter " + std::to_string(n) + " caracteres";
}
std::string charMessage(const char* which, const char* field, const char* expected) {
    return std::string("O ") + which + " caractere do " + field + " deve ser " + expected;
}
}  // namespace

std::string VerificarIdRec(std::string_view id) {
    // This check must come first, since it guarantees that id[0] and id[1] exist. The text is not
    // trimmed, so surrounding spaces count towards the 29.
    if (id.size() != 29) return lengthMessage("idRec", 29);
    if (id[0] == 'R' && id[1] != 'N' && id[1] != 'R') return charMessage("segundo", "idRec", "R/N");
    if (id[0] != 'R') return charMessage("primeiro", "idRec", "R");
    return {};
}

std::string VerificarIdSolicRec(std::string_view id) {
    if (id.size() != 29) return lengthMessage("idSolicRec", 29);
    if (id[0] != 'S') return charMessage("primeiro", "idSolicRec", "S");
    if (id[1] != 'C') return charMessage("segundo", "idSolicRec", "C");
    return {};
}

std::string VerificarISPB(std::int64_t ispb) {
    return ispb < 100000000 ? std::string() : std::string("Código ISPB fora da Faixa, 0-99999999");
}

std::string VerificarEndToEndId(std::string_view id) {
    const std::string t = Trim(id);
    // An empty identifier is accepted, so a caller that requires one must test for it separately.
    if (!t.empty() && !(t.size() == 32 && allAlnum(t)))
        return "EndToEndIdentification deve ser 32 caracteres alfanuméricos";
    return {};
}

// Ties go to the even digit: 0.125 gives "0.12" and 0.135 gives "0.14". The separator is a point,
// as the API expects, not the Brazilian comma.
std::string ValorPixParaTexto(Currency valor) {
    return valor.rounded(2, Rounding::HalfEven).toString(2, '.');
}

std::string ChecksumBRCode(std::string_view texto) {
    return CRC16Hex(CalcularCRC16(texto, 0x1021, 0xFFFF));
}

}  // namespace pdv::pix
