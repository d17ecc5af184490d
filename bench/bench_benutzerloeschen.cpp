// Removing one apprentice among 100 (his halves, weekly and technical reports,
// topics, counters, folders) beside deleting the same rows raw in one SQLite
// transaction. Each run works on its own fresh copy of the same database.

#include "benchsupport.h"
#include "data/msysdat1.h"
#include "helpers/sysco.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <iomanip>
#include <iostream>

using namespace Qt::StringLiterals;

namespace {

constexpr int kApprentices = 100;
constexpr int kRemoved = 50; // by record number

// A database of 100 apprentices with topics and counters, built once and copied for every run.
struct Seed
{
    QTemporaryDir dir;
    QString file = dir.filePath(u"Orvik.abs"_s);

    Seed()
    {
        QFile::copy(preparedDatabase(kApprentices), file);
        RawConnection raw(file);
        QSqlQuery q(raw.db());
        q.exec(u"INSERT INTO Themen (SiNrBericht, AaThemenZeile1) SELECT SiNrBericht, 'Thema' FROM Berichte WHERE "
               "AiNrBericht <= 3"_s);
        q.exec(u"INSERT INTO Counter (SiNrBenutzer, SiNrAusbildungsplan) SELECT SiNrBenutzer, 1 FROM Benutzer"_s);
    }
};

Seed& seed()
{
    static Seed s;
    return s;
}

// A fresh program folder holding a copy of the seed database, opened as the
// program has it: the report tables filtered to the apprentice to be removed.
struct Run : OpenDataModule
{
    int apprentice = 0;

    Run() : OpenDataModule(seed().file)
    {
        host.setBase(folder.root() + u"/data"_s);
        dm->ABSTableBenutzer->setRecNo(kRemoved);
        apprentice = dm->ABSTableBenutzerSiNrBenutzer->asInteger();
        dm->pBenutzerVerzeichnisseAnlegen();
        const QString filter = u"SiNrBenutzer = %1"_s.arg(apprentice);
        for (DataSetTable* t : {dm->ABSTableBerichte, dm->ABSTableFachberichte}) {
            t->setFilter(filter);
            t->setFiltered(true);
        }
    }
};

double g_delete = 0;
double g_raw = 0;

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
    g_delete = total / double(state.iterations());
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
            q.addBindValue(run.apprentice);
            q.exec();
        }
        db.commit();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    g_raw = total / double(state.iterations());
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
    if (g_delete > 0 && g_raw > 0)
        std::cout << std::fixed << std::setprecision(2) << "Removing one apprentice among " << kApprentices << ": "
                  << g_delete * 1e3 << " ms, raw: " << g_raw * 1e3 << " ms, ratio " << g_delete / g_raw
                  << " (at most 3)" << std::endl;
    setProgramFileForTesting(QString());
    return 0;
}
