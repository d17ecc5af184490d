#pragma once

#include "data/schema.h"

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <memory>
#include <unordered_map>
#include <vector>

class DataSetDatabase;

// A record of a table: one value per field, in field order. A memo read from
// the file is held as its UTF-8 bytes until it is asked for as text.
using DataSetRecord = QList<QVariant>;

// A memo's value as text.
QVariant textOfMemo(const QVariant& held);

// A statement prepared when first run: opening the eight tables at the start
// prepares none.
class LazyStatement
{
public:
    LazyStatement() = default;
    explicit LazyStatement(QString text) : m_text(std::move(text)) {}

    const QString& text() const { return m_text; }
    // The statement, prepared on `db` the first time; `what` names the table.
    QSqlQuery& query(QSqlDatabase& db, const QString& what);
    // Prepared again when next asked for.
    void release() { m_query.reset(); }

private:
    QString m_text;
    std::unique_ptr<QSqlQuery> m_query;
};

// Walks and views read rows in order: this many in one go, by their keys.
constexpr int kKeyBatch = 64;
// The places of a batch of keys: "?, ?, …".
QString keyBatchPlaceholders();
// Binds the keys of the batch that begins at `from`; the last key fills the
// places of a short batch.
void bindKeyBatch(QSqlQuery& query, const std::vector<qint64>& keys, int from);

// The statements of one open table: a record read by its key, its memos apart
// and straight from the file, a record stored, changed or deleted.
class TableStatements
{
public:
    // `keyIndex` is the key field's place among `fields`; where the file gives a
    // column a default (`columnDefaults`), a new record names every field.
    TableStatements(DataSetDatabase& database, const QString& table, std::vector<FieldDef> fields, int keyIndex,
                    bool columnDefaults);

    // Every field but the memos.
    const QList<int>& recordFields() const { return m_recordFields; }
    bool hasMemos() const { return !m_memoFields.isEmpty(); }

    // The record without its memos; all null when the file has none by that key.
    DataSetRecord readRecord(qint64 key);
    // The record's memos; its other fields null.
    DataSetRecord readMemos(qint64 key);
    // Stores a new record (its key field aside) and returns its key.
    qint64 insert(const DataSetRecord& values);
    // Writes the fields whose values differ from `before`; false when none does.
    bool update(qint64 key, const DataSetRecord& before, const DataSetRecord& after);
    void remove(qint64 key);

private:
    QSqlQuery& prepared(LazyStatement& statement);
    // Inserts naming only the fields given, by their list (every field where the file gives defaults).
    QSqlQuery& insertStatement(const QList<int>& fields);
    QString column(int field) const { return quoteIdentifier(m_fields[std::size_t(field)].name); }
    FieldType type(int field) const { return m_fields[std::size_t(field)].type; }

    DataSetDatabase& m_database;
    QString m_table;
    std::vector<FieldDef> m_fields;
    int m_keyIndex;
    bool m_columnDefaults;
    QList<int> m_recordFields;
    QList<int> m_memoFields;
    LazyStatement m_selectByKey;
    // The memos of one record (run through SQLite itself), and their kinds.
    QString m_selectMemos;
    QString m_memoKinds;
    LazyStatement m_delete;
    std::unordered_map<QString, LazyStatement> m_inserts;
};
