// The scale at the sale screen: a pseudo-terminal Toledo scale on the
// terminal's "COM9", a real database, every dialog answered through the
// modal layer.
#include "SaleFixture.h"

#include "core/SWHDBLookupComboBox.h"
#include "core/SenhaUsuario.h"
#include "core/uSupervisor.h"
#include "peripherals/scale/KitBAL.h"
#include "platform/device/KitDevice.h"
#include "sale/BalancaPDV.h"
#include "sale/ItemEntry.h"
#include "sale/uPDV.h"
#include "support/BalancaStandIn.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using pdv::Currency;

namespace {

const std::string ENQ = "\x05";
// Wraps a weight field in the STX and ETX bytes of a reply. A field of six digits is read as
// grams, so toledo("000750") comes out as 0,750 kg, while an empty field or one made of letters
// stands for a state of the scale and gives no weight.
std::string toledo(const char* campo) { return std::string("\x02") + campo + "\x03"; }

class BalancaTelaTest : public pdv::test::SaleFixture {
protected:
    void SetUp() override
    {
        SaleFixture::SetUp();
        produto(1, "AGUA MINERAL 500ML", "7891234567895", "2.50");
        produto(2, "PAO FRANCES", "", "16.90", "50", "PRODUTO_PESADO='S'");
        db.execute("update PRODUTO set UNIDADE = 'KG' where CODIGO = 2");
        produto(5, "QUEIJO MINAS", "7890000000051", "40.00", "50", "PRODUTO_PESADO='S'");
        // LER_PESO switches the weight reading at the sale screen on. Tests that change a setting
        // do so before they call tela(), so that the screen is built on what the terminal's row
        // holds.
        terminal("LER_PESO = 'S', BALANCA_MARCA = 2, BALANCA_DATABITS = 8, BALANCA_VELOCIDADE = 9600");
        pdv::TKitDevice::MapearPortaSerial("COM9", escala.Escravo());
        abreCaixaDireto();
    }
    void TearDown() override
    {
        pdv::TKitDevice::LimparMapaSerial();
        SaleFixture::TearDown();
    }
    void terminal(const QString& set)
    {
        db.execute("update VENDAS_TERMINAIS set " + set + " where NOME = :n", {{"n", dados->Getcomputer()}});
    }
    // Builds a shown sale screen whose waits are replaced by empty functions, so a silent or
    // unstable scale does not cost the test real time. The screen is built on dados and dm, so the
    // caller has to let go of it before TearDown.
    std::unique_ptr<pdv::sale::TFrmPDV> tela()
    {
        auto t = std::make_unique<pdv::sale::TFrmPDV>(*dados, *dm);
        t->Espera = [](int) {};
        t->KitBAL1->SetPausa([](int) {});
        t->resize(1280, 800);
        t->show();
        return t;
    }
    void digita(pdv::sale::TFrmPDV& t, const QString& texto)
    {
        t.EdtProdutoP->setFocus();
        t.EdtProdutoP->clear();
        QTest::keyClicks(t.EdtProdutoP, texto);
        QTest::keyClick(t.EdtProdutoP, Qt::Key_Return);
    }
    int itens() { return db.scalar("select count(*) from VENDAS_DETALHE").toInt(); }
    QString qtdItem(int produto)
    {
        return pdv::MoedaBr(
            pdv::db::toCurrency(db.scalar("select QTD from VENDAS_DETALHE where ID_PRODUTO = :p", {{"p", produto}}), 3), 3);
    }
    QString totalItem(int produto)
    {
        return pdv::MoedaBr(
            pdv::db::toCurrency(db.scalar("select TOTAL from VENDAS_DETALHE where ID_PRODUTO = :p", {{"p", produto}}), 2));
    }
    pdv::teste::BalancaStandIn escala;
};

// A weighed product rung up without a quantity: the weight goes into the
// quantity, or the warning says why and nothing is rung up.
TEST_F(BalancaTelaTest, PesoDoProdutoOuOAvisoDoCodigo)
{
    const struct {
        const char* nome;
        std::string resposta;  // empty: the scale stays silent
        const char* aviso;     // empty: the item is rung up
    } casos[] = {
        {"instável", toledo("+III,III"), "Peso instável!\nAguarde a balança estabilizar e tente novamente."},
        {"negativo", toledo("-III,III"), "Peso negativo!\nVerifique a balança."},
        {"sobrepeso", toledo("+SSS,SSS"), "Sobrepeso!\nO peso excede o limite da balança."},
        {"sem peso", toledo(""), "TimeOut!\nColoque o produto sobre a balança e tente novamente."},
        {"balança muda", "", "Não foi possível ler o peso. Tente novamente."},
    };
    auto t = tela();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        escala.Limpar();
        if (!c.resposta.empty()) escala.Responder(ENQ, c.resposta);
        modal->expectMessage(c.aviso);
        digita(*t, "7890000000051");
        EXPECT_EQ(modal->asked().back().title, "Aviso");
        EXPECT_EQ(modal->asked().back().kind, pdv::ui::MsgKind::Warning);
        EXPECT_EQ(itens(), 0);
        EXPECT_EQ(t->focusWidget(), t->EdtProdutoP);
        // The request went out even in the case where the scale stays silent, and the port is
        // closed again after each failed read, which leaves it free for the next attempt.
        EXPECT_EQ(escala.Recebido().substr(0, 1), ENQ);
        EXPECT_FALSE(t->KitBAL1->Ativo());
    }
    // 0.290 kg is 0,290 on the item, never 0,289.
    escala.Limpar();
    // Six digits of grams: 000290 is 0.290 kg, and 0.290 x 40.00 is 11.60. A weight cut to 0.289
    // through binary fractions would give 11.56 and show in both checks.
    escala.Responder(ENQ, toledo("000290"));
    digita(*t, "7890000000051");
    ASSERT_EQ(itens(), 1);
    EXPECT_EQ(qtdItem(5), "0,290");
    EXPECT_EQ(totalItem(5), "11,60");
    EXPECT_FALSE(t->KitBAL1->Device().Ativo());
}

