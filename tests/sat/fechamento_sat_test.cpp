// The CF-e of a sale at the closing's fiscal seam, on a real Firebird
// database: a SAT shop ('S') through the stand-in device library and an MF-e
// shop ('M') through the stand-in integrator process and its folders; the
// record 'T' with key, XML and SAT numbers; the extract in the printer's
// capture file with the key's barcode and a QR code that zbarimg reads; the
// device's refusals (record left 'O', nothing accepted); one CF-e
// per sale.
#include "support/MataFilho.h"
#include "support/SemDialogos.h"
#include "IntegradorProcesso.h"
#include "closing/Fechamento.h"
#include "closing/uDMSat.h"
#include "closing/uDmNFe.h"
#include "closing/uFechaVenda.h"
#include "core/Udados.h"
#include "core/schema/TabelasImpressao.h"
#include "peripherals/fiscal_printouts/png_support.h"
#include "platform/ui/ModalTesting.h"
#include "support/LojaSat.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <thread>

using namespace pdv::closing;
namespace fs = std::filesystem;

namespace {

QByteArray Ler(const QString& f)
{
    QFile q(f);
    return q.open(QIODevice::ReadOnly) ? q.readAll() : QByteArray();
}

// The QR code stored in an ESC/POS stream (GS ( k, function 180), drawn and read by zbarimg.
std::string QRDoCupom(const QByteArray& b, const fs::path& png)
{
    const std::string s = b.toStdString();
    const std::string cmd = std::string("\x1D(k", 3);
    for (std::size_t i = s.find(cmd); i != std::string::npos; i = s.find(cmd, i + 1)) {
        const std::size_t n = static_cast<unsigned char>(s[i + 3]) + 256u * static_cast<unsigned char>(s[i + 4]);
        if (n >= 3 && s[i + 5] == '1' && s[i + 6] == 'P') {
            pdv::peripherals::TKitBitmap bmp;
            pdv::peripherals::PintarQRCode(s.substr(i + 8, n - 3), bmp);
            pdv::peripherals::teste::BitmapParaPng(bmp, 4, png);
            return pdv::peripherals::teste::Zbar(png);
        }
    }
    return "";
}

struct Ambiente {
    Ambiente(const char* nome, const char* valor) : nome_(nome) { setenv(nome, valor, 1); }
    ~Ambiente() { unsetenv(nome_); }
    const char* nome_;
};

class FechamentoSat : public pdv::test::DadosFixture {
protected:
    void SetUp() override
    {
        DadosFixture::SetUp();
        unsetenv("PDV_SAT_STANDIN_FALHA");
        dados->nometerminal = "CX01";
        dados->idEmpresa = 1;
        dados->idCaixa = 7;
        dados->TerminalCaixa = true;
        pdv::core::schema::ensureColunasImpressora(db);
        // Per test and per process: the program runs beside its server variant.
        pasta = std::string(PDV_TEST_BINARY_DIR) + "/fechamento-sat-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" + std::to_string(::getpid());
        fs::remove_all(pasta);
        fs::create_directories(pasta);
        cupom = QString::fromStdString(pasta) + "/cupom.prn";
        // The component's log (KITLOG.TXT) is written in the working folder:
        // the test's own.
        anterior = fs::current_path();
        fs::current_path(pasta);
        db.execute("insert into EMPRESA (CODIGO, RAZAO, FANTASIA, CNPJ, IE, ENDERECO, NUMERO, BAIRRO, CIDADE, UF, CEP, "
                   "ID_UF, ID_CIDADE, CRT, EXIBE_ESTOQUE_FISCAL, SITE) values (1, 'LOJA TESTE LTDA', 'LOJA <TESTE>', "
                   "'11.222.333/0001-81', '111.111.111.111', 'RUA A', '10', 'CENTRO', 'SAO PAULO', 'SP', '01001-000', "
                   "35, 3550308, 1, 'N', 'www.loja.com.br')");
        db.execute("insert into VENDAS_PARAMETROS (EMPRESA, AMBIENTE, CLIENTE_PADRAO) values (1, 0, 1)");
        db.execute("insert into VENDAS_TERMINAIS (NOME, EMPRESA, SERIE, NUMERACAO_INICIAL, MODELO, PORTA, TIPOIMPRESSORA, "
                   "COLUNAS, ESPACO_ENTRE_LINHAS, LINHAS_ENTRE_CUPOM) values ('CX01', 1, '1', '1', 'EPSON', :p, '2', 48, "
                   "'0', '0')",
                   {{"p", "FILE:" + cupom}});
        pdv::test::LojaEmissoraSat(db, "CX01", PDV_SAT_STANDIN);
        db.execute("insert into PESSOA (CODIGO, RAZAO) values (1, 'CONSUMIDOR')");
        db.execute("insert into PESSOA (CODIGO, RAZAO, CNPJ) values (2, 'MARIA & FILHOS', '529.982.247-25')");
        db.execute("insert into IBPT (CODIGO, NACIONALFEDERAL, IMPORTADOSFEDERAL, ESTADUAL, MUNICIPAL) "
                   "values ('19059090', '4.20', '6.10', '18.00', '0.00')");
        produto(10, "PAO DE FORMA <INTEGRAL>", "7891000315507");
        produto(20, "BOLO", "SEM GTIN");
        for (const char* f : {"1, 'DINHEIRO', 'D'", "2, 'CARTAO CREDITO', 'C'", "3, 'PIX', 'I'", "4, 'VALE TROCA', 'T'"})
            db.execute(QString("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO) values (%1)").arg(f));
        dmSat = std::make_unique<TDMSat>(*dados);
        dm = std::make_unique<TdmNFe>(*dados);
        dm->sat = dmSat.get();
        RegistraEmissaoNFCe(servicos, *dm);
    }
    void TearDown() override
    {
        DadosFixture::TearDown();
        std::error_code ec;
        fs::current_path(anterior, ec);
        fs::remove_all(pasta, ec);
    }
    void produto(int c, const char* d, const char* barra)
    {
        db.execute("insert into PRODUTO (CODIGO, DESCRICAO, CODBARRA, UNIDADE, NCM, CFOP, CSTICMS, CSOSN, CSTS, ALIQ_ICM, "
                   "ALIQ_PIS, ALIQ_COF) values (:c, :d, :b, 'UN', '19059090', '5102', '000', '102', '49', 0, 0, 0)",
                   {{"c", c}, {"d", d}, {"b", barra}});
    }
    // Two items (12.50 and 7.50); the payment lines are (form, value).
    void venda(int codigo, const std::vector<std::pair<int, const char*>>& linhas, int cliente = 1, const char* dinheiro = "0")
    {
        db.execute("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, ID_CLIENTE, SUBTOTAL, DESCONTO, ACRESCIMO, TOTAL, "
                   "DINHEIRO, TROCO, SITUACAO, CPF_NOTA) values (:c, 1, :cli, 20, 0, 0, 20, :din, 0, 'X', '1234.567-8')",
                   {{"c", codigo}, {"cli", cliente}, {"din", dinheiro}});
        int i = 0;
        for (auto [p, v] : {std::pair{10, "12.5"}, std::pair{20, "7.5"}})
            db.execute("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM, VDESCONTO, "
                       "ACRESCIMO, TOTAL, UNIDADE) values (:k, :c, :i, :p, 1, :v, :v, 0, 0, :v, 'UN')",
                       {{"k", codigo * 10 + i}, {"c", codigo}, {"i", ++i}, {"p", p}, {"v", v}});
        int k = 0;
        for (auto [f, v] : linhas)
            db.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR) values (:k, :c, :f, :v)",
                       {{"k", codigo * 10 + k++}, {"c", codigo}, {"f", f}, {"v", v}});
    }
    QString registro(int v, const char* coluna)
    {
        return db.scalar(QString("select %1 from NFCE_MASTER where FK_VENDA = :v").arg(coluna), {{"v", v}}).toString();
    }
    int envios() const
    {
        QFile f("KITLOG.TXT");
        if (!f.open(QIODevice::ReadOnly)) return 0;
        return f.readAll().count("Comando: EnviarDadosVenda");
    }
    // The refusal's text, after the closing's prefix.
    QString recusa(int v)
    {
        try {
            servicos.emissaoFiscal(*dados, v);
        } catch (const ErroFechamento& e) {
            return e.mensagem();
        }
        return QStringLiteral("(sem erro)");
    }

    std::string pasta;
    fs::path anterior;
    QString cupom;
    std::unique_ptr<TDMSat> dmSat;
    std::unique_ptr<TdmNFe> dm;
    ServicosFechamento servicos;
};

