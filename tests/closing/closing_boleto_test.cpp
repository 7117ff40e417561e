// Bank slips (F5) and the carnê (F6) of the instalments form, headless: the
// slips printed into a PDF file, the roll into a memory port.
#include "ClosingFixture.h"

#include "closing/uCRParcela.h"
#include "peripherals/posprinter/udmImpressao.h"
#include "platform/device/KitDevice.h"
#include "platform/host/Host.h"
#include "receivables/uPreviewCarne.h"
#include "receivables/udtmCBR.h"
#include "support/Arquivos.h"

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace pdv::test {

// Fixture for the slip and carnê tests. SetUp fills in company, customer and collection settings
// and redirects slip printing to a PDF; form() then opens the instalments form on a fresh sale.
// Each test drives that form by keys and clicks, queuing the expected dialogs on modal beforehand,
// and checks the database, the slip list and the output written.
class ParcelaBoletoTest : public ClosingFixture {
protected:
    void SetUp() override
    {
        // Must run first: the statements below already use db and dados.
        ClosingFixture::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // One folder per test name, so the checks that a PDF does or does not exist are not
        // answered by another test's output.
        pasta = scratchDir() + "/" + info->name();
        QDir().mkpath(pasta + "/retorno");
        QDir().mkpath(pasta + "/remessa");
        db.execute("update EMPRESA set CNPJ = '12.345.678/0001-95', ENDERECO = 'RUA A', NUMERO = '10', "
                   "CIDADE = 'CURITIBA', UF = 'PR', EMAIL = 'loja@teste.com.br', OBS_CARNE = 'PAGUE EM DIA' "
                   "where CODIGO = 1");
        db.execute("update PESSOA set ENDERECO = 'RUA B', NUMERO = '20', BAIRRO = 'BATEL', MUNICIPIO = 'CURITIBA', "
                   "UF = 'PR', CEP = '80420-090', EMAIL1 = 'maria@exemplo.com.br' where CODIGO = 2");
        // NUMERO_BOLETO 500 is the first number handed out, so three instalments get 500, 501 and
        // 502. CARTEIRA 17 shows up again as the prefix of NossoNumero.
        db.execute("insert into CBR_CONFIG (CODIGO, ID_EMPRESA, NUMERO_BOLETO, CNAB, TIPOCOBRANCA, AGENCIA, CONTA, "
                   "CONVENIO, CARTEIRA, ESPECIEDOC, COBMOEDA, LOCALPAGTO, INSTRUCAO1, DIRRECEBE, DIRENVIA) values "
                   "(1, 1, 500, 'CNAB 240', 'cobBancoDoBrasil', '1234', '123456', '1234567', '17', 'DM', 'R$', "
                   "'PAGAVEL EM QUALQUER BANCO', 'NAO RECEBER APOS O VENCIMENTO', :r, :e)",
                   {{"r", pasta + "/retorno"}, {"e", pasta + "/remessa"}});
        cbr = std::make_unique<pdv::receivables::TdtmCBR>(*dados);
        pdfBoletos = pasta + "/impressos.pdf";
        // The lambda reads pdfBoletos through this at print time, so both the path and the fixture
        // must outlive any printing.
        cbr->KitBoleto1.OnConfigurarImpressora = [this](QPrinter& p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdfBoletos);
        };
    }
    void TearDown() override
    {
        // cbr was built on *dados, so it goes before the base class takes its own state down. The
        // form holds only a raw pointer to cbr, but it is local to the test body and already gone
        // by now.
        cbr.reset();
        ClosingFixture::TearDown();
    }

    // The form on a 100.00 receivable line of customer 2, in 3 instalments.
    std::unique_ptr<pdv::closing::TfrmCRParcela> form()
    {
        // Kept in the member because the tests look up the instalments and the document number by
        // this sale.
        venda_ = venda({"100.00"}, 2);
        pdv::closing::PedidoParcelas p;
        p.idVenda = venda_;
        p.idForma = Crediario;
        p.idCliente = 2;
        p.idVendedor = 1;
        p.eOpcao = "F";
        p.vValor = c("100.00");
        p.parcelas = 3;
        p.intervalo = 30;
        // The form gets plain pointers to the printer and cbr; the fixture keeps ownership of
        // both.
        auto f = std::make_unique<pdv::closing::TfrmCRParcela>(*dados, p, nullptr,
                                                               pdv::receivables::ServicosReceber{&impressora, cbr.get()});
        // Queued before show(), since the question comes up while the form opens. The events are
        // then processed so that the instalments are in the grid when the caller gets the form.
        modal->expectConfirm(true, "Deseja Gerar Parcelas?");
        f->show();
        QApplication::processEvents();
        return f;
    }

    // True only if the file opens and starts with the PDF signature; a missing or shorter file
    // gives false.
    bool pdfEscrito(const QString& arquivo)
    {
        QFile f(arquivo);
        return f.open(QIODevice::ReadOnly) && f.read(4) == "%PDF";
    }

    QString pasta, pdfBoletos;
    int venda_ = 0;
    std::unique_ptr<pdv::receivables::TdtmCBR> cbr;
    // The start-up's printer, handed to the form.
    pdv::peripherals::TDMImpressao impressora;
};

