// The document list's INI, JSON and text forms, its stream writer and its
// cancelled and summary printouts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "nfe_componente/KitNFe.IniJson.h"
#include "nfe_componente/KitNFe.h"
#include "nfe_componente/KitNFeNotasFiscais.h"
#include "nfe/NFeTestes.h"

using namespace pdv;
using namespace pdv::dfe;
using namespace pdv::nfe;
namespace fs = std::filesystem;

namespace {

using nfe_testes::Erro;

// A named way to fill an empty model. The name labels failures and also becomes part of the file
// name written by the round-trip test.
struct Documento {
    const char* nome;
    std::function<void(TNFe&)> montar;
};

// The list is built on the first call and the same one is returned afterwards.
const std::vector<Documento>& Documentos() {
    static const std::vector<Documento> d = {
        {"nfce_simples", [](TNFe& n) { nfe_testes::NFCeSimples(n); }},
        {"nfce_misto", [](TNFe& n) { nfe_testes::NFCeMisto(n, 6); }},
        {"nfe55_assinada",
         [](TNFe& n) {
             nfe_testes::NFe55(n);
             nfe_testes::AssinaturaFicticia(n);
             // This text gathers what a line-based format easily loses: a line break, a backslash,
             // markup characters, quotes and a trailing space.
             n.InfAdic.infCpl = "Linha um\nLinha dois \\ com barra e <sinais> & \"aspas\" ";
         }},
    };
    return d;
}

}  // namespace

// A document written as INI or JSON and read back gives the same XML.
TEST(NFeIniJson, RoundTripGivesTheSameXml) {
    for (const Documento& d : Documentos()) {
        SCOPED_TRACE(d.nome);
        TKitNFe nfe;
        NotaFiscal& original = nfe.NotasFiscais().Add();
        d.montar(original.NFe());
        // This is the reference text. Each load below appends an entry, so the INI copy is found
        // at index 1 and the JSON copy at index 2.
        const std::string xml = original.GerarXML();

        const std::string ini = nfe.NotasFiscais().GerarIni();
        EXPECT_NE(ini.find("/prod]\ncProd="), std::string::npos);
        ASSERT_TRUE(nfe.NotasFiscais().LoadFromIni(ini));
        EXPECT_EQ(nfe.NotasFiscais()[1].XMLOriginal(), xml);

        // The list now holds two entries with equal content, the original and its INI copy, so the
        // JSON must lead back to the same XML whichever of them it is drawn from.
        const std::string json = nfe.NotasFiscais().GerarJSON();
        ASSERT_TRUE(nfe.NotasFiscais().LoadFromJSON(json));
        EXPECT_EQ(nfe.NotasFiscais()[2].XMLOriginal(), xml);

        // The entry's own readers, from a file too.
        const std::string arq = std::string(PDV_TEST_BINARY_DIR) + "/ini-json-" + d.nome + ".ini";
        // Binary mode keeps the line ends exactly as GerarIni produced them.
        std::ofstream(arq, std::ios::binary) << ini;
        NotaFiscal& outra = nfe.NotasFiscais().Add();
        ASSERT_TRUE(outra.LerArqIni(arq));
        EXPECT_EQ(outra.GerarXML(), xml);
        // Read into an entry the INI has already filled. Equal XML shows that the second reading
        // replaces the contents; items added to the existing ones would appear twice.
        ASSERT_TRUE(outra.LerJSON(json));
        EXPECT_EQ(outra.GerarXML(), xml);
    }
}

