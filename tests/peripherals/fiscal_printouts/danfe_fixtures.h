/*
 * Builds one consistent sale and lets a test stop the printing halfway. NFCeAutorizada returns a
 * fresh document by value, so a test may change it freely, and AjustesDoCaixa applies the same
 * settings to whichever printout it is given. Sonda reaches the protected composing step: it
 * clears the printer's buffer, points the printout at the data, composes, then takes the lines out
 * before they turn into bytes. It therefore needs a printer linked beforehand, and the data must
 * outlive the call that uses it.
 */
#pragma once
// Small NFC-e documents for the receipt tests, and a printout that exposes
// the composed tag text.

#include <memory>
#include <string>
#include <vector>

#include "nfe/KitNFe.Classes.h"
#include "peripherals/fiscal_printouts/KitNFeDANFeESCPOS.h"
#include "peripherals/posprinter_support.h"
#include "platform/kit/KitDateTime.h"

namespace pdv::peripherals::teste {

using pdv::Currency;
using pdv::nfe::TNFe;

// The result of parse is dereferenced unchecked, so s must be a valid number with a decimal point,
// such as "4.98".
inline Currency V(const char* s) { return *Currency::parse(s); }

// The parts agree with the document below: state 35, year and month 2612, the issuer's CNPJ, model
// 65, series 001 and number 000000123. Change one and the other has to follow, as well as the copy
// inside kQR.
inline const char* kChave = "35261212345678000195650010000001231000001236";
inline const char* kQR =
    "https://www.nfce.fazenda.sp.gov.br/qrcode?p=35261212345678000195650010000001231000001236|2|1|1|"
    "3F9A1C0B6E2D4F8A9B7C5D3E1F0A2B4C6D8E0F12";

inline void Item(TNFe& n, const char* cod, const char* ean, const char* desc, const char* un, const char* q,
                 const char* vu, const char* vt) {
    auto& d = n.Det.New();
    // Read after New, so the count already includes this item and numbering starts at 1.
    d.Prod.nItem = n.Det.Count();
    d.Prod.cProd = cod;
    d.Prod.cEAN = ean;
    d.Prod.xProd = desc;
    d.Prod.uCom = un;
    d.Prod.qCom = V(q);
    d.Prod.vUnCom = V(vu);
    d.Prod.vProd = V(vt);
}

// An authorised NFC-e of three items, paid in cash with change.
inline TNFe NFCeAutorizada() {
    TNFe n;
    n.infNFe.ID = std::string("NFe") + kChave;
    n.infNFe.Versao = 4.0;
    n.Ide.cUF = 35;
    n.Ide.modelo = 65;
    n.Ide.serie = 1;
    n.Ide.nNF = 123;
    n.Ide.dEmi = pdv::EncodeDateTime(2026, 12, 15, 14, 30, 5);
    n.Ide.tpAmb = pdv::dfe::taProducao;
    n.Ide.tpEmis = pdv::dfe::teNormal;
    n.Emit.CNPJCPF = "12345678000195";
    n.Emit.xNome = "MERCADO EXEMPLO LTDA";
    n.Emit.xFant = "MERCADO EXEMPLO";
    n.Emit.IE = "123456789110";
    n.Emit.EnderEmit.xLgr = "Rua das Flores";
    n.Emit.EnderEmit.nro = "100";
    n.Emit.EnderEmit.xCpl = "Loja 2";
    n.Emit.EnderEmit.xBairro = "Centro";
    n.Emit.EnderEmit.xMun = "São Paulo";
    n.Emit.EnderEmit.UF = "SP";
    // Held as a number, so the leading zero of 01310-100 is not there.
    n.Emit.EnderEmit.CEP = 1310100;
    n.Emit.EnderEmit.fone = "1133334444";
    Item(n, "1001", "7891234567895", "ARROZ TIPO 1 5KG", "UN", "2", "24.90", "49.80");
    Item(n, "1002", "SEM GTIN", "CAFÉ <PREMIUM> 500G", "UN", "1", "17.49", "17.49");
    Item(n, "2001", "SEM GTIN", "BANANA PRATA", "KG", "1.235", "6.99", "8.63");
    auto& t = n.Total.ICMSTot;
    // The sum of the three items: 49.80 + 17.49 + 8.63 = 75.92. Paid with 80.00, that leaves the
    // change of 4.08 set below.
    t.vProd = V("75.92");
    t.vNF = V("75.92");
    t.vTotTrib = V("12.34");
    auto& p = n.pag.New();
    p.tPag = pdv::nfe::fpDinheiro;
    p.vPag = V("80.00");
    n.pag.vTroco = V("4.08");
    n.procNFe.cStat = 100;
    n.procNFe.nProt = "135260000012345";
    n.procNFe.dhRecbto = pdv::EncodeDateTime(2026, 12, 15, 14, 30, 7);
    n.infNFeSupl.qrCode = kQR;
    n.infNFeSupl.urlChave = "https://www.nfce.fazenda.sp.gov.br/consulta";
    return n;
}

// The checkout's printer set-up of the receipt.
inline void AjustesDoCaixa(TKitNFeDANFeESCPOS& d) {
    d.SetImprimeEmUmaLinha(true);
    d.ImprimeDescAcrescItem = false;
    d.ImprimeNomeFantasia = true;
    d.ViaConsumidor = true;
    d.Sistema = "MERCADO EXEMPLO LTDA | (11)3333-4444 (11)99999-0000";
    d.Site = "www.mercadoexemplo.com.br";
}

// Exposes the tag text a print composes.
struct Sonda : TKitNFeDANFeESCPOS {
    std::vector<std::string> Receita(const TNFe& n, bool resumido = false) {
        PosPrinter()->Buffer.Clear();
        FpNFe = &n;
        // Switching the items off for the summary is undone after composing, so the next receipt
        // from the same object has them again.
        const bool antes = ImprimeItens;
        if (resumido) ImprimeItens = false;
        MontarDANFE();
        ImprimeItens = antes;
        return Tirar();
    }
    std::vector<std::string> Evento(const TNFe& n, const TEventoNFe& ev) {
        PosPrinter()->Buffer.Clear();
        FpNFe = &n;
        FpEvento = &ev;
        MontarEvento();
        return Tirar();
    }
    // Unlike the two methods above it takes a pointer, because composing without a document is one
    // of the cases tested.
    std::vector<std::string> Inutilizacao(const TNFe* n) {
        PosPrinter()->Buffer.Clear();
        FpNFe = n;
        MontarInutilizacao();
        return Tirar();
    }
    // The lines are copied out before the buffer is cleared, so nothing is left for a later print
    // to send.
    std::vector<std::string> Tirar() {
        auto l = PosPrinter()->Buffer.Linhas();
        PosPrinter()->Buffer.Clear();
        return l;
    }
};

}  // namespace pdv::peripherals::teste
