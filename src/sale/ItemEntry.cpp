/*
 * Turns the text of the sale's product field into a request, then into an item's quantity, price
 * and total. leEntrada splits the text and picks the lookup; once the product is known,
 * itemDaEntrada takes that Entrada, has calculaValores work out the amounts and applies the
 * weight, grade and fast-entry rules. No state is kept between calls: weight, date and rules come
 * in as arguments.
 */
#include "sale/ItemEntry.h"

#include <limits>
#include <stdexcept>

#include "core/Udados.Valores.h"
#include "sale/BalancaPDV.h"

namespace pdv::sale {

// Declared with the scale's helpers; defined here, where the entry shows a
// weight, so that the entry needs nothing of the scale.
QString formataPeso(Currency peso, int casas)
{
    return QString::fromStdString(peso.toString(casas, ','));
}

// The Brazilian reading wins; only when it fails are commas dropped and the rest parsed with a
// decimal point. Empty text gives nullopt, not zero.
std::optional<Currency> lerNumero(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty()) return std::nullopt;
    if (auto v = Currency::parseBr(t.toStdString())) return v;
    QString ponto = t;
    ponto.remove(u',');
    return Currency::parse(ponto.toStdString());
}

Currency valorCampo(const QString& texto, Currency padrao) { return lerNumero(texto).value_or(padrao); }

// Rewrites entrada only on success: 3*789 returns 3 and leaves 789. On -1 (no star, star first,
// nothing after it, or a quantity not above zero) entrada stays as it was.
Currency ExtraiQuantidade(QString& entrada)
{
    const int p = entrada.indexOf(u'*');
    if (p < 1) return Currency(-1);
    const QString esquerda = entrada.left(p).trimmed();
    const QString direita = entrada.mid(p + 1).trimmed();
    if (direita.isEmpty()) return Currency(-1);
    const auto n = lerNumero(esquerda);
    if (!n || *n <= Currency(0)) return Currency(-1);
    entrada = direita;
    return *n;
}

namespace {

// Decimal places written in a number text read by lerNumero: after the
// comma, or after a lone point that parseBr takes as the decimal point.
int casasEscritas(const QString& t)
{
    const int virgula = t.lastIndexOf(u',');
    if (virgula >= 0) return int(t.size()) - virgula - 1;
    const int ponto = t.lastIndexOf(u'.');
    // A lone point followed by exactly three digits groups thousands, so 1.500 has no decimals
    // while 1.25 has two; several points count as grouping too.
    if (ponto < 0 || t.count(u'.') > 1 || t.size() - ponto - 1 == 3) return 0;
    return int(t.size()) - ponto - 1;
}

}  // namespace

PrefixoQuantidade prefixoQuantidade(const QString& entrada)
{
    const QString t = entrada.trimmed();
    const int p = t.indexOf(u'*');
    if (p < 1) return PrefixoQuantidade::Nenhum;
    const QString esquerda = t.left(p).trimmed();
    const QString direita = t.mid(p + 1).trimmed();
    // Currency holds kDecimals places, so a quantity written with more is refused.
    if (!lerNumero(esquerda) || casasEscritas(esquerda) > Currency::kDecimals) return PrefixoQuantidade::Invalida;
    // Must come before the next test, which would also catch the second star: 2** is SemCodigo,
    // 2*7*8 is Invalida.
    if (direita.startsWith(u'*')) return PrefixoQuantidade::SemCodigo;
    if (direita.contains(u'*')) return PrefixoQuantidade::Invalida;
    return PrefixoQuantidade::Valida;
}

QString codigoDaEntrada(const QString& entrada)
{
    const QString t = entrada.trimmed();
    const int p = t.indexOf(u'*');
    return (p < 0 ? t : t.mid(p + 1)).left(1000);
}

Busca tipoDeBusca(const QString& entrada, const QString& prefixoBalanca)
{
    const QString codigo = codigoDaEntrada(entrada).trimmed();
    if (codigo.isEmpty() || !pdv::core::EhNumero(codigo)) return Busca::Descricao;
    const QString t = entrada.trimmed();
    if (prefixoBalanca.isEmpty() || !t.startsWith(prefixoBalanca.left(1))) return Busca::CodigoOuBarras;
    // Only a bare code of 13 characters or more counts as a label; with a quantity prefix it is
    // looked up as an ordinary code.
    if (codigo.size() < 13 || t.contains(u'*')) return Busca::CodigoOuBarras;
    return Busca::Balanca;
}

