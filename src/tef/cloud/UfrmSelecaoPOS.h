#pragma once
// The choice of the POS terminal when the shop's account has several.

#include <QDialog>

#include "platform/money/currency.h"
#include "tef/cloud/uDMSuperTEF.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace pdv::tef::cloud {

class TfrmSelecaoPOS : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelecaoPOS(QWidget* parent = nullptr);

    // Shows the window modally; true with the chosen terminal on OK, false
    // with an empty record otherwise.
    static bool Execute(const TClienteTEF& ACliente, const QString& AClienteVenda, Currency AValor,
                        const QString& ADescricaoPagamento, TPosDispositivo& APosSelecionado);

    void Preencher(const TClienteTEF& ACliente, const QString& AClienteVenda, Currency AValor,
                   const QString& ADescricaoPagamento);
    void FormCreate();
    void lvPOSData();
    void lvPOSSelectItem(QListWidgetItem* item, bool selecionado);
    void btnConfirmarClick();
    void lvPOSDblClick();

    int IndiceSelecionado() const { return fIndice; }
    const TPosDispositivo& PosSelecionado() const { return fPos; }

    QLabel* lblTitulo;
    QLabel* lblEmpresa;
    QLabel* lblCliente;
    QLabel* lblValor;
    QLabel* lblTipoPagamento;
    QListWidget* lvPOS;
    QPushButton* btnConfirmar;
    QPushButton* btnCancelar;

private:
    TClienteTEF fCliente;
    int fIndice = -1;
    TPosDispositivo fPos;
};

}  // namespace pdv::tef::cloud
