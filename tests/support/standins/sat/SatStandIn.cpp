/*
 * Plays a SAT fiscal device in memory. A command first notes its call in UltimaChamada, then
 * checks the activation code where it takes one, and answers with a '|'-separated text that starts
 * with the session number. A sale goes further: its XML is checked against the schema, parsed with
 * libxml2, numbered, given a key and computed values, and kept as the last sale. Cancellation and
 * the session queries work from that kept state, so they need an authorised sale on the same
 * object first. Environment variables can turn the answers into failures.
 */
#include "SatStandIn.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <openssl/evp.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <vector>

#ifndef PDV_SAT_XSD_APLICACAO
#error "PDV_SAT_XSD_APLICACAO must name the schema of the application form"
#endif

namespace pdv::teste::sat {

namespace {

// The default applies when the variable is not set at all; a variable set to an empty text yields
// that empty text.
std::string Env(const char* n, const char* padrao = "") {
    const char* v = std::getenv(n);
    return v ? v : padrao;
}

std::string Base64(const std::string& b) {
    // EVP_EncodeBlock writes four characters for every three bytes begun, plus a closing NUL,
    // hence the extra byte. For 32 bytes that is 4 * 11 + 1 = 45.
    std::string r(4 * ((b.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(r.data()),
                                  reinterpret_cast<const unsigned char*>(b.data()), static_cast<int>(b.size()));
    // The returned length leaves the NUL out, so the resize drops it; 32 bytes end as 44
    // characters.
    r.resize(static_cast<std::size_t>(n));
    return r;
}

// The width is a minimum: 42 in width 6 gives "000042", but a number with more digits than n comes
// out whole. The fixed-length keys therefore need values that fit.
std::string Pad(long long v, int n) {
    char b[32];
    std::snprintf(b, sizeof b, "%0*lld", n, v);
    return b;
}

std::string Dec(double v, int casas) {
    char b[64];
    // The nudge of 1e-9 away from zero repairs halves that binary doubles hold slightly too low:
    // 1.005 is stored just under its value and would print as "1.00", but with the nudge it prints
    // as "1.01".
    std::snprintf(b, sizeof b, "%.*f", casas, v + (v >= 0 ? 1e-9 : -1e-9));
    return b;
}

// Text of the first child element with this local name. A null n, a missing child and an empty
// child all give "", so lookups can be chained through No without null checks, but callers can't
// tell these cases apart.
std::string Filho(xmlNode* n, const char* nome) {
    for (xmlNode* c = n ? n->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(c->name), nome) == 0) {
            // xmlNodeGetContent returns an allocated copy, which has to be released with xmlFree
            // once the string holds the text.
            xmlChar* t = xmlNodeGetContent(c);
            std::string s = t ? reinterpret_cast<const char*>(t) : "";
            xmlFree(t);
            return s;
        }
    return "";
}

// The node returned still belongs to its document, so it must not be used after xmlFreeDoc. Null
// in gives null out, which lets optional parents be passed straight on.
xmlNode* No(xmlNode* n, const char* nome) {
    for (xmlNode* c = n ? n->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(c->name), nome) == 0) return c;
    return nullptr;
}

// Serialises the node with its tags and subtree, without added indentation. Unlike Filho and No it
// reads n->doc, so n must not be null; optional elements are tested with No before they get here.
std::string Dump(xmlNode* n) {
    xmlBufferPtr b = xmlBufferCreate();
    xmlNodeDump(b, n->doc, n, 0, 0);
    std::string s(reinterpret_cast<const char*>(xmlBufferContent(b)), static_cast<std::size_t>(xmlBufferLength(b)));
    xmlBufferFree(b);
    return s;
}

// The value goes in as it stands, without escaping, because callers also pass finished markup to
// nest elements.
std::string El(const std::string& nome, const std::string& v) { return "<" + nome + ">" + v + "</" + nome + ">"; }

// Copies the children of n in their order, putting each computed element
// right after the element named as its anchor.
std::string Copia(xmlNode* n, const std::map<std::string, std::string>& depoisDe) {
    std::string r;
    for (xmlNode* c = n->children; c; c = c->next) {
        // Text nodes, such as the whitespace between elements, are dropped here.
        if (c->type != XML_ELEMENT_NODE) continue;
        r += Dump(c);
        // An anchor that is not among the children is never looked up, so its computed element is
        // left out without notice. Callers must pick an anchor that is present.
        auto it = depoisDe.find(reinterpret_cast<const char*>(c->name));
        if (it != depoisDe.end()) r += it->second;
    }
    return r;
}

// An absent optional amount arrives as "" and counts as zero, so it can go straight into a sum.
// strtod expects the decimal point of the current C locale, as does the output of Dec.
double Num(const std::string& s) { return s.empty() ? 0 : std::strtod(s.c_str(), nullptr); }

// Uses the local time zone. The result must fit in 32 characters with its NUL; the formats used
// here give 8 and 6.
std::string Agora(const char* fmt) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char b[32];
    std::strftime(b, sizeof b, fmt, &tm);
    return b;
}

// Makes repeatable filler, not a real signature: byte i is i * 31 plus the seed, modulo 256, and
// the bytes are then encoded as Base64. With seed 's' (115) the bytes start 115, 146, 177. Equal
// arguments give equal texts, so tests can compare them.
std::string Assinatura(std::size_t bytes, char semente) {
    std::string b(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i) b[i] = static_cast<char>((i * 31 + static_cast<unsigned char>(semente)) & 0xFF);
    return Base64(b);
}

// Has the structure of an enveloped XML signature whose Reference points at the Id of the infCFe
// element, so id must be the same text as that attribute. Digest, signature and certificate are
// filler with no relation to the content; 32 and 256 bytes are the sizes of a SHA-256 digest and a
// 2048-bit RSA signature.
std::string BlocoAssinatura(const std::string& id) {
    const std::string ds = "http://www.w3.org/2000/09/xmldsig#";
    const std::string c14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
    return "<Signature xmlns=\"" + ds + "\"><SignedInfo><CanonicalizationMethod Algorithm=\"" + c14n +
           "\"/><SignatureMethod Algorithm=\"" + ds + "rsa-sha256\"/><Reference URI=\"#" + id +
           "\"><Transforms><Transform Algorithm=\"" + ds + "enveloped-signature\"/><Transform Algorithm=\"" + c14n +
           "\"/></Transforms><DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><DigestValue>" +
           Assinatura(32, 'd') + "</DigestValue></Reference></SignedInfo><SignatureValue>" + Assinatura(256, 's') +
           "</SignatureValue><KeyInfo><X509Data><X509Certificate>" + Assinatura(900, 'c') +
           "</X509Certificate></X509Data></KeyInfo></Signature>";
}

// Must keep nine digits, and the default CNPJ fourteen, because both go unpadded into the 43-digit
// key.
constexpr const char* kSerie = "900004019";
constexpr const char* kCnpjEmitPadrao = "11111111111111";

}  // namespace

