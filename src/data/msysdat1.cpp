/*
 * Owns the Orvik database and its tables and does the work that spans several tables. The
 * constructor builds the database object, a table and data source per schema table, their fields
 * and one shared query, then fixes the folders. pDatenbankOeffnen checks write rights, copies the
 * template when the database is missing, opens the file and each table; pDatenbankSchliessen
 * undoes that. Creating and deleting an apprentice each run in one DataSetTransaction and reread
 * the tables when they fail; replacing, reorganizing and resetting close the database and open it
 * again.
 */
#include "data/msysdat1.h"

#include "data/databasecheck.h"
#include "data/databaseerror.h"
#include "data/schema.h"
#include "data/schemarepair.h"
#include "helpers/files.h"
#include "helpers/format.h"
#include "helpers/safefiles.h"
#include "helpers/sysco.h"
#include "helpers/timeseam.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryFile>

#include <functional>

using namespace Qt::StringLiterals;

TDMData1* DMData1 = nullptr;

TDMData1::TDMData1(TDMData1Host* host, QObject* parent) : QObject(parent), m_host(host)
{
    OrvikDB = new DataSetDatabase(this);
    OrvikDB->setDatabaseName(u"Orvik"_s);
#define ORVIK_CREATE_TABLE(table)                                                                                      \
    ABSTable##table = new DataSetTable(OrvikDB, QString::fromLatin1(#table), this);                                    \
    ABSTable##table->setObjectName(QString::fromLatin1("ABSTable" #table));                                            \
    DataSource##table = new DataSource(ABSTable##table, this);                                                         \
    DataSource##table->setObjectName(QString::fromLatin1("DataSource" #table));
    // Each table becomes ABSTable<Name> with a DataSource<Name>, both named after themselves; then
    // each schema field becomes ABSTable<Table><Field>, added with its name, type and width, which
    // needs the tables already made.
    ORVIK_SCHEMA_TABLES(ORVIK_CREATE_TABLE)
#undef ORVIK_CREATE_TABLE
#define ORVIK_CREATE_FIELD(table, field, type, width)                                                                  \
    ABSTable##table##field = ABSTable##table->addField(FieldDef{QString::fromLatin1(#field), FieldType::type, width});
    ORVIK_SCHEMA_FIELDS(ORVIK_CREATE_FIELD)
#undef ORVIK_CREATE_FIELD
    ABSQuery = new DataSetQuery(OrvikDB, this);
    ABSQuery->setObjectName(u"ABSQuery"_s);
    DataSourceQRBericht2 = new DataSource(nullptr, this);
    // Runs last, since it uses OrvikDB, which it closes and points at the database file.
    DataModuleCreate();
}

// Never fails for want of a host: before one is set, calls go to a static object that ignores
// them.
TDMData1Host& TDMData1::host()
{
    // Before the main window takes over, nobody is there to tell.
    class Silent : public TDMData1Host
    {
    public:
        void AlertInfo(const QString&) override {}
        void PlainMessage(const QString&) override {}
        void CloseMainWindow() override {}
    };
    static Silent silent;
    return m_host ? *m_host : silent;
}

TDMData1::~TDMData1()
{
    DataModuleDestroy();
}

void TDMData1::DataModuleCreate()
{
    // The three folders lie relative to the program; the two used to build file names end in a
    // separator, DatenPfad does not.
    DatenPfad = ProgrammRelativerPfad(u"../data"_s);
    DatenbankPfad = ProgrammRelativerPfad(u"../data/Datenbank"_s) + u'/';
    VorlagenPfad = ProgrammRelativerPfad(u"../dbBase"_s) + u'/';
    for (const QString& folder : {DatenPfad, DatenbankPfad, VorlagenPfad}) {
        if (!QFileInfo::exists(folder))
            QDir().mkdir(folder); // one level; a failure shows later, at the copy or connection
    }
    OrvikDB->close();
    OrvikDB->setFileName(DatenbankPfad + u"Orvik.abs"_s);
    // What an interrupted restore or template copy left beside the database, as large as it.
    removeTemporaryLeftovers(DatenbankPfad, QRegularExpression::escape(QFileInfo(OrvikDB->fileName()).fileName()));
}

