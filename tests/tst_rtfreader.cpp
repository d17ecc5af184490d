// The RTF reader on what word processors write (LibreOffice, WordPad) and on
// damaged input.

#include "richtext/rtf.h"
#include "richtexttests.h"

#include <QRandomGenerator>
#include <QTextList>
#include <QTextTable>
#include <QtTest>

using namespace richtext;
using namespace richtexttests;
using namespace Qt::StringLiterals;

namespace {

QString cellText(const QTextTableCell& cell)
{
    QTextCursor sel = cell.firstCursorPosition();
    sel.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return sel.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

QTextTable* firstTable(const QTextDocument& document)
{
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame))
            return table;
    }
    return nullptr;
}

bool isBold(const QTextCharFormat& f)
{
    return f.fontWeight() >= QFont::DemiBold;
}

} // namespace

class TstRtfReader : public QObject
{
    Q_OBJECT

private slots:
    void wordPad();
    void libreOfficeFormats();
    void libreOfficeTemplate();
    void controlWords_data();
    void controlWords();
    void binaryPicture();
    void shapePicture();
    void damagedInput_data();
    void damagedInput();
    void notRtf();
    void tooDeep();
    void tooLong();
    void hostileButWellFormed();
    void randomBytes();
    void truncatedAnywhere();
};

