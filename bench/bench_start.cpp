// The start as the user sees it: from the process start to the main window's
// first complete paint (the weekly list painted with the first apprentice's
// reports, the detail panel shown), beside a bare Qt Widgets window measured
// the same way by the same program file, with and without one label of text
// (text needs the font system, which a window without text never sets up);
// the start with 1, 100 and 1000 apprentices; and the splash with its version
// check (server unreachable or silent) beside the start without it.
//
// Every start is a process of its own on a fresh copy of its database, the
// sides of a case take turns, and each case prints the ratio it is about. A
// start ends at the end of the paint pass that painted it complete: what the
// program does after that (the splash) is not part of it, but what it does
// before is. The platform is QT_QPA_PLATFORM (offscreen when unset); under a
// window manager, e.g. `tests/onscreen.sh build/bench/bench_start`.
//
// bench_start --child bare              a bare window
// bench_start --child label             a bare window showing one label
// bench_start --child MODE FOLDER       the program on FOLDER; MODE:
//     program       ends at its first complete paint
//     nosplash      without the splash, runs half a second longer (stall)
//     unreachable   runs until the splash has closed; nobody listens for the version check
//     silent        the same; the version server takes the request and never answers
// bench_start --prepare N FOLDER        lays out FOLDER for a child with N apprentices
//
// A child prints "shown splash stall now": milliseconds since its main() began
// to the end of its first complete paint, to the end of the splash (0 without),
// the longest time its event loop did not come round from the first paint on,
// and the time of printing.

#include "app/splashForm.h"
#include "app/startup.h"
#include "benchsupport.h"
#include "data/msysdat1.h"
#include "helpers/onlineversion.h"
#include "helpers/sysco.h"
#include "platform/ovcdbtable.h"
#include "ui/main/berichtslisteFrame.h"
#include "ui/main/mainForm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

Clock g_processStart;

double sinceStart()
{
    return (now() - g_processStart).wall;
}

[[noreturn]] void report(double shown, double splashEnd, double stall)
{
    std::printf("%.3f %.3f %.3f %.3f\n", shown, splashEnd, stall, sinceStart());
    std::fflush(stdout);
    std::_Exit(0);
}

// Runs `done` at the end of the paint pass in which `complete` first holds for
// a painted widget, before anything else the program has queued meanwhile.
class FirstCompletePaint : public QObject
{
public:
    FirstCompletePaint(std::function<bool(QObject*)> complete, std::function<void()> done)
        : m_complete(std::move(complete)), m_done(std::move(done))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen && m_complete(watched)) {
            m_seen = true;
            // The pass paints on and is flushed to the screen before the event
            // loop takes this; posted high, it comes before what waited for
            // the window's expose.
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
        }
        return false;
    }

    void customEvent(QEvent*) override { m_done(); }

private:
    std::function<bool(QObject*)> m_complete;
    std::function<void()> m_done;
    bool m_seen = false;
};

int bareChild(int argc, char** argv, bool label)
{
    QApplication app(argc, argv);
    QMainWindow window;
    auto* central = label ? new QLabel(u"Bericht"_s, &window) : new QWidget(&window);
    window.setCentralWidget(central);
    FirstCompletePaint paint([central](QObject* watched) { return watched == central; },
                             [] { report(sinceStart(), 0, 0); });
    if (const QScreen* screen = window.screen())
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    return app.exec();
}

bool programPaintedComplete(QObject* watched)
{
    if (!FrameBerichte || watched != FrameBerichte->OvcDbTableBerichte->viewport())
        return false;
    DataSetTable* reports = DMData1->ABSTableBerichte;
    return reports->filtered() && FrameBerichte->OvcDbTableBerichte->model()->rowCount() == reports->rowCount() &&
           reports->rowCount() > 0 && FrameBerichte->PanelMainBottom->isVisible();
}

