/*
 * Tests fillPrintTemplate, which reads a .wpt template from disk and replaces its placeholders and
 * bookmarks with PrintValues. It returns a FilledTemplate holding either a document with body,
 * header and footer or an error text, plus an optional warning. Fixtures come from the test data's
 * print folder. weeklyValues and technicalValues start from samplePrintValues and store the report
 * text in the Native format. The cases cover substitution order, the tick boxes, the half mark,
 * report text in several formats, literal values, repeatability, missing bookmarks, unreadable or
 * missing templates, and printTemplatePath.
 */
#include "richtext/printtemplate.h"

#include "richtext/pictures.h"
#include "richtext/richtextio.h"

#include "richtexttests.h"
#include "testapplication.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

using namespace Qt::StringLiterals;
using namespace richtext;
using namespace richtexttests;

class TstPrintTemplate : public QObject
{
    Q_OBJECT

private slots:
    void weeklySheet();
    void boxes_data();
    void boxes();
    void technicalHalfMark_data();
    void technicalHalfMark();
    void placeholdersOutOfOrderStay();
    void shortMarkersLeavePercentSigns();
    void reportText_data();
    void reportText();
    void unreadableReportTextWarns();
    void valuesPrintLiterally();
    void printingTwiceGivesTheSameDocument();
    void missingBookmarksRefused_data();
    void missingBookmarksRefused();
    void missingTemplateNamesResolvedPath();
    void unreadableTemplateRefused();
    void templatePaths();
};

