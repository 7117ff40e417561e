#pragma once
// Between the Qt screens' QString and the UTF-8 texts of the source files and
// of the std::string layers (fiscal documents, printers).

#include <QDate>
#include <QDateTime>
#include <QString>

#include <string>

#include "platform/kit/KitDateTime.h"
#include "platform/money/currency.h"

namespace pdv {

// A UTF-8 text (a literal of these sources) as a QString.
inline QString FromUtf8(const char* utf8) { return QString::fromUtf8(utf8); }
// A UTF-8 text of the std::string layers (a document's value) as a QString.
inline QString FromUtf8(const std::string& utf8) { return QString::fromStdString(utf8); }
// A QString as UTF-8 bytes.
inline std::string ToUtf8(const QString& texto) { return texto.toStdString(); }
// The digits 0-9 of a text, in order, as OnlyNumber does for UTF-8 texts:
// digits of other scripts are not digits of a document, a postcode or a code.
inline QString OnlyNumber(const QString& texto)
{
    QString r;
    for (QChar c : texto)
        if (c >= u'0' && c <= u'9') r += c;
    return r;
}
// An amount as the screens, printouts and reports show it: "1.234,56", with
// `casas` decimals rounded half away from zero.
inline QString MoedaBr(Currency v, int casas = 2) { return QString::fromStdString(v.toBr(casas)); }
// The same without thousands, as an edit box takes it back: "1234,56".
inline QString MoedaSimples(Currency v, int casas = 2) { return QString::fromStdString(v.toString(casas, ',')); }
// "R$ 1.234,56".
inline QString Reais(Currency v) { return QStringLiteral("R$ ") + MoedaBr(v); }
// A plain Brazilian number: comma, no thousands, no trailing zeros ("10",
// "12,5").
inline QString NumeroSimplesBr(Currency v)
{
    QString s = QString::fromStdString(v.toString(4, ','));
    if (s.contains(u',')) {
        while (s.endsWith(u'0')) s.chop(1);
        if (s.endsWith(u',')) s.chop(1);
    }
    return s;
}

// "dd/MM/yyyy"; empty for no date.
inline QString DataBr(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

// `texto` centred in `largura` characters between runs of `preenche` (the odd
// one on the right), as receipt titles are; a longer text is kept whole.
inline QString CentralizaTexto(const QString& texto, int largura, QChar preenche = u' ')
{
    const int falta = largura - int(texto.size());
    if (falta <= 0) return texto;
    return QString(falta / 2, preenche) + texto + QString(falta - falta / 2, preenche);
}

// `texto` in exactly `largura` characters: blanks added on the right (or on
// the left), a longer text cut to its first `largura` characters, as the
// columns of a receipt are.
inline QString PreencheDireitaCortando(const QString& texto, int largura)
{
    if (largura <= 0) return {};
    return texto.size() >= largura ? texto.left(largura) : texto + QString(largura - int(texto.size()), u' ');
}
inline QString PreencheEsquerdaCortando(const QString& texto, int largura)
{
    if (largura <= 0) return {};
    return texto.size() >= largura ? texto.left(largura) : QString(largura - int(texto.size()), u' ') + texto;
}

// A kit's date and time as Qt's, to the second (none for the zero date).
inline QDateTime DataHoraQt(TDateTime v)
{
    if (IsZeroDate(v)) return {};
    const DateTimeParts p = DecodeDateTime(v);
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
}
// Qt's date and time as the kit's, to the second.
inline TDateTime DataHoraKit(const QDateTime& d)
{
    return EncodeDateTime(d.date().year(), d.date().month(), d.date().day(), d.time().hour(), d.time().minute(),
                          d.time().second());
}

}  // namespace pdv
