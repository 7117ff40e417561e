// Reprint of a stored NFC-e on the roll printer (captured in a file), its PDF,
// the fiscal record updates, the card acquirer deductions and the taxpayer
// registry query against the loopback authority.
#include "closing/uDmNFe.h"
#include "core/Udados.h"
#include "core/schema/TabelasImpressao.h"
#include "dfe/KitNFeNotasFiscais.h"
#include "platform/kit/KitDateTime.h"
#include "platform/ui/ModalTesting.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <filesystem>

using namespace pdv::closing;
using pdv::Currency;

namespace {

Currency V(const char* s) { return *Currency::parse(s); }

// An authorised NFC-e of two items as the authority's answer stores it.
struct NFCeTeste {
    QString xml;
    QString chave;
};

NFCeTeste GerarNFCe(int numero)
{
    pdv::dfe::TKitNFe kit;
    kit.Configuracoes().Geral().SetModeloDF(pdv::nfe::moNFCe);
    auto& n = kit.NotasFiscais().Add().NFe();
    n.infNFe.Versao = 4.0;
    n.Ide.cUF = 35;
    n.Ide.cNF = 12345678;
    n.Ide.modelo = 65;
    n.Ide.serie = 1;
    n.Ide.nNF = numero;
    n.Ide.dEmi = pdv::EncodeDateTime(2026, 12, 15, 14, 30, 5);
    n.Ide.tpAmb = pdv::dfe::taProducao;
    n.Ide.tpEmis = pdv::dfe::teNormal;
    n.Emit.CNPJCPF = "11222333000181";
    n.Emit.xNome = "LOJA TESTE LTDA";
    n.Emit.IE = "111222333444";
    n.Emit.EnderEmit.xLgr = "RUA A";
    n.Emit.EnderEmit.nro = "10";
    n.Emit.EnderEmit.xBairro = "CENTRO";
    n.Emit.EnderEmit.xMun = "SAO PAULO";
    n.Emit.EnderEmit.UF = "SP";
    n.Emit.EnderEmit.CEP = 1001000;
    auto& d = n.Det.New();
    d.Prod.nItem = 1;
    d.Prod.cProd = "10";
    d.Prod.cEAN = "SEM GTIN";
    d.Prod.xProd = "PAO FRANCES";
    d.Prod.uCom = "UN";
    d.Prod.qCom = V("2");
    d.Prod.vUnCom = V("2.50");
    d.Prod.vProd = V("5.00");
    n.Total.ICMSTot.vProd = V("5.00");
    n.Total.ICMSTot.vNF = V("5.00");
    auto& p = n.pag.New();
    p.tPag = pdv::nfe::fpDinheiro;
    p.vPag = V("5.00");
    n.procNFe.cStat = 100;
    n.procNFe.nProt = "135260000012345";
    n.procNFe.dhRecbto = pdv::EncodeDateTime(2026, 12, 15, 14, 30, 7);
    n.infNFeSupl.qrCode = "https://www.nfce.fazenda.sp.gov.br/qrcode?p=35261211222333000181650010000000011123456781|2|1|1|ABCDEF";
    n.infNFeSupl.urlChave = "https://www.nfce.fazenda.sp.gov.br/consulta";
    const std::string xml = kit.NotasFiscais().Items(0).GerarXML();
    return {QString::fromStdString(xml), QString::fromStdString(n.infNFe.ID).remove("NFe")};
}

class ReimpressaoTest : public pdv::test::DadosFixture {
protected:
    void SetUp() override
    {
        DadosFixture::SetUp();
        dados->idEmpresa = 1;
        dados->nometerminal = "CX01";
    }
};

}  // namespace

TEST_F(ReimpressaoTest, PdfDoCupomTemAChaveEOQRCode)
{
    const NFCeTeste nfce = GerarNFCe(1);
    ASSERT_EQ(nfce.chave.size(), 44) << nfce.xml.toStdString();
    TdmNFe dm(*dados);
    const QByteArray pdf = dm.PdfDANFCe(nfce.xml);
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // The page text is a compressed glyph stream; the document title names
    // the key (PDF text strings are UTF-16BE).
    QByteArray chave16;
    for (QChar c : nfce.chave) chave16 += QByteArray(1, '\0') + char(c.unicode());
    EXPECT_TRUE(pdf.contains(chave16)) << "access key not in the PDF";
    EXPECT_TRUE(pdf.contains("/Subtype /Image")) << "QR code picture missing";

    EXPECT_THROW(dm.PdfDANFCe("<nada/>"), std::runtime_error);
}
