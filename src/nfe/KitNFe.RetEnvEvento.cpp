/*
 * Turns the XML of one event document into a TRetEventoNFe. LerXml looks at the root name and
 * sends the event part to LerEvento and the authority's part to LerResposta; LerEvento passes
 * detEvento on to LerDetalhe, which branches on the event type. The helpers report a missing
 * required element or an unknown code by throwing, and LerXml turns that into false. Optional tags
 * don't throw and mostly leave defaults. Since the lists are appended to and not cleared, each
 * read is meant for a fresh object.
 */
#include "nfe/KitNFe.RetEnvEvento.h"

#include <stdexcept>

#include "dfe/pcnConversao.h"
#include "nfe/KitDFeComum.RetEnvio.h"
#include "nfe/KitXmlDocument.h"
#include "platform/kit/KitStr.h"

namespace pdv::nfe::evento {

using namespace pdv::nfe::leitura;
using pdv::nfe::TKitXmlNode;

namespace {

// For elements without which the shape makes no sense. Throwing spares the callers a null test at
// each level, so calls can be nested; the error reaches LerXml and becomes false.
TKitXmlNode* Exigir(TKitXmlNode* pai, const char* nome) {
    TKitXmlNode* n = Filho(pai, nome);
    if (!n) throw std::runtime_error(std::string("Elemento ausente: ") + nome);
    return n;
}

// An unknown type is an error and not teNaoMapeado, because the type decides which detail groups
// are read. A new event type must therefore be known to StrToTpEventoNFe before such documents can
// be read at all.
TKitTipoEvento TipoEvento(const std::string& texto) {
    bool ok = false;
    TKitTipoEvento t = StrToTpEventoNFe(ok, texto);
    if (!ok) throw std::runtime_error("Tipo de evento desconhecido: " + texto);
    return t;
}

// E appears only in the return type, so callers must name it. Fits converters that take the ok
// flag first and then the text; a text they refuse throws.
template <class E, class F>
E Converter(F f, const std::string& texto) {
    bool ok = false;
    E v = f(ok, texto);
    if (!ok) throw std::runtime_error("Valor inválido: " + texto);
    return v;
}

// Text that is no number gives a default Currency and not an error. Halves round away from zero:
// 10.005 with 2 places becomes 10.01, and -10.005 becomes -10.01.
Currency Valor(TKitXmlNode* pai, const char* nome, int casas) {
    auto v = Currency::parse(Texto(pai, nome));
    return v ? v->rounded(casas, Rounding::HalfAwayFromZero) : Currency();
}

// The CNPJ wins when both are present; the result doesn't tell which of the two it is, except by
// its length.
std::string CNPJouCPF(TKitXmlNode* pai) {
    std::string c = Texto(pai, "CNPJ");
    return c.empty() ? Texto(pai, "CPF") : c;
}

// Appends one item per element called nome and numbers them 1, 2, 3 in document order; an item
// number written in the XML is not looked at. nItem is set before preencher runs, so a callback
// could still replace it.
template <class Lista, class Preencher>
void LerLista(TKitXmlNode* det, const char* nome, Lista& lista, Preencher preencher) {
    int n = 0;
    for (TKitXmlNode* g : det->Childrens().FindAllAnyNs(nome)) {
        auto& item = lista.New();
        item.nItem = ++n;
        preencher(g, item);
    }
}

// Expects inf.tpEvento to be set already, since the switch at the end depends on it. Fields common
// to several events are read without looking at the type, as a tag that is not there does no harm.
void LerDetalhe(TKitXmlNode* det, TInfEvento& inf) {
    TDetEvento& d = inf.detEvento;
    d.descEvento = Texto(det, "descEvento");
    d.xCorrecao = Texto(det, "xCorrecao");
    // Called even when the tag is missing, and an empty text stores the fixed conditions. A filled
    // xCondUso therefore does not show that the event is a correction letter.
    d.xCondUso(Texto(det, "xCondUso"));
    d.nProt = Texto(det, "nProt");
    d.xJust = Texto(det, "xJust");
    d.cOrgaoAutor = Inteiro(det, "cOrgaoAutor");
    // The empty test separates two cases: no tag keeps the default author, while a code that is
    // present but unknown fails the read.
    if (std::string t = Texto(det, "tpAutor"); !t.empty())
        d.tpAutor = Converter<TpcnTipoAutor>(StrToTipoAutor, t);
    d.verAplic = Texto(det, "verAplic");
    d.dhEmi = DataHora(det, "dhEmi");
    if (std::string t = Texto(det, "tpNF"); !t.empty()) {
        bool ok = false;
        d.tpNF = pdv::dfe::StrToTpNF(ok, t);
        if (!ok) throw std::runtime_error("tpNF inválido: " + t);
    }
    d.IE = Texto(det, "IE");
    d.dhEntrega = DataHora(det, "dhEntrega");
    d.nDoc = Texto(det, "nDoc");
    d.xNome = Texto(det, "xNome");
    d.latGPS = Decimal(det, "latGPS");
    d.longGPS = Decimal(det, "longGPS");
    d.hashComprovante = Texto(det, "hashComprovante");
    d.dhHashComprovante = DataHora(det, "dhHashComprovante");
    d.nProtEvento = Texto(det, "nProtEvento");
    d.idPedidoCancelado = Texto(det, "idPedidoCancelado");
    if (std::string t = Texto(det, "tpAutorizacao"); !t.empty())
        d.tpAutorizacao = Converter<TAutorizacao>(StrToAutorizacao, t);
    d.dhTentativaEntrega = DataHora(det, "dhTentativaEntrega");
    d.nTentativa = Inteiro(det, "nTentativa");
    {
        bool ok = false;  // converted always; an empty text gives the first member
        d.tpMotivo = StrToTpMotivo(ok, Texto(det, "tpMotivo"));
    }
    d.xJustMotivo = Texto(det, "xJustMotivo");
    d.hashTentativaEntrega = Texto(det, "hashTentativaEntrega");
    d.dhHashTentativaEntrega = DataHora(det, "dhHashTentativaEntrega");

    // In this layout the totals vNF, vICMS and vST sit inside dest, so they are read here together
    // with the recipient.
    if (TKitXmlNode* dest = Filho(det, "dest")) {
        d.dest.UF = Texto(dest, "UF");
        d.dest.CNPJCPF = CNPJouCPF(dest);
        d.dest.idEstrangeiro = Texto(dest, "idEstrangeiro");
        d.dest.IE = Texto(dest, "IE");
        d.vNF = Valor(dest, "vNF", 2);
        d.vICMS = Valor(dest, "vICMS", 2);
        d.vST = Valor(dest, "vST", 2);
    }
    if (TKitXmlNode* aut = Filho(det, "autXML")) d.autXML.New().CNPJCPF = CNPJouCPF(aut);
    for (TKitXmlNode* p : det->Childrens().FindAllAnyNs("itemPedido")) {
        auto& i = d.itemPedido.New();
        i.numItem = Inteiro(p, "numItem");
        // Quantities keep four places, while the money values around them are rounded to two.
        i.qtdeItem = Valor(p, "qtdeItem", 4);
    }
    for (TKitXmlNode* p : det->Childrens().FindAllAnyNs("detPag")) {
        auto& i = d.detPag.New();
        // Converted without the empty test that tPag and tBand have, so StrToIndpag decides
        // whether a missing indPag is accepted or fails the read.
        i.indPag = Converter<TpcnIndicadorPagamento>(StrToIndpag, Texto(p, "indPag"));
        if (std::string t = Texto(p, "tPag"); !t.empty())
            i.tPag = Converter<TpcnFormaPagamento>(StrToFormaPagamento, t);
        i.xPag = Texto(p, "xPag");
        i.vPag = Valor(p, "vPag", 2);
        i.dPag = DataHora(p, "dPag");
        i.CNPJPag = Texto(p, "CNPJPag");
        i.UFPag = Texto(p, "UFPag");
        i.CNPJIF = Texto(p, "CNPJIF");
        if (std::string t = Texto(p, "tBand"); !t.empty())
            i.tBand = Converter<TpcnBandeiraCartao>(StrToBandeiraCartao, t);
        i.cAut = Texto(p, "cAut");
        i.CNPJReceb = Texto(p, "CNPJReceb");
        i.UFReceb = Texto(p, "UFReceb");
    }

    // Gives null when the item has no stock group; the callbacks test for it and then leave the
    // quantity at 0 and the unit empty.
    auto estoque = [](TKitXmlNode* g) { return Filho(g, "gControleEstoque"); };
    // The type, and not the tag, chooses the target list. gConsumo and gPerecimento are each used
    // by two event types with different contents, so reading them by tag alone would mix the
    // layouts.
    switch (inf.tpEvento) {
    case pdv::dfe::teCancSubst:
        d.chNFeRef = Texto(det, "chNFeRef");
        break;
    case pdv::dfe::teCancGenerico:
        d.tpEventoAut = Texto(det, "tpEventoAut");
        d.nProtEvento = Texto(det, "nProtEvento");
        break;
    case pdv::dfe::teImporALCZFM:
        // Same gConsumo tag as the personal consumption event below, but its stock group uses qtde
        // and unidade, hence the list of its own.
        LerLista(det, "gConsumo", d.gConsumoZFM, [&](TKitXmlNode* g, auto& i) {
            i.vIBS = Decimal(g, "vIBS");
            i.vCBS = Decimal(g, "vCBS");
            if (TKitXmlNode* e = estoque(g)) {
                i.gControleEstoque.qtde = Decimal(e, "qtde");
                i.gControleEstoque.unidade = Texto(e, "unidade");
            }
        });
        break;
    case pdv::dfe::tePerecPerdaRouboFurtoTranspContratFornec:
        // The tag is gPerecimento although the list is gPerecimentoForn. Here the stock group has
        // its own vIBS and vCBS besides those of the item.
        LerLista(det, "gPerecimento", d.gPerecimentoForn, [&](TKitXmlNode* g, auto& i) {
            i.vIBS = Decimal(g, "vIBS");
            i.vCBS = Decimal(g, "vCBS");
            if (TKitXmlNode* e = estoque(g)) {
                i.gControleEstoque.qPerecimento = Decimal(e, "qPerecimento");
                i.gControleEstoque.uPerecimento = Texto(e, "uPerecimento");
                i.gControleEstoque.vIBS = Decimal(e, "vIBS");
                i.gControleEstoque.vCBS = Decimal(e, "vCBS");
            }
        });
        break;
    case pdv::dfe::teFornecNaoRealizPagAntec:
        LerLista(det, "gItemNaoFornecido", d.gItemNaoFornecido, [&](TKitXmlNode* g, auto& i) {
            i.vIBS = Decimal(g, "vIBS");
            i.vCBS = Decimal(g, "vCBS");
            if (TKitXmlNode* e = estoque(g)) {
                i.gControleEstoque.qNaoFornecida = Decimal(e, "qNaoFornecida");
                i.gControleEstoque.uNaoFornecida = Texto(e, "uNaoFornecida");
            }
        });
        break;
    case pdv::dfe::teSolicApropCredPres:
        LerLista(det, "gCredPres", d.gCredPres, [&](TKitXmlNode* g, auto& i) {
            i.vBC = Decimal(g, "vBC");
            // Shared by gIBS and gCBS, which have the same three tags. Either may be absent, and
            // its half then keeps the zero defaults.
            auto grupo = [](TKitXmlNode* x, TgIBSgCBS& o) {
                if (!x) return;
                // The code's number is the member's position (01 gives cp01).
                o.cCredPres = static_cast<TcCredPres>(Inteiro(x, "cCredPres"));
                o.pCredPres = Decimal(x, "pCredPres");
                o.vCredPres = Decimal(x, "vCredPres");
            };
            grupo(Filho(g, "gIBS"), i.gIBS);
            grupo(Filho(g, "gCBS"), i.gCBS);
        });
        break;
    case pdv::dfe::teDestItemConsPessoal:
        LerLista(det, "gConsumo", d.gConsumo, [&](TKitXmlNode* g, auto& i) {
            i.vIBS = Decimal(g, "vIBS");
            i.vCBS = Decimal(g, "vCBS");
            if (TKitXmlNode* e = estoque(g)) {
                i.gControleEstoque.qConsumo = Decimal(e, "qConsumo");
                i.gControleEstoque.uConsumo = Texto(e, "uConsumo");
            }
            // Points to an item of another document, so this nItem comes from the XML and has
            // nothing to do with the counted i.nItem.
            if (TKitXmlNode* r = Filho(g, "DFeReferenciado")) {
                i.DFeReferenciado.nItem = Inteiro(r, "nItem");
                i.DFeReferenciado.chaveAcesso = Texto(r, "chaveAcesso");
            }
        });
        break;
    case pdv::dfe::tePerecPerdaRouboFurtoTranspContratAqu:
        // Buyer's side of the loss event: same tag as the supplier's, without the tax values
        // inside the stock group.
        LerLista(det, "gPerecimento", d.gPerecimento, [&](TKitXmlNode* g, auto& i) {
            i.vIBS = Decimal(g, "vIBS");
            i.vCBS = Decimal(g, "vCBS");
            if (TKitXmlNode* e = estoque(g)) {
                i.gControleEstoque.qPerecimento = Decimal(e, "qPerecimento");
                i.gControleEstoque.uPerecimento = Texto(e, "uPerecimento");
            }
        });
        break;
    // The three answers share one tag. This converter has no ok flag, so nothing is checked at
    // this point.
    case pdv::dfe::teAceiteDebitoApuracaoNotaCredito:
    case pdv::dfe::teManifPedTransfCredIBSSucessao:
    case pdv::dfe::teManifPedTransfCredCBSSucessao:
        d.indAceitacao(pdv::dfe::StrToIndAceitacao(Texto(det, "indAceitacao")));
        break;
    case pdv::dfe::teImobilizacaoItem:
        LerLista(det, "gImobilizacao", d.gImobilizacao, [&](TKitXmlNode* g, auto& i) {
            i.vIBS = Decimal(g, "vIBS");
            i.vCBS = Decimal(g, "vCBS");
            if (TKitXmlNode* e = estoque(g)) {
                i.gControleEstoque.qImobilizado = Decimal(e, "qImobilizado");
                i.gControleEstoque.uImobilizado = Texto(e, "uImobilizado");
            }
        });
        break;
    case pdv::dfe::teSolicApropCredCombustivel:
        LerLista(det, "gConsumoComb", d.gConsumoComb, [&](TKitXmlNode* g, auto& i) {
            i.vIBS = Decimal(g, "vIBS");
            i.vCBS = Decimal(g, "vCBS");
            if (TKitXmlNode* e = estoque(g)) {
                i.gControleEstoque.qComb = Decimal(e, "qComb");
                i.gControleEstoque.uComb = Texto(e, "uComb");
            }
        });
        break;
    case pdv::dfe::teSolicApropCredBensServicos:
        LerLista(det, "gCredito", d.gCredito, [&](TKitXmlNode* g, auto& i) {
            i.vCredIBS = Decimal(g, "vCredIBS");
            i.vCredCBS = Decimal(g, "vCredCBS");
        });
        break;
    case pdv::dfe::teAtualizacaoDataPrevisaoEntrega:
        d.dPrevEntrega = DataHora(det, "dPrevEntrega");
        break;
    // The remaining types are covered by the common fields read above.
    default:
        break;
    }
}

// The type must be read before detEvento, because LerDetalhe branches on it. Without detEvento the
// detail keeps its initial values, including an empty xCondUso.
void LerEvento(TKitXmlNode* inf, TInfEvento& e) {
    e.id = Atributo(inf, "Id");
    // Stored as read; a 0 makes the cOrgao() getter fall back to the state code of the access key.
    e.cOrgao(Inteiro(inf, "cOrgao"));
    bool ok = false;
    e.tpAmb = pdv::dfe::StrToTpAmb(ok, Texto(inf, "tpAmb"));
    e.CNPJ = CNPJouCPF(inf);
    e.chNFe = Texto(inf, "chNFe");
    const auto evento = DataHoraFuso(inf, "dhEvento");
    e.dhEvento = evento.local;
    e.dhEventoFuso = evento.offsetMinutes;
    e.tpEvento = TipoEvento(Texto(inf, "tpEvento"));
    e.nSeqEvento = Inteiro(inf, "nSeqEvento");
    e.versaoEvento = Texto(inf, "verEvento");
    if (TKitXmlNode* det = Filho(inf, "detEvento")) LerDetalhe(det, e);
}

// Used both for a real retEnvEvento and for wrappers that only contain a retEvento, so the header
// fields may come out empty. What the authority said about each event is in the retEvento list,
// not in these header fields.
void LerResposta(TKitXmlNode* r, TRetEventoNFe& o) {
    o.versao = Atributo(r, "versao");
    // Batch numbers may have up to 15 digits, more than a 32-bit int can hold.
    o.idLote = Inteiro64(r, "idLote");
    // A procEventoNFe has no tpAmb of its own at this level; the test keeps the default instead of
    // converting an empty text.
    if (std::string t = Texto(r, "tpAmb"); !t.empty()) {
        bool ok = false;
        o.tpAmb = pdv::dfe::StrToTpAmb(ok, t);
    }
    o.verAplic = Texto(r, "verAplic");
    o.cOrgao = Inteiro(r, "cOrgao");
    o.cStat = Inteiro(r, "cStat");
    o.xMotivo = Texto(r, "xMotivo");
    for (TKitXmlNode* ret : r->Childrens().FindAllAnyNs("retEvento")) {
        TKitXmlNode* inf = Filho(ret, "infEvento");
        // An answer without infEvento adds no entry, so the list can be shorter than the number of
        // retEvento elements.
        if (!inf) continue;
        TRetInfEvento& i = o.retEvento.New().RetInfEvento;
        i.XML = inf->OuterXml();
        i.Id = Atributo(inf, "Id");
        bool ok = false;
        i.tpAmb = pdv::dfe::StrToTpAmb(ok, Texto(inf, "tpAmb"));
        i.verAplic = Texto(inf, "verAplic");
        i.cOrgao = Inteiro(inf, "cOrgao");
        i.cStat = Inteiro(inf, "cStat");
        i.xMotivo = Texto(inf, "xMotivo");
        i.chNFe = Texto(inf, "chNFe");
        // Throws on an unknown code after the entry was added, so on a false result the last entry
        // may be partly filled.
        i.tpEvento = TipoEvento(Texto(inf, "tpEvento"));
        i.xEvento = Texto(inf, "xEvento");
        i.nSeqEvento = Inteiro(inf, "nSeqEvento");
        i.CNPJDest = Texto(inf, "CNPJDest");
        // Person recipients are identified by CPFDest; both share one field.
        if (i.CNPJDest.empty()) i.CNPJDest = Texto(inf, "CPFDest");
        i.emailDest = Texto(inf, "emailDest");
        i.cOrgaoAutor = Inteiro(inf, "cOrgaoAutor");
        const auto registro = DataHoraFuso(inf, "dhRegEvento");
        i.dhRegEvento = registro.local;
        i.dhRegEventoFuso = registro.offsetMinutes;
        i.nProt = Texto(inf, "nProt");
        // The element may repeat, each with one pending key as its own text, which is trimmed
        // because line breaks around it would become part of the key.
        for (TKitXmlNode* p : inf->Childrens().FindAllAnyNs("chNFePend")) {
            i.chNFePend.New().ChavePend = pdv::TrimWhitespace(p->Content());
        }
    }
}

}  // namespace

// True means nothing threw, not that an event was found or accepted. Fields set before a failure
// keep their values.
bool TRetEventoNFe::LerXml() {
    if (XmlRetorno.empty()) return false;
    try {
        pdv::nfe::TKitXmlDocument doc;
        doc.LoadFromXml(XmlRetorno);
        TKitXmlNode* raiz = doc.Root();
        if (!raiz) return true;
        // The local name leaves out a namespace prefix, so prefixed and plain documents take the
        // same branch.
        std::string nome = raiz->LocalName();
        if (nome == "procEventoNFe" || nome == "envEvento") {
            versao = Atributo(raiz, "versao");
            LerEvento(Exigir(Exigir(raiz, "evento"), "infEvento"), InfEvento);
            LerResposta(raiz, *this);
        } else if (nome == "NFeDFe") {
            // In this shape an outer procEventoNFe wraps an inner element of the same name, hence
            // the double step.
            TKitXmlNode* proc = Exigir(Exigir(raiz, "procEventoNFe"), "procEventoNFe");
            versao = Atributo(proc, "versao");
            LerEvento(Exigir(Exigir(proc, "evento"), "infEvento"), InfEvento);
            LerResposta(raiz, *this);
        } else if (nome == "retEnvEvento") {
            LerResposta(raiz, *this);
        } else if (nome == "evento") {
            // A bare evento has no authority answer, so cStat and the retEvento list stay as they
            // were.
            LerEvento(Exigir(raiz, "infEvento"), InfEvento);
        }
        // Searched from the root, which is where a bare evento carries its signature. The values
        // are only copied here; nothing is verified.
        if (Filho(raiz, "Signature")) {
            // Signature values (Reference URI, digest, value, certificate).
            TKitXmlNode* sig = Filho(raiz, "Signature");
            TKitXmlNode* info = Filho(sig, "SignedInfo");
            TKitXmlNode* ref = Filho(info, "Reference");
            signature.URI = Atributo(ref, "URI");
            signature.DigestValue = Texto(ref, "DigestValue");
            signature.SignatureValue = Texto(sig, "SignatureValue");
            signature.X509Certificate =
                Texto(Filho(Filho(sig, "KeyInfo"), "X509Data"), "X509Certificate");
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace pdv::nfe::evento