void TDMData1::DataModuleDestroy()
{
    pDatenbankSchliessen();
}

// Returns false only when the database file already exists; true with an empty m_templateError
// means either copied or no template, which the caller tells apart by whether the file now exists.
bool TDMData1::pVorlageKopieren(const QString& databaseName)
{
    const QString target = DatenbankPfad + databaseName + u".abs"_s;
    if (QFileInfo::exists(target))
        return false;
    m_templateError.clear();
    const QString templateFile = VorlagenPfad + databaseName + u".abs"_s;
    if (!QFileInfo::exists(templateFile))
        return true; // nothing to copy; the opening says so
    const QString shown = QDir::toNativeSeparators(templateFile);
    const QString reinstall = u" Aus ihr wurde keine Datenbank angelegt. Bitte installieren Sie Orvik neu."_s;

    // A damaged template must never become the database, or every later start
    // fails on the copy: copied beside the target under a temporary name,
    // checked, and only then renamed, never over an existing file.
    QFile source(templateFile);
    // Made in the target's folder, so the final rename stays within one folder; on a failed return
    // the QTemporaryFile removes what it wrote.
    QTemporaryFile copy(temporaryFileTemplate(target));
    if (!source.open(QIODevice::ReadOnly)) {
        m_templateError = u"Die Vorlage „%1“ lässt sich nicht lesen."_s.arg(shown) + reinstall;
        return true;
    }
    bool written = copy.open();
    while (written && !source.atEnd()) {
        // Copied in 256 KiB chunks; an empty read before the end counts as failure, as does a
        // short write.
        const QByteArray chunk = source.read(256 * 1024);
        written = !chunk.isEmpty() && copy.write(chunk) == chunk.size();
    }
    // Flushed and synced before the check, so what is checked and renamed is what reached the
    // disk.
    written = written && copy.flush() && syncFileToDisk(copy.fileName());
    copy.close();
    if (!written) {
        m_templateError = u"Die Vorlage „%1“ ließ sich nicht in den Ordner „%2“ kopieren; vielleicht ist der "
                          "Datenträger voll. Es wurde keine Datenbank angelegt."_s.arg(
                              shown, QDir::toNativeSeparators(QFileInfo(target).absolutePath()));
        return true;
    }
    // A non-empty text from orvikDatabaseFault says what is wrong with the copy and becomes part
    // of the message.
    if (const QString problem = orvikDatabaseFault(copy.fileName()); !problem.isEmpty()) {
        m_templateError = u"Die Vorlage „%1“ ist unbrauchbar: %2"_s.arg(shown, problem) + reinstall;
        return true;
    }
    if (!QFile::rename(copy.fileName(), target)) { // refuses to replace an existing file
        m_templateError =
            u"Die Datenbank „%1“ ließ sich nicht aus der Vorlage anlegen."_s.arg(QDir::toNativeSeparators(target));
        return true;
    }
    // Syncs the folder so the rename itself is kept.
    syncFolderToDisk(DatenbankPfad);
    return true;
}

