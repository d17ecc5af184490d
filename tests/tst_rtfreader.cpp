// The RTF reader on what word processors write (LibreOffice, WordPad) and on
// damaged input.

#include "richtext/rtf/rtf.h"
#include "richtexttests.h"
#include "testapplication.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextList>
#include <QTextTable>
#include <QtTest>

using namespace richtext;
using namespace richtexttests;
using namespace Qt::StringLiterals;

namespace {

// Returns the plain text of one table cell, with the cell's paragraphs joined by '\n' so that
// multi-paragraph cells can be compared against ordinary string literals.
QString cellText(const QTextTableCell& cell)
{
    // Anchors at the cell's first position and extends to its last with KeepAnchor, so the
    // selection covers exactly this cell's content and nothing of the neighbouring cells.
    QTextCursor sel = cell.firstCursorPosition();
    sel.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    // QTextCursor::selectedText marks paragraph boundaries with U+2029 instead of '\n', so they
    // are swapped back here before comparison.
    return sel.selectedText().replace(QChar::ParagraphSeparator, u'\n');
}

// Finds the first table that is a direct child of the root frame, in document order. A table
// nested inside another frame or cell is not found, and nullptr comes back when there is none,
// which callers check with QVERIFY before use.
QTextTable* firstTable(const QTextDocument& document)
{
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame))
            return table;
    }
    return nullptr;
}

// Any weight from DemiBold (600) upward counts as bold, so the check holds whether the reader maps
// the bold switch to DemiBold, Bold or a heavier weight.
bool isBold(const QTextCharFormat& f)
{
    return f.fontWeight() >= QFont::DemiBold;
}

} // namespace

// Qt Test runs each private slot as one test function. A slot ending in _data fills the data table
// for the slot of the same name without the suffix, which then runs once per row.
class TstRtfReader : public QObject
{
    Q_OBJECT

private slots:
    void wordPad();
    void pageFieldsAndKeepWithNext();
    void libreOfficeFormats();
    void libreOfficeTemplate();
    void controlWords_data();
    void controlWords();
    void binaryPicture();
    void shapePicture();
    void drawingObjectsAndNotes_data();
    void drawingObjectsAndNotes();
    void libreOfficeObjects();
    void hostileInput_data();
    void hostileInput();
    void extremeCellEdgesKeepEveryCell();
    void cellsBeyondTheGridKeepTheirText();
    void notRtf();
    void tooDeep();
    void tooLong();
    void hostileButWellFormed();
    void randomBytes();
    void truncatedAnywhere();
};

