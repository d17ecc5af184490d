/*
 * Checks how the data module handles report files on a fresh program folder: the RTF name it
 * builds for the current report, renaming stored report files to that name, creating an
 * apprentice's folders, and setting the training start. Each case gets a new TestProgramFolder, a
 * FolderHost whose base is that folder's "data" directory, and a TDMData1 opened over that host,
 * with the clock held at Wednesday 2 September 2015, 10:00. Rows come either from the module's own
 * pBenutzerAnlegen or from raw SQL through sql(). After raw writes, the module's tables are
 * refreshed so their cursors see the rows. Results are read back with plain queries or file
 * checks.
 */
#include "data/msysdat1.h"
#include "datamodulehost.h"
#include "helpers/timeseam.h"
#include "testapplication.h"
#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

// Training start, report file names, renaming and the apprentices' folders.
class TstReportFiles : public QObject
{
    Q_OBJECT

private slots:
    // Builds the fixture in dependency order: the folder first because base() reads it, then the
    // host with its base, then the module, which keeps a pointer to m_host. Assigning a fresh
    // FolderHost drops the patterns an earlier case changed, since renamingWithoutFolders and
    // folders both edit m_host.patterns. The clock is fixed after the database opens, and every
    // report date expected below follows from 2 September 2015.
    void init();
    // Releases in reverse order of creation, so the module goes before the folder its base lies
    // in. The empty QDateTime clears the clock that init fixed.
    void cleanup();

    void fileName_data();
    void fileName();
    void renaming();
    void renamingLeavesTablesWhereTheyWere();
    void renamingWithoutFolders();
    void folders_data();
    void folders();
    void trainingStartDatesHisReportsOnly();

private:
    // Runs one statement on the module's own connection. Values are bound positionally, in list
    // order, to the ? marks. A failed prepare or exec fails the case, and the exec failure names
    // the statement.
    void sql(const QString& statement, const QVariantList& values = {});
    // Adds an apprentice through the module and returns his key, read from the Benutzer table's
    // current record, which the module leaves on the new row. The other cases show what comes with
    // him: reports numbered up to 156.
    int createApprentice();
    // Writes a small RTF file at a path relative to the data folder, creating missing parent
    // folders first. The path may climb out with "..", which renaming uses to place a file beside
    // the data folder.
    void touch(const QString& relative);
    // The data folder below the program folder; init hands the same path to the host as its base,
    // and the report names stored in these cases are relative to it.
    QString base() const { return m_folder->path(u"data"_s); }

    // Owns the program folder for one case; cleanup resets it after the module.
    std::unique_ptr<TestProgramFolder> m_folder;
    // init passes it to the module by address, so it must outlive m_dm; members are destroyed in
    // reverse order of declaration, and m_dm is declared after it.
    FolderHost m_host;
    std::unique_ptr<TDMData1> m_dm;
};

void TstReportFiles::init()
{
    m_folder = std::make_unique<TestProgramFolder>();
    m_host = FolderHost();
    m_host.setBase(base());
    m_dm = std::make_unique<TDMData1>(&m_host);
    QVERIFY(m_dm->pDatenbankOeffnen());
    setCurrentDateTimeForTesting(QDateTime(QDate(2015, 9, 2), QTime(10, 0)));
}

void TstReportFiles::cleanup()
{
    m_dm.reset();
    m_folder.reset();
    setCurrentDateTimeForTesting({});
}

void TstReportFiles::sql(const QString& statement, const QVariantList& values)
{
    QSqlQuery q(m_dm->OrvikDB->sql());
    QVERIFY(q.prepare(statement));
    for (const QVariant& v : values)
        q.addBindValue(v);
    QVERIFY2(q.exec(), qPrintable(statement));
}

int TstReportFiles::createApprentice()
{
    m_dm->pBenutzerAnlegen();
    return m_dm->ABSTableBenutzerSiNrBenutzer->asInteger();
}

void TstReportFiles::touch(const QString& relative)
{
    const QString path = base() + u'/' + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\\rtf1 Rückseite}");
}

