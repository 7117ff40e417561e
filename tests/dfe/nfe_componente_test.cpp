// The NF-e component's own rules and its document list, without network.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "nfe_componente/KitNFe.h"
#include "nfe_componente/KitNFeNotasFiscais.h"
#include "nfe/NFeTestes.h"

using namespace pdv;
using namespace pdv::dfe;
using namespace pdv::nfe;
namespace fs = std::filesystem;

namespace {

using nfe_testes::Erro;

// Reads back only the key, which is what splitting a text into documents needs.
class ComLeitorDeChave : public TKitNFe {
public:
    // Keeps the exact text handed over for each document, in reading order, so a test can check
    // where one document was cut from the next.
    std::vector<std::string> lidos;
    // Replaces the component's XML reading with the least that gives a document an identity: the
    // 44 characters after the 7-character marker Id="NFe go into the model's ID. The text passed
    // in must carry that marker. This lets the tests below load tiny documents that have a key and
    // little else.
    void LerXMLDocumento(const std::string& xml, TNFe& nfe) override {
        size_t p = xml.find("Id=\"NFe");
        nfe.infNFe.ID = "NFe" + xml.substr(p + 7, 44);
        lidos.push_back(xml);
    }
};

}  // namespace

TEST(NFeComponente, StatusCodesLayoutsAndSchemas) {
    // Each row holds a status code and the expected answers for confirmed, processed and
    // cancelled. Codes 110 and 539 get false from all three, so a code that is not confirmed must
    // not be taken for a cancelled one.
    struct Cstat { int v; bool conf, proc, canc; };
    for (auto c : {Cstat{100, true, true, false}, Cstat{150, true, true, false},
                   Cstat{110, false, false, false}, Cstat{101, false, false, true},
                   Cstat{135, false, false, true}, Cstat{155, false, false, true},
                   Cstat{539, false, false, false}}) {
        EXPECT_EQ(TKitNFe::CstatConfirmada(c.v), c.conf) << c.v;
        EXPECT_EQ(TKitNFe::CstatProcessado(c.v), c.proc) << c.v;
        EXPECT_EQ(TKitNFe::CstatCancelada(c.v), c.canc) << c.v;
    }
    TKitNFe nfe;
    // In these rows the state changes the answer for NFC-e in layout 3.10: 35 is accepted and 13
    // is not. The same state 13 passes once the layout is 4.00 or the model is NF-e.
    struct Aut { TpcnVersaoDF v; TpcnModeloDF m; int uf; bool r; };
    for (auto a : {Aut{ve310, moNFCe, 35, true}, Aut{ve310, moNFCe, 13, false},
                   Aut{ve400, moNFCe, 13, true}, Aut{ve310, moNFe, 13, true},
                   Aut{ve200, moNFe, 35, false}, Aut{ve300, moNFCe, 35, false}})
        EXPECT_EQ(nfe.EhAutorizacao(a.v, a.m, a.uf), a.r) << int(a.v) << " " << a.uf;

    // For events, the schema is chosen by the content of tpEvento, and blanks around the number
    // are ignored, as the 110111 row shows. A text with no known marker, such as <x/>, falls back
    // to schNfe instead of failing.
    struct Sch { const char* xml; TSchemaNFe s; };
    for (auto s : {Sch{"<NFe><infNFe Id=\"x\">", schNfe}, Sch{"<infCanc>", schcancNFe},
                   Sch{"<infInut>", schInutNFe},
                   Sch{"<infEvento><tpEvento> 110111 </tpEvento>", schEnvEventoCancNFe},
                   Sch{"<infEvento><tpEvento>210240</tpEvento>", schEnvConfRecebto},
                   Sch{"<infEvento><tpEvento>110140</tpEvento>", schEnvEPEC},
                   Sch{"<infEvento><tpEvento>110110</tpEvento>", schEnvCCe}, Sch{"<x/>", schNfe}})
        EXPECT_EQ(TKitNFe::IdentificaSchema(s.xml), s.s) << s.xml;

    // The layout limits the QR code version. Asking for veqr200 under 3.10 gives veqr000, while
    // veqr000 under 4.00 is raised to veqr100; versions 200 and 300 pass through 4.00 unchanged.
    struct Qr { TpcnVersaoQrCode q; TpcnVersaoDF v; TpcnVersaoQrCode r; };
    for (auto q : {Qr{veqr200, ve310, veqr000}, Qr{veqr000, ve400, veqr100},
                   Qr{veqr200, ve400, veqr200}, Qr{veqr300, ve400, veqr300}})
        EXPECT_EQ(TKitNFe::AjustarVersaoQRCode(q.q, q.v), q.r);

    nfe.Configuracoes().Arquivos().SetPathSchemas("/esquemas");
    // Version 0 gives an empty name, not a path with a zero version in it.
    EXPECT_EQ(nfe.GerarNomeArqSchemaEvento(schEnvEPEC, 0), "");
    nfe.Configuracoes().Geral().SetModeloDF(moNFCe);
    // With the model set to NFC-e, the EPEC schema name gains "NFCe" before its version. The
    // correction letter, asked for under the same model, keeps the plain name.
    std::string epec = nfe.GerarNomeArqSchemaEvento(schEnvEPEC, 1);
    EXPECT_EQ(epec, "/esquemas/" + SchemaEventoToStr(schEnvEPEC) + "NFCe_v1.00.xsd");
    EXPECT_EQ(nfe.GerarNomeArqSchemaEvento(schEnvCCe, 1),
              "/esquemas/" + SchemaEventoToStr(schEnvCCe) + "_v1.00.xsd");

    // From here on the real schema folder matters. Asking for 4.5 returns the 4.00 file, so
    // callers must not expect the version in the name to equal the one they passed.
    nfe.Configuracoes().Arquivos().SetPathSchemas(std::string(PDV_SHARED_DIR) +
                                                  "/schemas/nfe/PL_010_V1.30");
    EXPECT_EQ(fs::path(nfe.GerarNomeArqSchema(LayNfeAutorizacao, 4)).filename(), "nfe_v4.00.xsd");
    EXPECT_EQ(fs::path(nfe.GerarNomeArqSchema(LayNfeStatusServico, 4.5)).filename(),
              "consStatServ_v4.00.xsd");
    // The folder exists but is empty, so what is tested is the absence of schema files, not of the
    // folder.
    std::string vazia = std::string(PDV_TEST_BINARY_DIR) + "/sem-schemas";
    fs::create_directories(vazia);
    nfe.Configuracoes().Arquivos().SetPathSchemas(vazia);
    // Calling rfind with position 0 and expecting 0 is a prefix test: the message goes on after
    // the colon, and that part is not compared.
    EXPECT_EQ(Erro([&] { nfe.GerarNomeArqSchema(LayNfeAutorizacao, 4); })
                  .rfind("Nenhum arquivo de Schema encontrado na pasta:", 0),
              0u);
}

