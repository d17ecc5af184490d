// The RTF writer, checked by reading its output back (document -> RTF ->
// document) and by what the output holds for other word processors.

#include "richtext/pictures.h"
#include "richtext/rtf/rtf.h"
#include "richtexttests.h"
#include "testapplication.h"

#include <QRegularExpression>
#include <QTextList>
#include <QTextTable>
#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>

using namespace Qt::StringLiterals;

using namespace richtext;
using namespace richtexttests;

namespace {

using CharCheck = std::function<bool(const QTextCharFormat&)>;
using BlockCheck = std::function<bool(const QTextBlockFormat&)>;

// Writes the document to RTF and reads the bytes into a new document owned by parent, so Qt's
// parent-child ownership frees it along with the test object and no caller deletes it.
QTextDocument* roundTrip(const QTextDocument& source, QObject* parent)
{
    const QByteArray rtf = writeRtf(source);
    auto* result = new QTextDocument(parent);
    QString error;
    // A failed read only prints a warning and still returns the document, which may be empty or
    // partial, so the caller's comparisons are what fail the test, with the reader's message
    // already in the log.
    if (!readRtf(rtf, *result, &error))
        qWarning("read failed: %s", qPrintable(error));
    return result;
}

} // namespace

// Each test builds a document in memory or loads a fixture, writes it with writeRtf, and checks
// either the bytes themselves or what readRtf makes of them; each _data slot feeds rows to the
// slot of the same name without the suffix.
class TstRtfWriter : public QObject
{
    Q_OBJECT

private slots:
    void characterFormats_data();
    void characterFormats();
    void paragraphFormats_data();
    void paragraphFormats();
    void text_data();
    void text();
    void paragraphsKeepTheirCount();
    void lists();
    void listsKeepTheirNumbering();
    void listDocumentKeepsItsSize();
    void table();
    void pictures();
    void pictureWithoutOriginalBytes();
    void wholeDocument();
    void selection();
    void outputForWordProcessors();
    void readDocumentsWriteBackTheSame_data();
    void readDocumentsWriteBackTheSame();
    void nestedTableKeepsItsText();
    void extremeMeasuresStayInRange();
};

void TstRtfWriter::characterFormats_data()
{
    QTest::addColumn<QTextCharFormat>("format");
    QTest::addColumn<CharCheck>("check");

    // Each row starts from an empty QTextCharFormat, lets the setter add one property, and pairs
    // the result with a predicate that the read-back format of the middle word must satisfy.
    const auto row = [](const char* name, auto set, CharCheck check) {
        QTextCharFormat f;
        set(f);
        QTest::newRow(name) << f << check;
    };
    row(
        "bold", [](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); },
        [](const QTextCharFormat& f) { return f.fontWeight() >= QFont::DemiBold; });
    row(
        "italic", [](QTextCharFormat& f) { f.setFontItalic(true); },
        [](const QTextCharFormat& f) { return f.fontItalic(); });
    row(
        "underline", [](QTextCharFormat& f) { f.setFontUnderline(true); },
        [](const QTextCharFormat& f) { return f.fontUnderline(); });
    row(
        "strike-out", [](QTextCharFormat& f) { f.setFontStrikeOut(true); },
        [](const QTextCharFormat& f) { return f.fontStrikeOut(); });
    row(
        "superscript", [](QTextCharFormat& f) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); },
        [](const QTextCharFormat& f) { return f.verticalAlignment() == QTextCharFormat::AlignSuperScript; });
    row(
        "subscript", [](QTextCharFormat& f) { f.setVerticalAlignment(QTextCharFormat::AlignSubScript); },
        [](const QTextCharFormat& f) { return f.verticalAlignment() == QTextCharFormat::AlignSubScript; });
    row(
        "font family", [](QTextCharFormat& f) { f.setFontFamilies({u"Courier New"_s}); },
        [](const QTextCharFormat& f) { return f.font().family() == u"Courier New"; });
    row(
        "font size", [](QTextCharFormat& f) { f.setFontPointSize(17.5); },
        [](const QTextCharFormat& f) { return qFuzzyCompare(f.fontPointSize(), 17.5); });
    row(
        "text colour", [](QTextCharFormat& f) { f.setForeground(QColor(0x12, 0x80, 0xfe)); },
        [](const QTextCharFormat& f) { return f.foreground().color() == QColor(0x12, 0x80, 0xfe); });
    row(
        "background colour", [](QTextCharFormat& f) { f.setBackground(QColor(Qt::yellow)); },
        [](const QTextCharFormat& f) { return f.background().color() == QColor(Qt::yellow); });
    row(
        "hyperlink",
        [](QTextCharFormat& f) {
            f.setAnchor(true);
            // The href carries a query with an ampersand and double quotes, characters that need
            // care inside an RTF field instruction.
            f.setAnchorHref(u"https://example.org/a?b=1&c=\"2\""_s);
        },
        [](const QTextCharFormat& f) {
            // The quotes come back percent-encoded as %22 while the rest of the URL is unchanged,
            // so the check expects the encoded form.
            return f.isAnchor() && f.anchorHref() == u"https://example.org/a?b=1&c=%222%22";
        });
    row(
        "page number field", [](QTextCharFormat& f) { f.setProperty(PageField, u"PAGE"_s); },
        [](const QTextCharFormat& f) { return f.stringProperty(PageField) == u"PAGE"; });
    row(
        "page count field", [](QTextCharFormat& f) { f.setProperty(PageField, u"NUMPAGES"_s); },
        [](const QTextCharFormat& f) { return f.stringProperty(PageField) == u"NUMPAGES"; });
    // A PageField value other than PAGE or NUMPAGES must not come back as a field: the property is
    // gone and only the text remains.
    row(
        "unknown field kind is text", [](QTextCharFormat& f) { f.setProperty(PageField, u"DATE"_s); },
        [](const QTextCharFormat& f) { return !f.hasProperty(PageField); });
    row(
        "plain stays plain", [](QTextCharFormat&) {},
        [](const QTextCharFormat& f) {
            // The empty format must come back with none of the other rows' properties;
            // ForegroundBrush is checked by presence, since any written colour would set it.
            return f.fontWeight() < QFont::DemiBold && !f.fontItalic() && !f.fontUnderline() && !f.fontStrikeOut() &&
                   f.verticalAlignment() == QTextCharFormat::AlignNormal &&
                   !f.hasProperty(QTextFormat::ForegroundBrush) && !f.isAnchor() && !f.hasProperty(PageField);
        });
}

