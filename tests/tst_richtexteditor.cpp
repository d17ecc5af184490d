/*
 * Qt Test cases for RichTextEditor covering page geometry and painted paper, default character
 * attributes, clearing, plain text and content checks, loading and saving through devices and body
 * text, pictures sized in twips, JPEG decode counting, protected paragraphs and pasted nested
 * tables. Each slot builds its own editor, so no state carries between tests. Tests that check
 * pixels or typing show the widget first, and those that grab images wait until it is exposed.
 * Data-driven slots are paired with a matching _data slot whose rows are read through QFETCH.
 */
#include "richtext/widgets/richtexteditor.h"

#include "jpegdecodes.h"
#include "richtext/editoperations.h"
#include "richtext/pictures.h"
#include "richtext/richtextio.h"
#include "richtexttests.h"
#include "testapplication.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

using namespace Qt::StringLiterals;

using namespace richtext;

// QTest runs every private slot as its own test; a slot ending in _data supplies the rows for the
// slot of the same name without the suffix.
class TstRichTextEditor : public QObject
{
    Q_OBJECT

private slots:
    void pageAndDefaults();
    void paperOnGreyDesk();
    void linesBreakToTheNextSheet();
    void formFontLeavesDefaultAttributes();
    void clearEmptiesEverything();
    void defaultAttributesAssignedFromAnotherEditor();
    void plainTextAndContent_data();
    void plainTextAndContent();
    void loadDoesNotClear();
    void loadIntoEmptyEditorTakesWholeDocument();
    void saveLoadRoundTrip();
    void bodyTextRoundTrip();
    void emptyBodyTextEmptiesEditor();
    void pictureKeepsTwipSize();
    void shownPhotoIsDecodedOnce();
    void protectedParagraphRefusesTyping_data();
    void protectedParagraphRefusesTyping();
    void pastedDeepTablesAreFlattened();
};

namespace {

// Gives encoded PNG bytes of a solid red image, used wherever a valid picture payload is needed.
QByteArray pngBytes(int width, int height)
{
    return richtexttests::imageBytes(QSize(width, height), Qt::red, "PNG");
}

// Walks every block and every fragment in document order and collects the image formats, so the
// list size counts pictures; a document without images yields an empty list.
QList<QTextImageFormat> pictures(const QTextDocument& document)
{
    QList<QTextImageFormat> found;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat())
                found.append(it.fragment().charFormat().toImageFormat());
        }
    }
    return found;
}

} // namespace

