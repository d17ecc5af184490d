// Bookmarks: following edits, selecting their contents, reading the
// selection as RTF and replacing it by a text of any stored format.

#include "richtext/bookmarkops.h"
#include "richtext/rtf.h"
#include "richtexttests.h"

#include <QtTest>

using namespace richtext;
using namespace richtexttests;

namespace {

// "Ja: [J] Nein: [N] Ort: [O]" with bookmarks on J, N, O and one on all.
void makeTemplate(TextBlock& block)
{
    QTextCursor cursor(block.document.get());
    cursor.insertText(QStringLiteral("Ja: "));
    QTextCharFormat symbol;
    symbol.setFontPointSize(14);
    cursor.insertText(QStringLiteral("☒"), symbol);
    cursor.insertText(QStringLiteral(" Nein: "), QTextCharFormat());
    cursor.insertText(QStringLiteral("☐"), symbol);
    cursor.insertText(QStringLiteral(" Ort: X Ende"), QTextCharFormat());
    block.bookmarks = {{QStringLiteral("Ja"), 4, 5},
                       {QStringLiteral("Nein"), 12, 13},
                       {QStringLiteral("Ort"), 19, 20},
                       {QStringLiteral("Alles"), 0, 25}};
}

} // namespace

class TstBookmarkOps : public QObject
{
    Q_OBJECT

private slots:
    void followEdits_data();
    void followEdits();
    void select();
    void checkBoxPieces();
    void replaceByRichText();
    void replaceByPlainAndEmpty();
    void replaceKeepsDocumentWhenUnreadable();
    void replaceTwiceIsStable();
    void contentBookmarksAreAdded();
};

void TstBookmarkOps::followEdits_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    // The bookmark covers "cd" in "abcdef" (2..4).
    QTest::newRow("insert before") << 0 << 0 << QStringLiteral("xx") << 4 << 6;
    QTest::newRow("insert at the start goes inside") << 2 << 0 << QStringLiteral("x") << 2 << 5;
    QTest::newRow("insert inside") << 3 << 0 << QStringLiteral("xyz") << 2 << 7;
    QTest::newRow("insert at the end stays outside") << 4 << 0 << QStringLiteral("x") << 2 << 4;
    QTest::newRow("insert after") << 5 << 0 << QStringLiteral("x") << 2 << 4;
    QTest::newRow("delete before") << 0 << 1 << QString() << 1 << 3;
    QTest::newRow("delete over the start") << 1 << 2 << QString() << 1 << 2;
    QTest::newRow("delete the contents") << 2 << 2 << QString() << 2 << 2;
    QTest::newRow("delete around") << 1 << 4 << QString() << 1 << 1;
    QTest::newRow("delete after") << 4 << 2 << QString() << 2 << 4;
}

void TstBookmarkOps::followEdits()
{
    QFETCH(int, position);
    QFETCH(int, removed);
    QFETCH(QString, inserted);
    QFETCH(int, start);
    QFETCH(int, end);
    RichTextDocument doc;
    TextBlock& body = doc.body();
    QTextCursor(body.document.get()).insertText(QStringLiteral("abcdef"));
    body.bookmarks = {{QStringLiteral("m"), 2, 4}};
    QTextCursor edit(body.document.get());
    edit.setPosition(position);
    edit.setPosition(position + removed, QTextCursor::KeepAnchor);
    edit.insertText(inserted);
    QCOMPARE(body.bookmarks.at(0).start, start);
    QCOMPARE(body.bookmarks.at(0).end, end);
}

