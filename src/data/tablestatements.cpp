#include "data/tablestatements.h"

#include "data/databaseerror.h"
#include "data/datasetdatabase.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QStringList>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Whether a field's new value is the one it held: a memo may be held as text
// on one side and as its UTF-8 bytes on the other.
bool sameValue(const QVariant& held, const QVariant& now)
{
    if (held.typeId() == QMetaType::QByteArray && now.typeId() == QMetaType::QString)
        return held.toByteArray() == now.toString().toUtf8();
    if (held.typeId() == QMetaType::QString && now.typeId() == QMetaType::QByteArray)
        return held.toString().toUtf8() == now.toByteArray();
    return held == now;
}

sqlite3* sqliteHandle(QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.data());
}

DataSetError engineError(sqlite3* handle, int result, const QString& what)
{
    return databaseError(what, QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(handle)),
                                         QSqlError::StatementError, QString::number(result)));
}

// A statement run on the connection's SQLite handle itself, its texts bound
// and read as UTF-8, the form the file keeps them in. QSqlQuery binds and
// reads a text as UTF-16, which SQLite converts character by character: for
// a report text with photos (tens of megabytes) that took most of the time
// of writing or reading it.
class Utf8Statement
{
public:
    Utf8Statement(QSqlDatabase& db, const QString& sql, const QString& what)
        : m_handle(sqliteHandle(db)), m_statement(nullptr, &sqlite3_finalize), m_what(what)
    {
        if (!m_handle)
            throw DataSetError(u"%1: keine SQLite-Datenbank"_s.arg(what));
        sqlite3_stmt* prepared = nullptr;
        const QByteArray text = sql.toUtf8();
        const int result = sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &prepared, nullptr);
        m_statement.reset(prepared);
        check(result);
    }

    void bind(const QVariantList& values)
    {
        m_bound.reserve(std::size_t(values.size()));
        sqlite3_stmt* statement = m_statement.get();
        for (int i = 0; i < values.size(); ++i) {
            const QVariant& value = values.at(i);
            if (!value.isValid() || value.isNull()) {
                check(sqlite3_bind_null(statement, i + 1));
                continue;
            }
            if (isIntegral(value)) {
                check(sqlite3_bind_int64(statement, i + 1, value.toLongLong()));
            } else if (value.typeId() == QMetaType::Double) {
                check(sqlite3_bind_double(statement, i + 1, value.toDouble()));
            } else {
                // Bytes are a text in UTF-8 already (no field holds anything else);
                // the bound bytes stay until the statement has run.
                m_bound.push_back(value.typeId() == QMetaType::QByteArray ? value.toByteArray()
                                                                          : value.toString().toUtf8());
                check(sqlite3_bind_text64(statement, i + 1, m_bound.back().constData(),
                                          sqlite3_uint64(m_bound.back().size()), SQLITE_STATIC, SQLITE_UTF8));
            }
        }
    }

    // True while there is a row to read.
    bool step()
    {
        const int result = sqlite3_step(m_statement.get());
        if (result == SQLITE_ROW)
            return true;
        if (result != SQLITE_DONE)
            check(result);
        return false;
    }

    // The column of the current row: a text as its UTF-8 bytes.
    QVariant value(int column) const
    {
        sqlite3_stmt* statement = m_statement.get();
        switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            return qint64(sqlite3_column_int64(statement, column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(statement, column);
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                              sqlite3_column_bytes(statement, column));
        case SQLITE_TEXT:
            return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                              sqlite3_column_bytes(statement, column));
        default:
            return {};
        }
    }

private:
    void check(int result) const
    {
        if (result != SQLITE_OK)
            throw engineError(m_handle, result, m_what);
    }

    sqlite3* m_handle;
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> m_statement;
    std::vector<QByteArray> m_bound;
    QString m_what;
};

