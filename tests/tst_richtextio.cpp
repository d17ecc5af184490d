// Loading and saving by format, and the format of a stored text taken from
// its content ("AUTO").

#include "richtext/pictures.h"
#include "richtext/richtextio.h"
#include "richtexttests.h"
#include "testapplication.h"

#include <QImage>
#include <QPixmap>
#include <QtTest>

#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

using namespace richtext;
using namespace richtexttests;

// Registers Format as a metatype so the QTest data columns in detect_data can carry it;
// addColumn<Format> needs this to compile.
Q_DECLARE_METATYPE(richtext::Format)

class TstRichTextIo : public QObject
{
    Q_OBJECT

private slots:
    void detect_data();
    void detect();
    void loadAuto_data();
    void loadAuto();
    void nativeAndRtfLoadTheSame();
    void loadReplacesContents();
    void loadString();
    void insertPlainText();
    void saveFormats();
    void plainTextAndContent();
    void brokenRtfIsAnError();
    void htmlWithDeepTables();
    void cloneWritesTheSameInAnotherThread();
};

// Each row pairs raw bytes with the format detectFormat must report. The native row saves an empty
// QTextDocument, so it follows whatever the native writer emits and needs no hand-written header.
void TstRichTextIo::detect_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<Format>("format");
    QTest::newRow("rtf") << QByteArray("{\\rtf1\\ansi a}") << Format::Rtf;
    QTest::newRow("rtf after blanks and a bom") << QByteArray("\xef\xbb\xbf\r\n {\\rtf1 a}") << Format::Rtf;
    QTest::newRow("native") << save(QTextDocument(), Format::Native) << Format::Native;
    // The native marker group comes 5000 filler characters into an ordinary RTF group, and the
    // result must still be Rtf, so this marker that far inside the text does not make data native.
    QTest::newRow("marker in the text is no native")
        << (QByteArray("{\\rtf1 ") + QByteArray(5000, 'x') + "{\\*\\orviknative 1}}") << Format::Rtf;
    QTest::newRow("plain utf-8") << QByteArray("Grüße") << Format::PlainText;
    // The literal is split so that the greedy hex escape ends at \xdf; written as "\xdfe", the 'e'
    // would join the escape.
    QTest::newRow("plain cp1252") << QByteArray("Gr\xfc\xdf"
                                                "e")
                                  << Format::PlainText;
    QTest::newRow("empty") << QByteArray() << Format::PlainText;
    // "{\rt" without the full rtf1 keyword stays plain text, so a brace and backslash alone do not
    // make RTF; HTML has no result of its own here and also falls to plain text.
    QTest::newRow("rtf-like text") << QByteArray("{\\rt nicht ganz}") << Format::PlainText;
    QTest::newRow("html is plain text") << QByteArray("<html><b>x</b></html>") << Format::PlainText;
}

void TstRichTextIo::detect()
{
    QFETCH(QByteArray, data);
    QFETCH(Format, format);
    QCOMPARE(detectFormat(data), format);
}

// The expected texts show line endings made uniform: "Grüße\r\nzwei\rdrei\n" reads back as
// "Grüße\nzwei\ndrei\n", both "\r\n" and a lone "\r" becoming "\n", and an RTF \par becomes "\n"
// as well.
void TstRichTextIo::loadAuto_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");
    QTest::newRow("rtf") << QByteArray("{\\rtf1 Gr\\'fc\\'dfe\\par zwei}") << u"Grüße\nzwei"_s;
    QTest::newRow("plain utf-8") << QByteArray("Grüße\r\nzwei\rdrei\n") << u"Grüße\nzwei\ndrei\n"_s;
    QTest::newRow("plain cp1252") << QByteArray("Gr\xfc\xdf"
                                                "e \x80")
                                  << u"Grüße €"_s;
    QTest::newRow("empty") << QByteArray() << QString();
}

// Checks both load overloads on the same bytes: the RichTextDocument one with explicit Auto and an
// error out-parameter, and the QTextDocument one with its defaults; both must give the same plain
// text, and empty data must load into empty text.
void TstRichTextIo::loadAuto()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, text);
    RichTextDocument doc;
    QString error;
    QVERIFY2(load(doc, data, Format::Auto, &error), qPrintable(error));
    QCOMPARE(doc.body().document->toPlainText(), text);
    QTextDocument single;
    QVERIFY(load(single, data));
    QCOMPARE(single.toPlainText(), text);
}

