// Opening a weekly record sheet on a report of about ten pages with five
// photos (filling the sheet and loading its text) and closing it after a word
// was written (storing the text), each beside the raw work it cannot do without: one SELECT of the
// report text and reading the same RTF, and writing that RTF and one UPDATE.
// Sheet and baseline take turns, each on its own fresh database; the counters
// give the median times and their ratio.

#include "benchdocuments.h"
#include "benchsheets.h"
#include "richtext/richtextio.h"
#include "richtext/widgets/richtexteditor.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// About ten A4 pages of text with five photos, as the sheet stores it.
QByteArray reportRtf()
{
    QTextDocument document;
    const auto pictureOf = [](int day) { return cameraPhoto(day / 3, QSize(1280, 960)); };
    writeReport(document, 13, 3, pictureOf, QSize(6000, 4500));
    return richtext::save(document, richtext::Format::Rtf);
}

const QByteArray& theReport()
{
    static const QByteArray rtf = reportRtf();
    return rtf;
}

struct Fixture : SheetFixture
{
    Fixture() : SheetFixture(theReport()) {}
};

struct RawFixture : RawSheetFixture
{
    RawFixture() : RawSheetFixture(theReport()) {}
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
        // Closing stores the text only when something was written.
        sheet.sheet->WPRichTextBerichtstext->moveCursor(QTextCursor::End);
        sheet.sheet->WPRichTextBerichtstext->insertPlainText(u" "_s);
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
    return runSheetBenchmarks(argc, argv, [] {
        std::printf("RTF of the report: %lld KB; ratio = sheet / raw (medians; fastest runs), at most 2\n",
                    static_cast<long long>(theReport().size() / 1024));
    });
}
