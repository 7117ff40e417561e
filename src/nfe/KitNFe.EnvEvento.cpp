/*
 * Checks and writes the messages for events and for voiding a range of numbers, and reads the
 * voiding answer. An event goes through ConferirEvento, then GerarXMLEvento; once signed by the
 * caller it is wrapped by GerarEnvEvento and finally joined to the authority's answer by
 * GerarProcEventoNFe. A voiding follows the same path with Conferir, GerarXML, LerRetInutNFe,
 * ConferirResposta and GerarProcInutNFe. The writers do not call the checks themselves, so the
 * checks must run first. Text already signed is inserted without escaping or reformatting, since a
 * change inside it would invalidate the signature.
 */
#include "nfe/KitNFe.EnvEvento.h"

#include <cstdio>

#include "dfe/KitDFe.Excecoes.h"
#include "dfe/pcnConversao.h"
#include "dfe/KitDFeUtil.h"
#include "dfe/KitNFeQRCode.h"
#include "nfe/KitDFeComum.RetEnvio.h"
#include "nfe/KitXmlDocument.h"
#include "platform/kit/KitDateTime.h"
#include "platform/kit/KitStr.h"

namespace pdv::nfe::evento {

using pdv::dfe::EKitNFeException;

namespace {

const char* const kNS = "http://www.portalfiscal.inf.br/nfe";

// The width is a minimum, not a limit: 5 in two places gives "05", but 123 gives "123".
// Fixed-length results depend on the caller having checked the range.
std::string Zeros(long long v, int casas) {
    char b[32];
    std::snprintf(b, sizeof b, "%0*lld", casas, v);
    return b;
}

// Escapes the value here, so callers pass raw text; escaping it beforehand would escape it twice.
// The name is written as it stands and must be a valid element name.
std::string Tag(const char* nome, const std::string& valor) {
    return std::string("<") + nome + ">" + pdv::XmlEscape(valor) + "</" + nome + ">";
}

// The author's document goes in CNPJ (14) or CPF (11): the event layout's
// choice; a person's CPF padded as a CNPJ fails the authority's check.
std::string TagAutor(const std::string& doc) {
    // The choice rests on the digit count after punctuation is removed, the same test
    // ConferirEvento uses to pick the check-digit routine, so the tag agrees with what was
    // validated.
    const std::string d = pdv::OnlyNumber(doc);
    return d.size() == 11 ? Tag("CPF", d) : Tag("CNPJ", d);
}

}  // namespace

std::string IdEvento(const TInfEvento& inf) {
    // With a six-digit event code the result has 2 + 6 + 44 + 2 = 54 characters. Separators are
    // dropped from the key just as GerarXMLEvento drops them for chNFe, so the Id and that element
    // carry the same digits.
    return "ID" + inf.TipoEvento() + pdv::OnlyNumber(inf.chNFe) + Zeros(inf.nSeqEvento, 2);
}

std::string ConferirTextoEvento(const std::string& texto, std::size_t minimo, std::size_t maximo,
                                const char* campo) {
    const std::string nome(campo);
    // This must come first: the decoding loop below reads continuation bytes without checking that
    // they exist.
    if (!pdv::IsValidUtf8(texto)) return nome + " contém caracteres inválidos.";
    // The limits count characters, not bytes: "ção" is 3 characters although it takes 5 bytes in
    // UTF-8.
    const std::size_t n = pdv::Utf8Length(texto);
    if (n < minimo || n > maximo)
        return nome + " deve ter entre " + std::to_string(minimo) + " e " + std::to_string(maximo) +
               " caracteres (informados: " + std::to_string(n) + ").";
    if (pdv::TrimWhitespace(texto) != texto) return nome + " não pode começar nem terminar com espaços.";
    // The layout's pattern takes the characters from space to U+00FF only.
    for (std::size_t i = 0; i < texto.size();) {
        const unsigned char c = static_cast<unsigned char>(texto[i]);
        unsigned cp = c;
        std::size_t len = 1;
        // Only two-byte sequences need their real value. Longer ones start at U+0800 or U+10000,
        // so that lower bound is enough to fail the range test. For "é" (C3 A9) the result is (3
        // << 6) | 0x29 = 0xE9, which is accepted; "€" takes three bytes, gets 0x800 and is
        // refused.
        if (c >= 0xF0) { cp = 0x10000; len = 4; }
        else if (c >= 0xE0) { cp = 0x800; len = 3; }
        else if (c >= 0xC0) { cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(texto[i + 1]) & 0x3Fu); len = 2; }
        // Besides line breaks and tabs below 0x20, this refuses 0x7F to 0x9F, the control
        // characters that lie inside the Latin-1 range.
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp > 0xFF)
            return nome + " contém caracteres não permitidos pela SEFAZ (quebras de linha, tabulações ou símbolos).";
        i += len;
    }
    return "";
}

