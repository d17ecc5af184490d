#pragma once

#include "data/dataset.h"

class QSqlError;

// The error for a failure of the database engine. The user reads a German
// sentence on the cause where the cause is a common one (the file is read-only,
// the disk is full, another program holds the file, the file is damaged) and
// otherwise what we were doing; the engine's own text is only the detail.
DataSetError databaseError(const QString& what, const QSqlError& error);

// The German sentence for an engine result code, or the empty text when the
// code is none of the common causes.
QString databaseErrorCause(int resultCode);