void TstRichTextEditor::pageAndDefaults()
{
    RichTextEditor editor;
    QCOMPARE(editor.defaultFontName(), u"Arial"_s);
    QCOMPARE(editor.defaultFontSize(), 10.0);
    QCOMPARE(editor.document()->defaultFont().family(), u"Arial"_s);
    const PageSettings& page = editor.richDocument().page;
    // 11906 x 16838 twips is an A4 sheet (210 x 297 mm at 1440 twips per inch); 57 twips of margin
    // is 3.8 pixels at 15 twips per pixel.
    QCOMPARE(page.widthTwips, 11906);
    QCOMPARE(page.heightTwips, 16838);
    QCOMPARE(page.marginLeftTwips, 57);
    QCOMPARE(page.marginTopTwips, 57);
    QCOMPARE(editor.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(editor.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // 11906 twips are 793.7 pixels at 96 dpi.
    QCOMPARE(editor.lineWrapMode(), QTextEdit::FixedPixelWidth);
    // The fixed wrap width is the page width rounded to whole pixels: qRound(793.7) = 794.
    QCOMPARE(editor.lineWrapColumnOrWidth(), 794);
    // The widget edits the body block's QTextDocument directly, so typing through QTextEdit
    // changes the rich document without copying.
    QCOMPARE(editor.document(), editor.richDocument().body().document.get());
}

void TstRichTextEditor::paperOnGreyDesk()
{
    RichTextEditor editor;
    editor.resize(1000, 300);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    const QImage shot = editor.viewport()->grab().toImage();
    // paperRect is in viewport coordinates, the same space as the grabbed image.
    const QRect paper = editor.paperRect(0);
    QCOMPARE(paper.width(), 794);
    // y = 200 stays inside the 300 pixel high viewport, so the sample lands on the first sheet.
    QCOMPARE(QColor(shot.pixel(paper.width() / 2, 200)), QColor(Qt::white));
    // 50 pixels past the paper width lies on the desk that the 1000 pixel wide editor leaves
    // beside the sheet.
    QCOMPARE(QColor(shot.pixel(paper.width() + 50, 200)), QColor(0x80, 0x80, 0x80));
    QCOMPARE(editor.shownPageCount(), 1);
}

void TstRichTextEditor::linesBreakToTheNextSheet()
{
    RichTextEditor editor;
    editor.resize(900, 400);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QStringList lines;
    for (int i = 1; i <= 90; ++i)
        lines << u"Zeile %1"_s.arg(i);
    editor.setPlainText(lines.join(u'\n'));
    editor.resize(700, 300); // QTextEdit relayouts on a new width
    // 16838 twips / 15 twips per pixel = 1122.53 pixels per sheet.
    const qreal pageHeight = 16838 / 15.0;
    QCOMPARE(editor.document()->pageSize(), QSizeF(794, pageHeight));
    QCOMPARE(editor.shownPageCount(), 2);
    // Adding the scroll value turns the viewport top of sheet 2 into a document y, which must be
    // qRound(1122.53) = 1123.
    QCOMPARE(editor.paperRect(1).top() + editor.verticalScrollBar()->value(), qRound(pageHeight));
    // Every line stands between the margins of one sheet.
    const qreal margin = 57 / 15.0;
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QRectF line = layout->lineAt(i).rect().translated(layout->position());
            // The sheet index comes from where the line starts, so a line straddling a sheet
            // boundary fails the bottom check below.
            const int page = int(line.top() / pageHeight);
            // The 0.5 pixel slack absorbs rounding of the fractional page height.
            QVERIFY2(line.top() >= page * pageHeight + margin - 0.5, qPrintable(block.text()));
            QVERIFY2(line.bottom() <= (page + 1) * pageHeight - margin + 0.5, qPrintable(block.text()));
        }
    }
    // The scroll range reaches the text on the second sheet.
    QVERIFY(editor.verticalScrollBar()->maximum() + editor.viewport()->height() > pageHeight + 200);
}

void TstRichTextEditor::formFontLeavesDefaultAttributes()
{
    QWidget form;
    QFont tahoma(u"Tahoma"_s);
    tahoma.setPixelSize(11);
    form.setFont(tahoma);
    // The editor becomes a child after the form font is set, and the form font changes again
    // afterwards; Qt propagates parent fonts to children, yet the document default font must stay
    // Arial 10.
    auto* editor = new RichTextEditor(&form);
    form.setFont(QFont(u"Verdana"_s, 8));
    QCOMPARE(editor->document()->defaultFont().family(), u"Arial"_s);
    QCOMPARE(editor->document()->defaultFont().pointSizeF(), 10.0);
}

void TstRichTextEditor::clearEmptiesEverything()
{
    RichTextEditor editor;
    editor.setDefaultCharAttributes(u"Courier New"_s, 12);
    editor.setPlainText(u"Text"_s);
    // Adding a header makes two blocks; clearDocument must drop it and leave only the body.
    editor.richDocument().addBlock(BlockKind::Header).document->setPlainText(u"Kopf"_s);
    editor.richDocument().body().bookmarks.append(Bookmark{u"BOOKMA"_s, 0, 2});
    editor.clearDocument();
    QVERIFY(editor.document()->isEmpty());
    QCOMPARE(editor.richDocument().blockCount(), 1);
    QVERIFY(editor.richDocument().body().bookmarks.isEmpty());
    // Clearing keeps the default attributes chosen before, here Courier New 12.
    QCOMPARE(editor.document()->defaultFont().family(), u"Courier New"_s);
    QCOMPARE(editor.document()->defaultFont().pointSizeF(), 12.0);
}

