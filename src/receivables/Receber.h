#pragma once
// Rules of the receivables (CRECEBER) and their receipts (CRRECEBIMENTO),
// free of widgets so that the screens only route keys and draw: the list's
// query from a snapshot of the filter, the monthly copies' due dates, the
// interest and discount of a settlement, the apportioning of a batch, and
// the writes of each operation, each one all or nothing in one transaction.
//
// Invariant kept by every operation that adds or removes a receipt: a
// receivable's JUROS, DESCONTO and VRECEBIDO are the sums of its receipts,
// VL_RESTANTE = VALOR - (VRECEBIDO - JUROS + DESCONTO), and SITUACAO follows.
#include "platform/money/currency.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <utility>
#include <stdexcept>
#include <vector>

namespace pdv::core {
class TDados;
}
namespace pdv::peripherals {
class TDMImpressao;
}

namespace pdv::receivables {

using pdv::Currency;

// A refusal of an operation: its Portuguese message; nothing was written.
class RecusaReceber : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString mensagem() const { return QString::fromUtf8(what()); }
};

// ---- the list ------------------------------------------------------------------

enum class AbaSituacao { Todos, AReceber, Atrasadas, Recebidas };
enum class AbaTipo { Todos, Carteira, Cheques, Cartao, Boleto };

// Grid columns by index (0 is the mark).
inline constexpr int kColunasReceber = 13;
QString CampoColuna(int coluna);    // "FLAG", "CODIGO", ... "VL_RESTANTE"
QString TituloColuna(int coluna);   // "", "Número", ... "Saldo"
QString TituloSituacao(AbaSituacao a);
QString TituloTipo(AbaTipo a);

// What the screen's controls held when a refresh was asked for.
struct FiltroReceber {
    int coluna = 1;
    QString direcao = QStringLiteral(" ASC");
    QString texto;  // the search text as typed
    int cliente = 0;
    int empresa = 0;
    QDate inicio, fim;
    bool informarPeriodo = true;
    AbaSituacao situacao = AbaSituacao::Todos;
    AbaTipo tipo = AbaTipo::Todos;
    bool pesquisaPorParte = false;  // the company's PESQUISA_POR_PARTE 'S'
    QDate hoje = QDate::currentDate();
};

struct ConsultaReceber {
    QString sql;
    QVariantMap params;
    // The same rows' "TOTAL À RECEBER" and "TOTAL RECEBIDO" summed by the
    // engine (same parameters).
    QString totais;
    // totais reads the running totals the database keeps (CRECEBER_TOTAIS),
    // not the rows: the filter has no condition those cannot answer.
    bool totaisMantidos = false;
};

// The list's statement: every value the operator typed is a parameter.
// Pure: runs on the refresh worker.
ConsultaReceber MontaConsultaReceber(const FiltroReceber& f);

struct LinhaReceber {
    int CODIGO = 0, FKCLIENTE = 0, FKEMPRESA = 0, FK_VENDA = 0, FK_NFE = 0, ID_VENDEDOR = 0, FK_USUARIO = 0;
    QDate DATA, DTVENCIMENTO, DATA_RECEBIMENTO;
    QString DOC, HISTORICO, RAZAO, VENDEDOR, SITUACAO, TIPO, FLAG, NBOLETO;
    Currency VALOR, DESCONTO, JUROS, VRECEBIDO, VL_RESTANTE;
    bool marcada() const { return FLAG == QLatin1String("S"); }
};

std::vector<LinhaReceber> LerReceber(pdv::core::TDados& d, const ConsultaReceber& c);
// Rows primeira (from 0) to primeira + quantas - 1 of the list, in its order.
std::vector<LinhaReceber> LerReceber(pdv::core::TDados& d, const ConsultaReceber& c, int primeira, int quantas);
LinhaReceber LerUmReceber(pdv::core::TDados& d, int codigo);

// "TOTAL À RECEBER" and "TOTAL RECEBIDO" of the listed rows.
struct TotaisReceber {
    Currency aReceber, recebido;
};
TotaisReceber Totais(const std::vector<LinhaReceber>& linhas);
// The totals of every row of the list, however many are read. From the
// running totals in one snapshot, folded first when their rows beyond one
// per key outnumber the keys by more than a thousand (not inside a
// transaction of the caller's).
TotaisReceber Totais(pdv::core::TDados& d, const ConsultaReceber& c);
// Folds the running totals into one row per key when their rows beyond one
// per key outnumber the keys by more than `folga`. Returns the keys written:
// 0 when nothing was due or another terminal was folding them.
int DobraTotais(pdv::core::TDados& d, int folga);

