// Document model: defaults, owning collections and deep copies.
#include <gtest/gtest.h>

#include <memory>

#include "nfe/KitNFe.Classes.h"

using namespace pdv::nfe;
using pdv::Currency;

// Builds small TNFe trees in memory and reads their fields back, with no XML and no disk access. A
// new tree and the items added to its lists are checked for their starting values, then a filled
// tree is copied with Assign and the copy is edited to show that the source does not move. The
// last two tests work on one list and on one vehicle record by themselves. Each test creates its
// own objects, so they can run in any order.
TEST(ModeloNFe, NewDocumentStartsZeroedWithTheLayoutDefaults) {
    TNFe nfe;
    EXPECT_EQ(nfe.Ide.tpAmb, taProducao);
    EXPECT_EQ(nfe.Ide.tpEmis, teNormal);
    EXPECT_EQ(nfe.Ide.modelo, 0);
    EXPECT_EQ(nfe.Ide.dEmi, 0);
    EXPECT_EQ(nfe.infNFe.Versao, 0);
    EXPECT_EQ(nfe.Emit.CRT, crtRegimeNormal);
    EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(nfe.Emit.EnderEmit.xPais, "BRASIL");
    EXPECT_EQ(nfe.Dest.EnderDest.cPais, 1058);
    EXPECT_EQ(nfe.Dest.EnderDest.xPais, "BRASIL");
    // The delivery address starts with country 0, unlike the issuer's and recipient's addresses,
    // which start at 1058 "BRASIL".
    EXPECT_EQ(nfe.Entrega.cPais, 0);
    EXPECT_EQ(nfe.Transp.modFrete, mfContaEmitente);
    EXPECT_EQ(nfe.pag.Count(), 0);
    EXPECT_TRUE(nfe.pag.vTroco.isZero());
    EXPECT_EQ(nfe.Total.ISSQNtot.cRegTrib, RTISSNenhum);

    auto& det = nfe.Det.Add();
    EXPECT_EQ(det.Prod.indEscala, ieNenhum);
    EXPECT_EQ(det.Imposto.ICMS.CST, cstVazio);
    EXPECT_EQ(det.Imposto.ICMS.CSOSN, csosnVazio);
    EXPECT_EQ(det.Imposto.ICMS.indDeduzDeson, tieNenhum);
    EXPECT_EQ(det.Imposto.PIS.CST, pis01);
    EXPECT_EQ(det.Imposto.COFINS.CST, cof01);
    EXPECT_EQ(det.Imposto.IPI.CST, ipi00);
    EXPECT_EQ(det.Imposto.IBSCBS.CST, cstNenhum);
    EXPECT_EQ(det.Imposto.IBSCBS.indDoacao, tieNenhum);
    EXPECT_EQ(det.Imposto.IBSCBS.gCredPresOper.cCredPres, cpNenhum);
    EXPECT_EQ(det.Imposto.IBSCBS.gCredPresIBSZFM.tpCredPresIBSZFM, tcpNenhum);
    // One sum covers three lists: counts are not negative, so a total of 0 means each of them is
    // empty.
    EXPECT_EQ(det.Prod.DI.Count() + det.Prod.NVE.Count() + det.Prod.comb.origComb.Count(), 0);

    auto& pag = nfe.pag.Add();
    EXPECT_EQ(pag.indPag, ipNenhum);
    EXPECT_EQ(pag.tBand, bcNenhuma);
    // Pins the number behind bcNenhuma as well as its name, so "no card brand" cannot be confused
    // with an enumerator numbered 0.
    EXPECT_EQ(static_cast<int>(pag.tBand), 255);
}

