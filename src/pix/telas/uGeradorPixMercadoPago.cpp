#include "pix/telas/uGeradorPixMercadoPago.h"

#include "platform/kit/KitQtTexto.h"
#include "platform/kit/KitStr.h"
#include "platform/ui/Modal.h"

#include <QApplication>
#include <QDateTime>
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

TfrmGeradorPixMercadoPago::TfrmGeradorPixMercadoPago(pdv::core::TDados& dados, AmbientePix ambiente, QWidget* parent)
    : pdv::ui::Form(parent, QStringLiteral("frmGeradorPixMercadoPago")), dados_(dados), ambiente_(std::move(ambiente))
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
    TimerCheckStatus->setSingleShot(true);
    TimerFechar = new QTimer(this);
    TimerFechar->setObjectName(QStringLiteral("TimerFechar"));
    TimerFechar->setSingleShot(true);
    connect(TimerCheckStatus, &QTimer::timeout, this, [this] { TimerCheckStatusTimer(); });
    connect(TimerFechar, &QTimer::timeout, this, [this] { TimerFecharTimer(); });

    // FormCreate
    aprovado_ = false;
    lblStatus->setText(QStringLiteral("Aguardando valor..."));
    const EmpresaPix e = lerEmpresaPix(dados_);
    token_ = e.tokenProvedor;
}

TfrmGeradorPixMercadoPago::~TfrmGeradorPixMercadoPago() = default;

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
    sDirQrCodePNG = ambiente_.arquivo(QStringLiteral("QrCode.png"));
    lblTotPix->setText(pdv::Reais(rValorTotalPix));
    edtValorPix->setText(QString::fromStdString(rValorTotalPix.round2().toString(2, ',')));
    rValorRestante = rValorTotalPix;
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
        if (focusWidget() == edtValorPix) btnGerarPixClick();
        return;
    default: pdv::ui::Form::keyPressEvent(e);
    }
}

void TfrmGeradorPixMercadoPago::configurar(TProvedorPix& p) const
{
    p.host = ambiente_.hostProvedor.toStdString();
    p.accessToken = token_.toStdString();
    p.emailPagador = ambiente_.emailPagador.toStdString();
    p.HTTP().settings().timeoutMs = ambiente_.tempoProvedorMs;
    p.HTTP().settings().connectTimeoutMs = std::min<long>(ambiente_.tempoProvedorMs, 30000);
    if (ambiente_.configurarProvedor) ambiente_.configurarProvedor(p.HTTP().settings());
}

