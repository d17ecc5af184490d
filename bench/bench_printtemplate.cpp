// Filling the weekly print template with a report of about ten A4 pages with
// pictures, beside loading the template alone and reading the report alone,
// in the same run.

#include "richtext/pagerenderer.h"
#include "richtext/pictures.h"
#include "richtext/printtemplate.h"
#include "richtext/richtextio.h"
#include "richtext/templatedocument.h"

#include "richtexttests.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTextList>
#include <QTextTable>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

const QString kTemplate = QStringLiteral(ORVIK_SOURCE_DIR "/resources/templates/Nachweis.WPT");

QByteArray picture(const char* format, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, Qt::darkRed);
    gradient.setColorAt(1, Qt::white);
    painter.fillRect(image.rect(), gradient);
    painter.drawEllipse(image.rect().adjusted(8, 8, -8, -8));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Per day a heading, three paragraphs, a short list and a small table; a
// photo every other day.
void writeReport(QTextDocument& document, int days)
{
    const QByteArray jpeg = picture("JPEG", 640, 480);
    const QByteArray png = picture("PNG", 320, 200);
    QTextCharFormat plain;
    plain.setFontFamilies({u"Arial"_s});
    plain.setFontPointSize(10);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    const QString sentence = u"Der Kaminkopf wurde gereinigt, die Abgasanlage geprüft und der Abgasverlust an der "
                             u"Gastherme gemessen. "_s;
    QTextCursor cursor(&document);
    for (int day = 0; day < days; ++day) {
        if (day > 0)
            cursor.insertBlock();
        cursor.insertText(u"Tag %1: Kehrbezirk Nord"_s.arg(day + 1), bold);
        for (int p = 0; p < 3; ++p) {
            cursor.insertBlock();
            for (int s = 0; s < 4; ++s)
                cursor.insertText(sentence, plain);
        }
        cursor.insertBlock();
        cursor.createList(QTextListFormat::ListDisc);
        for (int i = 0; i < 3; ++i) {
            if (i)
                cursor.insertBlock();
            cursor.insertText(u"Feuerstätte %1 gekehrt"_s.arg(i + 1), plain);
        }
        QTextTable* table = cursor.insertTable(3, 3);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                table->cellAt(r, c).firstCursorPosition().insertText(u"Messwert %1"_s.arg(r * 3 + c), plain);
        }
        cursor = table->lastCursorPosition();
        cursor.movePosition(QTextCursor::NextCharacter);
        if (day % 2 == 0)
            richtext::insertPicture(cursor, day % 4 ? png : jpeg, QSize(3000, 2250));
    }
}

struct Fixture
{
    Fixture()
    {
        QTextDocument report;
        writeReport(report, 17);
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
