// A weekly report with 1, 3 and 10 phone photos (4000 x 3000 JPEG of about
// 2 MB each) opened on its record sheet, printed to the print preview and
// closed, as the user does it, beside a plain Qt program doing the work that
// cannot be left out on the same bytes: it reads the text from SQLite, reads
// the RTF, decodes each photo once and shows it, lays the document out on A4
// in a print preview and writes the text back. Sheet and baseline take turns
// in one run. Besides the times and their ratios the counters give the JPEG
// decodes of one print and the longest time the event loop did not turn.

#include "benchdocuments.h"
#include "benchsheets.h"
#include "jpegdecodes.h"
#include "richtext/pictures.h"
#include "richtext/richtextio.h"
#include "richtext/widgets/richtexteditor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSqlQuery>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QByteArray& photoBytes(int index)
{
    static std::map<int, QByteArray> photos;
    auto it = photos.find(index);
    if (it == photos.end())
        it = photos.emplace(index, cameraPhoto(index, QSize(4000, 3000))).first;
    return it->second;
}

// Shown on the sheet 15.9 x 11.9 cm, two to a page.
const QSize kPhotoTwips(9000, 6750);

// The week's text with its photos, as the sheet stores it (RTF).
QByteArray reportRtf(int photos)
{
    richtext::RichTextDocument document;
    QTextCursor cursor(document.body().document.get());
    cursor.insertText(u"Woche 12: Kehrarbeiten an drei Feuerstätten, Abgasmessung an der Gastherme, "
                      "Kaminkopf erneuert. Die Fotos zeigen die Arbeiten."_s);
    for (int i = 0; i < photos; ++i) {
        cursor.insertBlock();
        cursor.insertText(u"Bild %1: "_s.arg(i + 1));
        richtext::insertPicture(cursor, photoBytes(i), kPhotoTwips);
    }
    return richtext::save(document, richtext::Format::Rtf);
}

const QByteArray& theReport(int photos)
{
    static std::map<int, QByteArray> reports;
    auto it = reports.find(photos);
    if (it == reports.end())
        it = reports.emplace(photos, reportRtf(photos)).first;
    return it->second;
}

// Counts the longest time the event loop did not turn while it runs: a
// timer that fires as often as it can notes the longest gap between two of
// its beats.
class Heartbeat
{
public:
    Heartbeat()
    {
        m_timer.setInterval(1);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { beat(); });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    // The longest gap in milliseconds.
    double stop()
    {
        beat();
        m_timer.stop();
        return double(m_longest) / 1e6;
    }
    std::function<void()> onBeat;

private:
    void beat()
    {
        const qint64 t = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, t - m_last);
        m_last = t;
        if (onBeat)
            onBeat();
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// Runs `action` from the event loop and turns the loop until `done`; the
// elapsed time in milliseconds.
double inEventLoop(const std::function<void()>& action, const std::function<bool()>& done = {})
{
    QElapsedTimer clock;
    bool finished = false;
    QTimer::singleShot(0, qApp, [&] {
        clock.start();
        action();
        finished = true;
    });
    while (!finished || (done && !done()))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // What the action posted (the paint of what it showed) is part of it.
    QCoreApplication::processEvents();
    return double(clock.nsecsElapsed()) / 1e6;
}

// The print preview once its pages are made, closed as the user closes it;
// the time until it stood on the screen.
class PreviewCloser
{
public:
    explicit PreviewCloser(Heartbeat& heartbeat, const QElapsedTimer& clock) : m_clock(clock)
    {
        heartbeat.onBeat = [this] {
            auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || m_shownAt >= 0)
                return;
            m_shownAt = double(m_clock.nsecsElapsed()) / 1e6;
            if (auto* preview = dialog->findChild<QPrintPreviewWidget*>())
                m_pages = preview->pageCount();
            QTimer::singleShot(0, dialog, &QDialog::reject);
        };
    }
    double shownAt() const { return m_shownAt; }
    int pages() const { return m_pages; }

private:
    const QElapsedTimer& m_clock;
    double m_shownAt = -1;
    int m_pages = 0;
};

// The sheet with a report of that many photos, and the same file for the
// plain program.
struct Fixture : SheetFixture
{
    explicit Fixture(int photos) : SheetFixture(theReport(photos)) {}
};

