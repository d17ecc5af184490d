// Filling the weekly print template with a report of about ten A4 pages with
// pictures, beside loading the template alone and reading the report alone,
// in the same run.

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
