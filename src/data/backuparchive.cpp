/*
 * Writes and reads the program's ZIP backups. writeBackupArchive deflates the database into a
 * temporary file beside the target, reads it back through readBackupArchive into a CountingSink to
 * prove it restorable, syncs it, and only then replaces the target. readBackupArchive checks the
 * archive comment, scans every member's name, and locates the single database member; the ZIP
 * library finds where that member's data begin, and copyMember unpacks them with zlib, checking
 * size and CRC. extractBackupDatabase unpacks into a temporary file in the target folder, limited
 * by the disk's free space, syncs it while orvikDatabaseFault checks it, and keeps the file only
 * when both succeed.
 */
#include "data/backuparchive.h"

#include "data/databasecheck.h"
#include "helpers/format.h"
#include "helpers/safefiles.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>
#include <quazipnewinfo.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <unzip.h>
#include <zlib.h>

#include <future>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The size of every buffer here, 256 KiB, for reading the database, reading packed data and taking
// unpacked output.
constexpr qint64 kChunk = 256 * 1024;
constexpr int kDeflateLevel = 6;
constexpr int kDeflated = 8; // the ZIP method number of deflate
// Bit 0 of a ZIP member's general-purpose flags marks it as encrypted.
constexpr quint16 kEncryptedFlag = 0x0001;
// The host system in the high byte of a member's "version made by" field; 3 is Unix.
constexpr quint16 kHostUnix = 3;
// The Unix file-type bits of st_mode, which Unix archivers keep in the high 16 bits of the
// external attributes; 0100000 is a regular file.
constexpr quint32 kUnixTypeMask = 0170000;
constexpr quint32 kUnixRegular = 0100000;

// A member name as the user may read it in a message: no control characters,
// no endless length.
QString shownName(const QString& name)
{
    QString shown;
    // Keeps the first 200 characters, each unprintable one as "?", and marks a cut with "…": a
    // 250-character name is shown as 200 characters and the ellipsis.
    for (const QChar c : name.left(200))
        shown += c.isPrint() ? c : u'?';
    if (name.size() > 200)
        shown += u"…"_s;
    return shown;
}

// Whether a member name (with "/" only) would lead outside the folder it is
// extracted to: an absolute path, a drive, or a step up.
bool leadsOutside(const QString& name)
{
    static const QRegularExpression drive(u"^[A-Za-z]:"_s);
    // An empty name is refused as well; a drive is a letter and colon at the very start, as in
    // "C:x".
    if (name.isEmpty() || name.startsWith(u'/') || drive.match(name).hasMatch())
        return true;
    const QStringList parts = name.split(u'/');
    // Only whole ".." parts count: "a/../b" leads outside, "a..b/c" does not.
    return parts.contains(u".."_s);
}

QString megabytes(qint64 bytes)
{
    const double mb = double(bytes) / (1024.0 * 1024.0);
    // One decimal below 10 MB, none from there on, with the German decimal comma: 5452595 bytes
    // give "5,2", 52428800 bytes give "50".
    return QLocale(QLocale::German).toString(mb, 'f', mb < 10 ? 1 : 0);
}

// Takes whatever it is given and counts it: reading an archive back to check it.
class CountingSink : public QIODevice
{
public:
    // Open from the start, so a reader can write into it without opening it.
    CountingSink() { open(QIODevice::WriteOnly); }
    qint64 count() const { return m_count; }

protected:
    // Nothing can be read back from it.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override
    {
        m_count += size;
        return size;
    }

private:
    qint64 m_count = 0;
};

// The names of the program's backups, whatever their moment (see backupArchiveName).
const QString kBackupNames = u"Datensicherung_Orvik_Datum_\\d{4}-\\d{2}-\\d{2}_Uhrzeit_\\d{2}-\\d{2}-\\d{2}\\.zip"_s;

// The one message for every kind of damage found while reading a member.
const QString kDamaged = u"Die Datensicherung ist beschädigt: Ihre Datenbank lässt sich nicht fehlerfrei entpacken."_s;