void TstRtfReader::wordPad()
{
    QTextDocument doc;
    QString error;
    QVERIFY2(readRtf(fixture(QStringLiteral("wordpad.rtf")), doc, &error), qPrintable(error));
    QCOMPARE(doc.toPlainText(),
             QStringLiteral(
                 "Grüße aus München: fett, kursiv, unterstrichen, durch.\nRot und Blau fett\nErster Punkt\n"
                 "Zweiter Punkt\nNummer eins\nNummer zwei\nZentriert Ende\nZelle links\nZelle zwei\nRechts €  Euro € "
                 "Verweis"));
    QVERIFY(isBold(formatOf(doc, QStringLiteral("fett"))));
    QVERIFY(!isBold(formatOf(doc, QStringLiteral(", kursiv"))));
    QVERIFY(formatOf(doc, QStringLiteral("kursiv")).fontItalic());
    QVERIFY(formatOf(doc, QStringLiteral("unterstrichen")).fontUnderline());
    QVERIFY(formatOf(doc, QStringLiteral("durch")).fontStrikeOut());
    QCOMPARE(formatOf(doc, QStringLiteral("Grüße")).font().family(), QStringLiteral("Calibri"));
    QCOMPARE(formatOf(doc, QStringLiteral("Grüße")).fontPointSize(), 11.0);
    QCOMPARE(formatOf(doc, QStringLiteral("Rot")).foreground().color(), QColor(255, 0, 0));
    QVERIFY(!formatOf(doc, QStringLiteral(" und ")).hasProperty(QTextFormat::ForegroundBrush));
    QCOMPARE(formatOf(doc, QStringLiteral("Blau fett")).foreground().color(), QColor(0, 77, 187));
    QVERIFY(isBold(formatOf(doc, QStringLiteral("Blau fett"))));

    const QTextBlockFormat first = doc.firstBlock().blockFormat();
    QCOMPARE(first.bottomMargin(), 200 / 15.0);
    QCOMPARE(first.lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
    QCOMPARE(first.lineHeight(), 115.0);

    QTextList* bullets = blockWith(doc, QStringLiteral("Erster Punkt")).textList();
    QVERIFY(bullets);
    QCOMPARE(bullets->format().style(), QTextListFormat::ListDisc);
    QCOMPARE(blockWith(doc, QStringLiteral("Zweiter Punkt")).textList(), bullets);
    QTextList* numbers = blockWith(doc, QStringLiteral("Nummer zwei")).textList();
    QVERIFY(numbers && numbers != bullets);
    QCOMPARE(numbers->format().style(), QTextListFormat::ListDecimal);
    QCOMPARE(numbers->itemText(blockWith(doc, QStringLiteral("Nummer zwei"))), QStringLiteral("2."));
    QVERIFY(!blockWith(doc, QStringLiteral("Zentriert")).textList());

    // The metafile picture is left out; the text around it stays.
    QCOMPARE(blockWith(doc, QStringLiteral("Zentriert")).text(), QStringLiteral("Zentriert Ende"));
    QCOMPARE(blockWith(doc, QStringLiteral("Zentriert")).blockFormat().alignment(), Qt::AlignHCenter);
    QCOMPARE(blockWith(doc, QStringLiteral("Rechts")).blockFormat().alignment(), Qt::AlignRight);
    const QTextCharFormat link = formatOf(doc, QStringLiteral("Verweis"));
    QVERIFY(link.isAnchor());
    QCOMPARE(link.anchorHref(), QStringLiteral("http://www.example.com/"));
    QVERIFY(link.fontUnderline());

    QTextTable* table = firstTable(doc);
    QVERIFY(table);
    QCOMPARE(table->rows(), 1);
    QCOMPARE(table->columns(), 2);
    QCOMPARE(cellText(table->cellAt(0, 1)), QStringLiteral("Zelle zwei"));
    QVERIFY(isBold(formatOf(doc, QStringLiteral("links"))));
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    QCOMPARE(widths.at(0).rawValue(), (4536 + 108) / 15.0);
    QCOMPARE(widths.at(1).rawValue(), (9180 - 4536) / 15.0);
    QCOMPARE(table->cellAt(0, 0).format().toTableCellFormat().leftBorder(), 10 / 15.0);
}

void TstRtfReader::libreOfficeFormats()
{
    QTextDocument doc;
    QString error;
    QVERIFY2(readRtf(fixture(QStringLiteral("libreoffice-formats.rtf")), doc, &error), qPrintable(error));
    const QString text = doc.toPlainText();
    QVERIFY(text.startsWith(QStringLiteral("Wochenbericht für Jürgen Müßig – Größe unterstrichen durch x2 H2O\n")));
    QVERIFY(text.contains(QStringLiteral("Link: Beispiel Ende. Euro € Ω 中")));

    QVERIFY(isBold(formatOf(doc, QStringLiteral("Wochenbericht"))));
    QVERIFY(!isBold(formatOf(doc, QStringLiteral(" für "))));
    QVERIFY(formatOf(doc, QStringLiteral("Jürgen")).fontItalic());
    QVERIFY(formatOf(doc, QStringLiteral("unterstrichen")).fontUnderline());
    QVERIFY(formatOf(doc, QStringLiteral("durch")).fontStrikeOut());
    const QTextBlock heading = doc.firstBlock();
    QCOMPARE(heading.blockFormat().alignment(), Qt::AlignHCenter);
    // "x" then a superscript "2"; "H" then a subscript "2".
    QList<QTextCharFormat::VerticalAlignment> twos;
    for (auto it = heading.begin(); !it.atEnd(); ++it) {
        if (it.fragment().text() == u"2")
            twos.append(it.fragment().charFormat().verticalAlignment());
    }
    QCOMPARE(twos, (QList{QTextCharFormat::AlignSuperScript, QTextCharFormat::AlignSubScript}));

    QCOMPARE(formatOf(doc, QStringLiteral("Rot")).foreground().color(), QColor(255, 0, 0));
    QCOMPARE(formatOf(doc, QStringLiteral("gelb hinterlegt")).background().color(), QColor(255, 255, 0));
    const QTextCharFormat courier = formatOf(doc, QStringLiteral("Courier"));
    QCOMPARE(courier.font().family(), QStringLiteral("Courier New"));
    QCOMPARE(courier.fontPointSize(), 18.0);
    QCOMPARE(formatOf(doc, QStringLiteral("Rot")).font().family(), QStringLiteral("Liberation Serif"));

    const QTextBlockFormat justified = blockWith(doc, QStringLiteral("Blocksatz")).blockFormat();
    QCOMPARE(justified.alignment(), Qt::AlignJustify);
    QCOMPARE(justified.leftMargin(), 567 / 15.0);
    QCOMPARE(justified.bottomMargin(), 283 / 15.0);
    QCOMPARE(blockWith(doc, QStringLiteral("Rechts")).blockFormat().alignment(), Qt::AlignRight);

    QTextList* bullets = blockWith(doc, QStringLiteral("Punkt eins")).textList();
    QVERIFY(bullets);
    QCOMPARE(bullets->format().style(), QTextListFormat::ListDisc);
    QCOMPARE(bullets->count(), 2);
    QCOMPARE(blockWith(doc, QStringLiteral("Punkt eins")).blockFormat().textIndent(), 0.0);
    QCOMPARE(blockWith(doc, QStringLiteral("Punkt eins")).blockFormat().leftMargin(), 0.0);
    QTextList* sub = blockWith(doc, QStringLiteral("Unterpunkt")).textList();
    QVERIFY(sub && sub != bullets);
    QCOMPARE(sub->format().indent(), 2);
    QTextList* numbers = blockWith(doc, QStringLiteral("Zweitens")).textList();
    QVERIFY(numbers);
    QCOMPARE(numbers->format().style(), QTextListFormat::ListDecimal);
    QCOMPARE(numbers->itemText(blockWith(doc, QStringLiteral("Zweitens"))), QStringLiteral("2."));

    QTextTable* table = firstTable(doc);
    QVERIFY(table);
    QCOMPARE(table->rows(), 3);
    QCOMPARE(table->columns(), 3);
    QCOMPARE(cellText(table->cellAt(0, 0)), QStringLiteral("A1"));
    QCOMPARE(cellText(table->cellAt(0, 2)), QStringLiteral("C1"));
    QCOMPARE(cellText(table->cellAt(1, 0)), QStringLiteral("AB2 verbunden"));
    QCOMPARE(table->cellAt(1, 0).columnSpan(), 2);
    QCOMPARE(cellText(table->cellAt(1, 2)), QStringLiteral("C2-3"));
    QCOMPARE(table->cellAt(1, 2).rowSpan(), 2);
    QCOMPARE(cellText(table->cellAt(2, 1)), QStringLiteral("B3"));
    QVERIFY(table->cellAt(0, 0).format().toTableCellFormat().topBorder() > 0);

    const QTextCharFormat link = formatOf(doc, QStringLiteral("Beispiel"));
    QVERIFY(link.isAnchor());
    QCOMPARE(link.anchorHref(), QStringLiteral("https://example.org/x?a=1"));
    QVERIFY(!formatOf(doc, QStringLiteral(" Ende.")).isAnchor());

    // The PNG comes through byte for byte; its metafile twin is left out.
    const QList<QTextImageFormat> found = pictures(doc);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.at(0).property(PictureData).toByteArray(), fixture(QStringLiteral("picture.png")));
    QCOMPARE(found.at(0).property(PictureTwips).toSize(), QSize(600, 300));
}