bool TDMData1::databaseWritable()
{
    // A database the user may not change would take his work and lose it at the
    // first save: said at once, naming the file or the folder.
    const QString file = OrvikDB->fileName();
    const QString folder = QFileInfo(file).absolutePath();
    const QString advice = u" Bitte lassen Sie sich die Schreibrechte geben und starten Sie Orvik dann neu."_s;
    QString problem;
    // An existing file needs both itself and its folder writable; a missing file needs its folder
    // writable, and a missing folder is reported together with its nearest existing ancestor.
    if (QFileInfo::exists(file)) {
        if (!fileWritable(file))
            problem = u"Die Datenbank „%1“ ist schreibgeschützt oder gehört einem anderen Benutzer: Orvik kann darin "
                      "nichts speichern."_s.arg(QDir::toNativeSeparators(file));
        else if (!folderWritable(folder))
            problem = u"Die Datenbank „%1“ liegt in einem Ordner, in dem Orvik nicht schreiben darf: Orvik kann darin "
                      "nichts speichern."_s.arg(QDir::toNativeSeparators(file));
    } else if (!QFileInfo(folder).isDir()) {
        // Walks up until a folder exists or the root is reached, where absolutePath returns
        // itself: for a missing /a/b/c with only /a present, /a is named.
        QString existing = QFileInfo(folder).absolutePath();
        while (!QFileInfo(existing).isDir() && QFileInfo(existing).absolutePath() != existing)
            existing = QFileInfo(existing).absolutePath();
        problem = u"Der Ordner „%1“ für die Datenbank fehlt und lässt sich nicht anlegen, weil Orvik im Ordner „%2“ "
                  "nicht schreiben darf."_s.arg(QDir::toNativeSeparators(folder), QDir::toNativeSeparators(existing));
    } else if (!folderWritable(folder)) {
        problem = u"Orvik darf im Ordner „%1“ nicht schreiben und kann dort keine Datenbank anlegen."_s.arg(
            QDir::toNativeSeparators(folder));
    }
    if (problem.isEmpty())
        return true;
    host().AlertInfo(problem + advice);
    return false;
}

bool TDMData1::pDatenbankOeffnen()
{
    // m_success is the result; pTabelleOeffnen clears it at the first table that fails.
    m_success = true;
    if (!databaseWritable()) {
        host().CloseMainWindow();
        return false;
    }
    const bool copied = pVorlageKopieren(u"Orvik"_s);
    // When the file was missing, anything still open is closed before the new file is opened.
    if (copied)
        pDatenbankSchliessen();
    if (copied && !m_templateError.isEmpty()) {
        host().AlertInfo(m_templateError);
        host().CloseMainWindow();
        return false;
    }

    // Reached without a file when the template was missing, which pVorlageKopieren reports only as
    // true with no error.
    if (!QFileInfo::exists(OrvikDB->fileName())) {
        // Without a template there is nothing to start from: say so plainly
        // rather than create an empty file.
        host().AlertInfo(u"Die Datenbank „%1“ fehlt, und die Vorlage „%2“, aus der sie angelegt "
                         "wird, wurde nicht gefunden. Bitte installieren Sie Orvik neu."_s.arg(
                             QDir::toNativeSeparators(OrvikDB->fileName()),
                             QDir::toNativeSeparators(VorlagenPfad + u"Orvik.abs"_s)));
        host().CloseMainWindow();
        return false;
    }

    if (!OrvikDB->isOpen()) {
        // A failed open is not thrown on: it clears m_success, the tables are skipped, and the
        // alert below follows.
        try {
            OrvikDB->open();
        } catch (const DataSetError&) {
            m_success = false;
        }
    }
    if (OrvikDB->isOpen()) {
        for (DataSetTable* table : {ABSTableBenutzer, ABSTableAbschnitte, ABSTableBerichte, ABSTableLehrplan,
                                    ABSTableThemen, ABSTableCounter, ABSTableFragen, ABSTableFachberichte})
            pTabelleOeffnen(table);
    }
    // As on each earlier failure path, the user is told and the host asked to close the main
    // window.
    if (!m_success) {
        host().AlertInfo(u"Datenbank fehler. Tabellen konnten nicht geöffnet werden. Bitte neu starten..."_s);
        host().CloseMainWindow();
    }
    return m_success;
}

void TDMData1::pTabelleOeffnen(DataSetTable* table)
{
    // Once a table has failed, the rest are not tried.
    if (!m_success)
        return;
    try {
        if (!table->active())
            table->open();
        // A table still inactive after open counts as a failure without its own message;
        // pDatenbankOeffnen shows the general one.
        if (!table->active()) {
            m_success = false;
            return;
        }
        table->first();
        table->setIndexName(kPrimaryIndexName);
    } catch (const DataSetError&) {
        m_success = false;
        table->close();
        host().PlainMessage(u"Fehler beim öffnen der Datenbanken!"_s);
    }
}

