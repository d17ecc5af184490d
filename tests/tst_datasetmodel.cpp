/*
 * Tests a table model over the weekly reports table, with no window involved. Each test gets a
 * fresh database file in a temporary directory, ten reports written out of index order, and a
 * five-column model bound to the table. The tests check cell values and roles, headers, and how
 * the model follows table moves, posts, filters, closing and deletion. Table changes reach the
 * model only once queued events are drained or flush() is called. damageFile and repairFile
 * overwrite and then restore the file's first 100 bytes, so reads fail in between.
 */
#include "data/schema.h"
#include "helpers/errors.h"
#include "platform/model/datasetmodel.h"
#include "sqltrace.h"
#include "testapplication.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

// The grid's data without a window: a model over a table of weekly reports.
namespace {

// Written in an order that their index does not have, so that rows show the index order.
constexpr int kReports = 10;
// Holds each report number 1 to kReports exactly once, so rows come out sorted by the primary
// index and row r holds report r+1, which every test relies on.
const QList<int> kWritingOrder{7, 2, 9, 1, 10, 4, 3, 8, 5, 6};

// Positions of the columns passed to setColumns in init; the values 0 to 4 must follow that list's
// order.
enum Column
{
    HiddenKey,
    Number,
    Week,
    Half,
    Part,
};

// Zero-pads the number to two digits: part(4) gives "Teil 04" and part(10) gives "Teil 10".
QString part(int number)
{
    return u"Teil %1"_s.arg(number, 2, 10, QChar(u'0'));
}

// Rethrows the exception carried by readFailed to get at its message; any other exception type
// yields a marker text, so the startsWith check fails with a readable reason instead of throwing.
QString messageOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const OrvikError& e) {
        return e.message();
    } catch (...) {
        return u"(not an OrvikError)"_s;
    }
}

} // namespace

class TstDataSetModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rowsInIndexOrder();
    void cells_data();
    void cells();
    void headers();
    void followsCurrentRecordOnce();
    void burstOfPostsResetsOnce();
    void followsFilter();
    void closedAndDeletedTable();
    void readsShownFieldsOnly();
    void failedReadAnswersEmpty();
    void failedCountLeavesNoRows();

private:
    void write(int number);
    void damageFile();
    void repairFile();

    // Holds the database file, so it must outlive the database and is reset last in cleanup.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DataSetDatabase> m_db;
    // Not owned here: cleanup only clears it, and closedAndDeletedTable deletes the table itself.
    DataSetTable* m_table = nullptr;
    std::unique_ptr<DataSetModel> m_model;
    // The first 100 bytes of the file, saved by damageFile for repairFile to write back.
    QByteArray m_header;
};

void TstDataSetModel::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    const QString file = m_dir->filePath(u"Orvik.abs"_s);
    // Creates the file empty before the database opens it; createOrvikSchema then builds the
    // tables in it.
    QFile empty(file);
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    m_db = std::make_unique<DataSetDatabase>();
    m_db->setFileName(file);
    m_db->open();
    createOrvikSchema(m_db->sql());

    m_table = new DataSetTable(m_db.get(), u"Berichte"_s, m_db.get());
    m_table->setIndexName(kPrimaryIndexName);
    m_table->open();
    for (int number : kWritingOrder)
        write(number);
    // Ends on the first record after the appends, so the model starts from a known current record.
    m_table->first();

    m_model = std::make_unique<DataSetModel>();
    // Each entry gives field, width, a flag set only for the key column, header caption, and a
    // name with a cell kind; the key column has no kind, which cells checks as aligned left.
    m_model->setColumns({
        {u"SiNrBericht"_s, 40, true, u"c"_s, {}, {}},
        {u"AiNrBericht"_s, 40, false, u"Nr.:"_s, {u"Nr"_s, OvcCellKind::Numeric}, {}},
        {u"AiNrWoche"_s, 30, false, u"KW"_s, {u"Woche"_s, OvcCellKind::Numeric}, {}},
        {u"AaAbschnitt"_s, 75, false, u"Abschnitt:"_s, {u"Haelfte"_s, OvcCellKind::String}, {}},
        {u"AaTeilAusbildungsberuf"_s, 300, false, u"Bezeichnung:"_s, {u"Bezeichnung"_s, OvcCellKind::String}, {}},
    });
    // Bound only after the rows exist, so the model's first row count is already kReports.
    m_model->setDataSet(m_table);
}

