#pragma once
// The NFC-e of a sale: the document built from its fiscal record, stored
// (key and XML) before it is sent, sent synchronously and its answer
// recorded in NFCE_MASTER: 'T' authorised (nfeProc, protocol, fiscal stock),
// 'C' cancelled, 'X' denied, 'D' rejected with the reason. A send whose
// answer was lost or unreadable is resolved by the protocol query, and so is
// a key stored without an outcome (a checkout stopped between the send and
// the recording of its answer), before anything else at the next issue.
// Only a failure to reach the authority (connection, time-out, service
// unavailable, an answer that cannot be read and a query that gets none)
// finishes the sale in offline contingency: the document is rebuilt for
// emission type 9 (own key, numeric code, justification, time and
// signature), stored as the record's XML, which stays in 'O', and checked
// against the authority's rules before it is printed.
#include "closing/VendaConcluida.h"
#include "closing/uImpostosNFCe.h"
#include "closing/uRegistroFiscal.h"

#include <QDateTime>
#include <functional>
#include <optional>
#include <QString>
#include <vector>

namespace pdv::core {
class TDados;
}
namespace pdv::dfe {
class TKitNFe;
}
namespace pdv::peripherals {
class TDMImpressao;
}

namespace pdv::closing {

// RegrasNaoAtendidas: an offline document that breaks the authority's rules;
// nothing printed, the record stays in 'O' and the sale must stay open.
enum class ResultadoNFCe { Autorizada, Cancelada, Denegada, Rejeitada, Contingencia, JaEmitida, RegrasNaoAtendidas };

struct OpcoesNFCe {
    QDate hoje = QDate::currentDate();
    // Asks the status service before the build (an error selects offline
    // emission). Off: the document is built for normal emission.
    bool consultarStatus = true;
    // Runs one exchange with the authority (status, send, query) and
    // returns when it is over, rethrowing its error. Empty: in place. The
    // data module runs it on a worker thread while a status dialog shows.
    std::function<void(const std::function<void()>&)> executarEnvio;
    // Prints the receipt (and opens the drawer) of an authorised or a
    // contingency document; empty: nothing printed. After it, when items
    // were given substitutes for lack of fiscal stock, the DAV receipt of
    // the sale is printed too.
    std::function<void(pdv::dfe::TKitNFe&, ResultadoNFCe)> imprimir;
    // The receipt printer of that DAV receipt (the start-up's); null: one of
    // this terminal's row.
    pdv::peripherals::TDMImpressao* impressora = nullptr;
};

// Fills the component's document list with the NFC-e of record `mestre`
// (sale `venda`) and generates its XML. `tipoEmissao` "ON" or "OFF".
// Errors are raised as "Erro:" + message.
void GeraNFCe(pdv::core::TDados& dados, pdv::dfe::TKitNFe& nfe, int venda, int mestre, QString& tipoEmissao,
              const OpcoesNFCe& op = {});
// The same from the sale already read.
void GeraNFCe(pdv::core::TDados& dados, pdv::dfe::TKitNFe& nfe, const VendaConcluida& venda, int mestre,
              QString& tipoEmissao, const OpcoesNFCe& op = {});
// The same from the record's items as GeraRegistroFiscal wrote them (no
// read of NFCE_DETALHE).
void GeraNFCe(pdv::core::TDados& dados, pdv::dfe::TKitNFe& nfe, const VendaConcluida& venda,
              const std::vector<ItemRegistroFiscal>& itens, int mestre, QString& tipoEmissao,
              const OpcoesNFCe& op = {});

struct RetornoNFCe {
    ResultadoNFCe resultado = ResultadoNFCe::JaEmitida;
    int cStat = 0;
    QString motivo;  // "Retorno:" text, the connection message or the rule lines; print failures appended
    QString chave;
    // The fiscal stock dialog gave this sale's items their substitutes (the
    // non-fiscal DAV with the real items is printed after the receipt).
    bool mudouEstoque = false;
};

// The NFC-e path of the fiscal issue of a sale: record, document, send and
// outcome. The component must be configured for NFC-e. With the company's
// EXIBE_ESTOQUE_FISCAL 'S', items whose product lacks fiscal stock are shown
// first in the dialog that gives them substitutes; when none were given the
// issue is refused with ErroFechamento "Existem produtos sem estoque
// fiscal!" before anything is written (the sale stays open).
RetornoNFCe EmiteNFCe(pdv::core::TDados& dados, pdv::dfe::TKitNFe& nfe, int venda, const OpcoesNFCe& op = {});

// The authority's rules (local validation) on the loaded document: nullopt
// when they pass, else the text shown: "Erros encontrados", the rule lines
// and "Tempo: " with the time the check took (hh:mm:ss:zzz).
std::optional<QString> ValidaRegrasNFCe(pdv::dfe::TKitNFe& nfe);

// True for the answers that mean the authority could not be reached.
bool FalhaDeConexao(const std::string& mensagem, int cStat);

}  // namespace pdv::closing
