#pragma once
// TDB: the next value of a key column from its maximum, on the main data
// module's scratch query qryConsulta.
//
// Table and columns must be names of the program's schema, and the
// condition is a list of column = value pairs bound as parameters, so no
// text from outside ever becomes part of the statement.

#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

namespace pdv::core {

class TDados;

class TDB {
public:
    using Condicao = std::vector<std::pair<QString, QVariant>>;

    // `dados`: the main data module whose scratch query runs the statement
    // (null: every call fails with "sem conexão com o banco de dados").
    explicit TDB(TDados* dados) : dados_(dados) {}

    // MAX(vCampo) + 1 among the rows of vTabela that meet every pair of
    // vCondicao (1 when there is none or the maximum is null). Throws
    // std::invalid_argument "Erro com a função Máximo, paramentros
    // informados." for a blank, unknown or foreign name, and
    // std::runtime_error "Erro com a função Máximo, erro na execução :\r\n"
    // followed by the database's message.
    int GetMaximo(const QString& vTabela, const QString& vCampo, const Condicao& vCondicao = {});

private:
    TDados* dados_;
};

}  // namespace pdv::core
