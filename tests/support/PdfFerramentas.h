#pragma once
// Reading back what the page printouts produced, with the same tools a
// person would use: pdftotext and pdftoppm (poppler-utils) and zbarimg
// (zbar-tools). Each runs as a child process with a time limit.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace pdv::test {

inline QString Executar(const QString& programa, const QStringList& argumentos, int* saida = nullptr)
{
    QProcess p;
    p.start(programa, argumentos);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    if (saida) *saida = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of the PDF in its layout (one page or all).
inline QString TextoDoPdf(const QString& pdf, int pagina = 0)
{
    QStringList a{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (pagina > 0) a << QStringLiteral("-f") << QString::number(pagina) << QStringLiteral("-l") << QString::number(pagina);
    return Executar(QStringLiteral("pdftotext"), a << pdf << QStringLiteral("-"));
}

inline int PaginasDoPdf(const QString& pdf)
{
    const QString info = Executar(QStringLiteral("pdfinfo"), {pdf});
    for (const QString& l : info.split(QLatin1Char('\n')))
        if (l.startsWith(QLatin1String("Pages:"))) return l.mid(6).trimmed().toInt();
    return 0;
}

// One page of the PDF as a PNG (returns its name).
inline QString PaginaPng(const QString& pdf, int pagina, const QString& prefixo, int dpi = 200)
{
    Executar(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                          QStringLiteral("-f"), QString::number(pagina), QStringLiteral("-l"),
                                          QString::number(pagina), QStringLiteral("-singlefile"), pdf, prefixo});
    return prefixo + QStringLiteral(".png");
}

// Every bar code and QR code zbarimg finds on a picture, one per line.
inline QStringList CodigosNaImagem(const QString& png)
{
    const QString s = Executar(QStringLiteral("zbarimg"), {QStringLiteral("--nodbus"), QStringLiteral("-q"),
                                                           QStringLiteral("--raw"), png});
    QStringList l;
    for (const QString& x : s.split(QLatin1Char('\n')))
        if (!x.trimmed().isEmpty()) l << x.trimmed();
    return l;
}

}  // namespace pdv::test
