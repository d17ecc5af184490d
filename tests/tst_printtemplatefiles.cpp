/*
 * Checks the two staged print templates, one per ReportKind, and how fillPrintTemplate and
 * printDocument turn them into paper. The data-driven tests run once per kind through addKinds.
 * The structure test loads a template through TemplateDocument and checks its placeholders,
 * bookmarks, tables, keep-with-next flags, header and footer. The printing tests fill a template
 * with sampleValues, print it to a PDF in a temporary folder and read the pages back with
 * pdftotext and other poppler tools, skipping when those tools are absent. The width tests put a
 * picture or an RTF table into a report, fill the weekly template and compare the scaled sizes in
 * twips with worked values.
 */
#include "richtext/pagerenderer.h"
#include "richtext/pictures.h"
#include "richtext/printtemplate.h"
#include "richtext/richtextio.h"
#include "richtext/templatedocument.h"

#include "pdftext.h"
#include "richtexttests.h"
#include "testapplication.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextFrame>
#include <QTextTable>

using namespace richtext;
using namespace richtexttests;

// The two print templates that the build stages beside the template
// database: what printing requires of them, and how a filled sheet prints.
class TstPrintTemplateFiles : public QObject
{
    Q_OBJECT

private slots:
    void stagedBesideTheTemplateDatabase_data();
    void stagedBesideTheTemplateDatabase();
    void structure_data();
    void structure();
    void boxFontHasTheSymbols();
    void printedSheet_data();
    void printedSheet();
    void longReportSignedOnce_data();
    void longReportSignedOnce();
    void signatureBlockStaysTogether_data();
    void signatureBlockStaysTogether();
    void fullWidthPhotoAndTablePrintWhole();
    void picturesFitTheTextWidth_data();
    void picturesFitTheTextWidth();
    void tablesFitTheTextWidth_data();
    void tablesFitTheTextWidth();
};

namespace {

QString programFolder()
{
    // The program file's path is fixed at build time, and the templates are looked up in its
    // folder.
    return QFileInfo(QStringLiteral(ORVIK_PROGRAM_FILE)).absolutePath();
}

QString templatePath(ReportKind kind)
{
    return printTemplatePath(kind, programFolder());
}

void addKinds()
{
    // Shared by every data function that needs one row per template: "weekly" and "technical".
    QTest::addColumn<ReportKind>("kind");
    QTest::newRow("weekly") << ReportKind::Weekly;
    QTest::newRow("technical") << ReportKind::Technical;
}

int tableCount(const QTextDocument& document)
{
    int tables = 0;
    // Iterating the root frame visits only its direct children, so a table nested inside a cell is
    // not counted.
    for (auto it = document.rootFrame()->begin(); !it.atEnd(); ++it)
        tables += qobject_cast<QTextTable*>(it.currentFrame()) != nullptr;
    return tables;
}

// Finds the placeholders one after another as printing does; returns the
// first one that is missing or out of order.
QString firstMissing(QTextDocument& document, const QStringList& placeholders)
{
    TextFinder finder(&document);
    for (const QString& placeholder : placeholders) {
        if (!finder.findNext(placeholder))
            return placeholder;
    }
    // An empty string means every placeholder was found, in the given order.
    return {};
}

PrintValues sampleValues(ReportKind kind, int paragraphs)
{
    PrintValues values = samplePrintValues(kind);
    values.atTrainingCentre = true;
    RichTextDocument report;
    QTextCursor cursor(report.body().document.get());
    // Each paragraph is numbered ("Absatz 1:", "Absatz 2:", …) so the PDF tests can check that
    // every one was printed and can find the last. No block is inserted before the first, so the
    // report starts with it.
    for (int i = 1; i <= paragraphs; ++i) {
        if (i > 1)
            cursor.insertBlock();
        cursor.insertText(u"Absatz %1: Kaminkopf gereinigt, Abgaswege geprüft und die Messung an der Gastherme "
                          u"durchgeführt; der Meister zeigte, wie die Rußzahl ausgewertet wird."_s.arg(i));
    }
    // PrintValues carries the report as the body's text serialized in the native format, not as a
    // document.
    values.reportText = QString::fromLatin1(save(report.body(), Format::Native));
    return values;
}

// The text width of both templates: A4 less 2 cm and 1.5 cm.
constexpr int kTextWidth = 11906 - 1134 - 850;

QByteArray pngBytes(QSize size, const QColor& color)
{
    // The pixel size only shapes the file. The size a picture prints at is passed to insertPicture
    // separately, in twips.
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A table of one row whose cells are `edges` twips wide, as the RTF of a
// report gives them.
QByteArray tableRtf(const QList<int>& edges, const QString& lastCell = u"Ende"_s)
{
    // The 108 of \trgaph is the cell padding that the table width tests subtract on each side of a
    // cell.
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\trowd\\trgaph108\\trleft0";
    int edge = 0;
    for (const int width : edges) {
        // \cellx takes each cell's right edge from the row's start, so the widths are summed. For
        // example, {3000, 3000} gives \cellx3000 and then \cellx6000.
        edge += width;
        // Every cell gets a single left and right border 10 twips wide, which the picture-in-cell
        // rows also subtract.
        rtf += "\\clbrdrl\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx" + QByteArray::number(edge);
    }
    // Every cell but the last says "Zelle". The last holds lastCell, converted to Latin-1 because
    // the RTF is built as bytes.
    for (qsizetype i = 0; i < edges.size(); ++i)
        rtf +=
            "\\pard\\intbl\\f0\\fs20 " + (i + 1 < edges.size() ? QByteArray("Zelle") : lastCell.toLatin1()) + "\\cell";
    return rtf + "\\row\\pard\\par}";
}

QTextTable* firstTableAfter(const QTextDocument& document, const QString& text)
{
    // Only a table that starts after the block with this text counts, so tables earlier in the
    // document, such as the template's own, are passed over.
    const int from = blockWith(document, text).position();
    // childFrames() lists the root's frames in document order, so the first match is the nearest
    // table after the text. The function returns nullptr when none follows.
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame); table && table->firstPosition() > from)
            return table;
    }
    return nullptr;
}

} // namespace