// Checks a WordPad fixture end to end: plain text, character and paragraph formats, lists,
// alignment, a hyperlink and a table.
void TstRtfReader::wordPad()
{
    QTextDocument doc;
    QString error;
    QVERIFY2(readRtf(fixture(u"wordpad.rtf"_s), doc, &error), qPrintable(error));
    // Bullets and numbers are absent from the text because they are list formatting, not
    // characters, and the metafile picture contributes nothing at all.
    QCOMPARE(doc.toPlainText(),
             u"Grüße aus München: fett, kursiv, unterstrichen, durch.\nRot und Blau fett\nErster Punkt\n"
             "Zweiter Punkt\nNummer eins\nNummer zwei\nZentriert Ende\nZelle links\nZelle zwei\nRechts €  Euro € "
             "Verweis"_s);
    QVERIFY(isBold(formatOf(doc, u"fett"_s)));
    // The comma run directly follows "fett", so this shows that bold ends where the switch or
    // group closes instead of leaking into the following text.
    QVERIFY(!isBold(formatOf(doc, u", kursiv"_s)));
    QVERIFY(formatOf(doc, u"kursiv"_s).fontItalic());
    QVERIFY(formatOf(doc, u"unterstrichen"_s).fontUnderline());
    QVERIFY(formatOf(doc, u"durch"_s).fontStrikeOut());
    QCOMPARE(formatOf(doc, u"Grüße"_s).font().family(), u"Calibri"_s);
    QCOMPARE(formatOf(doc, u"Grüße"_s).fontPointSize(), 11.0);
    QCOMPARE(formatOf(doc, u"Rot"_s).foreground().color(), QColor(255, 0, 0));
    // " und " between two coloured words carries no foreground property at all, so the default
    // colour stays implicit instead of being stored as an explicit colour.
    QVERIFY(!formatOf(doc, u" und "_s).hasProperty(QTextFormat::ForegroundBrush));
    QCOMPARE(formatOf(doc, u"Blau fett"_s).foreground().color(), QColor(0, 77, 187));
    QVERIFY(isBold(formatOf(doc, u"Blau fett"_s)));

    const QTextBlockFormat first = doc.firstBlock().blockFormat();
    // Spacing is expected as twips divided by 15: 200 twips after the paragraph gives 200 / 15,
    // about 13.33.
    QCOMPARE(first.bottomMargin(), 200 / 15.0);
    QCOMPARE(first.lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
    // A proportional line height of 115 means 115 percent of single spacing.
    QCOMPARE(first.lineHeight(), 115.0);

    QTextList* bullets = blockWith(doc, u"Erster Punkt"_s).textList();
    QVERIFY(bullets);
    QCOMPARE(bullets->format().style(), QTextListFormat::ListDisc);
    // Both bullet items must share one QTextList object, otherwise list identity and numbering
    // would split across consecutive items.
    QCOMPARE(blockWith(doc, u"Zweiter Punkt"_s).textList(), bullets);
    QTextList* numbers = blockWith(doc, u"Nummer zwei"_s).textList();
    QVERIFY(numbers && numbers != bullets);
    QCOMPARE(numbers->format().style(), QTextListFormat::ListDecimal);
    // itemText derives the marker from the item's position in its list, so "2." proves the second
    // numbered paragraph joined the same list as the first.
    QCOMPARE(numbers->itemText(blockWith(doc, u"Nummer zwei"_s)), u"2."_s);
    // The paragraph after the lists must have left list membership, so list state has to end with
    // the paragraph settings that carried it.
    QVERIFY(!blockWith(doc, u"Zentriert"_s).textList());

    // The metafile picture is left out; the text around it stays.
    QCOMPARE(blockWith(doc, u"Zentriert"_s).text(), u"Zentriert Ende"_s);
    QCOMPARE(blockWith(doc, u"Zentriert"_s).blockFormat().alignment(), Qt::AlignHCenter);
    QCOMPARE(blockWith(doc, u"Rechts"_s).blockFormat().alignment(), Qt::AlignRight);
    const QTextCharFormat link = formatOf(doc, u"Verweis"_s);
    QVERIFY(link.isAnchor());
    QCOMPARE(link.anchorHref(), u"http://www.example.com/"_s);
    QVERIFY(link.fontUnderline());

    QTextTable* table = firstTable(doc);
    QVERIFY(table);
    QCOMPARE(table->rows(), 1);
    QCOMPARE(table->columns(), 2);
    QCOMPARE(cellText(table->cellAt(0, 1)), u"Zelle zwei"_s);
    QVERIFY(isBold(formatOf(doc, u"links"_s)));
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    // Column widths come from the right cell edges in twips: (4536 + 108) / 15 = 309.6 for the
    // first column and (9180 - 4536) / 15 = 309.6 for the second, so both columns come out equal
    // here.
    QCOMPARE(widths.at(0).rawValue(), (4536 + 108) / 15.0);
    QCOMPARE(widths.at(1).rawValue(), (9180 - 4536) / 15.0);
    // Cell border widths follow the same divide-by-15 rule: 10 twips gives about 0.67.
    QCOMPARE(table->cellAt(0, 0).format().toTableCellFormat().leftBorder(), 10 / 15.0);
}

// Checks a LibreOffice fixture with mixed scripts, font and colour runs, paragraph spacing, nested
// lists, a table with merged cells, a link and a picture that is stored in two forms.
void TstRtfReader::libreOfficeFormats()
{
    QTextDocument doc;
    QString error;
    QVERIFY2(readRtf(fixture(u"libreoffice-formats.rtf"_s), doc, &error), qPrintable(error));
    const QString text = doc.toPlainText();
    QVERIFY(text.startsWith(u"Wochenbericht für Jürgen Müßig – Größe unterstrichen durch x2 H2O\n"_s));
    QVERIFY(text.contains(u"Link: Beispiel Ende. Euro € Ω 中"_s));

    QVERIFY(isBold(formatOf(doc, u"Wochenbericht"_s)));
    QVERIFY(!isBold(formatOf(doc, u" für "_s)));
    QVERIFY(formatOf(doc, u"Jürgen"_s).fontItalic());
    QVERIFY(formatOf(doc, u"unterstrichen"_s).fontUnderline());
    QVERIFY(formatOf(doc, u"durch"_s).fontStrikeOut());
    const QTextBlock heading = doc.firstBlock();
    QCOMPARE(heading.blockFormat().alignment(), Qt::AlignHCenter);
    // "x" then a superscript "2"; "H" then a subscript "2".
    QList<QTextCharFormat::VerticalAlignment> twos;
    // Walks the heading's fragments and records the vertical alignment of every fragment whose
    // whole text is "2". The expected list relies on the fragments being visited in document
    // order.
    for (auto it = heading.begin(); !it.atEnd(); ++it) {
        if (it.fragment().text() == u"2")
            twos.append(it.fragment().charFormat().verticalAlignment());
    }
    // Order matters here: the first "2" (after x) must be superscript and the second (after H)
    // subscript.
    QCOMPARE(twos, (QList{QTextCharFormat::AlignSuperScript, QTextCharFormat::AlignSubScript}));

    QCOMPARE(formatOf(doc, u"Rot"_s).foreground().color(), QColor(255, 0, 0));
    QCOMPARE(formatOf(doc, u"gelb hinterlegt"_s).background().color(), QColor(255, 255, 0));
    const QTextCharFormat courier = formatOf(doc, u"Courier"_s);
    QCOMPARE(courier.font().family(), u"Courier New"_s);
    QCOMPARE(courier.fontPointSize(), 18.0);
    QCOMPARE(formatOf(doc, u"Rot"_s).font().family(), u"Liberation Serif"_s);

    const QTextBlockFormat justified = blockWith(doc, u"Blocksatz"_s).blockFormat();
    QCOMPARE(justified.alignment(), Qt::AlignJustify);
    // A left indent of 567 twips gives 567 / 15 = 37.8, and 283 twips of space after gives about
    // 18.87.
    QCOMPARE(justified.leftMargin(), 567 / 15.0);
    QCOMPARE(justified.bottomMargin(), 283 / 15.0);
    QCOMPARE(blockWith(doc, u"Rechts"_s).blockFormat().alignment(), Qt::AlignRight);

    QTextList* bullets = blockWith(doc, u"Punkt eins"_s).textList();
    QVERIFY(bullets);
    QCOMPARE(bullets->format().style(), QTextListFormat::ListDisc);
    QCOMPARE(bullets->count(), 2);
    // The bullet paragraph's own left margin and first-line indent are zero, so the list's
    // indentation is carried by the list format and not duplicated on the block.
    QCOMPARE(blockWith(doc, u"Punkt eins"_s).blockFormat().textIndent(), 0.0);
    QCOMPARE(blockWith(doc, u"Punkt eins"_s).blockFormat().leftMargin(), 0.0);
    QTextList* sub = blockWith(doc, u"Unterpunkt"_s).textList();
    QVERIFY(sub && sub != bullets);
    // The sub-list is a separate QTextList whose format indent is 2, one step deeper than the
    // top-level list.
    QCOMPARE(sub->format().indent(), 2);
    QTextList* numbers = blockWith(doc, u"Zweitens"_s).textList();
    QVERIFY(numbers);
    QCOMPARE(numbers->format().style(), QTextListFormat::ListDecimal);
    QCOMPARE(numbers->itemText(blockWith(doc, u"Zweitens"_s)), u"2."_s);

    QTextTable* table = firstTable(doc);
    QVERIFY(table);
    QCOMPARE(table->rows(), 3);
    QCOMPARE(table->columns(), 3);
    QCOMPARE(cellText(table->cellAt(0, 0)), u"A1"_s);
    QCOMPARE(cellText(table->cellAt(0, 2)), u"C1"_s);
    // Row 2 opens with a cell spanning two columns, and its last cell spans rows 2 and 3. Cell (2,
    // 1) therefore holds "B3" once the covered positions are accounted for.
    QCOMPARE(cellText(table->cellAt(1, 0)), u"AB2 verbunden"_s);
    QCOMPARE(table->cellAt(1, 0).columnSpan(), 2);
    QCOMPARE(cellText(table->cellAt(1, 2)), u"C2-3"_s);
    QCOMPARE(table->cellAt(1, 2).rowSpan(), 2);
    QCOMPARE(cellText(table->cellAt(2, 1)), u"B3"_s);
    QVERIFY(table->cellAt(0, 0).format().toTableCellFormat().topBorder() > 0);

    const QTextCharFormat link = formatOf(doc, u"Beispiel"_s);
    QVERIFY(link.isAnchor());
    QCOMPARE(link.anchorHref(), u"https://example.org/x?a=1"_s);
    // The text straight after the link must not be an anchor, which shows the hyperlink formatting
    // stops at the end of the field.
    QVERIFY(!formatOf(doc, u" Ende."_s).isAnchor());

    // The PNG comes through byte for byte; its metafile twin is left out.
    const QList<QTextImageFormat> found = pictures(doc);
    // Exactly one picture means the PNG was kept and its metafile alternative dropped.
    // PictureTwips holds the picture's size in twips, here 600 by 300.
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.at(0).property(PictureData).toByteArray(), fixture(u"picture.png"_s));
    QCOMPARE(found.at(0).property(PictureTwips).toSize(), QSize(600, 300));
}