TEST_F(BalancaTelaTest, EntradaConfirmadaMostraOPesoNaQuantidade)
{
    // With CAIXA_RAPIDO at N, Enter on the product fills quantity, price and total but does not
    // store the item yet, which is why itens() is still 0 after 0.750 x 40.00 = 30,00 is shown.
    empresa("CAIXA_RAPIDO = 'N'");
    auto t = tela();
    escala.Responder(ENQ, toledo("000750"));
    digita(*t, "7890000000051");
    EXPECT_EQ(t->edtQtdP->text(), "0,7500");
    EXPECT_EQ(t->edtPrecoP->text(), "40,00");
    EXPECT_EQ(t->lblTotalP->text(), "30,00");
    EXPECT_EQ(itens(), 0);

    // A quantity typed before "*" is the weight: the scale is not asked.
    escala.Limpar();
    digita(*t, "0,750*7890000000051");
    EXPECT_EQ(t->edtQtdP->text(), "0,7500");
    EXPECT_TRUE(escala.Recebido().empty());
}

TEST_F(BalancaTelaTest, QuantidadeDigitadaOuTerminalSemBalancaNaoLeem)
{
    auto t = tela();
    digita(*t, "0,750*7890000000051");
    EXPECT_EQ(qtdItem(5), "0,750");
    EXPECT_TRUE(escala.Recebido().empty());

    // Without LER_PESO the weighed product goes in with no weight asked, so the count is 3: one
    // item from the first screen and two from this one.
    terminal("LER_PESO = 'N'");
    auto sem = tela();
    digita(*sem, "7891234567895");
    digita(*sem, "7890000000051");
    EXPECT_EQ(itens(), 3);
    EXPECT_TRUE(escala.Recebido().empty());
}

