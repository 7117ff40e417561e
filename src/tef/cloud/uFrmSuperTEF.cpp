/*
 * Shows one card or PIX payment on a POS terminal and drives it to its final status. A new payment
 * goes through terminal choice and creation at the service, while one that already exists enters
 * directly at the wait; both then share the same polling loop, which ends on a final status or on
 * the time-out. Progress and results reach the operator and customer panels through the same
 * status update. The work runs on the calling thread, so the pauses and updates pump Qt events to
 * keep the application alive. The two replaceable functions for pause and clock must be set before
 * a payment starts, and the constructor gives them real-time defaults.
 */
#include "tef/cloud/uFrmSuperTEF.h"

#include "core/uArredondar.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>
#include <chrono>
#include <thread>

#include "tef/cloud/UfrmSelecaoPOS.h"

namespace pdv::tef::cloud {

namespace {

QLabel* Rotulo(QWidget* pai, const char* nome, int px, const QString& cor)
{
    auto* l = new QLabel(pai);
    l->setObjectName(QString::fromLatin1(nome));
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("font: bold %1px; color: %2;").arg(px).arg(cor));
    return l;
}

// The message label is created by the caller and moved into the frame here, so the frame owns it
// afterwards. The style selects the frame by object name because QLabel is itself a QFrame: a
// plain QFrame rule would also give the labels inside the background and the rounded border.
QFrame* Painel(QWidget* pai, const char* nome, const QString& titulo, QLabel* mensagem)
{
    auto* p = new QFrame(pai);
    p->setObjectName(QString::fromLatin1(nome));
    p->setStyleSheet(QStringLiteral("QFrame#%1 { background: black; border-radius: 20px; }").arg(QString::fromLatin1(nome)));
    auto* v = new QVBoxLayout(p);
    auto* t = new QLabel(titulo, p);
    t->setAlignment(Qt::AlignCenter);
    t->setStyleSheet(QStringLiteral("font: bold 19px; color: silver; background: transparent;"));
    mensagem->setParent(p);
    v->addWidget(t);
    v->addWidget(mensagem, 1);
    return p;
}

// Replaces the frame's whole style sheet, so the radius has to be repeated here. The selector
// depends on the object name given when the panel was built.
void CorDoPainel(QFrame* p, const QColor& c)
{
    p->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 20px; }").arg(p->objectName(), c.name()));
}

}  // namespace

// Keeps a reference to the service module, which must outlive the window. Child widgets belong to
// the window through Qt's parent ownership and need no delete.
TfrmSuperTEF::TfrmSuperTEF(TDMSuperTEF& dm, QWidget* parent) : QWidget(parent), fDM(dm)
{
    setObjectName(QStringLiteral("frmSuperTEF"));
    setWindowFlag(Qt::FramelessWindowHint);
    setFixedSize(766, 539);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QWidget#frmSuperTEF { background: white; }"));
    auto* v = new QVBoxLayout(this);
    lblTitulo = Rotulo(this, "lblTitulo", 35, QStringLiteral("black"));
    lblTitulo->setText(QStringLiteral("Pagamento no POS"));
    lblValor = Rotulo(this, "lblValor", 64, QStringLiteral("black"));
    lblTipo = Rotulo(this, "lblTipo", 27, QStringLiteral("grey"));
    imgTipo = new QLabel(this);
    imgTipo->setObjectName(QStringLiteral("imgTipo"));
    imgTipo->setAlignment(Qt::AlignCenter);
    imgTipo->setFixedHeight(50);
    lblMsgOperador = Rotulo(this, "lblMsgOperador", 24, QStringLiteral("white"));
    lblMsgCliente = Rotulo(this, "lblMsgCliente", 27, QStringLiteral("white"));
    pnlOperador = Painel(this, "pnlOperador", QStringLiteral("OPERADOR"), lblMsgOperador);
    pnlCliente = Painel(this, "pnlCliente", QStringLiteral("CLIENTE"), lblMsgCliente);
    auto* paineis = new QHBoxLayout;
    paineis->addWidget(pnlOperador);
    paineis->addWidget(pnlCliente);
    pbProgresso = new QProgressBar(this);
    pbProgresso->setObjectName(QStringLiteral("pbProgresso"));
    pbProgresso->setRange(0, 100);
    pbProgresso->setTextVisible(false);
    v->addWidget(lblTitulo);
    v->addWidget(lblValor);
    v->addWidget(lblTipo);
    v->addWidget(imgTipo);
    v->addLayout(paineis, 1);
    v->addWidget(pbProgresso);

    // Pauses that keep the window painted and the program answering.
    Dormir = [](int ms) {
        // The steady clock keeps the pause right when the system time is changed. Input and timers
        // are handled inside the pause, so other code of the program can run before it returns.
        const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < fim) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    // Only differences between two readings are used, so the starting point of the clock does not
    // matter.
    RelogioMs = [] {
        return int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count());
    };
}

