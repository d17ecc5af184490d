/*
 * Manages one named QSQLITE connection per DataSetDatabase, opened only on a file that already
 * exists; tables hear aboutToClose before the connection shuts. A flag tracks whether a
 * transaction is open, so that close() can roll it back. DataSetTransaction begins a transaction
 * when constructed and rolls it back when destroyed unless commit() succeeded. FileConnection
 * opens a separate, uniquely named connection to a file with connect options and removes it in its
 * destructor.
 */
#include "data/datasetdatabase.h"

#include "data/databaseerror.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

using namespace Qt::StringLiterals;

DataSetDatabase::DataSetDatabase(QObject* parent)
    : QObject(parent), m_connectionName(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

DataSetDatabase::~DataSetDatabase()
{
    close();
    // The handle is released before removeDatabase, which expects no copies of the connection to
    // be left in use.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void DataSetDatabase::setFileName(const QString& fileName)
{
    if (isOpen())
        throw DataSetError(u"Der Dateiname einer geöffneten Datenbank kann nicht geändert werden."_s);
    m_fileName = fileName;
}

void DataSetDatabase::open()
{
    if (isOpen())
        return;
    // QSQLITE would create a missing file; an absent database must stay absent.
    if (!QFileInfo(m_fileName).isFile())
        throw DataSetError(u"Die Datenbankdatei „%1“ wurde nicht gefunden."_s.arg(m_fileName));
    if (!m_db.isValid())
        m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connectionName);
    m_db.setDatabaseName(m_fileName);
    if (!m_db.open())
        throw databaseError(u"Die Datenbank konnte nicht geöffnet werden"_s, m_db.lastError());
    QSqlQuery pragma(m_db);
    pragma.exec(u"PRAGMA foreign_keys = OFF"_s);
    // Room for the pages of two apprentices' lists with their long rows.
    pragma.exec(u"PRAGMA cache_size = -16384"_s);
}

void DataSetDatabase::close()
{
    if (!isOpen())
        return;
    // Tables close before any rollback and before the connection goes.
    emit aboutToClose();
    if (m_inTransaction)
        rollback();
    m_db.close();
}

bool DataSetDatabase::isOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}

void DataSetDatabase::beginTransaction()
{
    if (!m_db.transaction())
        throw databaseError(u"Transaktion konnte nicht begonnen werden"_s, m_db.lastError());
    m_inTransaction = true;
}

void DataSetDatabase::commit()
{
    if (!m_db.commit())
        throw databaseError(u"Transaktion konnte nicht abgeschlossen werden"_s, m_db.lastError());
    m_inTransaction = false;
}

void DataSetDatabase::rollback()
{
    m_db.rollback();
    m_inTransaction = false;
}

FileConnection::FileConnection(const QString& file, const QString& connectOptions)
    : m_name(u"orvik-file-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
    m_db.setDatabaseName(file);
    m_db.setConnectOptions(connectOptions);
}

FileConnection::~FileConnection()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

// Identical to FileConnection, but opened with SQLite's read-only option.
ReadOnlyConnection::ReadOnlyConnection(const QString& file) : FileConnection(file, u"QSQLITE_OPEN_READONLY"_s) {}

DataSetTransaction::DataSetTransaction(DataSetDatabase& db) : m_db(db)
{
    m_db.beginTransaction();
}

DataSetTransaction::~DataSetTransaction()
{
    // m_done is set only after commit() returns; if commit throws, the destructor still rolls
    // back.
    if (!m_done && m_db.inTransaction())
        m_db.rollback();
}

void DataSetTransaction::commit()
{
    m_db.commit();
    m_done = true;
}