// Stops at the first failure, so the exception names one problem at a time. Key and author are
// checked on their digits alone, the form in which GerarXMLEvento writes them.
void ConferirEvento(const TInfEvento& inf) {
    if (!pdv::dfe::ValidarChaveAcesso(pdv::OnlyNumber(inf.chNFe)))
        throw EKitNFeException("Chave de acesso inválida para o evento: " + inf.chNFe);
    const std::string doc = pdv::OnlyNumber(inf.CNPJ);
    if (!(doc.size() == 11 ? pdv::dfe::ValidarCPF(doc) : pdv::dfe::ValidarCNPJ(doc)))
        throw EKitNFeException("CNPJ/CPF do autor do evento inválido: " + inf.CNPJ);
    // The upper limit also keeps the sequence within the two places IdEvento gives it.
    if (inf.nSeqEvento < 1 || inf.nSeqEvento > 20)
        throw EKitNFeException("Sequência do evento deve estar entre 1 e 20.");
    std::string erro;
    if (inf.tpEvento == pdv::dfe::teCancelamento) {
        // The protocol is tested as typed, without removing separators, because GerarXMLEvento
        // writes it unchanged.
        if (!pdv::StrIsNumber(inf.detEvento.nProt) || inf.detEvento.nProt.size() != 15)
            throw EKitNFeException("Protocolo de autorização da NF-e inválido para o cancelamento: " +
                                   inf.detEvento.nProt);
        erro = ConferirTextoEvento(inf.detEvento.xJust, 15, 255, "A justificativa");
    } else if (inf.tpEvento == pdv::dfe::teCCe) {
        erro = ConferirTextoEvento(inf.detEvento.xCorrecao, 15, 1000, "O texto da correção");
    } else {
        // GerarXMLEvento treats whatever is not a cancellation as a correction letter, so a new
        // event type needs its own branch there before it is let through here.
        throw EKitNFeException("Tipo de evento não suportado: " + inf.TipoEvento());
    }
    if (!erro.empty()) throw EKitNFeException(erro);
}

std::string GerarXMLEvento(const TInfEvento& inf) {
    const std::string chave = pdv::OnlyNumber(inf.chNFe);
    // The first two digits of the key are the issuer's state, for example 35 for São Paulo, and
    // select the time offset when the event brings none. A shorter key gives 0 instead of making
    // stoi throw.
    const int cUF = chave.size() >= 2 ? std::stoi(chave.substr(0, 2)) : 0;
    const std::string dh = inf.dhEventoFuso ? pdv::FormatIsoDateTimeOffset(inf.dhEvento, *inf.dhEventoFuso)
                                            : pdv::dfe::DataHoraComFuso(inf.dhEvento, cUF);
    // One value feeds the version attributes of evento and detEvento and the verEvento element, so
    // the three cannot disagree.
    const std::string v = inf.versaoEvento.empty() ? "1.00" : inf.versaoEvento;
    std::string det = "<detEvento versao=\"" + v + "\">";
    const auto& d = inf.detEvento;
    if (inf.tpEvento == pdv::dfe::teCancelamento) {
        det += Tag("descEvento", d.descEvento.empty() ? "Cancelamento" : d.descEvento) + Tag("nProt", d.nProt) +
               Tag("xJust", d.xJust);
    } else {
        // An empty condition text falls back to the standard one here too, which covers an event
        // whose xCondUso was never assigned.
        det += Tag("descEvento", d.descEvento.empty() ? "Carta de Correcao" : d.descEvento) +
               Tag("xCorrecao", d.xCorrecao) +
               Tag("xCondUso", d.xCondUso().empty() ? std::string(kCondicaoUsoCCe) : d.xCondUso());
    }
    det += "</detEvento>";
    // The layout defines these elements as a sequence, so their order is part of the format. The
    // cOrgao code is padded to two places.
    return std::string("<evento xmlns=\"") + kNS + "\" versao=\"" + v + "\"><infEvento Id=\"" + IdEvento(inf) +
           "\">" + Tag("cOrgao", Zeros(inf.cOrgao(), 2)) + Tag("tpAmb", inf.tpAmb == pdv::dfe::taProducao ? "1" : "2") +
           TagAutor(inf.CNPJ) + Tag("chNFe", chave) + Tag("dhEvento", dh) + Tag("tpEvento", inf.TipoEvento()) +
           Tag("nSeqEvento", std::to_string(inf.nSeqEvento)) + Tag("verEvento", v) + det + "</infEvento></evento>";
}

