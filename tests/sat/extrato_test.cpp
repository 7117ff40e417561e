// The CF-e extract on the receipt printer, compared with golden files: the tag
// text and the Epson bytes of the full, summary, cancellation and homologation
// extracts, on 42 and 48 columns, with page mode (Epson) and without it
// (Bematech: no page mode and no Code 128 C). A golden missing for a case
// fails (PDV_GRAVAR_GOLDEN=1 writes them). Also: CF-e texts are escaped, a
// failure while building leaves the buffer untouched, the QR code content.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "SatTestes.h"
#include "peripherals/fiscal_printouts/KitSATExtratoESCPOS.h"
#include "peripherals/posprinter_support.h"

namespace {

using namespace pdv::peripherals;
using namespace pdv::teste::sat;
namespace fs = std::filesystem;
using M = TKitPosPrinterModelo;
using L = TKitSATExtratoLayOut;

std::string Ler(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return f ? std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>()) : std::string("\x01");
}

void Comparar(const std::string& nome, const std::string& obtido) {
    const fs::path g = fs::path(PDV_SAT_TEST_DIR) / "golden" / "extrato" / nome;
    if (std::getenv("PDV_GRAVAR_GOLDEN")) std::ofstream(g, std::ios::binary) << obtido;
    EXPECT_EQ(Ler(g), obtido) << "golden " << g;
}

// An authorised CF-e as the device gives it back.
void Autorizado(pdv::sat::cfe::TCFe& c, bool homologacao) {
    VendaSimples(c, 3);
    c.infCFe.ID = "35260411222333000181599000040190000010079194";
    c.ide.cUF = 35;
    c.ide.nCFe = 1007;
    c.ide.nserieSAT = 900004019;
    c.ide.tpAmb = homologacao ? pdv::dfe::taHomologacao : pdv::dfe::taProducao;
    c.ide.SetDataHora(pdv::EncodeDateTime(2026, 4, 5, 14, 3, 7));
    c.ide.assinaturaQRCODE = "QVNTSU5BVFVSQQ==";
    c.Emit.xNome = "LOJA <TESTE> & CIA LTDA";
    c.Emit.xFant = "LOJA TESTE";
    c.Emit.EnderEmit.xLgr = "RUA DAS FLORES";
    c.Emit.EnderEmit.nro = "100";
    c.Emit.EnderEmit.xBairro = "CENTRO";
    c.Emit.EnderEmit.xMun = "SAO PAULO";
    c.Emit.EnderEmit.CEP = 1001000;
    c.Dest.xNome = "MARIA </corte> SILVA";
    for (int i = 0; i < c.Det.Count(); ++i) c.Det[i].Prod.vProd = C("25");
    c.Det[0].Prod.vDesc = C("0.5");
    c.Total.vCFe = C("74.5");
    c.Total.ICMSTot.vProd = C("75");
    c.Total.ICMSTot.vDesc = C("0.5");
    c.Pagto.vTroco = C("0");
    c.InfAdic.infCpl = "Volte sempre;Obrigado";
}

struct Caso {
    const char* nome;
    L layout;
    M modelo;
    int colunas;
    bool homologacao;
};

TEST(ExtratoSAT, TagsEBytesBatemComOsGoldens) {
    for (const Caso& k : {Caso{"completo_48_epson", L::lCompleto, M::ppEscPosEpson, 48, false},
                          Caso{"completo_42_bematech", L::lCompleto, M::ppEscBematech, 42, false},
                          Caso{"resumido_48_epson", L::lResumido, M::ppEscPosEpson, 48, false},
                          Caso{"cancelamento_42_epson", L::lCancelamento, M::ppEscPosEpson, 42, false},
                          Caso{"homologacao_48_bematech", L::lCompleto, M::ppEscBematech, 48, true}}) {
        SCOPED_TRACE(k.nome);
        teste::Impressora imp(k.modelo);
        imp.pp.ColunasFonteNormal = k.colunas;
        imp.pp.PaginaDeCodigo = TKitPosPaginaCodigo::pc860;
        TKitSATExtratoESCPOS x;
        x.PosPrinter = &imp.pp;
        x.Sistema = "PDV Sistema";
        x.Site = "www.loja.com.br";
        x.ImprimeDescAcrescItem = true;
        pdv::sat::cfe::TCFe cfe;
        Autorizado(cfe, k.homologacao);
        pdv::sat::cfecanc::TCFeCanc canc;
        canc.infCFe.ID = "35260411222333000181599000040190000010080000";
        canc.ide.nCFe = 1008;
        canc.ide.nserieSAT = 900004019;
        canc.ide.SetDataHora(pdv::EncodeDateTime(2026, 4, 5, 14, 10, 0));
        canc.ide.assinaturaQRCODE = "Q0FOQw==";
        canc.Total.vCFe = C("74.5");
        x.TKitSATExtratoClass::ImprimirExtratoCancelamento(&cfe, &canc);
        imp.pp.Ativar();
        x.MontarExtrato(k.layout);
        std::string tags;
        for (const auto& l : imp.pp.Buffer.Linhas()) tags += l + "\n";
        Comparar(std::string(k.nome) + ".txt", tags);
        imp.pp.Imprimir("", false, true, true, 1);
        Comparar(std::string(k.nome) + ".hex", teste::Hex(imp.mem->Escrito));
        EXPECT_EQ(imp.pp.Buffer.Count(), 0u);
        // CF-e texts never carry tags into the layout.
        EXPECT_EQ(tags.find("</corte> SILVA"), std::string::npos);
        EXPECT_EQ(tags.find("<TESTE>"), std::string::npos);
    }
}

TEST(ExtratoSAT, FalhaAoMontarNaoDeixaNadaNoBuffer) {
    teste::Impressora imp(M::ppEscPosEpson);
    TKitSATExtratoESCPOS x;
    x.PosPrinter = &imp.pp;
    pdv::sat::cfe::TCFe cfe;
    Autorizado(cfe, false);
    cfe.ide.assinaturaQRCODE = std::string(9000, 'A');  // a QR code too big for the side layout
    imp.pp.Buffer.Add("linha anterior");
    EXPECT_ANY_THROW(x.ImprimirExtrato(&cfe));
    ASSERT_EQ(imp.pp.Buffer.Count(), 1u);
    EXPECT_EQ(imp.pp.Buffer.Linhas()[0], "linha anterior");
}

TEST(ExtratoSAT, ConteudoDoQRCode) {
    EXPECT_EQ(TKitSATExtratoClass::CalcularConteudoQRCode("K", "  123  ", pdv::EncodeDateTime(2024, 3, 5, 14, 7, 9),
                                                          C("1234.5"), "S"),
              "K|20240305140709|1234.50|123|S");
    EXPECT_EQ(TKitSATExtratoClass::CalcularConteudoQRCode("K", "", pdv::EncodeDateTime(2024, 3, 5, 14, 7, 9), C("12.5"), "S"),
              "K|20240305140709|12.50||S");
}

}  // namespace
