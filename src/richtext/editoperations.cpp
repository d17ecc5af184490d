/*
 * Implements the toolbar's table, list and paragraph commands on a QTextCursor. Table commands
 * take the cells to work on from cellRange, change the table, then put the cursor into a cell that
 * still exists; deleting every row or column removes the whole table. List and indent commands
 * walk the selection's paragraphs through forEachBlock. Several multi-step changes run inside an
 * edit block, so each is one undo step. Paragraph protection is a custom block property that the
 * find-and-replace dialog checks before replacing.
 */
#include "richtext/editoperations.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <functional>

namespace richtext {

namespace {

// Used both for the table's own border at insertion and for every cell line that cellBorders
// switches on.
constexpr qreal kBorderWidth = 1;

// Calls `apply` for every paragraph of the cursor's selection.
void forEachBlock(const QTextCursor& cursor, const std::function<void(QTextBlock)>& apply)
{
    QTextDocument* document = cursor.document();
    // Runs from the paragraph holding the selection start to the one holding its end, both
    // included, so a selection ending at the very start of a paragraph takes that paragraph too;
    // without a selection only the cursor's paragraph is visited.
    QTextBlock block = document->findBlock(cursor.selectionStart());
    const QTextBlock last = document->findBlock(cursor.selectionEnd());
    for (; block.isValid(); block = block.next()) {
        apply(block);
        if (block == last)
            break;
    }
}

void selectCells(QTextCursor& cursor, QTextTable* table, int row, int column, int lastRow, int lastColumn)
{
    // The anchor goes to the start of the top-left cell and the position to the end of the
    // bottom-right one, so the selection spans the whole rectangle of cells.
    cursor.setPosition(table->cellAt(row, column).firstCursorPosition().position());
    cursor.setPosition(table->cellAt(lastRow, lastColumn).lastCursorPosition().position(), QTextCursor::KeepAnchor);
}

QTextTableCellFormat cellBorders(QTextTableCellFormat format, bool left, bool top, bool right, bool bottom)
{
    // A side that is on gets exactly kBorderWidth, so earlier widths are rewritten to 1 or 0 and
    // the style becomes solid.
    const auto width = [](bool on) { return on ? kBorderWidth : 0.0; };
    format.setLeftBorder(width(left));
    format.setTopBorder(width(top));
    format.setRightBorder(width(right));
    format.setBottomBorder(width(bottom));
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    return format;
}

// Deleting every row or column deletes the table; the cursor goes before it.
bool removeTable(QTextTable* table, QTextCursor& cursor)
{
    // Taken before the removal, one character ahead of the table's first position, so the cursor
    // lands just before where the table was.
    QTextCursor before(table->firstCursorPosition());
    before.movePosition(QTextCursor::PreviousCharacter);
    // Removing all rows removes the table from the document.
    table->removeRows(0, table->rows());
    cursor = before;
    return true;
}

void toggleList(QTextCursor& cursor, QTextListFormat::Style style)
{
    QTextList* list = cursor.currentList();
    cursor.beginEditBlock();
    // Same style: every selected paragraph leaves its list and its indent is reset to 0. Another
    // style: the whole list, also its items outside the selection, takes the new style. No list: a
    // new list one indent step deeper than the paragraph, so block indent 2 gives list indent 3.
    if (list && list->format().style() == style) {
        forEachBlock(cursor, [](QTextBlock block) {
            if (QTextList* own = block.textList())
                own->remove(block);
            QTextCursor at(block);
            QTextBlockFormat format = at.blockFormat();
            format.setIndent(0);
            at.setBlockFormat(format);
        });
    } else if (list) {
        QTextListFormat format = list->format();
        format.setStyle(style);
        list->setFormat(format);
    } else {
        QTextListFormat format;
        format.setStyle(style);
        format.setIndent(std::max(1, cursor.blockFormat().indent() + 1));
        cursor.createList(format);
    }
    cursor.endEditBlock();
}

QTextListFormat::Style styleForLevel(QTextListFormat::Style style, int level)
{
    static const QTextListFormat::Style bullets[] = {QTextListFormat::ListDisc, QTextListFormat::ListCircle,
                                                     QTextListFormat::ListSquare};
    static const QTextListFormat::Style numbers[] = {QTextListFormat::ListDecimal, QTextListFormat::ListLowerAlpha,
                                                     QTextListFormat::ListLowerRoman};
    // Any style outside the bullet set counts as numbered. The style cycles every three levels: a
    // bullet list at level 2 gets ListCircle, at level 4 ListDisc again. The level must be at
    // least 1, which changeLevel ensures.
    const bool bullet = std::find(std::begin(bullets), std::end(bullets), style) != std::end(bullets);
    return (bullet ? bullets : numbers)[(level - 1) % 3];
}

} // namespace

QTextTable* insertTable(QTextCursor& cursor, int rows, int columns)
{
    QTextTableFormat format;
    // Collapsed borders with zero spacing draw one line between neighbouring cells; the table
    // spans the full width. Row or column counts below 1 become 1.
    format.setBorderCollapse(true);
    format.setBorder(kBorderWidth);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setCellPadding(2);
    format.setCellSpacing(0);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    QTextTable* table = cursor.insertTable(std::max(1, rows), std::max(1, columns), format);
    // Moves the caller's cursor into the new table's first cell.
    cursor = table->cellAt(0, 0).firstCursorPosition();
    return table;
}

CellRange cellRange(const QTextCursor& cursor)
{
    CellRange range;
    range.table = cursor.currentTable();
    if (!range.table)
        return range;
    // A cell selection gives the selected rectangle; otherwise the cell at the cursor with its
    // spans, so a merged cell yields its full extent. Outside a table the range keeps a null table
    // and zero counts.
    if (cursor.hasComplexSelection()) {
        cursor.selectedTableCells(&range.firstRow, &range.rowCount, &range.firstColumn, &range.columnCount);
        return range;
    }
    const QTextTableCell cell = range.table->cellAt(cursor);
    range.firstRow = cell.row();
    range.rowCount = cell.rowSpan();
    range.firstColumn = cell.column();
    range.columnCount = cell.columnSpan();
    return range;
}

bool selectTableRow(QTextCursor& cursor)
{
    const CellRange range = cellRange(cursor);
    if (!range.table)
        return false;
    // From column 0 of the range's first row to the last column of its last row, so a merged cell
    // selects all the rows it spans.
    selectCells(cursor, range.table, range.firstRow, 0, range.firstRow + range.rowCount - 1,
                range.table->columns() - 1);
    return true;
}

bool selectTableColumn(QTextCursor& cursor)
{
    const CellRange range = cellRange(cursor);
    if (!range.table)
        return false;
    selectCells(cursor, range.table, 0, range.firstColumn, range.table->rows() - 1,
                range.firstColumn + range.columnCount - 1);
    return true;
}

bool insertTableRow(QTextCursor& cursor)
{
    const CellRange range = cellRange(cursor);
    if (!range.table)
        return false;
    // The new row goes below the range's last row, and the cursor into it under the range's first
    // column.
    range.table->insertRows(range.firstRow + range.rowCount, 1);
    cursor = range.table->cellAt(range.firstRow + range.rowCount, range.firstColumn).firstCursorPosition();
    return true;
}

bool moveToNextCell(QTextCursor& cursor, bool backwards)
{
    QTextTable* table = cursor.currentTable();
    if (!table)
        return false;
    const QTextTableCell current = table->cellAt(cursor.position());
    const int columns = table->columns();
    const int cells = table->rows() * columns;
    const int step = backwards ? -1 : 1;
    // Merged cells are visited once, at their top left.
    QTextTableCell target;
    // Cells are numbered in reading order, row times column count plus column. At a position
    // covered by a merged cell, cellAt reports that cell's top-left row and column, so the test
    // skips it. Example: in a 2 by 3 table from cell (0,2), at is 3, row 1 column 0; if that is
    // covered by a cell merged from row 0, at goes on to 4.
    for (int at = current.row() * columns + current.column() + step; at >= 0 && at < cells && !target.isValid();
         at += step) {
        const QTextTableCell cell = table->cellAt(at / columns, at % columns);
        if (cell.row() == at / columns && cell.column() == at % columns)
            target = cell;
    }
    if (!target.isValid()) {
        // Backwards from the first cell the cursor stays where it was, yet the call still returns
        // true because it is inside a table.
        if (backwards)
            return true;
        table->appendRows(1);
        target = table->cellAt(table->rows() - 1, 0);
    }
    cursor = target.firstCursorPosition();
    // Selects the target cell's contents, so typing replaces them.
    cursor.setPosition(target.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return true;
}

bool deleteTableRows(QTextCursor& cursor)
{
    const CellRange range = cellRange(cursor);
    if (!range.table)
        return false;
    // A range covering every row would leave an empty table, so the table itself goes.
    if (range.rowCount >= range.table->rows())
        return removeTable(range.table, cursor);
    range.table->removeRows(range.firstRow, range.rowCount);
    // The row that followed the deleted ones, or the new last row: deleting rows 2 and 3 of 4
    // leaves 2 rows, so the cursor goes to row min(2, 1) = 1, column 0.
    cursor = range.table->cellAt(std::min(range.firstRow, range.table->rows() - 1), 0).firstCursorPosition();
    return true;
}

bool insertTableColumn(QTextCursor& cursor)
{
    const CellRange range = cellRange(cursor);
    if (!range.table)
        return false;
    // Inserted right of the range's last column; the cursor goes into the new column in the
    // range's first row.
    range.table->insertColumns(range.firstColumn + range.columnCount, 1);
    cursor = range.table->cellAt(range.firstRow, range.firstColumn + range.columnCount).firstCursorPosition();
    return true;
}

bool deleteTableColumns(QTextCursor& cursor)
{
    const CellRange range = cellRange(cursor);
    if (!range.table)
        return false;
    if (range.columnCount >= range.table->columns())
        return removeTable(range.table, cursor);
    range.table->removeColumns(range.firstColumn, range.columnCount);
    // The column that followed the deleted ones, or the new last column when the deletion reached
    // the table's right edge.
    cursor = range.table->cellAt(range.firstRow, std::min(range.firstColumn, range.table->columns() - 1))
                 .firstCursorPosition();
    return true;
}

bool mergeTableCells(QTextCursor& cursor)
{
    QTextTable* table = cursor.currentTable();
    // Only a cell selection can be merged; a text selection inside one cell returns false.
    if (!table || !cursor.hasComplexSelection())
        return false;
    table->mergeCells(cursor);
    return true;
}

bool splitTableCell(QTextCursor& cursor)
{
    QTextTable* table = cursor.currentTable();
    if (!table)
        return false;
    const QTextTableCell cell = table->cellAt(cursor);
    const int row = cell.row();
    const int column = cell.column();
    if (cell.rowSpan() > 1 || cell.columnSpan() > 1) {
        // A merged cell falls apart into single cells, with no edit block and no cursor move.
        table->splitCell(row, column, 1, 1);
        return true;
    }
    // A new column right of the cell, joined again in every other row.
    cursor.beginEditBlock();
    table->insertColumns(column + 1, 1);
    // The new column would split every row, so each other row's cell is widened by one column over
    // it. Rows covered by a cell merged from above are skipped, since that cell is handled at its
    // top row; only the cursor's own row keeps two cells.
    for (int r = 0; r < table->rows(); ++r) {
        const QTextTableCell other = table->cellAt(r, column);
        if (r != row && other.row() == r)
            table->mergeCells(r, column, other.rowSpan(), other.columnSpan() + 1);
    }
    cursor.endEditBlock();
    // The cursor goes into the new right half.
    cursor = table->cellAt(row, column + 1).firstCursorPosition();
    return true;
}

bool setTableBorders(QTextCursor& cursor, TableBorders borders)
{
    CellRange range = cellRange(cursor);
    QTextTable* table = range.table;
    if (!table)
        return false;
    const bool whole = borders == TableBorders::None || borders == TableBorders::All ||
                       borders == TableBorders::Inner || borders == TableBorders::Outer;
    // The four whole-range kinds cover the entire table unless cells are selected; the side kinds
    // keep the cursor's cell or the selection.
    if (whole && !cursor.hasComplexSelection())
        range = CellRange{table, 0, table->rows(), 0, table->columns()};
    const int lastRow = range.firstRow + range.rowCount - 1;
    const int lastColumn = range.firstColumn + range.columnCount - 1;

    // Switching a single line: on unless every cell along it has it already.
    bool switchOn = true;
    if (!whole) {
        // Example: Left over three rows where two cells already have a left line: allOn ends
        // false, switchOn is true and all three get it; a second call finds all on and removes
        // them.
        bool allOn = true;
        for (int r = range.firstRow; r <= lastRow; ++r) {
            for (int c = range.firstColumn; c <= lastColumn; ++c) {
                const QTextTableCellFormat f = table->cellAt(r, c).format().toTableCellFormat();
                if ((borders == TableBorders::Left && c == range.firstColumn && f.leftBorder() <= 0) ||
                    (borders == TableBorders::Right && c == lastColumn && f.rightBorder() <= 0) ||
                    (borders == TableBorders::Top && r == range.firstRow && f.topBorder() <= 0) ||
                    (borders == TableBorders::Bottom && r == lastRow && f.bottomBorder() <= 0))
                    allOn = false;
            }
        }
        switchOn = !allOn;
    }

    cursor.beginEditBlock();
    // Cell borders carry every line; the table's own border would draw the
    // outer frame regardless of them.
    QTextTableFormat tableFormat = table->format();
    tableFormat.setBorderCollapse(true);
    tableFormat.setBorder(0);
    table->setFormat(tableFormat);
    for (int r = range.firstRow; r <= lastRow; ++r) {
        for (int c = range.firstColumn; c <= lastColumn; ++c) {
            QTextTableCell cell = table->cellAt(r, c);
            // Positions covered by a merged cell are skipped, so each cell's format is set once,
            // at its top-left.
            if (cell.row() != r || cell.column() != c)
                continue;
            QTextTableCellFormat format = cell.format().toTableCellFormat();
            const bool atLeft = c == range.firstColumn;
            const bool atTop = r == range.firstRow;
            // A merged cell reaching the range's last column or row counts as on that edge, so
            // Outer and the side kinds draw its far side too.
            const bool atRight = c + cell.columnSpan() - 1 >= lastColumn;
            const bool atBottom = r + cell.rowSpan() - 1 >= lastRow;
            const auto on = [](qreal width) { return width > 0; };
            switch (borders) {
            case TableBorders::None:
                format = cellBorders(format, false, false, false, false);
                break;
            case TableBorders::All:
                format = cellBorders(format, true, true, true, true);
                break;
            // Inner draws only the lines between cells of the range; Outer only the range's frame.
            case TableBorders::Inner:
                format = cellBorders(format, !atLeft, !atTop, !atRight, !atBottom);
                break;
            case TableBorders::Outer:
                format = cellBorders(format, atLeft, atTop, atRight, atBottom);
                break;
            // The side kinds keep each cell's other sides as they are, normalised to 0 or
            // kBorderWidth, and set the chosen side only on cells along that edge.
            case TableBorders::Left:
                format = cellBorders(format, atLeft ? switchOn : on(format.leftBorder()), on(format.topBorder()),
                                     on(format.rightBorder()), on(format.bottomBorder()));
                break;
            case TableBorders::Right:
                format = cellBorders(format, on(format.leftBorder()), on(format.topBorder()),
                                     atRight ? switchOn : on(format.rightBorder()), on(format.bottomBorder()));
                break;
            case TableBorders::Top:
                format = cellBorders(format, on(format.leftBorder()), atTop ? switchOn : on(format.topBorder()),
                                     on(format.rightBorder()), on(format.bottomBorder()));
                break;
            case TableBorders::Bottom:
                format = cellBorders(format, on(format.leftBorder()), on(format.topBorder()), on(format.rightBorder()),
                                     atBottom ? switchOn : on(format.bottomBorder()));
                break;
            }
            cell.setFormat(format);
        }
    }
    cursor.endEditBlock();
    return true;
}

void toggleBulletList(QTextCursor& cursor)
{
    // Compared against ListDisc only: a circle list at level 2 takes ListDisc instead of turning
    // back into plain paragraphs.
    toggleList(cursor, QTextListFormat::ListDisc);
}

void toggleNumberedList(QTextCursor& cursor)
{
    toggleList(cursor, QTextListFormat::ListDecimal);
}

void changeLevel(QTextCursor& cursor, int delta)
{
    cursor.beginEditBlock();
    if (QTextList* list = cursor.currentList()) {
        QTextListFormat format = list->format();
        // The level stays at least 1, so at level 1 a step up changes nothing.
        const int level = std::max(1, format.indent() + delta);
        if (level != format.indent()) {
            format.setIndent(level);
            format.setStyle(styleForLevel(format.style(), level));
            // The paragraphs of the selection move into a list of their own level.
            QTextList* moved = nullptr;
            // Each paragraph leaves its old list; the first creates a new list with the new format
            // and the rest join it in order, so paragraphs outside the selection stay in the old
            // list.
            forEachBlock(cursor, [&](QTextBlock block) {
                if (QTextList* own = block.textList())
                    own->remove(block);
                if (moved) {
                    moved->add(block);
                } else {
                    QTextCursor at(block);
                    moved = at.createList(format);
                }
            });
        }
    } else {
        forEachBlock(cursor, [delta](QTextBlock block) {
            QTextCursor at(block);
            QTextBlockFormat format = at.blockFormat();
            // Outside lists the paragraph indent moves by delta, floored at 0.
            format.setIndent(std::max(0, format.indent() + delta));
            at.setBlockFormat(format);
        });
    }
    cursor.endEditBlock();
}

bool isParagraphProtected(const QTextCursor& cursor)
{
    // Only the cursor's own paragraph is checked; an unset property reads as false.
    return cursor.blockFormat().boolProperty(ParagraphProtection);
}

void setParagraphProtected(QTextCursor& cursor, bool on)
{
    QTextBlockFormat format;
    // Merging keeps the other block properties, and every paragraph of the selection gets the
    // flag.
    format.setProperty(ParagraphProtection, on);
    cursor.mergeBlockFormat(format);
}

bool touchesProtected(const QTextCursor& cursor)
{
    bool touched = false;
    // Unlike isParagraphProtected, looks at every paragraph from selection start to end.
    forEachBlock(cursor, [&touched](QTextBlock block) {
        if (block.blockFormat().boolProperty(ParagraphProtection))
            touched = true;
    });
    return touched;
}

bool isKeptTogether(const QTextCursor& cursor)
{
    return cursor.blockFormat().nonBreakableLines();
}

void setKeptTogether(QTextCursor& cursor, bool on)
{
    QTextBlockFormat format;
    // Merged like the protection flag, so the selected paragraphs keep their other properties.
    format.setNonBreakableLines(on);
    cursor.mergeBlockFormat(format);
}

} // namespace richtext
