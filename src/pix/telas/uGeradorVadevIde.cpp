#include "pix/telas/uGeradorVadevIde.h"

#include "core/Udados.h"
#include "peripherals/fiscal_printouts/KitNFeDANFeESCPOS.h"
#include "peripherals/posprinter/KitPosPrinter.h"
#include "peripherals/posprinter/KitTagProcessor.h"
#include "peripherals/posprinter/udmImpressao.h"
#include "pix/telas/PixComum.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/host/PrivateFiles.h"
#include "platform/kit/KitJson.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/kit/KitStr.h"
#include "platform/ui/Modal.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QMovie>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

namespace pdv::pix {

using pdv::FromUtf8;

namespace {


}  // namespace

TfrmGeradorVadevIde::TfrmGeradorVadevIde(pdv::core::TDados& dados, AmbientePix ambiente, QWidget* parent)
    : pdv::ui::Form(parent, QStringLiteral("frmGeradorVadevIde")), dados_(dados), ambiente_(std::move(ambiente))
{
    setWindowTitle(QStringLiteral("Pagamento VadevIde"));
    Pix1.TipoQrCode = TTipoQrCode::tqDinamico;
    Pix1.ForcarParametroDeveloperURL = false;
    Pix1.TipoAmbiente = TTipoAmbiente::taProducao;
    Pix1.VersaoAPI = TVersionAPI::Pix_API_v2;
    Pix1.SetPSP(TPSP::pspGerenciaNet);
    Pix1.AutenticarComCertificado = true;
    Pix1.PrefixoPixURL = false;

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
    imgQrDefault->setGeometry(77, 35, 220, 220);
    imgQrDefault->setAlignment(Qt::AlignCenter);
    imgQrDefault->setText(QStringLiteral("PIX"));
    Panel2 = new QWidget(pnlCentral);
    Panel2->setObjectName(QStringLiteral("Panel2"));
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
    tmrStatus->setInterval(ambiente_.relogio.intervaloStatusMs);
    connect(tmrStatus, &QTimer::timeout, this, [this] { tmrStatusTimer(); });

    // FormCreate
    aprovado_ = false;
    lblCodPIX->clear();
    memChaveCopiaeCola->clear();
    setProgresso(FromUtf8("NÃO GERADO"));
    btnImpQrCode->setEnabled(false);
    empresa_ = lerEmpresaPix(dados_);
}

TfrmGeradorVadevIde::~TfrmGeradorVadevIde() = default;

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
    sDirQrCodePNG = ambiente_.arquivo(QStringLiteral("QrCode.png"));
    lblTotPix->setText(pdv::Reais(rValorTotalPix));
    lblRestantePix->setText(pdv::Reais(rValorTotalPix));
    edtValorPix->setText(pdv::MoedaSimples(rValorTotalPix));
    rValorRestante = rValorTotalPix;
    imgQrDefault->show();
    edtValorPix->setFocus();
    edtValorPix->selectAll();
    if (cobrancaRetomada.codigo > 0) Retomar();
}

void TfrmGeradorVadevIde::Retomar()
{
    const CobrancaPix c = cobrancaRetomada;
    cobrancaRetomada = {};
    iCobranca = c.codigo;
    sIDPix = c.txid;
    vCobranca = c.valor;
    lblCodPIX->setText(c.txid);
    memChaveCopiaeCola->setPlainText(c.payload);
    edtValorPix->setText(pdv::MoedaSimples(c.valor));
    edtValorPix->setReadOnly(true);
    btnImpQrCode->setEnabled(true);
    cxProgressBar->setRange(0, ambiente_.relogio.verificacoes);
    cxProgressBar->setValue(ambiente_.relogio.verificacoes);
    try {
        const QImage imagem = ImagemQrCode(c.payload.toStdString(), 220);
        CriarImagemQrCode();
        imgQrCode->setPixmap(QPixmap::fromImage(imagem));
        imgQrDefault->hide();
        imagem.save(sDirQrCodePNG, "PNG");
    } catch (const std::exception& e) {
        Falha(FromUtf8("Falha ao carregar QrCode: \r\n") + QString::fromUtf8(e.what()));
    }
    setProgresso(QStringLiteral("ATIVA PENDENTE"));
    // The status checks ask the bank about this charge.
    try {
        ConfigurarPix();
        const std::string digitos = DigitosDoTxId(c.txid, empresa_);
        if (digitos.empty()) throw EPixException("txid fora do padrão deste recebedor: " + c.txid.toStdString());
        Pix1.SetId(digitos);
    } catch (const std::exception& e) {
        Falha(QString::fromUtf8(e.what()));
    }
    tmrStatusTimer();
}

