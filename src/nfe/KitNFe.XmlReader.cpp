/*
 * Fills a TNFe model from the XML text held in Arquivo. LerXml parses the text, steps through an
 * nfeProc or procNFe wrapper if there is one, checks the two attributes of infNFe and hands each
 * group element to its own Ler method, which writes straight into the shared FNFe. The versao must
 * be stored before LerInfNFe runs, because Desde3 and Desde4 read it to choose between the
 * layouts' fields. Conversion errors from the platform leave LerXml as EKitException.
 */
#include "nfe/KitNFe.XmlReader.h"

#include <stdexcept>

#include "dfe/KitDFe.Valor.h"
#include "nfe/KitNFe.XmlReader.Util.h"
#include "platform/kit/KitStr.h"

namespace pdv::nfe {

using namespace pdv::dfe;
using namespace pdv::nfe::leitor;

namespace {

// infNFe versao: "." or "," as decimal mark (the last one counts).
double LerVersao(const std::string& texto) {
    // An empty result is refused here instead of being turned into 0, because a versao of 0 would
    // make Desde3 and Desde4 false and send the document through the oldest branches. The message
    // quotes the text as it came, before trimming.
    const std::string n = NormalizarNumero(pdv::Trim(texto));
    if (n.empty()) throw EKitException("'" + texto + "' não é um valor numérico válido");
    return TKitValor::Decimal(n).AsDouble();
}

// Cuts out the first occurrence only and returns the text unchanged when the marker is missing.
// The npos test is needed because erase at npos throws std::out_of_range, which LerXml would then
// report as a value out of bounds.
std::string RemoverPrimeira(std::string s, const std::string& marca) {
    const auto p = s.find(marca);
    if (p != std::string::npos) s.erase(p, marca.size());
    return s;
}

}  // namespace

bool TNFeXmlReader::LerXml() {
    if (!FNFe) throw EKitException("Destino não informado, informe a classe [TNFe] de destino.");
    if (Arquivo.empty()) throw EKitException("Arquivo xml da Nfe não carregado.");
    try {
        Document().Clear();
        Document().LoadFromXml(Arquivo);
        // Read straight after parsing: the texts are the parser's UTF-8.
        No raiz = TKitXmlNo::DeDocumentoLido(Document().Root());
        if (!raiz) throw EKitException("Arquivo xml incorreto.");
        // Only the two wrapper names are recognised. A root with any other name is taken as the
        // NFe element itself, and the search for infNFe below is what rejects an unrelated
        // document.
        No doc = raiz;
        const std::string nome = raiz->Name();
        if (nome == "nfeProc" || nome == "procNFe") {
            // The protocol sits beside NFe inside the wrapper, so it is read from raiz before doc
            // moves down to the inner element.
            LerProtNFe(Filho(raiz, "protNFe"));
            doc = Filho(raiz, "NFe");
        }
        if (!doc) return true;  // a protocol wrapper without the document
        No infNFe = Filho(doc, "infNFe");
        if (!infNFe) throw EKitException("Arquivo xml incorreto.");
        // AtributoInteiro gives "" both for a missing and for an empty attribute, so presence is
        // tested separately. An Id that is present but empty is accepted and stored as "".
        if (!TemAtributo(infNFe, "Id")) throw EKitException("Não encontrei o atributo: Id");
        FNFe->infNFe.ID = AtributoInteiro(infNFe, "Id");
        if (!TemAtributo(infNFe, "versao")) throw EKitException("Não encontrei o atributo: versao");
        // A versao of "3.10" makes Desde3 true and Desde4 false; "4.00" makes both true.
        FNFe->infNFe.Versao = LerVersao(AtributoInteiro(infNFe, "versao"));
        LerInfNFe(infNFe);
        // The supplement and the signature are children of NFe, beside infNFe, so they are looked
        // up in doc.
        LerInfNFeSupl(Filho(doc, "infNFeSupl"));
        LerAssinaturaDoNo(Filho(doc, "Signature"), FNFe->signature);
        return true;
    } catch (const std::invalid_argument& e) {
        // Date and number texts of the platform's conversions.
        throw EKitException(e.what());
    } catch (const std::out_of_range& e) {
        throw EKitException(std::string("Valor fora dos limites: ") + e.what());
    }
}

// Most readers get their own child element, but LerAutXML, LerCobrPag and LerRestantes get infNFe
// itself and look up their children there. LerDest must be called even without a dest element,
// since it records that absence.
void TNFeXmlReader::LerInfNFe(No n) {
    LerIde(Filho(n, "ide"));
    LerEmit(Filho(n, "emit"));
    LerAvulsa(Filho(n, "avulsa"));
    LerDest(Filho(n, "dest"));
    LerRetirada(Filho(n, "retirada"));
    LerEntrega(Filho(n, "entrega"));
    LerAutXML(n);
    for (No det : Filhos(n, "det")) LerDet(det);
    LerTotal(Filho(n, "total"));
    LerTransp(Filho(n, "transp"));
    LerCobrPag(n);
    LerInfAdic(Filho(n, "infAdic"));
    LerRestantes(n);
}

// protNFe/infProt: the authority's protocol of an authorised document.
void TNFeXmlReader::LerProtNFe(No n) {
    // n is not tested first: it is empty when the wrapper has no protNFe, and the single test on
    // inf is meant to cover that case too.
    No inf = FilhoNs(n, "infProt");
    if (!inf) return;
    auto& p = FNFe->procNFe;
    p.tpAmb = PDV_CONV(StrToTpAmb, Txt(inf, "tpAmb"));
    p.verAplic = Txt(inf, "verAplic");
    p.chNFe = Txt(inf, "chNFe");
    const auto recebido = DataFuso(inf, "dhRecbto");
    p.dhRecbto = recebido.local;
    p.dhRecbtoFuso = recebido.offsetMinutes;
    p.nProt = Txt(inf, "nProt");
    p.digVal = Txt(inf, "digVal");
    p.cStat = Int(inf, "cStat");
    p.xMotivo = Txt(inf, "xMotivo");
    p.cMsg = Int(inf, "cMsg");
    p.xMsg = Txt(inf, "xMsg");
}

void TNFeXmlReader::LerInfNFeSupl(No n) {
    if (!n) return;
    // The parser gives a CDATA section's content without its markers; they
    // are removed only when they stand in the text itself.
    std::string qr = Txt(n, "qrCode");
    qr = RemoverPrimeira(qr, "<![CDATA[");
    qr = RemoverPrimeira(qr, "]]>");
    FNFe->infNFeSupl.qrCode = qr;
    FNFe->infNFeSupl.urlChave = Txt(n, "urlChave");
}

// ---- header groups (B, C, D, E, F, G, GA) -----------------------------------

void TNFeXmlReader::LerIde(No n) {
    if (!n) return;
    auto& ide = FNFe->Ide;
    ide.cUF = Int(n, "cUF");
    ide.cNF = Int(n, "cNF");
    // An absent cNF and a written 0 both read as 0, and both are stored as -2, so the model does
    // not hold 0 after a read.
    if (ide.cNF == 0) ide.cNF = -2;
    ide.natOp = Txt(n, "natOp");
    ide.indPag = StrToIndicadorPagamento(Txt(n, "indPag"));
    ide.modelo = Int(n, "mod");
    ide.serie = Int(n, "serie");
    ide.nNF = Int(n, "nNF");
    // From layout 3 on, issue and exit are date-times with their UTC offset. Before that they are
    // plain dates with the exit time in an element of its own, so hSaiEnt is touched only in the
    // older branch.
    if (Desde3()) {
        const auto emissao = DataFuso(n, "dhEmi"), saida = DataFuso(n, "dhSaiEnt");
        ide.dEmi = emissao.local;
        ide.dEmiFuso = emissao.offsetMinutes;
        ide.dSaiEnt = saida.local;
        ide.dSaiEntFuso = saida.offsetMinutes;
    } else {
        ide.dEmi = Data(n, "dEmi");
        ide.dSaiEnt = Data(n, "dSaiEnt");
        ide.hSaiEnt = ConteudoDoNo(Filho(n, "hSaiEnt"), tcHor).AsDateTime();
    }
    ide.dPrevEntrega = Data(n, "dPrevEntrega");
    ide.tpNF = PDV_CONV(StrToTpNF, Txt(n, "tpNF"));
    // A field outside the document's layout is skipped, not cleared, so it keeps the value the
    // model had before the read.
    if (Desde3()) ide.idDest = PDV_CONV(StrToDestinoOperacao, Txt(n, "idDest"));
    ide.cMunFG = Int(n, "cMunFG");
    ide.cMunFGIBS = Int(n, "cMunFGIBS");
    ide.tpImp = PDV_CONV(StrToTpImp, Txt(n, "tpImp"));
    ide.tpEmis = PDV_CONV(StrToTpEmis, Txt(n, "tpEmis"));
    ide.cDV = Int(n, "cDV");
    ide.tpAmb = PDV_CONV(StrToTpAmb, Txt(n, "tpAmb"));
    ide.finNFe = PDV_CONV(StrToFinNFe, Txt(n, "finNFe"));
    if (Desde4()) {
        ide.tpNFDebito = StrToTpNFDebito(Txt(n, "tpNFDebito"));
        ide.tpNFCredito = StrToTpNFCredito(Txt(n, "tpNFCredito"));
    }
    if (Desde3()) {
        ide.indFinal = PDV_CONV(StrToConsumidorFinal, Txt(n, "indFinal"));
        ide.indPres = PDV_CONV(StrToPresencaComprador, Txt(n, "indPres"));
    }
    if (Desde4()) ide.indIntermed = PDV_CONV(StrToIndIntermed, Txt(n, "indIntermed"));
    ide.procEmi = PDV_CONV(StrToProcEmi, Txt(n, "procEmi"));
    ide.verProc = Txt(n, "verProc");
    const auto contingencia = DataFuso(n, "dhCont");
    ide.dhCont = contingencia.local;
    ide.dhContFuso = contingencia.offsetMinutes;
    ide.xJust = Txt(n, "xJust");

    // Each NFref adds one item whatever kind of reference it carries. Every kind is looked for in
    // turn, and the nested records are filled only when their element is present.
    for (No r : Filhos(n, "NFref")) {
        auto& item = ide.NFref.New();
        item.refNFe = ConteudoDoNo(Filho(r, "refNFe"), tcEsp).AsString();
        item.refNFeSig = ConteudoDoNo(Filho(r, "refNFeSig"), tcEsp).AsString();
        if (No nf = Filho(r, "refNF")) {
            item.RefNF.cUF = Int(nf, "cUF");
            item.RefNF.AAMM = Txt(nf, "AAMM");
            item.RefNF.CNPJ = Txt(nf, "CNPJ");
            item.RefNF.modelo = Int(nf, "mod");
            item.RefNF.serie = Int(nf, "serie");
            item.RefNF.nNF = Int(nf, "nNF");
        }
        if (No p = Filho(r, "refNFP")) {
            item.RefNFP.cUF = Int(p, "cUF");
            item.RefNFP.AAMM = Txt(p, "AAMM");
            item.RefNFP.CNPJCPF = ObterCNPJCPF(p);
            item.RefNFP.IE = Txt(p, "IE");
            // This modelo is text in the model but passes through Int, so "04" is stored as "4"
            // and an absent mod as "0".
            item.RefNFP.modelo = std::to_string(Int(p, "mod"));
            item.RefNFP.serie = Int(p, "serie");
            item.RefNFP.nNF = Int(p, "nNF");
        }
        item.refCTe = ConteudoDoNo(Filho(r, "refCTe"), tcEsp).AsString();
        if (No e = Filho(r, "refECF")) {
            item.RefECF.modelo = PDV_CONV(StrToECFModRef, Txt(e, "mod"));
            item.RefECF.nECF = Txt(e, "nECF");
            item.RefECF.nCOO = Txt(e, "nCOO");
        }
    }
    if (No g = Filho(n, "gCompraGov")) {
        ide.gCompraGov.tpEnteGov = StrToTpEnteGov(Txt(g, "tpEnteGov"));
        ide.gCompraGov.pRedutor = Dec(g, "pRedutor", tcDe4);
        ide.gCompraGov.tpOperGov = StrToTpOperGov(Txt(g, "tpOperGov"));
    }
    if (No g = Filho(n, "gPagAntecipado"))
        for (No r : Filhos(g, "refNFe")) ide.gPagAntecipado.New().refNFe = r->Content();
}

namespace {

// A template because the address fields have the same names in several unrelated types: the nested
// addresses of issuer and recipient, and the pickup and delivery places themselves.
template <class E>
void LerEndereco(No n, E& e, bool padraoPais) {
    e.xLgr = Txt(n, "xLgr");
    e.nro = Txt(n, "nro");
    e.xCpl = Txt(n, "xCpl");
    e.xBairro = Txt(n, "xBairro");
    e.cMun = Int(n, "cMun");
    e.xMun = Txt(n, "xMun");
    e.UF = Txt(n, "UF");
    e.CEP = Int(n, "CEP");
    e.cPais = Int(n, "cPais");
    e.xPais = Txt(n, "xPais");
    if (padraoPais) {
        // An absent cPais reads as 0 and becomes 1058. The code and the name are defaulted
        // independently of each other.
        if (e.cPais == 0) e.cPais = 1058;
        if (e.xPais.empty()) e.xPais = "BRASIL";
    }
    e.fone = Txt(n, "fone");
}

// Pickup and delivery carry the address fields directly in the group, so the same node goes to
// LerEndereco. No country default is asked for here: an absent country stays 0 and "".
template <class L>
void LerLocal(No n, L& l) {
    if (!n) return;
    l.CNPJCPF = CNPJCPFDoNo(n);
    l.xNome = Txt(n, "xNome");
    LerEndereco(n, l, false);
    l.Email = Txt(n, "email");
    l.IE = Txt(n, "IE");
}

}  // namespace

void TNFeXmlReader::LerEmit(No n) {
    if (!n) return;
    auto& em = FNFe->Emit;
    em.CNPJCPF = ObterCNPJCPF(n);
    em.xNome = Txt(n, "xNome");
    em.xFant = Txt(n, "xFant");
    em.IE = Txt(n, "IE");
    em.IEST = Txt(n, "IEST");
    em.IM = Txt(n, "IM");
    em.CNAE = Txt(n, "CNAE");
    em.CRT = PDV_CONV(StrToCRT, Txt(n, "CRT"));
    if (No e = Filho(n, "enderEmit")) LerEndereco(e, em.EnderEmit, true);
}

void TNFeXmlReader::LerAvulsa(No n) {
    if (!n) return;
    auto& a = FNFe->Avulsa;
    a.CNPJ = Txt(n, "CNPJ");
    a.xOrgao = Txt(n, "xOrgao");
    a.matr = Txt(n, "matr");
    a.xAgente = Txt(n, "xAgente");
    a.fone = Txt(n, "fone");
    a.UF = Txt(n, "UF");
    a.nDAR = Txt(n, "nDAR");
    a.dEmi = Data(n, "dEmi");
    a.vDAR = Dec(n, "vDAR");
    a.repEmi = Txt(n, "repEmi");
    a.dPag = Data(n, "dPag");
}

void TNFeXmlReader::LerDest(No n) {
    auto& d = FNFe->Dest;
    if (!n) {
        // A document without a recipient (the usual NFC-e) is to a non-contributor.
        d.indIEDest = inNaoContribuinte;
        return;
    }
    d.CNPJCPF = ObterCNPJCPF(n);
    if (Desde3()) d.idEstrangeiro = Txt(n, "idEstrangeiro");
    d.xNome = Txt(n, "xNome");
    // Before layout 3 the indicator is not read, so a recipient that is present leaves indIEDest
    // as it stood.
    if (Desde3()) d.indIEDest = PDV_CONV(StrToIndIEDest, Txt(n, "indIEDest"));
    d.IE = Txt(n, "IE");
    d.ISUF = Txt(n, "ISUF");
    if (Desde3()) d.IM = Txt(n, "IM");
    d.Email = Txt(n, "email");
    if (No e = Filho(n, "enderDest")) LerEndereco(e, d.EnderDest, true);
}

void TNFeXmlReader::LerRetirada(No n) { LerLocal(n, FNFe->Retirada); }
void TNFeXmlReader::LerEntrega(No n) { LerLocal(n, FNFe->Entrega); }

void TNFeXmlReader::LerAutXML(No infNFe) {
    for (No a : Filhos(infNFe, "autXML")) FNFe->autXML.New().CNPJCPF = ObterCNPJCPF(a);
}

}  // namespace pdv::nfe
