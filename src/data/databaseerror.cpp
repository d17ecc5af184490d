/*
 * Turns errors of Qt's SQL driver for SQLite into DataSetError values with a German message.
 * resultCode reads the driver's native code as a number, -1 when it is none; databaseErrorCause
 * maps the code's low byte to a sentence on its cause; databaseError takes that sentence, or a
 * generic one naming the operation, and puts the operation and the engine's text in the detail.
 * The OrThrow helpers prepare or run a query and throw that value on failure. isBusyError tells a
 * lock held by another program from other failures.
 */
#include "data/databaseerror.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

// SQLite's primary result codes; extended codes carry them in their low byte.
enum SqliteResult
{
    Perm = 3,
    Busy = 5,
    Locked = 6,
    ReadOnly = 8,
    IoErr = 10,
    Corrupt = 11,
    Full = 13,
    CantOpen = 14,
    NotADatabase = 26,
};

// The German sentence for an engine result code, or the empty text when the
// code is none of the common causes.
QString databaseErrorCause(int resultCode)
{
    // Extended codes keep the primary code in their low byte: an extended code of 266 has low byte
    // 10 and gets the sentence of IoErr.
    switch (resultCode & 0xff) {
    case Perm:
    case ReadOnly:
        return u"Die Datenbank ist schreibgeschützt: Orvik darf sie nicht ändern, die Änderung wurde nicht "
               "gespeichert. Bitte prüfen Sie die Schreibrechte für die Datenbankdatei und ihren Ordner."_s;
    case Full:
        return u"Der Datenträger ist voll: Die Änderung wurde nicht gespeichert. Bitte schaffen Sie Platz auf "
               "dem Datenträger und versuchen Sie es noch einmal."_s;
    case Busy:
    case Locked:
        return u"Die Datenbank ist gerade gesperrt, weil ein anderes Programm sie benutzt. Bitte versuchen Sie es "
               "gleich noch einmal."_s;
    case Corrupt:
    case NotADatabase:
        return u"Die Datenbank ist beschädigt. Bitte spielen Sie Ihre letzte Datensicherung zurück "
               "(Datei, Datenrücksicherung...)."_s;
    case IoErr:
        return u"Die Datenbank konnte nicht gelesen oder geschrieben werden: Der Datenträger meldet einen Fehler. "
               "Bitte prüfen Sie den Datenträger und versuchen Sie es noch einmal."_s;
    case CantOpen:
        return u"Die Datenbankdatei konnte nicht geöffnet werden. Bitte prüfen Sie, ob es sie gibt und ob Orvik "
               "sie lesen und schreiben darf."_s;
    default:
        return {};
    }
}

int resultCode(const QSqlError& error)
{
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric);
    // A code that is empty or not a number gives -1, which callers take as no code at all.
    return numeric ? code : -1;
}

} // namespace

bool isBusyError(const QSqlError& error)
{
    const int code = resultCode(error);
    // Busy and Locked both mean another connection holds the database, whatever the extended part
    // of the code.
    return code >= 0 && ((code & 0xff) == Busy || (code & 0xff) == Locked);
}

DataSetError databaseError(const QString& what, const QSqlError& error)
{
    const int code = resultCode(error);
    const QString engine = error.text().trimmed();
    // The detail joins the operation and the engine's text, as "Speichern: disk I/O error"; with
    // no engine text it is the operation alone.
    const QString detail = engine.isEmpty() ? what : u"%1: %2"_s.arg(what, engine);
    const QString cause = code >= 0 ? databaseErrorCause(code) : QString();
    if (!cause.isEmpty())
        return DataSetError(cause, detail);
    // A code with no known cause, or none at all, gets the generic message with the operation in
    // brackets.
    return DataSetError(u"Fehler der Datenbank (%1)."_s.arg(what), detail);
}

void prepareOrThrow(QSqlQuery& query, const QString& text, const QString& what)
{
    if (!query.prepare(text))
        throw databaseError(what, query.lastError());
}

void execOrThrow(QSqlQuery& query, const QString& what)
{
    if (!query.exec())
        throw databaseError(what, query.lastError());
}

void execOrThrow(QSqlDatabase& db, const QString& statement, const QString& what)
{
    // The query exists only for this statement; its last error becomes the thrown value.
    QSqlQuery query(db);
    if (!query.exec(statement))
        throw databaseError(what, query.lastError());
}