TEST_F(ParcelaBoletoTest, F5NumeraImprimeEPerguntaPeloEmail)
{
    auto f = form();
    ASSERT_EQ(f->DBGridEh1->rowCount(), 3);
    EXPECT_TRUE(f->cxBoleto->isEnabled());

    modal->expectConfirm(true, "Deseja enviar boleto(s) para o email do cliente?");
    modal->expectInput(QString("   "), "Email:");  // blank answer: nothing is sent
    QTest::keyClick(f.get(), Qt::Key_F5);
    EXPECT_TRUE(f->cxBoleto->isEnabled());

    // Ordered by CODIGO so that the comparison below checks the sequence of the numbers as well as
    // their values.
    pdv::db::Query q(db, "select TIPO, NBOLETO from CRECEBER where FK_VENDA = :v order by CODIGO");
    q.setParam("v", venda_);
    QStringList numeros;
    for (q.open(); !q.eof(); q.next()) {
        EXPECT_EQ(q.text("TIPO"), "B");
        numeros << q.text("NBOLETO");
    }
    q.close();
    EXPECT_EQ(numeros, (QStringList{"500", "501", "502"}));
    // Stops the test here on a wrong size, because the next lines index into the list.
    ASSERT_EQ(cbr->KitBoleto1.ListadeBoletos.size(), 3u);
    // Second slip: 17 from CARTEIRA followed by its number, 501.
    EXPECT_EQ(cbr->KitBoleto1.ListadeBoletos[1].NossoNumero, "17501");
    EXPECT_EQ(cbr->KitBoleto1.ListadeBoletos[0].Sacado.NomeSacado, "MARIA CLIENTE");
    EXPECT_TRUE(pdfEscrito(pdfBoletos));
    // The input box offered the customer's address.
    bool perguntou = false;
    for (const auto& a : modal->asked())
        if (a.type == pdv::ui::ScriptedModal::Type::Input) perguntou = a.title == "Email do Cliente";
    EXPECT_TRUE(perguntou);

    // Slips again: the numbers stay.
    QFile::remove(pdfBoletos);
    // The earlier PDF was removed just above, so finding one afterwards proves a second print.
    // Declining the e-mail means no address prompt has to be queued.
    modal->expectConfirm(false, "Deseja enviar boleto(s)");
    QTest::keyClick(f.get(), Qt::Key_F5);
    // Fresh numbers on the second print would start past 502 and bring this count below 3.
    EXPECT_EQ(db.scalar("select count(*) from CRECEBER where NBOLETO in ('500', '501', '502')").toInt(), 3);
    EXPECT_TRUE(pdfEscrito(pdfBoletos));
}

TEST_F(ParcelaBoletoTest, ConfiguracaoAusenteOuTotalDiferenteBloqueiam)
{
    auto f = form();
    // Without the collection settings: the message, nothing printed.
    db.execute("delete from CBR_CONFIG");
    modal->expectMessage(QString::fromUtf8("Configuração da cobrança não foi efetuada"));
    QTest::keyClick(f.get(), Qt::Key_F5);
    EXPECT_TRUE(f->cxBoleto->isEnabled());
    EXPECT_FALSE(QFile::exists(pdfBoletos));

    // An instalment edited so the total differs: F5 and F6 refuse.
    f->DBGridEh1->item(0, 2)->setText("40,00");
    // With 40,00 in the first row the instalments add up to more than 106, against a sale of
    // 100.00. CBR_CONFIG is still empty here, so expecting this message also fixes the order: the
    // total is checked before the settings.
    const QString difere = QString::fromUtf8("Total das parcelas difere do Valor total da venda");
    modal->expectMessage(difere);
    QTest::keyClick(f.get(), Qt::Key_F5);
    modal->expectMessage(difere);
    QTest::keyClick(f.get(), Qt::Key_F6);
    EXPECT_FALSE(f->pnImpressao->isVisible());
    EXPECT_FALSE(QFile::exists(pdfBoletos));
}

