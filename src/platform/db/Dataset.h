#pragma once
// An editable result set of one table with the life cycle of a form's
// dataset: open a SELECT, move over its rows, edit or append a row, post it
// (INSERT or UPDATE by the key columns) or delete it. Rules hang on its
// events, so every screen that writes the table gets the same defaults and
// numbering.
//
//   Dataset ds(db, "PESSOA", "select * from pessoa where codigo = :id");
//   ds.onNewRecord = [](Dataset& d) { d.setValue("ATIVO", "S"); };
//   ds.setParam("id", 7); ds.open();
//   ds.append(); ds.setValue("RAZAO", "JOSÉ"); ds.post();
//
// post() and remove() write inside the connection's current transaction, or
// in one of their own committed at once. Only columns of the table are
// written (joined or calculated columns are kept in the row but never
// written); an insert leaves null columns out so the table's defaults apply.
// A handler that throws Abort cancels the operation silently; any other
// exception reaches the caller and the dataset stays in its state.

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/money/currency.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <concepts>
#include <functional>
#include <vector>

namespace pdv::db {

// Thrown by a handler to cancel the operation without a message.
struct Abort {};

enum class DataSetState { Inactive, Browse, Edit, Insert };

class Dataset {
public:
    using Handler = std::function<void(Dataset&)>;

    Dataset(Connection& db, const QString& table, const QString& selectSql = {},
            const QStringList& keyFields = {QStringLiteral("CODIGO")});

    Connection& connection() const { return db_; }
    const QString& table() const { return table_; }
    const QString& name() const { return name_; }
    void setName(const QString& n) { name_ = n; }

    void setSQL(const QString& sql) { sql_ = sql; }
    const QString& sql() const { return sql_; }
    void setWhere(const QString& text) { where_ = text; }
    void setOrdem(const QString& text) { ordem_ = text; }
    void setParam(const QString& name, const QVariant& value);
    template <class T>
        requires std::same_as<T, Currency>
    void setParam(const QString& name, T value) { setParam(name, fromCurrency(value)); }
    QVariant param(const QString& name) const;

    void open();
    void close();
    // Re-runs the SELECT and tries to stay on the row with the same key.
    void refresh();
    bool isOpen() const { return state_ != DataSetState::Inactive; }
    DataSetState state() const { return state_; }
    bool inserting() const { return state_ == DataSetState::Insert; }
    bool editingOrInserting() const { return state_ == DataSetState::Edit || state_ == DataSetState::Insert; }

    int recordCount() const { return int(rows_.size()); }
    bool isEmpty() const { return rows_.empty(); }
    int recNo() const { return cur_; }
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    void first();
    void next();
    void prior();
    void last();
    // Positions on the first row whose field equals value (text compared
    // exactly); false leaves the position where it was.
    bool locate(const QString& field, const QVariant& value);

    bool hasField(const QString& field) const { return index_.contains(field.toUpper()); }
    QStringList fieldNames() const { return fields_; }
    QVariant value(const QString& field) const;
    // A stored row's value without moving to it (grids); null outside the rows
    // or for an unknown field.
    QVariant valueAt(int row, const QString& field) const;
    // Moves to the row (clamped to the rows there are); browse state only.
    void moveTo(int row);
    QString text(const QString& field) const { return value(field).toString(); }
    int asInt(const QString& field) const { return value(field).toInt(); }
    Currency currency(const QString& field) const;
    bool isNull(const QString& field) const { return value(field).isNull(); }
    // In Edit or Insert state (calculated fields in any state, from
    // onCalcFields). Fires the field's change handler.
    void setValue(const QString& field, const QVariant& v);
    template <class T>
        requires std::same_as<T, Currency>
    void setValue(const QString& field, T c) { setCurrency(field, c); }
    // A string literal (a plain const char* overload would also take the
    // literal 0 and store NULL).
    template <std::size_t N>
    void setValue(const QString& field, const char (&text)[N]) { setValue(field, QVariant(QString::fromUtf8(text))); }
    // True when the field was set since edit()/append() (OnNewRecord
    // defaults included).
    bool fieldModified(const QString& field) const { return modified_.contains(fieldIndex(field)); }

    void edit();
    void append();  // new empty row at the end
    void insert() { append(); }
    void post();
    void cancel();
    void remove();

    // A calculated field: kept in each row, filled by onCalcFields.
    void addCalcField(const QString& name);
    void onFieldChange(const QString& field, Handler h) { fieldChange_[field.toUpper()] = std::move(h); }

    // When set, an insert that hits a unique-key violation (a key another
    // terminal took between our read and our insert) gets the next value
    // of this field and is tried again, up to 10 times (gaps may result).
    void setRenumberOnConflict(const QString& keyField) { renumberField_ = keyField.toUpper(); }

    Handler beforeOpen, afterOpen, beforeInsert, onNewRecord, beforeEdit, afterEdit, beforePost, afterPost,
        beforeDelete, afterDelete, beforeCancel, onCalcFields;

private:
    // Rounded half away from zero to the column's scale.
    void setCurrency(const QString& field, Currency c);
    void fire(const Handler& h) { if (h) h(*this); }
    int fieldIndex(const QString& field) const;
    void ensureField(const QString& field);
    void loadTableColumns();
    void calc();
    void checkBrowse(const char* op);
    void writeInsert();
    void writeUpdate();
    void positionAt(int row);

    Connection& db_;
    QString table_, name_, sql_, where_, ordem_;
    QStringList keyFields_;
    QVariantMap params_;
    QStringList fields_;
    QHash<QString, int> index_;
    QHash<QString, int> scale_;
    QSet<QString> tableColumns_;
    QSet<QString> calcFields_;
    QHash<QString, Handler> fieldChange_;
    QString renumberField_;
    std::vector<QVariantList> rows_;
    QVariantList buffer_;          // the row being edited or inserted
    QSet<int> modified_;
    int cur_ = -1;
    bool eof_ = true, bof_ = true;
    DataSetState state_ = DataSetState::Inactive;
    bool inCalc_ = false;
};

}  // namespace pdv::db
