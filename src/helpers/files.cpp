/*
 * Finds a PDF reader's path through registry lookups and deletes files, one at a time or by mask,
 * after making each writable. AcrobatReaderPfad tries two reader install keys in turn and then an
 * executable key. DateienLoeschen lists the matching files and hands each to DateiLoeschen,
 * ignoring whether that one succeeded.
 */
#include "helpers/files.h"

#include "helpers/registry.h"
#include "helpers/sysco.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

QString AcrobatReaderPfad()
{
    using registry::Root;
    // The 5.0 key is tried before the 4.0 key; its value is the install folder, to which the
    // reader's executable name is appended.
    auto installPath =
        registry::defaultValue(Root::LocalMachine, u"SOFTWARE\\Adobe\\Acrobat Reader\\5.0\\InstallPath"_s);
    if (!installPath)
        installPath =
            registry::defaultValue(Root::LocalMachine, u"SOFTWARE\\Adobe\\Acrobat Reader\\4.0\\InstallPath"_s);
    if (installPath) {
        // An empty value ends the search: no other key is tried.
        const QString folder = installPath->trimmed();
        return folder.isEmpty() ? QString() : PfadMitBackslash(folder) + u"AcroRd32.exe"_s;
    }
    // Reached only when neither InstallPath key exists; this value is taken as the whole program
    // path.
    if (const auto program = registry::defaultValue(Root::ClassesRoot, u"Software\\Adobe\\Acrobat\\Exe"_s))
        return program->trimmed();
    return {};
}

void DateienLoeschen(const QString& Verzeichnis, const QString& Maske)
{
    const QDir folder(Verzeichnis);
    if (Verzeichnis.isEmpty() || !folder.exists() || Maske.isEmpty())
        return;
    // Windows reads "*.*" as every file, also one without an extension.
    const QString mask = Maske == u"*.*"_s ? u"*"_s : Maske;
    const QStringList names = folder.entryList({mask}, QDir::Files);
    for (const QString& name : names)
        DateiLoeschen(PfadMitBackslash(Verzeichnis) + name);
}

bool DateiLoeschen(const QString& Dateiname)
{
    const QFileInfo info(Dateiname);
    // A symlink counts even when its target is missing, so a dangling link is still removed.
    if (!info.exists() && !info.isSymLink())
        return false;
    if (!info.isSymLink()) {
        QFile file(Dateiname);
        // Owner read and write are added to the file's permissions so that a read-only file can be
        // removed; if they can't be set, nothing is deleted.
        if (!file.setPermissions(file.permissions() | QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return false;
    }
    return QFile::remove(Dateiname);
}
