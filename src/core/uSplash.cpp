/*
 * Shows a frameless window with the configured opening picture and closes it after three seconds.
 * showEvent leads to FormShow, which reads the path from qryParametro, loads the picture and
 * starts Timer1, whose timeout closes the form. A double click on the picture pauses that
 * countdown, stores another path in the same row and starts the countdown again.
 */
#include "core/uSplash.h"

#include "core/Udados.h"
#include "platform/ui/Modal.h"

#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

namespace pdv::core {

TfrmSplash::TfrmSplash(TDados& dados, QWidget* owner) : Form(owner, QStringLiteral("frmSplash")), dados_(dados)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(511, 484);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setAttribute(Qt::WA_TranslucentBackground);
    // QLabel has no double-click signal, so the form watches the label's events and picks the
    // double click out in eventFilter.
    Image1->installEventFilter(this);
    lay->addWidget(Image1);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(3000);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    pdv::ui::centerOnScreen(*this);
}

void TfrmSplash::showEvent(QShowEvent* e)
{
    Form::showEvent(e);
    FormShow();
}

void TfrmSplash::FormShow()
{
    if (!dados_.qryParametro.isOpen()) dados_.qryParametro.open();
    if (!dados_.qryParametro.isEmpty()) {
        const QString arquivo = dados_.qryParametro.text(QStringLiteral("TELA_ABERTURA")).trimmed();
        if (!arquivo.isEmpty() && QFileInfo::exists(arquivo)) carregar(arquivo);
    }
    Timer1->start();
}

void TfrmSplash::Timer1Timer() { close(); }

void TfrmSplash::carregar(const QString& arquivo)
{
    // An unreadable file gives a null pixmap; the label then keeps what it showed before.
    QPixmap p(arquivo);
    if (!p.isNull()) Image1->setPixmap(p);
}

bool TfrmSplash::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == Image1 && e->type() == QEvent::MouseButtonDblClick) {
        Image1DblClick();
        return true;
    }
    return Form::eventFilter(watched, e);
}

void TfrmSplash::Image1DblClick()
{
    if (!dados_.qryParametro.isOpen()) dados_.qryParametro.open();
    if (dados_.qryParametro.text(QStringLiteral("BLOQUEAR_PERSONALIZACAO")).trimmed() == QLatin1String("S")) return;
    // Without this the three seconds could run out while the file picker is open and close its
    // parent window. The start at the end gives a full interval again, also after a cancelled
    // choice.
    Timer1->stop();
    const auto escolhido = pdv::ui::chooseFileToOpen(
        QStringLiteral("Imagem de abertura"), QStringLiteral("Imagens (*.png *.jpg *.jpeg *.bmp *.gif)"), this);
    if (escolhido && !escolhido->trimmed().isEmpty()) {
        const QString caminho = QFileInfo(escolhido->trimmed()).absoluteFilePath();
        auto& cfg = dados_.qryParametro;
        // An empty table gets its first row, with CODIGO 1; otherwise the current row is changed
        // in place.
        if (cfg.isEmpty()) {
            cfg.append();
            cfg.setValue(QStringLiteral("CODIGO"), 1);
        } else {
            cfg.edit();
        }
        cfg.setValue(QStringLiteral("TELA_ABERTURA"), caminho);
        cfg.post();
        carregar(caminho);
    }
    Timer1->start();
}

}  // namespace pdv::core
