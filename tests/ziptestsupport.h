#pragma once

// Test code only: ZIP archives made to order, hostile ones included, and the
// files around them. Tests that use it link QuaZip::QuaZip.

#include "databasefiles.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QBuffer>
#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <zlib.h>

#include <optional>

using namespace Qt::StringLiterals;

struct ZipMember
{
    QString name;
    QByteArray data;
    quint32 unixMode = 0100644; // type and rights as Unix stores them in the high half of the attributes
    const char* password = nullptr;
    int method = 8; // 8 deflate, 0 stored
};

// An archive of the members; no comment at all when comment is empty.
inline QByteArray makeZip(const QList<ZipMember>& members, const std::optional<QString>& comment = u"Orvik2"_s)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        QuaZip zip(&buffer);
        zip.setAutoClose(false);
        zip.setDataDescriptorWritingEnabled(false);
        if (!zip.open(QuaZip::mdCreate))
            return {};
        if (comment)
            zip.setComment(*comment);
        for (const ZipMember& m : members) {
            QuaZipNewInfo info(m.name);
            info.externalAttr = m.unixMode << 16;
            QuaZipFile file(&zip);
            const auto crc =
                quint32(::crc32(0, reinterpret_cast<const Bytef*>(m.data.constData()), uInt(m.data.size())));
            if (!file.open(QIODevice::WriteOnly, info, m.password, crc, m.method, m.method ? 6 : 0))
                return {};
            file.write(m.data);
            file.close();
        }
        zip.close();
    }
    return buffer.data();
}

// Position of the n-th header with the four-byte signature, or -1.
inline qsizetype zipHeader(const QByteArray& zip, const char* signature, int n)
{
    qsizetype at = -1;
    for (int i = 0; i <= n; ++i) {
        at = zip.indexOf(QByteArray(signature, 4), at + 1);
        if (at < 0)
            return -1;
    }
    return at;
}

inline void putLe32(QByteArray& bytes, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xff);
}

// Makes the n-th member claim another uncompressed size, in its local and its central header.
inline void patchUncompressedSize(QByteArray& zip, int member, quint32 size)
{
    putLe32(zip, zipHeader(zip, "PK\x03\x04", member) + 22, size);
    putLe32(zip, zipHeader(zip, "PK\x01\x02", member) + 24, size);
}

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray fileHash(const QString& path)
{
    return QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha256);
}

// Every file and folder below root, with its size, hidden ones included.
inline QStringList treeOf(const QString& root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        entries << QDir(root).relativeFilePath(it.filePath()) + QLatin1Char(' ') +
                       QString::number(it.fileInfo().size());
    }
    entries.sort();
    return entries;
}

// A copy of the database whose pages past the first are partly overwritten:
// it opens, but SQLite's integrity check finds the damage.
inline QByteArray damagedDatabase(const QByteArray& database)
{
    QByteArray damaged = database;
    const int pageSize = (quint8(damaged[16]) << 8) | quint8(damaged[17]);
    for (qsizetype page = 1; (page + 1) * pageSize <= damaged.size(); page += 2) {
        for (int i = 8; i < 64; ++i)
            damaged[page * pageSize + i] = char(0x5a);
    }
    return damaged;
}
