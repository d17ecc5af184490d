#pragma once

#include <QString>

// Whether a file can serve as the program's database before it is put in
// place (the copy of the template, a database from a backup): an SQLite file
// that passes the engine's integrity check and holds the eight tables with
// every declared field and their "idxPrimaryKey", so that opening it the usual
// way succeeds. Returns the empty text when it can, else a German sentence on
// why not. The file is only read.
QString orvikDatabaseFault(const QString& file);

enum class DatabaseFileState
{
    Closed,    // nobody has the file open and nothing of an earlier session is left beside it
    InUse,     // another program has the file open
    Unfinished // an earlier session left a journal or log the engine could not finish
};

// Lets the database engine finish what an interrupted session left beside a
// database file that this program has closed: opening it rolls back a journal
// the file still needs, and takes in a write-ahead log; a journal the engine
// no longer needs (its header cleared) is removed. Only then may the file be
// replaced, or the new file would be given the old file's journal.
DatabaseFileState settleDatabaseFile(const QString& file);