// The SAT module reaches the NF-e module from whoever made both: without one
// handed in, a CF-e stops with its message, nothing is sent or stored, and the
// start-up asks the device nothing.
TEST_F(FechamentoSat, SemModuloSatEntregueNadaEEnviado)
{
    venda(2, {{1, "20"}}, 1, "20");
    dm->sat = nullptr;
    EXPECT_TRUE(recusa(2).contains("O módulo SAT não foi iniciado neste terminal.")) << recusa(2).toStdString();
    EXPECT_EQ(envios(), 0);
    EXPECT_TRUE(registro(2, "CHAVE").isEmpty());
    EXPECT_TRUE(ResolveCFePendentes(*dados, nullptr).isEmpty());
    dm->sat = dmSat.get();
    EXPECT_EQ(servicos.emissaoFiscal(*dados, 2).estado, Desfecho::Estado::Feito);
    EXPECT_EQ(envios(), 1);
}

TEST_F(FechamentoSat, SatRegistraEImprimeOExtratoComChaveEQRCode)
{
    venda(1, {{1, "10"}, {2, "10"}}, 1, "10");
    const Desfecho d = servicos.emissaoFiscal(*dados, 1);
    ASSERT_EQ(d.estado, Desfecho::Estado::Feito) << d.motivo.toStdString();
    EXPECT_TRUE(d.motivo.isEmpty()) << d.motivo.toStdString();
    EXPECT_EQ(registro(1, "SITUACAO"), "T");
    const QString chave = registro(1, "CHAVE");
    EXPECT_TRUE(std::regex_match(chave.toStdString(), std::regex("35\\d{42}"))) << chave.toStdString();
    EXPECT_GT(registro(1, "SAT_NUMERO_CFE").toInt(), 0);
    EXPECT_FALSE(registro(1, "SAT_NUMERO_SERIE").isEmpty());
    EXPECT_FALSE(registro(1, "DATA_EMISSAO").isEmpty());
    EXPECT_TRUE(registro(1, "XML").contains("<CFe")) << registro(1, "XML").left(200).toStdString();
    EXPECT_EQ(registro(1, "FLAG"), "N");
    EXPECT_EQ(envios(), 1);

    // What the device received: the issuer without its mask, checkout 7,
    // cash and a credit card with administrator 999 and the sale as authorisation.
    const auto& c = dmSat->KitSAT1.CFe;
    EXPECT_EQ(c.Emit.CNPJ, "11222333000181");
    EXPECT_EQ(c.ide.numeroCaixa, 7);
    ASSERT_EQ(c.Pagto.Count(), 2);
    EXPECT_EQ(c.Pagto[1].cMP, pdv::dfe::mpCartaodeCredito);
    EXPECT_EQ(c.Pagto[1].cAdmC, 999);
    EXPECT_TRUE(c.Dest.CNPJCPF.empty()) << "a default-client sale with an 8-digit CPF text has no recipient document";

    const QByteArray b = Ler(cupom);
    ASSERT_FALSE(b.isEmpty());
    EXPECT_TRUE(b.contains("EXTRATO No. "));
    EXPECT_TRUE(b.contains("001 7891000315507 PAO DE FORMA <INTEGR")) << "the product text prints as written";
    std::string pares = "{C";
    const std::string k = chave.toStdString();
    for (std::size_t i = 0; i < k.size(); i += 2) pares += static_cast<char>((k[i] - '0') * 10 + (k[i + 1] - '0'));
    EXPECT_TRUE(b.contains(QByteArray::fromStdString(pares))) << "key barcode (Code 128 C)";
    const std::string qr = QRDoCupom(b, fs::path(pasta) / "qr.png");
    const std::regex campos(k + "\\|\\d{14}\\|20\\.00\\|\\|[A-Za-z0-9+/=]+");
    EXPECT_TRUE(std::regex_match(qr, campos)) << qr;

    // One CF-e per sale: a retry sends nothing.
    EXPECT_EQ(servicos.emissaoFiscal(*dados, 1).estado, Desfecho::Estado::Feito);
    EXPECT_EQ(envios(), 1);
}