// ---- marks ---------------------------------------------------------------------

// A click on a row with something left to receive toggles its mark; false
// when the row has nothing left (not marked).
bool AlternaMarca(pdv::core::TDados& d, int codigo);
// FLAG 'S' or 'N' on every listed row, in one transaction.
void MarcaTodos(pdv::core::TDados& d, const std::vector<int>& codigos, bool marcar);

// ---- entry and monthly copies ------------------------------------------------------

// Due dates of the copies of an entry due on `vencimento` repeated `repetir`
// times (the entry itself not included): the same day of each following
// month, day 28 in February from the 29th on, the month's last day when the
// day does not exist.
std::vector<QDate> VencimentosCopias(const QDate& vencimento, int repetir);

struct LancamentoReceber {
    int CODIGO = 0;  // 0: new
    QDate DATA = QDate::currentDate();
    QString DOC, HISTORICO, TIPO;
    Currency VALOR;
    int FKCLIENTE = 0;
    QDate DTVENCIMENTO;
    int repetir = 1;  // 1 to 1000
};
// Validation of the save, in the screen's order: the message and the field
// ("FKCLIENTE", "DOC", "DTVENCIMENTO", "VALOR").
struct Recusa {
    QString mensagem, campo;
};
std::optional<Recusa> ValidaLancamento(const LancamentoReceber& l);
// Writes the entry (new or edited), makes it a bank slip when it has no slip
// number, and writes repetir - 1 copies: one transaction. Returns its code.
int GravaLancamento(pdv::core::TDados& d, const LancamentoReceber& l);
// The edit of a receivable: refused for a partly or fully received one.
void PodeAlterar(const LinhaReceber& r);

// ---- settlement of one receivable ---------------------------------------------------

// The receipt being entered (CRRECEBIMENTO) with the values on the screen.
struct Baixa {
    int FKRECEBER = 0;
    QDate DATA = QDate::currentDate();
    int FKPLANO = 0, FK_FORMA_PGTO = 1, FKCONTA = 0;
    QString NUMERO_CHEQUE;
    Currency VALOR_PARCELA, PERC_JUROS, JUROS, PERC_DESCONTO, DESCONTO, VALOR_RECEBIDO;
    int diasAtraso = 0;

    Currency SALDO_C_JUROS() const;  // rounded(VALOR_PARCELA + JUROS)
    Currency TSALDO() const;         // rounded(SALDO_C_JUROS - DESCONTO)
    // Leaving one of the four fields keeps its partner in step. A rate over
    // a base of 0 is 0.
    void SaiPercJuros();
    void SaiJuros();
    void SaiPercDesconto();
    void SaiDesconto();
};
// Opens a receipt of the receivable with the proposed interest.
Baixa NovaBaixa(pdv::core::TDados& d, const LinhaReceber& r, const QDate& hoje = QDate::currentDate());
std::optional<Recusa> ValidaBaixa(const Baixa& b);  // campos: FKPLANO, FKCONTA, DATA, VALOR_RECEBIDO

// Where a settlement is taken: at the till (batch and user recorded) or not.
struct Sessao {
    bool lancamentoCaixa = false;
    int idLote = 0;
    int idUsuario = 0;
    int idEmpresa = 0;
};
// Where the receivables are worked, as their opener says: at the till, with
// its open batch, or in the back office.
struct Origem {
    bool caixa = false;
    int lote = 0;
};
Sessao SessaoDe(const pdv::core::TDados& d, const Origem& origem);

// Receipt, its cash-book lines ('RE' and the card fee) and the receivable's
// recomputation in one transaction. Returns the receipt's code.
int GravaBaixa(pdv::core::TDados& d, const Baixa& b, const Sessao& s);

// ---- batch settlement ---------------------------------------------------------

struct LinhaLote {
    int CODIGO = 0, FKCLIENTE = 0;
    QDate DATA, DTVENCIMENTO;
    QString DOC;
    Currency VL_RESTANTE, juros, restoComJuros;
    int diasAtraso = 0;
};
std::vector<LinhaLote> LerMarcadas(pdv::core::TDados& d, int cliente, const QDate& hoje = QDate::currentDate());

struct Lote {
    QDate DATA = QDate::currentDate();
    int FK_PLANO = 0, FK_CONTA = 0, FK_FPG = 0;
    Currency SALDO, JUROS_PERC, JUROS_VALOR, TOTAL_C_JUROS, DESCONTO_PERC, DESCONTO_VALOR, TOTAL_FINAL,
        TOTAL_RECEBIDO;
    void SaiJurosPerc();
    void SaiJurosValor();
    void SaiDescontoPerc();  // also on leaving the amount received
    void SaiDescontoValor();
};
// The header of the customer's marked rows; fewer than two rows refused.
Lote NovoLote(const std::vector<LinhaLote>& linhas);
std::optional<Recusa> ValidaLote(const Lote& l);

