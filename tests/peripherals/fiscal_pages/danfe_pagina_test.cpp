// The page DANFE layouts read back from their PDFs: pdftotext finds the
// fields, zbarimg decodes the access key's Code 128 and the NFC-e QR code,
// and one page of each layout is kept as a PNG to be looked at.
#include "nfe_componente/KitNFe.h"
#include "nfe_componente/KitNFeNotasFiscais.h"
#include "peripherals/fiscal_pages/KitNFeDANFCeFortes.h"
#include "peripherals/fiscal_pages/KitNFeDANFeRL.h"
#include "nfe/NFeTestes.h"
#include "support/NFeFixtures.h"
#include "support/PdfFerramentas.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <functional>
#include <sstream>

using namespace pdv::peripherals;
using pdv::test::CodigosNaImagem;
using pdv::test::PaginaPng;
using pdv::test::PaginasDoPdf;
using pdv::test::TextoDoPdf;

namespace {

// Calling mkpath again on a folder that exists succeeds, so helpers and tests can ask for the
// folder at any point without a setup step.
QString Pasta()
{
    const QString p = QString(PDV_TEST_BINARY_DIR) + "/danfe_pagina";
    QDir().mkpath(p);
    return p;
}

// Takes the name without its extension and returns the full path for the reading tools. Documents
// saved under the same name share one path, so each case builds a name of its own.
QString Gravar(const pdv::report::Documento& d, const QString& nome)
{
    const QString arq = Pasta() + "/" + nome + ".pdf";
    pdv::report::GravarPDF(d, arq);
    return arq;
}

// pdftotext -layout pads columns with blanks: compare with single blanks.
QString Simples(const QString& t) { return QString(t).replace(QRegularExpression("[ \\t]+"), " "); }

// The digits agree with the printed fields checked below: issuer 12345678000195, series 001 and
// number 000000123. The key, the file names and the bar code are all compared with this text, so
// changing a digit means changing those expectations too.
const char* kChave = "35261212345678000195550010000001231000001230";

}  // namespace