// The charge on screen ended unpaid: written down, and the reason kept for
// the closing.
void TfrmGeradorVadevIde::Encerrar(const QString& motivo)
{
    motivoRecusa_ = motivo;
    if (iCobranca > 0) {
        try {
            EncerrarCobranca(dados_, iCobranca, motivo);
        } catch (const std::exception& e) {
            RegistrarLogPix(ambiente_, QStringLiteral("Cobrança %1: %2").arg(sIDPix, QString::fromUtf8(e.what())));
        }
    }
    iCobranca = 0;
}

void TfrmGeradorVadevIde::setProgresso(const QString& texto)
{
    cxProgressBar->setFormat(texto);
    cxProgressBar->repaint();
}

void TfrmGeradorVadevIde::Falha(const QString& texto)
{
    pdv::ui::modal().message(pdv::ui::MsgKind::Error, QStringLiteral("Falha"), texto, pdv::ui::Buttons::Ok, this);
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
        if (focusWidget() == edtValorPix) btnGerarPixClick();
        return;
    default: pdv::ui::Form::keyPressEvent(e);
    }
}

void TfrmGeradorVadevIde::ExibirAguarde()
{
    const QString gif = ambiente_.arquivo(QStringLiteral("img/qr-code-codigo-qr.gif"));
    if (!QFile::exists(gif)) {
        pdv::ui::showMessage(
            FromUtf8("Gif não encontrado.\r\nVerifique se existe o .gif no seguinte diretorio: \r\n") + gif,
            pdv::ui::MsgKind::Warning, this);
        return;
    }
    auto* filme = new QMovie(gif, {}, KitGIF1);
    KitGIF1->setMovie(filme);
    filme->start();
    Panel2->show();
    Panel2->raise();
}

void TfrmGeradorVadevIde::OcultarAguarde()
{
    if (QMovie* m = KitGIF1->movie()) {
        m->stop();
        KitGIF1->setMovie(nullptr);
        m->deleteLater();
    }
    Panel2->hide();
}

void TfrmGeradorVadevIde::btnGerarPixClick()
{
    // One charge at a time: nothing while a request runs or a charge waits.
    if (ocupado() || !sIDPix.isEmpty()) return;
    aguardando_ = true;
    ExibirAguarde();
    // The animation runs a moment before the request (the form keeps
    // handling input; a second F2 meanwhile does nothing).
    const std::int64_t inicio = ambiente_.relogio.agora();
    while (ambiente_.relogio.agora() - inicio < ambiente_.relogio.esperaAnimacaoMs)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    aguardando_ = false;
    if (sair_) {
        sair_ = false;
        OcultarAguarde();
        QDialog::reject();
        return;
    }
    SolicitarCobranca();
}

void TfrmGeradorVadevIde::SolicitarCobranca()
{
    if (TipoBanco != TpBanco::TBancoBrasil) {
        OcultarAguarde();
        return;
    }
    bool pediu = false;
    try {
        if (iCodVenda <= 0) throw EPixException("Codigo da Venda Invalido!");
        pediu = GerarCobranca();
    } catch (const std::exception& e) {
        Falha(QString::fromUtf8(e.what()));
    }
    if (!pediu) {
        OcultarAguarde();
        cxProgressBar->show();
    }
}

void TfrmGeradorVadevIde::ConfigurarPix() { ConfigurarPixBanco(Pix1, empresa_, ambiente_); }

