#pragma once
// TFrmTabela: the read-only reference of the tax-situation codes a product's
// tax fields take ("Informações ICMS"): origin, CST ICMS, CSOSN, CST PIS and
// COFINS, CST IBS and CBS. Created on first use and kept for the run; shown
// without blocking the product register.

#include "platform/ui/Form.h"

#include <QPointer>

class QPlainTextEdit;

namespace pdv::backoffice {

class TFrmTabela : public pdv::ui::Form {
public:
    explicit TFrmTabela(QWidget* parent = nullptr);
    QPlainTextEdit* Memo1;
    // The text shown, line by line.
    static QString Texto();
    // Shows the reference (creating it the first time).
    static TFrmTabela& Mostrar(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    static QPointer<TFrmTabela> instancia_;
};

}  // namespace pdv::backoffice
