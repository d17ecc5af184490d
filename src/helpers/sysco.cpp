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
    // The block opens with its signature and structure version. Put together at
    // run time: as a constant, the needle would stand in this very code as well.
    volatile std::uint32_t mask = 0x5A5A5A5Au;
    const std::array<std::uint32_t, 2> opening{(FixedFileVersion::kSignature ^ 0x5A5A5A5Au) ^ mask,
                                               (FixedFileVersion::kStructVersion ^ 0x5A5A5A5Au) ^ mask};
    // Mapped, only what the search passes is read: the block lies near the
    // beginning, and a build's program file holds some 40 MB of debugging data.
    const uchar* mapped = file.map(0, file.size());
    const QByteArray read = mapped ? QByteArray() : file.readAll();
    const QByteArrayView bytes = mapped ? QByteArrayView(mapped, file.size()) : QByteArrayView(read);
    const qsizetype at = bytes.indexOf(QByteArrayView(reinterpret_cast<const char*>(opening.data()), sizeof opening));
    FixedFileVersion fixed;
    if (at < 0 || bytes.size() - at < qsizetype(sizeof fixed))
        return {};
    std::memcpy(&fixed, bytes.data() + at, sizeof fixed);
    return {std::uint16_t(fixed.fileVersionMS >> 16), std::uint16_t(fixed.fileVersionMS & 0xFFFFu),
            std::uint16_t(fixed.fileVersionLS >> 16), std::uint16_t(fixed.fileVersionLS & 0xFFFFu)};
}

QString DateiVersion(const QString& Dateiname)
{
    const TDateiVersionInfo v = DateiVersionInfo(Dateiname);
    return u"%1.%2.%3.%4"_s.arg(v.Major).arg(v.Minor).arg(v.Release).arg(v.Build);
}
