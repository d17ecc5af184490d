/*
 * Tests the TOvcDbTable grid bound through a DataSource to a DataSetTable on a temporary database
 * file. init builds the schema in an empty file, writes ten weekly reports out of index order and
 * binds a fresh grid with eight declared columns, three of them visible; cleanup tears everything
 * down again. Each test then moves the table or works the grid by clicks, keys, scrolling and
 * grabs, and checks that record position, current index, signals, painting and column widths
 * agree. Many checks depend on drainEvents, since table changes reach the grid through the event
 * loop and several changes merge into one update there.
 */
#include "data/schema.h"
#include "helpers/tools.h"
#include "helpers/widgets/alerts.h"
#include "platform/ovcdbtable.h"
#include "platform/toolsgrid.h"
#include "sqltrace.h"
#include "testapplication.h"

#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Weekly reports of one section, written in an order that their index does not
// have, so that the grid must show the index order.
constexpr int kReports = 10;
// Holds each number from 1 to kReports once; since row r must show number r + 1, any order but the
// ascending one shows that the grid sorts by index and not by writing order.
const QList<int> kWritingOrder{7, 2, 9, 1, 10, 4, 3, 8, 5, 6};

QString part(int number)
{
    // Pads to two decimal digits, so part(3) is "Teil 03" and part(10) is "Teil 10".
    return u"Teil %1"_s.arg(number, 2, 10, QChar(u'0'));
}

} // namespace

class TstOvcDbTable : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsOnlyVisibleColumns();
    void columnsDeclaredAfterBinding();
    void showsRecordsInIndexOrder();
    void clickMakesRecordCurrent();
    void tableMoveMovesActiveRow();
    void loopOverTableMovesGridOnce();
    void keyboardMoveActsLikeClick_data();
    void keyboardMoveActsLikeClick();
    void doubleClick();
    void burstOfPostsResetsOnce();
    void followsFilter();
    void closedAndDeletedTable();
    void ownerDrawGetsRecordNumbers();
    void paintsAlternatingRowsByRecord();
    void handlerLeavingCellToGrid();
    void activeCellFrame();
    void fitsThirdVisibleColumn_data();
    void fitsThirdVisibleColumn();
    void fittingWithoutEnoughColumnsOrGrid();
    void scrollingReadsShownColumnsOnly();
    void neverScrollsSideways_data();
    void neverScrollsSideways();
    void failingTableLeavesTheGridDrawable();

private:
    void write(int number);
    QList<OvcColumn> reportColumns() const;
    void showGrid();

    // Fixture state lives across test functions in the one test object, so init rebuilds every
    // member and cleanup clears them.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<DataSetDatabase> db;
    // Created in init with the database passed as their last argument; cleanup only clears these
    // pointers and never deletes them.
    DataSetTable* table = nullptr;
    DataSource* source = nullptr;
    std::unique_ptr<TOvcDbTable> grid;
    // Filled by the paint handler of reportColumns, one entry in each list per call, so index i of
    // both belongs to the same painted cell.
    QList<int> drawnRows;
    QList<QVariant> drawnData;
};

void TstOvcDbTable::init()
{
    // The file is created empty before the database opens it; createOrvikSchema then builds the
    // tables inside it.
    dir = std::make_unique<QTemporaryDir>();
    const QString file = dir->filePath(u"Orvik.abs"_s);
    QFile empty(file);
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    db = std::make_unique<DataSetDatabase>();
    db->setFileName(file);
    db->open();
    createOrvikSchema(db->sql());

    table = new DataSetTable(db.get(), u"Berichte"_s, db.get());
    table->setIndexName(kPrimaryIndexName);
    table->open();
    for (int number : kWritingOrder)
        write(number);
    // The table starts at record 1, so a newly bound grid starts with row 0 current, as
    // tableMoveMovesActiveRow expects.
    table->first();
    source = new DataSource(table, db.get());

    // Cleared because the lists keep the previous test's painted cells otherwise.
    drawnRows.clear();
    drawnData.clear();
    // The grid is bound after all ten records are posted; showsRecordsInIndexOrder reads rowCount
    // without draining events, so binding loads the rows at once.
    grid = std::make_unique<TOvcDbTable>();
    grid->setObjectName(u"OvcDbTableBerichte"_s);
    grid->setColumns(reportColumns());
    grid->setDataSource(source);
    grid->resize(400, 300);
}