void TstDataSetModel::cleanup()
{
    // Reverse order of creation: the model goes before the database it reads through, and the
    // directory goes last, so the file is removed only after it is closed.
    m_model.reset();
    m_table = nullptr;
    m_db.reset();
    m_dir.reset();
}

// Report number of the first half; its week is empty for report 1, 0 for report 2, number otherwise.
void TstDataSetModel::write(int number)
{
    m_table->append();
    m_table->fieldByName(u"SiNrAbschnitt"_s).setValue(1);
    m_table->fieldByName(u"SiNrBenutzer"_s).setValue(1);
    m_table->fieldByName(u"AiNrBericht"_s).setValue(number);
    // Report 1 leaves the week null and report 2 stores 0; cells checks that both display as empty
    // text but differ under UserRole.
    if (number > 1)
        m_table->fieldByName(u"AiNrWoche"_s).setValue(number == 2 ? 0 : number);
    m_table->fieldByName(u"AaAbschnitt"_s).setValue(u"1. Hälfte"_s);
    m_table->fieldByName(u"AaTeilAusbildungsberuf"_s).setValue(part(number));
    m_table->post();
}

// Another program overwrites the file's header.
void TstDataSetModel::damageFile()
{
    QFile file(m_dir->filePath(u"Orvik.abs"_s));
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Saves the original header before the 100 'Z' bytes replace it.
    m_header = file.read(100);
    QVERIFY(file.seek(0));
    QCOMPARE(file.write(QByteArray(100, 'Z')), 100);
}

void TstDataSetModel::repairFile()
{
    QFile file(m_dir->filePath(u"Orvik.abs"_s));
    QVERIFY(file.open(QIODevice::ReadWrite));
    // The freshly opened file writes at offset 0; m_header is only filled after damageFile has run
    // in the same test.
    QCOMPARE(file.write(m_header), 100);
}

void TstDataSetModel::rowsInIndexOrder()
{
    QCOMPARE(m_model->rowCount(), kReports);
    QCOMPARE(m_model->columnCount(), 5);
    for (int row = 0; row < kReports; ++row) {
        // Row r shows report r+1 because of the index order: row 0 is report 1, although report 7
        // was written first.
        QCOMPARE(m_model->data(m_model->index(row, Number)).toString(), QString::number(row + 1));
        QCOMPARE(m_model->data(m_model->index(row, Part)).toString(), part(row + 1));
        QCOMPARE(m_model->rawValue(row, Number).toInt(), row + 1);
        QCOMPARE(m_model->recordValue(row, u"AiNrBericht"_s).toInt(), row + 1);
    }
    // A table has no children, and there is no row past the last.
    const QModelIndex first = m_model->index(0, Number);
    QCOMPARE(m_model->rowCount(first), 0);
    QCOMPARE(m_model->columnCount(first), 0);
    QVERIFY(!m_model->index(kReports, Number).isValid());
    // Rows past the end, negative rows and column 5 all answer a null variant instead of failing.
    QCOMPARE(m_model->rawValue(kReports, Number), QVariant());
    QCOMPARE(m_model->rawValue(-1, Number), QVariant());
    QCOMPARE(m_model->rawValue(0, 5), QVariant());
    QCOMPARE(m_model->data(QModelIndex()), QVariant());
    // Cells are enabled and selectable but not editable; an invalid index has no flags.
    QCOMPARE(m_model->flags(first), Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    QCOMPARE(m_model->flags(QModelIndex()), Qt::NoItemFlags);
}

void TstDataSetModel::cells_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");

    const QVariant right = QVariant::fromValue(Qt::AlignVCenter | Qt::AlignRight);
    const QVariant left = QVariant::fromValue(Qt::AlignVCenter | Qt::AlignLeft);
    // Row 2 is report 3, whose week is 3: DisplayRole gives the text "3", UserRole the number.
    QTest::newRow("number") << 2 << int(Week) << int(Qt::DisplayRole) << QVariant(u"3"_s);
    QTest::newRow("number's value") << 2 << int(Week) << int(Qt::UserRole) << QVariant(3);
    // Row 1 is report 2 with week 0, which displays as empty text while its raw value stays 0.
    QTest::newRow("number 0 shows nothing") << 1 << int(Week) << int(Qt::DisplayRole) << QVariant(QString());
    QTest::newRow("number 0's value") << 1 << int(Week) << int(Qt::UserRole) << QVariant(0);
    // Row 0 is report 1, whose week was never set, so even UserRole is null.
    QTest::newRow("empty number shows nothing") << 0 << int(Week) << int(Qt::DisplayRole) << QVariant(QString());
    QTest::newRow("empty number is null") << 0 << int(Week) << int(Qt::UserRole) << QVariant();
    QTest::newRow("text") << 4 << int(Half) << int(Qt::DisplayRole) << QVariant(u"1. Hälfte"_s);
    QTest::newRow("numbers right") << 0 << int(Number) << int(Qt::TextAlignmentRole) << right;
    QTest::newRow("texts left") << 0 << int(Part) << int(Qt::TextAlignmentRole) << left;
    // The hidden key column has no cell kind and falls back to left alignment.
    QTest::newRow("other kinds left") << 0 << int(HiddenKey) << int(Qt::TextAlignmentRole) << left;
    QTest::newRow("no other role") << 0 << int(Part) << int(Qt::ToolTipRole) << QVariant();
}

