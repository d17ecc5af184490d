/*
 * Tests creating a new apprentice with TDMData1::pBenutzerAnlegen while the clock is fixed by
 * setCurrentDateTimeForTesting. Each test gets a fresh program folder and an opened database in
 * init. It then checks the rows written to Benutzer, Abschnitte, Berichte and Fachberichte, the
 * record each data-module table is left on, and the calls made into the host's progress display.
 * ProgressHost gives the data module a RecordingProgress and counts main-window refreshes, and
 * count reads one number back over the module's own SQL connection. cleanup drops the module
 * before the folder and hands back the clock.
 */
#include "data/msysdat1.h"
#include "datamodulehost.h"
#include "helpers/timeseam.h"
#include "testapplication.h"
#include "testsupport.h"

#include <QSqlQuery>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Remembers the calls into the progress dialog.
class RecordingProgress : public ProgressDisplay
{
public:
    // Records the whole set-up call as one string, so a test can compare the full call list in a
    // single QCOMPARE.
    void pInitialisieren(const QString& text, const QString& status, int maximum1, int step1, int maximum2,
                         int step2) override
    {
        // The two-argument arg fills %1 and %2 in one pass. The single-argument calls that follow
        // then fill %3 to %6 in order.
        calls << u"init %1|%2|%3 %4 %5 %6"_s.arg(text, status).arg(maximum1).arg(step1).arg(maximum2).arg(step2);
    }
    void setBar1Visible(bool visible) override { calls << u"bar1 %1"_s.arg(visible); }
    void showProgress() override { calls << u"show"_s; }
    // Steps go into their own list and hold only the bar number. That keeps calls short: one
    // creation makes 156 steps.
    void pSchritt(int bar) override { steps << bar; }
    void closeProgress() override { calls << u"close"_s; }

    // Every non-step call, in the order the data module made it.
    QStringList calls;
    // The bar index of each step, one entry per pSchritt call.
    QList<int> steps;
};

// Host handed to TDMData1. It serves the recording progress display and counts RefreshMainWindow
// calls, so tests can check both after a creation.
class ProgressHost : public RecordingHost
{
public:
    ProgressDisplay* progressDisplay() override { return &progress; }
    void RefreshMainWindow() override { ++refreshes; }
    RecordingProgress progress;
    int refreshes = 0;
};

// Returns the first column of the first row as an int. It returns -1 when the query fails or
// yields no row, so a broken query never passes for an expected count of zero or more.
int count(TDMData1& dm, const QString& sql)
{
    QSqlQuery q(dm.OrvikDB->sql());
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toInt();
}

} // namespace

// Each slot runs between init and cleanup, so every test starts from a freshly opened database in
// its own folder.
class TstBenutzerAnlegen : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void weeks_data();
    void weeks();
    void wholeRecordBook();
    void progressCounts();
    void sortValue();
    void failureLeavesNothingHalfMade();
    void curriculumVariants();
    void emptyCurriculum();

private:
    // Fixes the current time to 15:30 on the given day, then creates one apprentice. Only the date
    // matters to the checks.
    void createOn(const QDate& day);

    // Holds the database files. It must outlive m_dm, which cleanup ensures by resetting m_dm
    // first.
    std::unique_ptr<TestProgramFolder> m_folder;
    // m_dm keeps this host's address, so the host is declared before it and is never replaced
    // while a module exists.
    ProgressHost m_host;
    // Created in init, after the host has been reset.
    std::unique_ptr<TDMData1> m_dm;
};

void TstBenutzerAnlegen::init()
{
    m_folder = std::make_unique<TestProgramFolder>();
    // Assigning a fresh host clears the recorded calls, steps and refresh count left by the
    // previous test. This happens before the new module takes the host's address.
    m_host = ProgressHost();
    m_dm = std::make_unique<TDMData1>(&m_host);
    // Every test relies on an open database; a failure here aborts the test.
    QVERIFY(m_dm->pDatenbankOeffnen());
}

void TstBenutzerAnlegen::cleanup()
{
    // The module goes first, because it still uses the database files inside the folder.
    m_dm.reset();
    m_folder.reset();
    // Passes a default QDateTime in place of the time createOn fixed.
    setCurrentDateTimeForTesting({});
}

