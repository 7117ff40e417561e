/*
 * Shows a PIX QR code in a modal window and passes the operator's verdict to the service, which
 * keeps the outcome. The constructor registers the window with the service, and the first show
 * starts the work through Iniciar. The service then drives the window through the TelaPix calls
 * that fill in the text and the picture. Buttons and keys share the same click handlers, and the
 * verdict goes to Recebido without closing anything here. Fechar ends the dialog with a result
 * read from the service's outcome.
 */
#include "pix/telas/uAguardarGeracaoPix.h"

#include "pix/telas/PixComum.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/ui/Modal.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace pdv::pix {

using pdv::FromUtf8;

TfrmAguardarGeracaoPix::TfrmAguardarGeracaoPix(ServicoPix& servico, QWidget* parent)
    : pdv::ui::Form(parent, QStringLiteral("frmAguardarGeracaoPix")), servico_(servico)
{
    setWindowTitle(FromUtf8("Aguardar Geração de Pix"));
    auto* raiz = new QVBoxLayout(this);
    auto* titulo = new QLabel(QStringLiteral("Aguarde Gerando Pix..."), this);
    titulo->setObjectName(QStringLiteral("lblTitulo"));
    raiz->addWidget(titulo);
    imgQRpix = new QLabel(this);
    imgQRpix->setObjectName(QStringLiteral("imgQRpix"));
    imgQRpix->setMinimumSize(300, 300);
    imgQRpix->setAlignment(Qt::AlignCenter);
    raiz->addWidget(imgQRpix);
    auto* copia = new QHBoxLayout;
    edtFluxoCopiaECola = new QLineEdit(this);
    edtFluxoCopiaECola->setObjectName(QStringLiteral("edtFluxoCopiaECola"));
    edtFluxoCopiaECola->setReadOnly(true);
    edtFluxoCopiaECola->setFocusPolicy(Qt::NoFocus);
    btnFluxoCopiaECola = BotaoPix(this, "btnFluxoCopiaECola", "Copiar");
    btnFluxoCopiaECola->setToolTip(QStringLiteral("Copie a Chave Pix"));
    copia->addWidget(edtFluxoCopiaECola);
    copia->addWidget(btnFluxoCopiaECola);
    raiz->addLayout(copia);
    auto* botoes = new QHBoxLayout;
    btnSaprovado = BotaoPix(this, "btnSaprovado", "Pix Recebido");
    btnNaprovado = BotaoPix(this, "btnNaprovado", "Não Pagou");
    btnImprimeQR = BotaoPix(this, "btnImprimeQR", "Imprimir QR");
    botoes->addWidget(btnSaprovado);
    botoes->addWidget(btnNaprovado);
    botoes->addWidget(btnImprimeQR);
    raiz->addLayout(botoes);
    connect(btnSaprovado, &QPushButton::clicked, this, [this] { btnSaprovadoClick(); });
    connect(btnNaprovado, &QPushButton::clicked, this, [this] { btnNaprovadoClick(); });
    connect(btnImprimeQR, &QPushButton::clicked, this, [this] { btnImprimeQRClick(); });
    connect(btnFluxoCopiaECola, &QPushButton::clicked, this, [this] { btnFluxoCopiaEColaClick(); });
    // Registered last, because the TelaPix calls write to widgets that must already exist.
    servico_.Tela(this);
}

// The service is held by reference and has to outlive the window; clearing its pointer keeps it
// from calling a destroyed screen.
TfrmAguardarGeracaoPix::~TfrmAguardarGeracaoPix() { servico_.Tela(nullptr); }

void TfrmAguardarGeracaoPix::showEvent(QShowEvent* e)
{
    pdv::ui::Form::showEvent(e);
    // Keys already queued (the question's Enter, a scanner's trailing
    // Enter) belong to what came before this window.
    QCoreApplication::removePostedEvents(nullptr, QEvent::KeyPress);
    // A null receiver clears the queued keys of all objects, not just this window's. Keys
    // delivered later are left to the time check in keyPressEvent.
    QCoreApplication::removePostedEvents(nullptr, QEvent::KeyRelease);
    // Taken before the mostrado_ test, so showing the window again restarts the key guard but does
    // not run Iniciar a second time.
    mostradoEm_ = servico_.ambiente().relogio.agora();
    if (mostrado_) return;
    mostrado_ = true;
    FormShow();
}

