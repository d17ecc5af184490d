// Backing up and restoring a database of some 50 MB (three apprentices' whole
// record books, every report with a picture) beside plain zlib deflate and
// inflate of the same bytes in the same run. The ratio counters say how much
// the checks (reading the archive back, the database's integrity check, the
// syncs and renames) add to the compression itself.

#include "benchsupport.h"
#include "data/backuparchive.h"
#include "data/msysdat1.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Every report of the three apprentices holds a text of this size: RTF with a
// picture, which deflate packs to about half, as it does a photo's.
constexpr int kReportBytes = 86 * 1024;

const QString& sampleDatabase()
{
    static const QString file = preparedDatabase(3, 3, kReportBytes);
    return file;
}

// A program folder of its own with a fresh copy of the sample database, open.
struct Program : OpenDataModule
{
    Program() : OpenDataModule(sampleDatabase()) {}
    QString database() const { return dm->OrvikDB->fileName(); }
    QString archive() const { return folder.root() + u"/Datensicherung.zip"_s; }
};

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Plain zlib as a program would stream it: the same level and window as the
// archive, in the same chunks, into a buffer of the output's size.
QByteArray deflated(const QByteArray& bytes)
{
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out;
    out.reserve(qsizetype(deflateBound(&stream, uLong(bytes.size()))));
    QByteArray chunk(256 * 1024, Qt::Uninitialized);
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype take = std::min<qsizetype>(chunk.size(), bytes.size() - at);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData() + at));
        stream.avail_in = uInt(take);
        at += take;
        const int flush = at == bytes.size() ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
            stream.avail_out = uInt(chunk.size());
            deflate(&stream, flush);
            out.append(chunk.constData(), chunk.size() - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

// Inflates in the same chunks; returns the number of bytes it gave.
qint64 inflated(const QByteArray& packed)
{
    z_stream stream{};
    inflateInit2(&stream, -MAX_WBITS);
    QByteArray chunk(256 * 1024, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    stream.avail_in = uInt(packed.size());
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = uInt(chunk.size());
        result = inflate(&stream, Z_NO_FLUSH);
        benchmark::DoNotOptimize(chunk.constData());
    }
    const auto total = qint64(stream.total_out);
    inflateEnd(&stream);
    return total;
}

void setCounters(benchmark::State& state, double ours, double zlib, qint64 bytes)
{
    state.counters["ours_ms"] = ours * 1000.0 / double(state.iterations());
    state.counters["zlib_ms"] = zlib * 1000.0 / double(state.iterations());
    state.counters["ratio"] = ours / zlib;
    state.counters["MB"] = double(bytes) / 1e6;
}

// The backup command's work: close, write the archive (with its read-back and
// sync), open again; beside deflating the database's bytes read from the file.
void BM_BackupBesideDeflate(benchmark::State& state)
{
    Program program;
    const QString archive = program.archive();
    double ours = 0;
    double zlib = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        program.dm->pDatenbankSchliessen();
        writeBackupArchive(program.database(), archive);
        program.dm->pDatenbankOeffnen();
        const double backup = double(timer.nsecsElapsed()) / 1e9;

        timer.restart();
        const QByteArray packed = deflated(fileBytes(program.database()));
        benchmark::DoNotOptimize(packed.constData());
        const double plain = double(timer.nsecsElapsed()) / 1e9;

        state.SetIterationTime(backup);
        ours += backup;
        zlib += plain;
    }
    setCounters(state, ours, zlib, QFileInfo(program.database()).size());
    state.counters["archive_MB"] = double(QFileInfo(archive).size()) / 1e6;
}
BENCHMARK(BM_BackupBesideDeflate)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The restore command's work: extract and check the database beside the
// working file, put it in place and open it; beside inflating the same bytes.
void BM_RestoreBesideInflate(benchmark::State& state)
{
    Program program;
    const QString archive = program.archive();
    program.dm->pDatenbankSchliessen();
    writeBackupArchive(program.database(), archive);
    program.dm->pDatenbankOeffnen();
    const QByteArray original = fileBytes(program.database());
    const QByteArray packed = deflated(original);
    double ours = 0;
    double zlib = 0;
    double putInPlace = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QString extracted = extractBackupDatabase(archive, program.dm->datenbankPfad());
        const qint64 checked = timer.nsecsElapsed();
        program.dm->replaceDatabase(extracted);
        const double restore = double(timer.nsecsElapsed()) / 1e9;
        putInPlace += double(timer.nsecsElapsed() - checked) / 1e9;

        timer.restart();
        const qint64 unpacked = inflated(packed);
        benchmark::DoNotOptimize(unpacked);
        const double plain = double(timer.nsecsElapsed()) / 1e9;

        state.SetIterationTime(restore);
        ours += restore;
        zlib += plain;
    }
    setCounters(state, ours, zlib, original.size());
    // Of ours: closing, renaming and opening the database again.
    state.counters["replace_ms"] = putInPlace * 1000.0 / double(state.iterations());
}
BENCHMARK(BM_RestoreBesideInflate)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
