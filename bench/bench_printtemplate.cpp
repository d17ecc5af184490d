// Filling the weekly print template with a report of about ten A4 pages with
// pictures, beside loading the template alone and reading the report alone,
// in the same run. Printing a week with three phone photos (4000 x 3000) as
// the preview does, beside Qt printing the same report text on A4 alone.

#include "benchdocuments.h"
#include "richtext/pagerenderer.h"
#include "richtext/printtemplate.h"
#include "richtext/richtextio.h"
#include "richtext/templatedocument.h"

#include "richtexttests.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QTextDocument>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

const QString kTemplate = QStringLiteral(ORVIK_SOURCE_DIR "/resources/templates/Nachweis.WPT");

struct Fixture
{
    Fixture()
    {
        // A drawing a day, a photo-sized JPEG and a small PNG in turn.
        const QByteArray jpeg = drawing("JPEG", QSize(640, 480));
        const QByteArray png = drawing("PNG", QSize(320, 200));
        const auto pictureOf = [&](int day) { return day % 2 ? png : jpeg; };
        QTextDocument report;
        writeReport(report, 8, 1, pictureOf, QSize(3000, 2250));
        // What the save step before printing stores.
        values.reportText = QString::fromLatin1(richtext::save(report, richtext::Format::Native));
        const richtext::FilledTemplate filled = richtext::fillPrintTemplate(kTemplate, values);
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        QPdfWriter writer(&pdf);
        if (filled.document)
            pages = richtext::PageRenderer(*filled.document, &writer).pageCount();
    }
    richtext::PrintValues values = richtexttests::samplePrintValues(richtext::ReportKind::Weekly);
    int pages = 0;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_FillWeeklyTemplate(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        const richtext::FilledTemplate filled = richtext::fillPrintTemplate(kTemplate, f.values);
        if (!filled.document)
            state.SkipWithError(qPrintable(filled.error));
        benchmark::DoNotOptimize(filled.document.get());
    }
    state.counters["printedPages"] = double(f.pages);
    state.counters["reportBytes"] = double(f.values.reportText.size());
}

void BM_LoadTemplateAlone(benchmark::State& state)
{
    for (auto _ : state) {
        richtext::TemplateDocument document;
        if (!document.loadFile(kTemplate))
            state.SkipWithError("template not loaded");
        benchmark::DoNotOptimize(document.blockCount());
    }
}

void BM_ReadReportAlone(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        richtext::RichTextDocument document;
        richtext::loadString(document, f.values.reportText);
        benchmark::DoNotOptimize(document.body().document->characterCount());
    }
}

// Three days, each with a phone photo at the editor's full width, as the
// picture button inserts it.
struct PhotoWeek
{
    PhotoWeek()
    {
        const QByteArray photo = drawing("JPEG", QSize(4000, 3000));
        writeReport(
            report, 3, 1, [&](int) { return photo; }, QSize(11792, 8844));
        values.reportText = QString::fromLatin1(richtext::save(report, richtext::Format::Native));
    }
    QTextDocument report;
    richtext::PrintValues values = richtexttests::samplePrintValues(richtext::ReportKind::Weekly);
};

PhotoWeek& photoWeek()
{
    static PhotoWeek week;
    return week;
}

// Fill, fit, lay out and paint every page into a PDF in memory: the steps of
// the print button and the preview's paint request.
void BM_PrintPhotoWeek(benchmark::State& state)
{
    PhotoWeek& week = photoWeek();
    int pages = 0;
    for (auto _ : state) {
        const richtext::FilledTemplate filled = richtext::fillPrintTemplate(kTemplate, week.values);
        if (!filled.document)
            state.SkipWithError(qPrintable(filled.error));
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        QPdfWriter writer(&pdf);
        pages = richtext::printDocument(*filled.document, &writer);
        benchmark::DoNotOptimize(pdf.size());
    }
    state.counters["pages"] = pages;
}

// Qt alone: the report's text printed on A4 by QTextDocument::print.
void BM_QtPrintsPhotoWeek(benchmark::State& state)
{
    PhotoWeek& week = photoWeek();
    for (auto _ : state) {
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        QPdfWriter writer(&pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        week.report.print(&writer);
        benchmark::DoNotOptimize(pdf.size());
    }
}

BENCHMARK(BM_PrintPhotoWeek)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtPrintsPhotoWeek)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillWeeklyTemplate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTemplateAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadReportAlone)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
