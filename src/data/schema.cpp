/*
 * Builds the database layout from the schema field macros, maps field types to SQL column types
 * and back, and converts values to and from the form stored in SQLite. orvikSchema() builds the
 * table list once; createOrvikSchema() writes it into an empty file, along with an index table
 * that records each primary index's fields. toSql and fromSql form the value path into and out of
 * the file: toSql turns what it cannot convert into a typed null, and fromSql turns a stored null
 * into an invalid QVariant.
 */
#include "data/schema.h"

#include "data/databaseerror.h"
#include "data/dataseterror.h"
#include "data/schemafields.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

// The one index name every table's primary index carries, both in the index table and in its
// SQLite index name.
const QString kPrimaryIndexName = u"idxPrimaryKey"_s;

// For example, a String field of width 30 gives VARCHAR(30). AutoInc becomes SQLite's
// auto-numbered rowid key. A type outside the switch gives an empty string.
QString sqlTypeFor(const FieldDef& field)
{
    switch (field.type) {
    case FieldType::AutoInc:
        return u"INTEGER PRIMARY KEY AUTOINCREMENT"_s;
    case FieldType::Integer:
        return u"INTEGER"_s;
    case FieldType::Smallint:
        return u"SMALLINT"_s;
    case FieldType::Float:
        return u"FLOAT"_s;
    case FieldType::String:
        return u"VARCHAR(%1)"_s.arg(field.width);
    case FieldType::Memo:
        return u"TEXT"_s;
    case FieldType::Boolean:
        return u"BOOLEAN"_s;
    case FieldType::Date:
        return u"DATE"_s;
    }
    return {};
}

// The whole-number types may stand in for each other, except that AutoInc must be on both sides or
// on neither. Other types must match exactly, and string widths are not compared. So a stored
// Smallint fits a declared Integer, a stored Integer does not fit a declared AutoInc, and
// VARCHAR(20) fits VARCHAR(40).
bool storedFieldFits(const FieldDef& stored, const FieldDef& declared)
{
    auto whole = [](FieldType type) {
        return type == FieldType::AutoInc || type == FieldType::Integer || type == FieldType::Smallint;
    };
    if (whole(stored.type) != whole(declared.type))
        return false;
    if (!whole(stored.type) && stored.type != declared.type)
        return false;
    return (stored.type == FieldType::AutoInc) == (declared.type == FieldType::AutoInc);
}

// Inner double quotes are doubled, so a"b becomes "a""b".
QString quoteIdentifier(const QString& name)
{
    QString inner = name;
    inner.replace(u'"', u"\"\""_s);
    return u'"' + inner + u'"';
}