// Reads into a RichTextDocument so that page setup, bookmarks, header and footer are available
// besides the body text.
void TstRtfReader::libreOfficeTemplate()
{
    RichTextDocument doc;
    QString error;
    QVERIFY2(readRtf(fixture(u"libreoffice-template.rtf"_s), doc, &error), qPrintable(error));
    QCOMPARE(doc.page.widthTwips, 11906);
    QCOMPARE(doc.page.heightTwips, 16838);
    QCOMPARE(doc.page.marginLeftTwips, 1134);
    QCOMPARE(doc.page.marginRightTwips, 850);

    const TextBlock& body = doc.body();
    // The checkbox bookmarks must each hold a single symbol character, while the text placeholders
    // between percent signs stay as literal text.
    QCOMPARE(bookmarkText(body, u"BOOKMChecked"_s), u"☒"_s);
    QCOMPARE(bookmarkText(body, u"BOOKMUnchecked"_s), u"☐"_s);
    QCOMPARE(bookmarkText(body, u"BOOKMBetrieb"_s), u"X"_s);
    QCOMPARE(bookmarkText(body, u"BOOKMRichText"_s), u"%%BenutzerdefinierterRichText%%"_s);
    QVERIFY(body.document->toPlainText().contains(u"Name: %%NameAzubi%% fett und blau kursiv"_s));
    QVERIFY(isBold(formatOf(*body.document, u"fett"_s)));
    QCOMPARE(formatOf(*body.document, u"blau kursiv"_s).foreground().color(), QColor(0, 0, 255));

    const TextBlock* header = doc.findBlock(BlockKind::Header);
    QVERIFY(header);
    QCOMPARE(header->document->toPlainText(), u"Kopf %%NameAzubi2%% Seite"_s);
    const TextBlock* footer = doc.findBlock(BlockKind::Footer);
    QVERIFY(footer);
    QCOMPARE(footer->document->toPlainText(), u"Fuß %%Datum1%% %%Datum2%%"_s);
    // Header text goes only into the header block; finding "Kopf" in the body would mean the
    // header destination leaked into the main story.
    QVERIFY(!body.document->toPlainText().contains(u"Kopf"_s));

    QTextTable* table = firstTable(*body.document);
    QVERIFY(table);
    QCOMPARE(table->rows(), 2);
    QCOMPARE(table->columns(), 3);
    QCOMPARE(cellText(table->cellAt(0, 1)), u"Zelle 2 breit"_s);
    QCOMPARE(table->cellAt(0, 1).columnSpan(), 2);
    QCOMPARE(cellText(table->cellAt(1, 2)), u"Zelle 5"_s);

    const QList<QTextImageFormat> found = pictures(*body.document);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.at(0).property(PictureData).toByteArray(), fixture(u"picture.jpg"_s));
    // PictureKind holds the picture's format name, here "jpeg", next to the raw bytes in
    // PictureData.
    QCOMPARE(found.at(0).property(PictureKind).toByteArray(), QByteArrayLiteral("jpeg"));
}

// Each row pairs a small RTF snippet with the text the reader must produce, block by block joined
// with '\n'.
void TstRtfReader::controlWords_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");

    QTest::newRow("\\uc2 skips two") << QByteArray("{\\rtf1\\uc2 a\\u8364\\'80\\'80b}") << u"a€b"_s;
    QTest::newRow("\\uc0 skips none") << QByteArray("{\\rtf1\\uc0 a\\u8364 b}") << u"a€b"_s;
    QTest::newRow("\\uc in a group only") << QByteArray("{\\rtf1{\\uc2 \\u937 xy}\\u937 xz}") << u"ΩΩz"_s;
    QTest::newRow("negative \\u") << QByteArray("{\\rtf1\\u-3913 ?}") << QString(QChar(0xF0B7));
    // -10179 and -8704 wrap to 0xD83D and 0xDE00, a high and a low surrogate that combine into one
    // emoji. Each is followed by its single fallback "?".
    QTest::newRow("surrogates") << QByteArray("{\\rtf1\\u-10179?\\u-8704?}") << u"😀"_s;
    QTest::newRow("code page 1251") << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \\'c0\\'e1\\'e2}") << u"Абв"_s;
    // \'e4 under font f0 uses the document's code page. Under f1 with \fcharset238, the same byte
    // and \'b9 are decoded through that charset's code page, giving different letters.
    QTest::newRow("font charset") << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset238 Arial CE;}}"
                                                "\\f0\\'e4 \\f1\\'e4\\'b9}")
                                  << u"ä äą"_s;
    QTest::newRow("default cp1252") << QByteArray("{\\rtf1 \\'80\\'84\\'93\\'e4}") << u"€„“ä"_s;
    // A group starting with \* and an unknown control word is dropped whole, nested groups
    // included, while the text around it remains.
    QTest::newRow("ignorable destination") << QByteArray("{\\rtf1 a{\\*\\unbekannt b{c}}d}") << u"ad"_s;
    QTest::newRow("known destinations skipped")
        << QByteArray(
               "{\\rtf1{\\info{\\title T}{\\author A}}{\\stylesheet{\\s0 Normal;}}{\\*\\generator G;}"
               "{\\*\\themedata 0102}{\\*\\colorschememapping 3c}{\\*\\latentstyles\\lsdstimax376{\\lsdlockedexcept x}}"
               "Text}")
        << u"Text"_s;
    QTest::newRow("unknown words ignored") << QByteArray("{\\rtf1\\foo\\bar12 a\\baz-3 b}") << u"ab"_s;
    QTest::newRow("escapes") << QByteArray("{\\rtf1 \\{x\\}\\\\}") << u"{x}\\"_s;
    QTest::newRow("line, tab, specials")
        << QByteArray("{\\rtf1 a\\line b\\tab c\\~d\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote}")
        << u"a"_s + QChar(QChar::LineSeparator) + u"b\tc"_s + QChar(0xA0) + u"d—–•‘’“”"_s;
    QTest::newRow("paragraphs") << QByteArray("{\\rtf1 a\\par b\\par\\par c\\par}") << u"a\nb\n\nc"_s;
    QTest::newRow("backslash newline is a paragraph") << QByteArray("{\\rtf1 a\\\nb}") << u"a\nb"_s;
    // Raw CR and LF bytes in RTF carry no meaning, whereas a backslash followed by a newline is a
    // paragraph break, as the row above shows.
    QTest::newRow("raw line breaks ignored") << QByteArray("{\\rtf1 a\r\nb\nc}") << u"abc"_s;
    // Only the field result appears; the instruction " PAGE " is not part of the text.
    QTest::newRow("fields show their result")
        << QByteArray("{\\rtf1{\\field{\\*\\fldinst { PAGE }}{\\fldrslt {3}}} Seite}") << u"3 Seite"_s;
    QTest::newRow("hidden text") << QByteArray("{\\rtf1 a{\\v versteckt}b}") << u"ab"_s;
    // \listtext and \pntext hold the marker a writer displays. The reader drops it because the
    // list format produces the markers itself.
    QTest::newRow("list text replaced by the list")
        << QByteArray("{\\rtf1{\\listtext 1.\\tab}a\\par{\\pntext 2.\\tab}b}") << u"a\nb"_s;
    QTest::newRow("font table without groups")
        << QByteArray("{\\rtf1{\\fonttbl\\f0\\fswiss Arial;\\f1\\froman Times;}\\f1 x}") << u"x"_s;
    // Everything after the brace that closes the outermost group is ignored, here "b}c".
    QTest::newRow("text after the document") << QByteArray("{\\rtf1 a}b}c") << u"a"_s;
    // A UTF-8 byte order mark and whitespace before the opening brace are accepted.
    QTest::newRow("leading blanks and bom") << QByteArray("\xef\xbb\xbf \r\n{\\rtf1 a}") << u"a"_s;
    QTest::newRow("section and page breaks") << QByteArray("{\\rtf1 a\\sect b\\page c}") << u"a\nb\nc"_s;
}