void TDMData1::pTabelleSchliessen(DataSetTable* table)
{
    if (table->active())
        table->close();
}

void TDMData1::pDatenbankSchliessen()
{
    // Tables first, then the query, which also forgets its bound values, then the database itself.
    for (DataSetTable* table : {ABSTableFragen, ABSTableCounter, ABSTableThemen, ABSTableLehrplan, ABSTableBerichte,
                                ABSTableAbschnitte, ABSTableBenutzer, ABSTableFachberichte})
        pTabelleSchliessen(table);
    ABSQuery->close();
    OrvikDB->close();
}

bool TDMData1::replaceDatabase(const QString& checkedFile)
{
    const QString file = OrvikDB->fileName();
    pDatenbankSchliessen();
    QString problem;
    QString detail;
    // A journal left beside the working file would be played into the new one at its next opening:
    // the engine finishes what it needs first, and only a file nobody else uses is replaced.
    switch (settleDatabaseFile(file)) {
    case DatabaseFileState::Closed:
        break;
    case DatabaseFileState::InUse:
        problem = u"Die Datenbank „%1“ wird gerade von einem anderen Programm benutzt und wurde nicht ersetzt."_s.arg(
            QDir::toNativeSeparators(file));
        break;
    case DatabaseFileState::Unfinished:
        problem = u"Die Datenbank „%1“ ist noch nicht sauber geschlossen und wurde nicht ersetzt."_s.arg(
            QDir::toNativeSeparators(file));
        break;
    }
    if (problem.isEmpty()) {
        // The new file gets the working file's rights, never those that came with it.
        if (QFileInfo::exists(file))
            QFile::setPermissions(checkedFile,
                                  QFile::permissions(file) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (replaceFile(checkedFile, file, &detail))
            syncFolderToDisk(DatenbankPfad);
        else
            problem = u"Die Datenbank „%1“ ließ sich nicht ersetzen."_s.arg(QDir::toNativeSeparators(file));
    }
    if (problem.isEmpty())
        return pDatenbankOeffnen();
    // On any problem the checked file is removed and the old database reopened; the problem is
    // thrown only if that reopening works, since a failed reopening has already alerted and closed
    // the main window.
    QFile::remove(checkedFile);
    if (!pDatenbankOeffnen())
        return false;
    throw DataSetError(problem + u" Ihre Daten sind unverändert."_s, detail);
}

void TDMData1::pDatenbankReorganisieren()
{
    // All tables are closed and then repaired one by one in this order; on success the database is
    // left closed.
    pDatenbankSchliessen();
    try {
        for (DataSetTable* table : {ABSTableBenutzer, ABSTableAbschnitte, ABSTableBerichte, ABSTableFachberichte,
                                    ABSTableCounter, ABSTableThemen, ABSTableFragen, ABSTableLehrplan})
            pTabelleReorganisieren(table);
    } catch (const OrvikError&) {
        // The program goes on: with the database open again, not closed.
        pDatenbankSchliessen();
        // The error is passed on only when the database reopened; otherwise pDatenbankOeffnen has
        // already told the user and closed the main window, and the error is dropped.
        if (pDatenbankOeffnen())
            throw;
        return;
    }
    pDatenbankSchliessen();
}

void TDMData1::pTabelleReorganisieren(DataSetTable* table)
{
    pTabelleSchliessen(table);
    try {
        if (!OrvikDB->isOpen())
            OrvikDB->open();
        QList<FieldDef> declared;
        for (const auto& field : table->fields())
            declared << field->def();
        // One transaction per table: a failure leaves the table as it was.
        DataSetTransaction transaction(*OrvikDB);
        repairTableFromTemplate(OrvikDB->sql(), VorlagenPfad + u"Orvik.abs"_s, table->tableName(), declared);
        transaction.commit();
    } catch (const OrvikError& e) {
        // Any OrvikError becomes a DataSetError naming the table, with the first message below and
        // its detail kept; the transaction has rolled back by the time this runs.
        throw DataSetError(u"Die Reorganisation wurde abgebrochen. Die Tabelle „%1“ ist unverändert geblieben, die "
                           "Tabellen nach ihr wurden nicht bearbeitet.\n\n%2"_s.arg(table->tableName(), e.message()),
                           e.detail());
    }
}

namespace {

// The text stored for the two halves, in sections, reports and technical reports alike.
const QString kFirstHalf = u"1. Hälfte"_s;
const QString kSecondHalf = u"2. Hälfte"_s;

} // namespace

void TDMData1::pBenutzerAnlegen()
{
    // The training start and the first report's week; pBerichteAnlegen moves it on by one week per
    // report, through both halves.
    QDateTime runningDate = currentDateTime();
    ProgressDisplay* progress = host().progressDisplay();
    // Restores bar 1, hidden below, before closing, whether creation worked or not.
    auto hideProgress = [progress] {
        if (progress) {
            progress->setBar1Visible(true);
            progress->closeProgress();
        }
    };

    try {
        // Shown before the transaction begins: showing lets the window system's
        // and the widgets' pending work run, which must not find the creation
        // half-done or change the tables in its middle.
        if (progress) {
            progress->pInitialisieren(u"Neuer Benutzer wird angelegt... Bitte warten..."_s,
                                      u"Bericht für Woche %1 wird angelegt..."_s.arg(u"@2"_s), 52, 1, 156, 1);
            progress->setBar1Visible(false);
            progress->showProgress();
        }

        // One transaction: fast, and a failure halfway leaves no half-made apprentice.
        DataSetTransaction transaction(*OrvikDB);

        ABSTableBenutzer->last();
        // The new apprentice sorts after the current last record: 4.0 there gives 5.0, and an
        // empty table gives 1.0.
        const double sortValue = ABSTableBenutzer->isEmpty() ? 1.0 : ABSTableBenutzerSnSortierung->asFloat() + 1.0;
        ABSTableBenutzer->append();
        ABSTableBenutzerSnSortierung->setValue(sortValue);
        ABSTableBenutzerUaName->setValue(u"<Neuer Benutzer>"_s);
        ABSTableBenutzerUdAusbildungsbeginn->setValue(runningDate);
        ABSTableBenutzer->post();
        const int apprentice = ABSTableBenutzerSiNrBenutzer->asInteger();

        // runningNumber and runningDate carry on from the first half into the second, so report
        // numbers and weeks run on without restarting.
        int runningNumber = 0;
        ABSTableLehrplan->first();
        for (qint16 half : {qint16(1), qint16(2)}) {
            ABSTableAbschnitte->append();
            ABSTableAbschnitteSiNrBenutzer->setValue(apprentice);
            ABSTableAbschnitteAaBezeichnung->setValue(half == 1 ? kFirstHalf : kSecondHalf);
            ABSTableAbschnitte->post();
            pBerichteAnlegen(half, runningDate, runningNumber);
        }

        ABSTableBerichte->setIndexName(kPrimaryIndexName);
        ABSTableBerichte->first();
        ABSTableLehrplan->first();
        // The current Benutzer record is still the new apprentice, which pFachberichteAnlegen
        // reads.
        pFachberichteAnlegen();
        ABSTableFachberichte->first();
        ABSTableLehrplan->first();

        transaction.commit();
    } catch (...) {
        // Any transaction begun has left scope and rolled back by now; the query is closed so its
        // :half value is forgotten, the tables are reread, the progress closed and the error
        // passed on.
        ABSQuery->close();
        rereadAfterFailure();
        hideProgress();
        throw;
    }
    hideProgress();
    host().RefreshMainWindow();
}

void TDMData1::pBerichteAnlegen(qint16 Haelfte, QDateTime& runningDate, int& runningNumber)
{
    ProgressDisplay* progress = host().progressDisplay();
    // Both numbers come from the section record the caller has just posted.
    const int section = ABSTableAbschnitteSiNrAbschnitt->asInteger();
    const int apprentice = ABSTableAbschnitteSiNrBenutzer->asInteger();

    ABSQuery->sql().clear();
    ABSQuery->sql() << u"SELECT *"_s << u"FROM Lehrplan"_s << u"WHERE AiJahresabschnitt = :half"_s
                    << u"Order By AiJahresabschnitt, AaTeil, AiLfdNr"_s;
    // The half goes in as a bound value for :half in the WHERE line.
    ABSQuery->bindValue(u":half"_s, int(Haelfte));
    ABSQuery->open();
    for (ABSQuery->first(); !ABSQuery->eof(); ABSQuery->next()) {
        const int count = ABSQuery->asInteger(u"AiAnzahl"_s);
        const int position = ABSQuery->asInteger(u"SiNrAusbildungsplan"_s);
        const QString part = ABSQuery->asString(u"AaTeil"_s);
        const QString profilePart = ABSQuery->asString(u"AaTeilAusbildungsberufsbilder"_s);
        const QString description = ABSQuery->asString(u"AaBezeichnung"_s);
        // A plan row with AiAnzahl 3 gives three reports numbered on from runningNumber, with
        // SiNrLaufendeAnzahl 1, 2 and 3 and dates a week apart; AiAnzahl 0 or less gives none.
        for (int k = 1; k <= count; ++k) {
            ABSTableBerichte->append();
            ++runningNumber;
            ABSTableBerichteSiNrAbschnitt->setValue(section);
            ABSTableBerichteSiNrBenutzer->setValue(apprentice);
            ABSTableBerichteAiNrBericht->setValue(runningNumber);
            ABSTableBerichteAiLaufenderBericht->setValue(position);
            ABSTableBerichteAiNrtTA->setValue(position);
            ABSTableBerichteSiNrLaufendeAnzahl->setValue(k);
            ABSTableBerichteAiStatus->setValue(0);
            ABSTableBerichteAaAbschnitt->setValue(Haelfte == 1 ? kFirstHalf : kSecondHalf);
            ABSTableBerichteAaTeil->setValue(part);
            ABSTableBerichteAaTeilAusbildungsberuf->setValue(profilePart);
            ABSTableBerichteAaBezeichnung->setValue(description);
            pWocheSetzen(runningDate);
            ABSTableBerichte->post();
            runningDate = runningDate.addDays(7);
            if (progress)
                progress->pSchritt(2);
        }
    }
    ABSQuery->close();
}

void TDMData1::pWocheSetzen(const QDateTime& Datum)
{
    ABSTableBerichte->edit();
    const QDate day = Datum.date();
    // dayOfWeek is 1 for Monday up to 7 for Sunday, so a Thursday (4) goes back 3 days; AdBis is
    // the Sunday after, and AiNrWoche the ISO week of the day itself.
    const QDate monday = day.addDays(1 - day.dayOfWeek());
    ABSTableBerichteAdVon->setValue(monday);
    ABSTableBerichteAdBis->setValue(monday.addDays(6));
    ABSTableBerichteAiNrWoche->setValue(day.weekNumber());
}

void TDMData1::pFachberichteAnlegen()
{
    // Reads the apprentice from the current Benutzer record, so it must run while the new
    // apprentice is current.
    const int apprentice = ABSTableBenutzerSiNrBenutzer->asInteger();
    ABSQuery->sql().clear();
    // One technical report per plan row of any half above zero, in the plan's order.
    ABSQuery->sql() << u"SELECT *"_s << u"FROM Lehrplan"_s << u"WHERE AiJahresabschnitt > 0"_s
                    << u"Order By AiJahresabschnitt, AaTeil, AiLfdNr"_s;
    ABSQuery->open();
    for (ABSQuery->first(); !ABSQuery->eof(); ABSQuery->next()) {
        const int yearHalf = ABSQuery->asInteger(u"AiJahresabschnitt"_s);
        ABSTableFachberichte->append();
        ABSTableFachberichteSiNrBenutzer->setValue(apprentice);
        ABSTableFachberichteSiNrLehrplan->setValue(ABSQuery->asInteger(u"SiNrAusbildungsplan"_s));
        ABSTableFachberichteAiLfdNrFachbericht->setValue(ABSQuery->asInteger(u"AiLfdNr"_s));
        // A half other than 1 or 2 leaves AaAbschnitt unset.
        if (yearHalf == 1)
            ABSTableFachberichteAaAbschnitt->setValue(kFirstHalf);
        else if (yearHalf == 2)
            ABSTableFachberichteAaAbschnitt->setValue(kSecondHalf);
        ABSTableFachberichteAaBezeichnung->setValue(ABSQuery->asString(u"AaTeilAusbildungsberufsbilder"_s));
        ABSTableFachberichteAaBeschreibung->setValue(ABSQuery->asString(u"AaBezeichnung"_s));
        ABSTableFachberichteAaTeil->setValue(ABSQuery->asString(u"AaTeil"_s));
        ABSTableFachberichte->post();
    }
    ABSQuery->close();
}

void TDMData1::rereadAfterFailure()
{
    // The rolled-back records are gone; tables must not keep pointing at them.
    for (DataSetTable* table : {ABSTableBenutzer, ABSTableAbschnitte, ABSTableBerichte, ABSTableFachberichte}) {
        if (!table->active())
            continue;
        // Drops any unposted edit, then rereads and moves to the first record; inactive tables are
        // left alone.
        table->cancel();
        table->refresh();
        table->first();
    }
}

void TDMData1::execute(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(OrvikDB->sql());
    prepareOrThrow(q, sql, u"Anweisung ungültig"_s);
    // Values bind to the ? marks in order, so each list must match its statement's marks.
    for (const QVariant& v : values)
        q.addBindValue(v);
    execOrThrow(q, u"Datensätze konnten nicht gelöscht werden"_s);
}

QString TDMData1::folderOf(const QString& pattern, int apprentice) const
{
    // A blank pattern, one FormatIntegers cannot format, or one that formats to blanks gives an
    // empty string, which callers treat as no folder.
    if (pattern.trimmed().isEmpty())
        return {};
    QString folder;
    try {
        folder = FormatIntegers(pattern, {apprentice});
    } catch (const EConvertError&) {
        return {};
    }
    if (folder.trimmed().isEmpty())
        return {};
    return QDir::isRelativePath(folder) ? ProgrammRelativerPfad(folder) : folder;
}

void TDMData1::pBenutzerVerzeichnisseAnlegen()
{
    if (ABSTableBenutzer->isEmpty())
        return;
    makeApprenticeFolders(ABSTableBenutzerSiNrBenutzer->asInteger());
}

void TDMData1::makeApprenticeFolders(int apprentice)
{
    const FolderPatterns patterns = host().folderPatterns();
    // The apprentice's folder comes first, so a section folder lying inside it finds its parent
    // already made.
    QStringList folderPatterns{patterns.BenutzerPfadFormat};
    for (const QString& section : patterns.AbschnittPfadFormat)
        folderPatterns << section;
    for (const QString& pattern : folderPatterns) {
        const QString folder = folderOf(pattern, apprentice);
        // One level only: a missing parent makes nothing, and nobody is told.
        if (!folder.isEmpty() && !QFileInfo::exists(folder))
            QDir().mkdir(folder);
    }
}

void TDMData1::pBenutzerLoeschen()
{
    deleteApprentice(true);
}

void TDMData1::deleteApprentice(bool resetWhenEmpty)
{
    DataSetTable& apprentices = *ABSTableBenutzer;
    if (apprentices.isEmpty())
        return;
    const int apprentice = ABSTableBenutzerSiNrBenutzer->asInteger();
    // Kept to return to this apprentice if the deletion fails.
    const DataSetTable::Bookmark position = apprentices.bookmark();
    const std::array<DataSetTable*, 5> ownTables = {ABSTableAbschnitte, ABSTableBerichte, ABSTableThemen,
                                                    ABSTableCounter, ABSTableFachberichte};

    // All his records go, or none of them.
    try {
        DataSetTransaction transaction(*OrvikDB);
        pAbschnitteLoeschen(apprentice);
        pCounterLoeschen(apprentice);
        deleteTechnicalReports(apprentice);
        // The apprentice record itself goes last, after everything that refers to his number.
        apprentices.deleteRecord();
        transaction.commit();
    } catch (...) {
        // The transaction has rolled back by now; the tables are reread to show the restored
        // records, and the apprentice table returns to where it was.
        for (DataSetTable* table : ownTables) {
            if (table->active())
                table->refresh();
        }
        if (apprentices.active()) {
            apprentices.refresh();
            apprentices.gotoBookmark(position);
        }
        throw;
    }
    // On success too, the tables that held his records are reread.
    for (DataSetTable* table : ownTables) {
        if (table->active())
            table->refresh();
    }

    // His files and folders only once his records are gone; what cannot be
    // removed stays, without a word.
    const FolderPatterns patterns = host().folderPatterns();
    for (const QString& pattern : patterns.AbschnittPfadFormat) {
        const QString folder = folderOf(pattern, apprentice);
        if (!folder.isEmpty())
            DateienLoeschen(folder, u"*.rtf"_s);
    }
    // Section folders come before the apprentice's own, so that one holding them can be empty by
    // its turn.
    QStringList folders;
    for (const QString& pattern : patterns.AbschnittPfadFormat)
        folders << folderOf(pattern, apprentice);
    folders << folderOf(patterns.BenutzerPfadFormat, apprentice);
    for (const QString& folder : folders) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            QDir().rmdir(folder); // only an empty folder goes
    }

    // Removing the last apprentice resets the whole database; pDatenbankZuruecksetzen passes
    // false, so it does not call itself again.
    if (resetWhenEmpty && apprentices.isEmpty())
        pDatenbankZuruecksetzen();
}