void TstRtfWriter::characterFormats()
{
    QFETCH(QTextCharFormat, format);
    QFETCH(CharCheck, check);
    QTextDocument source;
    QTextCursor cursor(&source);
    cursor.insertText(u"vor "_s);
    // Only the middle word gets the format under test; the explicit empty format on the next
    // insert stops the cursor from carrying it into " nach".
    cursor.insertText(u"Probe"_s, format);
    cursor.insertText(u" nach"_s, QTextCharFormat());

    QTextDocument* read = roundTrip(source, this);
    // The plain text must match exactly, so a format that swallowed or added characters around the
    // word shows up here.
    QCOMPARE(read->toPlainText(), u"vor Probe nach"_s);
    QVERIFY(check(formatOf(*read, u"Probe"_s)));
    // The neighbours keep their own format.
    const QTextCharFormat after = formatOf(*read, u" nach"_s);
    QCOMPARE(after.fontWeight() >= QFont::DemiBold, false);
    QCOMPARE(after.isAnchor(), false);
    QVERIFY(!after.hasProperty(PageField));
}

void TstRtfWriter::paragraphFormats_data()
{
    QTest::addColumn<QTextBlockFormat>("format");
    QTest::addColumn<BlockCheck>("check");

    // Same shape as the character rows, applied to the block format of the middle paragraph.
    const auto row = [](const char* name, auto set, BlockCheck check) {
        QTextBlockFormat f;
        set(f);
        QTest::newRow(name) << f << check;
    };
    row(
        "right", [](QTextBlockFormat& f) { f.setAlignment(Qt::AlignRight); },
        [](const QTextBlockFormat& f) { return f.alignment() == Qt::AlignRight; });
    row(
        "centred", [](QTextBlockFormat& f) { f.setAlignment(Qt::AlignHCenter); },
        [](const QTextBlockFormat& f) { return f.alignment() == Qt::AlignHCenter; });
    row(
        "justified", [](QTextBlockFormat& f) { f.setAlignment(Qt::AlignJustify); },
        [](const QTextBlockFormat& f) { return f.alignment() == Qt::AlignJustify; });
    row(
        "left", [](QTextBlockFormat& f) { f.setAlignment(Qt::AlignLeft); },
        [](const QTextBlockFormat& f) { return f.alignment() == Qt::AlignLeft; });
    row(
        "indents",
        [](QTextBlockFormat& f) {
            f.setLeftMargin(30);
            f.setRightMargin(12);
            // A negative first-line indent together with the left margin gives a hanging first
            // line; both values and the sign must survive.
            f.setTextIndent(-8);
        },
        [](const QTextBlockFormat& f) {
            return qFuzzyCompare(f.leftMargin(), 30.0) && qFuzzyCompare(f.rightMargin(), 12.0) &&
                   qFuzzyCompare(f.textIndent(), -8.0);
        });
    row(
        "spacing",
        [](QTextBlockFormat& f) {
            f.setTopMargin(6);
            f.setBottomMargin(10);
        },
        [](const QTextBlockFormat& f) {
            return qFuzzyCompare(f.topMargin(), 6.0) && qFuzzyCompare(f.bottomMargin(), 10.0);
        });
    row(
        "proportional line height",
        [](QTextBlockFormat& f) { f.setLineHeight(150, QTextBlockFormat::ProportionalHeight); },
        [](const QTextBlockFormat& f) {
            // With ProportionalHeight the 150 means percent; the type must survive as well, or 150
            // would be read back as a fixed height.
            return f.lineHeightType() == QTextBlockFormat::ProportionalHeight && qFuzzyCompare(f.lineHeight(), 150.0);
        });
    row(
        "fixed line height", [](QTextBlockFormat& f) { f.setLineHeight(20, QTextBlockFormat::FixedHeight); },
        [](const QTextBlockFormat& f) {
            return f.lineHeightType() == QTextBlockFormat::FixedHeight && qFuzzyCompare(f.lineHeight(), 20.0);
        });
    row(
        "paragraph colour", [](QTextBlockFormat& f) { f.setBackground(QColor(0xcc, 0xee, 0xff)); },
        [](const QTextBlockFormat& f) { return f.background().color() == QColor(0xcc, 0xee, 0xff); });
    row(
        "page break", [](QTextBlockFormat& f) { f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore); },
        [](const QTextBlockFormat& f) { return f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore; });
    row(
        "keep together", [](QTextBlockFormat& f) { f.setNonBreakableLines(true); },
        [](const QTextBlockFormat& f) { return f.nonBreakableLines(); });
    row(
        "keep with next", [](QTextBlockFormat& f) { f.setProperty(ParagraphKeepWithNext, true); },
        [](const QTextBlockFormat& f) { return f.boolProperty(ParagraphKeepWithNext); });
    row(
        "protected", [](QTextBlockFormat& f) { f.setProperty(ParagraphProtection, true); },
        [](const QTextBlockFormat& f) { return f.boolProperty(ParagraphProtection); });
}

