// Number formats of the fiscal printout base and the DANFE text builders.

#include <gtest/gtest.h>

#include "peripherals/fiscal_printouts/danfe_fixtures.h"

namespace pdv::peripherals::teste {
namespace {

// Digits out of range are pulled to the nearest limit and not refused: 7 becomes 4 for quantities,
// 12 becomes 10 for unit prices and -1 becomes 0 for rates.
TEST(DFeReport, CasasDecimaisEFormatos) {
    TKitDFeReport r;
    r.CasasDecimais.SetqCom(7);
    EXPECT_EQ(r.CasasDecimais.qCom(), 4);
    r.CasasDecimais.SetvUnCom(12);
    EXPECT_EQ(r.CasasDecimais.vUnCom(), 10);
    r.CasasDecimais.SetAliquota(-1);
    EXPECT_EQ(r.CasasDecimais.Aliquota(), 0);

    // forcar matters only for whole quantities: 3 stays "3" unless decimals are forced, while
    // 1234.5 gets its three digits anyway. Halves round away from zero, so 0.125 with two digits
    // gives 0,13.
    TKitDFeReport f;
    struct C {
        const char* valor;
        bool forcar;
        int qCom;
        const char* esperado;
    } q[] = {{"3", false, 2, "3"}, {"3", true, 2, "3,00"}, {"1234.5", false, 3, "1.234,500"},
             {"0.125", true, 2, "0,13"}, {"-2.5", true, 1, "-2,5"}};
    for (const auto& c : q) {
        f.CasasDecimais.SetqCom(c.qCom);
        EXPECT_EQ(f.FormatarQuantidade(V(c.valor), c.forcar), c.esperado) << c.valor;
    }
    f.CasasDecimais.SetvUnCom(0);
    EXPECT_EQ(f.FormatarValorUnitario(V("10")), "10");
    f.CasasDecimais.SetvUnCom(6);
    EXPECT_EQ(f.FormatarValorUnitario(V("1234.5678")), "1.234,567800");
    // In mask mode the mask replaces the digit count and decides on grouping: "0.000" has no
    // comma, so 1234.5 prints as 1234,500 without the thousands point.
    f.CasasDecimais.Formato = TDetFormato::tdetMascara;
    f.CasasDecimais.MaskqCom = "0.000";
    EXPECT_EQ(f.FormatarQuantidade(V("1234.5"), true), "1234,500");

    // A comma in the mask asks for thousands points, and a sign before it is printed as it stands,
    // even for a positive value: 4.98 becomes -4,98. An empty mask falls back to two decimals.
    struct M {
        const char* valor;
        const char* mascara;
        const char* esperado;
    } m[] = {{"1234567.891", ",0.00", "1.234.567,89"}, {"4.98", "-,0.00", "-4,98"}, {"2", "+,0.00", "+2,00"},
             {"0.005", "", "0,01"}, {"12.5", "0", "13"}};
    for (const auto& c : m) EXPECT_EQ(FormatarMascara(V(c.valor), c.mascara), c.esperado) << c.mascara;
}

// The steps build on each other: each call starts from the folder and name that the previous ones
// left.
TEST(DFeReport, PastaENomeDoPDF) {
    TKitDFeReport r;
    // Only the end of the default folder is fixed, since what precedes it may vary. The
    // subtraction needs a path of at least four characters.
    EXPECT_EQ(r.PathPDF().substr(r.PathPDF().size() - 4), "pdf/");
    // One text sets both parts: what follows the last slash and has an extension becomes the name,
    // the rest the folder. An empty text afterwards changes nothing.
    r.SetPathPDF("docs/nota.pdf");
    EXPECT_EQ(r.PathPDF(), "docs/");
    EXPECT_EQ(r.NomeDocumento(), "nota.pdf");
    r.SetPathPDF("");
    EXPECT_EQ(r.PathPDF(), "docs/");
    r.SetNomeDocumento("recibo");
    EXPECT_EQ(r.NomeDocumento(), "recibo.pdf");
    // A name that contains folders moves the PDF folder too, while a plain name only gains the
    // missing extension.
    r.SetNomeDocumento("outra/pasta/x.pdf");
    EXPECT_EQ(r.PathPDF(), "outra/pasta/");
    EXPECT_EQ(r.NomeDocumento(), "x.pdf");
    r.SetNumCopias(3);
    // A negative count is ignored and 3 remains; zero is a valid count and is stored.
    r.SetNumCopias(-2);
    EXPECT_EQ(r.NumCopias(), 3);
    r.SetNumCopias(0);
    EXPECT_EQ(r.NumCopias(), 0);
}

TEST(DFeReport, TextosDeLinha) {
    // Blanks are shared among the gaps and the last one takes the rest: "a|b|c" in 8 has 5 blanks,
    // split 2 and 3. Pieces are trimmed, accented letters count as one, and text that does not fit
    // keeps one blank per gap before being cut at the width.
    struct J {
        const char* texto;
        int w;
        const char* esperado;
    } j[] = {{"a|b", 5, "a   b"},       {"a|b|c", 8, "a  b   c"}, {"a|b|c", 7, "a  b  c"},
             {"abc", 5, "abc  "},       {"ção|1", 6, "ção  1"},   {" x |y", 5, "x   y"},
             {"abcdef|g", 4, "abcd"},   {"longo|1234", 6, "longo "}};
    for (const auto& c : j) EXPECT_EQ(Justificar(c.texto, c.w), c.esperado) << c.texto;

    // Tags take no width, so "<n>abc de</n>" fits in 6. Lines break at a blank, which is dropped,
    // and a word longer than the line is cut: "dois" in 3 gives "doi" and "s". Breaks already in
    // the text are kept.
    struct Q {
        const char* texto;
        int w;
        const char* esperado;
    } q[] = {{"CNPJ: 1 <n>LOJA</n>", 10, "CNPJ: 1\r\n<n>LOJA</n>"},
             {"<n>abc de</n>", 6, "<n>abc de</n>"},
             {"ab cd", 5, "ab cd"},
             {"ab cd ef", 5, "ab cd\r\nef"},
             {"abcdefghij", 4, "abcd\r\nefgh\r\nij"},
             {"um dois\r\ntres", 20, "um dois\r\ntres"},
             {"um  dois", 3, "um\r\ndoi\r\ns"},
             {"ação ação", 4, "ação\r\nação"}};
    for (const auto& c : q) EXPECT_EQ(QuebrarLinhas(c.texto, c.w), c.esperado) << c.texto;

    // With an odd number of fill characters the extra one goes to the right: "ab" in 5 has 3, one
    // before and two after.
    EXPECT_EQ(PadC(" Pendente ", 14, '='), "== Pendente ==");
    EXPECT_EQ(PadC("ab", 5, '='), "=ab==");
    EXPECT_EQ(Zero(123, 9), "000000123");
    // A number too long for the width loses its last digits, not its first, so the width must be
    // chosen large enough by the caller.
    EXPECT_EQ(Zero(12345, 3), "123");
    // Widths count characters and not bytes: "Descrição:" has 10 characters but 12 bytes in UTF-8,
    // and still gets one blank.
    EXPECT_EQ(PadR("Descrição:", 11), "Descrição: ");

    // The length alone decides: 14 digits are a CNPJ, 11 a CPF, and other texts are returned as
    // they came.
    EXPECT_EQ(FormatarCNPJouCPF("12345678000195"), "12.345.678/0001-95");
    EXPECT_EQ(FormatarCNPJouCPF("12345678909"), "123.456.789-09");
    EXPECT_EQ(FormatarCNPJouCPF("123"), "123");
    // As a number the code has lost its leading zero, which is put back to reach eight digits
    // before the dash.
    EXPECT_EQ(FormatarCEP(1310100), "01310-100");
    EXPECT_EQ(FormatarFone("1133334444"), "(11)3333-4444");
    EXPECT_EQ(FormatarFone("11999990000"), "(11)99999-0000");
    EXPECT_EQ(FormatarIE("123456789110", "SP"), "123.456.789.110");
    EXPECT_EQ(FormatarIE("ISENTO", "SP"), "ISENTO");
    // The time is left out when the value has none, as the second call shows.
    EXPECT_EQ(FormatarDataHora(pdv::EncodeDateTime(2026, 1, 2, 3, 4, 5)), "02/01/2026 03:04:05");
    EXPECT_EQ(FormatarDataHora(pdv::EncodeDateTime(2026, 1, 2)), "02/01/2026");
}

// Adds nothing to its base, so what the tests call on it is the base's own behaviour.
struct Builders : TKitDFeDANFeReport {};

TEST(DANFeReport, TextosDosItens) {
    Builders b;
    TNFe n = NFCeAutorizada();
    // By default the shop's own code is printed, trimmed. With the EAN option the bar code number
    // wins, except for the fixed text SEM GTIN, which falls back to the own code.
    EXPECT_EQ(b.ManterCodigo("7891234567895", " 1001 "), "1001");
    b.ImprimeCodigoEan = true;
    EXPECT_EQ(b.ManterCodigo("7891234567895", "1001"), "7891234567895");
    EXPECT_EQ(b.ManterCodigo("SEM GTIN", "1001"), "1001");

    // Simples Nacional prints the CSOSN and the normal regime the CST. CST 61 is the exception: it
    // is printed even for a Simples issuer.
    EXPECT_EQ(b.ManterCst(pdv::nfe::crtSimplesNacional, pdv::dfe::csosn102, pdv::dfe::cst00), "102");
    EXPECT_EQ(b.ManterCst(pdv::nfe::crtSimplesNacional, pdv::dfe::csosn102, pdv::dfe::cst61), "61");
    EXPECT_EQ(b.ManterCst(pdv::nfe::crtRegimeNormal, pdv::dfe::csosn102, pdv::dfe::cst00), "00");

    // The order number is left empty on purpose: once one of the two fields is filled both labels
    // are printed, so a blank stands where the order would be.
    n.Det[0].Prod.nItemPed = "3";
    EXPECT_EQ(b.ManterXPedNItemPed(n, 0), "");
    b.ImprimeXPedNItemPed = true;
    EXPECT_EQ(b.ManterXPedNItemPed(n, 0), "\r\nN.Pedido =   N.Item = 3");
    EXPECT_EQ(b.ManterXPedNItemPed(n, 7), "");
    // The bar in the item's information becomes a line break, and the product name, this
    // information and the order follow in that order. With line breaks turned off, the bars turn
    // into dashes.
    n.Det[0].infAdProd = "Lote 1|val 2027";
    EXPECT_EQ(b.ManterXProd(n, 0), "ARROZ TIPO 1 5KG\r\nLote 1\r\nval 2027\r\nN.Pedido =   N.Item = 3");
    b.QuebraLinhaEmDetalhamentos = false;
    EXPECT_EQ(b.ManterinfAdProd(n, 0), " - Lote 1 - val 2027");

    EXPECT_EQ(b.ManterUnidades("UN", " KG "), "UN\r\nKG");
    // A taxable quantity of zero is left out, so no second line appears.
    EXPECT_EQ(b.ManterQuantidades(V("2"), V("0")), "2,00");
    EXPECT_EQ(b.TrataDocumento("12345678000195"), " CNPJ: 12.345.678/0001-95");
    EXPECT_EQ(b.TrataDocumento("12345678909"), " CPF: 123.456.789-09");
    EXPECT_EQ(b.TrataDocumento(""), "");
    // From here on the item shows its value less the discount: 10 - 1.5 = 8,50.
    b.ImprimeTotalLiquido = true;
    EXPECT_EQ(b.ManterVprod(V("10"), V("1.5")), "8,50");
    EXPECT_EQ(b.ManterdvTotTrib(V("3")), "0,00");
}

TEST(DANFeReport, InformacoesAdicionais) {
    Builders b;
    TNFe n = NFCeAutorizada();
    EXPECT_EQ(b.CaractereQuebraDeLinha(), "|");
    auto& a = n.InfAdic.obsCont.New();
    a.xCampo = "A";
    a.xTexto = "x";
    auto& o = n.InfAdic.obsCont.New();
    o.xCampo = "B";
    o.xTexto = "y";
    // Each remark ends with a separator, the last one followed by a blank, so the next block of
    // text can be appended directly.
    EXPECT_EQ(b.ManterInfContr(n), "A: x|B: y| ");
    b.ImprimeInfContr = false;
    EXPECT_EQ(b.ManterInfContr(n), "");
    auto& p1 = n.InfAdic.procRef.New();
    p1.nProc = "123";
    p1.indProc = pdv::nfe::ipSEFAZ;
    auto& p2 = n.InfAdic.procRef.New();
    p2.nProc = "456";
    p2.indProc = pdv::nfe::ipJusticaFederal;
    EXPECT_EQ(b.ManterProcreferenciado(n),
              "PROCESSO OU ATO CONCESSÓRIO Nº: 123 - ORIGEM: SEFAZ|PROCESSO OU ATO CONCESSÓRIO Nº: 456 - ORIGEM: "
              "JUSTIÇA FEDERAL| ");
    // The closing line break is removed first. A separator is added in this note, which also has
    // remarks and processes, but not in the bare note below.
    n.InfAdic.infAdFisco = "Fisco\r\n";
    EXPECT_EQ(b.ManterInfAdFisco(n), "Fisco|");
    TNFe s = NFCeAutorizada();
    s.InfAdic.infAdFisco = "Fisco\r\n";
    EXPECT_EQ(b.ManterInfAdFisco(s), "Fisco");
}

TEST(DANFeReport, ValoresDeItensETotais) {
    Builders b;
    TNFe n = NFCeAutorizada();
    auto& p = n.Det[0].Prod;
    p.vDesc = V("1");
    p.vFrete = V("2");
    p.vSeg = V("0.5");
    p.vOutro = V("0.25");
    n.Det[0].Imposto.ICMS.vICMSDeson = V("3");
    using T = TValorLiquido;
    // The set passed chooses which parts enter the net value, which is why the same item gives
    // 52.30 with freight alone and 51.55 with the default set.
    EXPECT_EQ(b.CalcularValorLiquidoItem(n, 0, {T::TVLFrete}), V("52.30"));
    EXPECT_EQ(b.CalcularValorLiquidoItem(n, 0), V("51.55"));
    // An item index that does not exist gives zero instead of an error.
    EXPECT_EQ(b.CalcularValorLiquidoItem(n, 9), V("0"));
    EXPECT_EQ(b.CalcularValorDescontoItem(n, 0), V("1"));
    n.Total.ICMSTot.vDesc = V("1");
    n.Total.ICMSTot.vICMSDeson = V("3");
    EXPECT_EQ(b.CalcularValorDescontoTotal(n), V("1"));
    // The option counts the exempted ICMS as a discount, for the item and for the total alike: 1 +
    // 3 = 4.
    b.ExibeICMSDesoneradoComoDesconto = true;
    EXPECT_EQ(b.CalcularValorDescontoItem(n, 0), V("4"));
    EXPECT_EQ(b.CalcularValorDescontoTotal(n), V("4"));
}

TEST(DANFeReport, OperacoesNaoImplementadasEVinculo) {
    Builders b;
    try {
        // The message names the base class although the object is a Builders, so the name does not
        // follow the derived type.
        b.ImprimirEVENTO(nullptr);
        FAIL();
    } catch (const pdv::dfe::EKitNFeException& e) {
        EXPECT_STREQ(e.what(), "ImprimirEVENTO não implementado em: TKitDFeDANFeReport");
    }
    EXPECT_THROW(b.ImprimirDANFECancelado(nullptr), pdv::dfe::EKitNFeException);
    EXPECT_FALSE(b.Cancelada);  // cleared again after the failure

    pdv::dfe::TKitNFe kit;
    {
        // A component has one layout at a time: linking b must also clear the link held by outro.
        // The block then ends outro's life, and its destruction must not undo the link to b.
        Builders outro;
        outro.SetKitNFe(&kit);
        b.SetKitNFe(&kit);
        EXPECT_EQ(kit.DANFE(), &b);
        EXPECT_EQ(outro.KitNFe(), nullptr);
        // A linked component supplies the separator from its settings; the bar is used when there
        // is none.
        kit.Configuracoes().WebServices().QuebradeLinha = ";";
        EXPECT_EQ(b.CaractereQuebraDeLinha(), ";");
    }
    EXPECT_EQ(kit.DANFE(), &b);
}

TEST(DANFCEClass, DescricaoDosPagamentos) {
    TKitNFeDANFCEClass d;
    pdv::nfe::TpagCollectionItem p;
    p.tPag = pdv::nfe::fpCartaoCredito;
    p.tBand = pdv::nfe::bcVisa;
    p.cAut = "123";
    // Description and brand are each followed by a blank, which stays at the end when no further
    // detail is chosen. This is also why a payment without a brand ends in two blanks.
    EXPECT_EQ(d.ManterDescricaoPagamentos(p), "Cartão de Crédito Visa ");
    d.DescricaoPagamentos.insert(TDescricaoPagamento::icaAutorizacao);
    EXPECT_EQ(d.ManterDescricaoPagamentos(p), "Cartão de Crédito Visa - Aut: 123");
    p.tBand = pdv::nfe::bcNenhuma;
    p.tPag = pdv::nfe::fpOutro;
    p.xPag = "Vale da casa";
    p.cAut.clear();
    EXPECT_EQ(d.ManterDescricaoPagamentos(p), "Vale da casa  ");
    // The two layouts exclude each other, so turning on two lines turns off one line. Turning two
    // lines off again does not bring the other back.
    d.SetImprimeEmUmaLinha(true);
    d.SetImprimeEmDuasLinhas(true);
    EXPECT_FALSE(d.ImprimeEmUmaLinha());
    d.SetImprimeEmDuasLinhas(false);
    EXPECT_FALSE(d.ImprimeEmUmaLinha());
}

}  // namespace
}  // namespace pdv::peripherals::teste

