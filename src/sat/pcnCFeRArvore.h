#pragma once
// CF-e XML reader on libxml2's tree. The text reader (TCFeR) decides what a
// coupon reads as; this one reads the same from the parsed tree, without its
// text searches, when the text is in the plain form devices and this system
// write, where every search of the text reader falls on one element of the
// tree. Any other text (not XML, comments, CDATA, a DTD, prefixed names, a
// name in another case, a group inside a group of its own name, an
// attribute spacing of its own...) is read by the text reader, and so is a
// text this reader finds an error in: the error raised is the text reader's.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sat/pcnCFe.h"

struct _xmlDoc;
struct _xmlNode;

namespace pdv::sat::cfe {

// The names the reader looks for. Their order is the order of the ids.
#define PDV_CFE_NOMES(X)                                                                                                \
    X(infCFe) X(ide) X(emit) X(enderEmit) X(dest) X(entrega) X(det) X(prod) X(obsFiscoDet) X(imposto) X(ICMS) X(PIS) \
    X(PISST) X(COFINS) X(COFINSST) X(ISSQN) X(total) X(ICMSTot) X(ISSQNtot) X(DescAcrEntr) X(pgto) X(MP) X(infAdic)  \
    X(obsFisco) X(infAdProd) X(cProd) X(cEAN) X(xProd) X(NCM) X(CEST) X(CFOP) X(uCom) X(qCom) X(vUnCom) X(vProd)      \
    X(indRegra) X(vDesc) X(vOutro) X(vItem) X(vRatDesc) X(vRatAcr) X(xTextoDet) X(cANP) X(vItem12741) X(Orig) X(CST)  \
    X(CSOSN) X(pICMS) X(vICMS) X(vBC) X(pPIS) X(vPIS) X(qBCProd) X(vAliqProd) X(pCOFINS) X(vCOFINS) X(vDeducISSQN)    \
    X(vAliq) X(vISSQN) X(cMunFG) X(cListServ) X(cServTribMun) X(cNatOp) X(indIncFisc) X(cUF) X(cNF) X(mod)            \
    X(nserieSAT) X(nCFe) X(dEmi) X(hEmi) X(cDV) X(tpAmb) X(CNPJ) X(signAC) X(assinaturaQRCODE) X(numeroCaixa) X(CPF)  \
    X(xNome) X(xFant) X(IE) X(IM) X(cRegTrib) X(cRegTribISSQN) X(indRatISSQN) X(xLgr) X(nro) X(xCpl) X(xBairro)       \
    X(xMun) X(CEP) X(UF) X(vCFe) X(vCFeLei12741) X(vPISST) X(vCOFINSST) X(vISS) X(vDescSubtot) X(vAcresSubtot)        \
    X(vTroco) X(cMP) X(vMP) X(cAdmC) X(cAut) X(infCpl) X(xTexto) X(DigestValue) X(SignatureValue) X(X509Certificate)

enum NomeCFe : std::int16_t {
#define PDV_CFE_ID(n) n_##n,
    PDV_CFE_NOMES(PDV_CFE_ID)
#undef PDV_CFE_ID
    kNomesCFe
};

// The text parsed by libxml2, each element with the place of its tags in
// the text. Plana() is false when the text is not in the plain form (or
// not XML): nothing else may be asked then.
class TArvoreCFe {
public:
    explicit TArvoreCFe(const std::string& texto);
    ~TArvoreCFe();
    TArvoreCFe(const TArvoreCFe&) = delete;
    TArvoreCFe& operator=(const TArvoreCFe&) = delete;

    bool Plana() const { return plana_; }
    const std::string& Texto() const { return texto_; }

    // An element: offsets in the text of its start tag's "<", of its
    // content, of its end tag's "<" and of the byte after it. An
    // empty-element tag ("<x/>") has no content and no end tag: cs == ce == e.
    struct Marca {
        std::uint32_t s = 0, cs = 0, ce = 0, e = 0;
        std::int16_t id = -1;  // a NomeCFe, or -1
        bool vazia = false;    // written as an empty-element tag
        bool atributos = false;
    };
    // The elements in document order; a group is the index of its element.
    const Marca& M(int i) const { return marcas_[static_cast<std::size_t>(i)]; }
    std::string_view Bruto(int i) const;     // the element's text, tags included
    std::string_view Conteudo(int i) const;  // between its tags

    // The elements of that name inside group g (g itself included; -1: the
    // whole document), in document order, as indices; an empty-element tag
    // does not count. Asked group after group in about document order, it
    // costs little: it goes on from where the last question of the name
    // left off.
    struct Faixa {
        const std::uint32_t* b;
        const std::uint32_t* e;
        bool Vazia() const { return b == e; }
        int Primeiro() const { return b == e ? -1 : static_cast<int>(*b); }
    };
    Faixa Em(int g, NomeCFe id) const;
    // Some element of that name is a plain start tag ("<nome>").
    bool TemSimples(NomeCFe id) const { return simples_[id]; }
    // Every det of the document (empty-element tags too), in order, and the
    // offsets of the elements whose names begin with "total".
    const std::vector<std::uint32_t>& Dets() const { return dets_; }
    const std::vector<std::uint32_t>& InicioTotais() const { return totais_; }

private:
    bool Andar(_xmlNode* n, std::size_t& p);
    int Classificar(const unsigned char* nome, std::size_t& tamanho);

    const std::string& texto_;
    _xmlDoc* doc_ = nullptr;
    bool plana_ = false;
    std::vector<Marca> marcas_;
    bool simples_[kNomesCFe] = {};
    std::int16_t abertos_[kNomesCFe] = {};
    std::vector<std::uint32_t> dets_, totais_;
    // The elements of each name: porNome_[inicio_[id] .. inicio_[id + 1]).
    std::vector<std::uint32_t> porNome_;
    std::uint32_t inicio_[kNomesCFe + 1] = {};
    std::uint32_t contagem_[kNomesCFe] = {};
    mutable std::uint32_t cursor_[kNomesCFe] = {};
    // Names of the document seen so far (libxml2 keeps one copy of each).
    static constexpr std::size_t kCache = 512;
    const unsigned char* cacheNome_[kCache] = {};
    std::int16_t cacheId_[kCache] = {};
    std::uint32_t cacheTamanho_[kCache] = {};
};

// Reads the tree into the document as TCFeR::LerXml reads the text. Raises
// on an error (any: the caller then reads the text with TCFeR, which raises
// the error as the text reader words it) and when a field's reading by the
// text reader would not be one element's text.
class TCFeRArvore {
public:
    TCFeRArvore(TCFe& AOwner, const TArvoreCFe& AArvore) : CFe(AOwner), A(AArvore) {}
    void LerXml();

private:
    struct Conversoes;
    void LerItem(TDetCollectionItem& item, int det, int nItem, char quote, Conversoes& C);
    TCFe& CFe;
    const TArvoreCFe& A;
};

// A number field as the text reader reads it (tcDe4), from the field's
// trimmed text; exposed for the tests of its quick path.
pdv::Currency DecimalDoCampo(std::string_view texto);

// Known names that differ from another known name only in case: none, or
// the reader's case checks would not hold (checked by the tests).
bool NomesCFeDistintosSemCaixa();

}  // namespace pdv::sat::cfe
