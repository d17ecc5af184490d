/*
 * Brings one table of the working database file into line with the same table in a template file.
 * It reads the template's columns, its index definitions from the program's index table and the
 * indexes CREATE INDEX built there, and checks them all before changing anything. Then it adds the
 * template's extra columns, and writes the index definitions and their SQLite indexes again.
 * Template indexes reach the working file only as statements rebuilt from their parts, and any
 * structure those statements cannot express is refused.
 */
#include "data/schemarepair.h"

#include "data/databaseerror.h"
#include "data/schema.h"
#include "helpers/format.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

struct Column
{
    QString name;
    QString type;
};

// The table's columns in declaration order (by cid). The list is empty when the table does not
// exist, which callers treat as the table being absent.
QList<Column> columnsOf(QSqlDatabase& db, const QString& table)
{
    QSqlQuery q(db);
    q.prepare(u"SELECT name, type FROM pragma_table_info(?) ORDER BY cid"_s);
    q.addBindValue(table);
    execOrThrow(q, u"Aufbau der Tabelle %1 nicht lesbar"_s.arg(table));
    QList<Column> columns;
    while (q.next())
        columns << Column{q.value(0).toString(), q.value(1).toString()};
    return columns;
}

// Compared without regard to case, because SQLite treats column names that differ only in case as
// the same name.
bool holds(const QList<Column>& columns, const QString& name)
{
    return std::any_of(columns.begin(), columns.end(),
                       [&name](const Column& c) { return c.name.compare(name, Qt::CaseInsensitive) == 0; });
}

struct IndexDefinition
{
    QString name;
    // Field names separated by semicolons, with empty parts skipped where the text is split.
    QString fields; // as our index table holds them: "A;B"
    // Copied over as it stands; this file never reads it.
    QString options;
};

struct SqlIndexColumn
{
    QString name;
    bool descending = false;
    // Always one of the engine's names as builtInCollation returns them, so "nocase" is held as
    // "NOCASE".
    QString collation;
};

struct SqlIndex
{
    QString name;
    bool unique = false;
    QList<SqlIndexColumn> columns;
};

// The engine's own collation that the template's name stands for, spelt as the
// engine spells it; empty for any other name. Letters compare as ASCII only:
// a name that merely upper-cases to one of these (Unicode's long s) is another.
QString builtInCollation(const QString& name)
{
    for (const QString& builtIn : {u"BINARY"_s, u"NOCASE"_s, u"RTRIM"_s}) {
        if (sameIgnoringAsciiCase(name, builtIn))
            return builtIn;
    }
    return {};
}

// The template table's SQLite indexes that CREATE INDEX made, in their
// definition's parts (never as SQL text taken over from the file).
QList<SqlIndex> sqlIndexesOf(QSqlDatabase& db, const QString& table)
{
    QSqlQuery list(db);
    // Only key columns are read below (key = 1), so the rowid that SQLite adds to each index entry
    // is not counted as a column.
    list.prepare(u"SELECT name, \"unique\", origin, partial FROM pragma_index_list(?) ORDER BY seq DESC"_s);
    list.addBindValue(table);
    execOrThrow(list, u"Indizes der Vorlage nicht lesbar"_s);
    QList<SqlIndex> indexes;
    while (list.next()) {
        if (list.value(2).toString() != u"c"_s)
            continue; // the engine's own indexes for keys and constraints
        SqlIndex index{list.value(0).toString(), list.value(1).toInt() != 0, {}};
        if (list.value(3).toInt() != 0)
            throw DataSetError(
                u"Der Index „%1“ der Vorlage ist ein Teilindex; solche Indizes legt Orvik nicht an."_s.arg(index.name));
        QSqlQuery info(db);
        info.prepare(u"SELECT cid, name, \"desc\", coll FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno"_s);
        info.addBindValue(index.name);
        execOrThrow(info, u"Index %1 der Vorlage nicht lesbar"_s.arg(index.name));
        while (info.next()) {
            const QString collation = builtInCollation(info.value(3).toString());
            // A negative cid marks a rowid or expression column, which a list of column names
            // cannot rebuild. A collation of its own would need the template's collating function.
            if (info.value(0).toInt() < 0 || collation.isEmpty())
                throw DataSetError(
                    u"Der Index „%1“ der Vorlage hat einen Aufbau, den Orvik nicht anlegt."_s.arg(index.name));
            index.columns << SqlIndexColumn{info.value(1).toString(), info.value(2).toInt() != 0, collation};
        }
        indexes << index;
    }
    return indexes;
}