// The bytes of the member as they stand in the archive, read in pieces.
class MemberBytes
{
public:
    MemberBytes(QIODevice& archive, qint64 size) : m_archive(archive), m_left(size) {}
    bool atEnd() const { return m_left == 0; }
    // Reads up to `room` bytes; a short archive is damaged.
    qint64 read(char* into, qint64 room)
    {
        // Asks for no more than the member has left, so bytes after the member are never taken; a
        // read that ends or fails before then means the archive is cut short.
        const qint64 got = m_archive.read(into, std::min(room, m_left));
        if (got <= 0)
            throw BackupError(kDamaged);
        m_left -= got;
        return got;
    }

private:
    QIODevice& m_archive;
    qint64 m_left;
};

// Unpacks the member at `start` of the archive into the device. Every byte
// counts towards the CRC and the size, which must be those the archive gives.
void copyMember(QIODevice& archive, qint64 start, const QuaZipFileInfo64& member, qint64 declared, QIODevice& database)
{
    // Only stored (method 0) and deflated members are unpacked; any other method counts as damage.
    const bool deflated = member.method == kDeflated;
    if ((!deflated && member.method != 0) || !archive.seek(start))
        throw BackupError(kDamaged);
    // A size beyond qint64's range is clamped instead of turning negative.
    const auto packedSize =
        qint64(std::min<quint64>(member.compressedSize, quint64(std::numeric_limits<qint64>::max())));
    // Stored data are not compressed, so their packed size must equal the unpacked size.
    if (!deflated && packedSize != declared)
        throw BackupError(kDamaged);
    MemberBytes packed(archive, packedSize);

    auto crc = quint32(crc32_z(0, nullptr, 0));
    qint64 total = 0;
    // The running total is checked before the bytes go to the device: with 100 bytes declared and
    // two chunks of 64, the second makes 128 and throws before it is written.
    const auto write = [&](const char* data, qint64 bytes) {
        total += bytes;
        if (total > declared)
            throw BackupError(kDamaged);
        crc = quint32(crc32_z(crc, reinterpret_cast<const Bytef*>(data), z_size_t(bytes)));
        if (database.write(data, bytes) != bytes)
            throw BackupError(u"Die Datenbank aus der Datensicherung konnte nicht gespeichert werden; vielleicht "
                              "ist der Datenträger voll."_s,
                              database.errorString());
    };
    QByteArray output(int(kChunk), Qt::Uninitialized);
    if (!deflated) {
        while (!packed.atEnd()) {
            const qint64 got = packed.read(output.data(), output.size());
            write(output.constData(), got);
        }
    } else {
        z_stream stream{};
        // Negative window bits make zlib read raw deflate data without a zlib header, as ZIP
        // stores them.
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            throw BackupError(kDamaged);
        // Calls inflateEnd on every way out, a throw included.
        const std::unique_ptr<z_stream, int (*)(z_stream*)> end(&stream, inflateEnd);
        QByteArray input(int(kChunk), Qt::Uninitialized);
        for (int result = Z_OK; result != Z_STREAM_END;) {
            // With all data read, zlib may still hold output that found no room in
            // the last chunk; only when it can make no progress (Z_BUF_ERROR) do
            // the data end before the stream does.
            if (stream.avail_in == 0 && !packed.atEnd()) {
                stream.next_in = reinterpret_cast<Bytef*>(input.data());
                // A new piece is read only once zlib has taken all of the previous one.
                stream.avail_in = uInt(packed.read(input.data(), input.size()));
            }
            stream.next_out = reinterpret_cast<Bytef*>(output.data());
            stream.avail_out = uInt(output.size());
            result = inflate(&stream, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END)
                throw BackupError(kDamaged);
            // What inflate produced is the buffer's size less the room it left free.
            write(output.constData(), output.size() - qsizetype(stream.avail_out));
        }
    }
    // An output shorter than declared, or a CRC other than the archive's, is damage too.
    if (total != declared || crc != member.crc)
        throw BackupError(kDamaged);
}

} // namespace