void TstRtfWriter::paragraphFormats()
{
    QFETCH(QTextBlockFormat, format);
    QFETCH(BlockCheck, check);
    QTextDocument source;
    QTextCursor cursor(&source);
    cursor.insertText(u"erster"_s);
    // insertBlock(format) gives the new middle block the format under test; the following
    // insertBlock with an empty format keeps it off the last paragraph.
    cursor.insertBlock(format);
    cursor.insertText(u"Probe"_s);
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertText(u"letzter"_s);

    QTextDocument* read = roundTrip(source, this);
    // Three blocks in, three out: no format may split or merge paragraphs.
    QCOMPARE(read->blockCount(), 3);
    QVERIFY(check(blockWith(*read, u"Probe"_s).blockFormat()));
    const QTextBlockFormat last = blockWith(*read, u"letzter"_s).blockFormat();
    // Only the horizontal bits of the alignment are compared; the last paragraph must come back
    // left aligned even after a right, centred or justified one.
    QCOMPARE(last.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    QCOMPARE(last.leftMargin(), 0.0);
    QVERIFY(!last.boolProperty(ParagraphProtection));
    QVERIFY(!last.nonBreakableLines());
    QVERIFY(!last.boolProperty(ParagraphKeepWithNext));
}

void TstRtfWriter::text_data()
{
    QTest::addColumn<QString>("text");
    // Punctuation with no special meaning in RTF, which must pass through unchanged.
    QTest::newRow("ascii") << u"Bericht 12: alles klar (ok) [ja] ~ | ^ @"_s;
    // Characters inside code page 1252, which fit the \ansicpg1252 header checked in
    // outputForWordProcessors.
    QTest::newRow("cp1252") << u"Grüße aus Österreich: äöüß ÄÖÜ € „Zitat“ – …"_s;
    // Characters outside code page 1252, which need Unicode escapes.
    QTest::newRow("beyond cp1252") << u"Ω λ Ж 中文 ☒ ☐"_s;
    // The emoji lies outside the Basic Multilingual Plane and takes two UTF-16 units; both halves
    // must come back as one character.
    QTest::newRow("surrogate pair") << u"Kamin 🔥 fertig"_s;
    // Braces and backslashes are RTF syntax; written unescaped they would open or close groups or
    // start control words, such as the \par in the text.
    QTest::newRow("rtf syntax") << u"{geschweift} \\rück\\strich \\par nicht"_s;
    QTest::newRow("tab, line break, non-breaking space")
        << u"a\tb"_s + QChar(QChar::LineSeparator) + u"c"_s + QChar(0xA0) + u"d"_s;
}

void TstRtfWriter::text()
{
    QFETCH(QString, text);
    QTextDocument source;
    QTextCursor(&source).insertText(text);
    QTextDocument* read = roundTrip(source, this);
    // Exactly one block: no character in any row may turn into a paragraph break.
    QCOMPARE(read->blockCount(), 1);
    QCOMPARE(read->firstBlock().text(), text);
}

void TstRtfWriter::paragraphsKeepTheirCount()
{
    // Empty paragraphs, also at the end, survive.
    for (const QString& plain : {QString(), u"a"_s, u"a\n"_s, u"a\n\nb\n\n"_s, u"\n\n"_s}) {
        QTextDocument source;
        source.setPlainText(plain);
        QTextDocument* read = roundTrip(source, this);
        // Both the text and the block count must match, so a lost trailing empty paragraph fails
        // either check.
        QCOMPARE(read->toPlainText(), plain);
        QCOMPARE(read->blockCount(), source.blockCount());
    }
}

void TstRtfWriter::lists()
{
    QTextDocument source;
    QTextCursor cursor(&source);
    cursor.insertText(u"Einleitung"_s);
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    bullets.setIndent(1);
    cursor.insertBlock();
    // The bulleted list at indent 1 becomes the outer list; its pointer is kept so that a later
    // block can rejoin it.
    QTextList* outer = cursor.createList(bullets);
    cursor.insertText(u"Punkt eins"_s);
    cursor.insertBlock();
    cursor.insertText(u"Punkt zwei"_s);
    QTextListFormat numbers;
    numbers.setStyle(QTextListFormat::ListDecimal);
    numbers.setIndent(2);
    numbers.setNumberSuffix(u")"_s);
    cursor.insertBlock();
    // A new decimal list at indent 2 with ")" as suffix; it stands under the bullets only by its
    // indent.
    cursor.createList(numbers);
    cursor.insertText(u"Unterpunkt a"_s);
    cursor.insertBlock();
    cursor.insertText(u"Unterpunkt b"_s);
    cursor.insertBlock();
    // Adding the block back to the outer list continues it after the sublist, so the outer list
    // ends with three items.
    outer->add(cursor.block());
    cursor.insertText(u"Punkt drei"_s);
    QTextListFormat roman;
    roman.setStyle(QTextListFormat::ListUpperRoman);
    // An empty block format ends the lists for "Zwischentext"; the roman list after it must come
    // back as a list of its own.
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertText(u"Zwischentext"_s);
    cursor.insertBlock();
    cursor.createList(roman);
    cursor.insertText(u"Römisch"_s);
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertText(u"Schluss"_s);

    QTextDocument* read = roundTrip(source, this);
    QCOMPARE(read->toPlainText(), source.toPlainText());
    // Looks up the list, if any, of the paragraph with the given text; null means a plain
    // paragraph.
    const auto listOf = [&](const char* text) { return blockWith(*read, QString::fromUtf8(text)).textList(); };
    QVERIFY(!listOf("Einleitung"));
    QVERIFY(!listOf("Zwischentext"));
    QVERIFY(!listOf("Schluss"));
    QTextList* one = listOf("Punkt eins");
    QVERIFY(one);
    QCOMPARE(one->format().style(), QTextListFormat::ListDisc);
    QCOMPARE(one->format().indent(), 1);
    // "Punkt drei" must belong to the very same list object as "Punkt eins", not to a new list
    // with the same format, or the count below would be 2.
    QCOMPARE(listOf("Punkt drei"), one);
    QCOMPARE(one->count(), 3);
    QTextList* sub = listOf("Unterpunkt b");
    QVERIFY(sub);
    QCOMPARE(sub->format().style(), QTextListFormat::ListDecimal);
    QCOMPARE(sub->format().indent(), 2);
    // Second item of the decimal list with ")" as suffix: the number 2 plus the suffix gives "2)".
    QCOMPARE(sub->itemText(blockWith(*read, u"Unterpunkt b"_s)), u"2)"_s);
    QTextList* r = listOf("Römisch");
    QVERIFY(r && r != one);
    QCOMPARE(r->format().style(), QTextListFormat::ListUpperRoman);
    // The list's indent stays in the list format; it must not be turned into an extra left margin
    // on the block.
    QCOMPARE(blockWith(*read, u"Punkt eins"_s).blockFormat().leftMargin(), 0.0);
}

void TstRtfWriter::listsKeepTheirNumbering()
{
    // Two numbered lists apart from each other, a numbered list whose items
    // stand under two items of a bulleted one, and a second bulleted list:
    // each list keeps its own numbers, and the bulleted lists share their
    // definition.
    QTextDocument source;
    QTextCursor cursor(&source);
    QTextListFormat numbers;
    numbers.setStyle(QTextListFormat::ListDecimal);
    cursor.createList(numbers);
    cursor.insertText(u"A1"_s);
    cursor.insertBlock();
    cursor.insertText(u"A2"_s);
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertText(u"dazwischen"_s);
    cursor.insertBlock();
    // createList with the same format still makes a new list, so B1 must restart at 1 instead of
    // continuing from A2.
    cursor.createList(numbers);
    cursor.insertText(u"B1"_s);
    cursor.insertBlock(QTextBlockFormat());
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    QTextList* outer = cursor.createList(bullets);
    cursor.insertText(u"Punkt 1"_s);
    QTextListFormat inner = numbers;
    inner.setIndent(2);
    cursor.insertBlock();
    QTextList* across = cursor.createList(inner);
    cursor.insertText(u"C1"_s);
    cursor.insertBlock();
    outer->add(cursor.block());
    cursor.insertText(u"Punkt 2"_s);
    cursor.insertBlock();
    // C2 rejoins the numbered list that "Punkt 2" interrupted, so it must be numbered 2, not
    // restart at 1.
    across->add(cursor.block());
    cursor.insertText(u"C2"_s);
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertText(u"danach"_s);
    cursor.insertBlock();
    cursor.createList(bullets);
    cursor.insertText(u"D1"_s);

    const QByteArray rtf = writeRtf(source);
    // The five lists (A, B, across, and the two bulleted ones) give five \listoverride groups; A,
    // B and across each get a definition and the two bulleted lists share one, which makes four
    // \list definitions.
    QCOMPARE(rtf.count("{\\listoverride\\"), 5);
    QCOMPARE(rtf.count("{\\list\\listtemplateid"), 4);
    QTextDocument* read = roundTrip(source, this);
    QCOMPARE(read->toPlainText(), source.toPlainText());
    const auto marker = [&](const QString& text) {
        const QTextBlock block = blockWith(*read, text);
        return block.textList() ? block.textList()->itemText(block) : QString();
    };
    QCOMPARE(marker(u"A2"_s), u"2."_s);
    QCOMPARE(marker(u"B1"_s), u"1."_s);
    QCOMPARE(marker(u"C1"_s), u"1."_s);
    QCOMPARE(marker(u"C2"_s), u"2."_s);
    QVERIFY(blockWith(*read, u"A1"_s).textList() != blockWith(*read, u"B1"_s).textList());
    QCOMPARE(blockWith(*read, u"C1"_s).textList(), blockWith(*read, u"C2"_s).textList());
    QCOMPARE(blockWith(*read, u"Punkt 1"_s).textList(), blockWith(*read, u"Punkt 2"_s).textList());
    // Writing the read document again must give the same bytes, so the list tables survive a
    // second pass byte for byte.
    QCOMPARE(writeRtf(*read), rtf);
}

void TstRtfWriter::listDocumentKeepsItsSize()
{
    // A list document of a word processor: nested lists, bullets and numbers.
    // Written, it stays near the word processor's size, with no more list
    // definitions; read and written again, it does not grow.
    const QByteArray original = fixture(u"libreoffice-lists.rtf"_s);
    RichTextDocument first;
    QVERIFY(readRtf(original, first));
    const QByteArray once = writeRtf(first);
    RichTextDocument second;
    QVERIFY(readRtf(once, second));
    const QByteArray twice = writeRtf(second);
    // A second pass must not grow: equal sizes show that reading and writing again adds nothing.
    QCOMPARE(twice.size(), once.size());
    // The first write may be larger than the input, but less than twice its size; on failure, the
    // message shows both sizes.
    QVERIFY2(once.size() < original.size() * 2, qPrintable(u"%1 of %2"_s.arg(once.size()).arg(original.size())));
    // Writing may merge list definitions but never add more than the file held.
    QVERIFY(once.count("{\\list\\listtemplateid") <= original.count("{\\list\\listtemplateid"));

    // 270 list paragraphs changing level every time.
    QTextDocument many;
    QTextCursor cursor(&many);
    QTextList* top = nullptr;
    // Even i appends to the one decimal list; odd i creates a new disc list at indent 2 that holds
    // only that paragraph, so there are 135 decimal items and 135 one-item sublists.
    for (int i = 0; i < 270; ++i) {
        if (i)
            cursor.insertBlock();
        if (i % 2 == 0) {
            if (top)
                top->add(cursor.block());
            else
                top = cursor.createList(QTextListFormat::ListDecimal);
        } else {
            QTextListFormat sub;
            sub.setStyle(QTextListFormat::ListDisc);
            sub.setIndent(2);
            cursor.createList(sub);
        }
        cursor.insertText(u"Absatz %1"_s.arg(i));
    }
    const QByteArray manyOnce = writeRtf(many);
    // Although the source holds 136 QTextList objects, the output has one definition and one
    // override, so the list tables do not grow with the number of level changes.
    QCOMPARE(manyOnce.count("{\\list\\listtemplateid"), 1);
    QCOMPARE(manyOnce.count("{\\listoverride\\"), 1);
    QTextDocument* read = roundTrip(many, this);
    // "Absatz 268" is i = 268, the 135th decimal item (268 / 2 + 1), so its marker is "135."; the
    // sublists in between must not break the decimal numbering.
    QCOMPARE(blockWith(*read, u"Absatz 268"_s).textList()->itemText(blockWith(*read, u"Absatz 268"_s)), u"135."_s);
    QCOMPARE(writeRtf(*read), manyOnce);
    // A further round trip must give the same HTML, so the structure that is read back is stable,
    // not just the bytes.
    QCOMPARE(read->toHtml(), roundTrip(*read, this)->toHtml());
}

void TstRtfWriter::table()
{
    QTextDocument source;
    QTextCursor cursor(&source);
    cursor.insertText(u"davor"_s);
    QTextTableFormat tf;
    // A solid table border of width 1; cells without their own border settings must come back with
    // it.
    tf.setBorder(1);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    // Fixed widths per column, checked against the read table's constraints below.
    tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 100),
                                  QTextLength(QTextLength::FixedLength, 150),
                                  QTextLength(QTextLength::FixedLength, 80)});
    QTextTable* table = cursor.insertTable(3, 3, tf);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            table->cellAt(r, c).firstCursorPosition().insertText(u"R%1C%2"_s.arg(r).arg(c));
    }
    table->mergeCells(0, 0, 1, 2); // the first row's first two cells
    table->mergeCells(1, 2, 2, 1); // the last column's lower two cells
    // The last cursor position of cell (2, 0) puts the new block after "R2C0", giving the cell two
    // paragraphs with the second one bold.
    QTextCursor inCell = table->cellAt(2, 0).lastCursorPosition();
    inCell.insertBlock();
    inCell.insertText(u"zweiter Absatz"_s, [] {
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        return bold;
    }());
    // Starts from the cell's current format so that only the two borders change.
    QTextTableCellFormat noTop = table->cellAt(2, 1).format().toTableCellFormat();
    noTop.setTopBorder(0);
    noTop.setBottomBorder(3);
    table->cellAt(2, 1).setFormat(noTop);

    // The merged cell's text is taken from the source after merging, so whatever merging made of
    // the two cells' text is what must come back; paragraph separators become \n for comparison.
    const QString mergedText = [&] {
        QTextCursor sel = table->cellAt(0, 0).firstCursorPosition();
        sel.setPosition(table->cellAt(0, 0).lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return sel.selectedText().replace(QChar::ParagraphSeparator, u'\n');
    }();
    QTextDocument* read = roundTrip(source, this);
    QTextTable* back = nullptr;
    // Keeps the first child frame that is a table; later frames do not replace it.
    for (QTextFrame* frame : read->rootFrame()->childFrames())
        back = back ? back : qobject_cast<QTextTable*>(frame);
    QVERIFY(back);
    QCOMPARE(back->rows(), 3);
    QCOMPARE(back->columns(), 3);
    const auto cellText = [&](int r, int c) {
        const QTextTableCell cell = back->cellAt(r, c);
        QTextCursor sel = cell.firstCursorPosition();
        sel.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return sel.selectedText().replace(QChar::ParagraphSeparator, u'\n');
    };
    QCOMPARE(cellText(0, 0), mergedText);
    QCOMPARE(back->cellAt(0, 0).columnSpan(), 2);
    QCOMPARE(cellText(0, 2), u"R0C2"_s);
    // Only the start is checked, since this cell now also covers row 2.
    QVERIFY(cellText(1, 2).startsWith(u"R1C2"_s));
    QCOMPARE(back->cellAt(1, 2).rowSpan(), 2);
    // Asking for (2, 2) lands in the spanning cell, whose own row is 1.
    QCOMPARE(back->cellAt(2, 2).row(), 1);
    QCOMPARE(cellText(2, 0), u"R2C0\nzweiter Absatz"_s);
    QVERIFY(formatOf(*read, u"zweiter Absatz"_s).fontWeight() >= QFont::DemiBold);
    const QList<QTextLength> widths = back->format().columnWidthConstraints();
    QCOMPARE(widths.size(), 3);
    QCOMPARE(widths.at(0).rawValue(), 100.0);
    QCOMPARE(widths.at(1).rawValue(), 150.0);
    QCOMPARE(widths.at(2).rawValue(), 80.0);
    const QTextTableCellFormat plain = back->cellAt(1, 0).format().toTableCellFormat();
    // Cell (1, 0) was given no borders of its own, yet it must read back with 1 on top and left,
    // the table's border.
    QCOMPARE(plain.topBorder(), 1.0);
    QCOMPARE(plain.leftBorder(), 1.0);
    const QTextTableCellFormat special = back->cellAt(2, 1).format().toTableCellFormat();
    // The cell's own borders win over the table border: top 0 and bottom 3.
    QCOMPARE(special.topBorder(), 0.0);
    QCOMPARE(special.bottomBorder(), 3.0);
    // The paragraph before the table must survive as its own block.
    QCOMPARE(blockWith(*read, u"davor"_s).isValid(), true);
}

