// A library that announces itself to Qt as a platform named "planta" and,
// the moment it is loaded, writes the file PDV_TESTE_MARCA names: the mark
// that someone else's code ran inside the program that loaded it.
#include <QObject>
#include <QtPlugin>

#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void marcar()
{
    const char* marca = std::getenv("PDV_TESTE_MARCA");
    if (!marca) return;
    if (std::FILE* f = std::fopen(marca, "w")) {
        std::fputs("carregada\n", f);
        std::fclose(f);
    }
}

}  // namespace

class PlataformaPlantada : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3" FILE "planta.json")
};

#include "planta.moc"
