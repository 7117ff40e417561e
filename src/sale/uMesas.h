#pragma once
// The two small dialogs of the restaurant and delivery modes: the transfer
// of a table's or comanda's consumption onto another ("Transferir Mesa /
// Comanda") and the courier list ("Lista de Entregadores").
#include "platform/ui/Form.h"
#include "sale/Delivery.h"

#include <vector>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace pdv::sale {

class TMesas;

class TfrmTransfComanda : public pdv::ui::Form {
public:
    TfrmTransfComanda(TMesas& mesas, QWidget* owner = nullptr);

    void Transfere();
    void btnGravarClick() { Transfere(); }
    void btnCancelarClick() { reject(); }
    bool transferiu = false;
    int vendaDestino = 0;

    QLineEdit *edtOrigem, *edtDestino;
    QPushButton *btnGravar, *btnCancelar;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    TMesas& mesas_;
};

class TFrmConsEntregador : public pdv::ui::Form {
public:
    TFrmConsEntregador(const TDelivery& delivery, QWidget* owner = nullptr);

    int idEntregador = 0;
    QString vNome;

    void FormShow();
    void FiltraEntregadores();
    void edtLocChange() { FiltraEntregadores(); }
    void DBGrid1DblClick();
    void toma();  // Enter: the current courier, closing

    QLineEdit* edtLoc;
    QTableWidget* DBGrid1;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    const TDelivery& delivery_;
    std::vector<Entregador> lista_;
};

}  // namespace pdv::sale