void TfrmGeradorPixMercadoPago::btnGerarPixClick()
{
    if (ocupado() || aprovado_) return;
    // A payment already made is asked for, not made again.
    if (!FIdPagamento.isEmpty()) {
        TimerCheckStatus->stop();
        consultar(Consulta::Polling);
        return;
    }
    if (token_.isEmpty()) {
        pdv::ui::showMessage(FromUtf8("Configure a Access Token nos parâmetros empresa."), pdv::ui::MsgKind::Warning,
                             this);
        return;
    }
    lblStatus->setText(FromUtf8("Gerando cobrança PIX..."));
    QApplication::processEvents();
    QString texto = edtValorPix->text().trimmed();
    texto.replace(u',', u'.');
    const std::optional<pdv::Currency> valor = pdv::Currency::parse(texto.toStdString());
    if (texto.isEmpty() || !valor || *valor <= pdv::Currency()) {
        lblStatus->setText(FromUtf8("Erro ao gerar cobrança PIX."));
        pdv::ui::showMessage(FromUtf8("Valor inválido. Digite um número como 1,30 ou 1.30"), pdv::ui::MsgKind::Warning,
                             this);
        return;
    }
    FIdPagamento.clear();
    FLinkPagamento.clear();
    configurar(provedor_);
    const std::string chave = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")).toStdString() +
                              std::to_string(iCodVenda);
    const pdv::Currency v = valor->round2();
    // Written down before the provider is asked; its id comes with the answer.
    try {
        iCobranca = RegistrarCobranca(dados_, iCodVenda, iCodVendaFpg, 6, QString(), v);
    } catch (const std::exception& e) {
        lblStatus->setText(FromUtf8("Erro ao gerar cobrança PIX."));
        pdv::ui::showMessage(FromUtf8("Não foi possível registrar a cobrança PIX: ") + QString::fromUtf8(e.what()),
                             pdv::ui::MsgKind::Error, this);
        return;
    }
    motivoRecusa_.clear();
    auto pagamento = std::make_shared<PagamentoProvedor>();
    auto erro = std::make_shared<QString>();
    trabalho_.executar(
        [this, pagamento, erro, v, chave] {
            try {
                *pagamento = provedor_.CriarPagamento(v, chave);
            } catch (const std::exception& e) {
                *erro = QString::fromUtf8(e.what());
            }
        },
        [this, pagamento, erro] {
            QImage qr;
            if (erro->isEmpty() && pagamento->criado()) {
                const auto bytes = pdv::DecodeBase64(pagamento->qrCodeBase64);
                if (bytes) qr.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), int(bytes->size()));
            }
            if (!erro->isEmpty() || qr.isNull()) {
                // No QR code shown: nobody can pay it.
                encerrar(FromUtf8("Cobrança não gerada: ") + (erro->isEmpty() ? FromUtf8("sem imagem do QR Code") : *erro));
                motivoRecusa_.clear();
                lblStatus->setText(FromUtf8("Erro ao gerar cobrança PIX."));
                if (!erro->isEmpty()) pdv::ui::showMessage(*erro, pdv::ui::MsgKind::Error, this);
                if (sair_) {
                    sair_ = false;
                    QDialog::reject();
                }
                return;
            }
            FIdPagamento = QString::fromStdString(pagamento->id);
            FLinkPagamento = QString::fromStdString(pagamento->ticketUrl);
            try {
                CobrancaMostrada(dados_, iCobranca, FIdPagamento, QString());
            } catch (const std::exception& e) {
                RegistrarLogPix(ambiente_,
                                QStringLiteral("Cobrança %1: %2").arg(FIdPagamento, QString::fromUtf8(e.what())));
            }
            lblStatus->setText(FromUtf8("Cobrança gerada com sucesso!"));
            imgQrDefault->setPixmap(QPixmap::fromImage(qr).scaled(260, 260, Qt::KeepAspectRatio));
            aprovado_ = false;
            lblStatus->setText(QStringLiteral("Aguardando pagamento..."));
            if (sair_) {
                sair_ = false;
                reject();
                return;
            }
            TimerCheckStatus->start(ambiente_.relogio.intervaloProvedorMs);
        });
}

void TfrmGeradorPixMercadoPago::consultar(Consulta tipo)
{
    if (FIdPagamento.isEmpty() || ocupado()) return;
    configurar(provedor_);
    auto status = std::make_shared<std::string>();
    auto erro = std::make_shared<QString>();
    auto naoConfere = std::make_shared<std::string>();
    const std::string id = FIdPagamento.toStdString();
    trabalho_.executar(
        [this, status, erro, naoConfere, id, valor = rValorTotalPix] {
            try {
                *status = provedor_.ConsultarStatus(id);
                // Approved is the provider's claim: it must be this payment,
                // of this amount.
                if (StatusAprovado(*status))
                    *naoConfere =
                        MotivoPagamentoAprovadoInvalido(provedor_.UltimaResposta(), id, valor).value_or(std::string());
            } catch (const std::exception& e) {
                *erro = QString::fromUtf8(e.what());
            }
        },
        [this, status, erro, naoConfere, tipo] {
            const bool final = tipo == Consulta::Final || sair_;
            sair_ = false;
            if (erro->isEmpty() && StatusAprovado(*status) && !naoConfere->empty() && !aprovado_) {
                // Nothing is counted: the charge stays open for the next F10
                // and the start to ask about, and the closing is told why.
                const QString texto = PagamentoNaoConfere(FromUtf8("A cobrança PIX %1").arg(FIdPagamento), *naoConfere);
                RegistrarLogPix(ambiente_, texto);
                TimerCheckStatus->stop();
                iCobranca = 0;
                FIdPagamento.clear();
                motivoRecusa_ = texto;
                lblStatus->setText(texto);
                QDialog::reject();
                return;
            }
            if (erro->isEmpty() && StatusAprovado(*status)) {
                aprovado(tipo);
                if (final) done(QDialog::Accepted);  // Esc: received, the form goes at once
                return;
            }
            if (erro->isEmpty() && StatusRecusado(*status)) {
                encerrar(FromUtf8("Pagamento PIX recusado pelo provedor: ") + QString::fromStdString(*status));
                FIdPagamento.clear();
                lblStatus->setText(motivoRecusa_);
                if (final) QDialog::reject();
                return;
            }
            if (final) {
                QDialog::reject();
                return;
            }
            // A failed check is shown and the next one follows.
            lblStatus->setText(erro->isEmpty() ? QStringLiteral("Aguardando pagamento...")
                                               : FromUtf8("Falha na consulta: ") + *erro);
            if (tipo == Consulta::Polling) TimerCheckStatus->start(ambiente_.relogio.intervaloProvedorMs);
        });
}

