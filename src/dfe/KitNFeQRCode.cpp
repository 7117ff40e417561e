/*
 * Builds the text of an NFC-e QR code in three layouts, and a numeric contingency key, from the
 * values gathered in TDadosQRCode. Versions 1 and 2 first demand a usable CSC, then hash the
 * parameter text together with it, so the CSC shapes the SHA-1 but is not written into the result.
 * Version 3 uses no CSC and calls the supplied signer only for offline documents. The state table
 * and summer-time periods feed the UTC offset that version 1 needs when the document brings none.
 * The functions keep no changing state between calls.
 */
#include "dfe/KitNFeQRCode.h"
#include "platform/kit/KitStr.h"

#include <openssl/sha.h>

#include <array>
#include <cctype>
#include <cstdio>

#include "dfe/KitDFe.Excecoes.h"

namespace pdv::dfe {

namespace {

struct UF { int codigo; const char* sigla; };
constexpr std::array<UF, 27> kUFs{{
    {12, "AC"}, {27, "AL"}, {16, "AP"}, {13, "AM"}, {29, "BA"}, {23, "CE"}, {53, "DF"},
    {32, "ES"}, {52, "GO"}, {21, "MA"}, {51, "MT"}, {50, "MS"}, {31, "MG"}, {15, "PA"},
    {25, "PB"}, {41, "PR"}, {26, "PE"}, {22, "PI"}, {33, "RJ"}, {24, "RN"}, {43, "RS"},
    {11, "RO"}, {14, "RR"}, {42, "SC"}, {35, "SP"}, {28, "SE"}, {17, "TO"},
}};

std::string Dia2(TDateTime d) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", DecodeDateTime(d).day);
    return b;
}

// Money with two decimals and a point.
std::string Valor(Currency v) { return v.round2().toString(2, '.'); }

// Zero means unusable: empty, longer than nine characters, or holding a non-digit. The nine-digit
// cap keeps std::stoi within int, and leading zeros vanish, so "000001" gives 1.
int IdCSCNumero(const std::string& idCSC) {
    std::string t = TrimWhitespace(idCSC);
    if (t.empty() || t.size() > 9) return 0;
    for (char c : t)
        if (c < '0' || c > '9') return 0;
    return std::stoi(t);
}

// SP, PR and MS read the hex of dhEmi and digVal in lower case.
bool HexMinusculo(int cUF) { return cUF == 35 || cUF == 41 || cUF == 50; }

// Encodes the characters of the text as given; a Base64 digest is not decoded first.
std::string Hex(const std::string& texto, int cUF) {
    std::string h = TextoParaHex(texto);
    return HexMinusculo(cUF) ? LowerCase(h) : h;
}

std::string ComSeparador(const std::string& base, const char* marca) {
    if (base.find(marca) != std::string::npos) return base;
    return base + marca;
}

}  // namespace

std::string UFparaSigla(int cUF) {
    for (const auto& u : kUFs)
        if (u.codigo == cUF) return u.sigla;
    return "";
}

bool EmHorarioDeVerao(TDateTime momento, int cUF) {
    // States that kept Brazilian summer time from 2008 to its end in 2019.
    static const int estados[] = {43, 42, 41, 35, 33, 32, 31, 52, 53, 50, 51};
    bool participa = false;
    for (int e : estados) participa = participa || e == cUF;
    if (!participa) return false;
    // Decree 6.558/2008 and its changes: start (00:00 local) and end (00:00, clocks back).
    struct Periodo { int y1, m1, d1, y2, m2, d2; };
    static const Periodo periodos[] = {
        {2008, 10, 19, 2009, 2, 15}, {2009, 10, 18, 2010, 2, 21}, {2010, 10, 17, 2011, 2, 20},
        {2011, 10, 16, 2012, 2, 26}, {2012, 10, 21, 2013, 2, 17}, {2013, 10, 20, 2014, 2, 16},
        {2014, 10, 19, 2015, 2, 22}, {2015, 10, 18, 2016, 2, 21}, {2016, 10, 16, 2017, 2, 19},
        {2017, 10, 15, 2018, 2, 18}, {2018, 11, 4, 2019, 2, 17},
    };
    for (const auto& p : periodos) {
        TDateTime ini = EncodeDateTime(p.y1, p.m1, p.d1);
        TDateTime fim = EncodeDateTime(p.y2, p.m2, p.d2);
        // The end is exclusive: 2018-11-04 00:00 is inside its period, 2019-02-17 00:00 is already
        // outside.
        if (momento >= ini && momento < fim) return true;
    }
    return false;
}

