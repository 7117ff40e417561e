#pragma once
// The cloud POS payment window: runs one payment from the choice of the
// terminal to the final answer, with the value, the kind and the messages
// for the operator and the customer. Not modal: the program's other windows
// keep taking input while the terminal waits for the card.

#include <QWidget>
#include <cstdint>
#include <functional>

#include "platform/money/currency.h"
#include "tef/cloud/uDMSuperTEF.h"

class QLabel;
class QProgressBar;
class QFrame;

namespace pdv::tef::cloud {

class TfrmSuperTEF : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSuperTEF(TDMSuperTEF& dm, QWidget* parent = nullptr);

    // Runs one payment; returns its status code (4 approved, 5 refused,
    // cancelled or failed, 999 unknown to the service, or the service's
    // own code). AUniqueId is -1 until a payment exists.
    int ExecutarTransacao(const TClienteTEF& ACliente, const QString& AClienteVenda, int ATimeOutSegundos,
                          const std::string& ADescricaoPagamento, const std::string& AOrderId, int& AUniqueId,
                          int AInstallmentCount, int AInstallmentType, int ATipo, Currency AValor);

    // Follows a payment already created at the service and still waiting at
    // the terminal (found after a stop): the same wait, time-out and last
    // question as a new payment; returns its status code.
    int AcompanharTransacao(int AUniqueId, int ATimeOutSegundos, int ATipo, Currency AValor);

    void Preparar(Currency AValor, const QString& ADescricaoPagamento);
    void AtualizarStatus(const QString& AMsgOperador, const QString& AMsgCliente, int AProgresso);
    void Finalizar(bool ASucesso, const QString& AMensagemFinal);
    void FormShow();

    // Pauses and clock of the wait (tests run them at once); the pause
    // between status requests.
    std::function<void(int ms)> Dormir;
    std::function<int64_t()> RelogioMs;
    int IntervaloConsultaMs = 5000;

    QLabel* lblTitulo;
    QLabel* lblValor;
    QLabel* lblTipo;
    QLabel* imgTipo;
    QFrame* pnlOperador;
    QFrame* pnlCliente;
    QLabel* lblMsgOperador;
    QLabel* lblMsgCliente;
    QProgressBar* pbProgresso;

protected:
    void showEvent(QShowEvent* e) override;

private:
    int Aguardar(int id, int ATimeOutSegundos);

    TDMSuperTEF& fDM;
};

}  // namespace pdv::tef::cloud
