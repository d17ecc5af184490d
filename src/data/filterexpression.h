#pragma once

#include "data/schema.h"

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

// Builds the WHERE clause; fieldType answers nullopt for unknown fields. Each
// value is bound in the form the field stores (toSql): a date written as the
// program writes it finds the stored date.
BoundFilter bindFilter(const FilterExpression& expression,
                       const std::function<std::optional<FieldType>(const QString&)>& fieldType,
                       const std::function<QString(const QString&)>& quoteIdentifier);

// The one way to write a filter text: comparisons of a field with a value
// joined by " AND ". A text value stands in single quotes with every quote in
// it doubled; a number stands bare (an empty one leaves nothing after the
// operator, which admits no record). Whatever the values hold, they stay values.
class FilterText
{
public:
    // Field = 'value'
    FilterText& text(const QString& field, const QString& value);
    // Field = value, for the text of a whole number; any other text is written
    // quoted, which compares the same with a number field.
    FilterText& number(const QString& field, const QString& value);

    QString toString() const;

private:
    QStringList m_terms;
};