// Compares block by block instead of through toPlainText, so that the line separator and the
// no-break space keep their own characters in the comparison.
void TstRtfReader::controlWords()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QTextDocument doc;
    QString error;
    QVERIFY2(readRtf(rtf, doc, &error), qPrintable(error));
    // Block by block, so that line breaks and non-breaking spaces show as such.
    QStringList blocks;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        blocks.append(block.text());
    QCOMPARE(blocks.join(u'\n'), text);
}

// Reads a picture given as raw bytes after \bin and checks the size limit set in RtfLimits.
void TstRtfReader::binaryPicture()
{
    const QByteArray png = fixture(u"picture.png"_s);
    // \bin is followed by the byte count and one space delimiter, then exactly that many raw
    // bytes, so the PNG is embedded unencoded here.
    const QByteArray rtf =
        "{\\rtf1 a{\\pict\\pngblip\\picwgoal300\\pichgoal150\\bin" + QByteArray::number(png.size()) + " " + png + "}b}";
    QTextDocument doc;
    QVERIFY(readRtf(rtf, doc));
    const QList<QTextImageFormat> found = pictures(doc);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.at(0).property(PictureData).toByteArray(), png);
    // An inline image shows in plain text as the object replacement character between "a" and "b".
    QCOMPARE(doc.toPlainText(), u"a"_s + QChar(QChar::ObjectReplacementCharacter) + u"b"_s);

    // Over the limit: left out, the text stays.
    RtfLimits small;
    // The PNG fixture is larger than 10 bytes, so the picture exceeds maxPictureBytes and is
    // dropped without the read failing.
    small.maxPictureBytes = 10;
    QTextDocument limited;
    QVERIFY(readRtf(rtf, limited, nullptr, small));
    QCOMPARE(limited.toPlainText(), u"ab"_s);
}

void TstRtfReader::shapePicture()
{
    // A drawing object's picture is read once; its fallback result is not.
    const QByteArray hex = fixture(u"picture.png"_s).toHex();
    // The first shape holds its picture both in the pib property and again inside \shprslt. The
    // second shape has neither picture nor text box and keeps only the text "c" in its result.
    const QByteArray rtf = "{\\rtf1 a{\\shp{\\*\\shpinst\\shpleft0{\\sp{\\sn pib}{\\sv {\\pict\\pngblip " + hex +
                           "}}}{\\sp{\\sn fLine}{\\sv 0}}}{\\shprslt{\\pict\\pngblip " + hex +
                           "}}}b{\\shp{\\*\\shpinst{\\sp{\\sn x}}}" + "{\\shprslt c}}}";
    QTextDocument doc;
    QVERIFY(readRtf(rtf, doc));
    // A single picture shows the first shape's fallback was skipped, while "c" from the second
    // shape's result does appear in the text.
    QCOMPARE(pictures(doc).size(), 1);
    QCOMPARE(doc.toPlainText(), u"a"_s + QChar(QChar::ObjectReplacementCharacter) + u"bc"_s);
}

