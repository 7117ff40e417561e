#pragma once
// The letters of the registers' flag columns ('S' yes, 'N' no), as the forms
// bind and compare them.

#include <QString>

namespace pdv::backoffice {

inline const QString S = QStringLiteral("S"), N = QStringLiteral("N");

}  // namespace pdv::backoffice