void TstOvcDbTable::cleanup()
{
    // The grid goes first, so it is never left bound to a table and source that the database reset
    // tears down.
    grid.reset();
    table = nullptr;
    source = nullptr;
    db.reset();
    dir.reset();
}

// Appends one report to section 1 of user 1 and posts it; the grid learns of each post only
// through the event loop (see burstOfPostsResetsOnce).
void TstOvcDbTable::write(int number)
{
    table->append();
    table->fieldByName(u"SiNrAbschnitt"_s).setValue(1);
    table->fieldByName(u"SiNrBenutzer"_s).setValue(1);
    table->fieldByName(u"AiNrBericht"_s).setValue(number);
    table->fieldByName(u"AaAbschnitt"_s).setValue(u"1. Hälfte"_s);
    table->fieldByName(u"AaTeilAusbildungsberuf"_s).setValue(part(number));
    table->post();
}

// Eight columns in model order; the third value is true for hidden columns, so only model columns
// 2, 4 and 6 are shown, each with a cell kind and the recording paint handler.
QList<OvcColumn> TstOvcDbTable::reportColumns() const
{
    const auto paint = [this](const OvcCell& sender, QPainter& canvas, const QRect& rect, int rowNum, int,
                              const QVariant& data, bool& doneIt) {
        // reportColumns is const but the handler writes the fixture's lists, so the captured this
        // is cast back.
        auto* self = const_cast<TstOvcDbTable*>(this);
        self->drawnRows << rowNum;
        self->drawnData << data;
        // The handler only records its arguments; the drawing itself, in black, is left to
        // OvcZelleZeichnen.
        OvcZelleZeichnen(sender, rect, rowNum, canvas, data, Qt::black, doneIt);
    };
    return {
        {u"SiNrAbschnitt"_s, 82, true, u"a"_s, {}, {}},
        {u"SiNrBericht"_s, 40, true, u"c"_s, {}, {}},
        {u"AiNrBericht"_s, 40, false, u"Nr.:"_s, {u"OvcTCNumericFieldAiNr"_s, OvcCellKind::Numeric}, paint},
        {u"AiNrtTA"_s, 64, true, u"f"_s, {}, {}},
        {u"AaAbschnitt"_s, 75, false, u"Abschnitt:"_s, {u"OvcTCStringAiHaelfte"_s, OvcCellKind::String}, paint},
        {u"AaInhaltBerichtsheft"_s, 124, true, u"j"_s, {}, {}},
        {u"AaTeilAusbildungsberuf"_s,
         3004,
         false,
         u"Bezeichnung:"_s,
         {u"OvcTCStringAaBezeichnung"_s, OvcCellKind::String},
         paint},
        {u"AaBezeichnung"_s, 3004, true, u"Bezeichnung:"_s, {}, {}},
    };
}

// Waits for exposure and drains events so pending syncs and the first paint are done before a test
// clicks or grabs.
void TstOvcDbTable::showGrid()
{
    grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
    drainEvents();
}

