/*
 * Tests the rich-text editing operations on plain QTextDocuments, without any window. They cover
 * inserting and reshaping tables, merging and splitting cells, Tab moves between cells, cell
 * borders, lists, levels, and protected or kept-together paragraphs. Each test builds its own
 * document and cursor. The helpers put a cursor into a cell, select a block of cells, and draw a
 * table's borders as one string, so a whole border state compares at once.
 */
#include "richtext/editoperations.h"
#include "testapplication.h"

#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

using namespace Qt::StringLiterals;

using namespace richtext;

class TstEditOperations : public QObject
{
    Q_OBJECT

private slots:
    void insertTableMovesIntoFirstCell();
    void rowsAndColumns();
    void deletingEveryRowRemovesTable();
    void selectRowAndColumn();
    void mergeAndSplit();
    void outsideTableNothingHappens();
    void tabGoesFromCellToCell_data();
    void tabGoesFromCellToCell();
    void borders_data();
    void borders();
    void lists();
    void levels();
    void protectionAndKeepTogether();
};

namespace {

// For a cell inside a merged span, cellAt returns the spanning cell, so the cursor lands at the
// start of that cell.
QTextCursor cellCursor(QTextTable* table, int row, int column)
{
    return table->cellAt(row, column).firstCursorPosition();
}

// Anchors at the first cell's start and extends to the last cell's end, which QTextCursor treats
// as a rectangular cell selection.
void selectRange(QTextCursor& cursor, QTextTable* table, int row, int column, int lastRow, int lastColumn)
{
    cursor.setPosition(table->cellAt(row, column).firstCursorPosition().position());
    cursor.setPosition(table->cellAt(lastRow, lastColumn).lastCursorPosition().position(), QTextCursor::KeepAnchor);
}

// "LTRB" per cell, row by row, 1 for a line.
QString borderPicture(QTextTable* table)
{
    // Cells are read row by row; for a 2x2 table the order is 0,0 0,1 1,0 1,1, and "1100" is a
    // cell with only left and top lines.
    QStringList cells;
    for (int r = 0; r < table->rows(); ++r) {
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCellFormat f = table->cellAt(r, c).format().toTableCellFormat();
            QString cell;
            for (qreal width : {f.leftBorder(), f.topBorder(), f.rightBorder(), f.bottomBorder()})
                cell += width > 0 ? u'1' : u'0';
            cells << cell;
        }
    }
    return cells.join(u' ');
}

} // namespace

void TstEditOperations::insertTableMovesIntoFirstCell()
{
    QTextDocument document;
    document.setPlainText(u"vor"_s);
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    // Inserted at the end of "vor", the table follows the text and the cursor is left in cell 0,0.
    QTextTable* table = insertTable(cursor, 2, 3);
    QCOMPARE(table->rows(), 2);
    QCOMPARE(table->columns(), 3);
    QCOMPARE(cursor.currentTable(), table);
    QCOMPARE(table->cellAt(cursor).row(), 0);
    QCOMPARE(table->cellAt(cursor).column(), 0);
    QVERIFY(table->format().border() > 0);
}

void TstEditOperations::rowsAndColumns()
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextTable* table = insertTable(cursor, 2, 2);
    cursor = cellCursor(table, 0, 1);
    // A row is inserted below the cursor's row, and the cursor moves down to 1,1, keeping its
    // column.
    QVERIFY(insertTableRow(cursor));
    QCOMPARE(table->rows(), 3);
    QCOMPARE(table->cellAt(cursor).row(), 1);
    QCOMPARE(table->cellAt(cursor).column(), 1);
    // A column is inserted to the right, and the cursor moves with it into column 2.
    QVERIFY(insertTableColumn(cursor));
    QCOMPARE(table->columns(), 3);
    QCOMPARE(table->cellAt(cursor).column(), 2);
    // Rows 0 and 1 of column 0 are selected, so two of the three rows go and one remains.
    selectRange(cursor, table, 0, 0, 1, 0);
    QVERIFY(deleteTableRows(cursor));
    QCOMPARE(table->rows(), 1);
    cursor = cellCursor(table, 0, 1);
    QVERIFY(deleteTableColumns(cursor));
    QCOMPARE(table->columns(), 2);
}