void TstPrintTemplateFiles::stagedBesideTheTemplateDatabase_data()
{
    addKinds();
}

void TstPrintTemplateFiles::stagedBesideTheTemplateDatabase()
{
    QFETCH(ReportKind, kind);
    // The staged copy must open, lie in the same folder as the template database, and match the
    // source file in resources/templates byte for byte.
    QFile staged(templatePath(kind));
    QVERIFY2(staged.open(QIODevice::ReadOnly), qPrintable(staged.fileName()));
    QCOMPARE(QFileInfo(staged).absolutePath(), QFileInfo(QStringLiteral(ORVIK_TEMPLATE_DB)).absolutePath());
    QFile source(QStringLiteral(ORVIK_SOURCE_DIR "/resources/templates/") + printTemplateFileName(kind));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray data = staged.readAll();
    QCOMPARE(data, source.readAll());
    // The file must also be recognised by detectFormat as the native format.
    QCOMPARE(detectFormat(data), Format::Native);
}

void TstPrintTemplateFiles::structure_data()
{
    addKinds();
}

// Every placeholder and bookmark that printing fills, in the order in which
// it looks for them, read back through our RTF reader with the header,
// footer and tables.
void TstPrintTemplateFiles::structure()
{
    QFETCH(ReportKind, kind);
    TemplateDocument document;
    QString error;
    QVERIFY2(document.loadFile(templatePath(kind), &error), qPrintable(error));
    RichTextDocument& rich = document.document();
    // A4 in twips, 11906 by 16838, with the left and right margins of 1134 and 850 that kTextWidth
    // subtracts.
    QCOMPARE(rich.page, (PageSettings{11906, 16838, 1134, 850, 567, 567}));

    PrintValues values;
    values.kind = kind;
    QStringList bodyPlaceholders;
    // Setting only the kind makes bodyRows yield the rows printing fills for that kind. Their
    // placeholders must then appear in the body in that order.
    for (const BodyRow& row : bodyRows(values))
        bodyPlaceholders.append(row.placeholder);
    TextBlock& body = rich.body();
    QCOMPARE(firstMissing(*body.document, bodyPlaceholders), QString());
    QCOMPARE(bookmarkText(body, u"BOOKMRichText"_s), u"%%BenutzerdefinierterRichText%%"_s);
    // Head, curriculum, places or "Bericht"; remarks and signatures.
    QCOMPARE(tableCount(*body.document), 5);

    const QStringList boxes = {u"BOOKMBetrieb"_s, u"BOOKMBerufsschule"_s, u"BOOKMUEBA"_s};
    // Only the weekly template has check boxes: two sample symbols, checked and unchecked, plus
    // three boxes that are stored unchecked.
    if (kind == ReportKind::Weekly) {
        QCOMPARE(bookmarkText(body, u"BOOKMChecked"_s), u"☒"_s);
        QCOMPARE(bookmarkText(body, u"BOOKMUnchecked"_s), u"☐"_s);
        for (const QString& box : boxes)
            QCOMPARE(bookmarkText(body, box), u"☐"_s);
        for (const QString& name : boxes + QStringList{u"BOOKMChecked"_s, u"BOOKMUnchecked"_s}) {
            QVERIFY(document.selectBookmark(name));
            QTextCursor symbol = document.selection();
            // Collapsing the cursor at the selection's end makes charFormat() return the format of
            // the symbol just before it. That format must name DejaVu Sans, which
            // boxFontHasTheSymbols checks.
            symbol.setPosition(symbol.selectionEnd());
            QCOMPARE(symbol.charFormat().fontFamilies().toStringList().value(0), u"DejaVu Sans"_s);
        }
    } else {
        // The technical template has only the bookmark that holds the report text.
        QCOMPARE(body.bookmarks.size(), 1);
    }

    // Remarks, names and dates once, after the report text, kept on one page
    // with each other: every paragraph up to the last row keeps with the next.
    const QStringList names = {u"%%NameAzubi2%%"_s, u"%%NameAusbilder2%%"_s, u"%%Datum1%%"_s, u"%%Datum2%%"_s,
                               u"%%Datum3%%"_s};
    QCOMPARE(firstMissing(*body.document, QStringList{u"%%BenutzerdefinierterRichText%%"_s} + names), QString());
    const QString text = body.document->toPlainText();
    const QStringList signatures = {u"Besondere Bemerkungen"_s, u"Für die Richtigkeit"_s, u"Gesehen"_s,
                                    u"Datum Unterschrift Auszubildende/Auszubildender"_s,
                                    u"Datum Unterschrift Ausbilderin/Ausbilder"_s};
    QVERIFY(containsInOrder(text, QStringList{u"%%BenutzerdefinierterRichText%%"_s} + signatures));
    // The template holds exactly one copy of the remarks block.
    QCOMPARE(text.count(u"Besondere Bemerkungen"_s), 1);
    const QTextBlock reportText = blockWith(*body.document, u"%%BenutzerdefinierterRichText%%"_s);
    // The keep-with-next run starts after the report text, not with it.
    QVERIFY(!reportText.blockFormat().boolProperty(ParagraphKeepWithNext));
    QList<QTextBlock> after;
    for (QTextBlock block = reportText.next(); block.isValid(); block = block.next())
        after.append(block);
    // The five cells of the captions' row and the paragraph behind the table
    // end the run.
    QVERIFY(after.size() > 6);
    // Index after.size() - 6 is the first of the five caption cells, "Datum Unterschrift
    // Auszubildende/Auszubildender".
    QCOMPARE(after.at(after.size() - 6).text(), u"Datum Unterschrift Auszubildende/Auszubildender"_s);
    // Block i keeps with the next exactly when it comes before that cell. With 20 blocks after the
    // report text, for example, blocks 0 to 13 keep and blocks 14 to 19 do not.
    for (qsizetype i = 0; i < after.size(); ++i)
        QCOMPARE(after.at(i).blockFormat().boolProperty(ParagraphKeepWithNext), i < after.size() - 6);

    // Every page is numbered; the further pages name the report and whose it is.
    TextBlock* footer = rich.findBlock(BlockKind::Footer);
    QVERIFY(footer);
    // The stored footer shows page 1 of 1 as plain text; the fields checked below carry the page
    // numbers.
    QCOMPARE(footer->document->toPlainText(), u"Seite 1 von 1"_s);
    QCOMPARE(formatOf(*footer->document, u"Seite 1"_s).hasProperty(PageField), false);
    QStringList fields;
    for (QTextBlock b = footer->document->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it)
            fields.append(it.fragment().charFormat().stringProperty(PageField));
    }
    // Fragments without the property give empty strings. Dropping them leaves the field names in
    // reading order.
    fields.removeAll(QString());
    QCOMPARE(fields, (QStringList{u"PAGE"_s, u"NUMPAGES"_s}));
    // The header for further pages names the apprentice and the report number; the first page has
    // its own HeaderFirst block.
    TextBlock* header = rich.findBlock(BlockKind::Header);
    QVERIFY(header);
    QCOMPARE(firstMissing(*header->document, {u"%%NameAzubi2%%"_s}), QString());
    QVERIFY(header->document->toPlainText().contains(u"Nr. %%Nr2%%"_s));
    QVERIFY(rich.findBlock(BlockKind::HeaderFirst));
    // Every block from index 1 on must carry no bookmarks and none of the body placeholders, so
    // each of these is found in the body only.
    for (int i = 1; i < rich.blockCount(); ++i) {
        QVERIFY(rich.block(i).bookmarks.isEmpty());
        for (const QString& placeholder : bodyPlaceholders)
            QVERIFY2(!rich.block(i).document->toPlainText().contains(placeholder), qPrintable(placeholder));
    }
}