TEST(NFeComponente, ContingencyAuthorityAndTheProgramsTable) {
    TKitNFe nfe;
    auto& c = nfe.Configuracoes();
    // No file exists at this path, so the addresses come from the table built into the program.
    // The OrigemTabela check near the end confirms that source.
    c.Arquivos().SetIniServicos("/nao/existe.ini");
    c.Arquivos().SetPathSchemas(std::string(PDV_SHARED_DIR) + "/schemas/nfe/PL_010_V1.30");
    c.Geral().SetModeloDF(moNFe);
    c.WebServices().SetUF("SP");
    c.WebServices().Ambiente = taHomologacao;
    double v = 0;
    std::string url, servico, acao, urlSvc;
    nfe.LerServicoDeParams(LayNfeAutorizacao, v, url, servico, acao);
    EXPECT_EQ(url.rfind("https://homologacao.nfe.fazenda.sp.gov.br/", 0), 0u) << url;
    // Changing the emission form is enough to move the service to the contingency authority,
    // although the state is still SP. The expected address is read from section NFe_SVC-AN_H,
    // whose last letter goes with the homologação environment set above.
    c.Geral().FormaEmissao = teSVCAN;
    nfe.LerServicoDeParams(LayNfeAutorizacao, v, urlSvc, servico, acao);
    EXPECT_NE(urlSvc, url);
    EXPECT_EQ(urlSvc, nfe.IniParams().ReadString("NFe_SVC-AN_H", "NfeAutorizacao_4.00"));
    EXPECT_EQ(nfe.OrigemTabela(), "interna (VEVeZOdIzazaruv)");
    EXPECT_EQ(nfe.LerVersaoDeParams(LayNfeStatusServico), "4.00");
}

