/*
 * Tests the data module TDMData1 on a temporary program folder. Creating the module sets up
 * data/Datenbank and removes restore leftovers but opens nothing. pDatenbankOeffnen copies the
 * template when no database exists and opens the eight tables; pDatenbankSchliessen closes them. A
 * RecordingHost collects every message and close request, so each test checks both the files on
 * disk and what the user is told. Damaged databases, damaged templates and unwritable folders must
 * fail with one message and a close request, with no byte changed; replaceDatabase is tested after
 * a crash and against a database another connection is writing.
 */
#include "data/databasecheck.h"
#include "data/msysdat1.h"
#include "data/schema.h"
#include "databasefiles.h"
#include "datamodulehost.h"
#include "helpers/safefiles.h"
#include "helpers/sysco.h"
#include "testapplication.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QtTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

// Each private slot runs as one test; a slot ending in _data supplies the rows for the slot of the
// same name, which reads them with QFETCH.
class TstMsysdat1 : public QObject
{
    Q_OBJECT

private slots:
    void firstStartCopiesTemplateAndOpensAllTables();
    void fieldsAsDeclared();
    void existingFileIsKeptAndOpened();
    void emptiedFolderGetsTheTemplateAgain();
    void damagedFileIsNeverTouched_data();
    void damagedFileIsNeverTouched();
    void secondTableFailingKeepsFirstOpen();
    void templateAndDatabaseMissing();
    void closeTwiceIsHarmless();
    void curriculumTextsKeepAThousandCharacters();
    void damagedTemplateIsNeverCopied_data();
    void damagedTemplateIsNeverCopied();
    void unwritableDatabaseIsNamedAtStart_data();
    void unwritableDatabaseIsNamedAtStart();
    void leftoversOfAnInterruptedRestoreGoAtStart();
    void journalOfACrashDoesNotBlockTheRestore_data();
    void journalOfACrashDoesNotBlockTheRestore();
    void restoreRefusesADatabaseInUse();
};

namespace {

// Returns the SHA-256 of the whole file and is used to prove a file was left untouched. An
// unreadable or missing file gives an empty array, so two missing files compare equal.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Lists the tables in a fixed order with Benutzer first; secondTableFailingKeepsFirstOpen relies
// on this order when it takes mid(1) as every table after the one that opened.
QList<DataSetTable*> allTables(TDMData1& dm)
{
    return {dm.ABSTableBenutzer, dm.ABSTableAbschnitte, dm.ABSTableBerichte, dm.ABSTableLehrplan,
            dm.ABSTableThemen,   dm.ABSTableCounter,    dm.ABSTableFragen,   dm.ABSTableFachberichte};
}

} // namespace

void TstMsysdat1::firstStartCopiesTemplateAndOpensAllTables()
{
    TestProgramFolder folder;
    // The fresh folder has no data folder, so the next checks see only what the constructor
    // creates.
    QVERIFY(!QDir(folder.path(u"data"_s)).exists());
    RecordingHost host;
    TDMData1 dm(&host);
    QVERIFY(QDir(folder.path(u"data/Datenbank"_s)).exists());
    QVERIFY(!QFile::exists(folder.databaseFile())); // creation opens nothing

    // The hash comparison comes after opening, so it also shows that opening the fresh copy wrote
    // nothing into it.
    QVERIFY(dm.pDatenbankOeffnen());
    QVERIFY(host.infos.isEmpty() && host.plain.isEmpty());
    QCOMPARE(fileHash(folder.databaseFile()), fileHash(folder.templateFile()));
    for (DataSetTable* t : allTables(dm)) {
        QVERIFY2(t->active(), qPrintable(t->tableName()));
        QCOMPARE(t->indexName(), kPrimaryIndexName);
        // Only Lehrplan ships with rows in the template, 29 of them; every other table starts
        // empty.
        QCOMPARE(t->recordCount(), t == dm.ABSTableLehrplan ? 29 : 0);
    }
    // Right after opening, the field reads from the current Lehrplan row, whose
    // SiNrAusbildungsplan is 1.
    QCOMPARE(dm.ABSTableLehrplanSiNrAusbildungsplan->asInteger(), 1);
}

