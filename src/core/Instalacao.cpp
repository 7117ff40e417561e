#include "core/Instalacao.h"

#include "platform/host/Host.h"

#include <QFile>
#include <QStringList>
#include <mutex>
#include <optional>

namespace pdv::core {

namespace {
std::mutex mtx;
std::optional<Instalacao> current;
}  // namespace

Instalacao lerInstalacao(const QString& pathIn)
{
    const QString path = pathIn.isEmpty() ? pdv::host::besideExecutable(QStringLiteral("Pdv.ini")) : pathIn;
    Instalacao s;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return s;
    bool inSection = false;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[')) {
            inSection = line.compare(QLatin1String("[Seguranca]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!inSection || eq < 0) continue;
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("senhapadraobanco")) s.senhaPadraoBanco = value;
        else if (key == QLatin1String("chavecifra")) s.chaveCifra = value;
        else if (key == QLatin1String("byteinicialcifra")) {
            bool ok = false;
            const int v = value.toInt(&ok);
            s.byteInicialCifra = ok && v >= 0 && v <= 255 ? v : -1;
        }
    }
    return s;
}

const Instalacao& instalacao()
{
    std::lock_guard lock(mtx);
    if (!current) current = lerInstalacao();
    return *current;
}

void definirInstalacao(const Instalacao& settings)
{
    std::lock_guard lock(mtx);
    current = settings;
}

}  // namespace pdv::core