void TstBenutzerAnlegen::createOn(const QDate& day)
{
    // The afternoon time keeps the date well clear of midnight.
    setCurrentDateTimeForTesting(QDateTime(day, QTime(15, 30)));
    m_dm->pBenutzerAnlegen();
}

// Each row gives the creation day, the Monday of its ISO week, and the ISO week numbers of the
// first two reports. For example, Friday 1 January 2016 lies in ISO week 53 of 2015. Its first
// report therefore starts on Monday 28 December 2015, and the second report falls in week 1.
// Monday 29 December 2025 already belongs to week 1 of 2026.
void TstBenutzerAnlegen::weeks_data()
{
    QTest::addColumn<QDate>("created");
    QTest::addColumn<QDate>("firstMonday");
    QTest::addColumn<int>("firstWeek");
    QTest::addColumn<int>("secondWeek");
    QTest::newRow("Wednesday 13 April 2016") << QDate(2016, 4, 13) << QDate(2016, 4, 11) << 15 << 16;
    QTest::newRow("Friday 1 January 2016, week 53") << QDate(2016, 1, 1) << QDate(2015, 12, 28) << 53 << 1;
    QTest::newRow("a Sunday ends its week") << QDate(2016, 4, 17) << QDate(2016, 4, 11) << 15 << 16;
    QTest::newRow("a Monday begins its week") << QDate(2016, 4, 11) << QDate(2016, 4, 11) << 15 << 16;
    QTest::newRow("29 December 2025 is in week 1") << QDate(2025, 12, 29) << QDate(2025, 12, 29) << 1 << 2;
}

void TstBenutzerAnlegen::weeks()
{
    QFETCH(QDate, created);
    QFETCH(QDate, firstMonday);
    QFETCH(int, firstWeek);
    QFETCH(int, secondWeek);
    createOn(created);

    // Limits Berichte to the apprentice just created, which is the Benutzer table's current
    // record.
    DataSetTable& b = *m_dm->ABSTableBerichte;
    b.setFilter(u"SiNrBenutzer = %1"_s.arg(m_dm->ABSTableBenutzerSiNrBenutzer->asInteger()));
    b.setFiltered(true);
    // 156 weekly reports, that is 3 × 52 weeks. The table must stand on report 1 after filtering.
    QCOMPARE(b.recordCount(), 156);
    QCOMPARE(m_dm->ABSTableBerichteAiNrBericht->asInteger(), 1);
    QCOMPARE(m_dm->ABSTableBerichteAdVon->asDate(), firstMonday);
    // A report covers Monday to Sunday: 11 April 2016 to 17 April 2016 in the first row.
    QCOMPARE(m_dm->ABSTableBerichteAdBis->asDate(), firstMonday.addDays(6));
    QCOMPARE(m_dm->ABSTableBerichteAiNrWoche->asInteger(), firstWeek);
    QCOMPARE(m_dm->ABSTableBerichteSiNrLaufendeAnzahl->asInteger(), 1);
    b.next();
    QCOMPARE(m_dm->ABSTableBerichteAdVon->asDate(), firstMonday.addDays(7));
    QCOMPARE(m_dm->ABSTableBerichteAiNrWoche->asInteger(), secondWeek);

    // Week after week, without a gap, through both halves.
    QDate monday = firstMonday;
    int number = 0;
    // Walks all 156 reports. Each must carry the next number and start exactly 7 days after the
    // previous one, with the ISO week number of its Monday. This holds across the boundary between
    // the two halves and across year ends.
    for (b.first(); !b.eof(); b.next()) {
        QCOMPARE(m_dm->ABSTableBerichteAiNrBericht->asInteger(), ++number);
        QCOMPARE(m_dm->ABSTableBerichteAdVon->asDate(), monday);
        QCOMPARE(m_dm->ABSTableBerichteAiNrWoche->asInteger(), monday.weekNumber());
        monday = monday.addDays(7);
    }
    // The training start is the creation day itself, not its Monday: 13 April 2016 stays 13 April
    // although the reports begin on 11 April.
    QCOMPARE(m_dm->ABSTableBenutzerUdAusbildungsbeginn->asDate(), created);
}

