#pragma once

#include "data/tablestatements.h"

#include <QHash>
#include <QList>

#include <vector>

class DataSetTable;

// Records of an open table read by their keys, a batch at a time, with the
// fields asked for only: the rows that views show, or the records a walk
// through the table reads ahead. For a presence field a row holds whether the
// field has a value, learnt without reading the value (a memo's text).
class RowCache
{
public:
    explicit RowCache(const DataSetTable& table) : m_table(table) {}

    // Adds a field the rows hold; the rows held so far are read again.
    void addField(int field, bool presence);
    // The fields the rows hold, in place of those before.
    void setFields(const QList<int>& fields);

    // The record by this key when it is held; nullptr otherwise.
    const DataSetRecord* find(qint64 key) const;
    // The record of keys[row], read with the batch of keys from there on when
    // it is not held; all null when the file has none by that key.
    const DataSetRecord& row(const std::vector<qint64>& keys, int row);

    void remove(qint64 key) { m_rows.remove(key); }
    void clear() { m_rows.clear(); }
    // The table closes, or its fields may change: rows and statement go.
    void release();

private:
    const DataSetTable& m_table;
    QList<int> m_fields;
    QList<int> m_presenceFields;
    QHash<qint64, DataSetRecord> m_rows;
    LazyStatement m_select;
};