QString backupArchiveName(const QDateTime& moment)
{
    // The C locale keeps the digits ASCII whatever the user's locale; the quoted parts are taken
    // as they stand.
    return QLocale::c().toString(moment, u"'Datensicherung_Orvik_Datum_'yyyy-MM-dd'_Uhrzeit_'HH-mm-ss'.zip'"_s);
}

bool isBackupComment(const QString& comment)
{
    return sameIgnoringAsciiCase(comment, QString::fromLatin1(kBackupComment));
}

BackupRead readBackupArchive(QIODevice& archive, QIODevice& database, const BackupReadLimits& limits)
{
    QuaZip zip(&archive);
    // QuaZip leaves the caller's device open, so copyMember can still read it after QuaZip is
    // done.
    zip.setAutoClose(false);
    // Whatever QuaZip cannot open as a ZIP is no backup: a result, not an error.
    if (!zip.open(QuaZip::mdUnzip))
        return BackupRead::NotABackup;
    if (!isBackupComment(zip.getComment()))
        return BackupRead::NotABackup;

    // Every member's name is looked at before anything is read: an archive that
    // tries to reach outside is refused whole.
    const QString wanted = QString::fromLatin1(kBackupDatabaseMember);
    QuaZipFileInfo64 info;
    QuaZipFileInfo64 found;
    int position = -1;
    int index = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile(), ++index) {
        if (!zip.getCurrentFileInfo(&info))
            throw BackupError(kDamaged);
        QString name = info.name;
        // Backslashes become slashes first, so "..\x" and "C:\x" are caught like their "/" forms.
        name.replace(u'\\', u'/');
        if (leadsOutside(name))
            throw BackupError(
                u"Die Datensicherung enthält den Eintrag „%1“, dessen Pfad aus dem Datenordner hinausführt."_s.arg(
                    shownName(info.name)));
        if (info.isSymbolicLink())
            throw BackupError(
                u"Die Datensicherung enthält den Eintrag „%1“, der eine Verknüpfung ist."_s.arg(shownName(info.name)));
        // Compared without case, so the same name in two spellings still counts as two database
        // members.
        if (name.compare(wanted, Qt::CaseInsensitive) == 0) {
            if (position >= 0)
                throw BackupError(u"Die Datensicherung enthält die Datenbank mehr als einmal."_s);
            position = index;
            found = info;
        }
    }
    // The scan must end at the last member, not at an error of the ZIP library.
    if (zip.getZipError() != UNZ_OK)
        throw BackupError(kDamaged);
    if (position < 0)
        throw BackupError(u"Die Datensicherung enthält keine Orvik-Datenbank („%1“)."_s.arg(wanted));

    // The Unix file-type bits are judged only for members made on Unix; a type of 0 means none was
    // recorded.
    const bool unixEntry = (found.versionCreated >> 8) == kHostUnix;
    const quint32 type = (found.externalAttr >> 16) & kUnixTypeMask;
    if (unixEntry && type != 0 && type != kUnixRegular)
        throw BackupError(u"Der Eintrag „%1“ der Datensicherung ist keine Datei."_s.arg(shownName(found.name)));
    if (found.flags & kEncryptedFlag)
        throw BackupError(u"Die Datenbank in der Datensicherung ist verschlüsselt; Orvik-Datensicherungen sind es "
                          "nie."_s);
    const auto size = qint64(std::min<quint64>(found.uncompressedSize, quint64(std::numeric_limits<qint64>::max())));
    // Judged on the declared size before a byte is unpacked; copyMember then holds the data to
    // that size.
    if (size > limits.maxDatabaseSize)
        throw BackupError(
            u"Die Datenbank in der Datensicherung wäre %1 MB groß; so groß ist keine Orvik-Datenbank."_s.arg(
                megabytes(size)));
    // A negative freeSpace means unknown and skips this check.
    if (limits.freeSpace >= 0 && size > limits.freeSpace)
        throw BackupError(u"Für die Datenbank aus der Datensicherung (%1 MB) ist auf dem Datenträger nicht genug "
                          "Platz frei, dort sind nur %2 MB frei. Bitte schaffen Sie Platz und versuchen Sie es dann "
                          "noch einmal."_s.arg(megabytes(size), megabytes(limits.freeSpace)));

    // The scan went past the database member, so it is walked to again by its position.
    bool more = zip.goToFirstFile();
    for (int i = 0; more && i < position; ++i)
        more = zip.goToNextFile();
    if (!more)
        throw BackupError(kDamaged);
    // Opened raw, only for the ZIP library to check the member's local header and
    // find where its data begin; they are unpacked and checked here.
    unzFile handle = zip.getUnzFile();
    int method = 0;
    // The 1 opens the member raw, with no unpacking; the library checks its local header and gives
    // its method.
    if (unzOpenCurrentFile3(handle, &method, nullptr, 1, nullptr) != UNZ_OK)
        throw BackupError(kDamaged);
    const auto start = qint64(unzGetCurrentFileZStreamPos64(handle));
    // Only the position of the data was needed; the reading itself is done by copyMember.
    unzCloseCurrentFile(handle);
    // The method of the local header must match that of the central directory.
    if (method != found.method)
        throw BackupError(kDamaged);
    copyMember(archive, start, found, size, database);
    return BackupRead::Database;
}