// A code missing from the table falls to -3 hours. For MS (50) in January 2018, -4 plus the summer
// hour gives -3, returned as -180.
int FusoDaUF(TDateTime momento, int cUF) {
    std::string uf = UFparaSigla(cUF);
    int horas = -3;
    if (uf == "AM" || uf == "RR" || uf == "RO" || uf == "MT" || uf == "MS") horas = -4;
    else if (uf == "AC") horas = -5;
    if (EmHorarioDeVerao(momento, cUF)) horas += 1;
    return horas * 60;
}

std::string DataHoraComFuso(TDateTime dEmi, int cUF) { return FormatIsoDateTimeOffset(dEmi, FusoDaUF(dEmi, cUF)); }

std::string TextoParaHex(const std::string& texto) {
    static const char* dig = "0123456789ABCDEF";
    std::string r;
    r.reserve(texto.size() * 2);
    // The unsigned type matters: a byte above 127 held in a signed char would give a negative
    // index into dig.
    for (unsigned char c : texto) {
        r += dig[c >> 4];
        r += dig[c & 15];
    }
    return r;
}

std::string Sha1Hex(const std::string& texto) {
    unsigned char md[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(texto.data()), texto.size(), md);
    // The length is passed explicitly because the raw digest may contain zero bytes.
    return TextoParaHex(std::string(reinterpret_cast<char*>(md), sizeof md));
}

// An id that is not a number, has more than nine digits or equals zero is refused as well.
void ExigirCSC(const std::string& idCSC, const std::string& csc) {
    // A made-up code would give a QR code that looks valid and is not.
    if (TrimWhitespace(csc).empty() || TrimWhitespace(idCSC).empty() || IdCSCNumero(idCSC) == 0)
        throw EKitDFeException("CSC/IdCSC não configurado");
}

std::string MontarQRCodeV1(const std::string& base, const TDadosQRCode& d,
                           const std::string& idCSC, const std::string& csc) {
    ExigirCSC(idCSC, csc);
    std::string cDest = TrimWhitespace(d.destIdEstrangeiro.empty() ? OnlyNumber(d.destCNPJCPF)
                                                          : d.destIdEstrangeiro);
    char token[16];
    // Version 1 pads the id to at least six digits, so 1 becomes "000001"; the same padded text
    // goes into the hash and the address.
    std::snprintf(token, sizeof token, "%06d", IdCSCNumero(idCSC));
    std::string p = "chNFe=" + d.chave + "&nVersao=100&tpAmb=" + std::to_string(d.tpAmb);
    if (!cDest.empty()) p += "&cDest=" + cDest;
    // The hexadecimal of dhEmi exactly as the document carries it.
    const std::string dhEmi = d.dEmiFuso ? FormatIsoDateTimeOffset(d.dEmi, *d.dEmiFuso) : DataHoraComFuso(d.dEmi, d.cUF);
    p += "&dhEmi=" + Hex(dhEmi, d.cUF) + "&vNF=" + Valor(d.vNF) +
         "&vICMS=" + Valor(d.vICMS) + "&digVal=" + Hex(d.digestValue, d.cUF) + "&cIdToken=";
    std::string hash = Sha1Hex(p + token + TrimWhitespace(csc));
    std::string sep = base.find('?') == std::string::npos ? "?" : "&";
    return base + sep + p + token + "&cHashQRCode=" + hash;
}

