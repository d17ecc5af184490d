#pragma once

class QWidget;

// The commands that close the database for a while: "Daten&sicherung..." and
// "Daten&rücksicherung..." of the menu "&Datei", "&Reorganisation" of
// "D&atenbank". Each first stores what the user has typed into an open form,
// which closing would drop, and runs to its end at once; a failure of the
// database or the archive ends it and is raised.

// Writes the backup archive into a folder the user chooses and says so. The
// database is open again afterwards, on the same apprentice.
void backUpDatabase();

// Puts the database of a backup archive the user chooses in place of the
// working one; true once it has. A file that is no backup is said so.
bool restoreDatabase(QWidget* parent);

// Asks, then repairs the database against the template; true once it has. The
// database stays closed: the program must be started again.
bool reorganiseDatabase();
