#pragma once
// Preview of a carnê: its pages on screen, the PDF it was written to, and a
// button that prints the pages on the default page printer.
#include "receivables/uCarne.h"

#include <QDialog>
#include <QString>

#include <functional>

class QPrinter;

namespace pdv::receivables {

class TfrmPreviewCarne : public QDialog {
public:
    TfrmPreviewCarne(const TCarne& carne, const QString& arquivoPdf, QWidget* parent = nullptr);

    QString Arquivo;   // the PDF of the carnê
    int Paginas = 0;
    // Prints every page; raises std::runtime_error when the printer fails.
    void Imprimir();
    // Called before printing (tests switch the printer to a PDF file).
    std::function<void(QPrinter&)> OnConfigurarImpressora;

private:
    TCarne carne_;
};

// Writes the carnê to the PDF and shows the preview modally.
void MostraCarne(const TCarne& carne, const QString& arquivoPdf, QWidget* parent = nullptr);

}  // namespace pdv::receivables
