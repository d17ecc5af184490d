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
#include <QSqlError>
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
    ORVIK_SCHEMA_TABLES(ORVIK_CREATE_TABLE)
#undef ORVIK_CREATE_TABLE
#define ORVIK_CREATE_FIELD(table, field, type, width)                                                                  \
    ABSTable##table##field = ABSTable##table->addField(FieldDef{QString::fromLatin1(#field), FieldType::type, width});
    ORVIK_SCHEMA_FIELDS(ORVIK_CREATE_FIELD)
#undef ORVIK_CREATE_FIELD
    ABSQuery = new DataSetQuery(OrvikDB, this);
    ABSQuery->setObjectName(u"ABSQuery"_s);
    DataSourceQRBericht2 = new DataSource(nullptr, this);
    DataModuleCreate();
}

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
    DatenPfad = ProgrammRelativerPfad(u"../data"_s);
    DatenbankPfad = ProgrammRelativerPfad(u"../data/Datenbank"_s) + u'/';
    VorlagenPfad = ProgrammRelativerPfad(u"../dbBase"_s) + u'/';
    for (const QString& folder : {DatenPfad, DatenbankPfad, VorlagenPfad}) {
        if (!QFileInfo::exists(folder))
            QDir().mkdir(folder); // one level; a failure shows later, at the copy or connection
    }
    OrvikDB->disconnect();
    OrvikDB->setFileName(DatenbankPfad + u"Orvik.abs"_s);
}

void TDMData1::DataModuleDestroy()
{
    pDatenbankSchliessen();
}

bool TDMData1::pVorlageKopieren(const QString& datenbankName)
{
    const QString ziel = DatenbankPfad + datenbankName + u".abs"_s;
    if (QFileInfo::exists(ziel))
        return false;
    m_vorlageFehler.clear();
    const QString vorlage = VorlagenPfad + datenbankName + u".abs"_s;
    if (!QFileInfo::exists(vorlage))
        return true; // nothing to copy; the opening says so
    const QString gezeigt = QDir::toNativeSeparators(vorlage);
    const QString neuInstallieren = u" Aus ihr wurde keine Datenbank angelegt. Bitte installieren Sie Orvik neu."_s;

    // A damaged template must never become the database, or every later start
    // fails on the copy: copied beside the target under a temporary name,
    // checked, and only then renamed, never over an existing file.
    QFile quelle(vorlage);
    QTemporaryFile kopie(ziel + u".XXXXXX"_s);
    if (!quelle.open(QIODevice::ReadOnly)) {
        m_vorlageFehler = u"Die Vorlage „%1“ lässt sich nicht lesen."_s.arg(gezeigt) + neuInstallieren;
        return true;
    }
    bool geschrieben = kopie.open();
    while (geschrieben && !quelle.atEnd()) {
        const QByteArray stueck = quelle.read(256 * 1024);
        geschrieben = !stueck.isEmpty() && kopie.write(stueck) == stueck.size();
    }
    geschrieben = geschrieben && kopie.flush() && syncFileToDisk(kopie.fileName());
    kopie.close();
    if (!geschrieben) {
        m_vorlageFehler = u"Die Vorlage „%1“ ließ sich nicht in den Ordner „%2“ kopieren; vielleicht ist der "
                          "Datenträger voll. Es wurde keine Datenbank angelegt."_s.arg(
                              gezeigt, QDir::toNativeSeparators(QFileInfo(ziel).absolutePath()));
        return true;
    }
    if (const QString fehler = orvikDatabaseFault(kopie.fileName()); !fehler.isEmpty()) {
        m_vorlageFehler = u"Die Vorlage „%1“ ist unbrauchbar: %2"_s.arg(gezeigt, fehler) + neuInstallieren;
        return true;
    }
    if (!QFile::rename(kopie.fileName(), ziel)) { // refuses to replace an existing file
        m_vorlageFehler =
            u"Die Datenbank „%1“ ließ sich nicht aus der Vorlage anlegen."_s.arg(QDir::toNativeSeparators(ziel));
        return true;
    }
    syncFolderToDisk(DatenbankPfad);
    return true;
}

