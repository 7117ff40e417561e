#pragma once
// The rules of closing one sale, without any window: its payment lines
// (VENDAS_FPG) with their shortcut letters, the remaining amount and the
// change, the discount and surcharge with their spreading over the items,
// the customer checks, the financial postings of every line with their
// verification, and the conclusion with its fixed order of checks, postings
// and dispatches. The closing form (uFechaVenda.h) drives one of these; the
// tests drive it directly.
//
// Card/cloud-POS dispatch, PIX collection and the fiscal issue belong to
// other modules: the conclusion reaches them through ServicosFechamento.
// None configured: a sale that needs one stops with a clear message.
#include "platform/money/currency.h"
#include "platform/ui/Modal.h"
#include "receivables/ServicosReceber.h"

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

class QWidget;

namespace pdv::core {
class TDados;
}
namespace pdv::db {
class Connection;
}

namespace pdv::closing {

using pdv::Currency;

// An error of a closing step; its text is shown to the operator as it is.
class ErroFechamento : public std::runtime_error {
public:
    explicit ErroFechamento(const QString& m) : std::runtime_error(m.toStdString()), msg_(m) {}
    const QString& mensagem() const { return msg_; }

private:
    QString msg_;
};

// What the instalments form is asked to split (one payment line).
struct PedidoParcelas {
    int idVenda = 0, idForma = 0, idCliente = 0, idVendedor = 0;
    QString eOpcao;  // 'Q' cheque, 'F' receivable, 'C' credit card, 'E' debit card
    Currency vValor;
    int parcelas = 1, intervalo = 1;
};

// What the deposit form records.
struct PedidoDeposito {
    int idCodigo = 0, idForma = 0;
    Currency vValor;
};

// How a service of the closing ended. A card is approved (Feito), denied
// (Recusado) or awaits confirmation (Pendente); a PIX is paid (Feito) or
// expired (Recusado); a fiscal document is authorised or issued in
// contingency (Feito, the text says which), denied, rejected or cancelled by
// the authority (Recusado) or left open unissued (Pendente). Cancelado: the
// operator gave up; Desconhecido: the peer's answer was lost. `motivo` is
// what the operator is told; the conclusion shows it.
struct Desfecho {
    enum class Estado { Feito, Recusado, Cancelado, Pendente, Desconhecido };
    Estado estado = Estado::Desconhecido;
    QString motivo;

