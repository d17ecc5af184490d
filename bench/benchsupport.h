#pragma once

#include "datamodulehost.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

class TDMData1;

// What the benchmarks share: program folders on their own copies of a prepared
// database, the raw insert of exactly the rows that creating an apprentice
// writes, and clocks.

// "Now" for every creation in the benchmarks, the program's and the raw one.
QDateTime benchNow();

// Whether a program folder holds a copy of the built program (whose version
// the windows show) or only its name, which is all the data module needs.
enum class ProgramFile
{
    Real,
    NameOnly
};

// A program folder as the program finds its files: bin/orvik (the program
// file), dbBase/Orvik.abs (the template), data/Datenbank/Orvik.abs (a copy of
// the given database, when one is given) and, as the program made them when it
// created them, the folders of that many apprentices (data/Benutzer_001/1. Hälfte ...).
class BenchFolder
{
public:
    explicit BenchFolder(const QString& database = QString(), int apprenticeFolders = 0,
                         ProgramFile programFile = ProgramFile::Real);
    QString root() const { return m_dir.path(); }
    QString databaseFile() const { return m_dir.filePath(u"data/Datenbank/Orvik.abs"_s); }
    // Makes this folder the program's (programFile()).
    void use() const;

private:
    QTemporaryDir m_dir;
};

// The data module opened on a program folder of its own holding a copy of the
// database. The host tells nobody anything; it makes and removes apprentices'
// folders only once it has a base folder (host.setBase).
struct OpenDataModule
{
    explicit OpenDataModule(const QString& database);
    ~OpenDataModule();

    BenchFolder folder;
    FolderHost host;
    std::unique_ptr<TDMData1> dm;
};

// A database prepared once per run and copied for every case: the template
// with this many apprentices, created with the rows the program creates.
// Weekly and technical reports of the first `withTexts` apprentices hold a
// report text of `textBytes` bytes of RTF (a picture in hex).
QString preparedDatabase(int apprentices, int withTexts = 0, int textBytes = 0);

// Inserts one apprentice with his halves, weekly and technical reports: the
// same rows as TDMData1::pBenutzerAnlegen at benchNow(), written directly.
void insertApprenticeRaw(QSqlDatabase& db);

// A connection of its own to a database file.
class RawConnection
{
public:
    explicit RawConnection(const QString& file);
    ~RawConnection();
    QSqlDatabase& db() { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
};

// Whether two database files hold the same apprentices, halves and reports.
QString differenceBetween(const QString& fileA, const QString& fileB);

// Wall and thread CPU time in milliseconds.
struct Clock
{
    double wall = 0;
    double cpu = 0;
};
Clock now();
inline Clock operator-(const Clock& a, const Clock& b)
{
    return {a.wall - b.wall, a.cpu - b.cpu};
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// A report text of about this many bytes: RTF with a picture, as a sheet with photos writes it.
QString rtfWithPicture(int bytes);
