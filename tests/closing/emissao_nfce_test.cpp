// The NFC-e of a sale against the loopback tax-authority stand-in: built
// from the fiscal record, authorised (nfeProc valid against the schema, its
// signature accepted by xmlsec1, fiscal stock moved), rejected ('D' with the
// reason) and, with the authority gone, finished in offline contingency
// (emission type 9 in the key, record left in 'O').
#include "closing/uEmissaoNFCe.h"
#include "core/Udados.h"
#include "nfe_componente/KitNFe.h"
#include "nfe_componente/KitNFeNotasFiscais.h"
#include "nfe_componente/KitNFeWebServices.h"
#include "platform/db/Query.h"
#include "platform/ui/ModalTesting.h"
#include "support/SefazStandIn.NFCe.h"
#include "support/SefazStandIn.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <QRegularExpression>
#include <vector>

using namespace pdv::closing;
using namespace pdv::dfe;
using pdv::test::SefazStandIn;

namespace {

// Bound as a reference, which does not read the string during static initialisation; it is first
// used inside a test body, when all globals are constructed.
const std::string& kSchemas = pdv::test::kSchemasNFe;

class EmissaoNFCeTest : public pdv::test::DadosFixture {
protected:
    // Certificates are made once for the whole suite and kept in a static member, so the tests
    // share them and must not alter them. The CNPJ passed here has the same digits as the EMPRESA
    // row inserted by SetUp.
    static void SetUpTestSuite()
    {
        certs = pdv::test::GerarCertificados(std::string(PDV_TEST_BINARY_DIR) + "/certs-emissao", "11222333000181");
    }
    void SetUp() override
    {
        // The base fixture has to run first, because the lines below already use its dados and db.
        DadosFixture::SetUp();
        // Must equal the NOME of the VENDAS_TERMINAIS row inserted below. That row sets series 1
        // and first number 1, which is why a test can expect the first document to be number 1.
        dados->nometerminal = "CX01";
        db.execute("insert into EMPRESA (CODIGO, RAZAO, FANTASIA, CNPJ, IE, ENDERECO, NUMERO, BAIRRO, CIDADE, UF, CEP, "
                   "FONE, ID_UF, ID_CIDADE, CRT, EXIBE_ESTOQUE_FISCAL, INFORMAR_GTIN) values (1, 'LOJA TESTE LTDA', "
                   "'LOJA TESTE', '11.222.333/0001-81', '111.222.330.446', 'RUA A', '10', 'CENTRO', 'SAO PAULO', "
                   "'SP', '01001-000', '(11) 3333-4444', 35, 3550308, 1, 'S', 'S')");
        db.execute("insert into VENDAS_PARAMETROS (EMPRESA, AMBIENTE, TIPO_APLICATIVO, CLIENTE_PADRAO) "
                   "values (1, 0, 'N', 1)");
        db.execute("insert into PESSOA (CODIGO, RAZAO) values (1, 'CONSUMIDOR')");
        db.execute("insert into VENDAS_TERMINAIS (NOME, EMPRESA, SERIE, NUMERACAO_INICIAL) values ('CX01', 1, '1', '1')");
        db.execute("insert into IBPT (CODIGO, NACIONALFEDERAL, IMPORTADOSFEDERAL, ESTADUAL, MUNICIPAL) "
                   "values ('19059090', '4.20', '6.10', '18.00', '0.00')");
        // Both stock columns start at 10 and venda() sells one unit, so an authorised sale must
        // leave QTD_FISCAL at 9 and an unauthorised one must leave it at 10.
        db.execute("insert into PRODUTO (CODIGO, DESCRICAO, CODBARRA, UNIDADE, NCM, CFOP, CSTICMS, CSOSN, CSTS, "
                   "ALIQ_ICM, ALIQ_PIS, ALIQ_COF, QTD_FISCAL, QTD_ATUAL) values (10, 'PAO DE FORMA', '7891000315507', "
                   "'UN', '19059090', '5102', '000', '102', '49', 0, 0, 0, 10, 10)");
        db.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO) values (1, 'DINHEIRO', 'D')");

        sefaz = std::make_unique<SefazStandIn>(certs);
        pasta = pdv::test::PastaDoTeste("emissao-");
        pdv::test::ConfigurarNFCe(nfe, certs, pdv::test::EscreverServicosNFCe(*sefaz, pasta), pasta);
        pdv::test::ResponderEmOperacao(*sefaz);
    }

    // Writes a finished sale of one unit at 8.50, paid with 10.00 in cash and 1.50 change. Child
    // rows take codigo * 10 as their key, so sale 9 uses 90 and leaves 91 free for a test that
    // adds a second item.
    void venda(int codigo)
    {
        db.execute("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, ID_CLIENTE, SUBTOTAL, DESCONTO, ACRESCIMO, TOTAL, "
                   "DINHEIRO, TROCO, SITUACAO) values (:c, 1, 1, 8.50, 0, 0, 8.50, 10.00, 1.50, 'F')",
                   {{"c", codigo}});
        db.execute("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM, VDESCONTO, "
                   "ACRESCIMO, TOTAL) values (:k, :c, 1, 10, 1, 8.50, 8.50, 0, 0, 8.50)",
                   {{"k", codigo * 10}, {"c", codigo}});
        db.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR) values (:k, :c, 1, 10.00)",
                   {{"k", codigo * 10}, {"c", codigo}});
    }
    // Reads one column of the fiscal record of sale v. The column name becomes part of the SQL
    // text, since an identifier cannot be a bound parameter, so pass only literal column names;
    // the sale number is bound.
    QVariant mestre(int v, const char* col)
    {
        return db.scalar(QString("select %1 from NFCE_MASTER where FK_VENDA = :v").arg(col), {{"v", v}});
    }

    static pdv::test::CertificadosTeste certs;
    // Held by pointer so that a test can reset it to take the authority away. After that it is
    // null, and nothing rebuilds it before the next SetUp, so any later use in the same test needs
    // a check.
    std::unique_ptr<SefazStandIn> sefaz;
    TKitNFe nfe;
    std::string pasta;
};
pdv::test::CertificadosTeste EmissaoNFCeTest::certs;

}  // namespace

