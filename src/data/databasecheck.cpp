#include "data/databasecheck.h"

#include "data/databaseerror.h"
#include "data/dataset.h"
#include "data/schema.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

QString tableFault(QSqlDatabase& db, const TableDef& table)
{
    QSqlQuery kind(db);
    kind.prepare(u"SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"_s);
    kind.addBindValue(table.name);
    if (!kind.exec() || !kind.next() || kind.value(0).toInt() != 1)
        return u"Die Tabelle „%1“ fehlt."_s.arg(table.name);

    QSqlQuery info(db);
    info.prepare(u"SELECT name, type, pk FROM pragma_table_info(?) ORDER BY cid"_s);
    info.addBindValue(table.name);
    if (!info.exec())
        return u"Der Aufbau der Tabelle „%1“ ist nicht lesbar."_s.arg(table.name);
    QList<FieldDef> stored;
    while (info.next()) {
        FieldDef def;
        def.name = info.value(0).toString();
        if (!fieldTypeFromSql(info.value(1).toString(), info.value(2).toInt() > 0, def))
            return u"Das Feld „%1“ der Tabelle „%2“ hat einen unbekannten Typ."_s.arg(def.name, table.name);
        stored << def;
    }
    auto storedField = [&stored](const QString& name) -> std::optional<FieldDef> {
        for (const FieldDef& f : stored) {
            if (f.name.compare(name, Qt::CaseInsensitive) == 0)
                return f;
        }
        return std::nullopt;
    };
    for (const FieldDef& declared : table.fields) {
        const std::optional<FieldDef> found = storedField(declared.name);
        if (!found)
            return u"In der Tabelle „%1“ fehlt das Feld „%2“."_s.arg(table.name, declared.name);
        if (!storedFieldFits(*found, declared))
            return u"Das Feld „%1“ der Tabelle „%2“ hat einen anderen Typ."_s.arg(declared.name, table.name);
    }

    QSqlQuery index(db);
    index.prepare(u"SELECT Fields FROM %1 WHERE TableName = ? AND IndexName = ?"_s.arg(QLatin1String(kIndexTable)));
    index.addBindValue(table.name);
    index.addBindValue(kPrimaryIndexName);
    if (!index.exec() || !index.next())
        return u"Der Tabelle „%1“ fehlt der Index „%2“."_s.arg(table.name, kPrimaryIndexName);
    for (const QString& field : index.value(0).toString().split(u';', Qt::SkipEmptyParts)) {
        if (!storedField(field))
            return u"Der Index „%1“ der Tabelle „%2“ nennt das fehlende Feld „%3“."_s.arg(kPrimaryIndexName, table.name,
                                                                                          field);
    }
    return {};
}

QString databaseFault(QSqlDatabase& db)
{
    if (!db.open())
        return u"Die Datei lässt sich nicht als Datenbank öffnen."_s;
    QSqlQuery check(db);
    // Read through a mapping: the check reads every page once, and copying each into the
    // engine's cache doubles its time. Nothing changes the file while it is checked.
    check.exec(u"PRAGMA mmap_size = 2147418112"_s);
    if (!check.exec(u"PRAGMA integrity_check"_s))
        return u"Die Datei ist beschädigt oder keine Datenbank."_s;
    QStringList findings;
    while (check.next())
        findings << check.value(0).toString();
    if (findings != QStringList{u"ok"_s})
        return u"Die Datenbank ist beschädigt: Ihre Prüfung findet Fehler."_s;
    for (const TableDef& table : orvikSchema()) {
        if (const QString fault = tableFault(db, table); !fault.isEmpty())
            return fault;
    }
    return {};
}

} // namespace

QString orvikDatabaseFault(const QString& file)
{
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return u"Die Datei lässt sich nicht lesen."_s;
        if (f.size() == 0)
            return u"Die Datei ist leer."_s;
        if (f.read(16) != QByteArray("SQLite format 3", 16))
            return u"Die Datei ist keine Datenbank."_s;
    }
    ReadOnlyConnection connection(file);
    return databaseFault(connection.db());
}

namespace {

// The engine's own rule: a journal whose first byte is zero, or an empty one,
// is never rolled back.
bool journalIsCleared(const QString& journal)
{
    QFile f(journal);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    char first = 0;
    return f.read(&first, 1) <= 0 || first == 0;
}

} // namespace

DatabaseFileState settleDatabaseFile(const QString& file)
{
    const QString journal = file + u"-journal"_s;
    const QString log = file + u"-wal"_s;
    if (QFileInfo(file).isFile()) {
        // Another program's lock is waited for a moment, as a writer ending its transaction holds it.
        FileConnection connection(file, u"QSQLITE_BUSY_TIMEOUT=1000"_s);
        QSqlDatabase& db = connection.db();
        if (db.open()) {
            // The engine reads the file before it locks it for this connection alone,
            // and rolls a journal the file needs back into it then.
            QSqlQuery lock(db);
            if (lock.exec(u"BEGIN EXCLUSIVE"_s))
                lock.exec(u"ROLLBACK"_s);
            else if (isBusyError(lock.lastError()))
                return DatabaseFileState::InUse;
            lock.finish();
            // Any other failure (a damaged file, say) is the file's own: it is to be replaced.
            db.close(); // the last connection takes a write-ahead log into the file
        }
    }
    if (QFileInfo::exists(journal) && journalIsCleared(journal))
        QFile::remove(journal);
    if (QFileInfo::exists(journal) || QFileInfo::exists(log))
        return DatabaseFileState::Unfinished;
    return DatabaseFileState::Closed;
}
