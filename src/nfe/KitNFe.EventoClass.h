/*
 * Holds what the event reader in KitNFe.RetEnvEvento.cpp parses, with no logic here beyond a few
 * accessors. TInfEvento says who, when and which type, and owns a TDetEvento that lays the fields
 * of the event types side by side. The type-specific lists are filled only for the matching
 * tpEvento, so code that uses them looks at tpEvento first and expects the others to be empty.
 * TRetInfEvento is the authority's side and is filled separately, one per answered event. Defaults
 * matter throughout, because an absent tag often leaves them standing.
 */
#pragma once
// In-memory form of an NF-e event (cancellation, correction letter, recipient
// manifestations, delivery proofs, the IBS/CBS events of the tax reform...)
// and of the authority's answer to it (retEvento/infEvento), as read back from
// protocol queries. Events are never built or sent by this program.
//
// The classes live in their own namespace: the event layout has an autXML
// list of its own, distinct from the document's.

#include <optional>
#include <string>

#include "dfe/KitDFe.Conversao.h"
#include "nfe/KitNFe.Classes.Base.h"
#include "nfe/KitNFe.Classes.h"
#include "nfe/pcnConversaoNFe.h"
#include "platform/kit/KitDateTime.h"
#include "platform/money/currency.h"

namespace pdv::nfe::evento {

using pdv::dfe::TcCredPres;
using pdv::dfe::TIndAceitacao;
using pdv::dfe::TKitTipoAmbiente;
using pdv::dfe::TKitTipoEvento;
using pdv::dfe::TTipoNFe;

struct TDestinatario {
    std::string UF;
    std::string CNPJCPF;
    std::string idEstrangeiro;
    std::string IE;
};

// numItem is the number written in the document, unlike the nItem of the reform groups below,
// which the reader counts itself.
struct TitemPedidoCollectionItem {
    int numItem = 0;
    Currency qtdeItem;
};
using TitemPedidoCollection = TKitObjectList<TitemPedidoCollectionItem>;

struct TautXMLCollectionItem {
    std::string CNPJCPF;
    void Assign(const TautXMLCollectionItem& o) { CNPJCPF = o.CNPJCPF; }
};
using TautXMLCollection = TKitObjectList<TautXMLCollectionItem>;

// tPag and tBand are converted only when their tags have text, so fpDinheiro and bcVisa also mean
// "not informed". Look at the card fields before taking tBand as a fact.
struct TdetPagCollectionItem {
    TpcnIndicadorPagamento indPag = ipVista;
    TpcnFormaPagamento tPag = fpDinheiro;
    std::string xPag;
    Currency vPag;
    TDateTime dPag = 0;
    std::string CNPJPag, UFPag, CNPJIF;
    TpcnBandeiraCartao tBand = bcVisa;
    std::string cAut, CNPJReceb, UFReceb;
};
using TdetPagCollection = TKitObjectList<TdetPagCollectionItem>;

struct TgIBSgCBS {
    // The reader casts the numeric code straight to this enum, so the order of the TcCredPres
    // members must follow the codes. The braces start it at the member with value 0.
    TcCredPres cCredPres{};
    double pCredPres = 0;
    double vCredPres = 0;
};

// One base vBC serves both halves; the rate, the code and the credit are kept apart for IBS and
// CBS.
struct TgCredPresCollectionItem {
    int nItem = 0;
    double vBC = 0;
    TgIBSgCBS gIBS;
    TgIBSgCBS gCBS;
};
using TgCredPresCollection = TKitObjectList<TgCredPresCollectionItem>;

struct TgControleEstoque {
    double qConsumo = 0;
    std::string uConsumo;
};
struct TgConsumoCollectionItem {
    int nItem = 0;
    double vIBS = 0, vCBS = 0;
    TgControleEstoque gControleEstoque;
    TDFeReferenciado DFeReferenciado;
};
using TgConsumoCollection = TKitObjectList<TgConsumoCollectionItem>;

struct TgControleEstoqueZFM { double qtde = 0; std::string unidade; };
struct TgControleEstoquePerecimento { double qPerecimento = 0; std::string uPerecimento; };
struct TgControleEstoqueImobilizacao { double qImobilizado = 0; std::string uImobilizado; };
struct TgControleEstoqueComb { double qComb = 0; std::string uComb; };
// These vIBS and vCBS are read from inside gControleEstoque. TItemReforma has a pair with the same
// names at item level, read from the parent element, so the two pairs must not be mixed up.
struct TgControleEstoquePerecimentoForn {
    double qPerecimento = 0;
    std::string uPerecimento;
    double vIBS = 0, vCBS = 0;
};
struct TgControleEstoqueItemNaoFornecido { double qNaoFornecida = 0; std::string uNaoFornecida; };

// Common shape of the reform items whose only difference is the stock group. LerLista writes nItem
// by name, so any item type passed to it must keep that member.
template <class Estoque>
struct TItemReforma {
    int nItem = 0;
    double vIBS = 0, vCBS = 0;
    Estoque gControleEstoque;
};
using TgConsumoZFMCollectionItem = TItemReforma<TgControleEstoqueZFM>;
using TgPerecimentoCollectionItem = TItemReforma<TgControleEstoquePerecimento>;
using TgImobilizacaoCollectionItem = TItemReforma<TgControleEstoqueImobilizacao>;
using TgConsumoCombCollectionItem = TItemReforma<TgControleEstoqueComb>;
using TgPerecimentoFornCollectionItem = TItemReforma<TgControleEstoquePerecimentoForn>;
using TgItemNaoFornecidoCollectionItem = TItemReforma<TgControleEstoqueItemNaoFornecido>;
using TgConsumoZFMCollection = TKitObjectList<TgConsumoZFMCollectionItem>;
using TgPerecimentoCollection = TKitObjectList<TgPerecimentoCollectionItem>;
using TgImobilizacaoCollection = TKitObjectList<TgImobilizacaoCollectionItem>;
using TgConsumoCombCollection = TKitObjectList<TgConsumoCombCollectionItem>;
using TgPerecimentoFornCollection = TKitObjectList<TgPerecimentoFornCollectionItem>;
using TgItemNaoFornecidoCollection = TKitObjectList<TgItemNaoFornecidoCollectionItem>;

// Has no stock group and names its values differently, which is why it is not a TItemReforma.
struct TgCreditoCollectionItem {
    int nItem = 0;
    double vCredIBS = 0, vCredCBS = 0;
};
using TgCreditoCollection = TKitObjectList<TgCreditoCollectionItem>;

// One flat record for every event type instead of a class per type. The common fields are read for
// each event, and a switch on the type then adds the specific ones.
class TDetEvento {
public:
    std::string versao;
    std::string descEvento;
    std::string xCorrecao;
    std::string nProt;
    std::string xJust;
    int cOrgaoAutor = 0;
    // Stays at this default when the event carries no tpAutor; the same holds for tpNF and
    // tpAutorizacao.
    TpcnTipoAutor tpAutor = taEmpresaEmitente;
    std::string verAplic;
    std::string chNFeRef;
    TDateTime dhEmi = 0;
    TTipoNFe tpNF = pdv::dfe::tnEntrada;
    std::string IE;
    TDestinatario dest;
    // Read from inside the dest group, not from the event detail itself, so they stay at their
    // defaults when there is no dest.
    Currency vNF, vICMS, vST;
    TitemPedidoCollection itemPedido;
    std::string idPedidoCancelado;
    TDateTime dhEntrega = 0;
    std::string nDoc;
    std::string xNome;
    double latGPS = 0, longGPS = 0;
    std::string hashComprovante;
    TDateTime dhHashComprovante = 0;
    std::string nProtEvento;
    TautXMLCollection autXML;
    TAutorizacao tpAutorizacao = taNaoPermite;
    TDateTime dhTentativaEntrega = 0;
    int nTentativa = 0;
    TtpMotivo tpMotivo = tmNaoEncontrado;
    std::string xJustMotivo;
    std::string hashTentativaEntrega;
    TDateTime dhHashTentativaEntrega = 0;
    std::string UF;
    TdetPagCollection detPag;
    std::string tpEventoAut;
    TgCredPresCollection gCredPres;
    TgConsumoCollection gConsumo;
    TgConsumoZFMCollection gConsumoZFM;
    TgPerecimentoCollection gPerecimento;
    TgPerecimentoFornCollection gPerecimentoForn;
    TgItemNaoFornecidoCollection gItemNaoFornecido;
    TgImobilizacaoCollection gImobilizacao;
    TgConsumoCombCollection gConsumoComb;
    TgCreditoCollection gCredito;
    TDateTime dPrevEntrega = 0;