TEST_F(FechamentoSat, RecusasDeixamORegistroAbertoENadaAceito)
{
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        const char* texto;
    };
    const std::vector<Caso> casos = {
        {"codigo do aparelho", [&] { db.execute("update VENDAS_PARAMETROS set CODIGO_ATIVACAO = '999'"); },
         "0 - C"},
        {"fora de operacao", [] { setenv("PDV_SAT_STANDIN_FALHA", "inoperante", 1); }, "SAT bloqueado pelo contribuinte"},
        {"gtin", [&] { db.execute("update PRODUTO set CODBARRA = '7891000315508' where CODIGO = 10"); },
         "Erro ao processar pagamentos: GTIN inválido: "},
        {"csosn", [&] { db.execute("update PRODUTO set CSOSN = '999' where CODIGO = 20"); },
         "Erro ao processar pagamentos: Código do VSOSN \"999\" inválido para o item \"20 - BOLO\""},
    };
    int v = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.execute("update VENDAS_PARAMETROS set CODIGO_ATIVACAO = '123456789'");
        db.execute("update PRODUTO set CODBARRA = '7891000315507', CSOSN = '102' where CODIGO = 10");
        db.execute("update PRODUTO set CSOSN = '102' where CODIGO = 20");
        unsetenv("PDV_SAT_STANDIN_FALHA");
        c.prepara();
        venda(++v, {{1, "20"}}, 1, "20");
        const QString m = recusa(v);
        unsetenv("PDV_SAT_STANDIN_FALHA");
        EXPECT_TRUE(m.startsWith("Erro ao transmitir venda: ")) << m.toStdString();
        EXPECT_TRUE(m.contains(QString::fromUtf8(c.texto))) << m.toStdString();
        EXPECT_EQ(registro(v, "SITUACAO"), "O");
        EXPECT_TRUE(registro(v, "CHAVE").isEmpty());
    }
    EXPECT_EQ(db.scalar("select count(*) from NFCE_MASTER where SITUACAO = 'T'").toInt(), 0);

    db.execute("delete from VENDAS_PARAMETROS");
    venda(++v, {{1, "20"}}, 1, "20");
    const QString m = recusa(v);
    EXPECT_EQ(m, QString::fromUtf8("Erro ao transmitir venda: Módulo DF-e ainda não foi configurado, impossível continuar!"));
}