struct RawFixture : RawSheetFixture
{
    explicit RawFixture(int photos) : RawSheetFixture(theReport(photos)) {}
};

// What the plain program holds between its steps.
struct RawSession
{
    richtext::RichTextDocument document;
    std::unique_ptr<QTextEdit> view;
};

QByteArray readText(RawFixture& f)
{
    QSqlQuery q(f.db());
    q.prepare(u"SELECT AaInhaltBerichtsheft FROM Berichte WHERE SiNrBericht = ?"_s);
    q.addBindValue(f.report);
    q.exec();
    q.next();
    return q.value(0).toString().toLatin1();
}

// Each picture of the document decoded once, put in as the image it shows.
void decodeOnce(QTextDocument& document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QUrl name(format.toImageFormat().name());
            const QVariant bytes = document.resource(QTextDocument::ImageResource, name);
            if (bytes.userType() == QMetaType::QByteArray)
                document.addResource(QTextDocument::ImageResource, name,
                                     QPixmap::fromImage(QImage::fromData(bytes.toByteArray())));
        }
    }
}

// Open: one SELECT, the RTF read, each photo decoded once and shown in an
// editor of the sheet's size.
void rawOpen(RawFixture& f, RawSession& session)
{
    richtext::load(session.document, readText(f));
    QTextDocument* body = session.document.body().document.get();
    decodeOnce(*body);
    session.view = std::make_unique<QTextEdit>();
    session.view->resize(859, 238);
    session.view->setDocument(body);
    session.view->show();
}

// Print: the text read again as the print reads it, each photo decoded once,
// laid out on A4 by Qt in the print preview.
void rawPrint(RawFixture& f)
{
    richtext::RichTextDocument document;
    richtext::load(document, readText(f));
    QTextDocument* body = document.body().document.get();
    decodeOnce(*body);
    QPrintPreviewDialog dialog;
    dialog.setWindowState(Qt::WindowMaximized);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [body](QPrinter* printer) { body->print(printer); });
    dialog.exec();
}

// Close: the document written as RTF and one UPDATE.
void rawClose(RawFixture& f, RawSession& session)
{
    const QByteArray rtf = richtext::save(session.document, richtext::Format::Rtf);
    QSqlQuery q(f.db());
    q.prepare(u"UPDATE Berichte SET AaInhaltBerichtsheft = ?, AbGeschrieben = 1 WHERE SiNrBericht = ?"_s);
    q.addBindValue(QString::fromLatin1(rtf));
    q.addBindValue(f.report);
    q.exec();
    session.view.reset();
}

struct Times
{
    std::vector<double> open, print, close, openPrint;
    // The longest time the event loop did not turn: opening, printing, closing.
    double openStall = 0;
    double printStall = 0;
    double closeStall = 0;
    int decodes = 0;
    int openDecodes = 0;
    int pages = 0;
};

void report(benchmark::State& state, const Times& sheet, const Times& raw)
{
    const auto ratio = [](const std::vector<double>& a, const std::vector<double>& b) { return median(a) / median(b); };
    state.counters["open_ms"] = median(sheet.open);
    state.counters["print_ms"] = median(sheet.print);
    state.counters["close_ms"] = median(sheet.close);
    state.counters["raw_open_ms"] = median(raw.open);
    state.counters["raw_print_ms"] = median(raw.print);
    state.counters["raw_close_ms"] = median(raw.close);
    state.counters["open+print_ratio"] = ratio(sheet.openPrint, raw.openPrint);
    state.counters["close_ratio"] = ratio(sheet.close, raw.close);
    state.counters["decodes_per_print"] = sheet.decodes;
    state.counters["decodes_at_open"] = sheet.openDecodes;
    state.counters["stall_open_ms"] = sheet.openStall;
    state.counters["stall_print_ms"] = sheet.printStall;
    state.counters["stall_close_ms"] = sheet.closeStall;
    state.counters["raw_decodes_per_print"] = raw.decodes;
    state.counters["raw_longest_stall_ms"] = std::max({raw.openStall, raw.printStall, raw.closeStall});
    state.counters["pages"] = sheet.pages;
}

// What one side does in a round: open the report, print it to the preview
// (which the PreviewCloser closes), close it.
struct Steps
{
    std::function<void()> open, print, close;
};