void TstRtfReader::libreOfficeTemplate()
{
    RichTextDocument doc;
    QString error;
    QVERIFY2(readRtf(fixture(QStringLiteral("libreoffice-template.rtf")), doc, &error), qPrintable(error));
    QCOMPARE(doc.page.widthTwips, 11906);
    QCOMPARE(doc.page.heightTwips, 16838);
    QCOMPARE(doc.page.marginLeftTwips, 1134);
    QCOMPARE(doc.page.marginRightTwips, 850);

    const TextBlock& body = doc.body();
    QCOMPARE(bookmarkText(body, QStringLiteral("BOOKMChecked")), QStringLiteral("☒"));
    QCOMPARE(bookmarkText(body, QStringLiteral("BOOKMUnchecked")), QStringLiteral("☐"));
    QCOMPARE(bookmarkText(body, QStringLiteral("BOOKMBetrieb")), QStringLiteral("X"));
    QCOMPARE(bookmarkText(body, QStringLiteral("BOOKMRichText")), QStringLiteral("%%BenutzerdefinierterRichText%%"));
    QVERIFY(body.document->toPlainText().contains(QStringLiteral("Name: %%NameAzubi%% fett und blau kursiv")));
    QVERIFY(isBold(formatOf(*body.document, QStringLiteral("fett"))));
    QCOMPARE(formatOf(*body.document, QStringLiteral("blau kursiv")).foreground().color(), QColor(0, 0, 255));

    const TextBlock* header = doc.findBlock(BlockKind::Header);
    QVERIFY(header);
    QCOMPARE(header->document->toPlainText(), QStringLiteral("Kopf %%NameAzubi2%% Seite"));
    const TextBlock* footer = doc.findBlock(BlockKind::Footer);
    QVERIFY(footer);
    QCOMPARE(footer->document->toPlainText(), QStringLiteral("Fuß %%Datum1%% %%Datum2%%"));
    QVERIFY(!body.document->toPlainText().contains(QStringLiteral("Kopf")));

    QTextTable* table = firstTable(*body.document);
    QVERIFY(table);
    QCOMPARE(table->rows(), 2);
    QCOMPARE(table->columns(), 3);
    QCOMPARE(cellText(table->cellAt(0, 1)), QStringLiteral("Zelle 2 breit"));
    QCOMPARE(table->cellAt(0, 1).columnSpan(), 2);
    QCOMPARE(cellText(table->cellAt(1, 2)), QStringLiteral("Zelle 5"));

    const QList<QTextImageFormat> found = pictures(*body.document);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.at(0).property(PictureData).toByteArray(), fixture(QStringLiteral("picture.jpg")));
    QCOMPARE(found.at(0).property(PictureKind).toByteArray(), QByteArrayLiteral("jpeg"));
}