// The boxes are drawn from the font the templates name; it comes with the
// program's dependencies and has both symbols.
void TstPrintTemplateFiles::boxFontHasTheSymbols()
{
    const QFont font(u"DejaVu Sans"_s);
    // Comparing QFontInfo's family checks that the font actually resolves to DejaVu Sans and is
    // not replaced by another.
    QCOMPARE(QFontInfo(font).family(), u"DejaVu Sans"_s);
    const QFontMetrics metrics(font);
    // U+2610 is the empty box ☐ and U+2612 the crossed box ☒, the two symbols the weekly template
    // uses.
    QVERIFY(metrics.inFontUcs4(0x2610));
    QVERIFY(metrics.inFontUcs4(0x2612));
}

void TstPrintTemplateFiles::printedSheet_data()
{
    QTest::addColumn<ReportKind>("kind");
    QTest::addColumn<QStringList>("expected");

    // These texts are common to both kinds. Each row adds its kind's title; the weekly row also
    // adds the counter "42 von 156" and the three boxes, checked or not.
    const QStringList both = {u"Max Muster"_s,
                              u"Eva Meister"_s,
                              u"Ausbildungsabschnitt"_s,
                              u"1. Hälfte"_s,
                              u"Abschnitt A: Berufsprofilgebende Fertigkeiten, Kenntnisse und Fähigkeiten"_s,
                              u"Messen und Prüfen"_s,
                              u"Abgasverlust messen"_s,
                              u"Absatz 3: Kaminkopf gereinigt"_s,
                              u"Besondere Bemerkungen"_s,
                              u"Für die Richtigkeit"_s,
                              u"Datum Unterschrift Ausbilderin/Ausbilder"_s};
    QTest::newRow("weekly") << ReportKind::Weekly
                            << both + QStringList{u"Ausbildungsnachweis"_s, u"42 von 156"_s, u"☒ Betrieb"_s,
                                                  u"☐ Berufsschule"_s, u"☒ ÜBA"_s};
    QTest::newRow("technical") << ReportKind::Technical << both + QStringList{u"Fachbericht"_s, u"Bericht"_s};
}

