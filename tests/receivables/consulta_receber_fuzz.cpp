// Operator text in the receivables search box: whatever is typed, the
// statement is the one its kind of text gives (empty, a number, other text)
// and the text itself only ever travels as a parameter.
#include "receivables/Receber.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace pdv::receivables;

namespace {

// A text of the same kind as `t` for the column, known to be harmless.
QString mesmaClasse(const QString& t, int coluna)
{
    const QString s = t.trimmed().toUpper();
    if (s.isEmpty()) return {};
    if (coluna == 1) {
        bool ok = false;
        s.toInt(&ok);
        return ok ? QStringLiteral("1") : QStringLiteral("X");
    }
    if (coluna >= 7 && coluna != 11) return LeValor(s) ? QStringLiteral("1") : QStringLiteral("X");
    return QStringLiteral("A");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    FiltroReceber f;
    f.coluna = data[0] % (kColunasReceber + 2) - 1;  // out-of-range columns too
    f.direcao = data[1] & 1 ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    f.pesquisaPorParte = data[1] & 2;
    f.informarPeriodo = data[1] & 4;
    f.situacao = static_cast<AbaSituacao>((data[1] >> 3) % 4);
    f.tipo = static_cast<AbaTipo>((data[1] >> 5) % 5);
    f.cliente = data[1] & 0x80 ? 7 : 0;
    f.texto = QString::fromUtf8(reinterpret_cast<const char*>(data + 2), int(size - 2));
    const ConsultaReceber a = MontaConsultaReceber(f);
    FiltroReceber g = f;
    g.texto = mesmaClasse(f.texto, f.coluna);
    const ConsultaReceber b = MontaConsultaReceber(g);
    if (a.sql != b.sql || a.params.keys() != b.params.keys()) std::abort();
    return 0;
}