TEST_F(EmissaoNFCeTest, AutorizadaGravaNfeProcEMoveEstoqueFiscal)
{
    // The answer is built from the body of the request, so its protocol refers to the very
    // document just sent.
    sefaz->Responder("/autorizacao", [](const pdv::test::PedidoRecebido& p) {
        return SefazStandIn::Envelope("NFeAutorizacao4", SefazStandIn::RetEnviNFeSincrono(p.corpo));
    });
    venda(1);
    const RetornoNFCe r = EmiteNFCe(*dados, nfe, 1);
    EXPECT_EQ(r.resultado, ResultadoNFCe::Autorizada) << r.motivo.toStdString();
    EXPECT_EQ(mestre(1, "SITUACAO").toString(), "T");
    EXPECT_EQ(mestre(1, "PROTOCOLO").toString(), "135250000000001");
    const QString chave = mestre(1, "CHAVE").toString();
    ASSERT_EQ(chave.size(), 44);
    // The access key starts with state (2 digits), year and month (4), CNPJ (14), model (2),
    // series (3) and number (9). Those are 34 digits, so index 34 holds the emission type. The
    // size is asserted first because mid() past the end would merely return an empty string.
    EXPECT_EQ(chave.mid(34, 1), "1");  // tpEmis normal
    const std::string proc = mestre(1, "XML").toString().toStdString();
    ASSERT_NE(proc.find("<nfeProc"), std::string::npos);
    EXPECT_NE(proc.find("<cEAN>7891000315507</cEAN>"), std::string::npos);
    // The payment carries the amount handed over, not the sale total: 10.00 paid less 8.50 sold
    // gives the 1.50 expected in vTroco.
    EXPECT_NE(proc.find("<tPag>01</tPag><vPag>10.00</vPag>"), std::string::npos);
    EXPECT_NE(proc.find("<vTroco>1.50</vTroco>"), std::string::npos);
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the two external programs read it.
    std::ofstream(pasta + "/proc.xml") << proc;
    const std::string xsd = "xmllint --noout --schema " + kSchemas + "/procNFe_v4.00.xsd " + pasta + "/proc.xml >/dev/null 2>&1";
    EXPECT_EQ(std::system(xsd.c_str()), 0);
    // The signature refers to infNFe through its Id attribute. Without a DTD xmlsec1 does not know
    // that this attribute is an identifier, so it has to be told, or the reference would not
    // resolve.
    const std::string cmd = "xmlsec1 --verify --trusted-pem " + certs.caPem +
                            " --id-attr:Id http://www.portalfiscal.inf.br/nfe:infNFe " + pasta + "/proc.xml >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(pdv::db::toCurrency(db.scalar("select QTD_FISCAL from PRODUTO where CODIGO = 10"), 3), pdv::Currency(9));

    // A second issue of the same sale rebuilds but sends nothing.
    sefaz->LimparPedidos();
    EXPECT_EQ(EmiteNFCe(*dados, nfe, 1).resultado, ResultadoNFCe::JaEmitida);
    for (const auto& p : sefaz->Pedidos()) EXPECT_EQ(p.caminho.find("autorizacao"), std::string::npos);
}

