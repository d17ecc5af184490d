/*
 * Temporary files are named target, a dot, six random characters and the program's mark, so
 * leftovers can be found and removed safely. Syncing to disk goes through POSIX open and fsync on
 * Unix; elsewhere the file sync only checks that the file exists and the folder sync does nothing.
 * replaceFile renames through std::filesystem, and the writability checks really open a file.
 */
#include "helpers/safefiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

std::filesystem::path fsPath(const QString& path)
{
    // Converted through UTF-16 so non-ASCII names survive on every platform.
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdU16String());
}

constexpr auto kTemporaryMark = ".orvik-temp";

} // namespace

QString temporaryFileTemplate(const QString& target)
{
    // For target "Orvik.abs" this gives "Orvik.abs.XXXXXX.orvik-temp".
    return target + u".XXXXXX"_s + QLatin1String(kTemporaryMark);
}

void removeTemporaryLeftovers(const QString& folder, const QString& targetNames)
{
    // QTemporaryFile fills the random part with six letters or digits.
    const QRegularExpression leftover(QRegularExpression::anchoredPattern(
        u"(?:%1)\\.[A-Za-z0-9]{6}%2"_s.arg(targetNames, QRegularExpression::escape(QLatin1String(kTemporaryMark)))));
    // Symbolic links are skipped, so a link named like a leftover is never followed or removed.
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    while (files.hasNext()) {
        const QFileInfo file = files.nextFileInfo();
        if (leftover.match(file.fileName()).hasMatch())
            QFile::remove(file.filePath()); // what cannot be removed now goes the next time
    }
}

bool syncFileToDisk(const QString& file)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
#else
    // Without fsync, success only means the file is there.
    return QFileInfo::exists(file);
#endif
}

void syncFolderToDisk(const QString& folder)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd); // not every file system syncs folders; the file itself is synced already
    ::close(fd);
#else
    Q_UNUSED(folder);
#endif
}

bool replaceFile(const QString& from, const QString& to, QString* error)
{
    std::error_code code;
    // The error_code overload reports failure instead of throwing.
    std::filesystem::rename(fsPath(from), fsPath(to), code);
    if (code && error)
        *error = QString::fromLocal8Bit(code.message());
    return !code;
}

bool folderWritable(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    QTemporaryFile probe(QDir(folder).filePath(u".orvik-probe-XXXXXX"_s));
    // A file that can be created in the folder proves it writable.
    return probe.open(); // removed again when the probe goes
}

bool fileWritable(const QString& file)
{
    QFile f(file);
    // ReadWrite neither truncates nor changes the file.
    return f.open(QIODevice::ReadWrite);
}
