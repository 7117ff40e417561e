// Reprints of stored NF-e and NFC-e documents on page printers: the
// printer is turned into a PDF file through the module's hook, the PDF of
// the document lands in its folder named by the access key, and both are
// read back with pdftotext and zbarimg.
#include "closing/uDmNFe.h"
#include "core/Udados.h"
#include "core/schema/TabelasImpressao.h"
#include "nfe_componente/KitNFeConfiguracoes.h"
#include "nfe_componente/KitNFeNotasFiscais.h"
#include "peripherals/fiscal_pages/KitNFeDANFCeFortes.h"
#include "peripherals/fiscal_pages/KitNFeDANFeRL.h"
#include "platform/kit/KitStr.h"
#include "platform/ui/ModalTesting.h"
#include "support/NFeFixtures.h"
#include "support/PdfFerramentas.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QPushButton>

using namespace pdv::closing;

namespace {

struct DocumentoPagina {
    QString xml, chave;
};

// Runs a ready-made document through the component so that the XML is what the reprint will load.
// The key is taken from the component's copy `n` after GerarXML, not from `modelo`, which stays as
// it was passed.
DocumentoPagina Gerar(pdv::nfe::TNFe modelo, pdv::nfe::TpcnModeloDF m)
{
    pdv::dfe::TKitNFe kit;
    kit.Configuracoes().Geral().SetModeloDF(m);
    auto& n = kit.NotasFiscais().Add().NFe();
    n.Assign(modelo);
    const std::string xml = kit.NotasFiscais().Items(0).GerarXML();
    return {QString::fromStdString(xml), QString::fromStdString(pdv::OnlyNumber(n.infNFe.ID))};
}

// Each test chooses a printer with terminal(), redirects the page printer with gancho() and calls
// ImprimirNFe. Which of `cupom`, `spool` and the PDF folders has received a file then tells the
// path the document took.
class ReimpressaoPaginaTest : public pdv::test::DadosFixture {
protected:
    void SetUp() override
    {
        DadosFixture::SetUp();
        dados->idEmpresa = 1;
        dados->nometerminal = "CX01";
        pdv::core::schema::ensureColunasImpressora(db);
        // All tests of this class share this folder and SetUp deletes it, so they must not run at
        // the same time in one build directory.
        pasta = QString(PDV_TEST_BINARY_DIR) + "/reimpressao-pagina";
        QDir(pasta).removeRecursively();
        QDir().mkpath(pasta);
        cupom = pasta + "/cupom.prn";
        spool = pasta + "/spool.pdf";
        // NFC-e and NF-e get different PDF folders, so the expected path also proves that the
        // right parameter was read.
        db.execute("insert into VENDAS_PARAMETROS (EMPRESA, AMBIENTE, UF, VERSAONFE, VERSAOQRCODE, VERSAODF, "
                   "TIPO_APLICATIVO, PATHPDF, PATHPDF_NFE) values (1, 0, 'SP', 3, 2, 4, 'N', :pdf, :pdfnfe)",
                   {{"pdf", pasta + "/pdf-nfce"}, {"pdfnfe", pasta + "/pdf-nfe"}});
        // Name, first telephone and no second one: the printed credit line is expected to contain
        // "LOJA DEMO | (11)3333-4444".
        db.execute("insert into CONFIG (CODIGO, EMPRESA, FONE1, FONE2, SITE) values (1, 'LOJA DEMO', '(11)3333-4444', '', "
                   "'www.lojademo.com.br')");
    }
    // Leaves a single row for the terminal. The last test calls this again with the module already
    // built and expects the new settings to count, so ImprimirNFe has to look at the row when it
    // prints.
    void terminal(const char* tipo, const char* impressora = "", const char* preview = "N")
    {
        db.execute("delete from VENDAS_TERMINAIS");
        db.execute("insert into VENDAS_TERMINAIS (NOME, EMPRESA, SERIE, MODELO, PORTA, TIPOIMPRESSORA, "
                   "IMPRESSORA_FORTESREPORT, IMPRIME_PREVIEW) values ('CX01', 1, '1', 'EPSON', :p, :t, :i, :v)",
                   {{"p", "FILE:" + cupom}, {"t", tipo}, {"i", impressora}, {"v", preview}});
    }
    // Assigning the hook replaces an earlier one. The last test uses this to get rid of a hook
    // that only sets a flag.
    void gancho(TdmNFe& dm)
    {
        dm.OnConfigurarImpressora = [this](QPrinter& p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(spool);
        };
    }
    QString pasta, cupom, spool;
};

}  // namespace