void TstMsysdat1::fieldsAsDeclared()
{
    TestProgramFolder folder;
    RecordingHost host;
    TDMData1 dm(&host);
    // Fields are declared by construction alone, without opening; across the eight tables they add
    // up to 105.
    int count = 0;
    for (DataSetTable* t : allTables(dm))
        count += int(t->fields().size());
    QCOMPARE(count, 105);
    QCOMPARE(dm.ABSTableBerichteAaInhaltBerichtsheft->fieldName(), u"AaInhaltBerichtsheft"_s);
    QCOMPARE(dm.ABSTableBerichteAaInhaltBerichtsheft->type(), FieldType::Memo);
    QCOMPARE(dm.ABSTableCounterSiNrBenutzer->type(), FieldType::Smallint);
    QCOMPARE(dm.ABSTableBenutzerUaName->width(), 40);
    QCOMPARE(dm.ABSTableAbschnitteAaBezeichnung->width(), 25);
    // Fields keep their declaration order, so index 2 of Berichte, its third field, is
    // SiNrBericht.
    QCOMPARE(dm.ABSTableBerichte->fields().at(2)->fieldName(), u"SiNrBericht"_s);
}

void TstMsysdat1::existingFileIsKeptAndOpened()
{
    TestProgramFolder folder;
    RecordingHost host;
    {
        // The inner block destroys the first module before the second one opens the same file, so
        // the row must reach the file itself, not only a cache of that instance.
        TDMData1 dm(&host);
        QVERIFY(dm.pDatenbankOeffnen());
        dm.ABSTableBenutzer->append();
        dm.ABSTableBenutzerUaName->setValue(u"Bleibt"_s);
        dm.ABSTableBenutzer->post();
    }
    TDMData1 again(&host);
    QVERIFY(again.pDatenbankOeffnen());
    QCOMPARE(again.ABSTableBenutzer->recordCount(), 1);
    QCOMPARE(again.ABSTableBenutzerUaName->asString(), u"Bleibt"_s);
}

void TstMsysdat1::emptiedFolderGetsTheTemplateAgain()
{
    TestProgramFolder folder;
    RecordingHost host;
    TDMData1 dm(&host);
    QVERIFY(dm.pDatenbankOeffnen());
    dm.ABSTableBenutzer->append();
    dm.ABSTableBenutzer->post();
    dm.pDatenbankSchliessen();
    // With the file removed between close and reopen, the next open copies the template again, so
    // the posted user row is gone.
    QVERIFY(QFile::remove(folder.databaseFile()));
    QVERIFY(dm.pDatenbankOeffnen());
    QCOMPARE(dm.ABSTableBenutzer->recordCount(), 0);
}

void TstMsysdat1::damagedFileIsNeverTouched_data()
{
    QTest::addColumn<QByteArray>("contents");
    // Plain text, 29 bytes repeated 200 times, with no SQLite header at all.
    QTest::newRow("not a database") << QByteArray("This is not a database file.\n").repeated(200);
    QTest::newRow("empty file") << QByteArray();
    // A readable SQLite magic string and its NUL, 16 bytes, followed by 4080 bytes of 0xff, so the
    // file is exactly 4096 bytes with a valid start and a broken header.
    QByteArray header("SQLite format 3");
    header.append('\0');
    header.append(QByteArray(4080, '\xff'));
    QTest::newRow("damaged header") << header;
}