// Sixty items are enough to need a second sheet, which lets the test compare the first sheet, the
// last one and the text of the whole document.
TEST(DANFeA4, SessentaItensEmVariasFolhasComOsBlocosDoManual)
{
    pdv::nfe::TNFe n = pdv::test::NFeTeste(60);
    // Index 59 is the sixtieth and last item, so its text must come out on the last sheet. The
    // tags in it must be printed as written and not taken as bold.
    n.Det[59].Prod.xProd = "<b>x</b> ÚLTIMO";
    TKitNFeDANFeRL danfe;
    danfe.Sistema = "LOJA EXEMPLO | (11)3333-4444";
    const auto doc = danfe.Compor(n);
    // Fatal on purpose of the later checks: with a single sheet, the first and last page would be
    // the same and the expectations about the stub would contradict each other.
    ASSERT_GE(doc.quantidadePaginas(), 2);
    const QString pdf = Gravar(doc, "nfe60");
    const int paginas = PaginasDoPdf(pdf);
    ASSERT_EQ(paginas, doc.quantidadePaginas());
    const QString p1 = Simples(TextoDoPdf(pdf, 1));
    const QString tudo = Simples(TextoDoPdf(pdf));
    // Each field must be on sheet 1, not just somewhere in the document. The amounts follow from
    // the items: 60 items of 21,00 (2 at 10,50) give 1.260,00, and 18 % of that is 226,80.
    for (const char* campo : {"3526 1212 3456 7800 0195 5500 1000 0001 2310 0000 1230", "Nº 000.000.123", "SÉRIE 001",
                              "COMERCIAL EXEMPLO LTDA", "12.345.678/0001-95", "CLIENTE DESTINO S.A.",
                              "11.222.333/0001-81", "VENDA DE MERCADORIA", "135260000099999 - 15/12/2026 14:31:00",
                              "RECEBEMOS DE", "DESTINATÁRIO / REMETENTE", "FATURA / DUPLICATA", "Num.: 001",
                              "15/01/2027", "CÁLCULO DO IMPOSTO", "1.260,00", "226,80", "TRANSPORTES RAPIDO LTDA",
                              "ABC1D23", "12,500", "PRODUTO DE TESTE NÚMERO 1", "22030000", "5102", "10,50", "21,00"})
        EXPECT_TRUE(p1.contains(QString::fromUtf8(campo))) << campo;
    EXPECT_TRUE(p1.contains(QString("FOLHA 1/%1").arg(paginas))) << p1.left(2000).toStdString();
    const QString ultima = Simples(TextoDoPdf(pdf, paginas));
    // Following sheets repeat the issuer, key and product headings, not the stub.
    EXPECT_TRUE(ultima.contains(QString("FOLHA %1/%1").arg(paginas)));
    EXPECT_TRUE(ultima.contains("COMERCIAL EXEMPLO LTDA"));
    EXPECT_TRUE(ultima.contains("DADOS DO PRODUTO / SERVIÇO"));
    EXPECT_FALSE(ultima.contains("RECEBEMOS DE"));
    EXPECT_FALSE(ultima.contains("DESTINATÁRIO / REMETENTE"));
    EXPECT_TRUE(ultima.contains("<b>x</b> ÚLTIMO")) << "document values print as plain text";
    EXPECT_TRUE(ultima.contains("DADOS ADICIONAIS"));
    EXPECT_TRUE(ultima.contains("PEDIDO 4567")) << ultima.toStdString();
    EXPECT_TRUE(ultima.contains("LOJA EXEMPLO | (11)3333-4444"));
    // Stops at 59 because the name of the sixtieth item was replaced above. The number must be
    // followed by a line end or a blank, or else NÚMERO 1 would also be found inside NÚMERO 10 and
    // a lost item would go unnoticed.
    for (int i = 1; i <= 59; ++i)
        EXPECT_TRUE(tudo.contains(QString("PRODUTO DE TESTE NÚMERO %1\n").arg(i)) ||
                    tudo.contains(QString("PRODUTO DE TESTE NÚMERO %1 ").arg(i)))
            << i;

    // The access key's Code 128 C reads back as exactly the 44 digits.
    const QStringList codigos = CodigosNaImagem(PaginaPng(pdf, 1, Pasta() + "/nfe60-p1"));
    // Comparing whole lists also demands that exactly one code is found on the sheet: a second
    // code, or none, fails just like a wrong digit.
    EXPECT_EQ(codigos, QStringList{kChave});
    PaginaPng(pdf, paginas, Pasta() + "/nfe60-ultima");
}