// The same refusals through the whole conclusion: F10 on the closing form
// shows "Erro ao transmitir venda: " with the device's or the rule's text,
// the fiscal record stays 'O', nothing is accepted and the sale stays open.
TEST_F(FechamentoSat, F10RecusadoMostraOErroEDeixaAVendaAberta)
{
    // The closing form finds its terminal by the computer's name.
    dados->nometerminal = dados->Getcomputer();
    db.execute("update VENDAS_TERMINAIS set NOME = :n, EH_CAIXA = 'S', PDV = 'S', FLAG = 'N', USAGAVETA = 'N', "
               "IMPRIME = 'N'",
               {{"n", dados->nometerminal}});
    db.execute("update FORMA_PAGAMENTO set ATIVO = 'S'");
    db.execute("insert into USUARIOS (CODIGO, LOGIN, ATIVO) values (1, 'CAIXA', 'S')");
    db.execute("insert into VENDEDORES (CODIGO, NOME) values (1, 'VENDEDOR')");
    db.execute("insert into CONTAS (CODIGO, EMPRESA, DESCRICAO, TIPO, SITUACAO, ATIVO, ID_USUARIO, LOTE) values "
               "(7, 1, 'CAIXA 01', 'S', 'A', 'S', 1, 1)");
    pdv::teste::sat::IntegradorProcesso mudo("f10-mudo", "silencio");
    auto agora = std::make_shared<double>(pdv::Now());
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        const char* texto;
    };
    const std::vector<Caso> casos = {
        {"codigo do aparelho", [&] { db.execute("update VENDAS_PARAMETROS set CODIGO_ATIVACAO = '999'"); }, "0 - C"},
        {"fora de operacao", [] { setenv("PDV_SAT_STANDIN_FALHA", "inoperante", 1); }, "SAT bloqueado pelo contribuinte"},
        {"gtin", [&] { db.execute("update PRODUTO set CODBARRA = '7891000315508' where CODIGO = 10"); },
         "GTIN inválido: "},
        {"csosn", [&] { db.execute("update PRODUTO set CSOSN = '999' where CODIGO = 20"); },
         "Código do VSOSN \"999\" inválido"},
        {"integrador mudo",
         [&] {
             db.execute("update VENDAS_PARAMETROS set TIPO_APLICATIVO = 'M'");
             db.execute("update VENDAS_TERMINAIS set TIPO_SAT_DLL = 'mfe_Integrador_XML', PASTA_INTEGRADOR_INPUT = :i, "
                        "PASTA_INTEGRADOR_OUTPUT = :o",
                        {{"i", QString::fromStdString(mudo.entrada.string())},
                         {"o", QString::fromStdString(mudo.saida.string())}});
             dmSat->KitIntegrador1.ComandoIntegrador().Agora = [agora] { return *agora; };
             dmSat->KitIntegrador1.ComandoIntegrador().Dormir = [agora](int ms) {
                 *agora += ms / 86400000.0;
                 std::this_thread::sleep_for(std::chrono::milliseconds(2));
             };
         },
         "Sem Resposta do Integrador"},
        {"sem parametros", [&] { db.execute("delete from VENDAS_PARAMETROS"); },
         "Módulo DF-e ainda não foi configurado, impossível continuar!"},
    };
    int v = 100;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        c.prepara();
        venda(++v, {});
        db.execute("update VENDAS_MASTER set FK_CAIXA = 7, FK_USUARIO = 1, FK_VENDEDOR = 1, TELA = 'PDV', "
                   "NOME = 'CONSUMIDOR', DINHEIRO = 0, CPF_NOTA = null where CODIGO = :v",
                   {{"v", v}});
        {
            TfrmFechaVenda f(*dados, v, nullptr, servicos);
            f.show();
            QApplication::processEvents();
            auto& fe = f.fechamento();
            for (std::size_t i = 0; i < fe.linhas.size(); ++i)
                if (fe.linhas[i].idForma == 1) fe.setValor(int(i), *pdv::Currency::parse("20.00"));
            f.atualizaTela();
            modal->expectMessage(QString::fromUtf8(c.texto));
            QTest::keyClick(&f, Qt::Key_F10);
            ASSERT_FALSE(modal->asked().empty());
            EXPECT_TRUE(modal->asked().back().text.startsWith(QString::fromUtf8("Erro ao transmitir venda: ")))
                << modal->asked().back().text.toStdString();
            EXPECT_FALSE(f.vFinalizou);
            EXPECT_TRUE(f.isVisible());
        }
        unsetenv("PDV_SAT_STANDIN_FALHA");
        EXPECT_EQ(db.scalar("select SITUACAO from VENDAS_MASTER where CODIGO = :v", {{"v", v}}).toString(), "X");
        if (std::string(c.nome) != "sem parametros") { EXPECT_EQ(registro(v, "SITUACAO"), "O"); }
        EXPECT_TRUE(registro(v, "CHAVE").isEmpty());
        // Back to a shop that issues, for the next case.
        db.execute("update VENDAS_PARAMETROS set CODIGO_ATIVACAO = '123456789', TIPO_APLICATIVO = 'S'");
        db.execute("update VENDAS_TERMINAIS set TIPO_SAT_DLL = 'satDinamico_cdecl'");
        db.execute("update PRODUTO set CODBARRA = '7891000315507', CSOSN = '102' where CODIGO = 10");
        db.execute("update PRODUTO set CSOSN = '102' where CODIGO = 20");
    }
    EXPECT_EQ(db.scalar("select count(*) from NFCE_MASTER where SITUACAO = 'T'").toInt(), 0);
    EXPECT_EQ(db.scalar("select count(*) from VENDAS_MASTER where SITUACAO = 'F'").toInt(), 0);
}

