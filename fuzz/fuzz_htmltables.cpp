// HTML as another program pastes it: flattening its deep tables never reads
// out of bounds, and flattened HTML stays as it is when flattened again.

#include "richtext/htmltables.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString html = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString flat = richtext::flattenDeepTables(html, 2);
    if (richtext::flattenDeepTables(flat, 2) != flat)
        std::abort();
    return 0;
}