void writeBackupArchive(const QString& databaseFile, const QString& archiveFile)
{
    const QFileInfo target(archiveFile);
    const QString folder = target.absolutePath();
    QFile source(databaseFile);
    const auto unreadable = [&source, &databaseFile] {
        return BackupError(u"Die Datenbank „%1“ lässt sich nicht lesen; es wurde keine Datensicherung angelegt."_s.arg(
                               QDir::toNativeSeparators(databaseFile)),
                           source.errorString());
    };
    if (!source.open(QIODevice::ReadOnly))
        throw unreadable();

    // What an interrupted backup left here goes now: only files under the program's own temporary names.
    removeTemporaryLeftovers(folder, kBackupNames + u'|' + QRegularExpression::escape(target.fileName()));
    // Removed on every way out but the one that puts it in place.
    QTemporaryFile reserve(temporaryFileTemplate(target.absoluteFilePath()));
    if (!reserve.open())
        throw BackupError(u"Im Ordner „%1“ kann keine Datensicherung angelegt werden. Bitte prüfen Sie, ob Sie "
                          "dort schreiben dürfen."_s.arg(QDir::toNativeSeparators(folder)),
                          reserve.errorString());
    // Closed so that QuaZip can write the file by its name; the QTemporaryFile still removes it
    // when it goes out of scope.
    reserve.close();
    const QString temporary = reserve.fileName();
    const BackupError notWritten(u"Die Datensicherung konnte nicht vollständig geschrieben werden; vielleicht ist "
                                 "der Datenträger voll. Es wurde keine Datensicherung angelegt."_s);

    {
        QuaZip zip(temporary);
        // 64-bit extensions only where the sizes may need them: deflate may make the data a little larger.
        static_assert(sizeof(uLong) >= sizeof(qint64), "zlib's sizes must hold a file's size");
        // 64-bit extensions only when the worst-case deflated size reaches 4 GiB; a 100 MB
        // database gets a plain archive.
        zip.setZip64Enabled(compressBound(uLong(source.size())) >= 0xffffffffu);
        // Without data descriptors the CRC and sizes stand in the member's local header.
        zip.setDataDescriptorWritingEnabled(false);
        if (!zip.open(QuaZip::mdCreate))
            throw notWritten;
        zip.setComment(QString::fromLatin1(kBackupComment));
        {
            QuaZipFile member(&zip);
            const QuaZipNewInfo info(QString::fromLatin1(kBackupDatabaseMember), databaseFile);
            if (!member.open(QIODevice::WriteOnly, info, nullptr, 0, kDeflated, kDeflateLevel))
                throw notWritten;
            QByteArray buffer(int(kChunk), Qt::Uninitialized);
            for (;;) {
                // A read of 0 is the end of the file, a negative one a read error.
                const qint64 got = source.read(buffer.data(), kChunk);
                if (got < 0)
                    throw unreadable();
                if (got == 0)
                    break;
                if (member.write(buffer.constData(), got) != got)
                    throw notWritten;
            }
            member.close();
            // Closing the member writes its CRC and sizes; a failure there shows only in the ZIP
            // error.
            if (member.getZipError() != ZIP_OK)
                throw notWritten;
        }
        zip.close();
        if (zip.getZipError() != ZIP_OK)
            throw notWritten;
    }

    // Read back with the reader that restores it: what it cannot restore is no backup.
    {
        QFile written(temporary);
        CountingSink sink;
        bool readable = written.open(QIODevice::ReadOnly);
        try {
            // No size limit and unknown free space; the sink only counts the unpacked bytes.
            readable = readable && readBackupArchive(written, sink, {std::numeric_limits<qint64>::max(), -1}) ==
                                       BackupRead::Database;
        } catch (const BackupError&) {
            readable = false;
        }
        // The read-back must give exactly as many bytes as the database file holds.
        if (!readable || sink.count() != source.size())
            throw BackupError(u"Die geschriebene Datensicherung ist fehlerhaft und wurde verworfen. Bitte versuchen "
                              "Sie es noch einmal, am besten auf einem anderen Datenträger."_s);
    }
    // The data reach the disk before the rename, so the archive under its final name is complete.
    if (!syncFileToDisk(temporary))
        throw notWritten;
    QString error;
    if (!replaceFile(temporary, archiveFile, &error))
        throw BackupError(
            u"Die Datensicherung konnte nicht als „%1“ abgelegt werden."_s.arg(QDir::toNativeSeparators(archiveFile)),
            error);
    // Auto-removal ends only after replaceFile has moved the file to archiveFile.
    reserve.setAutoRemove(false);
    syncFolderToDisk(folder);
}