TEST_F(ReimpressaoPaginaTest, ImprimirNFePorTipoDeDocumentoImpressoraESituacao)
{
    const DocumentoPagina nfce = Gerar(pdv::test::NFCeTeste(3), pdv::nfe::moNFCe);
    const DocumentoPagina nfe = Gerar(pdv::test::NFeTeste(4), pdv::nfe::moNFe);
    ASSERT_EQ(nfce.chave.size(), 44) << nfce.xml.toStdString();
    ASSERT_EQ(nfe.chave.size(), 44) << nfe.xml.toStdString();
    enum Saida { Pagina, Bobina };
    struct Caso {
        const char* tipo;
        const char* tipoImpressora;
        const char* situacao;
        Saida saida;
        bool pdf;
        const char* marca;  // a text the printout must carry
    };
    // For an NFC-e, printer types 1 and 3 mean a page, 0 and 2 the roll; an NF-e goes to a page
    // even with type 2. Situations C and 3 carry the cancelled mark. The PDF is written for T and
    // 2, except for an NFC-e on printer type 2.
    const Caso casos[] = {
        {"NFCe", "1", "T", Pagina, true, "Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica"},
        {"NFCe", "3", "T", Pagina, true, "Consulte pela Chave de Acesso em"},
        {"NFCe", "1", "2", Pagina, true, "PRODUTO DE TESTE"},
        {"NFCe", "3", "C", Pagina, false, "NFC-e CANCELADA"},
        {"NFCe", "1", "3", Pagina, false, "NFC-e CANCELADA"},
        {"NFCe", "1", "O", Pagina, false, "PRODUTO DE TESTE"},
        {"NFCe", "2", "T", Bobina, false, "PRODUTO DE TESTE"},
        {"NFCe", "0", "T", Bobina, true, "PRODUTO DE TESTE"},
        {"NFe", "2", "T", Pagina, true, "DANFE"},
        {"NFe", "1", "C", Pagina, false, "NF-e CANCELADA"},
        {"NFe", "3", "O", Pagina, false, "DANFE"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.tipo) + " TIPOIMPRESSORA " + k.tipoImpressora + " situação " + k.situacao);
        // The checks rest on files being present or absent, so everything a previous case may have
        // written is removed first.
        QDir(pasta + "/pdf-nfce").removeRecursively();
        QDir(pasta + "/pdf-nfe").removeRecursively();
        QFile::remove(spool);
        QFile::remove(cupom);
        terminal(k.tipoImpressora);
        // A new module for every case, so UltimoPDF starts out empty and cannot show the path of
        // an earlier document.
        TdmNFe dm(*dados);
        gancho(dm);
        const bool ehNFe = std::string(k.tipo) == "NFe";
        const DocumentoPagina& d = ehNFe ? nfe : nfce;
        // The NF-e's A4 DANFE opens in the preview, from which it is printed.
        if (ehNFe)
            modal->expectForm([](QDialog& dlg) { dlg.findChild<QPushButton*>("btnImprimir")->click(); },
                              "frmVisualizarRelatorio");
        dm.ImprimirNFe(d.xml, k.situacao, k.tipo, pdv::test::Valor("1.10"), {}, pdv::test::Valor("2.20"));
        // Nothing pending means that the preview announced for an NF-e really opened. The NFC-e
        // cases announce none, as terminal() leaves the preview switched off by default.
        EXPECT_EQ(modal->pending(), 0u);

        if (k.saida == Pagina) {
            EXPECT_FALSE(QFile::exists(cupom)) << "nothing on the roll";
            const QString t = pdv::test::TextoDoPdf(spool);
            EXPECT_TRUE(t.contains(QString::fromUtf8(k.marca))) << t.left(1500).toStdString();
            EXPECT_TRUE(t.contains(ehNFe ? "COMERCIAL EXEMPLO LTDA" : "COMERCIAL EXEMPLO"));
            EXPECT_TRUE(t.contains("LOJA DEMO | (11)3333-4444")) << "the credit line of CONFIG";
            if (std::string(k.situacao) != "C" && std::string(k.situacao) != "3") {
                EXPECT_FALSE(t.contains("CANCELADA"));
            }
        } else {
            EXPECT_FALSE(QFile::exists(spool)) << "nothing on the page printer";
            QFile f(cupom);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // The roll cases look for "PRODUTO DE TESTE", plain letters that do not depend on the
            // printer's code page.
            EXPECT_TRUE(f.readAll().contains(k.marca));
        }
        // Both models use the ending -nfe.pdf; the folder tells them apart.
        const QString esperado = pasta + (ehNFe ? "/pdf-nfe/" : "/pdf-nfce/") + d.chave + "-nfe.pdf";
        if (k.pdf) {
            EXPECT_EQ(dm.UltimoPDF(), esperado);
            EXPECT_TRUE(pdv::test::TextoDoPdf(esperado).contains(ehNFe ? "DANFE" : "COMERCIAL EXEMPLO"));
        } else {
            EXPECT_TRUE(dm.UltimoPDF().isEmpty());
            EXPECT_FALSE(QFile::exists(esperado));
        }
        // The mark and the amounts of a reprint do not stay on the module.
        EXPECT_FALSE(dm.KitNFeDANFCeFortesA41->Cancelada);
        EXPECT_FALSE(dm.KitNFeDANFeRL1->Cancelada);
    }
}

