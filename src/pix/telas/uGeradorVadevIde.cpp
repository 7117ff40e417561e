/*
 * Takes an amount from the operator, asks the service to charge it and shows the resulting charge
 * in a modal window. The constructor registers the window, and the first show calls Iniciar. After
 * that the service moves the window between an editable amount, a waiting panel and a charge on
 * display, using the TelaPix calls. The amount field is locked while a charge is displayed and
 * opened again by Valores or OcultarCobranca. Status checks run on a one-shot timer that the
 * service arms again, and leaving goes through the service, which ends the dialog with Fechar.
 */
#include "pix/telas/uGeradorVadevIde.h"

#include "pix/telas/PixComum.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/ui/Modal.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace pdv::pix {

using pdv::FromUtf8;

TfrmGeradorVadevIde::TfrmGeradorVadevIde(ServicoPix& servico, QWidget* parent)
    : pdv::ui::Form(parent, QStringLiteral("frmGeradorVadevIde")), servico_(servico)
{
    setWindowTitle(QStringLiteral("Pagamento VadevIde"));

    auto* raiz = new QVBoxLayout(this);
    auto* topo = new QLabel(QStringLiteral("ESC para sair da tela"), this);
    topo->setObjectName(QStringLiteral("lblEsc"));
    raiz->addWidget(topo);

    auto* valores = new QHBoxLayout;
    lblTotPix = new QLabel(QStringLiteral("R$ 0,00"), this);
    lblTotPix->setObjectName(QStringLiteral("lblTotPix"));
    lblRestantePix = new QLabel(QStringLiteral("R$ 0,00"), this);
    lblRestantePix->setObjectName(QStringLiteral("lblRestantePix"));
    edtValorPix = new QLineEdit(QStringLiteral("0,00"), this);
    edtValorPix->setObjectName(QStringLiteral("edtValorPix"));
    // Only digits and the decimal comma are typed.
    edtValorPix->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,]*")), edtValorPix));
    valores->addWidget(new QLabel(QStringLiteral("Total:"), this));
    valores->addWidget(lblTotPix);
    valores->addWidget(new QLabel(QStringLiteral("Restante:"), this));
    valores->addWidget(lblRestantePix);
    valores->addWidget(edtValorPix);
    raiz->addLayout(valores);

    pnlCentral = new QWidget(this);
    pnlCentral->setObjectName(QStringLiteral("pnlCentral"));
    pnlCentral->setMinimumSize(374, 290);
    imgQrDefault = new QLabel(pnlCentral);
    imgQrDefault->setObjectName(QStringLiteral("imgQrDefault"));
    // Centred by hand, as pnlCentral has no layout: 77 + 220 + 77 = 374 across and 35 + 220 + 35 =
    // 290 down. CriarImagemQrCode uses the same rectangle, so a change here must be made there
    // too.
    imgQrDefault->setGeometry(77, 35, 220, 220);
    imgQrDefault->setAlignment(Qt::AlignCenter);
    imgQrDefault->setText(QStringLiteral("PIX"));
    Panel2 = new QWidget(pnlCentral);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    // Covers the whole central area, so the waiting panel lies over the QR picture instead of
    // pushing it aside.
    Panel2->setGeometry(0, 0, 374, 290);
    auto* aguarde = new QVBoxLayout(Panel2);
    KitGIF1 = new QLabel(Panel2);
    KitGIF1->setObjectName(QStringLiteral("KitGIF1"));
    KitGIF1->setAlignment(Qt::AlignCenter);
    aguarde->addWidget(KitGIF1);
    aguarde->addWidget(new QLabel(QStringLiteral("Aguarde Gerando Pix..."), Panel2));
    Panel2->hide();
    raiz->addWidget(pnlCentral);

    lblCodPIX = new QLabel(this);
    lblCodPIX->setObjectName(QStringLiteral("lblCodPIX"));
    lblCodPIX->setTextInteractionFlags(Qt::TextSelectableByMouse);
    raiz->addWidget(lblCodPIX);
    memChaveCopiaeCola = new QPlainTextEdit(this);
    memChaveCopiaeCola->setObjectName(QStringLiteral("memChaveCopiaeCola"));
    memChaveCopiaeCola->setReadOnly(true);
    memChaveCopiaeCola->setMaximumHeight(60);
    raiz->addWidget(memChaveCopiaeCola);
    cxProgressBar = new QProgressBar(this);
    cxProgressBar->setObjectName(QStringLiteral("cxProgressBar"));
    // The bar doubles as the status line: Situacao puts its text here through the bar's format.
    cxProgressBar->setTextVisible(true);
    raiz->addWidget(cxProgressBar);

    auto* botoes = new QHBoxLayout;
    btnGerarPix = BotaoPix(this, "btnGerarPix", "F2 | Gerar PIX");
    btnImpQrCode = BotaoPix(this, "btnImpQrCode", "F3 | Imp. QrCode");
    btnCopiarChave = BotaoPix(this, "btnCopiarChave", "F4 - Copiar Chave");
    botoes->addWidget(btnGerarPix);
    botoes->addWidget(btnImpQrCode);
    botoes->addWidget(btnCopiarChave);
    raiz->addLayout(botoes);
    connect(btnGerarPix, &QPushButton::clicked, this, [this] { btnGerarPixClick(); });
    connect(btnImpQrCode, &QPushButton::clicked, this, [this] { btnImpQrCodeClick(); });
    connect(btnCopiarChave, &QPushButton::clicked, this, [this] { btnCopiarChaveClick(); });

    tmrStatus = new QTimer(this);
    tmrStatus->setObjectName(QStringLiteral("tmrStatus"));
    tmrStatus->setSingleShot(true);
    // Just the initial interval; AgendarVerificacao passes its own time to start(), which replaces
    // it.
    tmrStatus->setInterval(servico_.ambiente().relogio.intervaloStatusMs);
    connect(tmrStatus, &QTimer::timeout, this, [this] { tmrStatusTimer(); });

    // FormCreate
    lblCodPIX->clear();
    memChaveCopiaeCola->clear();
    Situacao(FromUtf8("NÃO GERADO"));
    // There is nothing to print until MostrarCobranca brings a charge.
    btnImpQrCode->setEnabled(false);
    // Last step, once all the widgets that the service's calls touch are in place.
    servico_.Tela(this);
}