// Each row holds one report's inputs and the name expected relative to the data folder, all for
// the week from Monday 31 August 2015, so the date part is always 31-08-2015 to 06-09-2015.
// Numbers are padded with zeros to three digits for the apprentice and two for the report and
// week, and wider values keep all their digits: 7 gives Benutzer_007, 3 gives Bericht_03, while
// 1000 and 105 stay whole. Names of the form "N. Jahr" or "N. Jahr M. Hälfte" become Aj_N or
// Aj_N-M, in any ASCII case, after surrounding blanks and control characters are trimmed. Every
// other name, "1. Hälfte" included, is used as stored.
void TstReportFiles::fileName_data()
{
    QTest::addColumn<int>("apprenticeNumber");
    QTest::addColumn<QString>("section");
    QTest::addColumn<int>("report");
    QTest::addColumn<int>("week");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QString>("expected");
    const QDate monday(2015, 8, 31);
    QTest::newRow("apprentice 7, report 3, week 36 of 2015")
        << 7 << u"1. Hälfte"_s << 3 << 36 << monday
        << u"Benutzer_007/1. Hälfte/Bericht_03_KW36_(31-08-2015_bis_06-09-2015).rtf"_s;
    QTest::newRow("four and three digits")
        << 1000 << u"2. Hälfte"_s << 100 << 105 << monday
        << u"Benutzer_1000/2. Hälfte/Bericht_100_KW105_(31-08-2015_bis_06-09-2015).rtf"_s;
    QTest::newRow("first year") << 12 << u"1. Jahr"_s << 1 << 1 << monday
                                << u"Benutzer_012/Aj_1/Bericht_01_KW01_(31-08-2015_bis_06-09-2015).rtf"_s;
    QTest::newRow("A to Z in either case") << 1 << u"2. JAHR 1. Hälfte"_s << 1 << 1 << monday
                                           << u"Benutzer_001/Aj_2-1/Bericht_01_KW01_(31-08-2015_bis_06-09-2015).rtf"_s;
    // Ä is not folded to ä, so this name does not match the year form and stays exactly as stored.
    QTest::newRow("but not ä") << 1 << u"2. Jahr 2. HÄlfte"_s << 1 << 1 << monday
                               << u"Benutzer_001/2. Jahr 2. HÄlfte/Bericht_01_KW01_(31-08-2015_bis_06-09-2015).rtf"_s;
    QTest::newRow("second half of the second year")
        << 1 << u"2. jahr 2. Hälfte"_s << 1 << 1 << monday
        << u"Benutzer_001/Aj_2-2/Bericht_01_KW01_(31-08-2015_bis_06-09-2015).rtf"_s;
    QTest::newRow("capitals and a leading blank")
        << 1 << u" 3. JAHR"_s << 1 << 1 << monday
        << u"Benutzer_001/Aj_3/Bericht_01_KW01_(31-08-2015_bis_06-09-2015).rtf"_s;
    QTest::newRow("control characters trimmed")
        << 1 << u"\t1. jahr\n"_s << 1 << 1 << monday
        << u"Benutzer_001/Aj_1/Bericht_01_KW01_(31-08-2015_bis_06-09-2015).rtf"_s;
    // Trimming only applies to names that turn into an Aj_ form; here both blanks survive in the
    // folder name.
    QTest::newRow("other names keep their blanks")
        << 1 << u" Sonderteil "_s << 1 << 1 << monday
        << u"Benutzer_001/ Sonderteil /Bericht_01_KW01_(31-08-2015_bis_06-09-2015).rtf"_s;
    // Percent signs, quotes and backslashes in a section name pass into the path unchanged.
    QTest::newRow("percent, quote and backslash stay literal")
        << 1 << u"100%d 'a\\b' %s"_s << 1 << 1 << monday
        << u"Benutzer_001/100%d 'a\\b' %s/Bericht_01_KW01_(31-08-2015_bis_06-09-2015).rtf"_s;
}