// What a crash must find once the document has left: by the time the
// authority holds the request, another terminal already sees the record
// committed with its number, its items, the key and the signed document sent
// (so it can be queried, sent again or put in contingency); the fiscal stock
// moves only with the answer.
TEST_F(EmissaoNFCeTest, RegistroEDocumentoAssinadoGravadosAntesDoEnvio)
{
    // What the second connection saw while the request was being held. The handler fills it on the
    // server's thread and the test checks it only after EmiteNFCe has returned. The defaults
    // (number 0, no items, empty texts) make the checks fail if no record was found.
    struct Visto {
        int numero = 0, itens = 0;
        QString situacao, chave, xml;
        pdv::Currency fiscal;
        QString erro;
    };
    Visto visto;
    std::string corpo;
    // Copied before the handler is installed, so the handler can open its own connection without
    // touching the test's db from another thread. A separate connection is essential: the test's
    // own one could also see rows not yet committed.
    const pdv::db::ConnectionParams params = db.params();
    sefaz->Responder("/autorizacao", [&](const pdv::test::PedidoRecebido& p) {
        corpo = p.corpo;
        try {
            pdv::db::Connection outra;  // another terminal, on the server's thread
            outra.setParams(params);
            outra.open();
            pdv::db::Query q(outra, "select NUMERO, SITUACAO, CHAVE, XML, CODIGO from NFCE_MASTER where FK_VENDA = 1");
            q.open();
            if (!q.eof()) {
                visto.numero = q.asInt("NUMERO");
                visto.situacao = q.text("SITUACAO");
                visto.chave = q.text("CHAVE");
                visto.xml = q.text("XML");
                // FKVENDA in NFCE_DETALHE holds the CODIGO of the fiscal record, not the number of
                // the sale, so the count is keyed by the row just read.
                visto.itens = outra.scalar("select count(*) from NFCE_DETALHE where FKVENDA = :m", {{"m", q.asInt("CODIGO")}})
                                  .toInt();
            }
            q.close();
            visto.fiscal = pdv::db::toCurrency(outra.scalar("select QTD_FISCAL from PRODUTO where CODIGO = 10"), 3);
        } catch (const std::exception& e) {
            // The error is kept as text and asserted later on the test's thread, so a database
            // failure here shows up as itself and not as a puzzling lack of an answer.
            visto.erro = QString::fromUtf8(e.what());
        }
        return SefazStandIn::Envelope("NFeAutorizacao4", SefazStandIn::RetEnviNFeSincrono(p.corpo));
    });
    venda(1);
    const RetornoNFCe r = EmiteNFCe(*dados, nfe, 1);
    ASSERT_EQ(r.resultado, ResultadoNFCe::Autorizada) << r.motivo.toStdString();
    ASSERT_TRUE(visto.erro.isEmpty()) << visto.erro.toStdString();
    EXPECT_EQ(visto.numero, 1);
    // 'O' is the state both before the answer and in contingency. A record left this way by a
    // crash therefore still counts as open; only the answer turns it into 'T', as the last check
    // of this test shows.
    EXPECT_EQ(visto.situacao, "O");
    EXPECT_EQ(visto.itens, 1);
    EXPECT_EQ(visto.chave, r.chave);
    ASSERT_EQ(visto.chave.size(), 44);
    // The stored text is the signed document the request carries.
    const QRegularExpressionMatch assinatura =
        QRegularExpression("<SignatureValue>([^<]+)</SignatureValue>").match(visto.xml);
    ASSERT_TRUE(assinatura.hasMatch());
    EXPECT_NE(corpo.find(assinatura.captured(1).toStdString()), std::string::npos);
    // The stock is still 10 while the authority holds the request and becomes 9 once the answer is
    // processed.
    EXPECT_EQ(visto.fiscal, pdv::Currency(10));
    EXPECT_EQ(pdv::db::toCurrency(db.scalar("select QTD_FISCAL from PRODUTO where CODIGO = 10"), 3), pdv::Currency(9));
    EXPECT_EQ(mestre(1, "SITUACAO").toString(), "T");
}

TEST_F(EmissaoNFCeTest, RejeitadaGravaDComOMotivo)
{
    sefaz->Responder("/autorizacao", [](const pdv::test::PedidoRecebido& p) {
        return SefazStandIn::Envelope("NFeAutorizacao4",
                                      SefazStandIn::RetEnviNFeSincrono(p.corpo, 225, "Rejeicao: Falha no Schema XML"));
    });
    venda(2);
    const RetornoNFCe r = EmiteNFCe(*dados, nfe, 2);
    EXPECT_EQ(r.resultado, ResultadoNFCe::Rejeitada);
    EXPECT_EQ(mestre(2, "SITUACAO").toString(), "D");
    // The reason stored must include the authority's code, 225, and not just its text.
    EXPECT_NE(mestre(2, "MOTIVO").toString().indexOf("225"), -1) << mestre(2, "MOTIVO").toString().toStdString();
    // A rejection is an answer about this document, so the key keeps emission type 1: the sale is
    // not rebuilt offline, and the stock stays at 10.
    EXPECT_EQ(mestre(2, "CHAVE").toString().mid(34, 1), "1");
    EXPECT_EQ(pdv::db::toCurrency(db.scalar("select QTD_FISCAL from PRODUTO where CODIGO = 10"), 3), pdv::Currency(10));
}

TEST_F(EmissaoNFCeTest, SemAutoridadeVaiParaContingenciaOffline)
{
    sefaz.reset();  // the authority is gone
    venda(3);
    // Only EmiteNFCe is timed, with a clock that is immune to changes of the system time. The
    // limit checked at the end is 2500 ms, so a lost authority must not hold up the checkout for
    // longer than that.
    const auto t0 = std::chrono::steady_clock::now();
    const RetornoNFCe r = EmiteNFCe(*dados, nfe, 3);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(r.resultado, ResultadoNFCe::Contingencia);
    EXPECT_NE(r.motivo.indexOf("contingência"), -1);
    EXPECT_EQ(mestre(3, "SITUACAO").toString(), "O");
    const QString chave = mestre(3, "CHAVE").toString();
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(chave.mid(34, 1), "9");
    const std::string xml = mestre(3, "XML").toString().toStdString();
    EXPECT_NE(xml.find("<tpEmis>9</tpEmis>"), std::string::npos);
    // The text searched for stops just before the accented letter, which keeps the comparison
    // within ASCII.
    EXPECT_NE(xml.find("<xJust>Problema com conex"), std::string::npos);
    EXPECT_NE(xml.find("<Signature"), std::string::npos);
    // The stored text is the whole document as the writer writes it from the
    // signed model (QR Code with the digest, supplement and signature).
    EXPECT_NE(xml.find("</infNFe><infNFeSupl><qrCode>"), std::string::npos);
    EXPECT_EQ(xml, nfe.NotasFiscais()[0].GerarXML());
    // It passes the schema; a wrong tag in infNFe, a wrong value in the
    // supplement or a broken Signature does not.
    auto& nota = nfe.NotasFiscais()[0];
    EXPECT_NO_THROW(nota.Validar());
    // Returns a copy of the stored document with the first occurrence of de replaced. A text that
    // is not found is reported as a failure, since otherwise an unchanged document would be taken
    // for a damaged one. Each call starts again from xml, so each variant has a single defect.
    const auto troca = [&](const std::string& de, const std::string& para) {
        std::string t = xml;
        const auto p = t.find(de);
        EXPECT_NE(p, std::string::npos) << de;
        return p == std::string::npos ? t : t.replace(p, de.size(), para);
    };
    // Runs from the opening tag up to, but not including, the closing one. Replacing it with
    // "<urlChave>curta" therefore keeps the closing tag in place and changes the value alone.
    const std::string urlChave = xml.substr(xml.find("<urlChave>"), xml.find("</urlChave>") - xml.find("<urlChave>"));
    // All three variants remain well-formed XML: the renamed tag is changed at both ends, the
    // short value keeps its tags and the extra element is closed. What must refuse them is the
    // check against the schema, not the parser.
    for (const std::string& ruim : {troca("<mod>65</mod>", "<modX>65</modX>"), troca(urlChave, "<urlChave>curta"),
                                    troca("</DigestValue>", "</DigestValue><Extra></Extra>")}) {
        nota.SetXMLOriginal(ruim);
        EXPECT_THROW(nota.Validar(), EKitNFeException) << ruim.substr(0, 200);
    }
    EXPECT_LT(ms, 1500 + 1000);
    EXPECT_EQ(pdv::db::toCurrency(db.scalar("select QTD_FISCAL from PRODUTO where CODIGO = 10"), 3), pdv::Currency(10));
}