int programChild(int argc, char** argv, const QString& mode, const QString& folder)
{
    // As the program block, without the single-instance claim.
    OrvikApplication app(argc, argv);
    app.setApplicationName(u"Orvik"_s);
    app.setQuitOnLastWindowClosed(false);
    loadGermanTranslation(app);
    setProgramFileForTesting(folder + u"/bin/orvik"_s);

    // The version check never leaves this machine: nobody listens on port 1,
    // or a server takes the request and never answers.
    QTcpServer silent;
    QList<QTcpSocket*> held;
    if (mode == u"silent"_s) {
        silent.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&silent, &QTcpServer::newConnection, &app, [&] {
            while (QTcpSocket* socket = silent.nextPendingConnection())
                held << socket;
        });
        orvikweb::setVersionFileUrlForTesting(
            QUrl(u"http://127.0.0.1:%1/orvik/download/versionorvik.xml"_s.arg(silent.serverPort())));
    } else {
        orvikweb::setVersionFileUrlForTesting(QUrl(u"http://127.0.0.1:1/orvik/download/versionorvik.xml"_s));
    }

    double shown = 0;
    double last = 0;
    double stall = 0;
    bool splashSeen = false;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, &app, [&] {
        const double t = sinceStart();
        stall = std::max(stall, t - last);
        last = t;
        splashSeen = splashSeen || FormSplash->isVisible();
        if (mode == u"nosplash"_s ? t - shown > 500 : splashSeen && !FormSplash->isVisible())
            report(shown, mode == u"nosplash"_s ? 0 : t, stall);
    });
    FirstCompletePaint paint(programPaintedComplete, [&] {
        shown = sinceStart();
        if (mode == u"program"_s)
            report(shown, 0, 0);
        last = shown;
        ticker.start(5);
    });

    if (!createObjects())
        return 1;
    if (mode == u"nosplash"_s)
        FormMain->setSplashWindow(nullptr);
    FormMain->show();
    return app.exec();
}

struct Result
{
    double shown = -1; // from the spawn
    double splashEnd = 0;
    double stall = 0;
};

// One start in a process of its own; the child's figures are counted from its
// main(), the spawn's own time is added.
Result startOnce(const QStringList& arguments)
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
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // What the platform says of every fade step is no figure.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const Clock start = now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return {};
    }
    QByteArray printed;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        printed.append(buffer, n);
    int status = 0;
    waitpid(child, &status, 0);
    const double ended = (now() - start).wall;
    close(out[0]);
    const QList<QByteArray> figures = printed.trimmed().split(' ');
    if (figures.size() != 4 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    // The child's clock starts at its main(); what came before is the spawn.
    const double spawnCost = std::max(0.0, ended - figures.at(3).toDouble());
    Result r;
    r.shown = spawnCost + figures.at(0).toDouble();
    r.splashEnd = figures.at(1).toDouble() > 0 ? spawnCost + figures.at(1).toDouble() : 0;
    r.stall = figures.at(2).toDouble();
    return r;
}

double best(const std::vector<double>& times)
{
    return times.empty() ? 0 : *std::min_element(times.begin(), times.end());
}