TEST_F(FechamentoSat, PagamentosDoCFePorTipoEDestinatario)
{
    // One line of each payment type; the CF-e sent carries the code of the
    // table (R, P, I and B add none).
    struct Caso {
        const char* tipo;
        int cMP;  // -1: no CF-e payment
    };
    const std::vector<Caso> casos = {{"D", 1}, {"Q", 2}, {"T", 99}, {"N", 99}, {"X", 99}, {"V", 99}, {"C", 3},
                                     {"E", 4},  {"F", 5}, {"R", -1}, {"P", -1}, {"I", -1}, {"B", -1}};
    int forma = 10, v = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        db.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO) values (:c, 'FORMA', :t)",
                   {{"c", ++forma}, {"t", c.tipo}});
        venda(++v, {{forma, "20"}}, 1, "20");
        std::string enviado;
        dmSat->KitSAT1.OnEnviarDadosVenda = [&](const std::string& dados, std::string&) { enviado = dados; };
        try {
            servicos.emissaoFiscal(*dados, v);
        } catch (const ErroFechamento&) {
            // a device that refuses a CF-e paying less than its total says so; nothing is lost
        }
        if (c.cMP < 0) {
            EXPECT_EQ(enviado.find("<cMP>"), std::string::npos) << enviado;
            continue;
        }
        char cmp[24];
        std::snprintf(cmp, sizeof cmp, "<cMP>%02d</cMP>", c.cMP);
        EXPECT_NE(enviado.find(cmp), std::string::npos) << enviado;
        EXPECT_NE(enviado.find("<vMP>20.00</vMP>"), std::string::npos);
        const bool cartao = c.cMP == 3 || c.cMP == 4;
        EXPECT_EQ(enviado.find("<cAdmC>999</cAdmC>") != std::string::npos, cartao);
    }
    dmSat->KitSAT1.OnEnviarDadosVenda = nullptr;

    // A customer sale: the record's CPF and the customer's name.
    venda(++v, {{1, "20"}}, 2, "20");
    db.execute("update VENDAS_MASTER set CPF_NOTA = '529.982.247-25' where CODIGO = :v", {{"v", v}});
    std::string enviado;
    dmSat->KitSAT1.OnEnviarDadosVenda = [&](const std::string& dados, std::string&) { enviado = dados; };
    servicos.emissaoFiscal(*dados, v);
    dmSat->KitSAT1.OnEnviarDadosVenda = nullptr;
    EXPECT_NE(enviado.find("<CPF>52998224725</CPF>"), std::string::npos) << enviado;
    EXPECT_NE(enviado.find("<xNome>MARIA &amp; FILHOS</xNome>"), std::string::npos);
}

