#pragma once
// Shared by the composition and the outputs of the report layer.
#include "platform/report/Relatorio.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QRectF>

#include <functional>

class QPainter;

namespace pdv::report {

QFont FonteQt(const Fonte& f);
// The lines a text is wrapped into at `largura` mm (measured at the layer's
// reference resolution, so every output breaks the same way).
QStringList QuebrarTexto(const QString& texto, const Fonte& f, double largura);
// The font reduced in quarter points until the line fits `largura` mm.
Fonte FonteQueCabe(const QString& linha, Fonte f, double largura);
// The lines of a text item as every output draws them: the font they are
// drawn in (reduced for Encolher), the lines that fit the box, the line
// height and the first line's top, in mm. `alturaLinha` gives a font's line
// height (outputs keep it per font).
struct TextoDisposto {
    Fonte fonte;
    QStringList linhas;
    double alturaLinha = 0;
    double topo = 0;
};
TextoDisposto DisporTexto(const Texto& t, const std::function<double(const Fonte&)>& alturaLinha);
// Draws a composed page; the painter's device has `pxPorMm` pixels per mm
// and a logical resolution that matches it.
void DesenharPagina(QPainter& p, const PaginaComposta& pagina, double pxPorMm);
// The runs of dark modules of the QR code of `dados`, as rectangles in a
// square of side min(width, height) centred in `r` (pixels), each a little
// wider so that no seam shows between neighbours: sharp at any resolution.
void CorridasDoQRCode(const QString& dados, const QRectF& r, const std::function<void(const QRectF&)>& corrida);
// The width of `t` in the font of `metricas`, kept in `larguras`: the dates,
// names and amounts of a listing repeat from row to row, and each measure
// shapes the text. The cache starts again past 50,000 texts.
inline double LarguraGuardada(QHash<QString, double>& larguras, const QFontMetricsF& metricas, const QString& t)
{
    if (auto it = larguras.constFind(t); it != larguras.constEnd()) return *it;
    if (larguras.size() > 50000) larguras.clear();
    const double w = metricas.horizontalAdvance(t);
    larguras.insert(t, w);
    return w;
}

}  // namespace pdv::report