TEST(NFeComponente, NewEntryDefaultsAndFileNames) {
    TKitNFe nfe;
    nfe.Configuracoes().Geral().SetModeloDF(moNFCe);
    nfe.Configuracoes().WebServices().Ambiente = taHomologacao;
    std::string pasta = std::string(PDV_TEST_BINARY_DIR) + "/componente-docs";
    // Clears what an earlier run left, so the file found at the end must have been written by this
    // one.
    fs::remove_all(pasta);
    nfe.Configuracoes().Arquivos().SetPathSalvar(pasta);
    // Model and environment are configured before the entry is added, and the entry starts out
    // with them: NFC-e shows up as 65 in Ide.modelo.
    NotaFiscal& nota = nfe.NotasFiscais().Add();
    const TNFe& n = nota.NFe();
    EXPECT_EQ(n.Ide.tpNF, tnSaida);
    EXPECT_EQ(n.Ide.verProc, "KitNFe");
    EXPECT_EQ(n.Ide.modelo, 65);
    EXPECT_EQ(n.Ide.tpAmb, taHomologacao);
    EXPECT_EQ(n.Emit.EnderEmit.nro, "SEM NUMERO");
    EXPECT_EQ(n.Dest.EnderDest.cPais, 1058);
    EXPECT_DOUBLE_EQ(n.infNFe.Versao, 4.0);

    // The default file name is built from the document's key, so an entry that has no ID yet
    // raises an error instead of being saved under an empty name.
    EXPECT_EQ(Erro([&] { nota.CalcularNomeArquivoCompleto(); }), "ID Inválido. Impossível Salvar XML");
    // A name that already has a path wins over the folder argument; a bare name, as in the next
    // check, is joined to that folder.
    EXPECT_EQ(nota.CalcularNomeArquivoCompleto("/outra/pasta/x.xml", "/ignorada"), "/outra/pasta/x.xml");
    EXPECT_EQ(nota.CalcularNomeArquivoCompleto("x.xml", "/dada"), "/dada/x.xml");

    nfe_testes::NFCeICMS00(nota.NFe());
    // Set again after the sample has filled the model, so the document agrees with the environment
    // configured on the component.
    nota.NFe().Ide.tpAmb = taHomologacao;
    ASSERT_TRUE(nota.GravarXML());
    EXPECT_EQ(fs::path(nota.NomeArq()).filename(), nota.NumID() + "-nfe.xml");
    // The path need only begin with the configured folder, so subfolders between it and the file
    // name are accepted.
    EXPECT_EQ(nota.NomeArq().rfind(pasta, 0), 0u);
    EXPECT_TRUE(fs::exists(nota.NomeArq()));
    EXPECT_EQ(nota.XMLOriginal().rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe", 0), 0u);
}

TEST(NFeComponente, LoadingSplitsTheDocumentsOfAText) {
    // The two keys differ in the document number, 1 and 2, and in the final digit, 0 and 5. Mixing
    // up the two documents would therefore show in NumID.
    const std::string a = "35250312345678000195650010000000011123456780";
    const std::string b = "35250312345678000195650010000000021123456785";
    auto proc = [](const std::string& k) {
        return "<nfeProc versao=\"4.00\"><NFe><infNFe Id=\"NFe" + k + "\"/></NFe><protNFe/></nfeProc>";
    };
    ComLeitorDeChave nfe;
    // Text without a document is reported by a false result, not by an exception.
    EXPECT_FALSE(nfe.NotasFiscais().LoadFromString("<outro/>", false));
    // One XML declaration stands before both documents and white space lies between them; neither
    // may count as a document or spoil the one that follows.
    ASSERT_TRUE(nfe.NotasFiscais().LoadFromString(
        "<?xml version=\"1.0\"?>" + proc(a) + "\n  " + proc(b), false));
    ASSERT_EQ(nfe.NotasFiscais().Count(), 2);
    EXPECT_EQ(nfe.NotasFiscais()[0].NumID(), a);
    EXPECT_EQ(nfe.NotasFiscais()[1].NumID(), b);
    // Each piece keeps its nfeProc wrapper, and the next check finds protNFe in the stored text.
    // Cutting out just the NFe element would lose the authorisation protocol.
    EXPECT_NE(nfe.lidos[1].find("<nfeProc versao=\"4.00\"><NFe><infNFe Id=\"NFe" + b), std::string::npos);
    EXPECT_NE(nfe.NotasFiscais()[0].XMLOriginal().find("<protNFe/>"), std::string::npos);
    // A bare NFe is accepted too, and loading appends: the count goes from 2 to 3 without clearing
    // the earlier entries.
    ASSERT_TRUE(nfe.NotasFiscais().LoadFromString("<NFe><infNFe Id=\"NFe" + a + "\"/></NFe>", false));
    EXPECT_EQ(nfe.NotasFiscais().Count(), 3);

    std::string erros;
    TKitNFe vazio;
    // The model chosen here shapes the messages: they speak of NFCe and DANFCe.
    vazio.Configuracoes().Geral().SetModeloDF(moNFCe);
    EXPECT_FALSE(vazio.NotasFiscais().VerificarAssinatura(erros));
    EXPECT_EQ(erros, "Nenhuma NFCe carregada");
    EXPECT_EQ(Erro([&] { vazio.NotasFiscais().Add().Imprimir(); }), "Componente DANFCe não associado.");
    TKitNFe semNotas;
    EXPECT_EQ(Erro([&] { semNotas.Consultar(); }), "ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
}

// A stream is read from its start, whatever was read of it before.
TEST(NFeComponente, LoadingFromAStreamReadsItFromTheStart) {
    const std::string a = "35250312345678000195650010000000011123456780";
    const std::string b = "35250312345678000195650010000000021123456785";
    std::stringstream fluxo;
    fluxo << "<nfeProc versao=\"4.00\"><NFe><infNFe Id=\"NFe" << a << "\"/></NFe><protNFe/></nfeProc>"
          << "<NFe><infNFe Id=\"NFe" << b << "\"/></NFe>";
    // These 16 bytes are exactly <nfeProc versao=, which leaves the read position inside the first
    // opening tag. Reading on from there would lose the start of the first document.
    char lixo[16];
    fluxo.read(lixo, sizeof lixo);
    ComLeitorDeChave nfe;
    ASSERT_TRUE(nfe.NotasFiscais().LoadFromStream(fluxo, false));
    ASSERT_EQ(nfe.NotasFiscais().Count(), 2);
    EXPECT_EQ(nfe.NotasFiscais()[0].NumID(), a);
    EXPECT_EQ(nfe.NotasFiscais()[1].NumID(), b);
    std::stringstream outro("<outro/>");
    ComLeitorDeChave semNotas;
    EXPECT_FALSE(semNotas.NotasFiscais().LoadFromStream(outro, false));
}

// A document declaring another encoding is converted to UTF-8 before it is
// declared UTF-8; one in an encoding the program does not read is refused and
// the list stays as it was.
TEST(NFeComponente, DocumentsInAnotherEncodingAreConverted) {
    const std::string a = "35250312345678000195650010000000011123456780";
    // The second row uses single quotes and adds byte 0x80, which is the euro sign in
    // windows-1252. The third spells the name "utf8", and its bytes must pass through unchanged.
    // The text searched for stops before the euro sign, so one expected value serves every row.
    struct Caso {
        const char* declaracao;
        std::string bytes;  // "Pão & Café" as that encoding writes it
    } casos[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "P\xE3o &amp; Caf\xE9"},
        {"<?xml version='1.0' encoding='windows-1252'?>", "P\xE3o &amp; Caf\xE9 \x80"},
        {"<?xml version=\"1.0\" encoding=\"utf8\"?>", "P\xC3\xA3o &amp; Caf\xC3\xA9"},
    };
    for (const auto& c : casos) {
        ComLeitorDeChave nfe;
        ASSERT_TRUE(nfe.NotasFiscais().LoadFromString(
            std::string(c.declaracao) + "<NFe><infNFe Id=\"NFe" + a + "\"><xFant>" + c.bytes + "</xFant></infNFe></NFe>",
            false))
            << c.declaracao;
        const std::string& xml = nfe.NotasFiscais()[0].XMLOriginal();
        EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe", 0), 0u) << xml;
        // Conversion turns the single bytes E3 and E9 into the pairs C3 A3 and C3 A9. Changing the
        // declaration without the bytes would leave invalid UTF-8 under a UTF-8 label.
        EXPECT_NE(xml.find("<xFant>P\xC3\xA3o &amp; Caf\xC3\xA9"), std::string::npos) << c.declaracao << ": " << xml;
    }
    ComLeitorDeChave nfe;
    // Loads one good document first, so that a count of 1 after the refusal shows nothing was
    // added or removed.
    nfe.NotasFiscais().LoadFromString("<NFe><infNFe Id=\"NFe" + a + "\"/></NFe>", false);
    EXPECT_EQ(Erro([&] {
                  nfe.NotasFiscais().LoadFromString(
                      "<?xml version=\"1.0\" encoding=\"EBCDIC-CP-US\"?><NFe><infNFe Id=\"NFe" + a + "\"/></NFe>", false);
              }),
              "Codificação do XML não suportada: ebcdic-cp-us");
    EXPECT_EQ(nfe.NotasFiscais().Count(), 1);
    // Setting an entry's text directly goes through the same encoding check, and the refusal
    // leaves the entry's previous text in place. The message gives the encoding name in lower
    // case.
    EXPECT_EQ(Erro([&] { nfe.NotasFiscais()[0].SetXMLOriginal("<?xml version=\"1.0\" encoding=\"UTF-16\"?><NFe/>"); }),
              "Codificação do XML não suportada: utf-16");
    EXPECT_EQ(nfe.NotasFiscais()[0].XMLOriginal().find("UTF-16"), std::string::npos);
}

TEST(NFeComponente, QrCodeVersionsThroughTheComponent) {
    TKitNFe nfe;
    auto& c = nfe.Configuracoes();
    c.Arquivos().SetIniServicos("/nao/existe.ini");
    c.Geral().SetModeloDF(moNFCe);
    c.Geral().SetIdCSC("1");
    c.Geral().SetCSC("ABC");
    TNFe n;
    nfe_testes::NFCeICMS00(n);
    // The key is set by hand because no XML is generated in this test, and the version 2 address
    // must begin with this same key.
    n.infNFe.ID = "NFe35260511222333000181650010000012341123456703";
    n.signature.DigestValue = "abc=";
    c.Geral().VersaoQRCode = veqr100;
    EXPECT_EQ(nfe.GetURLQRCode(n).rfind("https://www.nfce.fazenda.sp.gov.br/qrcode?chNFe=", 0), 0u);
    c.Geral().VersaoQRCode = veqr200;
    // After the key come the QR code version, the environment and the CSC id, separated by bars.
    // The comparison stops at the last bar, where the computed hash begins.
    EXPECT_EQ(nfe.GetURLQRCode(n).rfind(
                  "https://www.nfce.fazenda.sp.gov.br/qrcode?p=35260511222333000181650010000012341123456703|2|1|1|", 0),
              0u);
    EXPECT_EQ(nfe.GetURLConsultaNFCe(35, taProducao, 4),
              "https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica");
    // The contingency key has 36 characters, not the 44 of the access key.
    EXPECT_EQ(TKitNFe::GerarChaveContingencia(n).size(), 36u);
}

namespace {
struct DanfeDeTeste : TKitDFeDANFeReport {
    TKitNFe* nfe = nullptr;
    ~DanfeDeTeste() override {
        if (nfe) nfe->SetDANFE(nullptr);  // as a real printout does on its way out
    }
    // The printout and the component point at each other, so each setter may call the other. The
    // new pointer is stored before any call out, and a repeated value returns at once, which ends
    // the recursion. The former component is told to let go only if it still points at this
    // printout.
    void SetKitNFe(TKitNFe* n) override {
        if (n == nfe) return;
        TKitNFe* antigo = nfe;
        nfe = n;
        if (antigo && antigo->DANFE() == this) antigo->SetDANFE(nullptr);
        if (n && n->DANFE() != this) n->SetDANFE(this);
    }
    TKitNFe* KitNFe() const override { return nfe; }
    void ImprimirDANFE(const TNFe*) override {}
    // Notes the index in force at the moment of the call, next to the document received, so a
    // later change of index cannot hide a wrong one.
    void ImprimirDANFEPDF(const TNFe* n) override { pdfs.push_back({indice, n}); }
    void ImprimirDANFECancelado(const TNFe*) override {}
    void ImprimirDANFEResumido(const TNFe*) override {}
    TKitTipoImpressao TipoDANFE() const override { return TKitTipoImpressao{}; }
    int IndexImpressaoIndividual() const override { return indice; }
    void SetIndexImpressaoIndividual(int i) override { indice = i; }
    std::string NomeClasse() const override { return "DanfeDeTeste"; }
    int indice = 0;
    std::vector<std::pair<int, const TNFe*>> pdfs;
};
}  // namespace

// The PDF of one entry tells the printout which entry it is, so its folder
// and name come from that document and not from the first of the list.
TEST(NFeComponente, PdfOfOneEntrySetsTheSinglePrintIndex) {
    // Declared before the component, so it is destroyed after it and is still alive while the
    // component goes away.
    DanfeDeTeste danfe;
    TKitNFe kit;
    kit.SetDANFE(&danfe);
    // Three entries let the test print 2 and then 1, both different from the initial index 0. An
    // index left unset, or left over from the previous call, would be noticed.
    for (int i = 0; i < 3; ++i) kit.NotasFiscais().Add();
    kit.NotasFiscais()[2].ImprimirPDF();
    kit.NotasFiscais()[1].ImprimirPDF();
    ASSERT_EQ(danfe.pdfs.size(), 2u);
    EXPECT_EQ(danfe.pdfs[0].first, 2);
    EXPECT_EQ(danfe.pdfs[0].second, &kit.NotasFiscais()[2].NFe());
    EXPECT_EQ(danfe.pdfs[1].first, 1);
}

TEST(NFeComponente, PrintoutOutlivingTheComponentIsUnlinked) {
    DanfeDeTeste danfe;
    {
        TKitNFe kit;
        kit.SetDANFE(&danfe);
        EXPECT_EQ(danfe.KitNFe(), &kit);
    }
    // With the pointer cleared, the printout's destructor skips its call to SetDANFE, which would
    // otherwise reach a component that no longer exists.
    EXPECT_EQ(danfe.KitNFe(), nullptr);
}
