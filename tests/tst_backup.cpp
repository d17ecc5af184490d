/*
 * Tests backup, restore and database reorganisation by firing the main window's menu actions, with
 * every file dialog and message box answered by the test itself. `init` builds a fresh
 * `ProgramWindows` whose clock is fixed at 2016-01-03 09:07:05, so each backup gets a predictable
 * archive name. It also installs a dialog handler that records each request in `m_requests` and
 * returns `m_dialogAnswer`. Message boxes land in the program's `shown` and `icons` lists, and
 * questions are answered from its `answers`. A test calls `start`, sets its answer, triggers an
 * action and then checks requests, messages, file hashes and whether the tables are still open.
 */
#include "app/startup.h"
#include "data/backuparchive.h"
#include "data/msysdat1.h"
#include "helpers/sysco.h"
#include "helpers/widgets/dialogs.h"
#include "platform/ovcdbtable.h"
#include "programwindows.h"
#include "testapplication.h"
#include "ui/main/benutzerForm.h"
#include "ui/main/berichtslisteFrame.h"
#include "ui/main/mainForm.h"
#include "ziptestsupport.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QUuid>
#include <QtTest>

#include <memory>

// Backup, restore and reorganisation driven through the real main window's
// menu, with the file dialogs and message boxes answered by the test.
class TstBackup : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function, so each test gets its own program folder, clock and dialog
    // handler.
    void init();
    void cleanup();

    // Each test function begins with `start` or a helper that calls it, because `init` only builds
    // the program.
    void backupWritesTheDatedArchive();
    void backupCancelledOrNoFolder();
    void backupHoldsWhatTheOpenFormShows();
    void failedBackupKeepsTheProgramWorking();
    void restoreBringsBackTheBackupAsItWas();
    void backupBeyondFourGigabytesRestores();
    void restoreAsksForABackupInTheDocuments();
    void restoreChecksTheComment_data();
    void restoreChecksTheComment();
    void harmfulArchivesLeaveTheDatabaseAlone_data();
    void harmfulArchivesLeaveTheDatabaseAlone();
    void reorganisationAnsweredNo();
    void reorganisationRepairsAndEnds();
    void failedReorganisationKeepsTheProgramWorking();

private:
    // Starts the program and clears the recorded messages, so start-up messages never count in a
    // test's comparisons.
    void start();
    // Anna, whose first weekly report says "Woche eins".
    void startWithAnnasFirstWeek();
    // Names an apprentice, filling the placeholder row of a fresh database before adding new rows.
    void addApprentice(const QString& name);
    // Fires a main-window action found by its object name.
    void trigger(const char* action);
    QStringList apprentices();
    QString writeArchive(const QString& name, const QByteArray& zip);

    // Recreated per test in `init` and destroyed in `cleanup`.
    std::unique_ptr<ProgramWindows> m_program;
    // A folder outside the program folder that takes archives and stray files, so they never mix
    // with the program's own tree.
    std::unique_ptr<QTemporaryDir> m_outside;
    // Every dialog request in order, cleared per test, so its size counts how many dialogs an
    // action opened.
    QList<dialogs::Request> m_requests;
    // The reply every dialog gets; an empty string is what the tests use for a cancelled dialog.
    QString m_dialogAnswer;
};

namespace {

// The member name the archive library stores the database under, used to build archives by hand.
const QString kMember = QString::fromLatin1(kBackupDatabaseMember);

// True only when the connection is open and all eight tables listed are active. It is checked
// after each action to show the program can go on working.
bool databaseOpen()
{
    if (!DMData1->OrvikDB->isOpen())
        return false;
    for (DataSetTable* t :
         {DMData1->ABSTableBenutzer, DMData1->ABSTableAbschnitte, DMData1->ABSTableBerichte, DMData1->ABSTableLehrplan,
          DMData1->ABSTableThemen, DMData1->ABSTableCounter, DMData1->ABSTableFragen, DMData1->ABSTableFachberichte}) {
        if (!t->active())
            return false;
    }
    return true;
}

} // namespace

