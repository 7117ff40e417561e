#pragma once
// A Connection's side on the Firebird client library: the attachment taken
// from Qt's driver, the transactions and the kept statements. Internal to
// platform/db.

#include "platform/db/Database.h"
#include "platform/db/ValoresFirebird.h"

#include <QHash>
#include <QSet>
#include <QSqlRecord>
#include <memory>
#include <vector>

namespace pdv::db {

struct Comando {
    isc_stmt_handle stmt = 0;
    QString texto;              // the text as the caller gave it (the key)
    std::vector<QString> nomes;  // parameter names in order ("" for a "?")
    fb::Entrada entrada;
    fb::Saida saida;
    QSqlRecord registro;
    int tipo = 0;                // isc_info_sql_stmt_*
    bool emUso = false;
    bool descartar = false;      // dropped from the kept set while in use
    quint64 usadoEm = 0;
};

struct Connection::Nativo {
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;       // the transaction of the Transaction guards
    isc_tr_handle leitura = 0;  // read-only, read committed, kept open
    quint64 geracao = 1;        // changes on every attach and close
    qint64 preparados = 0;
    quint64 relogio = 0;
    int guardados = 0;
    bool ddlNaTransacao = false;
    QHash<QString, std::vector<std::shared_ptr<Comando>>> comandos;
    // SELECTs the engine refused to run in a read-only transaction.
    QSet<QString> precisamEscrita;

    static constexpr int kMaximoGuardados = 256;

    // Drops every kept statement (those in use are dropped when returned).
    void esquecerComandos();
    // Drops the statements and ends the transactions before the driver
    // detaches (or after the attachment was lost).
    void encerrar();
    isc_tr_handle* transacaoDeLeitura();
    // Commit / rollback of the guards' transaction; after DDL in it the
    // kept statements are dropped.
    void confirmar();
    void desfazer();
};

}  // namespace pdv::db