void TstRtfReader::controlWords_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");

    QTest::newRow("\\uc2 skips two") << QByteArray("{\\rtf1\\uc2 a\\u8364\\'80\\'80b}") << QStringLiteral("a€b");
    QTest::newRow("\\uc0 skips none") << QByteArray("{\\rtf1\\uc0 a\\u8364 b}") << QStringLiteral("a€b");
    QTest::newRow("\\uc in a group only") << QByteArray("{\\rtf1{\\uc2 \\u937 xy}\\u937 xz}") << QStringLiteral("ΩΩz");
    QTest::newRow("negative \\u") << QByteArray("{\\rtf1\\u-3913 ?}") << QString(QChar(0xF0B7));
    QTest::newRow("surrogates") << QByteArray("{\\rtf1\\u-10179?\\u-8704?}") << QStringLiteral("😀");
    QTest::newRow("code page 1251") << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \\'c0\\'e1\\'e2}")
                                    << QStringLiteral("Абв");
    QTest::newRow("font charset") << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset238 Arial CE;}}"
                                                "\\f0\\'e4 \\f1\\'e4\\'b9}")
                                  << QStringLiteral("ä äą");
    QTest::newRow("default cp1252") << QByteArray("{\\rtf1 \\'80\\'84\\'93\\'e4}") << QStringLiteral("€„“ä");
    QTest::newRow("ignorable destination") << QByteArray("{\\rtf1 a{\\*\\unbekannt b{c}}d}") << QStringLiteral("ad");
    QTest::newRow("known destinations skipped")
        << QByteArray(
               "{\\rtf1{\\info{\\title T}{\\author A}}{\\stylesheet{\\s0 Normal;}}{\\*\\generator G;}"
               "{\\*\\themedata 0102}{\\*\\colorschememapping 3c}{\\*\\latentstyles\\lsdstimax376{\\lsdlockedexcept x}}"
               "Text}")
        << QStringLiteral("Text");
    QTest::newRow("unknown words ignored") << QByteArray("{\\rtf1\\foo\\bar12 a\\baz-3 b}") << QStringLiteral("ab");
    QTest::newRow("escapes") << QByteArray("{\\rtf1 \\{x\\}\\\\}") << QStringLiteral("{x}\\");
    QTest::newRow("line, tab, specials")
        << QByteArray("{\\rtf1 a\\line b\\tab c\\~d\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote}")
        << QStringLiteral("a") + QChar(QChar::LineSeparator) + QStringLiteral("b\tc") + QChar(0xA0) +
               QStringLiteral("d—–•‘’“”");
    QTest::newRow("paragraphs") << QByteArray("{\\rtf1 a\\par b\\par\\par c\\par}") << QStringLiteral("a\nb\n\nc");
    QTest::newRow("backslash newline is a paragraph") << QByteArray("{\\rtf1 a\\\nb}") << QStringLiteral("a\nb");
    QTest::newRow("raw line breaks ignored") << QByteArray("{\\rtf1 a\r\nb\nc}") << QStringLiteral("abc");
    QTest::newRow("fields show their result")
        << QByteArray("{\\rtf1{\\field{\\*\\fldinst { PAGE }}{\\fldrslt {3}}} Seite}") << QStringLiteral("3 Seite");
    QTest::newRow("hidden text") << QByteArray("{\\rtf1 a{\\v versteckt}b}") << QStringLiteral("ab");
    QTest::newRow("list text replaced by the list")
        << QByteArray("{\\rtf1{\\listtext 1.\\tab}a\\par{\\pntext 2.\\tab}b}") << QStringLiteral("a\nb");
    QTest::newRow("font table without groups")
        << QByteArray("{\\rtf1{\\fonttbl\\f0\\fswiss Arial;\\f1\\froman Times;}\\f1 x}") << QStringLiteral("x");
    QTest::newRow("text after the document") << QByteArray("{\\rtf1 a}b}c") << QStringLiteral("a");
    QTest::newRow("leading blanks and bom") << QByteArray("\xef\xbb\xbf \r\n{\\rtf1 a}") << QStringLiteral("a");
    QTest::newRow("section and page breaks") << QByteArray("{\\rtf1 a\\sect b\\page c}") << QStringLiteral("a\nb\nc");
}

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
    QCOMPARE(blocks.join(QLatin1Char('\n')), text);
}