std::string DigitosDoTxId(const QString& txid, const EmpresaPix& empresa)
{
    const QString prefixo = QStringLiteral("KVMZ") + QString::fromStdString(pdv::OnlyNumber(empresa.cnpj.toStdString()));
    if (!txid.startsWith(prefixo) || txid.size() <= prefixo.size()) return {};
    return txid.mid(prefixo.size()).toStdString();
}

void ConfigurarPixBanco(TPix& Pix1, const EmpresaPix& empresa_, const AmbientePix& ambiente_)
{
    Pix1.TipoAmbiente = empresa_.ambiente == 1 ? TTipoAmbiente::taHomologacao : TTipoAmbiente::taProducao;
    Pix1.SetPSP(TPSP::pspBancoDoBrasil);  // the bank road is Banco do Brasil's API
    Pix1.SoftwareHouse.SetBasic(empresa_.basicBB.toStdString());
    Pix1.SoftwareHouse.developer_application_key = empresa_.appKeyBB.toStdString();
    Pix1.ForcarParametroDeveloperURL = true;
    Pix1.SetCNPJRecebedor(pdv::OnlyNumber(empresa_.cnpj.toStdString()));
    switch (empresa_.tipoChave) {
    case 0: Pix1.TipoChavePIX = TTipoChavePIX::tcCPF_CNPJ; break;
    case 1: Pix1.TipoChavePIX = TTipoChavePIX::tcTelefone; break;
    case 2: Pix1.TipoChavePIX = TTipoChavePIX::tcEmail; break;
    default: Pix1.TipoChavePIX = TTipoChavePIX::tcChaveAleatoria; break;
    }
    Pix1.TipoQrCode = TTipoQrCode::tqDinamico;
    Pix1.SetChavePIX(empresa_.chaveBB.toStdString());
    Pix1.AutenticarComCertificado = true;
    Pix1.SoftwareHouse.Certificado = {ambiente_.certificadoBanco.toStdString(), ambiente_.chaveBanco.toStdString()};
    // The status check reports its failure itself: no dialog from a request.
    Pix1.OnErro = nullptr;
    if (ambiente_.configurarBanco) ambiente_.configurarBanco(Pix1);
}

