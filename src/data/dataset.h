#pragma once

#include "data/dataseterror.h"
#include "data/schema.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <stdexcept>
#include <vector>

// A small table-component layer over SQLite: a table keeps the keys its filter
// admits in index order and a current position, reads the current record by key
// and writes through prepared statements. Views follow its signals.

class DataSetDatabase : public QObject
{
    Q_OBJECT

public:
    explicit DataSetDatabase(QObject* parent = nullptr);
    ~DataSetDatabase() override;

    QString databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString& name) { m_databaseName = name; }
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& fileName);

    // Opens the existing file; never creates one.
    void connect();
    void disconnect();
    bool connected() const;

    QSqlDatabase& sql() { return m_db; }

    void beginTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

signals:
    void aboutToDisconnect();

private:
    QString m_connectionName;
    QString m_databaseName;
    QString m_fileName;
    QSqlDatabase m_db;
    bool m_inTransaction = false;
};

// Runs a block as one transaction: committed at commit(), rolled back when left early.
class DataSetTransaction
{
public:
    explicit DataSetTransaction(DataSetDatabase& db);
    ~DataSetTransaction();
    void commit();

    DataSetTransaction(const DataSetTransaction&) = delete;
    DataSetTransaction& operator=(const DataSetTransaction&) = delete;

private:
    DataSetDatabase& m_db;
    bool m_done = false;
};

class DataSetTable;

class DataSetField
{
public:
    DataSetField(DataSetTable* table, int index, FieldDef def) : m_table(table), m_index(index), m_def(std::move(def))
    {
    }

    const QString& fieldName() const { return m_def.name; }
    FieldType type() const { return m_def.type; }
    int width() const { return m_def.width; }
    int index() const { return m_index; }
    DataSetTable* table() const { return m_table; }

    QVariant value() const;
    bool isNull() const;
    QString asString() const;
    int asInteger() const;
    double asFloat() const;
    bool asBoolean() const;
    QDate asDate() const;

    // Values are cut to the field's width and brought to its type here.
    void setValue(const QVariant& value);
    void clear() { setValue(QVariant()); }

private:
    DataSetTable* m_table;
    int m_index;
    FieldDef m_def;
};

class DataSetTable : public QObject
{
    Q_OBJECT

public:
    enum class State
    {
        Inactive,
        Browse,
        Edit,
        Insert
    };
    using Bookmark = qint64;

    DataSetTable(DataSetDatabase* database, const QString& tableName, QObject* parent = nullptr);
    ~DataSetTable() override;

    const QString& tableName() const { return m_tableName; }
    DataSetDatabase* database() const { return m_database; }

    // Persistent fields, declared before opening; open() checks the file has them.
    // Without declared fields the table takes the file's own.
    DataSetField* addField(const FieldDef& def);
    const std::vector<std::unique_ptr<DataSetField>>& fields() const { return m_fields; }
    DataSetField* findField(const QString& name) const;
    DataSetField& fieldByName(const QString& name) const;
    const DataSetField& keyField() const;

    void open();
    void close();
    bool active() const { return m_state != State::Inactive; }
    State state() const { return m_state; }

    QString indexName() const { return m_index.name; }
    void setIndexName(const QString& name);
    const IndexDef& index() const { return m_index; }

    QString filter() const { return m_filterText; }
    void setFilter(const QString& text);
    bool filtered() const { return m_filtered; }
    void setFiltered(bool on);

    void first();
    void last();
    void next();
    void prior();
    bool bof() const { return m_bof; }
    bool eof() const;
    bool isEmpty() const { return recordCount() == 0; }
    int recordCount() const;
    int recNo() const; // 1-based; 0 when empty
    void setRecNo(int recNo);

    // Positions on the first record whose leading index fields equal the values.
    bool findKey(const QVariantList& values);

    Bookmark bookmark() const;
    bool bookmarkValid(Bookmark bookmark) const;
    bool gotoBookmark(Bookmark bookmark);

    void append();
    void edit();
    void post();
    void cancel();
    void deleteRecord();

    // For views: the admitted records by row.
    int rowCount() const { return recordCount(); }
    QVariant valueAt(int row, int field) const;
    qint64 keyAt(int row) const;

    // Re-reads keys and records from the file.
    void refresh();

signals:
    void recordsChanged();
    void currentChanged();
    void stateChanged();

private:
    friend class DataSetField;

    void requireActive() const;
    void bindFilterText(const QString& text);
    void applyFilter();
    void ensureKeys() const;
    void invalidateKeys();
    void loadIndexDef(const QString& name);
    void readFileSchema();
    QVector<QVariant> readRecord(qint64 key) const;
    QVector<QVariant> readRow(const QSqlQuery& query) const;
    const QVector<QVariant>& currentValues() const;
    const QVector<QVariant>& rowValues(int row) const;
    void setPosition(int pos);
    void prepareStatements();
    QString orderByClause() const;
    // The value as the field stores it: cut to its width, in the form of its type.
    QVariant storedForm(int field, const QVariant& value) const;
    void setFieldValue(int field, const QVariant& value);

    DataSetDatabase* m_database;
    QString m_tableName;
    std::vector<std::unique_ptr<DataSetField>> m_fields;
    bool m_declaredFields = false;
    int m_keyIndex = -1;
    State m_state = State::Inactive;
    IndexDef m_index;

    QString m_filterText;
    bool m_filtered = false;
    QString m_whereClause;
    QVariantList m_whereValues;

    mutable std::vector<qint64> m_keys;
    mutable QHash<qint64, int> m_keyPos;
    mutable bool m_keysStale = true;
    mutable qint64 m_currentKey = -1;
    mutable int m_pos = -1;
    bool m_bof = true;
    mutable bool m_eof = true;

    mutable QVector<QVariant> m_current;
    mutable qint64 m_currentLoadedKey = -1;
    mutable QHash<qint64, QVector<QVariant>> m_rowCache;
    QVector<QVariant> m_buffer;

    QString m_selectPrefix; // "SELECT <all fields> FROM <table> WHERE <key> "
    mutable std::unique_ptr<QSqlQuery> m_selectByKey;
    std::unique_ptr<QSqlQuery> m_insert;
    std::unique_ptr<QSqlQuery> m_update;
    std::unique_ptr<QSqlQuery> m_delete;
};

// What grids and entry fields bind to.
class DataSource : public QObject
{
    Q_OBJECT

public:
    explicit DataSource(DataSetTable* dataSet = nullptr, QObject* parent = nullptr)
        : QObject(parent), m_dataSet(dataSet)
    {
    }
    DataSetTable* dataSet() const { return m_dataSet; }

private:
    DataSetTable* m_dataSet;
};
