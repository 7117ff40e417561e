#pragma once
// Cash out (sangria, or a plain withdrawal) and cash in (suprimento) of an
// open till: the till's cash balance, the movement of the period with its
// line in the general ledger, and the signed receipt on the POS printer.
#include "platform/money/currency.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace pdv::core {
class TDados;
}
namespace pdv::peripherals {
class TDMImpressao;
}
namespace pdv::db {
class Connection;
}

namespace pdv::sale {

// vTipo of the dialog.
inline constexpr const char* kSangria = "1";
inline constexpr const char* kSuprimento = "2";

// Destination of a cash out (cbTipo).
enum class DestinoSangria { CaixaGeral = 0, Retirada = 1 };

struct PlanoConta {
    int codigo = 0;
    QString descricao;
    QString dc;
};
// The account plans ordered by DESCRICAO.
std::vector<PlanoConta> planosDeConta(pdv::db::Connection& db);

// Cash in the drawer of a user's period: openings and cash-ins, minus
// cash-outs, plus receipts of receivables taken in the period and the cash
// kept from the period's finished sales (amount less change).
// Read from the period's own movements and its running totals per payment
// form: the cost does not grow with the period's sales. Inside the caller's
// transaction (it may count the period first, see ContaPeriodo).
pdv::Currency SaldoCaixa(pdv::db::Connection& db, int usuario, int lote);

// Makes sure RESUMO_PERIODO_FORMA holds the period's sales per payment form:
// a period counted by the triggers from its first movement on is left as it
// is; one with movements from before them is counted once from its sales.
// Inside the caller's transaction.
void ContaPeriodo(pdv::db::Connection& db, int usuario, int lote);

// The condition on CONTAS_MOVIMENTO (alias m) of a period's own movements,
// without its sales (:u, :l). Spelled out per branch: each one is an exact
// range of the period index, where "period and (0 or null)" would walk all
// the period's sales.
inline constexpr const char* kMovimentosDoPeriodo =
    "((m.ID_USUARIO = :u and m.LOTE = :l and m.FKVENDA = 0) or (m.ID_USUARIO = :u and m.LOTE = :l and m.FKVENDA is null))";

// The operator's amount ("1.234,50", "30", empty for 0): nullopt when it is
// not an amount or is negative; rounded to cents.
std::optional<pdv::Currency> valorDigitado(const QString& texto);

struct MovimentoCaixa {
    QString vTipo = QString::fromLatin1(kSangria);
    QString historico;
    pdv::Currency valor;
    int plano = 0;  // 0: none chosen
    DestinoSangria destino = DestinoSangria::CaixaGeral;
};

// The general ledger's view of a movement: "RET."/"SUP." + the movement's
// key, and on which side of the general till it falls.
struct LancamentoLivro {
    QString doc;
    pdv::Currency entrada, saida;
};
LancamentoLivro lancamentoDoMovimento(const MovimentoCaixa& m, int codigoMovimento);

struct MovimentoGravado {
    int codigo = 0;       // CONTAS_MOVIMENTO
    int linhaLivro = 0;   // CAIXA
    QDate data;
    QString historico;
    pdv::Currency entrada, saida;
};

// Checks (history, plan, amount, balance for a cash out) and records the
// movement of the open till (dados.idCaixa, Lote, idUsuario) with its ledger
// line in one transaction. The till account row is locked while the
// balance is read, so two cash outs of one till cannot pass on one balance.
// Throws std::runtime_error with the operator's message; nothing is written
// then.
MovimentoGravado GravaMovimento(pdv::core::TDados& dados, const MovimentoCaixa& m);

// What the receipt prints besides the movement.
struct CabecalhoComprovante {
    QString fantasia, endereco, numero, bairro, cidade, uf, fone;
    int colunas = 42;  // the printer module's own default width
    QString usuario, conta;
    QDateTime agora;
};
CabecalhoComprovante cabecalhoComprovante(pdv::core::TDados& dados);
// The receipt in the POS printer's tag language, one line each.
QStringList LinhasComprovante(const CabecalhoComprovante& c, const QString& vTipo, const MovimentoGravado& m);
// Saves the receipt to "Suprimento.txt" beside the program and prints it on
// the terminal's POS printer. False when it did not print (the movement
// stays recorded).
bool ImprimeComprovante(pdv::core::TDados& dados, const QString& vTipo, const MovimentoGravado& m,
                        pdv::peripherals::TDMImpressao* impressora = nullptr);

// Prints tag-language lines on the terminal's POS printer (`impressora`, the
// start-up's module, or one set up from this terminal's row). False when the
// printer is not available or the text could not be written.
bool ImprimeNaBobina(pdv::core::TDados& dados, const QStringList& linhas,
                     pdv::peripherals::TDMImpressao* impressora = nullptr);

}  // namespace pdv::sale