bool TfrmGeradorVadevIde::GerarCobranca()
{
    ConfigurarPix();
    const QString doc = sDoc.trimmed();
    Pix1.Devedor.TipoInscricao = doc.size() > 11 ? TTipoInscricao::pJuridica : TTipoInscricao::pFisica;
    Pix1.Devedor.Documento = doc.toStdString();
    Pix1.Devedor.Nome = sNome.trimmed().isEmpty() && sSobreNome.trimmed().isEmpty()
                            ? std::string()
                            : (sNome + u' ' + sSobreNome).toStdString();
    Pix1.DescricaoPagamento = sDescricao.toStdString();

    if (rValorRestante.isZero()) {
        aprovado_ = true;
        accept();
        return false;
    }
    const QString texto = edtValorPix->text().trimmed();
    const std::optional<pdv::Currency> lido =
        texto.isEmpty() ? std::optional<pdv::Currency>(pdv::Currency()) : pdv::Currency::parseBr(texto.toStdString());
    if (!lido) throw EPixException("Valor inválido.");
    const pdv::Currency v = lido->round2();
    if (v <= pdv::Currency()) throw EPixException("Valor não pode ser Negativo ou Zero.");
    Pix1.Valor = v;
    cxProgressBar->hide();
    cxProgressBar->setRange(0, ambiente_.relogio.verificacoes);
    cxProgressBar->setValue(ambiente_.relogio.verificacoes);
    if (v > rValorRestante) throw EPixException("Valor não pode ser maior que o valor restante.");

    // Written down before the bank is asked: a program stopped from here on
    // finds the charge at its next start.
    const std::string cnpj = pdv::OnlyNumber(empresa_.cnpj.toStdString());
    if (cnpj.size() != 14) throw EPixException("O CNPJ do Recebedor difere de 14 caracteres.");
    try {
        const CobrancaAnotada c = AnotarCobrancaBanco(dados_, "KVMZ" + cnpj, iCodVenda, iCodVendaFpg, v);
        iCobranca = c.codigo;
        Pix1.SetId(c.digitos);
    } catch (const std::exception& e) {
        throw EPixException(std::string("Não foi possível registrar a cobrança PIX: ") + e.what());
    }
    motivoRecusa_.clear();

    const std::string nome = pdv::TiraAcentos(empresa_.razao.trimmed().toStdString()).substr(0, 25);
    const std::string cidade = pdv::TiraAcentos(empresa_.cidade.trimmed().toStdString()).substr(0, 15);
    auto erro = std::make_shared<QString>();
    auto imagem = std::make_shared<QImage>();
    auto payload = std::make_shared<std::string>();
    trabalho_.executar(
        [this, erro, imagem, payload, nome, cidade] {
            try {
                Pix1.CriarCobranca();
                // The answer is the charge that was asked (the txid is ours,
                // in the request's address), or no charge to show.
                std::string outra;
                try {
                    const auto j = pdv::LerJson(Pix1.Retorno()).value_or(nlohmann::json());
                    if (j.is_object() && j.contains("txid") && j["txid"].is_string())
                        outra = pdv::Trim(j["txid"].get<std::string>());
                } catch (const std::exception&) {
                }
                if (!outra.empty() && outra != Pix1.Id())
                    throw EPixException("o banco respondeu pela cobrança " + outra + ", não pela " + Pix1.Id());
                // The picture names the receiver (the shop), not the payer.
                Pix1.QrCode.SetMerchantName(nome);
                Pix1.QrCode.SetMerchantCity(cidade);
                *payload = Pix1.QrCode.StoredPayLoad().empty() ? Pix1.QrCode.PayLoad() : Pix1.QrCode.StoredPayLoad();
                *imagem = ImagemQrCode(*payload, 220);
            } catch (const std::exception& e) {
                *erro = QString::fromUtf8(e.what());
            }
        },
        [this, erro, imagem, payload, v] {
            OcultarAguarde();
            cxProgressBar->show();
            if (!erro->isEmpty()) {
                setProgresso(FromUtf8("NÃO GERADO"));
                // No QR code was shown: nobody can pay this charge.
                Encerrar(FromUtf8("Cobrança não gerada: ") + *erro);
                motivoRecusa_.clear();
                Falha(*erro);
                if (sair_) {
                    sair_ = false;
                    QDialog::reject();
                }
                return;
            }
            const QString txid = QString::fromStdString(Pix1.Id());
            // The copy-and-paste text is kept with the charge (to show it
            // again after a stop) once the QR code is on screen: the charge
            // itself was written down before it was asked.
            QMetaObject::invokeMethod(
                this,
                [this, codigo = iCobranca, txid, texto = QString::fromStdString(*payload)] {
                    try {
                        CobrancaMostrada(dados_, codigo, txid, texto);
                    } catch (const std::exception& e) {
                        RegistrarLogPix(ambiente_,
                                        QStringLiteral("Cobrança %1: %2").arg(txid, QString::fromUtf8(e.what())));
                    }
                },
                Qt::QueuedConnection);
            try {
                CriarImagemQrCode();
                imgQrCode->setPixmap(QPixmap::fromImage(*imagem));
                imgQrDefault->hide();
                imagem->save(sDirQrCodePNG, "PNG");
            } catch (const std::exception& e) {
                Falha(FromUtf8("Falha ao carregar QrCode: \r\n") + QString::fromUtf8(e.what()));
            }
            setProgresso(QStringLiteral("ATIVA PENDENTE"));
            lblCodPIX->setText(txid);
            sIDPix = txid;
            vCobranca = v;
            memChaveCopiaeCola->setPlainText(QString::fromStdString(*payload));
            edtValorPix->setText(pdv::MoedaSimples(v));
            edtValorPix->setReadOnly(true);
            btnImpQrCode->setEnabled(true);
            if (sair_) {
                sair_ = false;
                reject();
                return;
            }
            tmrStatusTimer();
        });
    return true;
}

