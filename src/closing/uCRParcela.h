#pragma once
// Instalments form: turns one payment line into receivable instalments
// (CRECEBER), which the operator may edit, delete and regenerate before
// concluding. The generation itself is a plain function the tests call.
#include "closing/Fechamento.h"
#include "platform/ui/Form.h"
#include "receivables/ServicosReceber.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace pdv::closing {

// Deletes the instalments of (venda, opcao) and writes `quantidade` new ones,
// `intervalo` days apart; the first instalment takes the rounding remainder.
void GeraParcelas(pdv::core::TDados& dados, const PedidoParcelas& p, int quantidade, int intervalo);
// The shown instalments (and the remittance of any that has one) removed.
void ExcluiParcelas(pdv::core::TDados& dados, int idVenda, const QString& opcao);
// Sum of the instalments of (venda, opcao) equals valor (nothing shown passes).
bool ConfereTotal(pdv::core::TDados& dados, int idVenda, const QString& opcao, Currency valor);

class TfrmCRParcela : public pdv::ui::Form {
public:
    // servicos: the start-up's printer (carnê on the roll) and collection
    // module (bank slips).
    TfrmCRParcela(pdv::core::TDados& dados, const PedidoParcelas& pedido, QWidget* owner = nullptr,
                  pdv::receivables::ServicosReceber servicos = {});

    // Shows the form modally: Feito when the operator concluded, Cancelado
    // when they went back.
    static Desfecho Mostra(pdv::core::TDados& dados, const PedidoParcelas& pedido,
                           pdv::receivables::ServicosReceber servicos = {});

    void FormShow();
    void cxGerarClick();
    void cxExcluirClick();
    void cxVoltarClick();
    void cxAvancarClick();
    // Bank slips of the shown instalments: numbered, printed and, when the
    // operator wants, e-mailed to the customer.
    void cxBoletoClick();
    // Shows the carnê panel ("Visualizar" page preview, "Bobina" receipt roll).
    void cxCarneClick();
    void Button1Click();  // Visualizar
    void Button2Click();  // Bobina
    void Button3Click();  // Sair
    void carregaGrade();

    QLineEdit* edtTotal;
    QLineEdit* edtParcela;
    QLineEdit* edtIntervalo;
    QTableWidget* DBGridEh1;
    QPushButton *cxGerar, *cxExcluir, *cxVoltar, *cxBoleto, *cxCarne, *cxAvancar;
    QGroupBox* pnImpressao;
    QPushButton *Button1, *Button2, *Button3;
    bool PodeFechar = false;
    bool concluido = false;  // the operator concluded (the answer Mostra gives)

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void gradeEditada(int linha, int coluna);
    pdv::core::TDados& dados_;
    PedidoParcelas p_;
    const pdv::receivables::ServicosReceber servicos_;
    bool carregando_ = false, mostrou_ = false;
};

}  // namespace pdv::closing
