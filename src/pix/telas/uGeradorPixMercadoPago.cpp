/*
 * Shows one provider payment in a modal window and runs the timers for its status checks and its
 * delayed close. The constructor registers the window with the service, and the first show calls
 * Iniciar. From then on the service sets the amount, picture and status through the TelaPix calls,
 * and arms the timers through AgendarVerificacao and FecharEm. A check timeout goes back to the
 * service as Verificar, while a close timeout ends the dialog with the service's outcome.
 */
#include "pix/telas/uGeradorPixMercadoPago.h"

#include "platform/kit/KitQtTexto.h"
#include "platform/ui/Modal.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace pdv::pix {

using pdv::FromUtf8;

TfrmGeradorPixMercadoPago::TfrmGeradorPixMercadoPago(ServicoPix& servico, QWidget* parent)
    : pdv::ui::Form(parent, QStringLiteral("frmGeradorPixMercadoPago")), servico_(servico)
{
    setWindowTitle(QStringLiteral("Pagamento com PIX"));
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(new QLabel(QStringLiteral("ESC para sair da tela"), this));
    auto* valor = new QHBoxLayout;
    valor->addWidget(new QLabel(QStringLiteral("Valor a  Pagar:"), this));
    lblTotPix = new QLabel(QStringLiteral("R$ 0,00"), this);
    lblTotPix->setObjectName(QStringLiteral("lblTotPix"));
    valor->addWidget(lblTotPix);
    raiz->addLayout(valor);
    // Holds the amount text; kept out of sight as the form has it.
    edtValorPix = new QLineEdit(this);
    edtValorPix->setObjectName(QStringLiteral("edtValorPix"));
    edtValorPix->setReadOnly(true);
    // Placed outside the visible area and in no layout, yet still a live widget: its text is what
    // btnGerarPixClick sends to the service.
    edtValorPix->setGeometry(-500, -500, 10, 10);
    imgQrDefault = new QLabel(this);
    imgQrDefault->setObjectName(QStringLiteral("imgQrDefault"));
    imgQrDefault->setMinimumSize(260, 260);
    imgQrDefault->setAlignment(Qt::AlignCenter);
    imgQrDefault->setText(QStringLiteral("PIX"));
    raiz->addWidget(imgQrDefault);
    img_ok = new QLabel(QStringLiteral("OK"), this);
    img_ok->setObjectName(QStringLiteral("img_ok"));
    img_ok->setAlignment(Qt::AlignCenter);
    img_ok->hide();
    raiz->addWidget(img_ok);
    raiz->addWidget(new QLabel(QStringLiteral("Status de Pagamento PIX:"), this));
    lblStatus = new QLabel(QStringLiteral("PENDENTE"), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    raiz->addWidget(lblStatus);
    btnGerarPix = new QPushButton(QStringLiteral("F2 | Gerar PIX"), this);
    btnGerarPix->setObjectName(QStringLiteral("btnGerarPix"));
    // Without auto-default, Enter cannot press the button by itself and is left to keyPressEvent.
    btnGerarPix->setAutoDefault(false);
    btnGerarPix->setFocusPolicy(Qt::NoFocus);
    raiz->addWidget(btnGerarPix);
    Button1 = new QPushButton(QStringLiteral("Verificar"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    Button1->hide();
    connect(btnGerarPix, &QPushButton::clicked, this, [this] { btnGerarPixClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    TimerCheckStatus = new QTimer(this);
    TimerCheckStatus->setObjectName(QStringLiteral("TimerCheckStatus"));
    // One start gives one check, so polling continues only as long as AgendarVerificacao is called
    // again.
    TimerCheckStatus->setSingleShot(true);
    TimerFechar = new QTimer(this);
    TimerFechar->setObjectName(QStringLiteral("TimerFechar"));
    TimerFechar->setSingleShot(true);
    connect(TimerCheckStatus, &QTimer::timeout, this, [this] { TimerCheckStatusTimer(); });
    connect(TimerFechar, &QTimer::timeout, this, [this] { TimerFecharTimer(); });

    // FormCreate
    lblStatus->setText(QStringLiteral("Aguardando valor..."));
    // Comes after the widgets and timers are built, because the service's calls use them.
    servico_.Tela(this);
}

// Leaves the service without a pointer to a destroyed window; the service itself must live longer
// than this object.
TfrmGeradorPixMercadoPago::~TfrmGeradorPixMercadoPago() { servico_.Tela(nullptr); }

void TfrmGeradorPixMercadoPago::showEvent(QShowEvent* e)
{
    pdv::ui::Form::showEvent(e);
    // Once: shown again (restored after a minimise) it keeps what was received.
    if (mostrado_) return;
    mostrado_ = true;
    FormShow();
}

void TfrmGeradorPixMercadoPago::FormShow()
{
    // Iniciar runs before the two lines below, so whatever it does to the visibility of these
    // pictures is overridden by them.
    servico_.Iniciar();
    imgQrDefault->show();
    img_ok->hide();
}

void TfrmGeradorPixMercadoPago::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Escape: reject(); return;
    case Qt::Key_F2: btnGerarPixClick(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter generates a payment only while the amount field has the focus. Elsewhere it is
        // swallowed, so the base form never sees it.
        if (focusWidget() == edtValorPix) btnGerarPixClick();
        return;
    default: pdv::ui::Form::keyPressEvent(e);
    }
}

void TfrmGeradorPixMercadoPago::btnGerarPixClick() { servico_.Gerar(edtValorPix->text()); }

void TfrmGeradorPixMercadoPago::TimerCheckStatusTimer()
{
    // The timer is single-shot and already idle after its own timeout; the stop matters when this
    // public method is called directly with a check still pending.
    TimerCheckStatus->stop();
    servico_.Verificar();
}

void TfrmGeradorPixMercadoPago::TimerFecharTimer()
{
    TimerFechar->stop();
    done(servico_.desfecho().concluido() ? QDialog::Accepted : QDialog::Rejected);
}

// The manual flag lets the service tell a check asked for by button from a timed one.
void TfrmGeradorPixMercadoPago::Button1Click() { servico_.Verificar(/*manual=*/true); }
// Does not close the window: the service decides, and the dialog ends through Fechar or the close
// timer.
void TfrmGeradorPixMercadoPago::reject() { servico_.Sair(); }

// ---- TelaPix ---------------------------------------------------------------------------

void TfrmGeradorPixMercadoPago::Executar() { pdv::ui::execModal(*this); }

void TfrmGeradorPixMercadoPago::Fechar()
{
    // Cancels a delayed close still pending, so that done() is not called a second time by
    // TimerFechar.
    TimerFechar->stop();
    done(servico_.desfecho().concluido() ? QDialog::Accepted : QDialog::Rejected);
}

// Starting a running timer restarts it: a second FecharEm(3000) one second after the first closes
// the window four seconds after the first call.
void TfrmGeradorPixMercadoPago::FecharEm(int ms) { TimerFechar->start(ms); }
void TfrmGeradorPixMercadoPago::AgendarVerificacao(int ms) { TimerCheckStatus->start(ms); }
void TfrmGeradorPixMercadoPago::PararVerificacao() { TimerCheckStatus->stop(); }

// The remaining amount has no place in this window and is ignored. The proximo text goes to the
// unseen field, from which F2 hands it back to Gerar.
void TfrmGeradorPixMercadoPago::Valores(pdv::Currency total, pdv::Currency, const QString& proximo)
{
    lblTotPix->setText(pdv::Reais(total));
    edtValorPix->setText(proximo);
}

void TfrmGeradorPixMercadoPago::MostrarQRCode(const QImage& imagem)
{
    // Fits the picture into 260 by 260 without distortion: 520 by 520 becomes 260 by 260, and 300
    // by 600 becomes 130 by 260. Setting it also replaces the "PIX" placeholder text.
    imgQrDefault->setPixmap(QPixmap::fromImage(imagem).scaled(260, 260, Qt::KeepAspectRatio));
}

void TfrmGeradorPixMercadoPago::Situacao(const QString& texto) { lblStatus->setText(texto); }

// Swaps the QR picture for the OK label and leaves closing to a separate call, so the confirmation
// can stay on screen for a while.
void TfrmGeradorPixMercadoPago::MostrarConfirmacao()
{
    imgQrDefault->hide();
    img_ok->show();
}

void TfrmGeradorPixMercadoPago::Falha(const QString& texto)
{
    pdv::ui::modal().message(pdv::ui::MsgKind::Error, QStringLiteral("Falha"), texto, pdv::ui::Buttons::Ok, this);
}

void TfrmGeradorPixMercadoPago::Avisar(const QString& texto, pdv::ui::MsgKind tipo)
{
    pdv::ui::showMessage(texto, tipo, this);
}

}  // namespace pdv::pix