void TstRtfWriter::pictures()
{
    const QByteArray png = fixture(u"picture.png"_s);
    const QByteArray jpeg = fixture(u"picture.jpg"_s);
    QTextDocument source;
    QTextCursor cursor(&source);
    cursor.insertText(u"Bild "_s);
    // The PNG gets an explicit size of 3000 by 1500 twips.
    QVERIFY(insertPicture(cursor, png, QSize(3000, 1500)));
    cursor.insertText(u" und "_s);
    // Without a size the picture's pixels count at 15 twips each: 8 × 6 pixels give 120 × 90
    // twips.
    QVERIFY(insertPicture(cursor, jpeg)); // natural size: 8 x 6 pixels
    // Bytes that are not a usable picture are refused and add nothing, so two pictures remain.
    QVERIFY(!insertPicture(cursor, QByteArrayLiteral("GIF89a kein Bild")));

    const QByteArray rtf = writeRtf(source);
    // Each picture keeps its own type in the RTF, PNG as \pngblip and JPEG as \jpegblip, rather
    // than being converted to one format.
    QVERIFY(rtf.contains("\\pngblip"));
    QVERIFY(rtf.contains("\\jpegblip"));
    QTextDocument* read = roundTrip(source, this);
    const QList<QTextImageFormat> found = richtexttests::pictures(*read);
    QCOMPARE(found.size(), 2);
    // The original bytes come back unchanged in PictureData, with their type in PictureKind.
    QCOMPARE(found.at(0).property(PictureData).toByteArray(), png);
    QCOMPARE(found.at(0).property(PictureKind).toByteArray(), QByteArrayLiteral("png"));
    QCOMPARE(pictureTwips(found.at(0)), QSize(3000, 1500));
    // 3000 twips at 15 per unit give a width of 200.
    QCOMPARE(found.at(0).width(), 200.0);
    QCOMPARE(found.at(1).property(PictureData).toByteArray(), jpeg);
    QCOMPARE(found.at(1).property(PictureKind).toByteArray(), QByteArrayLiteral("jpeg"));
    QCOMPARE(pictureTwips(found.at(1)), QSize(120, 90));
    // The reading document can draw them.
    const QVariant image = read->resource(QTextDocument::ImageResource, QUrl(found.at(1).name()));
    QVERIFY(image.isValid());
}

