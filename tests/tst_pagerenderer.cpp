#include "richtext/pagerenderer.h"
#include "richtext/pictures.h"

#include "pdftext.h"
#include "richtexttests.h"
#include "testapplication.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>

using namespace Qt::StringLiterals;

using namespace richtext;

class TstPageRenderer : public QObject
{
    Q_OBJECT

private slots:
    void pagesOfTheBody_data();
    void pagesOfTheBody();
    void bodyStandsBetweenHeaderAndFooter();
    void picturePrintsInItsTwipSize();
    void headersAndFootersOnPrintedPages_data();
    void headersAndFootersOnPrintedPages();
    void pageNumbersInTheFooter_data();
    void pageNumbersInTheFooter();
    void keepWithNextMovesTheRunWhole_data();
    void keepWithNextMovesTheRunWhole();
    void listMarkersSitOnTheLine();
    void splitParagraphsPrintOnce_data();
    void splitParagraphsPrintOnce();
};

namespace {

void fill(QTextDocument& document, int paragraphs, const QString& word = u"Zeile"_s)
{
    QTextCursor cursor(&document);
    for (int i = 0; i < paragraphs; ++i) {
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(u"%1 %2"_s.arg(word).arg(i + 1));
    }
}

} // namespace

void TstPageRenderer::pagesOfTheBody_data()
{
    QTest::addColumn<int>("paragraphs");
    QTest::addColumn<int>("pages");
    // A 10-point line on the image's 96 dpi is under 20 pixels; an A4 body
    // less 2 mm holds about 60 of them.
    QTest::newRow("empty") << 0 << 1;
    QTest::newRow("one line") << 1 << 1;
    QTest::newRow("two pages") << 80 << 2;
    QTest::newRow("three pages") << 150 << 3;
}

void TstPageRenderer::pagesOfTheBody()
{
    QFETCH(int, paragraphs);
    QFETCH(int, pages);
    RichTextDocument document;
    document.body().document->setDefaultFont(QFont(u"Arial"_s, 10));
    fill(*document.body().document, paragraphs);
    QImage device(10, 10, QImage::Format_RGB32);
    device.setDotsPerMeterX(3780);
    device.setDotsPerMeterY(3780);
    QCOMPARE(PageRenderer(document, &device).pageCount(), pages);
}

void TstPageRenderer::bodyStandsBetweenHeaderAndFooter()
{
    RichTextDocument document;
    fill(*document.addBlock(BlockKind::Header).document, 3, u"Kopf"_s);
    fill(*document.addBlock(BlockKind::Footer).document, 2, u"Fuß"_s);
    QImage device(10, 10, QImage::Format_RGB32);
    device.setDotsPerMeterX(3780);
    device.setDotsPerMeterY(3780);
    const PageRenderer renderer(document, &device);
    const qreal perTwip = device.logicalDpiY() / 1440.0;
    QCOMPARE(renderer.pageRect().height(), 16838 * perTwip);
    QCOMPARE(renderer.bodyRect().left(), 57 * device.logicalDpiX() / 1440.0);
    // Three header lines push the body down, two footer lines pull its end up.
    QVERIFY(renderer.bodyRect().top() > 57 * perTwip + 30);
    QVERIFY(renderer.bodyRect().bottom() < (16838 - 57) * perTwip - 20);
    QVERIFY(renderer.bodyRect().bottom() > (16838 - 57) * perTwip - 100);
}

void TstPageRenderer::picturePrintsInItsTwipSize()
{
    const QByteArray png = richtexttests::imageBytes(QSize(20, 10), Qt::red, "PNG");
    RichTextDocument document;
    QTextCursor cursor(document.body().document.get());
    // 3000 x 1500 twips are 200 x 100 pixels at 96 dpi.
    QVERIFY(insertPicture(cursor, png, QSize(3000, 1500)));

    QImage page(794, 1123, QImage::Format_RGB32);
    page.setDotsPerMeterX(3780);
    page.setDotsPerMeterY(3780);
    page.fill(Qt::white);
    {
        const PageRenderer renderer(document, &page);
        QPainter painter(&page);
        renderer.paintPage(&painter, 0);
    }
    const QPoint origin(4, 4); // the 57-twip margins
    QCOMPARE(QColor(page.pixel(origin + QPoint(5, 5))), QColor(Qt::red));
    QCOMPARE(QColor(page.pixel(origin + QPoint(190, 90))), QColor(Qt::red));
    QCOMPARE(QColor(page.pixel(origin + QPoint(210, 50))), QColor(Qt::white));
    QCOMPARE(QColor(page.pixel(origin + QPoint(100, 110))), QColor(Qt::white));
}

