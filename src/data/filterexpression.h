#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

// A table filter text, "Field = value AND Field = 'text'", parsed into
// comparisons. The result is a WHERE clause with placeholders and the values to
// bind: filter text never becomes SQL text.
struct FilterComparison
{
    QString field;
    QString op;                   // =, <>, <, <=, >, >=
    std::optional<QString> value; // nullopt: nothing after the operator
    bool quoted = false;
};

struct FilterExpression
{
    QList<FilterComparison> comparisons;

    // Throws DataSetError with a German message when the text is not understood.
    static FilterExpression parse(const QString& text);
};

struct BoundFilter
{
    QString where; // empty: admit everything
    QVariantList values;
};

// kind of a field as the filter needs it
enum class FilterFieldKind
{
    Number,
    Text,
    Boolean,
    Date
};

// Builds the WHERE clause; fieldKind answers nullopt for unknown fields.
BoundFilter bindFilter(const FilterExpression& expression,
                       const std::function<std::optional<FilterFieldKind>(const QString&)>& fieldKind,
                       const std::function<QString(const QString&)>& quoteIdentifier);