void TstRtfReader::binaryPicture()
{
    const QByteArray png = fixture(QStringLiteral("picture.png"));
    const QByteArray rtf =
        "{\\rtf1 a{\\pict\\pngblip\\picwgoal300\\pichgoal150\\bin" + QByteArray::number(png.size()) + " " + png + "}b}";
    QTextDocument doc;
    QVERIFY(readRtf(rtf, doc));
    const QList<QTextImageFormat> found = pictures(doc);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.at(0).property(PictureData).toByteArray(), png);
    QCOMPARE(doc.toPlainText(), QStringLiteral("a") + QChar(QChar::ObjectReplacementCharacter) + QStringLiteral("b"));

    // Over the limit: left out, the text stays.
    RtfLimits small;
    small.maxPictureBytes = 10;
    QTextDocument limited;
    QVERIFY(readRtf(rtf, limited, nullptr, small));
    QCOMPARE(limited.toPlainText(), QStringLiteral("ab"));
}

void TstRtfReader::shapePicture()
{
    // A drawing object's picture is read once; its fallback result is not.
    const QByteArray hex = fixture(QStringLiteral("picture.png")).toHex();
    const QByteArray rtf = "{\\rtf1 a{\\shp{\\*\\shpinst\\shpleft0{\\sp{\\sn pib}{\\sv {\\pict\\pngblip " + hex +
                           "}}}{\\sp{\\sn fLine}{\\sv 0}}}{\\shprslt{\\pict\\pngblip " + hex +
                           "}}}b{\\shp{\\*\\shpinst{\\sp{\\sn x}}}" + "{\\shprslt c}}}";
    QTextDocument doc;
    QVERIFY(readRtf(rtf, doc));
    QCOMPARE(pictures(doc).size(), 1);
    QCOMPARE(doc.toPlainText(), QStringLiteral("a") + QChar(QChar::ObjectReplacementCharacter) + QStringLiteral("bc"));
}

