// The start with 20 apprentices as the user sees it, the splash and its
// version check included, beside a bare Qt Widgets window started by the same
// program file: every start is a process of its own on a fresh copy of the
// database, the cases take turns.
//
// Per case: the milliseconds from the spawn to the main window's first paint
// (shown_ms); for the program also the end of the splash (splash_ms, after
// the spawn) and the longest time the event loop did not come round while the
// splash showed (stall_ms: a check that held the loop would show here).
// Cases: the program without the splash, with the splash and an unreachable
// version server (nobody listens on its port), and with a server that takes
// the request and never answers (the check ends at its time-out).
//
// bench_splash --child bare
// bench_splash --child MODE FOLDER    MODE: nosplash, unreachable, silent

#include "app/splashForm.h"
#include "app/startup.h"
#include "data/msysdat1.h"
#include "helpers/onlineversion.h"
#include "helpers/sysco.h"
#include "ui/main/mainForm.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

double monotonicMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double g_processStart = 0;

// Prints "shown splash stall now" (milliseconds since main() began, and the
// longest gap of the event loop) and ends the child.
[[noreturn]] void report(double shown, double splashEnd, double stall)
{
    std::printf("%.3f %.3f %.3f %.3f\n", shown, splashEnd, stall, monotonicMs() - g_processStart);
    std::fflush(stdout);
    std::_Exit(0);
}

// Notes the first paint of a widget.
class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget* widget, std::function<void()> painted) : m_widget(widget), m_painted(std::move(painted))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_done && watched == m_widget) {
            m_done = true;
            QTimer::singleShot(0, qApp, m_painted);
        }
        return false;
    }

private:
    QWidget* m_widget;
    std::function<void()> m_painted;
    bool m_done = false;
};

int bareChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    auto* central = new QWidget(&window);
    window.setCentralWidget(central);
    FirstPaint paint(central, [] { report(monotonicMs() - g_processStart, 0, 0); });
    window.showMaximized();
    return app.exec();
}

int programChild(int argc, char** argv, const QString& mode, const QString& folder)
{
    // As the program block, without the single-instance claim.
    OrvikApplication app(argc, argv);
    app.setApplicationName(u"Orvik"_s);
    app.setQuitOnLastWindowClosed(false);
    loadGermanTranslation(app);
    setProgramFileForTesting(folder + u"/bin/orvik"_s);

    QTcpServer silent;
    QList<QTcpSocket*> held;
    if (mode == u"silent"_s) {
        silent.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&silent, &QTcpServer::newConnection, &app, [&] {
            while (QTcpSocket* socket = silent.nextPendingConnection())
                held << socket; // taken, never answered
        });
        orvikweb::setVersionFileUrlForTesting(
            QUrl(u"http://127.0.0.1:%1/orvik/download/versionorvik.xml"_s.arg(silent.serverPort())));
    } else {
        orvikweb::setVersionFileUrlForTesting(QUrl(u"http://127.0.0.1:1/orvik/download/versionorvik.xml"_s));
    }

    if (!createObjects())
        return 1;
    if (mode == u"nosplash"_s)
        FormMain->setSplashWindow(nullptr);

    double shown = 0;
    double last = 0;
    double stall = 0;
    bool splashSeen = false;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, &app, [&] {
        const double t = monotonicMs() - g_processStart;
        stall = std::max(stall, t - last);
        last = t;
        splashSeen = splashSeen || FormSplash->isVisible();
        const bool over = mode == u"nosplash"_s ? t - shown > 500 : splashSeen && !FormSplash->isVisible();
        if (over)
            report(shown, mode == u"nosplash"_s ? 0 : t, stall);
    });
    FirstPaint paint(FormMain->centralWidget(), [&] {
        shown = monotonicMs() - g_processStart;
        last = shown;
        ticker.start(5);
    });
    FormMain->show();
    return app.exec();
}

