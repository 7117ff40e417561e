#include "pix/telas/uAguardarGeracaoPix.h"

#include "core/Udados.h"
#include "pix/telas/PixComum.h"
#include "platform/db/Query.h"
#include "platform/host/PrivateFiles.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/ui/Modal.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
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

namespace {
}  // namespace

TfrmAguardarGeracaoPix::TfrmAguardarGeracaoPix(pdv::core::TDados& dados, AmbientePix ambiente, QWidget* parent)
    : pdv::ui::Form(parent, QStringLiteral("frmAguardarGeracaoPix")), dados_(dados), ambiente_(std::move(ambiente))
{
    setWindowTitle(FromUtf8("Aguardar Geração de Pix"));
    KitPSPItau1.Scopes = {TKitPSPScope::scCobWrite, TKitPSPScope::scCobRead, TKitPSPScope::scPixWrite,
                          TKitPSPScope::scPixRead};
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
    aprovado_ = false;  // FormCreate
}

TfrmAguardarGeracaoPix::~TfrmAguardarGeracaoPix() { KitPixCD1.PSP(nullptr); }

void TfrmAguardarGeracaoPix::showEvent(QShowEvent* e)
{
    pdv::ui::Form::showEvent(e);
    // Keys already queued (the question's Enter, a scanner's trailing
    // Enter) belong to what came before this form.
    QCoreApplication::removePostedEvents(nullptr, QEvent::KeyPress);
    QCoreApplication::removePostedEvents(nullptr, QEvent::KeyRelease);
    mostradoEm_ = ambiente_.relogio.agora();
    if (mostrado_) return;
    mostrado_ = true;
    try {
        FormShow();
    } catch (const std::exception& ex) {
        pdv::ui::showMessage(QString::fromUtf8(ex.what()), pdv::ui::MsgKind::Error, this);
    }
}

bool TfrmAguardarGeracaoPix::ConfigurarPix()
{
    vEMPRESA.clear();
    vRAZAO.clear();
    vCNPJ.clear();
    vCOD_PIX.clear();
    vCHAVECC.clear();
    vVALOR.clear();
    pdv::db::Query q(dados_.Conexao, QStringLiteral("select CNPJ, RAZAO, CHAVE_PIX as CHAVE, API_PIX_TIPO_CHAVE_PIX as "
                                                    "TIPO, API_PIX_AMBIENTE, CIDADE, UF, CEP, IE, FONE, EMAIL "
                                                    "from EMPRESA where CODIGO = :c"));
    q.setParam("c", dados_.idEmpresa);
    q.open();
    if (q.eof()) {
        pdv::ui::showMessage(FromUtf8("Erro na configuração do pix!"), pdv::ui::MsgKind::Error, this);
        return false;
    }
    KitPixCD1.PSP(&KitPSPItau1);
    vEMPRESA = vRAZAO = q.text("RAZAO");
    vCNPJ = q.text("CNPJ");
    vCOD_PIX = q.text("CHAVE").trimmed();
    ie_ = q.text("IE");
    fone_ = q.text("FONE");
    email_ = q.text("EMAIL");
    logomarca_ = lerEmpresaPix(dados_).logomarca;
    KitPixCD1.Recebedor.Nome(q.text("RAZAO").toStdString());
    KitPixCD1.Recebedor.CEP(q.text("CEP").toStdString());
    KitPixCD1.Recebedor.Cidade(q.text("CIDADE").toStdString());
    KitPixCD1.Recebedor.UF(q.text("UF").trimmed().toStdString());
    KitPSPItau1.ChavePIX(vCOD_PIX.toStdString());
    KitPixCD1.Ambiente = q.asInt("API_PIX_AMBIENTE") == 1 ? TKitPixCDAmbiente::ambProducao : TKitPixCDAmbiente::ambTeste;
    KitPixCD1.TimeOut = 100;
    KitPixCD1.Proxy = {};
    pdv::host::makePrivateDir(ambiente_.arquivo(QStringLiteral("logs")));
    KitPixCD1.ArqLOG = ambiente_.arquivo(QStringLiteral("logs/logpix.txt")).toStdString();
    return true;
}