void TfrmGeradorVadevIde::CriarImagemQrCode()
{
    delete imgQrCode;
    imgQrCode = new QLabel(pnlCentral);
    imgQrCode->setObjectName(QStringLiteral("imgQrCode"));
    imgQrCode->setGeometry(77, 35, 220, 220);
    imgQrCode->setAlignment(Qt::AlignCenter);
    imgQrCode->setScaledContents(false);
    imgQrCode->show();
}

void TfrmGeradorVadevIde::tmrStatusTimer()
{
    tmrStatus->stop();
    if (trabalho_.ocupado()) return;
    if (sIDPix.isEmpty()) {
        setProgresso(FromUtf8("NÃO GERADO"));
        return;
    }
    if (cxProgressBar->value() <= 0 && !verificacaoFinal_) {
        setProgresso(QStringLiteral("TEMPO EXPIRADO"));
        Encerrar(FromUtf8("A cobrança PIX %1 expirou sem pagamento (TEMPO EXPIRADO).").arg(sIDPix));
        LimparCobranca();
        return;
    }
    auto status = std::make_shared<QString>();
    try {
        ConfigurarPix();
    } catch (const std::exception& e) {
        RegistrarLogPix(ambiente_, QString::fromUtf8(e.what()));
        ProcessarStatus(QStringLiteral("FALHA"));
        return;
    }
    auto e2e = std::make_shared<QString>();
    auto erro = std::make_shared<QString>();
    auto naoConfere = std::make_shared<std::string>();
    trabalho_.executar(
        [this, status, e2e, erro, naoConfere, txid = sIDPix.toStdString(), valor = vCobranca] {
            try {
                Pix1.ConsultarCobranca();
                *status = QString::fromStdString(Pix1.Status());
                *e2e = QString::fromStdString(Pix1.EndToEndId);
                // Paid is the bank's claim: it must be this charge, of this amount.
                if (status->trimmed() == u"CONCLUIDA")
                    *naoConfere = MotivoCobrancaPagaInvalida(Pix1.Retorno(), txid, valor).value_or(std::string());
            } catch (const EAbort&) {
                *status = QStringLiteral("FALHA");
            } catch (const std::exception& e) {
                *status = QStringLiteral("FALHA");
                *erro = QString::fromUtf8(e.what());
            }
        },
        [this, status, e2e, erro, naoConfere] {
            if (!erro->isEmpty()) RegistrarLogPix(ambiente_, QStringLiteral("Consulta do PIX %1: %2").arg(sIDPix, *erro));
            endToEnd_ = *e2e;
            naoConfere_ = *naoConfere;
            ProcessarStatus(*status);
        });
}

void TfrmGeradorVadevIde::ProcessarStatus(const QString& bruto)
{
    setProgresso(bruto);
    cxProgressBar->setValue(std::max(0, cxProgressBar->value() - 1));
    const QString status = bruto.trimmed();
    // Esc came while this check was on its way: it may have been asked
    // before the payment, so the check the operator's Esc stands for is the
    // next one.
    if (sair_ && !verificacaoFinal_ && status != u"CONCLUIDA") {
        sair_ = false;
        verificacaoFinal_ = true;
        tmrStatusTimer();
        if (verificacaoFinal_ && !trabalho_.ocupado()) {
            verificacaoFinal_ = false;
            if (isVisible() && !aprovado_) QDialog::reject();
        }
        return;
    }
    // The bank removed the charge (expired at the bank, or cancelled by the
    // receiver or the PSP): nothing can be paid on it any more.
    if (status.startsWith(QLatin1String("REMOVIDA"))) {
        Encerrar(FromUtf8("A cobrança PIX %1 foi recusada pelo banco: %2").arg(sIDPix, status));
        const bool final = verificacaoFinal_ || sair_;
        verificacaoFinal_ = sair_ = false;
        LimparCobranca();
        setProgresso(status);
        if (final && isVisible()) QDialog::reject();
        return;
    }
    // The last check before the form goes (Esc with a charge on screen).
    if (verificacaoFinal_ || sair_) {
        verificacaoFinal_ = sair_ = false;
        if (status == u"CONCLUIDA") CobrancaConcluida();
        if (isVisible() && !aprovado_) QDialog::reject();
        return;
    }
    if (status == u"ATIVA") {
        setProgresso(QStringLiteral("ATIVA PENDENTE"));
        tmrStatus->start(ambiente_.relogio.intervaloStatusMs);
    } else if (status == u"EM_PROCESSAMENTO") {
        setProgresso(FromUtf8("LIQUIDAÇÃO EM PROCESSAMENTO"));
        tmrStatus->start(ambiente_.relogio.intervaloStatusMs);
    } else if (status == u"CONCLUIDA") {
        CobrancaConcluida();
    } else {
        tmrStatus->start(ambiente_.relogio.intervaloStatusMs);
    }
}