void TstRtfWriter::pictureWithoutOriginalBytes()
{
    QTextDocument source;
    // The picture exists only as a resource image, with no original file bytes to write.
    QImage image(5, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    source.addResource(QTextDocument::ImageResource, QUrl(u"mem:bild"_s), image);
    QTextImageFormat format;
    format.setName(u"mem:bild"_s);
    format.setWidth(10);
    format.setHeight(8);
    // Displayed at 10 × 8, twice the image's 5 × 4 pixels.
    QTextCursor(&source).insertImage(format);

    QTextDocument* read = roundTrip(source, this);
    const QList<QTextImageFormat> found = richtexttests::pictures(*read);
    QCOMPARE(found.size(), 1);
    const QByteArray bytes = found.at(0).property(PictureData).toByteArray();
    // With no original bytes the writer encodes the image itself, as PNG.
    QCOMPARE(pictureKind(bytes), QByteArrayLiteral("png"));
    QImage back;
    QVERIFY(back.loadFromData(bytes));
    QCOMPARE(back.size(), QSize(5, 4));
    // A pixel from the middle must still be exactly green, so the colour survives the encoding.
    QCOMPARE(back.pixelColor(2, 2), QColor(Qt::green));
    // The displayed size sets the twips, not the pixel size: 10 × 15 = 150 and 8 × 15 = 120.
    QCOMPARE(pictureTwips(found.at(0)), QSize(150, 120));
}

void TstRtfWriter::wholeDocument()
{
    RichTextDocument source;
    // Page size and margins are given explicitly, so the comparison after reading proves that each
    // value is written.
    source.page = PageSettings{12240, 15840, 1440, 1080, 720, 900};
    QTextCursor body(source.body().document.get());
    body.insertText(u"Hallo Welt, hier steht der Text."_s);
    // Each bookmark takes a name, start and end: "Gruss" covers "Hallo", "Leer" is empty at
    // position 11 right after "Welt,", and "Ganz" spans all 32 characters.
    source.body().bookmarks = {{u"Gruss"_s, 0, 5}, {u"Leer"_s, 11, 11}, {u"Ganz"_s, 0, 32}};
    // Header, footer and first-page header are blocks next to the body, four blocks in all.
    TextBlock& header = source.addBlock(BlockKind::Header);
    // The %% text is plain text here and must come back unchanged.
    QTextCursor(header.document.get()).insertText(u"Kopfzeile %%NameAzubi2%%"_s);
    header.bookmarks = {{u"ImKopf"_s, 10, 24}};
    TextBlock& footer = source.addBlock(BlockKind::Footer);
    QTextCursor(footer.document.get()).insertText(u"Fußzeile"_s);
    TextBlock& first = source.addBlock(BlockKind::HeaderFirst);
    QTextCursor(first.document.get()).insertText(u"Erste Seite"_s);

    const QByteArray rtf = writeRtf(source);
    // A first-page header requires \titlepg in the output, the RTF switch for a separate first
    // page.
    QVERIFY(rtf.contains("\\titlepg"));
    RichTextDocument read;
    QString error;
    QVERIFY2(readRtf(rtf, read, &error), qPrintable(error));
    QCOMPARE(read.page, source.page);
    QCOMPARE(read.blockCount(), 4);
    QCOMPARE(read.body().document->toPlainText(), source.body().document->toPlainText());
    // Read in the order of their starts.
    const auto byName = [](QList<Bookmark> list) {
        std::sort(list.begin(), list.end(), [](const Bookmark& a, const Bookmark& b) { return a.name < b.name; });
        return list;
    };
    QCOMPARE(byName(read.body().bookmarks), byName(source.body().bookmarks));
    QVERIFY(read.findBlock(BlockKind::Header));
    QCOMPARE(read.findBlock(BlockKind::Header)->document->toPlainText(), u"Kopfzeile %%NameAzubi2%%"_s);
    // The header bookmarks are compared without sorting, as there is only one.
    QCOMPARE(read.findBlock(BlockKind::Header)->bookmarks, header.bookmarks);
    QCOMPARE(read.findBlock(BlockKind::Footer)->document->toPlainText(), u"Fußzeile"_s);
    QCOMPARE(read.findBlock(BlockKind::HeaderFirst)->document->toPlainText(), u"Erste Seite"_s);
}

void TstRtfWriter::selection()
{
    QTextDocument source;
    QTextCursor cursor(&source);
    cursor.insertText(u"Ein "_s);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(u"fettes"_s, bold);
    cursor.insertText(u" Wort"_s, QTextCharFormat());
    cursor.insertBlock();
    cursor.insertText(u"zweiter Absatz"_s);

    QTextCursor selection(&source);
    // Selects positions 2 to 10 of "Ein fettes Wort", that is "n fettes".
    selection.setPosition(2);
    selection.setPosition(10, QTextCursor::KeepAnchor);
    // Bookmark offsets are source positions: "innen" at 4..10 lies inside the selection and is
    // shifted by its start to 2..8, while "aussen" reaches outside it and is left out.
    const QByteArray rtf = writeRtfSelection(selection, {{u"innen"_s, 4, 10}, {u"aussen"_s, 0, 12}});
    QTextDocument piece;
    // A plain QTextDocument reads the text and formats; the RichTextDocument below also keeps the
    // bookmarks.
    QVERIFY(readRtf(rtf, piece));
    QCOMPARE(piece.toPlainText(), u"n fettes"_s);
    QVERIFY(formatOf(piece, u"fettes"_s).fontWeight() >= QFont::DemiBold);
    RichTextDocument withMarks;
    QVERIFY(readRtf(rtf, withMarks));
    QCOMPARE(withMarks.body().bookmarks, (QList<Bookmark>{{u"innen"_s, 2, 8}}));
}

void TstRtfWriter::outputForWordProcessors()
{
    RichTextDocument source;
    QTextCursor cursor(source.body().document.get());
    cursor.insertText(u"Ä Ω"_s);
    const QByteArray rtf = writeRtf(source);
    // Every byte must be 7-bit ASCII; all other characters go through escapes.
    for (const char c : rtf)
        QVERIFY(static_cast<unsigned char>(c) < 0x80);
    QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
    // Ä is 0xC4 in code page 1252, so it is written as \'c4.
    QVERIFY(rtf.contains("\\'c4"));
    QVERIFY(rtf.contains("\\u937?"));
    QVERIFY(rtf.contains("{\\fonttbl"));
    QVERIFY(rtf.contains("{\\colortbl"));
    // The page settings of a new document, in twips: paper width and height, and 57 on every
    // margin.
    QVERIFY(rtf.contains("\\paperw11906\\paperh16838\\margl57\\margr57\\margt57\\margb57"));
    // The native marker group is written only when the options ask for it.
    QVERIFY(!rtf.contains("orviknative"));
    QVERIFY(writeRtf(source, RtfWriteOptions{.native = true}).contains("{\\*\\orviknative 1}"));
    // Equal counts of opening and closing braces, a quick check that every group is closed.
    QCOMPARE(rtf.count('{'), rtf.count('}'));
}

void TstRtfWriter::readDocumentsWriteBackTheSame_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("LibreOffice formats") << u"libreoffice-formats.rtf"_s;
    QTest::newRow("LibreOffice template") << u"libreoffice-template.rtf"_s;
    QTest::newRow("WordPad") << u"wordpad.rtf"_s;
    QTest::newRow("LibreOffice lists") << u"libreoffice-lists.rtf"_s;
    QTest::newRow("LibreOffice objects and notes") << u"libreoffice-objects.rtf"_s;
}

