/*
 * Keeps the rows of one SELECT in memory and writes edits back to a single table. open() loads the
 * rows into rows_ and maps upper-case names to column positions; moving about only changes cur_
 * and the eof_/bof_ flags. edit() and append() fill buffer_, setValue() changes it, and post()
 * writes it to the database before storing it in rows_, so a failed write leaves the edit pending.
 * The table's own columns, cached for the whole process, decide what may be written. Calculated
 * fields are refilled after a load and after a post.
 */
#include "platform/db/Dataset.h"

#include "platform/db/ColunasTabela.h"

#include <QMutex>
#include <QMutexLocker>

#include "platform/db/Cursor.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QSqlField>
#include <QSqlRecord>
#include <optional>

namespace pdv::db {

Dataset::Dataset(Connection& db, const QString& table, const QString& selectSql, const QStringList& keyFields)
    : db_(db), table_(table.toUpper()), sql_(selectSql)
{
    // index_ holds upper-case names and the key lookups search it directly, so the keys must be
    // upper-case from the start.
    for (const QString& k : keyFields) keyFields_ << k.toUpper();
    if (sql_.isEmpty()) sql_ = QStringLiteral("select * from ") + table_;
}

void Dataset::setParam(const QString& name, const QVariant& value)
{
    // ":id" and "id" reach the same parameter, here and in param(). A new value takes effect at
    // the next open().
    params_.insert(name.startsWith(u':') ? name.mid(1) : name, value);
}


QVariant Dataset::param(const QString& name) const
{
    return params_.value(name.startsWith(u':') ? name.mid(1) : name);
}

// Does nothing when already open, so a changed parameter, WHERE or SQL needs close() or refresh()
// first.
void Dataset::open()
{
    if (isOpen()) return;
    fire(beforeOpen);
    const QString text = applyMarkers(sql_, where_, ordem_);
    Cursor q(db_, text, params_);

    fields_.clear();
    index_.clear();
    scale_.clear();
    rows_.clear();
    const QSqlRecord rec = q.record();  // no catalogue query per NUMERIC column
    for (int i = 0; i < rec.count(); ++i) {
        const QString n = rec.fieldName(i).toUpper();
        fields_ << n;
        // With two columns of one name, as in a join, the name leads to the first. The later one
        // keeps its place in the row, but the write methods skip it because its position differs
        // from index_.
        if (!index_.contains(n)) index_.insert(n, i);
        const QSqlField f = rec.field(i);
        // A column that reports no precision gets scale 4, the same fallback currency() and
        // setCurrency() use.
        scale_.insert(n, f.precision() >= 0 ? f.precision() : 4);
    }
    // Columns before dbCount come from the cursor; calculated fields follow them. With 5 columns
    // and 2 new calculated fields, each row has 7 values and the last two start null. A calculated
    // field named like a selected column gets no place of its own and uses that column's.
    const int dbCount = int(fields_.size());
    for (const QString& c : calcFields_) {
        if (index_.contains(c)) continue;
        index_.insert(c, int(fields_.size()));
        fields_ << c;
    }
    while (q.next()) {
        QVariantList row;
        row.reserve(fields_.size());
        for (int i = 0; i < dbCount; ++i) row << q.value(i);
        while (row.size() < fields_.size()) row << QVariant();
        rows_.push_back(std::move(row));
    }
    q.close();
    loadTableColumns();
    state_ = DataSetState::Browse;
    // calc() works on the row at cur_, so the cursor visits each row in turn before being put on
    // the first.
    for (int i = 0; i < int(rows_.size()); ++i) {
        cur_ = i;
        calc();
    }
    positionAt(rows_.empty() ? -1 : 0);
    fire(afterOpen);
}

namespace {
// Maps connection and table to the table's column names. Touch it only while holding
// colunasMutex(): the reference itself gives no protection.
QHash<QString, QSet<QString>>& colunasCache()
{
    static QHash<QString, QSet<QString>> c;
    return c;
}
QMutex& colunasMutex()
{
    static QMutex m;
    return m;
}
}  // namespace

void Dataset::loadTableColumns()
{
    // The driver reads a table's columns from the system tables on every
    // call, which costs more than a small SELECT itself. The program's
    // structure changes only through the schema module, before the screens
    // open their datasets, so the columns are kept per database and table;
    // a table not found (no columns) is asked again next time.
    const QSqlDatabase d = db_.database();
    const QString chave = d.connectionName() + u'|' + d.databaseName() + u'|' + d.hostName() + u'|' + table_.toUpper();
    {
        // The lock covers only the lookup and, further down, the insert, not the query between
        // them. Two threads may both ask the catalogue about the same table; the second insert
        // then just stores the same set again.
        const QMutexLocker l(&colunasMutex());
        if (const auto it = colunasCache().constFind(chave); it != colunasCache().constEnd()) {
            tableColumns_ = *it;
            return;
        }
    }
    tableColumns_.clear();
    // The catalogue pads names with blanks and keeps unquoted ones in upper case, hence the trim
    // and the upper-cased table_.
    Cursor r(db_, QStringLiteral("select trim(RDB$FIELD_NAME) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = ?"),
             QVariantList{table_});
    while (r.next()) tableColumns_.insert(r.value(0).toString().toUpper());
    if (tableColumns_.isEmpty()) return;
    const QMutexLocker l(&colunasMutex());
    colunasCache().insert(chave, tableColumns_);
}

// Clears the entries of all connections. A dataset already open keeps its own tableColumns_ until
// it is opened again.
void esquecerColunasDasTabelas()
{
    const QMutexLocker l(&colunasMutex());
    colunasCache().clear();
}

// Drops a pending edit without posting it or firing beforeCancel. The SQL, parameters and field
// list stay, so open() can run again.
void Dataset::close()
{
    rows_.clear();
    buffer_.clear();
    modified_.clear();
    cur_ = -1;
    eof_ = bof_ = true;
    state_ = DataSetState::Inactive;
}

void Dataset::refresh()
{
    QVariantList key;
    // The key must be copied before close() empties rows_. It comes from the stored row, so an
    // unposted change to a key field is not looked for.
    if (cur_ >= 0 && cur_ < int(rows_.size()))
        for (const QString& k : keyFields_) key << (index_.contains(k) ? rows_[cur_][index_[k]] : QVariant());
    close();
    open();
    // No row was current before, so the dataset stays where open() put it. The same happens when
    // no row matches the old key.
    if (key.isEmpty()) return;
    for (int r = 0; r < int(rows_.size()); ++r) {
        bool same = true;
        for (int k = 0; k < keyFields_.size(); ++k)
            if (!index_.contains(keyFields_[k]) || rows_[r][index_[keyFields_[k]]] != key[k]) same = false;
        if (same) {
            positionAt(r);
            return;
        }
    }
}

// Clamps to the rows there are and clears both end flags; an empty set is at both ends at once.
void Dataset::positionAt(int row)
{
    if (rows_.empty()) {
        cur_ = -1;
        eof_ = bof_ = true;
        return;
    }
    cur_ = std::clamp(row, 0, int(rows_.size()) - 1);
    eof_ = bof_ = false;
}

// Posts a pending edit first, so moving, locating, appending or deleting saves the row being
// edited, and errors from post() reach the caller of those methods.
void Dataset::checkBrowse(const char* op)
{
    if (state_ == DataSetState::Inactive)
        throw DbError(QStringLiteral("Operação '%1' com a tabela %2 fechada").arg(QLatin1String(op), table_));
    if (editingOrInserting()) post();
}

void Dataset::first() { checkBrowse("first"); positionAt(0); }
void Dataset::last() { checkBrowse("last"); positionAt(int(rows_.size()) - 1); }

void Dataset::next()
{
    checkBrowse("next");
    // On the last row only eof_ changes and cur_ stays. With 3 rows, a loop until eof() sees rows
    // 0, 1 and 2, and the third next() ends it. last() alone does not set eof_.
    if (rows_.empty() || cur_ >= int(rows_.size()) - 1) {
        eof_ = true;
        return;
    }
    ++cur_;
    bof_ = false;
}

void Dataset::prior()
{
    checkBrowse("prior");
    if (rows_.empty() || cur_ <= 0) {
        bof_ = true;
        return;
    }
    --cur_;
    eof_ = false;
}

bool Dataset::locate(const QString& field, const QVariant& value)
{
    checkBrowse("locate");
    const int i = fieldIndex(field);
    for (int r = 0; r < int(rows_.size()); ++r) {
        // Compared as text, so the number 7 matches "7", and an empty string also matches a null
        // field.
        if (rows_[r][i].toString() == value.toString()) {
            positionAt(r);
            return true;
        }
    }
    return false;
}

int Dataset::fieldIndex(const QString& field) const
{
    const auto it = index_.constFind(field.toUpper());
    if (it == index_.constEnd())
        throw DbError(QStringLiteral("Campo %1 não encontrado em %2").arg(field, name_.isEmpty() ? table_ : name_));
    return it.value();
}

QVariant Dataset::value(const QString& field) const
{
    const int i = fieldIndex(field);
    // While editing, reads come from buffer_ and see unposted changes. Inside onCalcFields they
    // come from the stored row, which is also where setValue() writes then.
    if (editingOrInserting() && !inCalc_) return buffer_.value(i);
    if (cur_ < 0 || cur_ >= int(rows_.size())) return {};
    return rows_[cur_][i];
}

Currency Dataset::currency(const QString& field) const
{
    return toCurrency(value(field), scale_.value(field.toUpper(), 4));
}

void Dataset::setValue(const QString& field, const QVariant& v)
{
    const int i = fieldIndex(field);
    // A calculated value goes straight into the row: it is not marked as modified and fires no
    // change handler.
    if (inCalc_) {
        rows_[cur_][i] = v;
        return;
    }
    if (!editingOrInserting())
        throw DbError(QStringLiteral("A tabela %1 não está em edição").arg(name_.isEmpty() ? table_ : name_));
    buffer_[i] = v;
    modified_.insert(i);
    // The handler runs after the buffer holds the new value, so it can read it and set other
    // fields. It runs even when the value did not change.
    const auto h = fieldChange_.constFind(field.toUpper());
    if (h != fieldChange_.constEnd() && h.value()) h.value()(*this);
}


void Dataset::setCurrency(const QString& field, Currency c)
{
    // At scale 2, 10.125 is stored as 10.13 and -10.125 as -10.13.
    setValue(field, fromCurrency(c.rounded(scale_.value(field.toUpper(), 4), Rounding::HalfAwayFromZero)));
}

// Takes effect at the next open(), which gives the field its place in the rows.
void Dataset::addCalcField(const QString& name)
{
    calcFields_.insert(name.toUpper());
}

void Dataset::calc()
{
    if (!onCalcFields || cur_ < 0 || cur_ >= int(rows_.size())) return;
    // The flag must be cleared on an exception too, or later setValue() calls would write into
    // rows_ instead of the buffer.
    inCalc_ = true;
    try {
        onCalcFields(*this);
    } catch (...) {
        inCalc_ = false;
        throw;
    }
    inCalc_ = false;
}

void Dataset::edit()
{
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) return;
    if (state_ == DataSetState::Inactive || cur_ < 0)
        throw DbError(QStringLiteral("Não há registro para editar em %1").arg(name_.isEmpty() ? table_ : name_));
    try {
        fire(beforeEdit);
    } catch (const Abort&) {
        return;
    }
    buffer_ = rows_[cur_];
    modified_.clear();
    // Set before afterEdit so that its handler may call setValue().
    state_ = DataSetState::Edit;
    fire(afterEdit);
}