void TfrmAguardarGeracaoPix::FormShow()
{
    ConfigurarPix();
    vCHAVECC.clear();
    vVALOR = QString::fromStdString(rValorTotalPix.round2().toString(2, '.'));
    // The key, the amount, the sale as additional information and its key
    // as txid (fails with the component's messages on a missing receiver).
    const std::string t =
        KitPixCD1.GerarQRCodeEstatico(rValorTotalPix.round2(), nVenda.toStdString(), iCodVenda.toStdString());
    const QString gerado = ambiente_.arquivo(QStringLiteral("logs/pixgerado.txt"));
    pdv::host::makePrivateDir(ambiente_.arquivo(QStringLiteral("logs")));
    QFile::remove(gerado);
    pdv::host::writePrivateFile(gerado, QByteArray::fromStdString(t) + "\n");
    sDirQrCodePNG = ambiente_.arquivo(QStringLiteral("img/QrCode.png"));
    edtFluxoCopiaECola->setText(QString::fromStdString(t));
    vCHAVECC = edtFluxoCopiaECola->text();
    QImage qr;
    try {
        CriarImagemQrCode();
        // The payload exactly as it is, without a byte-order mark: the
        // payer's bank reads the picture's bytes as the BR Code.
        qr = ImagemQrCode(t, 300);
        imgQRpix->setPixmap(QPixmap::fromImage(qr));
        findChild<QLabel*>(QStringLiteral("lblTitulo"))->setText(FromUtf8("Aponte a câmera para o QR Code"));
    } catch (const std::exception& e) {
        pdv::ui::modal().message(pdv::ui::MsgKind::Error, QStringLiteral("Falha"),
                                 FromUtf8("Falha ao carregar QrCode: \r\n") + QString::fromUtf8(e.what()),
                                 pdv::ui::Buttons::Ok, this);
        return;
    }
    QDir().mkpath(ambiente_.arquivo(QStringLiteral("img")));
    if (!qr.save(sDirQrCodePNG, "PNG"))
        pdv::ui::showMessage(FromUtf8("Não foi possível gravar ") + sDirQrCodePNG, pdv::ui::MsgKind::Warning, this);
}

void TfrmAguardarGeracaoPix::CriarImagemQrCode()
{
    imgQRpix->clear();
    imgQRpix->setFixedSize(300, 300);
}

void TfrmAguardarGeracaoPix::keyPressEvent(QKeyEvent* e)
{
    const bool recente = ambiente_.relogio.agora() - mostradoEm_ < ambiente_.relogio.guardaTeclasMs;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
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

void TfrmAguardarGeracaoPix::btnSaprovadoClick()
{
    aprovado_ = true;
    done(QDialog::Accepted);
}

void TfrmAguardarGeracaoPix::btnNaprovadoClick()
{
    aprovado_ = false;
    done(QDialog::Rejected);
}

void TfrmAguardarGeracaoPix::btnFluxoCopiaEColaClick()
{
    if (QClipboard* c = QGuiApplication::clipboard()) c->setText(edtFluxoCopiaECola->text());
}

void TfrmAguardarGeracaoPix::btnImprimeQRClick()
{
    if (!btnImprimeQR->isEnabled()) return;
    btnImprimeQR->setEnabled(false);
    try {
        pdv::db::Query q(dados_.Conexao,
                         QStringLiteral("select PORTA, IMPRIME_PREVIEW from VENDAS_TERMINAIS where NOME = :n"));
        q.setParam("n", dados_.Getcomputer());
        q.open();
        DadosQrCodePix d;
        d.empresa = vEMPRESA;
        d.razao = vRAZAO;
        d.cnpj = vCNPJ;
        d.ie = ie_;
        d.fone = fone_;
        d.email = email_;
        d.logomarca = logomarca_;
        d.codPix = vCOD_PIX;
        d.chaveCC = vCHAVECC;
        const auto v = pdv::Currency::parse(vVALOR.toStdString());
        d.valor = pdv::Reais(v ? *v : pdv::Currency());
        d.arquivoQr = sDirQrCodePNG;
        ImprimirQrCodePix(d, q.text("PORTA"), q.text("IMPRIME_PREVIEW") == u"S");
    } catch (const std::exception& e) {
        pdv::ui::showMessage(QString::fromUtf8(e.what()), pdv::ui::MsgKind::Warning, this);
    }
    btnImprimeQR->setEnabled(true);
}

pdv::closing::Desfecho TfrmAguardarGeracaoPix::desfecho() const
{
    return aprovado_ ? pdv::closing::Desfecho::feito() : pdv::closing::Desfecho::cancelado();
}

}  // namespace pdv::pix
