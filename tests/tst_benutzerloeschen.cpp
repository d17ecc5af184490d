/*
 * Tests deleting one apprentice with pBenutzerLoeschen and resetting with pDatenbankZuruecksetzen
 * on a TDMData1 that each test builds over a fresh TestProgramFolder. init opens the database and
 * fixes the clock, and cleanup tears both down again. createApprentice adds an apprentice with a
 * topic, two counters and two report files. Each test snapshots rows with rowsOf, deletes, and
 * then compares rows, table counts, files on disk and the messages collected by m_host. sql fails
 * the test on any SQL error, while count reports failure as -1 so the following comparison shows
 * the mismatch.
 */
#include "data/msysdat1.h"
#include "datamodulehost.h"
#include "helpers/timeseam.h"
#include "testapplication.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

// Removing an apprentice with everything that is his, and the reset.
class TstBenutzerLoeschen : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void deletingOneOfTwoLeavesTheOther();
    void reportsOfNoHalfGo_data();
    void reportsOfNoHalfGo();
    void foldersThatAreNotEmptyStay();
    void failureKeepsEverything();
    void lastOneResetsToTheTemplate();
    void resetRemovesEveryApprentice();

private:
    // Binds the values positionally in list order; a failed prepare or exec fails the test and
    // returns at once through QVERIFY.
    void sql(const QString& statement, const QVariantList& values = {});
    // Returns the first column of the first row, or -1 if exec fails or yields no row, without
    // failing the test itself.
    int count(const QString& statement, const QVariantList& values = {});
    // Selects by key order, so a snapshot taken before a deletion compares line by line with one
    // taken after; topics are found through the apprentice's reports.
    QStringList rowsOf(int apprentice);
    int createApprentice();
    // Pads the number to three digits, so apprentice 7 lives in data/Benutzer_007.
    QString folderOf(int apprentice) const
    {
        return m_folder->path(u"data/Benutzer_%1"_s.arg(apprentice, 3, 10, QChar(u'0')));
    }
    void touch(const QString& path);

    // Owns the temporary program folder whose data subfolder is the host's base.
    std::unique_ptr<TestProgramFolder> m_folder;
    // Collects what the data module reports (infos, plain, closeRequests), which the tests check
    // after deleting; m_dm holds its address, so it must outlive m_dm.
    FolderHost m_host;
    std::unique_ptr<TDMData1> m_dm;
};

void TstBenutzerLoeschen::init()
{
    m_folder = std::make_unique<TestProgramFolder>();
    // A fresh host, so messages from an earlier test never reach this one's checks.
    m_host = FolderHost();
    // The base must be set before the data module is built on the host.
    m_host.setBase(m_folder->path(u"data"_s));
    m_dm = std::make_unique<TDMData1>(&m_host);
    QVERIFY(m_dm->pDatenbankOeffnen());
    // A fixed clock of 13 April 2016, 9:00, keeps anything dated by the module the same on every
    // run.
    setCurrentDateTimeForTesting(QDateTime(QDate(2016, 4, 13), QTime(9, 0)));
}

void TstBenutzerLoeschen::cleanup()
{
    // The data module goes first, while the folder it works in still exists.
    m_dm.reset();
    m_folder.reset();
    // An empty QDateTime hands the clock back to real time.
    setCurrentDateTimeForTesting({});
}

void TstBenutzerLoeschen::sql(const QString& statement, const QVariantList& values)
{
    QSqlQuery q(m_dm->OrvikDB->sql());
    QVERIFY(q.prepare(statement));
    for (const QVariant& v : values)
        q.addBindValue(v);
    // The driver's error text becomes the failure message.
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
}

