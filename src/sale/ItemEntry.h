#pragma once
// What the operator types or scans in the product field, turned into a
// quantity, a kind of lookup and the values of the entry row. Plain
// functions on texts and fixed-point numbers: no widget, no database.
#include "platform/money/currency.h"
#include "sale/Produto.h"

#include <QChar>
#include <QString>
#include <optional>

namespace pdv::sale {

// A field value read as the screen shows numbers (decimal comma, thousands
// point), then with a decimal point; nullopt when it is neither.
std::optional<Currency> lerNumero(const QString& texto);
// lerNumero or the default.
Currency valorCampo(const QString& texto, Currency padrao);

// "3*7891234567895": the quantity before the first "*" (at position 2 or
// later) when it is a number above zero; the entry then keeps only the
// code part. -1 (and the entry unchanged) when there is none.
Currency ExtraiQuantidade(QString& entrada);

// What stands before the first "*" (at position 2 or later) of the trimmed
// entry. Valida: a number with at most four decimals, the quantity's scale
// (zero and negatives included: the insertion refuses those with its own
// message); Invalida: anything else ("1e30*", "nan*", a number too large or
// with more decimals than the item keeps), and a second quantity prefix
// ("3*3*code"); SemCodigo: the code part itself starts with "*" ("3**code"),
// an entry the till empties. Nenhum: no prefix at all.
enum class PrefixoQuantidade { Nenhum, Valida, Invalida, SemCodigo };
PrefixoQuantidade prefixoQuantidade(const QString& entrada);

// Code part of the trimmed entry: the text after its first "*" (the whole
// text without one), at most 1000 characters.
QString codigoDaEntrada(const QString& entrada);

enum class Busca { CodigoOuBarras, Balanca, Descricao };
// Which lookup an entry asks for: a number goes to code/barcode unless it is
// a 13-character (or longer) scale label beginning with the scale prefix and
// carrying no quantity prefix; anything else is the description search.
Busca tipoDeBusca(const QString& entrada, const QString& prefixoBalanca);

// Characters 8 to 12 of a scale label as a number.
std::optional<Currency> campoDaEtiqueta(const QString& codigo);

struct ValoresItem {
    Currency quantidade;
    Currency preco;
    Currency total;
    int casasQuantidade = 0;  // 3 for a weighed quantity shown "0,000"
};

// Quantity, price and item total of the entry row for a product
// (MostraValoresProduto). modeloBalanca 1, 2, 4: the label carries a weight
// in grams (units for "UN"/"PC"); 3: a price in cents. An unknown layout
// leaves the quantity field's value. Throws "Não foi possível Selecionar
// Produto!" when a quantity prefix cannot be read.
ValoresItem calculaValores(const QString& entrada, const QString& campoQuantidade, const Produto& p,
                           const QString& prefixoBalanca, int modeloBalanca, const QDate& dia);

// preco x quantidade (four decimals) when it fits the money type; nothing
// when a quantity pasted or scanned is so large that it would wrap around.
std::optional<Currency> multiplicaSemEstouro(Currency preco, Currency quantidade);

// Key filters of the entry row (true: the key is kept).
bool teclaProdutoAceita(const QString& textoAtual, QChar tecla);  // an entry beginning with "*"
bool teclaQuantidadeAceita(QChar tecla);
bool teclaPrecoAceita(QChar tecla);

// Brazilian money text "1.234,56".
QString formataValor(Currency v, int casas = 2);

}  // namespace pdv::sale