void TstRtfWriter::readDocumentsWriteBackTheSame()
{
    // Whatever the reader makes of a word processor's document, the writer
    // keeps: reading our own output gives the same document again.
    QFETCH(QString, name);
    RichTextDocument first;
    QVERIFY(readRtf(fixture(name), first));
    const QByteArray written = writeRtf(first);
    RichTextDocument second;
    QVERIFY(readRtf(written, second));
    // Same number and kind of blocks, with equal HTML and bookmarks for each block, and the same
    // page settings.
    QCOMPARE(second.blockCount(), first.blockCount());
    for (int i = 0; i < first.blockCount(); ++i) {
        QCOMPARE(second.block(i).kind, first.block(i).kind);
        QCOMPARE(second.block(i).document->toHtml(), first.block(i).document->toHtml());
        QCOMPARE(second.block(i).bookmarks, first.block(i).bookmarks);
    }
    QCOMPARE(second.page, first.page);
    // The second write must equal the first byte for byte, so the output stops changing after one
    // pass.
    QCOMPARE(writeRtf(second), written);
}

void TstRtfWriter::nestedTableKeepsItsText()
{
    QTextDocument source;
    QTextCursor cursor(&source);
    // A table of one row and two columns whose second cell gets a table of its own after its text.
    QTextTable* outer = cursor.insertTable(1, 2);
    outer->cellAt(0, 0).firstCursorPosition().insertText(u"links"_s);
    QTextCursor inCell = outer->cellAt(0, 1).firstCursorPosition();
    inCell.insertText(u"rechts"_s);
    QTextTable* inner = inCell.insertTable(1, 2);
    inner->cellAt(0, 0).firstCursorPosition().insertText(u"innen 1"_s);
    inner->cellAt(0, 1).firstCursorPosition().insertText(u"innen 2"_s);
    QTextDocument* read = roundTrip(source, this);
    const QString text = read->toPlainText();
    // Only the text of all four cells is checked, not the layout; the whole text is shown on
    // failure.
    for (const char* part : {"links", "rechts", "innen 1", "innen 2"})
        QVERIFY2(text.contains(QString::fromUtf8(part)), qPrintable(text));
}