TEST_F(EmissaoNFCeTest, EnvioSemRespostaReconstroiParaEmissaoOffline)
{
    // The request is received, but the reply comes after 2.5 seconds and has no content. Whether
    // the caller gives up first or reads the empty reply, it has no outcome and must rebuild the
    // document offline, with type 9 in the key and the contingency time in dhCont.
    sefaz->Responder("/autorizacao", [](const pdv::test::PedidoRecebido&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        return std::string();
    });
    venda(4);
    const RetornoNFCe r = EmiteNFCe(*dados, nfe, 4);
    EXPECT_EQ(r.resultado, ResultadoNFCe::Contingencia) << r.motivo.toStdString();
    EXPECT_EQ(mestre(4, "SITUACAO").toString(), "O");
    EXPECT_EQ(mestre(4, "CHAVE").toString().mid(34, 1), "9");
    EXPECT_NE(mestre(4, "XML").toString().indexOf("<dhCont>"), -1);
}

namespace {

// Simulates the checkout being killed: nothing after it runs, nothing
// catches it on the way out.
struct CaixaDesligado {};

// The exchanges the component made, by path, in order.
std::vector<std::string> Caminhos(const SefazStandIn& s)
{
    std::vector<std::string> r;
    for (const auto& p : s.Pedidos()) r.push_back(p.caminho);
    return r;
}

// Takes the key and digest of the first document an authorisation request
// carries (a request without one leaves them as they were).
void GuardaDocumento(const pdv::test::PedidoRecebido& p, std::string& chave, std::string& digest)
{
    const auto docs = SefazStandIn::DocumentosDoPedido(p.corpo);
    if (!docs.empty()) std::tie(chave, digest) = docs.front();
}

}  // namespace

// Crosses three ways of losing the answer with whether the authority kept the document. Without a
// readable answer the outcome is unknown, so the protocol query decides: a document found there
// ends as 'T' with its protocol, an unknown one ends in contingency. A rejection would be wrong in
// all six rows.
TEST_F(EmissaoNFCeTest, RespostaPerdidaOuIlegivelEConsultadaNuncaRejeitada)
{
    using F = SefazStandIn::Falha;
    struct Caso {
        const char* nome;
        F falha;
        bool autoridadeGuardou;  // the authority authorised before the answer was lost
        ResultadoNFCe esperado;
        const char* mensagem;  // part of the operator's text (contingency only)
    };
    // The operator's message follows the kind of loss: a dropped connection is reported as a
    // connection failure, while garbage and a truncated envelope are reported as an answer that
    // could not be read.
    const Caso casos[] = {
        {"derrubada, autorizada", F::ProcessarEDerrubar, true, ResultadoNFCe::Autorizada, ""},
        {"lixo, autorizada", F::CorpoInvalido, true, ResultadoNFCe::Autorizada, ""},
        {"truncada, autorizada", F::EnvelopeTruncado, true, ResultadoNFCe::Autorizada, ""},
        {"derrubada, desconhecida", F::ProcessarEDerrubar, false, ResultadoNFCe::Contingencia, "Falha na conexão"},
        {"lixo, desconhecida", F::CorpoInvalido, false, ResultadoNFCe::Contingencia, "não pôde ser lida"},
        {"truncada, desconhecida", F::EnvelopeTruncado, false, ResultadoNFCe::Contingencia, "não pôde ser lida"},
    };
    int codigo = 20;
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        // The order counts: the answers with memory are installed first, and rows where the
        // authority must not know the document then replace them.
        auto guardadas = pdv::test::ResponderComMemoria(*sefaz);
        if (!k.autoridadeGuardou) pdv::test::ResponderAutorizando(*sefaz);  // keeps nothing: the query says 217
        sefaz->FalharEm("/autorizacao", k.falha);
        sefaz->LimparPedidos();
        // A new sale for each row (21 to 26), so no row starts from the fiscal record left by the
        // one before.
        venda(++codigo);
        std::vector<ResultadoNFCe> impressos;
        OpcoesNFCe op;
        // Collects the result passed at each printing. Comparing the list with a single element
        // checks two things at once: exactly one receipt came out, and it came out with the final
        // result rather than an earlier one.
        op.imprimir = [&](TKitNFe&, ResultadoNFCe r) { impressos.push_back(r); };
        const RetornoNFCe r = EmiteNFCe(*dados, nfe, codigo, op);
        EXPECT_EQ(r.resultado, k.esperado) << r.motivo.toStdString();
        EXPECT_EQ(impressos, std::vector<ResultadoNFCe>{k.esperado});
        // The exact sequence matters: one send followed by one query. A second "/autorizacao" here
        // would mean the document was sent again while its fate was unknown.
        EXPECT_EQ(Caminhos(*sefaz), (std::vector<std::string>{"/status", "/autorizacao", "/consulta"}));
        const QString chave = mestre(codigo, "CHAVE").toString();
        if (k.esperado == ResultadoNFCe::Autorizada) {
            EXPECT_EQ(mestre(codigo, "SITUACAO").toString(), "T");
            EXPECT_EQ(mestre(codigo, "PROTOCOLO").toString(), "135250000000001");
            EXPECT_NE(mestre(codigo, "XML").toString().indexOf("<nfeProc"), -1);
            EXPECT_EQ(chave.mid(34, 1), "1");
        } else {
            EXPECT_EQ(mestre(codigo, "SITUACAO").toString(), "O");
            EXPECT_EQ(chave.mid(34, 1), "9");  // rebuilt offline with a key of its own
            EXPECT_NE(r.motivo.indexOf(QString::fromUtf8(k.mensagem)), -1) << r.motivo.toStdString();
        }
        sefaz->FalharEm("/autorizacao", F::Nenhuma);
    }
}