namespace {

// The width n of "VARCHAR(n)", spaces allowed around its parts; nullopt for another type.
std::optional<int> varcharWidth(QStringView type)
{
    // The caller has already upper-cased the type. "VARCHAR ( 40 )" gives 40. "VARCHAR(40,2)", a
    // sign, or a width too large for int gives nullopt.
    if (!type.startsWith(u"VARCHAR"))
        return std::nullopt;
    QStringView rest = type.mid(7).trimmed();
    if (!rest.startsWith(u'(') || !rest.endsWith(u')'))
        return std::nullopt;
    rest = rest.mid(1, rest.size() - 2).trimmed();
    if (rest.isEmpty() || !std::all_of(rest.begin(), rest.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const int width = rest.toInt(&ok);
    return ok ? std::optional<int>(width) : std::nullopt;
}

} // namespace

// The comparison ignores case and surrounding blanks. INTEGER reads as AutoInc only for the
// primary key. The width is reset to 0 before the type is known, so on an unknown type the
// function returns false with the width already 0 and out.type untouched.
bool fieldTypeFromSql(const QString& declared, bool primaryKey, FieldDef& out)
{
    const QString type = declared.trimmed().toUpper();
    out.width = 0;
    if (type == u"INTEGER"_s)
        out.type = primaryKey ? FieldType::AutoInc : FieldType::Integer;
    else if (type == u"SMALLINT"_s)
        out.type = FieldType::Smallint;
    else if (type == u"FLOAT"_s)
        out.type = FieldType::Float;
    else if (type == u"TEXT"_s)
        out.type = FieldType::Memo;
    else if (type == u"BOOLEAN"_s)
        out.type = FieldType::Boolean;
    else if (type == u"DATE"_s)
        out.type = FieldType::Date;
    else if (const std::optional<int> width = varcharWidth(type)) {
        out.type = FieldType::String;
        out.width = *width;
    } else {
        return false;
    }
    return true;
}

namespace {

// Dates are stored as "yyyy-MM-dd"; only that form is read back as a date.
const QString kIsoDate = u"yyyy-MM-dd"_s;

// A null with a type, rather than an invalid QVariant, is what every failed conversion below
// returns.
QVariant storedNull()
{
    return QVariant(QMetaType(QMetaType::Int));
}

// Text is trimmed before parsing, so " 12 " gives 12. NaN, infinity and text that does not parse
// give nullopt.
std::optional<double> toNumber(const QVariant& value)
{
    bool ok = false;
    const double number =
        value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// Text is tried in the written date format first and then in the stored ISO form. Any other value
// type gives an invalid date.
QDate toDate(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate();
    case QMetaType::QDateTime:
        return value.toDateTime().date();
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        const QDate written = QDate::fromString(text, QLatin1String(kDateTextFormat));
        return written.isValid() ? written : QDate::fromString(text, kIsoDate);
    }
    default:
        return {};
    }
}

} // namespace

// Bool counts as integral, so true goes into an integer field as 1.
bool isIntegral(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// Each conversion that fails yields the typed null instead of raising.
QVariant toSql(FieldType type, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return storedNull();
    switch (type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
    // Integral values pass straight through. Other values are parsed as numbers: "42.0" becomes
    // 42, 2.5 stays a double, and "abc" becomes null. A whole number becomes qint64 only below
    // 9e15, inside the range where doubles hold every whole number exactly.
    case FieldType::Smallint: {
        if (isIntegral(value))
            return value.toLongLong();
        const std::optional<double> number = toNumber(value);
        if (!number)
            return storedNull();
        if (std::trunc(*number) == *number && std::abs(*number) < 9.0e15)
            return qint64(*number);
        return *number;
    }
    case FieldType::Float: {
        const std::optional<double> number = toNumber(value);
        return number ? QVariant(*number) : storedNull();
    }
    // Text accepts true or false in any case, else a number: "0" gives 0, "3" gives 1, "abc" gives
    // null. Values that are not text go through toBool.
    case FieldType::Boolean: {
        if (value.typeId() != QMetaType::QString)
            return value.toBool() ? 1 : 0;
        const QString text = value.toString().trimmed();
        if (text.compare(u"true"_s, Qt::CaseInsensitive) == 0)
            return 1;
        if (text.compare(u"false"_s, Qt::CaseInsensitive) == 0)
            return 0;
        const std::optional<double> number = toNumber(value);
        return number ? QVariant(*number != 0 ? 1 : 0) : storedNull();
    }
    // Dates are written as yyyy-MM-dd text, so 31.08.2015 in the written format would be stored as
    // 2015-08-31.
    case FieldType::Date: {
        const QDate date = toDate(value);
        return date.isValid() ? QVariant(date.toString(kIsoDate)) : storedNull();
    }
    // Only a null QString becomes null, so an empty text is stored as empty, unlike a memo.
    case FieldType::String: {
        const QString text = value.toString();
        return text.isNull() ? storedNull() : QVariant(text);
    }
    case FieldType::Memo: {
        // A text as the file holds it (UTF-8) stays bytes: a report text with
        // photos is tens of megabytes.
        if (value.typeId() == QMetaType::QByteArray)
            return value.toByteArray().isEmpty() ? storedNull() : value;
        const QString text = value.toString();
        return text.isEmpty() ? storedNull() : QVariant(text);
    }
    }
    return storedNull();
}

// A stored null gives an invalid QVariant. Dates are read back only from yyyy-MM-dd, so other
// stored text gives an invalid QDate. Memo bytes stay bytes.
QVariant fromSql(FieldType type, const QVariant& stored)
{
    if (!stored.isValid() || stored.isNull())
        return {};
    switch (type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::Smallint:
        return stored.toInt();
    case FieldType::Float:
        return stored.toDouble();
    case FieldType::Boolean:
        return stored.toInt() != 0;
    case FieldType::Date:
        return QDate::fromString(stored.toString(), kIsoDate);
    case FieldType::String:
        return stored.toString();
    case FieldType::Memo:
        return stored.typeId() == QMetaType::QByteArray ? stored : QVariant(stored.toString());
    }
    return stored;
}

// SQLite index names share one namespace across all tables, so the table name is prefixed, as in
// Berichte_idxPrimaryKey.
QString sqliteIndexName(const QString& table, const QString& index)
{
    return table + u'_' + index;
}

namespace {

// Further fields after each index's leading one: weekly reports list in their
// running order, technical reports in the order they were laid out (curriculum order).
QStringList primaryIndexFields(const QString& table)
{
    // A table missing from this map gets an empty field list from value().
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
    // Each index is named after its table with _filter, for example Berichte_filter.
    static const QList<std::pair<QString, QStringList>> indexes = {
        {u"Berichte"_s, {u"SiNrBenutzer"_s, u"AaAbschnitt"_s, u"AaTeil"_s}},
        {u"Fachberichte"_s, {u"SiNrBenutzer"_s, u"AaAbschnitt"_s, u"AaTeil"_s}},
    };
    return indexes;
}

// Tables are appended in the order the table macro lists them, and each field is appended to its
// table in the order the field macro lists it. tableNamed relies on every field macro entry naming
// a table from the table macro.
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

// The statement text doubles as the error message.
void exec(QSqlDatabase& db, const QString& text)
{
    execOrThrow(db, text, text);
}

// For example, A and B give "A", "B".
QString quotedList(const QStringList& names)
{
    QStringList out;
    for (const QString& n : names)
        out << quoteIdentifier(n);
    return out.join(u", "_s);
}

} // namespace

const QList<TableDef>& orvikSchema()
{
    // Built on the first call and shared after that; C++ initialises a function-local static only
    // once.
    static const QList<TableDef> schema = buildSchema();
    return schema;
}

// The search is linear over the eight or so tables. A name not in the schema raises DataSetError
// instead of returning a reference.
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
    // Report texts with pictures run over many overflow pages, and the fields
    // stored after a text are reached only past them. Large pages make the
    // chains short, and with the pointer map of an auto-vacuum file SQLite
    // steps over their pages without reading them: a list costs about the same
    // whatever the texts hold. Only an empty file takes these settings.
    exec(db, u"PRAGMA page_size = 16384"_s);
    exec(db, u"PRAGMA auto_vacuum = INCREMENTAL"_s);
    // The index table's key is the pair of table and index name, so each table's primary index has
    // exactly one definition row.
    exec(db, u"CREATE TABLE %1 (TableName TEXT NOT NULL, IndexName TEXT NOT NULL, Fields TEXT NOT NULL, "
             "Options TEXT NOT NULL DEFAULT '', PRIMARY KEY (TableName, IndexName))"_s.arg(QLatin1String(kIndexTable)));
    for (const TableDef& t : orvikSchema()) {
        QStringList columns;
        for (const FieldDef& f : t.fields)
            columns << quoteIdentifier(f.name) + u' ' + sqlTypeFor(f);
        exec(db, u"CREATE TABLE %1 (%2)"_s.arg(quoteIdentifier(t.name), columns.join(u", "_s)));

        QSqlQuery def(db);
        def.prepare(
            u"INSERT INTO %1 (TableName, IndexName, Fields) VALUES (?, ?, ?)"_s.arg(QLatin1String(kIndexTable)));
        def.addBindValue(t.name);
        def.addBindValue(t.primaryIndex.name);
        // The fields are stored joined by semicolons, for example SiNrAbschnitt;AiNrBericht for
        // Berichte.
        def.addBindValue(t.primaryIndex.fields.join(u';'));
        execOrThrow(def, u"Indexdefinition nicht gespeichert"_s);
        // The real SQLite index over the same fields, so searches in key order can use it.
        exec(db, u"CREATE INDEX %1 ON %2 (%3)"_s.arg(quoteIdentifier(sqliteIndexName(t.name, t.primaryIndex.name)),
                                                     quoteIdentifier(t.name), quotedList(t.primaryIndex.fields)));
    }
    // Created after all tables exist, because each filter index needs its table's columns.
    for (const auto& [table, fields] : filterIndexes()) {
        exec(db, u"CREATE INDEX %1 ON %2 (%3)"_s.arg(quoteIdentifier(table + u"_filter"_s), quoteIdentifier(table),
                                                     quotedList(fields)));
    }
}