// A filled sheet printed to PDF shows the data and no placeholder.
void TstPrintTemplateFiles::printedSheet()
{
    QFETCH(ReportKind, kind);
    QFETCH(QStringList, expected);
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("pdftotext is not installed");

    // Five paragraphs leave the sheet on one page, so printDocument must report one printed page.
    const FilledTemplate filled = fillPrintTemplate(templatePath(kind), sampleValues(kind, 5));
    QVERIFY2(filled.document, qPrintable(filled.error));
    QTemporaryDir dir;
    const QString file = dir.filePath(u"sheet.pdf"_s);
    {
        // The writer is scoped so that it is destroyed, closing the PDF, before pdftotext reads
        // the file.
        QPdfWriter writer(file);
        QCOMPARE(printDocument(*filled.document, &writer), 1);
    }
    const QStringList pages = pdfPageTexts(file);
    QCOMPARE(pages.size(), 1);
    // The PDF draws "fi" as a ligature.
    const QString page = pages.first().normalized(QString::NormalizationForm_KC);
    for (const QString& text : expected)
        QVERIFY2(page.contains(text), qPrintable(text + u"\n"_s + page));
    // No '%' may remain, since every placeholder has the form %%Name%%.
    QVERIFY2(!page.contains(u'%'), qPrintable(page));
    if (kind == ReportKind::Technical) {
        // The bold "X" of the first half stands in the row of the curriculum texts.
        const QStringList lines = page.split(u'\n');
        const auto row = std::find_if(lines.begin(), lines.end(),
                                      [](const QString& line) { return line.contains(u"Messen und Prüfen"_s); });
        QVERIFY(row != lines.end());
        QVERIFY2(row->trimmed().endsWith(u" X"_s), qPrintable(*row));
    }
}

