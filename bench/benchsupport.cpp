/*
 * Prepares the databases and folders the benchmarks start from. preparedDatabase fills a copy of
 * the template through a plain RawConnection, one insertApprenticeRaw transaction per apprentice,
 * and keeps the file in a process-wide temporary folder. BenchFolder copies such a file into a
 * program folder of its own, and OpenDataModule opens that folder's database with the program's
 * data module. differenceBetween compares two database files, and now reads wall and thread CPU
 * time.
 */
#include "benchsupport.h"

#include "data/msysdat1.h"
#include "helpers/safefiles.h"
#include "helpers/sysco.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

const QString kFirstHalf = u"1. Hälfte"_s;
const QString kSecondHalf = u"2. Hälfte"_s;

// Throws std::runtime_error with the driver's message when the statement fails, so a failed step
// stops the preparation at once.
void exec(QSqlQuery& q)
{
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
}

QString isoDate(const QDate& date)
{
    return date.toString(u"yyyy-MM-dd"_s);
}

// As a function-local static, the folder lives until the process ends, so every prepared database
// outlives the call that made it.
QTemporaryDir& preparedFolder()
{
    static QTemporaryDir dir;
    return dir;
}

} // namespace

// A fixed instant, so the training start, the report dates and their week numbers come out the
// same on every run.
QDateTime benchNow()
{
    return QDateTime(QDate(2016, 4, 13), QTime(9, 0));
}

// The template always goes to dbBase/Orvik.abs. The program file goes into bin only for
// ProgramFile::Real. `database`, unless empty, becomes the working database.
BenchFolder::BenchFolder(const QString& database, int apprenticeFolders, ProgramFile programFile)
{
    QDir root(m_dir.path());
    root.mkpath(u"bin"_s);
    root.mkpath(u"dbBase"_s);
    root.mkpath(u"hilfe"_s);
    if (programFile == ProgramFile::Real)
        QFile::copy(QString::fromUtf8(ORVIK_PROGRAM_FILE), m_dir.filePath(u"bin/orvik"_s));
    QFile::copy(QString::fromUtf8(ORVIK_TEMPLATE_DB), m_dir.filePath(u"dbBase/Orvik.abs"_s));
    QFile(m_dir.filePath(u"dbBase/Orvik.abs"_s)).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!database.isEmpty()) {
        root.mkpath(u"data/Datenbank"_s);
        QFile::copy(database, databaseFile());
        QFile(databaseFile()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The copy is on the disk before anything is measured: its write-back
        // must not run during a measurement.
        syncFileToDisk(databaseFile());
    }
    for (int apprentice = 1; apprentice <= apprenticeFolders; ++apprentice) {
        // The number is padded to at least three digits: apprentice 7 gets Benutzer_007, and
        // apprentice 1000 gets Benutzer_1000.
        const QString folder = u"data/Benutzer_%1"_s.arg(apprentice, 3, 10, QChar(u'0'));
        root.mkpath(folder + u"/1. Hälfte"_s);
        root.mkpath(folder + u"/2. Hälfte"_s);
    }
}

void BenchFolder::use() const
{
    // Points the program file at this folder's bin/orvik, even when ProgramFile::NameOnly left no
    // file there.
    setProgramFileForTesting(m_dir.filePath(u"bin/orvik"_s));
}

OpenDataModule::OpenDataModule(const QString& database) : folder(database, 0, ProgramFile::NameOnly)
{
    // The folder is made active before the data module is built and opens its database; a failed
    // open throws.
    folder.use();
    dm = std::make_unique<TDMData1>(&host);
    if (!dm->pDatenbankOeffnen())
        throw std::runtime_error("the database did not open");
}

OpenDataModule::~OpenDataModule() = default;

// A fresh UUID as the connection name lets several raw connections live at once, as
// differenceBetween needs.
RawConnection::RawConnection(const QString& file) : m_name(QUuid::createUuid().toString())
{
    m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
    m_db.setDatabaseName(file);
    if (!m_db.open())
        throw std::runtime_error(m_db.lastError().text().toStdString());
}

