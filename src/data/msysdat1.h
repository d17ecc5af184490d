#pragma once

#include "data/dataset.h"
#include "data/datasetquery.h"
#include "data/schemafields.h"
#include "helpers/progressdisplay.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <array>
#include <functional>

// Where an apprentice's document folders lie. Each pattern is a Format pattern
// with one integer placeholder, the apprentice's number; an empty pattern names
// no folder. Report file names are relative to BasisPfad.
struct FolderPatterns
{
    QString BasisPfad;
    QString BenutzerPfadFormat;
    std::array<QString, 4> AbschnittPfadFormat;
};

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
    // Without patterns no folder is made, moved into or removed.
    virtual FolderPatterns folderPatterns() { return {}; }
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

    // The current apprentice's training start; his weekly reports are dated
    // again from it, one week each, in their order.
    void pAusbildungsbeginnSetzen(const QDateTime& Datum);
    // The current report's file name relative to the base folder:
    // Benutzer_007/1. Hälfte/Bericht_03_KW36_(31-08-2015_bis_06-09-2015).rtf
    QString pRTFDateiname();
    // Gives the files of all the current apprentice's reports their current names.
    void pRTFDateienUmbenennen();
    // Makes the current apprentice's folder and then his section folders.
    void pBenutzerVerzeichnisseAnlegen();
    // The same for the apprentice with this number, wherever the table stands.
    void makeApprenticeFolders(int apprentice);

    // Removes the current apprentice with all his records in one transaction,
    // then his report files and folders; resets the database when he was the last.
    void pBenutzerLoeschen();
    // Replaces the database by a fresh copy of the template.
    void pDatenbankZuruecksetzen();

    // Repairs the eight tables against the template database, each in one
    // transaction, and leaves the database closed (the program ends then). A
    // failure leaves the failing table and those after it as they were, opens
    // the database again and raises the error.
    void pDatenbankReorganisieren();

    // Puts a checked database file in place of the working one: closes the
    // database, renames the file over the working file in one step and opens
    // the database again. Returns whether it is open again (if not, the user
    // has been told and the main window asked to close). When the file cannot
    // be put in place, it is removed, the working database stays as it was and
    // open, and the error is raised.
    bool replaceDatabase(const QString& checkedFile);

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
    void pTabelleReorganisieren(DataSetTable* table);
    bool databaseWritable();
    void pBerichteAnlegen(qint16 Haelfte, QDateTime& runningDate, int& runningNumber);
    void pFachberichteAnlegen();
    void rereadAfterFailure();

    void deleteApprentice(bool resetWhenEmpty);
    void pAbschnitteLoeschen(int apprentice);
    void pBerichteLoeschen(const QString& reportsWhere, const QVariantList& values);
    void pThemenLoeschen(const QString& reportsWhere, const QVariantList& values);
    void pCounterLoeschen(int apprentice);
    void deleteTechnicalReports(int apprentice);
    void execute(const QString& sql, const QVariantList& values);
    // Makes each of the current apprentice's own reports current in turn, in the
    // order of his halves and their reports, whatever the windows' filters;
    // leaves both tables where they were.
    void visitOwnReports(const std::function<void()>& visit);
    void renameReportFile(const FolderPatterns& patterns);
    QString folderOf(const QString& pattern, int apprentice) const;

    TDMData1Host* m_host;
    QString DatenPfad;
    QString DatenbankPfad;
    QString VorlagenPfad;
    bool m_success = true;
    QString m_templateError; // why the template could not be copied into place
};

extern TDMData1* DMData1;