void TfrmAguardarGeracaoPix::FormShow() { servico_.Iniciar(); }

void TfrmAguardarGeracaoPix::CriarImagemQrCode()
{
    imgQRpix->clear();
    // Replaces the earlier minimum size with an exact one. The picture is not scaled, so it has to
    // fit in 300 by 300 to be seen whole.
    imgQRpix->setFixedSize(300, 300);
}

void TfrmAguardarGeracaoPix::keyPressEvent(QKeyEvent* e)
{
    const RelogioPix& relogio = servico_.ambiente().relogio;
    // With a guardaTeclasMs of 500, for example, an Enter 300 ms after the show is recent and
    // dropped, while one at exactly 500 ms counts.
    const bool recente = relogio.agora() - mostradoEm_ < relogio.guardaTeclasMs;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A held key's repeats never confirm a payment. The return also covers a dropped Enter, so
        // the base form does not get to act on it.
        if (!recente && !e->isAutoRepeat()) btnSaprovadoClick();
        return;
    case Qt::Key_Escape: btnNaprovadoClick(); return;
    case Qt::Key_P:
        if (e->modifiers() & Qt::ControlModifier) {
            btnImprimeQRClick();
            return;
        }
        break;
    default: break;
    }
    pdv::ui::Form::keyPressEvent(e);
}

void TfrmAguardarGeracaoPix::btnSaprovadoClick() { servico_.Recebido(true); }
// reject() leads here too, so a dismissal through it reaches the service as "not received" instead
// of closing the dialog directly.
void TfrmAguardarGeracaoPix::btnNaprovadoClick() { servico_.Recebido(false); }

void TfrmAguardarGeracaoPix::btnFluxoCopiaEColaClick()
{
    if (QClipboard* c = QGuiApplication::clipboard()) c->setText(edtFluxoCopiaECola->text());
}

void TfrmAguardarGeracaoPix::btnImprimeQRClick()
{
    // Ctrl+P calls this without going through the button, so the disabled state must be tested
    // here to stop a second print while one is running.
    if (!btnImprimeQR->isEnabled()) return;
    btnImprimeQR->setEnabled(false);
    try {
        const QrCodeParaImprimir q = servico_.QrCodeDaCobranca();
        ImprimirQrCodePix(q.dados, q.porta, q.visualizar);
    } catch (const std::exception& e) {
        pdv::ui::showMessage(QString::fromUtf8(e.what()), pdv::ui::MsgKind::Warning, this);
    }
    btnImprimeQR->setEnabled(true);
}

// ---- TelaPix ---------------------------------------------------------------------------

void TfrmAguardarGeracaoPix::Executar() { pdv::ui::execModal(*this); }

// The outcome is read at this moment, so the service must have settled it before calling.
void TfrmAguardarGeracaoPix::Fechar() { done(servico_.desfecho().concluido() ? QDialog::Accepted : QDialog::Rejected); }

void TfrmAguardarGeracaoPix::MostrarCobranca(const QString&, const QString& copiaECola)
{
    edtFluxoCopiaECola->setText(copiaECola);
}

void TfrmAguardarGeracaoPix::MostrarQRCode(const QImage& imagem)
{
    // Must come before setPixmap, since it clears the label.
    CriarImagemQrCode();
    imgQRpix->setPixmap(QPixmap::fromImage(imagem));
    // The title has no member and is found by the object name given in the constructor; renaming
    // one without the other would yield a null pointer here.
    findChild<QLabel*>(QStringLiteral("lblTitulo"))->setText(FromUtf8("Aponte a câmera para o QR Code"));
}

void TfrmAguardarGeracaoPix::Falha(const QString& texto)
{
    pdv::ui::modal().message(pdv::ui::MsgKind::Error, QStringLiteral("Falha"), texto, pdv::ui::Buttons::Ok, this);
}

void TfrmAguardarGeracaoPix::Avisar(const QString& texto, pdv::ui::MsgKind tipo)
{
    pdv::ui::showMessage(texto, tipo, this);
}

}  // namespace pdv::pix