std::optional<Currency> campoDaEtiqueta(const QString& codigo)
{
    // Characters 8 to 12 of the label: 2000123012505 gives 01250, returned as 1250. The scale
    // model decides later whether that is a quantity or an amount.
    const QString campo = codigo.mid(7, 5);
    if (campo.size() != 5 || !pdv::core::EhNumero(campo)) return std::nullopt;
    return Currency(campo.toInt());
}

namespace {

bool ehBalanca(const QString& entrada, const Produto& p, const QString& prefixo)
{
    return !p.prefixoBalanca.trimmed().isEmpty() && !prefixo.isEmpty() && entrada.startsWith(prefixo.left(1));
}

}  // namespace

std::optional<Currency> multiplicaSemEstouro(Currency preco, Currency quantidade)
{
    // Both raw values carry kScale, so their product carries it twice and one division takes it
    // out; 128 bits hold that product until the range is tested.
    const __int128 bruto = static_cast<__int128>(preco.raw()) * quantidade.raw() / Currency::kScale;
    if (bruto > std::numeric_limits<std::int64_t>::max() || bruto < std::numeric_limits<std::int64_t>::min())
        return std::nullopt;
    return preco.mul(quantidade);
}

ValoresItem calculaValores(const QString& entrada, const QString& campoQuantidade, const Produto& p,
                           const QString& prefixoBalanca, int modeloBalanca, const QDate& dia)
{
    ValoresItem v;
    const int estrela = entrada.indexOf(u'*');
    if (!ehBalanca(entrada, p, prefixoBalanca) || estrela >= 1) {
        // A typed prefix beats the quantity field. The quantity is settled first because the price
        // is asked for that quantity.
        v.quantidade = estrela >= 1 ? valorCampo(entrada.left(estrela), Currency(1)) : valorCampo(campoQuantidade, Currency(1));
        v.preco = precoVirtual(p, v.quantidade, dia);
        if (estrela >= 1 && !multiplicaSemEstouro(v.preco, v.quantidade))
            throw std::runtime_error("Não foi possível Selecionar Produto!");
        v.total = v.preco.mul(v.quantidade).abnt();
        return v;
    }
    const QString codigo = entrada.trimmed();
    v.quantidade = valorCampo(campoQuantidade, Currency(1));
    v.preco = precoVirtual(p, v.quantidade, dia);
    switch (modeloBalanca) {
    case 1:
    case 2:
    case 4: {
        const Currency w = campoDaEtiqueta(codigo).value_or(Currency(1));
        const QString un = p.unidade.trimmed().toUpper();
        // A label field of 01250 means 1250 pieces for UN or PC and 1.250 for other units. The
        // price is then asked again, as the quantity has changed.
        v.quantidade = (un == QLatin1String("UN") || un == QLatin1String("PC")) ? pdv::core::Truncar(w, 3)
                                                                               : pdv::core::Truncar(w.div(Currency(1000), Rounding::Truncate), 3);
        v.preco = precoVirtual(p, v.quantidade, dia);
        v.total = v.preco.mul(v.quantidade).abnt();
        v.casasQuantidade = 3;
        break;
    }
    case 3: {
        // Here the label carries the amount: 01250 is 12.50, and at a price of 5.00 the quantity
        // becomes 2.500. Without a price above zero there is nothing to divide by, so the quantity
        // is 1.
        v.total = campoDaEtiqueta(codigo).value_or(Currency(0)).div(Currency(100)).abnt();
        v.quantidade = v.preco > Currency(0) ? v.total.div(v.preco).rounded(3, Rounding::HalfAwayFromZero) : Currency(1);
        v.casasQuantidade = 3;
        break;
    }
    default:
        v.total = v.preco.mul(v.quantidade).abnt();
        break;
    }
    return v;
}