void Dataset::append()
{
    checkBrowse("append");
    try {
        fire(beforeInsert);
    } catch (const Abort&) {
        return;
    }
    buffer_ = QVariantList();
    for (int i = 0; i < fields_.size(); ++i) buffer_ << QVariant();
    modified_.clear();
    // onNewRecord sets its defaults through setValue(), which needs this state. If the handler
    // throws, the new row is dropped and the dataset is back in Browse on the row it had.
    state_ = DataSetState::Insert;
    try {
        fire(onNewRecord);
    } catch (const Abort&) {
        cancel();
    } catch (...) {
        cancel();
        throw;
    }
}

void Dataset::cancel()
{
    if (!editingOrInserting()) return;
    fire(beforeCancel);
    buffer_.clear();
    modified_.clear();
    state_ = DataSetState::Browse;
}

void Dataset::writeInsert()
{
    QStringList cols, marks;
    QVariantList vals;
    // Rebuilt on each attempt because renumbering changes a value in buffer_. Columns and values
    // are collected in one loop, so each marker matches its value.
    auto build = [&] {
        cols.clear();
        marks.clear();
        vals.clear();
        for (int i = 0; i < fields_.size(); ++i) {
            const QString& f = fields_[i];
            if (!tableColumns_.contains(f) || calcFields_.contains(f) || index_.value(f) != i) continue;
            if (buffer_[i].isNull()) continue;
            cols << f;
            marks << QStringLiteral(":p%1").arg(cols.size());
            vals << buffer_[i];
        }
    };
    const QString renumber = renumberField_;
    const int renumberIdx = renumber.isEmpty() ? -1 : fieldIndex(renumber);
    Transaction tx(db_);
    for (int attempt = 0;; ++attempt) {
        build();
        if (cols.isEmpty()) throw DbError(QStringLiteral("Nenhum valor para gravar em ") + table_);
        const QString sql = QStringLiteral("insert into %1 (%2) values (%3)").arg(table_, cols.join(u','), marks.join(u','));
        // Undoing only the failed INSERT keeps the caller's earlier work in the same transaction.
        Savepoint sp(db_, QStringLiteral("PDV_INSERT"));
        std::optional<DbError> err;
        try {
            Cursor q(db_, sql, vals);
        } catch (const DbError& e) {
            err = e;
        }
        if (!err) {
            sp.release();
            break;
        }
        // Starting from 10, the retries use 11, 13, 16 and so on, adding 1, 2, 3. The tenth
        // failure is thrown, as is any error other than a unique violation.
        if (renumberIdx < 0 || !err->isUniqueViolation() || attempt >= 9) throw *err;
        sp.rollback();
        // Skip further on each retry: a busy terminal may be inserting the
        // next number right now.
        buffer_[renumberIdx] = buffer_[renumberIdx].toLongLong() + 1 + attempt;
    }
    tx.commit();
}