bool TDMData1::datenbankBeschreibbar()
{
    // A database the user may not change would take his work and lose it at the
    // first save: said at once, naming the file or the folder.
    const QString datei = OrvikDB->fileName();
    const QString ordner = QFileInfo(datei).absolutePath();
    const QString nachher = u" Bitte lassen Sie sich die Schreibrechte geben und starten Sie Orvik dann neu."_s;
    QString fehler;
    if (QFileInfo::exists(datei)) {
        if (!fileWritable(datei))
            fehler = u"Die Datenbank „%1“ ist schreibgeschützt oder gehört einem anderen Benutzer: Orvik kann darin "
                     "nichts speichern."_s.arg(QDir::toNativeSeparators(datei));
        else if (!folderWritable(ordner))
            fehler = u"Die Datenbank „%1“ liegt in einem Ordner, in dem Orvik nicht schreiben darf: Orvik kann darin "
                     "nichts speichern."_s.arg(QDir::toNativeSeparators(datei));
    } else if (!QFileInfo(ordner).isDir()) {
        QString vorhanden = QFileInfo(ordner).absolutePath();
        while (!QFileInfo(vorhanden).isDir() && QFileInfo(vorhanden).absolutePath() != vorhanden)
            vorhanden = QFileInfo(vorhanden).absolutePath();
        fehler = u"Der Ordner „%1“ für die Datenbank fehlt und lässt sich nicht anlegen, weil Orvik im Ordner „%2“ "
                 "nicht schreiben darf."_s.arg(QDir::toNativeSeparators(ordner), QDir::toNativeSeparators(vorhanden));
    } else if (!folderWritable(ordner)) {
        fehler = u"Orvik darf im Ordner „%1“ nicht schreiben und kann dort keine Datenbank anlegen."_s.arg(
            QDir::toNativeSeparators(ordner));
    }
    if (fehler.isEmpty())
        return true;
    host().AlertInfo(fehler + nachher);
    return false;
}

bool TDMData1::pDatenbankOeffnen()
{
    m_erfolg = true;
    if (!datenbankBeschreibbar()) {
        host().CloseMainWindow();
        return false;
    }
    const bool kopiert = pVorlageKopieren(u"Orvik"_s);
    if (kopiert)
        pDatenbankSchliessen();
    if (kopiert && !m_vorlageFehler.isEmpty()) {
        host().AlertInfo(m_vorlageFehler);
        host().CloseMainWindow();
        return false;
    }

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

    if (!OrvikDB->connected()) {
        try {
            OrvikDB->connect();
        } catch (const DataSetError&) {
            m_erfolg = false;
        }
    }
    if (OrvikDB->connected()) {
        for (DataSetTable* table : {ABSTableBenutzer, ABSTableAbschnitte, ABSTableBerichte, ABSTableLehrplan,
                                    ABSTableThemen, ABSTableCounter, ABSTableFragen, ABSTableFachberichte})
            pTabelleOeffnen(table);
    }
    if (!m_erfolg) {
        host().AlertInfo(u"Datenbank fehler. Tabellen konnten nicht geöffnet werden. Bitte neu starten..."_s);
        host().CloseMainWindow();
    }
    return m_erfolg;
}