TEST_F(FechamentoSat, MFePelasPastasDoIntegrador)
{
    pdv::teste::sat::IntegradorProcesso proc("fechamento");
    ASSERT_GT(proc.pid, 0);
    db.execute("update VENDAS_PARAMETROS set TIPO_APLICATIVO = 'M'");
    db.execute("update VENDAS_TERMINAIS set TIPO_SAT_DLL = 'mfe_Integrador_XML', PASTA_INTEGRADOR_INPUT = :i, "
               "PASTA_INTEGRADOR_OUTPUT = :o",
               {{"i", QString::fromStdString(proc.entrada.string())}, {"o", QString::fromStdString(proc.saida.string())}});
    venda(1, {{1, "20"}}, 1, "20");
    const Desfecho d = servicos.emissaoFiscal(*dados, 1);
    ASSERT_EQ(d.estado, Desfecho::Estado::Feito) << d.motivo.toStdString();
    EXPECT_EQ(registro(1, "SITUACAO"), "T");
    EXPECT_EQ(registro(1, "CHAVE").size(), 44);
    proc.Parar();
    const auto r = proc.Recebidos();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_TRUE(std::regex_match(r[1].first, std::regex("enviardadosvenda-\\d{14}-\\d+\\.xml"))) << r[1].first;
    EXPECT_NE(r[1].second.find("<Nome>dadosVenda</Nome><Valor><![CDATA[<?xml"), std::string::npos);
    EXPECT_NE(r[1].second.find("<Nome>nrDocumento</Nome>"), std::string::npos);
    EXPECT_TRUE(Ler(cupom).contains("EXTRATO No. "));
    // The integrator's UTF-8 answer read once, its accents whole.
    EXPECT_EQ(dmSat->KitSAT1.Resposta.mensagemRetorno, "Emitido com sucesso + conteúdo notas.");

    // The integrator goes silent: "Sem Resposta do Integrador" after the
    // time-out, on a clock the test moves.
    pdv::teste::sat::IntegradorProcesso mudo("mudo", "silencio");
    db.execute("update VENDAS_TERMINAIS set PASTA_INTEGRADOR_INPUT = :i, PASTA_INTEGRADOR_OUTPUT = :o",
               {{"i", QString::fromStdString(mudo.entrada.string())}, {"o", QString::fromStdString(mudo.saida.string())}});
    auto agora = std::make_shared<double>(pdv::Now());
    dmSat->KitIntegrador1.ComandoIntegrador().Agora = [agora] { return *agora; };
    dmSat->KitIntegrador1.ComandoIntegrador().Dormir = [agora](int ms) {
        *agora += ms / 86400000.0;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    venda(2, {{1, "20"}}, 1, "20");
    const QString m = recusa(2);
    EXPECT_TRUE(m.startsWith("Erro ao transmitir venda: ")) << m.toStdString();
    EXPECT_TRUE(m.contains("Sem Resposta do Integrador")) << m.toStdString();
    EXPECT_EQ(registro(2, "SITUACAO"), "O");
}


// Answers of the MF-e that are no plain answer: each gets a Portuguese reason
// (never the raw answer file), the record stays 'O' with the session of the
// send, the session is asked of the device before anything is sent again,
// and the CF-e the device emitted is the one recorded: one send per sale.
TEST_F(FechamentoSat, RespostasHostisDoMFeConsultamASessaoAntesDeReenviar)
{
    const std::string arquivoModo = pasta + "/modo-integrador-hostil";
    auto modo = [&](const char* m) { std::ofstream(arquivoModo, std::ios::trunc) << m; };
    modo("normal");
    pdv::teste::sat::IntegradorProcesso proc("hostil", "@" + arquivoModo);
    ASSERT_GT(proc.pid, 0);
    db.execute("update VENDAS_PARAMETROS set TIPO_APLICATIVO = 'M'");
    db.execute("update VENDAS_TERMINAIS set TIPO_SAT_DLL = 'mfe_Integrador_XML', PASTA_INTEGRADOR_INPUT = :i, "
               "PASTA_INTEGRADOR_OUTPUT = :o",
               {{"i", QString::fromStdString(proc.entrada.string())}, {"o", QString::fromStdString(proc.saida.string())}});
    auto agora = std::make_shared<double>(pdv::Now());
    dmSat->KitIntegrador1.ComandoIntegrador().Agora = [agora] { return *agora; };
    dmSat->KitIntegrador1.ComandoIntegrador().Dormir = [agora](int ms) {
        *agora += ms / 86400000.0;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    auto contar = [&](const char* metodo) {
        int n = 0;
        for (const auto& [nome, texto] : proc.Recebidos()) n += nome.rfind(metodo, 0) == 0;
        return n;
    };
    struct Caso {
        const char* modo;
        const char* texto;  // empty: the session asked at once gave the CF-e
        int pedidos;        // sales the integrator took (a silent one never reached the device)
    };
    const std::vector<Caso> casos = {
        {"naocfe", "", 1},
        {"EEvenda", "o integrador MF-e recusou o pedido (código EE", 1},
        {"retornovazio", "o integrador MF-e devolveu uma resposta vazia", 1},
        {"cortado", "a resposta do integrador MF-e está incompleta ou ilegível", 1},
        {"silenciovenda", "o integrador MF-e não respondeu no prazo", 2},
        {"grande", "o integrador MF-e respondeu, mas com um arquivo grande demais (4,0 MiB; o máximo é 1 MiB)", 1},
    };
    int v = 300;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.modo);
        venda(++v, {{1, "20"}}, 1, "20");
        const int enviosAntes = contar("enviardadosvenda");
        modo(c.modo);
        if (*c.texto) {
            const QString m = recusa(v);
            EXPECT_TRUE(m.contains(QString::fromUtf8(c.texto))) << m.toStdString();
            EXPECT_FALSE(m.contains("<?xml") || m.contains("<Integrador")) << m.toStdString();
            EXPECT_FALSE(m.contains("0 - ")) << m.toStdString();
            EXPECT_EQ(registro(v, "SITUACAO"), "O");
            EXPECT_TRUE(registro(v, "CHAVE").isEmpty());
            EXPECT_GT(registro(v, "SAT_SESSAO").toInt(), 0);
            modo("normal");
        }
        // Asked again: the device's CF-e of that session, not a second send
        // (a silent integrator never took the sale: it is sent now).
        const Desfecho d = servicos.emissaoFiscal(*dados, v);
        modo("normal");
        ASSERT_EQ(d.estado, Desfecho::Estado::Feito) << d.motivo.toStdString();
        EXPECT_EQ(registro(v, "SITUACAO"), "T");
        EXPECT_EQ(registro(v, "CHAVE").size(), 44);
        EXPECT_GT(registro(v, "SAT_NUMERO_CFE").toInt(), 0);
        EXPECT_EQ(contar("enviardadosvenda") - enviosAntes, c.pedidos);
        EXPECT_GT(contar("consultarnumerosessao"), 0);
    }
    EXPECT_EQ(db.scalar("select count(distinct CHAVE) from NFCE_MASTER where SITUACAO = 'T'").toInt(), int(casos.size()));
}

