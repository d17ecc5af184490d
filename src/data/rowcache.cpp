/*
 * Reads a table's records by key, a batch at a time, and keeps them in a hash keyed by row key,
 * holding only the chosen fields. addField and setFields change the field set, which drops the
 * rows held and the prepared SELECT. row() builds that SELECT on first need and fills records
 * sized to all the table's fields; fields that were not asked for stay null. Once the hash holds
 * more than 4096 rows, it is emptied before the next batch is read.
 */
#include "data/rowcache.h"

#include "data/databaseerror.h"
#include "data/dataset.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Past this many rows, the rows held are dropped before the next batch.
constexpr qsizetype kCacheLimit = 4096;

} // namespace

// A field already listed is ignored. The list is kept sorted, so the same set gives the same
// column order whatever order the fields came in. Rows and statement are dropped so the next read
// fetches the new column.
void RowCache::addField(int field, bool presence)
{
    QList<int>& fields = presence ? m_presenceFields : m_fields;
    if (fields.contains(field))
        return;
    fields << field;
    std::sort(fields.begin(), fields.end());
    m_rows.clear();
    m_select = {};
}

void RowCache::setFields(const QList<int>& fields)
{
    m_fields = fields;
    m_presenceFields.clear();
    m_rows.clear();
    m_select = {};
}

const DataSetRecord* RowCache::find(qint64 key) const
{
    const auto it = m_rows.constFind(key);
    return it != m_rows.constEnd() ? &*it : nullptr;
}

const DataSetRecord& RowCache::row(const std::vector<qint64>& keys, int row)
{
    const qint64 key = keys[std::size_t(row)];
    auto it = m_rows.constFind(key);
    if (it != m_rows.constEnd())
        return *it;

    const auto& fields = m_table.fields();
    const QString keyColumn = quoteIdentifier(m_table.keyField().fieldName());
    // The SELECT is built once per field set. Column 0 is the key, then the plain fields, then the
    // presence tests. The reading loop below relies on that order.
    if (m_select.text().isEmpty()) {
        QStringList columns{keyColumn};
        for (int field : std::as_const(m_fields))
            columns << quoteIdentifier(fields[std::size_t(field)]->fieldName());
        // typeof() learns whether a memo holds text without reading the text.
        for (int field : std::as_const(m_presenceFields))
            columns << u"typeof(%1) <> 'null'"_s.arg(quoteIdentifier(fields[std::size_t(field)]->fieldName()));
        m_select = LazyStatement(u"SELECT %1 FROM %2 WHERE %3 IN (%4)"_s.arg(
            columns.join(u", "_s), quoteIdentifier(m_table.tableName()), keyColumn, keyBatchPlaceholders()));
    }
    QSqlQuery& rows = m_select.query(m_table.database()->sql(), m_table.tableName());
    // The hash is emptied before the batch rather than after it, so the batch just read, which
    // holds the wanted key, stays held.
    if (m_rows.size() > kCacheLimit)
        m_rows.clear();
    bindKeyBatch(rows, keys, row);
    execOrThrow(rows, u"%1: Datensätze nicht lesbar"_s.arg(m_table.tableName()));
    while (rows.next()) {
        DataSetRecord values(qsizetype(fields.size()));
        int column = 1;
        for (int field : std::as_const(m_fields))
            values[field] = fromSql(fields[std::size_t(field)]->type(), rows.value(column++));
        for (int field : std::as_const(m_presenceFields))
            values[field] = rows.value(column++).toInt() != 0;
        m_rows.insert(rows.value(0).toLongLong(), values);
    }
    rows.finish();
    it = m_rows.constFind(key);
    // A key the file does not hold gets an all-null record kept for it, so asking again does not
    // query the file.
    if (it == m_rows.constEnd())
        it = m_rows.insert(key, DataSetRecord(qsizetype(fields.size())));
    return *it;
}

void RowCache::release()
{
    m_rows.clear();
    m_select = {};
}
