#include "richtext/pagerenderer.h"
#include "richtext/pictures.h"

#include "pdftext.h"
#include "testapplication.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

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
    QImage red(20, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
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

ORVIK_TEST_MAIN(TstPageRenderer)
#include "tst_pagerenderer.moc"
