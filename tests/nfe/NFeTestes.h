/*
 * Builds NF-e and NFC-e model objects in memory for tests and checks generated XML text against
 * XSD schemas. A document builder runs Cabecalho first, then overrides what differs, adds items
 * through Item, calls Totalizar, and only then derives payments, change or instalments, because
 * those read the computed vNF. Builders append to the collections of the TNFe they are given, so
 * each expects a freshly constructed one. Validation is separate: ValidadorSchema::Pacote hands
 * out a schema parsed once and kept in a static cache, and Validar turns libxml2's callbacks into
 * one string that is empty on success.
 */
#pragma once
// Shared by the NF-e writer tests and the benchmark: documents built from the
// model as the sale closing fills them, and validation of a generated text
// against the official XSD packages.

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "nfe/KitNFe.Classes.h"

namespace nfe_testes {

using namespace pdv::nfe;
using pdv::Currency;

// Precondition: the text is a literal that Currency::parse accepts, because the result is
// dereferenced without a check. Meant for constants in tests, not for input.
inline Currency C(const char* s) { return *Currency::parse(s); }

// The message of what `f` throws, or "(sem erro)" when it throws nothing.
inline std::string Erro(const std::function<void()>& f) {
    try {
        // Only exceptions derived from std::exception become text; anything else passes through to
        // the caller. The message is copied into the returned string before the exception object
        // is destroyed.
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(sem erro)";
}

// Base64 values that make the Signature element well formed for the schema;
// the cryptographic checks belong to the signature tests.
inline void AssinaturaFicticia(TNFe& nfe) {
    nfe.signature.DigestValue = "2jmj7l5rSw0yVb/vlWAYkK/YBwk=";
    nfe.signature.SignatureValue = "c2lnbmF0dXJlIHZhbHVlIGZvciBzY2hlbWEgdGVzdHM=";
    nfe.signature.X509Certificate = "MIIBszCCAVmgAwIBAgIUZmFrZQ==";
}

// Fills what the sample documents have in common: identification, issuer, freight and technical
// contact. It leaves recipient, items, totals and payments alone. Callers run it first, since it
// assigns defaults such as crtRegimeNormal, doInterna and mfSemFrete that would overwrite a
// builder's own choices if it ran later.
inline void Cabecalho(TNFe& nfe, int modelo) {
    nfe.infNFe.Versao = 4.00;
    auto& ide = nfe.Ide;
    ide.cUF = 35;
    ide.cNF = 12345670;
    ide.natOp = "VENDA DE MERCADORIA";
    ide.modelo = modelo;
    ide.serie = 1;
    ide.nNF = 1234;
    ide.dEmi = pdv::EncodeDateTime(2026, 5, 10, 14, 30, 15);
    ide.tpNF = tnSaida;
    ide.idDest = doInterna;
    ide.cMunFG = 3550308;
    // Model 65 gets the NFC-e print layout; any other number falls to portrait, so 55 gives
    // tiRetrato.
    ide.tpImp = modelo == 65 ? tiNFCe : tiRetrato;
    ide.tpEmis = teNormal;
    ide.tpAmb = taProducao;
    ide.finNFe = fnNormal;
    ide.indFinal = cfConsumidorFinal;
    ide.indPres = pcPresencial;
    ide.indIntermed = iiOperacaoSemIntermediador;
    ide.procEmi = peAplicativoContribuinte;
    ide.verProc = "PDV 1.0";

    auto& em = nfe.Emit;
    em.CNPJCPF = "11222333000181";
    em.xNome = "LOJA TESTE LTDA";
    em.xFant = "LOJA TESTE";
    em.IE = "111.111.111.119";
    em.CRT = crtRegimeNormal;
    em.EnderEmit.xLgr = "RUA DAS FLORES";
    em.EnderEmit.nro = "100";
    em.EnderEmit.xBairro = "CENTRO";
    em.EnderEmit.cMun = 3550308;
    em.EnderEmit.xMun = "SAO PAULO";
    em.EnderEmit.UF = "SP";
    em.EnderEmit.CEP = 1001000;
    em.EnderEmit.fone = "(11) 3333-4444";

    nfe.Transp.modFrete = mfSemFrete;
    nfe.infRespTec.CNPJ = "11222333000181";
    nfe.infRespTec.xContato = "Suporte PDV";
    nfe.infRespTec.email = "suporte@example.com";
    nfe.infRespTec.fone = "1133334444";
}

// Appends one item and returns a reference to it, so that the caller can add the tax group. ICMS
// gets only its origin here: the caller must still set CST or CSOSN. The builders below finish one
// item before they append the next.
inline TDetCollectionItem& Item(TNFe& nfe, int n, const char* cProd, const char* xProd, Currency q,
                                Currency vUn) {
    auto& det = nfe.Det.New();
    auto& p = det.Prod;
    p.nItem = n;
    p.cProd = cProd;
    p.xProd = xProd;
    p.NCM = "22021000";
    p.CFOP = "5.102";
    p.uCom = "UN";
    p.qCom = q;
    p.vUnCom = vUn;
    // Rounded per item, so the document total is a sum of cents. For example 0.512 x 15.90 =
    // 8.1408 is stored as 8.14.
    p.vProd = q.mul(vUn).round2();
    p.uTrib = "UN";
    // The taxable unit, quantity and price repeat the commercial ones, so both pairs give the same
    // vProd.
    p.qTrib = q;
    p.vUnTrib = vUn;
    p.IndTot = itSomaTotalNFe;
    det.Imposto.ICMS.orig = oeNacional;
    // Default situation 07 goes without base, rate or value. Builders that need another PIS/COFINS
    // situation replace the CST on the returned item.
    det.Imposto.PIS.CST = pis07;
    det.Imposto.COFINS.CST = cof07;
    return det;
}

// Totals from the items, as the closing computes them.
inline void Totalizar(TNFe& nfe) {
    auto& t = nfe.Total.ICMSTot;
    // Starting from a cleared group makes the function repeatable after items change. Only ICMSTot
    // is rebuilt; IBSCBSTot and vNFTot keep whatever the caller put there.
    t = TICMSTot{};
    for (const auto& d : nfe.Det) {
        t.vProd += d.Prod.vProd;
        t.vDesc += d.Prod.vDesc;
        t.vBC += d.Imposto.ICMS.vBC;
        t.vICMS += d.Imposto.ICMS.vICMS;
        t.vICMSDeson += d.Imposto.ICMS.vICMSDeson;
        t.vPIS += d.Imposto.PIS.vPIS;
        t.vCOFINS += d.Imposto.COFINS.vCOFINS;
        t.vIPI += d.Imposto.IPI.vIPI;
        t.vTotTrib += d.Imposto.vTotTrib;
    }
    // ICMS, PIS and COFINS are already inside the price and are not added; IPI comes on top. In
    // NFe55 this gives 235.00 - 0 + 11.75 = 246.75.
    t.vNF = t.vProd - t.vDesc + t.vIPI;
}

// NFC-e of one item taxed by ICMS 00, paid in cash.
inline void NFCeICMS00(TNFe& nfe) {
    Cabecalho(nfe, 65);
    auto& det = Item(nfe, 1, "7891", "REFRIGERANTE LATA 350ML", C("2"), C("4.5"));
    auto& icms = det.Imposto.ICMS;
    icms.CST = cst00;
    icms.modBC = dbiValorOperacao;
    // Worked by hand from the item: 2 x 4.50 = 9.00, and 18% of it is 1.62. Change these together
    // with the quantity or price.
    icms.vBC = C("9.00");
    icms.pICMS = C("18");
    icms.vICMS = C("1.62");
    det.Imposto.vTotTrib = C("2.50");
    Totalizar(nfe);
    auto& pag = nfe.pag.New();
    pag.tPag = fpDinheiro;
    // Equals vNF, as there is neither discount nor IPI, so no change is due.
    pag.vPag = C("9.00");
    nfe.InfAdic.infCpl = "Tributos aproximados: R$ 2,50 (Fonte: IBPT)";
    // The 44-digit key is typed out, not computed. It repeats Cabecalho's values: state 35, 2605
    // for May 2026, the issuer's CNPJ, model 65, series 001, number 000001234, emission type 1,
    // code 12345670 and a final check digit. Editing those fields there leaves this text out of
    // step.
    nfe.infNFeSupl.qrCode =
        "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=35260511222333000181650010000012341123456703|2|1|1|"
        "0123456789abcdef0123456789abcdef01234567";
    nfe.infNFeSupl.urlChave = "https://www.nfce.fazenda.sp.gov.br/consulta";
}

// NFC-e of a Simples Nacional shop (CSOSN 102), cash with change given.
inline void NFCeSimples(TNFe& nfe) {
    Cabecalho(nfe, 65);
    // Has to follow Cabecalho, which sets the normal regime; the CSOSN codes below belong to
    // Simples Nacional and take the place of CST.
    nfe.Emit.CRT = crtSimplesNacional;
    auto& a = Item(nfe, 1, "100", "PAO FRANCES KG", C("0.512"), C("15.90"));
    a.Imposto.ICMS.CSOSN = csosn102;
    a.Imposto.PIS.CST = pis99;
    a.Imposto.COFINS.CST = cof99;
    auto& b = Item(nfe, 2, "200", "LEITE INTEGRAL 1L", C("2"), C("5.49"));
    b.Imposto.ICMS.CSOSN = csosn102;
    // The discount stays apart from vProd, which keeps 10.98. Totalizar then gets 8.14 + 10.98 -
    // 0.50 = 18.62.
    b.Prod.vDesc = C("0.50");
    b.Imposto.PIS.CST = pis99;
    b.Imposto.COFINS.CST = cof99;
    Totalizar(nfe);
    auto& pag = nfe.pag.New();
    pag.tPag = fpDinheiro;
    pag.vPag = C("20.00");
    // Needs the total, so it comes after Totalizar: 20.00 - 18.62 = 1.38.
    nfe.pag.vTroco = C("20.00") - nfe.Total.ICMSTot.vNF;
    nfe.Dest.CNPJCPF = "52998224725";  // consumer identified by CPF only
    nfe.Dest.indIEDest = inNaoContribuinte;
}

// NFC-e of n items mixing ICMS groups, PIS/COFINS situations and IBS/CBS.
inline void NFCeMisto(TNFe& nfe, int n, bool comIBSCBS = true) {
    Cabecalho(nfe, 65);
    for (int i = 1; i <= n; ++i) {
        // The temporary strings behind both c_str() calls live until the end of this full
        // expression, which covers the whole call to Item.
        auto& det = Item(nfe, i, ("P" + std::to_string(i)).c_str(), ("PRODUTO NUMERO " + std::to_string(i)).c_str(),
                         C("1.5"), C("3.99"));
        auto& icms = det.Imposto.ICMS;
        // The ICMS group cycles every five items and PIS/COFINS every three, so 15 items cover
        // every pairing. Item 1 gets CST 20, item 2 gets 40, item 3 gets 60, item 4 gets 90 and
        // item 5 gets 00.
        switch (i % 5) {
            case 0:
                icms.CST = cst00;
                icms.modBC = dbiValorOperacao;
                icms.vBC = det.Prod.vProd;
                icms.pICMS = C("18");
                icms.vICMS = det.Prod.vProd.percent(C("18")).round2();
                break;
            case 1:
                icms.CST = cst20;
                icms.modBC = dbiValorOperacao;
                icms.pRedBC = C("33.3333");
                // Fixed result of the reduction: 5.985 less 33.3333% is about 3.99, and 18% of
                // that is 0.7182, kept as 0.72.
                icms.vBC = C("3.99");
                icms.pICMS = C("18");
                icms.vICMS = C("0.72");
                break;
            case 2:
                icms.CST = cst40;
                break;
            case 3:
                icms.CST = cst60;
                icms.vBCSTRet = C("5.00");
                icms.pST = C("18");
                icms.vICMSSubstituto = C("0.50");
                icms.vICMSSTRet = C("0.40");
                break;
            default:
                icms.CST = cst90;
                icms.modBC = dbiValorOperacao;
                icms.vBC = C("5.99");
                icms.pICMS = C("12");
                icms.vICMS = C("0.72");
                break;
        }
        auto& pis = det.Imposto.PIS;
        auto& cofins = det.Imposto.COFINS;
        // Only each third item carries PIS and COFINS amounts; the other two branches set a
        // situation code alone.
        if (i % 3 == 0) {
            pis.CST = pis01;
            pis.vBC = det.Prod.vProd;
            pis.pPIS = C("1.65");
            pis.vPIS = det.Prod.vProd.percent(C("1.65")).round2();
            cofins.CST = cof01;
            cofins.vBC = det.Prod.vProd;
            cofins.pCOFINS = C("7.6");
            cofins.vCOFINS = det.Prod.vProd.percent(C("7.6")).round2();
        } else if (i % 3 == 1) {
            pis.CST = pis07;
            cofins.CST = cof07;
        } else {
            pis.CST = pis99;
            cofins.CST = cof99;
        }
        if (comIBSCBS) {
            auto& ib = det.Imposto.IBSCBS;
            ib.CST = cst000;
            ib.cClassTrib = "000001";
            ib.gIBSCBS.vBC = det.Prod.vProd;
            ib.gIBSCBS.gIBSUF.pIBSUF = C("0.1");
            // Amounts are constants because each item has the same price: 0.1% of about 5.99
            // rounds to 0.01 and 0.9% rounds to 0.05. A new price or quantity above means
            // reworking them.
            ib.gIBSCBS.gIBSUF.vIBSUF = C("0.01");
            ib.gIBSCBS.gIBSMun.pIBSMun = C("0");
            ib.gIBSCBS.vIBS = C("0.01");
            ib.gIBSCBS.gCBS.pCBS = C("0.9");
            ib.gIBSCBS.gCBS.vCBS = C("0.05");
            // Summed here because Totalizar does not touch the IBS/CBS totals. They are added to,
            // not reset, so the document must start with zeros.
            nfe.Total.IBSCBSTot.vBCIBSCBS += det.Prod.vProd;
            nfe.Total.IBSCBSTot.gIBS.gIBSUFTot.vIBSUF += C("0.01");
            nfe.Total.IBSCBSTot.gIBS.vIBS += C("0.01");
            nfe.Total.IBSCBSTot.gCBS.vCBS += C("0.05");
        }
        det.Imposto.vTotTrib = C("0.80");
    }
    Totalizar(nfe);
    // Written after Totalizar, which computes the vNF it copies.
    if (comIBSCBS) nfe.Total.vNFTot = nfe.Total.ICMSTot.vNF;
    auto& dinheiro = nfe.pag.New();
    dinheiro.tPag = fpDinheiro;
    dinheiro.vPag = C("10.00");
    auto& cartao = nfe.pag.New();
    cartao.tPag = fpCartaoCredito;
    // The card pays what the 10.00 in cash leaves. One item totals about 5.99, so n must be at
    // least 2 for this amount to be positive.
    cartao.vPag = nfe.Total.ICMSTot.vNF - C("10.00");
    cartao.tpIntegra = tiPagIntegrado;
    cartao.CNPJ = "01027058000191";
    cartao.tBand = bcMasterCard;
    cartao.cAut = "123456";
}

// NF-e (model 55) to a company, with carrier, vehicle, volumes and billing.
inline void NFe55(TNFe& nfe) {
    Cabecalho(nfe, 55);
    nfe.Ide.indFinal = cfNao;
    nfe.Ide.indPres = pcTeleatendimento;
    nfe.Ide.tpImp = tiRetrato;
    nfe.Ide.dSaiEnt = pdv::EncodeDateTime(2026, 5, 11, 8, 0, 0);
    auto& d = nfe.Dest;
    d.CNPJCPF = "11444777000161";
    d.xNome = "CLIENTE COMPRADOR S.A.";
    d.EnderDest.xLgr = "AVENIDA BRASIL";
    d.EnderDest.nro = "2000";
    d.EnderDest.xBairro = "JARDIM";
    d.EnderDest.cMun = 3304557;
    d.EnderDest.xMun = "RIO DE JANEIRO";
    d.EnderDest.UF = "RJ";
    d.EnderDest.CEP = 20040020;
    d.indIEDest = inNaoContribuinte;
    d.Email = "compras@example.com";
    // Overrides the internal destination from Cabecalho: the issuer is in SP and the recipient in
    // RJ. The item's CFOP changes for the same reason, from the 5 series to the 6 series.
    nfe.Ide.idDest = doInterestadual;

    auto& det = Item(nfe, 1, "A-10", "CAIXA DE PAPELAO 40X30", C("100"), C("2.35"));
    det.Prod.CFOP = "6102";
    det.Prod.cEAN = "7891000100103";
    det.Prod.cEANTrib = "7891000100103";
    auto& icms = det.Imposto.ICMS;
    icms.CST = cst00;
    icms.modBC = dbiValorOperacao;
    // All tax values below derive from 100 x 2.35 = 235.00: ICMS 12% is 28.20, IPI 5% is 11.75,
    // PIS 1.65% is 3.8775 rounded to 3.88, and COFINS 7.6% is 17.86.
    icms.vBC = C("235.00");
    icms.pICMS = C("12");
    icms.vICMS = C("28.20");
    det.Imposto.IPI.CST = ipi50;
    det.Imposto.IPI.vBC = C("235.00");
    det.Imposto.IPI.pIPI = C("5");
    det.Imposto.IPI.vIPI = C("11.75");
    det.Imposto.PIS.CST = pis01;
    det.Imposto.PIS.vBC = C("235.00");
    det.Imposto.PIS.pPIS = C("1.65");
    det.Imposto.PIS.vPIS = C("3.88");
    det.Imposto.COFINS.CST = cof01;
    det.Imposto.COFINS.vBC = C("235.00");
    det.Imposto.COFINS.pCOFINS = C("7.6");
    det.Imposto.COFINS.vCOFINS = C("17.86");
    det.infAdProd = "Lote 42";
    Totalizar(nfe);

    auto& t = nfe.Transp;
    t.modFrete = mfContaDestinatario;
    t.Transporta.CNPJCPF = "11222333000181";
    t.Transporta.xNome = "TRANSPORTADORA RAPIDA";
    t.Transporta.IE = "ISENTO";
    t.Transporta.xEnder = "RODOVIA 1 KM 2";
    t.Transporta.xMun = "GUARULHOS";
    t.Transporta.UF = "SP";
    t.veicTransp.placa = "ABC1D23";
    t.veicTransp.UF = "SP";
    auto& vol = t.Vol.New();
    vol.qVol = 4;
    vol.esp = "CAIXA";
    vol.pesoL = C("80.5");
    vol.pesoB = C("84.125");
    vol.Lacres.New().nLacre = "L-0001";

    auto& fat = nfe.Cobr.Fat;
    fat.nFat = "1234";
    fat.vOrig = nfe.Total.ICMSTot.vNF;
    fat.vLiq = nfe.Total.ICMSTot.vNF;
    auto& dup1 = nfe.Cobr.Dup.New();
    dup1.nDup = "001";
    dup1.dVenc = pdv::EncodeDateTime(2026, 6, 10);
    dup1.vDup = C("123.37");
    auto& dup2 = nfe.Cobr.Dup.New();
    dup2.nDup = "002";
    dup2.dVenc = pdv::EncodeDateTime(2026, 7, 10);
    // The last instalment is the remainder, so the two add up to vNF exactly: 246.75 - 123.37 =
    // 123.38.
    dup2.vDup = nfe.Total.ICMSTot.vNF - C("123.37");
    auto& pag = nfe.pag.New();
    pag.tPag = fpBoletoBancario;
    pag.indPag = ipPrazo;
    pag.vPag = nfe.Total.ICMSTot.vNF;
    // The empty braces fill the first slot of the initializer, so the two texts go to the second
    // and third.
    nfe.InfAdic.obsCont.New() = TobsContCollectionItem{{}, "Pedido", "PC-778"};
}

// ---- schema validation ------------------------------------------------------

class ValidadorSchema {
public:
    // Either yields a usable schema or throws with the path in the message. When it throws, the
    // destructor does not run, and nothing is left to release.
    explicit ValidadorSchema(const std::string& arquivoXsd) {
        xmlSchemaParserCtxtPtr pc = xmlSchemaNewParserCtxt(arquivoXsd.c_str());
        if (!pc) throw std::runtime_error("schema não encontrado: " + arquivoXsd);
        schema_ = xmlSchemaParse(pc);
        // Freed before the result is tested, so the failure path releases the parser context too.
        xmlSchemaFreeParserCtxt(pc);
        if (!schema_) throw std::runtime_error("schema inválido: " + arquivoXsd);
    }
    // One object owns one parsed schema. Pacote keeps instances in unique_ptr and lends const
    // references, so the pointer is freed once.
    ~ValidadorSchema() { xmlSchemaFree(schema_); }
    // Empty when the text is valid; otherwise libxml2's messages.
    std::string Validar(const std::string& xml) const {
        std::string erros;
        // NONET keeps the parser off the network. The other two flags silence libxml2's own
        // printing; a malformed text is reported only by the null document below.
        xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "nfe.xml", "UTF-8",
                                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        if (!doc) return "documento mal formado";
        // The validation context is made per call and holds the state of one run, while the parsed
        // schema is reused.
        xmlSchemaValidCtxtPtr vc = xmlSchemaNewValidCtxt(schema_);
        // The lambda captures nothing, so it converts to the C callback type; the target string
        // travels through the context pointer. Messages are appended, so one run can report
        // several errors.
        xmlSchemaSetValidStructuredErrors(
            vc, [](void* ctx, xmlErrorPtr e) {
                auto* s = static_cast<std::string*>(ctx);
                *s += "linha " + std::to_string(e->line) + ": " + (e->message ? e->message : "?");
            },
            &erros);
        const int r = xmlSchemaValidateDoc(vc, doc);
        xmlSchemaFreeValidCtxt(vc);
        xmlFreeDoc(doc);
        // A nonzero result also covers an internal libxml2 failure, which may come without a
        // message. This keeps an empty string reserved for valid documents.
        if (r != 0 && erros.empty()) erros = "inválido (" + std::to_string(r) + ")";
        return erros;
    }

    // One parsed schema per package for the whole test binary.
    static const ValidadorSchema& Pacote(const std::string& pacote, const std::string& arquivo = "nfe_v4.00.xsd") {
        static std::mutex m;
        static std::map<std::string, std::unique_ptr<ValidadorSchema>> cache;
        // Held during lookup and parsing, so two threads asking for the same schema do not load it
        // twice. The caller's later Validar runs outside the lock.
        std::lock_guard<std::mutex> lock(m);
        // Indexing creates a null entry on first use. If the constructor throws, the entry stays
        // null and the next call tries to load again.
        auto& v = cache[pacote + "/" + arquivo];
        if (!v) v = std::make_unique<ValidadorSchema>(std::string(PDV_SHARED_DIR) + "/schemas/nfe/" + pacote + "/" + arquivo);
        // The reference outlives the lock: the object sits on the heap and the static map never
        // drops it while tests run.
        return *v;
    }

private:
    xmlSchemaPtr schema_ = nullptr;
};

}  // namespace nfe_testes
