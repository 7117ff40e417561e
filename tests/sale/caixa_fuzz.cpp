// libFuzzer entry for the till's operator text and printouts: whatever is
// typed as an amount, it is refused or read as a non-negative amount in
// cents; whatever the history, the company's registers or the operator's
// name hold, the receipt and every roll layout keep exactly the one paper
// cut they end with (no text can open a printer tag).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QString>
#include <QStringList>

#include "sale/MovimentoCaixa.h"
#include "sale/ResumoCaixa.h"

using namespace pdv::sale;
using pdv::Currency;

namespace {
int cortes(const QStringList& l) { return int(l.join(u'\n').count(QStringLiteral("</corte>"))); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QStringList partes = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(u'|');
    const auto parte = [&](int i) { return i < partes.size() ? partes[i] : QString(); };

    const auto valor = valorDigitado(parte(0));
    if (valor && (valor->isNegative() || *valor != valor->round2())) std::abort();
    const Currency v = valor.value_or(Currency(1));
    (void)ConfereDinheiro(v, valorDigitado(parte(1)).value_or(Currency()));
    try {
        (void)EscolheRelatorio(parte(2), parte(3));
    } catch (const std::runtime_error&) {
        // "Tipo de fechamento inválido: %s"
    }

    CabecalhoComprovante c;
    c.fantasia = parte(4);
    c.endereco = parte(5);
    c.usuario = parte(6);
    c.conta = parte(7);
    c.colunas = 1 + int(size % 64);
    MovimentoGravado m;
    m.historico = parte(8);
    m.saida = v;
    m.entrada = valorDigitado(parte(1)).value_or(Currency());
    for (const char* tipo : {kSangria, kSuprimento})
        if (cortes(LinhasComprovante(c, QString::fromLatin1(tipo), m)) != 1) std::abort();

    DadosRelatorio d;
    d.fantasia = c.fantasia;
    d.usuario = c.usuario;
    d.caixa = c.conta;
    d.parametros = parte(9);
    d.colunas = c.colunas;
    d.valor = v;
    d.linhas.push_back({QStringLiteral("A"), QStringLiteral("D"), m.historico, v, m.entrada});
    d.vendas.push_back({1, {}, parte(5), 1, {}, {}, v});
    d.produtos.push_back({1, m.historico, parte(6), v, v});
    for (const char* modelo : {"RelResumoCaixa80mm", "RelResumoCaixa80_D", kRelResumoBobina, kRelReciboBobina}) {
        const auto l = LayoutBobina(QString::fromLatin1(modelo), d);
        if (!l || cortes(*l) != 1) std::abort();
    }
    return 0;
}
