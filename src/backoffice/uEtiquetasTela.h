#pragma once
// What the two label forms share: the product search (by barcode, code or
// description), the quantity asked when a result is queued, the queue grid,
// the keys and the closing question.

#include "backoffice/uEtiquetas.h"
#include "platform/ui/Form.h"

#include <QVariantMap>
#include <functional>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace pdv::core {
class TDados;
}

namespace pdv::backoffice {

class TfrmEtiquetasTela : public pdv::ui::Form {
public:
    TfrmEtiquetasTela(pdv::core::TDados& dados, const QString& nome, const QStringList& tiposBusca, QWidget* parent);

    QLineEdit* edtBusca;
    QRadioButton* rgTipoBusca[3];  // barcode, code, description
    QSpinBox* edtQtdeEtq;
    QCheckBox* chkVisualizar;
    QTableWidget *gridBusca, *gridEtiquetas;
    QPushButton *btnImprimir, *btnLimpar;

    int tipoBusca() const;
    void setTipoBusca(int t);
    // F2: barcode, code, description, barcode again.
    void ProximoTipoBusca();
    // Runs on every change of the search box.
    void Pesquisar();
    const std::vector<QVariantMap>& resultados() const { return resultados_; }
    // Enter or double click on a result: the quantity question, then the rows.
    void AdicionarResultado(int linha);
    // Double click on a queued row.
    void ExcluirEtiqueta(int linha);
    void LimparClick();
    virtual void Imprimir() = 0;

    // Where printing without preview goes (tests turn it into a PDF file).
    std::function<void(QPrinter&)> configurarImpressora;

protected:
    // The queue of the form.
    virtual int quantidadeFila() const = 0;
    virtual void adicionarNaFila(const QVariantMap& produto, int quantidade) = 0;
    virtual void removerDaFila(int linha) = 0;
    virtual void limparFila() = 0;
    virtual std::vector<EtiquetaLayout> fila() const = 0;
    // Before the closing (the template form saves its settings there).
    virtual void aoFechar() {}
    void mostrarFila();
    QString fantasia() const;
    // Runs `f` and shows "Falha: " and the message when it throws.
    void protegido(const std::function<void()>& f);
    static EtiquetaLayout DoProduto(const QVariantMap& p);

    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

    pdv::core::TDados& dados_;
    std::vector<QVariantMap> resultados_;
    QWidget* painelOpcoes_;  // the form's own controls go here
    bool colunaExcluir_ = false;  // the queue grid starts with a delete icon
};

}  // namespace pdv::backoffice