// Checks one full creation: the apprentice record, two halves, 156 reports, 25 technical reports,
// and where each table is left.
void TstBenutzerAnlegen::wholeRecordBook()
{
    createOn(QDate(2016, 4, 13));
    TDMData1& dm = *m_dm;
    const int apprentice = dm.ABSTableBenutzerSiNrBenutzer->asInteger();
    QCOMPARE(dm.ABSTableBenutzerUaName->asString(), u"<Neuer Benutzer>"_s);
    // The trainer field is left NULL rather than set to an empty text.
    QVERIFY(dm.ABSTableBenutzerUaAusbilder->isNull());
    // Of the 25 technical reports, 13 belong to the first half and the rest to the second.
    QCOMPARE(count(dm, u"SELECT count(*) FROM Abschnitte"_s), 2);
    QCOMPARE(count(dm, u"SELECT count(*) FROM Fachberichte"_s), 25);
    QCOMPARE(count(dm, u"SELECT count(*) FROM Fachberichte WHERE AaAbschnitt = '1. Hälfte'"_s), 13);

    // Report 79 opens the second half, under the second half's record.
    QSqlQuery q(dm.OrvikDB->sql());
    // Fetches reports 78, 79 and 156 with the half record they point at, sorted by number, so
    // three rows come back in that order.
    QVERIFY(q.exec(
        u"SELECT b.AiNrBericht, b.AaAbschnitt, a.AaBezeichnung, b.AiLaufenderBericht, b.AiNrtTA, b.SiNrLaufendeAnzahl, "
        "b.AaTeil, b.AiStatus, b.AaInhaltBerichtsheft IS NULL, b.AbGeschrieben IS NULL, b.AbUEBA IS NULL "
        "FROM Berichte b JOIN Abschnitte a ON a.SiNrAbschnitt = b.SiNrAbschnitt WHERE b.AiNrBericht IN (78, 79, 156) "
        "ORDER BY b.AiNrBericht"_s));
    QVERIFY(q.next());
    // Report 78, the last of the first half: its half text and its half record agree.
    QCOMPARE(q.value(1).toString(), u"1. Hälfte"_s);
    QCOMPARE(q.value(2).toString(), u"1. Hälfte"_s);
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 79);
    QCOMPARE(q.value(1).toString(), u"2. Hälfte"_s);
    QCOMPARE(q.value(2).toString(), u"2. Hälfte"_s);
    // For report 79, AiLaufenderBericht and AiNrtTA hold the same number.
    QCOMPARE(q.value(3).toInt(), q.value(4).toInt());
    // Report 79 is the first report of its curriculum row, and its status starts at 0.
    QCOMPARE(q.value(5).toInt(), 1);
    QCOMPARE(q.value(7).toInt(), 0);
    // Columns 8 to 10 are IS NULL results. All three being true means that content, the written
    // flag and UEBA start out empty.
    QVERIFY(q.value(8).toBool() && q.value(9).toBool() && q.value(10).toBool());
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 156);

    // Each curriculum row gets AiAnzahl reports numbered 1..AiAnzahl, in its part order.
    QVERIFY(q.exec(u"SELECT l.SiNrAusbildungsplan, l.AiAnzahl, count(b.SiNrBericht), "
                   "max(b.SiNrLaufendeAnzahl), min(b.AaTeil = l.AaTeil), "
                   "min(b.AaTeilAusbildungsberuf = l.AaTeilAusbildungsberufsbilder) "
                   "FROM Lehrplan l LEFT JOIN Berichte b ON b.AiLaufenderBericht = l.SiNrAusbildungsplan "
                   "WHERE l.AiJahresabschnitt > 0 GROUP BY l.SiNrAusbildungsplan"_s));
    // One row per curriculum entry with AiJahresabschnitt above 0. The linked report count and the
    // highest running number must both equal AiAnzahl, and the two min() columns are 1 only when
    // every linked report copies the entry's part texts. An entry with no reports yields NULL from
    // min() and fails the check.
    while (q.next()) {
        QCOMPARE(q.value(2).toInt(), q.value(1).toInt());
        QCOMPARE(q.value(3).toInt(), q.value(1).toInt());
        QCOMPARE(q.value(4).toInt(), 1);
        QCOMPARE(q.value(5).toInt(), 1);
    }
    // No report belongs to anyone but the new apprentice.
    QCOMPARE(count(dm, u"SELECT count(*) FROM Berichte WHERE SiNrBenutzer <> %1"_s.arg(apprentice)), 0);
    // Technical reports swap the two curriculum texts.
    QCOMPARE(count(dm, u"SELECT count(*) FROM Fachberichte f JOIN Lehrplan l ON l.SiNrAusbildungsplan = "
                       "f.SiNrLehrplan WHERE f.AaBezeichnung = l.AaTeilAusbildungsberufsbilder AND "
                       "f.AaBeschreibung = l.AaBezeichnung AND f.AiLfdNrFachbericht = l.AiLfdNr"_s),
             25);

    // Tables stand where the callers expect them.
    QCOMPARE(dm.ABSTableBerichte->recNo(), 1);
    // Technical reports and the curriculum are also left on their first record.
    QCOMPARE(dm.ABSTableFachberichte->recNo(), 1);
    QCOMPARE(dm.ABSTableLehrplan->recNo(), 1);
    // The helper query is closed again after creation.
    QVERIFY(!dm.ABSQuery->active());
    // Creation refreshes the main window exactly once.
    QCOMPARE(m_host.refreshes, 1);
}

