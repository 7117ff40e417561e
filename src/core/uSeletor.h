#pragma once
// TFrmSeletor: "Seletor de Imagens", a small modal window listing pictures
// fetched from web addresses, one under the other; a double click on one
// returns its address in UrlImagem. The caller fills cdsIMG, shows the
// window and reads UrlImagem (empty when nothing was chosen).
//
// Pictures come only from http and https addresses, each with a time-out
// and a size cap; only JPEG content is shown, decoded by Qt's image reader
// within its allocation limit. A picture that fails (network, HTTP status,
// other content) stays empty and can still be chosen.

#include "platform/net/HttpClient.h"
#include "platform/ui/Form.h"

#include <QLabel>
#include <QUrl>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QScrollArea;
class QWidget;

namespace pdv::core {

// A row of the in-memory table cdsIMG.
struct TImagemSeletor {
    int ID = 0;
    QString URL;
};

// A picture of the list: its hint (tool tip) is its address.
class TImagemURL : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void(TImagemURL&)> OnDblClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

class TFrmSeletor : public pdv::ui::Form {
public:
    explicit TFrmSeletor(QWidget* parent = nullptr);
    ~TFrmSeletor() override;

    QList<TImagemSeletor> cdsIMG;
    bool Carregando = false;
    QString UrlImagem;

    QScrollArea* ScrollBox1 = nullptr;
    QWidget* Shape1 = nullptr;

    // Builds the picture list from cdsIMG: "img" + ID, 180 x 106, at left 1
    // and tops 1, 111, 221, ... (also run when the window is shown).
    void FormShow();
    void ImgDblClick(TImagemURL& img);
    void FormMouseWheelDown();
    void FormMouseWheelUp();
    void DBCtrlGrid1MouseEnter();

    // Fetches the address into the picture; false (picture left empty) on
    // any failure.
    static bool CarregarImagemURL(HttpClient& http, const QString& url, QLabel& imagem);

    // Time-outs, size cap and extra trusted roots of the picture downloads;
    // the addresses come from a search page, so only public ones are
    // fetched unless servicoConfigurado names the address's host as one of
    // the installation's own services.
    HttpSettings& http() { return http_->settings(); }
    std::function<bool(const QUrl&)> servicoConfigurado;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    std::unique_ptr<HttpClient> http_;
};

}  // namespace pdv::core