void TfrmGeradorVadevIde::CobrancaConcluida()
{
    if (!naoConfere_.empty()) {
        // Nothing is counted: the charge stays open for the next F10 and the
        // start to ask about, and the closing is told why.
        const QString texto = PagamentoNaoConfere(FromUtf8("A cobrança PIX %1").arg(sIDPix), naoConfere_);
        RegistrarLogPix(ambiente_, texto);
        tmrStatus->stop();
        naoConfere_.clear();
        LimparCobranca();
        motivoRecusa_ = texto;
        setProgresso(FromUtf8("NÃO CONFERE"));
        QDialog::reject();
        return;
    }
    const pdv::Currency p = vCobranca;
    rValorRestante -= p;
    lblRestantePix->setText(pdv::Reais(rValorRestante));
    edtValorPix->setReadOnly(false);
    edtValorPix->setText(pdv::MoedaSimples(rValorRestante));
    GravarPix();
    pdv::ui::showMessage(QStringLiteral("PAGAMENTO DE PIX NO VALOR DE ") + pdv::Reais(p) +
                             QStringLiteral(" ,FEITO COM SUCESSO!"),
                         pdv::ui::MsgKind::Information, this);
    ImprimirComprovantePix(p);
    if (rValorRestante > pdv::Currency()) {
        pdv::ui::showMessage(QStringLiteral("GERE O RESTANTE DO VALOR DO PIX."), pdv::ui::MsgKind::Information, this);
        setProgresso(FromUtf8("NÃO GERADO"));
        LimparCobranca();
        return;
    }
    aprovado_ = true;
    LimparCobranca();
    accept();
}

void TfrmGeradorVadevIde::GravarPix()
{
    CobrancaPix c;
    c.codigo = iCobranca;
    c.venda = iCodVenda;
    c.linha = iCodVendaFpg;
    c.txid = sIDPix;
    c.valor = vCobranca;
    if (auto erro = iCobranca > 0 ? ReceberCobranca(dados_, ambiente_, c)
                                  : pdv::pix::GravarPix(dados_, ambiente_, iCodVenda, iCodVendaFpg, sIDPix, vCobranca))
        pdv::ui::showMessage(*erro, pdv::ui::MsgKind::Warning, this);
}

