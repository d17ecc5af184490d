#include "helpers/sysco.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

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

namespace {

TDateiVersionInfo readVersionInfo(QFile& file);

// The version last read, with the file as it was then: the start asks for the
// program file's version twice (the caption, the splash).
struct VersionRead
{
    QString path;
    qint64 size = -1;
    QDateTime modified;
    TDateiVersionInfo info;
};

} // namespace

TDateiVersionInfo DateiVersionInfo(const QString& Dateiname)
{
    QFile file(Dateiname);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    thread_local VersionRead last;
    const QFileInfo seen(file);
    const QDateTime modified = seen.lastModified();
    if (last.path == Dateiname && last.size == seen.size() && last.modified == modified && modified.isValid())
        return last.info;
    const TDateiVersionInfo info = readVersionInfo(file);
    last = VersionRead{Dateiname, seen.size(), modified, info};
    return info;
}

namespace {

TDateiVersionInfo readVersionInfo(QFile& file)
{

    // Look for the fixed part's signature and structure version in the file.
    constexpr qsizetype headerSize = sizeof(FixedFileVersion);
    std::array<char, 8> magic{};
    // Built at run time: a constant needle could itself land in a file's code bytes.
    volatile std::uint32_t mask = 0x5A5A5A5Au;
    const std::uint32_t signature = (FixedFileVersion::kSignature ^ 0x5A5A5A5Au) ^ mask;
    const std::uint32_t structVersion = (FixedFileVersion::kStructVersion ^ 0x5A5A5A5Au) ^ mask;
    std::memcpy(magic.data(), &signature, 4);
    std::memcpy(magic.data() + 4, &structVersion, 4);
    const std::boyer_moore_horspool_searcher searcher(magic.begin(), magic.end());
    // The first match with a whole header behind it; nullptr for none.
    const auto find = [&searcher](const char* begin, const char* end) -> const char* {
        const char* at = std::search(begin, end, searcher);
        return at != end && end - at >= headerSize ? at : nullptr;
    };
    const auto read = [](const char* at) {
        FixedFileVersion fixed;
        std::memcpy(&fixed, at, headerSize);
        TDateiVersionInfo info;
        info.Major = std::uint16_t(fixed.fileVersionMS >> 16);
        info.Minor = std::uint16_t(fixed.fileVersionMS & 0xFFFFu);
        info.Release = std::uint16_t(fixed.fileVersionLS >> 16);
        info.Build = std::uint16_t(fixed.fileVersionLS & 0xFFFFu);
        return info;
    };

    // Mapped, the search reads only as far as it goes, and the program file's
    // version lies near its beginning: the start asks for it twice.
    if (const qint64 size = file.size(); size > 0) {
        if (const uchar* mapped = file.map(0, size)) {
            const char* begin = reinterpret_cast<const char*>(mapped);
            const char* at = find(begin, begin + size);
            const TDateiVersionInfo info = at ? read(at) : TDateiVersionInfo{};
            file.unmap(const_cast<uchar*>(mapped));
            return info;
        }
    }

    // Read in blocks that overlap by one header so no match is split.
    constexpr qint64 blockSize = 1 << 20;
    QByteArray carry;
    while (!file.atEnd()) {
        QByteArray block = carry + file.read(blockSize);
        if (block.size() == carry.size())
            break;
        if (const char* at = find(block.constData(), block.constData() + block.size()))
            return read(at);
        carry = block.right(headerSize - 1);
    }
    return {};
}

} // namespace

QString DateiVersion(const QString& Dateiname)
{
    const TDateiVersionInfo v = DateiVersionInfo(Dateiname);
    return u"%1.%2.%3.%4"_s.arg(v.Major).arg(v.Minor).arg(v.Release).arg(v.Build);
}