// Repeated names carry indices in INI and arrays in JSON; a value's line
// breaks and backslashes are escaped so the text stays one line per field.
TEST(NFeIniJson, RepeatedGroupsAndEscapes) {
    // A small document with the awkward cases together: a repeated group, a repeated field, an
    // empty group, and a value with outer spaces, a backslash and a line break.
    const std::string xml =
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe1\">"
        "<det nItem=\"1\"><prod><NVE>AA</NVE><NVE>BB</NVE></prod></det><det nItem=\"2\"><prod/></det>"
        "<infAdic><infCpl> a\\b\nc </infCpl></infAdic></infNFe></NFe>";
    const std::string ini = XmlParaIni(xml);
    // Names that occur twice under one parent get indices from 1, while the single infAdic has
    // none. Attributes are marked with @, and the empty prod becomes the field "prod=" instead of
    // a section. In infCpl the outer spaces become \x20, the backslash \x5C and the line break
    // \x0A; ordinary characters stay readable.
    EXPECT_EQ(ini,
              "[NFe]\n@xmlns=http://www.portalfiscal.inf.br/nfe\n"
              "[NFe/infNFe]\n@versao=4.00\n@Id=NFe1\n"
              "[NFe/infNFe/det(1)]\n@nItem=1\n[NFe/infNFe/det(1)/prod]\nNVE(1)=AA\nNVE(2)=BB\n"
              "[NFe/infNFe/det(2)]\n@nItem=2\nprod=\n"
              "[NFe/infNFe/infAdic]\ninfCpl=\\x20a\\x5Cb\\x0Ac\\x20\n");
    const std::string volta = IniParaXml(ini);
    EXPECT_NE(volta.find("<infCpl> a\\b\nc </infCpl>"), std::string::npos);
    EXPECT_NE(volta.find("<NVE>AA</NVE><NVE>BB</NVE>"), std::string::npos);
    // Converting the result once more must give the same INI, so nothing drifts over repeated
    // conversions.
    EXPECT_EQ(XmlParaIni(volta), ini);

    const std::string json = XmlParaJson(xml);
    EXPECT_NE(json.find("\"NVE\": [\n"), std::string::npos);
    // The JSON is compared through its INI form, which shows that both formats carry the same
    // structure.
    EXPECT_EQ(XmlParaIni(JsonParaXml(json)), ini);
    // Indices out of order in a hand-written INI still come out in order.
    EXPECT_NE(IniParaXml("[NFe/det(2)]\nx=2\n[NFe/det(1)]\nx=1\n").find("<det><x>1</x></det><det><x>2</x></det>"),
              std::string::npos);
    // Numbers are accepted where JSON writers put them.
    EXPECT_NE(JsonParaXml("{\"NFe\": {\"nNF\": 1234, \"vNF\": 10.5}}").find("<nNF>1234</nNF><vNF>10.5</vNF>"),
              std::string::npos);
}

