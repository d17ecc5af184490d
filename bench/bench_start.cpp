// The start as the user sees it: from the process start to the main window's
// first complete paint (the weekly list painted with the first apprentice's
// reports, the detail panel shown), beside a bare Qt Widgets window measured
// the same way by the same program file; and the start with 1, 100 and 1000
// apprentices. Every start is a process of its own on a fresh copy of its
// database, the cases alternate their sides, and each prints the ratio it is
// about. The platform is QT_QPA_PLATFORM (offscreen when unset).
//
// bench_start --child bare            a bare window
// bench_start --child text            a bare window showing one label (with the font set-up that text needs)
// bench_start --child orvik FOLDER    the program's window on FOLDER
// bench_start --prepare N FOLDER      lays out FOLDER for a child with N apprentices

#include "app/startup.h"
#include "benchsupport.h"
#include "data/msysdat1.h"
#include "helpers/sysco.h"
#include "platform/ovcdbtable.h"
#include "ui/main/berichtslisteFrame.h"
#include "ui/main/mainForm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPaintEvent>
#include <QScreen>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

Clock g_processStart;

double best(const std::vector<double>& times)
{
    return times.empty() ? 0 : *std::min_element(times.begin(), times.end());
}

// Ends the child at the end of the paint pass in which `complete` first holds
// for a painted widget: prints the milliseconds since main() began.
class FirstCompletePaint : public QObject
{
public:
    explicit FirstCompletePaint(std::function<bool(QObject*)> complete) : m_complete(std::move(complete))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_done && m_complete(watched)) {
            m_done = true;
            QTimer::singleShot(0, qApp, [] {
                std::printf("%.3f\n", (now() - g_processStart).wall);
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    std::function<bool(QObject*)> m_complete;
    bool m_done = false;
};

int bareChild(int argc, char** argv, bool text = false)
{
    QApplication app(argc, argv);
    QMainWindow window;
    auto* central = text ? new QLabel(u"Bericht"_s, &window) : new QWidget(&window);
    window.setCentralWidget(central);
    FirstCompletePaint paint([central](QObject* watched) { return watched == central; });
    if (const QScreen* screen = window.screen())
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    return app.exec();
}

int programChild(int argc, char** argv, const QString& folder)
{
    // As runOrvik, without the single-instance claim.
    OrvikApplication app(argc, argv);
    app.setApplicationName(u"Orvik"_s);
    app.setQuitOnLastWindowClosed(false);
    loadGermanTranslation(app);
    setProgramFileForTesting(folder + u"/bin/orvik"_s);
    FirstCompletePaint paint([](QObject* watched) {
        if (!FrameBerichte || watched != FrameBerichte->OvcDbTableBerichte->viewport())
            return false;
        const DataSetTable* reports = DMData1->ABSTableBerichte;
        return reports->filtered() && FrameBerichte->OvcDbTableBerichte->model()->rowCount() == reports->rowCount() &&
               reports->rowCount() > 0 && FrameBerichte->PanelMainBottom->isVisible();
    });
    if (!createObjects())
        return 1;
    FormMain->show();
    return app.exec();
}

// One start in a process of its own; milliseconds from the spawn to the end
// of the child, which ends at its first complete paint.
double startOnce(const QStringList& arguments)
{
    QList<QByteArray> args{QCoreApplication::applicationFilePath().toLocal8Bit()};
    for (const QString& a : arguments)
        args << a.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const Clock start = now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return -1;
    }
    QByteArray printed;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        printed.append(buffer, n);
    int status = 0;
    waitpid(child, &status, 0);
    const double took = (now() - start).wall;
    close(out[0]);
    bool ok = false;
    printed.trimmed().toDouble(&ok);
    return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took : -1;
}

double startProgram(const BenchFolder& folder)
{
    return startOnce({u"--child"_s, u"orvik"_s, folder.root()});
}

void BM_StartBesideBareWindow(benchmark::State& state)
{
    const QString prepared = preparedDatabase(int(state.range(0)));
    std::vector<double> program, bare, text;
    int turn = 0;
    for (auto _ : state) {
        // Its copy is made before anything of the round is measured.
        const BenchFolder folder(prepared, int(state.range(0)));
        // Each round starts with another of the three.
        double took[3] = {};
        for (int i = 0; i < 3; ++i) {
            switch ((i + turn) % 3) {
            case 0:
                took[0] = startProgram(folder);
                break;
            case 1:
                took[1] = startOnce({u"--child"_s, u"bare"_s});
                break;
            default:
                took[2] = startOnce({u"--child"_s, u"text"_s});
                break;
            }
        }
        ++turn;
        if (took[0] < 0 || took[1] < 0 || took[2] < 0) {
            state.SkipWithError("a start did not reach its first paint");
            return;
        }
        program.push_back(took[0]);
        bare.push_back(took[1]);
        text.push_back(took[2]);
        state.SetIterationTime(took[0] / 1000.0);
    }
    // Medians, and the best of each (what the start costs when nothing else
    // on the machine gets in the way).
    state.counters["program_ms"] = median(program);
    state.counters["bare_ms"] = median(bare);
    state.counters["ratio"] = median(program) / median(bare);
    state.counters["label_ms"] = median(text);
    state.counters["ratio_label"] = median(program) / median(text);
    state.counters["ratio_best"] = best(program) / best(bare);
    state.counters["ratio_best_label"] = best(program) / best(text);
    state.SetLabel(qEnvironmentVariable("QT_QPA_PLATFORM").toStdString());
}
BENCHMARK(BM_StartBesideBareWindow)->Arg(20)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_StartByApprentices(benchmark::State& state)
{
    const std::vector<int> counts = {1, 100, 1000};
    std::map<int, QString> prepared;
    for (int n : counts)
        prepared[n] = preparedDatabase(n);
    std::map<int, std::vector<double>> times;
    int turn = 0;
    for (auto _ : state) {
        // The copies are made before anything of the round is measured.
        std::map<int, std::unique_ptr<BenchFolder>> folders;
        for (int n : counts)
            folders[n] = std::make_unique<BenchFolder>(prepared[n], n);
        // Each round starts with another of the three.
        for (std::size_t i = 0; i < counts.size(); ++i) {
            const int n = counts[(i + std::size_t(turn)) % counts.size()];
            const double took = startProgram(*folders[n]);
            if (took < 0) {
                state.SkipWithError("a start did not reach its first paint");
                return;
            }
            times[n].push_back(took);
        }
        ++turn;
        state.SetIterationTime(times[1000].back() / 1000.0);
    }
    for (int n : counts)
        state.counters["ms_" + std::to_string(n)] = median(times[n]);
    state.counters["ratio_100"] = median(times[100]) / median(times[1]);
    state.counters["ratio_1000"] = median(times[1000]) / median(times[1]);
    state.counters["ratio_best_1000"] = best(times[1000]) / best(times[1]);
    state.SetLabel(qEnvironmentVariable("QT_QPA_PLATFORM").toStdString());
}
BENCHMARK(BM_StartByApprentices)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    g_processStart = now();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        if (std::strcmp(argv[2], "bare") == 0)
            return bareChild(argc, argv);
        if (std::strcmp(argv[2], "text") == 0)
            return bareChild(argc, argv, true);
        if (std::strcmp(argv[2], "orvik") == 0 && argc >= 4)
            return programChild(argc, argv, QString::fromLocal8Bit(argv[3]));
        return 2;
    }
    if (argc == 4 && std::strcmp(argv[1], "--prepare") == 0) {
        QCoreApplication app(argc, argv);
        const QString folder = QString::fromLocal8Bit(argv[3]);
        QDir(folder).mkpath(u"data/Datenbank"_s);
        QDir(folder).mkpath(u"bin"_s);
        QDir(folder).mkpath(u"dbBase"_s);
        const int apprentices = std::atoi(argv[2]);
        const BenchFolder laidOut(preparedDatabase(apprentices));
        for (const QString& file : {u"bin/orvik"_s, u"dbBase/Orvik.abs"_s, u"data/Datenbank/Orvik.abs"_s}) {
            QFile::remove(folder + u'/' + file);
            QFile::copy(laidOut.root() + u'/' + file, folder + u'/' + file);
        }
        for (int apprentice = 1; apprentice <= apprentices; ++apprentice) {
            const QString own = u"/data/Benutzer_%1"_s.arg(apprentice, 3, 10, QChar(u'0'));
            QDir(folder).mkpath(folder + own + u"/1. Hälfte"_s);
            QDir(folder).mkpath(folder + own + u"/2. Hälfte"_s);
        }
        return 0;
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
