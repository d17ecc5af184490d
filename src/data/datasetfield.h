#pragma once

#include "data/schema.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>

class DataSetTable;

// A field of a table: its value is that of the record being edited, or else
// of the current record, read when asked for.
class DataSetField
{
public:
    DataSetField(DataSetTable* table, int index, FieldDef def) : m_table(table), m_index(index), m_def(std::move(def))
    {
    }

    const QString& fieldName() const { return m_def.name; }
    FieldType type() const { return m_def.type; }
    int width() const { return m_def.width; }
    const FieldDef& def() const { return m_def; }
    int index() const { return m_index; }
    DataSetTable* table() const { return m_table; }

    QVariant value() const;
    bool isNull() const;
    QString asString() const;
    // The text as UTF-8, the form the file keeps it in: a memo read from the
    // file comes without being turned into a QString and back.
    QByteArray asUtf8() const;
    int asInteger() const;
    double asFloat() const;
    bool asBoolean() const;
    QDate asDate() const;

    // Values are cut to the field's width and brought to its type here.
    void setValue(const QVariant& value);
    void clear() { setValue(QVariant()); }

private:
    // The value as the table holds it: a memo may be UTF-8 bytes.
    QVariant heldValue() const;

    DataSetTable* m_table;
    int m_index;
    FieldDef m_def;
};
