#pragma once
// The peer of the page DANFE benchmark: cairo's PDF surface drawing the same
// composed document (the same lines at the same places, in the same faces),
// with cairo's own text and font embedding.

#include <QByteArray>

#include "platform/report/Relatorio.h"

namespace pdv::bench {

QByteArray PdfCairo(const pdv::report::Documento& d);

}  // namespace pdv::bench