// Builds a body with bold and plain runs, a picture and a bookmark spanning 8 to 16, plus a footer
// block; RTF is written from the whole document, native from the body alone.
void TstRichTextIo::nativeAndRtfLoadTheSame()
{
    RichTextDocument source;
    QTextCursor cursor(source.body().document.get());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(u"Bericht "_s, bold);
    cursor.insertText(u"Woche 12"_s, QTextCharFormat());
    QVERIFY(insertPicture(cursor, fixture(u"picture.png"_s)));
    source.body().bookmarks = {{u"Woche"_s, 8, 16}};
    QTextCursor(source.addBlock(BlockKind::Footer).document.get()).insertText(u"Fuß"_s);

    const QByteArray rtf = save(source, Format::Rtf);
    const QByteArray native = save(source.body(), Format::Native);
    QCOMPARE(detectFormat(rtf), Format::Rtf);
    QCOMPARE(detectFormat(native), Format::Native);
    RichTextDocument fromRtf, fromNative;
    QVERIFY(load(fromRtf, rtf));
    QVERIFY(load(fromNative, native));
    // Comparing the HTML of both bodies checks that formats and the picture come back alike, not
    // only the text.
    QCOMPARE(fromNative.body().document->toHtml(), fromRtf.body().document->toHtml());
    QCOMPARE(fromNative.body().bookmarks, source.body().bookmarks);
    // RTF carries the footer as a second block, while native data written from body() reloads as a
    // single block.
    QCOMPARE(fromRtf.blockCount(), 2);
    QCOMPARE(fromNative.blockCount(), 1); // the body text alone
    // A stored text reads back into the same document again and again.
    QCOMPARE(save(fromRtf, Format::Rtf), rtf);
}

// Fills every part that load must reset (text, bookmarks, an extra header block and a page width),
// so the checks below show that load replaces the document rather than merging into it.
void TstRichTextIo::loadReplacesContents()
{
    RichTextDocument doc;
    QTextCursor(doc.body().document.get()).insertText(u"alt"_s);
    doc.body().bookmarks = {{u"x"_s, 0, 3}};
    doc.addBlock(BlockKind::Header);
    doc.page.widthTwips = 100;
    QVERIFY(load(doc, QByteArray("neu")));
    QCOMPARE(doc.body().document->toPlainText(), u"neu"_s);
    QVERIFY(doc.body().bookmarks.isEmpty());
    QCOMPARE(doc.blockCount(), 1);
    QCOMPARE(doc.page, PageSettings{});
}

void TstRichTextIo::loadString()
{
    RichTextDocument doc;
    QVERIFY(richtext::loadString(doc, u"{\\rtf1 \\u937?}"_s));
    QCOMPARE(doc.body().document->toPlainText(), u"Ω"_s);
    QVERIFY(richtext::loadString(doc, u"Ärger ☒"_s));
    QCOMPARE(doc.body().document->toPlainText(), u"Ärger ☒"_s);
    QVERIFY(richtext::loadString(doc, QString()));
    QVERIFY(doc.body().document->isEmpty());
}

void TstRichTextIo::insertPlainText()
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText(u"vor XX nach"_s);
    // Positions 4 to 6 select "XX" in "vor XX nach", so the insert replaces exactly that
    // selection.
    cursor.setPosition(4);
    cursor.setPosition(6, QTextCursor::KeepAnchor);
    QVERIFY(insert(cursor, QByteArray("eins\nzwei")));
    QCOMPARE(doc.toPlainText(), u"vor eins\nzwei nach"_s);
    // The inserted text stays selected, and selectedText reports the line break as U+2029, the
    // paragraph separator, not "\n".
    QCOMPARE(cursor.selectedText(), u"eins"_s + QChar(QChar::ParagraphSeparator) + u"zwei"_s);
    // Inserting empty data still succeeds and only removes the selection, leaving two spaces in
    // "vor  nach".
    QVERIFY(insert(cursor, QByteArray()));
    QCOMPARE(doc.toPlainText(), u"vor  nach"_s);
}

void TstRichTextIo::saveFormats()
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText(u"Zeile ä"_s);
    QVERIFY(insertPicture(cursor, fixture(u"picture.png"_s)));
    cursor.insertBlock();
    cursor.insertText(u"zwei"_s);
    // Plain-text output drops the picture and joins the two blocks with "\n"; HTML keeps it as an
    // img tag.
    QCOMPARE(save(doc, Format::PlainText), QByteArray("Zeile ä\nzwei"));
    QVERIFY(save(doc, Format::Html).contains("<img"));
    QVERIFY(save(doc, Format::Rtf).startsWith("{\\rtf1"));
    QCOMPARE(detectFormat(save(doc, Format::Native)), Format::Native);
}