Entrada leEntrada(const QString& texto, const QString& prefixoBalanca)
{
    Entrada e;
    if (texto.startsWith(u'*')) return e;
    e.texto = texto.trimmed();
    if (e.texto.isEmpty()) {
        e.pedido = Entrada::Pedido::Finaliza;
        return e;
    }
    // A quantity prefix the till cannot sell is refused before any lookup,
    // never read as 1.
    switch (prefixoQuantidade(e.texto)) {
    case PrefixoQuantidade::Invalida: e.pedido = Entrada::Pedido::QuantidadeInvalida; return e;
    case PrefixoQuantidade::SemCodigo: e.pedido = Entrada::Pedido::Limpa; return e;
    default: break;
    }
    e.pedido = Entrada::Pedido::Produto;
    // ExtraiQuantidade rewrites its argument, so it gets a copy: e.texto must keep the prefix,
    // which calculaValores reads again.
    QString resto = e.texto;
    if (const Currency q = ExtraiQuantidade(resto); q > Currency(0)) e.quantidade = q;
    e.codigo = codigoDaEntrada(e.texto);
    e.porCodigo = !e.codigo.isEmpty() && pdv::core::EhNumero(e.codigo);
    if (e.porCodigo)
        e.busca = tipoDeBusca(e.texto, prefixoBalanca) == Busca::Balanca ? Busca::Balanca : Busca::CodigoOuBarras;
    return e;
}

ItemDaEntrada itemDaEntrada(const Entrada& e, const QString& campoQuantidade, const Produto& p, const RegrasEntrada& r,
                            std::optional<Currency> peso, bool grade, bool serial, Currency precoGrade, const QDate& dia)
{
    ItemDaEntrada i;
    // No transaction stays open while the scale and its warnings take their time.
    if (p.pesado && !e.quantidade && r.temBalanca && !peso) {
        i.pesar = true;
        return i;
    }
    const ValoresItem v = calculaValores(e.texto, campoQuantidade, p, r.prefixoBalanca, r.modeloBalanca, dia);
    // Whole quantities show no decimals and others three: 2 stays 2, 2.5 becomes 2,500. Label
    // quantities show three even when whole.
    const int casas = v.casasQuantidade ? 3 : (v.quantidade.rounded(0, Rounding::Truncate) == v.quantidade ? 0 : 3);
    i.quantidade = v.quantidade.rounded(casas, Rounding::HalfAwayFromZero);
    i.textoQuantidade = MoedaBr(v.quantidade, casas);
    // A product sold by weight takes the typed quantity or the weight read
    // as it stands.
    if (p.pesado && (e.quantidade || peso)) {
        i.quantidade = e.quantidade ? *e.quantidade : *peso;
        i.textoQuantidade = formataPeso(i.quantidade, 4);
    }
    i.preco = v.preco.rounded(2, Rounding::HalfAwayFromZero);
    i.total = v.total;
    // A variable price always goes through confirmed entry.
    i.direto = r.caixaRapido && !p.precoVariavel;
    // The price is locked only when fast entry and bloquearPreco are both on and the product's
    // price is not variable.
    i.precoEditavel = p.precoVariavel || !r.caixaRapido || !r.bloquearPreco;
    // Fast entry asks only the grade of a product with both.
    i.pedeGrade = p.grade && !grade;
    i.pedeSerial = p.serial && !serial && !(i.direto && p.grade);
    // Runs after a weight may have replaced the quantity, so the total uses the final one. A grade
    // price of zero leaves the product's own price and total.
    if (p.grade && precoGrade > Currency(0)) {
        i.preco = precoGrade.rounded(2, Rounding::HalfAwayFromZero);
        i.total = precoGrade.mul(i.quantidade).abnt();
    }
    return i;
}

bool teclaProdutoAceita(const QString& textoAtual, QChar tecla)
{
    // Behind a leading star only the control keys and 1 to 9 pass; 0 is refused.
    if (!textoAtual.startsWith(u'*')) return true;
    return tecla == u'\b' || tecla == u'\t' || tecla == u'\r' || tecla == u'\n' || tecla == QChar(27)
        || (tecla >= u'1' && tecla <= u'9');
}

bool teclaQuantidadeAceita(QChar t)
{
    return t == u'\b' || t == u'\t' || t == u'\r' || t == u'\n' || t == QChar(27) || t == u',' || t.isDigit();
}

bool teclaPrecoAceita(QChar t) { return teclaQuantidadeAceita(t) || t == u'.'; }

}  // namespace pdv::sale
