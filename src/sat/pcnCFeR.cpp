/*
 * Fills a TCFe from coupon XML by searching the text for tags, without building a tree. LerXml
 * takes the groups in a fixed order, because infCFe gives the layout version that later decides
 * which fields are read, and it hands each item to LerItem. Both work through the shared Leitor:
 * rExtrai selects a group at a nesting level, and the small helpers read fields from whatever
 * group is selected, so the order of those calls matters. While the items are read, Leitor.Arquivo
 * holds one item at a time and is put back afterwards.
 */
#include "sat/pcnCFeR.h"

#include "dfe/KitDFe.Valor.h"
#include "dfe/pcnConversao.h"
#include "platform/kit/KitStr.h"

namespace pdv::sat::cfe {

namespace {

using pdv::dfe::TKitValor;

// These helpers read from the group last selected in the reader, so each call belongs after the
// rExtrai of its group. Amounts, quantities and rates alike go through tcDe4 into Currency, whose
// raw value counts ten-thousandths.
Currency Dec(pdv::dfe::TLeitor& l, const char* tag) { return l.rCampo(tcDe4, tag).AsCurrency(); }
std::string Str(pdv::dfe::TLeitor& l, const char* tag) { return l.rCampo(tcStr, tag).AsString(); }
int Int(pdv::dfe::TLeitor& l, const char* tag) { return l.rCampo(tcInt, tag).AsInteger(); }
// Looks for the bare opening tag, ignoring case, so a tag with attributes or an empty-element tag
// does not count. Callers use it to keep a value they already have when the field is absent.
bool Tem(const pdv::dfe::TLeitor& l, const char* tag) {
    return pdv::FindIgnoringCase(l.Grupo, "<" + std::string(tag) + ">") != std::string_view::npos;
}

// An attribute read as a number (point or comma); nullopt when absent or not a number.
std::optional<Currency> AtributoNumero(pdv::dfe::TLeitor& l, const char* nome) {
    // An attribute that is missing or blank ends up as an empty string here. The nullopt that
    // follows makes LerXml keep the version already in the document.
    const std::string n = pdv::dfe::NormalizarNumero(pdv::Trim(l.rAtributo(nome).AsString()));
    if (n.empty()) return std::nullopt;
    return Currency::parse(n);
}

}  // namespace

// Expects Arquivo to hold just this item. The caller has already added the item to Det, so an
// early return leaves it there with its defaults.
void TCFeR::LerItem(TDetCollectionItem& item, const std::string& quote, int nItem) {
    auto& L = Leitor;
    // The opening tag is rebuilt from the parsed number and the document's quote character, and
    // the closing name is passed apart because the search string carries the attribute.
    if (L.rExtrai(1, "det nItem=" + quote + std::to_string(nItem) + quote, "det").empty()) return;
    item.nItem = nItem;
    item.infAdProd = Str(L, "infAdProd");
    auto& p = item.Prod;
    if (!L.rExtrai(2, "prod").empty()) {
        p.cProd = Str(L, "cProd");
        p.cEAN = Str(L, "cEAN");
        p.xProd = Str(L, "xProd");
        p.NCM = Str(L, "NCM");
        // Versions are compared in raw ten-thousandths: 0.08 is 800, so CEST is read from layout
        // 0.08 on and left alone in a 0.07 document.
        if (CFe.infCFe.versao.raw() >= 800) p.CEST = Str(L, "CEST");
        p.CFOP = L.rCampo(tcEsp, "CFOP").AsString();
        p.uCom = Str(L, "uCom");
        p.qCom = Dec(L, "qCom");
        p.vUnCom = Dec(L, "vUnCom");
        p.vProd = Dec(L, "vProd");
        bool ok = true;
        p.indRegra = StrToIndRegra(ok, Str(L, "indRegra"));
        p.vDesc = Dec(L, "vDesc");
        p.vOutro = Dec(L, "vOutro");
        p.vItem = Dec(L, "vItem");
        p.vRatDesc = Dec(L, "vRatDesc");
        p.vRatAcr = Dec(L, "vRatAcr");
        // No tag carries this flag. It is derived from indRegra, which must have been read by now.
        p.EhCombustivel = p.indRegra == irTruncamento;
        // k is the ordinal of the obsFiscoDet within prod. The first ordinal without a match gives
        // an empty string and ends the loop.
        for (int k = 1; !L.rExtrai(3, "obsFiscoDet", "", k).empty(); ++k) {
            auto& o = p.obsFiscoDet.New();
            o.xCampoDet = L.rAtributo("xCampoDet").AsString();
            o.xTextoDet = Str(L, "xTextoDet");
        }
        // The loop above moved the selection to level 3, so prod is selected again for cANP to be
        // searched in the whole group.
        L.rExtrai(2, "prod");
        p.cANP = static_cast<int>(L.rCampo(tcInt64, "cANP").AsInt64());
    }
    auto& imp = item.Imposto;
    if (!L.rExtrai(2, "imposto").empty()) {
        imp.vItem12741 = Dec(L, "vItem12741");
        bool ok = true;
        if (!L.rExtrai(3, "ICMS").empty()) {
            auto& i = imp.ICMS;
            i.orig = StrToOrig(ok, Str(L, "Orig"));
            i.CST = StrToICMSCST(ok, Str(L, "CST"));
            // Going through a number drops leading zeros before the lookup: 0102 is looked up as
            // 102. Without the tag, CSOSN keeps its value.
            if (Tem(L, "CSOSN")) i.CSOSN = StrToCSOSN(ok, std::to_string(Int(L, "CSOSN")));
            i.pICMS = Dec(L, "pICMS");
            i.vICMS = Dec(L, "vICMS");
        }
        L.rExtrai(2, "imposto");
        if (!L.rExtrai(3, "PIS").empty()) {
            auto& i = imp.PIS;
            i.CST = StrToPISCST(ok, Str(L, "CST"));
            i.vBC = Dec(L, "vBC");
            i.pPIS = Dec(L, "pPIS");
            i.vPIS = Dec(L, "vPIS");
            i.qBCProd = Dec(L, "qBCProd");
            i.vAliqProd = Dec(L, "vAliqProd");
        }
        if (!L.rExtrai(3, "PISST").empty()) {
            auto& i = imp.PISST;
            i.vBc = Dec(L, "vBC");
            i.pPis = Dec(L, "pPIS");
            i.qBCProd = Dec(L, "qBCProd");
            i.vAliqProd = Dec(L, "vAliqProd");
            i.vPIS = Dec(L, "vPIS");
        }
        if (!L.rExtrai(3, "COFINS").empty()) {
            auto& i = imp.COFINS;
            i.CST = StrToCOFINSCST(ok, Str(L, "CST"));
            i.vBC = Dec(L, "vBC");
            i.pCOFINS = Dec(L, "pCOFINS");
            i.qBCProd = Dec(L, "qBCProd");
            i.vAliqProd = Dec(L, "vAliqProd");
            i.vCOFINS = Dec(L, "vCOFINS");
        }
        if (!L.rExtrai(3, "COFINSST").empty()) {
            auto& i = imp.COFINSST;
            i.vBC = Dec(L, "vBC");
            i.pCOFINS = Dec(L, "pCOFINS");
            i.qBCProd = Dec(L, "qBCProd");
            i.vAliqProd = Dec(L, "vAliqProd");
            i.vCOFINS = Dec(L, "vCOFINS");
        }
        if (!L.rExtrai(3, "ISSQN").empty()) {
            auto& i = imp.ISSQN;
            i.vDeducISSQN = Dec(L, "vDeducISSQN");
            i.vBC = Dec(L, "vBC");
            i.vAliq = Dec(L, "vAliq");
            i.vISSQN = Dec(L, "vISSQN");
            i.cMunFG = Int(L, "cMunFG");
            i.cListServ = Str(L, "cListServ");
            i.cServTribMun = Str(L, "cServTribMun");
            i.cNatOp = Int(L, "cNatOp");
            i.indIncFisc = StrToIndIncFisc(ok, std::to_string(Int(L, "indIncFisc")));
        }
    }
}

bool TCFeR::LerXml() {
    auto& L = Leitor;
    // This is a reference, so whatever is assigned to Arquivo shows through texto. The item loop
    // below works on copies for that reason.
    const std::string& texto = L.Arquivo;
    // One quote style is taken for the whole document, from the versao attribute. versaoDadosEnt
    // does not match, since the equals sign must follow versao directly.
    const std::string quote = texto.find("versao='") != std::string::npos ? "'" : "\"";

    // A coupon completed by the device replaces whatever the document held.
    if (texto.find("<nserieSAT>") != std::string::npos) CFe.Clear();

    // This group comes first because versao decides below whether CEST and cAut are read and where
    // obsFisco is looked for. If it is missing, the version already in CFe decides.
    if (!L.rExtrai(1, "infCFe").empty()) {
        // The upper case comes before the removal so that the prefix goes in any spelling: CFe3512
        // becomes CFE3512 and then 3512.
        CFe.infCFe.ID = pdv::ReplaceAll(pdv::UpperCase(L.rAtributo("Id").AsString()), "CFE", "");
        if (auto v = AtributoNumero(L, "versao")) CFe.infCFe.versao = *v;
        const std::string sb = pdv::Trim(L.rAtributo("versaoSB").AsString());
        // At most nine digits keep std::stoi within the range of int. A longer or non-numeric
        // value leaves versaoSB unchanged.
        if (pdv::StrIsNumber(sb) && sb.size() <= 9) CFe.infCFe.versaoSB = std::stoi(sb);
        if (auto v = AtributoNumero(L, "versaoDadosEnt")) CFe.infCFe.versaoDadosEnt = *v;
    }

    if (!L.rExtrai(1, "ide").empty()) {
        auto& ide = CFe.ide;
        ide.cUF = Int(L, "cUF");
        ide.cNF = Int(L, "cNF");
        const std::string mod = pdv::Trim(L.rCampo(tcEsp, "mod").AsString());
        if (!mod.empty() && pdv::StrIsNumber(mod) && mod.size() <= 9) ide.modelo = std::stoi(mod);
        ide.nserieSAT = Int(L, "nserieSAT");
        ide.nCFe = Int(L, "nCFe");
        ide.SetdEmi(L.rCampo(tcDatCFe, "dEmi").AsDateTime());
        ide.SethEmi(L.rCampo(tcHorCFe, "hEmi").AsDateTime());
        ide.cDV = Int(L, "cDV");
        bool ok = true;
        ide.tpAmb = StrToTpAmb(ok, Str(L, "tpAmb"));
        ide.CNPJ = L.rCampo(tcEsp, "CNPJ").AsString();
        ide.signAC = Str(L, "signAC");
        ide.assinaturaQRCODE = Str(L, "assinaturaQRCODE");
        ide.numeroCaixa = Int(L, "numeroCaixa");
    }

    if (!L.rExtrai(1, "emit").empty()) {
        auto& e = CFe.Emit;
        // Issuer data already in CFe survives a blank or missing field, so a partial emit group
        // only replaces what it really brings.
        auto manter = [](std::string& campo, const std::string& lido) {
            if (!pdv::Trim(lido).empty()) campo = lido;
        };
        manter(e.CNPJ, L.rCampoCNPJCPF());
        manter(e.xNome, Str(L, "xNome"));
        manter(e.xFant, Str(L, "xFant"));
        manter(e.IE, Str(L, "IE"));
        manter(e.IM, Str(L, "IM"));
        bool ok = true;
        if (Tem(L, "cRegTrib")) e.cRegTrib = StrToCodigoRegTrib(ok, Str(L, "cRegTrib"));
        if (Tem(L, "cRegTribISSQN")) e.cRegTribISSQN = StrToCodigoRegTribISSQN(ok, Str(L, "cRegTribISSQN"));
        if (Tem(L, "indRatISSQN")) e.indRatISSQN = StrToIndRatISSQN(ok, Str(L, "indRatISSQN"));
        // The address fields are assigned without the check that manter makes, so a group that is
        // present replaces all six of them.
        if (!L.rExtrai(2, "enderEmit").empty()) {
            auto& a = e.EnderEmit;
            a.xLgr = Str(L, "xLgr");
            a.nro = Str(L, "nro");
            a.xCpl = Str(L, "xCpl");
            a.xBairro = Str(L, "xBairro");
            a.xMun = Str(L, "xMun");
            a.CEP = Int(L, "CEP");
        }
    }

    if (!L.rExtrai(1, "dest").empty()) {
        CFe.Dest.CNPJCPF = L.rCampoCNPJCPF();
        CFe.Dest.xNome = Str(L, "xNome");
    }

    if (!L.rExtrai(1, "entrega").empty()) {
        auto& e = CFe.Entrega;
        e.xLgr = Str(L, "xLgr");
        e.nro = Str(L, "nro");
        e.xCpl = Str(L, "xCpl");
        e.xBairro = Str(L, "xBairro");
        e.xMun = Str(L, "xMun");
        e.UF = Str(L, "UF");
    }

    // Items: each det element is cut out in document order and read on its
    // own, so that the group searches of one item never see the next one.
    // The scan moves forward through the text (linear in its size).
    {
        const std::string inicioDet = "<det nItem=";
        const auto a = texto.find(inicioDet);
        if (a != std::string::npos) {
            // The items end where the first tag beginning with "total" starts, or at the end of
            // the text when there is none.
            auto b = texto.find("<total", a);
            if (b == std::string::npos) b = texto.size();
            const std::string itens = texto.substr(a, b - a);
            const std::string documento = texto;  // Arquivo is pointed at each item in turn
            std::size_t pos = 0;
            try {
                while (true) {
                    const auto i = itens.find(inicioDet, pos);
                    if (i == std::string::npos) break;
                    const auto f = itens.find("</det>", i);
                    if (f == std::string::npos) break;
                    const std::string_view item = std::string_view(itens).substr(i, f + 6 - i);
                    pos = f + 6;
                    // nItem: the attribute between the quotes chosen above.
                    const auto q1 = item.find(quote);
                    const auto q2 = q1 == std::string::npos ? std::string::npos : item.find(quote, q1 + 1);
                    const std::string n(q2 == std::string::npos ? std::string_view() : item.substr(q1 + 1, q2 - q1 - 1));
                    // Nine digits again keep std::stoi in range. The exception passes through the
                    // handler below, which restores Arquivo before letting it go on.
                    if (!pdv::StrIsNumber(n) || n.size() > 9)
                        throw pdv::dfe::EKitException("'" + n + "' não é um valor inteiro válido");
                    L.Arquivo.assign("Item ").append(item);
                    LerItem(CFe.Det.New(), quote, std::stoi(n));
                }
            } catch (...) {
                // Arquivo must hold the whole document again on this path too, or the owner of the
                // reader would be left with a single item in it.
                L.Arquivo = documento;
                throw;
            }
            L.Arquivo = documento;
        }
    }

    if (!L.rExtrai(1, "total").empty()) {
        auto& t = CFe.Total;
        t.vCFe = Dec(L, "vCFe");
        t.vCFeLei12741 = Dec(L, "vCFeLei12741");
        if (!L.rExtrai(2, "ICMSTot").empty()) {
            auto& i = t.ICMSTot;
            i.vICMS = Dec(L, "vICMS");
            i.vProd = Dec(L, "vProd");
            i.vDesc = Dec(L, "vDesc");
            i.vPIS = Dec(L, "vPIS");
            i.vCOFINS = Dec(L, "vCOFINS");
            i.vPISST = Dec(L, "vPISST");
            i.vCOFINSST = Dec(L, "vCOFINSST");
            i.vOutro = Dec(L, "vOutro");
        }
        if (!L.rExtrai(2, "ISSQNtot").empty()) {
            auto& s = t.ISSQNtot;
            s.vBC = Dec(L, "vBC");
            s.vISS = Dec(L, "vISS");
            s.vPIS = Dec(L, "vPIS");
            s.vCOFINS = Dec(L, "vCOFINS");
            s.vPISST = Dec(L, "vPISST");
            s.vCOFINSST = Dec(L, "vCOFINSST");
        }
        if (!L.rExtrai(2, "DescAcrEntr").empty()) {
            t.DescAcrEntr.vDescSubtot = Dec(L, "vDescSubtot");
            t.DescAcrEntr.vAcresSubtot = Dec(L, "vAcresSubtot");
        }
    }

    if (!L.rExtrai(1, "pgto").empty()) {
        CFe.Pagto.vTroco = Dec(L, "vTroco");
        // vTroco is read before this loop, while pgto is still selected. Payments are appended, so
        // those already in CFe stay unless it was cleared above.
        for (int k = 1; !L.rExtrai(2, "MP", "", k).empty(); ++k) {
            auto& mp = CFe.Pagto.New();
            bool ok = true;
            mp.cMP = StrToCodigoMP(ok, Str(L, "cMP"));
            mp.vMP = Dec(L, "vMP");
            mp.cAdmC = Int(L, "cAdmC");
            // 900 is layout 0.09 in raw units.
            if (CFe.infCFe.versao.raw() >= 900) mp.cAut = Str(L, "cAut");
        }
    }

    if (!L.rExtrai(1, "infAdic").empty()) {
        CFe.InfAdic.infCpl = Str(L, "infCpl");
        // Up to layout 0.07 the obsFisco groups are read inside infAdic. Each one is also copied
        // to CFe.obsFisco, the list that layouts from 0.08 on fill directly, so users of that list
        // need not look at the version.
        if (CFe.infCFe.versao.raw() <= 700) {
            for (int k = 1; !L.rExtrai(2, "obsFisco", "", k).empty(); ++k) {
                auto& o = CFe.InfAdic.obsFisco.New();
                o.xCampo = L.rAtributo("xCampo").AsString();
                o.xTexto = Str(L, "xTexto");
                CFe.obsFisco.New() = o;
            }
        }
    }

    if (CFe.infCFe.versao.raw() >= 800) {
        for (int k = 1; !L.rExtrai(1, "obsFisco", "", k).empty(); ++k) {
            auto& o = CFe.obsFisco.New();
            o.xCampo = L.rAtributo("xCampo").AsString();
            o.xTexto = Str(L, "xTexto");
        }
    }

    // The selection is widened to the whole document, because the last extraction left some
    // smaller group or nothing selected and the signature lies outside those.
    L.Grupo = texto;
    CFe.signature.URI = L.rAtributo("Reference URI=").AsString();
    CFe.signature.DigestValue = Str(L, "DigestValue");
    CFe.signature.SignatureValue = Str(L, "SignatureValue");
    CFe.signature.X509Certificate = Str(L, "X509Certificate");
    // The result is true on every normal return; failures leave as exceptions.
    return true;
}

}  // namespace pdv::sat::cfe