// A long report reads as one record: the remarks and the signatures once,
// after the text; every page numbered; the further pages name the report and
// whose it is.
void TstPrintTemplateFiles::longReportSignedOnce_data()
{
    addKinds();
}

void TstPrintTemplateFiles::longReportSignedOnce()
{
    QFETCH(ReportKind, kind);
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("pdftotext is not installed");
    // Seventy paragraphs run the report over three pages.
    const int paragraphs = 70;
    const FilledTemplate filled = fillPrintTemplate(templatePath(kind), sampleValues(kind, paragraphs));
    QVERIFY2(filled.document, qPrintable(filled.error));
    QTemporaryDir dir;
    const QString file = dir.filePath(u"long.pdf"_s);
    {
        QPdfWriter writer(file);
        QCOMPARE(printDocument(*filled.document, &writer), 3);
    }
    const QStringList pages = pdfPageTexts(file);
    QCOMPARE(pages.size(), 3);
    // The pages are joined so that each signature text is counted once across the whole document.
    const QString all = pages.join(QString());
    QCOMPARE(all.count(u"Besondere Bemerkungen"_s), 1);
    QCOMPARE(all.count(u"Für die Richtigkeit"_s), 1);
    QCOMPARE(all.count(u"Datum Unterschrift Ausbilderin/Ausbilder"_s), 1);
    for (int i = 1; i <= paragraphs; ++i)
        QVERIFY(all.contains(u"Absatz %1:"_s.arg(i)));
    // The header: the words above the body, read by their boxes.
    const QString continuation = (kind == ReportKind::Weekly ? u"Ausbildungsnachweis"_s : u"Fachbericht"_s) +
                                 u" Nr. 42 – Max Muster – Fortsetzung"_s;
    const QList<PdfWord> words = pdfWords(file);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const QString& page = pages.at(i);
        QVERIFY2(page.contains(u"Seite %1 von 3"_s.arg(i + 1)), qPrintable(page));
        QVERIFY(!page.contains(u'%'));
        QStringList header;
        for (const PdfWord& word : words) {
            // Words whose box ends within 40 points of the page top are taken as that page's
            // header.
            if (word.page == i && word.yMax < 40)
                header.append(word.text);
        }
        const QString headerText = header.join(u' ');
        // The first page shows HeaderFirst, which has no "Fortsetzung"; the later pages must show
        // the continuation words in order.
        if (i == 0)
            QVERIFY2(!headerText.contains(u"Fortsetzung"_s), qPrintable(headerText));
        else
            QVERIFY2(containsInOrder(headerText, continuation.split(u' ')), qPrintable(headerText));
    }
    // The last page holds the final paragraph, then the remarks, the two names and the trainer's
    // signature caption.
    QVERIFY(containsInOrder(pages.last(), {u"Absatz %1:"_s.arg(paragraphs), u"Besondere Bemerkungen"_s, u"Max Muster"_s,
                                           u"Eva Meister"_s, u"Datum Unterschrift Ausbilderin/Ausbilder"_s}));
}

void TstPrintTemplateFiles::signatureBlockStaysTogether_data()
{
    // Fourteen rows, from 4 to 30 paragraphs, so the block is tried both well inside the first
    // page and across its end.
    QTest::addColumn<int>("paragraphs");
    // The block reaches the first page's end from 20 paragraphs on.
    for (int paragraphs = 4; paragraphs <= 30; paragraphs += 2)
        QTest::addRow("%d paragraphs", paragraphs) << paragraphs;
}