void TDMData1::pTabelleOeffnen(DataSetTable* table)
{
    if (!m_erfolg)
        return;
    try {
        if (!table->active())
            table->open();
        if (!table->active()) {
            m_erfolg = false;
            return;
        }
        table->first();
        table->setIndexName(kPrimaryIndexName);
    } catch (const DataSetError&) {
        m_erfolg = false;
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
    for (DataSetTable* table : {ABSTableFragen, ABSTableCounter, ABSTableThemen, ABSTableLehrplan, ABSTableBerichte,
                                ABSTableAbschnitte, ABSTableBenutzer, ABSTableFachberichte})
        pTabelleSchliessen(table);
    ABSQuery->close();
    OrvikDB->disconnect();
}

bool TDMData1::replaceDatabase(const QString& checkedFile)
{
    const QString datei = OrvikDB->fileName();
    pDatenbankSchliessen();
    QString fehler;
    QString detail;
    // A journal left beside the working file would be played into the new one at the next opening.
    if (QFileInfo::exists(datei + u"-journal"_s) || QFileInfo::exists(datei + u"-wal"_s))
        fehler = u"Die Datenbank „%1“ ist noch nicht sauber geschlossen und wurde nicht ersetzt."_s.arg(
            QDir::toNativeSeparators(datei));
    if (fehler.isEmpty()) {
        // The new file gets the working file's rights, never those that came with it.
        if (QFileInfo::exists(datei))
            QFile::setPermissions(checkedFile,
                                  QFile::permissions(datei) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (replaceFile(checkedFile, datei, &detail))
            syncFolderToDisk(DatenbankPfad);
        else
            fehler = u"Die Datenbank „%1“ ließ sich nicht ersetzen."_s.arg(QDir::toNativeSeparators(datei));
    }
    if (fehler.isEmpty())
        return pDatenbankOeffnen();
    QFile::remove(checkedFile);
    if (!pDatenbankOeffnen())
        return false;
    throw DataSetError(fehler + u" Ihre Daten sind unverändert."_s, detail);
}

void TDMData1::pDatenbankReorganisieren()
{
    pDatenbankSchliessen();
    try {
        for (DataSetTable* table : {ABSTableBenutzer, ABSTableAbschnitte, ABSTableBerichte, ABSTableFachberichte,
                                    ABSTableCounter, ABSTableThemen, ABSTableFragen, ABSTableLehrplan})
            pTabelleReorganisieren(table);
    } catch (const OrvikError&) {
        // The program goes on: with the database open again, not closed.
        pDatenbankSchliessen();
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
        if (!OrvikDB->connected())
            OrvikDB->connect();
        QList<FieldDef> deklariert;
        for (const auto& field : table->fields())
            deklariert << FieldDef{field->fieldName(), field->type(), field->width()};
        // One transaction per table: a failure leaves the table as it was.
        DataSetTransaction transaktion(*OrvikDB);
        repairTableFromTemplate(OrvikDB->sql(), VorlagenPfad + u"Orvik.abs"_s, table->tableName(), deklariert);
        transaktion.commit();
    } catch (const OrvikError& e) {
        throw DataSetError(u"Die Reorganisation wurde abgebrochen. Die Tabelle „%1“ ist unverändert geblieben, die "
                           "Tabellen nach ihr wurden nicht bearbeitet.\n\n%2"_s.arg(table->tableName(), e.message()),
                           e.detail());
    }
}

namespace {

const QString kErsteHaelfte = u"1. Hälfte"_s;
const QString kZweiteHaelfte = u"2. Hälfte"_s;

} // namespace

void TDMData1::pBenutzerAnlegen()
{
    QDateTime laufendesDatum = currentDateTime();
    ProgressDisplay* fortschritt = host().progressDisplay();
    auto fortschrittSchliessen = [fortschritt] {
        if (fortschritt) {
            fortschritt->setBar1Visible(true);
            fortschritt->closeProgress();
        }
    };

    // One transaction: fast, and a failure halfway leaves no half-made apprentice.
    try {
        DataSetTransaction transaktion(*OrvikDB);

        ABSTableBenutzer->last();
        const double sortierung = ABSTableBenutzer->isEmpty() ? 1.0 : ABSTableBenutzerSnSortierung->asFloat() + 1.0;
        ABSTableBenutzer->append();
        ABSTableBenutzerSnSortierung->setValue(sortierung);
        ABSTableBenutzerUaName->setValue(u"<Neuer Benutzer>"_s);
        ABSTableBenutzerUdAusbildungsbeginn->setValue(laufendesDatum);
        ABSTableBenutzer->post();
        const int benutzer = ABSTableBenutzerSiNrBenutzer->asInteger();

        if (fortschritt) {
            fortschritt->pInitialisieren(u"Neuer Benutzer wird angelegt... Bitte warten..."_s,
                                         u"Bericht für Woche %1 wird angelegt..."_s.arg(u"@2"_s), 52, 1, 156, 1);
            fortschritt->setBar1Visible(false);
            fortschritt->showProgress();
        }

        int laufendeNummer = 0;
        ABSTableLehrplan->first();
        for (qint16 haelfte : {qint16(1), qint16(2)}) {
            ABSTableAbschnitte->append();
            ABSTableAbschnitteSiNrBenutzer->setValue(benutzer);
            ABSTableAbschnitteAaBezeichnung->setValue(haelfte == 1 ? kErsteHaelfte : kZweiteHaelfte);
            ABSTableAbschnitte->post();
            pBerichteAnlegen(haelfte, laufendesDatum, laufendeNummer);
        }

        ABSTableBerichte->setIndexName(kPrimaryIndexName);
        ABSTableBerichte->first();
        ABSTableLehrplan->first();
        pFachberichteAnlegen();
        ABSTableFachberichte->first();
        ABSTableLehrplan->first();

        transaktion.commit();
    } catch (...) {
        ABSQuery->close();
        nachFehlschlagNeuLesen();
        fortschrittSchliessen();
        throw;
    }
    fortschrittSchliessen();
    host().RefreshMainWindow();
}

void TDMData1::pBerichteAnlegen(qint16 Haelfte, QDateTime& laufendesDatum, int& laufendeNummer)
{
    ProgressDisplay* fortschritt = host().progressDisplay();
    const int abschnitt = ABSTableAbschnitteSiNrAbschnitt->asInteger();
    const int benutzer = ABSTableAbschnitteSiNrBenutzer->asInteger();

    ABSQuery->sql().clear();
    ABSQuery->sql() << u"SELECT *"_s << u"FROM Lehrplan"_s << u"WHERE AiJahresabschnitt = :haelfte"_s
                    << u"Order By AiJahresabschnitt, AaTeil, AiLfdNr"_s;
    ABSQuery->bindValue(u":haelfte"_s, int(Haelfte));
    ABSQuery->open();
    for (ABSQuery->first(); !ABSQuery->eof(); ABSQuery->next()) {
        const int anzahl = ABSQuery->asInteger(u"AiAnzahl"_s);
        const int position = ABSQuery->asInteger(u"SiNrAusbildungsplan"_s);
        const QString teil = ABSQuery->asString(u"AaTeil"_s);
        const QString berufsbild = ABSQuery->asString(u"AaTeilAusbildungsberufsbilder"_s);
        const QString bezeichnung = ABSQuery->asString(u"AaBezeichnung"_s);
        for (int k = 1; k <= anzahl; ++k) {
            ABSTableBerichte->append();
            ++laufendeNummer;
            ABSTableBerichteSiNrAbschnitt->setValue(abschnitt);
            ABSTableBerichteSiNrBenutzer->setValue(benutzer);
            ABSTableBerichteAiNrBericht->setValue(laufendeNummer);
            ABSTableBerichteAiLaufenderBericht->setValue(position);
            ABSTableBerichteAiNrtTA->setValue(position);
            ABSTableBerichteSiNrLaufendeAnzahl->setValue(k);
            ABSTableBerichteAiStatus->setValue(0);
            ABSTableBerichteAaAbschnitt->setValue(Haelfte == 1 ? kErsteHaelfte : kZweiteHaelfte);
            ABSTableBerichteAaTeil->setValue(teil);
            ABSTableBerichteAaTeilAusbildungsberuf->setValue(berufsbild);
            ABSTableBerichteAaBezeichnung->setValue(bezeichnung);
            pWocheSetzen(laufendesDatum);
            ABSTableBerichte->post();
            laufendesDatum = laufendesDatum.addDays(7);
            if (fortschritt)
                fortschritt->pSchritt(2);
        }
    }
    ABSQuery->close();
}

void TDMData1::pWocheSetzen(const QDateTime& Datum)
{
    ABSTableBerichte->edit();
    const QDate tag = Datum.date();
    const QDate montag = tag.addDays(1 - tag.dayOfWeek());
    ABSTableBerichteAdVon->setValue(montag);
    ABSTableBerichteAdBis->setValue(montag.addDays(6));
    ABSTableBerichteAiNrWoche->setValue(tag.weekNumber());
}

void TDMData1::pFachberichteAnlegen()
{
    const int benutzer = ABSTableBenutzerSiNrBenutzer->asInteger();
    ABSQuery->sql().clear();
    ABSQuery->sql() << u"SELECT *"_s << u"FROM Lehrplan"_s << u"WHERE AiJahresabschnitt > 0"_s
                    << u"Order By AiJahresabschnitt, AaTeil, AiLfdNr"_s;
    ABSQuery->open();
    for (ABSQuery->first(); !ABSQuery->eof(); ABSQuery->next()) {
        const int jahresabschnitt = ABSQuery->asInteger(u"AiJahresabschnitt"_s);
        ABSTableFachberichte->append();
        ABSTableFachberichteSiNrBenutzer->setValue(benutzer);
        ABSTableFachberichteSiNrLehrplan->setValue(ABSQuery->asInteger(u"SiNrAusbildungsplan"_s));
        ABSTableFachberichteAiLfdNrFachbericht->setValue(ABSQuery->asInteger(u"AiLfdNr"_s));
        if (jahresabschnitt == 1)
            ABSTableFachberichteAaAbschnitt->setValue(kErsteHaelfte);
        else if (jahresabschnitt == 2)
            ABSTableFachberichteAaAbschnitt->setValue(kZweiteHaelfte);
        ABSTableFachberichteAaBezeichnung->setValue(ABSQuery->asString(u"AaTeilAusbildungsberufsbilder"_s));
        ABSTableFachberichteAaBeschreibung->setValue(ABSQuery->asString(u"AaBezeichnung"_s));
        ABSTableFachberichteAaTeil->setValue(ABSQuery->asString(u"AaTeil"_s));
        ABSTableFachberichte->post();
    }
    ABSQuery->close();
}

void TDMData1::nachFehlschlagNeuLesen()
{
    // The rolled-back records are gone; tables must not keep pointing at them.
    for (DataSetTable* table : {ABSTableBenutzer, ABSTableAbschnitte, ABSTableBerichte, ABSTableFachberichte}) {
        if (!table->active())
            continue;
        table->cancel();
        table->refresh();
        table->first();
    }
}

namespace {

// Walks an apprentice's halves and reports on their key index, whatever index
// and filter the windows have set, and puts both tables back where they were.
class ReportWalk
{
public:
    ReportWalk(DataSetTable* abschnitte, DataSetTable* berichte)
    {
        m_tables[0].table = abschnitte;
        m_tables[1].table = berichte;
        for (Remembered& t : m_tables) {
            t.filtered = t.table->filtered();
            t.index = t.table->indexName();
            t.bookmark = t.table->bookmark();
            if (t.filtered)
                t.table->setFiltered(false);
            if (t.index != kPrimaryIndexName)
                t.table->setIndexName(kPrimaryIndexName);
        }
    }

    ~ReportWalk()
    {
        for (Remembered& t : m_tables) {
            try {
                if (!t.table->active())
                    continue;
                if (t.index != kPrimaryIndexName)
                    t.table->setIndexName(t.index);
                if (t.filtered)
                    t.table->setFiltered(true);
                t.table->gotoBookmark(t.bookmark);
            } catch (const OrvikError&) {
                // An error of the walk itself is on its way to the user already.
            }
        }
    }

    ReportWalk(const ReportWalk&) = delete;
    ReportWalk& operator=(const ReportWalk&) = delete;

private:
    struct Remembered
    {
        DataSetTable* table = nullptr;
        bool filtered = false;
        QString index;
        DataSetTable::Bookmark bookmark = -1;
    };
    std::array<Remembered, 2> m_tables;
};

// Blanks and control characters go at both ends, as the section names were
// compared when they were first written.
QString trimControls(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= u' ')
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

// Only the letters A to Z count the same in either case.
bool sameIgnoringAsciiCase(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y - u'A' + u'a');
        if (x != y)
            return false;
    }
    return true;
}

QString abschnittOrdner(const QString& bezeichnung)
{
    static const std::array<std::pair<QString, QString>, 4> bekannte = {{
        {u"1. Jahr"_s, u"Aj_1"_s},
        {u"2. Jahr 1. Hälfte"_s, u"Aj_2-1"_s},
        {u"2. Jahr 2. Hälfte"_s, u"Aj_2-2"_s},
        {u"3. Jahr"_s, u"Aj_3"_s},
    }};
    const QString name = trimControls(bezeichnung);
    for (const auto& [abschnitt, ordner] : bekannte) {
        if (sameIgnoringAsciiCase(name, abschnitt))
            return ordner;
    }
    return bezeichnung;
}

QString benutzerOrdner(int benutzer)
{
    return FormatIntegers(u"Benutzer_%.03d"_s, {benutzer});
}

bool liegtIn(const QString& path, const QString& folder)
{
    return QDir::cleanPath(path).startsWith(QDir::cleanPath(folder) + u'/');
}

} // namespace