// Takes the window away from the service, which is held by reference and must outlive it.
TfrmGeradorVadevIde::~TfrmGeradorVadevIde() { servico_.Tela(nullptr); }

void TfrmGeradorVadevIde::showEvent(QShowEvent* e)
{
    pdv::ui::Form::showEvent(e);
    // Once: shown again (restored after a minimise) it keeps what was received.
    if (mostrado_) return;
    mostrado_ = true;
    FormShow();
}

void TfrmGeradorVadevIde::FormShow()
{
    imgQrDefault->show();
    edtValorPix->setFocus();
    // Iniciar comes before selectAll because setting the field's text, as Valores does, drops the
    // selection. With the text selected at the end, the first digit typed replaces the suggested
    // amount.
    servico_.Iniciar();
    edtValorPix->selectAll();
}

void TfrmGeradorVadevIde::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Escape: reject(); return;
    case Qt::Key_F2: btnGerarPixClick(); return;
    case Qt::Key_F3: btnImpQrCodeClick(); return;
    case Qt::Key_F4: btnCopiarChaveClick(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter charges only from the amount field. In other places it is consumed without effect,
        // so it cannot trigger anything in the base form.
        if (focusWidget() == edtValorPix) btnGerarPixClick();
        return;
    default: pdv::ui::Form::keyPressEvent(e);
    }
}

void TfrmGeradorVadevIde::btnGerarPixClick() { servico_.Gerar(edtValorPix->text()); }
void TfrmGeradorVadevIde::tmrStatusTimer() { servico_.Verificar(); }
// Asks the service to leave rather than closing, so a charge on display is not dropped without its
// knowledge.
void TfrmGeradorVadevIde::reject() { servico_.Sair(); }

void TfrmGeradorVadevIde::btnImpQrCodeClick()
{
    // F3 arrives here even when the button is disabled, so the state is tested again. This blocks
    // printing without a charge and a second print during the first.
    if (!btnImpQrCode->isEnabled()) return;
    btnImpQrCode->setEnabled(false);
    try {
        const QrCodeParaImprimir q = servico_.QrCodeDaCobranca();
        ImprimirQrCodePix(q.dados, q.porta, q.visualizar);
    } catch (const std::exception& e) {
        pdv::ui::showMessage(QString::fromUtf8(e.what()), pdv::ui::MsgKind::Warning, this);
    }
    // Not simply switched back on: the charge may have ended while the print or a message was
    // open, and the button must stay off when the service no longer holds an id.
    btnImpQrCode->setEnabled(!servico_.sIDPix().isEmpty());
}

void TfrmGeradorVadevIde::btnCopiarChaveClick()
{
    if (QClipboard* c = QGuiApplication::clipboard()) c->setText(memChaveCopiaeCola->toPlainText());
    pdv::ui::showMessage(FromUtf8("Chave copiada para Área de Transferencia."), pdv::ui::MsgKind::Information, this);
}

void TfrmGeradorVadevIde::memChaveCopiaeColaEnter() { memChaveCopiaeCola->selectAll(); }

void TfrmGeradorVadevIde::CriarImagemQrCode()
{
    // Removes the previous charge's picture; on the first charge the pointer is null and the
    // delete does nothing.
    delete imgQrCode;
    imgQrCode = new QLabel(pnlCentral);
    imgQrCode->setObjectName(QStringLiteral("imgQrCode"));
    imgQrCode->setGeometry(77, 35, 220, 220);
    imgQrCode->setAlignment(Qt::AlignCenter);
    imgQrCode->setScaledContents(false);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    imgQrCode->show();
}

