/*
 * Shows the pages of a carnê as images in a dialog and, on request, draws the same pages again on
 * a printer. MostraCarne writes the PDF first, then builds the dialog and runs it modally; the
 * dialog displays the path but does not read the PDF. Screen and paper are both drawn from the
 * dialog's own copy of the carnê, with page indexes counted from 0.
 */
#include "receivables/uPreviewCarne.h"

#include "platform/ui/Modal.h"
#include "platform/ui/Rolagem.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <stdexcept>

namespace pdv::receivables {

// The page count is taken from the parameter because carne_ is declared after Paginas and is not
// yet constructed at that point.
TfrmPreviewCarne::TfrmPreviewCarne(const TCarne& carne, const QString& arquivoPdf, QWidget* parent)
    : QDialog(parent), Arquivo(arquivoPdf), Paginas(CarnePaginas(carne)), carne_(carne)
{
    setObjectName(QStringLiteral("frmPreviewCarne"));
    setWindowTitle(QString::fromUtf8("Carnê"));
    auto* lay = new QVBoxLayout(this);
    auto* area = new QScrollArea(this);
    auto* paginas = new QWidget(area);
    auto* lp = new QVBoxLayout(paginas);
    for (int i = 0; i < Paginas; ++i) {
        auto* l = new QLabel(paginas);
        l->setPixmap(QPixmap::fromImage(CarneImagem(carne_, i, 72)));
        lp->addWidget(l);
    }
    area->setWidget(paginas);
    lay->addWidget(area);
    auto* rodape = new QHBoxLayout;
    auto* arquivo = new QLabel(QStringLiteral("Arquivo: ") + Arquivo, this);
    arquivo->setObjectName(QStringLiteral("lblArquivo"));
    arquivo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rodape->addWidget(arquivo, 1);
    auto* imprimir = new QPushButton(QStringLiteral("Imprimir"), this);
    imprimir->setObjectName(QStringLiteral("btnImprimir"));
    auto* fechar = new QPushButton(QStringLiteral("Fechar"), this);
    fechar->setObjectName(QStringLiteral("btnFechar"));
    rodape->addWidget(imprimir);
    rodape->addWidget(fechar);
    lay->addLayout(rodape);
    connect(fechar, &QPushButton::clicked, this, [this] { accept(); });
    // Printer failures are caught here and shown, since an exception must not escape into Qt's
    // event loop.
    connect(imprimir, &QPushButton::clicked, this, [this] {
        try {
            Imprimir();
        } catch (const std::exception& e) {
            pdv::ui::showError(QString::fromUtf8(e.what()), this);
        }
    });
    resize(pdv::ui::cabeNaTela(*this, QSize(700, 800)));
}

void TfrmPreviewCarne::Imprimir()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setFullPage(true);
    // Runs after the default page setup, so the hook can override it, and before the painter opens
    // the printer.
    if (OnConfigurarImpressora) OnConfigurarImpressora(printer);
    QPainter p;
    if (!p.begin(&printer))
        throw std::runtime_error(QString::fromUtf8("Não foi possível imprimir o carnê.").toStdString());
    // A new page is started before each page but the first, so 3 pages take 2 breaks and leave no
    // blank sheet at the end. With a count of 0, page 0 is still drawn once.
    for (int i = 0; i < std::max(1, Paginas); ++i) {
        if (i > 0) printer.newPage();
        DesenhaCarne(p, printer.pageRect(QPrinter::DevicePixel), carne_, i);
    }
    p.end();
}

void MostraCarne(const TCarne& carne, const QString& arquivoPdf, QWidget* parent)
{
    CarnePdf(carne, arquivoPdf);
    TfrmPreviewCarne f(carne, arquivoPdf, parent);
    pdv::ui::execModal(f);
}

}  // namespace pdv::receivables