void TstOvcDbTable::showsOnlyVisibleColumns()
{
    QCOMPARE(grid->objectName(), u"OvcDbTableBerichte"_s);
    // Hidden columns stay in the model; only the view hides them.
    QCOMPARE(grid->model()->columnCount(), 8);
    QList<int> shown;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (!grid->isColumnHidden(c))
            shown << c;
    }
    QCOMPARE(shown, (QList<int>{2, 4, 6}));
    QCOMPARE(grid->columnWidth(2), 40);
    QCOMPARE(grid->columnWidth(4), 75);
    QCOMPARE(grid->model()->headerData(2, Qt::Horizontal).toString(), u"Nr.:"_s);
    QCOMPARE(grid->model()->headerData(4, Qt::Horizontal).toString(), u"Abschnitt:"_s);
    // Fixed metrics of 16 px header, 11 px row indicator and 18 px rows;
    // paintsAlternatingRowsByRecord sizes its grid from the header and row heights.
    QCOMPARE(grid->horizontalHeader()->height(), 16);
    QCOMPARE(grid->verticalHeader()->width(), 11);
    QCOMPARE(grid->rowHeight(0), 18);
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
}

void TstOvcDbTable::columnsDeclaredAfterBinding()
{
    TOvcDbTable other;
    other.setDataSource(source);
    // The table moves to record 3 before the columns exist, so syncNow must pick up both rows and
    // position: row 2, since rows count from 0 and records from 1.
    table->setRecNo(3);
    other.setColumns(reportColumns());
    other.syncNow();
    QCOMPARE(other.model()->rowCount(), kReports);
    QVERIFY(other.isColumnHidden(0));
    QVERIFY(!other.isColumnHidden(6));
    QCOMPARE(other.model()->data(other.model()->index(2, 6)).toString(), part(3));
    QCOMPARE(other.currentIndex().row(), 2);
    QCOMPARE(other.currentIndex().column(), 2); // the first visible column

    // The first colour becomes the header background and the second its text colour, as the two
    // checks below show.
    other.setHeaderColors(Qt::white, Qt::gray);
    QCOMPARE(other.model()->headerData(2, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
    QCOMPARE(other.model()->headerData(2, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
}

void TstOvcDbTable::showsRecordsInIndexOrder()
{
    QCOMPARE(grid->model()->rowCount(), kReports);
    for (int row = 0; row < kReports; ++row) {
        // Row r shows report r + 1 whatever the writing order was.
        QCOMPARE(grid->model()->data(grid->model()->index(row, 2)).toString(), QString::number(row + 1));
        QCOMPARE(grid->model()->data(grid->model()->index(row, 6)).toString(), part(row + 1));
    }
    QCOMPARE(grid->model()->data(grid->model()->index(0, 2), Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignRight | Qt::AlignVCenter));
}

void TstOvcDbTable::clickMakesRecordCurrent()
{
    showGrid();
    QSignalSpy clicked(grid.get(), &TOvcDbTable::tableClicked);
    QSignalSpy cellChanged(grid.get(), &TOvcDbTable::activeCellChanged);
    // Row 2 is record 3; activeCellChanged carries the record number first and the model column
    // second, so (3, 4) here.
    const QRect cell = grid->visualRect(grid->model()->index(2, 4));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(table->recNo(), 3);
    QCOMPARE(table->fieldByName(u"AiNrBericht"_s).asInteger(), 3);
    QCOMPARE(grid->activeRecNo(), 3);
    QCOMPARE(clicked.count(), 1);
    QVERIFY(!cellChanged.isEmpty());
    QCOMPARE(cellChanged.last().at(0).toInt(), 3);
    QCOMPARE(cellChanged.last().at(1).toInt(), 4);
}

void TstOvcDbTable::tableMoveMovesActiveRow()
{
    showGrid();
    QSignalSpy clicked(grid.get(), &TOvcDbTable::tableClicked);
    QSignalSpy cellChanged(grid.get(), &TOvcDbTable::activeCellChanged);
    QCOMPARE(grid->currentIndex().row(), 0);
    // A table move reaches the grid only after the event loop runs, and then as exactly one
    // activeCellChanged: record 5 lands on row 4.
    table->setRecNo(5);
    drainEvents();
    QCOMPARE(grid->currentIndex().row(), 4);
    QCOMPARE(cellChanged.count(), 1);
    QCOMPARE(cellChanged.last().at(0).toInt(), 5);
    table->last();
    // syncNow applies the move at once, without waiting for events.
    grid->syncNow();
    QCOMPARE(grid->currentIndex().row(), kReports - 1);
    QCOMPARE(table->recNo(), kReports);
    // Moves made by the table never count as grid clicks.
    QVERIFY(clicked.isEmpty());
}

void TstOvcDbTable::loopOverTableMovesGridOnce()
{
    showGrid();
    QSignalSpy cellChanged(grid.get(), &TOvcDbTable::activeCellChanged);
    // While the loop runs no events are processed, so the grid stays on row 0; the ten moves then
    // arrive as one change to the last row.
    for (table->first(); !table->eof(); table->next())
        QCOMPARE(grid->currentIndex().row(), 0);
    QCOMPARE(cellChanged.count(), 0);
    drainEvents();
    QCOMPARE(cellChanged.count(), 1);
    QCOMPARE(grid->currentIndex().row(), kReports - 1);
}

void TstOvcDbTable::keyboardMoveActsLikeClick_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expectedRecNo");

    // Each case starts at record 4 (row 3): Down gives 5, Up gives 3, and Ctrl+End and Ctrl+Home
    // give records 10 and 1.
    QTest::newRow("down") << int(Qt::Key_Down) << 5;
    QTest::newRow("up") << int(Qt::Key_Up) << 3;
    QTest::newRow("end") << int(Qt::Key_End) << kReports;
    QTest::newRow("home") << int(Qt::Key_Home) << 1;
}

void TstOvcDbTable::keyboardMoveActsLikeClick()
{
    QFETCH(int, key);
    QFETCH(int, expectedRecNo);
    showGrid();
    table->setRecNo(4);
    QSignalSpy clicked(grid.get(), &TOvcDbTable::tableClicked);
    QTest::keyClick(grid.get(), Qt::Key(key),
                    key == Qt::Key_End || key == Qt::Key_Home ? Qt::ControlModifier : Qt::NoModifier);
    QCOMPARE(table->recNo(), expectedRecNo);
    // A keyboard move emits tableClicked once, as a mouse click does.
    QCOMPARE(clicked.count(), 1);
}

void TstOvcDbTable::doubleClick()
{
    showGrid();
    QSignalSpy clicked(grid.get(), &TOvcDbTable::tableClicked);
    QSignalSpy doubleClicked(grid.get(), &TOvcDbTable::tableDoubleClicked);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(6, 6)).center());
    QCOMPARE(doubleClicked.count(), 1);
    // The press inside the double click may also count as one click, so at most one is allowed.
    QVERIFY(clicked.count() <= 1);
    // Row 6 is record 7.
    QCOMPARE(table->recNo(), 7);
}

void TstOvcDbTable::burstOfPostsResetsOnce()
{
    showGrid();
    QSignalSpy resets(grid->model(), &QAbstractItemModel::modelReset);
    QSignalSpy cellChanged(grid.get(), &TOvcDbTable::activeCellChanged);
    // Posts reports 100 to 299; the grid changes nothing until events run.
    for (int i = 0; i < 200; ++i)
        write(100 + i);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(cellChanged.count(), 0);
    drainEvents();
    // All 200 posts merge into one model reset with 210 rows, and the last posted record, number
    // 299, is current on row 209.
    QCOMPARE(resets.count(), 1);
    QCOMPARE(grid->model()->rowCount(), kReports + 200);
    // The last posted record is current, in the grid too.
    QCOMPARE(table->recNo(), kReports + 200);
    QCOMPARE(grid->currentIndex().row(), kReports + 199);
    QCOMPARE(grid->model()->data(grid->model()->index(kReports + 199, 2)).toInt(), 299);
    drainEvents();
    // A second drain finds nothing pending, so no extra reset follows.
    QCOMPARE(resets.count(), 1);
}

void TstOvcDbTable::followsFilter()
{
    table->setFilter(u"AiNrBericht = 4"_s);
    table->setFiltered(true);
    table->first();
    grid->syncNow();
    QCOMPARE(grid->model()->rowCount(), 1);
    QCOMPARE(grid->model()->data(grid->model()->index(0, 6)).toString(), part(4));
    QCOMPARE(grid->currentIndex().row(), 0);

    // Changing the filter text while filtered reaches the grid through events; with no match the
    // grid has no current index and activeRecNo is 0.
    table->setFilter(u"AiNrBericht = 99"_s);
    drainEvents();
    QCOMPARE(grid->model()->rowCount(), 0);
    QVERIFY(!grid->currentIndex().isValid());
    QCOMPARE(grid->activeRecNo(), 0);

    // Dropping the filter brings all ten rows back.
    table->setFiltered(false);
    drainEvents();
    QCOMPARE(grid->model()->rowCount(), kReports);
}

void TstOvcDbTable::closedAndDeletedTable()
{
    // Closing empties the grid and reopening fills it again, each after the event loop runs.
    table->close();
    drainEvents();
    QCOMPARE(grid->model()->rowCount(), 0);
    table->open();
    drainEvents();
    QCOMPARE(grid->model()->rowCount(), kReports);
    // Deleting the table empties the grid as well; the pointer is cleared so cleanup does not
    // touch it.
    delete table;
    table = nullptr;
    drainEvents();
    QCOMPARE(grid->model()->rowCount(), 0);
    showGrid(); // paints without a table
}

void TstOvcDbTable::ownerDrawGetsRecordNumbers()
{
    table->setRecNo(6);
    showGrid();
    drawnRows.clear();
    drawnData.clear();
    // grab paints every visible row; the grid is 300 px high, so all ten 18 px rows fit.
    grid->grab();
    QVERIFY(!drawnRows.isEmpty());
    for (int i = 0; i < drawnRows.size(); ++i) {
        // The handler receives record numbers from 1 to 10, not view rows, and each data value is
        // one of that record's three shown fields.
        const int recNo = drawnRows[i];
        QVERIFY(recNo >= 1 && recNo <= kReports);
        const QVariant& data = drawnData[i];
        QVERIFY(data == QVariant(recNo) || data == QVariant(u"1. Hälfte"_s) || data == QVariant(part(recNo)));
        // recordValue reads any record by its number without moving the table.
        QCOMPARE(grid->recordValue(recNo, u"AiNrBericht"_s).toInt(), recNo);
    }
    QVERIFY(drawnRows.contains(1));
    QVERIFY(drawnRows.contains(2));
    // Painting reads rows; it does not move the table.
    QCOMPARE(table->recNo(), 6);
}

void TstOvcDbTable::paintsAlternatingRowsByRecord()
{
    // Header plus four 18 px rows plus 4 px, so not all ten rows fit and the view can scroll by
    // one row.
    grid->resize(400, 16 + 18 * 4 + 4);
    showGrid();
    const auto pixelIn = [this](const QImage& image, int row) {
        const QRect cell = grid->visualRect(grid->model()->index(row, 2));
        // Left part of the numeric cell: no text there.
        return image.pixelColor(grid->viewport()->mapTo(grid.get(), QPoint(cell.left() + 2, cell.center().y())));
    };
    QImage image = grid->grab().toImage();
    // The row colour follows the record number: row 0 is record 1.
    QCOMPARE(pixelIn(image, 0), ovcRowColour(1));
    QCOMPARE(pixelIn(image, 1), ovcRowColour(2));
    QCOMPARE(pixelIn(image, 2), ovcRowColour(3));

    // Scrolled by one row, each record keeps its colour.
    grid->verticalScrollBar()->setValue(1);
    drainEvents();
    // rowAt(1) is 1, so the top visible row is now row 1 and still has record 2's colour.
    QCOMPARE(grid->rowAt(1), 1);
    image = grid->grab().toImage();
    QCOMPARE(pixelIn(image, 1), ovcRowColour(2));
    QCOMPARE(pixelIn(image, 2), ovcRowColour(3));
}

void TstOvcDbTable::handlerLeavingCellToGrid()
{
    QList<OvcColumn> columns = reportColumns();
    int calls = 0;
    // This handler draws nothing and leaves doneIt false.
    columns[2].ownerDraw = [&calls](const OvcCell&, QPainter&, const QRect&, int, int, const QVariant&, bool&) {
        ++calls;
    };
    grid->setColumns(columns);
    grid->setActiveCellFrame(QColor(), Qt::SolidLine);
    showGrid();
    const QImage image = grid->grab().toImage();
    QVERIFY(calls > 0);
    const QRect cell = grid->visualRect(grid->model()->index(3, 2));
    const QColor pixel =
        image.pixelColor(grid->viewport()->mapTo(grid.get(), QPoint(cell.left() + 2, cell.center().y())));
    // The sampled cell in row 3 (record 4) has neither record 4's row colour nor record 3's.
    QVERIFY(pixel != ovcRowColour(4));
    QVERIFY(pixel != ovcRowColour(3));
}

void TstOvcDbTable::activeCellFrame()
{
    // Record 2 is row 1; the red frame's top edge is sampled at the middle of the current cell.
    grid->setActiveCellFrame(Qt::red, Qt::SolidLine);
    table->setRecNo(2);
    showGrid();
    QCOMPARE(grid->currentIndex().row(), 1);
    const QImage image = grid->grab().toImage();
    const QRect cell = grid->visualRect(grid->currentIndex());
    const QPoint topLeft = grid->viewport()->mapTo(grid.get(), cell.topLeft());
    QCOMPARE(image.pixelColor(topLeft + QPoint(cell.width() / 2, 0)), QColor(Qt::red));
    // Another row has no frame.
    const QRect other = grid->visualRect(grid->model()->index(3, grid->currentIndex().column()));
    const QPoint otherTop = grid->viewport()->mapTo(grid.get(), other.topLeft());
    QVERIFY(image.pixelColor(otherTop + QPoint(other.width() / 2, 0)) != QColor(Qt::red));
}

void TstOvcDbTable::fitsThirdVisibleColumn_data()
{
    QTest::addColumn<int>("scrollBars");
    QTest::addColumn<int>("expected");

    // With the vertical bar 1000 - 40 - 75 - 18 = 867; without it 1000 - 115 = 885, the two other
    // visible widths subtracted.
    QTest::newRow("vertical bar") << int(OvcScrollBars::Vertical) << 867;
    QTest::newRow("no scroll bars") << int(OvcScrollBars::None) << 885;
}

void TstOvcDbTable::fitsThirdVisibleColumn()
{
    QFETCH(int, scrollBars);
    QFETCH(int, expected);
    // The expected widths hold only at 96 dpi.
    if (grid->window()->logicalDpiY() > 96)
        QSKIP("the screen is denser than 96 pixels per inch");
    grid->setScrollBars(OvcScrollBars(scrollBars));
    // Fits the third visible column, model column 6, so the visible columns fill 1000 px; other
    // and hidden widths stay as declared.
    OvcSpalteAnpassen(grid.get(), 3, 1000);
    QCOMPARE(grid->columns().at(6).width, expected);
    QCOMPARE(grid->columnWidth(6), expected);
    QCOMPARE(grid->columns().at(2).width, 40);
    QCOMPARE(grid->columns().at(4).width, 75);
    QCOMPARE(grid->columns().at(7).width, 3004);
}

void TstOvcDbTable::fittingWithoutEnoughColumnsOrGrid()
{
    // A null grid, or asking for a fourth visible column when only three exist, changes no width.
    OvcSpalteAnpassen(nullptr, 3, 1000);
    OvcSpalteAnpassen(grid.get(), 4, 1000);
    for (int c = 0; c < grid->columns().size(); ++c)
        QCOMPARE(grid->columns().at(c).width, reportColumns().at(c).width);
    // A width too small leaves the column at no width at all in the view.
    OvcSpalteAnpassen(grid.get(), 3, 100);
    // The width is computed as 100 - (40 + 75) - 18 = -33 and stored as it is, while the view
    // shows 0.
    QCOMPARE(grid->columns().at(6).width, 100 - 115 - 18);
    QCOMPARE(grid->columnWidth(6), 0);
}

void TstOvcDbTable::scrollingReadsShownColumnsOnly()
{
    // A record book's 156 reports, each with a text that no grid may read.
    DataSetTransaction writing(*db);
    for (int number = kReports + 1; number <= 156; ++number)
        write(number);
    // 50000 characters per field, so reading them while scrolling would show up in the trace.
    const QString text = u"{\\rtf1 "_s + QString(50000, u'x') + u'}';
    for (table->first(); !table->eof(); table->next()) {
        table->edit();
        table->fieldByName(u"AaInhaltBerichtsheft"_s).setValue(text);
        table->fieldByName(u"UmVermerke"_s).setValue(text);
        table->post();
    }
    writing.commit();
    table->first();
    showGrid();
    grid->syncNow();
    QCOMPARE(grid->model()->rowCount(), 156);

    // Records only statements run from here on, after the grid has loaded.
    SqlTrace trace(db->sql());
    // Scrolls in steps of five rows and paints each time, then ends on row 155 at the bottom of
    // the view.
    for (int row = 0; row < 156; row += 5) {
        grid->scrollTo(grid->model()->index(row, 2));
        grid->grab();
    }
    grid->scrollTo(grid->model()->index(155, 2));
    grid->grab();
    QCOMPARE(grid->rowAt(grid->viewport()->height() - 2), 155);

    // Allowed field names: the three visible fields plus SiNrBericht.
    const QStringList shown = {u"\"SiNrBericht\""_s, u"\"AiNrBericht\""_s, u"\"AaAbschnitt\""_s,
                               u"\"AaTeilAusbildungsberuf\""_s};
    const QList<QStringList> selects = trace.selectsFrom(u"Berichte"_s);
    QVERIFY(!selects.isEmpty()); // rows beyond the first ones were read while scrolling
    for (const QStringList& columns : selects) {
        for (const QString& column : columns)
            QVERIFY2(shown.contains(column), qPrintable(column));
    }
    // The text is not read for the painted rows either.
    QVERIFY(!trace.statements().join(u'\n').contains(u"AaInhaltBerichtsheft"_s));
}

void TstOvcDbTable::neverScrollsSideways_data()
{
    QTest::addColumn<bool>("fitted");
    QTest::newRow("last column far wider than the grid") << false;
    QTest::newRow("fitted columns") << true;
}

void TstOvcDbTable::neverScrollsSideways()
{
    QFETCH(bool, fitted);
    showGrid();
    // The fitted case fits to the grid's width less the row indicator.
    if (fitted)
        OvcSpalteAnpassen(grid.get(), 3, grid->width() - grid->rowIndicatorWidth());
    QCOMPARE(grid->rowIndicatorWidth(), 11);
    // The number column stays at the viewport's left edge: no horizontal scroll and no header
    // offset.
    const auto numberColumnInView = [this] {
        QCOMPARE(grid->horizontalScrollBar()->value(), 0);
        QCOMPARE(grid->horizontalHeader()->offset(), 0);
        QCOMPARE(grid->columnViewportPosition(2), 0);
    };

    // The current cell in the last column, by a click, by the keyboard and by the table moving.
    const QModelIndex last = grid->model()->index(1, 6);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(last).center());
    QCOMPARE(grid->currentIndex().column(), 6);
    numberColumnInView();
    // End, Right and Down all keep column 6 current.
    QTest::keyClick(grid.get(), Qt::Key_End);
    QTest::keyClick(grid.get(), Qt::Key_Right);
    QTest::keyClick(grid.get(), Qt::Key_Down);
    QCOMPARE(grid->currentIndex().column(), 6);
    numberColumnInView();
    // Record 8 is row 7; the table move keeps the current column 6.
    table->setRecNo(8);
    grid->syncNow();
    QCOMPARE(grid->currentIndex(), grid->model()->index(7, 6));
    numberColumnInView();
    grid->scrollTo(grid->model()->index(9, 6), QAbstractItemView::PositionAtCenter);
    // Even setting the horizontal scroll bar directly leaves the view unscrolled.
    grid->horizontalScrollBar()->setValue(50);
    numberColumnInView();
    if (fitted) {
        // The fitted columns fill the grid up to its scroll bar.
        const int right = grid->columnViewportPosition(6) + grid->columnWidth(6);
        QVERIFY2(right <= grid->viewport()->width(),
                 qPrintable(u"%1 > %2"_s.arg(right).arg(grid->viewport()->width())));
    }
}

