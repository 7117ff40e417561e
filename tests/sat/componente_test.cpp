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
#include "sat/KitSAT.h"

namespace {

using namespace pdv::teste::sat;
using namespace pdv::sat;
namespace fs = std::filesystem;

struct Ambiente {
    Ambiente(const char* nome, const char* valor) : nome_(nome) { setenv(nome, valor, 1); }
    ~Ambiente() { unsetenv(nome_); }
    const char* nome_;
};

std::string Ler(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

class Componente : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("PDV_SAT_STANDIN_FALHA");
        log = fs::path(PDV_TEST_BINARY_DIR) / ("kitlog-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".txt");
        fs::remove(log);
        sat.ArqLOG = log.string();
        sat.OnGetcodigoDeAtivacao = [](std::string& c) { c = "123456789"; };
        sat.OnGetsignAC = [](std::string& c) { c = SignAC(); };
        sat.SetModelo(satDinamico_cdecl);
        sat.SetNomeDLL(PDV_SAT_STANDIN);
        sat.Config.ide_CNPJ = "16716114000172";
        sat.Config.emit_CNPJ = "11222333000181";
        sat.Config.emit_IE = "111111111111";
        sat.Inicializar();
    }
    void Venda() {
        VendaSimples(sat.CFe);
        sat.CFe.ide.signAC = SignAC();
    }
    TKitSAT sat;
    fs::path log;
};

TEST_F(Componente, VendaAceitaLidaDeVoltaELogSemSegredo) {
    EXPECT_NE(sat.ConsultarSAT().find("|08000|"), std::string::npos);
    EXPECT_EQ(sat.Resposta.codigoDeRetorno, 8000);
    Venda();
    sat.EnviarDadosVenda();
    ASSERT_EQ(sat.Resposta.codigoDeRetorno, 6000) << sat.Resposta.mensagemRetorno;
    EXPECT_EQ(pdv::OnlyNumber(sat.CFe.infCFe.ID).size(), 44u);
    EXPECT_GT(sat.CFe.ide.nCFe, 0);
    EXPECT_GT(sat.CFe.ide.nserieSAT, 0);
    EXPECT_FALSE(sat.CFe.XMLOriginal().empty());
    EXPECT_FALSE(sat.AguardandoResposta());

    struct stat st {};
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string t = Ler(log);
    EXPECT_NE(t.find("Comando: EnviarDadosVenda"), std::string::npos);
    EXPECT_NE(t.find("Tempo de Processamento:"), std::string::npos);
    EXPECT_EQ(t.find("123456789"), std::string::npos) << "activation code in the log";
}

TEST_F(Componente, SegundoComandoDuranteOPrimeiroEhRecusado) {
    std::string erro;
    sat.OnAguardandoRespostaChange = [&] {
        if (!sat.AguardandoResposta()) return;
        try {
            sat.ConsultarSAT();
        } catch (const EKitSATErro& e) {
            erro = e.what();
        }
    };
    sat.ConsultarSAT();
    EXPECT_EQ(erro.rfind("SAT ocupado!\r\nAguardando resposta da sessão ", 0), 0u) << erro;
    EXPECT_FALSE(sat.AguardandoResposta());
}

TEST_F(Componente, SessaoDiferenteSoRegistraSemValidacaoEFalhaComValidacao) {
    Ambiente a("PDV_SAT_STANDIN_FALHA", "sessao");
    sat.ConsultarSAT();
    EXPECT_NE(Ler(log).find("ERRO: Sessao retornada pelo SAT ["), std::string::npos);
    EXPECT_EQ(sat.Resposta.codigoDeRetorno, 8000);

    sat.ValidarNumeroSessaoResposta = true;
    sat.NumeroTentativasValidarSessao = 1;
    try {
        sat.ConsultarSAT();
        ADD_FAILURE() << "mismatch not raised";
    } catch (const EKitSATErro& e) {
        // The query of the sent session finds none at the device (11003).
        EXPECT_EQ(std::string(e.what()).rfind("ERRO: SAT nao respondeu a sessao [", 0), 0u) << e.what();
    }
    EXPECT_NE(Ler(log).find("Consultando Sessao ["), std::string::npos);
    EXPECT_FALSE(sat.AguardandoResposta());
}

TEST_F(Componente, RespostaVaziaNaoDecodificaNada) {
    Ambiente a("PDV_SAT_STANDIN_FALHA", "vazio");
    Venda();
    sat.EnviarDadosVenda();
    EXPECT_EQ(sat.Resposta.codigoDeRetorno, 0);
    EXPECT_EQ(sat.Resposta.numeroSessao, 0);
    EXPECT_TRUE(sat.Resposta.mensagemRetorno.empty());
    EXPECT_TRUE(sat.CFe.infCFe.ID.empty());
    EXPECT_THROW(sat.ImprimirExtrato(), EKitSATErro);
    EXPECT_THROW(sat.EnviarDadosVenda("   "), EKitSATErro);
}

TEST_F(Componente, ModeloNaoMudaInicializadoENomeDaBiblioteca) {
    EXPECT_THROW(sat.SetModelo(satDinamico_stdcall), EKitSATErro);
    sat.DesInicializar();
    EXPECT_THROW(sat.SetModelo(mfe_Integrador_XML), EKitSATErro);  // no integrator linked
    struct Caso {
        const char* antes;
        const char* valor;
        const char* depois;
    };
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