// Runs one table of options through the same steps: adjust the layout and the note, compose, save,
// then look for texts that must or must not be in the PDF.
TEST(DANFeA4, OpcoesDaPaginaMudamOQueSaiImpresso)
{
    // ajustar gets both the layout and the note, because some variations are options of the page
    // and others, such as the environment, come from the document. The two lists are searched in
    // the text of all pages.
    struct Caso {
        const char* nome;
        std::function<void(TKitNFeDANFeRL&, pdv::nfe::TNFe&)> ajustar;
        std::vector<const char*> presentes, ausentes;
    };
    // The first case is the reference for the others. For example, CX must be missing by default
    // and appear once the taxable unit is printed too, while V. DESC. is there by default and must
    // go with idaiNunca.
    const std::vector<Caso> casos = {
        {"padrao", [](auto&, auto&) {}, {"VALOR UNIT.", "V. DESC.", "Nº 000.000.123", "FATURA / DUPLICATA"},
         {"CÁLCULO DO ISSQN", "HOMOLOGAÇÃO", "CANCELADA", "CONTINGÊNCIA", "CX"}},
        {"nunca desconto", [](auto& d, auto&) { d.ImprimeDescAcrescItem = pdv::nfe::idaiNunca; }, {}, {"V. DESC."}},
        {"tributavel",
         [](auto& d, auto&) { d.ImprimeValor = TImprimirUnidQtdeValor::iuComercialETributavel; },
         {"CX"},
         {}},
        {"desconto",
         [](auto& d, auto& n) {
             // With idaiComValor the discount column depends on there being a discount. The item
             // and the total get the same 1.50 to keep the note consistent; the next case sets the
             // same option without a discount and expects no column.
             d.ImprimeDescAcrescItem = pdv::nfe::idaiComValor;
             n.Det[0].Prod.vDesc = pdv::test::Valor("1.50");
             n.Total.ICMSTot.vDesc = pdv::test::Valor("1.50");
         },
         {"V. DESC.", "1,50"},
         {}},
        {"sem desconto nao mostra a coluna",
         [](auto& d, auto&) { d.ImprimeDescAcrescItem = pdv::nfe::idaiComValor; },
         {},
         {"V. DESC."}},
        {"issqn e sem fatura",
         [](auto& d, auto&) {
             d.ExibeDadosISSQN = true;
             d.ExibeCampoFatura = false;
             d.ExibeCampoDuplicata = false;
         },
         {"CÁLCULO DO ISSQN"},
         {"FATURA / DUPLICATA"}},
        {"homologacao", [](auto&, auto& n) { n.Ide.tpAmb = pdv::dfe::taHomologacao; },
         {"AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"}, {}},
        {"cancelada", [](auto& d, auto&) { d.Cancelada = true; }, {"NF-e CANCELADA"}, {}},
        {"contingencia",
         [](auto&, auto& n) {
             // The emission type alone would leave an authorised note, so the protocol is cleared
             // as well to give one issued in contingency and still without authorisation.
             n.Ide.tpEmis = pdv::dfe::teContingencia;
             n.procNFe.nProt.clear();
         },
         {"DANFE EM CONTINGÊNCIA, IMPRESSO EM", "PROBLEMAS TÉCNICOS"}, {}},
        {"canhoto no rodape com barras",
         [](auto& d, auto&) {
             // This case has extra checks after the loop over the texts, for the position of the
             // stub and for the bar code inside it.
             d.PosCanhoto = TPosRecibo::prRodape;
             d.PosCanhotoLayout = TPosReciboLayout::prlBarra;
         },
         {"RECEBEMOS DE", "NF-e Nº 000.000.123 SÉRIE 001"}, {}},
        {"etiqueta", [](auto& d, auto&) { d.Etiqueta = true; },
         {"DANFE SIMPLIFICADO - ETIQUETA", "CLIENTE DESTINO S.A.", "R$ 63,00"}, {"DADOS DO PRODUTO"}},
    };
    for (const Caso& k : casos) {
        // Failed expectations do not stop the loop, so the trace is what tells which case a
        // message belongs to.
        SCOPED_TRACE(k.nome);
        // The note and the layout are made anew for each case; options set by one case would
        // otherwise leak into the next.
        pdv::nfe::TNFe n = pdv::test::NFeTeste(3);
        TKitNFeDANFeRL d;
        k.ajustar(d, n);
        // The pointer difference gives the position of the case in the table, so the files are
        // opcao-0, opcao-1 and so on. It works only because k is a reference into the vector; with
        // a copy the subtraction would be meaningless.
        const QString pdf = Gravar(d.Compor(n), QString("opcao-%1").arg(&k - casos.data()));
        const QString t = Simples(TextoDoPdf(pdf));
        for (const char* s : k.presentes) EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s << "\n" << t.toStdString();
        for (const char* s : k.ausentes) EXPECT_FALSE(t.contains(QString::fromUtf8(s))) << s;
        // The case is picked by its name: whoever renames it in the table must rename it here, or
        // these checks are skipped without any failure.
        if (std::string(k.nome) == "canhoto no rodape com barras") {
            // The stub is the foot of the sheet: after the additional data.
            EXPECT_GT(t.indexOf("RECEBEMOS DE"), t.indexOf("DADOS ADICIONAIS"));
            // The stub's own bar code of the key, read from the foot of the sheet.
            const QImage pagina(PaginaPng(pdf, 1, Pasta() + "/canhoto"));
            // Only the lowest 15 % of the page is decoded, so that a code higher up cannot stand
            // in for the stub's. For a height of 1000 pixels the cut starts at row 850 and takes
            // 150 rows.
            const QString pe = Pasta() + "/canhoto-pe.png";
            ASSERT_TRUE(pagina.copy(0, pagina.height() * 85 / 100, pagina.width(), pagina.height() * 15 / 100).save(pe));
            EXPECT_EQ(CodigosNaImagem(pe), QStringList{kChave});
        }
    }
}

