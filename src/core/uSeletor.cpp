#include "core/uSeletor.h"

#include "platform/net/HttpClient.h"

#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace pdv::core {

TFrmSeletor::TFrmSeletor(QWidget* parent) : pdv::ui::Form(parent, QStringLiteral("FrmSeletor"))
{
    setWindowTitle(QStringLiteral("Seletor de Imagens"));
    http.connectTimeoutMs = 5000;
    http.timeoutMs = 10000;
    http.maxBodyBytes = 5u << 20;
    http.allowPlainHttp = true;  // public pictures, nothing is sent
    setFixedSize(165, 338);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setStyleSheet(QStringLiteral("background: white;"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setCursor(Qt::PointingHandCursor);
    conteudo_ = new QWidget(ScrollBox1);
    conteudo_->setObjectName(QStringLiteral("Shape1"));
    ScrollBox1->setWidget(conteudo_);
    l->addWidget(ScrollBox1);
}

void TFrmSeletor::showEvent(QShowEvent* e)
{
    pdv::ui::Form::showEvent(e);
    pdv::ui::centerOnScreen(*this);
    FormShow();
}

void TFrmSeletor::FormShow()
{
    if (montado_) return;
    montado_ = true;
    int topo = 1;
    for (const Linha& r : cdsIMG) {
        auto* img = new QLabel(conteudo_);
        img->setObjectName(QStringLiteral("img%1").arg(r.ID));
        img->setGeometry(1, topo, 180, 106);
        img->setCursor(Qt::PointingHandCursor);
        img->setAlignment(Qt::AlignCenter);
        img->setToolTip(r.URL.left(1000));
        img->installEventFilter(this);
        CarregarImagemURL(r.URL, img, http);
        topo += 110;
    }
    conteudo_->resize(182, topo);
}

void TFrmSeletor::CarregarImagemURL(const QString& url, QLabel* alvo, const pdv::HttpSettings& http)
{
    try {
        const QUrl u(url);
        if (u.scheme() != QStringLiteral("https") && u.scheme() != QStringLiteral("http")) return;
        pdv::HttpClient c(http);
        const pdv::HttpResponse r = c.get(u.toString(QUrl::FullyEncoded).toStdString());
        if (!r.ok() || r.body.empty()) return;
        QImage img;
        if (!img.loadFromData(QByteArray::fromStdString(r.body), "JPG")) return;
        alvo->setPixmap(QPixmap::fromImage(img.scaled(alvo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    } catch (const std::exception&) {
    }
}

void TFrmSeletor::ImgDblClick(QLabel* img)
{
    UrlImagem = img->toolTip();
    accept();
}

void TFrmSeletor::FormMouseWheelDown()
{
    ScrollBox1->setFocus();
    ScrollBox1->verticalScrollBar()->setValue(ScrollBox1->verticalScrollBar()->value() + 10);
}

void TFrmSeletor::FormMouseWheelUp()
{
    ScrollBox1->setFocus();
    ScrollBox1->verticalScrollBar()->setValue(ScrollBox1->verticalScrollBar()->value() - 10);
}

void TFrmSeletor::wheelEvent(QWheelEvent* e)
{
    if (e->angleDelta().y() < 0) FormMouseWheelDown();
    else FormMouseWheelUp();
    e->accept();
}

bool TFrmSeletor::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonDblClick)
        if (auto* l = qobject_cast<QLabel*>(o)) {
            ImgDblClick(l);
            return true;
        }
    return pdv::ui::Form::eventFilter(o, e);
}

}  // namespace pdv::core