void TDMData1::execute(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(OrvikDB->sql());
    if (!q.prepare(sql))
        throw databaseError(u"Anweisung ungültig"_s, q.lastError());
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw databaseError(u"Datensätze konnten nicht gelöscht werden"_s, q.lastError());
}

QString TDMData1::folderOf(const QString& pattern, int benutzer) const
{
    if (pattern.trimmed().isEmpty())
        return {};
    QString folder;
    try {
        folder = FormatIntegers(pattern, {benutzer});
    } catch (const EConvertError&) {
        return {};
    }
    if (folder.trimmed().isEmpty())
        return {};
    return QDir::isRelativePath(folder) ? ProgrammRelativerPfad(folder) : folder;
}

void TDMData1::visitOwnReports(const std::function<void()>& visit)
{
    ReportWalk walk(ABSTableAbschnitte, ABSTableBerichte);
    const int benutzer = ABSTableBenutzerSiNrBenutzer->asInteger();
    if (!ABSTableAbschnitte->findKey({benutzer}))
        return;
    for (; !ABSTableAbschnitte->eof() && ABSTableAbschnitteSiNrBenutzer->asInteger() == benutzer;
         ABSTableAbschnitte->next()) {
        const int abschnitt = ABSTableAbschnitteSiNrAbschnitt->asInteger();
        if (!ABSTableBerichte->findKey({abschnitt}))
            continue;
        for (; !ABSTableBerichte->eof() && ABSTableBerichteSiNrAbschnitt->asInteger() == abschnitt;
             ABSTableBerichte->next()) {
            if (ABSTableBerichteSiNrBenutzer->asInteger() == benutzer)
                visit();
        }
    }
}

