#pragma once

#include "data/dataseterror.h"

#include <QString>

class QSqlDatabase;
class QSqlError;
class QSqlQuery;

// The error for a failure of the database engine. The user reads a German
// sentence on the cause where the cause is a common one (the file is read-only,
// the disk is full, another program holds the file, the file is damaged) and
// otherwise what we were doing; the engine's own text is only the detail.
DataSetError databaseError(const QString& what, const QSqlError& error);

// Whether the engine failed because another connection holds the file.
bool isBusyError(const QSqlError& error);

// Prepares the statement; a failure is raised at once: executing afterwards
// would replace the engine's error (a damaged file, say) with a parameter mismatch.
void prepareOrThrow(QSqlQuery& query, const QString& text, const QString& what);
// Runs the prepared query; a failure raises the database error for `what`.
void execOrThrow(QSqlQuery& query, const QString& what);
// Runs one statement without parameters on the connection, the same way.
void execOrThrow(QSqlDatabase& db, const QString& statement, const QString& what);
