/*
 * Common ground for the NF-e printouts: it keeps the two-way link with the TKitNFe component,
 * refuses print operations that a derived class does not override, and builds the texts and values
 * the printouts show. Much of it depends on kitNFe_, which supplies the line-break marker, the
 * default document, the event and voiding data and the PDF folder settings. Builders that take an
 * item index return an empty string, or zero for amounts, when ItemValido rejects it.
 */
#include "peripherals/fiscal_printouts/KitDFeDANFeReport.h"

#include "dfe/KitDFe.Excecoes.h"
#include "nfe_componente/KitNFeNotasFiscais.h"
#include "dfe/pcnConversao.h"
#include "platform/kit/KitDateTime.h"
#include "platform/kit/KitStr.h"

namespace pdv::peripherals {

using pdv::Currency;
using pdv::dfe::EKitNFeException;

namespace {

const char* kCRLF = "\r\n";


// Replaces every occurrence of de (ignoring letter case) by para.
std::string TrocarSemCaixa(const std::string& s, const std::string& de, const std::string& para) {
    // An empty search text would match at the same position for ever. The search runs on
    // upper-case copies while the pieces come from s at the same offsets, so UpperCase has to keep
    // the byte length.
    if (de.empty()) return s;
    const std::string su = pdv::UpperCase(s), du = pdv::UpperCase(de);
    std::string r;
    size_t i = 0;
    for (size_t p; (p = su.find(du, i)) != std::string::npos; i = p + de.size()) r += s.substr(i, p - i) + para;
    return r + s.substr(i);
}

}  // namespace

TKitDFeDANFeReport::~TKitDFeDANFeReport() {
    if (kitNFe_ && kitNFe_->DANFE() == this) {
        auto* k = kitNFe_;
        // The link is cleared before SetDANFE so that a call back into this object during
        // destruction finds no component.
        kitNFe_ = nullptr;
        k->SetDANFE(nullptr);
    }
}

void TKitDFeDANFeReport::SetKitNFe(pdv::dfe::TKitNFe* nfe) {
    if (nfe == kitNFe_) return;
    pdv::dfe::TKitNFe* antigo = kitNFe_;
    // Assigned before the SetDANFE calls below, so that a call back with the same component stops
    // at the test above instead of recursing.
    kitNFe_ = nfe;
    // The printouts follow the linked component's event and voiding unless
    // the caller gave others.
    if (antigo && EventoNFe == &antigo->EventoNFe()) EventoNFe = nullptr;
    // Comparing addresses tells data borrowed from the old component from data the caller gave.
    // Moving from A to B clears A's pointers here and takes B's below; with a null nfe they stay
    // empty.
    if (antigo && InutNFe == &antigo->InutNFe()) InutNFe = nullptr;
    if (nfe && !EventoNFe) EventoNFe = &nfe->EventoNFe();
    if (nfe && !InutNFe) InutNFe = &nfe->InutNFe();
    // The old component is detached only if it still points here; it may already have another
    // printout.
    if (antigo && antigo->DANFE() == this) antigo->SetDANFE(nullptr);
    if (nfe && nfe->DANFE() != this) nfe->SetDANFE(this);
}

// The borrowed event and voiding pointers lead into the component, so they go together with the
// link. The comparisons need kitNFe_, which is why it is cleared last.
void TKitDFeDANFeReport::Notification(pdv::dfe::TKitNFe* removido) {
    if (removido && kitNFe_) {
        if (EventoNFe == &kitNFe_->EventoNFe()) EventoNFe = nullptr;
        if (InutNFe == &kitNFe_->InutNFe()) InutNFe = nullptr;
        kitNFe_ = nullptr;
    }
}

// The description carried in the event itself wins; DescEvento() fills in when that is empty.
std::string DescricaoDoEvento(const pdv::nfe::evento::TInfEvento& inf) {
    return inf.detEvento.descEvento.empty() ? inf.DescEvento() : inf.detEvento.descEvento;
}

// ---- print operations the base does not implement --------------------------

void TKitDFeDANFeReport::NaoImplementado(const std::string& operacao) const {
    throw EKitNFeException(operacao + " não implementado em: " + NomeClasse());
}

// These defaults let a derived class override just the operations it supports. A call to one it
// leaves out raises an exception naming the operation and the class, and does not fall back to
// another printout.
void TKitDFeDANFeReport::ImprimirDANFE(const TNFe*) { NaoImplementado("ImprimirDANFE"); }
void TKitDFeDANFeReport::ImprimirDANFEResumido(const TNFe*) { NaoImplementado("ImprimirDANFEResumido"); }
void TKitDFeDANFeReport::ImprimirDANFEPDF(const TNFe*) { NaoImplementado("ImprimirDANFEPDF"); }
void TKitDFeDANFeReport::ImprimirDANFEPDF(std::ostream&, const TNFe*) { NaoImplementado("ImprimirDANFEPDF"); }
void TKitDFeDANFeReport::ImprimirDANFEResumidoPDF(const TNFe*) { NaoImplementado("ImprimirDANFEResumidoPDF"); }
void TKitDFeDANFeReport::ImprimirDANFEResumidoPDF(std::ostream&, const TNFe*) {
    NaoImplementado("ImprimirDANFEResumidoPDF");
}
void TKitDFeDANFeReport::ImprimirEVENTO(const TNFe*) { NaoImplementado("ImprimirEVENTO"); }
void TKitDFeDANFeReport::ImprimirEVENTOPDF(const TNFe*) { NaoImplementado("ImprimirEVENTOPDF"); }
void TKitDFeDANFeReport::ImprimirINUTILIZACAO(const TNFe*) { NaoImplementado("ImprimirINUTILIZACAO"); }
void TKitDFeDANFeReport::ImprimirINUTILIZACAOPDF(const TNFe*) { NaoImplementado("ImprimirINUTILIZACAOPDF"); }
void TKitDFeDANFeReport::ImprimirCupomVerde(const std::string&, const std::string&, const TNFe*) {
    NaoImplementado("ImprimirCupomVerde");
}

void TKitDFeDANFeReport::ImprimirDANFECancelado(const TNFe* nfe) {
    // Resets the flag on leaving the method, also when ImprimirDANFE throws, so that the next
    // DANFE is not printed as cancelled. It ends up false whatever it was before.
    struct Guarda {
        bool& b;
        ~Guarda() { b = false; }
    } guarda{Cancelada};
    Cancelada = true;
    ImprimirDANFE(nfe);
}

// A document given by the caller wins and needs no component; a null one means the first in the
// component's list. The result is a reference, valid only while its owner keeps the document.
const TNFe& TKitDFeDANFeReport::DocumentoOuPrimeiro(const TNFe* nfe) const {
    if (nfe) return *nfe;
    if (!kitNFe_) throw EKitNFeException("Componente KitNFe não atribuído");
    return kitNFe_->NotasFiscais().Items(0).NFe();
}

// ---- builders ------------------------------------------------------------------

std::string TKitDFeDANFeReport::CaractereQuebraDeLinha() const {
    if (!kitNFe_) return "|";
    return kitNFe_->Configuracoes().WebServices().QuebradeLinha;
}

std::string TKitDFeDANFeReport::SeparadorDetalhamentos() const {
    return QuebraLinhaEmDetalhamentos ? kCRLF : " - ";
}

// The bar code number is used only when the option is on and the field holds a real one: "SEM
// GTIN" states that the product has none, so the product code is shown instead.
std::string TKitDFeDANFeReport::ManterCodigo(const std::string& scEAN, const std::string& scProd) const {
    const std::string ean = pdv::Trim(scEAN);
    if (ImprimeCodigoEan && !ean.empty() && ean != "SEM GTIN") return ean;
    return pdv::Trim(scProd);
}

std::string TKitDFeDANFeReport::ManterNomeImpresso(const std::string& sXNome, const std::string& sXFant) const {
    return ImprimeNomeFantasia && !sXFant.empty() ? sXFant : sXNome;
}

// The taxable unit goes on a second line whenever it is filled, even if it equals the first: "KG"
// and "KG" give two lines.
std::string TKitDFeDANFeReport::ManterUnidades(const std::string& sUCom, const std::string& sUTrib) const {
    std::string r = pdv::Trim(sUCom);
    if (!pdv::Trim(sUTrib).empty()) r += kCRLF + pdv::Trim(sUTrib);
    return r;
}

// A taxable quantity of zero or less adds no second line; ManterValoresUnitarios treats the
// taxable price the same way.
std::string TKitDFeDANFeReport::ManterQuantidades(Currency qCom, Currency qTrib) {
    std::string r = FormatarQuantidade(qCom, true);
    if (qTrib > Currency()) r += kCRLF + FormatarQuantidade(qTrib, true);
    return r;
}

std::string TKitDFeDANFeReport::ManterValoresUnitarios(Currency vCom, Currency vTrib) {
    std::string r = FormatarValorUnitario(vCom);
    if (vTrib > Currency()) r += kCRLF + FormatarValorUnitario(vTrib);
    return r;
}

// With ImprimeTotalLiquido, a product value of 10.00 with a discount of 1.50 shows as 8.50. The
// discount is the one the caller passes, used as it stands.
std::string TKitDFeDANFeReport::ManterVprod(Currency vProd, Currency vDesc) const {
    return FormatarMascara(ImprimeTotalLiquido ? vProd - vDesc : vProd, ",0.00");
}

// With the option off, a zero goes through the same mask instead of an empty text being returned.
std::string TKitDFeDANFeReport::ManterdvTotTrib(Currency vTotTrib) const {
    return FormatarMascara(ExibeTotalTributosItem ? vTotTrib : Currency(), ",0.00");
}

std::string TKitDFeDANFeReport::ManterCst(pdv::nfe::TpcnCRT crt, pdv::dfe::TCSOSNIcms csosn,
                                         pdv::dfe::TCSTIcms cst) const {
    using namespace pdv::dfe;
    // The issuer's tax regime normally picks the code, but these four CST values are shown as CST
    // under any regime.
    if (crt == pdv::nfe::crtSimplesExcessoReceita || crt == pdv::nfe::crtRegimeNormal || cst == cst02 ||
        cst == cst15 || cst == cst53 || cst == cst61)
        return ICMSCSTToStr(cst);
    return CSOSNToStr(csosn);
}

// Length alone decides the label, so the number must arrive without punctuation: 14 characters
// make a CNPJ, any other length a CPF. The leading space lets the result be appended to other
// text.
std::string TKitDFeDANFeReport::TrataDocumento(const std::string& cnpjcpf) const {
    if (cnpjcpf.empty()) return "";
    return (cnpjcpf.size() == 14 ? " CNPJ: " : " CPF: ") + FormatarCNPJouCPF(cnpjcpf);
}

// Gives text only when the setting places the item's notes in the description. With the marker "|"
// and no line breaks in details, "lote 1|val 2" becomes " - lote 1 - val 2".
std::string TKitDFeDANFeReport::ManterinfAdProd(const TNFe& nfe, int item) {
    if (ExibeInforAdicProduto != TinfAdcProd::infDescricao || !ItemValido(nfe, item)) return "";
    std::string r = TrocarSemCaixa(pdv::Trim(nfe.Det[item].infAdProd), CaractereQuebraDeLinha(), SeparadorDetalhamentos());
    if (!r.empty()) r = SeparadorDetalhamentos() + r;
    return r;
}

std::string TKitDFeDANFeReport::ManterXPedNItemPed(const TNFe& nfe, int item) const {
    if (!ImprimeXPedNItemPed || !ItemValido(nfe, item)) return "";
    const auto& p = nfe.Det[item].Prod;
    if (p.xPed.empty() && p.nItemPed.empty()) return "";
    // The leading ";" stands for the separator, so order 45, item 3 gives " - N.Pedido = 45
    // N.Item = 3". A ";" inside the order number is replaced as well. One filled field is enough,
    // and the other label then prints without a value.
    return pdv::ReplaceAll(";N.Pedido = " + p.xPed + "  N.Item = " + p.nItemPed, ";", SeparadorDetalhamentos());
}

std::string TKitDFeDANFeReport::ManterXProd(const TNFe& nfe, int item) {
    if (!ItemValido(nfe, item)) return "";
    // Each added part brings its own leading separator, so an absent one leaves no stray separator
    // behind.
    return nfe.Det[item].Prod.xProd + ManterinfAdProd(nfe, item) + ManterXPedNItemPed(nfe, item);
}

std::string TKitDFeDANFeReport::ManterInfAdFisco(const TNFe& nfe) const {
    std::string r = nfe.InfAdic.infAdFisco;
    // Drops one final line break, then adds the marker only if other notes exist and the text does
    // not already end in it. "A\r\n" with a taxpayer note and the marker "|" becomes "A|".
    if (r.size() >= 2 && r.compare(r.size() - 2, 2, kCRLF) == 0) r.erase(r.size() - 2);
    const std::string q = CaractereQuebraDeLinha();
    const bool outros = !nfe.InfAdic.infCpl.empty() || nfe.InfAdic.obsFisco.Count() > 0 ||
                        nfe.InfAdic.procRef.Count() > 0 || nfe.InfAdic.obsCont.Count() > 0;
    if (!r.empty() && outros && !(r.size() >= q.size() && r.compare(r.size() - q.size(), q.size(), q) == 0)) r += q;
    return r;
}

std::string TKitDFeDANFeReport::ManterInfCompl(const TNFe& nfe) const { return nfe.InfAdic.infCpl; }

namespace {
// Two entries with the marker "|" give "A: 1|B: 2| ". The closing marker and space separate the
// block from whatever is appended next, and an empty list gives no text at all.
template <class Lista>
std::string Observacoes(const Lista& l, const std::string& q) {
    if (l.Count() == 0) return "";
    std::string r;
    for (int i = 0; i < l.Count(); ++i) {
        if (i) r += q;
        r += l[i].xCampo + ": " + l[i].xTexto;
    }
    return r + q + " ";
}
}  // namespace

std::string TKitDFeDANFeReport::ManterInfContr(const TNFe& nfe) const {
    if (!ImprimeInfContr) return "";
    return Observacoes(nfe.InfAdic.obsCont, CaractereQuebraDeLinha());
}

// Unlike the taxpayer's notes in ManterInfContr, these do not depend on a print option.
std::string TKitDFeDANFeReport::ManterObsFisco(const TNFe& nfe) const {
    return Observacoes(nfe.InfAdic.obsFisco, CaractereQuebraDeLinha());
}

std::string TKitDFeDANFeReport::ManterProcreferenciado(const TNFe& nfe) const {
    const auto& l = nfe.InfAdic.procRef;
    if (l.Count() == 0) return "";
    const std::string q = CaractereQuebraDeLinha();
    std::string r;
    for (int i = 0; i < l.Count(); ++i) {
        if (i) r += q;
        r += "PROCESSO OU ATO CONCESSÓRIO Nº: " + l[i].nProc + " - ORIGEM: " +
             pdv::nfe::IndicadorProcessoToDescricao(l[i].indProc);
    }
    return r + q + " ";
}

// ---- value arithmetic (exact, four decimals) ---------------------------------

Currency TKitDFeDANFeReport::CalcularValorDescontoItem(const TNFe& nfe, int item) const {
    if (!ItemValido(nfe, item)) return {};
    const auto& d = nfe.Det[item];
    Currency r = d.Prod.vDesc;
    // A discount of 5.00 and a relieved ICMS of 2.00 show as 7.00 with the option on.
    // CalcularValorDescontoTotal follows the same option, so change both together or the items
    // will no longer agree with the total.
    if (ExibeICMSDesoneradoComoDesconto) r += d.Imposto.ICMS.vICMSDeson;
    return r;
}

Currency TKitDFeDANFeReport::CalcularValorDescontoTotal(const TNFe& nfe) const {
    Currency r = nfe.Total.ICMSTot.vDesc;
    if (ExibeICMSDesoneradoComoDesconto) r += nfe.Total.ICMSTot.vICMSDeson;
    return r;
}

Currency TKitDFeDANFeReport::CalcularValorLiquidoItem(const TNFe& nfe, int item, const TValorLiquidoFlag& t) const {
    if (!ItemValido(nfe, item)) return {};
    const auto& p = nfe.Det[item].Prod;
    Currency r = p.vProd;
    if (t.count(TValorLiquido::TVLDesconto)) r -= CalcularValorDescontoItem(nfe, item);
    if (t.count(TValorLiquido::TVLOutros)) r += p.vOutro;
    if (t.count(TValorLiquido::TVLFrete) || t.count(TValorLiquido::TVLSeguros)) r += p.vFrete + p.vSeg;
    return r;
}

Currency TKitDFeDANFeReport::CalcularValorLiquidoItem(const TNFe& nfe, int item) const {
    // With all four flags, product 100, discount 10, other costs 5, freight 8 and insurance 2 give
    // 105. Freight and insurance are added once, although both flags are set.
    return CalcularValorLiquidoItem(nfe, item,
                                    {TValorLiquido::TVLFrete, TValorLiquido::TVLDesconto, TValorLiquido::TVLOutros,
                                     TValorLiquido::TVLSeguros});
}

// ---- per-document PDF folder ---------------------------------------------------

std::string TKitDFeDANFeReport::AjustarPastaPDF(const std::string& path) {
    if (!kitNFe_ || kitNFe_->NotasFiscais().Count() == 0) return path;
    int idx = TKitDFeReport::IndexImpressaoIndividual;
    const auto* d = kitNFe_->DANFE();
    if (d && (d->NomeClasse() == "TKitNFeDANFCEFR" || d->NomeClasse() == "TKitNFeDANFEFR")) {
        // These two classes count the index from 1, so it is shifted to the list's base of 0: 3
        // becomes 2, and both 0 and 1 become 0. For other printouts the index is used unchanged.
        if (idx <= 0) idx = 1;
        idx -= 1;
    }
    const TNFe& nfe = kitNFe_->NotasFiscais().Items(idx).NFe();
    auto& arq = kitNFe_->Configuracoes().Arquivos();
    // The folder date is the issue date or the current time, as configured, so a reprint can land
    // in a different folder from the first copy when the current time is used.
    const double data = arq.EmissaoPathNFe ? nfe.Ide.dEmi : pdv::Now();
    std::string modelo;
    if (nfe.Ide.modelo == 55) modelo = "NFe";
    else if (nfe.Ide.modelo == 65) modelo = "NFCe";
    else if (nfe.Ide.modelo == 0) modelo = kitNFe_->GetNomeModeloDFe();
    // The model name goes in as a folder literal only when AdicionarLiteral is set, but is passed
    // as the last argument either way. It stays empty for a model other than 55, 65 or 0.
    return arq.GetPath(path, arq.AdicionarLiteral ? modelo : "", nfe.Emit.CNPJCPF, nfe.Emit.IE, data, modelo);
}

}  // namespace pdv::peripherals
