/*
 * Builds the operator's window for card payments and answers what the card service asks through
 * it. TFrmTef is both the service and its screen, so the service calls back into the same object:
 * text goes to two message panels, questions open modal dialogs, and a QR code is painted on an
 * overlay panel. Esc only raises a flag, which the service reads while it waits or when it asks
 * whether a cancel was requested; NovaOperacao resets that state between operations. The free
 * functions read the TEF folders from the ini file and choose the input type of a captured field.
 */
#include "tef/front/uTef.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "peripherals/image/KitImage.h"
#include "platform/host/Host.h"
#include "platform/host/PdvIni.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/ui/Modal.h"

namespace pdv::tef {

namespace {

// The taller height makes room for the QR panel: it starts at y = 20 and is 300 high, so it ends
// at 320, inside 378.
constexpr int kAltura = 182, kAlturaQRCode = 378, kLargura = 520;
}  // namespace

namespace {
// A folder of section [TEF] of "Pdv.ini", made absolute beside the executable.
std::string PastaDoPdvIni(const QString& ini, const char* chave)
{
    const pdv::host::PdvIni pdvIni(ini);
    // An unset key stays an empty string, which tells the caller to use its default folder.
    if (pdvIni.valor("TEF", chave).isEmpty()) return {};
    return pdvIni.pasta("TEF", chave).toStdString();
}
}  // namespace

std::string LerPastaClienteTEF(const QString& ini) { return PastaDoPdvIni(ini, "PastaClienteTEF"); }

std::string LerPathDLLTEF(const QString& ini)
{
    // "/opt/tef" becomes "/opt/tef/", so "tef" is kept as part of the folder. An empty value must
    // stay empty: with a slash added it would name the root.
    std::string p = PastaDoPdvIni(ini, "PathDLL");
    // The bindings take the folder part of what they are given.
    if (!p.empty() && p.back() != '/') p += '/';
    return p;
}

// The mask is tested before the entry type, and the money masks before the decimal one, because
// they also contain "@,@@". So "@@@@@@,@@" gives tcoCurrency for every entry type, while a numeric
// field with "@@@,@@" gives tcoDecimal and one without decimals tcoNumeric.
TTipoCampo TipoCampoDaDefinicao(const TKitTEFAPIDefinicaoCampo& d, bool* SomenteLeitura)
{
    if (SomenteLeitura) *SomenteLeitura = false;
    const std::string& m = d.MascaraDeCaptura;
    if (m.find("R$") != std::string::npos || m.find("@.@@@,@@") != std::string::npos ||
        m.find("@@@@@@,@@") != std::string::npos)
        return TTipoCampo::tcoCurrency;
    switch (d.TipoDeEntrada) {
    case TKitTEFAPITiposEntrada::tedApenasLeitura:
        if (SomenteLeitura) *SomenteLeitura = true;
        return TTipoCampo::tcoString;
    case TKitTEFAPITiposEntrada::tedNumerico:
        return m.find("@,@@") != std::string::npos ? TTipoCampo::tcoDecimal : TTipoCampo::tcoNumeric;
    case TKitTEFAPITiposEntrada::tedAlfabetico: return TTipoCampo::tcoAlfa;
    case TKitTEFAPITiposEntrada::tedAlfaNum: return TTipoCampo::tcoAlfaNum;
    case TKitTEFAPITiposEntrada::tedTodos: return TTipoCampo::tcoString;
    }
    return TTipoCampo::tcoString;
}

// The order of the bases matters: TelaCartao is already built when its pointer is handed to
// ServicoCartao, and it is destroyed after it. While the ServicoCartao constructor runs, calls to
// the screen still reach TelaCartao's defaults, not the overrides here, whose labels do not exist
// yet.
TFrmTef::TFrmTef(pdv::db::Connection* conexao, std::function<void(const std::string&)> imprimir, QWidget* parent)
    : QWidget(parent), ServicoCartao(conexao, std::move(imprimir), this)
{
    setObjectName(QStringLiteral("FrmTef"));
    setWindowTitle(QStringLiteral("TEF Digital - 0"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    // The window keeps the heights it is given (182, or 378 with a QR code).
    lay->setSizeConstraint(QLayout::SetNoConstraint);
    pMensagem = new QFrame(this);
    pMensagem->setObjectName(QStringLiteral("pMensagem"));
    pMensagem->setFixedHeight(152);
    auto* lm = new QVBoxLayout(pMensagem);
    QFont negrito = font();
    negrito.setPixelSize(16);
    negrito.setBold(true);
    // Returns the inner label; its parent is the box that also holds the heading, which is why
    // ExibirMensagens hides the parent along with the label.
    auto painel = [&](const char* nome, const char* titulo) {
        auto* caixa = new QFrame(pMensagem);
        caixa->setFixedHeight(70);
        auto* l = new QVBoxLayout(caixa);
        l->setContentsMargins(4, 2, 4, 2);
        l->addWidget(new QLabel(QString::fromUtf8(titulo), caixa));
        auto* p = new QLabel(caixa);
        p->setObjectName(QString::fromLatin1(nome));
        p->setFont(negrito);
        p->setAlignment(Qt::AlignCenter);
        l->addWidget(p, 1);
        lm->addWidget(caixa);
        return p;
    };
    pMensagemOperador = painel("pMensagemOperador", "Mensagem Operador");
    pMensagemCliente = painel("pMensagemCliente", "Mensagem Cliente");
    PMain = new QLabel(QStringLiteral("Aguarde ..."), this);
    PMain->setObjectName(QStringLiteral("PMain"));
    QFont grande = font();
    grande.setPixelSize(32);
    PMain->setFont(grande);
    PMain->setAlignment(Qt::AlignCenter);
    pLogs = new QFrame(this);
    pLogs->setObjectName(QStringLiteral("pLogs"));
    pLogs->hide();
    auto* ll = new QVBoxLayout(pLogs);
    mLog = new QPlainTextEdit(pLogs);
    mLog->setObjectName(QStringLiteral("mLog"));
    mLog->setReadOnly(true);
    // Hidden on its own account, as is mImpressao below, so showing pLogs later does not reveal
    // either of them.
    mLog->hide();
    mImpressao = new QPlainTextEdit(pLogs);
    mImpressao->setObjectName(QStringLiteral("mImpressao"));
    mImpressao->setReadOnly(true);
    mImpressao->setFont(QFont(QStringLiteral("Monospace")));
    mImpressao->hide();
    btnLimparLog = new QPushButton(QStringLiteral("Limpar Log"), pLogs);
    btnLimparLog->setObjectName(QStringLiteral("actLimparLog"));
    QObject::connect(btnLimparLog, &QPushButton::clicked, this, [this] { actLimparLogExecute(); });
    ll->addWidget(mLog);
    ll->addWidget(mImpressao);
    ll->addWidget(btnLimparLog);
    lay->addWidget(pMensagem);
    lay->addWidget(PMain, 1);
    lay->addWidget(pLogs);
    resize(kLargura, kAltura);

    // The QR panel lies over the window, outside the layout: centred over
    // the log panel's place and in front of everything.
    pQRCode = new QFrame(this);
    pQRCode->setObjectName(QStringLiteral("pQRCode"));
    pQRCode->resize(300, 300);
    auto* lq = new QVBoxLayout(pQRCode);
    lq->setContentsMargins(0, 0, 0, 0);
    lq->addWidget(new QLabel(QString::fromUtf8("Aponte a câmera para o QR Code"), pQRCode), 0, Qt::AlignHCenter);
    imgQRCode = new QLabel(pQRCode);
    imgQRCode->setObjectName(QStringLiteral("imgQRCode"));
    imgQRCode->setAlignment(Qt::AlignCenter);
    lq->addWidget(imgQRCode, 1);
    // Only a starting place: y is (182 - 300) / 2 = -59. ExibirPainelQRCode moves the panel before
    // showing it.
    pQRCode->move((kLargura - pQRCode->width()) / 2, (kAltura - pQRCode->height()) / 2);
    pQRCode->raise();
    pQRCode->hide();
    // Must come after both message labels and PMain exist, since it writes to all three.
    LimparMensagens();

}

void TFrmTef::ExibirMensagens(const QString* Operador, const QString* Cliente)
{
    if (Operador) pMensagemOperador->setText(*Operador);
    if (Cliente) pMensagemCliente->setText(*Cliente);
    // Blank text counts as no message. With both panels blank, the whole message frame gives way
    // to "Aguarde ...".
    const bool op = !pMensagemOperador->text().trimmed().isEmpty(), cl = !pMensagemCliente->text().trimmed().isEmpty();
    // Each panel with its heading.
    pMensagemOperador->parentWidget()->setVisible(op);
    pMensagemOperador->setVisible(op);
    pMensagemCliente->parentWidget()->setVisible(cl);
    pMensagemCliente->setVisible(cl);
    pMensagem->setVisible(op || cl);
    PMain->setText(op || cl ? QString() : QStringLiteral("Aguarde ..."));
    // Repaints now, before control returns to the caller. It also delivers waiting key presses, so
    // fEsc can change during this call.
    QCoreApplication::processEvents();
}

void TFrmTef::LimparMensagens()
{
    // A space rather than a null pointer, because null would keep the old text; trimmed, it counts
    // as empty and hides the panel.
    const QString b = QStringLiteral(" ");
    ExibirMensagens(&b, &b);
}

void TFrmTef::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        // Nothing is closed or interrupted here. The flag stays set until NovaOperacao or
        // EsquecerCancelamento clears it.
        fEsc = true;
        return;
    }
    QWidget::keyPressEvent(e);
}

void TFrmTef::ExibirPainelQRCode()
{
    resize(width(), kAlturaQRCode);
    pLogs->hide();
    pQRCode->move((width() - pQRCode->width()) / 2, 20);
    pQRCode->show();
    pQRCode->raise();
}

void TFrmTef::OcultarPainelQRCode()
{
    pQRCode->hide();
    imgQRCode->clear();
    resize(width(), kAltura);
    pLogs->show();
}

// ---- what the service shows ----------------------------------------------------------

void TFrmTef::NovaOperacao()
{
    LimparMensagens();
    OcultarPainelQRCode();
    // Cleared last: LimparMensagens processes events, so an Esc left over from the previous
    // operation may set the flag during that call.
    fEsc = false;
}

bool TFrmTef::Aguardar()
{
    // The pending key presses have to be delivered before the flag is read, otherwise an Esc would
    // go unnoticed during a wait.
    QCoreApplication::processEvents();
    return fEsc;
}

void TFrmTef::MensagemTemporizada(const QString& texto, int milissegundos)
{
    TFormExibeMensagem f(this);
    f.SetMensagem(texto);
    f.TempoEspera = milissegundos;
    pdv::ui::execModal(f);
}

void TFrmTef::PerguntarCampo(const TKitTEFAPIDefinicaoCampo& D, std::string& Resposta, bool& Validado, bool& Cancelado)
{
    TFormObtemCampo f(this);
    f.SetTitulo(pdv::FromUtf8(D.TituloPergunta));
    f.TamanhoMaximo = D.TamanhoMaximo;
    f.TamanhoMinimo = D.TamanhoMinimo;
    f.SetResposta(pdv::FromUtf8(D.ValorInicial));
    f.SetOcultar(D.OcultarDadosDigitados);
    f.SetMascara(pdv::FromUtf8(D.MascaraDeCaptura));
    f.btVoltar->setVisible(false);
    bool somenteLeitura = false;
    f.TipoCampo = TipoCampoDaDefinicao(D, &somenteLeitura);
    if (somenteLeitura) f.edtResposta->setReadOnly(true);
    const int r = pdv::ui::execModal(f);
    // Retry is not a cancel: it answers ":-2" with Cancelado false. Any result other than OK or
    // retry answers ":-1" with Cancelado true.
    Cancelado = r != mrOk && r != mrRetry;
    Validado = false;
    Resposta = r == mrOk ? f.Resposta().toStdString() : r == mrRetry ? ":-2" : ":-1";
}

void TFrmTef::PerguntarMenu(const QString& titulo, const QStringList& opcoes, int32_t& Item)
{
    TFormMenuTEF f(this);
    f.SetTitulo(titulo);
    f.SetOpcoes(opcoes);
    // The first option decides for the whole menu: "1 - Crédito" turns the shortcut keys on,
    // "Crédito" leaves them off. The empty test protects front().
    f.UsaTeclasDeAtalho = !opcoes.isEmpty() && opcoes.front().startsWith(QLatin1String("1 - "));
    f.SetItemSelecionado(Item);
    const int r = pdv::ui::execModal(f);
    // Item comes in as the preselected option and goes out as the chosen one, or as -2 for retry
    // and -1 for any other way out.
    Item = r == mrOk ? f.ItemSelecionado() : r == mrRetry ? -2 : -1;
}

void TFrmTef::MostrarQRCode(const std::string& Dados)
{
    // The panel is shown before its label is measured for scaling below.
    ExibirPainelQRCode();
    // One pixel per module; the encoder's quiet zone of one module gets one
    // more white module around it. The text's own bytes, no byte-order mark:
    // a mark would become part of what the customer's phone reads.
    pdv::peripherals::TKitBitmap bmp;
    pdv::peripherals::PintarQRCode(Dados, bmp, pdv::peripherals::TQRCodeEncoding::qrUTF8NoBOM);
    // A bitmap 23 wide gives an image 25 wide: its columns 0 to 22 land on 1 to 23, leaving
    // columns 0 and 24 white.
    QImage img(bmp.Width + 2, bmp.Height + 2, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int y = 0; y < bmp.Height; ++y)
        for (int x = 0; x < bmp.Width; ++x)
            if (bmp.Pixel(x, y) == 0) img.setPixel(x + 1, y + 1, qRgb(0, 0, 0));
    // The code is scaled to the label's shorter side, or kept at its own size if the label has
    // none. The fast transformation adds no grey between modules, which keeps the edges sharp.
    const int lado = std::min(imgQRCode->width(), imgQRCode->height());
    imgQRCode->setPixmap(QPixmap::fromImage(img.scaled(lado > 0 ? lado : img.width(), lado > 0 ? lado : img.height(),
                                                       Qt::KeepAspectRatio, Qt::FastTransformation)));
    imgQRCode->setProperty("imagem", img);
    QCoreApplication::processEvents();
}

void TFrmTef::Registrar(const QString& l)
{
    // Keeps the log from growing without limit: past 1000 lines the whole text is dropped, and the
    // new line starts it again.
    if (mLog->blockCount() > 1000) mLog->clear();
    mLog->appendPlainText(QStringLiteral("[") + QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")) +
                          QStringLiteral("] ") + l);
}

void TFrmTef::ComprovanteImpresso() { mImpressao->clear(); }
void TFrmTef::Avisar(const QString& texto, pdv::ui::MsgKind tipo) { pdv::ui::showMessage(texto, tipo, this); }
void TFrmTef::Erro(const QString& texto) { pdv::ui::showError(texto, this); }
bool TFrmTef::Confirmar(const QString& texto) { return pdv::ui::confirm(texto, this); }

void TFrmTef::actLimparLogExecute()
{
    mLog->clear();
    mImpressao->clear();
}

}  // namespace pdv::tef