void TDMData1::pAbschnitteLoeschen(int apprentice)
{
    // The reports of his halves, then those of his that belong to no half of his.
    pBerichteLoeschen(u"SiNrAbschnitt IN (SELECT SiNrAbschnitt FROM Abschnitte WHERE SiNrBenutzer = ?)"_s,
                      {apprentice});
    pBerichteLoeschen(u"SiNrBenutzer = ?"_s, {apprentice});
    // The first report delete's subquery reads Abschnitte, so the sections go only after both
    // report deletes.
    execute(u"DELETE FROM Abschnitte WHERE SiNrBenutzer = ?"_s, {apprentice});
}

void TDMData1::pBerichteLoeschen(const QString& reportsWhere, const QVariantList& values)
{
    // Topics first: their subquery selects the reports by reportsWhere, which finds nothing once
    // the reports are gone.
    pThemenLoeschen(reportsWhere, values);
    execute(u"DELETE FROM Berichte WHERE "_s + reportsWhere, values);
}

void TDMData1::pThemenLoeschen(const QString& reportsWhere, const QVariantList& values)
{
    execute(u"DELETE FROM Themen WHERE SiNrBericht IN (SELECT SiNrBericht FROM Berichte WHERE "_s + reportsWhere + u')',
            values);
}

void TDMData1::pCounterLoeschen(int apprentice)
{
    execute(u"DELETE FROM Counter WHERE SiNrBenutzer = ?"_s, {apprentice});
}

void TDMData1::deleteTechnicalReports(int apprentice)
{
    execute(u"DELETE FROM Fachberichte WHERE SiNrBenutzer = ?"_s, {apprentice});
}

void TDMData1::pDatenbankZuruecksetzen()
{
    // Deletes from the first apprentice until none is left or the table is no longer open; an
    // error stops the loop and is passed on.
    while (ABSTableBenutzer->active() && !ABSTableBenutzer->isEmpty()) {
        ABSTableBenutzer->first();
        deleteApprentice(false);
    }
    pDatenbankSchliessen();
    // Only the files of the database folder itself; its sub-folders stay.
    if (!DatenbankPfad.isEmpty())
        DateienLoeschen(DatenbankPfad, u"*.*"_s);
    // Once the database file is gone, reopening finds it missing and copies the template anew, if
    // one exists.
    pDatenbankOeffnen();
}
