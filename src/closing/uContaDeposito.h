#pragma once
// Deposit account form: which bank account received a payment made by
// deposit; records it as one ledger row of movement 'DP'.
#include "closing/Fechamento.h"
#include "platform/ui/Form.h"

class QComboBox;
class QPushButton;

namespace pdv::closing {

// The ledger row of a deposit into account `conta`.
void LancaDepositoConta(pdv::core::TDados& dados, const PedidoDeposito& p, int conta);

class TFrmContaDeposito : public pdv::ui::Form {
public:
    TFrmContaDeposito(pdv::core::TDados& dados, const PedidoDeposito& pedido, QWidget* owner = nullptr);
    // Shows the form modally: Feito when the account was recorded,
    // Cancelado when the operator went back.
    static Desfecho Mostra(pdv::core::TDados& dados, const PedidoDeposito& pedido);

    void FormCreate();
    void btnAvancarClick();
    void btnVoltarClick();

    QComboBox* DBLookupComboboxEh1;
    QPushButton* btnAvancar;
    QPushButton* btnVoltar;
    bool PodeFechar = false;
    bool concluido = false;  // the operator concluded (the answer Mostra gives)

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;

private:
    pdv::core::TDados& dados_;
    PedidoDeposito p_;
};

}  // namespace pdv::closing
