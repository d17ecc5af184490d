/*
 * Tests the backup archive functions without windows: the dated archive name, the comment check,
 * writing an archive from a database file, reading one into a sink, and extracting the database
 * into a folder. Reads go into `QBuffer` sinks, so a test can see how many bytes went out before a
 * refusal. Failures arrive as `BackupError`, whose message the tests match by a substring. A full
 * disk is imitated with `FileSizeLimit`, which lowers the process's file size limit for the length
 * of one scope.
 */
#include "data/backuparchive.h"
#include "helpers/safefiles.h"
#include "testapplication.h"
#include "testsupport.h"
#include "ziptestsupport.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

// The archive format and its reader, without windows: names, comments, the
// written archive, and archives made to do harm.
class TstBackupArchive : public QObject
{
    Q_OBJECT

private slots:
    void archiveName_data();
    void archiveName();
    void comment_data();
    void comment();
    void writesOneDeflatedMemberWithComment();
    void secondBackupOfTheSameSecondReplacesTheFirst();
    void failedBackupLeavesNothing();
    void fullDiskLeavesNoHalfArchive();
    void leftoversOfAnInterruptedBackupGoWithTheNext();
    void readsWindowsNames();
    void readsADatabaseWhoseEndNeedsNoMoreData();
    void refusesHarmfulArchives_data();
    void refusesHarmfulArchives();
    void extractChecksTheDatabase_data();
    void extractChecksTheDatabase();
    void extractOnAFullDiskLeavesNothing();
};