void TstRichTextEditor::defaultAttributesAssignedFromAnotherEditor()
{
    RichTextEditor sheet;
    sheet.setDefaultCharAttributes(u"Times New Roman"_s, 14);
    RichTextEditor full;
    // clearDocument runs first, so the assigned attributes apply to the fresh empty body.
    full.clearDocument();
    full.assignDefaultCharAttributes(sheet);
    QCOMPARE(full.defaultFontName(), u"Times New Roman"_s);
    QCOMPARE(full.defaultFontSize(), 14.0);
    full.show();
    full.setFocus();
    QTest::keyClicks(&full, u"abc"_s);
    QTextCursor cursor(full.document());
    // A cursor's charFormat describes the character before its position, so position 1 reads the
    // typed "a".
    cursor.setPosition(1);
    QCOMPARE(cursor.charFormat().font().family(), u"Times New Roman"_s);
    QCOMPARE(cursor.charFormat().font().pointSizeF(), 14.0);
}

void TstRichTextEditor::plainTextAndContent_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<bool>("content");
    // An empty editor has no content, a lone blank counts as content, and a picture alone counts
    // as content while adding nothing to the plain text.
    QTest::newRow("empty") << QString() << false << QString() << false;
    QTest::newRow("two lines") << u"Hallo\nWelt"_s << false << u"Hallo\nWelt"_s << true;
    QTest::newRow("a blank") << u" "_s << false << u" "_s << true;
    QTest::newRow("picture only") << QString() << true << QString() << true;
    QTest::newRow("text and picture") << u"Bild:"_s << true << u"Bild:"_s << true;
}

void TstRichTextEditor::plainTextAndContent()
{
    QFETCH(QString, typed);
    QFETCH(bool, picture);
    QFETCH(QString, plain);
    QFETCH(bool, content);
    RichTextEditor editor;
    editor.show();
    editor.setFocus();
    // SkipEmptyParts means an empty typed string sends no keys; Return goes only between lines,
    // never before the first.
    for (const QString& line : typed.split(u'\n', Qt::SkipEmptyParts)) {
        if (editor.textCursor().position() > 0)
            QTest::keyClick(&editor, Qt::Key_Return);
        QTest::keyClicks(&editor, line);
    }
    if (picture)
        QVERIFY(editor.insertPicture(pngBytes(4, 4), QSize(60, 60)));
    QCOMPARE(editor.plainText(), plain);
    QCOMPARE(editor.hasContent(), content);
}

void TstRichTextEditor::loadDoesNotClear()
{
    RichTextEditor editor;
    editor.setPlainText(u"Anfang "_s);
    editor.moveCursor(QTextCursor::End);
    QBuffer buffer;
    // Bare bytes without an RTF header are loaded as text.
    buffer.setData("Ende");
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    // The load inserts at the cursor placed at the end, so the earlier text stays in front of it.
    QVERIFY(editor.loadFromDevice(&buffer));
    QCOMPARE(editor.plainText(), u"Anfang Ende"_s);
}

void TstRichTextEditor::loadIntoEmptyEditorTakesWholeDocument()
{
    RichTextDocument source;
    source.body().document->setPlainText(u"Bericht"_s);
    source.addBlock(BlockKind::Header).document->setPlainText(u"Kopf"_s);
    source.page.marginLeftTwips = 1440;
    QBuffer buffer;
    // The source carries a header block and a 1440 twip left margin; the load must take the header
    // but not the margin.
    buffer.setData(save(source, Format::Rtf));
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    RichTextEditor editor;
    editor.clearDocument();
    QVERIFY(editor.loadFromDevice(&buffer));
    QCOMPARE(editor.plainText(), u"Bericht"_s);
    // Body plus the loaded header give two blocks.
    QCOMPARE(editor.richDocument().blockCount(), 2);
    // The editor keeps its own paper.
    QCOMPARE(editor.richDocument().page, PageSettings{});
    QCOMPARE(editor.document(), editor.richDocument().body().document.get());
}