// Each row pairs RTF containing shapes, drawing objects, SYMBOL fields or footnotes with the body
// text expected block by block.
void TstRtfReader::drawingObjectsAndNotes_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text"); // block by block

    QTest::newRow("shape properties in a shape")
        << QByteArray("{\\rtf1 a{\\shp{\\sp{\\sn fFilled}{\\sv 0}}{\\sp{\\sn fLine}{\\sv 0}}}b}") << u"ab"_s;
    QTest::newRow("shape properties in the instructions")
        << QByteArray("{\\rtf1 a{\\shp{\\*\\shpinst\\shpleft0{\\sp{\\sn fFilled}{\\sv 0}}}}b{\\sp{\\sn x}{\\sv 1}}c}")
        << u"abc"_s;
    // The text box content becomes paragraphs after the anchoring paragraph "a b", and the copy of
    // "Kasten 1" inside \shprslt is not repeated.
    QTest::newRow("text box of a shape, its result skipped")
        << QByteArray(
               "{\\rtf1\\pard a{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt\\pard Kasten 1\\par"
               "\\pard Kasten 2\\par}}{\\shprslt{\\*\\do\\dobxcolumn\\dptxbx{\\dptxbxtext\\pard Kasten 1\\par}}}}"
               " b\\par\\pard c\\par}")
        << u"a b\nKasten 1\nKasten 2\nc"_s;
    QTest::newRow("text a shape shows")
        << QByteArray("{\\rtf1 a{\\shp{\\*\\shpinst{\\sp{\\sn gtextUNICODE}{\\sv Gro\\u223?e Schrift}}}} b}")
        << u"a b\nGroße Schrift"_s;
    QTest::newRow("old drawing object with a text box")
        << QByteArray("{\\rtf1\\pard a{\\*\\do\\dobxcolumn\\dobypara\\dodhgt8192\\dptxbx{\\dptxbxtext\\pard alt\\par}"
                      "\\dpx0\\dpy0\\dpxsize100\\dpysize100} b\\par}")
        << u"a b\nalt"_s;
    // The cell text "a" and the text box inside the cell both come out; the leading empty block is
    // the paragraph before the table.
    QTest::newRow("text box in a table cell")
        << QByteArray("{\\rtf1\\trowd\\cellx2000\\pard\\intbl a{\\shp{\\*\\shpinst{\\shptxt\\pard innen\\par}}}\\cell"
                      "\\row\\pard b}")
        << u"\na\ninnen\nb"_s; // a table starts after an empty paragraph
    QTest::newRow("SYMBOL of Wingdings")
        << QByteArray("{\\rtf1{\\fonttbl{\\f1\\fcharset2 Wingdings;}}a{\\field{\\*\\fldinst SYMBOL 253 \\\\f "
                      "\"Wingdings\" \\\\s 11}{\\fldrslt\\f1\\fs22 \\'fd}}b}")
        << u"a☒b"_s;
    QTest::newRow("SYMBOL without a result")
        << QByteArray(
               "{\\rtf1 a{\\field{\\*\\fldinst SYMBOL 168 \\\\f \"Wingdings\"}}b{\\field{\\*\\fldinst SYMBOL "
               "0x61 \\\\f Symbol}}c{\\field{\\*\\fldinst SYMBOL 8364 \\\\u}}d{\\field{\\*\\fldinst SYMBOL 128}}e}")
        << u"a◻bαc€d€e"_s;
    // When the instruction holds no readable number, the field result "r" is shown instead.
    QTest::newRow("SYMBOL of no number keeps its result")
        << QByteArray("{\\rtf1 a{\\field{\\*\\fldinst SYMBOL x}{\\fldrslt r}}b}") << u"arb"_s;
    // Footnote bodies move to the end of the body document, each opened by its number, and the
    // \chftn marks in the text become the numbers 1 and 2.
    QTest::newRow("footnotes at the end, marks in the text")
        << QByteArray("{\\rtf1\\pard Text{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} Erste.\\par}"
                      " mehr{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} Zweite.} Schluss\\par\\pard Ende}")
        << u"Text1 mehr2 Schluss\nEnde\n1 Erste.\n2 Zweite."_s;
    // A footnote inside a footnote is dropped together with its text "c", while the outer
    // footnote's "bd" goes to the end.
    QTest::newRow("footnote in a footnote") << QByteArray("{\\rtf1 a{\\footnote b{\\footnote c}d}e}") << u"ae\nbd"_s;
}

void TstRtfReader::drawingObjectsAndNotes()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    RichTextDocument doc;
    QString error;
    QVERIFY2(readRtf(rtf, doc, &error), qPrintable(error));
    QStringList blocks;
    for (QTextBlock block = doc.body().document->begin(); block.isValid(); block = block.next())
        blocks.append(block.text());
    QCOMPARE(blocks.join(u'\n'), text);
    // A block count of one means shapes, text boxes and footnotes were all placed in the body,
    // none of them as a block of their own.
    QCOMPARE(doc.blockCount(), 1);
}

void TstRtfReader::libreOfficeObjects()
{
    // A text frame, a shape with text and two footnotes, as LibreOffice
    // writes them.
    RichTextDocument doc;
    QString error;
    QVERIFY2(readRtf(fixture(u"libreoffice-objects.rtf"_s), doc, &error), qPrintable(error));
    const QTextDocument& body = *doc.body().document;
    QCOMPARE(body.toPlainText(), u"Bericht mit Fußnote1 und weiter.\nEin Rahmen folgt:\nText im Rahmen\n"
                                 "Eine Form: danach.\nText in der Form\nZweite Fußnote2 Ende.\n"
                                 "1\tDie Fußnote zum Bericht.\n2\tNoch eine."_s);
    // The mark in the text is raised as the word processor raised it.
    bool raised = false;
    // Searches the first block for fragments whose text is exactly "1"; the last such fragment
    // decides the result.
    for (auto it = body.firstBlock().begin(); !it.atEnd(); ++it) {
        if (it.fragment().text() == u"1")
            raised = it.fragment().charFormat().verticalAlignment() == QTextCharFormat::AlignSuperScript;
    }
    QVERIFY(raised);
}