// One receipt of a batch.
struct Parcela {
    int FKRECEBER = 0;
    Currency VALOR_PARCELA, PERC_JUROS, JUROS, PERC_DESCONTO, DESCONTO, VALOR_RECEBIDO;
};
// Apportions the amount received over the rows in their order: receipts sum
// to TOTAL_RECEBIDO, interest to JUROS_VALOR, discounts to at most
// DESCONTO_VALOR; the row the money runs out on takes the rounding.
std::vector<Parcela> RateiaLote(const Lote& l, const std::vector<LinhaLote>& linhas);

// Header, receipts, recomputation, cash lines and the customer's marks
// cleared: one transaction. Returns the header's code.
int GravaLote(pdv::core::TDados& d, Lote l, const std::vector<LinhaLote>& linhas, const Sessao& s);

// ---- reversal and deletion ---------------------------------------------------------

struct Recebimento {
    int CODIGO = 0, FKRECEBER = 0, ID_SUBCAIXA = 0, FKLOTE = 0;
    QDate DATA;
    QString NUMERO_CHEQUE;
    Currency VALOR_PARCELA, JUROS, DESCONTO, VALOR_RECEBIDO;
};
std::vector<Recebimento> LerRecebimentos(pdv::core::TDados& d, int receber);
// At the till a receipt of another till's batch is refused.
void PodeEstornar(const Recebimento& r, const Sessao& s);
// Deletes the receipt and its cash-book lines and recomputes the receivable:
// one transaction.
void EstornaRecebimento(pdv::core::TDados& d, const Recebimento& r, const Sessao& s);
// A receivable with receipts, or created by a sale, is refused.
void PodeExcluir(pdv::core::TDados& d, const LinhaReceber& r);
void ExcluiReceber(pdv::core::TDados& d, int codigo);

// ---- dunning queue --------------------------------------------------------------

// "dd/mm/yyyy  R$ 1.234,56" entries joined by the two characters \ and n.
QString TextoCobranca(const std::vector<std::pair<QDate, Currency>>& parcelas);
// The messaging number takes exactly 11 characters (area code and number).
bool WhatsappValido(const QString& whatsapp);
// Queues one message per overdue customer with marked rows (cliente 0: every
// customer) in one transaction; returns how many were queued.
int FilaCobranca(pdv::core::TDados& d, int cliente, const QDate& hoje = QDate::currentDate());

// ---- order roll receipt ----------------------------------------------------------

struct PedidoBobina {
    int colunas = 48;
    bool terminalCaixa = true;
    bool imprimeEndereco = false;
    QDateTime agora;
    // Company
    QString FANTASIA, ENDERECO, NUMERO, BAIRRO, CIDADE, UF, FONE;
    // Sale
    int CODIGO = 0;
    QDate DATA_EMISSAO;
    QString vendedor, OBSERVACOES;
    Currency SUBTOTAL, DESCONTO, TOTAL, DINHEIRO, TROCO;
    // Customer
    int clienteCodigo = 0;
    QString RAZAO, CNPJ, cENDERECO, cNUMERO, COMPLEMENTO, cBAIRRO, MUNICIPIO, cUF, CEP, FONE1, CELULAR1;
    struct Item {
        int ID_PRODUTO = 0;
        QString DESCRICAO_SL;
        Currency QTD, PRECO, VALOR_ITEM;
    };
    std::vector<Item> itens;
    std::vector<std::pair<QString, Currency>> pagamentos;
    std::vector<std::pair<QDate, Currency>> parcelas;
};
PedidoBobina LerPedidoBobina(pdv::core::TDados& d, int venda, bool imprimeEndereco);
// The receipt in the POS printer's tag language, one line per entry.
QStringList TextoPedidoBobina(const PedidoBobina& p);
// Writes "caixa.txt" beside the executable and prints it on the receipt
// printer.
// impressora: the start-up's receipt printer; null: one of its own from
// this terminal's row.
void ImprimePedidoBobina(pdv::core::TDados& d, int venda, bool imprimeEndereco,
                         pdv::peripherals::TDMImpressao* impressora = nullptr);

// ---- formats ---------------------------------------------------------------------

// Operator text of a value, the comma as decimal point; nullopt when it is
// not a number.
std::optional<Currency> LeValor(const QString& texto);

}  // namespace pdv::receivables