void TstPageRenderer::headersAndFootersOnPrintedPages_data()
{
    QTest::addColumn<QList<BlockKind>>("kinds");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("firstPage"); // "-" before a text: must not stand there
    QTest::addColumn<QStringList>("secondPage");
    QTest::newRow("header and footer") << QList<BlockKind>{BlockKind::Header, BlockKind::Footer}
                                       << QStringList{u"Kopfzeile"_s, u"Fußzeile"_s}
                                       << QStringList{u"Kopfzeile 1"_s, u"Fußzeile 1"_s}
                                       << QStringList{u"Kopfzeile 1"_s, u"Fußzeile 1"_s};
    QTest::newRow("first page header") << QList<BlockKind>{BlockKind::Header, BlockKind::HeaderFirst}
                                       << QStringList{u"Folgeseite"_s, u"Titelseite"_s}
                                       << QStringList{u"Titelseite"_s, u"-Folgeseite"_s}
                                       << QStringList{u"Folgeseite"_s, u"-Titelseite"_s};
}

void TstPageRenderer::headersAndFootersOnPrintedPages()
{
    QFETCH(QList<BlockKind>, kinds);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, firstPage);
    QFETCH(QStringList, secondPage);
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("pdftotext is not installed");
    QTemporaryDir dir;
    const QString file = dir.filePath(u"druck.pdf"_s);
    RichTextDocument document;
    fill(*document.body().document, 90);
    for (int i = 0; i < kinds.size(); ++i)
        fill(*document.addBlock(kinds[i]).document, 1, texts[i]);
    {
        QPdfWriter writer(file);
        writer.setResolution(300);
        QCOMPARE(printDocument(document, &writer), 2);
        QCOMPARE(writer.pageLayout().fullRectPoints().size(), QSize(595, 842));
    }
    const QStringList pages = pdfPageTexts(file);
    QCOMPARE(pages.size(), 2);
    const QList<QStringList> expected{firstPage, secondPage};
    for (int page = 0; page < 2; ++page) {
        for (const QString& text : expected[page]) {
            if (text.startsWith(u'-'))
                QVERIFY2(!pages[page].contains(text.mid(1)), qPrintable(text));
            else
                QVERIFY2(pages[page].contains(text), qPrintable(text));
        }
    }
    // Each body line on exactly one page.
    const QString all = pages.join(QString());
    for (int line = 1; line <= 90; ++line)
        QCOMPARE(all.count(QRegularExpression(u"\\bZeile %1\\b"_s.arg(line))), 1);
    QVERIFY(pages[0].contains(u"Zeile 1\n"_s));
    QVERIFY(pages[1].contains(u"Zeile 90"_s));
}

void TstPageRenderer::pageNumbersInTheFooter_data()
{
    QTest::addColumn<int>("paragraphs");
    QTest::addColumn<int>("pages");
    QTest::newRow("one page") << 10 << 1;
    QTest::newRow("three pages") << 150 << 3;
}

// The page fields of a footer print the page's number and the number of
// pages; the document keeps its fields.
void TstPageRenderer::pageNumbersInTheFooter()
{
    QFETCH(int, paragraphs);
    QFETCH(int, pages);
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("pdftotext is not installed");
    RichTextDocument document;
    document.body().document->setDefaultFont(QFont(u"Arial"_s, 10));
    fill(*document.body().document, paragraphs);
    QTextCursor footer(document.addBlock(BlockKind::Footer).document.get());
    QTextCharFormat page, count;
    page.setProperty(PageField, u"PAGE"_s);
    count.setProperty(PageField, u"NUMPAGES"_s);
    footer.insertText(u"Seite "_s);
    footer.insertText(u"1"_s, page);
    footer.insertText(u" von "_s, QTextCharFormat());
    footer.insertText(u"1"_s, count);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"seiten.pdf"_s);
    {
        QPdfWriter writer(file);
        QCOMPARE(printDocument(document, &writer), pages);
    }
    const QStringList texts = pdfPageTexts(file);
    QCOMPARE(texts.size(), pages);
    for (int i = 0; i < pages; ++i)
        QVERIFY2(texts[i].contains(u"Seite %1 von %2"_s.arg(i + 1).arg(pages)), qPrintable(texts[i]));
    QCOMPARE(document.findBlock(BlockKind::Footer)->document->toPlainText(), u"Seite 1 von 1"_s);
}

void TstPageRenderer::keepWithNextMovesTheRunWhole_data()
{
    QTest::addColumn<int>("before"); // lines before the run
    QTest::addColumn<int>("runLength");
    QTest::addColumn<bool>("together");
    // A page holds about 60 lines: runs of ten that start after 45 to 65 of
    // them reach across the first page's end.
    for (int before = 20; before <= 65; before += 5)
        QTest::addRow("ten after %d", before) << before << 10 << true;
    QTest::newRow("taller than a page") << 20 << 90 << false;
}

