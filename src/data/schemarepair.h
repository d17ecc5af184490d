#pragma once

#include "data/dataset.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// Brings one table of the working database in line with the table of the same
// name in the template database:
// - fields: the template's fields beyond the number the program declares for
//   the table are added, matched by position only, with the template's types
//   (a field the working file already holds under that name is kept as it is);
//   nothing is ever removed;
// - indexes: "idxPrimaryKey" is dropped, and every index definition of the
//   template's table is put in place (our index table and the SQLite index it
//   describes), as are the template table's further SQLite indexes; the
//   working table's other indexes stay.
// Runs on the caller's open connection, inside the caller's transaction, so a
// failure (a DataSetError in German) leaves the table as it was once the caller
// rolls back. The template file is only read. A template table without
// "idxPrimaryKey", or whose indexes name fields the table lacks, is refused
// before anything changes: the table could not be opened any more.
void repairTableFromTemplate(QSqlDatabase& working, const QString& templateFile, const QString& table,
                             const QList<FieldDef>& declared);
