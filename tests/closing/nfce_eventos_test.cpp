// Cancellation, correction letter, number voiding and fetching an
// authorisation again, on a real database, over the real SOAP transport to
// the loopback tax-authority stand-in. What the stand-in received is checked
// with the independent tools (xmllint against the national schemas, xmlsec1
// for the signature).
#include "closing/uDmNFe.h"
#include "core/Udados.h"
#include "core/schema/TabelasImpressao.h"
#include "nfe_componente/KitNFeNotasFiscais.h"
#include "nfe_componente/KitNFeWebServices.h"
#include "peripherals/fiscal_pages/KitNFeDANFeRL.h"
#include "platform/kit/KitDateTime.h"
#include "platform/kit/KitStr.h"
#include "support/SefazStandIn.NFCe.h"
#include "support/SefazStandIn.h"
#include "platform/ui/ModalTesting.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace pdv::closing;
using pdv::test::PedidoRecebido;
using pdv::test::SefazStandIn;
namespace fs = std::filesystem;

namespace {

// The fixture issues the client certificate for this number and the document carries it as issuer.
// It also sits inside the expected file names and keys, so changing it means changing the literal
// keys further down as well.
const char* const kCNPJ = "11222333000181";

// An NFC-e of SP in production as the record keeps it: the authorised
// nfeProc, or the signed document alone.
struct Documento {
    QString nfeProc, nfe, chave;
};

// Fills an NFC-e through the component's own objects and returns it in both forms. The access key
// is not set by hand: it comes out of the ID that the component leaves on the document, so it
// agrees with the fields filled here. SetUp stops the test if that key is not 44 characters long.
Documento GerarNFCeDoEvento(int numero)
{
    pdv::dfe::TKitNFe kit;
    kit.Configuracoes().Geral().SetModeloDF(pdv::nfe::moNFCe);
    auto& n = kit.NotasFiscais().Add().NFe();
    n.infNFe.Versao = 4.0;
    n.Ide.cUF = 35;
    n.Ide.cNF = 12345678;
    n.Ide.modelo = 65;
    n.Ide.serie = 1;
    n.Ide.nNF = numero;
    n.Ide.dEmi = pdv::EncodeDateTime(2026, 12, 15, 14, 30, 5);
    n.Ide.tpAmb = pdv::dfe::taProducao;
    n.Ide.tpEmis = pdv::dfe::teNormal;
    n.Emit.CNPJCPF = kCNPJ;
    n.Emit.xNome = "LOJA TESTE LTDA";
    n.Emit.IE = "111222333444";
    n.Emit.EnderEmit.xLgr = "RUA A";
    n.Emit.EnderEmit.nro = "10";
    n.Emit.EnderEmit.xBairro = "CENTRO";
    n.Emit.EnderEmit.xMun = "SAO PAULO";
    n.Emit.EnderEmit.UF = "SP";
    n.Emit.EnderEmit.CEP = 1001000;
    auto& d = n.Det.New();
    d.Prod.nItem = 1;
    d.Prod.cProd = "10";
    d.Prod.cEAN = "SEM GTIN";
    d.Prod.xProd = "PAO FRANCES";
    d.Prod.uCom = "UN";
    // The amounts must agree with each other: 2 x 2.50 gives the item's 5.00, and the same 5.00 is
    // repeated as product total, document total and cash payment.
    d.Prod.qCom = *pdv::Currency::parse("2");
    d.Prod.vUnCom = *pdv::Currency::parse("2.50");
    d.Prod.vProd = *pdv::Currency::parse("5.00");
    n.Total.ICMSTot.vProd = *pdv::Currency::parse("5.00");
    n.Total.ICMSTot.vNF = *pdv::Currency::parse("5.00");
    auto& p = n.pag.New();
    p.tPag = pdv::nfe::fpDinheiro;
    p.vPag = *pdv::Currency::parse("5.00");
    n.infNFeSupl.qrCode = "https://www.nfce.fazenda.sp.gov.br/qrcode?p=1|2|1|1|ABCDEF";
    n.infNFeSupl.urlChave = "https://www.nfce.fazenda.sp.gov.br/consulta";
    const std::string xml = kit.NotasFiscais().Items(0).GerarXML();
    // Read after GerarXML, because nothing in this function assigns the ID. OnlyNumber drops the
    // letters in front and leaves the digits. `n` is a reference into the kit, so it sees what the
    // component wrote there.
    const std::string chave = pdv::OnlyNumber(n.infNFe.ID);
    // The protocol number 135260000012345 is the same one that registro() writes to the PROTOCOLO
    // column. A refused cancellation is recognised by this number still being there.
    const std::string proc =
        kit.MontarNFeProc(xml, SefazStandIn::ProtNFe(chave, "", 100, "Autorizado o uso da NF-e", "135260000012345"),
                          "4.00");
    return {QString::fromStdString(proc), QString::fromStdString(xml), QString::fromStdString(chave)};
}

// The data message of a recorded SOAP request: the element `raiz`.
std::string Mensagem(const PedidoRecebido& p, const std::string& raiz)
{
    // The opening tag is searched without its closing bracket, so that attributes such as the
    // namespace do not prevent a match. The closing tag has no attributes and is searched whole.
    const size_t a = p.corpo.find("<" + raiz);
    const size_t b = p.corpo.find("</" + raiz + ">");
    // An empty result means that the element is missing or incomplete. conferirPedido turns that
    // into a fatal failure before it writes any file.
    if (a == std::string::npos || b == std::string::npos) return "";
    // The 3 counts the characters of the closing tag besides the name: two before it and one
    // after. For envEvento the end lies 9 + 3 = 12 characters past `b`. The bytes are cut out
    // unchanged, as a signature check needs them.
    return p.corpo.substr(a, b + raiz.size() + 3 - a);
}

// Zero means that the tool ran and accepted its input. A tool that is not installed also gives a
// non-zero result, so a check that expects a refusal says something only next to one where the
// same command succeeds.
int Rodar(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }

// Finds the files below `pasta`, at any depth, whose name ends in `final`. The order is whatever
// the file system gives, so callers assert that there is exactly one before they use the first.
std::vector<fs::path> Arquivos(const std::string& pasta, const std::string& final)
{
    std::vector<fs::path> r;
    std::error_code ec;
    // The cases delete their output folders beforehand, and a refused request may never create
    // them again. A missing folder therefore counts as no files, not as an error.
    if (!fs::exists(pasta)) return r;
    for (auto it = fs::recursive_directory_iterator(pasta, ec); it != fs::recursive_directory_iterator(); ++it) {
        const std::string n = it->path().filename().string();
        // The length is compared first because the subtraction is unsigned: for a name shorter
        // than `final` it would wrap around to a huge position and compare would throw.
        if (n.size() >= final.size() && n.compare(n.size() - final.size(), final.size(), final) == 0)
            r.push_back(it->path());
    }
    return r;
}

// A file that cannot be opened reads as empty text. The correction letter test relies on this when
// a refused letter leaves no printout behind.
std::string Ler(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Ties together the database rows, the loopback server and the module under test. registro() puts
// the sale into a known state, falha() turns an exception into text to compare, and
// conferirPedido() examines what the server received.
class EventosTest : public pdv::test::DadosFixture {
protected:
    void SetUp() override
    {
        DadosFixture::SetUp();
        dados->idEmpresa = 1;
        dados->nometerminal = "CX01";
        pdv::core::schema::ensureColunasImpressora(db);
        // The folder carries the name of the running test, so tests of this class do not find each
        // other's files. It is emptied first because an earlier run may have left event files that
        // would spoil the counts.
        pasta = std::string(PDV_TEST_BINARY_DIR) + "/eventos-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(pasta);
        fs::create_directories(pasta);
        // The certificates live outside `pasta`, so wiping the test's folder does not delete them.
        certs = pdv::test::GerarCertificados(std::string(PDV_TEST_BINARY_DIR) + "/certs-dmnfe", kCNPJ);
        sefaz = std::make_unique<SefazStandIn>(certs);
        // Takes the running server as its argument, so it has to come after the server's creation.
        // The resulting path goes into the module's settings further down.
        ini = pdv::test::EscreverServicosNFCe(*sefaz, pasta);
        cupom = pasta + "/cupom.prn";
        // Events, voidings, documents and PDFs get separate folders below `pasta`, so a case can
        // clear or count one kind without touching the others. These values must be in the table
        // before a test calls the module.
        db.execute("insert into VENDAS_PARAMETROS (EMPRESA, AMBIENTE, UF, VERSAONFE, VERSAOQRCODE, VERSAODF, "
                   "TIPO_APLICATIVO, CAMINHO_CERTIFICADO, SENHACERTIFICADO, PATHSCHEMAS, PATHSCHEMAS_NFE, PATHEVENTO, "
                   "PATHINUTI, PATHNFE, PATHPDF, PATHPDF_NFE, IDTOKEN, TOKEN) values (1, 0, 'SP', 3, 2, 4, 'N', :c, :s, :x, "
                   ":x, :ev, :inu, :nfe, :pdf, :pdf, '1', '0123456789ABCDEF0123456789ABCDEF')",
                   {{"c", QString::fromStdString(certs.clienteP12)},
                    {"s", QString::fromStdString(certs.senhaP12)},
                    {"x", QString::fromStdString(pdv::test::kSchemasNFe)},
                    {"ev", QString::fromStdString(pasta + "/eventos")},
                    {"inu", QString::fromStdString(pasta + "/inutilizacoes")},
                    {"nfe", QString::fromStdString(pasta + "/nfce")},
                    {"pdf", QString::fromStdString(pasta + "/pdf")}});
        // The FILE: port sends the roll printer's output to `cupom`, where the correction letter
        // test reads it back.
        db.execute("insert into VENDAS_TERMINAIS (NOME, EMPRESA, SERIE, MODELO, PORTA, TIPOIMPRESSORA) "
                   "values ('CX01', 1, '1', 'EPSON', :p, '2')",
                   {{"p", QString::fromStdString("FILE:" + cupom)}});
        doc = GerarNFCeDoEvento(1);
        // A fatal failure in SetUp keeps the test body from running, which matters here because
        // `dm` has not been created yet at this point.
        ASSERT_EQ(doc.chave.size(), 44);
        dm = std::make_unique<TdmNFe>(*dados);
        // The hook keeps its own copy of the adjustments, since it is called after SetUp has
        // returned. The time-out is set after them so that they cannot overwrite it. Its 1500 is
        // below the 2500 that the cancellation test passes to DefinirModo, so the client gives up
        // first when the server stays silent.
        dm->ajustes = [a = pdv::test::AjustesStandIn(certs, ini, pasta + "/salvar")](pdv::dfe::TKitNFe& k) {
            a(k);
            k.Configuracoes().WebServices().SetTimeOut(1500);
        };
    }
    // Replaces the whole table content by one row with CODIGO 1, the row that campo() reads.
    // Called at the start of a case, it undoes what the case before did, such as SITUACAO changed
    // to C.
    void registro(const char* situacao = "T")
    {
        db.execute("delete from NFCE_MASTER");
        db.execute("insert into NFCE_MASTER (CODIGO, FKEMPRESA, NUMERO, MODELO, SERIE, SITUACAO, CHAVE, PROTOCOLO, "
                   "XML, FLAG) values (1, 1, 1, '65', '1', :s, :k, '135260000012345', :x, 'N')",
                   {{"s", situacao}, {"k", doc.chave}, {"x", doc.nfeProc}});
    }
    QString campo(const char* nome)
    {
        // The column name is pasted into the statement because SQL parameters can stand for values
        // but not for identifiers. Pass literals from the tests here. A null column comes back as
        // empty text.
        return db.scalar(QStringLiteral("select %1 from NFCE_MASTER where CODIGO = 1").arg(nome)).toString();
    }
    // Returns the exception's text, or an empty string if nothing was thrown, so comparing with ""
    // is how the tests state success. An exception that does not derive from std::exception passes
    // through and fails the test.
    std::string falha(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
    // The request of `caminho` validates against `xsd` and its signature
    // verifies with xmlsec1; a copy with one character changed in `trecho`
    // fails xmlsec1 and the component's own check alike.
    void conferirPedido(const std::string& caminho, const std::string& raiz, const std::string& xsd,
                        const std::string& idAttr, const std::string& trecho)
    {
        std::string msg;
        // There is no break, so the last matching request wins. Tests that clear the list for
        // every case thus get the request of their final case.
        for (const auto& p : sefaz->Pedidos())
            if (p.caminho == caminho) msg = Mensagem(p, raiz);
        ASSERT_FALSE(msg.empty()) << "no " << raiz << " reached " << caminho;
        const std::string arq = pasta + "/" + raiz + ".xml";
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file. With a named stream still open, the tools started below could read an
        // incomplete file.
        std::ofstream(arq) << msg;
        EXPECT_EQ(Rodar("xmllint --noout --schema " + pdv::test::kSchemasNFe + "/" + xsd + " " + arq), 0) << msg;
        // xmlsec1 has no DTD to tell it that Id is an identifier, so the element that owns the
        // attribute must be named. Otherwise the signature's reference to it cannot be resolved
        // and even a good message fails.
        const std::string verificar = "xmlsec1 --verify --trusted-pem " + certs.caPem +
                                      " --id-attr:Id http://www.portalfiscal.inf.br/nfe:" + idAttr + " ";
        EXPECT_EQ(Rodar(verificar + arq), 0);
        std::string erro;
        EXPECT_TRUE(dm->KitNFe.SSL().VerificarAssinatura(msg, erro, idAttr)) << erro;

        std::string alterado = msg;
        const size_t p = alterado.find(trecho);
        ASSERT_NE(p, std::string::npos) << trecho;
        // One character is swapped for another plain letter, so the XML stays well formed and the
        // refusal comes from the changed content. "desistiu" becomes "Xesistiu"; a text that
        // already starts with X gets a Y, so a change is certain.
        alterado[p] = alterado[p] == 'X' ? 'Y' : 'X';
        std::ofstream(arq) << alterado;
        EXPECT_NE(Rodar(verificar + arq), 0) << "xmlsec1 accepted a changed " << raiz;
        EXPECT_FALSE(dm->KitNFe.SSL().VerificarAssinatura(alterado, erro, idAttr));
    }

    pdv::test::CertificadosTeste certs;
    // Members are destroyed in reverse order of declaration, so the module below goes away before
    // the server it talks to. Keep this order.
    std::unique_ptr<SefazStandIn> sefaz;
    std::unique_ptr<TdmNFe> dm;
    std::string pasta, ini, cupom;
    Documento doc;
};

// Has 35 characters, inside the limits of 15 to 255, and contains the word "desistiu", which the
// cancellation test alters to break the signature.
const char* const kJust = "Cliente desistiu da compra no caixa";

}  // namespace

TEST_F(EventosTest, CancelaPorRespostaDaSefaz)
{
    struct Caso {
        const char* nome;
        int cStatEvento;
        // The batch and the event inside it are answered separately. With 128 for the batch, the
        // event's own status decides; 491 refuses the batch itself, and the message then quotes
        // the batch's code and reason.
        int cStatLote;
        SefazStandIn::Modo modo;
        const char* mensagem;  // empty: cancelled
    };
    const std::string prefixo = "Falha técnica no Cancelamento: ";
    // 135 and 155 both count as cancelled. 501 gets a text of its own about the deadline, while
    // 573 shows the authority's code and reason. A silent server and a closed connection must end
    // in the same message to the operator.
    const Caso casos[] = {
        {"135", 135, 128, SefazStandIn::Modo::Normal, ""},
        {"155", 155, 128, SefazStandIn::Modo::Normal, ""},
        {"501", 501, 128, SefazStandIn::Modo::Normal,
         "O prazo legal para cancelamento de NFCe (30 minutos) expirou.\nPara estornar essa venda, realize uma NFe "
         "de Devolução."},
        {"573", 573, 128, SefazStandIn::Modo::Normal, "Rejeição SEFAZ: 573 - Rejeicao: Duplicidade de evento"},
        {"lote recusado", 0, 491, SefazStandIn::Modo::Normal, "Rejeição SEFAZ: 491 - Rejeicao: Lote recusado"},
        {"silencio", 135, 128, SefazStandIn::Modo::Silencio, "Erro de Comunicação com a SEFAZ. Tente novamente."},
        {"conexao fechada", 135, 128, SefazStandIn::Modo::FecharConexao,
         "Erro de Comunicação com a SEFAZ. Tente novamente."},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        registro();
        fs::remove_all(pasta + "/eventos");
        sefaz->LimparPedidos();
        sefaz->DefinirModo(k.modo, 2500);
        const std::string motivo = k.cStatEvento == 573 ? "Rejeicao: Duplicidade de evento" : "Evento registrado";
        // The handler holds `k` and `motivo` by reference, which is fine while this iteration
        // lasts. Anything that sends a request later must install its own handler first.
        sefaz->Responder("/evento", [&](const PedidoRecebido& p) {
            return SefazStandIn::Envelope("NFeRecepcaoEvento4",
                                          SefazStandIn::RetEnvEvento(p.corpo, k.cStatEvento, motivo,
                                                                     "135260000098765", k.cStatLote));
        });
        const std::string erro = falha([&] { dm->CancelaNFe(doc.nfeProc, kJust, "C", "NFCe", 1); });
        sefaz->DefinirModo(SefazStandIn::Modo::Normal);
        // Exactly one request also in the silent and closed cases: a lost connection must not make
        // the module send the cancellation again by itself.
        ASSERT_EQ(sefaz->Pedidos().size(), 1u);
        const auto procs = Arquivos(pasta + "/eventos", "-procEventoNFe.xml");
        if (*k.mensagem == 0) {
            EXPECT_EQ(erro, "");
            EXPECT_EQ(campo("SITUACAO"), "C");
            // The column now holds the event's protocol and no longer the authorisation's, which
            // survives inside the XML column checked below.
            EXPECT_EQ(campo("PROTOCOLO"), "135260000098765");
            EXPECT_EQ(campo("FLAG"), "N");
            EXPECT_EQ(campo("XML"), doc.nfeProc) << "the record keeps the authorised nfeProc";
            ASSERT_EQ(procs.size(), 1u);
            // The name is made of the event type 110111, the 44 digits of the key and the
            // two-digit sequence number 01.
            EXPECT_EQ(procs[0].filename().string(),
                      "110111" + doc.chave.toStdString() + "01-procEventoNFe.xml");
            struct stat st {};
            ASSERT_EQ(::stat(procs[0].c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u) << "the event file is the owner's only";
            ASSERT_EQ(::stat((pasta + "/eventos").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0700u);
            const std::string proc = Ler(procs[0]);
            EXPECT_NE(proc.find("<nProt>135260000098765</nProt>"), std::string::npos);
            std::ofstream(pasta + "/proc.xml") << proc;
            EXPECT_EQ(Rodar("xmllint --noout --schema " + pdv::test::kSchemasNFe + "/procEventoCancNFe_v1.00.xsd " + pasta +
                            "/proc.xml"),
                      0)
                << proc;
        } else {
            EXPECT_EQ(erro, prefixo + k.mensagem);
            EXPECT_EQ(campo("SITUACAO"), "T") << "the record is untouched";
            EXPECT_EQ(campo("PROTOCOLO"), "135260000012345");
            EXPECT_TRUE(procs.empty());
        }
    }
    // The list was cleared for every case, so this examines the request of the closed connection:
    // it had arrived in full and signed although no answer went back.
    conferirPedido("/evento", "envEvento", "envEventoCancNFe_v1.00.xsd", "infEvento", "desistiu");
}

TEST_F(EventosTest, CancelamentoRecusadoAntesDeEnviar)
{
    registro();
    // The server would accept a cancellation, so a request that slipped through would also change
    // SITUACAO and show in the last check, not just in the request list.
    sefaz->Responder("/evento", [](const PedidoRecebido& p) {
        return SefazStandIn::Envelope("NFeRecepcaoEvento4", SefazStandIn::RetEnvEvento(p.corpo, 135, "ok"));
    });
    struct Caso {
        QString xml, just;
        const char* mensagem;
    };
    // The first justification has 15 characters with its blanks but 12 without them, so the
    // minimum must be applied to the trimmed text. The one of 256 letters is a single character
    // over the maximum.
    const Caso casos[] = {
        {doc.nfeProc, "  curta demais ", "A justificativa de cancelamento deve ter no mínimo 15 caracteres."},
        {"<nada/>", kJust, "Não foi possível carregar o XML para cancelamento."},
        {"", kJust, "Não foi possível carregar o XML para cancelamento."},
        {doc.nfeProc, QString(256, 'a'), "A justificativa deve ter entre 15 e 255 caracteres (informados: 256)."},
        {doc.nfeProc, "Cliente desistiu\nda compra",
         "A justificativa contém caracteres não permitidos pela SEFAZ (quebras de linha, tabulações ou símbolos)."},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.mensagem);
        EXPECT_EQ(falha([&] { dm->CancelaNFe(k.xml, k.just, "C", "NFCe", 1); }),
                  std::string("Falha técnica no Cancelamento: ") + k.mensagem);
    }
    EXPECT_TRUE(sefaz->Pedidos().empty()) << "nothing may be sent";
    EXPECT_EQ(campo("SITUACAO"), "T");
}

TEST_F(EventosTest, InutilizaPorRespostaDaSefaz)
{
    struct Caso {
        int cStat;
        bool resultado;
        const char* mensagem;  // a failure's text
        bool arquivo;
    };
    // 102 is a fresh voiding and produces a file. 256 and 563 also return true, but without a
    // file, as there is no new approval to keep. 241 is thrown as code and reason joined by a bar.
    const Caso casos[] = {
        {102, true, "", true},
        {256, true, "", false},
        {563, true, "", false},
        {241, false, "241|Rejeicao: Um numero da faixa ja foi utilizado", false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.cStat);
        fs::remove_all(pasta + "/inutilizacoes");
        sefaz->LimparPedidos();
        // 256 and 563 come with the same rejection text as 241, so the different outcome can stem
        // only from the code.
        const std::string motivo = k.cStat == 102 ? "Inutilizacao de numero homologado"
                                                  : "Rejeicao: Um numero da faixa ja foi utilizado";
        sefaz->Responder("/inutilizacao", [&](const PedidoRecebido& p) {
            return SefazStandIn::Envelope("NFeInutilizacao4",
                                          SefazStandIn::RetInutNFe(Mensagem(p, "inutNFe"), k.cStat, motivo));
        });
        // Starts as false because a refusal throws before the assignment, and the case for 241
        // expects false afterwards.
        bool r = false;
        const std::string erro = falha([&] {
            // The last number of the range comes before the first: 12, 10 voids the numbers 10 to
            // 12. After them come series 1, model 65 and the year.
            r = dm->Inutilizar("Falha no sistema ao numerar", kCNPJ, "NFCe", 12, 10, 1, 65, 2026);
        });
        EXPECT_EQ(erro, k.mensagem);
        EXPECT_EQ(r, k.resultado);
        ASSERT_EQ(sefaz->Pedidos().size(), 1u);
        const auto procs = Arquivos(pasta + "/inutilizacoes", "-procInutNFe.xml");
        ASSERT_EQ(procs.size(), k.arquivo ? 1u : 0u);
        if (k.arquivo) {
            // Read from the left: state 35, year 26, issuer, model 65, series 001, first number
            // 000000010 and last number 000000012.
            EXPECT_EQ(procs[0].filename().string(), std::string("3526") + kCNPJ + "65001000000010000000012-procInutNFe.xml");
            std::ofstream(pasta + "/proc.xml") << Ler(procs[0]);
            EXPECT_EQ(Rodar("xmllint --noout --schema " + pdv::test::kSchemasNFe + "/procInutNFe_v4.00.xsd " + pasta + "/proc.xml"), 0)
                << Ler(procs[0]);
            // What the voiding printout reads comes from the component's request.
            EXPECT_EQ(dm->KitNFe.InutNFe().RetInutNFe.nProt, "135260000054321");
            EXPECT_EQ(dm->KitNFe.InutNFe().RetInutNFe.xJust, "Falha no sistema ao numerar");
        }
    }
    conferirPedido("/inutilizacao", "inutNFe", "inutNFe_v4.00.xsd", "infInut", "Falha no sistema");

    sefaz->LimparPedidos();
    EXPECT_EQ(falha([&] { dm->Inutilizar("curta", kCNPJ, "NFCe", 12, 10, 1, 65, 2026); }),
              "Justificativa de Inutilização deve ter mais de 15 caracteres!");
    // This number has the same first twelve digits as kCNPJ but ends in 00 where the check digits
    // are 81.
    EXPECT_EQ(falha([&] { dm->Inutilizar("Falha no sistema ao numerar", "11222333000100", "NFCe", 12, 10, 1, 65, 26); }),
              "CNPJ: 11222333000100, inválido.");
    // The same two positions swapped: a range that ends at 10 and starts at 12 is refused before
    // anything is sent.
    EXPECT_EQ(falha([&] { dm->Inutilizar("Falha no sistema ao numerar", kCNPJ, "NFCe", 10, 12, 1, 65, 26); }),
              "Número final menor que o número inicial.");
    EXPECT_TRUE(sefaz->Pedidos().empty()) << "nothing may be sent";
}

TEST_F(EventosTest, CartaDeCorrecaoRegistradaImprimeNaBobina)
{
    registro();
    const QString texto = QString::fromUtf8("Endereço do destinatário: Rua A, 10");
    struct Caso {
        int cStat;
        const char* motivo;
        const char* mensagem;
    };
    // 136 registers the letter without linking it to the document and is still a success, with
    // printout and file. A refusal shows the authority's reason without its code.
    const Caso casos[] = {
        {135, "Evento registrado e vinculado a NF-e", ""},
        {136, "Evento registrado, mas nao vinculado a NF-e", ""},
        {594, "Rejeicao: Numero de sequencia do evento maior que o permitido",
         "Erro:\nRejeicao: Numero de sequencia do evento maior que o permitido"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.cStat);
        // The printout of the case before must go, since the refused case is recognised by an
        // empty read of this file.
        QFile::remove(QString::fromStdString(cupom));
        fs::remove_all(pasta + "/eventos");
        sefaz->LimparPedidos();
        sefaz->Responder("/evento", [&](const PedidoRecebido& p) {
            return SefazStandIn::Envelope("NFeRecepcaoEvento4", SefazStandIn::RetEnvEvento(p.corpo, k.cStat, k.motivo));
        });
        // The final 2 is the sequence number of the letter. It comes back as 02 in the file name
        // and as nSeqEvento in the request.
        EXPECT_EQ(falha([&] { dm->CartaCorrecao(doc.chave, kCNPJ, "NFCe", texto, 2); }), k.mensagem);
        ASSERT_EQ(sefaz->Pedidos().size(), 1u);
        const std::string impresso = Ler(cupom);
        if (*k.mensagem == 0) {
            // The roll is in code page 860: plain letters are searched.
            EXPECT_NE(impresso.find("CORRE"), std::string::npos) << impresso;
            EXPECT_NE(impresso.find("Rua A, 10"), std::string::npos);
            EXPECT_NE(impresso.find("135260000098765"), std::string::npos);
            EXPECT_NE(impresso.find("Carta de Corre"), std::string::npos);
            EXPECT_NE(impresso.find("110110"), std::string::npos);
            // The issuer's name is not among the arguments of CartaCorrecao; the fixture sets it
            // in the document stored in NFCE_MASTER.
            EXPECT_NE(impresso.find("LOJA TESTE LTDA"), std::string::npos) << "the corrected document's issuer";
            const auto procs = Arquivos(pasta + "/eventos", "110110" + doc.chave.toStdString() + "02-procEventoNFe.xml");
            ASSERT_EQ(procs.size(), 1u);
            std::ofstream(pasta + "/proc.xml") << Ler(procs[0]);
            EXPECT_EQ(Rodar("xmllint --noout --schema " + pdv::test::kSchemasNFe + "/procCCeNFe_v1.00.xsd " + pasta + "/proc.xml"), 0);
        } else {
            EXPECT_TRUE(impresso.empty());
        }
    }
    conferirPedido("/evento", "envEvento", "envCCe_v1.00.xsd", "infEvento", "Rua A");
    EXPECT_NE(Mensagem(sefaz->Pedidos()[0], "envEvento").find("<nSeqEvento>2</nSeqEvento>"), std::string::npos);

    // A person issuer sends the CPF element; texts outside the layout never leave.
    sefaz->LimparPedidos();
    sefaz->Responder("/evento", [](const PedidoRecebido& p) {
        return SefazStandIn::Envelope("NFeRecepcaoEvento4", SefazStandIn::RetEnvEvento(p.corpo, 135, "ok"));
    });
    // The result is dropped on purpose, as only the request counts here. The mask is removed and
    // the 11 remaining digits select the CPF element.
    falha([&] { dm->CartaCorrecao(doc.chave, "123.456.789-09", "NFCe", texto, 3); });
    ASSERT_EQ(sefaz->Pedidos().size(), 1u);
    const std::string cpf = Mensagem(sefaz->Pedidos()[0], "envEvento");
    EXPECT_NE(cpf.find("<CPF>12345678909</CPF>"), std::string::npos) << cpf;
    EXPECT_EQ(cpf.find("<CNPJ>"), std::string::npos);
    sefaz->LimparPedidos();
    EXPECT_EQ(falha([&] { dm->CartaCorrecao(doc.chave, kCNPJ, "NFCe", "curta", 1); }),
              "Erro:\nO texto da correção deve ter entre 15 e 1000 caracteres (informados: 5).");
    EXPECT_EQ(falha([&] { dm->CartaCorrecao(doc.chave, kCNPJ, "NFCe", QString(1001, 'x'), 1); }),
              "Erro:\nO texto da correção deve ter entre 15 e 1000 caracteres (informados: 1001).");
    EXPECT_TRUE(sefaz->Pedidos().empty());
}

TEST_F(EventosTest, RecuperaAutorizacaoPelaConsulta)
{
    struct Caso {
        int cStat;
        const char* mensagem;
    };
    const Caso casos[] = {
        {100, ""},
        {150, ""},
        {217, "Status:\n217-Rejeicao: NF-e nao consta na base de dados da SEFAZ"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.cStat);
        registro("O");
        // Puts the sale into the state to recover from: the document without its protocol in the
        // XML column and no protocol number.
        db.execute("update NFCE_MASTER set XML = :x, PROTOCOLO = null", {{"x", doc.nfe}});
        fs::remove_all(pasta + "/pdf");
        const std::string chave = doc.chave.toStdString();
        sefaz->Responder("/consulta", [&](const PedidoRecebido&) {
            const std::string sit =
                k.cStat == 217
                    ? SefazStandIn::RetConsSitNFe(chave, 217, "Rejeicao: NF-e nao consta na base de dados da SEFAZ")
                    : SefazStandIn::RetConsSitNFe(chave, k.cStat, "Autorizado o uso da NF-e",
                                                  SefazStandIn::ProtNFe(chave, "", k.cStat, "Autorizado o uso da NF-e",
                                                                        "135260000077777"));
            return SefazStandIn::Envelope("NFeConsultaProtocolo4", sit);
        });
        const std::string erro =
            falha([&] { dm->RecuperaNFe(1, doc.nfe, "NFCe", *pdv::Currency::parse("0.75"), {}, {}); });
        EXPECT_EQ(erro, k.mensagem);
        if (*k.mensagem == 0) {
            EXPECT_EQ(campo("CHAVE"), doc.chave);
            EXPECT_EQ(campo("PROTOCOLO"), "135260000077777");
            EXPECT_EQ(campo("SITUACAO"), "T");
            EXPECT_NE(campo("XML").indexOf("<nfeProc"), -1);
            EXPECT_NE(campo("XML").indexOf("<nProt>135260000077777</nProt>"), -1);
            // The nfce folder is not cleared between the cases, so a count of one after status 150
            // as well shows that no second file name was made for the same document.
            EXPECT_EQ(Arquivos(pasta + "/nfce", "-nfe.xml").size(), 1u) << "the XML file is saved";
            const auto pdfs = Arquivos(pasta + "/pdf", ".pdf");
            ASSERT_EQ(pdfs.size(), 1u);
            // Searching backwards from position 0 can match nothing but the very start, which
            // makes this a prefix test.
            EXPECT_EQ(Ler(pdfs[0]).rfind("%PDF", 0), 0u);
            EXPECT_EQ(dm->UltimoPDF().toStdString(), pdfs[0].string());
        } else {
            EXPECT_EQ(campo("SITUACAO"), "O");
            EXPECT_TRUE(campo("PROTOCOLO").isEmpty());
            EXPECT_TRUE(Arquivos(pasta + "/pdf", ".pdf").empty());
        }
    }
}

TEST(EventosComponente, IdentificadoresETextosDoLeiaute)
{
    using namespace pdv::nfe;
    evento::TInfEvento inf;
    inf.tpEvento = pdv::dfe::teCCe;
    inf.chNFe = "35261211222333000181650010000000011123456781";
    inf.nSeqEvento = 3;
    // ID, the type 110110, the 44 digits of the key and the sequence 3 padded to 03: 2 + 6 + 44 +
    // 2 = 54 characters.
    EXPECT_EQ(evento::IdEvento(inf), "ID1101103526121122233300018165001000000001112345678103");
    TinutNFe i;
    i.cUF = 35;
    // The identifier carries a two-digit year, 26. The issuer is given with its mask to show that
    // ID() strips it, and series 7 is padded to 007.
    i.ano = 2026 % 100;
    i.CNPJ = "11.222.333/0001-81";
    i.Modelo = 65;
    i.Serie = 7;
    i.nNFIni = 1;
    i.nNFFin = 123456789;
    EXPECT_EQ(i.ID(), "ID35261122233300018165007000000001123456789");
    EXPECT_EQ(i.ID().size(), 43u);  // the layout's ID + 41 digits

    struct Caso {
        std::string texto;
        bool aceito;
    };
    // The pairs 15/14 and 255/256 sit on both sides of the limits. Accented letters pass because
    // they belong to Latin-1; the euro sign does not. The last text is not valid UTF-8 at all.
    const Caso casos[] = {
        {"Quinze letras!!", true},
        {"Quatorze letra", false},
        {std::string(255, 'a'), true},
        {std::string(256, 'a'), false},
        {"Acentuação é aceita sim", true},
        {" Espaço no início", false},
        {"Espaço no fim do texto ", false},
        {"Tabulação\tno meio do texto", false},
        {"Valor em euro € não existe", false},
        {"Texto com byte inválido \xff\xfe", false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.texto);
        EXPECT_EQ(evento::ConferirTextoEvento(k.texto, 15, 255, "A justificativa").empty(), k.aceito);
    }
}

TEST(EventosComponente, EnvioDeEventosConfereALista)
{
    pdv::dfe::TKitNFe kit;
    auto erro = [&] {
        try {
            kit.EnviarEvento(1);
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_NE(erro().find("Nenhum Evento adicionado ao Lote"), std::string::npos);
    // One event more than the 20 a batch may hold. The message must quote the real count, 21.
    for (int n = 0; n < 21; ++n) kit.EventoNFe().Evento.New().InfEvento.tpEvento = pdv::dfe::teCCe;
    EXPECT_NE(erro().find("máximo de 20) excedido. Quantidade atual: 21"), std::string::npos);
    // Without emptying the list, the next call would stop at the count again and never reach the
    // check for the loaded document.
    kit.EventoNFe().Clear();
    auto& inf = kit.EventoNFe().Evento.New().InfEvento;
    inf.tpEvento = pdv::dfe::teCancelamento;
    inf.chNFe = "35261211222333000181650010000000011123456781";
    EXPECT_NE(erro().find("Não existe NFe com a chave [35261211222333000181650010000000011123456781] carregada"),
              std::string::npos);
    // The status is still zero after three refusals, so no answer was ever read into the service
    // object.
    EXPECT_EQ(kit.WebServices().EnvEvento().cStat, 0);
}