// Checks the progress protocol. The set-up call uses a 52-step first bar and a 156-step second
// bar, each stepping by 1. Bar 1 is hidden before show and shown again before close. Every one of
// the 156 steps goes to bar 2, since QList<int>(156, 2) is 156 entries of the value 2.
void TstBenutzerAnlegen::progressCounts()
{
    createOn(QDate(2020, 2, 3));
    const RecordingProgress& p = m_host.progress;
    QCOMPARE(p.calls, (QStringList{u"init Neuer Benutzer wird angelegt... Bitte warten...|"
                                   "Bericht für Woche @2 wird angelegt...|52 1 156 1"_s,
                                   u"bar1 0"_s, u"show"_s, u"bar1 1"_s, u"close"_s}));
    QCOMPARE(p.steps, QList<int>(156, 2));
}

// The first apprentice gets sort value 1.0. After that value is changed to 7.0, the next
// apprentice gets 8.0. The table then stands on that new record, the second one. The database
// holds 2 × 156 = 312 reports.
void TstBenutzerAnlegen::sortValue()
{
    createOn(QDate(2020, 2, 3));
    QCOMPARE(m_dm->ABSTableBenutzerSnSortierung->asFloat(), 1.0);
    m_dm->ABSTableBenutzer->edit();
    m_dm->ABSTableBenutzerSnSortierung->setValue(7.0);
    m_dm->ABSTableBenutzer->post();
    createOn(QDate(2020, 2, 3));
    QCOMPARE(m_dm->ABSTableBenutzerSnSortierung->asFloat(), 8.0);
    QCOMPARE(m_dm->ABSTableBenutzer->recNo(), 2);
    QCOMPARE(count(*m_dm, u"SELECT count(*) FROM Berichte"_s), 312);
}

// The trigger aborts any insert into Berichte once the table holds 200 rows. The second creation
// starts at 156 rows, so its first 44 reports are inserted and the 45th raises the error.
// Everything of the second apprentice must be undone, and the first must stay intact.
void TstBenutzerAnlegen::failureLeavesNothingHalfMade()
{
    createOn(QDate(2020, 2, 3));
    const int firstApprentice = m_dm->ABSTableBenutzerSiNrBenutzer->asInteger();
    QSqlQuery trigger(m_dm->OrvikDB->sql());
    QVERIFY(trigger.exec(u"CREATE TRIGGER voll BEFORE INSERT ON Berichte WHEN (SELECT count(*) FROM "
                         "Berichte) >= 200 BEGIN SELECT RAISE(ABORT, 'Datenträger voll'); END"_s));
    // The database error reaches the caller as a DataSetError.
    QVERIFY_THROWS_EXCEPTION(DataSetError, createOn(QDate(2020, 2, 3)));
    QCOMPARE(count(*m_dm, u"SELECT count(*) FROM Benutzer"_s), 1);
    QCOMPARE(count(*m_dm, u"SELECT count(*) FROM Abschnitte"_s), 2);
    QCOMPARE(count(*m_dm, u"SELECT count(*) FROM Berichte"_s), 156);
    QCOMPARE(count(*m_dm, u"SELECT count(*) FROM Fachberichte"_s), 25);
    // The progress display is closed even on failure.
    QVERIFY(m_host.progress.calls.endsWith(u"close"_s));
    // The tables no longer point at the rolled-back records.
    QCOMPARE(m_dm->ABSTableBenutzer->recordCount(), 1);
    QCOMPARE(m_dm->ABSTableBenutzerSiNrBenutzer->asInteger(), firstApprentice);
    // Neither table is left in edit or insert state after the rollback.
    QCOMPARE(m_dm->ABSTableBenutzer->state(), DataSetTable::State::Browse);
    QCOMPARE(m_dm->ABSTableBerichte->state(), DataSetTable::State::Browse);
}