RawConnection::~RawConnection()
{
    m_db.close();
    // The held handle is dropped before removeDatabase, so no copy of the connection remains when
    // its name is removed.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

void insertApprenticeRaw(QSqlDatabase& db)
{
    // Each call is one transaction. It adds an apprentice row, then for each half a section and
    // one weekly report per week the curriculum asks for, then one technical report per curriculum
    // entry.
    if (!db.transaction())
        throw std::runtime_error("no transaction");
    QDateTime running = benchNow();
    QSqlQuery q(db);

    q.prepare(u"SELECT SnSortierung FROM Benutzer ORDER BY SiNrBenutzer DESC LIMIT 1"_s);
    exec(q);
    const double sortValue = q.next() ? q.value(0).toDouble() + 1.0 : 1.0;
    q.prepare(u"INSERT INTO Benutzer (SnSortierung, UaName, UdAusbildungsbeginn) VALUES (?, ?, ?)"_s);
    q.addBindValue(sortValue);
    q.addBindValue(u"<Neuer Benutzer>"_s);
    q.addBindValue(isoDate(running.date()));
    exec(q);
    const qint64 apprentice = q.lastInsertId().toLongLong();

    QSqlQuery section(db);
    section.prepare(u"INSERT INTO Abschnitte (SiNrBenutzer, AaBezeichnung) VALUES (?, ?)"_s);
    QSqlQuery report(db);
    report.prepare(u"INSERT INTO Berichte (SiNrAbschnitt, SiNrBenutzer, AiStatus, SiNrLaufendeAnzahl, AiNrBericht, "
                   "AiNrtTA, AaAbschnitt, AiLaufenderBericht, AiNrWoche, AdVon, AdBis, AaTeilAusbildungsberuf, "
                   "AaBezeichnung, AaTeil) VALUES (?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, substr(?, 1, 1000), "
                   "substr(?, 1, 1000), substr(?, 1, 20))"_s);
    QSqlQuery curriculum(db);
    curriculum.prepare(u"SELECT SiNrAusbildungsplan, AiAnzahl, AaTeil, AaTeilAusbildungsberufsbilder, AaBezeichnung "
                       "FROM Lehrplan WHERE AiJahresabschnitt = ? ORDER BY AiJahresabschnitt, AaTeil, AiLfdNr"_s);
    int number = 0;
    for (int half : {1, 2}) {
        section.addBindValue(apprentice);
        section.addBindValue(half == 1 ? kFirstHalf : kSecondHalf);
        exec(section);
        const qint64 sectionKey = section.lastInsertId().toLongLong();
        curriculum.addBindValue(half);
        exec(curriculum);
        while (curriculum.next()) {
            // AiAnzahl is how many reports an entry gets. k counts within the entry and `number`
            // counts across both halves, so entries with 3 and 2 give numbers 1 to 5.
            for (int k = 1; k <= curriculum.value(1).toInt(); ++k) {
                const QDate day = running.date();
                // This is the Monday of the running week: a Wednesday (dayOfWeek 3) goes back two
                // days. AdBis is the Sunday six days later.
                const QDate monday = day.addDays(1 - day.dayOfWeek());
                const QVariant position = curriculum.value(0);
                // The values are bound by position, in the order of the placeholders, with
                // AiStatus as the literal 0. substr cuts the last three texts to 1000, 1000 and 20
                // characters.
                for (const QVariant& v :
                     {QVariant(sectionKey), QVariant(apprentice), QVariant(k), QVariant(++number), position,
                      QVariant(half == 1 ? kFirstHalf : kSecondHalf), position, QVariant(day.weekNumber()),
                      QVariant(isoDate(monday)), QVariant(isoDate(monday.addDays(6))), curriculum.value(3),
                      curriculum.value(4), curriculum.value(2)})
                    report.addBindValue(v);
                exec(report);
                running = running.addDays(7);
            }
        }
    }

    QSqlQuery technical(db);
    technical.prepare(u"INSERT INTO Fachberichte (SiNrBenutzer, SiNrLehrplan, AiLfdNrFachbericht, AaAbschnitt, "
                      "AaBezeichnung, AaBeschreibung, AaTeil) VALUES (?, ?, ?, ?, substr(?, 1, 1000), "
                      "substr(?, 1, 1000), substr(?, 1, 20))"_s);
    q.prepare(u"SELECT SiNrAusbildungsplan, AiLfdNr, AiJahresabschnitt, AaTeilAusbildungsberufsbilder, AaBezeichnung, "
              "AaTeil FROM Lehrplan WHERE AiJahresabschnitt > 0 ORDER BY AiJahresabschnitt, AaTeil, AiLfdNr"_s);
    exec(q);
    while (q.next()) {
        const int half = q.value(2).toInt();
        technical.addBindValue(apprentice);
        technical.addBindValue(q.value(0));
        technical.addBindValue(q.value(1));
        // Entries of a half other than 1 or 2 get a null section name.
        technical.addBindValue(half == 1   ? QVariant(kFirstHalf)
                               : half == 2 ? QVariant(kSecondHalf)
                                           : QVariant(QMetaType(QMetaType::QString)));
        technical.addBindValue(q.value(3));
        technical.addBindValue(q.value(4));
        technical.addBindValue(q.value(5));
        exec(technical);
    }
    if (!db.commit())
        throw std::runtime_error("no commit");
}

// Builds an RTF text of at least `bytes` characters: a header, then a pict group of hexadecimal
// digits from a fixed-seed sequence, so the text is the same on every call.
QString rtfWithPicture(int bytes)
{
    QString text = u"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard Bericht der Woche\\par"
                   "{\\pict\\jpegblip\\picw400\\pich300 "_s;
    static const char digits[] = "0123456789abcdef";
    text.reserve(bytes + 16);
    quint32 seed = 12345;
    while (text.size() < bytes) {
        seed = seed * 1103515245u + 12345u;
        text += QLatin1Char(digits[(seed >> 16) & 15]);
        if (text.size() % 128 == 0)
            text += u'\n';
    }
    text += u"}\\par}"_s;
    return text;
}

// The name holds all three arguments, so a later call with the same ones returns the finished file
// instead of building it again.
QString preparedDatabase(int apprentices, int withTexts, int textBytes)
{
    const QString file =
        preparedFolder().filePath(u"Orvik-%1-%2-%3.abs"_s.arg(apprentices).arg(withTexts).arg(textBytes));
    if (QFile::exists(file))
        return file;
    QFile::copy(QString::fromUtf8(ORVIK_TEMPLATE_DB), file);
    QFile(file).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    RawConnection raw(file);
    for (int i = 0; i < apprentices; ++i)
        insertApprenticeRaw(raw.db());
    if (withTexts > 0) {
        const QString text = rtfWithPicture(textBytes);
        raw.db().transaction();
        for (const QString& table : {u"Berichte"_s, u"Fachberichte"_s}) {
            QSqlQuery q(raw.db());
            // Writes the one text into every weekly and technical report whose SiNrBenutzer is at
            // most `withTexts`.
            q.prepare(u"UPDATE %1 SET %2 = ? WHERE SiNrBenutzer <= ?"_s.arg(
                table, table == u"Berichte"_s ? u"AaInhaltBerichtsheft"_s : u"AaInhaltFachbericht"_s));
            q.addBindValue(text);
            q.addBindValue(withTexts);
            exec(q);
        }
        raw.db().commit();
    }
    return file;
}

QString differenceBetween(const QString& fileA, const QString& fileB)
{
    RawConnection a(fileA);
    RawConnection b(fileB);
    // Rows are read in the order of their first three columns. The first difference in row count
    // or value is returned as text; an empty string means none was found.
    for (const QString& table : {u"Benutzer"_s, u"Abschnitte"_s, u"Berichte"_s, u"Fachberichte"_s}) {
        QSqlQuery qa(a.db());
        QSqlQuery qb(b.db());
        const QString text = u"SELECT * FROM %1 ORDER BY 1, 2, 3"_s.arg(table);
        qa.exec(text);
        qb.exec(text);
        int row = 0;
        for (;;) {
            const bool na = qa.next();
            const bool nb = qb.next();
            if (na != nb)
                return u"%1: not as many rows"_s.arg(table);
            if (!na)
                break;
            ++row;
            for (int c = 0; c < qa.record().count(); ++c) {
                // Nullness is compared on its own, so a null value counts as different even
                // against a value that compares equal to it.
                if (qa.value(c) != qb.value(c) || qa.value(c).isNull() != qb.value(c).isNull())
                    return u"%1 row %2, %3: %4 against %5"_s.arg(table).arg(row).arg(
                        qa.record().fieldName(c), qa.value(c).toString(), qb.value(c).toString());
            }
        }
    }
    return {};
}

Clock now()
{
    timespec wall{};
    timespec cpu{};
    clock_gettime(CLOCK_MONOTONIC, &wall);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    // Both times are in milliseconds: 2 s and 500000000 ns give 2500. cpu is the calling thread's
    // CPU time.
    return {double(wall.tv_sec) * 1e3 + double(wall.tv_nsec) / 1e6,
            double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6};
}
