// The device library binding, met through the stand-in SAT library that the
// tests build (both the full one and one lacking ConsultarUltimaSessaoFiscal):
// a sale authorised and read back, its cancellation, the load messages, the
// reload, and hostile answers of the device.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "SatTestes.h"
#include "platform/kit/KitStr.h"
#include "sat/KitSATDinamico_cdecl.h"
#include "sat/KitSATDinamico_stdcall.h"
#include "sat/KitSATTexto.h"
#include "sat/pcnCFeCanc.h"
#include "sat/pcnRede.h"

namespace {

using namespace pdv::teste::sat;
using namespace pdv::sat;
namespace fs = std::filesystem;

// What the stand-in library last received ("Comando|arg|..."), read through
// a second handle on the same loaded library.
std::string UltimaChamada(const std::string& lib) {
    // RTLD_NOLOAD yields a handle only when the library is already in the process. Without it a
    // library nobody had loaded would be brought in fresh, and its empty record would pass for an
    // answer. Not loaded, or lacking the function, both give an empty string.
    void* h = dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h) return "";
    auto f = reinterpret_cast<const char* (*)()>(dlsym(h, "StandInUltimaChamada"));
    // The text is copied before dlclose, because the pointer returned belongs to the library and
    // is only good while it stays mapped.
    std::string r = f ? f() : "";
    dlclose(h);
    return r;
}

// Holds an environment variable for the length of a scope. The destructor removes the variable
// instead of putting back an earlier value, so nesting two on the same name leaves it unset. Only
// the pointer to the name is kept: pass a literal or something that outlives the object.
struct Ambiente {
    Ambiente(const char* nome, const char* valor) : nome_(nome) { setenv(nome, valor, 1); }
    ~Ambiente() { unsetenv(nome_); }
    const char* nome_;
};

class Biblioteca : public ::testing::Test {
protected:
    void SetUp() override {
        // A failure mode left in the environment that started the tests would spoil the ordinary
        // answers expected here.
        unsetenv("PDV_SAT_STANDIN_FALHA");
        dono.nome = PDV_SAT_STANDIN;
    }
    DonoTeste dono;
};