// F10: the fixed product (code 2) weighed, confirmed or typed in, and sold.
TEST_F(BalancaTelaTest, F10PesaEVendeOProdutoDois)
{
    const Currency preco = *Currency::parse("16.90");
    // In perguntas, std::nullopt gives no text of its own. After a successful read the weight
    // offered in the prompt is then sold, 0.512 here; in the manual entry nothing is sold and no
    // message follows.
    const struct {
        const char* nome;
        bool lerPeso;
        std::string resposta;
        std::vector<std::pair<QString, std::optional<QString>>> perguntas;  // prompt, answer
        const char* mensagem;  // after the question, or empty
        const char* peso;      // sold weight, or nullptr when nothing is sold
    } casos[] = {
        {"peso lido e aceito", true, toledo("000512"),
         {{"Peso lido da balança: 0,512 kg\nConfirme ou edite o peso abaixo:", std::nullopt}}, "", "0.512"},
        {"peso lido e editado", true, toledo("000512"), {{"Peso lido da balança: 0,512 kg", "0,600"}}, "", "0.6"},
        {"manual com vírgula", false, "", {{"Balança não retornou peso.\nDigite o peso manualmente (ex: 0,500):", "1,25"}},
         "", "1.25"},
        {"manual com ponto", false, "", {{"Digite o peso manualmente", "1.25"}}, "", "1.25"},
        {"zero", false, "", {{"Digite o peso manualmente", "0"}}, "Peso inválido! Digite um valor numérico maior que zero.",
         nullptr},
        {"negativo", false, "", {{"Digite o peso manualmente", "-1"}}, "Peso inválido!", nullptr},
        {"texto", false, "", {{"Digite o peso manualmente", "um quilo"}}, "Peso inválido!", nullptr},
        {"cancelado", false, "", {{"Digite o peso manualmente", std::nullopt}}, "", nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        db.execute("delete from VENDAS_DETALHE");
        terminal(c.lerPeso ? "LER_PESO = 'S'" : "LER_PESO = 'N'");
        escala.Limpar();
        if (!c.resposta.empty()) escala.Responder(ENQ, c.resposta);
        auto t = tela();
        for (const auto& [prompt, resposta] : c.perguntas) modal->expectInput(resposta, prompt);
        if (*c.mensagem) modal->expectMessage(c.mensagem);
        // The title is checked on the first dialog that F10 adds, at index antes, because an
        // invalid weight adds a message after it and back() would then return that one.
        const size_t antes = modal->asked().size();
        QTest::keyClick(t->EdtProdutoP, Qt::Key_F10);
        ASSERT_GT(modal->asked().size(), antes);
        EXPECT_EQ(modal->asked()[antes].title, c.lerPeso ? "Confirmar Peso" : "Peso não detectado");
        if (!c.peso) {
            EXPECT_EQ(itens(), 0);
            continue;
        }
        const Currency peso = *Currency::parse(c.peso);
        ASSERT_EQ(itens(), 1);
        EXPECT_EQ(qtdItem(2), pdv::MoedaBr(peso, 3));
        // The total is worked out with abnt() and not written as a literal because of the ties:
        // 1.25 x 16.90 is 21.125, halfway between two cents. 0.512 x 16.90 is 8.6528 and has no
        // such doubt.
        EXPECT_EQ(totalItem(2), pdv::MoedaBr(peso.mul(preco).abnt()));
        EXPECT_EQ(t->DBGridP->rowCount(), 1);
    }
}

TEST_F(BalancaTelaTest, F10SemPesoDaBalancaEProdutoAusente)
{
    // The scale says nothing: its warning, then the manual entry.
    escala.Responder(ENQ, toledo("+III,III"));
    auto t = tela();
    modal->expectMessage("Peso instável!");
    modal->expectInput(QString("0,5"), "Balança não retornou peso.");
    QTest::keyClick(t->EdtProdutoP, Qt::Key_F10);
    EXPECT_EQ(qtdItem(2), "0,500");

    // With product 2 gone, F10 still reads the scale and asks about the weight; the missing
    // product is reported after that question, and nothing is sold.
    db.execute("delete from VENDAS_DETALHE");
    db.execute("delete from PRODUTO where CODIGO = 2");
    escala.Limpar();
    escala.Responder(ENQ, toledo("000512"));
    modal->expectInput(std::nullopt, "Peso lido da balança: 0,512 kg");
    modal->expectMessage("Produto código 2 não encontrado!");
    QTest::keyClick(t->EdtProdutoP, Qt::Key_F10);
    EXPECT_EQ(itens(), 0);
}

TEST_F(BalancaTelaTest, F10PedeOSupervisorComExcluiPdv)
{
    db.execute("insert into USUARIOS (CODIGO, LOGIN, ATIVO, SUPERVISOR) values (2, 'GERENTE', 'S', 'S')");
    pdv::core::definirSenhaUsuario(*dados, 2, "432100");
    empresa("EXCLUI_PDV = 'S'");
    terminal("LER_PESO = 'N'");
    dados->eSupervisor = false;
    auto t = tela();
    // Both rounds fill in the same supervisor and differ in the button: BitBtn2 leaves without a
    // release, so no weight question may follow and nothing is sold; BitBtn1 releases, and the
    // typed weight of 1 is sold.
    for (bool libera : {false, true}) {
        SCOPED_TRACE(libera);
        modal->expectForm(
            [&](QDialog& d) {
                auto& sup = static_cast<pdv::core::TFrmSupervisor&>(d);
                sup.cbUsuario->setKeyValue(2);
                sup.Edit2->setText("432100");
                (libera ? sup.BitBtn1 : sup.BitBtn2)->click();
            },
            "FrmSupervisor");
        if (libera) modal->expectInput(QString("1"), "Digite o peso manualmente");
        QTest::keyClick(t->EdtProdutoP, Qt::Key_F10);
        EXPECT_EQ(itens(), libera ? 1 : 0);
    }
}

TEST_F(BalancaTelaTest, FalhasDaBalancaMostramACaixaEAVendaSegue)
{
    const struct {
        const char* nome;
        QString terminal;
        bool mapeia;
        const char* mensagem;
    } casos[] = {
        {"modelo não configurado", "BALANCA_MARCA = null", true,
         "Erro ao configurar a balança:\nModelo da balança não configurado."},
        {"porta ausente", "BALANCA_MARCA = 2", false, "Erro ao conectar na balança:\nErro ao abrir a porta COM9"},
        {"controle de fluxo desconhecido", "BALANCA_HANDSHAKING = 7", true,
         "Erro ao conectar na balança:\nControle de fluxo inválido"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        db.execute("delete from VENDAS_DETALHE");
        // Each case starts from the same working settings and then changes the one thing it names,
        // so a null model or an odd flow control from one row does not leak into another.
        terminal("LER_PESO = 'S', BALANCA_MARCA = 2, BALANCA_HANDSHAKING = 0");
        terminal(c.terminal);
        pdv::TKitDevice::MapearPortaSerial("COM9", c.mapeia ? escala.Escravo() : "/nao/existe/tty");
        // A missing model is reported while the screen is being opened, so its message has to be
        // expected before tela(). The port and flow control errors come up at the first read, so
        // there the message is expected after the screen exists.
        if (QString(c.mensagem).startsWith("Erro ao configurar")) {
            modal->expectMessage(c.mensagem);
            auto t = tela();
            EXPECT_EQ(modal->asked().back().title, "Erro");
            continue;
        }
        auto t = tela();
        modal->expectMessage(c.mensagem);
        digita(*t, "7890000000051");
        EXPECT_EQ(modal->asked().back().kind, pdv::ui::MsgKind::Error);
        EXPECT_EQ(itens(), 0);
        // The sale goes on with other products.
        digita(*t, "7891234567895");
        EXPECT_EQ(itens(), 1);
    }
}

// The delivery tab weighs like the counter: the weight goes into the tab's
// quantity and the item total, or the warning says why and nothing is
// entered.
TEST_F(BalancaTelaTest, AbaDeliveryPesaOProduto)
{
    db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, FANTASIA, CELULAR1, CLI, ATIVO) values "
               "(50, 1, 'MARIA SILVA', 'MARIA', '19987654321', 'S', 'S')");
    // The terminal is turned into a delivery one, which makes the screen open on tabDelivery. The
    // phone is then typed without its first two digits, which is still enough to start a sale with
    // a number.
    terminal("PDV = 'N', DELIVERY = 'S'");
    auto t = tela();
    ASSERT_EQ(t->PageControl2->currentWidget(), t->tabDelivery);
    QTest::keyClicks(t->edtFone, "987654321");
    QTest::keyClick(t->edtFone, Qt::Key_Return);
    ASSERT_GT(t->venda().codigo(), 0);
    const auto produto = [&] {
        t->edtProdutoD->setText("7890000000051");
        t->edtProdutoD->setFocus();
        QTest::keyClick(t->edtProdutoD, Qt::Key_Return);
    };
    escala.Responder(ENQ, toledo("000750"));
    produto();
    EXPECT_EQ(t->EdtQtdD->text(), "0,7500");
    EXPECT_EQ(t->lblTotalD->text(), "30,00");
    QTest::keyClick(t->EdtQtdD, Qt::Key_Return);
    QTest::keyClick(t->edtObsD, Qt::Key_Return);
    ASSERT_EQ(itens(), 1);
    EXPECT_EQ(qtdItem(5), "0,750");
    EXPECT_FALSE(t->KitBAL1->Ativo());
    escala.Limpar();
    modal->expectMessage("Não foi possível ler o peso. Tente novamente.");
    produto();
    EXPECT_TRUE(t->edtProdutoD->text().isEmpty());
    EXPECT_EQ(itens(), 1);
}

}  // namespace