// Puts exactly one apprentice, one section and one report in place with raw SQL, tied together by
// keys 5 and 9. It then asks the module for the name of its current report.
void TstReportFiles::fileName()
{
    QFETCH(int, apprenticeNumber);
    QFETCH(QString, section);
    QFETCH(int, report);
    QFETCH(int, week);
    QFETCH(QDate, from);
    QFETCH(QString, expected);
    sql(u"INSERT INTO Benutzer (SiNrBenutzer, UaName) VALUES (?, 'x')"_s, {apprenticeNumber});
    sql(u"INSERT INTO Abschnitte (SiNrAbschnitt, SiNrBenutzer, AaBezeichnung) VALUES (5, ?, ?)"_s,
        {apprenticeNumber, section});
    // Dates are stored as ISO text, the end six days after the start: 2015-08-31 to 2015-09-06
    // gives the "(31-08-2015_bis_06-09-2015)" part.
    sql(u"INSERT INTO Berichte (SiNrBericht, SiNrAbschnitt, SiNrBenutzer, AiNrBericht, AiNrWoche, AdVon, AdBis) "
        "VALUES (9, 5, ?, ?, ?, ?, ?)"_s,
        {apprenticeNumber, report, week, from.toString(Qt::ISODate), from.addDays(6).toString(Qt::ISODate)});
    // The raw inserts bypass the module's tables, so each table is refreshed to see them. Each is
    // then moved to its first record, which the expected name assumes is the inserted row.
    for (DataSetTable* t : {m_dm->ABSTableBenutzer, m_dm->ABSTableAbschnitte, m_dm->ABSTableBerichte}) {
        t->refresh();
        t->first();
    }
    QCOMPARE(m_dm->pRTFDateiname(), expected);
}

// Renaming is checked case by case on reports 1 to 5 of one apprentice. A second apprentice's
// named report must be left alone. The folder name pads the key to three digits with zeros, as in
// fileName.
void TstReportFiles::renaming()
{
    // Created first, so the apprentice under test is the module's current one when renaming runs.
    const int other = createApprentice();
    const int apprenticeNumber = createApprentice();
    m_dm->pBenutzerVerzeichnisseAnlegen();
    const QString folder = u"Benutzer_%1"_s.arg(apprenticeNumber, 3, 10, QChar(u'0'));
    // Looks up a report's key from apprentice and report number. It returns -1 when no row
    // matches, which makes the later update or read match nothing.
    auto reportKey = [&](int apprentice, int number) {
        QSqlQuery q(m_dm->OrvikDB->sql());
        q.prepare(u"SELECT SiNrBericht FROM Berichte WHERE SiNrBenutzer = ? AND AiNrBericht = ?"_s);
        q.addBindValue(apprentice);
        q.addBindValue(number);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    };
    auto setName = [&](int apprentice, int number, const QString& name) {
        sql(u"UPDATE Berichte SET UaRTFName = ? WHERE SiNrBericht = ?"_s, {name, reportKey(apprentice, number)});
    };
    // Reads the stored name by key. "?" marks a missing row, distinct from the empty string that a
    // report without a name yields.
    auto nameOf = [&](int apprentice, int number) {
        QSqlQuery q(m_dm->OrvikDB->sql());
        q.prepare(u"SELECT UaRTFName FROM Berichte WHERE SiNrBericht = ?"_s);
        q.addBindValue(reportKey(apprentice, number));
        return q.exec() && q.next() ? q.value(0).toString() : u"?"_s;
    };
    // Created on Wednesday 2 September 2015: report 1 is week 36, report 105 lies in the second half.
    const QString new1 = folder + u"/1. Hälfte/Bericht_01_KW36_(31-08-2015_bis_06-09-2015).rtf"_s;
    // Each later report is one week on: report 2 is week 37 from 07-09-2015, report 3 is week 38
    // from 14-09-2015.
    const QString new2 = folder + u"/1. Hälfte/Bericht_02_KW37_(07-09-2015_bis_13-09-2015).rtf"_s;
    const QString new3 = folder + u"/1. Hälfte/Bericht_03_KW38_(14-09-2015_bis_20-09-2015).rtf"_s;
    // Report 1 has an existing file under an old name and is expected to move to new1.
    setName(apprenticeNumber, 1, folder + u"/1. Hälfte/alt_1.rtf"_s);
    touch(folder + u"/1. Hälfte/alt_1.rtf"_s);
    // Report 2 names a file that is never created.
    setName(apprenticeNumber, 2, folder + u"/1. Hälfte/fehlt.rtf"_s);
    // Report 3 has a file, but new3 is touched as well, so its target name is already taken.
    setName(apprenticeNumber, 3, folder + u"/1. Hälfte/alt_3.rtf"_s);
    touch(folder + u"/1. Hälfte/alt_3.rtf"_s);
    touch(new3); // the new name is taken: the file stays and keeps its name in the record
    // Report 4 names a path that leaves the data folder through "..".
    setName(apprenticeNumber, 4, u"../hilfe/draussen.rtf"_s);
    touch(u"../hilfe/draussen.rtf"_s); // outside his folder: never moved
    setName(other, 1, u"Benutzer_%1/1. Hälfte/alt_1.rtf"_s.arg(other, 3, 10, QChar(u'0')));
    // Only the report table is refreshed, since the names were written behind it with raw SQL.
    for (DataSetTable* t : {m_dm->ABSTableBerichte})
        t->refresh();

    m_dm->pRTFDateienUmbenennen();

    // One result per case: moved and renamed; renamed in the record only; kept because the target
    // exists; kept because it lies outside; untouched because it has no name; the other apprentice
    // untouched; the current apprentice unchanged.
    QCOMPARE(nameOf(apprenticeNumber, 1), new1);
    QVERIFY(QFile::exists(base() + u'/' + new1));
    QVERIFY(!QFile::exists(base() + u'/' + folder + u"/1. Hälfte/alt_1.rtf"_s));
    QCOMPARE(nameOf(apprenticeNumber, 2), new2); // a missing file still gets the new name
    QCOMPARE(nameOf(apprenticeNumber, 3), folder + u"/1. Hälfte/alt_3.rtf"_s);
    QVERIFY(QFile::exists(base() + u'/' + folder + u"/1. Hälfte/alt_3.rtf"_s));
    QCOMPARE(nameOf(apprenticeNumber, 4), u"../hilfe/draussen.rtf"_s);
    QVERIFY(QFile::exists(m_folder->path(u"hilfe/draussen.rtf"_s)));
    QCOMPARE(nameOf(apprenticeNumber, 5), QString()); // no name: never touched
    QCOMPARE(nameOf(other, 1), u"Benutzer_%1/1. Hälfte/alt_1.rtf"_s.arg(other, 3, 10, QChar(u'0')));
    QCOMPARE(m_dm->ABSTableBenutzerSiNrBenutzer->asInteger(), apprenticeNumber);
}