void Dataset::writeUpdate()
{
    QStringList sets;
    QVariantList vals;
    // modified_ has no fixed order, but names and values are appended together and stay paired.
    // Unlike an insert, a field set to null is written as NULL.
    for (int i : modified_) {
        const QString& f = fields_[i];
        if (!tableColumns_.contains(f) || calcFields_.contains(f) || index_.value(f) != i) continue;
        sets << QStringLiteral("%1 = ?").arg(f);
        vals << buffer_[i];
    }
    if (sets.isEmpty()) return;
    QStringList conds;
    for (const QString& k : keyFields_) {
        if (!index_.contains(k))
            throw DbError(QStringLiteral("A consulta de %1 não traz a chave %2").arg(table_, k));
        conds << QStringLiteral("%1 = ?").arg(k);
        // The key value is the one last stored, not the one in the buffer, so a changed key still
        // finds its row.
        vals << rows_[cur_][index_[k]];
    }
    const QString sql = QStringLiteral("update %1 set %2 where %3").arg(table_, sets.join(QStringLiteral(", ")),
                                                                        conds.join(QStringLiteral(" and ")));
    Transaction tx(db_);
    Cursor q(db_, sql, vals);
    q.close();
    tx.commit();
}

void Dataset::post()
{
    if (!editingOrInserting()) return;
    try {
        fire(beforePost);
    } catch (const Abort&) {
        return;
    }
    const bool wasInsert = inserting();
    {
        Connection::Ocupado ocupado(db_);
        if (wasInsert) writeInsert();
        else writeUpdate();
    }
    // writeInsert() may have renumbered the key, so the row is taken from buffer_ after the write.
    // Defaults filled in by the database appear only after refresh().
    if (wasInsert) {
        rows_.push_back(buffer_);
        cur_ = int(rows_.size()) - 1;
    } else {
        rows_[cur_] = buffer_;
    }
    eof_ = bof_ = false;
    buffer_.clear();
    modified_.clear();
    state_ = DataSetState::Browse;
    calc();
    fire(afterPost);
}

void Dataset::remove()
{
    checkBrowse("delete");
    if (cur_ < 0) return;
    try {
        fire(beforeDelete);
    } catch (const Abort&) {
        return;
    }
    QStringList conds;
    QVariantList vals;
    for (const QString& k : keyFields_) {
        if (!index_.contains(k)) throw DbError(QStringLiteral("A consulta de %1 não traz a chave %2").arg(table_, k));
        conds << QStringLiteral("%1 = ?").arg(k);
        vals << rows_[cur_][index_[k]];
    }
    const QString sql = QStringLiteral("delete from %1 where %2").arg(table_, conds.join(QStringLiteral(" and ")));
    {
        Connection::Ocupado ocupado(db_);
        Transaction tx(db_);
        Cursor q(db_, sql, vals);
        q.close();
        tx.commit();
    }
    rows_.erase(rows_.begin() + cur_);
    // cur_ now points at the row that followed. Deleting the last of 3 rows leaves cur_ at 2,
    // which is clamped to 1.
    positionAt(cur_);
    fire(afterDelete);
}

}  // namespace pdv::db