// Each row holds damaged or extreme RTF and the words that must still appear, in order, in the
// text read. Every row must read without failing.
void TstRtfReader::hostileInput_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QStringList>("words"); // what the text read must hold, in order

    // Damaged structure.
    QTest::newRow("unclosed groups") << QByteArray("{\\rtf1 a{\\b b{\\i c") << QStringList{u"abc"_s};
    QTest::newRow("extra closing braces") << QByteArray("{\\rtf1 a}}}}") << QStringList{u"a"_s};
    // A \bin length far larger than the remaining input consumes the rest, so only "a" remains. A
    // negative length reads as no data, and "b" stays text.
    QTest::newRow("huge \\bin") << QByteArray("{\\rtf1 a\\bin999999999999 xyz}") << QStringList{u"a"_s};
    QTest::newRow("negative \\bin") << QByteArray("{\\rtf1 a\\bin-5 b}") << QStringList{u"ab"_s};
    // The malformed \' escapes themselves vanish while the letters after the first one stay,
    // giving "azzb"; nothing is left of the trailing "\'4".
    QTest::newRow("broken hex escape") << QByteArray("{\\rtf1 a\\'zzb\\'4}") << QStringList{u"azzb"_s};
    QTest::newRow("backslash at the end") << QByteArray("{\\rtf1 a\\") << QStringList{u"a"_s};
    QTest::newRow("huge numbers") << QByteArray("{\\rtf1\\fs99999999999999\\li-99999999999 a\\u99999999 b}")
                                  << QStringList{u"a"_s};
    QTest::newRow("picture of bad hex") << QByteArray("{\\rtf1 a{\\pict\\pngblip zz-qq}b}") << QStringList{u"ab"_s};
    QTest::newRow("picture of broken png")
        << QByteArray("{\\rtf1 a{\\pict\\pngblip 89504e470d0a1a0a0000}b}") << QStringList{u"ab"_s};
    // \cell outside any \trowd still keeps each cell's text.
    QTest::newRow("cells without rows") << QByteArray("{\\rtf1\\intbl a\\cell b\\cell}") << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("row without cell definitions")
        << QByteArray("{\\rtf1\\trowd \\intbl a\\cell b\\cell\\row c}") << QStringList{u"a"_s, u"b"_s, u"c"_s};
    QTest::newRow("more cells than definitions")
        << QByteArray("{\\rtf1\\trowd\\cellx1000\\intbl a\\cell b\\cell c\\cell\\row}")
        << QStringList{u"a"_s, u"b"_s, u"c"_s};
    // \clvmrg and \clmrg mark cells merged into a previous cell that does not exist; both texts
    // must still be kept.
    QTest::newRow("merge without a first cell")
        << QByteArray("{\\rtf1\\trowd\\clvmrg\\cellx1000\\clmrg\\cellx2000\\intbl a\\cell b\\cell\\row}")
        << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("bookmark end without start") << QByteArray("{\\rtf1 a{\\*\\bkmkend x}b}") << QStringList{u"ab"_s};
    QTest::newRow("header inside a header") << QByteArray("{\\rtf1{\\header a{\\header b}}c}") << QStringList{u"c"_s};
    QTest::newRow("list table nonsense")
        << QByteArray("{\\rtf1{\\*\\listtable{\\list{\\listlevel{\\leveltext\\'ff;}}\\listid-1}}"
                      "{\\*\\listoverridetable{\\listoverride\\listid-1\\ls0}}\\ls0\\ilvl99 a\\par\\ls-5 b}")
        << QStringList{u"a"_s, u"b"_s};

    // Numbers at and beyond the ends of every range.
    const QByteArray png = fixture(u"picture.png"_s).toHex();
    // The rows from here use numbers at and past the 32-bit limits. Each must still read, keep its
    // words, and survive the write-and-read round trip in hostileInput.
    QTest::newRow("\\cellx near 2^31")
        << QByteArray("{\\rtf1\\trowd\\cellx2147483647\\cellx5\\pard\\intbl a\\cell b\\cell\\row}")
        << QStringList{u"a"_s, u"b"_s};
    // 99999999999999999999 does not fit in 64 bits, and 2147483648 is one past the largest 32-bit
    // int.
    QTest::newRow("\\cellx beyond any range")
        << QByteArray("{\\rtf1\\trowd\\cellx99999999999999999999\\cellx-99999999999999\\cellx2147483648"
                      "\\pard\\intbl a\\cell b\\cell c\\cell\\row d}")
        << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
    QTest::newRow("\\trleft and \\cellx at both ends")
        << QByteArray("{\\rtf1\\trowd\\trleft2147483647\\trgaph-2147483648\\cellx-2147483648\\cellx2147483647"
                      "\\pard\\intbl a\\cell b\\cell\\row}")
        << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("cells without definitions after a wide one")
        << QByteArray("{\\rtf1\\trowd\\cellx2147483647\\pard\\intbl a\\cell b\\cell c\\cell d\\cell\\row}")
        << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
    QTest::newRow("\\li and \\fi in a deep list")
        << QByteArray("{\\rtf1\\pard\\ls1\\ilvl8\\li-2147483648\\fi-2147483648 a\\par"
                      "\\pard{\\*\\pn\\pnlvl2147483647}\\li2147483647\\ri-2147483648\\fi2147483647 b\\par}")
        << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("spacing and line heights")
        << QByteArray("{\\rtf1\\sb2147483647\\sa-2147483648\\sl-2147483648\\slmult1 a\\par"
                      "\\sl-2147483648\\slmult0 b\\par\\sl2147483647 c}")
        << QStringList{u"a"_s, u"b"_s, u"c"_s};
    QTest::newRow("\\fs") << QByteArray("{\\rtf1\\fs2147483647 a\\fs-2147483648 b\\fs0 c\\fs d}")
                          << QStringList{u"abcd"_s};
    QTest::newRow("\\picw, \\pich, goals and scales")
        << QByteArray("{\\rtf1 a{\\pict\\pngblip\\picw2147483647\\pich-2147483648\\picwgoal2147483647"
                      "\\pichgoal2147483647\\picscalex2147483647\\picscaley-5 " +
                      png + "}b}")
        << QStringList{u"a"_s, u"b"_s};
    // A \bin count of 2^31 - 1 far exceeds the input, so "xyz" is consumed and only "a" remains;
    // -2^31 reads as no data.
    QTest::newRow("\\bin of 2^31 - 1") << QByteArray("{\\rtf1 a\\bin2147483647 xyz}") << QStringList{u"a"_s};
    QTest::newRow("\\bin of -2^31") << QByteArray("{\\rtf1 a\\bin-2147483648 b}") << QStringList{u"ab"_s};
    QTest::newRow("\\bin of 20 digits") << QByteArray("{\\rtf1 a{\\pict\\pngblip\\bin99999999999999999999 xyz}}")
                                        << QStringList{u"a"_s};
    QTest::newRow("\\u and \\uc") << QByteArray("{\\rtf1 a\\u2147483647?b\\u-2147483648?c\\uc2147483647 d}")
                                  << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
    QTest::newRow("list numbers") << QByteArray("{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc2147483647"
                                                "{\\leveltext\\'ff\\'09;}}\\listid-2147483648}}"
                                                "{\\*\\listoverridetable{\\listoverride\\listid-2147483648"
                                                "\\ls2147483647}}\\ls2147483647\\ilvl2147483647 a\\par"
                                                "\\ls-2147483648\\ilvl-2147483648 b}")
                                  << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("style numbers")
        << QByteArray("{\\rtf1{\\stylesheet{\\s2147483647\\sbasedon-2147483648\\b X;}{\\*\\cs-2147483648\\i Y;}}"
                      "\\s2147483647 a\\cs-2147483648 b\\s-2147483648 c}")
        << QStringList{u"abc"_s};
    QTest::newRow("font, colour and code page numbers")
        << QByteArray("{\\rtf1\\ansicpg2147483647\\deff-2147483648{\\fonttbl{\\f-2147483648\\fcharset2147483647 X;}}"
                      "{\\colortbl;\\red2147483647\\green-2147483648\\blue99999999999;}"
                      "\\f-2147483648\\cf2147483647\\highlight-2147483648\\cb1 a\\'e4 b}")
        << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("border widths and cell colours")
        << QByteArray("{\\rtf1\\trowd\\clbrdrt\\brdrs\\brdrw2147483647\\brdrcf-2147483648\\clcbpat2147483647"
                      "\\cellx1000\\pard\\intbl a\\cell\\row}")
        << QStringList{u"a"_s};
    QTest::newRow("page size and margins")
        << QByteArray("{\\rtf1\\paperw2147483647\\paperh-2147483648\\margl2147483647\\margr2147483647"
                      "\\margt-2147483648\\margbsxn2147483647 a}")
        << QStringList{u"a"_s};
    // Thirty digits overflow every integer type.
    QTest::newRow("thirty digits") << QByteArray("{\\rtf1\\li123456789012345678901234567890 a}") << QStringList{u"a"_s};
}