// The answer lost, the query says "authorised" but not of this document
// (another key's protocol with this document's digest), or with no
// protocol at all: no answer on it, so the sale goes on in contingency and
// is never recorded authorised without its protocol.
TEST_F(EmissaoNFCeTest, ConsultaAutorizadaDeOutraChaveOuSemProtocoloNaoVale)
{
    struct Caso {
        const char* nome;
        std::function<std::string(const std::string& chave, const std::string& digest)> protNFe;
    };
    const Caso casos[] = {
        {"protocolo de outra chave",
         [](const std::string& chave, const std::string& digest) {
             std::string outra = chave;
             // Index 40 falls within the numeric code that follows the emission type, so the
             // result is a key of the same length, issuer and number that still differs. A '3'
             // becomes '9' and a '9' becomes '8', so the digit changes whatever it was.
             outra[40] = outra[40] == '9' ? '8' : '9';
             return SefazStandIn::ProtNFe(outra, digest);
         }},
        {"sem protNFe", [](const std::string&, const std::string&) { return std::string(); }},
        {"protNFe sem número de protocolo",
         [](const std::string& chave, const std::string& digest) {
             return SefazStandIn::ProtNFe(chave, digest, 100, "Autorizado o uso da NF-e", "");
         }},
    };
    int codigo = 40;
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        // Shared by the two handlers: the authorisation stores the key and digest here and the
        // query builds its answer from them. This works because the query comes after the send.
        // The handlers capture this pass's variables by reference, which is why both are installed
        // again for each row.
        std::string chave, digest;
        sefaz->Responder("/autorizacao", [&](const pdv::test::PedidoRecebido& p) {
            GuardaDocumento(p, chave, digest);
            return SefazStandIn::Envelope("NFeAutorizacao4", SefazStandIn::RetEnviNFeSincrono(p.corpo));
        });
        sefaz->Responder("/consulta", [&](const pdv::test::PedidoRecebido&) {
            // The outer answer is the same in each row, status 100 for the key that was asked
            // about. Only the protocol inside varies, so a caller that trusted the status alone
            // would wrongly record an authorisation.
            return SefazStandIn::Envelope("NFeConsultaProtocolo4",
                                          SefazStandIn::RetConsSitNFe(chave, 100, "Autorizado o uso da NF-e",
                                                                      k.protNFe(chave, digest)));
        });
        sefaz->FalharEm("/autorizacao", SefazStandIn::Falha::ProcessarEDerrubar);
        sefaz->LimparPedidos();
        venda(++codigo);
        std::vector<ResultadoNFCe> impressos;
        OpcoesNFCe op;
        op.imprimir = [&](TKitNFe&, ResultadoNFCe r) { impressos.push_back(r); };
        const RetornoNFCe r = EmiteNFCe(*dados, nfe, codigo, op);
        EXPECT_EQ(r.resultado, ResultadoNFCe::Contingencia) << r.motivo.toStdString();
        EXPECT_EQ(impressos, std::vector<ResultadoNFCe>{ResultadoNFCe::Contingencia});
        EXPECT_EQ(Caminhos(*sefaz), (std::vector<std::string>{"/status", "/autorizacao", "/consulta"}));
        // Shows that the authorisation handler did run before the connection was dropped. With an
        // empty key the comparison below, that the offline key differs from the one sent, would
        // pass without proving anything.
        ASSERT_EQ(chave.size(), 44u);
        EXPECT_EQ(mestre(codigo, "SITUACAO").toString(), "O");
        EXPECT_TRUE(mestre(codigo, "PROTOCOLO").toString().isEmpty());
        EXPECT_EQ(mestre(codigo, "CHAVE").toString().mid(34, 1), "9");  // a key of its own, offline
        EXPECT_NE(mestre(codigo, "CHAVE").toString().toStdString(), chave);
        sefaz->FalharEm("/autorizacao", SefazStandIn::Falha::Nenhuma);
    }
}