// The text or bytes in a column of the row with this row number, as the file
// holds them (texts in UTF-8), read in one piece into a buffer of their size.
QByteArray readWholeText(QSqlDatabase& db, const QString& table, const QString& column, qint64 row, const QString& what)
{
    sqlite3* handle = sqliteHandle(db);
    if (!handle)
        throw DataSetError(u"%1: keine SQLite-Datenbank"_s.arg(what));
    sqlite3_blob* opened = nullptr;
    int result =
        sqlite3_blob_open(handle, "main", table.toUtf8().constData(), column.toUtf8().constData(), row, 0, &opened);
    const std::unique_ptr<sqlite3_blob, int (*)(sqlite3_blob*)> blob(opened, &sqlite3_blob_close);
    if (result != SQLITE_OK)
        throw engineError(handle, result, what);
    QByteArray bytes(sqlite3_blob_bytes(opened), Qt::Uninitialized);
    result = sqlite3_blob_read(opened, bytes.data(), int(bytes.size()), 0);
    if (result != SQLITE_OK)
        throw engineError(handle, result, what);
    return bytes;
}

} // namespace

QVariant textOfMemo(const QVariant& held)
{
    return held.typeId() == QMetaType::QByteArray ? QVariant(QString::fromUtf8(held.toByteArray())) : held;
}

QSqlQuery& LazyStatement::query(QSqlDatabase& db, const QString& what)
{
    if (!m_query) {
        auto q = std::make_unique<QSqlQuery>(db);
        q->setForwardOnly(true);
        prepareOrThrow(*q, m_text, u"%1: Anweisung nicht vorbereitet"_s.arg(what));
        m_query = std::move(q);
    }
    return *m_query;
}

QString keyBatchPlaceholders()
{
    QStringList marks;
    for (int i = 0; i < kKeyBatch; ++i)
        marks << u"?"_s;
    return marks.join(u", "_s);
}

void bindKeyBatch(QSqlQuery& query, const std::vector<qint64>& keys, int from)
{
    const int last = std::min(int(keys.size()), from + kKeyBatch);
    for (int i = 0; i < kKeyBatch; ++i)
        query.bindValue(i, keys[std::size_t(std::min(from + i, last - 1))]);
}

TableStatements::TableStatements(DataSetDatabase& database, const QString& table, std::vector<FieldDef> fields,
                                 int keyIndex, bool columnDefaults)
    : m_database(database), m_table(table), m_fields(std::move(fields)), m_keyIndex(keyIndex),
      m_columnDefaults(columnDefaults)
{
    const QString quotedTable = quoteIdentifier(m_table);
    const QString key = column(m_keyIndex);
    QStringList recordColumns;
    QStringList memoColumns;
    QStringList memoKinds;
    for (int field = 0; field < int(m_fields.size()); ++field) {
        const QString name = column(field);
        if (type(field) == FieldType::Memo) {
            m_memoFields << field;
            memoColumns << name;
            memoKinds << u"typeof(%1)"_s.arg(name);
        } else {
            m_recordFields << field;
            recordColumns << name;
        }
    }
    m_selectByKey =
        LazyStatement(u"SELECT %1 FROM %2 WHERE %3 = ?"_s.arg(recordColumns.join(u", "_s), quotedTable, key));
    if (!memoColumns.isEmpty()) {
        m_selectMemos = u"SELECT %1 FROM %2 WHERE %3 = ?"_s.arg(memoColumns.join(u", "_s), quotedTable, key);
        m_memoKinds = u"SELECT %1 FROM %2 WHERE %3 = ?"_s.arg(memoKinds.join(u", "_s), quotedTable, key);
    }
    m_delete = LazyStatement(u"DELETE FROM %1 WHERE %2 = ?"_s.arg(quotedTable, key));
}

QSqlQuery& TableStatements::prepared(LazyStatement& statement)
{
    return statement.query(m_database.sql(), m_table);
}

QSqlQuery& TableStatements::insertStatement(const QList<int>& fields)
{
    QString id;
    for (int field : fields)
        id += QString::number(field) + u',';
    LazyStatement& s = m_inserts[id];
    if (s.text().isEmpty()) {
        QStringList columns;
        QStringList marks;
        for (int field : fields) {
            columns << column(field);
            marks << u"?"_s;
        }
        s = LazyStatement(fields.isEmpty() ? u"INSERT INTO %1 DEFAULT VALUES"_s.arg(quoteIdentifier(m_table))
                                           : u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
                                                 quoteIdentifier(m_table), columns.join(u", "_s), marks.join(u", "_s)));
    }
    return prepared(s);
}