TEST_F(ReimpressaoPaginaTest, PaginaA4DaNFCeTemOQRCodeEAChave)
{
    const DocumentoPagina nfce = Gerar(pdv::test::NFCeTeste(30), pdv::nfe::moNFCe);
    terminal("1");
    TdmNFe dm(*dados);
    gancho(dm);
    dm.ImprimirNFe(nfce.xml, "T", "NFCe", {}, {}, {});
    // Taken before the second document is printed, because UltimoPDF then moves on to the NF-e's
    // file.
    const QString png = pdv::test::PaginaPng(dm.UltimoPDF(), 1, pasta + "/nfce-a4", 200);
    // Comparing whole lists also fails if the page carries a second readable code.
    EXPECT_EQ(pdv::test::CodigosNaImagem(png), QStringList{pdv::test::kQRNFCe});
    const DocumentoPagina nfe = Gerar(pdv::test::NFeTeste(60), pdv::nfe::moNFe);
    modal->expectForm([](QDialog& dlg) { dlg.findChild<QPushButton*>("btnImprimir")->click(); }, "frmVisualizarRelatorio");
    dm.ImprimirNFe(nfe.xml, "T", "NFe", {}, {}, {});
    // The document has to run over at least two pages, otherwise the next comparison of page
    // counts would prove little.
    EXPECT_GE(pdv::test::PaginasDoPdf(dm.UltimoPDF()), 2);
    EXPECT_EQ(pdv::test::PaginasDoPdf(spool), pdv::test::PaginasDoPdf(dm.UltimoPDF()));
    // The access key's Code 128 C reads back as exactly its 44 digits.
    const QString p1 = pdv::test::PaginaPng(dm.UltimoPDF(), 1, pasta + "/nfe-a4", 200);
    EXPECT_EQ(pdv::test::CodigosNaImagem(p1), QStringList{nfe.chave});
}

TEST_F(ReimpressaoPaginaTest, ImpressoraQueOSistemaNaoConheceNaoImprimeEmOutra)
{
    const DocumentoPagina nfce = Gerar(pdv::test::NFCeTeste(2), pdv::nfe::moNFCe);
    terminal("1", "Impressora Inexistente");
    TdmNFe dm(*dados);
    // Shows that the error comes before any printer is configured. If the module fell back to
    // another printer, the hook would be called and the flag set.
    bool chamado = false;
    dm.OnConfigurarImpressora = [&](QPrinter&) { chamado = true; };
    try {
        dm.ImprimirNFe(nfce.xml, "T", "NFCe", {}, {}, {});
        // Reached when ImprimirNFe returns normally. It records a failure without throwing, so the
        // handler below does not swallow it.
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Impressora \"Impressora Inexistente\" não encontrada.");
    }
    EXPECT_FALSE(chamado);
    EXPECT_FALSE(QFile::exists(cupom));
    EXPECT_TRUE(dm.UltimoPDF().isEmpty());
    EXPECT_FALSE(QDir(pasta + "/pdf-nfce").exists()) << "a document that did not print writes no PDF";

    // With the preview switched on, closing it prints nothing; the PDF of the
    // authorised document is still written.
    terminal("3", "", "S");
    gancho(dm);
    modal->expectForm([](QDialog& dlg) { dlg.findChild<QPushButton*>("btnFechar")->click(); }, "frmVisualizarRelatorio");
    dm.ImprimirNFe(nfce.xml, "T", "NFCe", {}, {}, {});
    // The first half of the test printed nothing either, so a spool file here could come only from
    // this call.
    EXPECT_FALSE(QFile::exists(spool));
    EXPECT_TRUE(QFile::exists(dm.UltimoPDF()));
}