void TstEditOperations::deletingEveryRowRemovesTable()
{
    QTextDocument document;
    document.setPlainText(u"Text"_s);
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    QTextTable* table = insertTable(cursor, 2, 2);
    selectRange(cursor, table, 0, 0, 1, 1);
    // Deleting all rows removes the table, and the cursor is no longer in any table; trimmed,
    // because an empty block remains after the text.
    QVERIFY(deleteTableRows(cursor));
    QVERIFY(!cursor.currentTable());
    QCOMPARE(document.toPlainText().trimmed(), u"Text"_s);
}

void TstEditOperations::selectRowAndColumn()
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextTable* table = insertTable(cursor, 3, 3);
    cursor = cellCursor(table, 1, 2);
    QVERIFY(selectTableRow(cursor));
    int row = -1, rows = -1, column = -1, columns = -1;
    // Returns first row, row count, first column and column count: the row selection is row 1
    // across all 3 columns.
    cursor.selectedTableCells(&row, &rows, &column, &columns);
    QCOMPARE(QList<int>({row, rows, column, columns}), QList<int>({1, 1, 0, 3}));
    cursor = cellCursor(table, 1, 2);
    QVERIFY(selectTableColumn(cursor));
    cursor.selectedTableCells(&row, &rows, &column, &columns);
    QCOMPARE(QList<int>({row, rows, column, columns}), QList<int>({0, 3, 2, 1}));
}

void TstEditOperations::mergeAndSplit()
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextTable* table = insertTable(cursor, 2, 2);
    cursor = cellCursor(table, 0, 0);
    // A single cell without a selection cannot be merged, so the call returns false.
    QVERIFY(!mergeTableCells(cursor));
    selectRange(cursor, table, 0, 0, 0, 1);
    QVERIFY(mergeTableCells(cursor));
    QCOMPARE(table->cellAt(0, 0).columnSpan(), 2);
    cursor = cellCursor(table, 0, 0);
    // Splitting a merged cell undoes the span without adding columns.
    QVERIFY(splitTableCell(cursor));
    QCOMPARE(table->cellAt(0, 0).columnSpan(), 1);
    QCOMPARE(table->columns(), 2);
    // A single cell becomes two; the other row keeps one cell over both.
    cursor = cellCursor(table, 1, 0);
    // Splitting an unmerged cell adds a column; the cursor ends in the new right half, column 1.
    QVERIFY(splitTableCell(cursor));
    QCOMPARE(table->columns(), 3);
    QCOMPARE(table->cellAt(1, 0).columnSpan(), 1);
    QCOMPARE(table->cellAt(1, 1).columnSpan(), 1);
    QCOMPARE(table->cellAt(0, 0).columnSpan(), 2);
    QCOMPARE(table->cellAt(cursor).column(), 1);
}

void TstEditOperations::outsideTableNothingHappens()
{
    QTextDocument document;
    document.setPlainText(u"kein Tisch"_s);
    QTextCursor cursor(&document);
    QVERIFY(!selectTableRow(cursor));
    QVERIFY(!insertTableRow(cursor));
    QVERIFY(!deleteTableColumns(cursor));
    QVERIFY(!splitTableCell(cursor));
    // Each operation returns false outside a table, and the text stays unchanged.
    QVERIFY(!setTableBorders(cursor, TableBorders::All));
    QCOMPARE(document.toPlainText(), u"kein Tisch"_s);
}

void TstEditOperations::tabGoesFromCellToCell_data()
{
    QTest::addColumn<bool>("merged"); // the first two cells of the first row are one
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<QString>("start");
    // The cell the cursor is in after each Tab; each holds its own name, selected.
    QTest::addColumn<QStringList>("visited");
    QTest::addColumn<int>("rows");
    // Tab from the last cell, 1,2, appends a third row and lands in its first cell, 2,0.
    QTest::newRow("forwards, a row added after the last cell")
        << false << false << u"0,0"_s << QStringList{u"0,1"_s, u"0,2"_s, u"1,0"_s, u"1,1"_s, u"1,2"_s, u"2,0"_s} << 3;
    // Tab backwards in 0,0 stays there and still reports a move.
    QTest::newRow("backwards, staying in the first cell")
        << false << true << u"1,2"_s << QStringList{u"1,1"_s, u"1,0"_s, u"0,2"_s, u"0,1"_s, u"0,0"_s, u"0,0"_s} << 2;
    // 0,0 spans two columns after the merge, so the next cell after it is 0,2.
    QTest::newRow("forwards over a merged cell") << true << false << u"0,0"_s << QStringList{u"0,2"_s, u"1,0"_s} << 2;
    QTest::newRow("backwards into a merged cell")
        << true << true << u"1,0"_s << QStringList{u"0,2"_s, u"0,0"_s, u"0,0"_s} << 2;
}

