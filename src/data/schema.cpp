#include "data/schema.h"

#include "data/schemafields.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Further fields after each index's leading one: weekly reports list in their
// running order, technical reports in the order they were laid out (curriculum order).
QStringList primaryIndexFields(const QString& table)
{
    static const QHash<QString, QStringList> fields = {
        {QStringLiteral("Benutzer"), {QStringLiteral("SiNrBenutzer")}},
        {QStringLiteral("Abschnitte"), {QStringLiteral("SiNrBenutzer"), QStringLiteral("SiNrAbschnitt")}},
        {QStringLiteral("Berichte"), {QStringLiteral("SiNrAbschnitt"), QStringLiteral("AiNrBericht")}},
        {QStringLiteral("Lehrplan"), {QStringLiteral("SiNrAusbildungsplan")}},
        {QStringLiteral("Themen"), {QStringLiteral("SiNrBericht"), QStringLiteral("SnSortierung")}},
        {QStringLiteral("Counter"), {QStringLiteral("SiNrBenutzer"), QStringLiteral("SiNrAusbildungsplan")}},
        {QStringLiteral("Fragen"), {QStringLiteral("SiNrFragen")}},
        {QStringLiteral("Fachberichte"), {QStringLiteral("SiNrBenutzer"), QStringLiteral("SiNrFachbericht")}},
    };
    return fields.value(table);
}

// Plain SQLite indexes that keep the report filters cheap however many
// apprentices the file holds.
const QList<std::pair<QString, QStringList>>& filterIndexes()
{
    static const QList<std::pair<QString, QStringList>> indexes = {
        {QStringLiteral("Berichte"),
         {QStringLiteral("SiNrBenutzer"), QStringLiteral("AaAbschnitt"), QStringLiteral("AaTeil")}},
        {QStringLiteral("Fachberichte"),
         {QStringLiteral("SiNrBenutzer"), QStringLiteral("AaAbschnitt"), QStringLiteral("AaTeil")}},
    };
    return indexes;
}

QList<TableDef> buildSchema()
{
    QList<TableDef> tables;
#define ORVIK_ADD_TABLE(table) tables.append(TableDef{QStringLiteral(#table), {}, {}});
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
    tableNamed(QStringLiteral(#table)).fields.append(FieldDef{QStringLiteral(#field), FieldType::type, width});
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
        throw DataSetError(QStringLiteral("%1: %2").arg(text, q.lastError().text()));
}

QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QString quotedList(const QStringList& names)
{
    QStringList out;
    for (const QString& n : names)
        out << quoted(n);
    return out.join(QLatin1String(", "));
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
    throw DataSetError(QStringLiteral("Unbekannte Tabelle %1").arg(name));
}

void createOrvikSchema(QSqlDatabase& db)
{
    exec(db, QStringLiteral("CREATE TABLE %1 (TableName TEXT NOT NULL, IndexName TEXT NOT NULL, Fields TEXT NOT NULL, "
                            "Options TEXT NOT NULL DEFAULT '', PRIMARY KEY (TableName, IndexName))")
                 .arg(QLatin1String(kIndexTable)));
    for (const TableDef& t : orvikSchema()) {
        QStringList columns;
        for (const FieldDef& f : t.fields)
            columns << quoted(f.name) + QLatin1Char(' ') + sqlTypeFor(f);
        exec(db, QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(t.name), columns.join(QLatin1String(", "))));

        QSqlQuery def(db);
        def.prepare(QStringLiteral("INSERT INTO %1 (TableName, IndexName, Fields) VALUES (?, ?, ?)")
                        .arg(QLatin1String(kIndexTable)));
        def.addBindValue(t.name);
        def.addBindValue(t.primaryIndex.name);
        def.addBindValue(t.primaryIndex.fields.join(QLatin1Char(';')));
        if (!def.exec())
            throw DataSetError(def.lastError().text());
        exec(db, QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                     .arg(quoted(sqliteIndexName(t.name, t.primaryIndex.name)), quoted(t.name),
                          quotedList(t.primaryIndex.fields)));
    }
    for (const auto& [table, fields] : filterIndexes()) {
        exec(db, QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                     .arg(quoted(table + QStringLiteral("_filter")), quoted(table), quotedList(fields)));
    }
}
