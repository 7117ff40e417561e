#pragma once
// The product lookups of item entry: code or barcode, scale label prefix,
// and the description search as the operator types. Every value is bound as
// a parameter; the statement is one fixed text with its "/*where*/" marker
// replaced by one of three fixed conditions.
#include "sale/Produto.h"

#include <QString>
#include <vector>

namespace pdv::db {
class Connection;
class LeituraContinua;
}

namespace pdv::sale {

class TBuscaProduto {
public:
    TBuscaProduto(pdv::db::Connection& db, int empresa, bool checaEstoqueFiscal, bool pesquisaPorParte);

    // An exact barcode first; when no product has that barcode, a code of at
    // most six digits is taken as the product's CODIGO. A long barcode never
    // matches a product code.
    std::vector<Produto> BuscaProdutoCodigoBarras(const QString& codigo);
    // Characters 1 to 7 of a scale label: prefix and the product's scale code.
    std::vector<Produto> BuscaProdutoBalanca(const QString& codigo);
    // DESCRICAO beginning with the text (anywhere, with the company's
    // "search by part" switch), at most `limite` rows in description order.
    std::vector<Produto> BuscaProdutoDescricao(const QString& texto, int limite = 20);

    const QString& vSql() const { return vSql_; }

    // The product list with its "/*where*/" replaced by a fixed condition of
    // the caller's (values bound, :EMP given here), at most `limite` rows.
    std::vector<Produto> abrir(const QString& where, const QVariantMap& params, int limite);

    // The lookups read through `l` (kept open, no transaction per read)
    // instead of the connection; nullptr goes back to the connection.
    void lerPor(pdv::db::LeituraContinua* l) { continua_ = l; }

private:
    pdv::db::Connection& db_;
    int empresa_;
    bool pesquisaPorParte_;
    QString vSql_;
    pdv::db::LeituraContinua* continua_ = nullptr;
};

}  // namespace pdv::sale