int TstBenutzerLoeschen::count(const QString& statement, const QVariantList& values)
{
    QSqlQuery q(m_dm->OrvikDB->sql());
    q.prepare(statement);
    for (const QVariant& v : values)
        q.addBindValue(v);
    // && binds tighter than ?:, so a failed exec and an empty result both give -1.
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

// Every record that hangs on the apprentice, as text.
QStringList TstBenutzerLoeschen::rowsOf(int apprentice)
{
    QStringList rows;
    const QStringList selects = {
        u"SELECT * FROM Benutzer WHERE SiNrBenutzer = ?"_s,
        u"SELECT * FROM Abschnitte WHERE SiNrBenutzer = ? ORDER BY SiNrAbschnitt"_s,
        u"SELECT * FROM Berichte WHERE SiNrBenutzer = ? ORDER BY SiNrBericht"_s,
        u"SELECT * FROM Themen WHERE SiNrBericht IN (SELECT SiNrBericht FROM Berichte WHERE SiNrBenutzer = ?) "
        "ORDER BY SiNrThema"_s,
        u"SELECT * FROM Counter WHERE SiNrBenutzer = ? ORDER BY SiNrCounter"_s,
        u"SELECT * FROM Fachberichte WHERE SiNrBenutzer = ? ORDER BY SiNrFachbericht"_s,
    };
    // Rows of all six selects are appended in list order, each row as its columns joined by '|'.
    for (const QString& select : selects) {
        QSqlQuery q(m_dm->OrvikDB->sql());
        q.prepare(select);
        q.addBindValue(apprentice);
        q.exec();
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            rows << values.join(u'|');
        }
    }
    return rows;
}

int TstBenutzerLoeschen::createApprentice()
{
    // Creating the apprentice leaves him as the current Benutzer record, which is where his number
    // is read from.
    m_dm->pBenutzerAnlegen();
    // The folders must exist before touch writes the report files into them.
    m_dm->pBenutzerVerzeichnisseAnlegen();
    const int apprentice = m_dm->ABSTableBenutzerSiNrBenutzer->asInteger();
    // A topic on his first report, counters, and a report file in each half.
    sql(u"INSERT INTO Themen (SiNrBericht, AaThemenZeile1) SELECT SiNrBericht, 'Kehrarbeiten' FROM Berichte "
        "WHERE SiNrBenutzer = ? AND AiNrBericht = 1"_s,
        {apprentice});
    // Two counter rows, for plans 1 and 2, both tied to this apprentice.
    sql(u"INSERT INTO Counter (SiNrBenutzer, SiNrAusbildungsplan, UiAnzahlVergeben) VALUES (?, 1, 3), (?, 2, 4)"_s,
        {apprentice, apprentice});
    touch(folderOf(apprentice) + u"/1. Hälfte/Bericht_01.rtf"_s);
    touch(folderOf(apprentice) + u"/2. Hälfte/Bericht_80.rtf"_s);
    // Rows added by raw SQL reach the module's tables only after a refresh.
    for (DataSetTable* t : {m_dm->ABSTableThemen, m_dm->ABSTableCounter})
        t->refresh();
    return apprentice;
}

void TstBenutzerLoeschen::touch(const QString& path)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write("x");
}

void TstBenutzerLoeschen::deletingOneOfTwoLeavesTheOther()
{
    const int first = createApprentice();
    const int second = createApprentice();
    const QStringList secondRows = rowsOf(second);
    // 1 Benutzer + 2 halves + 156 reports + 1 topic + 2 counters + 25 Fachberichte = 187 lines.
    QCOMPARE(secondRows.size(), 1 + 2 + 156 + 1 + 2 + 25);
    QCOMPARE(rowsOf(first).size(), secondRows.size());
    // The second createApprentice left the second one current, so this moves deletion onto the
    // first.
    m_dm->ABSTableBenutzer->first();
    QCOMPARE(m_dm->ABSTableBenutzerSiNrBenutzer->asInteger(), first);

    m_dm->pBenutzerLoeschen();

    QCOMPARE(rowsOf(first), QStringList());
    // The survivor's rows must come back unchanged, field for field.
    QCOMPARE(rowsOf(second), secondRows);
    QCOMPARE(count(u"SELECT count(*) FROM Themen"_s), 1);
    QCOMPARE(m_dm->ABSTableBenutzer->recordCount(), 1);
    QCOMPARE(m_dm->ABSTableBenutzerSiNrBenutzer->asInteger(), second);
    QCOMPARE(m_dm->ABSTableFachberichte->recordCount(), 25); // the tables show what is left
    QCOMPARE(m_dm->ABSTableAbschnitte->recordCount(), 2);
    // The whole folder of the deleted apprentice goes, not just his files.
    QVERIFY(!QFileInfo::exists(folderOf(first)));
    QVERIFY(QFile::exists(folderOf(second) + u"/2. Hälfte/Bericht_80.rtf"_s));
}