// A run of paragraphs that keep with the next one stands on one page with
// that one; a run taller than a page is split where it falls.
void TstPageRenderer::keepWithNextMovesTheRunWhole()
{
    QFETCH(int, before);
    QFETCH(int, runLength);
    QFETCH(bool, together);
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("pdftotext is not installed");
    RichTextDocument document;
    QTextDocument& body = *document.body().document;
    body.setDefaultFont(QFont(u"Arial"_s, 10));
    fill(body, before);
    QTextCursor cursor(&body);
    cursor.movePosition(QTextCursor::End);
    QTextBlockFormat keep;
    keep.setProperty(ParagraphKeepWithNext, true);
    for (int i = 1; i <= runLength + 1; ++i) {
        cursor.insertBlock(i <= runLength ? keep : QTextBlockFormat());
        cursor.insertText(u"Gruppe %1"_s.arg(i));
    }
    const QByteArray unchanged = body.toHtml().toUtf8();
    QTemporaryDir dir;
    const QString file = dir.filePath(u"gruppe.pdf"_s);
    {
        QPdfWriter writer(file);
        printDocument(document, &writer);
    }
    QCOMPARE(body.toHtml().toUtf8(), unchanged);
    const QStringList pages = pdfPageTexts(file);
    const auto pageOf = [&](const QString& text) {
        const QRegularExpression line(u"\\b%1\\b"_s.arg(text));
        for (qsizetype i = 0; i < pages.size(); ++i) {
            if (pages[i].contains(line))
                return int(i);
        }
        return -1;
    };
    const int first = pageOf(u"Gruppe 1"_s);
    const int last = pageOf(u"Gruppe %1"_s.arg(runLength + 1));
    QVERIFY(first >= 0 && last >= 0);
    QCOMPARE(first == last, together);
    // Nothing is lost or doubled.
    const QString all = pages.join(QString());
    for (int i = 1; i <= before; ++i)
        QCOMPARE(all.count(QRegularExpression(u"\\bZeile %1\\b"_s.arg(i))), 1);
    for (int i = 1; i <= runLength + 1; ++i)
        QCOMPARE(all.count(QRegularExpression(u"\\bGruppe %1\\b"_s.arg(i))), 1);
    if (together && before < 40)
        QCOMPARE(pages.size(), 1);
}

