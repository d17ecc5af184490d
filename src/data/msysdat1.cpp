#include "data/msysdat1.h"

#include "data/schema.h"
#include "helpers/sysco.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TDMData1* DMData1 = nullptr;

TDMData1::TDMData1(TDMData1Host* host, QObject* parent) : QObject(parent), m_host(host)
{
    OrvikDB = new DataSetDatabase(this);
    OrvikDB->setDatabaseName(QStringLiteral("Orvik"));
#define ORVIK_CREATE_TABLE(table)                                                                                      \
    ABSTable##table = new DataSetTable(OrvikDB, QStringLiteral(#table), this);                                         \
    ABSTable##table->setObjectName(QStringLiteral("ABSTable" #table));                                                 \
    DataSource##table = new DataSource(ABSTable##table, this);                                                         \
    DataSource##table->setObjectName(QStringLiteral("DataSource" #table));
    ORVIK_SCHEMA_TABLES(ORVIK_CREATE_TABLE)
#undef ORVIK_CREATE_TABLE
#define ORVIK_CREATE_FIELD(table, field, type, width)                                                                  \
    ABSTable##table##field = ABSTable##table->addField(FieldDef{QStringLiteral(#field), FieldType::type, width});
    ORVIK_SCHEMA_FIELDS(ORVIK_CREATE_FIELD)
#undef ORVIK_CREATE_FIELD
    ABSQuery = new DataSetQuery(OrvikDB, this);
    ABSQuery->setObjectName(QStringLiteral("ABSQuery"));
    DataSourceQRBericht2 = new DataSource(nullptr, this);
    DataModuleCreate();
}

TDMData1::~TDMData1()
{
    DataModuleDestroy();
}

void TDMData1::DataModuleCreate()
{
    DatenPfad = ProgrammRelativerPfad(QStringLiteral("../data"));
    DatenbankPfad = ProgrammRelativerPfad(QStringLiteral("../data/Datenbank")) + QLatin1Char('/');
    VorlagenPfad = ProgrammRelativerPfad(QStringLiteral("../dbBase")) + QLatin1Char('/');
    for (const QString& folder : {DatenPfad, DatenbankPfad, VorlagenPfad}) {
        if (!QFileInfo::exists(folder))
            QDir().mkdir(folder); // one level; a failure shows later, at the copy or connection
    }
    OrvikDB->disconnect();
    OrvikDB->setFileName(DatenbankPfad + QStringLiteral("Orvik.abs"));
}

void TDMData1::DataModuleDestroy()
{
    pDatenbankSchliessen();
}

bool TDMData1::pVorlageKopieren(const QString& datenbankName)
{
    const QString ziel = DatenbankPfad + datenbankName + QStringLiteral(".abs");
    if (QFileInfo::exists(ziel))
        return false;
    QFile::copy(VorlagenPfad + datenbankName + QStringLiteral(".abs"), ziel); // never replaces an existing file
    return true;
}

bool TDMData1::pDatenbankOeffnen()
{
    m_erfolg = true;
    const bool kopiert = pVorlageKopieren(QStringLiteral("Orvik"));
    if (kopiert)
        pDatenbankSchliessen();

    if (!QFileInfo::exists(OrvikDB->fileName())) {
        // Without a template there is nothing to start from: say so plainly
        // rather than create an empty file.
        m_host->AlertInfo(QStringLiteral("Die Datenbank „%1“ fehlt, und die Vorlage „%2“, aus der sie angelegt "
                                         "wird, wurde nicht gefunden. Bitte installieren Sie Orvik neu.")
                              .arg(QDir::toNativeSeparators(OrvikDB->fileName()),
                                   QDir::toNativeSeparators(VorlagenPfad + QStringLiteral("Orvik.abs"))));
        m_host->CloseMainWindow();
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
        m_host->AlertInfo(
            QStringLiteral("Datenbank fehler. Tabellen konnten nicht geöffnet werden. Bitte neu starten..."));
        m_host->CloseMainWindow();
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
        m_host->PlainMessage(QStringLiteral("Fehler beim öffnen der Datenbanken!"));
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
