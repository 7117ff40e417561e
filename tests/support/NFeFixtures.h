/*
 * Builds filled-in TNFe objects in memory from fixed values. NFeTeste and NFCeTeste each set the
 * document head, call the same issuer and item helpers, and then get the totals by multiplying one
 * item's amounts by the item count. The amounts in ItemTeste and the multiplicands in both
 * builders therefore have to change together. The access keys are literal text: nothing here
 * computes them from the fields or checks them.
 */
#pragma once
// Authorised documents for the page printout tests and benchmarks: an NF-e
// (model 55) of n items with recipient, transport, instalments and tax
// totals, and an NFC-e (model 65) of n items.
#include "nfe/KitNFe.Classes.h"
#include "platform/kit/KitDateTime.h"

#include <string>

namespace pdv::test {

// The parse result is dereferenced unchecked, so pass only literals that are valid amounts.
inline pdv::Currency Valor(const char* s) { return *pdv::Currency::parse(s); }

// Both builders share this issuer, and its CNPJ is also embedded in their access keys, so a change
// here means new keys too.
inline void EmitenteTeste(pdv::nfe::TNFe& n)
{
    n.Emit.CNPJCPF = "12345678000195";
    n.Emit.xNome = "COMERCIAL EXEMPLO LTDA";
    n.Emit.xFant = "EXEMPLO";
    n.Emit.IE = "123456789110";
    n.Emit.CRT = pdv::nfe::crtRegimeNormal;
    auto& e = n.Emit.EnderEmit;
    e.xLgr = "Rua das Flores";
    e.nro = "100";
    e.xBairro = "Centro";
    e.cMun = 3550308;
    e.xMun = "São Paulo";
    e.UF = "SP";
    // CEP is a number, so its leading zero is left out; writing it would turn the literal into
    // octal.
    e.CEP = 1310100;
    e.fone = "1133334444";
}

// The amounts agree with each other: 2 UN x 10.50 and 1 CX x 21.00 both give 21.00, and 18% of
// 21.00 is 3.78. The commercial and taxable units differ on purpose of content, so the two sets of
// columns can be told apart. Item 1 gets the code "1001".
inline void ItemTeste(pdv::nfe::TNFe& n, int i)
{
    auto& d = n.Det.New();
    auto& p = d.Prod;
    p.nItem = i;
    p.cProd = std::to_string(1000 + i);
    p.cEAN = "SEM GTIN";
    p.xProd = "PRODUTO DE TESTE NÚMERO " + std::to_string(i);
    p.NCM = "22030000";
    p.CFOP = "5102";
    p.uCom = "UN";
    p.qCom = Valor("2");
    p.vUnCom = Valor("10.50");
    p.vProd = Valor("21.00");
    p.uTrib = "CX";
    p.qTrib = Valor("1");
    p.vUnTrib = Valor("21.00");
    auto& icms = d.Imposto.ICMS;
    icms.CST = pdv::dfe::cst00;
    icms.vBC = Valor("21.00");
    icms.pICMS = Valor("18");
    icms.vICMS = Valor("3.78");
}

// Another `chave` changes only infNFe.ID. The default one matches the fields below: state 35, year
// and month 2612, the issuer's CNPJ, model 55, series 001, number 000000123.
inline pdv::nfe::TNFe NFeTeste(int itens, const std::string& chave = "35261212345678000195550010000001231000001230")
{
    pdv::nfe::TNFe n;
    n.infNFe.ID = "NFe" + chave;
    n.infNFe.Versao = 4.0;
    auto& ide = n.Ide;
    ide.cUF = 35;
    ide.cNF = 100000123;
    ide.natOp = "VENDA DE MERCADORIA";
    ide.modelo = 55;
    ide.serie = 1;
    ide.nNF = 123;
    ide.dEmi = pdv::EncodeDateTime(2026, 12, 15, 14, 30, 5);
    ide.dSaiEnt = pdv::EncodeDateTime(2026, 12, 15, 15, 0, 0);
    ide.tpNF = pdv::dfe::tnSaida;
    ide.cMunFG = 3550308;
    ide.tpAmb = pdv::dfe::taProducao;
    ide.tpEmis = pdv::dfe::teNormal;
    EmitenteTeste(n);
    n.Dest.CNPJCPF = "11222333000181";
    n.Dest.xNome = "CLIENTE DESTINO S.A.";
    n.Dest.IE = "111222333444";
    auto& ed = n.Dest.EnderDest;
    ed.xLgr = "Avenida Brasil";
    ed.nro = "2000";
    ed.xBairro = "Jardim";
    ed.cMun = 3509502;
    ed.xMun = "Campinas";
    ed.UF = "SP";
    ed.CEP = 13010000;
    for (int i = 1; i <= itens; ++i) ItemTeste(n, i);
    auto& t = n.Total.ICMSTot;
    // With no discount or freight, one value serves as product total, tax base and document total:
    // 3 items give 63.00, with vICMS 11.34. Zero items give zero totals.
    const pdv::Currency total = Valor("21.00") * itens;
    t.vProd = total;
    t.vNF = total;
    t.vBC = total;
    t.vICMS = Valor("3.78") * itens;
    t.vTotTrib = Valor("4.20") * itens;
    n.Transp.modFrete = pdv::nfe::mfContaDestinatario;
    n.Transp.Transporta.xNome = "TRANSPORTES RAPIDO LTDA";
    n.Transp.Transporta.CNPJCPF = "99888777000166";
    n.Transp.veicTransp.placa = "ABC1D23";
    n.Transp.veicTransp.UF = "SP";
    auto& v = n.Transp.Vol.New();
    v.qVol = 3;
    v.esp = "CAIXA";
    v.pesoB = Valor("12.5");
    v.pesoL = Valor("11");
    n.Cobr.Fat.nFat = "123";
    n.Cobr.Fat.vOrig = total;
    n.Cobr.Fat.vLiq = total;
    // Always three instalments of 100.00, whatever `itens` is. The index is also the due month:
    // "001" falls on 15 January 2027, "003" on 15 March.
    for (int i = 1; i <= 3; ++i) {
        auto& d = n.Cobr.Dup.New();
        d.nDup = "00" + std::to_string(i);
        d.dVenc = pdv::EncodeDateTime(2027, i, 15);
        d.vDup = Valor("100.00");
    }
    auto& p = n.pag.New();
    p.tPag = pdv::nfe::fpBoletoBancario;
    p.vPag = total;
    n.InfAdic.infCpl = "PEDIDO 4567;ENTREGAR NO PORTÃO 2";
    n.procNFe.cStat = 100;
    n.procNFe.nProt = "135260000099999";
    n.procNFe.dhRecbto = pdv::EncodeDateTime(2026, 12, 15, 14, 31, 0);
    return n;
}

// The key after "p=" is the one in NFCeTeste's infNFe.ID; keep the two equal.
inline const char* kQRNFCe =
    "https://www.nfce.fazenda.sp.gov.br/qrcode?p=35261212345678000195650010000004561000004568|2|1|1|"
    "3F9A1C0B6E2D4F8A9B7C5D3E1F0A2B4C6D8E0F12";

// Sets no recipient, transport or instalments, and of the ICMS totals only vProd and vNF. The
// single cash payment equals the total.
inline pdv::nfe::TNFe NFCeTeste(int itens)
{
    pdv::nfe::TNFe n;
    n.infNFe.ID = "NFe35261212345678000195650010000004561000004568";
    n.infNFe.Versao = 4.0;
    n.Ide.cUF = 35;
    n.Ide.modelo = 65;
    n.Ide.serie = 1;
    n.Ide.nNF = 456;
    n.Ide.dEmi = pdv::EncodeDateTime(2026, 12, 15, 14, 30, 5);
    n.Ide.tpAmb = pdv::dfe::taProducao;
    n.Ide.tpEmis = pdv::dfe::teNormal;
    EmitenteTeste(n);
    for (int i = 1; i <= itens; ++i) ItemTeste(n, i);
    n.Total.ICMSTot.vProd = Valor("21.00") * itens;
    n.Total.ICMSTot.vNF = Valor("21.00") * itens;
    auto& p = n.pag.New();
    p.tPag = pdv::nfe::fpDinheiro;
    p.vPag = Valor("21.00") * itens;
    n.procNFe.cStat = 100;
    n.procNFe.nProt = "135260000012345";
    n.procNFe.dhRecbto = pdv::EncodeDateTime(2026, 12, 15, 14, 30, 7);
    n.infNFeSupl.qrCode = kQRNFCe;
    n.infNFeSupl.urlChave = "https://www.nfce.fazenda.sp.gov.br/consulta";
    return n;
}

}  // namespace pdv::test