    static Desfecho feito(QString m = {}) { return {Estado::Feito, std::move(m)}; }
    static Desfecho recusado(QString m = {}) { return {Estado::Recusado, std::move(m)}; }
    static Desfecho cancelado(QString m = {}) { return {Estado::Cancelado, std::move(m)}; }
    static Desfecho pendente(QString m = {}) { return {Estado::Pendente, std::move(m)}; }
    static Desfecho desconhecido(QString m = {}) { return {Estado::Desconhecido, std::move(m)}; }
    bool concluido() const { return estado == Estado::Feito; }
};

struct LinhaPagamento {
    int codigo = 0;
    int idForma = 0;
    QString tipo;    // payment type code
    QString forma;   // VIRTUAL_FORMA
    QString atalho;  // VIRTUAL_ATALHO
    Currency valor;
    bool fezTef = false;
    // The form is paid through the TEF front end (USA_TEF) or the cloud POS
    // (USA_SUPERTEF).
    bool usaTef = false, usaSuperTef = false;
    QString flag;  // letter of the line's position
};

struct ServicosFechamento {
    // Secondary forms of the postings: Feito when the operator concluded,
    // Cancelado when they went back. Defaults: the instalments form and the
    // deposit form, shown modally.
    std::function<Desfecho(pdv::core::TDados&, const PedidoParcelas&)> parcelas;
    std::function<Desfecho(pdv::core::TDados&, const PedidoDeposito&)> deposito;
    // Card lines through the TEF front end or the cloud POS, from the
    // sale's payment lines as the closing holds them; anything but Feito (or
    // an error) stops, and the closing tells the outcome's text. A lost
    // answer (Desconhecido) is undone by the closing (desfazCartao).
    std::function<Desfecho(pdv::core::TDados&, int venda, const std::vector<LinhaPagamento>& linhas)> pagamentosCartao;
    // PIX lines not handled by the card channels; anything but Feito (or an
    // error) stops.
    std::function<Desfecho(pdv::core::TDados&, int venda)> pix;
    // The fiscal issue of the sale (NFC-e / CF-e); it is asked at most once
    // per conclusion. Feito and Recusado finish the sale (a refused
    // document keeps the authority's answer in its record); Pendente and the
    // others leave it open.
    std::function<Desfecho(pdv::core::TDados&, int venda)> emissaoFiscal;
    // The sale left open (a fiscal document not issued, an error, the
    // closing form left before the sale is finished): the card transactions
    // still kept for the sale are undone and their lines cleared (a sale
    // never stays paid by a card left unconfirmed).
    std::function<void(pdv::core::TDados&, int venda)> desfazCartao;
    // The sale finished (after its fiscal document, or before it is marked
    // finished without one): its card transactions are confirmed and their
    // vouchers printed. A voucher that did not print is Feito with the text
    // to tell; Pendente: a confirmation did not get through.
    std::function<Desfecho(pdv::core::TDados&, int venda)> confirmaCartao;
    // The start-up's receipt printer and collection module (tickets, the
    // instalments form's carnê and slips); null: made for the printout.
    pdv::receivables::ServicosReceber receber;
};

// The sale's payment lines in their order, with their forms' names,
// shortcuts and card roads.
std::vector<LinhaPagamento> LerLinhasPagamento(pdv::db::Connection& db, int venda);

struct DadosVenda {
    int codigo = 0;
    int idCliente = 0, fkVendedor = 0, fkUsuario = 0, fkOs = 0, fkOrcamento = 0, fkTabela = 0;
    Currency subtotal, percentual, desconto, percentualAcrescimo, acrescimo, total, dinheiro, troco, totalTroca;
    QString nome, cpfNota, situacao, cliente, cnpjCliente, vendedor, observacoes;
};

class TFechamento {
public:
    TFechamento(pdv::core::TDados& dados, int codigoVenda, ServicosFechamento servicos = {});
    // The postings it held for the sale's finishing go with it.
    ~TFechamento();
    TFechamento(const TFechamento&) = delete;
    TFechamento& operator=(const TFechamento&) = delete;

    pdv::core::TDados& dados() { return dados_; }
    ServicosFechamento& servicos() { return servicos_; }
    QWidget* janela = nullptr;  // owner of the dialogs

    // --- the sale record ---------------------------------------------
    DadosVenda venda;
    void carregaVenda();
    // CalculaTotalVenda and writes the header's editable columns.
    void gravaVenda();
    void CalculaTotalVenda();
    // Opening: item discounts become the sale's discount when it has none;
    // the payment lines; the customer's own price table.
    void AbreVenda();
    // The customer's price table (PESSOA.TABELA_PRECO_PESSOA) applied to the
    // sale; returns the table, 0 when the customer has none.
    int AplicaTabelaDoCliente();
    int tabelaDoCliente = 0;  // the table the last AplicaTabelaDoCliente applied

    // --- the service order the sale came from (clothing stores) ----------
    struct OrdemServico {
        bool encontrada = false;
        QDate dataTermino;
        Currency totalGeral, totalProdutos;
    };
    OrdemServico ordemServico;  // qryBuscaOS
    // With EMPRESA.LOJA_ROUPA 'S', reads the sale's service order (FK_OS);
    // otherwise nothing.
    void AbreOrdemServico();

    // --- payment lines -----------------------------------------------
    std::vector<LinhaPagamento> linhas;
    void carregaLinhas();
    void InserePagamentos();
    void ZeraPagamentos();
    void RecalculaPagamentos();
    void ExcluiPagamentosZerados();
    // Posts one line's amount.
    void setValor(int linha, Currency valor);
    // Index of the line whose form has that shortcut letter; -1 when none.
    int linhaDoAtalho(QChar letra) const;
    // The remaining amount on the line (nothing when nothing remains).
    void PreencheRestante(int linha);
    // A..Z without V for positions 1..25; empty afterwards.
    static QString letraDaPosicao(int posicao);

