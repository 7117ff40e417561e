#pragma once
// TfrmEtiquetasFast: the template labels. The operator queues products and
// prints them through the chosen label model on any installed printer. The
// model, printer, search kind, preview choice and quantity are remembered in
// "Position.ini", section [Etiquetas].

#include "backoffice/uEtiquetasTela.h"

class QComboBox;

namespace pdv::backoffice {

class TfrmEtiquetasFast : public TfrmEtiquetasTela {
public:
    explicit TfrmEtiquetasFast(pdv::core::TDados& dados, QWidget* parent = nullptr);

    QComboBox *cbModeloEtq, *cbImpressoras;
    // Default: "Position.ini" beside the executable.
    QString arquivoPosicao;

    // The form's own queue (the templates read it as "frxDBProduto").
    std::vector<EtiquetaLayout> cdsProduto;

    void FormShow();
    void SalvarPosicao() const;
    void Imprimir() override;

protected:
    int quantidadeFila() const override { return static_cast<int>(cdsProduto.size()); }
    void adicionarNaFila(const QVariantMap& produto, int quantidade) override;
    void removerDaFila(int linha) override;
    void limparFila() override { cdsProduto.clear(); }
    std::vector<EtiquetaLayout> fila() const override { return cdsProduto; }
    void aoFechar() override { SalvarPosicao(); }
    void showEvent(QShowEvent* e) override;
};

}  // namespace pdv::backoffice