// The lambda captures `this`, so it must not outlive the test; `cleanup` removes it first.
void TstBackup::init()
{
    ProgramWindows::Options options;
    options.realProgramFile = true;
    options.now = QDateTime(QDate(2016, 1, 3), QTime(9, 7, 5));
    m_program = std::make_unique<ProgramWindows>(options);
    m_outside = std::make_unique<QTemporaryDir>();
    m_requests.clear();
    dialogs::setHandlerForTesting([this](const dialogs::Request& request) {
        m_requests << request;
        return m_dialogAnswer;
    });
}

void TstBackup::cleanup()
{
    // The handler goes before the program, so nothing shown while the program is torn down is
    // answered through this test's lambda. The temporary folder goes last, after the program that
    // wrote into it.
    dialogs::setHandlerForTesting({});
    m_program.reset();
    m_outside.reset();
}

// `QVERIFY` in this helper only returns from the helper, so a failed start leaves the calling test
// running.
void TstBackup::start()
{
    QVERIFY(m_program->start());
    m_program->shown.clear();
    m_program->icons.clear();
}

// Gives the restore tests a report text that must come back unchanged after a round trip through
// an archive.
void TstBackup::startWithAnnasFirstWeek()
{
    start();
    addApprentice(u"Anna"_s);
    DMData1->ABSTableBerichte->first();
    DMData1->ABSTableBerichte->edit();
    DMData1->ABSTableBerichteAaInhaltBerichtsheft->setValue(u"Woche eins"_s);
    DMData1->ABSTableBerichte->post();
}

// A fresh database holds one `<Neuer Benutzer>` row. The first call renames it, and later calls
// click the plus button to add a row first. Example: start, Anna, Berta gives two rows, not three.
void TstBackup::addApprentice(const QString& name)
{
    if (DMData1->ABSTableBenutzer->recordCount() > 0 &&
        DMData1->ABSTableBenutzerUaName->asString() != u"<Neuer Benutzer>"_s)
        QTest::mouseClick(FormMain->findChild<QToolButton*>(u"SpeedButtonBenutzerPlus"_s), Qt::LeftButton);
    DMData1->ABSTableBenutzer->edit();
    DMData1->ABSTableBenutzerUaName->setValue(name);
    DMData1->ABSTableBenutzer->post();
}

// The action fires as a menu click would, so the whole menu handler runs. A missing name fails
// with that name in the message.
void TstBackup::trigger(const char* action)
{
    QAction* a = FormMain->findChild<QAction*>(QString::fromLatin1(action));
    QVERIFY2(a, action);
    a->trigger();
}

// Reads every row by index with `valueAt` instead of moving the cursor, so the current record and
// any filter-driven views stay as they were.
QStringList TstBackup::apprentices()
{
    QStringList names;
    DataSetTable* t = DMData1->ABSTableBenutzer;
    for (int row = 0; row < t->rowCount(); ++row)
        names << t->valueAt(row, DMData1->ABSTableBenutzerUaName->index()).toString();
    return names;
}

// Puts hand-made archive bytes in the outside folder and returns the path, ready to be the
// dialog's answer.
QString TstBackup::writeArchive(const QString& name, const QByteArray& zip)
{
    const QString path = m_outside->filePath(name);
    writeBytes(path, zip);
    return path;
}