void TfrmGeradorVadevIde::ImprimirComprovantePix(pdv::Currency valor)
{
    using pdv::peripherals::EscaparTags;
    auto db = [](const QString& t) { return EscaparTags(t.toStdString()); };
    std::vector<std::string> linhas;
    auto linha = [&](const std::string& l) { linhas.push_back(l); };
    linha("<n>Davudor UDE Reveve</n>");
    linha("</linha_simples>");
    linha("<n><ce>COMPRA QR CODE PIX</ce></n>");
    linha("<ce>COMPROVANTE DE PAGAMENTO PIX</ce>");
    linha("Valor:<ad><n>" + pdv::Reais(valor).toStdString() + "</n></ad>");
    linha("<ce>TRANSAÇÃO AUTORIZADA POR APLICATIVO</ce>");
    linha("</linha_simples>");
    linha(db(empresa_.razao));
    linha(db(empresa_.endereco + QStringLiteral(", ") + empresa_.bairro + FromUtf8(", Nº ") + empresa_.numero +
             QStringLiteral(", ") + empresa_.cidade + QStringLiteral(" - ") + empresa_.uf));
    linha("CNPJ: " + db(empresa_.cnpj));
    linha("ID do Banco de Transferencia: " + db(endToEnd_) + "<ad>Collector ID: " + db(empresa_.chaveBB) + "</ad>");
    linha("ID de Transação: " + db(sIDPix));

    std::string texto;
    for (const std::string& l : linhas) texto += l + "\n";
    const QString arquivo = ambiente_.arquivo(QStringLiteral("ComprovantePIX.txt"));
    try {
        pdv::host::writePrivateFile(arquivo, QByteArray::fromStdString(texto));
        ConfigurarImpressoraPix();
        pdv::host::writePrivateFile(arquivo, QByteArray::fromStdString(texto));
        if (KitPosPrinter1->VerificarImpressora) {
            KitNFeDANFeESCPOS1->ImprimirRelatorio(linhas, 1, true, true);
        } else {
            pdv::ui::showMessage(QStringLiteral("Erro ao imprimir!"), pdv::ui::MsgKind::Warning, this);
        }
    } catch (const std::exception& e) {
        RegistrarLogPix(ambiente_, QStringLiteral("Comprovante do PIX %1: %2").arg(sIDPix, QString::fromUtf8(e.what())));
        pdv::ui::showMessage(QStringLiteral("Erro ao imprimir!"), pdv::ui::MsgKind::Warning, this);
    }
    QFile::remove(arquivo);
}

void ConfigurarImpressoraPix(pdv::peripherals::TKitPosPrinter& impressora,
                             pdv::peripherals::TKitNFeDANFeESCPOS& recibo, const TerminalPix& terminal)
{
    using M = pdv::peripherals::TKitPosPrinterModelo;
    static const std::pair<const char*, M> modelos[] = {{"DARUMA", M::ppEscDaruma},
                                                        {"BEMATECH", M::ppEscBematech},
                                                        {"ELGIN", M::ppEscPosEpson},
                                                        {"DIEBOLD", M::ppEscDiebold},
                                                        {"EPSON", M::ppEscPosEpson}};
    impressora.Desativar();
    impressora.SetPorta(pdv::peripherals::TDMImpressao::PortaDaLinha(terminal.porta.toStdString()));
    M modelo = M::ppTexto;
    const QString m = terminal.modelo.trimmed();
    for (const auto& [nome, valor] : modelos)
        if (m == QLatin1String(nome)) {
            modelo = valor;
            break;
        }
    impressora.SetModelo(modelo);
    recibo.SetNumCopias(terminal.vias);
    // A row without a speed keeps the port's (0 would stop a serial port).
    if (terminal.velocidade > 0) impressora.Device.Serial.Baud = terminal.velocidade;
    impressora.Ativar();
}

void TfrmGeradorVadevIde::ConfigurarImpressoraPix()
{
    if (!KitPosPrinter1 || !KitNFeDANFeESCPOS1) {
        // No closing printer handed in: a pair set up as the closing's.
        if (!impressoraPropria_) {
            impressoraPropria_ = std::make_unique<pdv::peripherals::TKitPosPrinter>();
            impressoraPropria_->ControlePorta = true;
            impressoraPropria_->VerificarImpressora = true;
            reciboProprio_ = std::make_unique<pdv::peripherals::TKitNFeDANFeESCPOS>();
            reciboProprio_->SetPosPrinter(impressoraPropria_.get());
        }
        KitPosPrinter1 = impressoraPropria_.get();
        KitNFeDANFeESCPOS1 = reciboProprio_.get();
    }
    pdv::db::Query t(dados_.Conexao,
                     QStringLiteral("select PORTA, MODELO, NVIAS, VELOCIDADE from VENDAS_TERMINAIS where NOME = :n"));
    t.setParam(QStringLiteral("n"), dados_.Getcomputer());
    t.open();
    if (t.eof()) throw std::runtime_error(FromUtf8("Terminal %1 não cadastrado.").arg(dados_.Getcomputer()).toStdString());
    TerminalPix terminal;
    terminal.porta = t.text(QStringLiteral("PORTA"));
    terminal.modelo = t.text(QStringLiteral("MODELO"));
    terminal.vias = t.asInt(QStringLiteral("NVIAS"));
    terminal.velocidade = t.asInt(QStringLiteral("VELOCIDADE"));
    t.close();
    pdv::pix::ConfigurarImpressoraPix(*KitPosPrinter1, *KitNFeDANFeESCPOS1, terminal);
}

