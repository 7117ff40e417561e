// The program's address table against the authorities' published files it was
// generated from, and the look-up rules on small tables.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "dfe/KitDFe.Excecoes.h"
#include "dfe/KitDFe.Tabela.h"
#include "platform/kit/KitStr.h"

using namespace pdv::dfe;

namespace {

// Ends in a slash because file names are appended to it directly; PDV_SHARED_DIR must be supplied
// by the build as a macro.
const std::string kDados = std::string(PDV_SHARED_DIR) + "/data/sefaz/";
const std::string kNS = "http://www.portalfiscal.inf.br/nfe/wsdl/";

// Opened in binary so that line ends arrive unchanged and the text can be compared byte for byte.
// The stream is not checked: a file that cannot be opened gives an empty string, which then fails
// in the caller's comparison or JSON parse.
std::string LerArquivo(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// One service address of one authority in one environment. The operation, method and version come
// from XML attributes and are empty where the attribute is absent; producao is false for the
// homologacao block.
struct Publicado {
    std::string modelo, autoridade, tag, url, operacao, metodo, versao;
    bool producao;
};

// libxml2 returns an allocated copy that the caller must release, so the text is moved into a
// std::string before xmlFree. Trimming drops line breaks and indentation around an address, which
// would otherwise break the exact comparisons.
std::string Texto(xmlNode* n) {
    xmlChar* c = xmlNodeGetContent(n);
    std::string r = c ? reinterpret_cast<char*>(c) : "";
    xmlFree(c);
    return pdv::TrimWhitespace(r);
}

// A missing attribute gives an empty string, so callers cannot tell it from an empty one. Unlike
// element text, the value is not trimmed.
std::string Atributo(xmlNode* n, const char* nome) {
    xmlChar* c = xmlGetProp(n, BAD_CAST nome);
    std::string r = c ? reinterpret_cast<char*>(c) : "";
    xmlFree(c);
    return r;
}

// Walks three levels, authority, environment and service, and adds one row per service element in
// document order. If the file cannot be read or parsed it records a test failure and returns an
// empty list, so the calling test goes on and must guard against having nothing to check.
std::vector<Publicado> LerPublicados(const std::string& arquivo, const std::string& modelo) {
    std::vector<Publicado> r;
    // XML_PARSE_NONET keeps the parser from fetching anything over the network.
    xmlDoc* doc = xmlReadFile((kDados + arquivo).c_str(), nullptr, XML_PARSE_NONET);
    EXPECT_NE(doc, nullptr) << arquivo;
    if (!doc) return r;
    // libxml2 keeps the white space between elements as text nodes, hence the element check at
    // each level.
    for (xmlNode* uf = xmlDocGetRootElement(doc)->children; uf; uf = uf->next) {
        if (uf->type != XML_ELEMENT_NODE) continue;
        std::string sigla;
        // The authority's code is found in a pass of its own, so it is known before the first
        // address is read wherever it stands among the children.
        for (xmlNode* c = uf->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE && std::string((char*)c->name) == "sigla") sigla = Texto(c);
        // The published files write the two contingency authorities without a hyphen, while the
        // look-ups here ask for them with one.
        if (sigla == "SVCAN") sigla = "SVC-AN";
        if (sigla == "SVCRS") sigla = "SVC-RS";
        for (xmlNode* amb = uf->children; amb; amb = amb->next) {
            if (amb->type != XML_ELEMENT_NODE) continue;
            std::string a = (char*)amb->name;
            // Children that are not an environment, such as sigla itself, are passed over.
            if (a != "producao" && a != "homologacao") continue;
            for (xmlNode* s = amb->children; s; s = s->next)
                if (s->type == XML_ELEMENT_NODE)
                    r.push_back({modelo, sigla, (char*)s->name, Texto(s), Atributo(s, "operation"),
                                 Atributo(s, "method"), Atributo(s, "version"), a == "producao"});
        }
    }
    // The rows hold their own copies of the strings, so the document can go before they are
    // returned.
    xmlFreeDoc(doc);
    return r;
}

// Published tag -> service name of the table.
const std::map<std::string, std::string> kServicos = {
    {"NfeStatusServico", "NfeStatusServico"}, {"NfeAutorizacao", "NFeAutorizacao"},
    {"NfeRetAutorizacao", "NFeRetAutorizacao"}, {"NfeConsultaProtocolo", "NfeConsultaProtocolo"},
    {"NfeInutilizacao", "NfeInutilizacao"}, {"RecepcaoEvento", "RecepcaoEvento"},
    {"NfeConsultaCadastro", "NfeConsultaCadastro"}, {"NfeDownloadNF", "NfeDownloadNF"},
    {"NfeDistribuicaoDFe", "NFeDistribuicaoDFe"}, {"RecepcaoEPEC", "EventoEPEC"},
    {"CscNFCe", "AdministrarCSCNFCe"}};

class TabelaPrograma : public ::testing::Test {
protected:
    // Each test parses the carried table afresh into its own ini object, so no test sees another's
    // changes.
    void SetUp() override { ini.SetText(LerRecursoPrograma("VEVeZOdIzazaruv")); }
    TMemIniFile ini;
};

}  // namespace

TEST_F(TabelaPrograma, CarriedTextIsTheGeneratedFileAndItsHeaderSaysSo) {
    // The name is in lower case here and in mixed case in SetUp: both must find the same resource.
    std::string texto = LerRecursoPrograma("vevezodizazaruv");
    EXPECT_EQ(texto, LerArquivo(std::string(PDV_SOURCE_DIR) + "/src/dfe/data/VEVeZOdIzazaruv.ini"));
    EXPECT_NE(texto.find("ARQUIVO GERADO: nao edite a mao"), std::string::npos);
    // An unknown resource name is expected to give an empty text, not an exception.
    EXPECT_EQ(LerRecursoPrograma("OUTRO"), "");
    // The unsigned type matters: where char is signed, bytes from 128 up would be negative and
    // pass the comparison.
    for (unsigned char c : texto) ASSERT_LT(c, 128) << "the table is ASCII";
}

// Turns each published row into a look-up and expects the same address, version, namespace and
// action back. Rows without an address, or whose tag has no entry in kServicos, are left out.
TEST_F(TabelaPrograma, EveryPublishedServiceIsFoundWithItsNamespaceAndAction) {
    auto todos = LerPublicados("wsnfe_4.00_mod55.xml", "NFe");
    auto nfce = LerPublicados("wsnfe_4.00_mod65.xml", "NFCe");
    todos.insert(todos.end(), nfce.begin(), nfce.end());
    int conferidos = 0;
    for (const auto& p : todos) {
        auto it = kServicos.find(p.tag);
        if (it == kServicos.end() || p.url.empty()) continue;
        SCOPED_TRACE(p.modelo + "_" + p.autoridade + " " + p.tag);
        // The look-up takes the wanted version in v and writes back the one it found. Comparing it
        // with the published text afterwards shows that the entry has exactly that version and not
        // a lower one.
        double v = std::stod(p.versao);
        std::string url, servico, acao;
        LerServicoDaTabela(ini, "VEVeZOdIzazaruv", p.modelo, p.autoridade, p.producao, it->second,
                           v, url, servico, acao);
        EXPECT_EQ(url, p.url);
        EXPECT_EQ(VersaoComDuasCasas(v), p.versao);
        // With operation NFeStatusServico4 and method nfeStatusServicoNF, the service is kNS plus
        // the operation, and the action adds a slash and the method.
        EXPECT_EQ(servico, kNS + p.operacao);
        EXPECT_EQ(acao, kNS + p.operacao + "/" + p.metodo);
        ++conferidos;
    }
    // Without this floor the loop would pass with nothing checked if the files were empty or their
    // tags changed.
    EXPECT_GT(conferidos, 250);
}

TEST_F(TabelaPrograma, StatesWithoutServersUseTheSharedAuthority) {
    const char* ufs[] = {"AC", "AL", "AP", "BA", "CE", "DF", "ES", "MA", "PA", "PB", "PE",
                         "PI", "RJ", "RN", "RO", "RR", "SC", "SE", "TO"};
    for (const char* uf : ufs)
        for (bool prod : {true, false}) {
            SCOPED_TRACE(uf);
            // Each call overwrites its version argument, so the two look-ups need separate
            // variables.
            double v = 4, vs = 4;
            std::string url, s, a, urlSvrs;
            LerServicoDaTabela(ini, "r", "NFCe", uf, prod, "NfeAutorizacao", v, url, s, a);
            LerServicoDaTabela(ini, "r", "NFCe", "SVRS", prod, "NfeAutorizacao", vs, urlSvrs, s, a);
            EXPECT_EQ(url, urlSvrs);
        }
    // For NFe the shared authority depends on the state: MA must lead to SVAN, RJ and SC to SVRS.
    // The version must still be 4 after the redirection.
    for (const char* uf : {"RJ", "SC", "MA"}) {
        double v = 4, vr = 4;
        std::string url, s, a, ref;
        LerServicoDaTabela(ini, "r", "NFe", uf, true, "NFeAutorizacao", v, url, s, a);
        LerServicoDaTabela(ini, "r", "NFe", std::string(uf) == "MA" ? "SVAN" : "SVRS", true,
                           "NFeAutorizacao", vr, ref, s, a);
        EXPECT_EQ(url, ref) << uf;
        EXPECT_EQ(v, 4.0);
    }
}

TEST_F(TabelaPrograma, QrAndConsultationAddressesAreThePublishedOnes) {
    // The JSON is keyed first by environment, "1" for production and "2" for homologacao, then by
    // state. A missing state yields a null whose conversion to string throws and fails the test.
    auto json = nlohmann::json::parse(LerArquivo(kDados + "uri_consulta_nfce.json"));
    int n = 0;
    for (const auto& p : LerPublicados("wsnfe_4.00_mod65.xml", "NFCe")) {
        if (p.tag != "NfeConsultaQR") continue;
        std::string secao = "NFCe_" + p.autoridade + (p.producao ? "_P" : "_H");
        // The QR key carries no version, so the wanted version must not affect the result. It is
        // copied each time because the look-up changes its argument.
        for (double pedida : {0.0, 1.0, 2.0, 3.0}) {
            double v = pedida;
            EXPECT_EQ(LerServicoChaveDeParams(ini, secao, "URL-QRCode", v), p.url) << secao;
        }
        double v = 2;
        EXPECT_EQ(LerServicoChaveDeParams(ini, secao, "URL-ConsultaNFCe", v),
                  json[p.producao ? "1" : "2"][p.autoridade].get<std::string>())
            << secao;
        ++n;
    }
    // An exact count, so that a row lost from the file or by the parser is noticed.
    EXPECT_EQ(n, 54);
}

TEST_F(TabelaPrograma, OnlyHttpsServiceAddresses) {
    for (const auto& secao : ini.Sections())
        for (const auto& chave : ini.ReadSection(secao)) {
            std::string k = MaiusculasASCII(chave);
            // These entries hold redirections, namespaces, actions or consultation pages, not
            // service addresses. The rfind calls with position 0 test for a prefix.
            if (k == "USAR" || k == "WSDL" || k == "SOAPACTION" || k.rfind("URL-", 0) == 0 ||
                secao.rfind("WSDL_", 0) == 0 || secao.rfind("SOAP_", 0) == 0)
                continue;
            std::string v = ini.ReadString(secao, chave);
            // An empty address is allowed in the table; looking it up gives a "not found" error,
            // as the MG case below shows.
            if (!v.empty()) {
                EXPECT_EQ(v.rfind("https://", 0), 0u) << secao << " " << chave;
            }
        }
}

// The look-up rules on small tables.
TEST(TabelaRegras, VersionsRedirectionsAndErrors) {
    TMemIniFile ini;
    // XX has several versions, with keys in mixed case; YY redirects to XX; C1 and C2 point at
    // each other; MG has a key without an address; AS takes its action from another section.
    ini.SetText(
        "; comentario\n"
        "[NFe_XX_P]\nNfeStatusServico_2.00=https://a/2\nNFESTATUSSERVICO_3.10=https://a/310\n"
        "NfeAutorizacao_3.10=https://b/310\nNFeAutorizacao_4.00=https://b/400\n"
        "URL-QRCode=https://qr\n"
        "[NFe_YY_P]\nUsar=NFe_XX_P\n"
        "[NFe_C1_P]\nUsar=NFe_C2_P\n[NFe_C2_P]\nUsar=NFe_C1_P\n"
        "[NFCe_MG_P]\nNfeConsultaCadastro_4.00=\n"
        "[NFe_AS_P]\nSoapAction=ACOES\nNfeStatusServico_4.00=https://s\n[ACOES]\nNfeStatusServico_4.00=*\n");
    double v = 4;
    // The highest version not above the wanted one is taken: asked for 4, XX offers 2.00 and 3.10,
    // so 3.10 is chosen and written back to v.
    EXPECT_EQ(LerServicoChaveDeParams(ini, "NFe_XX_P", "NfeStatusServico", v), "https://a/310");
    EXPECT_EQ(VersaoComDuasCasas(v), "3.10");
    // Asked for 3.5, the 4.00 entry is too new and 3.10 is taken, although 4.00 exists.
    v = 3.5;
    EXPECT_EQ(LerServicoChaveDeParams(ini, "NFe_XX_P", "NfeAutorizacao", v), "https://b/310");
    EXPECT_EQ(VersaoComDuasCasas(v), "3.10");
    v = 4;
    EXPECT_EQ(LerServicoChaveDeParams(ini, "NFe_XX_P", "URL-QRCode", v), "https://qr");
    // A key without a version suffix reports version 0, whatever was asked.
    EXPECT_EQ(v, 0);
    v = 4;
    // Nothing found gives an empty address and leaves v as it was.
    EXPECT_EQ(LerServicoChaveDeParams(ini, "NAO_EXISTE", "x", v), "");
    EXPECT_EQ(v, 4);

    std::string url, s, a;
    v = 4;
    // YY has only Usar, so the address comes from XX.
    LerServicoDaTabela(ini, "R", "NFe", "YY", true, "NFeAutorizacao", v, url, s, a);
    EXPECT_EQ(url, "https://b/400");
    v = 4;
    LerServicoDaTabela(ini, "R", "NFe", "AS", true, "NfeStatusServico", v, url, s, a);
    EXPECT_EQ(a, "*");

    struct Caso { std::string modelo, uf, servico, mensagem; };
    // The file name "R" is used only in the messages. In the circular case the section named is
    // the one first asked for, not the one where the circle closed.
    const Caso casos[] = {
        {"NFe", "C1", "NfeStatusServico",
         "Redirecionamento circular detectado: Sessão \"NFe_C1_P\" no arquivo \"R\""},
        {"NFCe", "MG", "NfeConsultaCadastro",
         "URL para o serviço \"NfeConsultaCadastro\" não encontrada na sessão \"NFCe_MG_P\" no arquivo \"R\""},
        {"NFe", "ZZ", "NfeStatusServico", "Sessão \"NFe_ZZ_P\", não encontrada no arquivo \"R\""},
        {"", "SP", "NfeStatusServico", "ModeloDFe não pode ser vazio"},
        {"NFe", "", "NfeStatusServico", "UF não pode ser vazia"},
    };
    for (const auto& c : casos) {
        v = 4;
        try {
            LerServicoDaTabela(ini, "R", c.modelo, c.uf, true, c.servico, v, url, s, a);
            // Reached only when the look-up returns normally; it marks the test as failed but lets
            // the remaining cases run.
            ADD_FAILURE() << "no error for " << c.uf;
        } catch (const EKitDFeException& e) {
            EXPECT_EQ(e.what(), c.mensagem);
        }
    }
}
