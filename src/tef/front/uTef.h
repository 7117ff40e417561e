#pragma once
// The TEF front end: the one window through which the checkout reaches card
// payment. It owns the TEF API component, configures it from the terminal's
// settings, runs card payment lines, confirms and prints or undoes the
// sale's card transactions and runs the acquirer's administrative function.
// Every operator dialog goes through the modal layer.

#include <QDateTime>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "tef/front/FrenteCartao.h"
#include "core/TefSeam.h"
#include "platform/money/currency.h"
#include "tef/KitTEFAPI.h"
#include "tef/frDialogosTEF.h"

class QLabel;
class QPlainTextEdit;
class QFrame;
class QPushButton;

namespace pdv::db {
class Connection;
}

namespace pdv::tef {

enum class TStatusVenda { stsLivre, stsIniciada, stsEmPagamento, stsCancelada, stsAguardandoTEF, stsOperacaoTEF, stsFinalizada };

// The payment kind of an index: "03" credit, "04" debit, "05" PIX (virtual
// wallet); false for any other.
bool ModalidadeDoIndice(const std::string& Indice, TKitTEFModalidadePagamento& Modalidade, TKitTEFTiposCartao& Cartoes);
// The kind of field the capture dialog uses for a field definition, and
// whether its answer box is read-only.
TTipoCampo TipoCampoDaDefinicao(const TKitTEFAPIDefinicaoCampo& d, bool* SomenteLeitura = nullptr);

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

// The folder of the text-file TEF client's "Req" and "Resp": key
// PastaClienteTEF of section [TEF] in "Pdv.ini" beside the executable (or
// `ini`); a relative folder is taken beside the executable; empty when
// the file does not set it (the front end then uses "Client" there).
std::string LerPastaClienteTEF(const QString& ini = {});
// The folder of the acquirer's TEF library (PayGo Web, CliSiTef, Elgin,
// Scope, TPag; the installation folder for PayKit): key PathDLL of section
// [TEF] in "Pdv.ini" beside the executable (or `ini`), a relative folder
// taken beside the executable; empty when the file does not set it (each
// library is then looked for beside the executable).
std::string LerPathDLLTEF(const QString& ini = {});

class TFrmTef : public QWidget, public pdv::core::TefFrontEnd, public CartaoFrontEnd {
public:
    // conexao: the main database (payment lines); imprimir: the receipt
    // printer (the program's printer module when empty).
    explicit TFrmTef(pdv::db::Connection* conexao, std::function<void(const std::string&)> imprimir = {},
                     QWidget* parent = nullptr);

    TKitTEFAPI KitTEFAPI1;
    QLabel* PMain;
    QFrame* pMensagem;
    QLabel* pMensagemOperador;
    QLabel* pMensagemCliente;
    QFrame* pLogs;
    QPlainTextEdit* mLog;
    QPlainTextEdit* mImpressao;
    QPushButton* btnLimparLog;
    QFrame* pQRCode;
    QLabel* imgQRCode;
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

    bool AdicionarPagamento(const std::string& Indice, Currency AValor, Currency FTotalVenda, Currency FTotalPago,
                            int FCodigo);
    void FinalizarVenda();
    void CancelarVenda();
    void Administrativo() override;
    Desfecho PagarCartao(const PedidoCartao& pedido) override;
    Desfecho ConfirmarCartoes(int venda) override;
    void DesfazerCartoes(int venda) override;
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

    void AdicionarLog(const QString& l);
    void ExibirMensagens(const QString* Operador, const QString* Cliente);
    void LimparMensagens();
    void ExibirPainelQRCode();
    void OcultarPainelQRCode();
    void ImprimirComprovantes();
    void actLimparLogExecute();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void GravarDadosTEF(int FCodigo, const std::string& Indice);
    void ImprimirComprovante(const std::vector<std::string>& linhas);
    bool ImprimirViaCliente();
    // True when the approval of a payment response is on its payment line
    // (its NSU on a line of the sale the response names, FEZ_TEF 'S').
    bool LinhaDaRespostaGravada(const TKitTEFResp& R);
    void LimparLinhaDaResposta(const TKitTEFResp& R);
    // True when the response's line is written on a finished sale.
    bool VendaDaRespostaFinalizada(const TKitTEFResp& R);

    pdv::db::Connection* fConexao;
    std::function<void(const std::string&)> fImprimir;
    bool fConfirmarAutomaticamente = false;
    // The configured handling of a pending transaction; the component
    // itself always asks, so that the payment line is checked first.
    TKitTEFTratamentoTransacaoPendente fTratamentoPendente = TKitTEFTratamentoTransacaoPendente::tefpenConfirmar;
    bool fEsc = false;
    int fGerenciador = 0;
    // The last conclusion's outcome: set by FinalizarVenda, read by
    // ConfirmarCartoes.
    Desfecho fConclusao = Desfecho::feito();
    // The sale whose vouchers did not print after their confirmation (0:
    // none); its responses stay kept until they are printed again.
    std::string fComprovantesNaoImpressos;
    // True when the kept responses belong to this sale.
    bool RespostasDaVenda(int venda);
    // Undoes the last response at the acquirer (NCN) and forgets it.
    void DesfazerUltimaResposta();
};

}  // namespace pdv::tef
