/*
 * Turns a typed product text into the search address of a marketplace and hands it to the function
 * that opens the browser. The table plataformas feeds both sides: it fills the form's list, and
 * its names are the keys under which the form looks up the hosts. A click on ButtonBuscar takes
 * text and platform, fetches the host, lets EnderecoBuscaWeb join the parts and closes the form.
 * An empty address means there is nothing to open.
 */
#include "backoffice/uBuscaWeb.h"

#include "backoffice/uServicosProduto.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/net/HttpClient.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pdv::backoffice {

namespace {

// The parts of one search address: antes follows the host directly, so it has to begin with a
// slash; then come the encoded words joined by separador, then depois.
struct Plataforma {
    const char* nome;
    const char* antes;   // path and query before the text
    const char* depois;  // after it
    char separador;
};

// The order here is the order of the form's list. A name changed here must change among the keys
// of the hosts as well, or its host is no longer found.
const Plataforma plataformas[] = {
    {"Google Shopping", "/search?q=", "&tbm=shop", '+'},
    {"Amazon Brasil", "/s?k=", "", '+'},
    {"Mercado Livre", "/", "", '-'},
    {"Buscapé", "/search?q=", "", '+'},
    {"Zoom", "/search?q=", "", '+'},
    {"Magazine Luiza", "/busca/", "", '-'},
    {"Americanas", "/busca/", "", '-'},
    {"Casas Bahia", "/", "", '-'},
    {"Ponto Frio", "/", "/b", '-'},
    {"Extra", "/busca/", "/b", '-'},
    {"Kabum", "/busca/", "", '-'},
    {"Shopee", "/search?keyword=", "", '+'},
    {"Ali-Express", "/wholesale?catId=0&SearchText=", "", '+'},
    {"OLX", "/brasil?q=", "", '+'},
    {"Enjoei", "/busca/", "", '+'},
};

}  // namespace

const QStringList& PlataformasWeb()
{
    static const QStringList l = [] {
        QStringList r;
        for (const Plataforma& p : plataformas) r << QString::fromUtf8(p.nome);
        return r;
    }();
    return l;
}

// The name must match the table exactly, capitals included. For "CAFE 500G", Amazon Brasil gives
// the path "/s?k=CAFE+500G" and Ponto Frio gives "/CAFE-500G/b".
QString EnderecoBuscaWeb(const QString& plataforma, const QString& texto, const QString& host)
{
    if (texto.trimmed().isEmpty() || host.trimmed().isEmpty()) return {};
    for (const Plataforma& p : plataformas) {
        if (plataforma != QString::fromUtf8(p.nome)) continue;
        // Blanks as typed (two in a row give two separators); the words
        // encoded, so "&", "/" or "#" in them cannot change the address.
        std::string q;
        std::string palavra;
        // The bytes are UTF-8, where a blank byte cannot be part of a longer character, so an
        // accented letter reaches urlEncode whole.
        for (char c : texto.toStdString()) {
            if (c == ' ') {
                q += pdv::urlEncode(palavra);
                q += p.separador;
                palavra.clear();
            } else {
                palavra += c;
            }
        }
        // The last word has no blank after it that would flush it.
        q += pdv::urlEncode(palavra);
        return QStringLiteral("https://") + host.trimmed() + QString::fromLatin1(p.antes) + QString::fromStdString(q) +
               QString::fromLatin1(p.depois);
    }
    return {};
}


TFrmBuscaWeb::TFrmBuscaWeb(QWidget* parent, std::function<void(const QString& url)> abrirEndereco)
    : pdv::ui::Form(parent, QStringLiteral("FrmBuscaWeb")), hosts(servicosProduto().hostsMarketplace),
      abrirEndereco_(std::move(abrirEndereco))
{
    setWindowTitle(QStringLiteral("Busca Produto nas Plataformas Web"));
    auto* root = new QVBoxLayout(this);
    auto* g = new QGroupBox(QStringLiteral("Pesquisar"), this);
    auto* gl = new QVBoxLayout(g);
    gl->addWidget(new QLabel(QStringLiteral("Produto"), g));
    edtbusca = new QLineEdit(g);
    edtbusca->setObjectName(QStringLiteral("edtbusca"));
    edtbusca->setToolTip(FromUtf8("Informe Descrição do Produto"));
    pdv::ui::maiusculasAoDigitar(edtbusca);
    gl->addWidget(edtbusca);
    gl->addWidget(new QLabel(QStringLiteral("Plataforma"), g));
    cmbSite = new QComboBox(g);
    cmbSite->setObjectName(QStringLiteral("cmbSite"));
    cmbSite->setEditable(true);
    cmbSite->addItems(PlataformasWeb());
    cmbSite->setCurrentIndex(0);
    gl->addWidget(cmbSite);
    auto* b = new QHBoxLayout;
    ButtonBuscar = new QPushButton(QStringLiteral("Buscar Produto"), g);
    ButtonBuscar->setObjectName(QStringLiteral("ButtonBuscar"));
    SpeedButton1 = new QPushButton(QStringLiteral("Fechar"), g);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    b->addWidget(ButtonBuscar);
    b->addWidget(SpeedButton1);
    gl->addLayout(b);
    root->addWidget(g);
    connect(ButtonBuscar, &QPushButton::clicked, this, [this] { ButtonBuscarClick(); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { close(); });
}

// A blank text leaves the form open for typing; in the other cases the form closes, even when no
// address came out.
void TFrmBuscaWeb::ButtonBuscarClick()
{
    const QString texto = edtbusca->text();
    if (texto.trimmed().isEmpty()) return;
    // A text typed into the platform box names no list entry: no address.
    const QString plataforma = cmbSite->findText(cmbSite->currentText()) >= 0 ? cmbSite->currentText() : QString();
    const QString url = EnderecoBuscaWeb(plataforma, texto, hosts.value(plataforma));
    if (!url.isEmpty() && abrirEndereco_) abrirEndereco_(url);
    close();
}

}  // namespace pdv::backoffice