// Example: a unique index "i" on A with NOCASE descending and B with BINARY gives CREATE UNIQUE
// INDEX "i" ON "T" ("A" COLLATE "NOCASE" DESC, "B"). BINARY is the default, so it is left out.
QString createIndexStatement(const QString& table, const SqlIndex& index)
{
    QStringList columns;
    for (const SqlIndexColumn& c : index.columns) {
        QString column = quoteIdentifier(c.name);
        if (c.collation != u"BINARY"_s)
            column += u" COLLATE "_s + quoteIdentifier(c.collation);
        if (c.descending)
            column += u" DESC"_s;
        columns << column;
    }
    return u"CREATE %1INDEX %2 ON %3 (%4)"_s.arg(index.unique ? u"UNIQUE "_s : QString(), quoteIdentifier(index.name),
                                                 quoteIdentifier(table), columns.join(u", "_s));
}

} // namespace

// Throws DataSetError, or the error execOrThrow raises, on any failed check or statement. Each
// check comes before the first ALTER TABLE, so a template that fails a check leaves the working
// file as it was.
void repairTableFromTemplate(QSqlDatabase& working, const QString& templateFile, const QString& table,
                             const QList<FieldDef>& declared)
{
    // Everything is read from the template and checked before the working file changes.
    QList<Column> templateColumns;
    QList<IndexDefinition> definitions;
    QList<SqlIndex> sqlIndexes;
    {
        const QString shown = QDir::toNativeSeparators(templateFile);
        if (!QFileInfo(templateFile).isFile())
            throw DataSetError(u"Die Vorlage „%1“ fehlt."_s.arg(shown));
        // The template connection lives only inside this block, so it is gone before the working
        // file is written to.
        ReadOnlyConnection origOrvik(templateFile);
        if (!origOrvik.db().open())
            throw databaseError(u"Vorlage %1 nicht zu öffnen"_s.arg(shown), origOrvik.db().lastError());
        templateColumns = columnsOf(origOrvik.db(), table);
        if (templateColumns.isEmpty())
            throw DataSetError(u"Die Vorlage enthält die Tabelle „%1“ nicht."_s.arg(table));
        QSqlQuery q(origOrvik.db());
        q.prepare(u"SELECT IndexName, Fields, Options FROM %1 WHERE TableName = ? ORDER BY rowid"_s.arg(
            QLatin1String(kIndexTable)));
        q.addBindValue(table);
        execOrThrow(q, u"Indexdefinitionen der Vorlage nicht lesbar"_s);
        while (q.next())
            definitions << IndexDefinition{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
        sqlIndexes = sqlIndexesOf(origOrvik.db(), table);
    }
    // The primary definition is required because its working-file copy is deleted below and can
    // only come back from the template.
    const bool hasPrimary = std::any_of(definitions.begin(), definitions.end(),
                                        [](const IndexDefinition& d) { return d.name == kPrimaryIndexName; });
    if (!hasPrimary)
        throw DataSetError(u"Die Vorlage hat für die Tabelle „%1“ keinen Index „%2“; ohne ihn ließe sich die Tabelle "
                           "nicht mehr öffnen."_s.arg(table, kPrimaryIndexName));

    // Fields: matched by position only; those past the declared ones are added.
    QList<Column> workingColumns = columnsOf(working, table);
    if (workingColumns.isEmpty())
        throw DataSetError(u"Die Datenbank enthält die Tabelle „%1“ nicht."_s.arg(table));
    QList<std::pair<Column, FieldDef>> additions;
    // Only template columns past the declared count are looked at; those within it are taken to be
    // the declared fields. Example: with 10 declared fields and 12 template columns, positions 10
    // and 11 are checked.
    for (qsizetype p = declared.size(); p < templateColumns.size(); ++p) {
        const Column& column = templateColumns.at(p);
        if (holds(workingColumns, column.name))
            continue;
        FieldDef def;
        def.name = column.name;
        // The column is passed as not the key, so the template's type text alone decides its field
        // type. A type that cannot be mapped stops the repair before any change.
        if (!fieldTypeFromSql(column.type, false, def))
            throw DataSetError(
                u"Das Feld „%1“ der Tabelle „%2“ in der Vorlage hat einen unbekannten Typ."_s.arg(column.name, table));
        additions.append({column, def});
        // Added to the working list at once, so the index checks below accept fields that this
        // repair will add.
        workingColumns << column;
    }

    // Indexes: every field they name must be there, or the table would not open again.
    auto requireField = [&](const QString& index, const QString& field) {
        if (!holds(workingColumns, field))
            throw DataSetError(u"Der Index „%1“ der Vorlage nennt das Feld „%2“, das die Tabelle „%3“ nicht hat."_s.arg(
                index, field, table));
    };
    for (const IndexDefinition& d : definitions) {
        // "A;;B" gives A and B. A text with no names, such as ";", gives an empty list and is
        // refused.
        const QStringList fields = d.fields.split(u';', Qt::SkipEmptyParts);
        if (fields.isEmpty())
            throw DataSetError(u"Der Index „%1“ der Vorlage nennt kein Feld."_s.arg(d.name));
        for (const QString& field : fields)
            requireField(d.name, field);
    }
    for (const SqlIndex& index : sqlIndexes) {
        for (const SqlIndexColumn& c : index.columns)
            requireField(index.name, c.name);
    }

    // Columns are added only now that every check has passed.
    for (const auto& [column, def] : additions) {
        execOrThrow(working,
                    u"ALTER TABLE %1 ADD COLUMN %2 %3"_s.arg(quoteIdentifier(table), quoteIdentifier(def.name),
                                                             sqlTypeFor(def)),
                    u"Feld %1 nicht hinzugefügt"_s.arg(def.name));
    }

    // The primary definition and its SQLite index are removed by name. Because the template is
    // known to hold a primary definition, the loop below writes both again from the template.
    QSqlQuery drop(working);
    drop.prepare(u"DELETE FROM %1 WHERE TableName = ? AND IndexName = ?"_s.arg(QLatin1String(kIndexTable)));
    drop.addBindValue(table);
    drop.addBindValue(kPrimaryIndexName);
    execOrThrow(drop, u"Index %1 nicht gelöscht"_s.arg(kPrimaryIndexName));
    execOrThrow(working, u"DROP INDEX IF EXISTS %1"_s.arg(quoteIdentifier(sqliteIndexName(table, kPrimaryIndexName))),
                u"Index %1 nicht gelöscht"_s.arg(kPrimaryIndexName));

    // Dropping by name first makes the template's form replace any index of that name already in
    // the working file.
    auto rebuild = [&](const SqlIndex& index) {
        execOrThrow(working, u"DROP INDEX IF EXISTS %1"_s.arg(quoteIdentifier(index.name)),
                    u"Index %1 nicht gelöscht"_s.arg(index.name));
        execOrThrow(working, createIndexStatement(table, index), u"Index %1 nicht angelegt"_s.arg(index.name));
    };
    for (const IndexDefinition& d : definitions) {
        QSqlQuery put(working);
        put.prepare(u"INSERT OR REPLACE INTO %1 (TableName, IndexName, Fields, Options) VALUES (?, ?, ?, ?)"_s.arg(
            QLatin1String(kIndexTable)));
        put.addBindValue(table);
        put.addBindValue(d.name);
        put.addBindValue(d.fields);
        put.addBindValue(d.options);
        execOrThrow(put, u"Indexdefinition %1 nicht gespeichert"_s.arg(d.name));

        // The SQLite index the definition describes: as the template built it, else plainly on its fields.
        const QString sqlName = sqliteIndexName(table, d.name);
        // Each definition is matched to the template index whose name sqliteIndexName derives from
        // the table and the definition.
        const auto built = std::find_if(sqlIndexes.begin(), sqlIndexes.end(),
                                        [&sqlName](const SqlIndex& i) { return i.name == sqlName; });
        if (built != sqlIndexes.end()) {
            rebuild(*built);
            // Removed from the list so that the loop at the end does not build it a second time.
            sqlIndexes.erase(built);
        } else {
            // Without a template index of that name, a plain index is built: not unique,
            // ascending, BINARY, on the definition's fields in their order.
            SqlIndex plain{sqlName, false, {}};
            for (const QString& field : d.fields.split(u';', Qt::SkipEmptyParts))
                plain.columns << SqlIndexColumn{field, false, u"BINARY"_s};
            rebuild(plain);
        }
    }
    // Template indexes that no definition names are still rebuilt, so the working file ends up
    // with every index CREATE INDEX made in the template.
    for (const SqlIndex& index : std::as_const(sqlIndexes))
        rebuild(index);
}