// Fills a with nested groups and lists, copies it with b.Assign(a) and reads b back. The second
// half then edits b and reads a again, which is what tells a deep copy from shared items.
TEST(ModeloNFe, AssignIsADeepCopyOfEveryGroupAndList) {
    TNFe a;
    a.Ide.NFref.New().refNFe = "35180612345678000190650010000000011000000010";
    a.Ide.NFref.New().RefNF.nNF = 12;
    a.Ide.dPrevEntrega = pdv::EncodeDateTime(2026, 3, 4);
    a.autXML.New().CNPJCPF = "11222333000181";
    a.agropecuario.defensivo.New().nReceituario = "R1";
    a.agropecuario.guiaTransito.tpGuia = tpgGTA;
    auto& det = a.Det.New();
    det.Prod.tpCredPresIBSZFM = tcpBensCapital;
    // The two DI entries are made unequal on purpose, one adi in the first and none in the second,
    // so the checks on a at the end can tell them apart.
    det.Prod.DI.New().adi.New().nAdicao = 1;
    det.Prod.DI.New();
    det.Imposto.ICMS.pICMS = Currency::fromRaw(175000);    // 17.5
    det.Imposto.ICMS.pMVAST = Currency::fromRaw(352345);   // 35.2345
    det.Imposto.IBSCBS.indDoacao = tieSim;
    // Raw values count ten-thousandths, so 1234 is 0.1234 and the change of 55000 below is 5.5.
    det.Imposto.IBSCBS.gIBSCBS.gIBSUF.vIBSUF = Currency::fromRaw(1234);
    a.pag.vTroco = Currency::fromRaw(55000);
    a.pag.New().vPag = Currency(10);
    // Left at its defaults: a copy that lost the item's state would not show bcNenhuma in
    // b.pag[1].
    a.pag.New();
    a.signature.DigestValue = "abc=";
    a.procNFe.nProt = "135260000000001";

    TNFe b;
    b.Assign(a);
    EXPECT_EQ(b.Ide.NFref.Count(), 2);
    EXPECT_EQ(b.Ide.NFref[1].RefNF.nNF, 12);
    EXPECT_EQ(b.Ide.dPrevEntrega, a.Ide.dPrevEntrega);
    EXPECT_EQ(b.autXML[0].CNPJCPF, "11222333000181");
    EXPECT_EQ(b.agropecuario.defensivo.Count(), 1);
    EXPECT_EQ(b.Det[0].Prod.tpCredPresIBSZFM, tcpBensCapital);
    EXPECT_EQ(b.Det[0].Imposto.ICMS.pICMS, Currency::fromRaw(175000));
    EXPECT_EQ(b.Det[0].Imposto.ICMS.pMVAST, Currency::fromRaw(352345));
    EXPECT_EQ(b.Det[0].Imposto.IBSCBS.indDoacao, tieSim);
    EXPECT_EQ(b.pag.vTroco, Currency::fromRaw(55000));
    EXPECT_EQ(b.pag.Count(), 2);
    EXPECT_EQ(b.pag[1].tBand, bcNenhuma);
    EXPECT_EQ(b.signature.DigestValue, "abc=");
    EXPECT_EQ(b.procNFe.nProt, "135260000000001");

    // Nothing is shared: changing the copy leaves the source as it was.
    b.Det[0].Prod.DI[0].adi.New();
    b.Ide.NFref[0].refNFe = "x";
    b.pag[0].vPag = Currency(1);
    // The copy's first DI has two adi entries by now; the source must still have one.
    EXPECT_EQ(a.Det[0].Prod.DI[0].adi.Count(), 1);
    EXPECT_EQ(a.Det[0].Prod.DI[1].adi.Count(), 0);
    EXPECT_EQ(a.Ide.NFref[0].refNFe, "35180612345678000190650010000000011000000010");
    EXPECT_EQ(a.pag[0].vPag, Currency(10));
}

TEST(ModeloNFe, CollectionsAppendReplaceAndRefuseBadIndexes) {
    TDetCollection itens;
    auto& primeiro = itens.Add();
    primeiro.Prod.cProd = "1";
    itens.Add();
    EXPECT_EQ(itens.Count(), 2);
    EXPECT_EQ(&itens[0], &primeiro);  // references stay valid as the list grows

    auto novo = std::make_unique<TDetCollectionItem>();
    novo->Prod.cProd = "novo";
    // The list takes ownership of novo through the moved pointer. The item that primeiro referred
    // to has been replaced, so that reference is not used again.
    itens.SetItem(0, std::move(novo));
    EXPECT_EQ(itens[0].Prod.cProd, "novo");
    // With two items the valid indexes are 0 and 1, so 2 is the first one past the end.
    EXPECT_THROW(itens.Items(2), std::out_of_range);
    EXPECT_THROW(itens.Items(-1), std::out_of_range);
    itens.Clear();
    EXPECT_EQ(itens.Count(), 0);
}

TEST(ModeloNFe, FuelDescriptionOfAVehicle) {
    // A one-digit code is matched as if padded, "2" giving the text of "02". A code without a
    // description comes back unchanged, and an empty one stays empty.
    const struct { const char* tpComb; const char* texto; } casos[] = {
        {"2", "02 - GASOLINA"}, {"02", "02 - GASOLINA"}, {"18", "18 - GASOLINA/ELETRICO"},
        {"19", "19"}, {"ABC", "ABC"}, {"", ""}};
    for (const auto& c : casos) {
        TveicProd v;
        v.tpComb = c.tpComb;
        EXPECT_EQ(v.CombDescricao(), c.texto) << c.tpComb;
    }
}
