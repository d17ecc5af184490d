#pragma once

#include <QString>

// File helpers of the data store and the documents menu.

// Full path of the registered PDF reader, or "" when none is registered (on
// Linux the registry holds no keys: documents go to the desktop's viewer).
QString AcrobatReaderPfad();

// Deletes every file of the folder that matches the mask ("*.*" means every
// file, as it does on the platform the masks come from); hidden files and
// sub-folders stay. A missing folder, an empty mask or a file that cannot be
// deleted is no failure. Runs to its end without letting queued user input in.
void DateienLoeschen(const QString& Verzeichnis, const QString& Maske);

// Deletes one file after making it writable; false when it is missing or
// cannot be changed or deleted.
bool DateiLoeschen(const QString& Dateiname);