// The sale goes out in application form, the device answers 06000 with the
// authorised coupon in Base64, and the coupon read back has what the closing
// form stores.
TEST_F(Biblioteca, VendaAutorizadaLidaDeVolta) {
    TKitSATDinamico_cdecl sat(dono);
    sat.Inicializar();
    cfe::TCFe cfe;
    VendaSimples(cfe);
    // The sale is checked against the schema before it is sent, so a mistake in the generated text
    // shows here and not as a refusal by the device.
    const std::string env = cfe.GerarXML(true);
    ASSERT_EQ(ValidarContraSchema(env, SchemaAplicacao()), "");

    TKitSATResposta r;
    // SetRetornoStr splits the answer into fields and reads the leading ones as numbers: the code
    // 06000 arrives as 6000, without its leading zero.
    r.SetRetornoStr(sat.EnviarDadosVenda(env));
    EXPECT_EQ(r.numeroSessao, 123456);
    EXPECT_EQ(r.codigoDeRetorno, 6000);
    EXPECT_EQ(r.codigoDeErro, 0);
    EXPECT_EQ(r.mensagemRetorno, "Emitido com sucesso + conteúdo notas.");
    EXPECT_EQ(r.mensagemSEFAZ, "Autorizado");
    // This has to be an ASSERT: index 6, the seventh field, is read next with no bounds check of
    // its own.
    ASSERT_GT(r.RetornoLst.size(), 6u);

    const std::string xml = DecodificarBase64Estrito(r.RetornoLst[6]);
    ASSERT_EQ(ValidarContraSchema(xml, SchemaCompleto()), "");
    // The coupon is read into the same object that produced the sale, as an application would do
    // it. What the device added, such as number, key and signature, must now be in the model.
    cfe.SetXMLString(xml);
    EXPECT_EQ(cfe.ide.nCFe, 1);
    EXPECT_EQ(cfe.ide.nserieSAT, 900004019);
    EXPECT_GT(cfe.ide.dEmi(), 0);
    EXPECT_EQ(cfe.infCFe.ID.size(), 44u);
    EXPECT_TRUE(pdv::StrIsNumber(cfe.infCFe.ID));
    // The key is 44 digits and the last one checks the other 43: it is computed again from
    // characters 0 to 42 and compared with the digit at index 43.
    EXPECT_EQ(DigitoChave(cfe.infCFe.ID.substr(0, 43)), cfe.infCFe.ID[43] - '0');
    EXPECT_EQ(cfe.ide.assinaturaQRCODE.size(), 344u);
    EXPECT_FALSE(cfe.signature.SignatureValue.empty());
    EXPECT_EQ(cfe.Det.Count(), 2);
    EXPECT_EQ(cfe.Total.vCFe, C("50"));
    // Both accessors must give back the text as received, byte for byte. A document written again
    // from the fields could differ from what was signed.
    EXPECT_EQ(cfe.XMLOriginal(), xml);
    EXPECT_EQ(cfe.AsXMLString(), xml);

    // The complete form of the model read back passes the complete schema.
    cfe::TCFe copia;
    // A new object is used so that nothing of the sale sent earlier can fill a field that the
    // reading missed.
    copia.SetXMLString(xml);
    EXPECT_EQ(ValidarContraSchema(copia.GerarXML(false), SchemaCompleto()), "");

    // Cancelling it: the application form names the coupon; the 07000 answer
    // reads back into the cancellation document.
    cfecanc::TCFeCanc canc;
    canc.infCFe.versao = 0.07;
    // infCFe.ID holds the bare 44 digits, while the cancellation names the coupon with the CFe
    // prefix, so the prefix is added here and again in the comparison after the answer.
    canc.infCFe.chCanc = "CFe" + cfe.infCFe.ID;
    canc.ide.CNPJ = cfe.ide.CNPJ;
    canc.ide.signAC = cfe.ide.signAC;
    canc.ide.numeroCaixa = cfe.ide.numeroCaixa;
    canc.Dest.CNPJCPF = cfe.Dest.CNPJCPF;
    TKitSATResposta rc;
    // The coupon's key travels twice, as an argument and inside the document, and both come from
    // the same field so that they agree.
    rc.SetRetornoStr(sat.CancelarUltimaVenda(canc.infCFe.chCanc, canc.GerarXML(true)));
    EXPECT_EQ(rc.codigoDeRetorno, 7000) << rc.RetornoStr();
    ASSERT_GT(rc.RetornoLst.size(), 6u);
    canc.SetAsXMLString(DecodificarBase64Estrito(rc.RetornoLst[6]));
    EXPECT_EQ(canc.infCFe.chCanc, "CFe" + cfe.infCFe.ID);
    EXPECT_EQ(canc.infCFe.ID.size(), 44u);
    // The cancellation is a document with its own key. An equal one would mean that the key of the
    // cancelled sale had been taken for it.
    EXPECT_NE(canc.infCFe.ID, cfe.infCFe.ID);
    EXPECT_EQ(canc.Total.vCFe, C("50"));
    EXPECT_EQ(canc.Dest.CNPJCPF, "11144477735");
    EXPECT_EQ(canc.ide.numeroCaixa, 1);
    EXPECT_GT(canc.infCFe.dEmi(), 0);
    EXPECT_FALSE(canc.signature.DigestValue.empty());
}