namespace {
std::string SemDeclaracao(const std::string& xml) {
    // An XML declaration may stand only at the very start of a document, so a piece being embedded
    // has to lose its own. Text without one, or with one that never closes, comes back unchanged.
    if (xml.rfind("<?xml", 0) != 0) return xml;
    const std::size_t f = xml.find("?>");
    return f == std::string::npos ? xml : xml.substr(f + 2);
}
}  // namespace

// The events must arrive signed and without an XML declaration, because they are inserted here
// exactly as given.
std::string GerarEnvEvento(std::int64_t idLote, const std::string& eventosAssinados) {
    return std::string("<envEvento xmlns=\"") + kNS + "\" versao=\"1.00\"><idLote>" + std::to_string(idLote) +
           "</idLote>" + eventosAssinados + "</envEvento>";
}

// Writes one declaration for the whole file and removes those of the two parts, the signed event
// first and the answer after it.
std::string GerarProcEventoNFe(const std::string& eventoAssinado, const std::string& retEvento) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe xmlns=\"") + kNS +
           "\" versao=\"1.00\">" + SemDeclaracao(eventoAssinado) + SemDeclaracao(retEvento) + "</procEventoNFe>";
}

}  // namespace pdv::nfe::evento

namespace pdv::nfe {

using pdv::dfe::EKitNFeException;

std::string TinutNFe::ID() const {
    char ini[16], fim[48];
    // For state 35, year 24, model 55, series 1 and numbers 10 to 12, ini is "ID3524" and fim is
    // "55001000000010000000012". With the 14-digit document between them the Id has 41 digits
    // after "ID". The widths hold only for values Conferir accepts.
    std::snprintf(ini, sizeof ini, "ID%02d%02d", cUF, ano % 100);
    std::snprintf(fim, sizeof fim, "%02d%03d%09d%09d", Modelo, Serie, nNFIni, nNFFin);
    // Mato Grosso's layout takes a CPF issuer in the same 41-digit Id: the
    // CPF is completed with zeros on the left to the CNPJ's 14 places.
    std::string doc = pdv::OnlyNumber(CNPJ);
    // EmitentePorCPF guarantees 11 digits, so exactly three zeros are added and the unsigned
    // subtraction cannot wrap around.
    if (EmitentePorCPF()) doc.insert(0, 14 - doc.size(), '0');
    return ini + doc + fim;
}

// ID, Conferir, GerarXML and ConferirResposta all ask this one method, which keeps the Id, the
// check and the tag consistent. An 11-digit document in another state counts as a CNPJ and is then
// refused by Conferir.
bool TinutNFe::EmitentePorCPF() const {
    // Only the Mato Grosso schema of the voiding (leiauteInutNFe_v4.00_MT)
    // offers the CPF beside the CNPJ; every other state's takes the CNPJ only.
    return cUF == kUFAceitaCPF && pdv::OnlyNumber(CNPJ).size() == 11;
}

std::string TinutNFe::ConferirResposta(const TRetInutNFe& r) const {
    // Each field the answer carries must be the one asked for; the layout
    // lets the authority leave them out of a rejection.
    const std::string doc = pdv::OnlyNumber(r.CNPJ.empty() ? r.CPF : r.CNPJ);
    if (!doc.empty() && doc != pdv::OnlyNumber(CNPJ)) return EmitentePorCPF() ? "CPF" : "CNPJ";
    // Zero stands for a field missing from the answer, which works because a valid model or number
    // is never 0. A request for 10 to 12 answered with a first number of 11 returns "número
    // inicial".
    if (r.Modelo != 0 && r.Modelo != Modelo) return "modelo";
    if (r.TemSerie && r.Serie != Serie) return "série";
    if (r.nNFIni != 0 && r.nNFIni != nNFIni) return "número inicial";
    if (r.nNFFin != 0 && r.nNFFin != nNFFin) return "número final";
    return {};
}

void TinutNFe::Conferir() const {
    if (EmitentePorCPF()) {
        if (!pdv::dfe::ValidarCPF(pdv::OnlyNumber(CNPJ))) throw EKitNFeException("CPF: " + CNPJ + ", inválido.");
    } else if (!pdv::dfe::ValidarCNPJ(pdv::OnlyNumber(CNPJ)) || pdv::OnlyNumber(CNPJ).size() != 14) {
        throw EKitNFeException("CNPJ: " + CNPJ + ", inválido.");
    }
    if (cUF < 11 || cUF > 53) throw EKitNFeException("Código da UF inválido: " + std::to_string(cUF));
    if (ano < 0 || ano > 99) throw EKitNFeException("Ano da inutilização deve ter dois dígitos.");
    if (Modelo != 55 && Modelo != 65) throw EKitNFeException("Modelo deve ser 55 (NF-e) ou 65 (NFC-e).");
    if (Serie < 0 || Serie > 999) throw EKitNFeException("Série deve estar entre 0 e 999.");
    // 999999999 is the largest number that fits the nine places ID reserves, as 999 is for the
    // three of the series; larger values would lengthen the Id.
    if (nNFIni < 1 || nNFFin < 1 || nNFIni > 999999999 || nNFFin > 999999999)
        throw EKitNFeException("Números a inutilizar devem estar entre 1 e 999999999.");
    // Equal numbers are accepted and void a single one.
    if (nNFFin < nNFIni) throw EKitNFeException("Número final menor que o número inicial.");
    const std::string erro = evento::ConferirTextoEvento(xJust, 15, 255, "A justificativa");
    if (!erro.empty()) throw EKitNFeException(erro);
}

std::string TinutNFe::GerarXML() const {
    auto tag = [](const char* n, const std::string& v) {
        return std::string("<") + n + ">" + pdv::XmlEscape(v) + "</" + n + ">";
    };
    char ano2[8];
    // Padding matters for early years: 5 must go out as "05". The remainder matches the one in ID,
    // so both show the same year.
    std::snprintf(ano2, sizeof ano2, "%02d", ano % 100);
    // The document element carries the bare digits, 11 for a CPF, while the Id built by ID holds
    // the same CPF padded to 14.
    return "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut Id=\"" + ID() + "\">" +
           tag("tpAmb", tpAmb == pdv::dfe::taProducao ? "1" : "2") + tag("xServ", "INUTILIZAR") +
           tag("cUF", std::to_string(cUF)) + tag("ano", ano2) + tag(EmitentePorCPF() ? "CPF" : "CNPJ", pdv::OnlyNumber(CNPJ)) +
           tag("mod", std::to_string(Modelo)) + tag("serie", std::to_string(Serie)) +
           tag("nNFIni", std::to_string(nNFIni)) + tag("nNFFin", std::to_string(nNFFin)) + tag("xJust", xJust) +
           "</infInut></inutNFe>";
}

// Also discards the stored answer and puts tpAmb back to taHomologacao, so the environment must be
// set again before the next request.
void TinutNFe::Clear() { *this = TinutNFe{}; }

namespace {
// The first element of that local name, depth first (a SOAP envelope may
// carry a header before its body).
TKitXmlNode* AcharElemento(TKitXmlNode* no, const char* nome, int nivel) {
    // The limit bounds the recursion on deeply nested input: the starting node is level 0, and
    // nodes below level 32 are not visited.
    if (!no || nivel > 32) return nullptr;
    if (no->LocalName() == nome) return no;
    for (TKitXmlNode* f : no->Childrens())
        if (TKitXmlNode* achado = AcharElemento(f, nome, nivel + 1)) return achado;
    return nullptr;
}
}  // namespace

namespace {
// Fills r while reading, so a false result can leave it half filled. LerRetInutNFe passes a
// scratch object for that reason and is the entry point to use.
bool LerRetInut(const std::string& xml, TRetInutNFe& r) {
    using namespace leitura;
    if (xml.empty()) return false;
    try {
        TKitXmlDocument doc;
        doc.LoadFromXml(xml);
        TKitXmlNode* no = AcharElemento(doc.Root(), "retInutNFe", 0);
        if (!no) return false;
        TKitXmlNode* inf = Filho(no, "infInut");
        if (!inf) return false;
        r.versao = Atributo(no, "versao");
        r.Id = Atributo(inf, "Id");
        bool ok = false;
        const std::string amb = Texto(inf, "tpAmb");
        r.tpAmb = pdv::dfe::StrToTpAmb(ok, amb);
        if (!ok) return false;
        r.verAplic = Texto(inf, "verAplic");
        r.cStat = Inteiro(inf, "cStat");
        r.xMotivo = Texto(inf, "xMotivo");
        r.cUF = Inteiro(inf, "cUF");
        r.ano = Inteiro(inf, "ano");
        r.CNPJ = Texto(inf, "CNPJ");
        r.CPF = Texto(inf, "CPF");
        r.Modelo = Inteiro(inf, "mod");
        // ConferirResposta compares the series only when this is true.
        r.TemSerie = Filho(inf, "serie") != nullptr;
        r.Serie = Inteiro(inf, "serie");
        r.nNFIni = Inteiro(inf, "nNFIni");
        r.nNFFin = Inteiro(inf, "nNFFin");
        const std::string dh = Texto(inf, "dhRecbto");
        // A missing date is accepted and leaves dhRecbto at 0, but one that is present and
        // unreadable fails the whole answer. Only the local time is kept, not its offset.
        if (!dh.empty()) {
            auto v = pdv::ParseDateTimeOffset(dh);
            if (!v) return false;
            r.dhRecbto = v->local;
        }
        r.nProt = Texto(inf, "nProt");
        // Keeps the retInutNFe element alone, without a SOAP envelope that may have surrounded it.
        r.XML = no->OuterXml();
        // A rejection also has a positive code, so true means the answer was read, not that the
        // voiding was granted; the caller still has to look at cStat.
        return r.cStat > 0;
    } catch (const std::exception&) {
        return false;
    }
}
}  // namespace

bool LerRetInutNFe(const std::string& xml, TRetInutNFe& r) {
    // An answer read half-way leaves nothing behind that could pass for one.
    TRetInutNFe lido;
    const bool ok = LerRetInut(xml, lido);
    r = ok ? lido : TRetInutNFe{};
    return ok;
}

// Both parts lose their XML declaration, as in GerarProcEventoNFe, and are otherwise copied
// unchanged. The signed request comes first and the answer second.
std::string GerarProcInutNFe(const std::string& inutAssinado, const std::string& retInut) {
    auto sem = [](const std::string& x) {
        if (x.rfind("<?xml", 0) != 0) return x;
        const std::size_t f = x.find("?>");
        return f == std::string::npos ? x : x.substr(f + 2);
    };
    // The national schema names this root ProcInutNFe, with a capital P.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ProcInutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
           "versao=\"4.00\">" + sem(inutAssinado) + sem(retInut) + "</ProcInutNFe>";
}

}  // namespace pdv::nfe