void TstBackup::backupWritesTheDatedArchive()
{
    start();
    addApprentice(u"Anna"_s);
    addApprentice(u"Berta"_s);
    // Anna is selected and clicked so that the reports follow her; after the backup the same
    // record must be current again.
    DMData1->ABSTableBenutzer->first();
    const int anna = DMData1->ABSTableBenutzerSiNrBenutzer->asInteger();
    FormMain->OvcDbTableBenutzerClick();
    const QString folder = m_outside->filePath(u"Sicherungen"_s);
    QVERIFY(QDir().mkpath(folder));
    // The folder dialog's answer is an existing folder, so the backup goes ahead.
    m_dialogAnswer = folder;

    trigger("MenuDateiDasi");

    QCOMPARE(m_requests.size(), 1);
    QCOMPARE(m_requests.first().kind, dialogs::Request::Kind::Folder);
    QCOMPARE(m_requests.first().caption, u"Verzeichnis"_s);
    // The folder dialog opens in the user's documents folder.
    QCOMPARE(m_requests.first().directory, EigeneDateienPfad());
    QCOMPARE(m_program->shown, QStringList{u"Ihre Daten wurden erfolgreich gesichert."_s});
    // The fixed clock of `init` gives this name: date 2016-01-03 and time 09-07-05.
    const QString archive = folder + u"/Datensicherung_Orvik_Datum_2016-01-03_Uhrzeit_09-07-05.zip"_s;
    // Only the archive is left in the folder, with no temporary file beside it.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(archive).fileName()});
    QuaZip zip(archive);
    QVERIFY(zip.open(QuaZip::mdUnzip));
    QCOMPARE(zip.getComment(), u"Orvik2"_s);
    QCOMPARE(zip.getFileNameList(), QStringList{kMember});
    QVERIFY(zip.goToFirstFile());
    QuaZipFile member(&zip);
    QVERIFY(member.open(QIODevice::ReadOnly));
    // The single member holds exactly the bytes of the database file as it is after the backup.
    QCOMPARE(member.readAll(), fileBytes(m_program->folder().databaseFile()));

    // Open again, on the same apprentice, with his reports in the list.
    QVERIFY(databaseOpen());
    QCOMPARE(DMData1->ABSTableBenutzerSiNrBenutzer->asInteger(), anna);
    // After reopening, the report count and the owner of the current report match Anna as before
    // the backup.
    QCOMPARE(DMData1->ABSTableBerichte->recordCount(), 156);
    QCOMPARE(DMData1->ABSTableBerichteSiNrBenutzer->asInteger(), anna);
}

// Two answers run in turn: an empty one (cancelled) and a folder that does not exist. Neither
// shows a message, writes a file or closes the tables.
void TstBackup::backupCancelledOrNoFolder()
{
    start();
    const QByteArray before = fileHash(m_program->folder().databaseFile());
    for (const QString& answer : {QString(), m_outside->filePath(u"fehlt"_s)}) {
        m_dialogAnswer = answer;
        trigger("MenuDateiDasi");
        QVERIFY(m_program->shown.isEmpty());
        QVERIFY(databaseOpen());
    }
    QCOMPARE(treeOf(m_outside->path()), QStringList());
    QCOMPARE(fileHash(m_program->folder().databaseFile()), before);
}

// Typing into the form leaves the apprentice row in Edit state without a post, yet the archive
// must hold the typed town.
void TstBackup::backupHoldsWhatTheOpenFormShows()
{
    start();
    FormMain->OvcDbTableBenutzerDblClick();
    QTRY_VERIFY(FormBenutzer->isVisible());
    QLineEdit* town = FormBenutzer->findChild<QLineEdit*>(u"OvcDbSimpleFieldPLZOrtAusbilder"_s);
    QVERIFY(town);
    // Keys are sent one character at a time so the line edit handles them as typing, which starts
    // the table's edit.
    town->setFocus();
    for (const QChar c : u"79100 Freiburg"_s)
        QTest::sendKeyEvent(QTest::Click, town, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QCOMPARE(DMData1->ABSTableBenutzer->state(), DataSetTable::State::Edit);
    m_dialogAnswer = m_outside->path();

    trigger("MenuDateiDasi");

    QCOMPARE(m_program->shown, QStringList{u"Ihre Daten wurden erfolgreich gesichert."_s});
    QuaZip zip(m_outside->filePath(u"Datensicherung_Orvik_Datum_2016-01-03_Uhrzeit_09-07-05.zip"_s));
    QVERIFY(zip.open(QuaZip::mdUnzip) && zip.goToFirstFile());
    QuaZipFile member(&zip);
    QVERIFY(member.open(QIODevice::ReadOnly));
    const QString copy = m_outside->filePath(u"Kopie.abs"_s);
    QVERIFY(writeBytes(copy, member.readAll()));
    QStringList towns;
    {
        // The extracted copy is read through its own SQLite connection. The block ends the
        // database and query objects before `removeDatabase`, as Qt needs for an unused
        // connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"copy"_s);
        db.setDatabaseName(copy);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(u"SELECT UaPLZOrtAusbilder FROM Benutzer"_s));
        while (q.next())
            towns << q.value(0).toString();
    }
    QSqlDatabase::removeDatabase(u"copy"_s);
    QCOMPARE(towns, QStringList{u"79100 Freiburg"_s});
    // The form still shows the typed text after the backup.
    QCOMPARE(town->text(), u"79100 Freiburg"_s);
}