// Bad text from outside stops with a reason and adds or changes nothing.
TEST(NFeIniJson, RefusesMalformedTextAndKeepsTheList) {
    struct Caso {
        const char* texto;
        const char* erro;
    } ini[] = {
        {"prod=1\n[NFe]\nx=1", "Campo fora de uma seção (linha 1)"},
        {"[NFe]\nsem igual\n[x]=", "Linha do INI inválida (linha 2): sem igual"},
        {"[NFe]\nx=1\nx=2\n[y]=", "\"x\" repetido em \"NFe\" (linha 3)"},
        {"[NFe]\nx(1)=1\nx=2\n", "\"x\" aparece com e sem índice em \"NFe\" (linha 3)"},
        {"[NFe]\nx=a\\qb\n", "Sequência de escape inválida (use \\xHH) (linha 2)"},
        {"[NFe]\nx=a\\x0\n", "Sequência de escape inválida (use \\xHH) (linha 2)"},
        {"[NFe]\nx=\\x01\n", "Caractere de controle no texto (linha 2)"},
        {"[NFe]\nx=\xC3\n", "Texto não está em UTF-8 (linha 2)"},
        {"[NFe]\n[NFe]\nx=1", "Seção [NFe] repetida (linha 2)"},
        {"[NFe]\n[CTe/x]\nx=1", "Seção [CTe/x] fora do documento [NFe] (linha 2)"},
        {"[NFe]\nx=1\n[NFe/x]\ny=1", "\"x\" é um campo e não pode ser uma seção (linha 3)"},
        {"[NFe/det(0)]\nx=1", "Índice inválido em \"det(0)\" (linha 1)"},
        {"[NFe/det(x)]\nx=1", "Índice inválido em \"det(x)\" (linha 1)"},
        {"[NFe]\n1x=1", "Nome de campo inválido (linha 2): \"1x\""},
        {"[NFe]\n@a=1\n@a=2", "Atributo \"a\" repetido em \"NFe\" (linha 3)"},
        {"[NFe\nx=1\n[a]", "Seção sem \"]\" (linha 1)"},
        {"; só comentário [a] =\n", "INI sem nenhuma seção de documento"},
        {"nao-existe.ini", "Arquivo: nao-existe.ini não encontrado."},
        {"  ", "String INI informada não é válida."},
        {"<NFe/>", "String INI informada não é válida."},
    };
    TKitNFe nfe;
    NotaFiscal& nota = nfe.NotasFiscais().Add();
    nfe_testes::NFCeSimples(nota.NFe());
    // Taken before any bad input, to be compared with the entry after every refusal.
    const std::string xml = nota.GerarXML();
    for (const Caso& c : ini) {
        SCOPED_TRACE(c.texto);
        // The list's loader and the entry's own reader must give the same message. The first must
        // not leave a new entry behind, and the second must not alter the one it was called on.
        EXPECT_EQ(Erro([&] { nfe.NotasFiscais().LoadFromIni(c.texto); }), c.erro);
        EXPECT_EQ(Erro([&] { nota.LerArqIni(c.texto); }), c.erro);
    }
    // Builds a section name with 40 groups under NFe. The depth limit stops it before such input
    // can produce arbitrarily deep nesting.
    std::string fundo = "[NFe";
    for (int i = 0; i < 40; ++i) fundo += "/g";
    EXPECT_EQ(Erro([&] { IniParaXml(fundo + "]\nx=1"); }), "Seção com grupos aninhados demais (linha 1)");

    Caso json[] = {
        {"{\"NFe\": ", "JSON inválido: "},
        {"[1]", "JSON deve ter um único objeto raiz com o documento, como {\"NFe\": {...}}"},
        {"{\"NFe\": {}, \"CTe\": {}}", "JSON deve ter um único objeto raiz com o documento, como {\"NFe\": {...}}"},
        {"{\"NFe\": {\"x\": true}}", "Valor de \"x\" deve ser texto ou número"},
        {"{\"NFe\": {\"x\": null}}", "Valor de \"x\" deve ser texto ou número"},
        {"{\"NFe\": {\"x\": [[\"a\"]]}}", "Lista dentro de lista (em \"NFe/x\")"},
        {"{\"NFe\": {\"a b\": \"1\"}}", "Nome de campo inválido (em \"NFe/a b\"): \"a b\""},
        {"{\"NFe\": {\"@x\": {}}}", "Valor de \"@x\" deve ser texto ou número"},
        {"{\"NFe\": {\"x\": \"\\u0001\"}}", "Caractere de controle no texto (em \"NFe/x\")"},
    };
    for (const Caso& c : json) {
        SCOPED_TRACE(c.texto);
        // Compares just the beginning of the message, because the text after "JSON inválido: "
        // depends on the parser.
        EXPECT_EQ(Erro([&] { nfe.NotasFiscais().LoadFromJSON(c.texto); }).substr(0, std::string(c.erro).size()),
                  c.erro);
    }
    // The brackets balance, so this is well-formed JSON. It is refused for its depth, not for
    // lacking a root object as the shallow "[1]" is.
    EXPECT_EQ(Erro([&] { JsonParaXml(std::string(100, '[') + std::string(100, ']')); }),
              "JSON com grupos aninhados demais");

    // A text that converts but is no document the reader accepts.
    EXPECT_NE(Erro([&] { nota.LerJSON("{\"NFe\": {\"infNFe\": {\"ide\": {\"dhEmi\": \"ontem\"}}}}"); }),
              "(sem erro)");
    EXPECT_EQ(nfe.NotasFiscais().Count(), 1);
    EXPECT_EQ(nota.XMLOriginal(), xml);
    // Writing the XML again from the model reveals a half-applied reading, which the stored text
    // checked just before would not show.
    EXPECT_EQ(nota.GerarXML(), xml);
}