// The authorisation answers "authorised" with a protocol that is not this
// document's (another digest, another key) or without its number: never
// recorded as a rejection nor as authorised without a protocol;
// the protocol query decides, as after an answer that could not be read.
TEST_F(EmissaoNFCeTest, AutorizacaoDeOutroDocumentoEConsultadaNuncaRejeitada)
{
    enum class Resposta { OutroDigest, OutraChave, SemProtocolo };
    struct Caso {
        const char* nome;
        Resposta resposta;
        bool autoridadeGuardou;  // the query finds this document authorised
        ResultadoNFCe esperado;
    };
    // The first three rows spoil the answer in different ways but let the query find the document,
    // so each must end authorised. The last repeats the first kind with a query that answers 217,
    // which leads to contingency.
    const Caso casos[] = {
        {"outro digest, autorizada", Resposta::OutroDigest, true, ResultadoNFCe::Autorizada},
        {"outra chave, autorizada", Resposta::OutraChave, true, ResultadoNFCe::Autorizada},
        {"sem número de protocolo, autorizada", Resposta::SemProtocolo, true, ResultadoNFCe::Autorizada},
        {"outro digest, desconhecida", Resposta::OutroDigest, false, ResultadoNFCe::Contingencia},
    };
    int codigo = 60;
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        std::string chave, digest;
        sefaz->Responder("/autorizacao", [&](const pdv::test::PedidoRecebido& p) {
            // Has to come first: the replacement of the key further down works on the value
            // captured here.
            GuardaDocumento(p, chave, digest);
            std::string r = SefazStandIn::RetEnviNFeSincrono(
                p.corpo, 100, "Autorizado o uso da NF-e", k.resposta == Resposta::OutroDigest ? "b3V0cm8gZGlnZXN0ZQ==" : "");
            if (k.resposta == Resposta::SemProtocolo) {
                const auto i = r.find("<nProt>"), f = r.find("</nProt>");
                // "<nProt>" has 7 characters, so the content starts at i + 7 and is f - i - 7
                // long. For the 15-digit number used here f is i + 22 and 15 characters are
                // removed, leaving the element present but empty.
                if (i != std::string::npos && f != std::string::npos) r.erase(i + 7, f - i - 7);
            }
            if (k.resposta == Resposta::OutraChave) {
                std::string outra = chave;
                outra[40] = outra[40] == '9' ? '8' : '9';
                // Replaces each occurrence, so the answer is consistent about the wrong key. Both
                // keys have the same length, so positions do not shift and the search can resume
                // at i + 1.
                for (std::size_t i = r.find(chave); i != std::string::npos; i = r.find(chave, i + 1))
                    r.replace(i, chave.size(), outra);
            }
            return SefazStandIn::Envelope("NFeAutorizacao4", r);
        });
        sefaz->Responder("/consulta", [&](const pdv::test::PedidoRecebido&) {
            return SefazStandIn::Envelope(
                "NFeConsultaProtocolo4",
                k.autoridadeGuardou
                    ? SefazStandIn::RetConsSitNFe(chave, 100, "Autorizado o uso da NF-e", SefazStandIn::ProtNFe(chave, digest))
                    : SefazStandIn::RetConsSitNFe(chave, 217, "Rejeicao: NF-e nao consta na base de dados da SEFAZ"));
        });
        sefaz->LimparPedidos();
        venda(++codigo);
        const RetornoNFCe r = EmiteNFCe(*dados, nfe, codigo);
        EXPECT_EQ(r.resultado, k.esperado) << r.motivo.toStdString();
        EXPECT_EQ(Caminhos(*sefaz), (std::vector<std::string>{"/status", "/autorizacao", "/consulta"}));
        if (k.esperado == ResultadoNFCe::Autorizada) {
            EXPECT_EQ(mestre(codigo, "SITUACAO").toString(), "T");
            // The key recorded is the one that was sent, not the altered one from the
            // authorisation answer.
            EXPECT_EQ(mestre(codigo, "CHAVE").toString().toStdString(), chave);
            EXPECT_EQ(mestre(codigo, "PROTOCOLO").toString(), "135250000000001");
            EXPECT_NE(mestre(codigo, "XML").toString().indexOf("<nfeProc"), -1);
        } else {
            EXPECT_EQ(mestre(codigo, "SITUACAO").toString(), "O");
            EXPECT_EQ(mestre(codigo, "CHAVE").toString().mid(34, 1), "9");
        }
    }
}

