// The message dialog of the TEF front end.
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "tef/frDialogosTEF.h"
#include "platform/ui/Form.h"

namespace pdv::tef {

// Shows a message with an OK button and can close itself with mrOk after a wait. TempoEspera, in
// milliseconds, must be set before the dialog is shown, because the show event reads it to fix the
// deadline fFimEspera and start the one-second timer. Ticks write the seconds left on the button
// until the deadline, unless PararEspera ends the countdown and leaves the closing to the
// operator.
TFormExibeMensagem::TFormExibeMensagem(QWidget* owner) : Form(owner, QStringLiteral("FormExibeMensagem"))
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    fAlturaBase = 163;
    resize(515, fAlturaBase);
    auto* lay = new QVBoxLayout(this);
    pMensagem = new QFrame(this);
    pMensagem->setObjectName(QStringLiteral("pMensagem"));
    pMensagem->setMinimumHeight(92);
    auto* lp = new QVBoxLayout(pMensagem);
    lMensagem = new QLabel(pMensagem);
    lMensagem->setObjectName(QStringLiteral("lMensagem"));
    QFont f = lMensagem->font();
    f.setPixelSize(19);
    f.setBold(true);
    lMensagem->setFont(f);
    lMensagem->setAlignment(Qt::AlignCenter);
    lMensagem->setWordWrap(true);
    lp->addWidget(lMensagem);
    lay->addWidget(pMensagem, 1);
    btOk = new QPushButton(QStringLiteral("OK"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    lay->addWidget(btOk, 0, Qt::AlignHCenter);
    tEspera = new QTimer(this);
    tEspera->setObjectName(QStringLiteral("tEspera"));
    tEspera->setInterval(1000);
    connect(tEspera, &QTimer::timeout, this, [this] { tEsperaTimer(); });
    connect(btOk, &QPushButton::clicked, this, [this] { done(mrOk); });
    lMensagem->installEventFilter(this);
    pMensagem->installEventFilter(this);
    btOk->installEventFilter(this);
}

QString TFormExibeMensagem::Mensagem() const { return lMensagem->text(); }

// Adds one letter height to the base height for each carriage return: two of them give 163 plus
// twice the value of alturaDaLetraH. Starting from the base on every call lets a shorter message
// shrink the dialog again.
void TFormExibeMensagem::SetMensagem(const QString& m)
{
    lMensagem->setText(m);
    const int linhas = int(m.count(u'\r'));
    if (linhas > 0) resize(width(), fAlturaBase + linhas * pdv::ui::alturaDaLetraH(*lMensagem));
    else resize(width(), fAlturaBase);
}

void TFormExibeMensagem::showEvent(QShowEvent* e)
{
    Form::showEvent(e);
    FormShow();
}

void TFormExibeMensagem::FormShow()
{
    pdv::ui::centerOn(*this, parentWidget());
    if (TempoEspera <= 0) {
        tEspera->stop();
        return;
    }
    // The deadline is a fixed time, not a count of ticks, so late ticks do not lengthen the wait.
    fFimEspera = QDateTime::currentDateTime().addMSecs(TempoEspera);
    tEspera->start();
}

void TFormExibeMensagem::tEsperaTimer()
{
    const qint64 faltam = QDateTime::currentDateTime().secsTo(fFimEspera);
    if (faltam > 0) {
        btOk->setText(QStringLiteral("OK (%1)").arg(faltam));
        return;
    }
    // The timed close gives the same mrOk as the button, so the result does not tell the caller
    // which one happened.
    tEspera->stop();
    done(mrOk);
}

void TFormExibeMensagem::PararEspera()
{
    tEspera->stop();
    btOk->setText(QStringLiteral("OK"));
}

void TFormExibeMensagem::mousePressEvent(QMouseEvent* e)
{
    PararEspera();
    Form::mousePressEvent(e);
}

// Stops the countdown but lets the event go on, so Enter or Space on the button still presses it.
bool TFormExibeMensagem::eventFilter(QObject* watched, QEvent* e)
{
    if ((watched == lMensagem || watched == pMensagem) && e->type() == QEvent::MouseButtonPress) PararEspera();
    if (watched == btOk && e->type() == QEvent::KeyPress) PararEspera();
    return Form::eventFilter(watched, e);
}

}  // namespace pdv::tef