// The extra report is deleted both beside existing halves and when the apprentice has no half at
// all.
void TstBenutzerLoeschen::reportsOfNoHalfGo_data()
{
    QTest::addColumn<bool>("withHalves");
    QTest::newRow("beside his halves") << true;
    QTest::newRow("without any half") << false;
}

void TstBenutzerLoeschen::reportsOfNoHalfGo()
{
    QFETCH(bool, withHalves);
    const int other = createApprentice();
    // No first() follows, so the current record, and the one deleted, is this apprentice.
    const int apprentice = createApprentice();
    if (!withHalves)
        sql(u"DELETE FROM Abschnitte WHERE SiNrBenutzer = ?"_s, {apprentice});
    // Report 999 is tied to the apprentice only, not to any of his halves.
    sql(u"INSERT INTO Berichte (SiNrBenutzer, AiNrBericht, UaThema) VALUES (?, 999, 'ohne Hälfte')"_s, {apprentice});
    // No bind value: only this apprentice has a report 999.
    sql(u"INSERT INTO Themen (SiNrBericht, AaThemenZeile1) SELECT SiNrBericht, 'ohne' FROM Berichte WHERE "
        "AiNrBericht = 999"_s);
    const QStringList otherRows = rowsOf(other);
    for (DataSetTable* t : {m_dm->ABSTableAbschnitte, m_dm->ABSTableBerichte, m_dm->ABSTableThemen})
        t->refresh();

    m_dm->pBenutzerLoeschen();

    QCOMPARE(count(u"SELECT count(*) FROM Berichte WHERE SiNrBenutzer = ?"_s, {apprentice}), 0);
    QCOMPARE(count(u"SELECT count(*) FROM Themen WHERE AaThemenZeile1 = 'ohne'"_s), 0);
    QCOMPARE(rowsOf(other), otherRows);
}

void TstBenutzerLoeschen::foldersThatAreNotEmptyStay()
{
    const int apprentice = createApprentice();
    const int second = createApprentice();
    // A file and a folder that deletion did not create, which must survive it.
    touch(folderOf(apprentice) + u"/1. Hälfte/notiz.txt"_s);
    QVERIFY(QDir().mkdir(folderOf(apprentice) + u"/2. Hälfte/Bilder"_s));
    m_dm->ABSTableBenutzer->first();

    m_dm->pBenutzerLoeschen();

    QCOMPARE(rowsOf(apprentice), QStringList());
    QVERIFY(!QFile::exists(folderOf(apprentice) + u"/1. Hälfte/Bericht_01.rtf"_s));
    QVERIFY(!QFile::exists(folderOf(apprentice) + u"/2. Hälfte/Bericht_80.rtf"_s));
    QVERIFY(QFile::exists(folderOf(apprentice) + u"/1. Hälfte/notiz.txt"_s));
    QVERIFY(QFileInfo::exists(folderOf(apprentice) + u"/2. Hälfte/Bilder"_s));
    // Leftover folders raise neither an info nor a plain message.
    QVERIFY(m_host.infos.isEmpty() && m_host.plain.isEmpty());

    // Folders that are not there are no failure either.
    QCOMPARE(m_dm->ABSTableBenutzerSiNrBenutzer->asInteger(), second);
    // The second's folder is removed completely beforehand.
    QVERIFY(QDir(folderOf(second)).removeRecursively());
    m_dm->pBenutzerLoeschen();
    QVERIFY(m_dm->ABSTableBenutzer->isEmpty());
    QVERIFY(m_host.infos.isEmpty() && m_host.plain.isEmpty());
}

