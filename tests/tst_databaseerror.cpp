/*
 * Checks that a database engine failure reaches the user as a DataSetError whose message opens
 * with a German sentence on the cause, while the engine's own text appears only in detail().
 * causes() is data-driven: each row provokes one real SQLite failure on a TDMData1 whose database
 * lives in a TestProgramFolder. It then checks the leading sentence, the absence of the engine
 * text from the message and its presence in the detail. otherFailuresSayWhatWasDone() covers a
 * failure with no known cause, whose message names the table and the action instead.
 */
#include "data/databaseerror.h"
#include "data/dataset.h"
#include "data/msysdat1.h"
#include "datamodulehost.h"
#include "testapplication.h"
#include "testsupport.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// What the user reads when the database engine fails: a German sentence on
// the cause, the engine's own words only as the detail.
class TstDatabaseError : public QObject
{
    Q_OBJECT

private slots:
    void causes_data();
    void causes();
    void otherFailuresSayWhatWasDone();
};

void TstDatabaseError::causes_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("engine");
    QTest::newRow("read-only") << u"read-only"_s << u"Die Datenbank ist schreibgeschützt"_s
                               << u"attempt to write a readonly database"_s;
    QTest::newRow("disk full") << u"full"_s << u"Der Datenträger ist voll"_s << u"database or disk is full"_s;
    QTest::newRow("locked") << u"locked"_s << u"Die Datenbank ist gerade gesperrt"_s << u"database is locked"_s;
    QTest::newRow("damaged") << u"damaged"_s << u"Die Datenbank ist beschädigt"_s << u"file is not a database"_s;
}

void TstDatabaseError::causes()
{
    QFETCH(QString, cause);
    QFETCH(QString, sentence);
    QFETCH(QString, engine);
    TestProgramFolder folder;
    RecordingHost host;
    TDMData1 dm(&host);
    QVERIFY(dm.pDatenbankOeffnen());
    QSqlQuery raw(dm.OrvikDB->sql());
    // Holds a second connection only in the locked row; its presence also tells the cleanup at the
    // end that both named connections must be removed.
    std::unique_ptr<QSqlDatabase> other;

    // The engine fails for real, each time for the cause of the row.
    std::function<void()> fail = [&] {
        // The default action posts a report with a 200000-character text; the read-only and full
        // rows keep it, the other two rows replace it.
        dm.ABSTableBerichte->append();
        dm.ABSTableBerichteAaInhaltBerichtsheft->setValue(QString(200000, u'x'));
        dm.ABSTableBerichte->post();
    };
    if (cause == u"read-only"_s) {
        // With query_only on, SQLite refuses every write on this connection, so the post fails as
        // a write to a read-only database.
        QVERIFY(raw.exec(u"PRAGMA query_only = ON"_s));
    } else if (cause == u"full"_s) {
        QVERIFY(raw.exec(u"PRAGMA max_page_count = 1"_s));
        QVERIFY(raw.exec(u"PRAGMA max_page_count"_s) && raw.next());
        // Fixing the limit at the present size leaves no room for the large text, so the post
        // reports a full disk.
        QVERIFY(raw.exec(u"PRAGMA max_page_count = %1"_s.arg(raw.value(0).toInt())));
    } else if (cause == u"locked"_s) {
        // Another program holds the file; the engine's wait is made short for the test.
        other = std::make_unique<QSqlDatabase>(QSqlDatabase::addDatabase(u"QSQLITE"_s, u"other"_s));
        other->setDatabaseName(folder.databaseFile());
        QVERIFY(other->open());
        // The exclusive transaction holds the file lock until the other connection is closed.
        QVERIFY(QSqlQuery(*other).exec(u"BEGIN EXCLUSIVE"_s));
        fail = [&] {
            QSqlDatabase mine = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"mine"_s);
            mine.setDatabaseName(folder.databaseFile());
            mine.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=1"_s);
            mine.open();
            QSqlQuery q(mine);
            const bool done = q.exec(u"SELECT count(*) FROM Benutzer"_s);
            // The error is copied before the query is dropped and the connection closed, so no
            // statement is still open on "mine" when it is removed at the end.
            const QSqlError error = q.lastError();
            q = QSqlQuery();
            mine.close();
            if (!done)
                throw databaseError(u"Benutzer: Datensätze nicht lesbar"_s, error);
        };
    } else if (cause == u"damaged"_s) {
        // The database is closed first so the file can be overwritten; 100 bytes cover the SQLite
        // header at the file's start, so the engine no longer recognises the file.
        dm.pDatenbankSchliessen();
        QFile f(folder.databaseFile());
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.write(QByteArray(100, 'Z'));
        f.close();
        fail = [&] {
            // Reopening the database and then a table is where the damaged file shows.
            dm.OrvikDB->open();
            dm.ABSTableBenutzer->open();
        };
    }

    try {
        fail();
        QFAIL("no error");
    } catch (const DataSetError& e) {
        QVERIFY2(e.message().startsWith(sentence), qPrintable(e.message()));
        QVERIFY2(!e.message().contains(engine), qPrintable(e.message()));
        QVERIFY2(e.detail().contains(engine), qPrintable(e.detail()));
    }
    // Only the locked row gets here; closing releases the exclusive lock, and removing both names
    // lets the next row register them again.
    if (other) {
        other->close();
        other.reset();
        QSqlDatabase::removeDatabase(u"other"_s);
        QSqlDatabase::removeDatabase(u"mine"_s);
    }
}

void TstDatabaseError::otherFailuresSayWhatWasDone()
{
    TestProgramFolder folder;
    RecordingHost host;
    TDMData1 dm(&host);
    QVERIFY(dm.pDatenbankOeffnen());
    // The trigger aborts every insert into Benutzer with its own text, a failure that matches none
    // of the known causes.
    QVERIFY(
        QSqlQuery(dm.OrvikDB->sql())
            .exec(u"CREATE TRIGGER nein BEFORE INSERT ON Benutzer BEGIN SELECT RAISE(ABORT, 'nicht erlaubt'); END"_s));
    try {
        dm.ABSTableBenutzer->append();
        dm.ABSTableBenutzer->post();
        QFAIL("no error");
    } catch (const DataSetError& e) {
        QVERIFY2(e.message().startsWith(u"Fehler der Datenbank (Benutzer: "_s), qPrintable(e.message()));
        QVERIFY(!e.message().contains(u"nicht erlaubt"_s));
        QVERIFY(e.detail().contains(u"nicht erlaubt"_s));
    }
}

ORVIK_TEST_GUILESS_MAIN(TstDatabaseError)
#include "tst_databaseerror.moc"