// Sales of other kinds through the device: each is authorised, and the
// complete form of the coupon read back passes the complete schema and
// reads back to the same text.
TEST_F(Biblioteca, OutrasVendasAutorizadasNaFormaCompleta) {
    // Each case changes the simple sale through muda, and tem lists fragments that the complete
    // form must contain afterwards.
    struct Caso {
        const char* nome;
        std::function<void(cfe::TCFe&)> muda;
        std::vector<std::string> tem;
    } casos[] = {
        {"regime normal",
         [](cfe::TCFe& c) {
             c.Emit.cRegTrib = pdv::dfe::RTRegimeNormal;
             // Both items get the taxes. On a value of 25.00, ICMS at 18 gives 4.50, a percentage,
             // while PIS at 0.0165 gives 0.4125, written 0.41: its rate is a fraction. Mixing the
             // two conventions would put the result out by a factor of a hundred.
             for (int i = 0; i < c.Det.Count(); ++i) {
                 auto& imp = c.Det[i].Imposto;
                 imp.ICMS.CST = pdv::dfe::cst00;
                 imp.ICMS.pICMS = C("18");
                 imp.PIS.CST = pdv::dfe::pis01;
                 imp.PIS.vBC = C("25");
                 imp.PIS.pPIS = C("0.0165");
                 imp.COFINS.CST = pdv::dfe::cof01;
                 imp.COFINS.vBC = C("25");
                 imp.COFINS.pCOFINS = C("0.076");
             }
         },
         {"<vICMS>4.50</vICMS>", "<vPIS>0.41</vPIS>", "<cRegTrib>3</cRegTrib>"}},
        {"servico com ISSQN",
         [](cfe::TCFe& c) {
             c.Emit.IM = "12345";
             c.Emit.cRegTribISSQN = pdv::dfe::RTISSMEEPP;
             // Only the second item becomes a service. 25.00 at 5 percent gives 1.25, and the rate
             // is expected with three integer digits, as 005.00.
             auto& s = c.Det[1].Imposto.ISSQN;
             s.cNatOp = 1;
             s.vAliq = C("5");
             s.cMunFG = 3550308;
             s.cListServ = "01.01";
         },
         {"<vBC>25.00</vBC><vAliq>005.00</vAliq><vISSQN>1.25</vISSQN>"}},
        {"combustivel e desconto no subtotal",
         [](cfe::TCFe& c) {
             // 3.333 times 5.799 is 19.328067. With the fuel mark the expected value is 19.32 and
             // the rule is T, so the product is cut and not rounded, which would give 19.33. The
             // two blanks in the additional text must survive the trip too.
             c.Det[0].Prod.EhCombustivel = true;
             c.Det[0].Prod.qCom = C("3.333");
             c.Det[0].Prod.vUnCom = C("5.799");
             c.Total.DescAcrEntr.vDescSubtot = C("1");
             c.InfAdic.infCpl = "Volte  sempre";
         },
         {"<vProd>19.32</vProd><indRegra>T</indRegra>", "<vDescSubtot>1.00</vDescSubtot>", "<infCpl>Volte  sempre</infCpl>"}},
    };
    TKitSATDinamico_cdecl sat(dono);
    sat.Inicializar();
    for (auto& c : casos) {
        cfe::TCFe doc;
        VendaSimples(doc);
        c.muda(doc);
        const std::string env = doc.GerarXML(true);
        // An ASSERT inside this loop ends the whole test, so the cases after a refused one do not
        // run.
        ASSERT_EQ(ValidarContraSchema(env, SchemaAplicacao()), "") << c.nome;
        TKitSATResposta r;
        r.SetRetornoStr(sat.EnviarDadosVenda(env));
        ASSERT_EQ(r.codigoDeRetorno, 6000) << c.nome << ": " << r.mensagemRetorno;
        doc.SetXMLString(DecodificarBase64Estrito(r.RetornoLst.at(6)));
        const std::string completo = doc.GerarXML(false);
        EXPECT_EQ(ValidarContraSchema(completo, SchemaCompleto()), "") << c.nome;
        for (const auto& t : c.tem) EXPECT_NE(completo.find(t), std::string::npos) << c.nome << ": " << t << "\n" << completo;
        // Reading the complete form and writing it again must give the same text. A field that is
        // written but not read back, or read with less precision, would show as a difference here.
        cfe::TCFe de_novo;
        de_novo.SetXMLString(completo);
        EXPECT_EQ(de_novo.GerarXML(false), completo) << c.nome;
    }
}

// The base class has a model name but no device behind it: sending a sale and initialising both
// raise, and only the derived classes bring a library.
TEST_F(Biblioteca, ModeloDeCadaClasse) {
    EXPECT_EQ(TKitSATClass(dono).ModeloStr(), "Não Definido");
    EXPECT_EQ(TKitSATDinamico_cdecl(dono).ModeloStr(), "Emulador_SAT_Dinamico_cdecl");
    EXPECT_EQ(TKitSATDinamico_stdcall(dono).ModeloStr(), "Emulador_SAT_Dinamico");
    TKitSATClass base(dono);
    try {
        base.EnviarDadosVenda("<CFe/>");
        FAIL();
    } catch (const EKitSATErro& e) {
        // rfind with position 0 tests only the start of the message, and 0 means that it begins
        // with this text. What follows it is left free.
        EXPECT_EQ(std::string(e.what()).rfind("Procedure: EnviarDadosVenda \r\n não implementada para o SAT: Não Definido", 0), 0u);
    }
    EXPECT_THROW(base.Inicializar(), EKitSATErro);
}

