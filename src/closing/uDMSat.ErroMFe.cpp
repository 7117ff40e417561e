// The readable text of an MF-e integrator's error answer.
#include "closing/uDMSat.h"

#include <QXmlStreamReader>

namespace pdv::closing {

QString TDMSat::GetErroMFe(const QString& AXML)
{
    if (!AXML.contains(QLatin1String("Erro")) || !AXML.contains(QLatin1String("Valor"))) return AXML;
    // The answer is read as XML (the integrator's <Integrador> document,
    // whose error group carries the text in <Valor>). QXmlStreamReader
    // resolves no external entity, so an answer cannot reach a file.
    QXmlStreamReader x(AXML);
    while (!x.atEnd()) {
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("Valor")) {
            const QString v = x.readElementText(QXmlStreamReader::IncludeChildElements);
            if (!x.hasError()) return v;
            break;
        }
    }
    // Not a well-formed document: the operator sees the integrator's own
    // text rather than nothing.
    if (x.hasError()) return AXML;
    return QString();
}

}  // namespace pdv::closing
