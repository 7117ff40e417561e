// Signing a 100-item NFC-e in this process: our signer beside libxmlsec1
// signing the same document's template with the same key, and beside the
// bare steps (parse, canonical form of infNFe, SHA-1 of it, SignedInfo, one
// RSA signature, the signed text), timed call by call in turn. Exit status 1
// when libxmlsec1's digest or signature value is not ours byte for byte (RSA
// PKCS#1 v1.5 is deterministic), when either side does not verify the
// other's document, or when the bare steps' text is not ours.
//
// Usage: bench_dfe_sign [runs per round]   (5 rounds; default 301 runs each)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include "dfe/KitDFeSSL.h"
#include "dfe/KitDFeXsLibXml2.h"
#include "support/BenchSaida.h"
#include "support/BenchStats.h"

using namespace pdv::dfe;
namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;

namespace {

std::string Ler(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Gravar(const fs::path& p, const std::string& d) { std::ofstream(p, std::ios::binary) << d; }

int Rodar(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }

std::string Entre(const std::string& x, const std::string& tag) {
    const auto a = x.find("<" + tag + ">");
    const auto b = x.find("</" + tag + ">");
    return a == std::string::npos || b == std::string::npos ? std::string() : x.substr(a + tag.size() + 2, b - a - tag.size() - 2);
}

// libxmlsec1 breaks its base64 into lines; the bytes are what count.
std::string SemBrancos(std::string s) {
    std::erase_if(s, [](char c) { return c == '\n' || c == '\r' || c == ' '; });
    return s;
}

// infNFe's Id made an ID, as xmlsec1 --id-attr does, so "#NFe..." resolves.
void MarcarId(xmlDocPtr doc) {
    for (xmlNodePtr n = xmlDocGetRootElement(doc)->children; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST "infNFe"))
            if (xmlAttrPtr a = xmlHasProp(n, BAD_CAST "Id")) {
                xmlChar* v = xmlNodeListGetString(doc, a->children, 1);
                xmlAddID(nullptr, doc, v, a);
                xmlFree(v);
            }
}

// libxmlsec1 filling the template: parse, sign, serialise, free.
std::string PeloXmlsec(const std::string& modelo, xmlSecKeysMngrPtr chaves, bool& ok) {
    xmlDocPtr doc = xmlReadMemory(modelo.data(), static_cast<int>(modelo.size()), nullptr, "UTF-8", 0);
    MarcarId(doc);
    xmlNodePtr sig = xmlSecFindNode(xmlDocGetRootElement(doc), xmlSecNodeSignature, xmlSecDSigNs);
    xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(chaves);
    ok = sig && ctx && xmlSecDSigCtxSign(ctx, sig) == 0;
    xmlChar* out = nullptr;
    int len = 0;
    xmlDocDumpMemory(doc, &out, &len);
    std::string r(reinterpret_cast<const char*>(out), static_cast<std::size_t>(len));
    xmlFree(out);
    xmlSecDSigCtxDestroy(ctx);
    xmlFreeDoc(doc);
    return r;
}

// The signed element and all under it, with its namespace and attribute
// nodes: the node-set the Reference names.
int DentroDe(void* alvo, xmlNodePtr no, xmlNodePtr pai) {
    const xmlNode* n = no && (no->type == XML_NAMESPACE_DECL || no->type == XML_ATTRIBUTE_NODE) ? pai : no;
    for (; n && n->type != XML_DOCUMENT_NODE; n = n->parent)
        if (n == alvo) return 1;
    return 0;
}

std::string Base64(const unsigned char* p, std::size_t n) {
    std::string r(4 * ((n + 2) / 3), '\0');
    r.resize(static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(r.data()), p, static_cast<int>(n))));
    return r;
}

const std::string kDsig = "http://www.w3.org/2000/09/xmldsig#";
const std::string kC14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";

