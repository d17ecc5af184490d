#include "data/msysdat1.h"

#include "data/databasecheck.h"
#include "data/schema.h"
#include "data/schemarepair.h"
#include "helpers/safefiles.h"
#include "helpers/sysco.h"
#include "helpers/timeseam.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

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