namespace {

const QString kMember = QString::fromLatin1(kBackupDatabaseMember);

// The template database built into the tests, used wherever a valid database is needed.
QByteArray templateBytes()
{
    return fileBytes(QString::fromUtf8(ORVIK_TEMPLATE_DB));
}

// Lowers the largest file this process may write, as a full disk would; the
// signal that would end the process is ignored while it holds.
class FileSizeLimit
{
public:
    // Only the soft limit is lowered and the hard limit is kept, so the destructor can raise it
    // again. With `SIGXFSZ` ignored, POSIX makes a write past the limit fail with an error instead
    // of ending the process.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the constructor in reverse order: the limit first, then the old signal handler.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace

// Each part is zero-padded to two digits. The first row has minute 07 and month 01, so a time
// written with the month would show up as 09-01-05.
void TstBackupArchive::archiveName_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("name");
    QTest::newRow("minute after the hour, never the month")
        << QDateTime(QDate(2016, 1, 3), QTime(9, 7, 5))
        << u"Datensicherung_Orvik_Datum_2016-01-03_Uhrzeit_09-07-05.zip"_s;
    QTest::newRow("afternoon") << QDateTime(QDate(2016, 4, 12), QTime(14, 5, 9))
                               << u"Datensicherung_Orvik_Datum_2016-04-12_Uhrzeit_14-05-09.zip"_s;
    QTest::newRow("midnight") << QDateTime(QDate(2020, 12, 31), QTime(0, 0, 0))
                              << u"Datensicherung_Orvik_Datum_2020-12-31_Uhrzeit_00-00-00.zip"_s;
    QTest::newRow("last second of a day") << QDateTime(QDate(2021, 11, 30), QTime(23, 59, 59))
                                          << u"Datensicherung_Orvik_Datum_2021-11-30_Uhrzeit_23-59-59.zip"_s;
}

void TstBackupArchive::archiveName()
{
    QFETCH(QDateTime, moment);
    QFETCH(QString, name);
    QCOMPARE(backupArchiveName(moment), name);
}

void TstBackupArchive::comment_data()
{
    QTest::addColumn<QString>("comment");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("as written") << u"Orvik2"_s << true;
    QTest::newRow("capitals") << u"ORVIK2"_s << true;
    QTest::newRow("small letters") << u"orvik2"_s << true;
    QTest::newRow("blank before") << u" Orvik2"_s << false;
    QTest::newRow("blank after") << u"Orvik2 "_s << false;
    QTest::newRow("blank before the digit") << u"Orvik 2"_s << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("other version") << u"Orvik3"_s << false;
    QTest::newRow("dotted capital I is no I") << u"ORV\u0130K2"_s << false;
    QTest::newRow("dotless small i is no i") << u"Orv\u0131k2"_s << false;
}

void TstBackupArchive::comment()
{
    QFETCH(QString, comment);
    QFETCH(bool, accepted);
    QCOMPARE(isBackupComment(comment), accepted);
}

// Writes a backup of the template and checks the archive: one member under the library's name, the
// `Orvik2` comment, and the same bytes back.
void TstBackupArchive::writesOneDeflatedMemberWithComment()
{
    QTemporaryDir dir;
    const QString database = dir.filePath(u"Orvik.abs"_s);
    QVERIFY(writeBytes(database, templateBytes()));
    const QString archive = dir.filePath(u"out/"_s + backupArchiveName(QDateTime(QDate(2016, 1, 3), QTime(9, 7, 5))));
    QVERIFY(QDir().mkpath(dir.filePath(u"out"_s)));

    writeBackupArchive(database, archive);

    QCOMPARE(QDir(dir.filePath(u"out"_s)).entryList(QDir::Files | QDir::Hidden),
             QStringList{u"Datensicherung_Orvik_Datum_2016-01-03_Uhrzeit_09-07-05.zip"_s});
    QuaZip zip(archive);
    QVERIFY(zip.open(QuaZip::mdUnzip));
    QCOMPARE(zip.getComment(), u"Orvik2"_s);
    QCOMPARE(zip.getEntriesCount(), 1);
    QVERIFY(zip.goToFirstFile());
    QuaZipFileInfo64 info;
    QVERIFY(zip.getCurrentFileInfo(&info));
    QCOMPARE(info.name, kMember);
    // Method 8 is deflate in the ZIP format.
    QCOMPARE(info.method, quint16(8));
    QCOMPARE(info.flags & 0x7, 0); // not encrypted, normal deflate level
    QuaZipFile member(&zip);
    QVERIFY(member.open(QIODevice::ReadOnly));
    QCOMPARE(member.readAll(), templateBytes());
    member.close();
    // Closing the member makes the reader check the CRC, so `UNZ_OK` means the stored checksum
    // matched.
    QCOMPARE(member.getZipError(), UNZ_OK);
}

// Two backups with the same name must leave one archive, holding the later content.
void TstBackupArchive::secondBackupOfTheSameSecondReplacesTheFirst()
{
    QTemporaryDir dir;
    const QString database = dir.filePath(u"Orvik.abs"_s);
    const QString archive = dir.filePath(backupArchiveName(QDateTime(QDate(2016, 1, 3), QTime(9, 7, 5))));
    QVERIFY(writeBytes(database, QByteArray("first")));
    writeBackupArchive(database, archive);
    QVERIFY(writeBytes(database, QByteArray("second, longer")));
    writeBackupArchive(database, archive);

    // The folder holds only the database and one archive, so no temporary file is left from the
    // second write.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // the database and one archive
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QFile written(archive);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(readBackupArchive(written, sink), BackupRead::Database);
    QCOMPARE(sink.data(), QByteArray("second, longer"));
}

// Three failures: a missing database, a missing target folder and a folder in the archive's place.
// Each throws `BackupError` and leaves no new file.
void TstBackupArchive::failedBackupLeavesNothing()
{
    QTemporaryDir dir;
    const QString database = dir.filePath(u"Orvik.abs"_s);
    QVERIFY(writeBytes(database, QByteArray("complete")));
    const QString archive = dir.filePath(u"Datensicherung.zip"_s);
    writeBackupArchive(database, archive);
    const QByteArray good = fileBytes(archive);

    // The database cannot be read: the older archive of that name stays as it was.
    QVERIFY(QFile::remove(database));
    // The older archive of the same name keeps its bytes, because it is not touched when the read
    // fails.
    QVERIFY_THROWS_EXCEPTION(BackupError, writeBackupArchive(database, archive));
    QCOMPARE(fileBytes(archive), good);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"Datensicherung.zip"_s});

    // A folder that does not exist.
    QVERIFY(writeBytes(database, QByteArray("complete")));
    try {
        writeBackupArchive(database, dir.filePath(u"fehlt/Datensicherung.zip"_s));
        QFAIL("no error");
    } catch (const BackupError& e) {
        // The message names the missing folder.
        QVERIFY(e.message().contains(u"fehlt"_s));
    }

    // A folder in the archive's place cannot be replaced: no file is left beside it.
    QVERIFY(QDir().mkpath(dir.filePath(u"Ordner.zip"_s)));
    QVERIFY_THROWS_EXCEPTION(BackupError, writeBackupArchive(database, dir.filePath(u"Ordner.zip"_s)));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{u"Datensicherung.zip"_s, u"Orvik.abs"_s}));
}

