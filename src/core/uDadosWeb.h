#pragma once
// TDadosWeb: the connection settings of the shop's web database (a MySQL
// database named APP in the configuration columns) and the statements of
// its datasets. Nothing in the checkout opens that connection, so no
// database client library is loaded: the module only takes the settings
// from CONFIG at creation and keeps them as connection parameters.
//
// The deciphered user, password and database name stay in memory: never
// in a log, a message or on the screen.

#include <QMap>
#include <QString>

namespace pdv::db {
class Dataset;
}

namespace pdv::core {

class TDados;

struct TConexaoWeb {
    QString DriverID = QStringLiteral("MySQL");
    bool LoginPrompt = false;
    bool Connected = false;
    // "Server", "Database", "User_Name", "Password": only those configured.
    QMap<QString, QString> Params;
};

class TDadosWeb {
public:
    TDadosWeb();
    ~TDadosWeb();
    TDadosWeb(const TDadosWeb&) = delete;
    TDadosWeb& operator=(const TDadosWeb&) = delete;

    TConexaoWeb ConexaoAPP;

    // Statements of the web database's datasets (MySQL dialect).
    static const QString cdsProdutos, cdsPessoas, cdsOrcamento, cdsItens, CdsCidade, cdsVendedor, updOrcamento;

    // Reads SERVIDOR_APP, DATABASE_APP, USUARIO_APP and SENHA_APP of the open
    // CONFIG row (trimmed; the last three deciphered); a blank column leaves
    // its parameter unset. A failure shows "Erro ao carregar os dados de
    // conexão: " and its reason; the parameters set before it stay.
    void DataModuleCreate(pdv::db::Dataset& config);
    void DataModuleCreate(TDados& dados);
};

}  // namespace pdv::core
