#pragma once
// TFrmSeletor: "Seletor de Imagens", a small modal window listing pictures
// fetched from web addresses one under the other; a double click on one
// chooses its address. The caller fills cdsIMG, sets Carregando, shows the
// window modally and reads UrlImagem.

#include "platform/net/HttpClient.h"
#include "platform/ui/Form.h"

#include <QString>
#include <utility>
#include <vector>

class QLabel;
class QScrollArea;
class QWheelEvent;

namespace pdv::core {

class TFrmSeletor : public pdv::ui::Form {
public:
    explicit TFrmSeletor(QWidget* parent = nullptr);

    struct Linha {
        int ID = 0;
        QString URL;  // up to 1000 characters
    };
    std::vector<Linha> cdsIMG;
    bool Carregando = false;
    QString UrlImagem;  // empty when none was chosen

    QScrollArea* ScrollBox1;
    // Client of the picture downloads: 5 s to connect, 10 s in all, 5 MB.
    pdv::HttpSettings http;

    // Builds one picture per row ("img<ID>", 180 x 106, tops 1, 111, 221...),
    // each fetched from its address (an error leaves it empty).
    void FormShow();
    void ImgDblClick(QLabel* img);
    void FormMouseWheelDown();
    void FormMouseWheelUp();
    // Fetches a JPEG picture into the label; any error leaves it empty.
    static void CarregarImagemURL(const QString& url, QLabel* alvo, const pdv::HttpSettings& http);

protected:
    void showEvent(QShowEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QWidget* conteudo_;
    bool montado_ = false;
};

}  // namespace pdv::core