// Whatever the report's length, the remarks and the signatures stand on one
// page, right after the text's end or whole on the next page.
void TstPrintTemplateFiles::signatureBlockStaysTogether()
{
    QFETCH(int, paragraphs);
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("pdftotext is not installed");
    const FilledTemplate filled =
        fillPrintTemplate(templatePath(ReportKind::Weekly), sampleValues(ReportKind::Weekly, paragraphs));
    QVERIFY2(filled.document, qPrintable(filled.error));
    QTemporaryDir dir;
    const QString file = dir.filePath(u"sheet.pdf"_s);
    // The count printDocument returns is compared with the pages the PDF really has, and it is
    // used for "Seite n von n".
    int printed = 0;
    {
        QPdfWriter writer(file);
        printed = printDocument(*filled.document, &writer);
    }
    const QStringList pages = pdfPageTexts(file);
    QCOMPARE(pages.size(), printed);
    const QString& last = pages.last();
    QVERIFY2(containsInOrder(last, {u"Besondere Bemerkungen"_s, u"Auszubildender"_s, u"Für die Richtigkeit"_s,
                                    u"Max Muster"_s, u"Datum Unterschrift Ausbilderin/Ausbilder"_s}),
             qPrintable(last));
    QCOMPARE(pages.join(QString()).count(u"Besondere Bemerkungen"_s), 1);
    const QString lastParagraph = u"Absatz %1:"_s.arg(paragraphs);
    // pages.value(size - 2) is an empty string when there is only one page, so in that case the
    // last paragraph must be on the last page.
    QVERIFY(last.contains(lastParagraph) || pages.value(pages.size() - 2).contains(lastParagraph));
    QVERIFY(last.contains(u"Seite %1 von %1"_s.arg(printed)));
}

// A photo and a table as wide as the editor's text print whole within the
// template's text area: the photo's drawn width is the text width, its blue
// right edge is on paper, and the table's last word stands inside the margin.
void TstPrintTemplateFiles::fullWidthPhotoAndTablePrintWhole()
{
    // pdfPageTexts, the image list and pdfPageImage need all three poppler tools.
    for (const char* tool : {"pdftotext", "pdfimages", "pdftoppm"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP("poppler-utils are not installed");
    }
    // The photo is red and 1572 pixels wide, with a 60-pixel blue strip at its right edge. Finding
    // the whole strip on the printed page shows that the photo's right side was not cut off.
    QImage photo(1572, 1179, QImage::Format_RGB32);
    photo.fill(QColor(220, 30, 30));
    QPainter(&photo).fillRect(QRect(1512, 0, 60, 1179), QColor(20, 20, 230));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPEG", 90);

    RichTextDocument report;
    QTextCursor cursor(report.body().document.get());
    cursor.insertText(u"Foto:"_s);
    cursor.insertBlock();
    // As the picture button puts a phone photo in at 96 dpi: the editor's full text width.
    QVERIFY(insertPicture(cursor, jpeg, QSize(11792, 8844)));
    cursor.insertBlock();
    // Two columns of 5896 twips make 11792 in all, the same editor width as the photo. The last
    // cell's word "4000x3000" is looked for on the page below.
    QVERIFY(insert(cursor, tableRtf({5896, 5896}, u"Kamin 4000x3000"_s)));
    PrintValues values = sampleValues(ReportKind::Weekly, 1);
    values.reportText = QString::fromLatin1(save(report.body(), Format::Native));
    const FilledTemplate filled = fillPrintTemplate(templatePath(ReportKind::Weekly), values);
    QVERIFY2(filled.document, qPrintable(filled.error));
    QTemporaryDir dir;
    const QString file = dir.filePath(u"foto.pdf"_s);
    {
        QPdfWriter writer(file);
        printDocument(*filled.document, &writer);
    }

    // The text area in points: 2 cm from the left, 1.5 cm from the right.
    const double left = 1134 / 20.0;
    // The text area runs from 56.7 to 552.8 points, a width of 496.1 points, which is kTextWidth
    // divided by 20.
    const double right = (11906 - 850) / 20.0;
    QProcess images;
    images.start(u"pdfimages"_s, {u"-list"_s, file});
    QVERIFY(images.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(images.readAllStandardOutput()).split(u'\n');
    double drawnPoints = 0;
    for (const QString& line : lines) {
        const QStringList columns = line.simplified().split(u' ');
        // In the output of pdfimages -list, column 3 is the pixel width and column 12 the
        // horizontal ppi, and only the photo is 1572 pixels wide. The drawn width is 1572 / ppi ×
        // 72; about 228.2 ppi gives about 496 points.
        if (columns.size() > 12 && columns.at(3) == u"1572"_s)
            drawnPoints = columns.at(3).toDouble() / columns.at(12).toDouble() * 72;
    }
    QVERIFY2(std::abs(drawnPoints - (right - left)) < 1, qPrintable(QString::number(drawnPoints)));

    // Rendered at 72 dpi, one pixel is one point, so pixel columns compare directly with left and
    // right.
    const QImage page = pdfPageImage(file, 0, 72);
    QVERIFY(!page.isNull());
    int blueLeft = page.width(), blueRight = -1;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // The colour test is loose because JPEG compression shifts the strip's exact colour.
            if (c.blue() > 180 && c.red() < 90 && c.green() < 90) {
                blueLeft = std::min(blueLeft, x);
                blueRight = std::max(blueRight, x);
            }
        }
    }
    // 60 of 1572 pixels are 2.3 % of the width: about 11 points.
    QVERIFY2(blueRight >= right - 2 && blueRight <= right + 1, qPrintable(QString::number(blueRight)));
    // The strip is about 11 points wide, so its left edge must lie at least 9 points left of the
    // margin.
    QVERIFY2(blueLeft <= right - 9, qPrintable(QString::number(blueLeft)));

    const QList<PdfWord> words = pdfWords(file);
    const auto word = std::find_if(words.begin(), words.end(), [](const PdfWord& w) { return w.text == u"4000x3000"; });
    QVERIFY(word != words.end());
    QVERIFY2(word->xMax <= right, qPrintable(QString::number(word->xMax)));
    // The word must lie in the right half of the text area, which is the table's second column.
    QVERIFY(word->xMin > (left + right) / 2);
}

