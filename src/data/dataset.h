#pragma once

#include "data/datasetdatabase.h"
#include "data/dataseterror.h"
#include "data/datasetfield.h"
#include "data/rowcache.h"
#include "data/schema.h"
#include "data/tablestatements.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

// A small table-component layer over SQLite: a table keeps the keys its filter
// admits in index order and a current position, reads the current record by key
// and writes through prepared statements. Views follow its signals.
//
// It reads no more than is asked for. Keys are read when a position, a count or
// a record is first needed, not when the table opens, moves to its first record,
// changes its index or its filter. Memo fields (report texts of any size) are
// read for the current record when one of them is asked for, never for a walk
// or a view; views read, row by row, only the fields they name.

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
    bool eof();
    bool isEmpty() { return recordCount() == 0; }
    int recordCount();
    int recNo(); // 1-based; 0 when empty
    void setRecNo(int recNo);

    // Positions on the first record whose leading index fields equal the values.
    bool findKey(const QVariantList& values);

    Bookmark bookmark();
    bool bookmarkValid(Bookmark bookmark);
    bool gotoBookmark(Bookmark bookmark);

    void append();
    void edit();
    void post();
    void cancel();
    void deleteRecord();

    // For views: the admitted records by row. Rows are read in batches with
    // the fields that views named (addRowFields) or asked for; a memo field is
    // never among them: its value is read for that one record when asked for,
    // and whether it holds text is read without its text (isBlankAt).
    int rowCount() { return recordCount(); }
    void addRowFields(const QStringList& names);
    QVariant valueAt(int row, int field);
    // True when the field of the row's record is empty: null, or an empty text.
    bool isBlankAt(int row, int field);
    qint64 keyAt(int row);

    // Re-reads keys and records from the file.
    void refresh();

signals:
    void recordsChanged();
    void currentChanged();
    void stateChanged();

private:
    friend class DataSetField;

    using Record = DataSetRecord;

    void requireActive() const;
    void nameFields();
    // Whether the file gives a column a default.
    bool readFileSchema();
    void bindFilterText(const QString& text);
    bool filterActive() const { return m_filtered && !m_whereClause.isEmpty(); }
    void applyFilter();
    void ensureKeys();
    void invalidateKeys();
    void loadIndexDef(const QString& name);
    QString orderByClause() const;
    bool isMemo(int field) const { return m_fields[std::size_t(field)]->type() == FieldType::Memo; }

    void setPosition(int pos);
    // Finds the current record (reading keys only where needed); false when there is none.
    bool resolveCurrent();
    QVariant currentValue(int field);
    const Record& currentValues();
    void loadCurrent();
    void loadCurrentMemos();

    // The value as the field stores it: cut to its width, in the form of its type.
    QVariant storedForm(int field, const QVariant& value) const;
    void setFieldValue(int field, const QVariant& value);

    DataSetDatabase* m_database;
    QString m_tableName;
    std::vector<std::unique_ptr<DataSetField>> m_fields;
    QHash<QString, DataSetField*> m_fieldsByName; // case-folded; views look fields up for every painted cell
    bool m_declaredFields = false;
    int m_keyIndex = -1;
    State m_state = State::Inactive;
    IndexDef m_index;

    QString m_filterText;
    bool m_filtered = false;
    QString m_whereClause;
    QVariantList m_whereValues;

    // While the keys are stale, the current record is m_currentKey, or when that
    // is unknown (-1) the record at position m_pos once the keys are read.
    std::vector<qint64> m_keys;
    QHash<qint64, int> m_keyPos;
    bool m_keysStale = true;
    qint64 m_currentKey = -1;
    int m_pos = 0;
    bool m_bof = true;
    bool m_eof = true;

    // The current record: every field but the memos, which come when asked for.
    Record m_current;
    qint64 m_currentLoadedKey = -1;
    bool m_currentMemosLoaded = false;
    int m_lastLoadedPos = -1;
    Record m_buffer;

    std::unique_ptr<TableStatements> m_statements; // while the table is open
    // Whole records (without memos) read ahead for walks through the table.
    RowCache m_readAhead{*this};
    // Rows for views: the fields they name, and for memo fields whether they hold text.
    RowCache m_rows{*this};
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