// Kills the checkout after the key was stored and before an outcome was recorded, then issues the
// same sale again with a new component. The stored key must be queried before anything else is
// sent, since the document may already be authorised; sending it blindly could issue the sale
// twice.
TEST_F(EmissaoNFCeTest, ChaveSemDesfechoEConsultadaAntesDeTudoAoReiniciar)
{
    struct Caso {
        const char* nome;
        bool pedidoSaiu;  // killed after the request left (else just before)
        bool online;      // the authority answers at the restart
        ResultadoNFCe esperado;
        std::vector<std::string> caminhos;  // exchanges at the restart
        const char* tpEmis;
    };
    // The authority goes away in the last row.
    const Caso casos[] = {
        {"autorizada e perdida", true, true, ResultadoNFCe::Autorizada, {"/consulta"}, "1"},
        {"nunca recebida", false, true, ResultadoNFCe::Autorizada, {"/consulta", "/status", "/autorizacao"}, "1"},
        {"sem autoridade", true, false, ResultadoNFCe::Contingencia, {}, "9"},
    };
    int codigo = 40;
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        auto guardadas = pdv::test::ResponderComMemoria(*sefaz);
        // The authority authorises, then the connection drops before its
        // answer is read, and the checkout is killed right there.
        sefaz->FalharEm("/autorizacao", SefazStandIn::Falha::ProcessarEDerrubar);
        venda(++codigo);
        int trocas = 0;
        OpcoesNFCe antes;
        // Wraps each exchange with the authority. The first, the status query, goes through; the
        // second is the send. There the request either goes out with its connection error
        // swallowed, or is not made at all, and in both cases CaixaDesligado is what leaves the
        // call.
        antes.executarEnvio = [&](const std::function<void()>& f) {
            if (++trocas < 2) return f();
            if (k.pedidoSaiu) {
                try {
                    f();
                } catch (...) {
                }
            }
            throw CaixaDesligado{};
        };
        EXPECT_THROW(EmiteNFCe(*dados, nfe, codigo, antes), CaixaDesligado);
        // This is all the restart has to work with: an open record with a full key and no
        // protocol.
        EXPECT_EQ(mestre(codigo, "SITUACAO").toString(), "O");
        EXPECT_EQ(mestre(codigo, "CHAVE").toString().size(), 44);
        EXPECT_TRUE(mestre(codigo, "PROTOCOLO").toString().isEmpty());
        EXPECT_EQ(guardadas->Quantas(), k.pedidoSaiu ? 1u : 0u);

        // Restart: a new component, the authority behaving (or gone).
        sefaz->FalharEm("/autorizacao", SefazStandIn::Falha::Nenhuma);
        sefaz->LimparPedidos();
        // A new component holds nothing from the previous run, so whatever the restart knows about
        // the document must come from the database.
        TKitNFe reiniciado;
        pdv::test::ConfigurarNFCe(reiniciado, certs, pdv::test::EscreverServicosNFCe(*sefaz, pasta), pasta);
        if (!k.online) sefaz.reset();
        std::vector<ResultadoNFCe> impressos;
        OpcoesNFCe op;
        op.imprimir = [&](TKitNFe&, ResultadoNFCe r) { impressos.push_back(r); };
        const RetornoNFCe r = EmiteNFCe(*dados, reiniciado, codigo, op);
        EXPECT_EQ(r.resultado, k.esperado) << r.motivo.toStdString();
        EXPECT_EQ(impressos, std::vector<ResultadoNFCe>{k.esperado});
        if (sefaz) { EXPECT_EQ(Caminhos(*sefaz), k.caminhos); }
        EXPECT_EQ(mestre(codigo, "SITUACAO").toString(), k.esperado == ResultadoNFCe::Autorizada ? "T" : "O");
        EXPECT_EQ(mestre(codigo, "CHAVE").toString().mid(34, 1), k.tpEmis);
        if (k.esperado == ResultadoNFCe::Autorizada) {
            EXPECT_EQ(mestre(codigo, "PROTOCOLO").toString(), "135250000000001");
            EXPECT_NE(mestre(codigo, "XML").toString().indexOf("<nfeProc"), -1);
            // Each row starts with an empty memory, so 1 means that a single document was
            // authorised for the sale, counting both the killed run and the restart.
            EXPECT_EQ(guardadas->Quantas(), 1u);
        }
    }
    // Fiscal stock moved once per authorised document.
    EXPECT_EQ(pdv::db::toCurrency(db.scalar("select QTD_FISCAL from PRODUTO where CODIGO = 10"), 3), pdv::Currency(8));
}

TEST_F(EmissaoNFCeTest, ContingenciaQueQuebraRegraNaoImprimeNemFinaliza)
{
    // 209: the issuer's state registration fails its check digit.
    db.execute("update EMPRESA set IE = '111222333445'");
    struct Caso {
        const char* nome;
        bool semAutoridade;  // offline already at the status query, else the send's answer is unreadable
    };
    int codigo = 60;
    // The authority goes away in the last row.
    for (const Caso& k : {Caso{"resposta ilegível", false}, Caso{"offline desde o status", true}}) {
        SCOPED_TRACE(k.nome);
        if (k.semAutoridade) {
            sefaz.reset();
        } else {
            pdv::test::ResponderComMemoria(*sefaz);
            pdv::test::ResponderAutorizando(*sefaz);  // keeps nothing: the query says 217
            sefaz->FalharEm("/autorizacao", SefazStandIn::Falha::CorpoInvalido);
        }
        venda(++codigo);
        int impressos = 0;
        OpcoesNFCe op;
        op.imprimir = [&](TKitNFe&, ResultadoNFCe) { ++impressos; };
        // The second pass starts from the open record that the first one left, and must stop at
        // the same rule with the same message.
        for (int vez = 0; vez < 2; ++vez) {  // a second F10 concludes nothing either
            const RetornoNFCe r = EmiteNFCe(*dados, nfe, codigo, op);
            EXPECT_EQ(r.resultado, ResultadoNFCe::RegrasNaoAtendidas) << r.motivo.toStdString();
            EXPECT_TRUE(r.motivo.startsWith("Erros encontrados\r")) << r.motivo.toStdString();
            EXPECT_NE(r.motivo.indexOf("209-Rejeição: IE do emitente inválida"), -1) << r.motivo.toStdString();
            // The message must end with the elapsed time. Its value varies from run to run, so
            // only its shape is checked: three groups of two digits and one of three.
            EXPECT_NE(r.motivo.indexOf(QRegularExpression("\r\r\n\rTempo: \\d\\d:\\d\\d:\\d\\d:\\d\\d\\d$")), -1)
                << r.motivo.toStdString();
        }
        EXPECT_EQ(impressos, 0);
        // The offline document stays recorded with its type 9 key even though the sale is not
        // concluded and no receipt is printed.
        EXPECT_EQ(mestre(codigo, "SITUACAO").toString(), "O");
        EXPECT_EQ(mestre(codigo, "CHAVE").toString().mid(34, 1), "9");
    }
}