void TstPrintTemplateFiles::picturesFitTheTextWidth_data()
{
    QTest::addColumn<QSize>("twips");
    QTest::addColumn<int>("indentTwips");
    QTest::addColumn<QSize>("printed");
    QTest::newRow("narrower") << QSize(5000, 2000) << 0 << QSize(5000, 2000);
    QTest::newRow("as wide as the text") << QSize(kTextWidth, 3000) << 0 << QSize(kTextWidth, 3000);
    // Here 11792 × 8844 is scaled to 9922 wide, a factor of 9922 / 11792. That makes the height
    // 8844 × 9922 / 11792 = 7441.5, rounded to 7442.
    QTest::newRow("the editor's full width") << QSize(11792, 8844) << 0 << QSize(kTextWidth, 7442);
    // Here 1500 × 9922 / 30000 = 496.1, rounded to 496.
    QTest::newRow("far wider") << QSize(30000, 1500) << 0 << QSize(kTextWidth, 496);
    // The indent narrows the room to 9922 - 1500 = 8422, so 9000 × 900 scales to 8422 × 842, since
    // 900 × 8422 / 9000 = 842.2.
    QTest::newRow("indented paragraph") << QSize(9000, 900) << 1500 << QSize(kTextWidth - 1500, 842);
}

// Pictures wider than the template's text are scaled down to it, keeping
// their aspect; the stored text keeps their size.
void TstPrintTemplateFiles::picturesFitTheTextWidth()
{
    QFETCH(QSize, twips);
    QFETCH(int, indentTwips);
    QFETCH(QSize, printed);
    RichTextDocument report;
    QTextCursor cursor(report.body().document.get());
    cursor.insertText(u"Foto:"_s);
    QTextBlockFormat indented;
    // setLeftMargin takes pixels, so the indent in twips is converted with kTwipsPerPixel.
    indented.setLeftMargin(indentTwips / kTwipsPerPixel);
    cursor.insertBlock(indented);
    QVERIFY(insertPicture(cursor, pngBytes(QSize(40, 30), Qt::red), twips));
    PrintValues values = sampleValues(ReportKind::Weekly, 1);
    values.reportText = QString::fromLatin1(save(report.body(), Format::Native));

    const FilledTemplate filled = fillPrintTemplate(templatePath(ReportKind::Weekly), values);
    QVERIFY2(filled.document, qPrintable(filled.error));
    const QList<QTextImageFormat> found = pictures(*filled.document->body().document);
    QCOMPARE(found.size(), 1);
    // The size is read three ways. The width must be exact; the height is rounded because scaling
    // leaves a fraction.
    QCOMPARE(pictureTwips(found.first()), printed);
    QCOMPARE(found.first().width() * kTwipsPerPixel, printed.width());
    QCOMPARE(qRound(found.first().height() * kTwipsPerPixel), printed.height());

    RichTextDocument stored;
    // Reloading the report text shows that the scaling happened only in the filled document, not
    // in what is stored.
    QVERIFY(loadString(stored, values.reportText));
    QCOMPARE(pictureTwips(pictures(*stored.body().document).first()), twips);
}