// Runs on every show, so the window is centred and rounded again when it returns after the
// terminal choice.
void TfrmSuperTEF::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    FormShow();
}

void TfrmSuperTEF::FormShow()
{
    if (QWidget* tela = window(); tela && tela->screen()) {
        const QRect r = tela->screen()->availableGeometry();
        move(r.center() - rect().center());
    }
    pdv::core::ArredondarForm(this, 40);
    pdv::core::ArredondarPanel(pnlOperador, 20);
    pdv::core::ArredondarPanel(pnlCliente, 20);
}

// The kind is matched in upper case with its accents: "Crédito" becomes "CRÉDITO" and picks
// credit.png. A kind that matches none, such as "Não Definido", shows no picture.
void TfrmSuperTEF::Preparar(Currency AValor, const QString& ADescricaoPagamento)
{
    lblValor->setText(QString::fromStdString("R$ " + AValor.toBr(2)));
    const QString kind = QLocale(QLocale::Portuguese, QLocale::Brazil).toUpper(ADescricaoPagamento);
    lblTipo->setText(kind);
    QString arquivo;
    if (kind.contains(QStringLiteral("CRÉDITO")))
        arquivo = QStringLiteral("credit.png");
    else if (kind.contains(QStringLiteral("DÉBITO")))
        arquivo = QStringLiteral("debit.png");
    else if (kind.contains(QStringLiteral("PIX")))
        arquivo = QStringLiteral("pix.png");
    // Cleared first so that a picture from an earlier payment cannot stay beside the new kind.
    imgTipo->clear();
    // Records the chosen file name even when the picture cannot be loaded.
    imgTipo->setProperty("arquivo", arquivo);
    if (arquivo.isEmpty()) return;
    // A missing picture leaves the box empty.
    const QString caminho = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Styles/Img/") + arquivo);
    QPixmap p;
    if (QFile::exists(caminho) && p.load(caminho)) imgTipo->setPixmap(p.scaledToHeight(50, Qt::SmoothTransformation));
}

// A negative progress leaves the bar where it is. Values above 100 are capped because QProgressBar
// ignores a value outside its range. The repaint at the end makes the text visible before the
// caller goes on to a blocking request.
void TfrmSuperTEF::AtualizarStatus(const QString& AMsgOperador, const QString& AMsgCliente, int AProgresso)
{
    lblMsgOperador->setText(AMsgOperador);
    lblMsgCliente->setText(AMsgCliente);
    if (AProgresso >= 0) pbProgresso->setValue(std::min(AProgresso, 100));
    QCoreApplication::processEvents();
    repaint();
}

// Colours both panels green or red, shows the same text in both and fills the bar. It neither
// pauses nor hides the window; the callers add the pause that lets the text be read.
void TfrmSuperTEF::Finalizar(bool ASucesso, const QString& AMensagemFinal)
{
    const QColor cor = ASucesso ? QColor(46, 139, 87) : QColor(255, 99, 71);
    CorDoPainel(pnlOperador, cor);
    CorDoPainel(pnlCliente, cor);
    AtualizarStatus(AMensagemFinal, AMensagemFinal, 100);
}