QString extractBackupDatabase(const QString& archiveFile, const QString& folder)
{
    // Wraps a reason into the message that names the backup and says the data are unchanged,
    // keeping its detail.
    const auto refused = [&archiveFile](const BackupError& why) {
        return BackupError(
            u"Die Datensicherung \"%1\" wurde nicht rückgesichert.\n\n%2\n\nIhre Daten sind unverändert."_s.arg(
                archiveFile, why.message()),
            why.detail());
    };
    QFile archive(archiveFile);
    if (!archive.open(QIODevice::ReadOnly))
        throw refused(BackupError(u"Die Datei lässt sich nicht lesen."_s, archive.errorString()));

    // The new file is made in the target folder, from a template named after Orvik.abs there.
    QTemporaryFile extracted(temporaryFileTemplate(QDir(folder).filePath(u"Orvik.abs"_s)));
    if (!extracted.open())
        throw refused(
            BackupError(u"Im Ordner der Datenbank kann Orvik keine Datei anlegen."_s, extracted.errorString()));
    BackupReadLimits limits;
    const QStorageInfo storage(folder);
    // With no valid storage information the free space stays -1, that is, unknown.
    if (storage.isValid())
        limits.freeSpace = storage.bytesAvailable();
    try {
        // For no backup the temporary file is removed as it goes out of scope, and the empty text
        // is returned.
        if (readBackupArchive(archive, extracted, limits) == BackupRead::NotABackup)
            return {};
        const BackupError notStored(u"Die Datenbank aus der Datensicherung konnte nicht gespeichert werden; "
                                    "vielleicht ist der Datenträger voll."_s,
                                    extracted.errorString());
        // Flushed before closing so that a failed write shows here, not later.
        if (!extracted.flush())
            throw notStored;
        extracted.close();
        // The disk takes the file while the database engine checks it; both must succeed.
        auto synced = std::async(std::launch::async, syncFileToDisk, extracted.fileName());
        const QString fault = orvikDatabaseFault(extracted.fileName());
        if (!synced.get())
            throw notStored;
        if (!fault.isEmpty())
            throw BackupError(u"Die Datenbank darin ist unbrauchbar: %1"_s.arg(fault));
    } catch (const BackupError& why) {
        // Every BackupError from reading or checking reaches the caller wrapped by refused.
        throw refused(why);
    }
    // Only a file that was read, synced and found sound is kept for the caller.
    extracted.setAutoRemove(false);
    return extracted.fileName();
}
