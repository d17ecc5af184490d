#pragma once

#include <QString>

// Putting a file in place so that a crash or a pulled drive never leaves half
// of it under its name: write it under a temporary name beside the target,
// sync it to the disk, check it, then rename it over the target in one step.

// The program's temporary files lie beside the file they become, named after
// it, a random part and a mark of the program's own
// ("Orvik.abs.kQzRtM.orvik-temp"): what an interrupted run leaves behind is
// recognisable as the program's and nobody else's.
//
// The template for QTemporaryFile of a file that becomes `target`.
QString temporaryFileTemplate(const QString& target);

// Removes from `folder` the temporary files of targets whose names match
// `targetNames` (a regular expression for the whole name) that an interrupted
// run left there: plain files only, and only with the mark.
void removeTemporaryLeftovers(const QString& folder, const QString& targetNames);

// Forces the file's contents to the disk; false when the disk refused.
bool syncFileToDisk(const QString& file);

// Makes a rename or a new file in the folder survive a power cut (where the
// system can; otherwise nothing happens).
void syncFolderToDisk(const QString& folder);

// Renames `from` to `to` in one step, replacing a file of that name; on
// failure returns false with the system's words in *error.
bool replaceFile(const QString& from, const QString& to, QString* error = nullptr);

// Whether the current user may create and change files in the folder (tried,
// not guessed from the permission bits, so that a read-only drive counts too).
bool folderWritable(const QString& folder);

// Whether the current user may change the file (tried the same way).
bool fileWritable(const QString& file);
