/*
 * Lets the user pick one picture file, by one of two routes. With no fixed folder, escolherImagem
 * hands over to the desktop's file dialog; otherwise it builds a modal list of that folder's
 * pictures with a preview. The list holds bare file names, and both the preview and the final
 * choice rebuild the path from the stored folder. The chosen path is set just before the form is
 * accepted, so the caller reads it after the modal loop ends.
 */
#include "backoffice/uEscolhaImagem.h"

#include "platform/ui/Modal.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace pdv::backoffice {

namespace {
// Side in pixels of the square preview; the label size and the decoding size both come from it, so
// a picture fits without clipping.
constexpr int kPrevia = 240;
}

QStringList padroesDoFiltro(const QString& filtro)
{
    QStringList r;
    static const QRegularExpression padrao(QStringLiteral(R"(\*\.[A-Za-z0-9]+)"));
    for (auto it = padrao.globalMatch(filtro); it.hasNext();) {
        const QString p = it.next().captured(0).toLower();
        if (!r.contains(p)) r << p;
    }
    return r;
}

TfrmEscolhaImagem::TfrmEscolhaImagem(const QString& titulo, const QString& pasta, const QStringList& padroes,
                                     QWidget* parent)
    : Form(parent, QStringLiteral("frmEscolhaImagem")), pasta_(pasta)
{
    setWindowTitle(titulo);
    auto* raiz = new QVBoxLayout(this);
    auto* corpo = new QHBoxLayout;
    lstImagens = new QListWidget(this);
    lstImagens->setObjectName(QStringLiteral("lstImagens"));
    lstImagens->setMinimumWidth(260);
    imgPrevia = new QLabel(this);
    imgPrevia->setObjectName(QStringLiteral("imgPrevia"));
    imgPrevia->setFixedSize(kPrevia, kPrevia);
    imgPrevia->setAlignment(Qt::AlignCenter);
    corpo->addWidget(lstImagens, 1);
    corpo->addWidget(imgPrevia);
    raiz->addLayout(corpo);
    auto* botoes = new QHBoxLayout;
    btnEscolher = new QPushButton(QStringLiteral("Escolher"), this);
    btnEscolher->setObjectName(QStringLiteral("btnEscolher"));
    btnEscolher->setDefault(true);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    botoes->addStretch();
    botoes->addWidget(btnEscolher);
    botoes->addWidget(btnCancelar);
    raiz->addLayout(botoes);

    // The folder's own regular files only: a link could name any file the
    // checkout's account may read.
    QStringList filtros;
    for (const QString& p : padroes) filtros << p << p.toUpper();
    const QFileInfoList arquivos =
        QDir(pasta).entryInfoList(filtros, QDir::Files | QDir::NoSymLinks | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& f : arquivos) lstImagens->addItem(f.fileName());
    // The row is chosen before the signals are connected, so the call at the end of the
    // constructor has to draw the first preview.
    if (lstImagens->count() > 0) lstImagens->setCurrentRow(0);

    connect(lstImagens, &QListWidget::currentRowChanged, this, [this] { mostrarPrevia(); });
    connect(lstImagens, &QListWidget::itemActivated, this, [this] { btnEscolherClick(); });
    connect(btnEscolher, &QPushButton::clicked, this, [this] { btnEscolherClick(); });
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    mostrarPrevia();
}

int TfrmEscolhaImagem::quantidade() const { return lstImagens->count(); }

void TfrmEscolhaImagem::mostrarPrevia()
{
    // Cleared first, so a file that cannot be decoded leaves a blank preview and not the previous
    // picture.
    imgPrevia->clear();
    const QListWidgetItem* item = lstImagens->currentItem();
    if (!item) return;
    QImageReader leitor(QDir(pasta_).filePath(item->text()));
    leitor.setAutoTransform(true);
    const QSize tamanho = leitor.size();
    // Scaling inside the reader avoids a full-size pixmap: 4000x3000 is read as 240x180. Turned
    // upright by the auto transform it becomes 180x240, which still fits.
    if (tamanho.isValid()) leitor.setScaledSize(tamanho.scaled(kPrevia, kPrevia, Qt::KeepAspectRatio));
    const QImage img = leitor.read();
    if (!img.isNull()) imgPrevia->setPixmap(QPixmap::fromImage(img));
}

void TfrmEscolhaImagem::btnEscolherClick()
{
    const QListWidgetItem* item = lstImagens->currentItem();
    if (!item) return;
    escolhida_ = QDir(pasta_).filePath(item->text());
    accept();
}

std::optional<QString> escolherImagem(const QString& titulo, const QString& filtro, const QString& pastaFixa,
                                      QWidget* parent)
{
    if (pastaFixa.isEmpty()) return pdv::ui::chooseFileToOpen(titulo, filtro, parent);
    TfrmEscolhaImagem f(titulo, pastaFixa, padroesDoFiltro(filtro), parent);
    // Tested before the form is run, so an empty folder gives a message instead of an empty list.
    if (f.quantidade() == 0) {
        pdv::ui::showMessage(QStringLiteral("Nenhuma imagem na pasta %1.").arg(QDir::toNativeSeparators(pastaFixa)),
                             pdv::ui::MsgKind::Warning, parent);
        return std::nullopt;
    }
    if (pdv::ui::execModal(f) != QDialog::Accepted || f.escolhida().isEmpty()) return std::nullopt;
    return f.escolhida();
}

}  // namespace pdv::backoffice