void TDMData1::pAusbildungsbeginnSetzen(const QDateTime& Datum)
{
    ABSTableBenutzer->edit();
    ABSTableBenutzerUdAusbildungsbeginn->setValue(Datum);
    ABSTableBenutzer->post();

    // His reports follow the new start week by week, in their order, as his
    // creation dated them; reports whose week is right already are left alone.
    QDateTime laufendesDatum = Datum;
    try {
        DataSetTransaction transaktion(*OrvikDB);
        visitOwnReports([this, &laufendesDatum] {
            const QDate tag = laufendesDatum.date();
            const QDate montag = tag.addDays(1 - tag.dayOfWeek());
            if (ABSTableBerichteAdVon->asDate() != montag || ABSTableBerichteAdBis->asDate() != montag.addDays(6) ||
                ABSTableBerichteAiNrWoche->asInteger() != tag.weekNumber()) {
                pWocheSetzen(laufendesDatum);
                ABSTableBerichte->post();
            }
            laufendesDatum = laufendesDatum.addDays(7);
        });
        transaktion.commit();
    } catch (...) {
        ABSTableBerichte->cancel();
        ABSTableBerichte->refresh();
        throw;
    }
}

QString TDMData1::pRTFDateiname()
{
    const QString von = ABSTableBerichteAdVon->asDate().toString(u"dd-MM-yyyy"_s);
    const QString bis = ABSTableBerichteAdBis->asDate().toString(u"dd-MM-yyyy"_s);
    // Only the numbers go through the format: dates and names stay as they are.
    const QString datei = FormatIntegers(u"Bericht_%.02d_KW%.02d_("_s, {ABSTableBerichteAiNrBericht->asInteger(),
                                                                        ABSTableBerichteAiNrWoche->asInteger()}) +
                          von + u"_bis_"_s + bis + u").rtf"_s;
    return benutzerOrdner(ABSTableBenutzerSiNrBenutzer->asInteger()) + u'/' +
           abschnittOrdner(ABSTableAbschnitteAaBezeichnung->asString()) + u'/' + datei;
}