void TstRichTextEditor::saveLoadRoundTrip()
{
    RichTextEditor sheet;
    QTextCursor cursor(sheet.document());
    cursor.insertText(u"Fett "_s);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.movePosition(QTextCursor::Start);
    // NextWord with KeepAnchor selects "Fett " including its trailing space, so only the first
    // word becomes bold.
    cursor.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(bold);
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    // The umlauts check that non-ASCII text survives the RTF round trip.
    cursor.insertText(u"Schornsteinfegerhandwerk äöü"_s);
    sheet.setTextCursor(cursor);
    // A 200 x 100 pixel image placed at 3000 x 1500 twips, which must come back unchanged.
    QVERIFY(sheet.insertPicture(pngBytes(200, 100), QSize(3000, 1500)));

    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::ReadWrite));
    QVERIFY(sheet.saveToDevice(&buffer));
    QVERIFY(buffer.data().startsWith("{\\rtf"));
    // Writing left the buffer position at the end, so it is rewound before reading.
    buffer.seek(0);
    RichTextEditor full;
    full.clearDocument();
    full.assignDefaultCharAttributes(sheet);
    QVERIFY(full.loadFromDevice(&buffer));
    QCOMPARE(full.plainText(), sheet.plainText());
    QTextCursor first(full.document());
    // Position 1 reads the format of "F", the first bold character.
    first.setPosition(1);
    QCOMPARE(first.charFormat().fontWeight(), int(QFont::Bold));
    const auto images = pictures(*full.document());
    QCOMPARE(images.size(), 1);
    QCOMPARE(pictureTwips(images.first()), QSize(3000, 1500));
}

void TstRichTextEditor::bodyTextRoundTrip()
{
    RichTextEditor editor;
    editor.setPlainText(u"Zeile 1\nZeile 2"_s);
    const QString stored = editor.bodyText();
    // detectFormat works on bytes, so the stored string is converted before checking that bodyText
    // writes the native format.
    QCOMPARE(detectFormat(stored.toLatin1()), Format::Native);
    RichTextEditor other;
    QVERIFY(other.setBodyText(stored));
    QCOMPARE(other.plainText(), u"Zeile 1\nZeile 2"_s);
}

void TstRichTextEditor::emptyBodyTextEmptiesEditor()
{
    RichTextEditor editor;
    editor.setPlainText(u"alter Bericht"_s);
    // An empty string is accepted and clears the editor instead of failing.
    QVERIFY(editor.setBodyText(QString()));
    QVERIFY(!editor.hasContent());
    // Text in no recognised format is taken as plain text, and the default font stays Arial.
    QVERIFY(editor.setBodyText(u"Klartext"_s));
    QCOMPARE(editor.plainText(), u"Klartext"_s);
    QCOMPARE(editor.document()->defaultFont().family(), u"Arial"_s);
}

void TstRichTextEditor::pictureKeepsTwipSize()
{
    RichTextEditor editor;
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(editor.insertPicture(image, QSize(3000, 1500)));
    const auto images = pictures(*editor.document());
    QCOMPARE(images.size(), 1);
    QCOMPARE(pictureTwips(images.first()), QSize(3000, 1500));
    // A QImage handed in is stored under PictureKind as PNG.
    QCOMPARE(images.first().property(PictureKind).toByteArray(), QByteArray("png"));
    // Bytes that are not an image are refused with false.
    QVERIFY(!editor.insertPicture(QByteArray("kein Bild"), QSize(100, 100)));
}

void TstRichTextEditor::shownPhotoIsDecodedOnce()
{
    const QByteArray jpeg = richtexttests::imageBytes(QSize(1600, 1200), QColor(20, 160, 60), "JPEG");
    RichTextDocument document;
    QTextCursor cursor(document.body().document.get());
    cursor.insertText(u"Kamin "_s);
    // 3000 x 2250 twips / 15 = 200 x 150 pixels on screen, smaller than the 1600 x 1200 source.
    QVERIFY(insertPicture(cursor, jpeg, QSize(3000, 2250)));
    const QString stored = QString::fromLatin1(save(document, Format::Rtf));

    RichTextEditor editor;
    editor.resize(900, 500);
    QVERIFY(editor.setBodyText(stored));
    // The counter is read only after setBodyText, so exactly one decode is allowed across showing
    // and repainting.
    const int before = jpegDecodes();
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.viewport()->repaint();
    QCOMPARE(jpegDecodes() - before, 1);
    // Shown 200 x 150 pixels right of the word.
    const QImage shown = editor.viewport()->grab().toImage();
    const QRect paper = editor.paperRect(0);
    // 57 / 15 is integer division giving 3; the point sits 150 pixels right and 80 down, inside
    // the picture that follows "Kamin ".
    const QPoint inside = paper.topLeft() + QPoint(57 / 15 + 150, 57 / 15 + 80);
    // The grabbed image is in device pixels, so logical coordinates are scaled by the device pixel
    // ratio.
    const QColor colour = shown.pixelColor(inside * shown.devicePixelRatio());
    // Loose bounds on the green colour tolerate JPEG and scaling artefacts.
    QVERIFY2(colour.red() < 80 && colour.green() > 120 && colour.blue() < 110, qPrintable(colour.name()));

    // Typing beside it, painting again and opening the same text again decode nothing.
    editor.moveCursor(QTextCursor::End);
    QTest::keyClicks(&editor, u" gekehrt"_s);
    // The picture between the two spaces adds nothing to the plain text, hence the double space.
    QCOMPARE(editor.plainText(), u"Kamin  gekehrt"_s);
    editor.viewport()->repaint();
    QVERIFY(editor.setBodyText(stored));
    editor.viewport()->repaint();
    // Typing, repainting and loading the same stored text again must leave the count at one.
    QCOMPARE(jpegDecodes() - before, 1);
}