void TstRtfReader::damagedInput_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QStringList>("words"); // what the text read must hold, in order

    QTest::newRow("unclosed groups") << QByteArray("{\\rtf1 a{\\b b{\\i c") << QStringList{u"abc"_s};
    QTest::newRow("extra closing braces") << QByteArray("{\\rtf1 a}}}}") << QStringList{u"a"_s};
    QTest::newRow("huge \\bin") << QByteArray("{\\rtf1 a\\bin999999999999 xyz}") << QStringList{u"a"_s};
    QTest::newRow("negative \\bin") << QByteArray("{\\rtf1 a\\bin-5 b}") << QStringList{u"ab"_s};
    QTest::newRow("broken hex escape") << QByteArray("{\\rtf1 a\\'zzb\\'4}") << QStringList{u"azzb"_s};
    QTest::newRow("backslash at the end") << QByteArray("{\\rtf1 a\\") << QStringList{u"a"_s};
    QTest::newRow("huge numbers") << QByteArray("{\\rtf1\\fs99999999999999\\li-99999999999 a\\u99999999 b}")
                                  << QStringList{u"a"_s};
    QTest::newRow("picture of bad hex") << QByteArray("{\\rtf1 a{\\pict\\pngblip zz-qq}b}") << QStringList{u"ab"_s};
    QTest::newRow("picture of broken png")
        << QByteArray("{\\rtf1 a{\\pict\\pngblip 89504e470d0a1a0a0000}b}") << QStringList{u"ab"_s};
    QTest::newRow("cells without rows") << QByteArray("{\\rtf1\\intbl a\\cell b\\cell}") << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("row without cell definitions")
        << QByteArray("{\\rtf1\\trowd \\intbl a\\cell b\\cell\\row c}") << QStringList{u"a"_s, u"b"_s, u"c"_s};
    QTest::newRow("more cells than definitions")
        << QByteArray("{\\rtf1\\trowd\\cellx1000\\intbl a\\cell b\\cell c\\cell\\row}")
        << QStringList{u"a"_s, u"b"_s, u"c"_s};
    QTest::newRow("merge without a first cell")
        << QByteArray("{\\rtf1\\trowd\\clvmrg\\cellx1000\\clmrg\\cellx2000\\intbl a\\cell b\\cell\\row}")
        << QStringList{};
    QTest::newRow("bookmark end without start") << QByteArray("{\\rtf1 a{\\*\\bkmkend x}b}") << QStringList{u"ab"_s};
    QTest::newRow("header inside a header") << QByteArray("{\\rtf1{\\header a{\\header b}}c}") << QStringList{u"c"_s};
    QTest::newRow("list table nonsense")
        << QByteArray("{\\rtf1{\\*\\listtable{\\list{\\listlevel{\\leveltext\\'ff;}}\\listid-1}}"
                      "{\\*\\listoverridetable{\\listoverride\\listid-1\\ls0}}\\ls0\\ilvl99 a\\par\\ls-5 b}")
        << QStringList{u"a"_s, u"b"_s};
}

void TstRtfReader::damagedInput()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QStringList, words);
    RichTextDocument doc;
    QString error;
    QVERIFY2(readRtf(rtf, doc, &error), qPrintable(error));
    const QString text = doc.body().document->toPlainText();
    qsizetype from = 0;
    for (const QString& word : words) {
        const qsizetype at = text.indexOf(word, from);
        QVERIFY2(at >= 0, qPrintable(text));
        from = at + word.size();
    }
}

void TstRtfReader::notRtf()
{
    for (const QByteArray& data : {QByteArray(), QByteArray("Hallo"), QByteArray("{\\rtx1 a}"), QByteArray("{\\rt")}) {
        RichTextDocument doc;
        QTextCursor(doc.body().document.get()).insertText(QStringLiteral("alt"));
        QString error;
        QVERIFY(!readRtf(data, doc, &error));
        QCOMPARE(error, QStringLiteral("Die Daten sind kein RTF-Dokument."));
        QVERIFY(doc.body().document->isEmpty());
    }
}

void TstRtfReader::tooDeep()
{
    const QByteArray deep = "{\\rtf1 " + QByteArray(100000, '{') + "a" + QByteArray(100000, '}') + "}";
    QTextDocument doc;
    QString error;
    QVERIFY(!readRtf(deep, doc, &error));
    QCOMPARE(error, QStringLiteral("Die RTF-Daten sind zu tief verschachtelt."));
    // Nesting within the limit reads.
    const QByteArray fine = "{\\rtf1 " + QByteArray(500, '{') + "a" + QByteArray(500, '}') + "}";
    QVERIFY(readRtf(fine, doc, &error));
    QCOMPARE(doc.toPlainText(), QStringLiteral("a"));
}