// The same note is composed once as A4 with one line per item and once as a roll with two, and
// both must carry the same texts and the same QR code.
TEST(DANFCePagina, A4EBobinaComQRCodeChaveEItens)
{
    struct Caso {
        const char* nome;
        bool a4;
        bool umaLinha;
    };
    for (const Caso& k : {Caso{"a4", true, true}, Caso{"bobina", false, false}}) {
        SCOPED_TRACE(k.nome);
        pdv::nfe::TNFe n = pdv::test::NFCeTeste(5);
        // As in the A4 layout, tags inside a product name are data and must reach the paper
        // unchanged.
        n.Det[1].Prod.xProd = "<i>CAFÉ</i> ESPECIAL";
        TKitNFeDANFCeFortes d;
        d.ImprimeQRCodeLateral = true;
        if (k.a4) {
            // A width of 210 is what turns the roll layout into an A4 page. The other case leaves
            // the width at its default and expects a page of about 79.9.
            d.LarguraBobina = 210;
            d.MargemEsquerda = d.MargemDireita = d.MargemSuperior = d.MargemInferior = 0.7;
        } else {
            d.FonteItens = "Lucida Console";
            d.MargemEsquerda = d.MargemDireita = 4;
        }
        if (k.umaLinha) d.SetImprimeEmUmaLinha(true);
        else d.SetImprimeEmDuasLinhas(true);
        d.Sistema = "MERCADO | (11)3333-4444";
        const auto doc = d.Compor(n);
        // Checked before paginas[0] is read, and it also means that five items fit on one page in
        // both formats.
        ASSERT_EQ(doc.quantidadePaginas(), 1);
        if (k.a4) EXPECT_DOUBLE_EQ(doc.paginas[0].tamanho.width(), 210);
        else EXPECT_NEAR(doc.paginas[0].tamanho.width(), 79.9, 0.1);
        const QString pdf = Gravar(doc, QString("nfce-") + k.nome);
        const QString t = Simples(TextoDoPdf(pdf));
        // Five items of 21,00 each make the 105,00 to pay. The key is expected in groups of four
        // digits, as a person reads it.
        for (const char* s : {"COMERCIAL EXEMPLO LTDA", "Documento Auxiliar da Nota Fiscal de Consumidor",
                              "3526 1212 3456 7800 0195 6500 1000 0004 5610 0000 4568", "NFC-e nº 000000456 Série 001",
                              "Protocolo de Autorização:", "135260000012345", "CONSUMIDOR NÃO IDENTIFICADO",
                              "PRODUTO DE TESTE NÚMERO 5", "<i>CAFÉ</i> ESPECIAL", "Valor a Pagar R$ 105,00",
                              "Dinheiro", "MERCADO | (11)3333-4444"})
            EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s << "\n" << t.toStdString();
        EXPECT_EQ(CodigosNaImagem(PaginaPng(pdf, 1, Pasta() + "/nfce-" + k.nome, 300)), QStringList{pdv::test::kQRNFCe});
    }
}

