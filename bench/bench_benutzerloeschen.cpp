// Removing one apprentice among 100 (his halves, weekly and technical reports,
// topics, counters, folders) beside deleting the same rows raw in one SQLite
// transaction. Each run works on its own fresh copy of the same database.

#include "data/msysdat1.h"
#include "helpers/sysco.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <iomanip>
#include <iostream>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

class Host : public TDMData1Host
{
public:
    void AlertInfo(const QString&) override {}
    void PlainMessage(const QString&) override {}
    void CloseMainWindow() override {}
    FolderPatterns folderPatterns() override { return patterns; }
    FolderPatterns patterns;
};

constexpr int kApprentices = 100;
constexpr int kRemoved = 50; // by record number

// A program folder with a database of 100 apprentices, built once and copied for every run.
struct Seed
{
    QTemporaryDir dir;
    QString file;

    Seed()
    {
        QDir(dir.path()).mkpath(u"bin"_s);
        QDir(dir.path()).mkpath(u"dbBase"_s);
        QFile::copy(QString::fromUtf8(ORVIK_TEMPLATE_DB), dir.filePath(u"dbBase/Orvik.abs"_s));
        QFile(dir.filePath(u"dbBase/Orvik.abs"_s)).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        setProgramFileForTesting(dir.filePath(u"bin/orvik"_s));
        Host host;
        TDMData1 dm(&host);
        dm.pDatenbankOeffnen();
        for (int i = 0; i < kApprentices; ++i)
            dm.pBenutzerAnlegen();
        QSqlQuery q(dm.OrvikDB->sql());
        q.exec(u"INSERT INTO Themen (SiNrBericht, AaThemenZeile1) SELECT SiNrBericht, 'Thema' FROM Berichte WHERE "
               "AiNrBericht <= 3"_s);
        q.exec(u"INSERT INTO Counter (SiNrBenutzer, SiNrAusbildungsplan) SELECT SiNrBenutzer, 1 FROM Benutzer"_s);
        dm.pDatenbankSchliessen();
        file = dir.filePath(u"data/Datenbank/Orvik.abs"_s);
    }
};

Seed& seed()
{
    static Seed s;
    return s;
}

// A fresh program folder holding a copy of the seed database, opened as the
// program has it: the report tables filtered to the apprentice to be removed.
struct Run
{
    QTemporaryDir dir;
    Host host;
    std::unique_ptr<TDMData1> dm;
    int benutzer = 0;

    Run()
    {
        QDir(dir.path()).mkpath(u"bin"_s);
        QDir(dir.path()).mkpath(u"dbBase"_s);
        QDir(dir.path()).mkpath(u"data/Datenbank"_s);
        QFile::copy(seed().dir.filePath(u"dbBase/Orvik.abs"_s), dir.filePath(u"dbBase/Orvik.abs"_s));
        QFile::copy(seed().file, dir.filePath(u"data/Datenbank/Orvik.abs"_s));
        setProgramFileForTesting(dir.filePath(u"bin/orvik"_s));
        const QString base = dir.filePath(u"data"_s);
        host.patterns.BasisPfad = base;
        host.patterns.BenutzerPfadFormat = base + u"/Benutzer_%.03d"_s;
        host.patterns.AbschnittPfadFormat = {host.patterns.BenutzerPfadFormat + u"/1. Hälfte"_s,
                                             host.patterns.BenutzerPfadFormat + u"/2. Hälfte"_s, QString(), QString()};
        dm = std::make_unique<TDMData1>(&host);
        dm->pDatenbankOeffnen();
        dm->ABSTableBenutzer->setRecNo(kRemoved);
        benutzer = dm->ABSTableBenutzerSiNrBenutzer->asInteger();
        dm->pBenutzerVerzeichnisseAnlegen();
        const QString filter = u"SiNrBenutzer = %1"_s.arg(benutzer);
        for (DataSetTable* t : {dm->ABSTableBerichte, dm->ABSTableFachberichte}) {
            t->setFilter(filter);
            t->setFiltered(true);
        }
    }
};

double g_loeschen = 0;
double g_roh = 0;

void BM_BenutzerLoeschen(benchmark::State& state)
{
    double total = 0;
    for (auto _ : state) {
        Run run;
        QElapsedTimer timer;
        timer.start();
        run.dm->pBenutzerLoeschen();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
        if (run.dm->ABSTableBenutzer->recordCount() != kApprentices - 1)
            state.SkipWithError("not removed");
    }
    g_loeschen = total / double(state.iterations());
}
BENCHMARK(BM_BenutzerLoeschen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_RawDelete(benchmark::State& state)
{
    double total = 0;
    for (auto _ : state) {
        Run run;
        QSqlDatabase& db = run.dm->OrvikDB->sql();
        QElapsedTimer timer;
        timer.start();
        db.transaction();
        for (const QString& sql :
             {u"DELETE FROM Themen WHERE SiNrBericht IN (SELECT SiNrBericht FROM Berichte WHERE SiNrBenutzer = ?)"_s,
              u"DELETE FROM Berichte WHERE SiNrBenutzer = ?"_s, u"DELETE FROM Abschnitte WHERE SiNrBenutzer = ?"_s,
              u"DELETE FROM Counter WHERE SiNrBenutzer = ?"_s, u"DELETE FROM Fachberichte WHERE SiNrBenutzer = ?"_s,
              u"DELETE FROM Benutzer WHERE SiNrBenutzer = ?"_s}) {
            QSqlQuery q(db);
            q.prepare(sql);
            q.addBindValue(run.benutzer);
            q.exec();
        }
        db.commit();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    g_roh = total / double(state.iterations());
}
BENCHMARK(BM_RawDelete)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    seed();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_loeschen > 0 && g_roh > 0)
        std::cout << std::fixed << std::setprecision(2) << "Removing one apprentice among " << kApprentices << ": "
                  << g_loeschen * 1e3 << " ms, raw: " << g_roh * 1e3 << " ms, ratio " << g_loeschen / g_roh
                  << " (at most 3)" << std::endl;
    setProgramFileForTesting(QString());
    return 0;
}
