#pragma once

#include "helpers/errors.h"

#include <QDateTime>
#include <QString>

class QIODevice;

// The backup of the database as a ZIP archive: one member, the database file
// under its path below the folder above the program's folder
// ("data/Datenbank/Orvik.abs"), deflated at level 6, and the archive comment
// "Orvik2" that marks the archive as a backup of this program.
//
// Writing never leaves half an archive under the backup's name; reading takes
// nothing from an archive but its database member, and never writes anywhere
// but into the device or folder it is given.

class BackupError : public OrvikError
{
public:
    using OrvikError::OrvikError;
};

inline constexpr auto kBackupComment = "Orvik2";
inline constexpr auto kBackupDatabaseMember = "data/Datenbank/Orvik.abs";
// The largest database the engine can hold (2^30 - 1 pages of at most 64 KiB);
// a member that claims more is refused unread. Below it, the free space limits.
inline constexpr qint64 kMaxBackupDatabaseSize = qint64(65536) * ((qint64(1) << 30) - 1);

// "Datensicherung_Orvik_Datum_2016-04-12_Uhrzeit_14-05-09.zip" for 12 April
// 2016, 14:05:09: date, then hour, minute and second.
QString backupArchiveName(const QDateTime& moment);

// Whether an archive comment marks a backup: "Orvik2", the letters A to Z in
// any case, nothing before or after.
bool isBackupComment(const QString& comment);

// Writes the backup of the database file to archiveFile: first under a
// temporary name in the same folder, then read back whole (every member's
// CRC) and synced to the disk, and only then renamed, replacing an archive of
// that name. On failure a BackupError says why in German, and nothing is left
// under either name. 64-bit extensions are written where the sizes need them.
// What an interrupted backup left in the folder goes first.
void writeBackupArchive(const QString& databaseFile, const QString& archiveFile);

enum class BackupRead
{
    Database,  // the database member was written to the device
    NotABackup // no ZIP archive, or its comment is not ours; nothing written
};

struct BackupReadLimits
{
    qint64 maxDatabaseSize = kMaxBackupDatabaseSize;
    qint64 freeSpace = -1; // bytes free where the database goes; negative: unknown
};

// Reads the database member of a backup archive into `database`. A BackupError
// (one German sentence) for an archive that is ours but must not be restored:
// a member whose name leads outside the base folder (absolute, a drive, "..")
// or that is a link, no or more than one database member, an encrypted one, one
// larger than the limits allow or than it claims, damaged data, a device that
// cannot take the data. Member names written with "\" count as with "/".
BackupRead readBackupArchive(QIODevice& archive, QIODevice& database, const BackupReadLimits& limits = {});

// Extracts the database of the backup file into a new file in `folder` and
// checks that it is a sound database of this program; returns that file's path,
// for the caller to put in place or remove. Returns the empty text when the
// file is no backup (nothing written). Any other failure is a BackupError whose
// message names the backup and says the user's data are unchanged; nothing is
// then left in `folder`.
QString extractBackupDatabase(const QString& archiveFile, const QString& folder);