// A folder takes the archive's name, so writing the archive must fail.
void TstBackup::failedBackupKeepsTheProgramWorking()
{
    start();
    // A folder stands where the archive would go: it cannot be replaced.
    const QString blocked = m_outside->filePath(u"Datensicherung_Orvik_Datum_2016-01-03_Uhrzeit_09-07-05.zip"_s);
    QVERIFY(QDir().mkpath(blocked));
    m_dialogAnswer = m_outside->path();

    trigger("MenuDateiDasi");

    // Exactly one message, a critical one, naming the failure.
    QCOMPARE(m_program->shown.size(), 1);
    QCOMPARE(m_program->icons.first(), QMessageBox::Critical);
    QVERIFY2(m_program->shown.first().contains(u"konnte nicht als"_s), qPrintable(m_program->shown.first()));
    // The outside folder holds only the blocking folder, with no temporary or partial archive.
    QCOMPARE(QDir(m_outside->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(blocked).fileName()});
    QCOMPARE(treeOf(blocked), QStringList());
    QVERIFY(databaseOpen());
    // The program still adds records after the failure: the placeholder row plus one gives 2.
    QTest::mouseClick(FormMain->findChild<QToolButton*>(u"SpeedButtonBenutzerPlus"_s), Qt::LeftButton);
    QCOMPARE(DMData1->ABSTableBenutzer->recordCount(), 2);
}

// Backs up Anna with her first report, changes the data, then restores. The restore must replace
// the data, not merge it.
void TstBackup::restoreBringsBackTheBackupAsItWas()
{
    startWithAnnasFirstWeek();
    m_dialogAnswer = m_outside->path();
    trigger("MenuDateiDasi");
    const QString archive = m_outside->filePath(u"Datensicherung_Orvik_Datum_2016-01-03_Uhrzeit_09-07-05.zip"_s);
    QVERIFY(QFile::exists(archive));

    // More work after the backup: a renamed and a second apprentice.
    DMData1->ABSTableBenutzer->edit();
    DMData1->ABSTableBenutzerUaName->setValue(u"Anna Umbenannt"_s);
    DMData1->ABSTableBenutzer->post();
    addApprentice(u"Berta"_s);
    QCOMPARE(apprentices().size(), 2);
    // Clears the backup's message so only the restore's message is compared.
    m_program->shown.clear();

    // Restored where Anna's folders are gone: they are made again, as at a start.
    const QString annasFolder = m_program->folder().path(u"data/Benutzer_001"_s);
    QVERIFY(QDir(annasFolder).removeRecursively());
    m_dialogAnswer = archive;
    trigger("MenuDateiDatenruecksicherung");

    QCOMPARE(m_program->shown, QStringList{u"Ihre Daten wurden erfolgreich rückgesichert."_s});
    QVERIFY(databaseOpen());
    QCOMPARE(apprentices(), QStringList{u"Anna"_s}); // nothing merged
    QCOMPARE(DMData1->ABSTableBenutzerSiNrBenutzer->asInteger(), 1);
    QVERIFY(QFileInfo(annasFolder + u"/1. Hälfte"_s).isDir());
    QCOMPARE(DMData1->ABSTableBerichte->recordCount(), 156);
    QCOMPARE(DMData1->ABSTableBerichteSiNrBenutzer->asInteger(), DMData1->ABSTableBenutzerSiNrBenutzer->asInteger());
    QCOMPARE(DMData1->ABSTableBerichteAaInhaltBerichtsheft->asString(), u"Woche eins"_s);
    // The database folder holds only `Orvik.abs`, with no extracted temporary or kept old copy.
    QStringList left = QDir(m_program->folder().path(u"data/Datenbank"_s)).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(left, QStringList{u"Orvik.abs"_s});

    // The program goes on with the restored data, and a restart finds them.
    addApprentice(u"Carla"_s);
    // `destroyObjects` followed by `start` acts as a restart, which must read the restored file
    // plus Carla.
    destroyObjects();
    start();
    QCOMPARE(apprentices(), (QStringList{u"Anna"_s, u"Carla"_s}));
}

