// Creating an apprentice as the running program does it (main window open on
// 20 apprentices, report lists filtered, progress dialog drawn at every step)
// beside inserting exactly the same rows raw; and selecting an apprentice whose
// reports hold 500 KB texts beside one whose reports are empty. Each pair runs
// interleaved, each side on its own fresh copy of the database; every case
// prints the ratio it is about. The platform is QT_QPA_PLATFORM (offscreen
// when unset): run it also under xvfb-run with QT_QPA_PLATFORM=xcb.

#include "app/startup.h"
#include "benchsupport.h"
#include "data/msysdat1.h"
#include "helpers/sysco.h"
#include "helpers/timeseam.h"
#include "platform/ovcdbtable.h"
#include "ui/main/berichtslisteFrame.h"
#include "ui/main/mainForm.h"

#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kApprentices = 20;

// The program on its folder, up to its first activation.
bool startProgram(const BenchFolder& folder)
{
    folder.use();
    if (!createObjects())
        return false;
    FormMain->show();
    QElapsedTimer waited;
    waited.start();
    while (!FrameBerichte || FormMain->ErsteAktivierungOffen) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (waited.elapsed() > 20000)
            return false;
    }
    QCoreApplication::processEvents();
    return true;
}

void setCounters(benchmark::State& state, const char* measured, const std::vector<double>& a, const char* baseline,
                 const std::vector<double>& b)
{
    state.counters[measured] = median(a);
    state.counters[baseline] = median(b);
    state.counters["ratio"] = median(b) > 0 ? median(a) / median(b) : 0;
}

void BM_CreateApprentice(benchmark::State& state)
{
    setCurrentDateTimeForTesting(benchNow());
    const QString prepared = preparedDatabase(kApprentices);
    BenchFolder program(prepared, kApprentices);
    BenchFolder raw(prepared);
    if (!startProgram(program)) {
        state.SkipWithError("the program did not start");
        return;
    }
    std::vector<double> programWall, rawWall, programCpu, rawCpu;
    {
        RawConnection rawDb(raw.databaseFile());
        bool programFirst = true;
        for (auto _ : state) {
            const auto runProgram = [&] {
                const Clock start = now();
                DMData1->pBenutzerAnlegen();
                const Clock took = now() - start;
                programWall.push_back(took.wall);
                programCpu.push_back(took.cpu);
            };
            const auto runRaw = [&] {
                const Clock start = now();
                insertApprenticeRaw(rawDb.db());
                const Clock took = now() - start;
                rawWall.push_back(took.wall);
                rawCpu.push_back(took.cpu);
            };
            if (programFirst) {
                runProgram();
                runRaw();
            } else {
                runRaw();
                runProgram();
            }
            programFirst = !programFirst;
            state.SetIterationTime(programWall.back() / 1000.0);
            // The window takes in the new apprentice before the next one comes.
            QCoreApplication::processEvents();
        }
    }
    destroyObjects();
    setCurrentDateTimeForTesting({});
    const QString difference = differenceBetween(program.databaseFile(), raw.databaseFile());
    if (!difference.isEmpty()) {
        state.SkipWithError((u"the raw rows differ from the program's: "_s + difference).toStdString().c_str());
        return;
    }
    setCounters(state, "program_ms", programWall, "raw_ms", rawWall);
    state.counters["cpu_ratio"] = median(programCpu) / median(rawCpu);
    state.SetLabel(QGuiApplication::platformName().toStdString());
}
BENCHMARK(BM_CreateApprentice)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// One selection as the user makes it: a click on the apprentice in the list,
// then the program works until the lists and the detail panel are painted.
double selectApprentice(int row)
{
    TOvcDbTable* list = FormMain->OvcDbTableBenutzer;
    const QRect cell = list->visualRect(list->model()->index(row, 2));
    const Clock start = now();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QCoreApplication::processEvents();
    return (now() - start).wall;
}

// Several selections alternating between the first two apprentices, whose
// reports hold the texts in the database with texts; empty when a selection
// did not show the apprentice's reports.
std::vector<double> selections(const BenchFolder& folder)
{
    if (!startProgram(folder))
        return {};
    selectApprentice(1);
    selectApprentice(0);
    std::vector<double> times;
    for (int i = 0; i < 20; ++i)
        times.push_back(selectApprentice((i + 1) % 2));
    if (FrameBerichte->OvcDbTableBerichte->model()->rowCount() != 156)
        times.clear();
    destroyObjects();
    return times;
}

void BM_SelectApprentice(benchmark::State& state)
{
    const int textBytes = int(state.range(0)) * 1024;
    const QString empty = preparedDatabase(kApprentices);
    const QString texts = preparedDatabase(kApprentices, 2, textBytes);
    std::vector<double> withTexts, withoutTexts;
    bool textsFirst = false;
    for (auto _ : state) {
        // Both copies are made before either side is measured.
        const BenchFolder textsFolder(texts, kApprentices);
        const BenchFolder emptyFolder(empty, kApprentices);
        std::vector<double> a;
        std::vector<double> b;
        if (textsFirst) {
            a = selections(textsFolder);
            b = selections(emptyFolder);
        } else {
            b = selections(emptyFolder);
            a = selections(textsFolder);
        }
        textsFirst = !textsFirst;
        if (a.empty() || b.empty()) {
            state.SkipWithError("a selection did not show the apprentice's reports");
            return;
        }
        withTexts.insert(withTexts.end(), a.begin(), a.end());
        withoutTexts.insert(withoutTexts.end(), b.begin(), b.end());
        state.SetIterationTime(median(a) / 1000.0);
    }
    setCounters(state, "texts_ms", withTexts, "empty_ms", withoutTexts);
    state.SetLabel(QGuiApplication::platformName().toStdString());
}
BENCHMARK(BM_SelectApprentice)->Arg(500)->Arg(20)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(16);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    OrvikApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    loadGermanTranslation(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