namespace pdv::peripherals::teste {
namespace {

TEST(DANFEClass, DetalhesEspecificosDosProdutos) {
    TKitNFeDANFEClass d;
    // Details are then joined by dashes on one line, which is the form that the expected texts
    // below have.
    d.QuebraLinhaEmDetalhamentos = false;
    TNFe n = NFCeAutorizada();
    auto& v = n.Det[0].Prod.veicProd;
    v.nSerie = "S1";
    EXPECT_EQ(d.ManterVeiculos(n, 0), "");  // no chassis, no vehicle text
    v.chassi = "9BW";
    v.xCor = "PRATA";
    v.tpComb = "02";
    v.nMotor = "M1";
    v.anoMod = 2026;
    v.anoFab = 2025;
    const std::string t = d.ManterVeiculos(n, 0);
    EXPECT_EQ(t.rfind(" - CHASSI: 9BW - NOME DA COR: PRATA - NÚMERO DE SÉRIE: S1 - COMBUSTÍVEL: ", 0), 0u) << t;
    EXPECT_NE(t.find(" - NÚMERO DO MOTOR: M1 - ANO DO MODELO: 2026 - ANO DE FABRICAÇÃO: 2025 - "), std::string::npos);

    auto& m = n.Det[1].Prod.med.New();
    m.cProdANVISA = "1234";
    m.nLote = "L9";
    m.vPMC = V("12.5");
    EXPECT_EQ(d.ManterMedicamentos(n, 1), " - Registro ANVISA 1234 - PMC: R$12,50 - ");
    // With layout version 3.10 the lot, quantity and dates are printed as well. Fields that were
    // not filled in still show their label, with an empty date or a quantity of 0,000.
    n.infNFe.Versao = 3.10;
    EXPECT_EQ(d.ManterMedicamentos(n, 1).rfind(" - LOTE: L9 - QTD: 0,000 - FAB:  - VAL:  - PMC", 0), 0u);

    auto& c = n.Det[2].Prod.comb;
    c.cProdANP = 320102001;
    c.UFcons = "SP";
    c.encerrante.nBico = 2;
    c.encerrante.nTanque = 1;
    c.encerrante.vEncIni = V("100");
    c.encerrante.vEncFin = V("130.5");
    EXPECT_EQ(d.ManterCombustivel(n, 2),
              " - CÓD. PRODUTO ANP: 320102001 - UF DE CONSUMO: SP - ENCERRANTE - BICO: 2 - TANQUE: 1 - NO INÍCIO: "
              "100,000 - NO FINAL: 130,500 - ");

    auto& r = n.Det[0].Prod.rastro.New();
    r.nLote = "A1";
    r.qLote = V("2");
    r.dFab = pdv::EncodeDateTime(2026, 1, 5);
    r.dVal = pdv::EncodeDateTime(2027, 1, 5);
    EXPECT_EQ(d.ManterRastro(n, 0), " - LOTE: A1 - QTD: 2,000 - FAB: 05/01/2026 - VAL: 05/01/2027 - ");
    // The set selects which parts of the lot are printed; with none selected the whole text
    // disappears, not only the values.
    d.DetRastros.clear();
    EXPECT_EQ(d.ManterRastro(n, 0), "");
    EXPECT_EQ(d.ManterArma(n, 9), "");
}

TEST(DANFEClass, PercentuaisContingenciaEReferencias) {
    TKitNFeDANFEClass d;
    d.ImprimeDescPorPercentual = true;
    // The discount is taken as a share of price times quantity: 5 / (10 x 2) = 25 %. A price of
    // zero gives 0 and avoids the division.
    EXPECT_EQ(d.ManterVDesc(V("5"), V("10"), V("2")), V("25"));
    EXPECT_EQ(d.ManterVDesc(V("5"), V("0"), V("2")), V("0"));
    d.SetTributosPercentual(pdv::nfe::ptValorNF);
    EXPECT_EQ(d.ManterVTribPerc(V("3"), V("10"), V("0")), V("0"));
    // The last argument is the base of the percentage: 3 / 20 = 15 %. With a base of zero, as in
    // the call before, the result is 0.
    EXPECT_EQ(d.ManterVTribPerc(V("3"), V("10"), V("20")), V("15"));
    // A custom percentage is accepted only while the custom mode is active, so the mode has to be
    // set first; before that the value stays 0.
    d.SetTributosPercentualPersonalizado(V("9"));
    EXPECT_EQ(d.TributosPercentualPersonalizado(), V("0"));
    d.SetTributosPercentual(pdv::nfe::ptPersonalizado);
    d.SetTributosPercentualPersonalizado(V("9"));
    EXPECT_EQ(d.ManterVTribPerc(V("3"), V("10"), V("20")), V("9"));

    TNFe n = NFCeAutorizada();
    EXPECT_EQ(d.ManterContingencia(n), "");
    EXPECT_EQ(d.ManterProtocolo(n), "");  // normal issue, even when authorised
    n.Ide.tpEmis = pdv::dfe::teOffLine;
    EXPECT_EQ(d.ManterContingencia(n), "DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS|");
    n.Ide.tpEmis = pdv::dfe::teFSDA;
    EXPECT_EQ(d.ManterProtocolo(n), "PROTOCOLO DE AUTORIZAÇÃO DE USO: 135260000012345 15/12/2026 14:30:07|");

    d.QuebraLinhaEmDetalhamentos = false;
    auto& r1 = n.Ide.NFref.New();
    // The label follows the model inside the key, digits 21 and 22: 65 is printed as NFCe and 55
    // as NFe. The second entry fills several kinds of reference at once, and each one gets its own
    // text.
    r1.refNFe = "35261212345678000195650010000000011000000010";
    auto& r2 = n.Ide.NFref.New();
    r2.refNFe = "35261212345678000195550010000000021000000020";
    r2.refCTe = "35261212345678000195570010000000031000000030";
    r2.RefNF.CNPJ = "12345678000195";
    r2.RefNF.serie = 1;
    r2.RefNF.nNF = 7;
    r2.RefNF.modelo = 1;
    EXPECT_EQ(d.ManterDocreferenciados(n),
              "NFCe Ref.:(3526 1212 3456 7800 0195 6500 1000 0000 0110 0000 0010), NFe Ref.:(3526 1212 3456 7800 0195 "
              "5500 1000 0000 0210 0000 0020), CTe Ref.:(3526 1212 3456 7800 0195 5700 1000 0000 0310 0000 0030), NF "
              "Ref.:(série: 1 número: 7 emit: 12.345.678/0001-95 modelo: 1) - ");

    d.ExibeCampoDePagamento = pdv::nfe::eipAdicionais;
    // The note already has a cash payment of 80,00, so this one comes second in the list.
    auto& p = n.pag.New();
    p.tPag = pdv::nfe::fpPagamentoInstantaneo;
    p.vPag = V("1.5");
    EXPECT_EQ(d.ManterPagamentos(n), "Pagamento(s): (Dinheiro R$80,00, PIX - Dinâmico R$1,50) - ");
    EXPECT_TRUE(d.ManterColunaDesconto(V("0")));
    d.ImprimeDescAcrescItem = pdv::nfe::idaiComValor;
    EXPECT_FALSE(d.ManterColunaDesconto(V("0")));
    // In the joined text the protocol comes before the payments, and the separators of the single
    // blocks have become line breaks, so no bar may remain.
    const std::string tudo = d.ManterInformacoesDadosAdicionais(n);
    EXPECT_EQ(tudo.rfind("PROTOCOLO DE AUTORIZAÇÃO DE USO: 135260000012345 15/12/2026 14:30:07\r\nPagamento(s)", 0), 0u) << tudo;
    EXPECT_EQ(tudo.find('|'), std::string::npos);
}

}  // namespace
}  // namespace pdv::peripherals::teste