// Besides reading, each row's document is written with writeRtf and read again, and the plain text
// must come back unchanged.
void TstRtfReader::hostileInput()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QStringList, words);
    RichTextDocument doc;
    QString error;
    QVERIFY2(readRtf(rtf, doc, &error), qPrintable(error));
    const QString text = doc.body().document->toPlainText();
    QVERIFY2(containsInOrder(text, words), qPrintable(text));
    // What was read writes and reads again with the same text.
    RichTextDocument again;
    QVERIFY2(readRtf(writeRtf(doc), again, &error), qPrintable(error));
    QCOMPARE(again.body().document->toPlainText(), text);
    // Page width and height must stay positive whatever page values the input held.
    QVERIFY(doc.page.widthTwips > 0 && doc.page.heightTwips > 0);
}

// A first edge of 2^31 - 1 followed by an edge of 5 makes the edges run backwards; both cells must
// still become two columns.
void TstRtfReader::extremeCellEdgesKeepEveryCell()
{
    const QByteArray rtf = "{\\rtf1\\trowd\\cellx2147483647\\cellx5\\pard\\intbl a\\cell b\\cell\\row}";
    RichTextDocument doc;
    QVERIFY(readRtf(rtf, doc));
    QTextTable* table = firstTable(*doc.body().document);
    QVERIFY(table);
    QCOMPARE(table->columns(), 2);
    QCOMPARE(cellText(table->cellAt(0, 0)), u"a"_s);
    QCOMPARE(cellText(table->cellAt(0, 1)), u"b"_s);

    // Written again, the edges grow from left to right.
    const QByteArray written = writeRtf(doc);
    // Collects every signed \cellx value from the written RTF. There must be exactly two, both
    // positive and increasing.
    static const QRegularExpression cellx(u"\\\\cellx(-?\\d+)"_s);
    QList<qint64> edges;
    // The written bytes are read as Latin-1 for the regex; \cellx and its digits are ASCII, so
    // matching is unaffected.
    for (const QRegularExpressionMatch& m : cellx.globalMatch(QString::fromLatin1(written)))
        edges.append(m.captured(1).toLongLong());
    QCOMPARE(edges.size(), 2);
    QVERIFY2(0 < edges.at(0) && edges.at(0) < edges.at(1), written.constData());
    RichTextDocument again;
    QVERIFY(readRtf(written, again));
    table = firstTable(*again.body().document);
    QVERIFY(table);
    QCOMPARE(cellText(table->cellAt(0, 1)), u"b"_s);
}

void TstRtfReader::cellsBeyondTheGridKeepTheirText()
{
    // More cells than the table has columns, text in a cell merged into the
    // one before it and in a cell merged into the one above.
    QByteArray rtf = "{\\rtf1\\trowd";
    // One row defines 100 cell edges, 100 twips apart, and fills 100 cells with c0 to c99.
    for (int i = 1; i <= 100; ++i)
        rtf += "\\cellx" + QByteArray::number(i * 100);
    rtf += "\\pard\\intbl";
    for (int i = 0; i < 100; ++i)
        rtf += " c" + QByteArray::number(i) + "\\cell";
    // The second row opens a vertical merge in its first cell and merges its second cell
    // horizontally into the first. The third row continues the vertical merge, so "merged" and
    // "below" sit in covered cells.
    rtf += "\\row\\trowd\\clvmgf\\cellx1000\\clmrg\\cellx2000\\pard\\intbl first\\cell merged\\cell\\row"
           "\\trowd\\clvmrg\\cellx1000\\cellx2000\\pard\\intbl below\\cell\\cell\\row\\pard after}";
    RichTextDocument doc;
    QVERIFY(readRtf(rtf, doc));
    const QString text = doc.body().document->toPlainText();
    static const QRegularExpression separators(u"\\s+"_s);
    // The check compares words, not exact layout, so it does not depend on where covered-cell text
    // ends up; only "after" must come last.
    const QStringList words = text.split(separators, Qt::SkipEmptyParts);
    for (int i = 0; i < 100; ++i)
        QVERIFY2(words.contains(u"c%1"_s.arg(i)), qPrintable(text));
    for (const QString& word : {u"first"_s, u"merged"_s, u"below"_s})
        QVERIFY2(words.contains(word), qPrintable(text));
    QCOMPARE(words.last(), u"after"_s);
}

void TstRtfReader::notRtf()
{
    // Empty data, plain text, a misspelled header and a header cut short are all rejected with the
    // same message.
    for (const QByteArray& data : {QByteArray(), QByteArray("Hallo"), QByteArray("{\\rtx1 a}"), QByteArray("{\\rt")}) {
        RichTextDocument doc;
        // Filling the document with "alt" first shows that a failed read leaves it empty instead
        // of keeping the old content.
        QTextCursor(doc.body().document.get()).insertText(u"alt"_s);
        QString error;
        QVERIFY(!readRtf(data, doc, &error));
        QCOMPARE(error, u"Die Daten sind kein RTF-Dokument."_s);
        QVERIFY(doc.body().document->isEmpty());
    }
}

void TstRtfReader::tooDeep()
{
    // 100000 nested groups must fail with the nesting error, while 500 stay within the limit and
    // read normally.
    const QByteArray deep = "{\\rtf1 " + QByteArray(100000, '{') + "a" + QByteArray(100000, '}') + "}";
    QTextDocument doc;
    QString error;
    QVERIFY(!readRtf(deep, doc, &error));
    QCOMPARE(error, u"Die RTF-Daten sind zu tief verschachtelt."_s);
    // Nesting within the limit reads.
    const QByteArray fine = "{\\rtf1 " + QByteArray(500, '{') + "a" + QByteArray(500, '}') + "}";
    // The same document is reused after the failed read and must hold only "a" afterwards.
    QVERIFY(readRtf(fine, doc, &error));
    QCOMPARE(doc.toPlainText(), u"a"_s);
}

void TstRtfReader::hostileButWellFormed()
{
    // Many lists, a long chain of styles, many bookmarks never ended, many
    // vertically merged cells, many code pages: all read in one pass.
    QByteArray rtf = "{\\rtf1{\\stylesheet";
    // Styles 1 to 20 each derive from the one before, so style 20 ends a 20-step chain, and its
    // italic must still reach "x".
    for (int i = 1; i <= 20; ++i)
        rtf += "{\\s" + QByteArray::number(i) + "\\sbasedon" + QByteArray::number(i - 1) + "\\b\\i\\fs20\\qc\\sb10 S;}";
    rtf += "}";
    for (int i = 0; i < 20000; ++i) {
        // Each of 20000 paragraphs names a different list and code page, none of them defined, and
        // opens bookmark b<i> while closing an unrelated c<i>.
        rtf += "\\pard\\s20\\ls" + QByteArray::number(i) + "\\ansicpg" + QByteArray::number(1000 + i) +
               " \\'e4{\\*\\bkmkstart b" + QByteArray::number(i) + "}x{\\*\\bkmkend c" + QByteArray::number(i) +
               "}\\par";
    }
    rtf += "\\pard\\trowd\\clvmgf\\cellx1000\\intbl a\\cell\\row";
    // 3000 rows continue the vertical merge started by the row before the loop.
    for (int i = 0; i < 3000; ++i)
        rtf += "\\trowd\\clvmrg\\cellx1000\\intbl\\cell\\row";
    rtf += "\\pard z}";
    RichTextDocument doc;
    QString error;
    QVERIFY2(readRtf(rtf, doc, &error), qPrintable(error));
    // All 20000 bookmark starts are kept, although none of them is ever closed.
    QCOMPARE(doc.body().bookmarks.size(), 20000);
    QVERIFY(doc.body().document->toPlainText().endsWith(u"z"_s));
    QVERIFY(formatOf(*doc.body().document, u"x"_s).fontItalic());
}