    const std::string& xCondUso() const { return FxCondUso; }
    // An empty text stores the fixed conditions of use of the correction letter.
    void xCondUso(const std::string& valor);
    // Set by the reader only for the debit acceptance and the two succession credit transfer
    // events; elsewhere it keeps its zero value.
    TIndAceitacao indAceitacao() const { return FindAceitacao; }
    void indAceitacao(TIndAceitacao v) { FindAceitacao = v; }

private:
    std::string FxCondUso;
    TIndAceitacao FindAceitacao{};
};

// The fixed text of the correction letter's conditions of use (Ajuste SINIEF 01/07).
extern const char* const kCondicaoUsoCCe;

class TInfEvento {
public:
    std::string id;
    TKitTipoAmbiente tpAmb = pdv::dfe::taProducao;
    std::string CNPJ;
    std::string chNFe;
    TDateTime dhEvento = 0;
    std::optional<int> dhEventoFuso;  // as the answer wrote it
    // Still teNaoMapeado after a read that met no evento element, as with a plain retEnvEvento.
    TKitTipoEvento tpEvento = pdv::dfe::teNaoMapeado;
    int nSeqEvento = 0;
    std::string versaoEvento;
    TDetEvento detEvento;

    // The stored authority code, or the state code of the key while it is 0.
    int cOrgao() const;
    // Storing 0 brings back the fallback of the getter to the state code of the key.
    void cOrgao(int v) { FcOrgao = v; }
    std::string DescEvento() const;
    std::string TipoEvento() const;
    static std::string DescricaoTipoEvento(TKitTipoEvento tipo);

private:
    int FcOrgao = 0;
};

struct TRetchNFePendCollectionItem {
    std::string ChavePend;
};
using TRetchNFePendCollection = TKitObjectList<TRetchNFePendCollectionItem>;

// One answered event. An unknown tpEvento here makes the whole read fail, just as one in the event
// itself does.
struct TRetInfEvento {
    std::string Id;
    TKitTipoAmbiente tpAmb = pdv::dfe::taProducao;
    std::string verAplic;
    int cOrgao = 0;
    int cStat = 0;
    std::string xMotivo;
    std::string chNFe;
    TKitTipoEvento tpEvento = pdv::dfe::teNaoMapeado;
    std::string xEvento;
    int nSeqEvento = 0;
    // Holds the CPF when the answer has no CNPJDest.
    std::string CNPJDest;
    std::string emailDest;
    int cOrgaoAutor = 0;
    TDateTime dhRegEvento = 0;
    std::optional<int> dhRegEventoFuso;  // as the authority wrote it
    std::string nProt;
    TRetchNFePendCollection chNFePend;
    // Text of the infEvento element alone, without the retEvento around it.
    std::string XML;
    std::string NomeArquivo;
};

}  // namespace pdv::nfe::evento
