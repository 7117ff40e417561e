#pragma once
// The TEF front end: the one window through which the checkout reaches card
// payment. It owns the TEF API component, configures it from the terminal's
// settings, runs card payment lines, confirms and prints or undoes the
// sale's card transactions and runs the acquirer's administrative function.
// Every operator dialog goes through the modal layer.

#include <QWidget>
#include <functional>
#include <string>

#include "core/TefSeam.h"
#include "platform/money/currency.h"
#include "tef/KitTEFAPI.h"
#include "tef/frDialogosTEF.h"

class QLabel;
class QPlainTextEdit;
class QFrame;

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

class TFrmTef : public QWidget, public pdv::core::TefFrontEnd {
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

    TStatusVenda StatusVenda = TStatusVenda::stsLivre;
    int FImprimeViaClienteIndex = 0;
    Currency FTotalVenda, FTotalPago;
    // The folder that holds "Req" and "Resp" of the text-file TEF
    // ("Client" beside the executable when empty).
    std::string PastaClienteTEF;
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
    void Administrativo();
    bool TestarComunicacao();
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
    void ImprimirComprovantes();
    void actLimparLogExecute();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void GravarDadosTEF(int FCodigo, const std::string& Indice);
    void ImprimirComprovante(const std::vector<std::string>& linhas);
    bool ImprimirViaCliente();

    pdv::db::Connection* fConexao;
    std::function<void(const std::string&)> fImprimir;
    bool fConfirmarAutomaticamente = false;
    bool fEsc = false;
    int fGerenciador = 0;
};

}  // namespace pdv::tef
