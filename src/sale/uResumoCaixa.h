#pragma once
// "Resumo Caixa": the summary of a user's till period, read-only during the
// shift (F8) or with the counted cash and the closing (F2 with the till
// open). In a blind closing the amounts stay hidden.
#include "platform/ui/Form.h"
#include "sale/ResumoCaixa.h"

#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace pdv::core {
class TDados;
}

namespace pdv::sale {

class TfrmResumoCaixa : public pdv::ui::Form {
public:
    // impressora: the start-up's receipt printer (null: one of this terminal's row).
    explicit TfrmResumoCaixa(pdv::core::TDados& dados, QWidget* owner = nullptr,
                             pdv::peripherals::TDMImpressao* impressora = nullptr);

    int FLote = 0;
    int FUsuario = 0;
    bool VwResumo = false;
    int Tag = 0;

    void FormShow();
    void btnImprimirClick();
    void btnReciboClick();
    void btnFinalizarClick();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    TResumo* resumo() { return resumo_.get(); }
    // The form's answer to its opener: the takings were posted by F10, so
    // the till may be closed (also when the report then failed to print).
    bool podeFecharCaixa() const { return podeFecharCaixa_; }

    QTableWidget* DBGridEh1;
    QFrame* Panel3;
    QLabel *lblTEntrada, *lblTSaida, *lblTTotal, *Label3, *Label7;
    QLineEdit* edtValor;
    QPushButton *btnRecibo, *btnFinalizar, *btnImprimir;
    QFrame* pnImpressao;
    QPushButton *Button1, *Button2, *Button3;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    bool FormKeyDown(int key);
    void mostraLinhas();
    void mostraErro(const std::exception& e);
    // R1 (and R2 for the closing) on the typed amount; nothing when it may
    // be recorded.
    std::optional<pdv::Currency> contado(bool r2);
    bool valoresVisiveis() const;

    pdv::core::TDados& dados_;
    pdv::peripherals::TDMImpressao* impressora_;
    std::unique_ptr<TResumo> resumo_;
    bool mostrado_ = false;
    bool podeFecharCaixa_ = false;
};

}  // namespace pdv::sale