struct Result
{
    double spawnToShown = -1;
    double spawnToSplashEnd = 0;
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
    const double start = monotonicMs();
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
    const double ended = monotonicMs() - start;
    close(out[0]);
    const QList<QByteArray> figures = printed.trimmed().split(' ');
    if (figures.size() != 4 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    // The child's clock starts at its main(); what came before is the spawn.
    const double spawnCost = std::max(0.0, ended - figures.at(3).toDouble());
    Result r;
    r.spawnToShown = spawnCost + figures.at(0).toDouble();
    r.spawnToSplashEnd = figures.at(1).toDouble() > 0 ? spawnCost + figures.at(1).toDouble() : 0;
    r.stall = figures.at(2).toDouble();
    return r;
}

class Host : public TDMData1Host
{
public:
    void AlertInfo(const QString&) override {}
    void PlainMessage(const QString&) override {}
    void CloseMainWindow() override {}
};

// A program folder with the real program file, the template and a database of
// `apprentices` apprentices, made once; every start gets a copy.
class PreparedFolder
{
public:
    explicit PreparedFolder(int apprentices)
    {
        layOut(m_dir.path());
        Host host;
        setProgramFileForTesting(m_dir.filePath(u"bin/orvik"_s));
        {
            TDMData1 dm(&host);
            dm.pDatenbankOeffnen();
            for (int i = 0; i < apprentices; ++i)
                dm.pBenutzerAnlegen();
            dm.pDatenbankSchliessen();
        }
        setProgramFileForTesting(QString());
    }

    // A fresh copy for one start.
    std::unique_ptr<QTemporaryDir> copy() const
    {
        auto dir = std::make_unique<QTemporaryDir>();
        layOut(dir->path());
        QDir(dir->path()).mkpath(u"data/Datenbank"_s);
        QFile::copy(m_dir.filePath(u"data/Datenbank/Orvik.abs"_s), dir->filePath(u"data/Datenbank/Orvik.abs"_s));
        return dir;
    }

private:
    static void layOut(const QString& root)
    {
        QDir(root).mkpath(u"bin"_s);
        QDir(root).mkpath(u"dbBase"_s);
        QDir(root).mkpath(u"hilfe"_s);
        QFile::copy(QString::fromUtf8(ORVIK_PROGRAM_FILE), root + u"/bin/orvik"_s);
        QFile::copy(QString::fromUtf8(ORVIK_TEMPLATE_DB), root + u"/dbBase/Orvik.abs"_s);
        QFile(root + u"/dbBase/Orvik.abs"_s).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    QTemporaryDir m_dir;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// One round: the bare window and the program in each mode, in turns.
void startBesideBareWindow(benchmark::State& state, const QStringList& modes)
{
    static const PreparedFolder prepared(20);
    const QStringList sides = QStringList{u"bare"_s} + modes;
    std::map<QString, std::vector<double>> shown, splashEnd, stall;
    int turn = 0;
    for (auto _ : state) {
        for (int i = 0; i < sides.size(); ++i) {
            const QString& side = sides.at((i + turn) % sides.size());
            Result r;
            if (side == u"bare"_s) {
                r = startOnce({u"--child"_s, u"bare"_s});
            } else {
                const auto folder = prepared.copy();
                r = startOnce({u"--child"_s, side, folder->path()});
            }
            if (r.spawnToShown < 0) {
                state.SkipWithError("a start did not reach its first paint");
                return;
            }
            shown[side].push_back(r.spawnToShown);
            splashEnd[side].push_back(r.spawnToSplashEnd);
            stall[side].push_back(r.stall);
        }
        ++turn;
        state.SetIterationTime(shown[modes.last()].back() / 1000.0);
    }
    state.counters["bare_ms"] = median(shown[u"bare"_s]);
    for (const QString& mode : modes) {
        const std::string name = mode.toStdString();
        state.counters[name + "_shown_ms"] = median(shown[mode]);
        state.counters[name + "_ratio"] = median(shown[mode]) / median(shown[u"bare"_s]);
        state.counters[name + "_stall_ms"] = *std::max_element(stall[mode].begin(), stall[mode].end());
        if (mode != u"nosplash"_s)
            state.counters[name + "_splash_ms"] = median(splashEnd[mode]);
    }
    state.SetLabel(qEnvironmentVariable("QT_QPA_PLATFORM").toStdString());
}

// Without the splash, and with it while the version server cannot be reached.
void BM_StartSplashUnreachable(benchmark::State& state)
{
    startBesideBareWindow(state, {u"nosplash"_s, u"unreachable"_s});
}
BENCHMARK(BM_StartSplashUnreachable)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

// The version server takes the request and never answers: the check ends at its time-out.
void BM_StartSplashSilentServer(benchmark::State& state)
{
    startBesideBareWindow(state, {u"silent"_s});
}
BENCHMARK(BM_StartSplashSilentServer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace

int main(int argc, char** argv)
{
    g_processStart = monotonicMs();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        if (std::strcmp(argv[2], "bare") == 0)
            return bareChild(argc, argv);
        if (argc >= 4)
            return programChild(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        return 2;
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