void TDMData1::pRTFDateienUmbenennen()
{
    if (ABSTableBenutzer->isEmpty())
        return;
    const FolderPatterns ordner = host().folderPatterns();
    visitOwnReports([this, &ordner] { berichtUmbenennen(ordner); });
}

void TDMData1::berichtUmbenennen(const FolderPatterns& ordner)
{
    const QString alt = ABSTableBerichteUaRTFName->asString();
    if (alt.isEmpty())
        return;
    const QString neu = pRTFDateiname();
    if (neu == alt)
        return;
    if (!ordner.BasisPfad.isEmpty()) {
        const QString altPfad = ordner.BasisPfad + u'/' + alt;
        const QString neuPfad = ordner.BasisPfad + u'/' + neu;
        if (QFileInfo(altPfad).isFile()) {
            // A file that stays where it is keeps its name in the record, so
            // that the report does not lose it; only his own folder is touched.
            const QString eigenerOrdner =
                ordner.BasisPfad + u'/' + benutzerOrdner(ABSTableBenutzerSiNrBenutzer->asInteger());
            if (!liegtIn(altPfad, eigenerOrdner) || !liegtIn(neuPfad, eigenerOrdner) ||
                !QFile::rename(altPfad, neuPfad))
                return;
        }
    }
    ABSTableBerichte->edit();
    ABSTableBerichteUaRTFName->setValue(neu);
    ABSTableBerichte->post();
}