DataSetRecord TableStatements::readRecord(qint64 key)
{
    QSqlQuery& q = prepared(m_selectByKey);
    q.bindValue(0, key);
    execOrThrow(q, u"%1: Datensatz nicht lesbar"_s.arg(m_table));
    DataSetRecord values(qsizetype(m_fields.size()));
    if (q.next()) {
        for (int i = 0; i < m_recordFields.size(); ++i)
            values[m_recordFields[i]] = fromSql(type(m_recordFields[i]), q.value(i));
    }
    q.finish();
    return values;
}

DataSetRecord TableStatements::readMemos(qint64 key)
{
    DataSetRecord values(qsizetype(m_fields.size()));
    if (m_selectMemos.isEmpty())
        return values;
    const QString what = u"%1: Datensatz nicht lesbar"_s.arg(m_table);
    QSqlDatabase& db = m_database.sql();
    // A text with photos is tens of megabytes: where the key is the row's own
    // number, each text is read straight into its buffer rather than through
    // a copy that SQLite makes of it first.
    if (type(m_keyIndex) == FieldType::AutoInc) {
        Utf8Statement kinds(db, m_memoKinds, what);
        kinds.bind({key});
        if (!kinds.step())
            return values;
        bool others = false;
        for (int i = 0; i < m_memoFields.size(); ++i) {
            const QByteArray kind = kinds.value(i).toByteArray();
            if (kind == "text" || kind == "blob")
                values[m_memoFields[i]] =
                    fromSql(FieldType::Memo,
                            readWholeText(db, m_table, m_fields[std::size_t(m_memoFields[i])].name, key, what));
            else
                others = others || kind != "null";
        }
        if (!others)
            return values;
    }
    Utf8Statement select(db, m_selectMemos, what);
    select.bind({key});
    if (select.step()) {
        for (int i = 0; i < m_memoFields.size(); ++i)
            values[m_memoFields[i]] = fromSql(FieldType::Memo, select.value(i));
    }
    return values;
}

qint64 TableStatements::insert(const DataSetRecord& values)
{
    // A new record names only the fields that hold a value: the others are
    // null all the same, and every bound value costs (most of a new report is
    // empty). Where the file gives a column a default, every field is named.
    QList<int> given;
    QVariantList bound;
    for (int i = 0; i < int(m_fields.size()); ++i) {
        if (i == m_keyIndex)
            continue;
        QVariant value = textOfMemo(toSql(type(i), values[i]));
        if (value.isNull() && !m_columnDefaults)
            continue;
        given << i;
        bound << std::move(value);
    }
    QSqlQuery& q = insertStatement(given);
    for (int n = 0; n < bound.size(); ++n)
        q.bindValue(n, bound[n]);
    execOrThrow(q, u"%1: Datensatz konnte nicht gespeichert werden"_s.arg(m_table));
    const qint64 key = q.lastInsertId().toLongLong();
    q.finish();
    return key;
}

bool TableStatements::update(qint64 key, const DataSetRecord& before, const DataSetRecord& after)
{
    QStringList assignments;
    QVariantList values;
    for (int i = 0; i < int(m_fields.size()); ++i) {
        if (i == m_keyIndex || sameValue(before.value(i), after[i]))
            continue;
        assignments << column(i) + u" = ?"_s;
        values << toSql(type(i), after[i]);
    }
    if (assignments.isEmpty())
        return false;
    values << key;
    Utf8Statement statement(
        m_database.sql(),
        u"UPDATE %1 SET %2 WHERE %3 = ?"_s.arg(quoteIdentifier(m_table), assignments.join(u", "_s), column(m_keyIndex)),
        u"%1: Datensatz konnte nicht gespeichert werden"_s.arg(m_table));
    statement.bind(values);
    statement.step();
    return true;
}

void TableStatements::remove(qint64 key)
{
    QSqlQuery& q = prepared(m_delete);
    q.bindValue(0, key);
    execOrThrow(q, u"%1: Datensatz konnte nicht gelöscht werden"_s.arg(m_table));
    q.finish();
}