// Needs zlib at the path written below. Where it is absent the loader would complain of a missing
// file instead of a missing function.
TEST_F(Biblioteca, MensagensDeCarga) {
    struct Caso {
        std::string nome, mensagem;
    } casos[] = {
        {"/nao/existe/SAT.so", "Arquivo não encontrado: /nao/existe/SAT.so"},
        // A real library without the device functions: the first one is named.
        {"/usr/lib/x86_64-linux-gnu/libz.so.1",
         "Erro ao carregar a função: AssociarAssinatura na Biblioteca: /usr/lib/x86_64-linux-gnu/libz.so.1"},
        // A bare name is looked for beside the executable only.
        {"libz.so.1", "Erro ao carregar a função: AssociarAssinatura na Biblioteca: libz.so.1"},
    };
    for (const auto& c : casos) {
        dono.nome = c.nome;
        TKitSATDinamico_cdecl sat(dono);
        try {
            sat.Inicializar();
            // ADD_FAILURE records the failure and goes on, so the remaining names are still tried.
            ADD_FAILURE() << c.nome;
        } catch (const EKitSATErro& e) {
            EXPECT_EQ(e.what(), c.mensagem);
        }
    }
}

TEST_F(Biblioteca, NomeSemPastaEhProcuradoAoLadoDoExecutavel) {
    dono.nome = fs::path(PDV_SAT_STANDIN).filename().string();
    TKitSATDinamico_cdecl sat(dono);
    ASSERT_NO_THROW(sat.Inicializar());
    EXPECT_EQ(TKitSATResposta().numeroSessao, 0);
    TKitSATResposta r;
    r.SetRetornoStr(sat.ConsultarSAT());
    EXPECT_EQ(r.codigoDeRetorno, 8000);
}

TEST_F(Biblioteca, BibliotecaGravavelPorTodosEhRecusada) {
    const fs::path pasta = fs::path(PDV_TEST_BINARY_DIR) / "sat_gravavel";
    fs::create_directories(pasta);
    // The folder loses its write permission for others first, so that the refusal below can only
    // come from the mode of the file itself.
    fs::permissions(pasta, fs::perms::others_write, fs::perm_options::remove);
    const fs::path lib = pasta / "SAT.so";
    fs::copy_file(PDV_SAT_STANDIN, lib, fs::copy_options::overwrite_existing);
    fs::permissions(lib, fs::perms::others_write, fs::perm_options::add);
    dono.nome = lib.string();
    TKitSATDinamico_cdecl sat(dono);
    try {
        sat.Inicializar();
        ADD_FAILURE();
    } catch (const EKitSATErro& e) {
        EXPECT_NE(std::string(e.what()).find("Biblioteca recusada"), std::string::npos) << e.what();
    }
    // The same object is tried again once the permission is gone. This shows both that the mode
    // was the reason and that a refused load leaves the object able to load later.
    fs::permissions(lib, fs::perms::others_write, fs::perm_options::remove);
    EXPECT_NO_THROW(sat.Inicializar());
}

// A library without this one function still loads, and the error is put off until the function is
// called. Compare MensagensDeCarga, where a missing AssociarAssinatura stops the load.
TEST_F(Biblioteca, SemConsultarUltimaSessaoFiscalSoEssaFalha) {
    dono.nome = PDV_SAT_STANDIN_SEM_ULTIMA;
    TKitSATDinamico_stdcall sat(dono);
    ASSERT_NO_THROW(sat.Inicializar());
    EXPECT_FALSE(sat.FuncaoCarregada("ConsultarUltimaSessaoFiscal"));
    try {
        sat.ConsultarUltimaSessaoFiscal();
        FAIL();
    } catch (const EKitSATErro& e) {
        EXPECT_EQ(e.what(), "Erro ao carregar a função: ConsultarUltimaSessaoFiscal na Biblioteca: " +
                                std::string(PDV_SAT_STANDIN_SEM_ULTIMA));
    }
    TKitSATResposta r;
    r.SetRetornoStr(sat.ConsultarSAT());
    EXPECT_EQ(r.codigoDeRetorno, 8000);
}

