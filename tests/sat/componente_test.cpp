// The SAT component through the stand-in device library: a sale accepted and
// read back, the command bracket (busy, session mismatch with and without
// validation, empty answer), the library name rule and the owner-only log
// with no secret in it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "SatTestes.h"
#include "platform/kit/KitStr.h"
#include "platform/net/DAZaRevo.h"
#include "sat/KitSAT.h"
#include "support/SmtpStandIn.h"

namespace {

using namespace pdv::teste::sat;
using namespace pdv::sat;
namespace fs = std::filesystem;

struct Ambiente {
    Ambiente(const char* nome, const char* valor) : nome_(nome) { setenv(nome, valor, 1); }
    ~Ambiente() { unsetenv(nome_); }
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* nome_;
};

std::string Ler(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

class Componente : public ::testing::Test {
protected:
    void SetUp() override {
        // A fault setting inherited from the environment would otherwise change the device's
        // answers in every test.
        unsetenv("PDV_SAT_STANDIN_FALHA");
        // The log is named after the running test and removed first, so text from another test or
        // an earlier run can't satisfy a search.
        log = fs::path(PDV_TEST_BINARY_DIR) / ("kitlog-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".txt");
        fs::remove(log);
        sat.ArqLOG = log.string();
        sat.OnGetcodigoDeAtivacao = [](std::string& c) { c = "123456789"; };
        sat.OnGetsignAC = [](std::string& c) { c = SignAC(); };
        // Model and library name are set before Inicializar, since the model can't be changed on
        // an initialised component.
        sat.SetModelo(satDinamico_cdecl);
        sat.SetNomeDLL(PDV_SAT_STANDIN);
        sat.Config.ide_CNPJ = "16716114000172";
        sat.Config.emit_CNPJ = "11222333000181";
        sat.Config.emit_IE = "111111111111";
        sat.Inicializar();
    }
    // Fills the component's own document, the one that EnviarDadosVenda sends when it is called
    // without text.
    void Venda() {
        VendaSimples(sat.CFe);
        sat.CFe.ide.signAC = SignAC();
    }
    TKitSAT sat;
    fs::path log;
};

TEST_F(Componente, VendaAceitaLidaDeVoltaELogSemSegredo) {
    // The raw answer holds the code between bars with its leading zero, 08000; Resposta holds it
    // as a number, 8000.
    EXPECT_NE(sat.ConsultarSAT().find("|08000|"), std::string::npos);
    EXPECT_EQ(sat.Resposta.codigoDeRetorno, 8000);
    Venda();
    sat.EnviarDadosVenda();
    // Asserted, not just expected: the checks below read what the device returned, which exists
    // only after an accepted sale.
    ASSERT_EQ(sat.Resposta.codigoDeRetorno, 6000) << sat.Resposta.mensagemRetorno;
    EXPECT_EQ(pdv::OnlyNumber(sat.CFe.infCFe.ID).size(), 44u);
    EXPECT_GT(sat.CFe.ide.nCFe, 0);
    EXPECT_GT(sat.CFe.ide.nserieSAT, 0);
    EXPECT_FALSE(sat.CFe.XMLOriginal().empty());
    EXPECT_FALSE(sat.AguardandoResposta());

    struct stat st {};
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    // The mask drops the file type bits. 0600 is read and write for the owner and nothing for
    // group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string t = Ler(log);
    // The searches for text that must be present come first: they prove the log was read, without
    // which the missing activation code would prove nothing.
    EXPECT_NE(t.find("Comando: EnviarDadosVenda"), std::string::npos);
    EXPECT_NE(t.find("Tempo de Processamento:"), std::string::npos);
    EXPECT_EQ(t.find("123456789"), std::string::npos) << "activation code in the log";
}

TEST_F(Componente, SegundoComandoDuranteOPrimeiroEhRecusado) {
    std::string erro;
    // The handler runs when the busy flag is set and again when it is released; the first line
    // skips the release. It therefore sends a second command from inside the first, and catches
    // the refusal so that the first can finish.
    sat.OnAguardandoRespostaChange = [&] {
        if (!sat.AguardandoResposta()) return;
        try {
            sat.ConsultarSAT();
        } catch (const EKitSATErro& e) {
            erro = e.what();
        }
    };
    sat.ConsultarSAT();
    // rfind with position 0 tests for a prefix. The session number changes from run to run, so the
    // text stops before it.
    EXPECT_EQ(erro.rfind("SAT ocupado!\r\nAguardando resposta da sessão ", 0), 0u) << erro;
    EXPECT_FALSE(sat.AguardandoResposta());
}

TEST_F(Componente, SessaoDiferenteSoRegistraSemValidacaoEFalhaComValidacao) {
    Ambiente a("PDV_SAT_STANDIN_FALHA", "sessao");
    sat.ConsultarSAT();
    EXPECT_NE(Ler(log).find("ERRO: Sessao retornada pelo SAT ["), std::string::npos);
    // Without validation the mismatch is only logged and the answer is still decoded.
    EXPECT_EQ(sat.Resposta.codigoDeRetorno, 8000);

    sat.ValidarNumeroSessaoResposta = true;
    // With a single attempt the lookup of the sent session gives up at once.
    sat.NumeroTentativasValidarSessao = 1;
    try {
        sat.ConsultarSAT();
        ADD_FAILURE() << "mismatch not raised";
    } catch (const EKitSATErro& e) {
        // The query of the sent session finds none at the device (11003).
        EXPECT_EQ(std::string(e.what()).rfind("ERRO: SAT nao respondeu a sessao [", 0), 0u) << e.what();
    }
    EXPECT_NE(Ler(log).find("Consultando Sessao ["), std::string::npos);
    // The busy flag must be released on the error path too, or each later command would be refused
    // as busy.
    EXPECT_FALSE(sat.AguardandoResposta());
}

TEST_F(Componente, RespostaVaziaNaoDecodificaNada) {
    Ambiente a("PDV_SAT_STANDIN_FALHA", "vazio");
    Venda();
    sat.EnviarDadosVenda();
    EXPECT_EQ(sat.Resposta.codigoDeRetorno, 0);
    // With an empty answer the response fields stay at zero and the document gets no key, so
    // printing the receipt is refused. A text of blanks alone is refused as well.
    EXPECT_EQ(sat.Resposta.numeroSessao, 0);
    EXPECT_TRUE(sat.Resposta.mensagemRetorno.empty());
    EXPECT_TRUE(sat.CFe.infCFe.ID.empty());
    EXPECT_THROW(sat.ImprimirExtrato(), EKitSATErro);
    EXPECT_THROW(sat.EnviarDadosVenda("   "), EKitSATErro);
}

TEST_F(Componente, ModeloNaoMudaInicializadoENomeDaBiblioteca) {
    EXPECT_THROW(sat.SetModelo(satDinamico_stdcall), EKitSATErro);
    // Uninitialised first, so that the next refusal can't be the one for an initialised component.
    sat.DesInicializar();
    EXPECT_THROW(sat.SetModelo(mfe_Integrador_XML), EKitSATErro);  // no integrator linked
    struct Caso {
        const char* antes;
        const char* valor;
        const char* depois;
    };
    // A path ending in a slash gets the default file name, outer blanks are cut, and a path
    // without a final slash is taken as it stands. An empty name gives SAT.DLL only when another
    // name was set before; the component named vazio shows that on a new one it stays empty.
    for (const Caso& c : {Caso{"", "/opt/sat/", "/opt/sat/SAT.DLL"}, Caso{"", "/opt/sat/libsat.so ", "/opt/sat/libsat.so"},
                          Caso{"", "/opt/sat", "/opt/sat"}, Caso{"x", "", "SAT.DLL"}}) {
        TKitSAT s;
        if (*c.antes) s.SetNomeDLL(c.antes);
        s.SetNomeDLL(c.valor);
        EXPECT_EQ(s.NomeDLL(), c.depois) << c.valor;
    }
    TKitSAT vazio;
    vazio.SetNomeDLL("");
    EXPECT_EQ(vazio.NomeDLL(), "");
}

}  // namespace

namespace {

using pdv::test::ParsedMail;
using pdv::test::SmtpStandIn;

// The XML of a document without its declaration, as it stands in a batch.
std::string SemDeclaracao(const std::string& xml, const char* raiz) { return xml.substr(xml.find(raiz)); }

}  // namespace

// A batch file cut into its documents: sales or cancellations, each read and,
// when asked, stored unchanged under its own key; anything else is no batch.
TEST_F(Componente, LoteDeVendasECancelamentos) {
    const fs::path pasta = fs::path(PDV_TEST_BINARY_DIR) / "lote-cfe";
    // Files stored by an earlier run would break the count of exactly one file for each key.
    fs::remove_all(pasta);
    fs::create_directories(pasta);
    sat.ConfigArquivos.SetPastaCFeVenda((pasta / "vendas").string());
    sat.ConfigArquivos.SetPastaCFeCancelamento((pasta / "canc").string());
    std::vector<std::string> vendas, chaves;
    for (int i = 0; i < 2; ++i) {
        Venda();
        sat.EnviarDadosVenda();
        ASSERT_EQ(sat.Resposta.codigoDeRetorno, 6000) << sat.Resposta.mensagemRetorno;
        // Kept from the root element on, since a batch holds its documents without declarations.
        // This same text is later compared with the stored file.
        vendas.push_back(SemDeclaracao(sat.CFe.XMLOriginal(), "<CFe>"));
        chaves.push_back(sat.CFe.infCFe.ID);
    }
    // The CF-e as INI text goes with the component's document.
    const std::string ini = sat.GerarCFeIni();
    // Item sections are numbered with three digits, and the text has no blank lines.
    EXPECT_NE(ini.find("[Produto001]"), std::string::npos);
    EXPECT_EQ(ini.find("\n\n"), std::string::npos);

    // Cancels the second of the two sales, which is why the cancellation is later matched with
    // chaves[1].
    sat.CancelarUltimaVenda();
    ASSERT_EQ(sat.Resposta.codigoDeRetorno, 7000) << sat.Resposta.mensagemRetorno;
    const std::string canc = SemDeclaracao(sat.CFeCanc.XMLOriginal(), "<CFeCanc>");

    const auto arquivo = [&](const std::string& nome, const std::string& texto) {
        const fs::path p = pasta / nome;
        // The stream closes at the end of the statement, so the file is complete when its path is
        // handed on.
        std::ofstream(p, std::ios::binary) << texto;
        return p.string();
    };
    // Different white space stands around the two documents and must not end up in them. The
    // second argument asks for each document to be stored.
    ASSERT_TRUE(sat.LerLoteCFe(arquivo("v.xml", "<LoteCFe>\r\n  " + vendas[0] + "\n\t" + vendas[1] + "\n</LoteCFe>"), true));
    ASSERT_EQ(sat.LoteCFe.Count(), 2);
    EXPECT_EQ(sat.LoteCFeCanc.Count(), 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(sat.LoteCFe[i].infCFe.ID, chaves[i]);
        std::vector<fs::path> achados;
        // Searched through all subfolders by the key in the file name, so the test does not depend
        // on how the storage folder is divided.
        for (const auto& e : fs::recursive_directory_iterator(pasta / "vendas"))
            if (e.path().filename().string().find(chaves[i]) != std::string::npos) achados.push_back(e.path());
        ASSERT_EQ(achados.size(), 1u) << chaves[i];
        EXPECT_EQ(Ler(achados[0]), vendas[i]);
    }

    // Without the second argument nothing is stored. Each reading starts both lists anew: the two
    // sales of the previous batch are gone.
    ASSERT_TRUE(sat.LerLoteCFe(arquivo("c.xml", "<LoteCFeCanc>" + canc + "</LoteCFeCanc>")));
    EXPECT_EQ(sat.LoteCFe.Count(), 0);
    ASSERT_EQ(sat.LoteCFeCanc.Count(), 1);
    EXPECT_EQ(sat.LoteCFeCanc[0].infCFe.chCanc, "CFe" + chaves[1]);
    EXPECT_FALSE(fs::exists(pasta / "canc")) << "nothing stored when not asked";

    struct Caso {
        const char* texto;
        bool lote;
    };
    // A single document is no batch, nor is a root closed by another name or an empty file. A
    // batch whose only document has no end is still accepted as a batch, with nothing in it.
    for (const Caso& c : {Caso{"<CFe></CFe>", false}, Caso{"<LoteCFeCanc></LoteCFe>", false}, Caso{"", false},
                          Caso{"<LoteCFe><CFe>sem fim", true}}) {
        EXPECT_EQ(sat.LerLoteCFe(arquivo("x.xml", c.texto)), c.lote) << c.texto;
        // The cancellation read before must be gone even when the file is refused: the lists are
        // emptied in that case too.
        EXPECT_EQ(sat.LoteCFe.Count() + sat.LoteCFeCanc.Count(), 0) << c.texto;
    }
    // A document the reader refuses stops the batch with the reader's error.
    EXPECT_THROW(sat.LerLoteCFe(arquivo("r.xml", "<LoteCFe><CFe><x></CFe></LoteCFe>")), std::exception);
}

// The CF-e by e-mail through the program's mail component, to the loopback
// SMTP stand-in: the XML attached under its key, the message with its plain
// alternative, the copies and the files.
TEST_F(Componente, EmailComOXmlDoCFe) {
    // No mail component is assigned yet. The inner handler checks the message and throws again, so
    // that the macro can check the type.
    EXPECT_THROW(
        try { sat.EnviarEmail("a@b.com.br", "x"); } catch (const EKitSATErro& e) {
            EXPECT_STREQ(e.what(), "Componente DAZaRevo não associado");
            throw;
        },
        EKitSATErro);
    Venda();
    sat.EnviarDadosVenda();
    ASSERT_EQ(sat.Resposta.codigoDeRetorno, 6000) << sat.Resposta.mensagemRetorno;

    SmtpStandIn smtp(SmtpStandIn::Options{});
    pdv::net::TDAZaRevo mail;
    mail.Host = "127.0.0.1";
    mail.Port = QString::number(smtp.port());
    mail.From = "loja@exemplo.com.br";
    mail.IsHTML = true;
    mail.Attempts = 1;
    mail.TimeoutMs = 10000;
    // The component gets the address of a local object, so mail must live until the sending is
    // done.
    sat.MAIL = &mail;
    const fs::path anexo = fs::path(PDV_TEST_BINARY_DIR) / "anexo-cfe.txt";
    std::ofstream(anexo, std::ios::binary) << "termo de troca";
    sat.EnviarEmail("cliente@exemplo.com.br", "CF-e da sua compra", {"<p>Segue o <b>CF-e</b>.</p>"},
                    {"copia@exemplo.com.br"}, {anexo.string()});

    const auto msgs = smtp.messages();
    ASSERT_EQ(msgs.size(), 1u);
    // The copy travels as a further envelope recipient, after the main one.
    EXPECT_EQ(msgs[0].rcptTo, (std::vector<std::string>{"cliente@exemplo.com.br", "copia@exemplo.com.br"}));
    const ParsedMail p = ParsedMail::parse(msgs[0].data);
    EXPECT_EQ(p.decoded("Subject"), "CF-e da sua compra");
    ASSERT_EQ(p.attachments.size(), 2u);
    // The XML comes first, named AD plus the key, and the caller's files follow. Its content is
    // the stored original, byte for byte, so a signed coupon is not altered on the way.
    EXPECT_EQ(p.attachments[0].name, "AD" + sat.CFe.infCFe.ID + ".xml");
    EXPECT_EQ(p.attachments[0].data, sat.CFe.XMLOriginal());
    EXPECT_EQ(p.attachments[1].name, "anexo-cfe.txt");
    EXPECT_EQ(p.attachments[1].data, "termo de troca");
    ASSERT_NE(p.textType.find("multipart/alternative"), std::string::npos) << p.textType;
    // The body is itself a multipart. Its content type, which carries the boundary, is put back as
    // a header with a blank line after it, so that the same parser can open the inner parts.
    const ParsedMail corpo = ParsedMail::parse("Content-Type: " + p.textType + "\r\n\r\n" + p.text);
    // The plain alternative is the HTML message with its paragraph and bold tags removed.
    EXPECT_EQ(corpo.text, "Segue o CF-e.\r\n");
    EXPECT_NE(corpo.textType.find("text/plain"), std::string::npos);
}
