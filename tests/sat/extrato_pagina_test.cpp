// The CF-e extract on a page printer: the same parts as the receipt extract,
// on a graphic roll and on an A4 sheet, with the QR code and the key's bar
// codes; as a PDF file and in the preview.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "SatTestes.h"
#include "peripherals/fiscal_pages/KitSATExtratoFortes.h"
#include "platform/ui/ModalTesting.h"

namespace {

using namespace pdv::peripherals;
using namespace pdv::teste::sat;
using L = TKitSATExtratoLayOut;

// The tests compose an extract into a page document in memory and inspect its items, then produce
// a real PDF and open the preview. Autorizado fills a CF-e whose names contain tag-like text, and
// Ler flattens the composed pages into texts, QR codes and bar codes. The extract object must be
// handed its CF-e through ImprimirExtrato before Compor is called. The composing tests make that
// call on the base class by name, which bypasses the override that prints; the last test calls the
// override itself.
void Autorizado(pdv::sat::cfe::TCFe& c)
{
    VendaSimples(c, 2);
    c.infCFe.ID = "35260411222333000181599000040190000010079194";
    c.ide.cUF = 35;
    c.ide.nCFe = 1007;
    c.ide.nserieSAT = 900004019;
    c.ide.tpAmb = pdv::dfe::taProducao;
    c.ide.SetDataHora(pdv::EncodeDateTime(2026, 4, 5, 14, 3, 7));
    c.ide.assinaturaQRCODE = "QVNTSU5BVFVSQQ==";
    c.Emit.xNome = "LOJA <TESTE> & CIA LTDA";
    c.Emit.xFant = "LOJA TESTE";
    c.Dest.xNome = "MARIA </corte> SILVA";
    // Two items of 25 agree with the total of 50 set below; changing the item count means changing
    // both totals.
    for (int i = 0; i < c.Det.Count(); ++i) c.Det[i].Prod.vProd = C("25");
    c.Total.vCFe = C("50");
    c.Total.ICMSTot.vProd = C("50");
}

struct Conteudo {
    QString textos;
    QStringList qr, barras;
};

// Items of other kinds are skipped. Each text ends with a line break, so a search can't match
// words run together from two neighbouring items.
Conteudo Ler(const pdv::report::Documento& d)
{
    Conteudo c;
    for (const auto& p : d.paginas)
        for (const auto& i : p.itens) {
            if (const auto* t = std::get_if<pdv::report::Texto>(&i)) c.textos += t->texto + "\n";
            if (const auto* q = std::get_if<pdv::report::CodigoQR>(&i)) c.qr << q->dados;
            if (const auto* b = std::get_if<pdv::report::Code128>(&i)) c.barras << b->dados;
        }
    return c;
}

TEST(ExtratoSATPagina, RoloEA4ComAsPartesDoExtrato)
{
    pdv::sat::cfe::TCFe cfe;
    Autorizado(cfe);
    // The expected content comes from the same function the extract class offers, so this test
    // shows that it reaches the page unchanged, not that its format is right.
    const std::string qr = TKitSATExtratoClass::CalcularConteudoQRCode(
        "35260411222333000181599000040190000010079194", cfe.Dest.CNPJCPF, cfe.ide.DataHora(), cfe.Total.vCFe,
        cfe.ide.assinaturaQRCODE);
    // The roll width is converted from 1/96 inch to millimetres, 302 × 25.4 / 96 being about 79.9,
    // while 210 is expected to stay 210.
    const struct {
        int largura;
        double larguraPagina;
    } casos[] = {{302, 302 * 25.4 / 96.0}, {210, 210}};
    for (const auto& k : casos) {
        TKitSATExtratoFortes x;
        x.LarguraBobina = k.largura;
        x.Sistema = "PDV Sistema";
        x.TKitSATExtratoClass::ImprimirExtrato(&cfe);
        const pdv::report::Documento d = x.Compor(L::lCompleto);
        ASSERT_GE(d.quantidadePaginas(), 1) << k.largura;
        EXPECT_NEAR(d.paginas[0].tamanho.width(), k.larguraPagina, 0.01) << k.largura;
        const Conteudo c = Ler(d);
        // CF-e texts print as typed: a "<" in them is a character, not a tag.
        for (const char* v : {"LOJA <TESTE> & CIA LTDA", "MARIA </corte> SILVA", "EXTRATO No. 001007", "SAT No.", "900.004.019",
                              "TOTAL R$", "50,00"})
            EXPECT_TRUE(c.textos.contains(QString::fromUtf8(v))) << k.largura << " " << v << "\n" << c.textos.toStdString();
        // Leftover markup in the texts would mean that a layout tag was printed instead of being
        // carried out.
        EXPECT_FALSE(c.textos.contains("</n>")) << c.textos.toStdString();
        EXPECT_FALSE(c.textos.contains("qrcode")) << c.textos.toStdString();
        ASSERT_EQ(c.qr.size(), 1) << k.largura;
        EXPECT_EQ(c.qr.front().toStdString(), qr);
        EXPECT_FALSE(c.barras.isEmpty());
        // The bar codes are joined before the search because the key may be split over several;
        // the text sought is its first 22 digits.
        EXPECT_TRUE(c.barras.join("").contains("3526041122233300018159")) << c.barras.join("|").toStdString();
    }
}

// An empty CF-e and a missing cancellation both make Compor throw. The same object is used for
// both, so the first failure must not prevent a later CF-e from being loaded.
TEST(ExtratoSATPagina, SemCFeOuSemCancelamentoDizOQueFalta)
{
    TKitSATExtratoFortes x;
    pdv::sat::cfe::TCFe vazio;
    x.TKitSATExtratoClass::ImprimirExtrato(&vazio);
    EXPECT_THROW((void)x.Compor(L::lCompleto), std::exception);
    pdv::sat::cfe::TCFe cfe;
    Autorizado(cfe);
    x.TKitSATExtratoClass::ImprimirExtrato(&cfe);
    // The CF-e is loaded but no cancellation was given, and the message has to name the missing
    // one, so its text is compared.
    try {
        (void)x.Compor(L::lCancelamento);
        ADD_FAILURE() << "no failure";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Nenhum CFe de cancelamento carregado na memória");
    }
}

TEST(ExtratoSATPagina, PDFNaPastaEPrevia)
{
    QTemporaryDir pasta;
    pdv::sat::cfe::TCFe cfe;
    Autorizado(cfe);
    TKitSATExtratoFortes x;
    x.SetPathPDF(pasta.path().toStdString());
    x.Filtro = TKitSATExtratoFiltro::fiPDF;
    // Here the override runs, and the filter sends the result to a file in the temporary folder,
    // whose full name ArquivoPDF then returns.
    x.ImprimirExtrato(&cfe);
    QFile f(QString::fromStdString(x.ArquivoPDF()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << x.ArquivoPDF();
    EXPECT_TRUE(f.read(5).startsWith("%PDF-"));
    EXPECT_TRUE(QString::fromStdString(x.ArquivoPDF()).endsWith("AD35260411222333000181599000040190000010079194.pdf"));

    // Printing with the preview: the window of the report layer opens.
    pdv::ui::ScriptedModal modal;
    bool visto = false;
    // Registered before printing because the window opens inside ImprimirExtrato. The handler
    // closes it with reject, and visto proves that it really appeared.
    modal.expectForm([&](QDialog& d) { visto = true; d.reject(); }, "frmVisualizarRelatorio");
    // The filter goes back to none so that the second call takes the printing route with its
    // preview instead of writing the PDF again.
    x.Filtro = TKitSATExtratoFiltro::fiNenhum;
    x.MostraPreview = true;
    x.ImprimirExtrato(&cfe);
    EXPECT_TRUE(visto);
}

}  // namespace
