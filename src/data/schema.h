#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

// The field types of the tables, how the database file declares them and in
// which form it stores their values; and the program's eight tables.

enum class FieldType
{
    AutoInc,
    Integer,
    Smallint,
    Float,
    String,
    Memo,
    Boolean,
    Date
};

struct FieldDef
{
    QString name;
    FieldType type = FieldType::Integer;
    int width = 0; // characters, String only
};

struct IndexDef
{
    QString name;
    QStringList fields;
};

// The column type as the database file declares it, and back.
QString sqlTypeFor(const FieldDef& field);
bool fieldTypeFromSql(const QString& declared, bool primaryKey, FieldDef& out);

// Whether a field as the file stores it serves a field the program declares:
// the whole-number types stand for each other, except that the key stays the
// key; every other type must be the same.
bool storedFieldFits(const FieldDef& stored, const FieldDef& declared);

// A table, column or index name as SQL text: in double quotes, a quote inside it doubled.
QString quoteIdentifier(const QString& name);

// The one conversion of a value into the form the database file stores for a
// field of this type, as it is bound to statements (posting, key search,
// filters, and the values a field holds before posting): whole numbers as
// integers, floating-point numbers, Booleans as 1 or 0 (also from the texts
// "True" and "False"), dates as ISO text (from a date, the date of a date-time,
// or a text written as the program writes dates, "11.04.2016", or as ISO),
// texts. What is no value of the type becomes null (a number with a fraction
// stays that number, so that a comparison with it stays exact). An empty memo
// text is stored as null: whether a memo holds text then shows without reading it.
// A memo given as bytes (UTF-8, as the file holds texts) stays bytes.
QVariant toSql(FieldType type, const QVariant& value);
// Whether the value is of one of Qt's whole-number types (Boolean and characters included).
bool isIntegral(const QVariant& value);
// The value a field of this type reads from its stored form; a memo read as
// bytes stays bytes (DataSetField turns them into text when asked for it).
QVariant fromSql(FieldType type, const QVariant& stored);

// How the program writes a date as text.
inline constexpr auto kDateTextFormat = "dd.MM.yyyy";

// Our index definitions live in this table of the database file, beside the real
// SQLite indexes (whose names are global to the file).
inline constexpr auto kIndexTable = "OrvikIndexes";
QString sqliteIndexName(const QString& table, const QString& index);

struct TableDef
{
    QString name;
    QList<FieldDef> fields;
    IndexDef primaryIndex; // "idxPrimaryKey"
};

extern const QString kPrimaryIndexName;

// The eight tables as the program declares them.
const QList<TableDef>& orvikSchema();
const TableDef& orvikTable(const QString& name);

// Creates the tables, their index definitions and indexes in an empty database.
void createOrvikSchema(QSqlDatabase& db);
