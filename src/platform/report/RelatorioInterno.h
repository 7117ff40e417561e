#pragma once
// Shared by the composition and the outputs of the report layer.
#include "platform/report/Relatorio.h"

#include <QFont>

class QPainter;

namespace pdv::report {

QFont FonteQt(const Fonte& f);
// The lines a text is wrapped into at `largura` mm (measured at the layer's
// reference resolution, so every output breaks the same way).
QStringList QuebrarTexto(const QString& texto, const Fonte& f, double largura);
// The font reduced in quarter points until the line fits `largura` mm.
Fonte FonteQueCabe(const QString& linha, Fonte f, double largura);
// Draws a composed page; the painter's device has `pxPorMm` pixels per mm
// and a logical resolution that matches it.
void DesenharPagina(QPainter& p, const PaginaComposta& pagina, double pxPorMm);

}  // namespace pdv::report
