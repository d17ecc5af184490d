/*
 * Runs a read-only statement built from lines and keeps its whole result in memory.
 * sqlPlaceholders scans the text for named placeholders outside quotes, bracketed names and
 * comments. open() checks the bound values against them, then prepares, binds and runs the
 * statement forward-only and copies every row; first, next, eof and value move over that copy.
 * close() drops values, columns and rows, so each statement gets its values bound anew.
 */
#include "data/datasetquery.h"

#include "data/databaseerror.h"

#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace {

bool isNameStart(QChar c)
{
    // Only ASCII letters and the underscore start a name, so ":1" or the colon in "10:30" gives no
    // placeholder.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool isNamePart(QChar c)
{
    return isNameStart(c) || (c >= u'0' && c <= u'9');
}

} // namespace

QStringList sqlPlaceholders(const QString& statement)
{
    QStringList names;
    const qsizetype n = statement.size();
    qsizetype i = 0;
    // Past a run that ends with `close`; an unclosed run reaches the end.
    auto skipTo = [&](QStringView close) {
        const qsizetype end = statement.indexOf(close, i);
        i = end < 0 ? n : end + close.size();
    };
    while (i < n) {
        const QChar c = statement.at(i);
        ++i;
        if (c == u'\'' || c == u'"' || c == u'`') {
            // A doubled quote inside the run is one quote: the run goes on after it.
            skipTo(QStringView(&c, 1));
        } else if (c == u'[') {
            skipTo(u"]");
        } else if (c == u'-' && i < n && statement.at(i) == u'-') {
            skipTo(u"\n");
        } else if (c == u'/' && i < n && statement.at(i) == u'*') {
            ++i;
            skipTo(u"*/");
        } else if (c == u':' && i < n && isNameStart(statement.at(i))) {
            // The name keeps its colon: "a = :half" gives ":half", the same key bindValue is
            // called with.
            const qsizetype start = i - 1;
            while (i < n && isNamePart(statement.at(i)))
                ++i;
            const QString name = statement.mid(start, i - start);
            if (!names.contains(name))
                names << name;
        }
    }
    return names;
}

DataSetQuery::DataSetQuery(DataSetDatabase* database, QObject* parent) : QObject(parent), m_database(database) {}

void DataSetQuery::bindValue(const QString& placeholder, const QVariant& value)
{
    m_bindings.insert(placeholder, value);
}

void DataSetQuery::open()
{
    m_columns.clear();
    m_rows.clear();
    // Marked inactive first, so a statement that throws leaves no rows from the run before.
    m_active = false;
    const QString text = m_sql.join(u'\n');
    const QStringList placeholders = sqlPlaceholders(text);
    // Checked before anything runs: a value for a name the statement lacks is an error, not
    // silently ignored.
    for (auto it = m_bindings.cbegin(); it != m_bindings.cend(); ++it) {
        if (!placeholders.contains(it.key()))
            throw DataSetError(u"Abfrage: Parameter '%1' kommt in der Abfrage nicht vor"_s.arg(it.key()));
    }
    QSqlQuery q(m_database->sql());
    q.setForwardOnly(true);
    prepareOrThrow(q, text, u"Abfrage ungültig"_s);
    for (const QString& name : placeholders) {
        const auto value = m_bindings.constFind(name);
        if (value == m_bindings.cend())
            throw DataSetError(u"Abfrage: Parameter '%1' hat keinen Wert"_s.arg(name));
        q.bindValue(name, *value);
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
    m_bindings.clear();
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
    // Stops at one past the last row, which is the position eof reports.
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
    // An unknown column throws even past the last row; past it, a known column reads as an invalid
    // QVariant.
    if (col < 0)
        throw DataSetError(u"Abfrage: Feld '%1' nicht gefunden"_s.arg(column));
    if (eof())
        return {};
    return m_rows[std::size_t(m_pos)].value(col);
}