// Checks that archives past 4 GiB use 64-bit sizes and restore byte for byte.
void TstBackup::backupBeyondFourGigabytesRestores()
{
    // Skipped unless `ORVIK_LARGE_TESTS` is set, because of the disk space and time it takes.
    if (qEnvironmentVariableIsEmpty("ORVIK_LARGE_TESTS"))
        QSKIP("needs some 5 GB of free disk space and a minute; set ORVIK_LARGE_TESTS=1 (scripts/test.sh does)");
    startWithAnnasFirstWeek();
    // Pictures kept as their bytes make a database this large; zeros pack to a few megabytes.
    const QString database = m_program->folder().databaseFile();
    // Five zero blobs of 900,000,000 bytes add 4,500,000,000 bytes, past 4 GiB (4,294,967,296).
    QStringList padding{u"CREATE TABLE Polster (Daten BLOB)"_s};
    for (int i = 0; i < 5; ++i)
        padding << u"INSERT INTO Polster VALUES (zeroblob(900000000))"_s;
    QVERIFY(execOn(database, padding));
    const qint64 size = QFileInfo(database).size();
    // `qint64(4) << 30` is 4 GiB; shifting a 64-bit value avoids an int overflow.
    QVERIFY(size > (qint64(4) << 30));

    m_dialogAnswer = m_outside->path();
    trigger("MenuDateiDasi");
    QCOMPARE(m_program->shown, QStringList{u"Ihre Daten wurden erfolgreich gesichert."_s});
    const QString archive = m_outside->filePath(u"Datensicherung_Orvik_Datum_2016-01-03_Uhrzeit_09-07-05.zip"_s);
    // Zeros deflate so well that the archive stays below 20 MiB.
    QVERIFY(QFileInfo(archive).size() < 20 * 1024 * 1024);
    {
        QuaZip zip(archive);
        QVERIFY(zip.open(QuaZip::mdUnzip) && zip.goToFirstFile());
        QuaZipFileInfo64 info;
        QVERIFY(zip.getCurrentFileInfo(&info));
        // The stored uncompressed size must be the full 64-bit file size, not one cut to 32 bits.
        QCOMPARE(qint64(info.uncompressedSize), size);
        QCOMPARE(info.extra.left(2), QByteArray("\x01\x00", 2)); // the 64-bit sizes
    }

    // Taken back by a program that starts afresh, as on a new computer.
    destroyObjects();
    // Removing the database makes the next start create a new one, as on another computer.
    QVERIFY(QFile::remove(database));
    start();
    // Berta exists only in the new database, so she must be gone after the restore.
    addApprentice(u"Berta"_s);
    m_program->shown.clear();
    m_dialogAnswer = archive;
    trigger("MenuDateiDatenruecksicherung");

    QCOMPARE(m_program->shown, QStringList{u"Ihre Daten wurden erfolgreich rückgesichert."_s});
    QVERIFY(databaseOpen());
    QCOMPARE(apprentices(), QStringList{u"Anna"_s});
    QCOMPARE(DMData1->ABSTableBerichteAaInhaltBerichtsheft->asString(), u"Woche eins"_s);
    // The restored file has exactly the size of the one backed up.
    QCOMPARE(QFileInfo(database).size(), size);
    QCOMPARE(QDir(m_program->folder().path(u"data/Datenbank"_s)).entryList(QDir::Files | QDir::Hidden),
             QStringList{u"Orvik.abs"_s});
}

// First a cancelled open dialog: one request, with caption, zip filter and documents folder, and
// no message. Then a path to a file that does not exist: still no message, and the database hash
// is unchanged.
void TstBackup::restoreAsksForABackupInTheDocuments()
{
    start();
    const QByteArray before = fileHash(m_program->folder().databaseFile());
    m_dialogAnswer.clear();
    trigger("MenuDateiDatenruecksicherung");
    QCOMPARE(m_requests.size(), 1);
    QCOMPARE(m_requests.first().kind, dialogs::Request::Kind::Open);
    QCOMPARE(m_requests.first().caption, u"Datensicherung öffnen"_s);
    QCOMPARE(m_requests.first().filter, u"Datensicherung (*.zip)"_s);
    QCOMPARE(m_requests.first().directory, EigeneDateienPfad());
    QVERIFY(m_program->shown.isEmpty());

    m_dialogAnswer = m_outside->filePath(u"gibt es nicht.zip"_s);
    trigger("MenuDateiDatenruecksicherung");
    QVERIFY(m_program->shown.isEmpty());
    QVERIFY(databaseOpen());
    QCOMPARE(fileHash(m_program->folder().databaseFile()), before);
}