// A database larger than the file size limit must fail the write, with nothing left in the folder.
void TstBackupArchive::fullDiskLeavesNoHalfArchive()
{
    QTemporaryDir dir;
    const QString database = dir.filePath(u"Orvik.abs"_s);
    // Noise does not compress: the archive grows past the limit while it is written.
    QByteArray noise(3 * 1024 * 1024, Qt::Uninitialized);
    // A linear congruential generator makes 3 MiB of bytes that deflate cannot shrink below the 1
    // MiB limit. `x >> 24` takes each step's top byte.
    quint32 x = 12345;
    for (char& c : noise) {
        x = x * 1664525u + 1013904223u;
        c = char(x >> 24);
    }
    QVERIFY(writeBytes(database, noise));
    const QString archive = dir.filePath(u"Datensicherung.zip"_s);
    try {
        // The limit lives inside the try block, so it is lifted as the exception leaves the block,
        // before the catch.
        FileSizeLimit full(1024 * 1024);
        writeBackupArchive(database, archive);
        QFAIL("no error");
    } catch (const BackupError& e) {
        QVERIFY2(e.message().contains(u"nicht vollständig geschrieben"_s), qPrintable(e.message()));
    }
    // No half-written archive or temporary file is left beside the database.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"Orvik.abs"_s});
}

// A new backup removes temporary files that earlier, interrupted backups left under archive names
// of the program's own pattern. Files that only look alike, folders and links stay.
void TstBackupArchive::leftoversOfAnInterruptedBackupGoWithTheNext()
{
    QTemporaryDir dir;
    const QString database = dir.filePath(u"Orvik.abs"_s);
    QVERIFY(writeBytes(database, templateBytes()));
    const QString folder = dir.filePath(u"Sicherungen"_s);
    QVERIFY(QDir().mkpath(folder));
    // As interrupted backups leave them: named by the program after the backup they would have become.
    QStringList ours;
    for (const QString& name : {u"Datensicherung_Orvik_Datum_2016-01-02_Uhrzeit_10-00-00.zip"_s,
                                u"Datensicherung_Orvik_Datum_2015-12-31_Uhrzeit_23-59-59.zip"_s}) {
        // `temporaryFileTemplate` gives the name pattern the writer uses for its temporary files.
        // Two such files are left behind under other dated names.
        QTemporaryFile leftover(temporaryFileTemplate(QDir(folder).filePath(name)));
        leftover.setAutoRemove(false);
        QVERIFY(leftover.open());
        QCOMPARE(leftover.write(templateBytes()), templateBytes().size());
        ours << leftover.fileName();
    }
    // Alike in name, but not the program's own: the user's folder keeps them.
    const QString dated = u"Datensicherung_Orvik_Datum_2016-01-02_Uhrzeit_10-00-00.zip"_s;
    // Names that differ from the writer's pattern, or that belong to a user's own file, must be
    // kept.
    QStringList foreign{dated + u".Kopie1"_s,
                        dated + u".orvik-temp"_s,
                        dated + u".Kopie12.orvik-temp"_s,
                        dated + u".Kopie1.orvik-temp.txt"_s,
                        u"Urlaub.zip.Kopie1.orvik-temp"_s,
                        u"Datensicherung_Orvik_Datum_2016-01-02.zip.Kopie1.orvik-temp"_s,
                        u"Orvik.abs.Kopie1.orvik-temp"_s};
    for (const QString& name : foreign)
        QVERIFY(writeBytes(QDir(folder).filePath(name), "fremd"));
    QVERIFY(QDir(folder).mkdir(dated + u".Ordner.orvik-temp"_s));
    const QString linked = dir.filePath(u"fremd.zip"_s);
    QVERIFY(writeBytes(linked, "fremd"));
    // A link with a temporary-looking name must survive, and so must the file it points to.
    QVERIFY(QFile::link(linked, QDir(folder).filePath(dated + u".Link12.orvik-temp"_s)));
    foreign << dated + u".Ordner.orvik-temp"_s << dated + u".Link12.orvik-temp"_s;

    const QString archive = backupArchiveName(QDateTime(QDate(2016, 1, 3), QTime(9, 7, 5)));
    writeBackupArchive(database, QDir(folder).filePath(archive));

    for (const QString& leftover : ours)
        QVERIFY2(!QFileInfo::exists(leftover), qPrintable(leftover));
    QStringList kept = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // The folder must then hold exactly the kept entries plus the new archive; both lists are
    // sorted to ignore order.
    QStringList expected = foreign << archive;
    kept.sort();
    expected.sort();
    QCOMPARE(kept, expected);
    QCOMPARE(fileBytes(linked), QByteArray("fremd"));

    // A backup under another name takes what it left itself.
    QTemporaryFile leftover(temporaryFileTemplate(QDir(folder).filePath(u"Sicherung.zip"_s)));
    leftover.setAutoRemove(false);
    QVERIFY(leftover.open());
    const QString left = leftover.fileName(); // the file gets its name on disk only when asked for it
    QVERIFY(QFileInfo::exists(left));
    writeBackupArchive(database, QDir(folder).filePath(u"Sicherung.zip"_s));
    QVERIFY(!QFileInfo::exists(left));
}