// ---- TelaPix ---------------------------------------------------------------------------

void TfrmGeradorVadevIde::Executar() { pdv::ui::execModal(*this); }

void TfrmGeradorVadevIde::Fechar()
{
    // Stops a scheduled check from firing once the dialog is ending.
    tmrStatus->stop();
    done(servico_.desfecho().concluido() ? QDialog::Accepted : QDialog::Rejected);
}

// The delay is ignored: this window closes at once.
void TfrmGeradorVadevIde::FecharEm(int) { Fechar(); }
void TfrmGeradorVadevIde::AgendarVerificacao(int ms) { tmrStatus->start(ms); }
void TfrmGeradorVadevIde::PararVerificacao() { tmrStatus->stop(); }

void TfrmGeradorVadevIde::Valores(pdv::Currency total, pdv::Currency restante, const QString& proximo)
{
    lblTotPix->setText(pdv::Reais(total));
    lblRestantePix->setText(pdv::Reais(restante));
    // Lifts the lock set by MostrarCobranca so the next part can be typed. For example, with a
    // total of 100, 60 remaining and "60,00" as proximo, the field offers 60,00 and the operator
    // may lower it.
    edtValorPix->setReadOnly(false);
    edtValorPix->setText(proximo);
}

void TfrmGeradorVadevIde::ExibirAguarde()
{
    // The label owns the movie as its parent. If the image cannot be read, no frame appears but
    // the panel still shows its waiting text.
    auto* filme = new QMovie(servico_.ambiente().arquivo(QStringLiteral("img/qr-code-codigo-qr.gif")), {}, KitGIF1);
    KitGIF1->setMovie(filme);
    filme->start();
    Panel2->show();
    // A QR label made after the panel is stacked above it, so the panel has to be raised to cover
    // it.
    Panel2->raise();
}

void TfrmGeradorVadevIde::OcultarAguarde()
{
    // With no movie set, as when no wait was shown, only the hide below has an effect.
    if (QMovie* m = KitGIF1->movie()) {
        m->stop();
        KitGIF1->setMovie(nullptr);
        // Detached from the label first, then deleted from the event loop, so a movie still
        // delivering a signal is not destroyed in the middle of it.
        m->deleteLater();
    }
    Panel2->hide();
}

void TfrmGeradorVadevIde::MostrarCobranca(const QString& id, const QString& copiaECola)
{
    lblCodPIX->setText(id);
    memChaveCopiaeCola->setPlainText(copiaECola);
    // Keeps the amount on screen equal to the one charged for as long as this charge is displayed.
    edtValorPix->setReadOnly(true);
    btnImpQrCode->setEnabled(true);
}

void TfrmGeradorVadevIde::MostrarQRCode(const QImage& imagem)
{
    CriarImagemQrCode();
    imgQrCode->setPixmap(QPixmap::fromImage(imagem));
    // The placeholder and the charge's picture share the same rectangle, so one is hidden when the
    // other is shown.
    imgQrDefault->hide();
}

void TfrmGeradorVadevIde::OcultarCobranca()
{
    lblCodPIX->clear();
    memChaveCopiaeCola->clear();
    delete imgQrCode;
    // CriarImagemQrCode deletes this pointer again for the next charge; left dangling, it would be
    // freed twice.
    imgQrCode = nullptr;
    imgQrDefault->show();
    edtValorPix->setReadOnly(false);
    btnImpQrCode->setEnabled(false);
}

void TfrmGeradorVadevIde::Situacao(const QString& texto)
{
    cxProgressBar->setFormat(texto);
    // Paints immediately instead of waiting for the event loop, so the text is visible even if the
    // service goes straight into a long call.
    cxProgressBar->repaint();
}

// The bar empties as checks are used up: 5 left of 20 fills a quarter of it. A total of 0 makes
// the range 0 to 0, which Qt draws as a busy indicator.
void TfrmGeradorVadevIde::Contagem(int restantes, int total)
{
    cxProgressBar->setRange(0, total);
    cxProgressBar->setValue(restantes);
}

// Hiding the bar hides the status text as well, since Situacao writes inside it.
void TfrmGeradorVadevIde::MostrarContagem(bool visivel) { cxProgressBar->setVisible(visivel); }

void TfrmGeradorVadevIde::Falha(const QString& texto)
{
    pdv::ui::modal().message(pdv::ui::MsgKind::Error, QStringLiteral("Falha"), texto, pdv::ui::Buttons::Ok, this);
}

void TfrmGeradorVadevIde::Avisar(const QString& texto, pdv::ui::MsgKind tipo) { pdv::ui::showMessage(texto, tipo, this); }

}  // namespace pdv::pix
