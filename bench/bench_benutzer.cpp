// Creating an apprentice (progress dialog shown offscreen) beside inserting the
// same 184 rows raw in one SQLite transaction; and selecting an apprentice among
// 100 in the main window's way (filter both report tables, bring the grid up).

#include "data/msysdat1.h"
#include "helpers/sysco.h"
#include "helpers/widgets/progressForm.h"
#include "platform/ovcdbtable.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

class Host : public TDMData1Host
{
public:
    void AlertInfo(const QString&) override {}
    void PlainMessage(const QString&) override {}
    void CloseMainWindow() override {}
    ProgressDisplay* progressDisplay() override { return anzeige.get(); }
    std::unique_ptr<ProgressFormDisplay> anzeige;
};

struct Fixture
{
    QTemporaryDir dir;
    Host host;
    std::unique_ptr<TDMData1> dm;

    Fixture()
    {
        QDir(dir.path()).mkpath(u"bin"_s);
        QDir(dir.path()).mkpath(u"dbBase"_s);
        QFile::copy(QString::fromUtf8(ORVIK_TEMPLATE_DB), dir.filePath(u"dbBase/Orvik.abs"_s));
        QFile(dir.filePath(u"dbBase/Orvik.abs"_s)).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        setProgramFileForTesting(dir.filePath(u"bin/orvik"_s));
        dm = std::make_unique<TDMData1>(&host);
        dm->pDatenbankOeffnen();
        FormProgress = new TFormProgress(QColor(0xD3, 0xD8, 0xF1));
        host.anzeige = std::make_unique<ProgressFormDisplay>(FormProgress);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_CreateApprentice(benchmark::State& state)
{
    TDMData1& dm = *fixture().dm;
    for (auto _ : state)
        dm.pBenutzerAnlegen();
    state.SetItemsProcessed(state.iterations() * 184);
}
BENCHMARK(BM_CreateApprentice)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_RawInsert184(benchmark::State& state)
{
    TDMData1& dm = *fixture().dm;
    QSqlQuery lehrplan(dm.OrvikDB->sql());
    for (auto _ : state) {
        dm.OrvikDB->beginTransaction();
        QSqlQuery q(dm.OrvikDB->sql());
        q.exec(u"INSERT INTO Benutzer (SnSortierung, UaName) VALUES (1, '<Neuer Benutzer>')"_s);
        const qint64 benutzer = q.lastInsertId().toLongLong();
        QSqlQuery report(dm.OrvikDB->sql());
        report.prepare(
            u"INSERT INTO Berichte (SiNrAbschnitt, SiNrBenutzer, AiNrBericht, AiLaufenderBericht, AiNrtTA, "
            "SiNrLaufendeAnzahl, AiStatus, AaAbschnitt, AaTeil, AaTeilAusbildungsberuf, AaBezeichnung, AdVon, AdBis, "
            "AiNrWoche) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?)"_s);
        int nr = 0;
        for (int half = 1; half <= 2; ++half) {
            q.prepare(u"INSERT INTO Abschnitte (SiNrBenutzer, AaBezeichnung) VALUES (?, ?)"_s);
            q.addBindValue(benutzer);
            q.addBindValue(half == 1 ? u"1. Hälfte"_s : u"2. Hälfte"_s);
            q.exec();
            const qint64 abschnitt = q.lastInsertId().toLongLong();
            lehrplan.prepare(u"SELECT SiNrAusbildungsplan, AiAnzahl, AaTeil, "
                             "AaTeilAusbildungsberufsbilder, AaBezeichnung FROM Lehrplan WHERE "
                             "AiJahresabschnitt = ? ORDER BY AiJahresabschnitt, AaTeil, AiLfdNr"_s);
            lehrplan.addBindValue(half);
            lehrplan.exec();
            while (lehrplan.next()) {
                for (int k = 1; k <= lehrplan.value(1).toInt(); ++k) {
                    const QList<QVariant> values = {abschnitt,
                                                    benutzer,
                                                    ++nr,
                                                    lehrplan.value(0),
                                                    lehrplan.value(0),
                                                    k,
                                                    half == 1 ? u"1. Hälfte"_s : u"2. Hälfte"_s,
                                                    lehrplan.value(2),
                                                    lehrplan.value(3),
                                                    lehrplan.value(4),
                                                    u"2026-01-05"_s,
                                                    u"2026-01-11"_s,
                                                    2};
                    for (int i = 0; i < values.size(); ++i)
                        report.bindValue(i, values.at(i));
                    report.exec();
                }
            }
        }
        QSqlQuery fach(dm.OrvikDB->sql());
        fach.exec(u"INSERT INTO Fachberichte (SiNrBenutzer, SiNrLehrplan, AiLfdNrFachbericht, AaAbschnitt, "
                  "AaBezeichnung, AaBeschreibung, AaTeil) SELECT %1, SiNrAusbildungsplan, AiLfdNr, "
                  "CASE AiJahresabschnitt WHEN 1 THEN '1. Hälfte' ELSE '2. Hälfte' END, "
                  "AaTeilAusbildungsberufsbilder, AaBezeichnung, AaTeil FROM Lehrplan WHERE "
                  "AiJahresabschnitt > 0 ORDER BY AiJahresabschnitt, AaTeil, AiLfdNr"_s.arg(benutzer));
        dm.OrvikDB->commit();
    }
    state.SetItemsProcessed(state.iterations() * 184);
}
BENCHMARK(BM_RawInsert184)->Unit(benchmark::kMillisecond)->Iterations(30);

// Selecting an apprentice: both report filters and the weekly grid brought up to date.
void BM_SelectApprentice(benchmark::State& state)
{
    TDMData1& dm = *fixture().dm;
    while (dm.ABSTableBenutzer->recordCount() < 100)
        dm.pBenutzerAnlegen();
    TOvcDbTable grid;
    grid.resize(1000, 700);
    grid.setColumns({OvcColumn{u"AiNrBericht"_s, 40, false, u"Nr.:"_s, {}, {}},
                     OvcColumn{u"AaAbschnitt"_s, 75, false, u"Abschnitt:"_s, {}, {}},
                     OvcColumn{u"AaTeilAusbildungsberuf"_s, 800, false, QString(), {}, {}}});
    grid.setDataSource(dm.DataSourceBerichte);
    dm.ABSTableBerichte->setFiltered(true);
    dm.ABSTableFachberichte->setFiltered(true);
    int row = 1;
    for (auto _ : state) {
        dm.ABSTableBenutzer->setRecNo(row);
        const QString filter = u"SiNrBenutzer = "_s + dm.ABSTableBenutzerSiNrBenutzer->asString();
        dm.ABSTableBerichte->setFilter(filter);
        dm.ABSTableFachberichte->setFilter(filter);
        grid.syncNow();
        benchmark::DoNotOptimize(grid.model()->data(grid.model()->index(0, 2)));
        row = row % 100 + 1;
    }
    state.counters["apprentices"] = dm.ABSTableBenutzer->recordCount();
}
BENCHMARK(BM_SelectApprentice)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