// `std::nullopt` builds an archive with no comment at all. Capitals are accepted, but a leading
// blank is refused.
void TstBackup::restoreChecksTheComment_data()
{
    QTest::addColumn<std::optional<QString>>("comment");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("capitals") << std::optional<QString>(u"ORVIK2"_s) << true;
    QTest::newRow("blank before") << std::optional<QString>(u" Orvik2"_s) << false;
    QTest::newRow("no comment") << std::optional<QString>() << false;
}

// The archive is built by hand with the database bytes and the comment of the row.
void TstBackup::restoreChecksTheComment()
{
    QFETCH(std::optional<QString>, comment);
    QFETCH(bool, accepted);
    start();
    // The bytes are taken right after start, when the only row is the placeholder; the two
    // apprentices added next are not in them.
    const QByteArray backup = fileBytes(m_program->folder().databaseFile()); // one new apprentice
    addApprentice(u"Nach der Sicherung"_s);
    addApprentice(u"Noch einer"_s);
    const QByteArray before = fileHash(m_program->folder().databaseFile());
    const QString archive = writeArchive(u"Urlaub.zip"_s, makeZip({{kMember, backup}}, comment));
    m_dialogAnswer = archive;

    trigger("MenuDateiDatenruecksicherung");

    QVERIFY(databaseOpen());
    if (accepted) {
        QCOMPARE(m_program->shown, QStringList{u"Ihre Daten wurden erfolgreich rückgesichert."_s});
        // An accepted archive brings back the state before the two additions, so only the
        // placeholder is left.
        QCOMPARE(apprentices(), QStringList{u"<Neuer Benutzer>"_s});
    } else {
        // A refused comment gives the not-a-backup message and leaves the two-apprentice database
        // unchanged.
        QCOMPARE(m_program->shown, QStringList{u"Die Datei \"%1\" ist keine Orvik 2 Datensicherung!"_s.arg(archive)});
        QCOMPARE(fileHash(m_program->folder().databaseFile()), before);
        QCOMPARE(apprentices().size(), 2);
    }
}