void TstEditOperations::tabGoesFromCellToCell()
{
    QFETCH(bool, merged);
    QFETCH(bool, backwards);
    QFETCH(QString, start);
    QFETCH(QStringList, visited);
    QFETCH(int, rows);
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(u"Vorher"_s);
    QTextTable* table = insertTable(cursor, 2, 3);
    if (merged)
        table->mergeCells(0, 0, 1, 2);
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Only a cell's own top-left position gets text, so the merged 0,1 is not filled a
            // second time.
            if (table->cellAt(r, c).row() == r && table->cellAt(r, c).column() == c)
                cellCursor(table, r, c).insertText(u"%1,%2"_s.arg(r).arg(c));
        }
    }
    const QStringList at = start.split(u',');
    cursor = cellCursor(table, at[0].toInt(), at[1].toInt());
    for (const QString& expected : visited) {
        QVERIFY(moveToNextCell(cursor, backwards));
        const QTextTableCell cell = table->cellAt(cursor.position());
        const QString name = u"%1,%2"_s.arg(cell.row()).arg(cell.column());
        QCOMPARE(name, expected);
        // The contents are selected, so typing replaces them; the added row's cell is empty.
        QCOMPARE(cursor.selectedText(), cell.row() < 2 ? name : QString());
    }
    QCOMPARE(table->rows(), rows);
    // Moving between cells never inserts tab characters into the document.
    QCOMPARE(document.toPlainText().count(u'\t'), 0);

    // Outside a table Tab is no move.
    QTextCursor outside(&document);
    // Outside a table the call returns false and leaves the cursor at position 0.
    QVERIFY(!moveToNextCell(outside, false));
    QCOMPARE(outside.position(), 0);
}

void TstEditOperations::borders_data()
{
    QTest::addColumn<TableBorders>("start");
    QTest::addColumn<QList<int>>("selection"); // row, column[, last row, last column]
    QTest::addColumn<QList<TableBorders>>("commands");
    QTest::addColumn<QString>("expected");
    using B = TableBorders;
    QTest::newRow("all off") << B::All << QList<int>{0, 0} << QList<B>{B::None} << u"0000 0000 0000 0000"_s;
    QTest::newRow("all on") << B::None << QList<int>{1, 1} << QList<B>{B::All} << u"1111 1111 1111 1111"_s;
    // With only one cell under the cursor, Inner and Outer act on the whole 2x2 table; inner lines
    // are right and bottom of 0,0, left and bottom of 0,1, and so on.
    QTest::newRow("inner") << B::None << QList<int>{0, 0} << QList<B>{B::Inner} << u"0011 1001 0110 1100"_s;
    QTest::newRow("outer") << B::All << QList<int>{0, 0} << QList<B>{B::Outer} << u"1100 0110 1001 0011"_s;
    // Side commands act only on the cursor's cell and toggle, so a second Left removes the line
    // again.
    QTest::newRow("left of one cell") << B::None << QList<int>{0, 0} << QList<B>{B::Left} << u"1000 0000 0000 0000"_s;
    QTest::newRow("left twice") << B::None << QList<int>{0, 0} << QList<B>{B::Left, B::Left}
                                << u"0000 0000 0000 0000"_s;
    // Bottom on a cell that already has a bottom line turns it off and leaves the other sides.
    QTest::newRow("bottom off") << B::All << QList<int>{1, 1} << QList<B>{B::Bottom} << u"1111 1111 1111 1110"_s;
    // With the top row selected, Top sets the top line of both cells in it.
    QTest::newRow("top of a selected row")
        << B::None << QList<int>{0, 0, 0, 1} << QList<B>{B::Top} << u"0100 0100 0000 0000"_s;
    QTest::newRow("right of selected column")
        << B::None << QList<int>{0, 0, 1, 0} << QList<B>{B::Right} << u"0010 0000 0010 0000"_s;
    // Outer of the selected top row: 0,0 gets left, top and bottom, and 0,1 gets top, right and
    // bottom.
    QTest::newRow("outer of a selection")
        << B::None << QList<int>{0, 0, 0, 1} << QList<B>{B::Outer} << u"1101 0111 0000 0000"_s;
}