// Cancellation, test environment and offline emission are combined in one document, so that no
// message may push another one out.
TEST(DANFCePagina, MensagensFiscaisECancelada)
{
    pdv::nfe::TNFe n = pdv::test::NFCeTeste(2);
    n.Ide.tpAmb = pdv::dfe::taHomologacao;
    n.Ide.tpEmis = pdv::dfe::teOffLine;
    // With the protocol gone the layout has to say that authorisation is pending, and the protocol
    // heading must not be printed with an empty value.
    n.procNFe.nProt.clear();
    TKitNFeDANFCeFortes d;
    d.Cancelada = true;
    const QString t = Simples(TextoDoPdf(Gravar(d.Compor(n), "nfce-mensagens")));
    for (const char* s : {"NFC-e CANCELADA", "SEM VALOR FISCAL", "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO",
                          "EMITIDA EM CONTINGÊNCIA", "Pendente de autorização"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s << "\n" << t.toStdString();
    EXPECT_FALSE(t.contains("Protocolo de Autorização")) << "an offline document has no protocol yet";
}

TEST(DANFePagina, EventoEInutilizacaoEmFolha)
{
    pdv::nfe::TNFe n = pdv::test::NFeTeste(1);
    // The layout receives only the address of this object, so it has to live until the printing
    // below is done.
    TEventoNFe ev;
    auto& e = ev.Evento.New();
    e.InfEvento.tpEvento = pdv::dfe::teCCe;
    e.InfEvento.detEvento.descEvento = "Carta de Correção";
    e.InfEvento.nSeqEvento = 1;
    e.InfEvento.detEvento.xCorrecao = "CORRIGE O ENDEREÇO DE ENTREGA";
    e.RetInfEvento.nProt = "135260000055555";
    e.RetInfEvento.xMotivo = "Evento registrado e vinculado a NF-e";
    TKitNFeDANFeRL d;
    d.EventoNFe = &ev;
    // The trailing slash marks the whole text as a folder; the file name is then made from the
    // event.
    d.SetPathPDF((Pasta() + "/eventos/").toStdString());
    d.ImprimirEVENTOPDF(&n);
    // The name joins the note's key, the event code 110110 of a correction letter and its sequence
    // number 1. No key was filled in on the event itself, so it comes from the note passed in.
    EXPECT_EQ(QString::fromStdString(d.ArquivoPDF()), Pasta() + "/eventos/" + kChave + "-110110-1-procEventoNFe.pdf");
    const QString t = Simples(TextoDoPdf(QString::fromStdString(d.ArquivoPDF())));
    for (const char* s : {"CARTA DE CORREÇÃO", "CORRIGE O ENDEREÇO DE ENTREGA", "135260000055555", "CONDIÇÕES DE USO",
                          "3526 1212 3456 7800 0195 5500 1000 0001 2310 0000 1230"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s;

    TinutNFe inut;
    // The values are given by position, so their order matters. The file name expected below is
    // built from year 26, model 55, series 001, first number 000000010 and last number 000000012.
    inut.RetInutNFe = {35, pdv::dfe::taProducao, 26, 55, 1, 10, 12, 102, "Inutilização de número homologado",
                       "NUMERAÇÃO PULADA POR FALHA", "135260000077777", 0};
    d.InutNFe = &inut;
    // Skipped numbers belong to no note, so a null note must be accepted here. The folder set for
    // the event still applies.
    d.ImprimirINUTILIZACAOPDF(nullptr);
    EXPECT_EQ(QString::fromStdString(d.ArquivoPDF()), Pasta() + "/eventos/2655001000000010000000012-procInutNFe.pdf");
    const QString i = Simples(TextoDoPdf(QString::fromStdString(d.ArquivoPDF())));
    for (const char* s : {"INUTILIZAÇÃO DE NUMERAÇÃO DA NF-E", "10 a 12", "NUMERAÇÃO PULADA POR FALHA", "135260000077777"})
        EXPECT_TRUE(i.contains(QString::fromUtf8(s))) << s;

    // A layout that was given no event must refuse with an exception instead of printing an empty
    // sheet.
    TKitNFeDANFeRL sem;
    EXPECT_THROW(sem.ImprimirEVENTOPDF(&n), std::exception);
}

namespace {

using nfe_testes::Erro;

// The PDF a stream received, as a file pdftotext reads.
QString PdfDoFluxo(const std::stringstream& fluxo, const QString& nome)
{
    // Returns an empty path if the file cannot be opened. The file is opened without text mode, so
    // the bytes stay as they are, and f is closed on leaving, which puts the content on disk
    // before the caller reads it.
    const QString arq = Pasta() + "/" + nome + ".pdf";
    QFile f(arq);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    const std::string b = fluxo.str();
    f.write(b.data(), static_cast<qint64>(b.size()));
    return arq;
}

}  // namespace

// The NF-e component's list and its entries make their PDFs through the
// linked page layout: a file in the layout's folder, or the whole content of
// a stream (what was in it before is gone).
TEST(DANFePagina, PdfsDaListaEDaNotaPeloComponente)
{
    // Same issuer, model and series as kChave but number 456, so the text of a PDF tells which of
    // the two notes was printed.
    const std::string outra = "35261212345678000195550010000004561000004565";
    TKitNFeDANFeRL d;
    const QString pasta = Pasta() + "/lista";
    // Clears what an earlier run left, so that a file read below can only have been written by
    // this one.
    QDir(pasta).removeRecursively();
    d.SetPathPDF((pasta + "/").toStdString());
    pdv::dfe::TKitNFe kit;
    kit.Configuracoes().Geral().SetModeloDF(pdv::nfe::moNFe);
    auto& notas = kit.NotasFiscais();
    std::stringstream fluxo;
    // Without a linked layout the calls must fail with an exact message. The list writes DANFE and
    // the single note DANFe, so the two texts are not interchangeable.
    EXPECT_EQ(Erro([&] { notas.ImprimirPDF(); }), "Componente DANFE não associado.");
    EXPECT_EQ(Erro([&] { notas.ImprimirResumidoPDF(fluxo); }), "Componente DANFE não associado.");
    notas.Add().NFe() = pdv::test::NFeTeste(3);
    pdv::nfe::TNFe segunda = pdv::test::NFeTeste(1, outra);
    segunda.Ide.nNF = 456;
    notas.Add().NFe() = segunda;
    EXPECT_EQ(Erro([&] { notas[1].ImprimirPDF(fluxo); }), "Componente DANFe não associado.");
    // The component keeps a link to d, which is declared before kit and is therefore destroyed
    // after it.
    kit.SetDANFE(&d);

    const QString chave = "3526 1212 3456 7800 0195 5500 1000 0001 2310 0000 1230";
    const QString chaveOutra = "3526 1212 3456 7800 0195 5500 1000 0004 5610 0000 4565";
    notas.ImprimirPDF();
    // The list holds two notes, yet the file takes its name from the key of the first.
    EXPECT_EQ(QString::fromStdString(d.ArquivoPDF()), pasta + "/" + kChave + "-nfe.pdf");
    const QString arquivo = Simples(TextoDoPdf(QString::fromStdString(d.ArquivoPDF())));
    EXPECT_TRUE(arquivo.contains(chave)) << arquivo.left(600).toStdString();
    EXPECT_TRUE(arquivo.contains("DADOS DO PRODUTO / SERVIÇO"));

    // The lambdas share the stream and the list by reference. itens tells whether the product
    // block is expected: the summary leaves it out, the full layout prints it.
    struct Caso {
        const char* nome;
        std::function<void()> imprimir;
        QString chave;
        bool itens;
    } casos[] = {
        {"lista", [&] { notas.ImprimirPDF(fluxo); }, chave, true},
        {"lista-resumida", [&] { notas.ImprimirResumidoPDF(fluxo); }, chave, false},
        {"segunda-nota", [&] { ASSERT_TRUE(notas[1].ImprimirPDF(fluxo)); }, chaveOutra, true},
    };
    for (const auto& c : casos) {
        // The old text makes a print that appends visible, as the content would then not begin
        // with the PDF signature. rfind with position 0 tests just the beginning.
        fluxo.str("o que havia antes");
        c.imprimir();
        ASSERT_EQ(fluxo.str().rfind("%PDF-", 0), 0u) << c.nome;
        const QString pdf = PdfDoFluxo(fluxo, QString("fluxo-") + c.nome);
        EXPECT_GE(PaginasDoPdf(pdf), 1) << c.nome;
        const QString t = Simples(TextoDoPdf(pdf));
        EXPECT_TRUE(t.contains(c.chave)) << c.nome << ": " << t.left(600).toStdString();
        EXPECT_EQ(t.contains("DADOS DO PRODUTO / SERVIÇO"), c.itens) << c.nome;
    }
    // Counts from zero and reflects the last case, which printed notas[1] alone. Reordering the
    // cases would change what this check means.
    EXPECT_EQ(d.IndexImpressaoIndividual(), 1);

    notas.ImprimirResumidoPDF();
    const QString resumido = Simples(TextoDoPdf(QString::fromStdString(d.ArquivoPDF())));
    EXPECT_TRUE(resumido.contains(chave));
    EXPECT_FALSE(resumido.contains("DADOS DO PRODUTO / SERVIÇO"));
}
