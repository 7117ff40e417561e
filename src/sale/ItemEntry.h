#pragma once
// What the operator types or scans in the product field, turned into a
// quantity, a kind of lookup and the values of the entry row. Plain
// functions on texts and fixed-point numbers: no widget, no database.
#include "platform/kit/KitQtTexto.h"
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

// What an Enter in the product field asks for, read from the typed text
// alone. Nada: a field beginning with "*" (the operator still types the
// quantity); Finaliza: an empty field; QuantidadeInvalida: a quantity
// prefix the till cannot sell; Limpa: "3**code", emptied; Produto: the
// product to insert, looked up by its code part when that is a number (the
// kind of lookup in busca), otherwise the one chosen in the description
// list.
struct Entrada {
    enum class Pedido { Nada, Finaliza, QuantidadeInvalida, Limpa, Produto };
    Pedido pedido = Pedido::Nada;
    QString texto;                       // the trimmed entry
    QString codigo;                      // its code part
    bool porCodigo = false;              // the code part is a number
    Busca busca = Busca::Descricao;
    std::optional<Currency> quantidade;  // the quantity prefix ("3*code")
};
Entrada leEntrada(const QString& texto, const QString& prefixoBalanca);

// The settings of the till the entry reads.
struct RegrasEntrada {
    bool caixaRapido = false;    // fast entry: a product found is inserted at once
    bool bloquearPreco = false;  // fast entry keeps the price field locked
    bool temBalanca = false;     // a scale is attached and read on demand
    QString prefixoBalanca;
    int modeloBalanca = 0;
};

// What the entry inserts for the product found, with the values the entry
// row shows. pesar: sold by weight with no quantity typed, so the scale is
// read before anything is written (peso: the weight it gave, once read);
// pedeGrade / pedeSerial: the dialogs asked before the insertion (grade /
// serial: already asked); direto: inserted at once, otherwise the quantity
// field takes the focus for the operator to confirm. precoGrade: the
// chosen grade's price (0: the product's own applies).
struct ItemDaEntrada {
    Currency quantidade, preco, total;
    QString textoQuantidade;  // the quantity as its field shows it
    bool pesar = false, pedeGrade = false, pedeSerial = false;
    bool direto = false;
    bool precoEditavel = true;
};
ItemDaEntrada itemDaEntrada(const Entrada& e, const QString& campoQuantidade, const Produto& p, const RegrasEntrada& r,
                            std::optional<Currency> peso, bool grade, bool serial, Currency precoGrade, const QDate& dia);

// Key filters of the entry row (true: the key is kept).
bool teclaProdutoAceita(const QString& textoAtual, QChar tecla);  // an entry beginning with "*"
bool teclaQuantidadeAceita(QChar tecla);
bool teclaPrecoAceita(QChar tecla);

}  // namespace pdv::sale
