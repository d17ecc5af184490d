#include "helpers/sysco.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <array>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

QString& programFileOverride()
{
    static QString path;
    return path;
}

} // namespace

QString programFile()
{
    if (!programFileOverride().isEmpty())
        return programFileOverride();
    return QCoreApplication::applicationFilePath();
}

void setProgramFileForTesting(const QString& path)
{
    programFileOverride() = path;
}

QString ProgrammRelativerPfad(const QString& RelativerPfad)
{
    const QString programDir = QFileInfo(programFile()).absolutePath();
    QDir::setCurrent(programDir); // failure ignored: expansion uses whatever is current
    // The program's own relative paths may be written with backslashes.
    QString relative = RelativerPfad;
    relative.replace(u'\\', u'/');
    return QDir::cleanPath(QDir::current().absoluteFilePath(relative));
}

QString PfadMitBackslash(const QString& Pfad)
{
    if (Pfad.isEmpty() || Pfad.endsWith(u'/'))
        return Pfad;
    return Pfad + u'/';
}

QString EigeneDateienPfad()
{
    return PfadMitBackslash(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

TDateiVersionInfo DateiVersionInfo(const QString& Dateiname)
{
    QFile file(Dateiname);
    if (!file.open(QIODevice::ReadOnly))
        return {};

    // Look for the fixed part's signature and structure version in the file,
    // reading in blocks that overlap by one header so no match is split.
    constexpr qsizetype headerSize = sizeof(FixedFileVersion);
    std::array<char, 8> magic{};
    // Built at run time: a constant needle could itself land in a file's code bytes.
    volatile std::uint32_t mask = 0x5A5A5A5Au;
    const std::uint32_t signature = (FixedFileVersion::kSignature ^ 0x5A5A5A5Au) ^ mask;
    const std::uint32_t structVersion = (FixedFileVersion::kStructVersion ^ 0x5A5A5A5Au) ^ mask;
    std::memcpy(magic.data(), &signature, 4);
    std::memcpy(magic.data() + 4, &structVersion, 4);
    const QByteArrayView needle(magic.data(), qsizetype(magic.size()));

    constexpr qint64 blockSize = 1 << 20;
    QByteArray carry;
    while (!file.atEnd()) {
        QByteArray block = carry + file.read(blockSize);
        if (block.size() == carry.size())
            break;
        qsizetype at = 0;
        while ((at = block.indexOf(needle, at)) >= 0) {
            if (block.size() - at < headerSize)
                break; // completed with the next block
            FixedFileVersion fixed;
            std::memcpy(&fixed, block.constData() + at, headerSize);
            TDateiVersionInfo info;
            info.Major = std::uint16_t(fixed.fileVersionMS >> 16);
            info.Minor = std::uint16_t(fixed.fileVersionMS & 0xFFFFu);
            info.Release = std::uint16_t(fixed.fileVersionLS >> 16);
            info.Build = std::uint16_t(fixed.fileVersionLS & 0xFFFFu);
            return info;
        }
        carry = block.right(headerSize - 1);
    }
    return {};
}

QString DateiVersion(const QString& Dateiname)
{
    const TDateiVersionInfo v = DateiVersionInfo(Dateiname);
    return u"%1.%2.%3.%4"_s.arg(v.Major).arg(v.Minor).arg(v.Release).arg(v.Build);
}