std::string MontarQRCodeV2(const std::string& base, const TDadosQRCode& d,
                           const std::string& idCSC, const std::string& csc) {
    ExigirCSC(idCSC, csc);
    // Unlike version 1, the id goes without leading zeros: "000001" becomes "1".
    std::string token = std::to_string(IdCSCNumero(idCSC));
    std::string p = d.chave + "|2|" + std::to_string(d.tpAmb) + "|";
    // Index 34 is the emission type inside the access key, 9 being offline. The size test guards
    // the index, and both paths leave p ending in a bar, ready for the token.
    if (d.chave.size() >= 35 && d.chave[34] == '9')
        p += Dia2(d.dEmi) + "|" + Valor(d.vNF) + "|" + Hex(d.digestValue, d.cUF) + "|";
    std::string hash = Sha1Hex(p + token + TrimWhitespace(csc));
    return ComSeparador(base, "?p=") + p + token + "|" + hash;
}

std::string MontarQRCodeV3(const std::string& base, const TDadosQRCode& d,
                           const TAssinadorQRCode& assinar) {
    std::string p = d.chave + "|3|" + std::to_string(d.tpAmb);
    if (d.chave.size() >= 35 && d.chave[34] == '9') {
        std::string doc = OnlyNumber(d.destCNPJCPF);
        // The kind comes from the digit count: 14 gives 1, 11 gives 2, otherwise a foreign id
        // gives 3. With no recipient, kind and id stay empty but their bars remain.
        std::string tipo = doc.size() == 14 ? "1" : doc.size() == 11 ? "2"
                           : !d.destIdEstrangeiro.empty() ? "3" : "";
        std::string dest = TrimWhitespace(d.destIdEstrangeiro.empty() ? doc : d.destIdEstrangeiro);
        p += "|" + Dia2(d.dEmi) + "|" + Valor(d.vNF) + "|" + tipo + "|" + dest;
        if (!assinar) throw EKitDFeException("Certificado não disponível para assinar o QR-Code");
        // The signature covers p as it stood before this bar was added.
        p += "|" + assinar(p);
    }
    return ComSeparador(base, "?p=") + p;
}

// The 35 digits are state (2), emission type (1), recipient (14), value in cents (14), ICMS flag
// (1), ST flag (1) and day (2).
std::string MontarChaveContingencia(const TDadosQRCode& d) {
    std::string r;
    bool exterior = d.destUF == "EX";
    char b[32];
    if (exterior) {
        r = "99";
    } else {
        int cMun = d.tpNF == 1 ? d.destCMun : d.emitCMun;
        std::snprintf(b, sizeof b, "%07d", cMun);
        // The first two digits of a municipality code are its state: 3550308 gives "35".
        r = std::string(b).substr(0, 2);
    }
    // Contingency (9 offline NFC-e is not in the list: the paper form codes only).
    int tp = d.tpEmis;
    r += (tp == 2 || tp == 5 || tp == 6 || tp == 7) ? std::to_string(tp) : "0";
    std::string doc = exterior ? "" : TrimWhitespace(d.destCNPJCPF);
    // An 11-digit CPF gains three leading zeros; a recipient abroad becomes fourteen zeros.
    if (doc.size() < 14) doc = std::string(14 - doc.size(), '0') + doc;
    r += doc;
    std::snprintf(b, sizeof b, "%014lld",
                  static_cast<long long>(d.vNF.toCents(Rounding::HalfEven)));
    r += b;
    r += d.vICMS.raw() != 0 ? "1" : "2";
    r += d.vST.raw() != 0 ? "1" : "2";
    r += Dia2(d.dEmi);
    // The check digit is computed only over exactly 35 digits, which also keeps the indexing below
    // in range; otherwise it stays 0.
    bool digitos = r.size() == 35;
    for (char c : r) digitos = digitos && c >= '0' && c <= '9';
    int dv = 0;
    if (digitos) {
        int soma = 0, peso = 2;
        for (int i = 34; i >= 0; --i) {
            soma += (r[i] - '0') * peso;
            // Weights run 2 to 9 from the rightmost digit, then start again at 2.
            peso = peso == 9 ? 2 : peso + 1;
        }
        int resto = soma % 11;
        // A sum of 59 leaves 4, giving 7. Remainders 0 and 1 would give 11 and 10, which do not
        // fit one digit, so they become 0.
        dv = (resto == 0 || resto == 1) ? 0 : 11 - resto;
    }
    return r + std::to_string(dv);
}

}  // namespace pdv::dfe
