#pragma once

#include "richtext/richtextdocument.h"

#include <QTextCursor>
#include <QTextFormat>

class QTextTable;

// Editing commands of the editors' toolbars that work on a cursor: tables,
// lists and paragraph properties.
namespace richtext {

// A table of empty cells at the cursor, borders on; the cursor goes into its
// first cell.
QTextTable* insertTable(QTextCursor& cursor, int rows, int columns);

// The cells a command works on: the selected cells, else the cursor's cell.
struct CellRange
{
    QTextTable* table = nullptr;
    int firstRow = 0;
    int rowCount = 0;
    int firstColumn = 0;
    int columnCount = 0;
};
CellRange cellRange(const QTextCursor& cursor);

// Each returns false (and changes nothing) outside a table.
bool selectTableRow(QTextCursor& cursor);
bool selectTableColumn(QTextCursor& cursor);
bool insertTableRow(QTextCursor& cursor);    // below the range
bool deleteTableRows(QTextCursor& cursor);   // the rows of the range
bool insertTableColumn(QTextCursor& cursor); // right of the range
bool deleteTableColumns(QTextCursor& cursor);
bool mergeTableCells(QTextCursor& cursor);
// Tab in a table: the cursor goes to the next cell in reading order (the
// previous one with `backwards`) and selects its contents. Forwards from the
// last cell a row is added at the table's end and the cursor goes into its
// first cell; backwards from the first cell it stays. False outside a table.
bool moveToNextCell(QTextCursor& cursor, bool backwards);
// A merged cell falls apart into single cells; a single cell is split into
// two side by side.
bool splitTableCell(QTextCursor& cursor);

enum class TableBorders
{
    None,
    All,
    Inner,
    Outer,
    Left,
    Right,
    Top,
    Bottom,
};
// None, All, Inner and Outer work on the selected cells or, without a cell
// selection, on the whole table. Left, Right, Top and Bottom switch that
// outer line of the range on or off.
bool setTableBorders(QTextCursor& cursor, TableBorders borders);

// Lists: switches the paragraphs into the list style or, when they already
// have it, back to plain paragraphs.
void toggleBulletList(QTextCursor& cursor);
void toggleNumberedList(QTextCursor& cursor);
// One list level (or one indent step outside lists) deeper or higher.
void changeLevel(QTextCursor& cursor, int delta);

bool isParagraphProtected(const QTextCursor& cursor);
void setParagraphProtected(QTextCursor& cursor, bool on);
// A protected paragraph lies in the selection (or holds the cursor); an edit
// would change it.
bool touchesProtected(const QTextCursor& cursor);

bool isKeptTogether(const QTextCursor& cursor);
void setKeptTogether(QTextCursor& cursor, bool on);

} // namespace richtext
