#pragma once

// Test code only: database files in the states the engine leaves them in,
// made by the engine itself. Tests that use it link Qt6::Sql (orvik_data).

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

using namespace Qt::StringLiterals;

// Runs statements on a database file through a connection of its own.
inline bool execOn(const QString& file, const QStringList& statements)
{
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"execOn"_s);
        db.setDatabaseName(file);
        ok = db.open();
        for (const QString& s : statements) {
            QSqlQuery q(db);
            ok = ok && q.exec(s);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(u"execOn"_s);
    return ok;
}

// Leaves the database and its journal as a process killed in the middle of a
// transaction leaves them; made on a copy whose files are taken while its
// transaction is open. Before the engine writes changed pages into the file it
// completes the journal's header: until then the header is zero and the engine
// never rolls the journal back (the file is unchanged); after that the file
// holds changed pages and the journal, live, their old contents.
inline bool leaveJournalOfOpenTransaction(const QString& file, bool pagesWritten)
{
    const QString scratch = file + u".transaction"_s;
    const QString journal = u"-journal"_s;
    QFile::remove(scratch);
    if (!QFile::copy(file, scratch))
        return false;
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"opentransaction"_s);
        db.setDatabaseName(scratch);
        ok = db.open();
        QSqlQuery q(db);
        // A cache of a few pages spills the changes into the file before the end.
        QStringList statements{pagesWritten ? u"PRAGMA cache_size = 2"_s : u"PRAGMA cache_size = -16384"_s, u"BEGIN"_s,
                               u"UPDATE Lehrplan SET AaBezeichnung = AaBezeichnung || AaBezeichnung"_s};
        if (pagesWritten)
            statements << u"CREATE TABLE Zwischenstand (Daten BLOB)"_s
                       << u"INSERT INTO Zwischenstand VALUES (zeroblob(1000000))"_s;
        for (const QString& s : statements)
            ok = ok && q.exec(s);
        if (ok) {
            QFile::remove(file + journal);
            ok = QFile::remove(file) && QFile::copy(scratch, file) && QFile::copy(scratch + journal, file + journal);
        }
        q.exec(u"ROLLBACK"_s);
        db.close();
    }
    QSqlDatabase::removeDatabase(u"opentransaction"_s);
    QFile::remove(scratch);
    return ok;
}

// The first byte of the journal beside the database; -1 when there is none.
inline int journalFirstByte(const QString& file)
{
    QFile f(file + u"-journal"_s);
    char first = 0;
    if (!f.open(QIODevice::ReadOnly) || f.read(&first, 1) != 1)
        return -1;
    return quint8(first);
}