// The module's report and section tables stand where a user left them: filtered to one half and
// part of this apprentice, on the fourth record, and on the last section. Renaming and a new
// training start must leave the bookmarks, filter, record count and index as they found them,
// while still acting on all of the apprentice's reports.
void TstReportFiles::renamingLeavesTablesWhereTheyWere()
{
    createApprentice();
    const int apprenticeNumber = createApprentice();
    DataSetTable& reports = *m_dm->ABSTableBerichte;
    DataSetTable& sections = *m_dm->ABSTableAbschnitte;
    // As the main window leaves them: his reports of one half and part, somewhere in the middle.
    reports.setFilter(u"SiNrBenutzer = '%1' AND AaAbschnitt = '2. Hälfte' AND AaTeil = 'B'"_s.arg(apprenticeNumber));
    reports.setFiltered(true);
    reports.setRecNo(4);
    sections.last();
    const auto report = reports.bookmark();
    const auto half = sections.bookmark();
    // The filtered count, compared afterwards to show that the same filter is in force again.
    const int admitted = reports.recordCount();
    // Three of his reports, from the first number to the last, get a name, so the renaming has
    // work beyond the filtered records.
    sql(u"UPDATE Berichte SET UaRTFName = 'x.rtf' WHERE SiNrBenutzer = ? AND AiNrBericht IN (1, 80, 156)"_s,
        {apprenticeNumber});
    reports.refresh();

    m_dm->pRTFDateienUmbenennen();
    // The training start is set between the renaming and the checks, so the checks cover both
    // calls.
    m_dm->pAusbildungsbeginnSetzen(QDateTime(QDate(2015, 9, 3), QTime(8, 0)));

    QCOMPARE(reports.bookmark(), report);
    QCOMPARE(sections.bookmark(), half);
    QVERIFY(reports.filtered());
    QCOMPARE(reports.recordCount(), admitted);
    QCOMPARE(reports.indexName(), u"idxPrimaryKey"_s);
    // His reports of both halves were renamed, not only those the filter admits.
    QSqlQuery q(m_dm->OrvikDB->sql());
    // Counts rows across the whole table; 3 matches the three reports given a name above, each now
    // moved into a Benutzer_ folder.
    QVERIFY(q.exec(u"SELECT count(*) FROM Berichte WHERE UaRTFName LIKE 'Benutzer_%'"_s) && q.next());
    QCOMPARE(q.value(0).toInt(), 3);
}