void TstRichTextEditor::protectedParagraphRefusesTyping_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");
    // Paragraph 1 "geschützt" is protected, paragraph 2 "frei" is not.
    QTest::newRow("letter inside") << 3 << int(Qt::Key_X) << u"geschützt\nfrei"_s;
    QTest::newRow("delete inside") << 3 << int(Qt::Key_Delete) << u"geschützt\nfrei"_s;
    // "geschützt" fills positions 0 to 9, so position 10 is the start of "frei" and Backspace
    // there would join it to the protected paragraph.
    QTest::newRow("backspace joining") << 10 << int(Qt::Key_Backspace) << u"geschützt\nfrei"_s;
    QTest::newRow("enter inside") << 3 << int(Qt::Key_Return) << u"geschützt\nfrei"_s;
    // Position 12 lies between "fr" and "ei"; an unmodified X key types "x" there, and Backspace
    // removes "r".
    QTest::newRow("letter in free paragraph") << 12 << int(Qt::Key_X) << u"geschützt\nfrxei"_s;
    QTest::newRow("backspace in free paragraph") << 12 << int(Qt::Key_Backspace) << u"geschützt\nfei"_s;
}

void TstRichTextEditor::protectedParagraphRefusesTyping()
{
    QFETCH(int, position);
    QFETCH(int, key);
    QFETCH(QString, expected);
    RichTextEditor editor;
    editor.setPlainText(u"geschützt\nfrei"_s);
    QTextCursor cursor(editor.document());
    // The cursor is still at position 0, so only the first paragraph becomes protected.
    setParagraphProtected(cursor, true);
    cursor.setPosition(position);
    editor.setTextCursor(cursor);
    editor.show();
    editor.setFocus();
    QTest::keyClick(&editor, Qt::Key(key), Qt::NoModifier);
    QCOMPARE(editor.plainText(), expected);
}

void TstRichTextEditor::pastedDeepTablesAreFlattened()
{
    // HTML of another program with tables 30 deep: Qt would lay it out for
    // ever. Pasted, four levels stay and every cell's text is there.
    RichTextEditor editor;
    editor.resize(600, 400);
    editor.show();
    QTextCursor(editor.document()).insertText(u"Bericht: "_s);
    editor.moveCursor(QTextCursor::End);
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    auto* mime = new QMimeData;
    mime->setHtml(richtexttests::nestedTablesHtml(30));
    // The plain text alternative must lose to the HTML, which is why the HTML words are expected
    // below.
    mime->setText(u"nur Text"_s);
    QApplication::clipboard()->setMimeData(mime);
    editor.paste();
    drainEvents();
    // Thirty nested levels must end up as four.
    QCOMPARE(richtexttests::tableDepth(editor.document()->rootFrame()), 4);
    QStringList words{u"Bericht: vorher"_s};
    for (int i = 0; i < 30; ++i)
        words.append(u"a%1"_s.arg(i));
    words << u"innen"_s << u"nachher"_s;
    // The words must all appear in this order: the text typed before, each cell's text, then the
    // text inside and after the tables.
    QVERIFY(richtexttests::containsInOrder(editor.toPlainText(), words));
}

ORVIK_TEST_MAIN(TstRichTextEditor)
#include "tst_richtexteditor.moc"
