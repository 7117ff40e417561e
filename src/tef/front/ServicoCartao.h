#pragma once
// The card payment service of the checkout: it owns the TEF API component,
// configures it from the terminal's settings, pays card lines (a typed
// request in, an outcome out), confirms and prints or undoes the sale's card
// transactions, settles pending ones and runs the acquirer's administrative
// function. It has no window: what the operator must see or answer (messages,
// menus, fields, a QR code) it asks of a TelaCartao, which the TEF window
// implements with its dialogs; without one, messages go through the modal
// layer and questions are answered "cancel".

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/TefSeam.h"
#include "platform/money/currency.h"
#include "platform/ui/Modal.h"
#include "tef/KitTEFAPI.h"
#include "tef/front/FrenteCartao.h"

namespace pdv::db {
class Connection;
}

namespace pdv::tef {

enum class TStatusVenda { stsLivre, stsIniciada, stsEmPagamento, stsCancelada, stsAguardandoTEF, stsOperacaoTEF, stsFinalizada };

// The payment kind of an index: "03" credit, "04" debit, "05" PIX (virtual
// wallet); false for any other.
bool ModalidadeDoIndice(const std::string& Indice, TKitTEFModalidadePagamento& Modalidade, TKitTEFTiposCartao& Cartoes);

// Why an approval cannot stand for the payment that was asked (the amount
// the acquirer approved differs from the line's, a field the payment line
// keeps is missing or longer than its column, a count out of range), in
// Portuguese for the operator; nothing when it can be written and confirmed.
// valorObrigatorio: the acquirer always reports the amount (an amount
// absent is then a mismatch); otherwise only an amount reported is compared.
std::optional<QString> MotivoAprovacaoInvalida(const TKitTEFResp& r, Currency pedido, bool valorObrigatorio);

// The one-row sale summary (FVenda) and payment summary (FItens).
struct TResumoVendaTef {
    QString FCOLUNAS;
    QDateTime FDHINICIO;
    int FNUMERACAO = 0;
    double FVALORINICIAL = 0, FVALORVENDA = 0, FVALORTROCO = 0, FVALORACRESCIMO = 0, FVALORDESCONTO = 0,
           FVALORPAGO = 0;
};
struct TResumoPagamentoTef {
    int FVENDA = 0;
    QString REDE, TIPOPAGAMENTO, DESCRICAOPAGAMENTO, COLUNAS;
    double VALORPAGO = 0;
};

// What the operator sees of a card operation. Every call has a default
// that needs no window: messages and questions through the modal layer,
// fields and menus answered "cancel", the rest nothing.
class TelaCartao {
public:
    virtual ~TelaCartao() = default;
    // The operation's window opens and closes around each operation.
    virtual void MostrarTela() {}
    virtual void EsconderTela() {}
    virtual void TituloTela(const QString&) {}
    // A new operation: messages cleared, QR code hidden, no cancel asked.
    virtual void NovaOperacao() {}
    // Nothing asked to cancel yet (a wait of its own, as the PIN pad's).
    virtual void EsquecerCancelamento() {}
    // A wait of the acquirer: the screen is kept alive; true when the
    // operator asked to give up.
    virtual bool Aguardar() { return false; }
    virtual bool CancelamentoPedido() { return false; }
    // The operator's and the customer's panels; a null pointer leaves a
    // panel as it is.
    virtual void MostrarMensagens(const QString* operador, const QString* cliente) {}
    // A message that waits for the operator or for its time (milliseconds).
    virtual void MensagemTemporizada(const QString& texto, int milissegundos) {}
    virtual void PerguntarCampo(const TKitTEFAPIDefinicaoCampo& definicao, std::string& resposta, bool& validado,
                                bool& cancelado);
    virtual void PerguntarMenu(const QString& titulo, const QStringList& opcoes, int32_t& item);
    // The QR code the customer reads (the text it encodes); empty hides it.
    virtual void MostrarQRCode(const std::string& dados) {}
    virtual void OcultarQRCode() {}
    // A line of the operation's log (the time is added by whoever shows it).
    virtual void Registrar(const QString& linha) {}
    // A voucher went to the printer.
    virtual void ComprovanteImpresso() {}
    virtual void Avisar(const QString& texto, pdv::ui::MsgKind tipo);
    virtual void Erro(const QString& texto);
    virtual bool Confirmar(const QString& texto);
};

class ServicoCartao : public pdv::core::TefFrontEnd, public CartaoFrontEnd {
public:
    // conexao: the main database (payment lines); imprimir: the receipt
    // printer (the start-up's printer module; empty: a receipt raises
    // "Impressora não configurada"); tela: what the
    // operator sees (the modal layer only when null). The screen outlives
    // the service.
    explicit ServicoCartao(pdv::db::Connection* conexao, std::function<void(const std::string&)> imprimir = {},
                           TelaCartao* tela = nullptr);

    TKitTEFAPI KitTEFAPI1;
    TResumoVendaTef FVenda;
    TResumoPagamentoTef FItens;

