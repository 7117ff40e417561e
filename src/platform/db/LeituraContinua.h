#pragma once
// Reads for screens that look things up as the operator types: a product by
// code, a description as it grows. Each read through the connection's
// driver runs in a transaction of its own (or of the caller), and every
// transaction start writes the database header page and a read-write commit
// the transaction inventory page, synchronously with forced writes: one
// durable commit per keystroke or scan.
//
// Here the reads run on an attachment of their own, in one transaction kept
// open for its whole life: read only and read committed (record versions),
// so each statement sees what other terminals committed before it, and the
// engine counts it as committed from the start (it holds back no garbage
// collection). No page is written per read. Statements are prepared once
// and kept.
//
// Only for SELECTs whose answer may lag the caller's own uncommitted work:
// what decides a write (stock before a line) is read again inside the
// writing transaction.
#include "platform/db/Database.h"
#include "platform/money/currency.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <vector>

namespace pdv::db {

// One row read, by column position (as pdv::sale::Leitura).
class LinhaLida {
public:
    explicit LinhaLida(std::vector<QVariant> v) : v_(std::move(v)) {}
    const QVariant& valor(int c) const { return v_.at(size_t(c)); }
    QString texto(int c) const { return valor(c).toString(); }
    int inteiro(int c) const { return valor(c).toInt(); }
    QDate data(int c) const { return valor(c).toDate(); }
    bool nulo(int c) const { return valor(c).isNull(); }
    Currency numero(int c) const;

private:
    std::vector<QVariant> v_;
};

class LeituraContinua {
public:
    // Attaches when first used, with the connection's parameters.
    explicit LeituraContinua(const ConnectionParams& p);
    ~LeituraContinua();
    LeituraContinua(const LeituraContinua&) = delete;
    LeituraContinua& operator=(const LeituraContinua&) = delete;

    // Runs a SELECT with :name parameters (values bound, never pasted);
    // throws DbError. A broken attachment is opened again once.
    std::vector<LinhaLida> ler(const QString& sql, const QVariantMap& params = {});

    // Ends the transaction and the attachment (the next read opens them).
    void fechar();

private:
    struct Estado;
    ConnectionParams params_;
    std::unique_ptr<Estado> e_;
    std::vector<LinhaLida> lerUmaVez(const QString& sql, const QVariantMap& params);
};

}  // namespace pdv::db