void TstMsysdat1::damagedFileIsNeverTouched()
{
    QFETCH(QByteArray, contents);
    TestProgramFolder folder;
    // The file is written by hand, so the module finds an existing database and must neither
    // repair, replace nor delete it.
    QDir().mkpath(folder.path(u"data/Datenbank"_s));
    QFile f(folder.databaseFile());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(contents);
    f.close();
    const QByteArray before = fileHash(folder.databaseFile());

    RecordingHost host;
    {
        TDMData1 dm(&host);
        // One failed open yields exactly one plain message, one info message and one close
        // request.
        QVERIFY(!dm.pDatenbankOeffnen());
        QCOMPARE(host.plain, QStringList{u"Fehler beim öffnen der Datenbanken!"_s});
        QCOMPARE(host.infos,
                 QStringList{u"Datenbank fehler. Tabellen konnten nicht geöffnet werden. Bitte neu starten..."_s});
        QCOMPARE(host.closeRequests, 1);
    }
    // Checked after the module is destroyed: the bytes are unchanged, and no journal, copy or
    // other file is left beside the database.
    QCOMPARE(fileHash(folder.databaseFile()), before);
    const QStringList left = QDir(folder.path(u"data/Datenbank"_s)).entryList(QDir::Files);
    QCOMPARE(left, QStringList{u"Orvik.abs"_s});
}

void TstMsysdat1::secondTableFailingKeepsFirstOpen()
{
    TestProgramFolder folder;
    QDir().mkpath(folder.path(u"data/Datenbank"_s));
    // A copy of the template with Abschnitte dropped, made through a separate named connection.
    QVERIFY(QFile::copy(folder.templateFile(), folder.databaseFile()));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"break"_s);
        db.setDatabaseName(folder.databaseFile());
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(u"DROP TABLE Abschnitte"_s));
        db.close();
    }
    // The connection is removed only after the block has destroyed its QSqlDatabase handle, as Qt
    // needs no handle to remain when it removes a connection.
    QSqlDatabase::removeDatabase(u"break"_s);
    const QByteArray before = fileHash(folder.databaseFile());

    RecordingHost host;
    TDMData1 dm(&host);
    // Opening stops at the first table that fails: Benutzer, opened before Abschnitte, stays open
    // and every later table stays closed.
    QVERIFY(!dm.pDatenbankOeffnen());
    QVERIFY(dm.ABSTableBenutzer->active());
    for (DataSetTable* t : allTables(dm).mid(1))
        QVERIFY2(!t->active(), qPrintable(t->tableName()));
    QCOMPARE(host.plain.size(), 1);
    QCOMPARE(host.infos.size(), 1);
    // Closing after a partial open must leave the file byte for byte as it was.
    dm.pDatenbankSchliessen();
    QCOMPARE(fileHash(folder.databaseFile()), before);
}

void TstMsysdat1::templateAndDatabaseMissing()
{
    // The false argument leaves the template out; the single message must name dbBase/Orvik.abs,
    // and no database may be created.
    TestProgramFolder folder(false);
    RecordingHost host;
    TDMData1 dm(&host);
    QVERIFY(!dm.pDatenbankOeffnen());
    QCOMPARE(host.infos.size(), 1);
    QVERIFY(host.infos.first().contains(u"dbBase/Orvik.abs"_s));
    QVERIFY(host.plain.isEmpty());
    QCOMPARE(host.closeRequests, 1);
    QVERIFY(!QFile::exists(folder.databaseFile()));
}

void TstMsysdat1::closeTwiceIsHarmless()
{
    TestProgramFolder folder;
    RecordingHost host;
    TDMData1 dm(&host);
    // Closing before any open and closing twice must neither fail nor report anything; OrvikDB
    // ends closed.
    dm.pDatenbankSchliessen();
    QVERIFY(dm.pDatenbankOeffnen());
    dm.pDatenbankSchliessen();
    dm.pDatenbankSchliessen();
    QVERIFY(!dm.OrvikDB->isOpen());
    QVERIFY(host.infos.isEmpty());
}

