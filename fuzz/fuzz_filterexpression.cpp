// Filter texts: any input parses into comparisons or raises the layer's error;
// the WHERE clause built from it holds only known field names, operators and
// placeholders, with one bound value per placeholder.

#include "data/dataset.h"
#include "data/filterexpression.h"

#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const FilterExpression expression = FilterExpression::parse(text);
        const BoundFilter bound = bindFilter(
            expression,
            [](const QString& name) -> std::optional<FieldType> {
                if (name == u"SiNrBenutzer"_s)
                    return FieldType::Integer;
                if (name == u"AaTeil"_s || name == u"AaAbschnitt"_s)
                    return FieldType::String;
                if (name == u"AbUEBA"_s)
                    return FieldType::Boolean;
                if (name == u"AdVon"_s)
                    return FieldType::Date;
                return std::nullopt;
            },
            [](const QString& name) { return u'"' + name + u'"'; });
        static const QRegularExpression safe(
            u"^((\"(SiNrBenutzer|AaTeil|AaAbschnitt|AbUEBA|AdVon)\" (=|<>|<|<=|>|>=) \\?|0)( AND (?=.)|$))*$"_s);
        if (!safe.match(bound.where).hasMatch())
            std::abort();
        if (bound.where.count(u'?') != bound.values.size())
            std::abort();
    } catch (const DataSetError&) {
    }
    return 0;
}
