#pragma once
// Settlement of one receivable: the proposed interest for late payment, the
// discount, plan, payment form and account, and the amount received. The
// rules are in Receber.h; the form keeps the fields and routes the keys.
#include "platform/ui/Form.h"
#include "receivables/Receber.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pdv::receivables {

class TfrmBaixaReceber : public pdv::ui::Form {
public:
    TfrmBaixaReceber(pdv::core::TDados& dados, const LinhaReceber& conta, const Origem& origem, QWidget* owner = nullptr);

    // Shows the dialog modally on the receivable; the receipt's code once
    // saved, 0 otherwise.
    static int Mostra(pdv::core::TDados& dados, const LinhaReceber& conta, const Origem& origem, QWidget* owner = nullptr);

    void FormShow();
    void cxGravarClick();
    void cxSairClick();
    void edtPercJurosExit();
    void edtJurosExit();
    void edtPercDescontoExit();
    void edtDescontoExit();

    QLineEdit *edtCliente, *edtDoc, *edtEmissao, *edtVencimento, *edtValorParcela, *edtPercJuros, *edtJuros,
        *edtPercDesconto, *edtDesconto, *edtSaldoJuros, *edtTSaldo, *edtValorRecebido, *edtData, *edtCheque;
    QLabel* lblAtraso;
    QComboBox *cbPlano, *cbFormaPgto, *cbConta;
    QPushButton *cxGravar, *cxSair;
    int recibo = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void leCampos();
    void mostraCampos();
    pdv::core::TDados& dados_;
    const Origem origem_;
    LinhaReceber conta_;
    Baixa b_;
};

}  // namespace pdv::receivables
