#pragma once
// Values between Qt and the Firebird client library, converted as Qt's
// Firebird driver converts them (the program's stored rows and every value
// its screens see were made that way):
//  - read: NUMERIC/DECIMAL with a scale as the double integer * 10^scale
//    (1.15 reads 1.1500000000000001); SMALLINT/INTEGER as int, BIGINT as
//    qlonglong; CHAR with the engine's padding to its byte length; text and
//    binary BLOBs as bytes; DATE, TIME, TIMESTAMP (local time); BOOLEAN;
//    a null as a null of the column's type;
//  - bound: to the parameter's type as described by the engine: a scaled
//    NUMERIC from the value's double times 10^scale, rounded half up; texts
//    as UTF-8; BLOBs written from the value's bytes.
// Two departures, each a fault of the driver: an integer parameter given a
// value outside its range is refused (the driver wrapped it round), and a
// text longer than its parameter goes to the engine whole, which refuses it
// with its own message (the driver cut it at a byte count, in the middle of
// a UTF-8 character when so placed).
//
// Internal to platform/db: includes the client library's header.

#include "platform/db/Database.h"

#include <QMetaType>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <cstdlib>
#include <ibase.h>
#include <memory>
#include <vector>

namespace pdv::db::fb {

struct LiberaSqlda {
    void operator()(XSQLDA* d) const { std::free(d); }
};
using Sqlda = std::unique_ptr<XSQLDA, LiberaSqlda>;
Sqlda novoSqlda(int n);

// The engine's messages joined as the driver joined them.
QString textoDoErro(const ISC_STATUS* status);
// DbError with "<messages> <what>" and the SQLCODE, as the driver reported.
[[noreturn]] void falha(const ISC_STATUS* status, const char* oQue, const QString& sql);
bool temCodigo(const ISC_STATUS* status, ISC_STATUS codigo);

// ":NOME" outside quotes becomes "?", and a "?" stays; the names in order
// of appearance (empty for a "?"). EXECUTE BLOCK, CREATE, ALTER and
// RECREATE texts go as they stand (their bodies' own ":variables").
QByteArray posicional(const QString& sql, std::vector<QString>& nomes);

// The Qt type of a described column.
QMetaType tipoDe(const XSQLVAR& v);
// Column descriptions for a record (names, scale as precision, table, type).
QSqlRecord registroDe(const XSQLDA* da);

// Output buffers for a described result.
struct Saida {
    Sqlda da;
    std::vector<QByteArray> buf;
    std::vector<ISC_SHORT> ind;
    void alocar();  // after da is described
};
// The value of column i of the row just fetched. BLOBs are read through db/tr.
QVariant lerValor(const XSQLVAR& v, isc_db_handle* db, isc_tr_handle* tr, const QString& sql);

// Input of a described statement.
struct Entrada {
    Sqlda da;
    std::vector<XSQLVAR> descrito;  // as described (types, lengths, scales)
    std::vector<QByteArray> buf;
    std::vector<ISC_SHORT> ind;
    std::vector<ISC_QUAD> blobs;
};
// Describes the output and the input of a statement just prepared with an
// output area of any size (grown when the statement has more columns), and
// checks that the engine counts as many parameters as the text names.
void descrever(isc_stmt_handle* stmt, Saida& saida, Entrada& entrada, std::size_t parametros, const QString& sql);
// Binds values[i] to parameter i; BLOB parameters are written through db/tr.
void vincular(Entrada& e, const std::vector<QVariant>& valores, isc_db_handle* db, isc_tr_handle* tr,
              const QString& sql);

}  // namespace pdv::db::fb