void TfrmGeradorVadevIde::btnImpQrCodeClick()
{
    if (!btnImpQrCode->isEnabled()) return;
    btnImpQrCode->setEnabled(false);
    try {
        DadosQrCodePix d;
        d.empresa = empresa_.fantasia;
        d.razao = empresa_.razao;
        d.cnpj = empresa_.cnpj;
        d.ie = empresa_.ie;
        d.fone = empresa_.fone;
        d.email = empresa_.email;
        d.logomarca = empresa_.logomarca;
        d.codPix = lblCodPIX->text();
        d.chaveCC = memChaveCopiaeCola->toPlainText();
        const auto v = pdv::Currency::parseBr(edtValorPix->text().toStdString());
        d.valor = pdv::Reais(v ? *v : pdv::Currency());
        d.arquivoQr = sDirQrCodePNG;
        const QString porta = dados_.Conexao
                                  .scalar(QStringLiteral("select PORTA from VENDAS_TERMINAIS where NOME = :n"),
                                          {{"n", dados_.Getcomputer()}})
                                  .toString();
        ImprimirQrCodePix(d, porta, /*visualizar=*/true);
    } catch (const std::exception& e) {
        pdv::ui::showMessage(QString::fromUtf8(e.what()), pdv::ui::MsgKind::Warning, this);
    }
    btnImpQrCode->setEnabled(!sIDPix.isEmpty());
}

void TfrmGeradorVadevIde::btnCopiarChaveClick()
{
    if (QClipboard* c = QGuiApplication::clipboard()) c->setText(memChaveCopiaeCola->toPlainText());
    pdv::ui::showMessage(FromUtf8("Chave copiada para Área de Transferencia."), pdv::ui::MsgKind::Information, this);
}

void TfrmGeradorVadevIde::memChaveCopiaeColaEnter() { memChaveCopiaeCola->selectAll(); }

void TfrmGeradorVadevIde::LimparCobranca()
{
    lblCodPIX->clear();
    memChaveCopiaeCola->clear();
    sIDPix.clear();
    iCobranca = 0;
    vCobranca = pdv::Currency();
    endToEnd_.clear();
    delete imgQrCode;
    imgQrCode = nullptr;
    imgQrDefault->show();
    edtValorPix->setReadOnly(false);
    btnImpQrCode->setEnabled(false);
    QFile::remove(sDirQrCodePNG);
    QApplication::processEvents();
}

void TfrmGeradorVadevIde::reject()
{
    if (ocupado()) {
        sair_ = true;  // handled when the request ends
        return;
    }
    if (!sIDPix.isEmpty() && !aprovado_) {
        // A charge on screen may have been paid since the last check.
        verificacaoFinal_ = true;
        tmrStatusTimer();
        if (verificacaoFinal_ && !trabalho_.ocupado()) {
            verificacaoFinal_ = false;
            QDialog::reject();
        }
        return;
    }
    QDialog::reject();
}

pdv::closing::Desfecho TfrmGeradorVadevIde::desfecho() const
{
    if (aprovado_) return pdv::closing::Desfecho::feito();
    if (!motivoRecusa_.isEmpty()) return pdv::closing::Desfecho::recusado(motivoRecusa_);
    return pdv::closing::Desfecho::cancelado();
}

}  // namespace pdv::pix
