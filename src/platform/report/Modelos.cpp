// Report templates by file name: the layouts the program draws in code.
#include "platform/report/Relatorio.h"

#include <QFileInfo>
#include <QMutex>

namespace pdv::report {

namespace {

QMap<QString, Modelo>& Registro()
{
    static QMap<QString, Modelo> r;
    return r;
}

QMutex& Trava()
{
    static QMutex m;
    return m;
}

// "Relatorio\RelQrCodePix.fr3", "/opt/pdv/Relatorio/RelQrCodePix.fr3" and
// "relqrcodepix.fr3" name the same template (the shop's file names come
// from Windows, where case does not matter).
QString Chave(const QString& arquivo)
{
    return QFileInfo(QString(arquivo).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName().toLower();
}

}  // namespace

void RegistrarModelo(const QString& arquivo, Modelo modelo)
{
    QMutexLocker t(&Trava());
    Registro().insert(Chave(arquivo), std::move(modelo));
}

bool ExisteModelo(const QString& arquivo)
{
    QMutexLocker t(&Trava());
    return Registro().contains(Chave(arquivo));
}

Relatorio CarregarModelo(const QString& arquivo, const Dados& dados)
{
    Modelo m;
    {
        QMutexLocker t(&Trava());
        const auto it = Registro().find(Chave(arquivo));
        if (it == Registro().end())
            throw ErroRelatorio(QStringLiteral("Relatório não encontrado: %1").arg(arquivo).toStdString());
        m = it.value();
    }
    return m(dados);
}

}  // namespace pdv::report