int TfrmSuperTEF::ExecutarTransacao(const TClienteTEF& ACliente, const QString& AClienteVenda, int ATimeOutSegundos,
                                    const std::string& ADescricaoPagamento, const std::string& AOrderId, int& AUniqueId,
                                    int AInstallmentCount, int AInstallmentType, int ATipo, Currency AValor)
{
    // Set before any early return, so the caller can tell that no payment was created.
    AUniqueId = -1;
    show();
    repaint();
    QCoreApplication::processEvents();
    const QString descricao = QString::fromStdString(DescricaoTipo(ATipo));
    Preparar(AValor, descricao);

    TPosDispositivo pos;
    if (ACliente.POS.empty()) {
        Finalizar(false, QStringLiteral("NENHUM POS DISPONÍVEL"));
        Dormir(3000);
        return kStatusCancelado;
    }
    // A single terminal is used without asking.
    if (ACliente.POS.size() == 1) {
        pos = ACliente.POS.front();
    } else {
        hide();
        const bool escolheu = TfrmSelecaoPOS::Execute(ACliente, AClienteVenda, AValor, descricao, pos);
        show();
        if (!escolheu) {
            Finalizar(false, QStringLiteral("OPERAÇÃO CANCELADA"));
            Dormir(2000);
            return kStatusCancelado;
        }
    }

    AtualizarStatus(QStringLiteral("Enviando solicitação..."), QStringLiteral("AGUARDE UM MOMENTO"), 10);
    const int id = fDM.AddPagamento_RetornaID(pos.Id, ATipo, ADescricaoPagamento, AOrderId, AValor, AInstallmentCount,
                                              AInstallmentType);
    // Handed out before the wait begins, so the caller has the id whatever the outcome, a time-out
    // included.
    AUniqueId = id;
    if (id == -1) {
        Finalizar(false, QStringLiteral("ERRO AO CRIAR PAGAMENTO"));
        Dormir(3000);
        return kStatusCancelado;
    }
    AtualizarStatus(QStringLiteral("Pagamento enviado (ID: %1)").arg(id), QStringLiteral("VERIFICANDO STATUS..."), 20);
    return Aguardar(id, ATimeOutSegundos);
}

// Creates nothing and asks for no terminal; the progress starts at 20, as it does for a payment
// just created.
int TfrmSuperTEF::AcompanharTransacao(int AUniqueId, int ATimeOutSegundos, int ATipo, Currency AValor)
{
    show();
    repaint();
    QCoreApplication::processEvents();
    Preparar(AValor, QString::fromStdString(DescricaoTipo(ATipo)));
    AtualizarStatus(QStringLiteral("Pagamento já enviado (ID: %1)").arg(AUniqueId),
                    QStringLiteral("VERIFICANDO STATUS..."), 20);
    return Aguardar(AUniqueId, ATimeOutSegundos);
}

int TfrmSuperTEF::Aguardar(int id, int ATimeOutSegundos)
{
    // The time-out counts from here, so time spent choosing the terminal or creating the payment
    // is not included.
    const int64_t inicio = RelogioMs();
    int status = kStatusCancelado;
    while (true) {
        QCoreApplication::processEvents();
        // Whole seconds are compared: with a limit of 60, 60999 ms still gives 60 and the wait
        // goes on, while 61000 ms ends it. The check comes only between requests, so a pause or a
        // slow answer can delay it further.
        if ((RelogioMs() - inicio) / 1000 > ATimeOutSegundos) {
            // The terminal may still take the card after the checkout gave
            // up: the payment is rejected at the service and asked once
            // more, and one paid meanwhile is an approval, never lost.
            fDM.RejeitarPagamento(id);
            // The result of the rejection is not used; the status asked next decides.
            bool falhou = false;
            status = fDM.ConsultarStatus(id, falhou);
            // Leaves the loop for the approval below. Any other answer, or none, is reported as a
            // time-out and returned as cancelled.
            if (!falhou && status == kStatusPago) break;
            Finalizar(false, QStringLiteral("TEMPO ESGOTADO"));
            Dormir(3000);
            return kStatusCancelado;
        }
        bool falhou = false;
        status = fDM.ConsultarStatus(id, falhou);
        // Each request adds 5 to the bar: from 20 it is full after 16 requests, then stays at 100
        // while the wait continues.
        AtualizarStatus(QStringLiteral("Consultando..."),
                        QStringLiteral("Status: ") +
                            QString::fromStdString(RotuloStatus(falhou ? kStatusDesconhecido : status)),
                        pbProgresso->value() + 5);
        // A status request without an answer says nothing of the payment:
        // the wait goes on until the time-out.
        if (falhou || status == kStatusSolicitado) {
            Dormir(IntervaloConsultaMs);
            continue;
        }
        // Any answered status other than waiting ends the loop, including codes without a name
        // here.
        break;
    }
    if (status == kStatusPago)
        Finalizar(true, QStringLiteral("PAGAMENTO APROVADO"));
    else
        Finalizar(false, QStringLiteral("PAGAMENTO RECUSADO"));
    Dormir(3000);
    // The service's own code is returned, even though the window shows everything but a paid
    // status as refused.
    return status;
}

}  // namespace pdv::tef::cloud
