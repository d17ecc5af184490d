// Reading and writing a report of about 30 pages with formatted text, lists,
// tables and pictures, in RTF (ours) and in HTML (Qt's) in the same run; and
// laying out HTML with deeply nested tables, as Qt reads it and flattened.

#include "benchdocuments.h"
#include "richtext/htmltables.h"
#include "richtext/richtextdocument.h"
#include "richtext/rtf/rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextDocument>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

struct Fixture
{
    Fixture()
    {
        document.setPageSize(QSizeF(794, 1123)); // A4 at 96 dpi
        const QByteArray png = drawing("PNG", QSize(320, 200));
        const QByteArray jpeg = drawing("JPEG", QSize(640, 400));
        writeReport(document, 50, 3, [&](int day) { return day % 2 ? png : jpeg; });
        rtf = richtext::writeRtf(document);
        html = document.toHtml();
    }
    QTextDocument document;
    QByteArray rtf;
    QString html;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_WriteRtf(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(richtext::writeRtf(f.document));
    state.counters["bytes"] = double(f.rtf.size());
    state.counters["pages"] = double(f.document.pageCount());
}

void BM_WriteQtHtml(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.document.toHtml());
    state.counters["bytes"] = double(f.html.toUtf8().size());
}

void BM_ReadRtf(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        QTextDocument document;
        richtext::readRtf(f.rtf, document);
        benchmark::DoNotOptimize(document.characterCount());
    }
}

void BM_ReadQtHtml(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        QTextDocument document;
        document.setHtml(f.html);
        benchmark::DoNotOptimize(document.characterCount());
    }
}

// Into a template block, whose document has a layout (bookmarks follow edits).
void BM_ReadRtfIntoTextBlock(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        richtext::RichTextDocument document;
        richtext::readRtf(f.rtf, document);
        benchmark::DoNotOptimize(document.body().document->characterCount());
    }
}

void BM_ReadQtHtmlWithLayout(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        QTextDocument document;
        (void)document.documentLayout();
        document.setHtml(f.html);
        benchmark::DoNotOptimize(document.characterCount());
    }
}

// HTML of another program with tables nested `depth` deep, laid out: as
// Qt reads it, and flattened below four levels as the editor pastes it.
QString nestedTables(int depth)
{
    QString html;
    for (int i = 0; i < depth; ++i)
        html += u"<table border=1><tr><td>Zelle %1</td><td>"_s.arg(i);
    html += u"innen"_s;
    for (int i = 0; i < depth; ++i)
        html += u"</td></tr></table>"_s;
    return html;
}

void BM_LayoutNestedHtmlQt(benchmark::State& state)
{
    const QString html = nestedTables(int(state.range(0)));
    for (auto _ : state) {
        QTextDocument document;
        document.setHtml(html);
        benchmark::DoNotOptimize(document.documentLayout()->documentSize());
    }
}

void BM_LayoutNestedHtmlFlattened(benchmark::State& state)
{
    const QString html = nestedTables(int(state.range(0)));
    for (auto _ : state) {
        QTextDocument document;
        document.setHtml(richtext::flattenDeepTables(html));
        benchmark::DoNotOptimize(document.documentLayout()->documentSize());
    }
}

BENCHMARK(BM_WriteRtf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteQtHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRtf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadQtHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRtfIntoTextBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadQtHtmlWithLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutNestedHtmlQt)->Arg(8)->Arg(12)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutNestedHtmlFlattened)->Arg(8)->Arg(12)->Arg(500)->Unit(benchmark::kMillisecond);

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