void TstReportFiles::renamingWithoutFolders()
{
    // Without a base folder nothing is moved (least of all at the file system's root).
    m_host.patterns = FolderPatterns();
    const int apprenticeNumber = createApprentice();
    sql(u"UPDATE Berichte SET UaRTFName = 'alt.rtf' WHERE SiNrBenutzer = ? AND AiNrBericht = 1"_s, {apprenticeNumber});
    m_dm->ABSTableBerichte->refresh();
    m_dm->pRTFDateienUmbenennen();
    m_dm->pBenutzerVerzeichnisseAnlegen();
    QSqlQuery q(m_dm->OrvikDB->sql());
    // The name is rewritten in the record even though no file moved, as for the missing file in
    // renaming.
    QVERIFY(q.exec(u"SELECT UaRTFName FROM Berichte WHERE AiNrBericht = 1"_s) && q.next());
    QCOMPARE(q.value(0).toString(), u"Benutzer_%1/1. Hälfte/Bericht_01_KW36_(31-08-2015_bis_06-09-2015).rtf"_s.arg(
                                        apprenticeNumber, 3, 10, QChar(u'0')));
    // The folder creation above must not have made the apprentice's folder at the root.
    QVERIFY(!QFileInfo::exists(u"/Benutzer_%1"_s.arg(apprenticeNumber, 3, 10, QChar(u'0'))));
}

// Each row gives the base below the program folder, four section names (empty for no pattern) and
// the folders expected under data, sorted. "one level at a time" shows that only one missing level
// is made: "1. Hälfte/Teil A" is skipped because its parent is absent. "missing parent" points the
// base at a folder that does not exist, so nothing is made. "%%" in a pattern yields a single "%".
void TstReportFiles::folders_data()
{
    QTest::addColumn<QString>("baseBelow"); // below the program folder
    QTest::addColumn<QStringList>("sections");
    QTest::addColumn<QStringList>("made");
    QTest::newRow("his folder, then the halves")
        << u"data"_s << QStringList{u"1. Hälfte"_s, u"2. Hälfte"_s, QString(), QString()}
        << QStringList{u"Benutzer_001"_s, u"Benutzer_001/1. Hälfte"_s, u"Benutzer_001/2. Hälfte"_s};
    QTest::newRow("empty patterns make nothing")
        << u"data"_s << QStringList{QString(), QString(), QString(), QString()} << QStringList{u"Benutzer_001"_s};
    QTest::newRow("one level at a time") << u"data"_s
                                         << QStringList{u"1. Hälfte/Teil A"_s, u"2. Hälfte"_s, QString(), QString()}
                                         << QStringList{u"Benutzer_001"_s, u"Benutzer_001/2. Hälfte"_s};
    QTest::newRow("missing parent makes nothing")
        << u"data/fehlt"_s << QStringList{u"1. Hälfte"_s, u"2. Hälfte"_s, QString(), QString()} << QStringList{};
    QTest::newRow("percent in a name stays literal")
        << u"data"_s << QStringList{u"100%% sicher"_s, QString(), QString(), QString()}
        << QStringList{u"Benutzer_001"_s, u"Benutzer_001/100% sicher"_s};
}

