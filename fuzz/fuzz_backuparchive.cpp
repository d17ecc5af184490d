// Backup archives as they come from outside: any input is either no backup, a
// refusal with the reader's own error, or the database member within the
// limit; nothing goes anywhere but into the given buffer.

#include "data/backuparchive.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The buffer's complaints about seeks past its end would drown the log.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer archive(&bytes);
    archive.open(QIODevice::ReadOnly);
    QBuffer database;
    database.open(QIODevice::WriteOnly);
    BackupReadLimits limits;
    limits.maxDatabaseSize = 1 << 20;
    limits.freeSpace = 2 << 20;
    try {
        if (readBackupArchive(archive, database, limits) == BackupRead::NotABackup && database.size() != 0)
            std::abort(); // no backup, yet something was written
    } catch (const BackupError&) {
    }
    if (database.size() > limits.maxDatabaseSize)
        std::abort();
    return 0;
}