// plainText and hasContent answer different questions: a document holding only a picture has empty
// plain text but counts as content.
void TstRichTextIo::plainTextAndContent()
{
    QTextDocument doc;
    QVERIFY(!hasContent(doc));
    QCOMPARE(plainText(doc), QString());
    QTextCursor cursor(&doc);
    QVERIFY(insertPicture(cursor, fixture(u"picture.jpg"_s)));
    QCOMPARE(plainText(doc), QString());
    QVERIFY(hasContent(doc)); // a picture alone still counts
    // The non-breaking space (0xA0) comes out of plainText as an ordinary space.
    doc.setPlainText(u"a"_s + QChar(0xA0) + u"b"_s);
    QCOMPARE(plainText(doc), u"a b"_s);
    // A single line break, that is two empty blocks, already counts as content.
    doc.setPlainText(u"\n"_s);
    QVERIFY(hasContent(doc));
}

void TstRichTextIo::brokenRtfIsAnError()
{
    RichTextDocument doc;
    QString error;
    // 20000 unclosed braces after an RTF header are detected as RTF under Auto, yet the load
    // fails, sets an error and leaves the body empty.
    QVERIFY(!load(doc, "{\\rtf1 " + QByteArray(20000, '{'), Format::Auto, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(doc.body().document->isEmpty());
    QTextDocument single;
    // Forcing Format::Rtf on text without an RTF header fails with a fixed message instead of
    // falling back to plain text.
    QVERIFY(!load(single, QByteArray("kein rtf"), Format::Rtf, &error));
    QCOMPARE(error, u"Die Daten sind kein RTF-Dokument."_s);
}

void TstRichTextIo::htmlWithDeepTables()
{
    // Loaded or inserted, HTML keeps four levels of tables and all its text.
    const QByteArray html = nestedTablesHtml(25).toUtf8();
    // The expected words, "vorher", a0 to a24, "innen" and "nachher", track the 25 passed to
    // nestedTablesHtml and must appear in this order.
    QStringList words{u"vorher"_s};
    for (int i = 0; i < 25; ++i)
        words.append(u"a%1"_s.arg(i));
    words << u"innen"_s << u"nachher"_s;

    QTextDocument loaded;
    QVERIFY(load(loaded, html, Format::Html));
    QCOMPARE(tableDepth(loaded.rootFrame()), 4);
    QVERIFY(containsInOrder(loaded.toPlainText(), words));

    // Inserting into a document that already holds "Anfang " checks the same depth and word order
    // when the HTML goes in at a cursor rather than replacing the document.
    QTextDocument target;
    QTextCursor cursor(&target);
    cursor.insertText(u"Anfang "_s);
    QVERIFY(insert(cursor, html, Format::Html));
    QCOMPARE(tableDepth(target.rootFrame()), 4);
    QVERIFY(containsInOrder(target.toPlainText(), QStringList{u"Anfang"_s} + words));
}

// A copy of a document is written by a worker while the user-interface thread
// goes on: it must write what the document itself writes, pictures included
// (also one that the document holds as a pixmap only).
void TstRichTextIo::cloneWritesTheSameInAnotherThread()
{
    RichTextDocument document;
    document.page.marginLeftTwips = 900;
    QTextCursor cursor(document.body().document.get());
    cursor.insertText(u"Vor der Marke "_s);
    // One picture goes in from JPEG bytes drawn at 40 by 30 and shown at 600 by 450.
    QVERIFY(insertPicture(cursor, richtexttests::imageBytes(QSize(40, 30), Qt::darkGreen, "JPEG"), QSize(600, 450)));
    document.body().bookmarks.append({u"BOOKMRichText"_s, 3, 9});
    // This second picture exists only as a QPixmap resource under a mem: URL, so no encoded bytes
    // stand behind it.
    QImage drawn(20, 10, QImage::Format_RGB32);
    drawn.fill(Qt::blue);
    document.body().document->addResource(QTextDocument::ImageResource, QUrl(u"mem:gemalt"_s),
                                          QPixmap::fromImage(drawn));
    cursor.insertImage(u"mem:gemalt"_s);
    document.addBlock(BlockKind::Footer).document->setPlainText(u"Unterschrift"_s);

    // The reference bytes are saved on this thread before cloning, so the worker's output is
    // compared with what the document itself writes.
    const QByteArray original = save(document, Format::Rtf);
    const std::unique_ptr<RichTextDocument> copy = document.clone();
    QByteArray written;
    // The lambda captures by reference; join() must finish before written is read, or the
    // comparison would race with the worker.
    std::thread worker([&] { written = save(*copy, Format::Rtf); });
    worker.join();
    QCOMPARE(written, original);
    // Both kinds of picture data appear in the output, so a match cannot come from dropping the
    // pictures in both writes.
    QVERIFY(original.contains("\\pngblip"));
    QVERIFY(original.contains("\\jpegblip"));
}

ORVIK_TEST_MAIN(TstRichTextIo)
#include "tst_richtextio.moc"