// Numbers and bullets print on the line of their text, in its size, also when
// the document's default font is another (as in a print template).
void TstPageRenderer::listMarkersSitOnTheLine()
{
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("pdftotext is not installed");
    RichTextDocument document;
    QTextDocument& body = *document.body().document;
    body.setDefaultFont(QFont(u"DejaVu Sans"_s, 7));
    QTextCursor cursor(&body);
    QTextCharFormat text;
    text.setFontFamilies({u"DejaVu Sans"_s});
    text.setFontPointSize(14);
    cursor.insertText(u"Vorher"_s, text);
    QTextListFormat numbered;
    numbered.setStyle(QTextListFormat::ListDecimal);
    // Paragraphs as the RTF reader makes them: no character format of their own.
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.createList(numbered);
    cursor.insertText(u"Nummer"_s, text);
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.createList(bullets);
    cursor.insertText(u"Punkt"_s, text);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"liste.pdf"_s);
    {
        QPdfWriter writer(file);
        printDocument(document, &writer);
    }
    const QList<PdfWord> words = pdfWords(file);
    const auto word = [&](const QString& text) {
        const auto it = std::find_if(words.begin(), words.end(), [&](const PdfWord& w) { return w.text == text; });
        return it == words.end() ? PdfWord{} : *it;
    };
    const PdfWord number = word(u"1."_s);
    const PdfWord item = word(u"Nummer"_s);
    QVERIFY(!number.text.isEmpty() && !item.text.isEmpty());
    // The same font and size: the same box on the same line.
    QVERIFY2(std::abs(number.yMax - item.yMax) < 0.2, qPrintable(u"%1 %2"_s.arg(number.yMax).arg(item.yMax)));
    QVERIFY(std::abs((number.yMax - number.yMin) - (item.yMax - item.yMin)) < 0.2);

    // The bullet, a dark disc left of its word, has its middle in the middle
    // of the word's box, not above it.
    const PdfWord point = word(u"Punkt"_s);
    const QImage page = pdfPageImage(file, 0, 288);
    QVERIFY(!page.isNull());
    const double scale = 288 / 72.0;
    int top = page.height(), bottom = -1;
    for (int y = int(point.yMin * scale); y < int(point.yMax * scale); ++y) {
        for (int x = 0; x < int(point.xMin * scale) - 4; ++x) {
            if (qGray(page.pixel(x, y)) < 100) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    QVERIFY(bottom > top);
    const double middle = (top + bottom) / 2.0 / scale;
    const double box = point.yMax - point.yMin;
    QVERIFY2(middle > point.yMin + box * 0.35 && middle < point.yMax - box * 0.25,
             qPrintable(u"%1 in %2..%3"_s.arg(middle).arg(point.yMin).arg(point.yMax)));
}

void TstPageRenderer::splitParagraphsPrintOnce_data()
{
    QTest::addColumn<QString>("shape");
    QTest::newRow("paragraphs") << u"paragraphs"_s;
    QTest::newRow("numbered list") << u"list"_s;
    QTest::newRow("shaded paragraphs") << u"shaded"_s;
    QTest::newRow("pictures in the lines") << u"pictures"_s;
    QTest::newRow("table cells") << u"table"_s;
}

// A paragraph that a page's end splits prints each of its lines once: the
// lines before the break on the one page, the others on the next, and
// nothing of it again, hidden, in the next page's text (which a search or a
// copy of the PDF would find twice).
void TstPageRenderer::splitParagraphsPrintOnce()
{
    QFETCH(QString, shape);
    for (const char* tool : {"pdftotext", "pdfimages"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP("poppler's tools are not installed");
    }
    RichTextDocument document;
    QTextDocument& body = *document.body().document;
    body.setDefaultFont(QFont(u"Arial"_s, 10));
    // A header puts the body's top well inside the page, as on the sheets.
    QTextCursor(document.addBlock(BlockKind::Header).document.get())
        .insertText(u"Kopfzeile\nKopfzeile\nKopfzeile\nKopfzeile"_s);
    QTextCursor cursor(&body);
    // Every word its own, paragraphs of 4 to 9 lines, so that each line can be
    // found once and most page ends split one.
    const int paragraphs = shape == u"table"_s ? 8 : 36;
    QStringList words;
    QList<QStringList> paragraphWords;
    QTextTable* table = nullptr;
    if (shape == u"table"_s)
        table = cursor.insertTable(paragraphs / 2, 2);
    int pictures = 0;
    for (int p = 1; p <= paragraphs; ++p) {
        const int count = (shape == u"table"_s ? 280 : 60) + 13 * (p % 5);
        const QStringList own = richtexttests::ownWords(p, count);
        if (table) {
            cursor = table->cellAt((p - 1) / 2, (p - 1) % 2).firstCursorPosition();
        } else if (shape == u"shaded"_s) {
            QTextBlockFormat format;
            format.setBackground(QColor(230, 230, 255));
            if (p > 1)
                cursor.insertBlock(format);
            cursor.setBlockFormat(format);
        } else if (p > 1) {
            cursor.insertBlock();
        }
        if (shape == u"list"_s && p == 1) {
            QTextListFormat numbered;
            numbered.setStyle(QTextListFormat::ListDecimal);
            cursor.createList(numbered);
        }
        if (shape == u"pictures"_s) {
            cursor.insertText(own.mid(0, count / 2).join(u' ') + u' ');
            // 80 x 40 points: a line of its own height amid the text.
            QVERIFY(insertPicture(cursor, richtexttests::imageBytes(QSize(40, 20), Qt::darkGreen, "PNG"),
                                  QSize(1600, 800)));
            cursor.insertText(u' ' + own.mid(count / 2).join(u' '));
            ++pictures;
        } else {
            cursor.insertText(own.join(u' '));
        }
        words << own;
        paragraphWords << own;
        if (shape == u"list"_s)
            words << u"%1."_s.arg(p);
    }

    QTemporaryDir dir;
    const QString file = dir.filePath(u"umbruch.pdf"_s);
    int pages = 0;
    {
        QPdfWriter writer(file);
        pages = printDocument(document, &writer);
    }
    QVERIFY(pages >= 3);
    const QList<PdfWord> printed = pdfWords(file);
    QHash<QString, int> times;
    QHash<QString, int> pageOf;
    for (const PdfWord& word : printed) {
        if (word.text == u"Kopfzeile"_s)
            continue;
        ++times[word.text];
        pageOf[word.text] = word.page;
    }
    for (const QString& word : words)
        QVERIFY2(times.value(word) == 1, qPrintable(u"%1 printed %2 times"_s.arg(word).arg(times.value(word))));
    QCOMPARE(printed.size(), words.size() + 4 * pages);
    QCOMPARE(pdfPageTexts(file).size(), pages);
    // The fixture does what it is for: page ends split paragraphs.
    int split = 0;
    for (const QStringList& own : std::as_const(paragraphWords))
        split += pageOf.value(own.first()) != pageOf.value(own.last());
    QVERIFY2(split >= 2, qPrintable(QString::number(split)));
    QCOMPARE(pdfImageSizes(file).size(), pictures);
}

ORVIK_TEST_MAIN(TstPageRenderer)
#include "tst_pagerenderer.moc"
