#pragma once
// EscaparTags for the screens' and registers' QString texts.

#include <QString>

#include "peripherals/posprinter/KitTagProcessor.h"

namespace pdv::peripherals {

inline QString EscaparTags(const QString& texto) { return QString::fromStdString(EscaparTags(texto.toStdString())); }

}  // namespace pdv::peripherals
