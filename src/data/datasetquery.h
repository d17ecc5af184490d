#pragma once

#include "data/dataset.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <vector>

// A read-only query over the database whose SQL is built line by line;
// values come in as bound parameters, never as text. A value is bound to the
// placeholder of exactly its name (":half" is not ":halfYear"), and every
// placeholder of the statement needs one; close() forgets the values, so a
// statement never runs with a value left over from the one before.
class DataSetQuery : public QObject
{
    Q_OBJECT

public:
    explicit DataSetQuery(DataSetDatabase* database, QObject* parent = nullptr);

    QStringList& sql() { return m_sql; }
    void bindValue(const QString& placeholder, const QVariant& value);

    void open();
    void close();
    bool active() const { return m_active; }

    void first();
    void next();
    bool eof() const;
    int recordCount() const { return int(m_rows.size()); }

    // Reads the current row's column; null reads as 0, false or "".
    QVariant value(const QString& column) const;
    QString asString(const QString& column) const { return value(column).toString(); }
    int asInteger(const QString& column) const { return value(column).toInt(); }

private:
    DataSetDatabase* m_database;
    QStringList m_sql;
    QVariantMap m_bindings;
    QStringList m_columns;
    std::vector<QVector<QVariant>> m_rows;
    int m_pos = 0;
    bool m_active = false;
};

// The names of the statement's named placeholders (":name"), each once, in
// order of appearance; what stands in quotes or comments is no placeholder.
QStringList sqlPlaceholders(const QString& statement);