void TDMData1::pBenutzerVerzeichnisseAnlegen()
{
    if (ABSTableBenutzer->isEmpty())
        return;
    const FolderPatterns ordner = host().folderPatterns();
    const int benutzer = ABSTableBenutzerSiNrBenutzer->asInteger();
    QStringList muster{ordner.BenutzerPfadFormat};
    for (const QString& abschnitt : ordner.AbschnittPfadFormat)
        muster << abschnitt;
    for (const QString& pattern : muster) {
        const QString folder = folderOf(pattern, benutzer);
        // One level only: a missing parent makes nothing, and nobody is told.
        if (!folder.isEmpty() && !QFileInfo::exists(folder))
            QDir().mkdir(folder);
    }
}

void TDMData1::pBenutzerLoeschen()
{
    benutzerLoeschen(true);
}

void TDMData1::benutzerLoeschen(bool resetWhenEmpty)
{
    DataSetTable& benutzerTabelle = *ABSTableBenutzer;
    if (benutzerTabelle.isEmpty())
        return;
    const int benutzer = ABSTableBenutzerSiNrBenutzer->asInteger();
    const DataSetTable::Bookmark er = benutzerTabelle.bookmark();
    const std::array<DataSetTable*, 5> eigene = {ABSTableAbschnitte, ABSTableBerichte, ABSTableThemen, ABSTableCounter,
                                                 ABSTableFachberichte};

    // All his records go, or none of them.
    try {
        DataSetTransaction transaktion(*OrvikDB);
        pAbschnitteLoeschen(benutzer);
        pCounterLoeschen(benutzer);
        deleteTechnicalReports(benutzer);
        benutzerTabelle.deleteRecord();
        transaktion.commit();
    } catch (...) {
        for (DataSetTable* table : eigene) {
            if (table->active())
                table->refresh();
        }
        if (benutzerTabelle.active()) {
            benutzerTabelle.refresh();
            benutzerTabelle.gotoBookmark(er);
        }
        throw;
    }
    for (DataSetTable* table : eigene) {
        if (table->active())
            table->refresh();
    }

    // His files and folders only once his records are gone; what cannot be
    // removed stays, without a word.
    const FolderPatterns ordner = host().folderPatterns();
    for (const QString& pattern : ordner.AbschnittPfadFormat) {
        const QString folder = folderOf(pattern, benutzer);
        if (!folder.isEmpty())
            DateienLoeschen(folder, u"*.rtf"_s);
    }
    QStringList folders;
    for (const QString& pattern : ordner.AbschnittPfadFormat)
        folders << folderOf(pattern, benutzer);
    folders << folderOf(ordner.BenutzerPfadFormat, benutzer);
    for (const QString& folder : folders) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            QDir().rmdir(folder); // only an empty folder goes
    }

    if (resetWhenEmpty && benutzerTabelle.isEmpty())
        pDatenbankZuruecksetzen();
}