void TstOvcDbTable::failingTableLeavesTheGridDrawable()
{
    QStringList shown;
    bool insidePaint = false;
    // Records each alert's text and whether the viewport was painting when it came, then answers
    // Ok.
    setAlertHandlerForTesting([&](QMessageBox& box) {
        shown << box.text();
        insidePaint = insidePaint || grid->viewport()->paintingActive();
        return QMessageBox::Ok;
    });
    // Row colours read a field no column shows, as the report lists' do.
    QList<OvcColumn> columns = reportColumns();
    columns[4].ownerDraw = [this](const OvcCell& sender, QPainter& canvas, const QRect& rect, int rowNum, int,
                                  const QVariant& data, bool& doneIt) {
        // The colour depends on a field no column shows, so painting reads more than the shown
        // columns.
        const QColor colour = grid->recordIsBlank(rowNum, u"AaInhaltBerichtsheft"_s) ? Qt::gray : Qt::black;
        OvcZelleZeichnen(sender, rect, rowNum, canvas, data, colour, doneIt);
    };
    grid->setColumns(columns);
    grid->syncNow();
    QCOMPARE(grid->model()->rowCount(), kReports);

    // Another program overwrites the file's header before the rows are first painted.
    QFile file(dir->filePath(u"Orvik.abs"_s));
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QByteArray header = file.read(100);
    QVERIFY(file.seek(0));
    QCOMPARE(file.write(QByteArray(100, 'Z')), 100);
    QVERIFY(file.flush());

    // Collects warnings raised while the grid paints.
    PaintWarnings warnings;
    showGrid();
    QVERIFY(!grid->grab().isNull());
    // With the file unreadable, cell data comes back empty and recordIsBlank reports true instead
    // of failing.
    QCOMPARE(grid->model()->data(grid->model()->index(0, 6)), QVariant());
    QVERIFY(grid->recordIsBlank(1, u"AaInhaltBerichtsheft"_s));
    // Ctrl+End makes the grid read the table, and the grid ends up empty.
    QTest::keyClick(grid.get(), Qt::Key_End, Qt::ControlModifier);
    QTRY_COMPARE(grid->model()->rowCount(), 0);
    QVERIFY(!grid->grab().isNull());
    drainEvents();
    // The failure gives exactly one alert, never shown from inside a paint.
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().startsWith(u"Die Datenbank ist beschädigt"_s), qPrintable(shown.first()));
    QVERIFY(!insidePaint);
    QVERIFY2(warnings.seen().isEmpty(), qPrintable(warnings.seen().join(u'\n')));

    // Once the file reads again, the grid follows the table's next change.
    QVERIFY(file.seek(0));
    QCOMPARE(file.write(header), 100);
    QVERIFY(file.flush());
    // After the header is restored, refresh is the table change the grid follows back to ten rows,
    // with no second alert.
    table->refresh();
    QTRY_COMPARE(grid->model()->rowCount(), kReports);
    QCOMPARE(grid->model()->data(grid->model()->index(0, 6)).toString(), part(1));
    QVERIFY(!grid->grab().isNull());
    drainEvents();
    QCOMPARE(shown.size(), 1);
    // Removes the test alert handler so later tests use the normal one.
    setAlertHandlerForTesting({});
}

ORVIK_TEST_MAIN(TstOvcDbTable)
#include "tst_ovcdbtable.moc"