TEST_F(EmissaoNFCeTest, CertificadoDoServidorNaoConfiavelEDito)
{
    // A second authority with the same CNPJ, so only the issuer of the certificates differs. It is
    // written to a directory of its own, because the suite's shared certificates must stay as they
    // are for the other tests.
    const auto outra = pdv::test::GerarCertificados(std::string(PDV_TEST_BINARY_DIR) + "/certs-outra-ac", "11222333000181");
    nfe.Configuracoes().WebServices().SetArquivoCA(outra.caPem);
    venda(70);
    const RetornoNFCe r = EmiteNFCe(*dados, nfe, 70);
    EXPECT_EQ(r.resultado, ResultadoNFCe::Contingencia);
    EXPECT_NE(r.motivo.indexOf("certificado do servidor não é confiável"), -1) << r.motivo.toStdString();
    EXPECT_TRUE(sefaz->Pedidos().empty());
}

// The document is built from the items as the record writes them: its det
// groups are those built from the stored rows, in the normal regime with a
// reduced base, a fraction of a unit, discount and surcharge, a benefit code
// and the reform's groups.
TEST_F(EmissaoNFCeTest, ItensComoGravadosDaoODocumentoDasLinhasGravadas)
{
    db.execute("update EMPRESA set CRT = 3, ATIVAR_REFORMA = 'S' where CODIGO = 1");
    db.execute("update VENDAS_PARAMETROS set AMBIENTE = 1 where EMPRESA = 1");
    db.execute("insert into PRODUTO (CODIGO, DESCRICAO, CODBARRA, UNIDADE, NCM, CFOP, CSTICMS, CSOSN, CSTS, CEST, "
               "ALIQ_ICM, REDUCAO_BASE, ALIQ_PIS, ALIQ_COF, COD_BENEFICIO, ORIGEM, PESO_LIQ) values (11, "
               "'QUEIJO MINAS', 'SEM GTIN', 'KG', '19059090', '5102', '020', '102', '01', '1700100', 18, 33.33, "
               "1.65, 7.6, 'SP123456', 0, 0.375)");
    venda(9);
    // Key 91 follows the 90 written by venda(9). The amounts involve rounding: 0.375 x 12.99 =
    // 4.87125, stored as 4.87, and 4.87 - 0.37 + 0.15 gives the total of 4.65.
    db.execute("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM, VDESCONTO, "
               "ACRESCIMO, TOTAL) values (91, 9, 2, 11, 0.375, 12.99, 4.87, 0.37, 0.15, 4.65)");
    // Read only now, after both items are in place, since the record and the two documents below
    // are all built from it.
    const VendaConcluida v = LeVendaConcluida(db, 9);
    std::vector<ItemRegistroFiscal> escritos;
    const int m = GeraRegistroFiscal(*dados, v, QDate(2026, 3, 31),
                                     [&](int, const std::vector<ItemRegistroFiscal>& i) { escritos = i; });
    ASSERT_EQ(escritos.size(), 2u);
    OpcoesNFCe op;
    op.consultarStatus = false;
    // Cuts the item groups out of the current document, leaving out the parts around them. The
    // space in "<det " keeps the search from stopping at "<detPag>". The text ends just before the
    // last "</det>".
    const auto dets = [&] {
        const std::string xml = nfe.NotasFiscais()[0].GerarXML();
        const auto a = xml.find("<det "), b = xml.rfind("</det>");
        EXPECT_NE(a, std::string::npos);
        return a == std::string::npos ? std::string() : xml.substr(a, b - a);
    };
    QString tipo = QStringLiteral("ON");
    GeraNFCe(*dados, nfe, v, escritos, m, tipo, op);
    // Must be taken before the next GeraNFCe, because dets() reads the component's first document
    // and the second build puts its own there.
    const std::string daMemoria = dets();
    GeraNFCe(*dados, nfe, v, m, tipo, op);
    const std::string dasLinhas = dets();
    EXPECT_EQ(daMemoria, dasLinhas);
    // Equality alone would also hold if both builds left something out, so these checks make sure
    // that the quantity, the reduced base, the benefit code and the reform's group are really
    // there.
    EXPECT_NE(dasLinhas.find("<qCom>0.3750</qCom>"), std::string::npos) << dasLinhas;
    EXPECT_NE(dasLinhas.find("<pRedBC>"), std::string::npos) << dasLinhas;
    EXPECT_NE(dasLinhas.find("<cBenef>SP123456</cBenef>"), std::string::npos) << dasLinhas;
    EXPECT_NE(dasLinhas.find("<IBSCBS>"), std::string::npos) << dasLinhas;
}

TEST(FalhaDeConexao, SoFalhasDeRede)
{
    EXPECT_TRUE(FalhaDeConexao("Erro 12007 ao conectar", 0));
    EXPECT_TRUE(FalhaDeConexao("operation TIMED OUT", 0));
    // The code is enough by itself, even with no text to examine.
    EXPECT_TRUE(FalhaDeConexao("", 108));
    EXPECT_FALSE(FalhaDeConexao("Rejeicao: Falha no Schema XML", 225));
    // The word "Falha" must not be enough: this is a validation failure, and taking it for a
    // network fault would send an invalid document into contingency.
    EXPECT_FALSE(FalhaDeConexao("Falha na validação dos dados da nota", 0));
}