void TDMData1::pAbschnitteLoeschen(int benutzer)
{
    // The reports of his halves, then those of his that belong to no half of his.
    pBerichteLoeschen(u"SiNrAbschnitt IN (SELECT SiNrAbschnitt FROM Abschnitte WHERE SiNrBenutzer = ?)"_s, {benutzer});
    pBerichteLoeschen(u"SiNrBenutzer = ?"_s, {benutzer});
    execute(u"DELETE FROM Abschnitte WHERE SiNrBenutzer = ?"_s, {benutzer});
}

void TDMData1::pBerichteLoeschen(const QString& reportsWhere, const QVariantList& values)
{
    pThemenLoeschen(reportsWhere, values);
    execute(u"DELETE FROM Berichte WHERE "_s + reportsWhere, values);
}

void TDMData1::pThemenLoeschen(const QString& reportsWhere, const QVariantList& values)
{
    execute(u"DELETE FROM Themen WHERE SiNrBericht IN (SELECT SiNrBericht FROM Berichte WHERE "_s + reportsWhere + u')',
            values);
}

void TDMData1::pCounterLoeschen(int benutzer)
{
    execute(u"DELETE FROM Counter WHERE SiNrBenutzer = ?"_s, {benutzer});
}

void TDMData1::deleteTechnicalReports(int benutzer)
{
    execute(u"DELETE FROM Fachberichte WHERE SiNrBenutzer = ?"_s, {benutzer});
}

void TDMData1::pDatenbankZuruecksetzen()
{
    while (ABSTableBenutzer->active() && !ABSTableBenutzer->isEmpty()) {
        ABSTableBenutzer->first();
        benutzerLoeschen(false);
    }
    pDatenbankSchliessen();
    // Only the files of the database folder itself; its sub-folders stay.
    if (!DatenbankPfad.isEmpty())
        DateienLoeschen(DatenbankPfad, u"*.*"_s);
    pDatenbankOeffnen();
}