// Changes three curriculum rows before creation and checks how each change shows in the result.
void TstBenutzerAnlegen::curriculumVariants()
{
    QSqlQuery q(m_dm->OrvikDB->sql());
    // Row 1 gets no weekly report, row 2 belongs to a third half, row 3 carries an overlong text.
    QVERIFY(q.exec(u"UPDATE Lehrplan SET AiAnzahl = 0 WHERE SiNrAusbildungsplan = 1"_s));
    QVERIFY(q.exec(u"UPDATE Lehrplan SET AiJahresabschnitt = 3 WHERE SiNrAusbildungsplan = 2"_s));
    QVERIFY(
        q.exec(u"UPDATE Lehrplan SET AaBezeichnung = '%1' WHERE SiNrAusbildungsplan = 3"_s.arg(QString(1500, u'z'))));
    createOn(QDate(2020, 2, 3));
    TDMData1& dm = *m_dm;
    // Row 1, with AiAnzahl 0, and row 2, in half 3, get no weekly reports. Each still gets one
    // technical report, and row 2's has no half text.
    QCOMPARE(count(dm, u"SELECT count(*) FROM Berichte WHERE AiLaufenderBericht IN (1, 2)"_s), 0);
    QCOMPARE(count(dm, u"SELECT count(*) FROM Fachberichte WHERE SiNrLehrplan = 1"_s), 1);
    QCOMPARE(count(dm, u"SELECT count(*) FROM Fachberichte WHERE SiNrLehrplan = 2 AND AaAbschnitt IS NULL"_s), 1);
    // Rows 18 to 21 of the curriculum produce no technical report.
    QCOMPARE(count(dm, u"SELECT count(*) FROM Fachberichte WHERE SiNrLehrplan BETWEEN 18 AND 21"_s), 0);
    // The 1500-character text is cut to 1000 characters, both in the weekly reports and in the
    // technical report.
    QCOMPARE(count(dm, u"SELECT max(length(AaBezeichnung)) FROM Berichte WHERE AiLaufenderBericht = 3"_s), 1000);
    QCOMPARE(count(dm, u"SELECT max(length(AaBeschreibung)) FROM Fachberichte WHERE SiNrLehrplan = 3"_s), 1000);
    // 142 reports remain, 14 fewer than the 156 the unchanged curriculum gives. The missing ones
    // are the reports rows 1 and 2 no longer get.
    QCOMPARE(count(dm, u"SELECT count(*) FROM Berichte"_s), 156 - 6 - 8);
}

// With no curriculum rows at all, the two halves are still created, but no report or technical
// report is.
void TstBenutzerAnlegen::emptyCurriculum()
{
    QVERIFY(QSqlQuery(m_dm->OrvikDB->sql()).exec(u"DELETE FROM Lehrplan"_s));
    createOn(QDate(2020, 2, 3));
    QCOMPARE(count(*m_dm, u"SELECT count(*) FROM Abschnitte"_s), 2);
    QCOMPARE(count(*m_dm, u"SELECT count(*) FROM Berichte"_s), 0);
    QCOMPARE(count(*m_dm, u"SELECT count(*) FROM Fachberichte"_s), 0);
}

// Runs the tests without creating any windows.
ORVIK_TEST_GUILESS_MAIN(TstBenutzerAnlegen)
#include "tst_benutzeranlegen.moc"
