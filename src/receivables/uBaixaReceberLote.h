#pragma once
// Batch settlement: one payment over a customer's marked instalments. The
// apportioning and the writes are in Receber.h.
#include "platform/ui/Form.h"
#include "receivables/Receber.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace pdv::receivables {

class TfrmBaixaReceberLote : public pdv::ui::Form {
public:
    TfrmBaixaReceberLote(pdv::core::TDados& dados, std::vector<LinhaLote> linhas, const Origem& origem,
                         QWidget* owner = nullptr);

    // Reads the customer's marked rows; with fewer than two the refusal is
    // shown and no dialog opens. The batch's code once saved, 0 otherwise.
    static int Mostra(pdv::core::TDados& dados, int cliente, const Origem& origem, QWidget* owner = nullptr);

    void FormShow();
    void cxGravarClick();
    void cxSairClick();
    void edtJurosPercExit();
    void edtJurosValorExit();
    void edtDescontoPercExit();
    void edtDescontoValorExit();
    void edtTotalRecebidoExit();

    QLineEdit *edtLote, *edtData, *edtSaldo, *edtJurosPerc, *edtJurosValor, *edtTotalCJuros, *edtDescontoPerc,
        *edtDescontoValor, *edtTotalFinal, *edtTotalRecebido;
    QComboBox *cbPlano, *cbConta, *cbFormaPgto;
    QTableWidget* gridParcelas;
    QPushButton *cxGravar, *cxSair;
    int lote = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void leCampos();
    void mostraCampos();
    void ajustaGrade();
    pdv::core::TDados& dados_;
    const Origem origem_;
    std::vector<LinhaLote> linhas_;
    Lote l_;
};

}  // namespace pdv::receivables