void TstEditOperations::borders()
{
    QFETCH(TableBorders, start);
    QFETCH(QList<int>, selection);
    QFETCH(QList<TableBorders>, commands);
    QFETCH(QString, expected);
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextTable* table = insertTable(cursor, 2, 2);
    // The start borders are applied from cell 0,0, where insertTable left the cursor.
    QVERIFY(setTableBorders(cursor, start));
    for (TableBorders command : commands) {
        // Four entries mean a range of cells is selected; two mean just a cursor in that cell.
        if (selection.size() == 4)
            selectRange(cursor, table, selection[0], selection[1], selection[2], selection[3]);
        else
            cursor = cellCursor(table, selection[0], selection[1]);
        QVERIFY(setTableBorders(cursor, command));
    }
    QCOMPARE(borderPicture(table), expected);
    // Border commands leave the table with collapsed borders.
    QVERIFY(table->format().borderCollapse());
}

void TstEditOperations::lists()
{
    QTextDocument document;
    document.setPlainText(u"eins\nzwei\ndrei"_s);
    QTextCursor cursor(&document);
    // Selects from the first block into the second, so the list takes two blocks and the third
    // stays plain.
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    toggleBulletList(cursor);
    QTextList* list = document.begin().textList();
    QVERIFY(list);
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->format().style(), QTextListFormat::ListDisc);
    QVERIFY(!document.lastBlock().textList());
    // On a bullet list, the numbered toggle only switches the style to decimal; toggling it again
    // removes the list from both blocks and leaves indent 0.
    toggleNumberedList(cursor);
    QCOMPARE(document.begin().textList()->format().style(), QTextListFormat::ListDecimal);
    toggleNumberedList(cursor);
    QVERIFY(!document.begin().textList());
    QVERIFY(!document.begin().next().textList());
    QCOMPARE(document.begin().blockFormat().indent(), 0);
}

void TstEditOperations::levels()
{
    QTextDocument document;
    document.setPlainText(u"eins\nzwei"_s);
    QTextCursor cursor(&document);
    // The indent never goes below 0.
    changeLevel(cursor, -1);
    QCOMPARE(document.begin().blockFormat().indent(), 0);
    changeLevel(cursor, 1);
    QCOMPARE(document.begin().blockFormat().indent(), 1);
    changeLevel(cursor, -1);
    QCOMPARE(document.begin().blockFormat().indent(), 0);

    cursor.movePosition(QTextCursor::NextBlock);
    toggleBulletList(cursor);
    // Raising the level of a bullet item makes a list with indent 2 and circle style.
    changeLevel(cursor, 1);
    QTextList* list = document.lastBlock().textList();
    QCOMPARE(list->format().indent(), 2);
    QCOMPARE(list->format().style(), QTextListFormat::ListCircle);
    // Two steps down from indent 2 stop at indent 1 with a disc, so a list item stays at the first
    // level.
    changeLevel(cursor, -1);
    changeLevel(cursor, -1);
    QCOMPARE(document.lastBlock().textList()->format().indent(), 1);
    QCOMPARE(document.lastBlock().textList()->format().style(), QTextListFormat::ListDisc);
}

void TstEditOperations::protectionAndKeepTogether()
{
    QTextDocument document;
    document.setPlainText(u"eins\nzwei\ndrei"_s);
    QTextCursor second(document.begin().next());
    // Keeping a paragraph together shows up as nonBreakableLines in the block's format.
    setParagraphProtected(second, true);
    setKeptTogether(second, true);
    QVERIFY(isParagraphProtected(second));
    QVERIFY(isKeptTogether(second));
    QVERIFY(document.begin().next().blockFormat().nonBreakableLines());
    QTextCursor first(&document);
    QVERIFY(!isParagraphProtected(first));
    // The first block alone does not touch protection; a selection reaching into the protected
    // second block does, and unprotecting that block clears it.
    QVERIFY(!touchesProtected(first));
    first.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    QVERIFY(touchesProtected(first));
    setParagraphProtected(second, false);
    QVERIFY(!touchesProtected(first));
}

ORVIK_TEST_MAIN(TstEditOperations)
#include "tst_editoperations.moc"
