// Bookmarks: following edits, selecting their contents, reading the
// selection as RTF and replacing it by a text of any stored format.

#include "richtext/bookmarkops.h"
#include "richtext/rtf/rtf.h"
#include "richtexttests.h"
#include "testapplication.h"

#include <QtTest>

using namespace Qt::StringLiterals;

using namespace richtext;
using namespace richtexttests;

namespace {

// "Ja: [J] Nein: [N] Ort: [O]" with bookmarks on J, N, O and one on all.
void makeTemplate(TextBlock& block)
{
    // The text is "Ja: ☒ Nein: ☐ Ort: X Ende", 25 characters: ☒ at 4, ☐ at 12, X at 19.
    QTextCursor cursor(block.document.get());
    cursor.insertText(u"Ja: "_s);
    QTextCharFormat symbol;
    symbol.setFontPointSize(14);
    // The 14 pt size lets later checks see that a copied box kept its format.
    cursor.insertText(u"☒"_s, symbol);
    // An empty format keeps the rest of the text from inheriting 14 pt.
    cursor.insertText(u" Nein: "_s, QTextCharFormat());
    cursor.insertText(u"☐"_s, symbol);
    cursor.insertText(u" Ort: X Ende"_s, QTextCharFormat());
    // Ranges are half-open, so {4, 5} covers only ☒ and Alles {0, 25} covers everything.
    block.bookmarks = {{u"Ja"_s, 4, 5}, {u"Nein"_s, 12, 13}, {u"Ort"_s, 19, 20}, {u"Alles"_s, 0, 25}};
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
    QTest::newRow("insert before") << 0 << 0 << u"xx"_s << 4 << 6;
    QTest::newRow("insert at the start goes inside") << 2 << 0 << u"x"_s << 2 << 5;
    QTest::newRow("insert inside") << 3 << 0 << u"xyz"_s << 2 << 7;
    QTest::newRow("insert at the end stays outside") << 4 << 0 << u"x"_s << 2 << 4;
    QTest::newRow("insert after") << 5 << 0 << u"x"_s << 2 << 4;
    QTest::newRow("delete before") << 0 << 1 << QString() << 1 << 3;
    // Removing 1..3 takes b and c; the start moves to 1 and only d remains, giving 1..2.
    QTest::newRow("delete over the start") << 1 << 2 << QString() << 1 << 2;
    QTest::newRow("delete the contents") << 2 << 2 << QString() << 2 << 2;
    // Removing 1..5 swallows the whole bookmark, which collapses to an empty range at 1.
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
    QTextCursor(body.document.get()).insertText(u"abcdef"_s);
    body.bookmarks = {{u"m"_s, 2, 4}};
    QTextCursor edit(body.document.get());
    edit.setPosition(position);
    // Selects position..position+removed, so insertText replaces it in one edit; no bookmark
    // function is called, so the bookmarks must follow the document's own change.
    edit.setPosition(position + removed, QTextCursor::KeepAnchor);
    edit.insertText(inserted);
    QCOMPARE(body.bookmarks.at(0).start, start);
    QCOMPARE(body.bookmarks.at(0).end, end);
}

void TstBookmarkOps::select()
{
    RichTextDocument doc;
    makeTemplate(doc.body());
    QTextCursor c = selectBookmark(doc.body(), u"Ort"_s);
    QVERIFY(!c.isNull());
    QCOMPARE(c.selectedText(), u"X"_s);
    // An unknown name gives a null cursor.
    QVERIFY(selectBookmark(doc.body(), u"Fehlt"_s).isNull());
    // The first bookmark of a name counts.
    doc.body().bookmarks.append({u"Ort"_s, 0, 2});
    QCOMPARE(selectBookmark(doc.body(), u"Ort"_s).selectedText(), u"X"_s);
    // A format change moves nothing.
    QTextCursor all(doc.body().document.get());
    all.select(QTextCursor::Document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // Bold over the whole document changes formats only, so no bookmark range moves.
    all.mergeCharFormat(bold);
    QCOMPARE(bookmarkText(doc.body(), u"Nein"_s), u"☐"_s);
}

void TstBookmarkOps::checkBoxPieces()
{
    // The weekly print: keep both pieces, delete them, tick one box.
    RichTextDocument doc;
    TextBlock& body = doc.body();
    makeTemplate(body);
    QTextCursor c = selectBookmark(body, u"Ja"_s);
    // Copies each box as RTF before deleting it; an empty byte array as replacement only deletes.
    const QByteArray ticked = selectionToRtf(body, c);
    QVERIFY(replaceSelection(body, c, QByteArray()));
    c = selectBookmark(body, u"Nein"_s);
    const QByteArray unticked = selectionToRtf(body, c);
    QVERIFY(replaceSelection(body, c, QByteArray()));
    // Two spaces are left where each box was.
    QCOMPARE(body.document->toPlainText(), u"Ja:  Nein:  Ort: X Ende"_s);

    c = selectBookmark(body, u"Ort"_s);
    // The copied box goes in inline, keeps its 14 pt, and becomes the new range of Ort while Alles
    // grows to cover it.
    QVERIFY(replaceSelection(body, c, ticked));
    QCOMPARE(body.document->blockCount(), 1); // inline, no paragraph break
    QCOMPARE(body.document->toPlainText(), u"Ja:  Nein:  Ort: ☒ Ende"_s);
    QCOMPARE(formatOf(*body.document, u"☒"_s).fontPointSize(), 14.0);
    QCOMPARE(bookmarkText(body, u"Ort"_s), u"☒"_s);
    QCOMPARE(bookmarkText(body, u"Alles"_s), u"Ja:  Nein:  Ort: ☒ Ende"_s);
    // After the replace, the cursor selects the inserted text.
    QCOMPARE(c.selectedText(), u"☒"_s);

    c = selectBookmark(body, u"Ort"_s);
    QVERIFY(replaceSelection(body, c, unticked));
    QCOMPARE(body.document->toPlainText(), u"Ja:  Nein:  Ort: ☐ Ende"_s);
}

void TstBookmarkOps::replaceByRichText()
{
    RichTextDocument doc;
    TextBlock& body = doc.body();
    QTextCursor cursor(body.document.get());
    cursor.insertText(u"Kopf"_s);
    cursor.insertBlock();
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.insertBlock(centred);
    cursor.insertText(u"%%Text%%"_s);
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertText(u"Fuß"_s);
    // "Kopf" is 0..4, the empty centred block sits at 5, "%%Text%%" is 6..14 and "Fuß" is 15..18.
    body.bookmarks = {{u"Kopf"_s, 0, 4}, {u"Text"_s, 6, 14}, {u"Fuß"_s, 15, 18}};

    RichTextDocument report;
    QTextCursor r(report.body().document.get());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    r.insertText(u"Erster "_s, bold);
    r.insertText(u"Absatz"_s, QTextCharFormat());
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    r.insertBlock(right);
    r.insertText(u"Zweiter Absatz"_s);
    // A two-paragraph report: bold start, then a right-aligned second paragraph.
    const QByteArray stored = writeRtf(report);

    QTextCursor c = selectBookmark(body, u"Text"_s);
    QVERIFY(replaceSelection(body, c, stored));
    // The first paragraph fills the centred block and the second gets a block of its own, while
    // Kopf and Fuß stay exactly where they were.
    QCOMPARE(body.document->toPlainText(), u"Kopf\n\nErster Absatz\nZweiter Absatz\nFuß"_s);
    QCOMPARE(bookmarkText(body, u"Kopf"_s), u"Kopf"_s);
    // selectedText marks the paragraph break with U+2029.
    QCOMPARE(bookmarkText(body, u"Text"_s),
             u"Erster Absatz"_s + QChar(QChar::ParagraphSeparator) + u"Zweiter Absatz"_s);
    QCOMPARE(bookmarkText(body, u"Fuß"_s), u"Fuß"_s);
    // Any weight from DemiBold up is accepted.
    QVERIFY(formatOf(*body.document, u"Erster"_s).fontWeight() >= QFont::DemiBold);
    QCOMPARE(blockWith(*body.document, u"Zweiter"_s).blockFormat().alignment(), Qt::AlignRight);
}

void TstBookmarkOps::replaceByPlainAndEmpty()
{
    RichTextDocument doc;
    TextBlock& body = doc.body();
    makeTemplate(body);
    QTextCursor c = selectBookmark(body, u"Ort"_s);
    // Bytes without an RTF header are read as plain text; the bookmark spans the inserted word and
    // Alles grows with it.
    QVERIFY(replaceSelection(body, c,
                             QByteArray("Gr\xfc\xdf"
                                        "e"))); // cp1252 plain text
    QCOMPARE(bookmarkText(body, u"Ort"_s), u"Grüße"_s);
    QCOMPARE(bookmarkText(body, u"Alles"_s), u"Ja: ☒ Nein: ☐ Ort: Grüße Ende"_s);
    c = selectBookmark(body, u"Alles"_s);
    // Replacing Alles by nothing empties the document, and every bookmark ends at 0.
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
    QTextCursor c = selectBookmark(body, u"Ort"_s);
    QString error;
    // An RTF header followed by 5000 open braces cannot be read: replaceSelection returns false
    // with a message, and the text and bookmarks stay untouched.
    QVERIFY(!replaceSelection(body, c, "{\\rtf1 " + QByteArray(5000, '{'), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(body.document->toPlainText(), text);
    QCOMPARE(body.bookmarks, before);
}

void TstBookmarkOps::replaceTwiceIsStable()
{
    // Printing the same report twice gives the same document.
    QByteArray first;
    // Each round builds a fresh document; the second round's RTF must equal the first byte for
    // byte.
    for (int round = 0; round < 2; ++round) {
        RichTextDocument doc;
        makeTemplate(doc.body());
        QTextCursor c = selectBookmark(doc.body(), u"Ort"_s);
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
    QTextCursor c = selectBookmark(body, u"Ort"_s);
    // Bookmark markers inside the pasted RTF become bookmarks of the body: Ort covers all four
    // inserted characters, Neu only "cd".
    QVERIFY(replaceSelection(body, c, QByteArray("{\\rtf1 ab{\\*\\bkmkstart Neu}cd{\\*\\bkmkend Neu}}")));
    QCOMPARE(bookmarkText(body, u"Ort"_s), u"abcd"_s);
    QCOMPARE(bookmarkText(body, u"Neu"_s), u"cd"_s);
}

ORVIK_TEST_MAIN(TstBookmarkOps)
#include "tst_bookmarkops.moc"