// The bare steps a signer cannot skip: parse the text, canonical form of the
// signed element (infNFe, with the namespace it inherits), its SHA-1,
// SignedInfo written in its canonical form around that digest, one RSA-SHA1
// signature over it, and the signed text (the Signature element put before
// NFe's end tag). Kept out of line, so a profiler can count its
// instructions apart.
__attribute__((noinline)) std::string PassosNus(const std::string& nfe, EVP_PKEY* chave, const std::string& uri,
                                                const std::string& certificado64) {
    xmlDocPtr doc = xmlReadMemory(nfe.data(), static_cast<int>(nfe.size()), nullptr, "UTF-8", 0);
    xmlNodePtr inf = xmlDocGetRootElement(doc)->children;
    while (inf && !(inf->type == XML_ELEMENT_NODE && xmlStrEqual(inf->name, BAD_CAST "infNFe"))) inf = inf->next;
    xmlOutputBufferPtr buf = xmlAllocOutputBuffer(nullptr);
    xmlC14NExecute(doc, DentroDe, inf, XML_C14N_1_0, nullptr, 0, buf);
    unsigned char dig[EVP_MAX_MD_SIZE];
    unsigned int dl = 0;
    EVP_Digest(xmlOutputBufferGetContent(buf), xmlOutputBufferGetSize(buf), dig, &dl, EVP_sha1(), nullptr);
    xmlOutputBufferClose(buf);
    xmlFreeDoc(doc);
    const std::string corpoSignedInfo =
        "<CanonicalizationMethod Algorithm=\"" + kC14n + "\"></CanonicalizationMethod><SignatureMethod Algorithm=\"" +
        kDsig + "rsa-sha1\"></SignatureMethod><Reference URI=\"" + uri + "\"><Transforms><Transform Algorithm=\"" + kDsig +
        "enveloped-signature\"></Transform><Transform Algorithm=\"" + kC14n + "\"></Transform></Transforms><DigestMethod "
        "Algorithm=\"" + kDsig + "sha1\"></DigestMethod><DigestValue>" + Base64(dig, dl) + "</DigestValue></Reference>";
    const std::string signedInfo = "<SignedInfo xmlns=\"" + kDsig + "\">" + corpoSignedInfo + "</SignedInfo>";
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    unsigned char sigv[512];
    std::size_t sl = sizeof sigv;
    EVP_DigestSignInit(md, nullptr, EVP_sha1(), nullptr, chave);
    EVP_DigestSign(md, sigv, &sl, reinterpret_cast<const unsigned char*>(signedInfo.data()), signedInfo.size());
    EVP_MD_CTX_free(md);
    const std::string assinatura = "<Signature xmlns=\"" + kDsig + "\"><SignedInfo>" + corpoSignedInfo +
                                   "</SignedInfo><SignatureValue>" + Base64(sigv, sl) +
                                   "</SignatureValue><KeyInfo><X509Data><X509Certificate>" + certificado64 +
                                   "</X509Certificate></X509Data></KeyInfo></Signature>";
    const std::size_t fim = nfe.rfind("</NFe>");
    std::string r;
    r.reserve(nfe.size() + assinatura.size());
    r.append(nfe, 0, fim).append(assinatura).append(nfe, fim, std::string::npos);
    return r;
}

const std::string kChave = "35250312345678000195650010000000011000000019";

std::string NfceCemItens() {
    std::string x = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe" + kChave +
                    "\"><ide><cUF>35</cUF><cNF>00000001</cNF><natOp>VENDA AO CONSUMIDOR</natOp><mod>65</mod>"
                    "<serie>1</serie><nNF>1</nNF><dhEmi>2025-03-14T10:00:00-03:00</dhEmi><tpNF>1</tpNF>"
                    "<idDest>1</idDest><cMunFG>3550308</cMunFG><tpImp>4</tpImp><tpEmis>1</tpEmis><cDV>9</cDV>"
                    "<tpAmb>2</tpAmb><finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres>"
                    "<procEmi>0</procEmi><verProc>PDV 1.0</verProc></ide><emit><CNPJ>12345678000195</CNPJ>"
                    "<xNome>LOJA TESTE LTDA</xNome><xFant>LOJA TESTE</xFant><enderEmit><xLgr>RUA DAS FLORES</xLgr>"
                    "<nro>100</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF>"
                    "<CEP>01001000</CEP><cPais>1058</cPais><xPais>BRASIL</xPais></enderEmit><IE>111111111111</IE>"
                    "<CRT>1</CRT></emit>";
    for (int i = 1; i <= 100; ++i) {
        const std::string n = std::to_string(i);
        x += "<det nItem=\"" + n + "\"><prod><cProd>" + n + "</cProd><cEAN>SEM GTIN</cEAN><xProd>PRODUTO DE TESTE " +
             n + "</xProd><NCM>22021000</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.0000</qCom>"
             "<vUnCom>2.50</vUnCom><vProd>2.50</vProd><cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib>"
             "<qTrib>1.0000</qTrib><vUnTrib>2.50</vUnTrib><indTot>1</indTot></prod><imposto><ICMS><ICMSSN102>"
             "<orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS><PIS><PISOutr><CST>99</CST><vBC>0.00</vBC>"
             "<pPIS>0.0000</pPIS><vPIS>0.00</vPIS></PISOutr></PIS><COFINS><COFINSOutr><CST>99</CST>"
             "<vBC>0.00</vBC><pCOFINS>0.0000</pCOFINS><vCOFINS>0.00</vCOFINS></COFINSOutr></COFINS>"
             "</imposto></det>";
    }
    x += "<total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vProd>250.00</vProd><vNF>250.00</vNF></ICMSTot>"
         "</total><transp><modFrete>9</modFrete></transp><pag><detPag><tPag>01</tPag><vPag>250.00</vPag>"
         "</detPag></pag></infNFe><infNFeSupl><qrCode><![CDATA[https://www.homologacao.nfce.fazenda.sp.gov.br/"
         "qrcode?p=" + kChave + "|2|2|1|ABCDEF]]></qrCode><urlChave>https://www.nfce.fazenda.sp.gov.br/consulta"
         "</urlChave></infNFeSupl></NFe>";
    return x;
}

