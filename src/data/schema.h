#pragma once

#include "data/dataset.h"

#include <QList>

struct TableDef
{
    QString name;
    QList<FieldDef> fields;
    IndexDef primaryIndex; // "idxPrimaryKey"
};

extern const QString kPrimaryIndexName;

// The eight tables as the program declares them.
const QList<TableDef>& orvikSchema();
const TableDef& orvikTable(const QString& name);

// Creates the tables, their index definitions and indexes in an empty database.
void createOrvikSchema(QSqlDatabase& db);