// The start beside the bare window and the bare window with a label; the
// program's figure is the one that counts.
void BM_StartBesideBareWindow(benchmark::State& state)
{
    const int apprentices = int(state.range(0));
    const QString prepared = preparedDatabase(apprentices);
    const QStringList sides = {u"program"_s, u"bare"_s, u"label"_s};
    std::map<QString, std::vector<double>> times;
    int turn = 0;
    for (auto _ : state) {
        // Its copy is made before anything of the round is measured.
        const BenchFolder folder(prepared, apprentices);
        // Each round starts with another side.
        for (int i = 0; i < sides.size(); ++i) {
            const QString& side = sides.at((i + turn) % sides.size());
            const Result r =
                side == u"program"_s ? startOnce({u"--child"_s, side, folder.root()}) : startOnce({u"--child"_s, side});
            if (r.shown < 0) {
                state.SkipWithError("a start did not reach its first paint");
                return;
            }
            times[side].push_back(r.shown);
        }
        ++turn;
        state.SetIterationTime(times[u"program"_s].back() / 1000.0);
    }
    const auto& program = times[u"program"_s];
    const auto& bare = times[u"bare"_s];
    const auto& label = times[u"label"_s];
    // Medians, and the best of each (what the start costs when nothing else
    // on the machine gets in the way).
    state.counters["program_ms"] = median(program);
    state.counters["bare_ms"] = median(bare);
    state.counters["label_ms"] = median(label);
    state.counters["ratio"] = median(program) / median(bare);
    state.counters["ratio_label"] = median(program) / median(label);
    state.counters["ratio_best"] = best(program) / best(bare);
    state.counters["ratio_best_label"] = best(program) / best(label);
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
            const Result r = startOnce({u"--child"_s, u"program"_s, folders[n]->root()});
            if (r.shown < 0) {
                state.SkipWithError("a start did not reach its first paint");
                return;
            }
            times[n].push_back(r.shown);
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

// The start with 20 apprentices and its splash in the given modes beside the
// bare window with a label: the first complete paint, the end of the splash
// and the longest stall of the event loop meanwhile.
void startWithSplash(benchmark::State& state, const QStringList& modes)
{
    const QString prepared = preparedDatabase(20);
    const QStringList sides = QStringList{u"label"_s} + modes;
    std::map<QString, std::vector<double>> shown, splashEnd, stall;
    int turn = 0;
    for (auto _ : state) {
        for (int i = 0; i < sides.size(); ++i) {
            const QString& side = sides.at((i + turn) % sides.size());
            // The program writes to its database: every start has its own
            // copy, made before the start is measured.
            std::unique_ptr<BenchFolder> own;
            if (side != u"label"_s)
                own = std::make_unique<BenchFolder>(prepared, 20);
            const Result r = own ? startOnce({u"--child"_s, side, own->root()}) : startOnce({u"--child"_s, side});
            if (r.shown < 0) {
                state.SkipWithError("a start did not reach its first paint");
                return;
            }
            shown[side].push_back(r.shown);
            splashEnd[side].push_back(r.splashEnd);
            stall[side].push_back(r.stall);
        }
        ++turn;
        state.SetIterationTime(shown[modes.last()].back() / 1000.0);
    }
    state.counters["label_ms"] = median(shown[u"label"_s]);
    for (const QString& mode : modes) {
        const std::string name = mode.toStdString();
        state.counters[name + "_shown_ms"] = median(shown[mode]);
        state.counters[name + "_ratio_label"] = median(shown[mode]) / median(shown[u"label"_s]);
        state.counters[name + "_stall_ms"] = *std::max_element(stall[mode].begin(), stall[mode].end());
        if (mode != u"nosplash"_s)
            state.counters[name + "_splash_ms"] = median(splashEnd[mode]);
    }
    if (modes.contains(u"nosplash"_s) && modes.size() > 1)
        state.counters["splash_delay_ratio"] = median(shown[modes.last()]) / median(shown[u"nosplash"_s]);
    state.SetLabel(qEnvironmentVariable("QT_QPA_PLATFORM").toStdString());
}

// Without the splash, and with it while the version server cannot be reached:
// the splash must not hold up the first paint.
void BM_StartSplashUnreachable(benchmark::State& state)
{
    startWithSplash(state, {u"nosplash"_s, u"unreachable"_s});
}
BENCHMARK(BM_StartSplashUnreachable)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

// The version server takes the request and never answers: the check ends at its time-out.
void BM_StartSplashSilentServer(benchmark::State& state)
{
    startWithSplash(state, {u"silent"_s});
}
BENCHMARK(BM_StartSplashSilentServer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace

int main(int argc, char** argv)
{
    g_processStart = now();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        if (std::strcmp(argv[2], "bare") == 0)
            return bareChild(argc, argv, false);
        if (std::strcmp(argv[2], "label") == 0)
            return bareChild(argc, argv, true);
        if (argc >= 4)
            return programChild(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        return 2;
    }
    if (argc == 4 && std::strcmp(argv[1], "--prepare") == 0) {
        QCoreApplication app(argc, argv);
        const QString folder = QString::fromLocal8Bit(argv[3]);
        const int apprentices = std::atoi(argv[2]);
        const BenchFolder laidOut(preparedDatabase(apprentices), apprentices);
        QDir(folder).mkpath(u"data/Datenbank"_s);
        QDir(folder).mkpath(u"bin"_s);
        QDir(folder).mkpath(u"dbBase"_s);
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
