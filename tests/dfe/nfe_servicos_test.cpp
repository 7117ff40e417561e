// The NF-e component against the loopback tax-authority stand-in over HTTPS
// with the shop's certificate: sending (synchronous and by receipt polling),
// rejection, digest and protocol checks, time-out, situation, status and
// registry queries. The document XML is a small stand-in of the writer; the
// signature, QR code, SOAP, answers and nfeProc are the real ones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>

#include <zlib.h>

#include "nfe_componente/KitNFe.h"
#include "nfe_componente/KitNFeNotasFiscais.h"
#include "nfe_componente/KitNFeWebServices.h"
#include "nfe/KitNFe.Classes.h"
#include "nfe/KitNFe.XmlWriter.h"
#include "platform/kit/KitStr.h"
#include "support/SefazStandIn.h"

using namespace pdv;
using namespace pdv::dfe;
using pdv::test::SefazStandIn;
namespace fs = std::filesystem;

namespace {

// The 44 digits split as 35 (state), 2503 (year and month), 12345678000195 (issuer), 65 (model),
// 001 (series), 000000001 (number), 1 (emission type), 12345678 (numeric code) and 0 (check
// digit). The weighted modulo-11 sum of the first 43 digits is 627, or 57 times 11, so the check
// digit is 0. A change to another digit usually needs a new check digit: number 2 gives 630,
// remainder 3, and so 8, as in the second key used further down.
const std::string kChave = "35250312345678000195650010000000011123456780";

// A clock that tells the real time but turns waiting into bookkeeping: a requested pause returns
// at once and its length is appended to a list. Polling tests thus run without delay and can still
// compare the exact sequence of waits.
class RelogioTeste : public TDFeRelogio {
public:
    std::vector<int> esperas;
    TDateTime Agora() override { return Now(); }
    void Esperar(int ms) override { esperas.push_back(ms); }
};

// The component with a small document writer and the request messages.
class NFeTeste : public TKitNFe {
public:
    // Holds the last signed text and also serves as a flag: once it is filled, the writer below
    // may reuse it in place of writing the document again. There is a single slot, so with several
    // documents it keeps the one signed last.
    std::string ultimoAssinado;
    // Setting this to false makes the schema step fail with a fixed text, without needing a
    // document that breaks a real schema.
    bool schemaOk = true;