    Currency TTOTAL() const;    // sum of the lines as shown
    Currency Restante() const;  // edtVlRestante
    Currency Troco() const;     // edtTroco (AtualizaTroco)
    Currency ValorPorPessoa(int pessoas) const;

    Currency TotalCartoes() const;
    Currency TotalTEF() const;
    Currency TotalTEFPago() const;
    Currency SomaDescontoItens() const;
    Currency SomaAcrescimoItens() const;
    void AtualizaDinheiroTroco();
    void GravaTrocoDinheiro();

    // --- discount, surcharge, price table -------------------------------
    bool vinculadaDocumento() const { return venda.fkOs != 0 || venda.fkOrcamento != 0; }
    void aplicaPercentualDesconto(Currency percentual);
    void aplicaValorDesconto(Currency valor);
    void aplicaPercentualAcrescimo(Currency percentual);
    void aplicaValorAcrescimo(Currency valor);
    void aplicaTabelaPreco(int tabela);
    void RateiaDesconto();
    void RateiaAcrescimo();

    // --- customer checks (true: go on) ---------------------------------
    void ValidaCPFCNPJ();
    bool VerificaParcelasAtraso();
    bool VerificaDebitosConta();
    bool VerificaLimiteCredito();

    // --- postings -------------------------------------------------------
    // Feito, or the outcome of the secondary form that stopped the postings.
    Desfecho GeraFinanceiro();
    bool VerificaFinanceiro();
    void LancaMovimentoConta();
    // The sale finished, in the caller's transaction: its empty payment
    // lines removed, the postings its conclusion held for this moment
    // written (while it is still open), SITUACAO 'F' and its till entry.
    void MarcaVendaFinalizada(const QString& flagNfce);
    // An open sale whose fiscal document was just authorised: marked
    // finished with FLAG_NFCE 'S' (with the postings its conclusion holds)
    // and its empty payment lines removed, in the caller's transaction (the
    // one that stores the answer). A sale already finished is left as it is.
    static void FinalizaVendaEmitida(pdv::core::TDados& dados, int venda);

    // --- conclusion -------------------------------------------------------
    enum class Resultado { Parado, PaginaFinal, Finalizado };
    // F10: checks, postings, dispatches and the post-closing action.
    Resultado Concluir();
    void AcaoPosFechamento();
    // Finished without a fiscal document; `progresso` sees each step of
    // the progress bar (0, 25, 50, 75, 100).
    void FinalizaSemNota(const std::function<void(int)>& progresso = {});
    // The order key (FLAG 'P', F5 "Pedido") before it finishes: the cash
    // drawer when the terminal uses one, the question when the terminal
    // prints, the order printout. `progresso` sees 0, 25 and 50.
    void ImprimePedidoDoFechamento(bool entrega, QWidget* janela, const std::function<void(int)>& progresso = {});
    // The fiscal issue (at most once per conclusion); after it, whatever it
    // answered, the sale's card transactions are confirmed (the sale
    // finished) or undone (left open).
    void cxTransmitir();
    void confirmaCartoes();
    void desfazCartoes();
    // Leaving the form or the finishing page unfinished: postings reversed.
    void Estorna();
    // Reverses what a conclusion left of a sale still open ('X'): the
    // postings it holds for the finishing, the postings an older release
    // committed before asking a peer, its exchange credit and the mark of
    // the attempt, in one transaction. A sale already finished (by the
    // fiscal issue, say) is left alone. Returns whether anything was
    // reversed.
    static bool DesfazTentativa(pdv::core::TDados& dados, int venda);
    // At start-up: the conclusions of this terminal that were interrupted
    // (the program stopped inside a card, PIX or fiscal step) lose their
    // mark, and the postings an older release committed before the peer are
    // reversed, so no posting of an open sale survives. Returns the sales
    // reversed.
    static std::vector<int> EstornaTentativasPendentes(pdv::core::TDados& dados);
    // Tests only: called with the sale between its postings and its
    // conclusion (a checkout stopped there: before any peer is asked, or
    // with the sale finished when none is).
    static inline std::function<void(int venda)> aposLancamentos;