    TStatusVenda StatusVenda = TStatusVenda::stsLivre;
    int FImprimeViaClienteIndex = 0;
    Currency FTotalVenda, FTotalPago;
    // The folder that holds "Req" and "Resp" of the text-file TEF
    // ("Client" beside the executable when empty).
    std::string PastaClienteTEF;
    // The acquirer library's folder handed to the component at activation
    // (empty: beside the executable).
    std::string PathDLL;
    // The sale whose card lines are being paid: all its lines go under this
    // identifier (0: each line under its own code).
    int IdentificadorVenda = 0;

    // TefFrontEnd
    bool GetIniciado() override { return KitTEFAPI1.Inicializado(); }
    void ConfigurarTEF(const pdv::core::TefConfiguracao& c) override;
    void AtivarTEF(int FTipo) override;
    void Administrativo() override;
    CartaoFrontEnd* Cartao() override { return this; }
    std::optional<QString> CancelarCartao(const pdv::core::CartaoDaLinha& cartao) override;

    // CartaoFrontEnd
    Desfecho PagarCartao(const PedidoCartao& pedido) override;
    Desfecho ConfirmarCartoes(int venda) override;
    std::vector<QString> DesfazerCartoes(int venda) override;

    // One payment by its index ("03", "04", "05"); true when approved and
    // written. A failure of the exchange reaches the caller.
    bool AdicionarPagamento(const std::string& Indice, Currency AValor, Currency FTotalVenda, Currency FTotalPago,
                            int FCodigo);
    void FinalizarVenda();
    void CancelarVenda();
    // Prints again the vouchers of the kept transactions whose printing
    // failed after their confirmation (from the stored responses); true when
    // they printed. Offered at the start of the administrative function.
    bool ReimprimirComprovantes();
    bool TestarComunicacao();
    std::string SolicitaCPF();
    void TVenda(int FCodigo, Currency FTotalCartao, Currency FTotalTef, int FColunas);
    void TPagamento(int FID_Venda, const QString& FTipo, const QString& FDescricao, double FValor, const QString& FRede,
                    int FColunas);
    void IniciarOperacao(const std::string& Identificador = {});
    void ImprimirComprovantes();
    void AdicionarLog(const QString& l);

    // The component's events.
    void KitTEFAPI1QuandoExibirMensagem(const std::string& Mensagem, TKitTEFAPITela Terminal, int32_t Milissegundos);
    void KitTEFAPI1QuandoPerguntarCampo(const TKitTEFAPIDefinicaoCampo& D, std::string& Resposta, bool& Validado, bool& Cancelado);
    void KitTEFAPI1QuandoPerguntarMenu(const std::string& Titulo, const std::vector<std::string>& Opcoes, int32_t& Item);
    void KitTEFAPI1QuandoEsperarOperacao(TKitTEFAPIOperacaoAPI Op, bool& Cancelar);
    void KitTEFAPI1QuandoExibirQRCode(const std::string& Dados);
    void KitTEFAPI1QuandoFinalizarOperacao(TKitTEFResp& R);
    void KitTEFAPI1QuandoFinalizarTransacao(TKitTEFResp& R, TKitTEFStatusTransacao S);
    void KitTEFAPI1QuandoGravarLog(const std::string& Linha, bool& Tratado);
    void KitTEFAPI1QuandoDetectarTransacaoPendente(TKitTEFResp& R, const std::string& MsgErro);

private:
    // True when the TEF is started; otherwise the operator is told.
    bool IniciadoOuAvisa();
    // One payment; a failure of the exchange reaches the caller.
    Desfecho Pagar(const PedidoCartao& pedido);
    void GravarDadosTEF(const PedidoCartao& pedido, const std::string& Indice);
    void ImprimirComprovante(const std::vector<std::string>& linhas);
    bool ImprimirViaCliente();
    // True when the approval of a payment response is on its payment line
    // (its NSU on a line of the sale the response names, FEZ_TEF 'S').
    bool LinhaDaRespostaGravada(const TKitTEFResp& R);
    void LimparLinhaDaResposta(const TKitTEFResp& R);
    // True when the response's line is written on a finished sale.
    bool VendaDaRespostaFinalizada(const TKitTEFResp& R);
    // True when the kept responses belong to this sale.
    bool RespostasDaVenda(int venda);
    // Undoes the last response at the acquirer (NCN) and forgets it.
    void DesfazerUltimaResposta();

    pdv::db::Connection* fConexao;
    std::function<void(const std::string&)> fImprimir;
    // The screen in use: the one handed in, or the window-less default.
    std::unique_ptr<TelaCartao> fTelaPropria;
    TelaCartao* fTela;
    bool fConfirmarAutomaticamente = false;
    // The configured handling of a pending transaction; the component
    // itself always asks, so that the payment line is checked first.
    TKitTEFTratamentoTransacaoPendente fTratamentoPendente = TKitTEFTratamentoTransacaoPendente::tefpenConfirmar;
    int fGerenciador = 0;
    // A payment line's cancellation is being asked (CancelarCartao): its
    // answer is checked before it is confirmed.
    bool fCancelandoLinha = false;
    // The last conclusion's outcome: set by FinalizarVenda, read by
    // ConfirmarCartoes.
    Desfecho fConclusao = Desfecho::feito();
    // The sale whose vouchers did not print after their confirmation (0:
    // none); its responses stay kept until they are printed again.
    std::string fComprovantesNaoImpressos;
};

}  // namespace pdv::tef