void TstMsysdat1::curriculumTextsKeepAThousandCharacters()
{
    TestProgramFolder folder;
    RecordingHost host;
    TDMData1 dm(&host);
    QVERIFY(dm.pDatenbankOeffnen());
    // The longest curriculum description arrives whole.
    int longest = 0;
    // Reads every Lehrplan row; a longest AaBezeichnung over 500 characters shows that long texts
    // are not cut short when read.
    for (dm.ABSTableLehrplan->first(); !dm.ABSTableLehrplan->eof(); dm.ABSTableLehrplan->next())
        longest = std::max(longest, int(dm.ABSTableLehrplanAaBezeichnung->asString().size()));
    QVERIFY(longest > 500);
    for (DataSetField* f : {dm.ABSTableBerichteAaTeilAusbildungsberuf, dm.ABSTableBerichteAaBezeichnung,
                            dm.ABSTableFachberichteAaBezeichnung, dm.ABSTableFachberichteAaBeschreibung}) {
        // Each of these four fields is declared 1000 wide.
        QCOMPARE(f->width(), 1000);
        f->table()->append();
        // Writing 1200 characters, posting and refreshing must read back exactly 1000: the width
        // cuts the text rather than making post fail.
        f->setValue(QString(1200, u'x'));
        f->table()->post();
        f->table()->refresh();
        QCOMPARE(f->asString().size(), 1000);
    }
}

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing file and an
// empty one compare equal in the before and after checks.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // True only if the file opened, was truncated and every byte was written.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The template with statements run on a copy of it.
QByteArray changedTemplate(const QStringList& statements)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"t.abs"_s);
    // The copy gets owner read and write so the statements below can change it, whatever mode the
    // source file has.
    QFile::copy(QString::fromUtf8(ORVIK_TEMPLATE_DB), file);
    QFile(file).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"change"_s);
        db.setDatabaseName(file);
        db.open();
        for (const QString& statement : statements)
            QSqlQuery(db).exec(statement);
        db.close();
    }
    QSqlDatabase::removeDatabase(u"change"_s);
    // Read after the connection is closed and removed; the QTemporaryDir deletes the copy when it
    // leaves scope.
    return bytesOf(file);
}

} // namespace

void TstMsysdat1::damagedTemplateIsNeverCopied_data()
{
    QTest::addColumn<QByteArray>("contents");
    const QByteArray good = bytesOf(QString::fromUtf8(ORVIK_TEMPLATE_DB));
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("Dies ist keine Datenbank.\n").repeated(100);
    // The first half of the good template, a file cut short.
    QTest::newRow("cut short") << good.left(good.size() / 2);
    QByteArray damaged = good;
    // Starting at byte 4104, 4096 plus 8, 56 bytes are overwritten with 'Z' every 8192 bytes while
    // 64 or more bytes remain, so at 4104, 12296, 20488 and on; the first 4096 bytes stay intact.
    for (qsizetype at = 4096 + 8; at + 64 < damaged.size(); at += 8192)
        damaged.replace(at, 56, QByteArray(56, 'Z'));
    QTest::newRow("fails the integrity check") << damaged;
    // These three rows are valid SQLite files that miss a table, a column or the OrvikIndexes
    // table.
    QTest::newRow("a table missing") << changedTemplate({u"DROP TABLE Fragen"_s});
    QTest::newRow("a field missing") << changedTemplate({u"ALTER TABLE Benutzer DROP COLUMN UaName"_s});
    QTest::newRow("no index definitions") << changedTemplate({u"DROP TABLE OrvikIndexes"_s});
}

