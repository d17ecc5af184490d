#include "data/datasetquery.h"

#include "data/databaseerror.h"

#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

DataSetQuery::DataSetQuery(DataSetDatabase* database, QObject* parent) : QObject(parent), m_database(database) {}

void DataSetQuery::bindValue(const QString& placeholder, const QVariant& value)
{
    m_bindings.insert(placeholder, value);
}

void DataSetQuery::open()
{
    close();
    QSqlQuery q(m_database->sql());
    q.setForwardOnly(true);
    const QString text = m_sql.join(u'\n');
    prepareOrThrow(q, text, u"Abfrage ungültig"_s);
    // Bindings stay set across statements; bind only what this one names.
    for (auto it = m_bindings.cbegin(); it != m_bindings.cend(); ++it) {
        if (text.contains(it.key()))
            q.bindValue(it.key(), it.value());
    }
    execOrThrow(q, u"Abfrage fehlgeschlagen"_s);
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        m_columns << rec.fieldName(i);
    while (q.next()) {
        QVector<QVariant> row(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            row[i] = q.value(i);
        m_rows.push_back(std::move(row));
    }
    m_pos = 0;
    m_active = true;
}

void DataSetQuery::close()
{
    m_columns.clear();
    m_rows.clear();
    m_pos = 0;
    m_active = false;
}

void DataSetQuery::first()
{
    m_pos = 0;
}

void DataSetQuery::next()
{
    if (m_pos < int(m_rows.size()))
        ++m_pos;
}

bool DataSetQuery::eof() const
{
    return m_pos >= int(m_rows.size());
}

QVariant DataSetQuery::value(const QString& column) const
{
    const qsizetype col = m_columns.indexOf(column);
    if (col < 0)
        throw DataSetError(u"Abfrage: Feld '%1' nicht gefunden"_s.arg(column));
    if (eof())
        return {};
    return m_rows[std::size_t(m_pos)].value(col);
}
