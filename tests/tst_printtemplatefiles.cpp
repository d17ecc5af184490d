#include "richtext/pagerenderer.h"
#include "richtext/printtemplate.h"
#include "richtext/richtextio.h"
#include "richtext/templatedocument.h"

#include "pdftext.h"
#include "richtexttests.h"
#include "testapplication.h"

#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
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
    void longReportSignedOnEveryPage();
};

namespace {

QString programFolder()
{
    return QFileInfo(QStringLiteral(ORVIK_PROGRAM_FILE)).absolutePath();
}

QString templatePath(ReportKind kind)
{
    return printTemplatePath(kind, programFolder());
}

void addKinds()
{
    QTest::addColumn<ReportKind>("kind");
    QTest::newRow("weekly") << ReportKind::Weekly;
    QTest::newRow("technical") << ReportKind::Technical;
}

int tableCount(const QTextDocument& document)
{
    int tables = 0;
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
    return {};
}

PrintValues sampleValues(ReportKind kind, int paragraphs)
{
    PrintValues values = samplePrintValues(kind);
    values.atTrainingCentre = true;
    RichTextDocument report;
    QTextCursor cursor(report.body().document.get());
    for (int i = 1; i <= paragraphs; ++i) {
        if (i > 1)
            cursor.insertBlock();
        cursor.insertText(u"Absatz %1: Kaminkopf gereinigt, Abgaswege geprüft und die Messung an der Gastherme "
                          u"durchgeführt; der Meister zeigte, wie die Rußzahl ausgewertet wird."_s.arg(i));
    }
    values.reportText = QString::fromLatin1(save(report.body(), Format::Native));
    return values;
}

} // namespace

void TstPrintTemplateFiles::stagedBesideTheTemplateDatabase_data()
{
    addKinds();
}

void TstPrintTemplateFiles::stagedBesideTheTemplateDatabase()
{
    QFETCH(ReportKind, kind);
    QFile staged(templatePath(kind));
    QVERIFY2(staged.open(QIODevice::ReadOnly), qPrintable(staged.fileName()));
    QCOMPARE(QFileInfo(staged).absolutePath(), QFileInfo(QStringLiteral(ORVIK_TEMPLATE_DB)).absolutePath());
    QFile source(QStringLiteral(ORVIK_SOURCE_DIR "/resources/templates/") + printTemplateFileName(kind));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray data = staged.readAll();
    QCOMPARE(data, source.readAll());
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
    QCOMPARE(rich.page, (PageSettings{11906, 16838, 1134, 850, 567, 567}));

    PrintValues values;
    values.kind = kind;
    QStringList bodyPlaceholders;
    for (const BodyRow& row : bodyRows(values))
        bodyPlaceholders.append(row.placeholder);
    TextBlock& body = rich.body();
    QCOMPARE(firstMissing(*body.document, bodyPlaceholders), QString());
    QCOMPARE(bookmarkText(body, u"BOOKMRichText"_s), u"%%BenutzerdefinierterRichText%%"_s);
    QCOMPARE(tableCount(*body.document), 3);

    const QStringList boxes = {u"BOOKMBetrieb"_s, u"BOOKMBerufsschule"_s, u"BOOKMUEBA"_s};
    if (kind == ReportKind::Weekly) {
        QCOMPARE(bookmarkText(body, u"BOOKMChecked"_s), u"☒"_s);
        QCOMPARE(bookmarkText(body, u"BOOKMUnchecked"_s), u"☐"_s);
        for (const QString& box : boxes)
            QCOMPARE(bookmarkText(body, box), u"☐"_s);
        for (const QString& name : boxes + QStringList{u"BOOKMChecked"_s, u"BOOKMUnchecked"_s}) {
            QVERIFY(document.selectBookmark(name));
            QTextCursor symbol = document.selection();
            symbol.setPosition(symbol.selectionEnd());
            QCOMPARE(symbol.charFormat().fontFamilies().toStringList().value(0), u"DejaVu Sans"_s);
        }
    } else {
        QCOMPARE(body.bookmarks.size(), 1);
    }

    // Names and dates: in the footer, so every page carries the signatures;
    // the header of the further pages names the apprentice.
    const QStringList names = {u"%%NameAzubi2%%"_s, u"%%NameAusbilder2%%"_s, u"%%Datum1%%"_s, u"%%Datum2%%"_s,
                               u"%%Datum3%%"_s};
    TextBlock* footer = rich.findBlock(BlockKind::Footer);
    QVERIFY(footer);
    QCOMPARE(firstMissing(*footer->document, names), QString());
    QCOMPARE(tableCount(*footer->document), 2);
    for (const QString& text :
         {u"Besondere Bemerkungen"_s, u"Für die Richtigkeit"_s, u"Gesehen"_s,
          u"Datum Unterschrift Auszubildende/Auszubildender"_s, u"Datum Unterschrift Ausbilderin/Ausbilder"_s})
        QVERIFY2(footer->document->toPlainText().contains(text), qPrintable(text));
    TextBlock* header = rich.findBlock(BlockKind::Header);
    QVERIFY(header);
    QCOMPARE(firstMissing(*header->document, {u"%%NameAzubi2%%"_s}), QString());
    QVERIFY(rich.findBlock(BlockKind::HeaderFirst));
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
    QCOMPARE(QFontInfo(font).family(), u"DejaVu Sans"_s);
    const QFontMetrics metrics(font);
    QVERIFY(metrics.inFontUcs4(0x2610));
    QVERIFY(metrics.inFontUcs4(0x2612));
}