void runRound(Heartbeat& heartbeat, const Steps& steps, Times& times)
{
    heartbeat.start();
    const int decodesAtOpen = jpegDecodes();
    const double open = inEventLoop(steps.open);
    times.openDecodes = jpegDecodes() - decodesAtOpen;
    times.openStall = std::max(times.openStall, heartbeat.stop());

    QElapsedTimer printClock;
    PreviewCloser closer(heartbeat, printClock);
    const int decodesAtPrint = jpegDecodes();
    heartbeat.start();
    inEventLoop([&] {
        printClock.start();
        steps.print();
    });
    times.printStall = std::max(times.printStall, heartbeat.stop());
    heartbeat.onBeat = {};
    times.decodes = jpegDecodes() - decodesAtPrint;
    times.pages = closer.pages();

    heartbeat.start();
    const double close = inEventLoop(steps.close);
    times.closeStall = std::max(times.closeStall, heartbeat.stop());
    times.open.push_back(open);
    times.print.push_back(closer.shownAt());
    times.openPrint.push_back(open + closer.shownAt());
    times.close.push_back(close);
}

// Open, print to the preview and close, unchanged: what the user does to
// print a week's report.
void BM_OpenPrintClose(benchmark::State& state)
{
    const int photos = int(state.range(0));
    RawFixture rawFixture(photos);
    Fixture fixture(photos);
    TFormBerichtNeu* sheet = fixture.sheet.get();
    // The sheet's contents are built when it is first shown.
    const auto print = [&] { sheet->findChild<QToolButton*>(u"SpeedButtonBerichtDrucken"_s)->click(); };
    const Steps sheetSteps{[&] { sheet->show(); }, print, [&] { sheet->close(); }};
    RawSession session;
    const Steps rawSteps{[&] { rawOpen(rawFixture, session); }, [&] { rawPrint(rawFixture); },
                         [&] { rawClose(rawFixture, session); }};
    Heartbeat heartbeat;
    Times sheetTimes, rawTimes;
    for (auto _ : state) {
        fixture.selectReport();
        runRound(heartbeat, sheetSteps, sheetTimes);
        runRound(heartbeat, rawSteps, rawTimes);
    }
    report(state, sheetTimes, rawTimes);
}
BENCHMARK(BM_OpenPrintClose)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(5);

// A sheet on which one word was written closes by storing its text: beside
// writing the same document as RTF and one UPDATE.
void BM_CloseChanged(benchmark::State& state)
{
    const int photos = int(state.range(0));
    RawFixture rawFixture(photos);
    Fixture fixture(photos);
    TFormBerichtNeu* sheet = fixture.sheet.get();
    Heartbeat heartbeat;
    Times sheetTimes, rawTimes;
    for (auto _ : state) {
        fixture.selectReport();
        inEventLoop([&] { sheet->show(); });
        sheet->WPRichTextBerichtstext->moveCursor(QTextCursor::End);
        sheet->WPRichTextBerichtstext->insertPlainText(u" Fertig."_s);
        heartbeat.start();
        sheetTimes.close.push_back(inEventLoop([&] { sheet->close(); }));
        sheetTimes.closeStall = std::max(sheetTimes.closeStall, heartbeat.stop());

        RawSession session;
        inEventLoop([&] { rawOpen(rawFixture, session); });
        heartbeat.start();
        rawTimes.close.push_back(inEventLoop([&] { rawClose(rawFixture, session); }));
        rawTimes.closeStall = std::max(rawTimes.closeStall, heartbeat.stop());
    }
    state.counters["close_ms"] = median(sheetTimes.close);
    state.counters["raw_close_ms"] = median(rawTimes.close);
    state.counters["close_ratio"] = median(sheetTimes.close) / median(rawTimes.close);
    state.counters["stall_close_ms"] = sheetTimes.closeStall;
}
BENCHMARK(BM_CloseChanged)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return runSheetBenchmarks(argc, argv, [] {
        std::printf("photos: 4000 x 3000 JPEG, %lld KB on average; report text with ten photos: %lld KB of RTF\n",
                    static_cast<long long>((photoBytes(0).size() + photoBytes(1).size()) / 2 / 1024),
                    static_cast<long long>(theReport(10).size() / 1024));
        std::printf("ratio = sheet / plain Qt (medians); decodes_per_print = JPEG decodes of one print\n");
    });
}