void TstDataSetModel::cells()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, role);
    QFETCH(QVariant, expected);
    const QVariant value = m_model->data(m_model->index(row, column), role);
    // Compared as Qt::Alignment, so only the flag values must match, not the variant's stored
    // type.
    if (role == Qt::TextAlignmentRole)
        QCOMPARE(value.value<Qt::Alignment>(), expected.value<Qt::Alignment>());
    else
        QCOMPARE(value, expected);
}

void TstDataSetModel::headers()
{
    QCOMPARE(m_model->headerData(Number, Qt::Horizontal).toString(), u"Nr.:"_s);
    QCOMPARE(m_model->headerData(HiddenKey, Qt::Horizontal).toString(), u"c"_s);
    QCOMPARE(m_model->headerData(Part, Qt::Horizontal).toString(), u"Bezeichnung:"_s);
    // Column 5 is past the last column, and vertical headers have no text at all.
    QCOMPARE(m_model->headerData(5, Qt::Horizontal), QVariant());
    QCOMPARE(m_model->headerData(-1, Qt::Horizontal), QVariant());
    QCOMPARE(m_model->headerData(0, Qt::Vertical), QVariant());
    // Without colours of its own the view's are taken.
    QCOMPARE(m_model->headerData(Number, Qt::Horizontal, Qt::ForegroundRole), QVariant());
    QCOMPARE(m_model->headerData(Number, Qt::Horizontal, Qt::BackgroundRole), QVariant());

    // One headerDataChanged covering all five columns, 0 to 4, must follow setHeaderColors.
    QSignalSpy changed(m_model.get(), &QAbstractItemModel::headerDataChanged);
    m_model->setHeaderColors(Qt::white, Qt::gray);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).value<Qt::Orientation>(), Qt::Horizontal);
    QCOMPARE(changed.first().at(1).toInt(), 0);
    QCOMPARE(changed.first().at(2).toInt(), 4);
    // The first argument becomes the background and the second the foreground: gray text on white.
    QCOMPARE(m_model->headerData(Number, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
    QCOMPARE(m_model->headerData(Part, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
    QCOMPARE(m_model->headerData(0, Qt::Vertical, Qt::BackgroundRole), QVariant());
}

void TstDataSetModel::followsCurrentRecordOnce()
{
    QSignalSpy moved(m_model.get(), &DataSetModel::currentRecordChanged);
    QSignalSpy resets(m_model.get(), &QAbstractItemModel::modelReset);
    // Walks every record; the model queues currentRecordChanged, so nothing arrives before events
    // are drained, and the ten moves then yield a single signal.
    for (m_table->first(); !m_table->eof(); m_table->next()) {
    }
    QCOMPARE(moved.count(), 0);
    drainEvents();
    QCOMPARE(moved.count(), 1);

    // At flush() at once, and only when the table moved.
    m_table->setRecNo(4);
    // flush() emits at once because the record changed, while a second flush and a later drain add
    // nothing, since the table has not moved again.
    m_model->flush();
    QCOMPARE(moved.count(), 2);
    m_model->flush();
    drainEvents();
    QCOMPARE(moved.count(), 2);
    // Moving the current record never resets the model.
    QCOMPARE(resets.count(), 0);
}

void TstDataSetModel::burstOfPostsResetsOnce()
{
    QSignalSpy resets(m_model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy moved(m_model.get(), &DataSetModel::currentRecordChanged);
    // Fifty posts in a row; until events are drained the model keeps its old row count and has not
    // reset.
    for (int i = 0; i < 50; ++i)
        write(100 + i);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(m_model->rowCount(), kReports);
    drainEvents();
    QCOMPARE(resets.count(), 1);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(m_model->rowCount(), kReports + 50);
    // Report 149 sorts last in index order, at row kReports + 49, which is 59.
    QCOMPARE(m_model->data(m_model->index(kReports + 49, Number)).toInt(), 149);
    // A second drain finds nothing pending, so the burst cost exactly one reset.
    drainEvents();
    QCOMPARE(resets.count(), 1);
}

void TstDataSetModel::followsFilter()
{
    // The filter text is set before filtering is switched on; only report 4 passes it.
    m_table->setFilter(u"AiNrBericht = 4"_s);
    m_table->setFiltered(true);
    drainEvents();
    QCOMPARE(m_model->rowCount(), 1);
    QCOMPARE(m_model->data(m_model->index(0, Part)).toString(), part(4));

    // Changing the filter text while filtering is on also reaches the model after a drain.
    m_table->setFilter(u"AiNrBericht = 99"_s);
    drainEvents();
    QCOMPARE(m_model->rowCount(), 0);

    m_table->setFiltered(false);
    drainEvents();
    QCOMPARE(m_model->rowCount(), kReports);
    // With filtering off, row 3 holds report 4 again.
    QCOMPARE(m_model->data(m_model->index(3, Part)).toString(), part(4));
}

void TstDataSetModel::closedAndDeletedTable()
{
    // A closed table gives zero rows once events are drained, and reopening brings all rows back.
    m_table->close();
    drainEvents();
    QCOMPARE(m_model->rowCount(), 0);
    m_table->open();
    drainEvents();
    QCOMPARE(m_model->rowCount(), kReports);

    // Deleting the table clears the model's data set at once, without a drain, and every row query
    // then answers empty or blank.
    delete m_table;
    m_table = nullptr;
    QCOMPARE(m_model->rowCount(), 0);
    QCOMPARE(m_model->dataSet(), nullptr);
    QCOMPARE(m_model->recordValue(0, u"AiNrBericht"_s), QVariant());
    QVERIFY(m_model->recordIsBlank(0, u"AaTeilAusbildungsberuf"_s));
}

void TstDataSetModel::readsShownFieldsOnly()
{
    // Every record gets a 50000-character value in a field that no column shows.
    const QString text = u"{\\rtf1 "_s + QString(50000, u'x') + u'}';
    for (m_table->first(); !m_table->eof(); m_table->next()) {
        m_table->edit();
        m_table->fieldByName(u"AaInhaltBerichtsheft"_s).setValue(text);
        m_table->post();
    }
    // Refresh and drain let the model reload before tracing starts, so the trace holds only reads
    // made for the cells.
    m_table->refresh();
    drainEvents();

    // Records the statements run from here on; reading every cell must select only the five shown
    // columns from Berichte.
    SqlTrace trace(m_db->sql());
    for (int row = 0; row < m_model->rowCount(); ++row) {
        for (int column = 0; column < m_model->columnCount(); ++column)
            m_model->data(m_model->index(row, column));
    }
    const QStringList shown = {u"\"SiNrBericht\""_s, u"\"AiNrBericht\""_s, u"\"AiNrWoche\""_s, u"\"AaAbschnitt\""_s,
                               u"\"AaTeilAusbildungsberuf\""_s};
    const QList<QStringList> selects = trace.selectsFrom(u"Berichte"_s);
    // At least one select must be traced, so the column check below cannot pass on an empty list.
    QVERIFY(!selects.isEmpty());
    for (const QStringList& columns : selects) {
        for (const QString& column : columns)
            QVERIFY2(shown.contains(column), qPrintable(column));
    }
    // A field no column shows is read when asked for.
    QCOMPARE(m_model->recordValue(2, u"AaInhaltBerichtsheft"_s).toString(), text);
    QVERIFY(!m_model->recordIsBlank(2, u"AaInhaltBerichtsheft"_s));
    // UmVermerke was never written, so it is blank; an unknown field is both null and blank.
    QVERIFY(m_model->recordIsBlank(2, u"UmVermerke"_s));
    QCOMPARE(m_model->recordValue(2, u"KeinFeld"_s), QVariant());
    QVERIFY(m_model->recordIsBlank(2, u"KeinFeld"_s));
}

// A read that fails inside a view's painting answers empty values, says so,
// and leaves the model without rows on the next pass until the table changes.
void TstDataSetModel::failedReadAnswersEmpty()
{
    QSignalSpy failures(m_model.get(), &DataSetModel::readFailed);
    QSignalSpy resets(m_model.get(), &QAbstractItemModel::modelReset);
    // Damaged only after init has loaded the model, so the next cell read is the first to hit the
    // broken file.
    damageFile();

    // DisplayRole answers an empty string rather than null, readFailed fires once and failed()
    // turns true.
    QCOMPARE(m_model->data(m_model->index(0, Part)), QVariant(QString()));
    QCOMPARE(failures.count(), 1);
    QVERIFY(m_model->failed());
    // The signal carries the exception as std::exception_ptr, which messageOf unpacks.
    const QString message = messageOf(failures.first().at(0).value<std::exception_ptr>());
    QVERIFY2(message.startsWith(u"Die Datenbank ist beschädigt"_s), qPrintable(message));

    // Every further read answers at once, without asking the table again.
    QCOMPARE(m_model->data(m_model->index(5, Number)), QVariant(QString()));
    QCOMPARE(m_model->data(m_model->index(5, Number), Qt::UserRole), QVariant());
    QCOMPARE(m_model->recordValue(1, u"AiNrBericht"_s), QVariant());
    QVERIFY(m_model->recordIsBlank(1, u"AaTeilAusbildungsberuf"_s));
    QCOMPARE(failures.count(), 1);
    // Until events are drained the model still reports its old rows; only the drain resets it to
    // zero rows, and still no second readFailed arrives.
    QCOMPARE(m_model->rowCount(), kReports);
    QCOMPARE(resets.count(), 0);

    drainEvents();
    QCOMPARE(resets.count(), 1);
    QCOMPARE(m_model->rowCount(), 0);
    QCOMPARE(failures.count(), 1);

    // Once the file reads again, the next change of the table brings the rows back.
    repairFile();
    // The refresh is the table change that brings the rows back; failed() clears and no further
    // readFailed is emitted.
    m_table->refresh();
    drainEvents();
    QVERIFY(!m_model->failed());
    QCOMPARE(m_model->rowCount(), kReports);
    QCOMPARE(m_model->data(m_model->index(0, Part)).toString(), part(1));
    QCOMPARE(failures.count(), 1);
}

// The count that a change of the table asks for fails: no rows, said once.
void TstDataSetModel::failedCountLeavesNoRows()
{
    QSignalSpy failures(m_model.get(), &DataSetModel::readFailed);
    damageFile();
    // Changing the filter makes the model count rows again, and that count reads the damaged file.
    m_table->setFilter(u"AiNrBericht > 2"_s);
    m_table->setFiltered(true);
    drainEvents();
    QCOMPARE(failures.count(), 1);
    QVERIFY(m_model->failed());
    QCOMPARE(m_model->rowCount(), 0);
    // With zero rows, index(0, Part) is invalid, so data answers null here, not an empty string.
    QCOMPARE(m_model->data(m_model->index(0, Part)), QVariant());

    repairFile();
    m_table->refresh();
    drainEvents();
    // The filter still applies after repair: reports 3 to 10 pass, so kReports - 2 rows, which is
    // 8.
    QCOMPARE(m_model->rowCount(), kReports - 2);
    QCOMPARE(failures.count(), 1);
}

ORVIK_TEST_GUILESS_MAIN(TstDataSetModel)
#include "tst_datasetmodel.moc"