void TstRtfWriter::extremeMeasuresStayInRange()
{
    // Widths, indents, line heights and sizes far beyond any page: written
    // as numbers the reader takes back, the table's edges still ascending.
    QTextDocument source;
    QTextCursor cursor(&source);
    QTextBlockFormat block;
    // Margins of 1e15 and a NaN top margin exceed any integer twips value, yet the written numbers
    // must still stay in range.
    block.setLeftMargin(1e15);
    block.setTextIndent(-1e15);
    block.setTopMargin(std::numeric_limits<double>::quiet_NaN());
    block.setLineHeight(1e12, QTextBlockFormat::ProportionalHeight);
    QTextCharFormat huge;
    huge.setFontPointSize(1e9);
    cursor.setBlockFormat(block);
    cursor.insertText(u"weit"_s, huge);
    QTextTableFormat tf;
    // Two huge fixed widths around a percentage width of 1e9; the cell edges computed from them
    // must still rise.
    tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 1e12),
                                  QTextLength(QTextLength::PercentageLength, 1e9),
                                  QTextLength(QTextLength::FixedLength, 1e12)});
    QTextTable* table = cursor.insertTable(1, 3, tf);
    for (int c = 0; c < 3; ++c)
        table->cellAt(0, c).firstCursorPosition().insertText(u"z%1"_s.arg(c));

    const QByteArray rtf = writeRtf(source);
    // Captures the control word and its signed number for cell edges (\cellx), font size (\fs),
    // left indent (\li), first-line indent (\fi) and line spacing (\sl).
    static const QRegularExpression number(u"\\\\(cellx|fs|li|fi|sl)(-?\\d+)"_s);
    qint64 lastEdge = 0;
    // fromLatin1 is enough here because the output is ASCII only, as outputForWordProcessors
    // checks.
    for (const QRegularExpressionMatch& m : number.globalMatch(QString::fromLatin1(rtf))) {
        const qint64 value = m.captured(2).toLongLong();
        // The bound is 64 × 63360 = 4,055,040 in absolute value for every captured number.
        QVERIFY2(std::abs(value) <= 64 * 63360, qPrintable(m.captured(0)));
        if (m.captured(1) == u"cellx"_s) {
            // Each \cellx must lie beyond the previous one, and the first must lie above 0.
            QVERIFY2(value > lastEdge, qPrintable(m.captured(0)));
            lastEdge = value;
        } else if (m.captured(1) == u"fs"_s) {
            // \fs counts half points, so 2 to 3276 means 1 to 1638 points.
            QVERIFY2(value >= 2 && value <= 3276, qPrintable(m.captured(0)));
        }
    }
    // Proves that at least one \cellx was found, so the loop did check the table.
    QVERIFY(lastEdge > 0);
    QTextDocument* read = roundTrip(source, this);
    QCOMPARE(read->toPlainText(), source.toPlainText());
}

ORVIK_TEST_MAIN(TstRtfWriter)
#include "tst_rtfwriter.moc"