TEST_F(Biblioteca, RecargaResolveAsDezesseisDeNovo) {
    static const char* nomes[] = {
        "AssociarAssinatura", "AtivarSAT", "AtualizarSoftwareSAT", "BloquearSAT", "CancelarUltimaVenda",
        "ComunicarCertificadoICPBRASIL", "ConfigurarInterfaceDeRede", "ConsultarNumeroSessao", "ConsultarSAT",
        "ConsultarStatusOperacional", "DesbloquearSAT", "EnviarDadosVenda", "ExtrairLogs", "TesteFimAFim",
        "TrocarCodigoDeAtivacao", "ConsultarUltimaSessaoFiscal"};
    TKitSATDinamico_cdecl sat(dono);
    sat.Inicializar();
    for (const char* n : nomes) EXPECT_TRUE(sat.FuncaoCarregada(n)) << n;
    sat.DesInicializar();
    // After unloading, no function may still count as loaded: a pointer kept from before would
    // lead into a library that may no longer be mapped. The call below must raise instead of using
    // one.
    for (const char* n : nomes) EXPECT_FALSE(sat.FuncaoCarregada(n)) << n;
    EXPECT_THROW(sat.ConsultarSAT(), EKitSATErro);
    sat.Inicializar();
    for (const char* n : nomes) EXPECT_TRUE(sat.FuncaoCarregada(n)) << n;
    TKitSATResposta r;
    r.SetRetornoStr(sat.ConsultarSAT());
    EXPECT_EQ(r.codigoDeRetorno, 8000);
}

TEST_F(Biblioteca, ArgumentosQueChegamAoDispositivo) {
    TKitSATDinamico_cdecl sat(dono);
    sat.Inicializar();
    // ConsultarSAT takes the session only.
    sat.ConsultarSAT();
    EXPECT_EQ(UltimaChamada(PDV_SAT_STANDIN), "ConsultarSAT|123456");
    // An empty current code is replaced by the configured activation code,
    // and the new code goes twice (with its confirmation).
    TKitSATResposta r;
    // The arguments recorded are the session, the current code taken from dono, the option 1, then
    // the new code twice.
    r.SetRetornoStr(sat.TrocarCodigoDeAtivacao("", 1, "987654321"));
    EXPECT_EQ(r.codigoDeRetorno, 18000);
    EXPECT_EQ(UltimaChamada(PDV_SAT_STANDIN), "TrocarCodigoDeAtivacao|123456|123456789|1|987654321|987654321");
    // The device now wants the new code.
    r.SetRetornoStr(sat.ConsultarStatusOperacional());
    EXPECT_EQ(r.codigoDeRetorno, 10001);
    // Changed after the object was built and yet seen in the next call: the activation code is
    // taken from dono at call time, not copied once.
    dono.codigo = "987654321";
    r.SetRetornoStr(sat.AtivarSAT(1, "11111111111111", 35));
    EXPECT_EQ(UltimaChamada(PDV_SAT_STANDIN), "AtivarSAT|123456|1|987654321|11111111111111|35");
    EXPECT_EQ(r.codigoDeRetorno, 4000);
    r.SetRetornoStr(sat.TrocarCodigoDeAtivacao("987654321", 1, "123456789"));
    EXPECT_EQ(r.codigoDeRetorno, 18000);
}

TEST_F(Biblioteca, StatusOperacionalDeVinteOitoCampos) {
    TKitSATDinamico_cdecl sat(dono);
    sat.Inicializar();
    // The state may come as a number or as a name. One that is not recognised becomes
    // opDESCONHECIDO and its raw text is kept, as with 7; for a known state the text stays empty.
    struct Caso {
        const char* estado;
        TKitSATEstadoOperacao esperado;
        const char* texto;
    } casos[] = {{"0", opDESBLOQUEADO, ""},
                 {"4", opBLOQUEIO_DESATIVACAO, ""},
                 {"BLOQUEIO_SEFAZ", opBLOQUEIO_SEFAZ, ""},
                 {"7", opDESCONHECIDO, "7"},
                 {"12", opDESCONHECIDO, "12"},
                 {"QUEBRADO", opDESCONHECIDO, "QUEBRADO"}};
    for (const auto& c : casos) {
        // Lives for one turn of the loop, so each case sets its own state and the variable is gone
        // when the test ends.
        Ambiente a("PDV_SAT_STANDIN_ESTADO", c.estado);
        TKitSATResposta r;
        r.SetRetornoStr(sat.ConsultarStatusOperacional());
        ASSERT_EQ(r.codigoDeRetorno, 10000);
        ASSERT_EQ(r.RetornoLst.size(), 28u);
        TKitSATStatus st;
        TRede rede;
        // One call fills two objects: the device status, and the network settings through the
        // pointer.
        st.LerCampos(r.RetornoLst, &rede);
        EXPECT_EQ(st.ESTADO_OPERACAO, c.esperado) << c.estado;
        EXPECT_EQ(st.ESTADO_OPERACAO_Texto, c.texto);
        EXPECT_EQ(st.NSERIE, "900004019");
        EXPECT_EQ(rede.tipoLan, lanDHCP);
        EXPECT_EQ(rede.lanIP, "192.168.0.50");
        EXPECT_EQ(rede.lanDNS2, "8.8.4.4");
        EXPECT_EQ(st.LAN_MAC, "00:1A:2B:3C:4D:5E");
        EXPECT_EQ(st.VER_LAYOUT, "0.07");
        EXPECT_EQ(st.LISTA_FINAL, "35261211111111111111599000040190000421234561");
        EXPECT_EQ(st.DH_ATUAL, pdv::EncodeDateTime(2026, 12, 16, 10, 15, 0));
        EXPECT_EQ(st.CERT_VENCIMENTO, pdv::EncodeDateTime(2030, 1, 1));
    }
}

