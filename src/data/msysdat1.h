#pragma once

#include "data/dataset.h"
#include "data/datasetquery.h"
#include "data/schemafields.h"
#include "helpers/progressdisplay.h"

#include <QDateTime>
#include <QObject>
#include <QString>

// What the data store needs of the main window; the main window fills it in,
// tests hand in their own.
class TDMData1Host
{
public:
    virtual ~TDMData1Host() = default;
    virtual void AlertInfo(const QString& text) = 0;
    // The window library's plain message box (OK only).
    virtual void PlainMessage(const QString& text) = 0;
    // Ends the program by closing the main window.
    virtual void CloseMainWindow() = 0;
    virtual void RefreshMainWindow() {}
    virtual ProgressDisplay* progressDisplay() { return nullptr; }
};

class TDMData1 : public QObject
{
    Q_OBJECT

public:
    explicit TDMData1(TDMData1Host* host, QObject* parent = nullptr);
    ~TDMData1() override;

    void setHost(TDMData1Host* host) { m_host = host; }

    // Returns whether every table is open; on false the user has been told and
    // the main window asked to close.
    bool pDatenbankOeffnen();
    void pDatenbankSchliessen();

    // Lays out a new apprentice's whole record book: him, his two halves, his
    // weekly reports from the curriculum and one technical report per row.
    void pBenutzerAnlegen();
    void pWocheSetzen(const QDateTime& Datum);

    QString datenPfad() const { return DatenPfad; }
    QString datenbankPfad() const { return DatenbankPfad; }
    QString vorlagenPfad() const { return VorlagenPfad; }

    DataSetDatabase* OrvikDB;
#define ORVIK_DECLARE_TABLE(table) DataSetTable* ABSTable##table;
    ORVIK_SCHEMA_TABLES(ORVIK_DECLARE_TABLE)
#undef ORVIK_DECLARE_TABLE
#define ORVIK_DECLARE_SOURCE(table) DataSource* DataSource##table;
    ORVIK_SCHEMA_TABLES(ORVIK_DECLARE_SOURCE)
#undef ORVIK_DECLARE_SOURCE
#define ORVIK_DECLARE_FIELD(table, field, type, width) DataSetField* ABSTable##table##field;
    ORVIK_SCHEMA_FIELDS(ORVIK_DECLARE_FIELD)
#undef ORVIK_DECLARE_FIELD
    DataSetQuery* ABSQuery;
    DataSource* DataSourceQRBericht2;

private:
    TDMData1Host& host();
    void DataModuleCreate();
    void DataModuleDestroy();
    bool pVorlageKopieren(const QString& databaseName);
    void pTabelleOeffnen(DataSetTable* table);
    void pTabelleSchliessen(DataSetTable* table);
    void pBerichteAnlegen(qint16 Haelfte, QDateTime& runningDate, int& runningNumber);
    void pFachberichteAnlegen();
    void rereadAfterFailure();

    TDMData1Host* m_host;
    QString DatenPfad;
    QString DatenbankPfad;
    QString VorlagenPfad;
    bool m_success = true;
};

extern TDMData1* DMData1;
