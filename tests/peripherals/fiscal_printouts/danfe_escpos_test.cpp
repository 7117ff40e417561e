// The NFC-e receipt and the event printouts: tag text against reviewed golden
// files, the bytes the Epson dialect sends, the printed QR code read back with
// zbarimg, and the failures.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "dfe/KitDFe.Excecoes.h"
#include "nfe_componente/KitNFeNotasFiscais.h"
#include "platform/kit/KitStr.h"
#include "peripherals/fiscal_printouts/danfe_fixtures.h"
#include "peripherals/fiscal_printouts/png_support.h"
#include "peripherals/image/KitImage.h"

namespace pdv::peripherals::teste {
namespace {

namespace fs = std::filesystem;

// The path lies in the source tree, not the build tree, so a run that updates the goldens
// overwrites the files a later plain run compares with.
const fs::path kGolden = fs::path(PDV_SOURCE_DIR) / "tests/peripherals/fiscal_printouts/golden";

// Buffer entries one per line; a line break inside an entry shows as "¶".
std::string TextoGolden(const std::vector<std::string>& linhas) {
    // An entry "A\r\nB" shows as "A¶" and "B" on two lines, while two entries "A" and "B" show
    // without the mark, so a change in how the text is split into entries is seen even when the
    // printed lines look alike.
    std::string r;
    for (const auto& l : linhas) r += pdv::ReplaceAll(l, "\r\n", "¶\n") + "\n";
    return r;
}

// Binary mode keeps the line ends as stored, which the exact comparison needs. A file that cannot
// be opened gives an empty string, so ConferirGolden checks that it exists first.
std::string Ler(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// With PDV_UPDATE_GOLDEN set to exactly "1" the text is written and nothing is compared, so such a
// run says nothing about the output; look at the changed files afterwards. The ASSERT_TRUE leaves
// this function alone, so after a missing file the caller goes on with its next case.
void ConferirGolden(const std::string& nome, const std::string& obtido) {
    const fs::path arq = kGolden / nome;
    const char* atualizar = std::getenv("PDV_UPDATE_GOLDEN");
    // getenv gives null when the variable is not set, so the pointer is tested before it becomes a
    // string.
    if (atualizar && std::string(atualizar) == "1") {
        std::ofstream(arq, std::ios::binary) << obtido;
        return;
    }
    ASSERT_TRUE(fs::exists(arq)) << "sem arquivo golden: " << arq;
    EXPECT_EQ(Ler(arq), obtido) << nome;
}

// A printer that writes to memory, with a printout linked to it and set up as at the checkout. imp
// is declared before danfe, because danfe is given the address of imp.pp and must be destroyed
// first.
struct Receita {
    Impressora imp;
    Sonda danfe;
    explicit Receita(int colunas = 48) {
        imp.pp.ColunasFonteNormal = colunas;
        // Tests rely on this 6: BytesEpsonDoRecibo looks for it in the module size command, and
        // the QR pictures are painted at 6 dots per module.
        imp.pp.ConfigQRCode.SetLarguraModulo(6);
        danfe.SetPosPrinter(&imp.pp);
        AjustesDoCaixa(danfe);
    }
    // Goes through the public print call, unlike Sonda, which stops at the tag text. Clearing
    // first means the result holds the bytes of this print alone, so one Receita can print several
    // times.
    std::string Bytes(const TNFe& n) {
        imp.mem->Escrito.clear();
        danfe.ImprimirDANFE(&n);
        return imp.mem->Escrito;
    }
};

// One row of the golden table. nome is also the stem of the two golden files, so renaming a case
// means renaming its files. ajuste runs on a fresh document after the checkout settings were
// applied, so what it sets wins over them.
struct Caso {
    const char* nome;
    int colunas;
    std::function<void(TNFe&, Sonda&, TKitPosPrinter&)> ajuste;
};

const std::vector<Caso>& Casos() {
    static const std::vector<Caso> casos = {
        {"autorizada", 48, [](TNFe&, Sonda&, TKitPosPrinter&) {}},
        {"contingencia_offline", 48,
         [](TNFe& n, Sonda&, TKitPosPrinter&) {
             // A receipt issued offline is printed before it has been authorised, so the protocol
             // of the fixture goes away together with the change of emission type.
             n.Ide.tpEmis = pdv::dfe::teOffLine;
             n.procNFe = {};
         }},
        {"homologacao", 48, [](TNFe& n, Sonda&, TKitPosPrinter&) { n.Ide.tpAmb = pdv::dfe::taHomologacao; }},
        {"consumidor_cpf", 48,
         [](TNFe& n, Sonda&, TKitPosPrinter&) {
             n.Dest.CNPJCPF = "12345678909";
             n.Dest.xNome = "MARIA DA SILVA";
             n.Dest.EnderDest.xLgr = "Av. Brasil";
             n.Dest.EnderDest.nro = "45";
             n.Dest.EnderDest.xBairro = "Jardins";
             n.Dest.EnderDest.xMun = "São Paulo";
             n.Dest.EnderDest.UF = "SP";
         }},
        {"desconto_frete", 48,
         [](TNFe& n, Sonda& d, TKitPosPrinter&) {
             // Both settings are the opposite of what AjustesDoCaixa has just set.
             d.ImprimeDescAcrescItem = true;
             d.SetImprimeEmUmaLinha(false);
             // The item amounts have to agree with the totals below: 75.92 - 4.98 + 2.00 + 0.50 =
             // 73.44. The payment is that same amount, so the change of 4.08 from the fixture is
             // cleared.
             n.Det[0].Prod.vDesc = V("4.98");
             n.Det[1].Prod.vFrete = V("2.00");
             n.Det[1].Prod.vOutro = V("0.50");
             n.Total.ICMSTot.vDesc = V("4.98");
             n.Total.ICMSTot.vFrete = V("2.00");
             n.Total.ICMSTot.vOutro = V("0.50");
             n.Total.ICMSTot.vNF = V("73.44");
             n.pag[0].vPag = V("73.44");
             n.pag.vTroco = {};
         }},
        {"colunas_42", 42, [](TNFe&, Sonda&, TKitPosPrinter&) {}},
        {"colunas_42_duas_linhas", 42, [](TNFe&, Sonda& d, TKitPosPrinter&) { d.SetImprimeEmUmaLinha(false); }},
        {"colunas_64", 64, [](TNFe&, Sonda&, TKitPosPrinter&) {}},
        {"colunas_42_sem_condensado", 42,
         [](TNFe& n, Sonda& d, TKitPosPrinter&) {
             // Combines the missing condensed font with an offline receipt, so this golden differs
             // from colunas_42 in both respects.
             d.SuportaCondensado = false;
             n.Ide.tpEmis = pdv::dfe::teOffLine;
             n.procNFe = {};
         }},
        {"modo_pagina", 48,
         [](TNFe& n, Sonda& d, TKitPosPrinter&) {
             d.ImprimeQRCodeLateral = true;
             d.ImprimeLogoLateral = true;
             // Document and name without an address, unlike consumidor_cpf, which fills in both.
             n.Dest.CNPJCPF = "12345678909";
             n.Dest.xNome = "MARIA DA SILVA";
         }},
        {"modo_pagina_sem_suporte", 48,
         [](TNFe&, Sonda& d, TKitPosPrinter& pp) {
             d.ImprimeQRCodeLateral = true;
             d.ImprimeLogoLateral = true;
             pp.SetModelo(TKitPosPrinterModelo::ppEscDaruma);  // lists "<mp>" as unsupported
             pp.SetModelo(TKitPosPrinterModelo::ppEscPosEpson);
             d.SuportaCondensado = false;
         }},
        {"cartao_observacoes_entrega", 48,
         [](TNFe& n, Sonda& d, TKitPosPrinter&) {
             // The card pays exactly the 75.92 of the total, so there is no change to print and
             // vTroco is cleared.
             n.pag[0].tPag = pdv::nfe::fpCartaoCredito;
             n.pag[0].tBand = pdv::nfe::bcVisa;
             n.pag[0].cAut = "123456";
             n.pag[0].vPag = V("75.92");
             n.pag.vTroco = {};
             d.DescricaoPagamentos.insert(TDescricaoPagamento::icaAutorizacao);
             // The texts carry characters with a meaning of their own: "|" separates lines, and
             // "<teste>" further down has the shape of a tag although it is plain text.
             n.InfAdic.infAdFisco = "Documento emitido por ME|optante do Simples";
             n.procNFe.xMsg = "Mensagem da SEFAZ <teste>";
             n.InfAdic.infCpl = "Pedido 77|Mesa 5";
             auto& o = n.InfAdic.obsCont.New();
             o.xCampo = "Vendedor";
             o.xTexto = "JOÃO";
             n.Entrega.xNome = "JOSÉ ENTREGA";
             n.Entrega.xLgr = "Rua B";
             n.Entrega.nro = "9";
             n.Entrega.xMun = "Santos";
             n.Entrega.UF = "SP";
         }},
        {"resumido", 48, [](TNFe&, Sonda&, TKitPosPrinter&) {}},
    };
    return casos;
}

// Each case is checked at two stages, the composed tag text (.txt) and the bytes sent for it
// (.hex). When the .hex differs and the .txt does not, the change lies in the translation of tags
// to printer commands, not in the receipt.
TEST(DANFeESCPOS, ReceitasIguaisAosGoldens) {
    std::set<std::string> esperados;
    for (const auto& c : Casos()) {
        SCOPED_TRACE(c.nome);
        Receita r(c.colunas);
        TNFe n = NFCeAutorizada();
        c.ajuste(n, r.danfe, r.imp.pp);
        // The name selects the summary, since the row's own ajuste is empty. Sonda::Receita takes
        // it as a flag, while the byte stage calls the separate public method.
        const bool resumido = std::string(c.nome) == "resumido";
        // Whatever activating, composing and deactivating write to the printer is cleared further
        // down, so the .hex file holds the real print alone.
        r.imp.pp.Ativar();
        ConferirGolden(std::string(c.nome) + ".txt", TextoGolden(r.danfe.Receita(n, resumido)));
        r.imp.pp.Desativar();
        // The bytes the Epson dialect sends for that tag text.
        r.imp.mem->Escrito.clear();
        if (resumido) r.danfe.ImprimirDANFEResumido(&n);
        else r.danfe.ImprimirDANFE(&n);
        ConferirGolden(std::string(c.nome) + ".hex", Hex(r.imp.mem->Escrito) + "\n");
        esperados.insert(std::string(c.nome) + ".txt");
        esperados.insert(std::string(c.nome) + ".hex");
    }
    // These three are compared in EventosEInutilizacao and have no row in the table, so they are
    // added by hand. A new golden outside the table needs its name here too, or the directory
    // check below fails.
    for (const char* e : {"evento_cancelamento.txt", "evento_cce.txt", "inutilizacao.txt"}) esperados.insert(e);
    // A golden file without a case means a row of the table went missing.
    for (const auto& f : fs::directory_iterator(kGolden))
        EXPECT_TRUE(esperados.count(f.path().filename().string())) << "golden sem caso: " << f.path();
}

// Checks that in the one-line layout an item fills the condensed width exactly at three paper
// widths, whatever the length of its description.
TEST(DANFeESCPOS, LarguraDasLinhasDeItemEmUmaLinha) {
    for (int colunas : {42, 48, 64}) {
        SCOPED_TRACE(colunas);
        Receita r(colunas);
        // Read after Receita has set the normal columns, so that it is the condensed width for
        // this paper.
        const int c = r.imp.pp.ColunasFonteCondensada();
        TNFe n = NFCeAutorizada();
        // 63 characters, against 12 to 19 for the descriptions in the fixture, so the same run
        // covers a long text and short ones.
        n.Det[0].Prod.xProd = "ARROZ TIPO 1 5KG LONGO FINO ESPECIAL SELECIONADO GRAOS INTEIROS";
        n.Det[0].infAdProd = "Lote 12|Validade 2027";
        const auto l = r.danfe.Receita(n);
        int itens = 0;
        for (const auto& s : l) {
            // rfind with position 0 matches at the start of the entry alone. Entries that begin
            // with "00" after these two tags are taken as items, and the count after the loop
            // confirms that three were found.
            if (s.rfind("</ae><c>00", 0) != 0) continue;
            ++itens;
            // The tags take no room on paper, so they are dropped before measuring, but the
            // leading "00" stays. The width is counted in characters, not bytes: "CAFÉ" is five
            // bytes in UTF-8 and four columns on paper.
            const std::string corpo = s.substr(std::string("</ae><c>").size());
            // printed width: the escape of a "<" prints as the "<" alone
            const std::string primeira = pdv::ReplaceAll(
                pdv::ReplaceAll(corpo.substr(0, corpo.find("\r\n")), "<ignorar_tags>", ""), "</ignorar_tags>", "");
            // the description is cut so that the line is exactly C wide
            EXPECT_EQ(pdv::Utf8Length(primeira), static_cast<size_t>(c)) << primeira;
            // Item 1 is the one with additional information. Its "|" comes out as a line break,
            // and the nine spaces of indentation stand before the first piece only.
            if (s.find("ARROZ") != std::string::npos) {
                // additional information goes to the next line, under the description
                EXPECT_NE(corpo.find("\r\n         Lote 12\r\nValidade 2027"), std::string::npos) << corpo;
            }
        }
        // Without this count the test would pass without checking anything if the prefix of the
        // item lines changed.
        EXPECT_EQ(itens, 3);
    }
}

TEST(DANFeESCPOS, LogoDeArquivoBmp) {
    const fs::path pasta = fs::path(PDV_TEST_BINARY_DIR) / "logo_danfe";
    fs::create_directories(pasta);
    TKitBitmap bmp;
    bmp.SetSize(16, 8, 0);
    bmp.BitsPorPixel = 1;
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the printout looks for it.
    std::ofstream(pasta / "logo.bmp", std::ios::binary) << BitmapParaBMP1(bmp);
    Receita r;
    r.imp.pp.PastaImagens = pasta.string();
    r.danfe.Logo = (pasta / "logo.bmp").string();
    TNFe n = NFCeAutorizada();
    EXPECT_EQ(r.danfe.Receita(n).at(0), "</zera></ce><bmp>" + r.danfe.Logo + "</bmp>");
    // With a path that names no file, the first entry falls back to the logo tag instead of
    // failing the print.
    r.danfe.Logo = (pasta / "nao_existe.bmp").string();
    EXPECT_EQ(r.danfe.Receita(n).at(0), "</zera></ce></lf></logo>");  // the logo stored in the printer
}

TEST(DANFeESCPOS, CopiasEnviamOReciboInteiroDeNovo) {
    Receita r;
    TNFe n = NFCeAutorizada();
    const std::string uma = r.Bytes(n);
    r.danfe.SetNumCopias(2);
    const std::string duas = r.Bytes(n);
    // The store command's bytes are put before the text, so what is counted is QR codes sent and
    // not other places where the address might appear.
    const std::string qr = std::string("\x31\x50\x30") + kQR;
    size_t vezes = 0;
    for (size_t p = duas.find(qr); p != std::string::npos; p = duas.find(qr, p + 1)) ++vezes;
    EXPECT_EQ(vezes, 2u);
    // A loose bound: if one copy took 2000 bytes, two would have to take more than 3000. It shows
    // that more than the QR code is repeated without demanding exactly double.
    EXPECT_GT(duas.size(), uma.size() * 3 / 2);
}

TEST(DANFeESCPOS, BytesEpsonDoRecibo) {
    Receita r;
    TNFe n = NFCeAutorizada();
    const std::string b = r.Bytes(n);
    // condensed on, QR model 2, module 6, level L, and the final cut
    EXPECT_NE(b.find(H("1B 21 01")), std::string::npos);
    // The two bytes after 6B give the length of what follows, low byte first: 04 00 covers 31 41
    // 32 00.
    EXPECT_NE(b.find(H("1D 28 6B 04 00 31 41 32 00")), std::string::npos);
    EXPECT_NE(b.find(H("1D 28 6B 03 00 31 43 06")), std::string::npos);
    EXPECT_NE(b.find(H("1D 28 6B 03 00 31 45 30")), std::string::npos);
    EXPECT_NE(b.find(H("1D 56 00")), std::string::npos);
    // text in code page 850: "Eletrônica" (ô = 0x93), never UTF-8
    EXPECT_NE(b.find("Eletr\x93nica"), std::string::npos);
    // C3 is the first byte in UTF-8 of É, ô and ã, so text sent without conversion would show up
    // here.
    EXPECT_EQ(b.find("\xC3"), std::string::npos);
    // the product name's "<" printed as written, no tag taken from it
    EXPECT_NE(b.find("CAF\x90 <PREMIUM> 500G"), std::string::npos);
    // fixed Brazilian formats
    EXPECT_NE(b.find("15/12/2026 14:30:05"), std::string::npos);
    // The total of the document in the Brazilian format, with a decimal comma, whatever the locale
    // of the machine.
    EXPECT_NE(b.find("75,92"), std::string::npos);
    // The document holds 1.235, shown as 1,24. The item total stays the 8.63 of the document,
    // which is 1.235 x 6.99 rounded; the rounded quantity would give 8.67.
    EXPECT_NE(b.find("1,24 KG X 6,99"), std::string::npos);  // two decimals of quantity by default
}

// The data of the QR store command (GS ( k, cn 49, fn 80).
std::string DadosQR(const std::string& b) {
    // Layout from p: three bytes of command, two of length, then cn, fn, one parameter byte and
    // the data. The length counts cn, fn and the parameter, hence n - 3: the 135 characters of kQR
    // are sent with length 138, bytes 8A 00. The first store command found wins, and an empty
    // string means there was none.
    const std::string ini = H("1D 28 6B");
    for (size_t p = b.find(ini); p != std::string::npos; p = b.find(ini, p + 1)) {
        // The size test comes first, so that the bytes looked at here exist. The other QR
        // commands, such as model and module size, share the first three bytes and are passed over
        // by their fn.
        if (p + 8 > b.size() || b[p + 5] != '\x31' || b[p + 6] != '\x50') continue;
        // char may be signed, so without the casts a length byte of 80 or more, like the 8A of
        // kQR, would turn negative.
        const size_t n = static_cast<uint8_t>(b[p + 3]) | (static_cast<uint8_t>(b[p + 4]) << 8);
        return b.substr(p + 8, n - 3);
    }
    return "";
}

TEST(DANFeESCPOS, QRCodeImpressoLeOEnderecoExato) {
    // Both layouts have to send the same data, with the QR code below the text and beside it.
    for (bool lateral : {false, true}) {
        SCOPED_TRACE(lateral);
        Receita r;
        r.danfe.ImprimeQRCodeLateral = lateral;
        TNFe n = NFCeAutorizada();
        const std::string dados = DadosQR(r.Bytes(n));
        // An assert, because painting and scanning wrong data would only add a second, less clear
        // failure.
        ASSERT_EQ(dados, kQR);
        // What the printer paints: the QR of those bytes, 6 dots per module.
        TKitBitmap bmp;
        PintarQRCode(dados, bmp);
        // Two names, so that the picture of the second layout does not replace the first and both
        // can be looked at after a run.
        const fs::path png = fs::path(PDV_TEST_BINARY_DIR) / (lateral ? "qr_lateral.png" : "qr.png");
        BitmapParaPng(bmp, 6, png);
        EXPECT_EQ(Zbar(png), kQR);
    }
}

// Without the QR text in the document and without a linked component there is no source for it, so
// the print must throw, and must do so before any of the receipt reaches the printer.
TEST(DANFeESCPOS, QRCodeEConsultaDoComponenteQuandoODocumentoNaoTraz) {
    Receita r;
    TNFe n = NFCeAutorizada();
    n.infNFeSupl = {};
    try {
        r.danfe.ImprimirDANFE(&n);
        // Reached when nothing was thrown; it ends the test there.
        FAIL();
    } catch (const pdv::dfe::EKitNFeException& e) {
        EXPECT_STREQ(e.what(), "Componente KitNFe não atribuído");
    }
    EXPECT_EQ(r.imp.pp.Buffer.Count(), 0u);  // nothing half-composed left behind
    // "CAF" begins an item description, so finding it would mean that part of the receipt body was
    // sent.
    EXPECT_EQ(r.imp.mem->Escrito.find("CAF"), std::string::npos);
}

TEST(DANFeESCPOS, QRCodeEConsultaMontadosPeloComponente) {
    // A document without infNFeSupl: the NF-e component gives the QR text
    // and the state's consultation address.
    pdv::dfe::TKitNFe kit;  // outlives the printout linked to it
    Receita r;
    auto& c = kit.Configuracoes();
    // The path names no file, so the expected addresses do not hang on a services file of the
    // machine that runs the test.
    c.Arquivos().SetIniServicos("/nao/existe.ini");
    c.Geral().SetModeloDF(pdv::nfe::moNFCe);
    // This identifier is the last "1" in the "|2|1|1|" expected below, after the QR version and
    // the environment.
    c.Geral().SetIdCSC("1");
    c.Geral().SetCSC("ABC");
    r.danfe.SetKitNFe(&kit);
    TNFe n = NFCeAutorizada();
    n.infNFeSupl = {};
    const std::string esperado = kit.GetURLQRCode(n);
    // Checks the fixed beginning against a literal, so that a wrong address from the component is
    // not simply compared with itself. What follows the last "|" is checked through equality with
    // esperado.
    ASSERT_EQ(esperado.rfind(std::string("https://www.nfce.fazenda.sp.gov.br/qrcode?p=") + kChave + "|2|1|1|", 0), 0u);
    const std::string b = r.Bytes(n);
    EXPECT_EQ(DadosQR(b), esperado);
    // The state, environment and version passed here are those of the fixture: 35, production and
    // 4.0.
    EXPECT_NE(b.find(kit.GetURLConsultaNFCe(35, pdv::dfe::taProducao, 4)), std::string::npos);
    TKitBitmap bmp;
    PintarQRCode(DadosQR(b), bmp);
    const fs::path png = fs::path(PDV_TEST_BINARY_DIR) / "qr_componente.png";
    BitmapParaPng(bmp, 6, png);
    EXPECT_EQ(Zbar(png), esperado);
}

// Each row is a call that must throw with exactly this message and leave both the buffer and the
// printer untouched. The document of the first row is valid, so the missing printer is the sole
// reason for that failure.
TEST(DANFeESCPOS, Falhas) {
    TNFe n = NFCeAutorizada();
    struct F {
        const char* nome;
        std::function<void(TKitNFeDANFeESCPOS&)> chamada;
        const char* msg;
        bool comImpressora;
    } casos[] = {
        {"sem impressora", [&](auto& d) { d.ImprimirDANFE(&n); }, "Componente PosPrinter não associado", false},
        {"sem documento", [&](auto& d) { d.ImprimirDANFE(nullptr); }, "Componente KitNFe não atribuído", true},
        {"evento sem documento", [&](auto& d) { d.ImprimirEVENTO(nullptr); }, "Componente KitNFe não atribuído", true},
        {"evento sem lista", [&](auto& d) { d.ImprimirEVENTO(&n); }, "Arquivo de Evento não informado!", true},
        {"inutilização sem objeto", [&](auto& d) { d.ImprimirINUTILIZACAO(&n); },
         "Objeto de inutilização não atribuído.", true},
        {"relatório sem impressora", [&](auto& d) { d.ImprimirRelatorio({"x"}); }, "Componente PosPrinter não associado",
         false},
        {"PDF", [&](auto& d) { d.ImprimirDANFEPDF(&n); }, "ImprimirDANFEPDF não implementado em: TKitNFeDANFeESCPOS",
         true},
    };
    // A new printer and a new printout for each row, so that what one failure leaves behind cannot
    // affect the next.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Impressora imp;
        TKitNFeDANFeESCPOS d;
        if (c.comImpressora) d.SetPosPrinter(&imp.pp);
        // Catches the common base, since the rows may throw different types and the message is
        // what is compared.
        try {
            c.chamada(d);
            ADD_FAILURE() << "sem exceção";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.msg);
        }
        EXPECT_EQ(imp.pp.Buffer.Count(), 0u);
        EXPECT_TRUE(imp.mem->Escrito.empty());
    }
}

// Covers printing with a null document, where the documents come from the linked component, and
// the choice between receipt and event by the Cancelada flag.
TEST(DANFeESCPOS, DocumentoDoComponenteECancelada) {
    Impressora imp;
    pdv::dfe::TKitNFe kit;
    TKitNFeDANFeESCPOS d;
    d.SetPosPrinter(&imp.pp);
    d.SetKitNFe(&kit);
    // The link goes both ways: setting the component on the printout also registers the printout
    // on the component, and the null at the end undoes both.
    EXPECT_EQ(kit.DANFE(), &d);
    kit.NotasFiscais().Add().NFe() = NFCeAutorizada();
    // The same null without a component throws, as in Falhas; here the one document in the list is
    // printed.
    d.ImprimirDANFE(nullptr);
    EXPECT_NE(imp.mem->Escrito.find(kQR), std::string::npos);
    // The document list prints through the DANFE linked on its component.
    imp.mem->Escrito.clear();
    kit.NotasFiscais()[0].Imprimir();
    EXPECT_NE(imp.mem->Escrito.find(kQR), std::string::npos);
    // Cancelled: the event printout instead, with the component's event list.
    TEventoNFe ev;
    // The event has no entries, which is enough here: the text looked for belongs to the QR block,
    // which is printed even so.
    d.EventoNFe = &ev;
    d.Cancelada = true;
    imp.mem->Escrito.clear();
    d.ImprimirDANFE(nullptr);
    EXPECT_NE(imp.mem->Escrito.find("Consulta via leitor de QR Code"), std::string::npos);
    // ImprimirDANFE reads the flag and leaves it as the caller set it, while
    // ImprimirDANFECancelado, called next, must hand it back false as it found it.
    EXPECT_TRUE(d.Cancelada);
    d.Cancelada = false;
    d.ImprimirDANFECancelado(nullptr);
    EXPECT_FALSE(d.Cancelada);
    d.SetKitNFe(nullptr);
    EXPECT_EQ(kit.DANFE(), nullptr);
}

// Composes the event and number-voiding printouts through Sonda, so the checks are on tag text and
// not on bytes.
TEST(DANFeESCPOS, EventosEInutilizacao) {
    Receita r;
    TNFe n = NFCeAutorizada();
    TEventoNFe vazio;
    // no entries: header, consumer, QR block and foot only
    const auto l0 = r.danfe.Evento(n, vazio);
    for (const auto& s : l0) {
        EXPECT_EQ(s.find("EVENTO"), std::string::npos);
        EXPECT_EQ(s.find("JUSTIFICATIVA"), std::string::npos);
    }

    TEventoNFe canc;
    auto& e = canc.Evento.New();
    e.InfEvento.tpEvento = pdv::dfe::teCancelamento;
    e.InfEvento.dhEvento = pdv::EncodeDateTime(2026, 12, 15, 15, 0, 0);
    e.InfEvento.nSeqEvento = 1;
    e.InfEvento.versaoEvento = "1.00";
    e.InfEvento.detEvento.xJust = "Erro na digitacao do pedido";
    e.RetInfEvento.tpAmb = pdv::dfe::taProducao;
    e.RetInfEvento.xMotivo = "Evento registrado e vinculado a NF-e";
    e.RetInfEvento.nProt = "135260000099999";
    e.RetInfEvento.dhRegEvento = pdv::EncodeDateTime(2026, 12, 15, 15, 0, 2);
    ConferirGolden("evento_cancelamento.txt", TextoGolden(r.danfe.Evento(n, canc)));

    // Starts from a copy of the cancellation, so the fields not set below, such as times and
    // protocol, are the same in both goldens.
    TEventoNFe cce = canc;
    cce.Evento[0].InfEvento.tpEvento = pdv::dfe::teCCe;
    cce.Evento[0].InfEvento.detEvento.descEvento = "Carta de Correção";
    cce.Evento[0].InfEvento.cOrgao(91);
    // The justification came with the copy; a correction letter carries its text in xCorrecao
    // instead.
    cce.Evento[0].InfEvento.detEvento.xJust.clear();
    cce.Evento[0].InfEvento.detEvento.xCorrecao = "Endereço do destinatário: Rua A, 10";
    cce.Evento[0].RetInfEvento.tpAmb = pdv::dfe::taHomologacao;
    ConferirGolden("evento_cce.txt", TextoGolden(r.danfe.Evento(n, cce)));

    TinutNFe inut;
    auto& ri = inut.RetInutNFe;
    ri.cUF = 35;
    ri.tpAmb = pdv::dfe::taProducao;
    ri.ano = 26;
    ri.Modelo = 65;
    ri.Serie = 1;
    ri.nNFIni = 10;
    ri.nNFFin = 12;
    ri.cStat = 102;
    ri.xMotivo = "Inutilização de número homologado";
    ri.nProt = "135260000055555";
    ri.dhRecbto = pdv::EncodeDateTime(2026, 12, 15, 16, 0, 0);
    ri.xJust = "Falha no sistema ao numerar";
    // The printout holds a pointer to inut, so inut has to live through both calls of Inutilizacao
    // below.
    r.danfe.InutNFe = &inut;
    ConferirGolden("inutilizacao.txt", TextoGolden(r.danfe.Inutilizacao(&n)));
    // without a document there is no issuer header
    const auto semDoc = r.danfe.Inutilizacao(nullptr);
    for (const auto& s : semDoc) EXPECT_EQ(s.find("CNPJ"), std::string::npos);
    // The index also fixes that exactly four entries come before the title when there is no issuer
    // header.
    EXPECT_EQ(semDoc.at(4), "</fn></ce><n>INUTILIZAÇÃO</n>");
}

TEST(DANFeESCPOS, RelatorioECupomVerde) {
    Receita r;
    r.imp.pp.Ativar();
    // With cutting switched off, the full cut command must not appear in the bytes checked below.
    r.imp.pp.CortaPapel = false;
    std::vector<std::string> enviado;
    r.danfe.ImprimirRelatorio({"</ce><n>PIX</n>", "Valor: 10,00"}, 1, false, false);
    const std::string b = r.imp.mem->Escrito;
    EXPECT_NE(b.find("PIX"), std::string::npos);
    // "</zera></ae>", the lines, "</pular_linhas>": reset, align left, text, feed
    const size_t zera = b.rfind(H("1B 40"), b.find("PIX"));
    EXPECT_NE(zera, std::string::npos);
    EXPECT_EQ(b.find(H("1D 56 00")), std::string::npos);

    r.imp.mem->Escrito.clear();
    r.danfe.SetNumCopias(3);
    TNFe n = NFCeAutorizada();
    r.danfe.ImprimirCupomVerde("https://exemplo.com.br/cupom?id=1", "Obrigado pela preferência", &n);
    const std::string v = r.imp.mem->Escrito;
    size_t vezes = 0;
    for (size_t p = v.find("Obrigado"); p != std::string::npos; p = v.find("Obrigado", p + 1)) ++vezes;
    EXPECT_EQ(vezes, 1u);  // one copy whatever NumCopias says
    EXPECT_NE(v.find(std::string(kChave)), std::string::npos);
    // The QR code carries the address passed to the call, although the document has a qrCode of
    // its own.
    EXPECT_EQ(DadosQR(v), "https://exemplo.com.br/cupom?id=1");
}

}  // namespace
}  // namespace pdv::peripherals::teste