// The same empty Signature our signer appends, for xmlsec1 to fill.
std::string ModeloXmlsec(const std::string& nfe) {
    const std::string sig =
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><CanonicalizationMethod "
        "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/><SignatureMethod "
        "Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/><Reference URI=\"#NFe" + kChave +
        "\"><Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
        "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms><DigestMethod "
        "Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue/></Reference></SignedInfo>"
        "<SignatureValue/><KeyInfo><X509Data><X509Certificate/></X509Data></KeyInfo></Signature>";
    std::string r = nfe;
    r.insert(r.rfind("</NFe>"), sig);
    return r;
}

void Configurar(TDFeSSL& ssl, const std::string& p12, const std::string& senha) {
    ssl.SetSSLCryptLib(cryOpenSSL);
    ssl.SetSSLXmlSignLib(xsLibXml2);
    ssl.SetArquivoPFX(p12);
    ssl.SetSenha(senha);
}

}  // namespace

int principal(int argc, char** argv) {
    const int vezes = argc > 1 ? std::max(5, std::atoi(argv[1])) : 301;
    constexpr int kRodadas = 5;

    char tmpl[] = "/tmp/pdv-bench-sign-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const fs::path d = tmpl;
    // The test key goes with the folder on every way out, a failure's too.
    const struct Remove {
        fs::path p;
        ~Remove()
        {
            std::error_code ec;
            fs::remove_all(p, ec);
        }
    } limpeza{d};
    const std::string senha = "bench";
    if (Rodar("openssl req -x509 -newkey rsa:2048 -sha256 -days 30 -nodes -keyout " + (d / "k.pem").string() +
              " -out " + (d / "c.pem").string() + " -subj \"/C=BR/O=Teste/CN=LOJA TESTE LTDA:12345678000195\"") ||
        Rodar("openssl pkcs12 -export -inkey " + (d / "k.pem").string() + " -in " + (d / "c.pem").string() +
              " -out " + (d / "c.p12").string() + " -passout pass:" + senha)) {
        std::fprintf(stderr, "openssl falhou\n");
        return 1;
    }
    const std::string nfe = NfceCemItens();
    const std::string modelo = ModeloXmlsec(nfe);

    // Ours, with the certificate loaded once as the component keeps it.
    TDFeSSL ssl;
    Configurar(ssl, (d / "c.p12").string(), senha);
    std::string nosso = ssl.Assinar(nfe, "NFe", "infNFe");

    // libxmlsec1 with the same key, loaded once.
    xmlSecInit();
    xmlSecErrorsDefaultCallbackEnableOutput(0);  // the self-signed test certificate is not a chain
    xmlSecCryptoAppInit(nullptr);
    xmlSecCryptoInit();
    xmlSecKeysMngrPtr chaves = xmlSecKeysMngrCreate();
    xmlSecCryptoAppDefaultKeysMngrInit(chaves);
    xmlSecKeyPtr chave = xmlSecCryptoAppKeyLoad((d / "k.pem").string().c_str(), xmlSecKeyDataFormatPem, nullptr, nullptr, nullptr);
    if (!chave || xmlSecCryptoAppKeyCertLoad(chave, (d / "c.pem").string().c_str(), xmlSecKeyDataFormatPem) < 0 ||
        xmlSecCryptoAppDefaultKeysMngrAdoptKey(chaves, chave) < 0) {
        std::fprintf(stderr, "libxmlsec1 não carregou a chave\n");
        return 1;
    }
    bool xmlsecOk = false;
    const std::string peloXmlsec = PeloXmlsec(modelo, chaves, xmlsecOk);

    FILE* kf = std::fopen((d / "k.pem").string().c_str(), "r");
    EVP_PKEY* rsa = kf ? PEM_read_PrivateKey(kf, nullptr, nullptr, nullptr) : nullptr;
    if (kf) std::fclose(kf);
    const std::string certificado64 = Entre(nosso, "X509Certificate");
    const std::string uri = "#NFe" + kChave;
    const std::string peloPiso = PassosNus(nfe, rsa, uri, certificado64);

    std::vector<double> tNosso, tXmlsec, tNus;
    std::size_t sink = 0;
    // Call by call in turn, each turn starting at the next of the three: a
    // change of the machine's load falls on all of them alike.
    for (int r = 0; r < kRodadas; ++r) {
        for (int i = 0; i < vezes; ++i) {
            for (int k = 0; k < 3; ++k) {
                const int passo = (i + k) % 3;
                auto t0 = Relogio::now();
                if (passo == 0) {
                    nosso = ssl.Assinar(nfe, "NFe", "infNFe");
                } else if (passo == 1) {
                    bool ok = false;
                    sink += PeloXmlsec(modelo, chaves, ok).size();
                } else {
                    sink += PassosNus(nfe, rsa, uri, certificado64).size();
                }
                const double ms = std::chrono::duration<double, std::milli>(Relogio::now() - t0).count();
                (passo == 0 ? tNosso : passo == 1 ? tXmlsec : tNus).push_back(ms);
            }
        }
    }

    // Same digest and signature bytes; and each side verifies the other.
    const bool mesmaAssinatura = xmlsecOk && !Entre(nosso, "SignatureValue").empty() &&
                                 Entre(nosso, "DigestValue") == Entre(peloXmlsec, "DigestValue") &&
                                 SemBrancos(Entre(nosso, "SignatureValue")) == SemBrancos(Entre(peloXmlsec, "SignatureValue"));
    std::string msg;
    const bool nosAceitamos = ssl.VerificarAssinatura(peloXmlsec, msg, "infNFe");
    bool xmlsecAceita = false;
    {
        xmlDocPtr doc = xmlReadMemory(nosso.data(), static_cast<int>(nosso.size()), nullptr, "UTF-8", 0);
        MarcarId(doc);
        xmlNodePtr sig = xmlSecFindNode(xmlDocGetRootElement(doc), xmlSecNodeSignature, xmlSecDSigNs);
        xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(chaves);
        xmlsecAceita = sig && ctx && xmlSecDSigCtxVerify(ctx, sig) == 0 && ctx->status == xmlSecDSigStatusSucceeded;
        xmlSecDSigCtxDestroy(ctx);
        xmlFreeDoc(doc);
    }

    const double n = pdv::bench::Mediana(tNosso), x = pdv::bench::Mediana(tXmlsec), b = pdv::bench::Mediana(tNus);
    std::printf("NFC-e com 100 itens: %zu bytes sem assinatura; medianas de %d x %d execuções no processo\n",
                nfe.size(), kRodadas, vezes);
    std::printf("  %-44s %8.3f ms\n", "nosso (analisar, assinar, serializar)", n);
    std::printf("  %-44s %8.3f ms\n", "libxmlsec1, mesmo modelo e chave", x);
    std::printf("  %-44s %8.3f ms\n", "piso (ler, C14N infNFe, SHA-1, RSA, texto)", b);
    std::printf("nosso / libxmlsec1 = %.2f; nosso / piso = %.2f (meta <= 1.10) %s\n", n / x, n / b,
                n <= 1.1 * b ? "ok" : "ACIMA");
    // The bare steps write the very text we write: they did all the work.
    const bool pisoIgual = peloPiso == nosso;
    std::printf("mesmo DigestValue e SignatureValue que o libxmlsec1: %s; libxmlsec1 confere a nossa: %s; "
                "nós conferimos a dele: %s%s%s; o piso escreve o mesmo texto que nós: %s (%zu)\n",
                mesmaAssinatura ? "sim" : "NÃO", xmlsecAceita ? "sim" : "NÃO", nosAceitamos ? "sim" : "NÃO",
                msg.empty() ? "" : " - ", msg.c_str(), pisoIgual ? "sim" : "NÃO", sink % 2);
    EVP_PKEY_free(rsa);
    xmlSecKeysMngrDestroy(chaves);
    xmlSecCryptoShutdown();
    xmlSecCryptoAppShutdown();
    xmlSecShutdown();
    return mesmaAssinatura && xmlsecAceita && nosAceitamos && pisoIgual ? 0 : 1;
}

int main(int argc, char** argv) {
    return pdv::bench::Executa([&] { return principal(argc, argv); });
}