// Bad answers of the device end in EKitSATErro and leave the document as it
// was: the sale data sent stays in the model, nothing half read.
TEST_F(Biblioteca, RespostasHostisDoDispositivo) {
    TKitSATDinamico_cdecl sat(dono);
    sat.Inicializar();
    // erroNoPayload marks the cases whose answer looks like a success, code 6000, but whose
    // seventh field cannot be read as a coupon.
    struct Caso {
        const char* falha;
        int codigo;
        bool erroNoPayload;
    } casos[] = {{"payload", 6000, true}, {"naocfe", 6000, true}, {"idcurto", 6000, true},
                 {"ocupado", 6098, false}, {"vazio", 0, false}, {"sessao", 6000, false}};
    for (const auto& c : casos) {
        Ambiente a("PDV_SAT_STANDIN_FALHA", c.falha);
        cfe::TCFe doc;
        VendaSimples(doc);
        const std::string env = doc.GerarXML(true);
        TKitSATResposta r;
        r.SetRetornoStr(sat.EnviarDadosVenda(env));
        EXPECT_EQ(r.codigoDeRetorno, c.codigo) << c.falha;
        // A session number other than the one sent, 123456, is reported as it came and raises
        // nothing: comparing the two is left to the caller.
        if (std::string(c.falha) == "sessao") { EXPECT_EQ(r.numeroSessao, 123457); }
        // An empty answer is not an error for the parser. It leaves zeros, an empty message and an
        // empty list, so the code must be looked at before the list is indexed.
        if (std::string(c.falha) == "vazio") {
            EXPECT_EQ(r.numeroSessao, 0);
            EXPECT_EQ(r.mensagemRetorno, "");
            EXPECT_TRUE(r.RetornoLst.empty());
        }
        if (!c.erroNoPayload) continue;
        try {
            // The error may come from the Base64 decoding or from the reading of the coupon; the
            // caller sees EKitSATErro for both.
            doc.SetXMLString(DecodificarBase64Estrito(r.RetornoLst.at(6)));
            ADD_FAILURE() << c.falha;
        } catch (const EKitSATErro& e) {
            EXPECT_FALSE(std::string(e.what()).empty());
        }
        // GerarXML left its own text as the original, and a failed reading must not replace it.
        // Number and key stay empty because only an authorised coupon brings them.
        EXPECT_EQ(doc.XMLOriginal(), env) << c.falha;
        EXPECT_EQ(doc.Det.Count(), 2) << c.falha;
        EXPECT_EQ(doc.ide.nCFe, 0) << c.falha;
        EXPECT_EQ(doc.infCFe.ID, "") << c.falha;
    }
}

TEST_F(Biblioteca, CodigoDeAtivacaoErradoEVendaInvalida) {
    TKitSATDinamico_cdecl sat(dono);
    sat.Inicializar();
    cfe::TCFe doc;
    VendaSimples(doc);
    dono.codigo = "000";
    TKitSATResposta r;
    r.SetRetornoStr(sat.EnviarDadosVenda(doc.GerarXML(true)));
    EXPECT_EQ(r.codigoDeRetorno, 6001);
    EXPECT_EQ(r.mensagemRetorno, "Código de ativação inválido");
    dono.codigo = "123456789";
    // The stand-in checks the sale against the application schema first.
    doc.Det[0].Prod.uCom = "";
    r.SetRetornoStr(sat.EnviarDadosVenda(doc.GerarXML(true)));
    EXPECT_EQ(r.codigoDeRetorno, 6010);
    EXPECT_EQ(r.codigoDeErro, 1999);
}

}  // namespace