TEST_F(ParcelaBoletoTest, F6CarneNaTelaENaBobina)
{
    auto f = form();
    QTest::keyClick(f.get(), Qt::Key_F6);
    ASSERT_TRUE(f->pnImpressao->isVisible());
    EXPECT_EQ(f->pnImpressao->title(), QString::fromUtf8("Impressão | Orçamento"));

    // "Visualizar": the carnê as a PDF, shown in the preview.
    QString arquivo;
    int paginas = 0;
    // The handler runs while the preview is open and copies out what the checks need, as the
    // dialog may be gone once click() returns. The cast relies on the form name given as the last
    // argument.
    modal->expectForm(
        [&](QDialog& d) {
            auto& p = static_cast<pdv::receivables::TfrmPreviewCarne&>(d);
            arquivo = p.Arquivo;
            paginas = p.Paginas;
            d.accept();
        },
        "frmPreviewCarne");
    f->Button1->click();
    EXPECT_EQ(paginas, 1);  // three stubs to a page
    EXPECT_TRUE(pdfEscrito(arquivo));
    struct stat st {};
    // Must succeed before the mode is looked at; otherwise st would still hold zeros.
    ASSERT_EQ(::stat(QFile::encodeName(arquivo).constData(), &st), 0);
    // The mask drops the file type bits, leaving read and write for the owner and nothing for
    // group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // the customer's name, document and amounts
    // The page as the preview shows it.
    const auto carne = pdv::receivables::LerCarne(*dados, venda_, "F");
    EXPECT_TRUE(pdv::receivables::CarneImagem(carne, 0, 96).save(QString(PDV_TEST_BINARY_DIR) + "/carne.png"));

    // "Bobina": the stubs as tag text on the receipt printer.
    auto porta = std::make_shared<pdv::MemoryTransport>();
    // Terminal settings, port and pause all have to be in place before the Button2 click that
    // prints.
    impressora.LerTerminal = [] {
        pdv::peripherals::TTerminalImpressora t;
        t.TipoImpressora = "2";
        t.Modelo = "EPSON";
        t.Porta = "COM3";
        return t;
    };
    impressora.KitPosPrinter1.Device.UsarTransporte(porta);
    impressora.KitPosPrinter1.PausaAposComandoMs = 0;
    f->Button2->click();
    const std::string& saida = porta->Escrito;
    EXPECT_NE(saida.find("MARIA CLIENTE"), std::string::npos);
    EXPECT_NE(saida.find("VENDEDOR UM"), std::string::npos);
    // Sale number over instalment count: sale 7 would print as 7/3.
    EXPECT_NE(saida.find(QString("%1/3").arg(venda_).toStdString()), std::string::npos);
    // 100.00 does not divide evenly by three: 33.34 + 33.33 + 33.33, so one stub carries the extra
    // cent.
    EXPECT_NE(saida.find("R$ 33,34"), std::string::npos);
    EXPECT_NE(saida.find("PAGUE EM DIA"), std::string::npos);
    // This file holds the text with its tags still in it, which is why the cuts are counted here
    // and not in the port's output.
    QFile texto(pdv::host::besideExecutable("carne.txt"));
    EXPECT_TRUE(pdv::testes::SoDoUsuario(texto.fileName().toStdString()));
    ASSERT_TRUE(texto.open(QIODevice::ReadOnly));
    const QString linhas = QString::fromUtf8(texto.readAll());
    EXPECT_EQ(linhas.count("</corte>"), 3);  // one stub per instalment
    // The first due date is one intervalo of 30 days from today: opened on 01/01, it falls on
    // 31/01.
    EXPECT_TRUE(linhas.contains(QString::fromUtf8("Vencimento: ") +
                                QDate::currentDate().addDays(30).toString("dd/MM/yyyy")));

    f->Button3->click();
    EXPECT_FALSE(f->pnImpressao->isVisible());
}

}  // namespace pdv::test
