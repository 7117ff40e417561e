/*
 * Turns a file name stored in the database into a path inside a folder configured on this machine.
 * The SAT and TEF functions take their folder from pastaDoPdvIni and let arquivoNaPasta join the
 * bare name to it; the TEF log must also pass nomeDeLogAceito before its folder is made. An empty
 * QString means the name was refused, so callers test for it before using the path. The pictures
 * folder is fixed and uses no database value.
 */
#include "core/PastasTerminal.h"

#include <QDir>

#include "core/schema/Schema.h"
#include "platform/host/Host.h"
#include "platform/host/PdvIni.h"
#include "platform/host/PrivateFiles.h"

namespace pdv::core {

QString pastaDoPdvIni(const QString& secao, const QString& chave, const QString& ini, const QString& padrao)
{
    return pdv::host::PdvIni(ini).pasta(secao.toLatin1().constData(), chave.toLatin1().constData(), padrao);
}

bool nomeDeLogAceito(const QString& nome)
{
    if (!nome.endsWith(QLatin1String(".log"), Qt::CaseInsensitive) &&
        !nome.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        return false;
    // Files the program reads, or writes whole and then prints, under a name
    // of its own (beside the executable or in the configured folders): a log
    // appended to one would change what is read or printed.
    static const char* const kDoPrograma[] = {
        "RedesPayGo.txt", "caixa.txt",      "ticket.txt",         "carne.txt",           "Suprimento.txt",
        "Restaurante.txt", "delivery.txt",  "impressora.txt",     "ComprovantePIX.txt",  "pixgerado.txt",
        "RetornoRegistro.txt",
    };
    for (const char* p : kDoPrograma)
        if (nome.compare(QLatin1String(p), Qt::CaseInsensitive) == 0) return false;
    // A bare ".log" has four characters and passes the extension test, so it is refused here;
    // "a.log" has five and passes.
    return nome.size() > 4;
}

QString arquivoNaPasta(const QString& pasta, const QString& valorDoBanco)
{
    QString nome = valorDoBanco.trimmed();
    // Rows written on Windows terminals use backslashes.
    const qsizetype barra = std::max(nome.lastIndexOf(u'/'), nome.lastIndexOf(u'\\'));
    // The later of the two separators wins: in "C:\logs\tef.log" barra is 7 and "tef.log" remains.
    // A value ending in a separator leaves an empty name, refused below.
    if (barra >= 0) nome = nome.mid(barra + 1);
    if (nome.isEmpty() || nome == QLatin1String(".") || nome == QLatin1String("..") || nome.contains(QChar(0)))
        return {};
    return pasta + u'/' + nome;
}

QString bibliotecaSatDoTerminal(const QString& valorDoBanco, const QString& ini)
{
    return arquivoNaPasta(pastaDoPdvIni(QStringLiteral("SAT"), QStringLiteral("PastaDLL"), ini), valorDoBanco);
}

QString logTefDoTerminal(const QString& valorDoBanco, const QString& ini)
{
    const QString pasta = pastaDoPdvIni(QStringLiteral("TEF"), QStringLiteral("PastaLog"), ini, QStringLiteral("logs"));
    const QString arquivo = arquivoNaPasta(pasta, valorDoBanco);
    // Skips the folder and the slash arquivoNaPasta added, so the bare name is tested. A refused
    // name returns before any folder is created.
    if (arquivo.isEmpty() || !nomeDeLogAceito(arquivo.mid(pasta.size() + 1))) return {};
    pdv::host::makePrivateDir(pasta);
    return arquivo;
}

QString pastaDeImagensDoCaixa(const QString& papelDoLogin)
{
    if (papelDoLogin.compare(QLatin1String(schema::kPapelRetaguarda), Qt::CaseInsensitive) == 0) return {};
    return QDir::cleanPath(pdv::host::besideExecutable(QStringLiteral("Imagens")));
}

}  // namespace pdv::core
