#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>

// The database file the tables of the data set layer live in: one connection
// of its own, opened and closed as a whole, with its transactions.
class DataSetDatabase : public QObject
{
    Q_OBJECT

public:
    explicit DataSetDatabase(QObject* parent = nullptr);
    ~DataSetDatabase() override;

    QString databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString& name) { m_databaseName = name; }
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& fileName);

    // Opens the existing file; never creates one.
    void open();
    void close();
    bool isOpen() const;

    QSqlDatabase& sql() { return m_db; }

    void beginTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

signals:
    void aboutToClose();

private:
    QString m_connectionName;
    QString m_databaseName;
    QString m_fileName;
    QSqlDatabase m_db;
    bool m_inTransaction = false;
};

// A connection of its own to a database file beside the program's, with the
// driver's connect options; removed again with the object. The caller opens it.
class FileConnection
{
public:
    FileConnection(const QString& file, const QString& connectOptions);
    ~FileConnection();
    QSqlDatabase& db() { return m_db; }

    FileConnection(const FileConnection&) = delete;
    FileConnection& operator=(const FileConnection&) = delete;

private:
    QString m_name;
    QSqlDatabase m_db;
};

// Read-only, for a file that is only looked at (the template, a file to be
// checked before it is put in place).
class ReadOnlyConnection : public FileConnection
{
public:
    explicit ReadOnlyConnection(const QString& file);
};

// Runs a block as one transaction: committed at commit(), rolled back when left early.
class DataSetTransaction
{
public:
    explicit DataSetTransaction(DataSetDatabase& db);
    ~DataSetTransaction();
    void commit();

    DataSetTransaction(const DataSetTransaction&) = delete;
    DataSetTransaction& operator=(const DataSetTransaction&) = delete;

private:
    DataSetDatabase& m_db;
    bool m_done = false;
};