void TstRtfReader::hostileButWellFormed()
{
    // Many lists, a long chain of styles, many bookmarks never ended, many
    // vertically merged cells, many code pages: all read in one pass.
    QByteArray rtf = "{\\rtf1{\\stylesheet";
    for (int i = 1; i <= 20; ++i)
        rtf += "{\\s" + QByteArray::number(i) + "\\sbasedon" + QByteArray::number(i - 1) + "\\b\\i\\fs20\\qc\\sb10 S;}";
    rtf += "}";
    for (int i = 0; i < 20000; ++i) {
        rtf += "\\pard\\s20\\ls" + QByteArray::number(i) + "\\ansicpg" + QByteArray::number(1000 + i) +
               " \\'e4{\\*\\bkmkstart b" + QByteArray::number(i) + "}x{\\*\\bkmkend c" + QByteArray::number(i) +
               "}\\par";
    }
    rtf += "\\pard\\trowd\\clvmgf\\cellx1000\\intbl a\\cell\\row";
    for (int i = 0; i < 3000; ++i)
        rtf += "\\trowd\\clvmrg\\cellx1000\\intbl\\cell\\row";
    rtf += "\\pard z}";
    RichTextDocument doc;
    QString error;
    QVERIFY2(readRtf(rtf, doc, &error), qPrintable(error));
    QCOMPARE(doc.body().bookmarks.size(), 20000);
    QVERIFY(doc.body().document->toPlainText().endsWith(QStringLiteral("z")));
    QVERIFY(formatOf(*doc.body().document, QStringLiteral("x")).fontItalic());
}

void TstRtfReader::tooLong()
{
    RtfLimits limits;
    limits.maxDocumentChars = 100;
    QTextDocument doc;
    QString error;
    QVERIFY(readRtf("{\\rtf1 " + QByteArray(90, 'a') + "}", doc, &error, limits));
    QVERIFY(!readRtf("{\\rtf1 " + QByteArray(60, 'a') + "\\par " + QByteArray(60, 'b') + "}", doc, &error, limits));
    QCOMPARE(error, QStringLiteral("Das Dokument ist zu groß."));
    QVERIFY(doc.isEmpty());

    // Empty paragraphs count as well.
    limits = RtfLimits{};
    limits.maxDocumentItems = 1000;
    QByteArray manyParagraphs = "{\\rtf1 ";
    for (int i = 0; i < 999; ++i)
        manyParagraphs += "\\par";
    QVERIFY(readRtf(manyParagraphs + "}", doc, &error, limits));
    QVERIFY(!readRtf(manyParagraphs + "\\par\\par}", doc, &error, limits));
    QCOMPARE(error, QStringLiteral("Das Dokument ist zu groß."));
}

void TstRtfReader::randomBytes()
{
    QRandomGenerator random(4711);
    static const char alphabet[] = "{}\\\\\\'abcdefuc0123456789-* ;\r\nparbinpictcellrowtrowdcellx";
    for (int round = 0; round < 300; ++round) {
        QByteArray data = "{\\rtf1 ";
        const int length = int(random.bounded(2000));
        for (int i = 0; i < length; ++i) {
            data.append(round % 2 ? char(random.bounded(256)) : alphabet[random.bounded(int(sizeof(alphabet) - 1))]);
        }
        RichTextDocument doc;
        QString error;
        if (!readRtf(data, doc, &error))
            QVERIFY(!error.isEmpty());
    }
}

void TstRtfReader::truncatedAnywhere()
{
    const QByteArray whole = fixture(QStringLiteral("libreoffice-template.rtf"));
    for (qsizetype length = 5; length < whole.size(); length += 97) {
        RichTextDocument doc;
        QString error;
        QVERIFY2(readRtf(whole.left(length), doc, &error), qPrintable(error));
    }
}

QTEST_MAIN(TstRtfReader)
#include "tst_rtfreader.moc"