void TstPrintTemplateFiles::printedSheet_data()
{
    QTest::addColumn<ReportKind>("kind");
    QTest::addColumn<QStringList>("expected");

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

    const FilledTemplate filled = fillPrintTemplate(templatePath(kind), sampleValues(kind, 5));
    QVERIFY2(filled.document, qPrintable(filled.error));
    QTemporaryDir dir;
    const QString file = dir.filePath(u"sheet.pdf"_s);
    {
        QPdfWriter writer(file);
        QCOMPARE(printDocument(*filled.document, &writer), 1);
    }
    const QStringList pages = pdfPageTexts(file);
    QCOMPARE(pages.size(), 1);
    // The PDF draws "fi" as a ligature.
    const QString page = pages.first().normalized(QString::NormalizationForm_KC);
    for (const QString& text : expected)
        QVERIFY2(page.contains(text), qPrintable(text + u"\n"_s + page));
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

// A long report runs over several pages; each carries the remarks box and
// the signatures, and the further ones say whose sheet they continue.
void TstPrintTemplateFiles::longReportSignedOnEveryPage()
{
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("pdftotext is not installed");
    const FilledTemplate filled =
        fillPrintTemplate(templatePath(ReportKind::Weekly), sampleValues(ReportKind::Weekly, 80));
    QVERIFY2(filled.document, qPrintable(filled.error));
    QTemporaryDir dir;
    const QString file = dir.filePath(u"long.pdf"_s);
    {
        QPdfWriter writer(file);
        QVERIFY(printDocument(*filled.document, &writer) >= 3);
    }
    const QStringList pages = pdfPageTexts(file);
    QVERIFY(pages.size() >= 3);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const QString& page = pages.at(i);
        for (const QString& text : {u"Besondere Bemerkungen"_s, u"Max Muster"_s, u"Eva Meister"_s,
                                    u"Datum Unterschrift Ausbilderin/Ausbilder"_s})
            QVERIFY2(page.contains(text), qPrintable(text));
        QCOMPARE(page.contains(u"Ausbildungsnachweis von Max Muster – Fortsetzung"_s), i > 0);
        QVERIFY(!page.contains(u'%'));
    }
    QVERIFY(pages.last().contains(u"Absatz 80:"_s));
}

ORVIK_TEST_MAIN(TstPrintTemplateFiles)
#include "tst_printtemplatefiles.moc"