// Each row is a harmful or broken archive and a piece of the expected message. An empty piece
// means the plain not-a-backup message.
void TstBackup::harmfulArchivesLeaveTheDatabaseAlone_data()
{
    QTest::addColumn<QByteArray>("zip");
    QTest::addColumn<QString>("message");

    const QByteArray db = fileBytes(QString::fromUtf8(ORVIK_TEMPLATE_DB));
    const ZipMember good{kMember, db};
    // A fresh UUID makes each harmful name unique, so a file with that name in the temp folder
    // could only come from following it.
    const QString unique = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString outside = u"Pfad aus dem Datenordner hinausführt"_s;
    // Where the harmful names would land if they were followed: beside the program folder, at the root.
    QTest::newRow("absolute path") << makeZip({good, {QDir::tempPath() + u"/orvik-"_s + unique, "x"}}) << outside;
    QTest::newRow("step up") << makeZip({{u"../orvik-"_s + unique, "x"}, good}) << outside;
    QTest::newRow("step up, Windows") << makeZip({good, {u"data\\..\\..\\orvik-"_s + unique, "x"}}) << outside;
    QTest::newRow("drive letter") << makeZip({good, {u"C:\\orvik-"_s + unique, "x"}}) << outside;
    // Mode 0120777 marks the member as a Unix symbolic link; here the database member itself is
    // one.
    QTest::newRow("database as a link") << makeZip({{kMember, "/etc/passwd", 0120777}}) << u"Verknüpfung"_s;
    QTest::newRow("link beside it") << makeZip({good, {u"data/Datenbank/x"_s, "/", 0120777}}) << u"Verknüpfung"_s;
    QByteArray huge = makeZip({good});
    // Member 0 claims an uncompressed size of 0xfffffff0 bytes, just under 4 GiB.
    patchUncompressedSize(huge, 0, 0xfffffff0u);
    QTest::newRow("far too large") << huge << u"beschädigt"_s;
    QTest::newRow("no database") << makeZip({{u"data/Datenbank/Orvik.bak"_s, db}}) << u"keine Orvik-Datenbank"_s;
    // The ZIP local-header signature, repeated, with nothing valid behind it.
    QTest::newRow("not a zip") << QByteArray("PK\x03\x04 but nothing else").repeated(40) << QString();
    QByteArray cut = makeZip({good});
    // Cutting the last 30 bytes damages the end of the archive, where the central directory lies.
    cut.truncate(cut.size() - 30);
    QTest::newRow("cut short") << cut << QString();
    QByteArray flipped = makeZip({{kMember, db, 0100644, nullptr, 0}});
    // The member's data starts 30 bytes plus the name's length after the local header, when no
    // extra field follows. One bit is flipped 5000 bytes into that data.
    flipped[zipHeader(flipped, "PK\x03\x04", 0) + 30 + kMember.size() + 5000] ^= 0x01;
    QTest::newRow("damaged member") << flipped << u"beschädigt"_s;
    QTest::newRow("member no database") << makeZip({{kMember, "Hallo"}}) << u"keine Datenbank"_s;
    // `damagedDatabase` gives bytes that are a database yet fail its check.
    QTest::newRow("database fails its check") << makeZip({{kMember, damagedDatabase(db)}}) << u"beschädigt"_s;
    QTest::newRow("database twice") << makeZip({good, good}) << u"mehr als einmal"_s;
    QTest::newRow("encrypted") << makeZip({{kMember, db, 0100644, "x"}}) << u"verschlüsselt"_s;
}

// Whatever the archive holds, the restore must show one message, leave the database and program
// tree as they were, and create nothing named `orvik-` in the temp folder.
void TstBackup::harmfulArchivesLeaveTheDatabaseAlone()
{
    QFETCH(QByteArray, zip);
    QFETCH(QString, message);
    start();
    addApprentice(u"Anna"_s);
    const QByteArray before = fileHash(m_program->folder().databaseFile());
    const QString archive = writeArchive(u"boese.zip"_s, zip);
    // Snapshots of the program tree and the temp folder are taken before the restore and compared
    // after it.
    const QStringList programTree = treeOf(m_program->folder().root());
    const QStringList tempTree = QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    m_dialogAnswer = archive;

    trigger("MenuDateiDatenruecksicherung");

    QCOMPARE(m_program->shown.size(), 1);
    // An empty expected piece means only the not-a-backup message. Otherwise the message is
    // critical, names the archive and ends by saying the data are unchanged.
    if (message.isEmpty()) {
        QCOMPARE(m_program->shown.first(), u"Die Datei \"%1\" ist keine Orvik 2 Datensicherung!"_s.arg(archive));
    } else {
        QCOMPARE(m_program->icons.first(), QMessageBox::Critical);
        QVERIFY2(m_program->shown.first().contains(message), qPrintable(m_program->shown.first()));
        QVERIFY(m_program->shown.first().startsWith(
            u"Die Datensicherung \"%1\" wurde nicht rückgesichert."_s.arg(archive)));
        QVERIFY(m_program->shown.first().endsWith(u"Ihre Daten sind unverändert."_s));
    }
    QCOMPARE(fileHash(m_program->folder().databaseFile()), before);
    QCOMPARE(treeOf(m_program->folder().root()), programTree);
    // Entries that were already there, or that do not start with `orvik-`, pass; only a new
    // `orvik-` entry fails.
    for (const QString& entry : QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System))
        QVERIFY2(tempTree.contains(entry) || !entry.startsWith(u"orvik-"_s), qPrintable(entry));

    // The program goes on.
    QVERIFY(databaseOpen());
    QCOMPARE(apprentices(), QStringList{u"Anna"_s});
    QTest::mouseClick(FormMain->findChild<QToolButton*>(u"SpeedButtonBenutzerPlus"_s), Qt::LeftButton);
    QCOMPARE(apprentices().size(), 2);
}