// The program stopped after the MF-e emitted the CF-e and before its answer
// was stored (here: the answer lost): at the next start the session written
// down is asked, the device's CF-e recorded, and the F10 that follows sends
// nothing.
TEST_F(FechamentoSat, NaPartidaOCFeEmitidoSemRespostaERegistrado)
{
    const std::string arquivoModo = pasta + "/modo-integrador-partida";
    auto modo = [&](const char* m) { std::ofstream(arquivoModo, std::ios::trunc) << m; };
    modo("EEvenda");
    pdv::teste::sat::IntegradorProcesso proc("partida", "@" + arquivoModo);
    ASSERT_GT(proc.pid, 0);
    db.execute("update VENDAS_PARAMETROS set TIPO_APLICATIVO = 'M'");
    db.execute("update VENDAS_TERMINAIS set TIPO_SAT_DLL = 'mfe_Integrador_XML', PASTA_INTEGRADOR_INPUT = :i, "
               "PASTA_INTEGRADOR_OUTPUT = :o",
               {{"i", QString::fromStdString(proc.entrada.string())}, {"o", QString::fromStdString(proc.saida.string())}});
    venda(500, {{1, "20"}}, 1, "20");
    db.execute("update VENDAS_MASTER set FECHAMENTO_TERMINAL = :t where CODIGO = 500", {{"t", dados->Getcomputer()}});
    EXPECT_NE(recusa(500), "(sem erro)");
    ASSERT_EQ(registro(500, "SITUACAO"), "O");
    modo("normal");
    EXPECT_TRUE(ResolveCFePendentes(*dados, dmSat.get()).isEmpty());
    EXPECT_EQ(registro(500, "SITUACAO"), "T");
    EXPECT_EQ(registro(500, "CHAVE").size(), 44);
    EXPECT_EQ(servicos.emissaoFiscal(*dados, 500).estado, Desfecho::Estado::Feito);
    int envios = 0;
    for (const auto& [nome, texto] : proc.Recebidos()) envios += nome.rfind("enviardadosvenda", 0) == 0;
    EXPECT_EQ(envios, 1);
}

// The SAT library answering 06000 without a usable CF-e (payload not
// Base64, no CF-e, a key of 20 digits): never concluded as emitted. The
// session is asked: one the device answers with the same unreadable CF-e
// stays unresolved and nothing is sent again; a busy device's session, which
// the device never had, is a CF-e not emitted and the sale is sent again.
TEST_F(FechamentoSat, SucessoSemCFeLegivelNaoConclui)
{
    struct Caso {
        const char* falha;
        const char* texto;
        bool reenvia;
    };
    const std::vector<Caso> casos = {
        {"payload", "sem um CF-e legível", false},
        {"naocfe", "sem um CF-e legível", false},
        {"idcurto", "sem um CF-e legível", false},
        {"ocupado", "SAT em processamento", true},
    };
    int v = 400;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.falha);
        venda(++v, {{1, "20"}}, 1, "20");
        setenv("PDV_SAT_STANDIN_FALHA", c.falha, 1);
        const QString m = recusa(v);
        unsetenv("PDV_SAT_STANDIN_FALHA");
        EXPECT_TRUE(m.contains(QString::fromUtf8(c.texto))) << m.toStdString();
        EXPECT_EQ(registro(v, "SITUACAO"), "O");
        EXPECT_TRUE(registro(v, "CHAVE").isEmpty());
        EXPECT_EQ(registro(v, "SAT_NUMERO_CFE").toInt(), 0);
        // F10 again, the device sound now.
        const int antes = envios();
        const QString outra = recusa(v);
        if (c.reenvia) {
            EXPECT_EQ(outra, "(sem erro)");
            EXPECT_EQ(registro(v, "SITUACAO"), "T");
            EXPECT_EQ(envios(), antes + 1);
        } else {
            EXPECT_TRUE(outra.contains(QString::fromUtf8("Nada foi enviado de novo"))) << outra.toStdString();
            EXPECT_EQ(registro(v, "SITUACAO"), "O");
            EXPECT_EQ(envios(), antes);
        }
    }
    EXPECT_EQ(db.scalar("select count(*) from NFCE_MASTER where SITUACAO = 'T'").toInt(), 1);
}