    // Works in two passes. Before signing it builds a fresh document from the fields. When a
    // signed text is remembered and the document carries a digest, it returns that text with the
    // QR code supplement inserted, because rebuilding it would lose the signature. A new document
    // has an empty digest and therefore takes the fresh path even if an earlier one was signed.
    std::string GerarXMLDocumento(pdv::nfe::TNFe& n, std::string& alertas) override {
        alertas.clear();
        if (!ultimoAssinado.empty() && !n.signature.DigestValue.empty()) {
            // Signed already: the supplement goes after infNFe, the signature stays.
            std::string x = ultimoAssinado;
            // The 9 is the length of the closing infNFe tag, so the position lies just after it,
            // before the signature. The signed text must contain that tag. The signature refers to
            // infNFe by its Id, so an element added outside it leaves the digest unchanged.
            size_t p = x.find("</infNFe>") + 9;
            std::string supl;
            // Without a QR code the supplement stays empty and the insertion returns the signed
            // text as it was.
            if (!n.infNFeSupl.qrCode.empty())
                supl = "<infNFeSupl><qrCode><![CDATA[" + n.infNFeSupl.qrCode +
                       "]]></qrCode><urlChave>" + n.infNFeSupl.urlChave + "</urlChave></infNFeSupl>";
            return x.insert(p, supl);
        }
        // The fixed key is a fallback. A test that needs another key must put it in the Id before
        // the document is first written, as NotaAssinada does.
        if (n.infNFe.ID.empty()) n.infNFe.ID = "NFe" + kChave;
        char v[32];
        // The raw value counts ten-thousandths: 1850 cents is 18.50, held as 185000, and dividing
        // by 10000 with two decimals prints "18.50".
        std::snprintf(v, sizeof v, "%.2f", n.Total.ICMSTot.vNF.raw() / 10000.0);
        // State 35 and environment 2 are constants in this text, whatever the document's fields
        // say. The model, number, issuer and total follow the fields.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
               "<infNFe Id=\"" + n.infNFe.ID + "\" versao=\"4.00\"><ide><cUF>35</cUF><mod>" +
               std::to_string(n.Ide.modelo) + "</mod><nNF>" + std::to_string(n.Ide.nNF) +
               "</nNF><tpAmb>2</tpAmb></ide><emit><CNPJ>" + n.Emit.CNPJCPF +
               "</CNPJ></emit><total><ICMSTot><vNF>" + v + "</vNF></ICMSTot></total></infNFe></NFe>";
    }
    // Runs the component's real signing and keeps a copy of the result, which is what later lets
    // the writer add the supplement to the signed text.
    std::string AssinarDocumento(const std::string& xml) override {
        ultimoAssinado = TKitNFe::AssinarDocumento(xml);
        return ultimoAssinado;
    }
    // The error text is written on failure only; on success the caller's string is left as it
    // came.
    bool ValidarSchema(const std::string&, const std::string&, std::string& erro) override {
        if (!schemaOk) erro = "Elemento 'xNome' faltando";
        return schemaOk;
    }
    // The environment argument is ignored and 2 is written, which agrees with the homologation
    // setting made in SetUp. The other request writers below do the same.
    std::string MsgConsStatServ(const std::string& v, TKitTipoAmbiente, int cUF) override {
        return "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"" + v +
               "\"><tpAmb>2</tpAmb><cUF>" + std::to_string(cUF) + "</cUF><xServ>STATUS</xServ></consStatServ>";
    }
    TRetStatusServico LerRetConsStatServ(const std::string& xml) override {
        TRetStatusServico r;
        // Returns the text between the first opening and closing tag of that name. For
        // "<cStat>107</cStat>" the opening is at 0 and the closing at 10, so the text starts at 0
        // + 5 + 2 = 7 and has 10 - 0 - 5 - 2 = 3 characters. A missing opening tag gives an empty
        // string, which atoi turns into 0.
        auto entre = [&](const std::string& t) {
            size_t a = xml.find("<" + t + ">"), b = xml.find("</" + t + ">");
            return a == std::string::npos ? std::string() : xml.substr(a + t.size() + 2, b - a - t.size() - 2);
        };
        r.cStat = std::atoi(entre("cStat").c_str());
        r.xMotivo = entre("xMotivo");
        r.tMed = std::atoi(entre("tMed").c_str());
        r.cUF = 35;
        return r;
    }
    std::string MsgConsReciNFe(const std::string& v, TKitTipoAmbiente, const std::string& nRec) override {
        return "<consReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"" + v +
               "\"><tpAmb>2</tpAmb><nRec>" + nRec + "</nRec></consReciNFe>";
    }
    std::string MsgConsSitNFe(const std::string& v, TKitTipoAmbiente, const std::string& ch) override {
        return "<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"" + v +
               "\"><tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chNFe>" + ch + "</chNFe></consSitNFe>";
    }
    // Of the taxpayer identifiers just the CNPJ is written; the unnamed arguments are dropped, so
    // a query by another identifier would not show in this message.
    std::string MsgConsCad(const std::string& v, const std::string& uf, const std::string&,
                           const std::string& cnpj, const std::string&) override {
        return "<ConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"" + v +
               "\"><infCons><xServ>CONS-CAD</xServ><UF>" + uf + "</UF><CNPJ>" + cnpj +
               "</CNPJ></infCons></ConsCad>";
    }
};

// Turns the outcome of a call into a text that can be compared: the exception's message, or "(sem
// erro)" when nothing was thrown, so that an exception with an empty message is not mistaken for
// success. The time-out handler stands first because a handler for std::exception would also take
// types derived from it. The flag is set but not cleared, so the caller must start it at false.
std::string Erro(const std::function<void()>& f, bool* timeout = nullptr) {
    try {
        f();
    } catch (const EKitDFeExceptionTimeOut& e) {
        if (timeout) *timeout = true;
        return e.what();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(sem erro)";
}

// Gives each test its own server, component, clock and log, while the certificates are made once
// and shared. Requests recorded by the server and waits recorded by the clock therefore start
// empty in every test.
class NFeServicos : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the certificates exist when SetUp hands
    // them to the server and to the component.
    static void SetUpTestSuite() {
        certs = pdv::test::GerarCertificados(std::string(PDV_TEST_BINARY_DIR) + "/certs-nfe");
    }
    void SetUp() override {
        sefaz = std::make_unique<SefazStandIn>(certs);
        pasta = std::string(PDV_TEST_BINARY_DIR) + "/nfe-servicos";
        // Clears what an earlier test or run saved. The folder is not created again here, so a
        // test that writes into it directly has to create it. The service table is named after the
        // folder but lies beside it and is not removed by this call.
        fs::remove_all(pasta);
        // The program's table with the stand-in's addresses for SP homologation.
        std::ofstream ini(pasta + ".ini");
        // A section is named by model, state and environment, and a key by service and layout
        // version. A test that changes the model, the state or the version needs the matching
        // entry here: the registry query, for instance, has an address just under NFe_MT_H. The
        // table is written anew for each server, since the addresses come from the running
        // instance.
        ini << "[NFCe_SP_H]\nNfeStatusServico_4.00=" << sefaz->Url("/status") << "\n"
            << "NfeAutorizacao_4.00=" << sefaz->Url("/autorizacao") << "\n"
            << "NFeRetAutorizacao_4.00=" << sefaz->Url("/retautorizacao") << "\n"
            << "NfeConsultaProtocolo_4.00=" << sefaz->Url("/consulta") << "\n"
            << "RecepcaoEvento_1.00=" << sefaz->Url("/evento") << "\n"
            << "NfeStatusServico_3.10=" << sefaz->Url("/status") << "\n"
            << "NfeConsultaProtocolo_3.10=" << sefaz->Url("/consulta") << "\n"
            << "NfeInutilizacao_4.00=" << sefaz->Url("/inutilizacao") << "\n"
            << "URL-QRCode=https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode\n"
            << "URL-ConsultaNFCe=https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica\n"
            << "[NFe_SP_H]\nNfeAutorizacao_4.00=" << sefaz->Url("/autorizacao") << "\n"
            << "NFeRetAutorizacao_4.00=" << sefaz->Url("/retautorizacao") << "\n"
            << "NfeInutilizacao_4.00=" << sefaz->Url("/inutilizacao") << "\n"
            << "[NFe_BA_H]\nNfeStatusServico_3.10=" << sefaz->Url("/status") << "\n"
            << "NfeConsultaProtocolo_3.10=" << sefaz->Url("/consulta") << "\n"
            << "[NFe_MT_H]\nNfeConsultaCadastro_2.00=" << sefaz->Url("/cadastro") << "\n"
            << "NfeInutilizacao_4.00=" << sefaz->Url("/inutilizacao") << "\n";
        // Closing flushes the buffered text, so the table is complete on disk before the component
        // is pointed at it.
        ini.close();
        nfe = std::make_unique<Componente>();
        auto& c = nfe->Configuracoes();
        c.Geral().SetSSLCryptLib(cryOpenSSL);
        c.Geral().SetSSLHttpLib(httpOpenSSL);
        c.Geral().SetSSLXmlSignLib(xsLibXml2);
        // This is the client certificate presented in the TLS handshake and the one that signs the
        // documents; the first test finds its CNPJ in what the server saw.
        c.Certificados().SetArquivoPFX(certs.clienteP12);
        c.Certificados().SetSenha(certs.senhaP12);
        // The authority generated with the test certificates is unknown to the system, so it has
        // to be named for the server's certificate to be accepted.
        c.WebServices().SetArquivoCA(certs.caPem);
        // Must stay below the 4000 given to the server's silent mode in SilenceRaisesTheTimeOut,
        // or the answer could come before the client gives up.
        c.WebServices().SetTimeOut(1500);
        c.Geral().SetModeloDF(pdv::nfe::moNFCe);
        c.WebServices().Ambiente = taHomologacao;
        c.WebServices().SetUF("SP");
        // The identifier appears in the QR code without its leading zeros, as the "1" that the
        // first test expects. The code itself goes into the hash and is not visible in the
        // address.
        c.Geral().SetIdCSC("000001");
        c.Geral().SetCSC("0123456789ABCDEF0123456789ABCDEF");
        c.Geral().Salvar = false;
        c.Arquivos().SetPathSalvar(pasta);
        c.Arquivos().SetPathSchemas(std::string(PDV_SHARED_DIR) + "/schemas/nfe/PL_010_V1.30");
        c.Arquivos().SetIniServicos(pasta + ".ini");
        nfe->SetRelogio(&relogio);
        nfe->OnGerarLog = [this](const std::string& l, bool&) { log.push_back(l); };
    }
    // Adds an unsigned document whose state, month, number and issuer agree with kChave. The model
    // is not set here: tests of model 55 set it themselves, after changing the configuration.
    void NovaNota() {
        auto& n = nfe->NotasFiscais().Add().NFe();
        n.Ide.cUF = 35;
        n.Ide.nNF = 1;
        n.Ide.dEmi = EncodeDateTime(2025, 3, 10, 14, 30, 0);
        n.Emit.CNPJCPF = "12345678000195";
        n.Total.ICMSTot.vNF = Currency::cents(1850);
    }

    // A new document with that key, signed as it is before it is sent.
    void NotaAssinada(const std::string& chave) {
        NovaNota();
        NotaFiscal& n = nfe->NotasFiscais()[nfe->NotasFiscais().Count() - 1];
        // The Id must be in place before signing. The writer would otherwise fill in kChave, and
        // two documents in one test would carry the same key.
        n.NFe().infNFe.ID = "NFe" + chave;
        n.Assinar();
    }

    using Componente = NFeTeste;

    // Static because the suite-level set-up fills it before a fixture object exists; it needs the
    // separate definition below the class.
    static pdv::test::CertificadosTeste certs;
    std::unique_ptr<SefazStandIn> sefaz;
    std::unique_ptr<Componente> nfe;
    RelogioTeste relogio;
    std::string pasta;
    std::vector<std::string> log;
};
pdv::test::CertificadosTeste NFeServicos::certs;

// Answers a synchronous send for the document found in the request. Status 100 brings the
// authorisation text and other values bring "Rejeicao: teste", the text the rejection tests expect
// back. A digest passed here stands in the protocol in place of the right one, to provoke the
// mismatch.
std::string Autorizacao(const pdv::test::PedidoRecebido& p, int cStat = 100,
                        const std::string& digest = "") {
    return SefazStandIn::Envelope("NFeAutorizacao4",
                                  SefazStandIn::RetEnviNFeSincrono(p.corpo, cStat,
                                                                   cStat == 100 ? "Autorizado o uso da NF-e"
                                                                                : "Rejeicao: teste",
                                                                   digest));
}

// The situation answer of an authorised document with that protocol.
std::string SituacaoAutorizada(const std::string& chave, const std::string& nProt) {
    // The digest argument is left empty because these queries are made for the protocol number;
    // the number comes from the caller, so that two documents can be told apart.
    return SefazStandIn::Envelope(
        "NFeConsultaProtocolo4",
        SefazStandIn::RetConsSitNFe(chave, 100, "Autorizado o uso da NF-e",
                                    SefazStandIn::ProtNFe(chave, "", 100, "Autorizado o uso da NF-e", nProt)));
}

// Every event of the batch registered.
std::string EventosRegistrados(const pdv::test::PedidoRecebido& p) {
    return SefazStandIn::Envelope("NFeRecepcaoEvento4", SefazStandIn::RetEnvEvento(p.corpo, 135, "Evento registrado"));
}

}  // namespace