// Answering No to the question shows only the question, leaves the program running and leaves the
// file byte for byte as it was.
void TstBackup::reorganisationAnsweredNo()
{
    start();
    const QByteArray before = fileHash(m_program->folder().databaseFile());
    m_program->answers = {QMessageBox::No};
    trigger("Reorganisation1");
    QCOMPARE(m_program->shown, QStringList{u"Datenbank reorganisieren ?"_s});
    QVERIFY(!FormMain->programEnded());
    QVERIFY(databaseOpen());
    QCOMPARE(fileHash(m_program->folder().databaseFile()), before);
}

// Reorganisation follows the template's structure, repairs the database and ends the program. The
// next start must find every record.
void TstBackup::reorganisationRepairsAndEnds()
{
    // The template gets a column the database lacks, so the reorganisation has a change to carry
    // over.
    QVERIFY(execOn(m_program->folder().templateFile(), {u"ALTER TABLE Benutzer ADD COLUMN UaTelefon VARCHAR(30)"_s}));
    start();
    addApprentice(u"Anna"_s);
    addApprentice(u"Berta"_s);
    m_program->answers = {QMessageBox::Yes};

    trigger("Reorganisation1");

    QCOMPARE(m_program->shown,
             (QStringList{u"Datenbank reorganisieren ?"_s,
                          u"Reorganisation abgeschlossen. Programm muss neu gestartet werden und beendet "
                          "sich jetzt."_s}));
    // After the reorganisation the program is ended, the connection closed and the main form
    // hidden.
    QVERIFY(FormMain->programEnded());
    QVERIFY(!DMData1->OrvikDB->isOpen());
    QVERIFY(!FormMain->isVisible());
    // The objects are destroyed before the file is queried and before the next start.
    destroyObjects();
    // The query succeeds only if the database now has the template's new column.
    QVERIFY(execOn(m_program->folder().databaseFile(), {u"SELECT UaTelefon FROM Benutzer"_s}));

    // The next start finds every record.
    start();
    QCOMPARE(apprentices(), (QStringList{u"Anna"_s, u"Berta"_s}));
    QCOMPARE(DMData1->ABSTableBerichte->recordCount(), 156);
}

// A failing reorganisation must stop at the failing table, leave it unchanged and keep the program
// running.
void TstBackup::failedReorganisationKeepsTheProgramWorking()
{
    start();
    addApprentice(u"Anna"_s);
    // Without the index the weekly reports could not be opened again: the repair must stop there.
    QVERIFY(execOn(m_program->folder().templateFile(),
                   {u"DELETE FROM OrvikIndexes WHERE TableName = 'Berichte' AND IndexName = 'idxPrimaryKey'"_s,
                    u"INSERT INTO OrvikIndexes (TableName, IndexName, Fields) VALUES ('Benutzer', 'idxName', "
                    "'UaName')"_s}));
    m_program->answers = {QMessageBox::Yes};

    trigger("Reorganisation1");

    // Two messages are shown: the question, then one critical error naming `Berichte` as
    // unchanged.
    QCOMPARE(m_program->shown.size(), 2);
    QCOMPARE(m_program->icons.at(1), QMessageBox::Critical);
    QVERIFY2(m_program->shown.at(1).contains(u"„Berichte“ ist unverändert"_s), qPrintable(m_program->shown.at(1)));
    QVERIFY(!FormMain->programEnded());
    QVERIFY(databaseOpen());
    QCOMPARE(apprentices(), QStringList{u"Anna"_s});
    QCOMPARE(DMData1->ABSTableBerichte->recordCount(), 156);
    // `Berichte` still opens on its primary index with all 156 records.
    QCOMPARE(DMData1->ABSTableBerichte->indexName(), u"idxPrimaryKey"_s);
    // Benutzer, before Berichte, was repaired.
    QSqlQuery q(DMData1->OrvikDB->sql());
    QVERIFY(q.exec(u"SELECT count(*) FROM OrvikIndexes WHERE TableName = 'Benutzer' AND IndexName = 'idxName'"_s));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
}

ORVIK_TEST_MAIN(TstBackup)
#include "tst_backup.moc"
