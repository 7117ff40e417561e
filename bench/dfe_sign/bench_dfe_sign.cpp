// Signing a 100-item NFC-e: median time of our signer in-process and as a
// whole process, side by side with "xmlsec1 --sign" of the same unsigned
// document and key, in the same run. Both outputs are checked by the other.
//
// Usage: bench_dfe_sign [runs]            (default 30 process runs, 300 in-process)
//        bench_dfe_sign --assinar p12 senha in out   (one signing, used by the bench)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "dfe/KitDFeSSL.h"
#include "dfe/KitDFeXsLibXml2.h"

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

double Mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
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

int main(int argc, char** argv) {
    if (argc == 6 && std::string(argv[1]) == "--assinar") {
        TDFeSSL ssl;
        Configurar(ssl, argv[2], argv[3]);
        Gravar(argv[5], ssl.Assinar(Ler(argv[4]), "NFe", "infNFe"));
        return 0;
    }
    const int execucoes = argc > 1 ? std::max(3, std::atoi(argv[1])) : 30;
    const int emProcesso = execucoes * 10;

    char tmpl[] = "/tmp/pdv-bench-sign-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const fs::path d = tmpl;
    const std::string senha = "bench";
    if (Rodar("openssl req -x509 -newkey rsa:2048 -sha256 -days 30 -nodes -keyout " + (d / "k.pem").string() +
              " -out " + (d / "c.pem").string() + " -subj \"/C=BR/O=Teste/CN=LOJA TESTE LTDA:12345678000195\"") ||
        Rodar("openssl pkcs12 -export -inkey " + (d / "k.pem").string() + " -in " + (d / "c.pem").string() +
              " -out " + (d / "c.p12").string() + " -passout pass:" + senha)) {
        std::fprintf(stderr, "openssl falhou\n");
        return 1;
    }
    const std::string nfe = NfceCemItens();
    Gravar(d / "nfce.xml", nfe);
    Gravar(d / "modelo.xml", ModeloXmlsec(nfe));

    // In-process (certificate loaded once, as the component keeps it).
    TDFeSSL ssl;
    Configurar(ssl, (d / "c.p12").string(), senha);
    std::string assinado = ssl.Assinar(nfe, "NFe", "infNFe");
    // Wall time, and the thread's CPU time (not inflated by a busy machine).
    auto cpu = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
    };
    std::vector<double> t, tc;
    for (int i = 0; i < emProcesso; ++i) {
        auto t0 = Relogio::now();
        const double c0 = cpu();
        assinado = ssl.Assinar(nfe, "NFe", "infNFe");
        tc.push_back(cpu() - c0);
        t.push_back(std::chrono::duration<double, std::milli>(Relogio::now() - t0).count());
    }
    const double nossoEmProcesso = Mediana(t);
    const double nossoCpu = Mediana(tc);

    auto medirProcesso = [&](const std::string& cmd) {
        std::vector<double> v;
        for (int i = 0; i < execucoes; ++i) {
            auto t0 = Relogio::now();
            if (Rodar(cmd) != 0) return -1.0;
            v.push_back(std::chrono::duration<double, std::milli>(Relogio::now() - t0).count());
        }
        return Mediana(v);
    };
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const double nossoProcesso = medirProcesso(self + " --assinar " + (d / "c.p12").string() + " " + senha + " " +
                                               (d / "nfce.xml").string() + " " + (d / "nosso.xml").string());
    const double xmlsecProcesso =
        medirProcesso("xmlsec1 --sign --privkey-pem " + (d / "k.pem").string() + "," + (d / "c.pem").string() +
                      " --id-attr:Id http://www.portalfiscal.inf.br/nfe:infNFe --output " +
                      (d / "xmlsec.xml").string() + " " + (d / "modelo.xml").string());

    // Cross-check: xmlsec1 verifies ours, we verify xmlsec1's.
    const bool xmlsecAceita = Rodar("xmlsec1 --verify --trusted-pem " + (d / "c.pem").string() +
                                    " --id-attr:Id http://www.portalfiscal.inf.br/nfe:infNFe " +
                                    (d / "nosso.xml").string()) == 0;
    std::string msg;
    const bool nosAceitamos = ssl.VerificarAssinatura(Ler(d / "xmlsec.xml"), msg, "infNFe");

    std::printf("NFC-e com 100 itens: %zu bytes sem assinatura\n", nfe.size());
    std::printf("%-34s %10s\n", "", "mediana");
    std::printf("%-34s %8.3f ms  (%d vezes)\n", "nosso, no processo", nossoEmProcesso, emProcesso);
    std::printf("%-34s %8.3f ms\n", "nosso, no processo (tempo de CPU)", nossoCpu);
    std::printf("%-34s %8.3f ms  (%d vezes)\n", "nosso, processo inteiro", nossoProcesso, execucoes);
    std::printf("%-34s %8.3f ms  (%d vezes)\n", "xmlsec1 --sign, processo inteiro", xmlsecProcesso, execucoes);
    std::printf("xmlsec1 confere a nossa assinatura: %s; nós conferimos a do xmlsec1: %s%s%s\n",
                xmlsecAceita ? "sim" : "NÃO", nosAceitamos ? "sim" : "NÃO", msg.empty() ? "" : " - ", msg.c_str());
    std::error_code ec;
    fs::remove_all(d, ec);
    return xmlsecAceita && nosAceitamos ? 0 : 2;
}