void TstBenutzerLoeschen::failureKeepsEverything()
{
    const int first = createApprentice();
    const int second = createApprentice();
    const QStringList firstRows = rowsOf(first);
    // The trigger aborts every delete on Fachberichte, so pBenutzerLoeschen fails partway through.
    sql(u"CREATE TRIGGER gesperrt BEFORE DELETE ON Fachberichte BEGIN SELECT RAISE(ABORT, 'gesperrt'); END"_s);
    m_dm->ABSTableBenutzer->first();

    // The DataSetError must reach the caller.
    QVERIFY_THROWS_EXCEPTION(DataSetError, m_dm->pBenutzerLoeschen());

    // None of his records went, and his files stay with them.
    QCOMPARE(rowsOf(first), firstRows);
    // Both apprentices stay loaded, the first still current and all 2 × 156 reports still in the
    // table.
    QCOMPARE(m_dm->ABSTableBenutzer->recordCount(), 2);
    QCOMPARE(m_dm->ABSTableBenutzerSiNrBenutzer->asInteger(), first);
    QCOMPARE(m_dm->ABSTableBerichte->recordCount(), 2 * 156);
    QVERIFY(QFile::exists(folderOf(first) + u"/1. Hälfte/Bericht_01.rtf"_s));
    // The failed deletion leaves no transaction open.
    QVERIFY(!m_dm->OrvikDB->inTransaction());
    QVERIFY(second != first);
}

void TstBenutzerLoeschen::lastOneResetsToTheTemplate()
{
    const int apprentice = createApprentice();
    // Clutter in and around the database folder: a backup file, a subfolder with a file, a file
    // next to it, and a link to a file outside.
    const QString databaseFolder = m_folder->path(u"data/Datenbank/"_s);
    touch(databaseFolder + u"alt.bak"_s);
    QVERIFY(QDir().mkdir(databaseFolder + u"Archiv"_s));
    touch(databaseFolder + u"Archiv/behalten.abs"_s);
    touch(m_folder->path(u"data/behalten.txt"_s));
    touch(m_folder->path(u"hilfe/Ziel.pdf"_s));
    QVERIFY(QFile::link(m_folder->path(u"hilfe/Ziel.pdf"_s), databaseFolder + u"Verweis.pdf"_s));
    // The curriculum count, taken before the reset, that the fresh template must match.
    const int curriculum = m_dm->ABSTableLehrplan->recordCount();

    // Deleting the only apprentice resets to the template instead.
    m_dm->pBenutzerLoeschen();

    // A fresh copy of the template: the curriculum and nobody.
    for (DataSetTable* t : {m_dm->ABSTableBenutzer, m_dm->ABSTableAbschnitte, m_dm->ABSTableBerichte,
                            m_dm->ABSTableThemen, m_dm->ABSTableCounter, m_dm->ABSTableFachberichte}) {
        QVERIFY(t->active());
        QCOMPARE(t->recordCount(), 0);
    }
    QCOMPARE(m_dm->ABSTableLehrplan->recordCount(), curriculum);
    QCOMPARE(count(u"SELECT count(*) FROM Berichte"_s), 0);
    QVERIFY(!QFileInfo::exists(folderOf(apprentice)));
    // Only the files of the database folder itself went.
    QVERIFY(!QFile::exists(databaseFolder + u"alt.bak"_s));
    // The link itself is gone, while its target in hilfe remains.
    QVERIFY(!QFileInfo(databaseFolder + u"Verweis.pdf"_s).isSymLink());
    QVERIFY(QFile::exists(m_folder->path(u"hilfe/Ziel.pdf"_s)));
    QVERIFY(QFile::exists(databaseFolder + u"Archiv/behalten.abs"_s));
    QVERIFY(QFile::exists(m_folder->path(u"data/behalten.txt"_s)));
    QVERIFY(QFile::exists(m_folder->templateFile()));

    // And the next apprentice starts from there.
    m_dm->pBenutzerAnlegen();
    QCOMPARE(m_dm->ABSTableBenutzer->recordCount(), 1);
    QCOMPARE(count(u"SELECT count(*) FROM Berichte"_s), 156);
}

void TstBenutzerLoeschen::resetRemovesEveryApprentice()
{
    const int first = createApprentice();
    const int second = createApprentice();
    // Resets with two apprentices present, both of whose folders must go.
    m_dm->pDatenbankZuruecksetzen();
    QVERIFY(m_dm->ABSTableBenutzer->active());
    QVERIFY(m_dm->ABSTableBenutzer->isEmpty());
    QVERIFY(!QFileInfo::exists(folderOf(first)));
    QVERIFY(!QFileInfo::exists(folderOf(second)));
    // The reset neither reports info nor asks to close.
    QVERIFY(m_host.infos.isEmpty() && m_host.closeRequests == 0);
}

ORVIK_TEST_GUILESS_MAIN(TstBenutzerLoeschen)
#include "tst_benutzerloeschen.moc"
