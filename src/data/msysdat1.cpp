#include "data/msysdat1.h"

#include "data/schema.h"
#include "helpers/sysco.h"
#include "helpers/timeseam.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

bool TDMData1::pVorlageKopieren(const QString& databaseName)
{
    const QString target = DatenbankPfad + databaseName + u".abs"_s;
    if (QFileInfo::exists(target))
        return false;
    QFile::copy(VorlagenPfad + databaseName + u".abs"_s, target); // never replaces an existing file
    return true;
}

bool TDMData1::pDatenbankOeffnen()
{
    m_success = true;
    const bool copied = pVorlageKopieren(u"Orvik"_s);
    if (copied)
        pDatenbankSchliessen();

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
            m_success = false;
        }
    }
    if (OrvikDB->connected()) {
        for (DataSetTable* table : {ABSTableBenutzer, ABSTableAbschnitte, ABSTableBerichte, ABSTableLehrplan,
                                    ABSTableThemen, ABSTableCounter, ABSTableFragen, ABSTableFachberichte})
            pTabelleOeffnen(table);
    }
    if (!m_success) {
        host().AlertInfo(u"Datenbank fehler. Tabellen konnten nicht geöffnet werden. Bitte neu starten..."_s);
        host().CloseMainWindow();
    }
    return m_success;
}

void TDMData1::pTabelleOeffnen(DataSetTable* table)
{
    if (!m_success)
        return;
    try {
        if (!table->active())
            table->open();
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
    for (DataSetTable* table : {ABSTableFragen, ABSTableCounter, ABSTableThemen, ABSTableLehrplan, ABSTableBerichte,
                                ABSTableAbschnitte, ABSTableBenutzer, ABSTableFachberichte})
        pTabelleSchliessen(table);
    ABSQuery->close();
    OrvikDB->disconnect();
}

namespace {

const QString kFirstHalf = u"1. Hälfte"_s;
const QString kSecondHalf = u"2. Hälfte"_s;

} // namespace

void TDMData1::pBenutzerAnlegen()
{
    QDateTime runningDate = currentDateTime();
    ProgressDisplay* progress = host().progressDisplay();
    auto hideProgress = [progress] {
        if (progress) {
            progress->setBar1Visible(true);
            progress->closeProgress();
        }
    };

    // One transaction: fast, and a failure halfway leaves no half-made apprentice.
    try {
        DataSetTransaction transaction(*OrvikDB);

        ABSTableBenutzer->last();
        const double sortValue = ABSTableBenutzer->isEmpty() ? 1.0 : ABSTableBenutzerSnSortierung->asFloat() + 1.0;
        ABSTableBenutzer->append();
        ABSTableBenutzerSnSortierung->setValue(sortValue);
        ABSTableBenutzerUaName->setValue(u"<Neuer Benutzer>"_s);
        ABSTableBenutzerUdAusbildungsbeginn->setValue(runningDate);
        ABSTableBenutzer->post();
        const int apprentice = ABSTableBenutzerSiNrBenutzer->asInteger();

        if (progress) {
            progress->pInitialisieren(u"Neuer Benutzer wird angelegt... Bitte warten..."_s,
                                      u"Bericht für Woche %1 wird angelegt..."_s.arg(u"@2"_s), 52, 1, 156, 1);
            progress->setBar1Visible(false);
            progress->showProgress();
        }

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
        pFachberichteAnlegen();
        ABSTableFachberichte->first();
        ABSTableLehrplan->first();

        transaction.commit();
    } catch (...) {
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
    const int section = ABSTableAbschnitteSiNrAbschnitt->asInteger();
    const int apprentice = ABSTableAbschnitteSiNrBenutzer->asInteger();

    ABSQuery->sql().clear();
    ABSQuery->sql() << u"SELECT *"_s << u"FROM Lehrplan"_s << u"WHERE AiJahresabschnitt = :half"_s
                    << u"Order By AiJahresabschnitt, AaTeil, AiLfdNr"_s;
    ABSQuery->bindValue(u":half"_s, int(Haelfte));
    ABSQuery->open();
    for (ABSQuery->first(); !ABSQuery->eof(); ABSQuery->next()) {
        const int count = ABSQuery->asInteger(u"AiAnzahl"_s);
        const int position = ABSQuery->asInteger(u"SiNrAusbildungsplan"_s);
        const QString part = ABSQuery->asString(u"AaTeil"_s);
        const QString profilePart = ABSQuery->asString(u"AaTeilAusbildungsberufsbilder"_s);
        const QString description = ABSQuery->asString(u"AaBezeichnung"_s);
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
    const QDate monday = day.addDays(1 - day.dayOfWeek());
    ABSTableBerichteAdVon->setValue(monday);
    ABSTableBerichteAdBis->setValue(monday.addDays(6));
    ABSTableBerichteAiNrWoche->setValue(day.weekNumber());
}

void TDMData1::pFachberichteAnlegen()
{
    const int apprentice = ABSTableBenutzerSiNrBenutzer->asInteger();
    ABSQuery->sql().clear();
    ABSQuery->sql() << u"SELECT *"_s << u"FROM Lehrplan"_s << u"WHERE AiJahresabschnitt > 0"_s
                    << u"Order By AiJahresabschnitt, AaTeil, AiLfdNr"_s;
    ABSQuery->open();
    for (ABSQuery->first(); !ABSQuery->eof(); ABSQuery->next()) {
        const int yearHalf = ABSQuery->asInteger(u"AiJahresabschnitt"_s);
        ABSTableFachberichte->append();
        ABSTableFachberichteSiNrBenutzer->setValue(apprentice);
        ABSTableFachberichteSiNrLehrplan->setValue(ABSQuery->asInteger(u"SiNrAusbildungsplan"_s));
        ABSTableFachberichteAiLfdNrFachbericht->setValue(ABSQuery->asInteger(u"AiLfdNr"_s));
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
        table->cancel();
        table->refresh();
        table->first();
    }
}
