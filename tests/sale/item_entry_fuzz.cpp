// libFuzzer entry for the item-entry parsers: whatever is typed or scanned,
// the quantity prefix, the code part, the lookup kind and the entry row's
// values are computed without a crash; a prefix judged valid is a number
// with at most four decimals, and a quantity taken from it is above zero.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QDate>
#include <QString>

#include "sale/ItemEntry.h"

using namespace pdv::sale;
using pdv::Currency;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString entrada = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const PrefixoQuantidade prefixo = prefixoQuantidade(entrada);
    QString resto = entrada.trimmed();
    const Currency q = ExtraiQuantidade(resto);
    if (q != Currency(-1) && q <= Currency(0)) std::abort();
    if (prefixo == PrefixoQuantidade::Nenhum && q != Currency(-1)) std::abort();
    (void)codigoDaEntrada(entrada);
    (void)tipoDeBusca(entrada, QStringLiteral("2"));
    (void)campoDaEtiqueta(entrada);
    (void)lerNumero(entrada);
    Produto p;
    p.prVenda = Currency(10);
    p.prefixoBalanca = QStringLiteral("2000123");
    p.unidade = QStringLiteral("KG");
    // The Enter's reading: a quantity taken is above zero, a lookup by code
    // has a code; what it inserts is computed without a crash.
    const Entrada e = leEntrada(entrada, QStringLiteral("2"));
    if (e.quantidade && *e.quantidade <= Currency(0)) std::abort();
    if (e.porCodigo && e.codigo.isEmpty()) std::abort();
    if (e.pedido == Entrada::Pedido::Produto) {
        for (bool pesado : {false, true}) {
            Produto q = p;
            q.pesado = pesado;
            try {
                (void)itemDaEntrada(e, QStringLiteral("1"), q,
                                    RegrasEntrada{.caixaRapido = true, .prefixoBalanca = QStringLiteral("2"), .modeloBalanca = 1},
                                    std::nullopt, false, false, Currency(0), QDate(2026, 5, 10));
            } catch (const std::exception&) {
                // "Não foi possível Selecionar Produto!"
            }
        }
    }
    for (int modelo : {1, 3}) {
        try {
            (void)calculaValores(entrada, QStringLiteral("1"), p, QStringLiteral("2"), modelo, QDate(2026, 5, 10));
        } catch (const std::exception&) {
            // "Não foi possível Selecionar Produto!"
        }
    }
    return 0;
}