void TstBookmarkOps::select()
{
    RichTextDocument doc;
    makeTemplate(doc.body());
    QTextCursor c = selectBookmark(doc.body(), QStringLiteral("Ort"));
    QVERIFY(!c.isNull());
    QCOMPARE(c.selectedText(), QStringLiteral("X"));
    QVERIFY(selectBookmark(doc.body(), QStringLiteral("Fehlt")).isNull());
    // The first bookmark of a name counts.
    doc.body().bookmarks.append({QStringLiteral("Ort"), 0, 2});
    QCOMPARE(selectBookmark(doc.body(), QStringLiteral("Ort")).selectedText(), QStringLiteral("X"));
    // A format change moves nothing.
    QTextCursor all(doc.body().document.get());
    all.select(QTextCursor::Document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    all.mergeCharFormat(bold);
    QCOMPARE(bookmarkText(doc.body(), QStringLiteral("Nein")), QStringLiteral("☐"));
}

void TstBookmarkOps::checkBoxPieces()
{
    // The weekly print: keep both pieces, delete them, tick one box.
    RichTextDocument doc;
    TextBlock& body = doc.body();
    makeTemplate(body);
    QTextCursor c = selectBookmark(body, QStringLiteral("Ja"));
    const QByteArray ticked = selectionToRtf(body, c);
    QVERIFY(replaceSelection(body, c, QByteArray()));
    c = selectBookmark(body, QStringLiteral("Nein"));
    const QByteArray unticked = selectionToRtf(body, c);
    QVERIFY(replaceSelection(body, c, QByteArray()));
    QCOMPARE(body.document->toPlainText(), QStringLiteral("Ja:  Nein:  Ort: X Ende"));

    c = selectBookmark(body, QStringLiteral("Ort"));
    QVERIFY(replaceSelection(body, c, ticked));
    QCOMPARE(body.document->blockCount(), 1); // inline, no paragraph break
    QCOMPARE(body.document->toPlainText(), QStringLiteral("Ja:  Nein:  Ort: ☒ Ende"));
    QCOMPARE(formatOf(*body.document, QStringLiteral("☒")).fontPointSize(), 14.0);
    QCOMPARE(bookmarkText(body, QStringLiteral("Ort")), QStringLiteral("☒"));
    QCOMPARE(bookmarkText(body, QStringLiteral("Alles")), QStringLiteral("Ja:  Nein:  Ort: ☒ Ende"));
    QCOMPARE(c.selectedText(), QStringLiteral("☒"));

    c = selectBookmark(body, QStringLiteral("Ort"));
    QVERIFY(replaceSelection(body, c, unticked));
    QCOMPARE(body.document->toPlainText(), QStringLiteral("Ja:  Nein:  Ort: ☐ Ende"));
}

void TstBookmarkOps::replaceByRichText()
{
    RichTextDocument doc;
    TextBlock& body = doc.body();
    QTextCursor cursor(body.document.get());
    cursor.insertText(QStringLiteral("Kopf"));
    cursor.insertBlock();
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.insertBlock(centred);
    cursor.insertText(QStringLiteral("%%Text%%"));
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertText(QStringLiteral("Fuß"));
    body.bookmarks = {{QStringLiteral("Kopf"), 0, 4}, {QStringLiteral("Text"), 6, 14}, {QStringLiteral("Fuß"), 15, 18}};

    RichTextDocument report;
    QTextCursor r(report.body().document.get());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    r.insertText(QStringLiteral("Erster "), bold);
    r.insertText(QStringLiteral("Absatz"), QTextCharFormat());
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    r.insertBlock(right);
    r.insertText(QStringLiteral("Zweiter Absatz"));
    const QByteArray stored = writeRtf(report);

    QTextCursor c = selectBookmark(body, QStringLiteral("Text"));
    QVERIFY(replaceSelection(body, c, stored));
    QCOMPARE(body.document->toPlainText(), QStringLiteral("Kopf\n\nErster Absatz\nZweiter Absatz\nFuß"));
    QCOMPARE(bookmarkText(body, QStringLiteral("Kopf")), QStringLiteral("Kopf"));
    QCOMPARE(bookmarkText(body, QStringLiteral("Text")),
             QStringLiteral("Erster Absatz") + QChar(QChar::ParagraphSeparator) + QStringLiteral("Zweiter Absatz"));
    QCOMPARE(bookmarkText(body, QStringLiteral("Fuß")), QStringLiteral("Fuß"));
    QVERIFY(formatOf(*body.document, QStringLiteral("Erster")).fontWeight() >= QFont::DemiBold);
    QCOMPARE(blockWith(*body.document, QStringLiteral("Zweiter")).blockFormat().alignment(), Qt::AlignRight);
}

void TstBookmarkOps::replaceByPlainAndEmpty()
{
    RichTextDocument doc;
    TextBlock& body = doc.body();
    makeTemplate(body);
    QTextCursor c = selectBookmark(body, QStringLiteral("Ort"));
    QVERIFY(replaceSelection(body, c,
                             QByteArray("Gr\xfc\xdf"
                                        "e"))); // cp1252 plain text
    QCOMPARE(bookmarkText(body, QStringLiteral("Ort")), QStringLiteral("Grüße"));
    QCOMPARE(bookmarkText(body, QStringLiteral("Alles")), QStringLiteral("Ja: ☒ Nein: ☐ Ort: Grüße Ende"));
    c = selectBookmark(body, QStringLiteral("Alles"));
    QVERIFY(replaceSelection(body, c, QByteArray()));
    QVERIFY(body.document->isEmpty());
    for (const Bookmark& b : std::as_const(body.bookmarks))
        QCOMPARE(b.end, 0);
}

void TstBookmarkOps::replaceKeepsDocumentWhenUnreadable()
{
    RichTextDocument doc;
    TextBlock& body = doc.body();
    makeTemplate(body);
    const QList<Bookmark> before = body.bookmarks;
    const QString text = body.document->toPlainText();
    QTextCursor c = selectBookmark(body, QStringLiteral("Ort"));
    QString error;
    QVERIFY(!replaceSelection(body, c, "{\\rtf1 " + QByteArray(5000, '{'), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(body.document->toPlainText(), text);
    QCOMPARE(body.bookmarks, before);
}

void TstBookmarkOps::replaceTwiceIsStable()
{
    // Printing the same report twice gives the same document.
    QByteArray first;
    for (int round = 0; round < 2; ++round) {
        RichTextDocument doc;
        makeTemplate(doc.body());
        QTextCursor c = selectBookmark(doc.body(), QStringLiteral("Ort"));
        QVERIFY(replaceSelection(doc.body(), c, QByteArray("{\\rtf1 {\\b fett}}")));
        const QByteArray out = writeRtf(doc);
        if (round == 0)
            first = out;
        else
            QCOMPARE(out, first);
    }
}

void TstBookmarkOps::contentBookmarksAreAdded()
{
    RichTextDocument doc;
    TextBlock& body = doc.body();
    makeTemplate(body);
    QTextCursor c = selectBookmark(body, QStringLiteral("Ort"));
    QVERIFY(replaceSelection(body, c, QByteArray("{\\rtf1 ab{\\*\\bkmkstart Neu}cd{\\*\\bkmkend Neu}}")));
    QCOMPARE(bookmarkText(body, QStringLiteral("Ort")), QStringLiteral("abcd"));
    QCOMPARE(bookmarkText(body, QStringLiteral("Neu")), QStringLiteral("cd"));
}

QTEST_MAIN(TstBookmarkOps)
#include "tst_bookmarkops.moc"