void TfrmGeradorPixMercadoPago::aprovado(Consulta tipo)
{
    if (aprovado_) return;  // counted once, whichever check saw it
    aprovado_ = true;
    lblStatus->setText(tipo == Consulta::Manual ? QStringLiteral("Pagamento confirmado com sucesso!")
                                                : QStringLiteral("Pagamento confirmado!"));
    imgQrDefault->hide();
    img_ok->show();
    // Every approval is recorded: the caller goes on to the fiscal document
    // on aprovado_, whichever check saw the payment.
    if (!FIdPagamento.isEmpty()) {
        CobrancaPix c;
        c.codigo = iCobranca;
        c.venda = iCodVenda;
        c.linha = iCodVendaFpg;
        c.txid = FIdPagamento;
        c.valor = rValorTotalPix;
        if (auto e = iCobranca > 0 ? ReceberCobranca(dados_, ambiente_, c)
                                   : GravarPix(dados_, ambiente_, iCodVenda, iCodVendaFpg, FIdPagamento, rValorTotalPix))
            pdv::ui::showMessage(*e, pdv::ui::MsgKind::Warning, this);
    }
    if (tipo != Consulta::Final) TimerFechar->start(ambiente_.relogio.fecharProvedorMs);
}

void TfrmGeradorPixMercadoPago::encerrar(const QString& motivo)
{
    motivoRecusa_ = motivo;
    if (iCobranca > 0) {
        try {
            EncerrarCobranca(dados_, iCobranca, motivo);
        } catch (const std::exception& e) {
            RegistrarLogPix(ambiente_, QStringLiteral("Cobrança %1: %2").arg(FIdPagamento, QString::fromUtf8(e.what())));
        }
    }
    iCobranca = 0;
}

void TfrmGeradorPixMercadoPago::TimerCheckStatusTimer()
{
    TimerCheckStatus->stop();
    consultar(Consulta::Polling);
}

void TfrmGeradorPixMercadoPago::TimerFecharTimer()
{
    TimerFechar->stop();
    done(aprovado_ ? QDialog::Accepted : QDialog::Rejected);
}

void TfrmGeradorPixMercadoPago::Button1Click() { consultar(Consulta::Manual); }

void TfrmGeradorPixMercadoPago::reject()
{
    TimerCheckStatus->stop();
    if (ocupado()) {
        sair_ = true;
        return;
    }
    if (!FIdPagamento.isEmpty() && !aprovado_) {
        consultar(Consulta::Final);
        return;
    }
    TimerFechar->stop();
    QDialog::reject();
}

pdv::closing::Desfecho TfrmGeradorPixMercadoPago::desfecho() const
{
    if (aprovado_) return pdv::closing::Desfecho::feito();
    if (!motivoRecusa_.isEmpty()) return pdv::closing::Desfecho::recusado(motivoRecusa_);
    return pdv::closing::Desfecho::cancelado();
}

}  // namespace pdv::pix