// A member named with backslashes, as Windows tools write it, is still read as the database.
void TstBackupArchive::readsWindowsNames()
{
    const QByteArray database = "the database";
    QByteArray zip = makeZip({{u"data\\Datenbank\\Orvik.abs"_s, database}});
    QBuffer archive(&zip);
    archive.open(QIODevice::ReadOnly);
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QCOMPARE(readBackupArchive(archive, sink), BackupRead::Database);
    QCOMPARE(sink.data(), database);
}

// Zeros a little past 256 KiB pack so that the last bytes of the archive carry
// the output that follows a full chunk; some of these sizes end just so.
void TstBackupArchive::readsADatabaseWhoseEndNeedsNoMoreData()
{
    // Tries 300 sizes, from 256 KiB + 1 to 256 KiB + 300 bytes.
    for (qsizetype tail = 1; tail <= 300; ++tail) {
        const QByteArray database(256 * 1024 + tail, '\0');
        QByteArray zip = makeZip({{kMember, database}});
        QBuffer archive(&zip);
        archive.open(QIODevice::ReadOnly);
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        // Initialised because the assignment inside the macro does not run if it throws.
        BackupRead read{};
        QVERIFY_THROWS_NO_EXCEPTION(read = readBackupArchive(archive, sink));
        QCOMPARE(read, BackupRead::Database);
        QCOMPARE(sink.data().size(), database.size());
    }
}

