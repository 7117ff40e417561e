#pragma once
// TFrmBuscaWeb: "Busca Produto nas Plataformas Web". Opens the search page of
// a marketplace or price-comparison site in the system's browser for the
// product text typed, so prices can be compared. The hosts of the sites are
// installation settings ([Marketplaces] of uServicosProduto.h).

#include "platform/ui/Form.h"

#include <QMap>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace pdv::backoffice {

// The platforms in list order.
const QStringList& PlataformasWeb();
// The search address of a platform on `host` for the text: each blank
// becomes the platform's separator ("+" or "-"), every other character is
// percent-encoded for its place. Empty for an unknown platform, an empty
// host or a text of blanks only.
QString EnderecoBuscaWeb(const QString& plataforma, const QString& texto, const QString& host);

class TFrmBuscaWeb : public pdv::ui::Form {
public:
    // abrirEndereco: the desktop's browser (empty: nothing opens).
    explicit TFrmBuscaWeb(QWidget* parent = nullptr, std::function<void(const QString& url)> abrirEndereco = {});

    QLineEdit* edtbusca;
    QComboBox* cmbSite;
    QPushButton *ButtonBuscar, *SpeedButton1;
    // Platform -> host (default: the installation's settings).
    QMap<QString, QString> hosts;

    void ButtonBuscarClick();

private:
    std::function<void(const QString& url)> abrirEndereco_;
};

}  // namespace pdv::backoffice