namespace {

// Records which printout was asked for. A null document pointer means the whole list, so the
// recorded words tell a list call from a call for one document.
class DanfeGravador : public TKitDFeDANFeReport {
public:
    std::vector<std::string> chamadas;
    TKitNFe* nfe_ = nullptr;
    // Stores the pointer without calling the component back, so whoever uses this class must undo
    // the link through SetDANFE.
    void SetKitNFe(TKitNFe* n) override { nfe_ = n; }
    TKitNFe* KitNFe() const override { return nfe_; }
    void ImprimirDANFE(const TNFe* n) override { chamadas.push_back(n ? "um" : "lista"); }
    void ImprimirDANFEPDF(const TNFe*) override { chamadas.push_back("pdf"); }
    void ImprimirDANFECancelado(const TNFe* n) override { chamadas.push_back(n ? "cancelado um" : "cancelado lista"); }
    void ImprimirDANFEResumido(const TNFe* n) override { chamadas.push_back(n ? "resumido um" : "resumido lista"); }
    TKitTipoImpressao TipoDANFE() const override { return tiNFCe; }
    int IndexImpressaoIndividual() const override { return 0; }
    void SetIndexImpressaoIndividual(int) override {}
    std::string NomeClasse() const override { return "DanfeGravador"; }
};

}  // namespace

TEST(NFeIniJson, TextExportStreamAndListPrintouts) {
    TKitNFe nfe;
    const std::string pasta = std::string(PDV_TEST_BINARY_DIR) + "/lista-txt";
    fs::remove_all(pasta);
    nfe.Configuracoes().Arquivos().SetPathSalvar(pasta);
    NotaFiscal& a = nfe.NotasFiscais().Add();
    nfe_testes::NFCeSimples(a.NFe());
    // This second entry stays unfilled but still counts: the exported header below says 2.
    nfe.NotasFiscais().Add();
    ASSERT_TRUE(nfe.NotasFiscais().GravarTXT());
    // Opened in binary so that the carriage return in the expected line end can be checked on any
    // platform.
    std::ifstream f(pasta + "/NFe.TXT", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "NOTA FISCAL|2\r\n");

    std::stringstream s("lixo anterior que não pode sobrar");
    // The first entry is used here after another was added, so the list must keep references to
    // its entries valid as it grows. The stream must end up holding the XML alone, without its
    // earlier content.
    ASSERT_TRUE(a.GravarStream(s));
    EXPECT_EQ(s.str(), a.XMLOriginal());
    EXPECT_EQ(s.str().rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe", 0), 0u);

    // Without a printout attached, list printing raises an error instead of silently doing
    // nothing.
    EXPECT_EQ(Erro([&] { nfe.NotasFiscais().ImprimirCancelado(); }), "Componente DANFE não associado.");
    EXPECT_EQ(Erro([&] { nfe.NotasFiscais().ImprimirResumido(); }), "Componente DANFE não associado.");
    DanfeGravador danfe;
    nfe.SetDANFE(&danfe);
    nfe.NotasFiscais().ImprimirCancelado();
    nfe.NotasFiscais().ImprimirResumido();
    // Both calls made on the list arrive with a null document, which is how the printout learns
    // that it should cover every entry.
    EXPECT_EQ(danfe.chamadas, (std::vector<std::string>{"cancelado lista", "resumido lista"}));
    // The printout was declared after the component and is destroyed first, so the link is removed
    // while both still exist.
    nfe.SetDANFE(nullptr);

    TKitNFe vazio;
    // An empty list gives empty text in both formats, with no exception and no empty document
    // skeleton.
    EXPECT_EQ(vazio.NotasFiscais().GerarIni(), "");
    EXPECT_EQ(vazio.NotasFiscais().GerarJSON(), "");
}