void TstRtfReader::tooLong()
{
    RtfLimits limits;
    limits.maxDocumentChars = 100;
    QTextDocument doc;
    QString error;
    // 90 characters fit a limit of 100. 60 + 60 plus the paragraph break exceed it, so that read
    // fails and leaves the document empty.
    QVERIFY(readRtf("{\\rtf1 " + QByteArray(90, 'a') + "}", doc, &error, limits));
    QVERIFY(!readRtf("{\\rtf1 " + QByteArray(60, 'a') + "\\par " + QByteArray(60, 'b') + "}", doc, &error, limits));
    QCOMPARE(error, u"Das Dokument ist zu groß."_s);
    QVERIFY(doc.isEmpty());

    // Empty paragraphs count as well.
    limits = RtfLimits{};
    limits.maxDocumentItems = 1000;
    QByteArray manyParagraphs = "{\\rtf1 ";
    // 999 \par make 1000 paragraphs, exactly the maxDocumentItems limit of 1000; two more \par go
    // past it.
    for (int i = 0; i < 999; ++i)
        manyParagraphs += "\\par";
    QVERIFY(readRtf(manyParagraphs + "}", doc, &error, limits));
    QVERIFY(!readRtf(manyParagraphs + "\\par\\par}", doc, &error, limits));
    QCOMPARE(error, u"Das Dokument ist zu groß."_s);

    // So do headers, footnotes and text boxes, empty ones too.
    for (const QByteArray& story :
         {QByteArray("{\\header}"), QByteArray("{\\footnote}"), QByteArray("{\\shp{\\*\\shpinst{\\shptxt}}}")}) {
        // 1001 empty headers, footnotes or text boxes exceed 1000 items even without any text.
        QVERIFY(!readRtf("{\\rtf1 " + story.repeated(1001) + "}", doc, &error, limits));
        QCOMPARE(error, u"Das Dokument ist zu groß."_s);
    }
}

void TstRtfReader::randomBytes()
{
    // A fixed seed makes every run generate the same 300 inputs, so any failure can be reproduced.
    QRandomGenerator random(4711);
    // The alphabet mixes RTF syntax characters with fragments of control words, so that random
    // strings often form real control words. The escape sequence adds two backslashes and a quote.
    static const char alphabet[] = "{}\\\\\\'abcdefuc0123456789-* ;\r\nparbinpictcellrowtrowdcellx";
    for (int round = 0; round < 300; ++round) {
        QByteArray data = "{\\rtf1 ";
        const int length = int(random.bounded(2000));
        for (int i = 0; i < length; ++i) {
            // Odd rounds append arbitrary bytes and even rounds draw from the alphabet; sizeof
            // minus one leaves out the string's terminating NUL.
            data.append(round % 2 ? char(random.bounded(256)) : alphabet[random.bounded(int(sizeof(alphabet) - 1))]);
        }
        RichTextDocument doc;
        QString error;
        // Failure is allowed, but only with a message; beyond that, the test only requires that
        // reading returns.
        if (!readRtf(data, doc, &error))
            QVERIFY(!error.isEmpty());
    }
}

void TstRtfReader::truncatedAnywhere()
{
    const QByteArray whole = fixture(u"libreoffice-template.rtf"_s);
    // Reads prefixes of the template fixture cut every 97 bytes from length 5 onward. Each must
    // read successfully, so groups left open at the cut are accepted.
    for (qsizetype length = 5; length < whole.size(); length += 97) {
        RichTextDocument doc;
        QString error;
        QVERIFY2(readRtf(whole.left(length), doc, &error), qPrintable(error));
    }
}

// Page numbers as word processors write them keep their field for printing;
// other fields are their result.
void TstRtfReader::pageFieldsAndKeepWithNext()
{
    // The footer's PAGE result is bold, NUMPAGES carries a format switch, and DATE is an ordinary
    // field; \keepn is set on the first footer paragraph only.
    const QByteArray rtf = "{\\rtf1{\\footer\\pard\\keepn Seite {\\field{\\*\\fldinst { PAGE }}{\\fldrslt {\\b 2}}}"
                           " von {\\field{\\*\\fldinst NUMPAGES \\\\* MERGEFORMAT}{\\fldrslt 9}}"
                           " am {\\field{\\*\\fldinst DATE}{\\fldrslt 1.2.2024}}\\par\\pard Ende\\par}Text}";
    RichTextDocument doc;
    QString error;
    QVERIFY2(readRtf(rtf, doc, &error), qPrintable(error));
    const TextBlock* footer = doc.findBlock(BlockKind::Footer);
    QVERIFY(footer);
    const QTextDocument& text = *footer->document;
    QCOMPARE(text.toPlainText(), u"Seite 2 von 9 am 1.2.2024\nEnde"_s);
    // PAGE and NUMPAGES results carry their field name in PageField, without the MERGEFORMAT
    // switch, and keep their own character format such as bold.
    QCOMPARE(formatOf(text, u"2"_s).stringProperty(PageField), u"PAGE"_s);
    QVERIFY(formatOf(text, u"2"_s).fontWeight() >= QFont::Bold);
    QCOMPARE(formatOf(text, u"9"_s).stringProperty(PageField), u"NUMPAGES"_s);
    QVERIFY(!formatOf(text, u"1.2.2024"_s).hasProperty(PageField));
    QVERIFY(!formatOf(text, u"Seite"_s).hasProperty(PageField));
    QVERIFY(!formatOf(text, u" von "_s).hasProperty(PageField));
    QVERIFY(text.firstBlock().blockFormat().boolProperty(ParagraphKeepWithNext));
    // \pard before "Ende" resets the paragraph properties, so keep-with-next does not carry over
    // to the last block.
    QVERIFY(!text.lastBlock().blockFormat().boolProperty(ParagraphKeepWithNext));
}

ORVIK_TEST_MAIN(TstRtfReader)
#include "tst_rtfreader.moc"