void TstMsysdat1::damagedTemplateIsNeverCopied()
{
    QFETCH(QByteArray, contents);
    TestProgramFolder folder;
    // The template itself is overwritten with the row's bytes; no database exists yet.
    QVERIFY(writeFile(folder.templateFile(), contents));
    {
        RecordingHost host;
        TDMData1 dm(&host);
        QVERIFY(!dm.pDatenbankOeffnen());
        // One info message that names the template path and asks for a reinstall, no plain message
        // and one close request.
        QCOMPARE(host.infos.size(), 1);
        QVERIFY2(host.infos.first().startsWith(u"Die Vorlage „%1“ ist unbrauchbar: "_s.arg(folder.templateFile())),
                 qPrintable(host.infos.first()));
        QVERIFY(host.infos.first().endsWith(u"Bitte installieren Sie Orvik neu."_s));
        QVERIFY(host.plain.isEmpty());
        QCOMPARE(host.closeRequests, 1);
        // The database folder must be wholly empty, hidden files included, so not even a partial
        // copy of the template was left.
        QCOMPARE(QDir(folder.path(u"data/Datenbank"_s))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
    }
    // Once the template is repaired, the next start works.
    QFile::remove(folder.templateFile());
    // QFile::copy does not overwrite an existing file, which is why the template is removed first.
    QVERIFY(QFile::copy(QString::fromUtf8(ORVIK_TEMPLATE_DB), folder.templateFile()));
    RecordingHost host;
    TDMData1 dm(&host);
    QVERIFY(dm.pDatenbankOeffnen());
    QCOMPARE(dm.ABSTableLehrplan->recordCount(), 29);
}

void TstMsysdat1::unwritableDatabaseIsNamedAtStart_data()
{
    // A layout reads as kind, octal mode and an optional " other"; the kind is file, folder, empty
    // or data.
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("message"); // %1: the program folder
    const QString file = u"Die Datenbank „%1/data/Datenbank/Orvik.abs“ "_s;
    QTest::newRow("read-only file") << u"file 0444"_s
                                    << file + u"ist schreibgeschützt oder gehört einem anderen Benutzer"_s;
    QTest::newRow("another user's file") << u"file 0644 other"_s
                                         << file + u"ist schreibgeschützt oder gehört einem anderen Benutzer"_s;
    QTest::newRow("read-only folder") << u"folder 0555"_s
                                      << file + u"liegt in einem Ordner, in dem Orvik nicht schreiben darf"_s;
    QTest::newRow("read-only database folder, no database")
        << u"empty 0555"_s << u"Orvik darf im Ordner „%1/data/Datenbank“ nicht schreiben"_s;
    QTest::newRow("read-only data folder, no database folder")
        << u"data 0555"_s
        << u"Der Ordner „%1/data/Datenbank“ für die Datenbank fehlt und lässt sich nicht anlegen, weil Orvik im "
           "Ordner „%1/data“ nicht schreiben darf."_s;
}

void TstMsysdat1::unwritableDatabaseIsNamedAtStart()
{
    QFETCH(QString, layout);
    QFETCH(QString, message);
    // Starts the module on root and expects one info message beginning with the row's message for
    // that root, no plain message, one close request, and database bytes unchanged or still
    // absent.
    auto check = [&message](const QString& root) {
        const QString database = root + u"/data/Datenbank/Orvik.abs"_s;
        const QByteArray before = bytesOf(database);
        RecordingHost host;
        TDMData1 dm(&host);
        QVERIFY(!dm.pDatenbankOeffnen());
        QCOMPARE(host.infos.size(), 1);
        QVERIFY2(host.infos.first().startsWith(message.arg(root)), qPrintable(host.infos.first()));
        QVERIFY(host.plain.isEmpty());
        QCOMPARE(host.closeRequests, 1);
        QCOMPARE(bytesOf(database), before);
    };
    // Run again as another user (below): the folder is given, laid out already.
    if (const QString given = qEnvironmentVariable("ORVIK_TEST_PROGRAM_FOLDER"); !given.isEmpty()) {
        // The child process skips when it cannot read the template, as a closed build or temporary
        // folder would stop it.
        if (!QFileInfo(given + u"/dbBase/Orvik.abs"_s).isReadable())
            QSKIP("the test folder cannot be reached as this user");
        // Points the program file into the given folder, so this process starts on the layout the
        // parent made.
        setProgramFileForTesting(given + u"/bin/orvik"_s);
        check(given);
        return;
    }

    // Root is not held back by these modes, so as root the check must run in a child under another
    // user.
    const bool root = ::geteuid() == 0;
    const bool otherUser = layout.endsWith(u" other"_s);
    // The other case works only from root: the root-made 0644 file then belongs to a user other
    // than the child's.
    if (otherUser && !root)
        QSKIP("another user's file needs root to be made");
    TestProgramFolder folder;
    const QString data = folder.path(u"data"_s);
    const QString databaseFolder = folder.path(u"data/Datenbank"_s);
    QVERIFY(QDir().mkpath(data));
    const QStringList parts = layout.split(u' ');
    // Turns an octal mode into Qt permission flags. For 0644: i=0 sets ReadOwner, ReadGroup and
    // ReadOther; i=1 sets WriteOwner from 0200; i=2 sets nothing.
    auto unixMode = [](uint bits) {
        QFileDevice::Permissions p;
        const QFileDevice::Permission owner[] = {QFileDevice::ReadOwner, QFileDevice::WriteOwner,
                                                 QFileDevice::ExeOwner};
        const QFileDevice::Permission group[] = {QFileDevice::ReadGroup, QFileDevice::WriteGroup,
                                                 QFileDevice::ExeGroup};
        const QFileDevice::Permission other[] = {QFileDevice::ReadOther, QFileDevice::WriteOther,
                                                 QFileDevice::ExeOther};
        for (int i = 0; i < 3; ++i) {
            if (bits & (0400u >> i))
                p |= owner[i];
            if (bits & (0040u >> i))
                p |= group[i];
            if (bits & (0004u >> i))
                p |= other[i];
        }
        return p;
    };
    // Parsed in base 8, so "0555" becomes 365.
    const uint bits = parts.at(1).toUInt(nullptr, 8);
    // The data layout leaves out the Datenbank folder, so the module must try to create it.
    if (parts.first() != u"data"_s)
        QVERIFY(QDir().mkpath(databaseFolder));
    // The file and folder layouts get a database. Only the file layout gives it the row's mode;
    // the folder layout keeps it at 0666, so only the folder stands in the way.
    if (parts.first() == u"file"_s || parts.first() == u"folder"_s) {
        QVERIFY(QFile::copy(folder.templateFile(), folder.databaseFile()));
        QVERIFY(QFile::setPermissions(folder.databaseFile(), unixMode(parts.first() == u"file"_s ? bits : 0666)));
    }
    // The data layout restricts the data folder, every other layout the database folder; for the
    // file layout that folder gets 0777, so only the file's mode blocks.
    const QString restricted = parts.first() == u"data"_s ? data : databaseFolder;
    const bool folderRestricted = parts.first() != u"file"_s;
    QVERIFY(QFile::setPermissions(restricted, unixMode(folderRestricted ? bits : 0777)));
    // Put back what the folder's removal needs.
    struct Restore
    {
        // The folder whose rights are restricted.
        QString folder;
        // Runs on every exit, QSKIP and failed checks included; declared after folder, it is
        // destroyed first, so the folder's removal can enter the restricted directory.
        ~Restore()
        {
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
    } restore{restricted};

    if (!root) {
        // As a normal user the restricted modes already apply, so the check runs in this process.
        check(folder.root());
        return;
    }
    // Root may write anything: the start is tried by a user without rights of his own here.
    const QString setpriv = QStandardPaths::findExecutable(u"setpriv"_s);
    if (setpriv.isEmpty())
        QSKIP("running as root, and setpriv is missing to start the check as another user");
    // The child needs to pass through the root, bin and dbBase folders, read the template and
    // enter data, unless data is the restricted folder itself.
    for (const QString& path : {folder.root(), folder.path(u"bin"_s), folder.path(u"dbBase"_s)})
        QVERIFY(QFile::setPermissions(path, unixMode(0755)));
    QVERIFY(QFile::setPermissions(folder.templateFile(), unixMode(0644)));
    if (restricted != data)
        QVERIFY(QFile::setPermissions(data, unixMode(0755)));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"ORVIK_TEST_PROGRAM_FOLDER"_s, folder.root());
    env.insert(u"HOME"_s, QDir::tempPath());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Reruns this test binary under uid and gid 65534 with no groups, for this function and data
    // tag only; the environment variable makes the child take the branch that uses the given
    // folder.
    child.start(setpriv, {u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s, u"--"_s,
                          QCoreApplication::applicationFilePath(),
                          u"unwritableDatabaseIsNamedAtStart:"_s + QString::fromUtf8(QTest::currentDataTag())});
    // The child gets 60000 ms, one minute, to finish.
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    // Where the build or the temporary folder is closed to other users, the check cannot run that way.
    if (!output.contains("Start testing of TstMsysdat1") || output.contains("SKIP   :"))
        QSKIP("running as root, and the test cannot be run as another user here");
    // Passes only if the child exited normally with code 0 and reported this function passed with
    // no failure or skip.
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    QVERIFY2(output.contains("PASS   : TstMsysdat1::unwritableDatabaseIsNamedAtStart(") &&
                 output.contains(" 0 failed, 0 skipped"),
             output.constData());
}

namespace {

// The data module started on a fresh program folder, and beside its database
// the checked database of a backup, with one apprentice.
struct StartedWithABackup
{
    // Members are built in declaration order, so the folder exists before the module is created on
    // it.
    TestProgramFolder folder;
    RecordingHost host;
    TDMData1 dm{&host};
    // Path of the backup copy beside the live database.
    QString restored = folder.path(u"data/Datenbank/Sicherung.abs"_s);

    // Opens the module, copies the open database to the backup path and adds one Benutzer row to
    // the copy only, so the backup differs by a single user named 'Aus der Sicherung'. Each step
    // runs only if the one before succeeded.
    bool start()
    {
        return dm.pDatenbankOeffnen() && QFile::copy(folder.databaseFile(), restored) &&
               execOn(restored, {u"INSERT INTO Benutzer (UaName) VALUES ('Aus der Sicherung')"_s});
    }
};

} // namespace

void TstMsysdat1::leftoversOfAnInterruptedRestoreGoAtStart()
{
    TestProgramFolder folder;
    const QDir databaseFolder(folder.path(u"data/Datenbank"_s));
    QVERIFY(databaseFolder.mkpath(u"."_s));
    QVERIFY(QFile::copy(folder.templateFile(), folder.databaseFile()));
    // The bytes of the database are kept to prove at the end that the cleanup never touched it.
    const QByteArray database = bytesOf(folder.databaseFile());
    // As an interrupted restore leaves them: named by the program, as large as the database.
    QStringList ours;
    for (int i = 0; i < 2; ++i) {
        // temporaryFileTemplate gives the name pattern of the program's own temporary files; with
        // autoRemove off, each file outlives its QTemporaryFile.
        QTemporaryFile leftover(temporaryFileTemplate(folder.databaseFile()));
        leftover.setAutoRemove(false);
        QVERIFY(leftover.open());
        QCOMPARE(leftover.write(database), database.size());
        ours << leftover.fileName();
    }
    // Alike in name, but not the program's own.
    const QStringList foreign{u"Orvik.abs.Kopie1"_s,
                              u"Orvik.abs.bak"_s,
                              u"Orvik.abs.orvik-temp"_s,
                              u"Orvik.abs.Kopie12.orvik-temp"_s,
                              u"Orvik.abs.Kopie1.orvik-temp.txt"_s,
                              u"Andere.abs.Kopie1.orvik-temp"_s};
    for (const QString& name : foreign) {
        QFile file(databaseFolder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("fremd") == 5);
    }
    // A directory and a symlink whose names end like leftovers must also stay, and the file the
    // link points to must survive.
    QVERIFY(databaseFolder.mkdir(u"Orvik.abs.Ordner.orvik-temp"_s));
    const QString linked = folder.path(u"fremd.txt"_s);
    QVERIFY(QFile::copy(folder.templateFile(), linked));
    QVERIFY(QFile::link(linked, databaseFolder.filePath(u"Orvik.abs.Link12.orvik-temp"_s)));

    RecordingHost host;
    // Construction alone must remove the program's leftovers.
    TDMData1 dm(&host);

    for (const QString& leftover : ours)
        QVERIFY2(!QFileInfo::exists(leftover), qPrintable(leftover));
    QStringList left = databaseFolder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QStringList expected =
        foreign + QStringList{u"Orvik.abs"_s, u"Orvik.abs.Ordner.orvik-temp"_s, u"Orvik.abs.Link12.orvik-temp"_s};
    left.sort();
    expected.sort();
    QCOMPARE(left, expected);
    QVERIFY(QFileInfo::exists(linked));
    QCOMPARE(bytesOf(folder.databaseFile()), database);
}

void TstMsysdat1::journalOfACrashDoesNotBlockTheRestore_data()
{
    QTest::addColumn<bool>("pagesWritten");
    QTest::addColumn<bool>("openedAfterTheCrash");
    QTest::newRow("killed before writing, then started") << false << true;
    QTest::newRow("killed after writing, then started") << true << true;
    QTest::newRow("killed before writing, while closed") << false << false;
    QTest::newRow("killed after writing, while closed") << true << false;
}

void TstMsysdat1::journalOfACrashDoesNotBlockTheRestore()
{
    QFETCH(bool, pagesWritten);
    QFETCH(bool, openedAfterTheCrash);
    StartedWithABackup program;
    QVERIFY(program.start());
    // The names bind by reference to the members of program, so closing through dm acts on the
    // module that start opened.
    auto& [folder, host, dm, restored] = program;
    // Closed first, so the faked journal is written beside a file no connection holds.
    dm.pDatenbankSchliessen();
    QVERIFY(leaveJournalOfOpenTransaction(folder.databaseFile(), pagesWritten));
    QCOMPARE(journalFirstByte(folder.databaseFile()) != 0, pagesWritten); // else the engine ignores it
    // In two rows the module opens the file again, meeting the journal while open; in the others
    // the restore meets it on a closed file.
    if (openedAfterTheCrash)
        QVERIFY(dm.pDatenbankOeffnen());

    // The restore must succeed with no message and leave journalFirstByte at -1; the backup file
    // must be gone, and the module must show the backup's single user.
    QVERIFY(dm.replaceDatabase(restored));

    QVERIFY(host.infos.isEmpty() && host.plain.isEmpty());
    QCOMPARE(journalFirstByte(folder.databaseFile()), -1);
    QVERIFY(!QFileInfo::exists(restored));
    QCOMPARE(dm.ABSTableBenutzer->recordCount(), 1);
    QCOMPARE(dm.ABSTableBenutzerUaName->asString(), u"Aus der Sicherung"_s);
    dm.pDatenbankSchliessen();
    // Nothing of the old file's journal went into the new one.
    QCOMPARE(orvikDatabaseFault(folder.databaseFile()), QString());
}

void TstMsysdat1::restoreRefusesADatabaseInUse()
{
    StartedWithABackup program;
    QVERIFY(program.start());
    auto& [folder, host, dm, restored] = program;
    const QByteArray before = bytesOf(folder.databaseFile());
    {
        // Another program in the middle of changing the file.
        QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"other"_s);
        other.setDatabaseName(folder.databaseFile());
        QVERIFY(other.open());
        QSqlQuery change(other);
        // BEGIN IMMEDIATE takes SQLite's write lock at once, and the update leaves a change
        // pending under it.
        QVERIFY(change.exec(u"BEGIN IMMEDIATE"_s));
        QVERIFY(change.exec(u"UPDATE Lehrplan SET AiErledigt = 1"_s));
        // replaceDatabase must throw DataSetError; reaching QFAIL means it returned instead.
        try {
            dm.replaceDatabase(restored);
            QFAIL("no error");
        } catch (const DataSetError& e) {
            QVERIFY2(e.message().contains(u"wird gerade von einem anderen Programm benutzt und wurde nicht ersetzt"_s),
                     qPrintable(e.message()));
            QVERIFY(e.message().endsWith(u"Ihre Daten sind unverändert."_s));
        }
        // The backup file is gone even though the restore was refused, and the module's tables
        // stay open.
        QVERIFY(!QFileInfo::exists(restored));
        QVERIFY(dm.ABSTableBenutzer->active() && dm.ABSTableFachberichte->active());
        // Rolled back, so the other connection's change never reaches the file, which must then
        // match its bytes from before.
        QVERIFY(change.exec(u"ROLLBACK"_s));
        other.close();
    }
    QSqlDatabase::removeDatabase(u"other"_s);
    QCOMPARE(bytesOf(folder.databaseFile()), before);
}

ORVIK_TEST_GUILESS_MAIN(TstMsysdat1)
#include "tst_msysdat1.moc"
