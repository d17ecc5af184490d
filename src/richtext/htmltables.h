#pragma once

#include <QString>

// HTML from other programs before Qt reads it. Qt lays out nested tables in
// time that grows fourfold with every two levels (20 levels take seconds,
// hundreds never end), so tables nested deeper than a few levels are
// flattened, as the RTF reader flattens nested tables: the cells of a table
// too deep become paragraphs of the cell that holds it. Nothing else of the
// HTML changes, and no text is lost.
namespace richtext {

constexpr int kKeptTableLevels = 4;

// `html` with tables below `keptLevels` levels of nesting flattened.
QString flattenDeepTables(const QString& html, int keptLevels = kKeptTableLevels);

} // namespace richtext
