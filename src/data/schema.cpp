#include "data/schema.h"

#include "data/databaseerror.h"
#include "data/schemafields.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

const QString kPrimaryIndexName = u"idxPrimaryKey"_s;

namespace {

// Further fields after each index's leading one: weekly reports list in their
// running order, technical reports in the order they were laid out (curriculum order).
QStringList primaryIndexFields(const QString& table)
{
    static const QHash<QString, QStringList> fields = {
        {u"Benutzer"_s, {u"SiNrBenutzer"_s}},
        {u"Abschnitte"_s, {u"SiNrBenutzer"_s, u"SiNrAbschnitt"_s}},
        {u"Berichte"_s, {u"SiNrAbschnitt"_s, u"AiNrBericht"_s}},
        {u"Lehrplan"_s, {u"SiNrAusbildungsplan"_s}},
        {u"Themen"_s, {u"SiNrBericht"_s, u"SnSortierung"_s}},
        {u"Counter"_s, {u"SiNrBenutzer"_s, u"SiNrAusbildungsplan"_s}},
        {u"Fragen"_s, {u"SiNrFragen"_s}},
        {u"Fachberichte"_s, {u"SiNrBenutzer"_s, u"SiNrFachbericht"_s}},
    };
    return fields.value(table);
}

// Plain SQLite indexes that keep the report filters cheap however many
// apprentices the file holds.
const QList<std::pair<QString, QStringList>>& filterIndexes()
{
    static const QList<std::pair<QString, QStringList>> indexes = {
        {u"Berichte"_s, {u"SiNrBenutzer"_s, u"AaAbschnitt"_s, u"AaTeil"_s}},
        {u"Fachberichte"_s, {u"SiNrBenutzer"_s, u"AaAbschnitt"_s, u"AaTeil"_s}},
    };
    return indexes;
}

QList<TableDef> buildSchema()
{
    QList<TableDef> tables;
#define ORVIK_ADD_TABLE(table) tables.append(TableDef{QString::fromLatin1(#table), {}, {}});
    ORVIK_SCHEMA_TABLES(ORVIK_ADD_TABLE)
#undef ORVIK_ADD_TABLE
    auto tableNamed = [&tables](const QString& name) -> TableDef& {
        for (TableDef& t : tables) {
            if (t.name == name)
                return t;
        }
        Q_UNREACHABLE();
    };
#define ORVIK_ADD_FIELD(table, field, type, width)                                                                     \
    tableNamed(QString::fromLatin1(#table))                                                                            \
        .fields.append(FieldDef{QString::fromLatin1(#field), FieldType::type, width});
    ORVIK_SCHEMA_FIELDS(ORVIK_ADD_FIELD)
#undef ORVIK_ADD_FIELD
    for (TableDef& t : tables)
        t.primaryIndex = IndexDef{kPrimaryIndexName, primaryIndexFields(t.name)};
    return tables;
}

void exec(QSqlDatabase& db, const QString& text)
{
    QSqlQuery q(db);
    if (!q.exec(text))
        throw databaseError(text, q.lastError());
}

QString quoted(const QString& name)
{
    return u'"' + name + u'"';
}

QString quotedList(const QStringList& names)
{
    QStringList out;
    for (const QString& n : names)
        out << quoted(n);
    return out.join(u", "_s);
}

} // namespace

const QList<TableDef>& orvikSchema()
{
    static const QList<TableDef> schema = buildSchema();
    return schema;
}

const TableDef& orvikTable(const QString& name)
{
    for (const TableDef& t : orvikSchema()) {
        if (t.name == name)
            return t;
    }
    throw DataSetError(u"Unbekannte Tabelle %1"_s.arg(name));
}

void createOrvikSchema(QSqlDatabase& db)
{
    exec(db, u"CREATE TABLE %1 (TableName TEXT NOT NULL, IndexName TEXT NOT NULL, Fields TEXT NOT NULL, "
             "Options TEXT NOT NULL DEFAULT '', PRIMARY KEY (TableName, IndexName))"_s.arg(QLatin1String(kIndexTable)));
    for (const TableDef& t : orvikSchema()) {
        QStringList columns;
        for (const FieldDef& f : t.fields)
            columns << quoted(f.name) + u' ' + sqlTypeFor(f);
        exec(db, u"CREATE TABLE %1 (%2)"_s.arg(quoted(t.name), columns.join(u", "_s)));

        QSqlQuery def(db);
        def.prepare(
            u"INSERT INTO %1 (TableName, IndexName, Fields) VALUES (?, ?, ?)"_s.arg(QLatin1String(kIndexTable)));
        def.addBindValue(t.name);
        def.addBindValue(t.primaryIndex.name);
        def.addBindValue(t.primaryIndex.fields.join(u';'));
        if (!def.exec())
            throw databaseError(u"Indexdefinition nicht gespeichert"_s, def.lastError());
        exec(db, u"CREATE INDEX %1 ON %2 (%3)"_s.arg(quoted(sqliteIndexName(t.name, t.primaryIndex.name)),
                                                     quoted(t.name), quotedList(t.primaryIndex.fields)));
    }
    for (const auto& [table, fields] : filterIndexes()) {
        exec(db, u"CREATE INDEX %1 ON %2 (%3)"_s.arg(quoted(table + u"_filter"_s), quoted(table), quotedList(fields)));
    }
}