void TstPrintTemplateFiles::tablesFitTheTextWidth_data()
{
    QTest::addColumn<QList<int>>("columns");
    QTest::addColumn<QList<int>>("printed");
    QTest::addColumn<int>("pictureTwips"); // in the last cell; 0: none
    QTest::addColumn<int>("printedPicture");
    QTest::newRow("narrower") << QList<int>{3000, 3000} << QList<int>{3000, 3000} << 0 << 0;
    QTest::newRow("as wide as the text") << QList<int>{4961, 4961} << QList<int>{4961, 4961} << 0 << 0;
    // 5896 + 5896 = 11792 is scaled to 9922, so each column becomes 4961.
    QTest::newRow("the editor's full width") << QList<int>{5896, 5896} << QList<int>{4961, 4961} << 0 << 0;
    // The columns keep their ratio: 2000 × 9922 / 11792 = 1682.8, rounded to 1683, and 9792 × 9922
    // / 11792 = 8239.2, rounded to 8239.
    QTest::newRow("uneven columns") << QList<int>{2000, 9792} << QList<int>{1683, 8239} << 0 << 0;
    // The cell less its padding of 108 twips and its border of 10 on each side.
    QTest::newRow("picture in a scaled cell") << QList<int>{5896, 5896} << QList<int>{4961, 4961} << 5000 << 4725;
    // A cell of 3000 leaves 3000 - 216 - 20 = 2764 twips, so a picture of exactly that width needs
    // no scaling.
    QTest::newRow("picture that fits its cell") << QList<int>{3000, 3000} << QList<int>{3000, 3000} << 2764 << 2764;
}

// A table's fixed columns are scaled alike until the table fits; what
// stands in a cell then fits the cell.
void TstPrintTemplateFiles::tablesFitTheTextWidth()
{
    QFETCH(QList<int>, columns);
    QFETCH(QList<int>, printed);
    QFETCH(int, pictureTwips);
    QFETCH(int, printedPicture);
    RichTextDocument report;
    QTextCursor cursor(report.body().document.get());
    cursor.insertText(u"Tabelle:"_s);
    cursor.insertBlock();
    QVERIFY(insert(cursor, tableRtf(columns)));
    if (pictureTwips > 0) {
        QTextTable* table = firstTableAfter(*report.body().document, u"Tabelle:"_s);
        QVERIFY(table);
        // The picture goes at the end of the last cell and is half as high as it is wide.
        QTextCursor cell = table->cellAt(0, table->columns() - 1).lastCursorPosition();
        QVERIFY(insertPicture(cell, pngBytes(QSize(50, 25), Qt::blue), QSize(pictureTwips, pictureTwips / 2)));
    }
    PrintValues values = sampleValues(ReportKind::Weekly, 1);
    values.reportText = QString::fromLatin1(save(report.body(), Format::Native));

    const FilledTemplate filled = fillPrintTemplate(templatePath(ReportKind::Weekly), values);
    QVERIFY2(filled.document, qPrintable(filled.error));
    const QTextTable* table = firstTableAfter(*filled.document->body().document, u"Tabelle:"_s);
    QVERIFY(table);
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    QCOMPARE(widths.size(), printed.size());
    for (qsizetype i = 0; i < widths.size(); ++i) {
        // Every column must stay a fixed length, within one twip of the worked width to allow for
        // rounding.
        QCOMPARE(widths[i].type(), QTextLength::FixedLength);
        QVERIFY2(std::abs(widths[i].rawValue() * kTwipsPerPixel - printed[i]) < 1,
                 qPrintable(QString::number(widths[i].rawValue() * kTwipsPerPixel)));
    }
    if (pictureTwips > 0) {
        const QList<QTextImageFormat> found = pictures(*filled.document->body().document);
        QCOMPARE(found.size(), 1);
        // Only the picture's width is compared with the room left in its cell.
        QCOMPARE(richtext::pictureTwips(found.first()).width(), printedPicture);
    }
}

ORVIK_TEST_MAIN(TstPrintTemplateFiles)
#include "tst_printtemplatefiles.moc"