// Rows of archives that must be refused. `freeSpace` is a limit for the reader, and rows that do
// not test space pass -1.
void TstBackupArchive::refusesHarmfulArchives_data()
{
    QTest::addColumn<QByteArray>("zip");
    QTest::addColumn<qint64>("freeSpace");
    QTest::addColumn<QString>("message"); // empty: no backup at all

    const QByteArray db = "database bytes";
    const ZipMember good{kMember, db};
    // Rows that do not test free space pass -1 as the limit.
    auto row = [](const char* name, const QByteArray& zip, const QString& message, qint64 freeSpace = -1) {
        QTest::newRow(name) << zip << freeSpace << message;
    };
    const QString outside = u"Pfad aus dem Datenordner hinausführt"_s;
    // Every name in these rows points outside the data folder or is empty, and all must give the
    // same message.
    row("absolute path", makeZip({good, {u"/tmp/orvik-boese.txt"_s, "x"}}), outside);
    row("step up", makeZip({good, {u"../../boese.txt"_s, "x"}}), outside);
    row("step up inside", makeZip({good, {u"data/Datenbank/../../../boese.txt"_s, "x"}}), outside);
    row("step up with backslashes", makeZip({good, {u"..\\..\\boese.txt"_s, "x"}}), outside);
    row("drive letter", makeZip({good, {u"C:/Windows/boese.txt"_s, "x"}}), outside);
    row("drive letter, backslash", makeZip({good, {u"c:\\boese.txt"_s, "x"}}), outside);
    row("drive-relative", makeZip({good, {u"D:boese.txt"_s, "x"}}), outside);
    row("network path", makeZip({good, {u"\\\\server\\share\\boese.txt"_s, "x"}}), outside);
    row("empty name", makeZip({good, {QString(), "x"}}), outside);
    row("database as a link", makeZip({{kMember, "/etc/passwd", 0120777}}), u"Verknüpfung"_s);
    row("another member a link", makeZip({good, {u"data/Datenbank/link"_s, "/etc", 0120777}}), u"Verknüpfung"_s);
    // Mode 040755 marks the member as a directory.
    row("database as a folder", makeZip({{kMember, {}, 040755}}), u"keine Datei"_s);
    row("no database", makeZip({{u"data/Datenbank/andere.abs"_s, db}}), u"keine Orvik-Datenbank"_s);
    row("empty archive", makeZip({}), QString()); // the ZIP library opens no archive without members
    row("database twice", makeZip({good, good}), u"mehr als einmal"_s);
    row("database twice, other separators", makeZip({good, {u"data\\Datenbank\\Orvik.abs"_s, db}}),
        u"mehr als einmal"_s);
    row("encrypted", makeZip({{kMember, db, 0100644, "geheim"}}), u"verschlüsselt"_s);

    QByteArray huge = makeZip({good});
    // Member 0 claims 0xfffffff0 bytes (4,294,967,280) when uncompressed.
    patchUncompressedSize(huge, 0, 0xfffffff0u);
    row("claims four gigabytes", huge, u"beschädigt"_s);
    // 4096 bytes must not fit into a free space of 1000.
    row("larger than the free space", makeZip({{kMember, QByteArray(4096, 'a')}}), u"nicht genug Platz"_s, 1000);
    QByteArray claimsLess = makeZip({{kMember, QByteArray(100000, 'a')}});
    // Claims 1000 bytes but holds 100,000, so the reader must stop at the claimed size.
    patchUncompressedSize(claimsLess, 0, 1000);
    row("more data than it claims", claimsLess, u"beschädigt"_s);
    QByteArray flipped =
        makeZip({{kMember, QByteArray("a database with some text in it").repeated(50), 0100644, nullptr, 0}});
    // Flips one bit 100 bytes into the member's data, which starts 30 bytes plus the name length
    // after its local header.
    flipped[zipHeader(flipped, "PK\x03\x04", 0) + 30 + kMember.size() + 100] ^= 0x20;
    row("damaged data", flipped, u"beschädigt"_s);
    const QByteArray text = QByteArray("a database with some text in it, ").repeated(2000);
    QByteArray flippedDeflated = makeZip({{kMember, text}});
    flippedDeflated[zipHeader(flippedDeflated, "PK\x03\x04", 0) + 30 + kMember.size() + 40] ^= 0x20;
    row("damaged deflated data", flippedDeflated, u"beschädigt"_s);
    QByteArray cutStream = makeZip({{kMember, text}});
    // The packed length is where the central directory starts, less the 30-byte local header and
    // the name. Both headers' compressed size fields (offset 18 local, 20 central) get half of it,
    // so the deflate stream ends early.
    const quint32 packedSize = quint32(zipHeader(cutStream, "PK\x01\x02", 0) - 30 - kMember.size());
    putLe32(cutStream, zipHeader(cutStream, "PK\x03\x04", 0) + 18, packedSize / 2);
    putLe32(cutStream, zipHeader(cutStream, "PK\x01\x02", 0) + 20, packedSize / 2);
    row("deflated data end early", cutStream, u"beschädigt"_s);
    QByteArray otherMethod = makeZip({{kMember, text}});
    // The method field is at offset 8 of the local header and 10 of the central header; both are
    // set to 12.
    otherMethod[zipHeader(otherMethod, "PK\x03\x04", 0) + 8] = char(12); // bzip2
    otherMethod[zipHeader(otherMethod, "PK\x01\x02", 0) + 10] = char(12);
    row("packed another way", otherMethod, u"beschädigt"_s);

    // These rows are not backups at all, and the reader must return `NotABackup` without throwing.
    row("not a zip", QByteArray("This is a letter, not an archive.\n").repeated(100), QString());
    row("empty file", QByteArray(), QString());
    QByteArray cut = makeZip({good});
    cut.truncate(cut.size() / 2);
    row("cut in half", cut, QString());
    row("no comment", makeZip({good}, std::nullopt), QString());
    row("other comment", makeZip({good}, u"Orvik 2"_s), QString());
}