// Each non-empty section name is appended to the apprentice's own folder pattern, so a section
// folder lands inside his folder; an empty name leaves that section's pattern empty.
void TstReportFiles::folders()
{
    QFETCH(QString, baseBelow);
    QFETCH(QStringList, sections);
    QFETCH(QStringList, made);
    const QString root = m_folder->path(baseBelow);
    m_host.setBase(root);
    for (int i = 0; i < 4; ++i)
        m_host.patterns.AbschnittPfadFormat[std::size_t(i)] =
            sections.at(i).isEmpty() ? QString() : m_host.patterns.BenutzerPfadFormat + u'/' + sections.at(i);
    // A raw apprentice with key 1 gives the expected "Benutzer_001" names, and first() makes him
    // the current one.
    sql(u"INSERT INTO Benutzer (SiNrBenutzer, UaName) VALUES (1, 'x')"_s);
    m_dm->ABSTableBenutzer->refresh();
    m_dm->ABSTableBenutzer->first();

    m_dm->pBenutzerVerzeichnisseAnlegen();
    m_dm->pBenutzerVerzeichnisseAnlegen(); // existing folders are no failure

    QStringList found;
    // The walk always starts at data, whatever the base, so folders made anywhere under it are
    // seen. The database's folder is left out because it is not one of the apprentice's.
    QDirIterator it(m_folder->path(u"data"_s), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = QDir(m_folder->path(u"data"_s)).relativeFilePath(it.next());
        if (path != u"Datenbank"_s)
            found << path;
    }
    // Sorted so the comparison does not depend on the iterator's order.
    found.sort();
    QCOMPARE(found, made);
}

// The training start applies to the current apprentice only: his 156 weekly reports are redated,
// and the other apprentice's rows stay exactly as read before.
void TstReportFiles::trainingStartDatesHisReportsOnly()
{
    const int other = createApprentice();
    const int apprenticeNumber = createApprentice();
    // Lists an apprentice's reports as "from to week" strings, ordered by section and then report
    // number, so row i is the i-th week of training.
    auto weeks = [&](int apprentice) {
        QSqlQuery q(m_dm->OrvikDB->sql());
        q.prepare(u"SELECT b.AdVon, b.AdBis, b.AiNrWoche FROM Berichte b JOIN Abschnitte a ON a.SiNrAbschnitt = "
                  "b.SiNrAbschnitt WHERE b.SiNrBenutzer = ? ORDER BY a.SiNrAbschnitt, b.AiNrBericht"_s);
        q.addBindValue(apprentice);
        QStringList rows;
        if (q.exec()) {
            while (q.next())
                rows << q.value(0).toString() + u' ' + q.value(1).toString() + u' ' + q.value(2).toString();
        }
        return rows;
    };
    const QStringList otherBefore = weeks(other);

    // A training start on Sunday 31 January 2016 at night: the date alone is kept.
    m_dm->pAusbildungsbeginnSetzen(QDateTime(QDate(2016, 1, 31), QTime(23, 59)));

    // The time of day is dropped: 23:59 on the 31st stays the 31st.
    QCOMPARE(m_dm->ABSTableBenutzerUdAusbildungsbeginn->value(), QVariant(QDate(2016, 1, 31)));
    QCOMPARE(m_dm->ABSTableBenutzerSiNrBenutzer->asInteger(), apprenticeNumber);
    const QStringList his = weeks(apprenticeNumber);
    QCOMPARE(his.size(), 156);
    // Sunday 31 January 2016 lies in the ISO week starting Monday 25 January, week 4, so the first
    // row reads "2016-01-25 2016-01-31 4". Each following row is seven days later, with weekNumber
    // giving the ISO week.
    QDate monday(2016, 1, 25);
    for (const QString& row : his) {
        QCOMPARE(row, u"%1 %2 %3"_s.arg(monday.toString(Qt::ISODate), monday.addDays(6).toString(Qt::ISODate))
                          .arg(monday.weekNumber()));
        monday = monday.addDays(7);
    }
    QCOMPARE(weeks(other), otherBefore);
}

ORVIK_TEST_GUILESS_MAIN(TstReportFiles)
#include "tst_reportfiles.moc"
