#pragma once
// The TEF front end: the one window through which the checkout reaches card
// payment. The card service (ServicoCartao) does the work; the window shows
// what it asks. Every operator dialog goes through the modal layer.

#include <QDateTime>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "tef/front/ServicoCartao.h"
#include "tef/frDialogosTEF.h"

class QLabel;
class QPlainTextEdit;
class QFrame;
class QPushButton;

namespace pdv::db {
class Connection;
}

namespace pdv::tef {

// The kind of field the capture dialog uses for a field definition, and
// whether its answer box is read-only.
TTipoCampo TipoCampoDaDefinicao(const TKitTEFAPIDefinicaoCampo& d, bool* SomenteLeitura = nullptr);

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

// The window of the card service: it shows what the service asks (the
// operator's and the customer's messages, the QR code, the log) and asks the
// operator through the TEF dialogs; Esc gives up a wait.
class TFrmTef : public QWidget, public TelaCartao, public ServicoCartao {
public:
    // conexao: the main database (payment lines); imprimir: the receipt
    // printer (the start-up's printer module; empty: a receipt raises an error).
    explicit TFrmTef(pdv::db::Connection* conexao, std::function<void(const std::string&)> imprimir = {},
                     QWidget* parent = nullptr);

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

    void ExibirMensagens(const QString* Operador, const QString* Cliente);
    void LimparMensagens();
    void ExibirPainelQRCode();
    void OcultarPainelQRCode();
    void actLimparLogExecute();

    // TelaCartao
    void MostrarTela() override { show(); }
    void EsconderTela() override { hide(); }
    void TituloTela(const QString& t) override { setWindowTitle(t); }
    void NovaOperacao() override;
    void EsquecerCancelamento() override { fEsc = false; }
    bool Aguardar() override;
    bool CancelamentoPedido() override { return fEsc; }
    void MostrarMensagens(const QString* operador, const QString* cliente) override { ExibirMensagens(operador, cliente); }
    void MensagemTemporizada(const QString& texto, int milissegundos) override;
    void PerguntarCampo(const TKitTEFAPIDefinicaoCampo& definicao, std::string& resposta, bool& validado,
                        bool& cancelado) override;
    void PerguntarMenu(const QString& titulo, const QStringList& opcoes, int32_t& item) override;
    void MostrarQRCode(const std::string& dados) override;
    void OcultarQRCode() override { OcultarPainelQRCode(); }
    void Registrar(const QString& linha) override;
    void ComprovanteImpresso() override;
    void Avisar(const QString& texto, pdv::ui::MsgKind tipo) override;
    void Erro(const QString& texto) override;
    bool Confirmar(const QString& texto) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool fEsc = false;
};

}  // namespace pdv::tef
