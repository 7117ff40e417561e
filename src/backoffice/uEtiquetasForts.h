#pragma once
// TfrmEtiquetasForts: the layout labels. The queue is printed through one of
// the fixed layouts on a page printer (size text and columns choose it) or
// sent as EPL2 to a thermal label printer ("Zebra Serial"). When shown it
// takes over the label queue handed in, filled by the product register.

#include "backoffice/uEtiquetasFila.h"
#include "backoffice/uEtiquetasTela.h"

class QComboBox;

namespace pdv::backoffice {

class TfrmEtiquetasForts : public TfrmEtiquetasTela {
public:
    // principal: the queue taken over when the form shows (null: none).
    explicit TfrmEtiquetasForts(pdv::core::TDados& dados, QWidget* parent = nullptr, FilaEtiquetas* principal = nullptr);

    QComboBox *ComboBox1, *ComboBox2;  // size text; label printer port
    // The installed printers, the system's default chosen at first; the
    // layouts print on the one chosen.
    QComboBox* cbImpressoras;
    QSpinBox* qtcoluns;
    QPushButton *btnZebra, *btnSair;

    std::vector<EtiquetaLayout> cdsProduto;

    // Takes over the rows of the queue handed in (then empties it); their
    // last-purchase date and marker are read from their own PRODUTO row.
    void FormShow();
    void Imprimir() override;
    // "Zebra Serial": the EPL2 stream to the port of ComboBox2.
    void btnZebraClick();
    // The delete icon of a queued row: asks first.
    void ExcluirComPergunta(int linha);

protected:
    int quantidadeFila() const override { return static_cast<int>(cdsProduto.size()); }
    void adicionarNaFila(const QVariantMap& produto, int quantidade) override;
    void removerDaFila(int linha) override { cdsProduto.erase(cdsProduto.begin() + linha); }
    void limparFila() override { cdsProduto.clear(); }
    std::vector<EtiquetaLayout> fila() const override { return cdsProduto; }
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void tomarFila(FilaEtiquetas& principal);
    FilaEtiquetas* principal_;
};

}  // namespace pdv::backoffice
