// Reading and writing a report of about 30 pages with formatted text, lists,
// tables and pictures, in RTF (ours) and in HTML (Qt's) in the same run; and
// laying out HTML with deeply nested tables, as Qt reads it and flattened.

#include "richtext/htmltables.h"
#include "richtext/pictures.h"
#include "richtext/richtextdocument.h"
#include "richtext/rtf/rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextList>
#include <QTextTable>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray encoded(const char* format, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(1, Qt::yellow);
    painter.fillRect(image.rect(), gradient);
    painter.drawEllipse(image.rect().adjusted(10, 10, -10, -10));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// About 30 A4 pages: per week a heading, four paragraphs with mixed
// formatting, a list, a table; a picture every third week.
void fillReport(QTextDocument& document)
{
    const QByteArray png = encoded("PNG", 320, 200);
    const QByteArray jpeg = encoded("JPEG", 640, 400);
    const QString sentence = u"Die Abgasanlage wurde geprüft, der Kaminkopf gereinigt und die Messwerte "
                             "für Kohlenmonoxid notiert. "_s;
    QTextCursor cursor(&document);
    QTextCharFormat plain;
    plain.setFontFamilies({u"Arial"_s});
    plain.setFontPointSize(10);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat heading = bold;
    heading.setFontPointSize(14);
    QTextCharFormat coloured = plain;
    coloured.setForeground(QColor(0xc0, 0x20, 0x20));
    coloured.setFontItalic(true);
    for (int page = 0; page < 50; ++page) {
        QTextBlockFormat headingBlock;
        headingBlock.setTopMargin(12);
        headingBlock.setBottomMargin(6);
        cursor.insertBlock(headingBlock, heading);
        cursor.insertText(u"Woche %1: Arbeiten im Betrieb"_s.arg(page + 1), heading);
        for (int p = 0; p < 4; ++p) {
            QTextBlockFormat body;
            body.setAlignment(p % 2 ? Qt::AlignJustify : Qt::AlignLeft);
            body.setBottomMargin(4);
            cursor.insertBlock(body, plain);
            for (int s = 0; s < 4; ++s) {
                cursor.insertText(sentence, plain);
                cursor.insertText(u"Wichtig: "_s, bold);
                cursor.insertText(u"Rußbrand vermeiden. "_s, coloured);
            }
        }
        cursor.insertBlock(QTextBlockFormat(), plain);
        QTextListFormat list;
        list.setStyle(page % 2 ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc);
        cursor.createList(list);
        for (int i = 0; i < 4; ++i) {
            if (i)
                cursor.insertBlock();
            cursor.insertText(u"Punkt %1: Kehrarbeiten an Feuerstätte %2"_s.arg(i + 1).arg(page), plain);
        }
        QTextTableFormat tf;
        tf.setBorder(1);
        tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 120),
                                      QTextLength(QTextLength::FixedLength, 300),
                                      QTextLength(QTextLength::FixedLength, 120)});
        QTextTable* table = cursor.insertTable(5, 3, tf);
        for (int r = 0; r < 5; ++r) {
            for (int c = 0; c < 3; ++c)
                table->cellAt(r, c).firstCursorPosition().insertText(
                    u"Zelle %1/%2 Messwert %3"_s.arg(r).arg(c).arg(page * 7 + r), r ? plain : bold);
        }
        cursor = table->lastCursorPosition();
        cursor.movePosition(QTextCursor::NextCharacter);
        if (page % 3 == 0) {
            cursor.insertText(u"Bild: "_s, plain);
            richtext::insertPicture(cursor, page % 2 ? png : jpeg);
        }
    }
}

struct Fixture
{
    Fixture()
    {
        document.setPageSize(QSizeF(794, 1123)); // A4 at 96 dpi
        fillReport(document);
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
