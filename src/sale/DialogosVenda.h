#pragma once
// What the sale screen's small dialogs read and decide, without a widget:
// the search lists (every typed value bound as a parameter, columns from
// fixed lists), the price check, the NFC-e reprint list, grades, serials,
// composition rows, the removal by barcode, the discount arithmetic and the
// choice of the product picture.
#include "core/uConsCliente.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/money/currency.h"
#include "sale/ItensVenda.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <span>
#include <vector>

namespace pdv::db {
class Connection;
}

namespace pdv::sale {

struct LinhaVendedor {
    int codigo = 0;
    QString nome;
};
// Sellers whose name starts with the text, by name.
std::vector<LinhaVendedor> FiltraVendedores(pdv::db::Connection& db, const QString& texto);

using pdv::core::LinhaPessoa;

// Client/supplier search: empty text, or a code that is not a number, leave
// the list closed (nullopt).
enum class TipoCliFor { Codigo = 0, Razao = 1, Fantasia = 2, Cnpj = 3 };
std::optional<std::vector<LinhaPessoa>> FiltraCliFor(pdv::db::Connection& db, TipoCliFor tipo, const QString& texto);

// The client search of the company (TfrmConsCliente).
using pdv::core::FiltraClientes;

struct PrecoConsultado {
    int codigo = 0;
    QString descricao;
    Currency preco;
};
// Price check: barcode, description or reference beginning with the text;
// a scale label (first character the scale prefix) by its first 6
// characters. nullopt when the trimmed text is empty or nothing matches.
std::optional<PrecoConsultado> BuscaPreco(pdv::db::Connection& db, int empresa, const QString& texto,
                                          const QString& prefixoBalanca);

struct LinhaReimpressao {
    int codigo = 0, numero = 0;
    QDate emissao;
    QString cliente;
    Currency total;
};
// NFC-e issued between the two days (both included), authorised (T) or in
// offline contingency (O), highest number first.
std::vector<LinhaReimpressao> ListaReimpressao(pdv::db::Connection& db, const QDate& de, const QDate& ate);

struct FiltrosPesquisa {
    QString codigo, descricao, referencia, localizacao, marca, barra;
};
struct LinhaPesquisa {
    int codigo = 0;
    QString codbarra, descricao, referencia, marca;
    Currency preco, estoque;
};
// Detailed search over the active products of every company; a code that
// is not a number leaves the list closed.
std::optional<std::vector<LinhaPesquisa>> FiltraPesquisa(pdv::db::Connection& db, const FiltrosPesquisa& f,
                                                         bool checaEstoqueFiscal, bool pesquisaPorParte);
// One page of the same list: at most `quantos` rows from row `primeiro`
// (0-based) on; `quantos` < 0: all of them.
std::optional<std::vector<LinhaPesquisa>> FiltraPesquisa(pdv::db::Connection& db, const FiltrosPesquisa& f,
                                                         bool checaEstoqueFiscal, bool pesquisaPorParte, int primeiro,
                                                         int quantos);
std::optional<std::vector<LinhaPesquisa>> FiltraPesquisa(pdv::db::Connection& db, const FiltrosPesquisa& f,
                                                         bool checaEstoqueFiscal, bool pesquisaPorParte, int primeiro,
                                                         int quantos, std::span<const int> codigos);
// The same list restricted to the given product codes (at most a few
// hundred: they go into the statement), in the list's order; every filter
// still applies. No codes: no rows.
std::optional<std::vector<LinhaPesquisa>> FiltraPesquisaCodigos(pdv::db::Connection& db, const FiltrosPesquisa& f,
                                                                bool checaEstoqueFiscal, bool pesquisaPorParte,
                                                                std::span<const int> codigos);

struct LinhaGrade {
    int codigo = 0;
    QString descricao;
    Currency qtd, preco;
};
std::vector<LinhaGrade> GradesDoProduto(pdv::db::Connection& db, int produto);
// Price of a grade row; 0 (the product's own price applies) when the row is
// missing or has no price.
Currency PrecoGrade(pdv::db::Connection& db, int grade);

// Key of the product's serial number, typed text unchanged; throws
// std::runtime_error("Serial não foi encontrado!").
int BuscaSerial(pdv::db::Connection& db, int produto, const QString& serie);

// The composition check before a composed product is sold: its components
// are read; empty when the product may be sold, else the message.
QString ValidaComposicao(pdv::db::Connection& db, int produto);
// One VENDAS_COMPOSICAO row per component of a composed product, QTD the
// item's quantity times the component's (unrounded), inside the caller's
// transaction. Returns the rows written.
int GravaComposicao(pdv::db::Connection& db, int itemCodigo, int produto, Currency qtdItem);

// The first item (lowest ITEM) whose barcode equals the text; 0 when none.
int ItemPorCodigoBarras(const std::vector<ItemVenda>& itens, const QString& barra);

// The discount dialog's percentage: the discount per unit for a price, or
// the message ("Verifique o percentual" above 100). p <= 0: nullopt and no
// message (nothing to fill).
struct DescontoPercentual {
    std::optional<Currency> valor;
    QString mensagem;
};
DescontoPercentual CalculaDescontoPercentual(Currency preco, const QString& percentual);

// Which lookup the picture of the counter product field asks for.
struct PlanoFoto {
    enum Tipo { Nenhum, Codigo, CodigoDepoisBarra, Barra };
    Tipo tipo = Nenhum;
    QString valor;
};
PlanoFoto PlanoBuscaFoto(const QString& texto);
// Picture of the product the text names (code, then barcode by the plan);
// `achou` tells whether a product was found. The column looked up comes
// from the plan only.
QByteArray FotoDoProduto(pdv::db::Connection& db, int empresa, const QString& texto, bool& achou);

// The columns a product registered from the sale screen starts with: the
// key given, the company's tax defaults, flags off and amounts at zero.
QVariantMap PadroesProdutoNovo(pdv::db::Connection& db, int empresa, int codigo);

// What the picture area shows.
enum class ImagemMostrada { Produto, Fundo, Padrao, Vazia };

}  // namespace pdv::sale
