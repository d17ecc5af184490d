#pragma once

#include <QString>

// Whether a file can serve as the program's database before it is put in
// place (the copy of the template, a database from a backup): an SQLite file
// that passes the engine's integrity check and holds the eight tables with
// every declared field and their "idxPrimaryKey", so that opening it the usual
// way succeeds. Returns the empty text when it can, else a German sentence on
// why not. The file is only read.
QString orvikDatabaseFault(const QString& file);