TEST_F(NFeServicos, SynchronousNfceIsAuthorisedAndBecomesAnNfeProcThatStillVerifies) {
    // The answer is computed from the request, because the protocol has to name the key and digest
    // of the document just sent, which are not known until it is signed.
    sefaz->Responder("/autorizacao", [](const pdv::test::PedidoRecebido& p) { return Autorizacao(p); });
    NovaNota();
    ASSERT_TRUE(nfe->Enviar("1", false, true));
    auto pedidos = sefaz->Pedidos();
    ASSERT_EQ(pedidos.size(), 1u);
    const std::string& corpo = pedidos[0].corpo;
    // The batch number and the synchronous mark are followed directly by the NFe element. The
    // declaration with which the writer starts the document must have been removed, since XML
    // allows it at the very start of a text only.
    EXPECT_NE(corpo.find("<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                         "<idLote>1</idLote><indSinc>1</indSinc><NFe"),
              std::string::npos);
    // Shows that the document was written a second time after signing: the first pass of the
    // writer has no supplement.
    EXPECT_NE(corpo.find("<infNFeSupl><qrCode>"), std::string::npos);
    EXPECT_EQ(pedidos[0].soapAction,
              "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLote");
    EXPECT_NE(pedidos[0].certificadoCliente.find("12345678000195"), std::string::npos);

    NotaFiscal& nota = nfe->NotasFiscais()[0];
    EXPECT_EQ(nfe->WebServices().Enviar().cStat, 100);
    EXPECT_EQ(nota.cStat(), 100);
    EXPECT_EQ(nota.NFe().procNFe.nProt, "135250000000001");
    const std::string& proc = nota.XMLOriginal();
    EXPECT_NE(proc.find("<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"),
              std::string::npos);
    EXPECT_NE(proc.find("</NFe><protNFe"), std::string::npos);
    // Searching backwards from position 0 tests a prefix. After the key come the QR code version
    // 2, environment 2 and the CSC identifier 1; the hash that follows the last bar is not
    // compared.
    EXPECT_EQ(nota.NFe().infNFeSupl.qrCode.rfind(
                  "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + kChave + "|2|2|1|", 0),
              0u);
    EXPECT_EQ(nota.NFe().infNFeSupl.urlChave,
              "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica");

    // The signature of the NFe inside the nfeProc still verifies, ours and xmlsec1's.
    EXPECT_TRUE(nota.VerificarAssinatura()) << nota.ErroValidacao();
    std::string arq = pasta + "/proc.xml";
    // SetUp removed this folder and nothing in this test has recreated it explicitly, while
    // opening a file does not create its directories.
    fs::create_directories(pasta);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before xmlsec1 reads it.
    std::ofstream(arq) << proc;
    // The signature points to infNFe through its Id attribute. Without a DTD the tool does not
    // know that this attribute is an identifier, so it is declared on the command line. Output is
    // discarded and the exit status decides, so xmlsec1 must be installed where the test runs.
    std::string cmd = "xmlsec1 --verify --trusted-pem " + certs.caPem +
                      " --id-attr:Id http://www.portalfiscal.inf.br/nfe:infNFe " + arq +
                      " >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST_F(NFeServicos, RejectionDigestAndForeignProtocolReachTheCaller) {
    NovaNota();
    // A rejection reaches the caller as an exception carrying the authority's own reason, while
    // the status stays readable on the service. The document remains signed but is not wrapped
    // with a protocol.
    sefaz->Responder("/autorizacao", [](const pdv::test::PedidoRecebido& p) { return Autorizacao(p, 539); });
    EXPECT_EQ(Erro([&] { nfe->Enviar("1", false, true); }), "Rejeicao: teste");
    EXPECT_EQ(nfe->WebServices().Enviar().cStat, 539);
    NotaFiscal& nota = nfe->NotasFiscais()[0];
    EXPECT_EQ(nota.XMLOriginal().find("<nfeProc"), std::string::npos);
    EXPECT_NE(nota.XMLOriginal().find("<Signature"), std::string::npos);

    // The same document is sent again, this time with status 100 but with a digest that is not its
    // own. The authorisation status is not enough: the protocol is refused and the document stays
    // unwrapped.
    sefaz->Responder("/autorizacao", [](const pdv::test::PedidoRecebido& p) {
        return Autorizacao(p, 100, "ABCdef+/ABCdef+/ABCdef+/ABC=");
    });
    EXPECT_EQ(Erro([&] { nfe->Enviar("1", false, true); }),
              "DigestValue do documento " + kChave + " não confere.");
    EXPECT_EQ(nota.XMLOriginal().find("<nfeProc"), std::string::npos);

    // Digests differing only in case are different digests.
    sefaz->Responder("/autorizacao", [&](const pdv::test::PedidoRecebido& p) {
        // Takes the true digest from the request and swaps the case of its letters, leaving digits
        // and signs alone. Base64 gives upper and lower case different values, so a comparison
        // that ignored case would accept a different digest.
        std::string d = SefazStandIn::DocumentosDoPedido(p.corpo).at(0).second;
        for (char& c : d) c = static_cast<char>(std::islower(c) ? std::toupper(c) : std::tolower(c));
        return Autorizacao(p, 100, d);
    });
    EXPECT_NE(Erro([&] { nfe->Enviar("1", false, true); }).find("não confere"), std::string::npos);

    // This answer ignores the request and is built from another document's key, number 2 against
    // the loaded number 1, so no entry of the batch can take the protocol.
    sefaz->Responder("/autorizacao", [](const pdv::test::PedidoRecebido&) {
        return SefazStandIn::Envelope(
            "NFeAutorizacao4",
            SefazStandIn::RetEnviNFeSincrono(
                "<NFe><infNFe Id=\"NFe35250312345678000195650010000000029123456780\">"
                "<DigestValue>x</DigestValue></infNFe></NFe>"));
    });
    EXPECT_EQ(Erro([&] { nfe->Enviar("1", false, true); }),
              "Protocolo não corresponde a nenhuma NF-e do lote");
}

TEST_F(NFeServicos, LimitsAndMissingSettingsStopBeforeSending) {
    EXPECT_EQ(Erro([&] { nfe->Enviar("1", false, true); }), "ERRO: Nenhuma NF-e adicionada ao Lote");
    // Two documents exceed the limit of one for this model. The server's empty request list then
    // proves that the refusal came before the network.
    NovaNota();
    NovaNota();
    EXPECT_EQ(Erro([&] { nfe->Enviar("1", false, true); }),
              "ERRO: Conjunto de NFC-e transmitidas (máximo de 1 NFC-e) excedido. Quantidade atual: 2");
    EXPECT_TRUE(sefaz->Pedidos().empty());
    nfe->NotasFiscais().Clear();
    NovaNota();
    nfe->Configuracoes().Geral().SetCSC("");
    EXPECT_EQ(Erro([&] { nfe->Enviar("1", false, true); }), "CSC/IdCSC não configurado");
    nfe->Configuracoes().Geral().SetCSC("X");
    nfe->schemaOk = false;
    EXPECT_EQ(Erro([&] { nfe->Enviar("1", false, true); }),
              "Falha na validação dos dados da nota: 1\r\n\r\nElemento 'xNome' faltando");
    nfe->schemaOk = true;
    // The environment is changed in the document alone, so it disagrees with the configured
    // homologation.
    nfe->NotasFiscais()[0].NFe().Ide.tpAmb = taProducao;
    // The earlier attempts may have left a signature. Clearing the digest and the remembered text
    // returns the document to its unsigned state, so the writer builds it afresh. Envia is then
    // called on the services directly, without the component's own sending method.
    nfe->NotasFiscais()[0].NFe().signature.DigestValue.clear();
    nfe->ultimoAssinado.clear();
    EXPECT_EQ(Erro([&] { nfe->WebServices().Envia("1", true); }),
              "Ambiente do XML (tpAmb) é diferente do configurado no Componente "
              "(Configuracoes.WebServices.Ambiente)");
    EXPECT_TRUE(sefaz->Pedidos().empty());
}

TEST_F(NFeServicos, SilenceRaisesTheTimeOut) {
    NovaNota();
    // The server accepts the request and holds back its answer for longer than the client's limit.
    sefaz->DefinirModo(SefazStandIn::Modo::Silencio, 4000);
    bool timeout = false;
    EXPECT_EQ(Erro([&] { nfe->Enviar("1", false, true); }, &timeout), "Connection Time Out");
    EXPECT_TRUE(timeout);
    // The status must return to idle when the send ends by an exception too, or the component
    // would go on showing an operation in progress.
    EXPECT_EQ(nfe->Status(), pdv::nfe::stIdle);
}

TEST_F(NFeServicos, AsynchronousBatchIsPolledUntilProcessed) {
    nfe->Configuracoes().Geral().SetModeloDF(pdv::nfe::moNFe);
    nfe->Configuracoes().WebServices().SetTentativas(3);
    // This is the wait before the first receipt query; it appears as the first entry of the
    // recorded waits.
    nfe->Configuracoes().WebServices().AguardarConsultaRet = 2000;
    NovaNota();
    nfe->NotasFiscais()[0].NFe().Ide.modelo = 55;
    // NF-e sections: the key's model digits say 65 but the table section comes from ide.mod.
    std::string chave, digest;
    // The receipt answer carries no protocol, so the key and digest are kept here for the later
    // answer that has to authorise this very document.
    sefaz->Responder("/autorizacao", [&](const pdv::test::PedidoRecebido& p) {
        auto d = SefazStandIn::DocumentosDoPedido(p.corpo).at(0);
        chave = d.first;
        digest = d.second;
        return SefazStandIn::Envelope("NFeAutorizacao4", SefazStandIn::RetEnviNFeRecibo("351000000000123"));
    });
    int consultas = 0;
    // The first two queries get 105, still in process; the third gets 104 with the protocol. The
    // counter is shared by reference so that the test can read it and set it again later.
    sefaz->Responder("/retautorizacao", [&](const pdv::test::PedidoRecebido&) {
        ++consultas;
        if (consultas < 3)
            return SefazStandIn::Envelope("NFeRetAutorizacao4",
                                          SefazStandIn::RetConsReciNFe("351000000000123", 105));
        return SefazStandIn::Envelope(
            "NFeRetAutorizacao4",
            SefazStandIn::RetConsReciNFe("351000000000123", 104, SefazStandIn::ProtNFe(chave, digest)));
    });
    ASSERT_TRUE(nfe->Enviar("7", false, false));
    EXPECT_EQ(consultas, 3);
    // The configured 2000 comes once, followed by 1000 for each of the two answers still in
    // process.
    EXPECT_EQ(relogio.esperas, (std::vector<int>{2000, 1000, 1000}));
    // The value is the document's own status from the protocol, not the 104 that the batch as a
    // whole received.
    EXPECT_EQ(nfe->WebServices().Retorno().cStat, 100);
    EXPECT_NE(nfe->NotasFiscais()[0].XMLOriginal().find("<protNFe"), std::string::npos);
    auto pedidos = sefaz->Pedidos();
    EXPECT_NE(pedidos[0].corpo.find("<idLote>7</idLote><indSinc>0</indSinc>"), std::string::npos);
    EXPECT_NE(pedidos[1].corpo.find("<nRec>351000000000123</nRec>"), std::string::npos);

    // Still in process after every attempt: the holder raises with the last reason.
    consultas = -100;
    // The first half left a protocol in the document. Emptying it makes the second send start with
    // a document that has no answer yet.
    nfe->NotasFiscais()[0].NFe().procNFe = pdv::nfe::TProcNFe();
    relogio.esperas.clear();
    EXPECT_EQ(Erro([&] { nfe->WebServices().Envia("8", false); }), "Lote em processamento");
    // One opening wait and three more, in line with the three attempts set above.
    EXPECT_EQ(relogio.esperas.size(), 4u);
}

TEST_F(NFeServicos, SituationStatusAndRegistryQueries) {
    // The rejected send is a way to obtain a signed document without a protocol, the state in
    // which a situation query has something to add.
    sefaz->Responder("/autorizacao", [](const pdv::test::PedidoRecebido& p) { return Autorizacao(p, 204); });
    NovaNota();
    EXPECT_NE(Erro([&] { nfe->Enviar("1", false, true); }), "(sem erro)");
    // The protocol in the next answer must carry this digest to match the loaded document. As the
    // key and digest are known by now, a fixed answer is enough.
    std::string digest = nfe->NotasFiscais()[0].NFe().signature.DigestValue;
    sefaz->Responder("/consulta", SefazStandIn::Envelope(
        "NFeConsultaProtocolo4",
        SefazStandIn::RetConsSitNFe(kChave, 100, "Autorizado o uso da NF-e",
                                    SefazStandIn::ProtNFe(kChave, digest))));
    // Without a key the query covers the loaded documents, and an authorised answer turns the
    // signed document into an nfeProc, as a successful send would.
    ASSERT_TRUE(nfe->Consultar());
    EXPECT_EQ(nfe->WebServices().Consulta().cStat, 100);
    EXPECT_EQ(nfe->WebServices().Consulta().Protocolo, "135250000000001");
    EXPECT_NE(nfe->NotasFiscais()[0].XMLOriginal().find("<nfeProc"), std::string::npos);
    EXPECT_EQ(Erro([&] { nfe->Consultar("123"); }), "Chave \"123\" inválida.");

    sefaz->Responder("/status", SefazStandIn::Envelope("NFeStatusServico4", SefazStandIn::RetConsStatServ()));
    EXPECT_TRUE(nfe->WebServices().StatusServico().Executar());
    EXPECT_EQ(nfe->WebServices().StatusServico().xMotivo, "Servico em Operacao");
    // The wait taken from the authority's average time is capped at 30 s.
    nfe->Configuracoes().WebServices().AjustaAguardaConsultaRet = true;
    // An average of 600 seconds would be 600000 ms; the cap brings it to the 30000 checked below.
    sefaz->Responder("/status", SefazStandIn::Envelope("NFeStatusServico4",
                                                       SefazStandIn::RetConsStatServ(107, "ok", 600)));
    EXPECT_TRUE(nfe->WebServices().StatusServico().Executar());
    EXPECT_EQ(nfe->Configuracoes().WebServices().AguardarConsultaRet, 30000u);

    // The registry address exists for the NF-e model alone, and the state set on the query itself,
    // MT, chooses the section although the configuration still says SP.
    nfe->Configuracoes().Geral().SetModeloDF(pdv::nfe::moNFe);
    sefaz->Responder("/cadastro", SefazStandIn::Envelope("CadConsultaCadastro4",
                                                         SefazStandIn::RetConsCad(111, "")));
    auto& cad = nfe->WebServices().ConsultaCadastro();
    cad.UF = "MT";
    cad.CNPJ("12345678000195");
    ASSERT_TRUE(cad.Executar());
    EXPECT_EQ(cad.cStat, 111);
    std::string corpo = sefaz->Pedidos().back().corpo;
    // In this request nfeDadosMsg sits inside a consultaCadastro element, not directly under the
    // SOAP body.
    EXPECT_NE(corpo.find("<soap12:Body><consultaCadastro xmlns="), std::string::npos);
    EXPECT_NE(corpo.find("<nfeDadosMsg><ConsCad"), std::string::npos);
}

TEST_F(NFeServicos, EventsOfAQueryAreSavedUnderCheckedNames) {
    auto evento = [](const std::string& id) {
        return "<procEventoNFe versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"" + id +
               "\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>12345678000195</CNPJ><chNFe>" + kChave +
               "</chNFe><dhEvento>2025-03-11T10:00:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
               "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
               "<descEvento>Cancelamento</descEvento></detEvento></infEvento></evento>"
               "<retEvento versao=\"1.00\"><infEvento><cStat>135</cStat><tpEvento>110111</tpEvento>"
               "<nProt>135250000000099</nProt><dhRegEvento>2025-03-11T10:00:05-03:00</dhRegEvento>"
               "</infEvento></retEvento></procEventoNFe>";
    };
    // An event Id is "ID", the event type 110111, the 44-digit key and a two-digit sequence: 2 + 6
    // + 44 + 2 = 54 characters.
    const std::string idBom = "ID110111" + kChave + "01";
    // The protocol argument is empty, so the protocol number read later can come from the
    // cancellation event alone. Of the two events, one has a well-formed Id and the other an Id
    // containing path separators.
    sefaz->Responder("/consulta", SefazStandIn::Envelope(
        "NFeConsultaProtocolo4",
        SefazStandIn::RetConsSitNFe(kChave, 101, "Cancelamento de NF-e homologado", "",
                                    evento(idBom) + evento("ID../../../../tmp/invasor"))));
    auto& arq = nfe->Configuracoes().Arquivos();
    arq.SalvarEvento = true;
    arq.PathEvento = pasta + "/eventos";
    // A document is loaded first so that the empty list after the query means that it was removed.
    NovaNota();
    ASSERT_TRUE(nfe->Consultar(kChave, true));
    EXPECT_EQ(nfe->NotasFiscais().Count(), 0);  // a query by key empties the list
    EXPECT_EQ(nfe->WebServices().Consulta().cStat, 101);
    EXPECT_EQ(nfe->WebServices().Consulta().Protocolo, "135250000000099");  // from the cancellation
    std::vector<std::string> nomes;
    // The walk is recursive so that the check does not depend on the subfolders in which the
    // events are placed.
    for (const auto& e : fs::recursive_directory_iterator(pasta + "/eventos"))
        if (e.is_regular_file()) nomes.push_back(e.path().filename().string());
    // Directory order is unspecified. After sorting, the name starting with the event type, "11",
    // comes before the one starting with the year, "20".
    std::sort(nomes.begin(), nomes.end());
    ASSERT_EQ(nomes.size(), 2u);
    EXPECT_EQ(nomes[0], idBom.substr(2) + "-procEventoNFe.xml");
    // The event with the malformed Id is named by a time stamp instead. Just the length is
    // compared: 14 digits and the 18 characters of the suffix make 32.
    EXPECT_EQ(nomes[1].size(), std::string("20250311100000-procEventoNFe.xml").size());
    EXPECT_FALSE(fs::exists("/tmp/invasor-procEventoNFe.xml"));
}

TEST_F(NFeServicos, NfceIsAlwaysSynchronousAndOnlyA104CountsAsSuccess) {
    sefaz->Responder("/autorizacao", [](const pdv::test::PedidoRecebido& p) { return Autorizacao(p); });
    NovaNota();
    ASSERT_TRUE(nfe->Enviar("1", false, false));  // asked asynchronous, sent synchronous
    EXPECT_NE(sefaz->Pedidos().at(0).corpo.find("<indSinc>1</indSinc>"), std::string::npos);

    nfe->NotasFiscais().Clear();
    nfe->ultimoAssinado.clear();
    NovaNota();
    // A receipt is a valid answer to an asynchronous batch, but here it carries no protocol for a
    // synchronous send. It is raised as an error, with the authority's friendly text as its
    // message and 103 left in the status.
    sefaz->Responder("/autorizacao", SefazStandIn::Envelope(
        "NFeAutorizacao4", SefazStandIn::RetEnviNFeRecibo("351000000000777")));
    EXPECT_EQ(Erro([&] { nfe->Enviar("1", false, true); }), "Lote recebido com sucesso");
    EXPECT_EQ(nfe->WebServices().Enviar().cStat, 103);
}

TEST_F(NFeServicos, CancelledAnswerOnlyMarksTheDocument) {
    sefaz->Responder("/autorizacao", [](const pdv::test::PedidoRecebido& p) { return Autorizacao(p, 204); });
    NovaNota();
    // The result is not needed: the helper merely swallows the expected rejection, leaving a
    // signed document behind.
    Erro([&] { nfe->Enviar("1", false, true); });
    std::string antes = nfe->NotasFiscais()[0].XMLOriginal();
    // The protocol carries the right digest, so status 101 is the sole reason for not building an
    // nfeProc from it.
    sefaz->Responder("/consulta", SefazStandIn::Envelope(
        "NFeConsultaProtocolo4",
        SefazStandIn::RetConsSitNFe(kChave, 101, "Cancelamento de NF-e homologado",
                                    SefazStandIn::ProtNFe(kChave, nfe->NotasFiscais()[0].NFe().signature.DigestValue,
                                                          101, "Cancelamento de NF-e homologado"))));
    ASSERT_TRUE(nfe->Consultar());
    EXPECT_EQ(nfe->NotasFiscais()[0].cStat(), 101);
    EXPECT_TRUE(nfe->NotasFiscais()[0].Cancelada());
    EXPECT_EQ(nfe->NotasFiscais()[0].XMLOriginal(), antes);
}

TEST_F(NFeServicos, CompressedBatchIsAGzipStreamInBase64) {
    nfe->Configuracoes().Geral().SetModeloDF(pdv::nfe::moNFe);
    NovaNota();
    nfe->NotasFiscais()[0].NFe().Ide.modelo = 55;
    sefaz->Responder("/autorizacao", SefazStandIn::Envelope(
        "NFeAutorizacao4", SefazStandIn::RetEnviNFeRecibo("351000000000999")));
    // The steps of a send are made by hand here to reach the compression option. The service is
    // cleared first and the batch number and options are set afterwards, so that clearing cannot
    // undo them before Executar.
    nfe->NotasFiscais().Assinar();
    nfe->WebServices().Enviar().Clear();
    nfe->WebServices().Enviar().Lote("3");
    nfe->WebServices().Enviar().Sincrono = false;
    nfe->WebServices().Enviar().Zipado = true;
    ASSERT_TRUE(nfe->WebServices().Enviar().Executar());
    EXPECT_EQ(nfe->WebServices().Enviar().Recibo(), "351000000000999");
    auto p = sefaz->Pedidos().at(0);
    EXPECT_EQ(p.soapAction, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLoteZIP");
    size_t a = p.corpo.find("<nfeDadosMsgZip xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4\">");
    ASSERT_NE(a, std::string::npos);
    // Moves past the end of the opening tag; the Base64 text runs from there to the closing tag.
    a = p.corpo.find('>', a) + 1;
    std::string gz = DecodificarBase64(p.corpo.substr(a, p.corpo.find("</nfeDadosMsgZip>") - a));
    // A gzip header takes 10 bytes, so a longer stream is required before its bytes are read one
    // by one.
    ASSERT_GT(gz.size(), 10u);
    EXPECT_EQ(static_cast<unsigned char>(gz[0]), 0x1f);
    EXPECT_EQ(static_cast<unsigned char>(gz[1]), 0x8b);
    EXPECT_EQ(gz.substr(4, 4), std::string(4, '\0'));          // no time stamp
    EXPECT_EQ(static_cast<unsigned char>(gz[9]), 255);          // operating system unknown
    // The text is inflated in a single call, so the buffer must hold the whole result; with less
    // room inflate would not report the end of the stream.
    std::string xml(1 << 20, '\0');
    z_stream z{};
    // 15 is the largest window and the added 16 tells zlib to expect a gzip header and trailer, so
    // the trailer's checksum is verified as well.
    inflateInit2(&z, 15 + 16);
    z.next_in = reinterpret_cast<Bytef*>(gz.data());
    z.avail_in = static_cast<uInt>(gz.size());
    z.next_out = reinterpret_cast<Bytef*>(xml.data());
    z.avail_out = static_cast<uInt>(xml.size());
    ASSERT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    xml.resize(z.total_out);
    inflateEnd(&z);
    // In the compressed form the batch keeps its own XML declaration, because it is a complete
    // text and not an element inside the envelope.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><enviNFe xmlns=", 0), 0u);
    EXPECT_NE(xml.find("<idLote>3</idLote><indSinc>0</indSinc><NFe"), std::string::npos);
}

// The answer to a voiding names the issuer, model, series and range it voided;
// one that names others is another request's and is not kept as this one's.
TEST_F(NFeServicos, VoidingAnswerMustMatchTheRequest) {
    nfe->Configuracoes().Geral().SetModeloDF(pdv::nfe::moNFe);
    struct Caso {
        const char* nome;
        // Takes the answer by value, so a case can edit its copy freely and return it.
        std::function<std::string(std::string)> muda;  // the answer as the stand-in wrote it
        std::string erro;
    } casos[] = {
        {"a mesma", [](std::string r) { return r; }, ""},
        {"outro CNPJ", [](std::string r) { return pdv::ReplaceAll(r, "<CNPJ>12345678000195<", "<CNPJ>11222333000181<"); },
         "Resposta da SEFAZ não corresponde à inutilização pedida (CNPJ)."},
        {"outro modelo", [](std::string r) { return pdv::ReplaceAll(r, "<mod>55<", "<mod>65<"); },
         "Resposta da SEFAZ não corresponde à inutilização pedida (modelo)."},
        {"outra série", [](std::string r) { return pdv::ReplaceAll(r, "<serie>1<", "<serie>0<"); },
         "Resposta da SEFAZ não corresponde à inutilização pedida (série)."},
        {"outra faixa", [](std::string r) { return pdv::ReplaceAll(r, "<nNFFin>12<", "<nNFFin>13<"); },
         "Resposta da SEFAZ não corresponde à inutilização pedida (número final)."},
        {"rejeição sem os campos", [](std::string r) {
             // Removes everything from the state to the end of the block, then turns the status
             // into a rejection. An answer that names no request must give the authority's reason,
             // not a mismatch message.
             const auto a = r.find("<cUF>"), b = r.find("</infInut>");
             return pdv::ReplaceAll(r.erase(a, b - a), "<cStat>102<", "<cStat>241<");
         }, "Inutilizacao de numero homologado"},
    };
    for (const auto& c : casos) {
        sefaz->Responder("/inutilizacao", [&](const pdv::test::PedidoRecebido& p) {
            const auto a = p.corpo.find("<inutNFe"), b = p.corpo.find("</inutNFe>");
            return SefazStandIn::Envelope(
                "NFeInutilizacao4",
                c.muda(SefazStandIn::RetInutNFe(p.corpo.substr(a, b + 10 - a), 102, "Inutilizacao de numero homologado")));
        });
        const std::string erro = Erro([&] {
            // The numbers go from the end backwards: last 12, first 10, series 1, model 55, year
            // 2026. The component's Inutilizar, tested below, takes year, series, first and last
            // instead.
            nfe->WebServices().Inutiliza("12.345.678/0001-95", "Falha no sistema ao numerar", 12, 10, 1, 55, 2026);
        });
        const auto& r = nfe->WebServices().Inutilizacao();
        if (c.erro.empty()) {
            EXPECT_EQ(erro, "(sem erro)") << c.nome;
            EXPECT_EQ(r.cStat, 102) << c.nome;
            EXPECT_EQ(nfe->InutNFe().RetInutNFe.nProt, "135260000054321") << c.nome;
        } else {
            EXPECT_EQ(erro, c.erro) << c.nome;
            // The first case left status 102 and a protocol behind. These two checks therefore
            // also show that a later refused answer does not leave the earlier result standing.
            EXPECT_NE(r.cStat, 102) << c.nome;
            EXPECT_EQ(nfe->InutNFe().RetInutNFe.nProt, "") << c.nome;
        }
    }
}

// Mato Grosso's layout takes a producer's CPF as the issuer: the request and
// its answer carry <CPF>, and the Id completes it to 14 digits.
TEST_F(NFeServicos, VoidingByCpfWhereTheStateTakesIt) {
    nfe->Configuracoes().Geral().SetModeloDF(pdv::nfe::moNFe);
    sefaz->Responder("/inutilizacao", [](const pdv::test::PedidoRecebido& p) {
        const auto a = p.corpo.find("<inutNFe"), b = p.corpo.find("</inutNFe>");
        return SefazStandIn::Envelope(
            "NFeInutilizacao4", SefazStandIn::RetInutNFe(p.corpo.substr(a, b + 10 - a), 102, "Inutilizacao homologada"));
    });
    nfe->Configuracoes().WebServices().SetUF("MT");
    ASSERT_EQ(Erro([&] { nfe->WebServices().Inutiliza("111.444.777-35", "Falha no sistema ao numerar", 5, 5, 2, 55, 2026); }),
              "(sem erro)");
    const auto pedidos = sefaz->Pedidos();
    ASSERT_EQ(pedidos.size(), 1u);
    // The Id reads 51 (state), 26 (year), 00011144477735 (the CPF with three zeros in front), 55
    // (model), 002 (series) and 000000005 twice (first and last number).
    EXPECT_NE(pedidos[0].corpo.find("<infInut Id=\"ID5126000111444777355500200000000500000000" "5\">"), std::string::npos)
        << pedidos[0].corpo;
    EXPECT_NE(pedidos[0].corpo.find("<ano>26</ano><CPF>11144477735</CPF><mod>55</mod>"), std::string::npos);
    EXPECT_EQ(nfe->InutNFe().RetInutNFe.CPF, "11144477735");
    EXPECT_EQ(nfe->WebServices().Inutilizacao().cStat, 102);

    // Elsewhere a CPF is not an issuer of a voiding; a bad CPF is refused in MT.
    EXPECT_EQ(Erro([&] { nfe->WebServices().Inutiliza("11144477736", "Falha no sistema ao numerar", 5, 5, 2, 55, 2026); }),
              "CPF: 11144477736, inválido.");
    nfe->Configuracoes().WebServices().SetUF("SP");
    EXPECT_EQ(Erro([&] { nfe->WebServices().Inutiliza("111.444.777-35", "Falha no sistema ao numerar", 5, 5, 2, 55, 2026); }),
              "CNPJ: 111.444.777-35, inválido.");
    // Still the one request of the accepted voiding: both refusals happen before sending.
    EXPECT_EQ(sefaz->Pedidos().size(), 1u);
}

// Cancellations whose protocol is missing take it from a situation query of
// their own document; the query leaves the batch's other documents in place.
TEST_F(NFeServicos, EventsOfABatchEachFindTheirDocumentAfterAQuery) {
    const std::string chaves[] = {"35250312345678000195650010000000011123456780",
                                  "35250312345678000195650010000000021123456788"};
    for (const auto& ch : chaves) NotaAssinada(ch);
    std::vector<std::string> consultadas;
    sefaz->Responder("/consulta", [&](const pdv::test::PedidoRecebido& p) {
        // Skips the 7 characters of the opening tag to reach the 44 digits of the key.
        const auto a = p.corpo.find("<chNFe>") + 7;
        const std::string ch = p.corpo.substr(a, 44);
        consultadas.push_back(ch);
        // Different numbers for the two documents make a protocol given to the wrong event
        // visible.
        const std::string prot = ch == chaves[0] ? "135250000000011" : "135250000000022";
        return SituacaoAutorizada(ch, prot);
    });
    sefaz->Responder("/evento", EventosRegistrados);
    for (const auto& ch : chaves) {
        // No protocol is set on these events, which is what makes the component query the
        // situation before sending.
        auto& inf = nfe->EventoNFe().Evento.New().InfEvento;
        inf.tpEvento = pdv::dfe::teCancelamento;
        inf.chNFe = ch;
        inf.dhEvento = EncodeDateTime(2025, 3, 10, 15, 0, 0);
        inf.detEvento.xJust = "Cancelamento por erro de digitacao";
    }
    EXPECT_EQ(Erro([&] { nfe->EnviarEvento(1); }), "(sem erro)");
    // One query per document, in the order of the events.
    EXPECT_EQ(consultadas, (std::vector<std::string>{chaves[0], chaves[1]}));
    EXPECT_EQ(nfe->NotasFiscais().Count(), 2);
    EXPECT_EQ(nfe->EventoNFe().Evento[0].InfEvento.detEvento.nProt, "135250000000011");
    EXPECT_EQ(nfe->EventoNFe().Evento[1].InfEvento.detEvento.nProt, "135250000000022");
    const auto pedidos = sefaz->Pedidos();
    ASSERT_FALSE(pedidos.empty());
    EXPECT_NE(pedidos.back().corpo.find("<nProt>135250000000022</nProt>"), std::string::npos);
}

// Cancelling the loaded documents: each one's protocol comes from a situation
// query, then one batch carries a cancellation event per document with the
// justification; a document the authority gives no protocol for stops
// before anything is sent.
TEST_F(NFeServicos, CancellationOfTheLoadedDocumentsAsksTheirProtocolsFirst) {
    EXPECT_EQ(Erro([&] { nfe->Cancelamento("Cancelamento por erro de digitacao", 3); }),
              "ERRO: Nenhuma Nota Fiscal Eletrônica Informada!");
    const std::string chaves[] = {"35250312345678000195650010000000011123456780",
                                  "35250312345678000195650010000000021123456788"};
    for (const auto& ch : chaves) NotaAssinada(ch);
    // Captured by reference, so changing it later alters the server's answers without installing a
    // new handler.
    bool desconhecida = false;
    sefaz->Responder("/consulta", [&](const pdv::test::PedidoRecebido& p) {
        const std::string ch = p.corpo.substr(p.corpo.find("<chNFe>") + 7, 44);
        if (desconhecida && ch == chaves[1])
            return SefazStandIn::Envelope("NFeConsultaProtocolo4",
                                          SefazStandIn::RetConsSitNFe(ch, 217, "Rejeicao: NF-e nao consta na base"));
        const std::string prot = ch == chaves[0] ? "135250000000011" : "135250000000022";
        return SituacaoAutorizada(ch, prot);
    });
    sefaz->Responder("/evento", EventosRegistrados);
    // The spaces around the justification are deliberate: the batch must carry the trimmed text.
    ASSERT_EQ(Erro([&] { nfe->Cancelamento("  Cancelamento por erro de digitacao ", 3); }), "(sem erro)");
    auto pedidos = sefaz->Pedidos();
    ASSERT_EQ(pedidos.size(), 3u);  // two queries, one batch
    const std::string& lote = pedidos.back().corpo;
    EXPECT_NE(lote.find("<idLote>3</idLote>"), std::string::npos) << lote;
    for (const char* prot : {"<nProt>135250000000011</nProt>", "<nProt>135250000000022</nProt>"})
        EXPECT_NE(lote.find(prot), std::string::npos) << lote;
    EXPECT_NE(lote.find("<xJust>Cancelamento por erro de digitacao</xJust>"), std::string::npos) << lote;
    const auto& ev = nfe->EventoNFe().Evento;
    ASSERT_EQ(ev.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(ev[i].InfEvento.tpEvento, pdv::dfe::teCancelamento);
        EXPECT_EQ(ev[i].InfEvento.chNFe, chaves[i]);
        // The test sets no issuer on the events; the component fills in that of the documents.
        EXPECT_EQ(ev[i].InfEvento.CNPJ, "12345678000195");
        EXPECT_EQ(ev[i].RetInfEvento.cStat, 135);
    }
    EXPECT_EQ(nfe->NotasFiscais().Count(), 2);

    // From here the second document has no protocol to be found. The first is still queried
    // successfully, yet its cancellation must not go out alone.
    desconhecida = true;
    EXPECT_EQ(Erro([&] { nfe->Cancelamento("Cancelamento por erro de digitacao"); }),
              "Protocolo de autorização não encontrado para a chave [" + chaves[1] +
                  "]: 217 - Rejeicao: NF-e nao consta na base");
    pedidos = sefaz->Pedidos();
    // Three requests from the first call and two queries from this one make five; a batch would
    // have been the sixth.
    EXPECT_EQ(pedidos.size(), 5u);  // the two queries only
    EXPECT_EQ(pedidos.back().corpo.find("<envEvento"), std::string::npos);
}

// Correction letters go as CC-e events with the condition of use; an empty
// holder sends nothing.
TEST_F(NFeServicos, CorrectionLettersAreSentAsCCeEvents) {
    EXPECT_EQ(Erro([&] { nfe->EnviarCartaCorrecao(1); }), "ERRO: Nenhum Evento adicionado ao Lote");
    sefaz->Responder("/evento", EventosRegistrados);
    // The letter is written in its own holder, without an event type or condition of use. The
    // checks below find both in the request, and the event itself in the component's event list
    // with its answer.
    auto& carta = nfe->CartaCorrecao().CCe().Evento.New().InfEvento;
    carta.chNFe = kChave;
    carta.CNPJ = "12345678000195";
    carta.nSeqEvento = 2;
    carta.dhEvento = EncodeDateTime(2025, 3, 10, 15, 0, 0);
    carta.detEvento.xCorrecao = "Endereco do destinatario: Rua das Flores, 10";
    ASSERT_EQ(Erro([&] { nfe->EnviarCartaCorrecao(7); }), "(sem erro)");
    const auto pedidos = sefaz->Pedidos();
    ASSERT_EQ(pedidos.size(), 1u);
    const std::string& lote = pedidos[0].corpo;
    EXPECT_NE(lote.find("<tpEvento>110110</tpEvento><nSeqEvento>2</nSeqEvento>"), std::string::npos) << lote;
    EXPECT_NE(lote.find("<xCorrecao>Endereco do destinatario: Rua das Flores, 10</xCorrecao>"), std::string::npos);
    EXPECT_NE(lote.find("<xCondUso>"), std::string::npos);
    ASSERT_EQ(nfe->EventoNFe().Evento.Count(), 1);
    EXPECT_EQ(nfe->EventoNFe().Evento[0].InfEvento.tpEvento, pdv::dfe::teCCe);
    EXPECT_EQ(nfe->EventoNFe().Evento[0].RetInfEvento.cStat, 135);
    EXPECT_EQ(nfe->EventoNFe().Evento[0].RetInfEvento.nProt, "135260000098765");
}

// The component's voiding takes the model from the configuration.
TEST_F(NFeServicos, VoidingOfTheConfiguredModel) {
    sefaz->Responder("/inutilizacao", [](const pdv::test::PedidoRecebido& p) {
        const auto a = p.corpo.find("<inutNFe"), b = p.corpo.find("</inutNFe>");
        return SefazStandIn::Envelope(
            "NFeInutilizacao4", SefazStandIn::RetInutNFe(p.corpo.substr(a, b + 10 - a), 102, "Inutilizacao homologada"));
    });
    const std::pair<pdv::nfe::TpcnModeloDF, std::string> casos[] = {{pdv::nfe::moNFe, "<mod>55</mod>"},
                                                                     {pdv::nfe::moNFCe, "<mod>65</mod>"}};
    size_t vistos = 0;
    for (const auto& [modelo, mod] : casos) {
        nfe->Configuracoes().Geral().SetModeloDF(modelo);
        // Here the order is year, series, first and last number, and no model is passed: the
        // expected mod element follows the configuration just set.
        ASSERT_EQ(Erro([&] { nfe->Inutilizar("12.345.678/0001-95", "Falha no sistema ao numerar", 2026, 1, 10, 12); }),
                  "(sem erro)")
            << mod;
        const auto pedidos = sefaz->Pedidos();
        // Each accepted voiding adds exactly one request. The same counter shows at the end that
        // the CNPJ with wrong check digits sent nothing.
        ASSERT_EQ(pedidos.size(), ++vistos);
        EXPECT_NE(pedidos.back().corpo.find("<ano>26</ano><CNPJ>12345678000195</CNPJ>" + mod +
                                            "<serie>1</serie><nNFIni>10</nNFIni><nNFFin>12</nNFFin>"),
                  std::string::npos)
            << pedidos.back().corpo;
        EXPECT_EQ(nfe->InutNFe().RetInutNFe.nProt, "135260000054321");
    }
    EXPECT_EQ(Erro([&] { nfe->Inutilizar("12.345.678/0001-00", "Falha no sistema ao numerar", 2026, 1, 10, 12); }),
              "CNPJ: 12.345.678/0001-00, inválido.");
    EXPECT_EQ(sefaz->Pedidos().size(), vistos);
}

// The layouts before 4.00 name their WSDL services otherwise, the SOAP action
// being the service's namespace; Bahia kept its own names for NF-e 3.10.
TEST_F(NFeServicos, ServiceNamesOfTheLayoutsBefore400) {
    const std::string ns = "http://www.portalfiscal.inf.br/nfe/wsdl/";
    struct Caso {
        const char* nome;
        pdv::nfe::TpcnVersaoDF versao;
        pdv::nfe::TpcnModeloDF modelo;
        const char* uf;
        const char* chave;  // empty: the status service
        std::string acao;
    } casos[] = {
        {"status 4.00", pdv::nfe::ve400, pdv::nfe::moNFCe, "SP", "", ns + "NFeStatusServico4/nfeStatusServicoNF"},
        {"status 3.10", pdv::nfe::ve310, pdv::nfe::moNFCe, "SP", "", ns + "NfeStatusServico2"},
        {"status 3.10 BA", pdv::nfe::ve310, pdv::nfe::moNFe, "BA", "", ns + "NfeStatusServico/NfeStatusServicoNF"},
        {"situação 3.10", pdv::nfe::ve310, pdv::nfe::moNFCe, "SP", "35250312345678000195650010000000011123456780",
         ns + "NfeConsulta2"},
        {"situação 3.10 BA", pdv::nfe::ve310, pdv::nfe::moNFe, "BA", "29250312345678000195550010000000011123456780",
         ns + "NfeConsulta"},
    };
    // One answer serves the status cases of both layouts, since the subject here is the request's
    // SOAP action and not the reply.
    sefaz->Responder("/status", SefazStandIn::Envelope("NfeStatusServico2", SefazStandIn::RetConsStatServ()));
    for (const auto& c : casos) {
        nfe->Configuracoes().Geral().SetVersaoDF(c.versao);
        nfe->Configuracoes().Geral().SetModeloDF(c.modelo);
        nfe->Configuracoes().WebServices().SetUF(c.uf);
        const std::string chave = c.chave;
        if (!chave.empty())
            sefaz->Responder("/consulta", SefazStandIn::Envelope(
                                              "NfeConsulta2", SefazStandIn::RetConsSitNFe(chave, 217, "Rejeicao: NF-e nao consta")));
        const auto antes = sefaz->Pedidos().size();
        // The error text is not checked, as the 217 answer may well raise; it is printed if no
        // request was made.
        const std::string erro = chave.empty() ? Erro([&] { nfe->WebServices().StatusServico().Executar(); })
                                               : Erro([&] { nfe->Consultar(chave); });
        const auto pedidos = sefaz->Pedidos();
        // The count has to grow by one before the last request is examined, otherwise the action
        // of an earlier case would be compared.
        ASSERT_EQ(pedidos.size(), antes + 1) << c.nome << ": " << erro;
        EXPECT_EQ(pedidos.back().soapAction, c.acao) << c.nome;
    }
    std::string servico, sufixo;
    // The return value says whether the layout has an older name; the name and suffix come back
    // through the last two arguments. Events have none.
    EXPECT_FALSE(ServicoAnterior400(pdv::nfe::LayNFeEvento, false, servico, sufixo));
    ASSERT_TRUE(ServicoAnterior400(pdv::nfe::LayNfeRecepcao, true, servico, sufixo));
    EXPECT_EQ(servico, "NfeRecepcao2");
    EXPECT_EQ(sufixo, "");
}

namespace {
// Inherits the constructors and republishes the option-copying overloads, so that a test can call
// them directly without sending a message.
class StatusComOpcoes : public pdv::dfe::TNFeStatusServico {
public:
    using TNFeStatusServico::TNFeStatusServico;
    using TNFeWebService::CopiarOpcoesEscrita;
};
}  // namespace

// The messages a service writes take the configuration's writing options,
// for the text generator and the typed writer alike.
TEST_F(NFeServicos, WritingOptionsComeFromTheConfiguration) {
    auto& c = nfe->Configuracoes();
    c.Geral().SetFormatoAlerta("%TAG%: %MSG%");
    c.Geral().RetirarAcentos = false;
    c.Geral().RetirarEspacos = false;
    c.Geral().IdentarXML = true;
    // This is a backslash followed by the letter n, two characters, not a line break; both writers
    // must receive it unchanged.
    c.WebServices().QuebradeLinha = "\\n";
    StatusComOpcoes s(nfe.get());
    pdv::dfe::TGeradorOpcoes g;
    pdv::nfe::TNFeXmlWriterOptions w;
    s.CopiarOpcoesEscrita(g);
    s.CopiarOpcoesEscrita(w);
    EXPECT_EQ(g.FormatoAlerta, "%TAG%: %MSG%");
    EXPECT_EQ(w.FormatoAlerta, "%TAG%: %MSG%");
    // A single true among the four would fail the check, so both targets must have received both
    // switches.
    EXPECT_FALSE(g.RetirarAcentos || w.RetirarAcentos || g.RetirarEspacos || w.RetirarEspacos);
    EXPECT_TRUE(g.IdentarXML && w.IdentarXML);
    EXPECT_EQ(g.QuebraLinha, "\\n");
    EXPECT_EQ(w.QuebraLinha, "\\n");
}
