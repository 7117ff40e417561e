// At a till no browser starts as the checkout's account (it would read the
// checkout's files and reach the desktop's web): the stock card's page and
// the image search open in the desktop's browser only under the back
// office's login. Qt's URL handlers stand in for the browser here, so a
// launch that comes back is recorded instead of run.
#include "Inicio.h"
#include "backoffice/ServicosRetaguarda.h"
#include "core/schema/Schema.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

namespace {

class Navegador : public QObject {
    Q_OBJECT
public:
    QList<QUrl> abertos;
public slots:
    void abrir(const QUrl& url) { abertos << url; }
};

TEST(Navegador, SoARetaguardaAbreONavegador)
{
    Navegador navegador;
    for (const char* esquema : {"file", "http", "https"}) QDesktopServices::setUrlHandler(esquema, &navegador, "abrir");
    struct Caso {
        QString papel;
        bool abre;
    };
    const QString retaguarda = QString::fromLatin1(pdv::core::schema::kPapelRetaguarda);
    for (const Caso& c : {Caso{{}, false}, Caso{QString::fromLatin1(pdv::core::schema::kPapelTerminal), false},
                          Caso{retaguarda, true}, Caso{retaguarda.toLower(), true}}) {
        SCOPED_TRACE(c.papel.toStdString());
        navegador.abertos.clear();
        pdv::backoffice::ServicosRetaguarda s;
        // Whatever an earlier start left there.
        s.abrirArquivo = [](const QString& a) { QDesktopServices::openUrl(QUrl::fromLocalFile(a)); };
        s.abrirEndereco = [](const QString& u) { QDesktopServices::openUrl(QUrl(u)); };
        pdv::app::abrirNoDesktop(s, c.papel);
        EXPECT_EQ(bool(s.abrirArquivo), c.abre);
        EXPECT_EQ(bool(s.abrirEndereco), c.abre);
        // What the registers do with them.
        if (s.abrirArquivo) s.abrirArquivo("/tmp/relatorio.html");
        if (s.abrirEndereco) s.abrirEndereco("https://imagens.example/search?tbm=isch&q=ARROZ");
        if (c.abre) {
            EXPECT_EQ(navegador.abertos, (QList<QUrl>{QUrl::fromLocalFile("/tmp/relatorio.html"),
                                                      QUrl("https://imagens.example/search?tbm=isch&q=ARROZ")}));
        } else {
            EXPECT_TRUE(navegador.abertos.isEmpty());
        }
    }
    for (const char* esquema : {"file", "http", "https"}) QDesktopServices::unsetUrlHandler(esquema);
}

}  // namespace

#include "navegador_test.moc"
