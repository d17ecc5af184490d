// Backing up and restoring a database of some 50 MB (three apprentices' whole
// record books, every report with a picture) beside plain zlib deflate and
// inflate of the same bytes in the same run. The ratio counters say how much
// the checks (reading the archive back, the database's integrity check, the
// syncs and renames) add to the compression itself.

#include "data/backuparchive.h"
#include "data/msysdat1.h"
#include "helpers/sysco.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

class Host : public TDMData1Host
{
public:
    void AlertInfo(const QString&) override {}
    void PlainMessage(const QString&) override {}
    void CloseMainWindow() override {}
};

// A photo-like picture: smooth shapes with some grain, as JPEG.
QByteArray picture(int seed)
{
    QRandomGenerator dice{quint32(seed)};
    QImage image(480, 360, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor::fromHsv(dice.bounded(360), 80, 200));
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor::fromHsv(dice.bounded(360), dice.bounded(255), dice.bounded(255)));
        painter.drawEllipse(dice.bounded(480), dice.bounded(360), dice.bounded(200), dice.bounded(200));
    }
    painter.end();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grain = dice.bounded(24) - 12;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + grain, 255), qBound(0, qGreen(c) + grain, 255),
                           qBound(0, qBlue(c) + grain, 255));
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return jpeg;
}

// A report as the editor stores it: some paragraphs and one picture in RTF.
QString reportText(int number, const QByteArray& jpeg)
{
    QString rtf = u"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 "_s;
    for (int p = 0; p < 24; ++p)
        rtf += u"Woche %1, Absatz %2: Kehren und Prüfen der Feuerstätte, Messung nach Vorschrift, Reinigung des "
               "Abgasweges und Eintrag ins Kehrbuch.\\par "_s.arg(number)
                   .arg(p);
    rtf += u"{\\pict\\jpegblip\\picw480\\pich360\\picwgoal9600\\pichgoal7200 "_s;
    rtf += QString::fromLatin1(jpeg.toHex());
    rtf += u"}\\par}"_s;
    return rtf;
}

// The database of three apprentices, made once and copied for each benchmark.
const QString& sampleDatabase()
{
    static QTemporaryDir dir;
    static QString file;
    if (!file.isEmpty())
        return file;
    QDir(dir.path()).mkpath(u"bin"_s);
    QDir(dir.path()).mkpath(u"dbBase"_s);
    QFile::copy(QString::fromUtf8(ORVIK_TEMPLATE_DB), dir.filePath(u"dbBase/Orvik.abs"_s));
    QFile(dir.filePath(u"dbBase/Orvik.abs"_s)).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    setProgramFileForTesting(dir.filePath(u"bin/orvik"_s));
    Host host;
    {
        TDMData1 dm(&host);
        dm.pDatenbankOeffnen();
        QList<QByteArray> pictures;
        for (int i = 0; i < 16; ++i)
            pictures << picture(i);
        int number = 0;
        for (int apprentice = 0; apprentice < 3; ++apprentice) {
            dm.pBenutzerAnlegen();
            DataSetTransaction transaction(*dm.OrvikDB);
            for (DataSetTable* table : {dm.ABSTableBerichte, dm.ABSTableFachberichte}) {
                DataSetField* text = table == dm.ABSTableBerichte ? dm.ABSTableBerichteAaInhaltBerichtsheft
                                                                  : dm.ABSTableFachberichteAaInhaltFachbericht;
                table->setFilter(u"SiNrBenutzer = "_s + dm.ABSTableBenutzerSiNrBenutzer->asString());
                table->setFiltered(true);
                for (table->first(); !table->eof(); table->next()) {
                    table->edit();
                    ++number;
                    text->setValue(reportText(number, pictures.at(number % pictures.size())));
                    table->post();
                }
            }
            transaction.commit();
        }
        dm.pDatenbankSchliessen();
    }
    file = dir.filePath(u"data/Datenbank/Orvik.abs"_s);
    return file;
}

// A program folder of its own with a fresh copy of the sample database, open.
struct Program
{
    QTemporaryDir dir;
    Host host;
    std::unique_ptr<TDMData1> dm;

    Program()
    {
        const QString source = sampleDatabase();
        QDir(dir.path()).mkpath(u"bin"_s);
        QDir(dir.path()).mkpath(u"dbBase"_s);
        QDir(dir.path()).mkpath(u"data/Datenbank"_s);
        QFile::copy(QString::fromUtf8(ORVIK_TEMPLATE_DB), dir.filePath(u"dbBase/Orvik.abs"_s));
        QFile::copy(source, dir.filePath(u"data/Datenbank/Orvik.abs"_s));
        QFile(dir.filePath(u"data/Datenbank/Orvik.abs"_s))
            .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        setProgramFileForTesting(dir.filePath(u"bin/orvik"_s));
        dm = std::make_unique<TDMData1>(&host);
        dm->pDatenbankOeffnen();
    }
    QString database() const { return dm->OrvikDB->fileName(); }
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
    const QString archive = program.dir.filePath(u"Datensicherung.zip"_s);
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
    const QString archive = program.dir.filePath(u"Datensicherung.zip"_s);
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the JPEG writer of the sample pictures
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
