/*
 * Shows a scrolling column of pictures fetched by URL and lets the user pick one. Each showing
 * rebuilds the column from cdsIMG: FormShow creates one TImagemURL per row and downloads its
 * picture synchronously through the shared client. A double click stores the chosen address in
 * UrlImagem and closes the window. Wheel events are caught by an event filter and turned into
 * small fixed scroll steps.
 */
#include "core/uSeletor.h"

#include <QBuffer>
#include <QImageReader>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>

namespace pdv::core {

namespace {
// kPasso is the distance between the tops of two pictures: 106 of height plus a gap of 4.
constexpr int kLargura = 180, kAltura = 106, kPasso = 110, kRolagem = 10;
}

void TImagemURL::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The handler must not delete this label, because the base class still handles the event
    // afterwards.
    if (OnDblClick) OnDblClick(*this);
    QLabel::mouseDoubleClickEvent(e);
}

TFrmSeletor::TFrmSeletor(QWidget* parent)
    : pdv::ui::Form(parent, QStringLiteral("FrmSeletor")), http_(std::make_unique<HttpClient>())
{
    setWindowTitle(QStringLiteral("Seletor de Imagens"));
    // Fixed single border with the system menu only.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(165, 338);
    setAutoFillBackground(true);
    QPalette branco = palette();
    branco.setColor(QPalette::Window, Qt::white);
    setPalette(branco);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setGeometry(0, 0, 165, 338);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->setCursor(Qt::PointingHandCursor);
    ScrollBox1->setPalette(branco);
    // FormShow sizes Shape1 itself, so the scroll area must not resize it.
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->viewport()->installEventFilter(this);

    Shape1 = new QWidget;
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setAutoFillBackground(true);
    Shape1->setPalette(branco);
    Shape1->resize(165, 338);
    ScrollBox1->setWidget(Shape1);

    HttpSettings& s = http_->settings();
    s.allowPlainHttp = true;
    s.followRedirects = true;
    s.connectTimeoutMs = 5000;
    s.timeoutMs = 10000;
    s.maxBodyBytes = 5u << 20;
    // Starting value; FormShow recalculates it for each row when servicoConfigurado is set.
    s.publicAddressesOnly = true;
}

TFrmSeletor::~TFrmSeletor() = default;

// Returns false on a bad address, a failed request or an undecodable picture, and then leaves
// `imagem` as it was.
bool TFrmSeletor::CarregarImagemURL(HttpClient& http, const QString& url, QLabel& imagem)
{
    const QUrl endereco(url);
    const QString esquema = endereco.scheme().toLower();
    if (!endereco.isValid() || endereco.host().isEmpty() || (esquema != u"http" && esquema != u"https")) return false;
    try {
        const HttpResponse r = http.get(endereco.toString(QUrl::FullyEncoded).toStdString());
        if (!r.ok() || r.body.empty()) return false;
        QByteArray dados = QByteArray::fromStdString(r.body);
        QBuffer buffer(&dados);
        buffer.open(QIODevice::ReadOnly);
        QImageReader leitor(&buffer, "jpeg");
        // Without this the reader could fall back on other formats; only JPEG data is decoded, so
        // a PNG returns false.
        leitor.setAutoDetectImageFormat(false);
        QImage foto;
        if (!leitor.read(&foto) || foto.isNull()) return false;
        // A 360 x 106 picture in a 180 x 106 label is halved to 180 x 53, as the tighter side sets
        // the scale.
        QPixmap p = QPixmap::fromImage(foto);
        // Proportional: larger pictures shrink to fit, smaller ones keep their size.
        if (p.width() > imagem.width() || p.height() > imagem.height())
            p = p.scaled(imagem.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        imagem.setPixmap(p);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TFrmSeletor::FormShow()
{
    // findChildren returns its own list, so deleting the labels does not disturb the loop.
    for (TImagemURL* antiga : Shape1->findChildren<TImagemURL*>(Qt::FindDirectChildrenOnly)) delete antiga;
    int topo = 1;
    for (const TImagemSeletor& linha : cdsIMG) {
        auto* img = new TImagemURL(Shape1);
        img->setObjectName(QStringLiteral("img%1").arg(linha.ID));
        img->setGeometry(1, topo, kLargura, kAltura);
        img->setCursor(Qt::PointingHandCursor);
        img->setAlignment(Qt::AlignCenter);
        img->setToolTip(linha.URL);
        img->OnDblClick = [this](TImagemURL& i) { ImgDblClick(i); };
        // The client is shared by all rows, so the restriction is set again before each download;
        // otherwise one row's value would apply to the next.
        if (servicoConfigurado) http_->settings().publicAddressesOnly = !servicoConfigurado(QUrl(linha.URL));
        // The result is ignored: a row whose picture fails stays as a blank label that can still
        // be chosen by its address.
        CarregarImagemURL(*http_, linha.URL, *img);
        img->show();
        topo += kPasso;
    }
    // After four rows topo is 441, so the height is 441 - 110 + 106 + 1 = 438 and the column
    // scrolls. With no rows the sum is -2 and the viewport's height is used.
    Shape1->resize(std::max(ScrollBox1->viewport()->width(), 1 + kLargura),
                   std::max(ScrollBox1->viewport()->height(), topo - kPasso + kAltura + 1));
}

void TFrmSeletor::ImgDblClick(TImagemURL& img)
{
    // The tooltip doubles as the store for the row's address, so changing its text would change
    // the result.
    UrlImagem = img.toolTip();
    close();
}

void TFrmSeletor::FormMouseWheelDown()
{
    ScrollBox1->setFocus();
    // The scroll bar limits the value to its range, so no check is needed at either end.
    ScrollBox1->verticalScrollBar()->setValue(ScrollBox1->verticalScrollBar()->value() + kRolagem);
}

void TFrmSeletor::FormMouseWheelUp()
{
    ScrollBox1->setFocus();
    ScrollBox1->verticalScrollBar()->setValue(ScrollBox1->verticalScrollBar()->value() - kRolagem);
}

void TFrmSeletor::DBCtrlGrid1MouseEnter() { Carregando = false; }

void TFrmSeletor::showEvent(QShowEvent* e)
{
    pdv::ui::Form::showEvent(e);
    // Downloads run inside the show event, so the window does not respond until the last one
    // finishes or times out.
    FormShow();
}

bool TFrmSeletor::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Wheel) {
        const auto* w = static_cast<QWheelEvent*>(e);
        if (w->angleDelta().y() < 0) FormMouseWheelDown();
        else if (w->angleDelta().y() > 0) FormMouseWheelUp();
        // Consuming the event stops the scroll area from adding its own scrolling to the fixed
        // step.
        return true;
    }
    return pdv::ui::Form::eventFilter(watched, e);
}

}  // namespace pdv::core