    bool vFinalizou = false;
    QString vTelaPEDIDO = QStringLiteral("N");
    bool vImprime = false;
    bool bPixJaFeito = false;
    Currency FTotalCartao;
    QString TipoEmissao;
    QString flagTerminal;  // VENDAS_TERMINAIS.FLAG read by the last conclusion
    bool exibeTransmitir = false, exibePedido = false, exibeFinalizar = false;

    int clientePadrao() const;
    QVariant empresa(const QString& coluna) const;

private:
    bool liberacao();  // the supervisor's release, or a supervisor's confirmation
    // The conclusion's stops, told through the modal layer.
    Resultado para(const Desfecho& d, pdv::ui::MsgKind tipo);
    // The sale as another terminal may have left it: empty when it is open
    // and no other terminal is concluding it, else the operator's message.
    // Inside the postings' transaction it also claims the sale's row for
    // this terminal (the other terminal meets that write).
    QString reivindicaVenda(bool marca);
    // Customer, seller, discount and surcharge limits, the terminal row.
    Desfecho verificaVenda(bool temTerminal);
    // Amount paid against the total, change, the document and the
    // customer's checks.
    Desfecho verificaPagamento();
    // Whether the conclusion asks a peer (card, PIX, fiscal document) or
    // leaves the sale on the final page: then the postings, made and
    // checked, are held (guardaLancamentos) and written when the sale is
    // finished; otherwise they commit with the conclusion.
    bool pedePar() const;
    // Inside the postings' transaction: the sale's ledger, receivable and
    // customer-account rows are read and removed, and held for
    // MarcaVendaFinalizada on this terminal's connection.
    void guardaLancamentos();
    // What guardaLancamentos held for this sale, inserted again (fresh
    // keys); nothing when nothing is held.
    void gravaLancamentosGuardados();
    static void esqueceLancamentos(pdv::core::TDados& dados, int venda);
    // Card or PIX lines, after the postings were committed.
    Desfecho cobra();
    // The fiscal issue and the post-closing action. A sale whose cards went
    // through TEF or the cloud POS always has its fiscal document issued,
    // and only that finishes it.
    Resultado despacha();
    bool vendaUsaTEF(bool flagTef) const;
    bool temPixSemTef() const;
    Currency somaTipos(const QString& tipos) const;  // lines of these types with VALOR > 0
    void rateia(const QString& coluna, Currency valorVenda);
    void lancaCartao(int idForma, Currency valor, bool credito);
    void lancaContaCliente(Currency valor);
    void lancaTotalTroca();
    Desfecho parcelas(int idForma, Currency valor, const QString& opcao);
    Desfecho deposito(int idForma, Currency valor);

    // What a conclusion reads once: the company's columns of empresa() and
    // the default customer. Empty outside Concluir (each read goes to the
    // database).
    struct Configuracao {
        QVariantMap empresa;
        int clientePadrao = 0;
    };
    std::optional<Configuracao> configuracao_;
    // somaTipos sums `linhas` instead of reading them (set only while the
    // lines just read cannot change).
    bool linhasDoBanco_ = false;
    void leConfiguracao();

    pdv::core::TDados& dados_;
    ServicosFechamento servicos_;
    bool fiscalPedido_ = false;
    bool usaTef_ = false;  // the last conclusion's card lines went through TEF
    bool pixSemTef_ = false;   // PIX lines outside TEF, read with the postings
    bool cartaoAuto_ = false;  // TRANSMITIR_CARTAO_AUTO, read with the postings
    bool guardou_ = false;     // this conclusion holds the sale's postings
};

}  // namespace pdv::closing
