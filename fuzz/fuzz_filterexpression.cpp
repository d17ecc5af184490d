// Filter texts: any input parses into comparisons or raises the layer's error;
// the WHERE clause built from it holds only known field names, operators and
// placeholders, with one bound value per placeholder.

#include "data/dataset.h"
#include "data/filterexpression.h"

#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const FilterExpression expression = FilterExpression::parse(text);
        const BoundFilter bound = bindFilter(
            expression,
            [](const QString& name) -> std::optional<FilterFieldKind> {
                if (name == QLatin1String("SiNrBenutzer"))
                    return FilterFieldKind::Number;
                if (name == QLatin1String("AaTeil") || name == QLatin1String("AaAbschnitt"))
                    return FilterFieldKind::Text;
                if (name == QLatin1String("AbUEBA"))
                    return FilterFieldKind::Boolean;
                if (name == QLatin1String("AdVon"))
                    return FilterFieldKind::Date;
                return std::nullopt;
            },
            [](const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); });
        static const QRegularExpression safe(QStringLiteral(
            "^((\"(SiNrBenutzer|AaTeil|AaAbschnitt|AbUEBA|AdVon)\" (=|<>|<|<=|>|>=) \\?|0)( AND (?=.)|$))*$"));
        if (!safe.match(bound.where).hasMatch())
            std::abort();
        if (bound.where.count(QLatin1Char('?')) != bound.values.size())
            std::abort();
    } catch (const DataSetError&) {
    }
    return 0;
}
