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
    static bool Mostra(pdv::core::TDados& dados, const PedidoDeposito& pedido);

    void FormCreate();
    void btnAvancarClick();
    void btnVoltarClick();

    QComboBox* DBLookupComboboxEh1;
    QPushButton* btnAvancar;
    QPushButton* btnVoltar;
    bool PodeFechar = false;

protected:
    void FormActivate() override;
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;

private:
    pdv::core::TDados& dados_;
    PedidoDeposito p_;
};

}  // namespace pdv::closing