// The checkout of the crash test below, run by it as a process of its own
// (PDV_CAIXA_QUEDA names its Banco.ini): it issues the CF-e of sale 600, or
// with PDV_CAIXA_QUEDA_PARTIDA it starts as the program does (what the
// device emitted is asked for first) and then issues it.
using pdv::test::SemDialogos;

TEST(CaixaQueda, DISABLED_Filho)
{
    const char* banco = std::getenv("PDV_CAIXA_QUEDA");
    ASSERT_TRUE(banco);
    pdv::test::useTestInstallation();
    SemDialogos semDialogos;
    pdv::ui::setModalHandler(&semDialogos);
    pdv::core::TDados dados;
    dados.DataModuleCreate(QString::fromLocal8Bit(banco));
    dados.nometerminal = "CX01";
    dados.idEmpresa = 1;
    dados.idCaixa = 7;
    dados.TerminalCaixa = true;
    TDMSat sat(dados);
    TdmNFe dm(dados);
    dm.sat = &sat;
    ServicosFechamento servicos;
    RegistraEmissaoNFCe(servicos, dm);
    if (std::getenv("PDV_CAIXA_QUEDA_PARTIDA")) { EXPECT_TRUE(ResolveCFePendentes(dados, &sat).isEmpty()); }
    const Desfecho d = servicos.emissaoFiscal(dados, 600);
    EXPECT_EQ(d.estado, Desfecho::Estado::Feito) << d.motivo.toStdString();
}

// kill -9 of the checkout while the MF-e answers its sale (the CF-e emitted,
// the answer not yet stored), then a new start of the checkout: the CF-e the
// device emitted is recorded, and no second one is asked for the sale.
TEST_F(FechamentoSat, QuedaNaTrocaComOMFeNaoEmiteDuasVezes)
{
    const std::string arquivoModo = pasta + "/modo-integrador-queda";
    auto modo = [&](const char* m) { std::ofstream(arquivoModo, std::ios::trunc) << m; };
    modo("normal");
    pdv::teste::sat::IntegradorProcesso proc("queda", "@" + arquivoModo, 4000);
    ASSERT_GT(proc.pid, 0);
    db.execute("update VENDAS_PARAMETROS set TIPO_APLICATIVO = 'M'");
    db.execute("update VENDAS_TERMINAIS set TIPO_SAT_DLL = 'mfe_Integrador_XML', PASTA_INTEGRADOR_INPUT = :i, "
               "PASTA_INTEGRADOR_OUTPUT = :o",
               {{"i", QString::fromStdString(proc.entrada.string())}, {"o", QString::fromStdString(proc.saida.string())}});
    venda(600, {{1, "20"}}, 1, "20");
    db.execute("update VENDAS_MASTER set FECHAMENTO_TERMINAL = :t where CODIGO = 600", {{"t", dados->Getcomputer()}});
    auto vendas = [&] {
        int n = 0;
        for (const auto& [nome, texto] : proc.Recebidos()) n += nome.rfind("enviardadosvenda", 0) == 0;
        return n;
    };
    // The checkout process uses the database alone (embedded engine).
    const QString ini = bancoIni;
    dm.reset();
    dmSat.reset();
    dados.reset();
    db.close();
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PDV_CAIXA_QUEDA", ini);
        p.setProcessEnvironment(env);
        modo("atraso");
        p.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=CaixaQueda.DISABLED_Filho"});
        ASSERT_TRUE(p.waitForStarted());
        // The sale reached the device (it answers 4 s later): the checkout dies.
        QElapsedTimer t;
        t.start();
        while (vendas() == 0 && t.elapsed() < 60000) QTest::qWait(20);
        ASSERT_EQ(vendas(), 1);
        QTest::qWait(300);
        ASSERT_TRUE(pdv::testes::MataFilho(p)) << "the checkout ended before it was killed: " << p.readAll().toStdString();
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
    }
    db.open();
    EXPECT_EQ(registro(600, "SITUACAO"), "O");
    EXPECT_GT(registro(600, "SAT_SESSAO").toInt(), 0);
    db.close();
    // The integrator's late answer for the dead checkout is left in its folder.
    QTest::qWait(4500);
    modo("normal");
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PDV_CAIXA_QUEDA", ini);
        env.insert("PDV_CAIXA_QUEDA_PARTIDA", "1");
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=CaixaQueda.DISABLED_Filho"});
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString saida = QString::fromLocal8Bit(p.readAllStandardOutput());
        EXPECT_EQ(p.exitCode(), 0) << saida.toStdString();
        EXPECT_TRUE(saida.contains("[  PASSED  ] 1 test")) << saida.toStdString();
    }
    db.open();
    EXPECT_EQ(registro(600, "SITUACAO"), "T");
    EXPECT_EQ(registro(600, "CHAVE").size(), 44);
    EXPECT_EQ(vendas(), 1);
}

}  // namespace