// Built at the first call and shared by the whole process, so the receipt counter, the last sale
// and a changed activation code carry over from one test to the next.
Dispositivo& DispositivoGlobal() {
    static Dispositivo d;
    return d;
}

// Expects digits only. Weights run from the right, 2 to 9 and then 2 again. For "123" the sum is
// 3*2 + 2*3 + 1*4 = 16, the remainder by 11 is 5 and the digit is 6. Remainders 0 and 1 would give
// 11 and 10, which don't fit in one digit and become 0.
int DigitoChave(const std::string& c) {
    int soma = 0, peso = 2;
    for (auto it = c.rbegin(); it != c.rend(); ++it) {
        soma += (*it - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int d = 11 - soma % 11;
    return d >= 10 ? 0 : d;
}

std::string ValidarContraSchema(const std::string& xml, const std::string& xsd) {
    std::string erro;
    // The schema is parsed again on each call, so a file changed between calls takes effect at
    // once. An unreadable schema is reported as an error text too, not as a valid document.
    xmlSchemaParserCtxtPtr pc = xmlSchemaNewParserCtxt(xsd.c_str());
    xmlSchemaPtr schema = pc ? xmlSchemaParse(pc) : nullptr;
    if (!schema) {
        if (pc) xmlSchemaFreeParserCtxt(pc);
        return "schema ilegível: " + xsd;
    }
    // XML_PARSE_NONET keeps the parser from fetching anything over the network.
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "cfe.xml", nullptr, XML_PARSE_NONET);
    if (!doc) {
        erro = "XML mal formado";
    } else {
        xmlSchemaValidCtxtPtr vc = xmlSchemaNewValidCtxt(schema);
        xmlSchemaSetValidStructuredErrors(
            vc, [](void* ctx, xmlErrorPtr e) {
                // The validator may report several errors; the first one is kept, as later ones
                // often follow from it. The text is copied because libxml2 owns the message, which
                // usually ends in a newline that is trimmed before returning.
                auto* s = static_cast<std::string*>(ctx);
                if (s->empty() && e && e->message) *s = e->message;
            },
            &erro);
        const int rc = xmlSchemaValidateDoc(vc, doc);
        // A non-zero result without any message must still yield a text, since callers take "" to
        // mean valid.
        if (rc != 0 && erro.empty()) erro = "inválido";
        xmlSchemaFreeValidCtxt(vc);
        xmlFreeDoc(doc);
    }
    xmlSchemaFree(schema);
    xmlSchemaFreeParserCtxt(pc);
    while (!erro.empty() && (erro.back() == '\n' || erro.back() == ' ')) erro.pop_back();
    return erro;
}

bool Dispositivo::CodigoOk(const std::string& codigo) {
    // The variable is read at the first check and its non-empty value is then kept, so changing it
    // later has no effect on this object. From then on TrocarCodigoDeAtivacao is what replaces the
    // code.
    if (codigoAtual_.empty()) codigoAtual_ = Env("PDV_SAT_STANDIN_CODIGO", "123456789");
    return codigo == codigoAtual_;
}

// Read from the environment anew at each call, so a test can switch failures on and off between
// commands.
std::string Dispositivo::Falha() const { return Env("PDV_SAT_STANDIN_FALHA"); }
// In the "sessao" case the answer carries a neighbouring number: 123456 becomes 123457 and 999998
// wraps to 0, so it differs from the number asked.
int Dispositivo::SessaoResposta(int sessao) const { return Falha() == "sessao" ? (sessao + 1) % 999999 : sessao; }

// Takes no activation code. The call is noted before the "vazio" exit, so a test can see that it
// arrived even when the answer is empty.
std::string Dispositivo::ConsultarSAT(int sessao) {
    UltimaChamada = "ConsultarSAT|" + std::to_string(sessao);
    if (Falha() == "vazio") return "";
    if (Falha() == "inoperante") return std::to_string(SessaoResposta(sessao)) + "|08098|SAT bloqueado pelo contribuinte||";
    return std::to_string(SessaoResposta(sessao)) + "|08000|SAT em operação||";
}

std::string Dispositivo::AtivarSAT(int sessao, int subComando, const std::string& codigo, const std::string& cnpj, int cUF) {
    UltimaChamada = "AtivarSAT|" + std::to_string(sessao) + "|" + std::to_string(subComando) + "|" + codigo + "|" + cnpj +
                    "|" + std::to_string(cUF);
    // The refusal carries the caller's own session number, so the "sessao" failure shows up here
    // in the success answer alone. The sub-command, CNPJ and state are noted for the test but
    // don't affect the outcome.
    if (!CodigoOk(codigo)) return std::to_string(sessao) + "|04001|Erro na criação do certificado||";
    return std::to_string(SessaoResposta(sessao)) + "|04000|Ativado corretamente|0000||CSR";
}

std::string Dispositivo::ComunicarCertificadoICPBRASIL(int sessao, const std::string& codigo, const std::string& c) {
    // The certificate is neither noted in UltimaChamada nor examined.
    UltimaChamada = "ComunicarCertificadoICPBRASIL|" + std::to_string(sessao) + "|" + codigo;
    if (!CodigoOk(codigo)) return std::to_string(sessao) + "|05001|Código de ativação inválido||";
    return std::to_string(SessaoResposta(sessao)) + "|05000|Certificado transmitido com sucesso||";
}

std::string Dispositivo::EnviarDadosVenda(int sessao, const std::string& codigo, const std::string& dados) {
    UltimaChamada = "EnviarDadosVenda|" + std::to_string(sessao) + "|" + codigo;
    const std::string f = Falha();
    const std::string s = std::to_string(SessaoResposta(sessao));
    // The order of checks decides which answer wins: the scripted failures come before the code,
    // and the code before the schema. None of these exits touches the counter or the kept sale.
    if (f == "vazio") return "";
    if (f == "ocupado") return s + "|06098|0000|SAT em processamento. Tente novamente.||";
    if (!CodigoOk(codigo)) return s + "|06001|0000|Código de ativação inválido||";
    const std::string erro = ValidarContraSchema(dados, PDV_SAT_XSD_APLICACAO);
    if (!erro.empty()) return s + "|06010|1999|Erro de validação do conteúdo: " + erro + "||";

    // The validator freed its own tree, so the text is parsed again. The steps below use nodes
    // such as inf, dest, imposto and pgto without null checks; they rely on the schema having
    // required them.
    xmlDocPtr doc = xmlReadMemory(dados.data(), static_cast<int>(dados.size()), "venda.xml", nullptr, XML_PARSE_NONET);
    xmlNode* inf = No(xmlDocGetRootElement(doc), "infCFe");
    xmlNode* ide = No(inf, "ide");
    xmlNode* emit = No(inf, "emit");
    xmlNode* dest = No(inf, "dest");
    xmlChar* vde = xmlGetProp(inf, BAD_CAST "versaoDadosEnt");
    const std::string versao = vde ? reinterpret_cast<const char*>(vde) : "0.07";
    xmlFree(vde);

    // Advanced once the sale is accepted, so refused sales leave no gap in the numbering.
    ++numero_;
    const std::string cnpjEmit = Filho(emit, "CNPJ").empty() ? kCnpjEmitPadrao : Filho(emit, "CNPJ");
    // Derived from the counter instead of drawn at random, which keeps runs repeatable: receipt 1
    // gives 007919, and receipt 127 gives 1005713 modulo 1000000, so 005713.
    const std::string cNF = Pad((numero_ * 7919) % 1000000, 6);
    const std::string nCFe = Pad(numero_, 6);
    const std::string dEmi = Agora("%Y%m%d"), hEmi = Agora("%H%M%S");
    // The parts must add up to 43 digits: state 2, year and month 4, CNPJ 14, model 2, serial 9,
    // receipt number 6, cNF 6. A date of 20260315 contributes "2603". State and model repeat the
    // cUF and mod elements written below.
    const std::string chave43 = "35" + dEmi.substr(2, 4) + cnpjEmit + "59" + kSerie + nCFe + cNF;
    const int cDV = DigitoChave(chave43);
    const std::string id = "CFe" + chave43 + std::to_string(cDV);
    const std::string qr = Assinatura(256, static_cast<char>(numero_));

    // Items: the device computes the values of each line and the totals.
    std::string dets;
    // vProd and vItem are rounded to cents before they are added, but the taxes are added
    // unrounded. Two lines with ICMS of 0.125 each print 0.13, while the total prints 0.25.
    double tProd = 0, tDesc = 0, tOutro = 0, tItem = 0, tICMS = 0, tPIS = 0, tCOFINS = 0, tPISST = 0, tCOFINSST = 0;
    for (xmlNode* d = inf->children; d; d = d->next) {
        if (d->type != XML_ELEMENT_NODE || std::strcmp(reinterpret_cast<const char*>(d->name), "det") != 0) continue;
        xmlNode* prod = No(d, "prod");
        xmlNode* imp = No(d, "imposto");
        const bool trunc = Filho(prod, "indRegra") == "T";
        const double bruto = Num(Filho(prod, "qCom")) * Num(Filho(prod, "vUnCom"));
        // Rule "T" cuts to whole cents and other values round halves up: 0.5 * 0.25 = 0.125 gives
        // 0.12 or 0.13. The 1e-7 keeps the cut from losing a cent when a product falls just short,
        // as 0.29 * 100 does at 28.999999999999996.
        const double vProd = trunc ? std::floor(bruto * 100 + 1e-7) / 100 : std::round(bruto * 100) / 100;
        const double vItem = vProd - Num(Filho(prod, "vDesc")) + Num(Filho(prod, "vOutro"));
        tProd += vProd;
        tDesc += Num(Filho(prod, "vDesc"));
        tOutro += Num(Filho(prod, "vOutro"));
        tItem += vItem;
        std::map<std::string, std::string> p{{"vUnCom", El("vProd", Dec(vProd, 2))}};
        // vItem has to follow the optional amounts, so the anchor is vOutro if it has a value,
        // else vDesc, else indRegra.
        const std::string ancora = !Filho(prod, "vOutro").empty() ? "vOutro" : !Filho(prod, "vDesc").empty() ? "vDesc" : "indRegra";
        p[ancora] += El("vItem", Dec(vItem, 2));
        std::string impostos;
        for (xmlNode* g = imp->children; g; g = g->next) {
            if (g->type != XML_ELEMENT_NODE) continue;
            const std::string nome = reinterpret_cast<const char*>(g->name);
            if (nome == "vItem12741") { impostos += Dump(g); continue; }
            std::string corpo;
            // ISSQN holds its fields directly, without an inner group, so it is finished here.
            // vAliq is a percentage: an item of 50.00 at 2 gives 1.00.
            if (nome == "ISSQN") {
                const double vISS = vItem * Num(Filho(g, "vAliq")) / 100;
                corpo = Copia(g, {{"vDeducISSQN", El("vBC", Dec(vItem, 2))}, {"vAliq", El("vISSQN", Dec(vISS, 2))}});
                impostos += El(nome, corpo);
                continue;
            }
            for (xmlNode* sub = g->children; sub; sub = sub->next) {
                if (sub->type != XML_ELEMENT_NODE) continue;
                const std::string sn = reinterpret_cast<const char*>(sub->name);
                std::string extra;
                // These two groups get a computed vICMS and count towards the total; other ICMS
                // groups are copied as they came. pICMS is a percentage, hence the division by
                // 100.
                if (sn == "ICMS00" || sn == "ICMSSN900") {
                    const double v = vItem * Num(Filho(sub, "pICMS")) / 100;
                    tICMS += v;
                    extra = El("vICMS", Dec(v, 2));
                } else if (sn.rfind("PIS", 0) == 0 || sn.rfind("COFINS", 0) == 0) {
                    const bool pis = sn.rfind("PIS", 0) == 0;
                    const std::string aliq = pis ? "pPIS" : "pCOFINS";
                    // Groups with NT or SN in their name carry no computed value and are copied
                    // unchanged.
                    if (sn.find("NT") == std::string::npos && sn.find("SN") == std::string::npos) {
                        // With a quantity base, the tax is quantity times the rate per unit;
                        // otherwise it is base times rate. That rate is a fraction, not a
                        // percentage: 100.00 at 0.0165 gives 1.65.
                        const double v = !Filho(sub, "qBCProd").empty()
                                             ? Num(Filho(sub, "qBCProd")) * Num(Filho(sub, "vAliqProd"))
                                             : Num(Filho(sub, "vBC")) * Num(Filho(sub, aliq.c_str()));
                        (pis ? tPIS : tCOFINS) += v;
                        extra = El(pis ? "vPIS" : "vCOFINS", Dec(v, 2));
                    }
                }
                corpo += "<" + sn + ">" + Copia(sub, {}) + extra + "</" + sn + ">";
            }
            // The fields of these two lie directly under g, so the body the loop above built,
            // which wraps each field as if it were a group, is thrown away and rebuilt. Their
            // values go to separate totals.
            if (nome == "PISST" || nome == "COFINSST") {
                const bool pis = nome == "PISST";
                const double v = !Filho(g, "qBCProd").empty() ? Num(Filho(g, "qBCProd")) * Num(Filho(g, "vAliqProd"))
                                                               : Num(Filho(g, "vBC")) * Num(Filho(g, pis ? "pPIS" : "pCOFINS"));
                (pis ? tPISST : tCOFINSST) += v;
                corpo = Copia(g, {}) + El(pis ? "vPIS" : "vCOFINS", Dec(v, 2));
            }
            impostos += El(nome, corpo);
        }
        xmlChar* n = xmlGetProp(d, BAD_CAST "nItem");
        dets += std::string("<det nItem=\"") + reinterpret_cast<const char*>(n) + "\"><prod>" + Copia(prod, p) +
                "</prod><imposto>" + impostos + "</imposto>" + (No(d, "infAdProd") ? Dump(No(d, "infAdProd")) : "") + "</det>";
        xmlFree(n);
    }

    xmlNode* tot = No(inf, "total");
    xmlNode* dar = No(tot, "DescAcrEntr");
    // Without a DescAcrEntr element dar is null and both adjustments count as zero. Items of 30.00
    // with a subtotal discount of 2.00 give 28.00.
    const double vCFe = tItem - Num(Filho(dar, "vDescSubtot")) + Num(Filho(dar, "vAcresSubtot"));
    std::string total = "<total><ICMSTot>" + El("vICMS", Dec(tICMS, 2)) + El("vProd", Dec(tProd, 2)) +
                        El("vDesc", Dec(tDesc, 2)) + El("vPIS", Dec(tPIS, 2)) + El("vCOFINS", Dec(tCOFINS, 2)) +
                        El("vPISST", Dec(tPISST, 2)) + El("vCOFINSST", Dec(tCOFINSST, 2)) + El("vOutro", Dec(tOutro, 2)) +
                        "</ICMSTot>" + El("vCFe", Dec(vCFe, 2)) + (dar ? Dump(dar) : "") +
                        El("vCFeLei12741", Filho(tot, "vCFeLei12741")) + "</total>";
    // The device knows the shop's regime from its activation; here the tax
    // groups of the sale tell it.
    const bool regimeNormal = dets.find("<ICMS00>") != std::string::npos || dets.find("<ICMS40>") != std::string::npos;
    xmlNode* pg = No(inf, "pgto");
    double pago = 0;
    std::string mps;
    for (xmlNode* m = pg->children; m; m = m->next)
        if (m->type == XML_ELEMENT_NODE) {
            mps += Dump(m);
            pago += Num(Filho(m, "vMP"));
        }
    // Paying 50.00 for 28.00 gives change of 22.00. Paying less than the total gives zero, and the
    // sale is still authorised.
    const double troco = pago > vCFe ? pago - vCFe : 0;

    // Joined by hand because the order of the elements matters to a schema. Optional blocks are
    // copied when present, and the shop's name and address are fixed test data.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe versao=\"" + versao + "\" versaoDadosEnt=\"" +
                      versao + "\" versaoSB=\"010000\" Id=\"" + id + "\"><ide>" + El("cUF", "35") + El("cNF", cNF) +
                      El("mod", "59") + El("nserieSAT", kSerie) + El("nCFe", nCFe) + El("dEmi", dEmi) + El("hEmi", hEmi) +
                      El("cDV", std::to_string(cDV)) + El("tpAmb", "2") + El("CNPJ", Filho(ide, "CNPJ")) +
                      El("signAC", Filho(ide, "signAC")) + El("assinaturaQRCODE", qr) +
                      El("numeroCaixa", Filho(ide, "numeroCaixa")) + "</ide><emit>" + El("CNPJ", cnpjEmit) +
                      El("xNome", "LOJA TESTE LTDA") + El("xFant", "LOJA TESTE") +
                      "<enderEmit>" + El("xLgr", "RUA DAS FLORES") + El("nro", "100") + El("xBairro", "CENTRO") +
                      El("xMun", "SAO PAULO") + El("CEP", "01001000") + "</enderEmit>" + El("IE", Filho(emit, "IE")) +
                      (No(emit, "IM") ? Dump(No(emit, "IM")) : "") + El("cRegTrib", regimeNormal ? "3" : "1") +
                      (No(emit, "cRegTribISSQN") ? Dump(No(emit, "cRegTribISSQN")) : "") +
                      El("indRatISSQN", Filho(emit, "indRatISSQN")) + "</emit>" + Dump(dest) +
                      (No(inf, "entrega") ? Dump(No(inf, "entrega")) : "") + dets + total + "<pgto>" + mps +
                      El("vTroco", Dec(troco, 2)) + "</pgto>" + (No(inf, "infAdic") ? Dump(No(inf, "infAdic")) : "") +
                      "</infCFe>" + BlocoAssinatura(id) + "</CFe>";
    // Holds the buyer's CPF or CNPJ, or "" for an unidentified buyer. It must be read before the
    // tree is freed on the next line.
    ultimoDest_ = Filho(dest, "CPF").empty() ? Filho(dest, "CNPJ") : Filho(dest, "CPF");
    xmlFreeDoc(doc);

    // Kept with its "CFe" prefix, the form in which CancelarUltimaVenda compares it.
    ultimaChave_ = id;
    ultimoCFe_ = xml;
    ultimoTotal_ = vCFe;
    ultimoCnpjEmit_ = cnpjEmit;

    std::string payload = Base64(xml);
    std::string idResposta = id;
    // The scripted payload failures come after the sale was kept, so the other answer fields stay
    // right and the sale can still be cancelled.
    if (f == "payload") payload = "não*é*base64";
    if (f == "naocfe") payload = Base64("<html><body>erro</body></html>");
    // Replaces the first occurrence, the Id attribute, in a temporary copy; the signature
    // Reference and the kept XML retain the full key.
    if (f == "idcurto") payload = Base64(std::string(xml).replace(xml.find(id), id.size(), "CFe12345678901234567890"));
    const std::string r = s + "|06000|0000|Emitido com sucesso + conteúdo notas.|0000|Autorizado|" + payload + "|" +
                          dEmi + hEmi + "|" + id.substr(3) + "|" + Dec(vCFe, 2) + "|" + ultimoDest_ + "|" + qr;
    // The number the caller sent is kept, even when the "sessao" failure put another one in the
    // text. Refused sales don't get this far, so the previous answer stays available.
    ultimaSessaoFiscal_ = sessao;
    ultimaRespostaFiscal_ = r;
    return r;
}

std::string Dispositivo::CancelarUltimaVenda(int sessao, const std::string& codigo, const std::string& chave,
                                             const std::string& dados) {
    UltimaChamada = "CancelarUltimaVenda|" + std::to_string(sessao) + "|" + codigo + "|" + chave;
    const std::string s = std::to_string(SessaoResposta(sessao));
    if (Falha() == "vazio") return "";
    if (!CodigoOk(codigo)) return s + "|07001|0000|Código de ativação inválido||";
    // The last sale alone can be cancelled, and chave must include the "CFe" prefix. An empty kept
    // key means no sale yet, or one already cancelled.
    if (ultimaChave_.empty() || chave != ultimaChave_) return s + "|07007|1412|Cupom não encontrado||";
    xmlDocPtr doc = xmlReadMemory(dados.data(), static_cast<int>(dados.size()), "canc.xml", nullptr, XML_PARSE_NONET);
    xmlNode* raiz = doc ? xmlDocGetRootElement(doc) : nullptr;
    xmlNode* inf = No(raiz, "infCFe");
    xmlChar* ch = inf ? xmlGetProp(inf, BAD_CAST "chCanc") : nullptr;
    const std::string chCanc = ch ? reinterpret_cast<const char*>(ch) : "";
    xmlFree(ch);
    // No schema is applied here: the root name and a chCanc equal to the chave argument are what
    // is checked. Malformed XML leaves raiz null and ends in the same answer.
    if (!raiz || std::strcmp(reinterpret_cast<const char*>(raiz->name), "CFeCanc") != 0 || chCanc != chave) {
        if (doc) xmlFreeDoc(doc);
        return s + "|07007|1999|Erro de validação do conteúdo.||";
    }
    xmlNode* ide = No(inf, "ide");
    // The cancellation is a receipt of its own and takes the next number: a sale 000001 cancelled
    // at once gives 000002.
    ++numero_;
    const std::string dEmi = Agora("%Y%m%d"), hEmi = Agora("%H%M%S");
    const std::string cNF = Pad((numero_ * 7919) % 1000000, 6), nCFe = Pad(numero_, 6);
    const std::string chave43 = "35" + dEmi.substr(2, 4) + ultimoCnpjEmit_ + "59" + kSerie + nCFe + cNF;
    const int cDV = DigitoChave(chave43);
    const std::string id = "CFe" + chave43 + std::to_string(cDV);
    // The length tells the kind of document: 11 digits make a CPF, anything else a CNPJ.
    const std::string dest = ultimoDest_.empty() ? "<dest></dest>"
                             : "<dest>" + El(ultimoDest_.size() == 11 ? "CPF" : "CNPJ", ultimoDest_) + "</dest>";
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFeCanc><infCFe versao=\"0.07\" Id=\"" + id + "\" chCanc=\"" + chave +
        "\">" + El("dEmi", dEmi) + El("hEmi", hEmi) + "<ide>" + El("cUF", "35") + El("cNF", cNF) + El("mod", "59") +
        El("nserieSAT", kSerie) + El("nCFe", nCFe) + El("dEmi", dEmi) + El("hEmi", hEmi) + El("cDV", std::to_string(cDV)) +
        El("CNPJ", Filho(ide, "CNPJ")) + El("signAC", Filho(ide, "signAC")) + El("assinaturaQRCODE", Assinatura(330, 'q')) +
        El("numeroCaixa", Filho(ide, "numeroCaixa")) + "</ide><emit>" + El("CNPJ", ultimoCnpjEmit_) +
        El("xNome", "LOJA TESTE LTDA") + El("xFant", "LOJA TESTE") + "<enderEmit>" + El("xLgr", "RUA DAS FLORES") +
        El("nro", "100") + El("xBairro", "CENTRO") + El("xMun", "SAO PAULO") + El("CEP", "01001000") + "</enderEmit>" +
        El("IE", "111111111111") + "</emit>" + dest + "<total>" + El("vCFe", Dec(ultimoTotal_, 2)) + "</total></infCFe>" +
        BlocoAssinatura(id) + "</CFeCanc>";
    xmlFreeDoc(doc);
    // A second attempt to cancel the same sale now gets 07007.
    ultimaChave_.clear();
    const std::string r = s + "|07000|0000|Cupom cancelado com sucesso + conteúdo CF-e-SAT cancelado.|0000|Autorizado|" +
                          Base64(xml) + "|" + dEmi + hEmi + "|" + id.substr(3) + "|" + Dec(ultimoTotal_, 2) + "|" +
                          ultimoDest_ + "|" + Assinatura(256, 'x');
    ultimaSessaoFiscal_ = sessao;
    ultimaRespostaFiscal_ = r;
    return r;
}

std::string Dispositivo::TesteFimAFim(int sessao, const std::string& codigo, const std::string& dados) {
    UltimaChamada = "TesteFimAFim|" + std::to_string(sessao) + "|" + codigo;
    // The test data is not examined, and the counter and the last sale stay as they are.
    if (!CodigoOk(codigo)) return std::to_string(sessao) + "|09001|0000|Código de ativação inválido||";
    return std::to_string(SessaoResposta(sessao)) + "|09000|0000|Emitido com sucesso|0000||";
}

std::string Dispositivo::ConsultarStatusOperacional(int sessao, const std::string& codigo) {
    UltimaChamada = "ConsultarStatusOperacional|" + std::to_string(sessao) + "|" + codigo;
    const std::string s = std::to_string(SessaoResposta(sessao));
    if (Falha() == "vazio") return "";
    if (!CodigoOk(codigo)) return s + "|10001|Código de ativação inválido||";
    // Besides the session number, this state is the one field a test can vary; the numbers, keys
    // and dates below are fixed and don't follow the sales made.
    const std::string estado = Env("PDV_SAT_STANDIN_ESTADO", "0");
    // 28 fields, LISTA_FINAL included.
    return s + "|10000|Resposta com Sucesso|0000||" + kSerie + "|DHCP|192.168.0.50|00:1A:2B:3C:4D:5E|255.255.255.0|" +
           "192.168.0.1|8.8.8.8|8.8.4.4|CONECTADO|ALTO|2 GB|1 MB|20261216101500|01.00.00|0.07|000042|" +
           "35261211111111111111599000040190000011234565|35261211111111111111599000040190000421234561|" +
           "20261216093000|20261216100000|20250101000000|20300101000000|" + estado;
}

std::string Dispositivo::ConsultarNumeroSessao(int sessao, const std::string& codigo, int consultada) {
    UltimaChamada = "ConsultarNumeroSessao|" + std::to_string(sessao) + "|" + codigo + "|" + std::to_string(consultada);
    if (!CodigoOk(codigo)) return std::to_string(sessao) + "|11001|Código de ativação inválido||";
    // Returns the kept answer word for word, starting with the session number it had then. The
    // emptiness test matters because the kept session starts at 0, so asking a fresh device for
    // session 0 would otherwise match.
    if (consultada == ultimaSessaoFiscal_ && !ultimaRespostaFiscal_.empty()) return ultimaRespostaFiscal_;
    return std::to_string(sessao) + "|11003|Sessão não existe||";
}

std::string Dispositivo::ConfigurarInterfaceDeRede(int sessao, const std::string& codigo, const std::string& dados) {
    UltimaChamada = "ConfigurarInterfaceDeRede|" + std::to_string(sessao) + "|" + codigo + "|" + dados;
    if (!CodigoOk(codigo)) return std::to_string(sessao) + "|12001|Código de ativação inválido||";
    return std::to_string(SessaoResposta(sessao)) + "|12000|Rede Configurada com Sucesso||";
}

std::string Dispositivo::AssociarAssinatura(int sessao, const std::string& codigo, const std::string& cnpj,
                                            const std::string& assinatura) {
    // The signature text is left out of the noted call, so a test can check the CNPJ but not the
    // signature there.
    UltimaChamada = "AssociarAssinatura|" + std::to_string(sessao) + "|" + codigo + "|" + cnpj;
    if (!CodigoOk(codigo)) return std::to_string(sessao) + "|13001|Código de ativação inválido||";
    return std::to_string(SessaoResposta(sessao)) + "|13000|Assinatura do AC Registrada||";
}

// Shared by the commands that answer with a fixed text. They change no device state: after
// BloquearSAT the device still sells and reports itself in operation.
std::string Dispositivo::Simples(const char* comando, int sessao, const std::string& codigo) {
    UltimaChamada = std::string(comando) + "|" + std::to_string(sessao) + "|" + codigo;
    static const std::map<std::string, std::pair<const char*, const char*>> codigos{
        {"AtualizarSoftwareSAT", {"14000", "Software atualizado com sucesso"}},
        {"ExtrairLogs", {"15000", "Transferência completa"}},
        {"BloquearSAT", {"16000", "Equipamento SAT bloqueado com sucesso"}},
        {"DesbloquearSAT", {"17000", "Equipamento SAT desbloqueado com sucesso"}}};
    // at() throws for a name that is not in the table, so a new command needs an entry there
    // first.
    const auto& c = codigos.at(comando);
    // The refusal code is the success code with its last digit set to 1: "14000" becomes "14001".
    if (!CodigoOk(codigo)) return std::to_string(sessao) + "|" + std::string(c.first).replace(4, 1, "1") + "|Código de ativação inválido||";
    std::string r = std::to_string(SessaoResposta(sessao)) + "|" + c.first + "|" + c.second + "||";
    if (std::strcmp(comando, "ExtrairLogs") == 0) r += "|" + Base64("log do SAT de teste");
    return r;
}

std::string Dispositivo::TrocarCodigoDeAtivacao(int sessao, const std::string& codigo, int opcao, const std::string& novo,
                                                const std::string& confirmacao) {
    UltimaChamada = "TrocarCodigoDeAtivacao|" + std::to_string(sessao) + "|" + codigo + "|" + std::to_string(opcao) + "|" +
                    novo + "|" + confirmacao;
    // The current code is checked for opcao 1; with other values the change depends on the new
    // code alone.
    if (opcao == 1 && !CodigoOk(codigo)) return std::to_string(sessao) + "|18001|Código de ativação inválido||";
    // The new code needs at least 8 characters and must equal its confirmation; otherwise the old
    // one stays valid.
    if (novo != confirmacao || novo.size() < 8) return std::to_string(sessao) + "|18002|Código de ativação de emergência incorreto||";
    codigoAtual_ = novo;
    return std::to_string(SessaoResposta(sessao)) + "|18000|Código de ativação alterado com sucesso.||";
}

std::string Dispositivo::ConsultarUltimaSessaoFiscal(int sessao, const std::string& codigo) {
    UltimaChamada = "ConsultarUltimaSessaoFiscal|" + std::to_string(sessao) + "|" + codigo;
    if (!CodigoOk(codigo)) return std::to_string(sessao) + "|19001|Código de ativação inválido||";
    if (ultimaRespostaFiscal_.empty()) return std::to_string(sessao) + "|19003|Nenhuma sessão fiscal||";
    // This is the stored text with its original session number, not the number of this query. A
    // cancellation replaces the sale's answer here.
    return ultimaRespostaFiscal_;
}

}  // namespace pdv::teste::sat