// Reads each row's archive with its space limit. Rows without a message expect `NotABackup`, and
// the others a `BackupError` containing the message.
void TstBackupArchive::refusesHarmfulArchives()
{
    QFETCH(QByteArray, zip);
    QFETCH(qint64, freeSpace);
    QFETCH(QString, message);
    QBuffer archive(&zip);
    archive.open(QIODevice::ReadOnly);
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    BackupReadLimits limits;
    limits.freeSpace = freeSpace;
    if (message.isEmpty()) {
        QCOMPARE(readBackupArchive(archive, sink, limits), BackupRead::NotABackup);
    } else {
        try {
            readBackupArchive(archive, sink, limits);
            QFAIL("no error");
        } catch (const BackupError& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }
    // Refused before a byte went out, where the refusal comes from the member list.
    if (message.isEmpty() || !message.contains(u"beschädigt"_s))
        QCOMPARE(sink.data().size(), 0);
}

// Rows of database contents put into an otherwise valid archive, with the message piece their
// extraction must give.
void TstBackupArchive::extractChecksTheDatabase_data()
{
    QTest::addColumn<QByteArray>("database");
    QTest::addColumn<QString>("message"); // empty: extracted

    const QByteArray good = templateBytes();
    QTest::newRow("the template") << good << QString();
    QTest::newRow("no database at all") << QByteArray("Hello") << u"keine Datenbank"_s;
    QTest::newRow("empty") << QByteArray() << u"leer"_s;
    QTest::newRow("integrity check fails") << damagedDatabase(good) << u"beschädigt"_s;

    // The folder is removed when this function ends, but each row has copied the file's bytes by
    // then.
    QTemporaryDir dir;
    const QString file = dir.filePath(u"ohne.abs"_s);
    QVERIFY(writeBytes(file, good));
    QVERIFY(execOn(file, {u"DROP TABLE Fragen"_s}));
    QTest::newRow("a table missing") << fileBytes(file) << u"Fragen"_s;
    QVERIFY(writeBytes(file, good));
    QVERIFY(execOn(file, {u"DROP TABLE OrvikIndexes"_s}));
    QTest::newRow("no index definitions") << fileBytes(file) << u"idxPrimaryKey"_s;
    QVERIFY(QFile::remove(file));
    // A new file with only a one-column `Benutzer` table, so its tables do not match the
    // program's.
    QVERIFY(execOn(file, {u"CREATE TABLE Benutzer (x INTEGER)"_s}));
    QTest::newRow("another program's database") << fileBytes(file) << u"Tabelle"_s;
}

// A good database is extracted into the folder unchanged. Any other case throws a message that
// names the archive, says the data are unchanged, and leaves the folder empty.
void TstBackupArchive::extractChecksTheDatabase()
{
    QFETCH(QByteArray, database);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString archive = dir.filePath(u"Sicherung.zip"_s);
    QVERIFY(writeBytes(archive, makeZip({{kMember, database}})));
    const QString folder = dir.filePath(u"Datenbank"_s);
    QVERIFY(QDir().mkpath(folder));

    if (message.isEmpty()) {
        const QString extracted = extractBackupDatabase(archive, folder);
        // The extracted file lies directly in the target folder.
        QCOMPARE(QFileInfo(extracted).absolutePath(), folder);
        QCOMPARE(fileBytes(extracted), database);
        return;
    }
    try {
        extractBackupDatabase(archive, folder);
        QFAIL("no error");
    } catch (const BackupError& e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        QVERIFY(e.message().startsWith(u"Die Datensicherung \"%1\" wurde nicht rückgesichert."_s.arg(archive)));
        QVERIFY(e.message().endsWith(u"Ihre Daten sind unverändert."_s));
    }
    // No partial or temporary file is left after a refusal.
    QCOMPARE(treeOf(folder), QStringList());
}

// 4 MiB of one letter packs into a small archive that is written before the limit applies.
// Extracting it then passes the 1 MiB limit, and that must be reported as a full disk with nothing
// left behind.
void TstBackupArchive::extractOnAFullDiskLeavesNothing()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(u"Sicherung.zip"_s);
    QVERIFY(writeBytes(archive, makeZip({{kMember, QByteArray(4 * 1024 * 1024, 'a')}})));
    const QString folder = dir.filePath(u"Datenbank"_s);
    QVERIFY(QDir().mkpath(folder));
    try {
        FileSizeLimit full(1024 * 1024);
        extractBackupDatabase(archive, folder);
        QFAIL("no error");
    } catch (const BackupError& e) {
        QVERIFY2(e.message().contains(u"Datenträger voll"_s), qPrintable(e.message()));
    }
    QCOMPARE(treeOf(folder), QStringList());
}

ORVIK_TEST_GUILESS_MAIN(TstBackupArchive)
#include "tst_backuparchive.moc"
