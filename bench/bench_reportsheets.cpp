// Opening a weekly record sheet on a report of about ten pages with five
// photos (filling the sheet and loading its text) and closing it (storing the
// text), each beside the raw work it cannot do without: one SELECT of the
// report text and reading the same RTF, and writing that RTF and one UPDATE.
// Sheet and baseline take turns, each on its own fresh database; the counters
// give the median times and their ratio.

#include "benchdocuments.h"
#include "benchsupport.h"
#include "data/msysdat1.h"
#include "richtext/richtextio.h"
#include "ui/reports/berichtsForm1Neu.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A camera picture: smooth shapes under sensor noise, as JPEG.
QByteArray photo(int seed)
{
    QImage image(1280, 960, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 960);
    sky.setColorAt(0, QColor(90, 140, 200 - seed * 10));
    sky.setColorAt(1, QColor(200, 190, 170));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(120, 60, 40));
    painter.drawRect(500 + seed * 20, 300, 160, 660);
    painter.end();
    QRandomGenerator noise{quint32(seed)};
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(noise.bounded(24)) - 12;
            const QRgb p = line[x];
            line[x] = qRgb(qBound(0, qRed(p) + n, 255), qBound(0, qGreen(p) + n, 255), qBound(0, qBlue(p) + n, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// About ten A4 pages of text with five photos, as the sheet stores it.
QByteArray reportRtf()
{
    QTextDocument document;
    const auto pictureOf = [](int day) { return photo(day / 3); };
    writeReport(document, 13, 3, pictureOf, QSize(6000, 4500));
    return richtext::save(document, richtext::Format::Rtf);
}

const QByteArray& theReport()
{
    static const QByteArray rtf = reportRtf();
    return rtf;
}

// A program folder of its own with one apprentice whose third weekly report holds the text.
struct Fixture : OpenDataModule
{
    std::unique_ptr<QWidget> mainWindow;
    std::unique_ptr<TFormBerichtNeu> sheet;
    qint64 report = 0;

    Fixture() : OpenDataModule(preparedDatabase(1))
    {
        DMData1 = dm.get();
        dm->ABSTableBenutzer->first();
        DataSetTable* berichte = dm->ABSTableBerichte;
        berichte->setFilter(u"SiNrBenutzer = %1"_s.arg(dm->ABSTableBenutzerSiNrBenutzer->asInteger()));
        berichte->setFiltered(true);
        berichte->setRecNo(3);
        berichte->edit();
        dm->ABSTableBerichteAaInhaltBerichtsheft->setValue(QString::fromLatin1(theReport()));
        berichte->post();
        report = berichte->bookmark();
        mainWindow = std::make_unique<QWidget>();
        mainWindow->resize(1280, 1024);
        sheet = std::make_unique<TFormBerichtNeu>(mainWindow.get());
    }
    ~Fixture()
    {
        sheet.reset();
        DMData1 = nullptr;
    }
};

// The same database without the program's table layer: a plain connection of its own.
struct RawFixture
{
    Fixture prepared;
    qint64 report = prepared.report;
    std::unique_ptr<RawConnection> raw;

    RawFixture()
    {
        const QString file = prepared.dm->OrvikDB->fileName();
        prepared.sheet.reset();
        prepared.dm.reset();
        DMData1 = nullptr;
        raw = std::make_unique<RawConnection>(file);
    }
    QSqlDatabase& db() { return raw->db(); }
};

// The raw work: one SELECT of the report text and reading it as RTF.
void rawOpen(RawFixture& f)
{
    QSqlQuery q(f.db());
    q.prepare(u"SELECT AaInhaltBerichtsheft FROM Berichte WHERE SiNrBericht = ?"_s);
    q.addBindValue(f.report);
    q.exec();
    q.next();
    richtext::RichTextDocument document;
    richtext::load(document, q.value(0).toString().toLatin1());
    benchmark::DoNotOptimize(document.body().document->characterCount());
}

// The raw work: writing the document as RTF and one UPDATE.
void rawClose(RawFixture& f, const richtext::RichTextDocument& document)
{
    const QByteArray rtf = richtext::save(document, richtext::Format::Rtf);
    QSqlQuery q(f.db());
    q.prepare(u"UPDATE Berichte SET AaInhaltBerichtsheft = ?, AbGeschrieben = 1 WHERE SiNrBericht = ?"_s);
    q.addBindValue(QString::fromLatin1(rtf));
    q.addBindValue(f.report);
    q.exec();
}

double fastest(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

// Taking turns lets a busy machine weigh on both alike. The ratio of the
// medians, and of the fastest runs (the work itself, with the least waiting).
void report(benchmark::State& state, const std::vector<double>& sheet, const std::vector<double>& raw)
{
    state.counters["sheet_ms"] = median(sheet);
    state.counters["raw_ms"] = median(raw);
    state.counters["ratio"] = median(sheet) / median(raw);
    state.counters["ratio_fastest"] = fastest(sheet) / fastest(raw);
}

void BM_OpenSheetBesideRaw(benchmark::State& state)
{
    RawFixture raw;
    Fixture sheet;
    std::vector<double> sheetTimes, rawTimes;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        sheet.sheet->show();
        sheetTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
        sheet.sheet->hide(); // leaves without storing
        timer.start();
        rawOpen(raw);
        rawTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    report(state, sheetTimes, rawTimes);
}
BENCHMARK(BM_OpenSheetBesideRaw)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_CloseSheetBesideRaw(benchmark::State& state)
{
    RawFixture raw;
    Fixture sheet;
    richtext::RichTextDocument document;
    richtext::load(document, theReport());
    std::vector<double> sheetTimes, rawTimes;
    QElapsedTimer timer;
    for (auto _ : state) {
        sheet.sheet->show();
        timer.start();
        sheet.sheet->close();
        sheetTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.start();
        rawClose(raw, document);
        rawTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    report(state, sheetTimes, rawTimes);
}
BENCHMARK(BM_CloseSheetBesideRaw)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::printf("RTF of the report: %lld KB; ratio = sheet / raw (medians; fastest runs), at most 2\n",
                static_cast<long long>(theReport().size() / 1024));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
