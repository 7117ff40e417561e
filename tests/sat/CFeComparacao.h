/*
 * Puts one XML text through two readers over equally prepared documents and reports where the
 * results part. Comparar converts the bytes, builds the tree, and fills one TCFe with TCFeR and
 * another with TCFeRArvore, each made ready by Preparar. Despejo then turns both documents into
 * text, and comparing those two strings is the verdict. A field takes part in the comparison only
 * if Despejo prints it.
 */
#pragma once
// The CF-e read by the tree reader against the text reader, for the tests
// and the fuzz target: the document each one fills, field by field.

#include <optional>
#include <sstream>
#include <string>

#include "sat/KitSATTexto.h"
#include "sat/pcnCFeR.h"
#include "sat/pcnCFeRArvore.h"

namespace pdv::teste::sat {

using namespace pdv::sat::cfe;

// Every field of the document, one per line.
inline std::string Despejo(const TCFe& c) {
    std::ostringstream o;
    // Amounts go out as their raw() value, so no display formatting stands between a stored
    // difference and the dump.
    const auto m = [](Currency v) { return std::to_string(v.raw()); };
    o << "infCFe " << m(c.infCFe.versao) << ' ' << m(c.infCFe.versaoDadosEnt) << ' ' << c.infCFe.versaoSB << ' '
      << c.infCFe.ID << '\n';
    const auto& i = c.ide;
    // Seventeen significant digits tell any two distinct doubles apart. At the stream's default of
    // six, 45000.51 and 45000.52 would both print as 45000.5. The setting stays in force for the
    // rest of the dump.
    o.precision(17);
    // The bars keep neighbouring texts apart: "ab" then "c" gives ab|c and "a" then "bc" gives
    // a|bc, where both would otherwise read abc.
    o << "ide " << i.cUF << ' ' << i.cNF << ' ' << i.modelo << ' ' << i.nserieSAT << ' ' << i.nCFe << ' ' << i.cDV << ' '
      << i.DataHora() << ' ' << static_cast<int>(i.tpAmb) << ' ' << i.CNPJ << '|' << i.signAC << '|'
      << i.assinaturaQRCODE << '|' << i.numeroCaixa << '\n';
    const auto& e = c.Emit;
    o << "emit " << e.CNPJ << '|' << e.xNome << '|' << e.xFant << '|' << e.IE << '|' << e.IM << '|'
      << static_cast<int>(e.cRegTrib) << ' ' << static_cast<int>(e.cRegTribISSQN) << ' '
      << static_cast<int>(e.indRatISSQN) << '|' << e.EnderEmit.xLgr << '|' << e.EnderEmit.nro << '|'
      << e.EnderEmit.xCpl << '|' << e.EnderEmit.xBairro << '|' << e.EnderEmit.xMun << '|' << e.EnderEmit.CEP << '\n';
    o << "dest " << c.Dest.CNPJCPF << '|' << c.Dest.xNome << '\n';
    const auto& en = c.Entrega;
    o << "entrega " << en.xLgr << '|' << en.nro << '|' << en.xCpl << '|' << en.xBairro << '|' << en.xMun << '|' << en.UF
      << '\n';
    // Items are dumped in list order, so the same items in another order count as a difference.
    for (int k = 0; k < c.Det.Count(); ++k) {
        const auto& d = c.Det[k];
        const auto& p = d.Prod;
        o << "det " << d.nItem << '|' << d.infAdProd << '|' << p.cProd << '|' << p.cEAN << '|' << p.xProd << '|' << p.NCM
          << '|' << p.CEST << '|' << p.CFOP << '|' << p.uCom << '|' << p.EhCombustivel << ' ' << m(p.qCom) << ' '
          << m(p.vUnCom) << ' ' << m(p.vProd) << ' ' << static_cast<int>(p.indRegra) << ' ' << m(p.vDesc) << ' '
          << m(p.vOutro) << ' ' << m(p.vItem) << ' ' << m(p.vRatDesc) << ' ' << m(p.vRatAcr) << ' ' << p.cANP << '\n';
        for (int j = 0; j < p.obsFiscoDet.Count(); ++j)
            o << " obsFiscoDet " << p.obsFiscoDet[j].xCampoDet << '|' << p.obsFiscoDet[j].xTextoDet << '\n';
        const auto& t = d.Imposto;
        o << " imposto " << m(t.vItem12741) << " ICMS " << static_cast<int>(t.ICMS.orig) << ' '
          << static_cast<int>(t.ICMS.CST) << ' ' << static_cast<int>(t.ICMS.CSOSN) << ' ' << m(t.ICMS.pICMS) << ' '
          << m(t.ICMS.vICMS) << " PIS " << static_cast<int>(t.PIS.CST) << ' ' << m(t.PIS.vBC) << ' ' << m(t.PIS.pPIS)
          << ' ' << m(t.PIS.vPIS) << ' ' << m(t.PIS.qBCProd) << ' ' << m(t.PIS.vAliqProd) << " PISST " << m(t.PISST.vBc)
          << ' ' << m(t.PISST.pPis) << ' ' << m(t.PISST.qBCProd) << ' ' << m(t.PISST.vAliqProd) << ' '
          << m(t.PISST.vPIS) << " COFINS " << static_cast<int>(t.COFINS.CST) << ' ' << m(t.COFINS.vBC) << ' '
          << m(t.COFINS.pCOFINS) << ' ' << m(t.COFINS.vCOFINS) << ' ' << m(t.COFINS.vAliqProd) << ' '
          << m(t.COFINS.qBCProd) << " COFINSST " << m(t.COFINSST.vBC) << ' ' << m(t.COFINSST.pCOFINS) << ' '
          << m(t.COFINSST.qBCProd) << ' ' << m(t.COFINSST.vAliqProd) << ' ' << m(t.COFINSST.vCOFINS) << " ISSQN "
          << m(t.ISSQN.vDeducISSQN) << ' ' << m(t.ISSQN.vBC) << ' ' << m(t.ISSQN.vAliq) << ' ' << m(t.ISSQN.vISSQN)
          << ' ' << t.ISSQN.cMunFG << '|' << t.ISSQN.cListServ << '|' << t.ISSQN.cServTribMun << '|' << t.ISSQN.cNatOp
          << ' ' << static_cast<int>(t.ISSQN.indIncFisc) << '\n';
    }
    const auto& t = c.Total;
    o << "total " << m(t.vCFe) << ' ' << m(t.vCFeLei12741) << ' ' << m(t.ICMSTot.vICMS) << ' ' << m(t.ICMSTot.vProd)
      << ' ' << m(t.ICMSTot.vDesc) << ' ' << m(t.ICMSTot.vPIS) << ' ' << m(t.ICMSTot.vCOFINS) << ' '
      << m(t.ICMSTot.vPISST) << ' ' << m(t.ICMSTot.vCOFINSST) << ' ' << m(t.ICMSTot.vOutro) << ' ' << m(t.ISSQNtot.vBC)
      << ' ' << m(t.ISSQNtot.vISS) << ' ' << m(t.ISSQNtot.vPIS) << ' ' << m(t.ISSQNtot.vCOFINS) << ' '
      << m(t.ISSQNtot.vPISST) << ' ' << m(t.ISSQNtot.vCOFINSST) << ' ' << m(t.DescAcrEntr.vDescSubtot) << ' '
      << m(t.DescAcrEntr.vAcresSubtot) << '\n';
    o << "pgto " << m(c.Pagto.vTroco) << '\n';
    for (int k = 0; k < c.Pagto.Count(); ++k)
        o << " MP " << static_cast<int>(c.Pagto[k].cMP) << ' ' << m(c.Pagto[k].vMP) << ' ' << c.Pagto[k].cAdmC << '|'
          << c.Pagto[k].cAut << '\n';
    o << "infAdic " << c.InfAdic.infCpl << '\n';
    for (int k = 0; k < c.InfAdic.obsFisco.Count(); ++k)
        o << " obsFisco " << c.InfAdic.obsFisco[k].xCampo << '|' << c.InfAdic.obsFisco[k].xTexto << '\n';
    for (int k = 0; k < c.obsFisco.Count(); ++k)
        o << "obsFisco " << c.obsFisco[k].xCampo << '|' << c.obsFisco[k].xTexto << '\n';
    o << "signature " << c.signature.URI << '|' << c.signature.DigestValue << '|' << c.signature.SignatureValue << '|'
      << c.signature.X509Certificate << '\n';
    // The options are input to the reading, but they are dumped too, so a reader that altered one
    // would show up.
    o << "opcoes " << c.RetirarAcentos << c.RetirarEspacos << c.IdentarXML << c.TamanhoIdentacao << c.AjustarTagNro
      << '\n';
    return o.str();
}

// What the document held before the reading, as SetXMLString prepares it.
inline void Preparar(TCFe& novo, const TCFe& antes, bool completo) {
    // A complete text starts from an empty document, so a field it omits ends up blank and not
    // with a value from antes. Any other text is read over a copy of antes, whose values remain
    // wherever the reader writes nothing.
    if (completo) {
        // This must come before the five copies below, since the assignment resets the options as
        // well.
        novo = TCFe();
        novo.RetirarAcentos = antes.RetirarAcentos;
        novo.RetirarEspacos = antes.RetirarEspacos;
        novo.IdentarXML = antes.IdentarXML;
        novo.TamanhoIdentacao = antes.TamanhoIdentacao;
        novo.AjustarTagNro = antes.AjustarTagNro;
    } else {
        novo = antes;
    }
}

// An empty diferenca means agreement only when arvoreLeu is true. It is also empty when the text
// is not plain, or when the tree reader raised and the nserieSAT check passed.
struct Comparacao {
    bool plana = false;      // the text is in the plain form
    bool arvoreLeu = false;  // and the tree reader read it to the end
    std::string diferenca;   // empty when both readers agree
};

// Reads the text both ways over the same document (a text not in the plain
// form is the text reader's alone: nothing to compare).
inline Comparacao Comparar(const std::string& bytes, const TCFe& antes) {
    Comparacao r;
    // Both readers get this converted text, not the raw bytes, so a difference cannot come from
    // the conversion.
    const std::string texto = pdv::sat::TextoDoXML(bytes);
    const TArvoreCFe arvore(texto);
    r.plana = arvore.Plana();
    if (!r.plana) return r;
    // The exact opening tag decides: <nserieSAT>123</nserieSAT> gives true, <nserieSAT/> gives
    // false. Both documents are prepared with this one flag, so they start out equal.
    const bool completo = texto.find("<nserieSAT>") != std::string::npos;
    // The tree's own lookup has to agree with the plain search. A mismatch does not stop the run,
    // and a later difference replaces this message.
    if (arvore.TemSimples(n_nserieSAT) != completo) r.diferenca = "nserieSAT";
    TCFe a;
    Preparar(a, antes, completo);
    // Stays empty if the text reader raises, which keeps a failure distinct from any dump.
    std::optional<std::string> peloTexto;
    try {
        TCFeR leitor(a);
        leitor.Leitor.Arquivo = texto;
        leitor.LerXml();
        // Taken only after LerXml returns, so a half-filled document is never compared.
        peloTexto = Despejo(a);
    } catch (const std::exception&) {
    }
    TCFe b;
    Preparar(b, antes, completo);
    // Only exceptions derived from std::exception count as a refusal; anything else leaves
    // Comparar and reaches the caller.
    try {
        TCFeRArvore(b, arvore).LerXml();
        r.arvoreLeu = true;
    } catch (const std::exception&) {
    }
    // The check is one-sided. The tree reader may refuse a text that the text reader accepts, but
    // whatever it reads to the end must also be read by the text reader, with the same dump.
    if (r.arvoreLeu) {
        if (!peloTexto) r.diferenca = "the text reader raises, the tree reader read";
        else if (*peloTexto != Despejo(b)) r.diferenca = "text reader:\n" + *peloTexto + "tree reader:\n" + Despejo(b);
    }
    return r;
}

}  // namespace pdv::teste::sat