namespace {

QString fixturePath(const QString& name)
{
    // ORVIK_TEST_DATA must expand to a string literal, since it is joined to "/print/" at compile
    // time.
    return QStringLiteral(ORVIK_TEST_DATA "/print/") + name;
}

QString nativeText(const QString& text)
{
    RichTextDocument report;
    report.body().document->setPlainText(text);
    // The body is saved in the Native format and its bytes are read as Latin-1 into a QString, the
    // form reportText takes.
    return QString::fromLatin1(save(report.body(), Format::Native));
}

PrintValues weeklyValues()
{
    PrintValues values = samplePrintValues(ReportKind::Weekly);
    values.reportText = nativeText(u"Kamine gekehrt"_s);
    return values;
}

PrintValues technicalValues()
{
    PrintValues values = samplePrintValues(ReportKind::Technical);
    values.reportText = nativeText(u"Kamine gekehrt"_s);
    // guideline1 is set so that technicalHalfMark can check that it is never printed.
    values.guideline1 = u"nicht gedruckt"_s;
    values.atCompany = false;
    return values;
}

FilledTemplate fill(const QString& fixture, const PrintValues& values)
{
    FilledTemplate filled = fillPrintTemplate(fixturePath(fixture), values);
    // Logs the error, so that a failing QVERIFY on the document shows why.
    if (!filled.document)
        qWarning("%s", qPrintable(filled.error));
    return filled;
}

const QTextDocument& body(const FilledTemplate& filled)
{
    return *filled.document->body().document;
}

// The header's or footer's text.
QString blockText(const FilledTemplate& filled, BlockKind kind)
{
    const TextBlock* block = filled.document->findBlock(kind);
    // "<missing>" makes an absent header or footer show up in the QCOMPARE output instead of
    // dereferencing null.
    return block ? block->document->toPlainText() : u"<missing>"_s;
}

bool isBold(const QTextDocument& document, const QString& text)
{
    // Any weight from Bold upwards counts as bold.
    return formatOf(document, text).fontWeight() >= QFont::Bold;
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

// Every step on one small template: body rows in table order (table cells
// included), the section in bold, the boxes, the report text, and names and
// dates in every block, where body placeholders in the header and footer
// stay.
void TstPrintTemplate::weeklySheet()
{
    const FilledTemplate filled = fill(u"weekly.wpt"_s, weeklyValues());
    QVERIFY(filled.document);
    QVERIFY(filled.warning.isEmpty());
    // The numbered rows appear in template order, with the boxes row and the report text after row
    // 11.
    QCOMPARE(body(filled).toPlainText(),
             u"1 Ausbildungsabschnitt 2 Max Muster 3 Eva Meister 4 1. Hälfte 5 42\n"
             u"6 Abschnitt A: Berufsprofilgebende Fertigkeiten, Kenntnisse und Fähigkeiten\n"
             u"7 5\n8 Messen und Prüfen\n9 Abgasverlust messen\n10 4\n11 \n"
             u"B ☒ S ☐ U ☐\n"
             u"Kamine gekehrt\n"
             u"Ende Max Muster "_s);
    QVERIFY(isBold(body(filled), u"Abschnitt A: Berufsprofilgebende"_s));
    QVERIFY(!isBold(body(filled), u"Max Muster"_s));
    QVERIFY(!isBold(body(filled), u"10 4"_s));
    // In the header, %%NameAzubi%% and %%Datum1%% stay, while the name placeholder is filled with
    // Max Muster.
    QCOMPARE(blockText(filled, BlockKind::Header), u"K %%NameAzubi%% %%Datum1%% Max Muster"_s);
    QCOMPARE(blockText(filled, BlockKind::Footer),
             u"F %%NameAzubi%% Max Muster Eva Meister %%NameAzubi2%% |%%Datum2%%||%%Datum3%%|"_s);
}

void TstPrintTemplate::boxes_data()
{
    QTest::addColumn<bool>("company");
    QTest::addColumn<bool>("school");
    QTest::addColumn<bool>("centre");
    QTest::addColumn<QString>("expected");

    for (int flags = 0; flags < 8; ++flags) {
        // Bit 0 is company, bit 1 school and bit 2 centre. For example, flags 5 gives the tag
        // "101" and "B ☒ S ☐ U ☒".
        const bool company = flags & 1, school = flags & 2, centre = flags & 4;
        const auto box = [](bool ticked) { return ticked ? u"☒"_s : u"☐"_s; };
        QTest::addRow("%d%d%d", int(company), int(school), int(centre))
            << company << school << centre << u"B %1 S %2 U %3"_s.arg(box(company), box(school), box(centre));
    }
}

// Each box follows its own flag; the model boxes are gone and the symbols
// keep the model's font.
void TstPrintTemplate::boxes()
{
    QFETCH(bool, company);
    QFETCH(bool, school);
    QFETCH(bool, centre);
    QFETCH(QString, expected);

    PrintValues values = weeklyValues();
    values.atCompany = company;
    values.atSchool = school;
    values.atTrainingCentre = centre;
    const FilledTemplate filled = fill(u"weekly.wpt"_s, values);
    QVERIFY(filled.document);
    const QTextBlock places = blockWith(body(filled), u"B "_s);
    QCOMPARE(places.text(), expected);
    // Walks the block's fragments. Each one that holds a box symbol must list DejaVu Sans as its
    // first font family.
    for (auto it = places.begin(); !it.atEnd(); ++it) {
        const QString text = it.fragment().text();
        if (text.contains(u'☒') || text.contains(u'☐'))
            QCOMPARE(it.fragment().charFormat().fontFamilies().toStringList().value(0), u"DejaVu Sans"_s);
    }
}

void TstPrintTemplate::technicalHalfMark_data()
{
    QTest::addColumn<QString>("half");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");

    QTest::newRow("first half") << u"1. Hälfte"_s << u"10 X"_s << u"11 "_s;
    QTest::newRow("second half") << u"2. Hälfte"_s << u"10 "_s << u"11 X"_s;
    // Only the exact texts "1. Hälfte" and "2. Hälfte" place a mark. Without the space, or when
    // empty, neither column gets one.
    QTest::newRow("other text") << u"1.Hälfte"_s << u"10 "_s << u"11 "_s;
    QTest::newRow("empty") << QString() << u"10 "_s << u"11 "_s;
}

// The technical print marks the half's column with a bold "X"; the other
// column's placeholder vanishes.
void TstPrintTemplate::technicalHalfMark()
{
    QFETCH(QString, half);
    QFETCH(QString, first);
    QFETCH(QString, second);

    PrintValues values = technicalValues();
    values.half = half;
    const FilledTemplate filled = fill(u"technical.wpt"_s, values);
    QVERIFY(filled.document);
    QCOMPARE(blockWith(body(filled), u"10 "_s).text(), first);
    QCOMPARE(blockWith(body(filled), u"11 "_s).text(), second);
    const QTextBlock mark = blockWith(body(filled), u"X"_s);
    if (mark.isValid()) {
        QTextCursor x(mark);
        // A cursor's charFormat is that of the character before its position, so the cursor is set
        // one past the X.
        x.setPosition(mark.position() + int(mark.text().indexOf(u'X')) + 1);
        QCOMPARE(x.charFormat().fontWeight(), int(QFont::Bold));
    }
    // guideline1, set in technicalValues, must not reach the print.
    QVERIFY(!body(filled).toPlainText().contains(u"nicht gedruckt"_s));
}

// A placeholder before the last one found stays in the print.
void TstPrintTemplate::placeholdersOutOfOrderStay()
{
    const FilledTemplate filled = fill(u"disorder.wpt"_s, technicalValues());
    QVERIFY(filled.document);
    // Placeholders before the last one found stay, and the ones after it are filled.
    QCOMPARE(body(filled).toPlainText(), u"%%NameAusbilder%% Max Muster %%Aufgaben%% 5\nKamine gekehrt"_s);
}

void TstPrintTemplate::shortMarkersLeavePercentSigns()
{
    const FilledTemplate filled = fill(u"percent.wpt"_s, technicalValues());
    QVERIFY(filled.document);
    // Single percent signs next to values are not markers and stay in the text.
    QCOMPARE(blockWith(body(filled), u"Nr."_s).text(), u"1. Hälfte% Nr. %42%"_s);
}

void TstPrintTemplate::reportText_data()
{
    QTest::addColumn<QString>("reportText");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("plain text") << u"Zeile eins\nZeile zwei"_s << u"Zeile eins\nZeile zwei"_s;
    QTest::newRow("rtf") << u"{\\rtf1\\ansi {\\b Fett} und mehr\\par}"_s << u"Fett und mehr"_s;
    QTest::newRow("placeholders in the text stay")
        << nativeText(u"%%NameAzubi2%% %%Datum1%%"_s) << u"%%NameAzubi2%% %%Datum1%%"_s;
}

// The report text fills the bookmark in any stored format and is never
// searched; an empty one leaves nothing but the rest of the sheet.
void TstPrintTemplate::reportText()
{
    QFETCH(QString, reportText);
    QFETCH(QString, expected);

    PrintValues values = technicalValues();
    values.reportText = reportText;
    const FilledTemplate filled = fill(u"technical.wpt"_s, values);
    QVERIFY(filled.document);
    QVERIFY(filled.warning.isEmpty());
    const QString text = body(filled).toPlainText();
    // The report sits between row 11 and the closing line. An empty report leaves an empty
    // paragraph there.
    QVERIFY2(text.contains(u"11 \n"_s + expected + u"\nEnde Max Muster "_s), qPrintable(text));
    // The text "BenutzerdefinierterRichText" must be left nowhere in the body, whatever the report
    // text.
    QVERIFY(!text.contains(u"BenutzerdefinierterRichText"_s));
    // Only the RTF row carries bold text to check.
    if (QByteArrayView(QTest::currentDataTag()) == "rtf")
        QVERIFY(isBold(body(filled), u"Fett"_s));
}

void TstPrintTemplate::unreadableReportTextWarns()
{
    PrintValues values = technicalValues();
    // 2000 opening braces nest deeper than the RTF reader accepts, so the sheet prints and a
    // warning is returned.
    values.reportText = u"{\\rtf1"_s + QString(2000, u'{') + u"Text"_s;
    const FilledTemplate filled = fill(u"technical.wpt"_s, values);
    QVERIFY(filled.document);
    QCOMPARE(filled.warning, u"Der gespeicherte Berichtstext kann nicht gelesen werden; das Blatt wird ohne "
                             u"Berichtstext gedruckt. Die RTF-Daten sind zu tief verschachtelt."_s);
    // The report's place is left as an empty paragraph.
    QVERIFY(body(filled).toPlainText().contains(u"11 \n\nEnde Max Muster"_s));
}

// Values are text: RTF in a name is not read, and a name that reads like a
// placeholder is not searched again, neither by the next row nor by the
// names step in the same block.
void TstPrintTemplate::valuesPrintLiterally()
{
    PrintValues values = weeklyValues();
    values.apprentice = u"{\\rtf1 {\\b x}}"_s;
    values.trainer = u"%%NameAzubi2%%"_s;
    values.half = u"%Nr%"_s;
    values.tasks = u"%%Abschnitt1%%"_s;
    const FilledTemplate filled = fill(u"weekly.wpt"_s, values);
    QVERIFY(filled.document);
    // The apprentice, trainer and half values are printed exactly as given, including the RTF and
    // the percent markers.
    QCOMPARE(blockWith(body(filled), u"1 "_s).text(),
             u"1 Ausbildungsabschnitt 2 {\\rtf1 {\\b x}} 3 %%NameAzubi2%% 4 %Nr% 5 42"_s);
    QCOMPARE(blockWith(body(filled), u"9 "_s).text(), u"9 %%Abschnitt1%%"_s);
    QCOMPARE(blockWith(body(filled), u"10 "_s).text(), u"10 4"_s);
    QCOMPARE(blockWith(body(filled), u"Ende"_s).text(), u"Ende {\\rtf1 {\\b x}} "_s);
    QVERIFY(!isBold(body(filled), u"{\\rtf1"_s));
    // In weeklySheet the footer shows "Eva Meister" here. Now it shows the trainer value
    // "%%NameAzubi2%%", followed by the real placeholder, which also stays.
    QCOMPARE(blockText(filled, BlockKind::Footer),
             u"F %%NameAzubi%% {\\rtf1 {\\b x}} %%NameAzubi2%% %%NameAzubi2%% |%%Datum2%%||%%Datum3%%|"_s);
}

void TstPrintTemplate::printingTwiceGivesTheSameDocument()
{
    PrintValues values = weeklyValues();
    QTextDocument report;
    QTextCursor cursor(&report);
    cursor.insertText(u"Bild: "_s);
    // The report carries an embedded picture, which both fills have to reproduce.
    QVERIFY(insertPicture(cursor, fixture(u"picture.png"_s)));
    values.reportText = QString::fromLatin1(save(report, Format::Native));
    const FilledTemplate first = fill(u"weekly.wpt"_s, values);
    const FilledTemplate second = fill(u"weekly.wpt"_s, values);
    QVERIFY(first.document && second.document);
    QCOMPARE(pictures(body(first)).size(), 1);
    // Two fills from the same values must save identically, so nothing from the first fill alters
    // the second.
    QCOMPARE(save(*second.document), save(*first.document));
}

void TstPrintTemplate::missingBookmarksRefused_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("weekly");
    QTest::addColumn<QString>("message");

    // Technical values on a template without bookmarks lack only the report-text bookmark. Weekly
    // values on the technical template lack all five box bookmarks, and one message lists them
    // all.
    QTest::newRow("report text") << u"no-bookmarks.wpt"_s << false
                                 << u"In der Druckvorlage %1 fehlt die Textmarke „BOOKMRichText“."_s;
    QTest::newRow("boxes") << u"technical.wpt"_s << true
                           << u"In der Druckvorlage %1 fehlen die Textmarken „BOOKMChecked“, „BOOKMUnchecked“, "
                              u"„BOOKMBetrieb“, „BOOKMBerufsschule“, „BOOKMUEBA“."_s;
}

void TstPrintTemplate::missingBookmarksRefused()
{
    QFETCH(QString, fixture);
    QFETCH(bool, weekly);
    QFETCH(QString, message);

    PrintValues values = weeklyValues();
    values.kind = weekly ? ReportKind::Weekly : ReportKind::Technical;
    const FilledTemplate filled = fillPrintTemplate(fixturePath(fixture), values);
    QVERIFY(!filled.document);
    // %1 is filled with the fixture path in native separators.
    QCOMPARE(filled.error, message.arg(QDir::toNativeSeparators(fixturePath(fixture))));
}

void TstPrintTemplate::missingTemplateNamesResolvedPath()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"bin"_s));
    // printTemplatePath climbs from the bin folder to its sibling dbBase. The error names the
    // cleaned path and appends the system's message.
    const QString path = printTemplatePath(ReportKind::Weekly, dir.filePath(u"bin"_s));
    const FilledTemplate filled = fillPrintTemplate(path, weeklyValues());
    QVERIFY(!filled.document);
    QCOMPARE(filled.error, u"Datei %1/dbBase/Nachweis.WPT kann nicht geöffnet werden. No such file or directory"_s.arg(
                               QDir::cleanPath(dir.path())));
}

void TstPrintTemplate::unreadableTemplateRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Nachweis.WPT"_s);
    // An RTF header followed by 2000 opening braces, too deep for the reader, so the template
    // itself is refused.
    QVERIFY(writeFile(path, "{\\rtf1" + QByteArray(2000, '{')));
    const FilledTemplate filled = fillPrintTemplate(path, weeklyValues());
    QVERIFY(!filled.document);
    QCOMPARE(filled.error,
             u"Die Druckvorlage %1 kann nicht gelesen werden. Die RTF-Daten sind zu tief verschachtelt."_s.arg(
                 QDir::toNativeSeparators(path)));
}

void TstPrintTemplate::templatePaths()
{
    QCOMPARE(printTemplatePath(ReportKind::Weekly, u"/opt/orvik/bin"_s), u"/opt/orvik/bin/../dbBase/Nachweis.WPT"_s);
    // A trailing slash on the bin folder gives the same form, without doubling the separator.
    QCOMPARE(printTemplatePath(ReportKind::Technical, u"/opt/orvik/bin/"_s),
             u"/opt/orvik/bin/../dbBase/NachweisFachbericht1.WPT"_s);
}

ORVIK_TEST_MAIN(TstPrintTemplate)
#include "tst_printtemplate.moc"
