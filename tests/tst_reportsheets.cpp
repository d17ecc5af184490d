/*
 * Works the weekly sheet FormBerichtNeu, the technical sheet FormFachbericht and the full-size
 * editor BerichtsFormSchreiben through clicks, keys and calls. It checks what they stored by
 * querying the database on the current record's key. Before each case starts a new ProgramWindows,
 * the two print templates are copied into its dbBase folder; m_program->shown and details collect
 * the messages the program put up. A 10 ms timer notes and closes any print preview, running
 * m_atPreview first. dialogs::setHandlerForTesting answers file dialogs. Work inside a modal
 * window is posted with a timer before the click that opens it, so it runs while that window's
 * loop is turning.
 */
#include "app/startup.h"
#include "data/msysdat1.h"
#include "helpers/widgets/dialogs.h"
#include "jpegdecodes.h"
#include "pdftext.h"
#include "platform/ovcdbtable.h"
#include "programwindows.h"
#include "richtext/editoperations.h"
#include "richtext/pictures.h"
#include "richtext/richtextio.h"
#include "richtext/widgets/richtexteditor.h"
#include "richtext/widgets/richtexttoolbar.h"
#include "richtexttests.h"
#include "sqltrace.h"
#include "testapplication.h"
#include "ui/main/benutzerForm.h"
#include "ui/main/berichtslisteFrame.h"
#include "ui/main/mainForm.h"
#include "ui/reports/activation.h"
#include "ui/reports/berichtsForm1Neu.h"
#include "ui/reports/fachberichtForm.h"
#include "ui/reports/richtextForm.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextTable>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

// The real record sheets on a fresh program folder with one apprentice,
// driven as a user would; what they store is read back from the database.
class TstReportSheets : public QObject
{
    Q_OBJECT

private slots:
    // The timer is connected and started before the program starts, so a preview opened at any
    // point in the case is caught. The templates are copied before start(), so the printing cases
    // find both of them in place.
    void init();
    // The timer is stopped, and the preview hook and dialog handler cleared, before the program
    // goes. Those lambdas capture locals of the finished case by reference, and left in place they
    // would reach objects that no longer exist.
    void cleanup();

    void activationGeometry_data();
    void activationGeometry();
    void sheetsScrollOverTheWholeSheet();
    void glyphButtonsCarryTheirHints_data();
    void glyphButtonsCarryTheirHints();
    void weeklyPositions_data();
    void weeklyPositions();
    void emptiedReportIsStoredAsNotWritten_data();
    void emptiedReportIsStoredAsNotWritten();
    void unchangedReportIsStoredAgainAsRtf();
    void printStepStoresNativeThenCloseStoresRtf();
    void refusedNumberKeepsSheetOpenButStoresPlaces();
    void numberIsStoredAsTyped();
    void technicalSheetMarksAndSections_data();
    void technicalSheetMarksAndSections();
    void technicalSheetStoresOwnerAndNumber();
    void fullSizeEditorBringsTextBack_data();
    void fullSizeEditorBringsTextBack();
    void insertedPictureIsSizedAndKept_data();
    void insertedPictureIsSizedAndKept();
    void wideSheetPictureIsScaledToTextWidth();
    void pictureFollowsTheDesktopDensity();
    void badPicturesInsertNothing_data();
    void badPicturesInsertNothing();
    void pictureOnlyReportCountsAsWritten();
    void anyUnicodeTextComesBack_data();
    void anyUnicodeTextComesBack();
    void failedStoreKeepsSheetOpenWithText();
    void unreadableStoredTextIsKept();
    void textIsReadBesideTheOpeningSheet();
    void failedOpeningIsShownInGerman();
    void printButtonStoresThenPreviews_data();
    void printButtonStoresThenPreviews();
    void printWithoutTemplateShowsErrorAndKeepsStore();
    void storesOnlyWhatChanged_data();
    void storesOnlyWhatChanged();
    void fullSizeRoundTripStoresOnlyAChange();
    void printDecodesEachPhotoOnce();
    void longReportPrintsEachLineOnce();
    void listsOpenTheSheetAndKeepTheirPlace_data();
    void listsOpenTheSheetAndKeepTheirPlace();
    void refusedOpenKeepsTheReport_data();
    void refusedOpenKeepsTheReport();
    void eachOpeningStartsAtTheTop_data();
    void eachOpeningStartsAtTheTop();
    void tabGoesThroughTableCells();
    void fullToolBarShowsEveryToolWithItsPicture();

private:
    // Starts the program and checks that the three global sheet pointers are set, since every case
    // relies on them.
    void start();
    // Puts the report table on the report whose `field` holds `value`.
    void goToReport(DataSetTable* table, const QString& field, const QVariant& value);
    QVariant stored(const QString& table, const QString& field);
    void setStored(const QString& table, const QString& field, const QVariant& value);
    void typeInto(richtext::RichTextEditor* editor, const QString& text);
    QList<QTextImageFormat> pictures(richtext::RichTextEditor* editor);
    QString writePicture(const QString& name, const QByteArray& bytes);
    static QByteArray imageBytes(QSize size, const char* format);
    // The columns each writing statement of the trace sets, one list per statement.
    static QList<QStringList> writes(const SqlTrace& trace);
    // Clicks the full-size editor's tool as the user does.
    static void clickFullSizeTool(const QString& name);

    // Owns the running program; cleanup resets it and init builds a new one for each case.
    std::unique_ptr<ProgramWindows> m_program;
    // Lives as long as the test object, across cases; writePicture overwrites a file of the same
    // name.
    QTemporaryDir m_files;
    // The print previews opened, by caption; each is closed as the user would.
    QStringList m_previews;
    // Fires every 10 ms from init to cleanup and runs the lambda connected in init.
    QTimer m_closePreviews;
    // Runs when a preview has opened, before it is closed.
    std::function<void()> m_atPreview;
};

void TstReportSheets::init()
{
    m_program = std::make_unique<ProgramWindows>();
    m_previews.clear();
    // Acts only on a QPrintPreviewDialog, leaving the full-size editor and modal sheets to the
    // case. m_atPreview runs after the caption is noted and before the close, while the preview is
    // still the active modal widget.
    connect(&m_closePreviews, &QTimer::timeout, this, [this] {
        if (auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
            m_previews << preview->windowTitle();
            if (m_atPreview)
                m_atPreview();
            preview->close();
        }
    });
    m_closePreviews.start(10);
    // The print templates beside the template database, as the program is installed.
    for (const QString& name : {u"Nachweis.WPT"_s, u"NachweisFachbericht1.WPT"_s})
        QFile::copy(QFileInfo(QString::fromUtf8(ORVIK_TEMPLATE_DB)).dir().filePath(name),
                    m_program->folder().path(u"dbBase/"_s + name));
    start();
}

void TstReportSheets::cleanup()
{
    m_closePreviews.stop();
    m_atPreview = {};
    dialogs::setHandlerForTesting({});
    m_program.reset();
}

void TstReportSheets::start()
{
    QVERIFY(m_program->start());
    QVERIFY(FormBerichtNeu && FormFachbericht && BerichtsFormSchreiben);
}

// Scans records 1 to recordCount in order, stops on the first match and leaves the table there.
// When nothing matches, it fails the case, naming the field and value.
void TstReportSheets::goToReport(DataSetTable* table, const QString& field, const QVariant& value)
{
    for (int recNo = 1; recNo <= table->recordCount(); ++recNo) {
        table->setRecNo(recNo);
        if (table->fieldByName(field).value() == value)
            return;
    }
    QFAIL(qPrintable(u"no report with %1 = %2"_s.arg(field, value.toString())));
}

// Reads one column of the table's current record, binding its bookmark to the key column, so the
// bookmark serves as the record's key. Only "Berichte" selects the weekly table; any other name
// means the technical one. An invalid QVariant comes back when the query fails or finds no row.
QVariant TstReportSheets::stored(const QString& table, const QString& field)
{
    DataSetTable* t = table == u"Berichte"_s ? DMData1->ABSTableBerichte : DMData1->ABSTableFachberichte;
    const QString key = table == u"Berichte"_s ? u"SiNrBericht"_s : u"SiNrFachbericht"_s;
    QSqlQuery q(DMData1->OrvikDB->sql());
    q.prepare(u"SELECT %1 FROM %2 WHERE %3 = ?"_s.arg(field, table, key));
    q.addBindValue(t->bookmark());
    if (!q.exec() || !q.next())
        return {};
    return q.value(0);
}

// Edits the current record through the module's own table rather than raw SQL, so the write goes
// the way the program's own writes go and the table stays on that record.
void TstReportSheets::setStored(const QString& table, const QString& field, const QVariant& value)
{
    DataSetTable* t = table == u"Berichte"_s ? DMData1->ABSTableBerichte : DMData1->ABSTableFachberichte;
    t->edit();
    t->fieldByName(field).setValue(value);
    t->post();
}

// Appends at the document's end with one insertPlainText, not key by key, so even a long text goes
// in at once. Focus is given first, as typing by the user would have it.
void TstReportSheets::typeInto(richtext::RichTextEditor* editor, const QString& text)
{
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    editor->insertPlainText(text);
}

// Walks every block and fragment of the editor's document and collects each image format in
// document order; an empty list means no picture.
QList<QTextImageFormat> TstReportSheets::pictures(richtext::RichTextEditor* editor)
{
    QList<QTextImageFormat> found;
    for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat())
                found << it.fragment().charFormat().toImageFormat();
        }
    }
    return found;
}

// Fills every picture with one fixed colour; only size and format vary between callers.
QByteArray TstReportSheets::imageBytes(QSize size, const char* format)
{
    return richtexttests::imageBytes(size, QColor(200, 40, 40), format);
}

// Reduces a trace to the columns each writing statement sets. The statement's first word,
// upper-cased, must be UPDATE, INSERT, DELETE or REPLACE; other statements are skipped. Before "
// WHERE ", each quoted name followed by " = ?" counts as a column set. So UPDATE "Berichte" SET
// "AbBetrieb" = ? WHERE "SiNrBericht" = ? gives {AbBetrieb}, and the key in the WHERE part is not
// counted. A write with no such assignment is listed as its whole text, so it still shows in a
// comparison.
QList<QStringList> TstReportSheets::writes(const SqlTrace& trace)
{
    static const QRegularExpression assignment(u"\"(\\w+)\" = \\?"_s);
    QList<QStringList> result;
    for (const QString& statement : trace.statements()) {
        const QString verb = statement.trimmed().section(u' ', 0, 0).toUpper();
        if (verb != u"UPDATE"_s && verb != u"INSERT"_s && verb != u"DELETE"_s && verb != u"REPLACE"_s)
            continue;
        QStringList columns;
        for (const QRegularExpressionMatch& m : assignment.globalMatch(statement.section(u" WHERE "_s, 0, 0)))
            columns << m.captured(1);
        result << (columns.isEmpty() ? QStringList{statement} : columns);
    }
    return result;
}

void TstReportSheets::clickFullSizeTool(const QString& name)
{
    // The action is found by object name anywhere under WPToolBar1. The widget clicked is the one
    // a row toolbar made for it, so the click takes the user's path. The case fails, naming the
    // tool, if either is missing.
    auto* tool = BerichtsFormSchreiben->WPToolBar1->findChild<QAction*>(name);
    QVERIFY2(tool, qPrintable(name));
    for (QToolBar* row : BerichtsFormSchreiben->WPToolBar1->findChildren<QToolBar*>()) {
        if (QWidget* button = row->widgetForAction(tool)) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    QFAIL(qPrintable(name));
}

// Writes the bytes under the given name in the temporary folder and returns the full path. It also
// serves for damaged pictures and deeply nested RTF files.
QString TstReportSheets::writePicture(const QString& name, const QByteArray& bytes)
{
    QFile file(m_files.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return file.fileName();
}

// Each direction is handled on its own: a main window larger than the design gets the design size,
// otherwise the main window's size less 50. The result is centred in the main window, with halves
// rounded down. On 1280x1024 the weekly sheet's 923 width gives x = (1280 - 923) / 2 = 178. In
// "weekly as wide", 923 is not larger than 923, so the width is 873 at x = 25, while 1200 exceeds
// 976 and y = (1200 - 976) / 2 = 112.
void TstReportSheets::activationGeometry_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QSize>("main");
    QTest::addColumn<QRect>("expected");
    // The main window's minimum: the design width, the height less 50, centred.
    QTest::newRow("weekly 1024x768") << u"weekly"_s << QSize(1024, 768) << QRect(50, 25, 923, 718);
    QTest::newRow("technical 1024x768") << u"technical"_s << QSize(1024, 768) << QRect(48, 25, 927, 718);
    QTest::newRow("full size 1024x768") << u"full"_s << QSize(1024, 768) << QRect(89, 25, 846, 718);
    // Larger than the design: the design size, centred by the main window's size.
    QTest::newRow("weekly 1280x1024") << u"weekly"_s << QSize(1280, 1024) << QRect(178, 24, 923, 976);
    QTest::newRow("technical 1920x1080") << u"technical"_s << QSize(1920, 1080) << QRect(496, 73, 927, 934);
    QTest::newRow("full size 1280x1024") << u"full"_s << QSize(1280, 1024) << QRect(217, 106, 846, 812);
    // Not larger in one direction only.
    QTest::newRow("weekly as wide") << u"weekly"_s << QSize(923, 1200) << QRect(25, 112, 873, 976);
}

// Each sheet is built here with a plain, unshown widget of the given size as parent. Moving and
// resizing it between two shows must not change where the second show puts it. The last line calls
// the free function directly with the design size first: 801 and 601 are below 923 and 976, giving
// 751x551 at (25, 25).
void TstReportSheets::activationGeometry()
{
    QFETCH(QString, window);
    QFETCH(QSize, main);
    QFETCH(QRect, expected);
    QWidget mainWindow;
    mainWindow.resize(main);
    std::unique_ptr<QDialog> dialog;
    if (window == u"weekly"_s)
        dialog = std::make_unique<TFormBerichtNeu>(&mainWindow);
    else if (window == u"technical"_s)
        dialog = std::make_unique<TFormFachbericht>(&mainWindow);
    else
        dialog = std::make_unique<TBerichtsFormSchreiben>(&mainWindow);
    dialog->show();
    QCOMPARE(QRect(dialog->pos(), dialog->size()), expected);
    // Every show takes the place again.
    dialog->close();
    dialog->move(3, 3);
    dialog->resize(100, 100);
    dialog->show();
    QCOMPARE(QRect(dialog->pos(), dialog->size()), expected);
    dialog->close();
    QCOMPARE(::activationGeometry(QSize(923, 976), QSize(801, 601)), QRect(25, 25, 751, 551));
}

// Each sheet is lent to a temporary 1024x768 parent and given its own window flags so it stays a
// separate window. It is handed back to FormMain before the loop body ends, because the temporary
// widget would delete it as its child when going out of scope. Its content is 905x984 and is
// scrolled to the bottom. The signatures' lower edge, mapped into the viewport, must then lie
// within the viewport's height.
void TstReportSheets::sheetsScrollOverTheWholeSheet()
{
    for (ReportSheet* sheet : {static_cast<ReportSheet*>(FormBerichtNeu), static_cast<ReportSheet*>(FormFachbericht)}) {
        QWidget mainWindow;
        mainWindow.resize(1024, 768);
        sheet->setParent(&mainWindow, sheet->windowFlags());
        sheet->show();
        auto* box = sheet->findChild<QScrollArea*>(u"ScrollBoxSheet"_s);
        QVERIFY(box);
        QCOMPARE(box->widget()->size(), QSize(905, 984));
        box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
        // The signatures at the foot of the sheet can be reached.
        const QWidget* foot = sheet->findChild<QWidget*>(u"LabelUnterschrift3"_s);
        QVERIFY(foot);
        const QPoint shown = foot->mapTo(box->viewport(), QPoint(0, foot->height()));
        QVERIFY2(shown.y() <= box->viewport()->height(), qPrintable(QString::number(shown.y())));
        sheet->close();
        sheet->setParent(FormMain, sheet->windowFlags());
    }
}

void TstReportSheets::glyphButtonsCarryTheirHints_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("hint");
    QTest::newRow("weekly print") << u"FormBerichtNeu"_s << u"SpeedButtonBerichtDrucken"_s
                                  << u"Das Berichtsheft ausdrucken."_s;
    QTest::newRow("weekly full size") << u"FormBerichtNeu"_s << u"SpeedButton1"_s
                                      << u"Das Berichtsheft im Vollbildmodus öffnen."_s;
    QTest::newRow("technical print") << u"FormFachbericht"_s << u"SpeedButtonBerichtDrucken"_s
                                     << u"Das Berichtsheft ausdrucken."_s;
    QTest::newRow("technical full size") << u"FormFachbericht"_s << u"SpeedButton1"_s
                                         << u"Den Fachbericht im Vollbildmodus öffnen."_s;
    QTest::newRow("picture") << u"BerichtsFormSchreiben"_s << u"SpeedButtonGrafikeinfuegen"_s << u"Grafik einfügen"_s;
}

// The first check makes sure the right window was picked. A button counts only with an icon, and
// its hint must serve both as tooltip and as accessible name.
void TstReportSheets::glyphButtonsCarryTheirHints()
{
    QFETCH(QString, window);
    QFETCH(QString, button);
    QFETCH(QString, hint);
    QWidget* owner = window == u"FormBerichtNeu"_s    ? static_cast<QWidget*>(FormBerichtNeu)
                     : window == u"FormFachbericht"_s ? static_cast<QWidget*>(FormFachbericht)
                                                      : BerichtsFormSchreiben;
    QCOMPARE(owner->objectName(), window);
    // Its buttons are there once its contents are, as at its first show.
    auto* contents = dynamic_cast<DeferredContents*>(owner);
    QVERIFY(contents);
    contents->ensureContents();
    auto* glyph = owner->findChild<QToolButton*>(button);
    QVERIFY(glyph);
    QVERIFY(!glyph->icon().isNull());
    QCOMPARE(glyph->toolTip(), hint);
    QCOMPARE(glyph->accessibleName(), hint);
}

// Each row is a curriculum position given to a report as AiLaufenderBericht, with the texts the
// weekly sheet must then show. These are the section text for part A or B, the running number, the
// two Abschnitt labels, the half and the "of" label. An empty string means that label must be
// blank, as every optional label is for position 18.
void TstReportSheets::weeklyPositions_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("half");
    QTest::addColumn<QString>("of");
    const QString a = u"A: Berufsprofilgebende Fertigkeiten, Kenntnisse und Fähigkeiten"_s;
    const QString b = u"B: Integrative Fertigkeiten, Kenntnisse und Fähigkeiten"_s;
    QTest::newRow("12") << 12 << a << u"8"_s << QString() << u"10"_s << u"2. Hälfte"_s << u"10"_s;
    QTest::newRow("26") << 26 << b << u"7"_s << u"8"_s << QString() << u"1. Hälfte"_s << u"8"_s;
    QTest::newRow("18") << 18 << b << u"1"_s << QString() << QString() << QString() << QString();
    QTest::newRow("1") << 1 << a << u"1"_s << u"6"_s << QString() << u"1. Hälfte"_s << u"6"_s;
}

// SiNrLaufendeAnzahl 3 is what the current-count label must show, and 156 is the last report
// number. The curriculum texts are compared with the Lehrplan row keyed by the position, so the
// sheet picks its row by that value.
void TstReportSheets::weeklyPositions()
{
    QFETCH(int, position);
    QFETCH(QString, section);
    QFETCH(QString, number);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, half);
    QFETCH(QString, of);
    DataSetTable* reports = DMData1->ABSTableBerichte;
    // Another half shown before must not stay for a position without one.
    goToReport(reports, u"AiLaufenderBericht"_s, 12);
    FormBerichtNeu->show();
    FormBerichtNeu->close();

    if (position == 18 || position == 1) {
        // The generated curriculum may give no report this position: make one.
        reports->setRecNo(3);
        setStored(u"Berichte"_s, u"AiLaufenderBericht"_s, position);
    } else {
        goToReport(reports, u"AiLaufenderBericht"_s, position);
    }
    setStored(u"Berichte"_s, u"SiNrLaufendeAnzahl"_s, 3);
    FormBerichtNeu->show();
    QCOMPARE(FormBerichtNeu->windowTitle(), u"Ausbildungsnachweis"_s);
    QCOMPARE(FormBerichtNeu->BerichtsForm1NeuLabelAbschnitt->text(), section);
    QCOMPARE(FormBerichtNeu->BerichtsForm1NeuLaufendeNummer->text(), number);
    QCOMPARE(FormBerichtNeu->BerichtsForm1NeuLabel1Abschnitt->text(), first);
    QCOMPARE(FormBerichtNeu->BerichtsForm1NeuLabel2Abschnitt->text(), second);
    QCOMPARE(FormBerichtNeu->BerichtsForm1NeuLabelHaelfte->text(), half);
    QCOMPARE(FormBerichtNeu->BerichtsForm1LabelNachweisVon->text(), of);
    QCOMPARE(FormBerichtNeu->BerichtsForm1LabelNachweisaktuell->text(), u"3"_s);
    QCOMPARE(FormBerichtNeu->BerichtsForm1NeuLabelLfdNrBis->text(), u"156"_s);
    QCOMPARE(FormBerichtNeu->EditLfdNr->text(), reports->fieldByName(u"AiNrBericht"_s).asString());
    QCOMPARE(FormBerichtNeu->BerichtsForm1NeuLabelNameAuszubildenden->text(), u"<Neuer Benutzer>"_s);
    QCOMPARE(FormBerichtNeu->BerichtsForm1LabelAzubi2->text(), u"<Neuer Benutzer>"_s);

    // The curriculum texts of the position's row, read with the key bound.
    QSqlQuery q(DMData1->OrvikDB->sql());
    q.prepare(u"SELECT AaBezeichnung, AaTeilAusbildungsberufsbilder FROM Lehrplan WHERE SiNrAusbildungsplan = ?"_s);
    q.addBindValue(position);
    QVERIFY(q.exec() && q.next());
    QCOMPARE(FormBerichtNeu->BerichtsForm1NeuAaBezeichnung->text(), q.value(0).toString());
    QCOMPARE(FormBerichtNeu->BerichtsForm1NeuTeilAusbildungsberuf->text(), q.value(1).toString());
    QVERIFY(!q.value(0).toString().isEmpty());
    FormBerichtNeu->close();
    // No message was put up while the sheet opened and closed.
    QVERIFY(m_program->shown.isEmpty());
}

void TstReportSheets::emptiedReportIsStoredAsNotWritten_data()
{
    QTest::addColumn<bool>("weekly");
    QTest::newRow("weekly") << true;
    QTest::newRow("technical") << false;
}

// The stored text and written flag are set first. Selecting all and deleting empties the editor,
// and Escape closes the sheet. The emptied text is stored as an empty value and AbGeschrieben
// falls to 0, so an emptied report counts as not written.
void TstReportSheets::emptiedReportIsStoredAsNotWritten()
{
    QFETCH(bool, weekly);
    ReportSheet* sheet = weekly ? static_cast<ReportSheet*>(FormBerichtNeu) : FormFachbericht;
    const QString table = weekly ? u"Berichte"_s : u"Fachberichte"_s;
    const QString field = weekly ? u"AaInhaltBerichtsheft"_s : u"AaInhaltFachbericht"_s;
    sheet->reportTable()->setRecNo(4);
    setStored(table, field, u"{\\rtf1\\ansi Alter Text\\par}"_s);
    setStored(table, u"AbGeschrieben"_s, true);

    sheet->show();
    QCOMPARE(sheet->reportEditor()->plainText(), u"Alter Text"_s);
    sheet->reportEditor()->selectAll();
    QTest::keyClick(sheet->reportEditor(), Qt::Key_Delete);
    QTest::keyClick(sheet->reportEditor(), Qt::Key_Escape);
    QVERIFY(!sheet->isVisible());
    QCOMPARE(stored(table, field).toString(), QString());
    QCOMPARE(stored(table, u"AbGeschrieben"_s).toInt(), 0);
    QVERIFY(m_program->shown.isEmpty());
}

// A native-format text in the store is rewritten as RTF on the next close, even though nothing was
// changed, and the report stays marked written. storesOnlyWhatChanged shows that an unchanged RTF
// text causes no write. The stored text is made native here by saving the editor's document in
// that format over what pSpeichern wrote.
void TstReportSheets::unchangedReportIsStoredAgainAsRtf()
{
    DataSetTable* reports = DMData1->ABSTableBerichte;
    reports->setRecNo(7);
    // Stored by the print step, in the native format.
    FormBerichtNeu->show();
    typeInto(FormBerichtNeu->WPRichTextBerichtstext, u"Schornstein gekehrt"_s);
    FormBerichtNeu->pSpeichern();
    FormBerichtNeu->close();
    setStored(u"Berichte"_s, u"AaInhaltBerichtsheft"_s,
              QString::fromLatin1(
                  richtext::save(*FormBerichtNeu->WPRichTextBerichtstext->document(), richtext::Format::Native)));
    QCOMPARE(richtext::detectFormat(stored(u"Berichte"_s, u"AaInhaltBerichtsheft"_s).toByteArray()),
             richtext::Format::Native);

    FormBerichtNeu->show();
    QCOMPARE(FormBerichtNeu->WPRichTextBerichtstext->plainText(), u"Schornstein gekehrt"_s);
    FormBerichtNeu->close();
    const QByteArray text = stored(u"Berichte"_s, u"AaInhaltBerichtsheft"_s).toByteArray();
    QCOMPARE(richtext::detectFormat(text), richtext::Format::Rtf);
    QCOMPARE(stored(u"Berichte"_s, u"AbGeschrieben"_s).toInt(), 1);
    QTextDocument back;
    QVERIFY(richtext::load(back, text));
    QCOMPARE(richtext::plainText(back), u"Schornstein gekehrt"_s);

    // On disk once the sheet is closed: another connection reads it.
    {
        // A second SQLite connection on the same file shows that the text is in the file itself,
        // not only visible through the program's own connection.
        QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"other"_s);
        other.setDatabaseName(DMData1->OrvikDB->fileName());
        QVERIFY(other.open());
        QSqlQuery q(other);
        q.prepare(u"SELECT AaInhaltBerichtsheft FROM Berichte WHERE SiNrBericht = ?"_s);
        q.addBindValue(reports->bookmark());
        QVERIFY(q.exec() && q.next());
        QCOMPARE(q.value(0).toByteArray(), text);
    }
    // The query and the connection handle are gone at the closing brace above, so removeDatabase
    // finds the connection no longer in use.
    QSqlDatabase::removeDatabase(u"other"_s);
}

// CheckBoxBetrieb is ticked so the print step is seen storing the places too. After the print
// button, the text is native and the flags are set while the sheet stays open; closing turns the
// text into RTF. The two versions are compared by saving both loaded documents in the same default
// format.
void TstReportSheets::printStepStoresNativeThenCloseStoresRtf()
{
    DMData1->ABSTableBerichte->setRecNo(9);
    FormBerichtNeu->show();
    typeInto(FormBerichtNeu->WPRichTextBerichtstext, u"Messung am Kessel"_s);
    QTest::mouseClick(FormBerichtNeu->CheckBoxBetrieb, Qt::LeftButton);
    // The print button stores first; the print itself follows that step.
    QTest::mouseClick(FormBerichtNeu->findChild<QToolButton*>(u"SpeedButtonBerichtDrucken"_s), Qt::LeftButton);
    const QByteArray native = stored(u"Berichte"_s, u"AaInhaltBerichtsheft"_s).toByteArray();
    QCOMPARE(richtext::detectFormat(native), richtext::Format::Native);
    QCOMPARE(stored(u"Berichte"_s, u"AbGeschrieben"_s).toInt(), 1);
    QCOMPARE(stored(u"Berichte"_s, u"AbBetrieb"_s).toInt(), 1);
    QVERIFY(FormBerichtNeu->isVisible());

    FormBerichtNeu->close();
    const QByteArray rtf = stored(u"Berichte"_s, u"AaInhaltBerichtsheft"_s).toByteArray();
    QCOMPARE(richtext::detectFormat(rtf), richtext::Format::Rtf);
    // Both load into the same document.
    QTextDocument fromNative, fromRtf;
    QVERIFY(richtext::load(fromNative, native));
    QVERIFY(richtext::load(fromRtf, rtf));
    QCOMPARE(richtext::save(fromNative), richtext::save(fromRtf));
    QCOMPARE(richtext::plainText(fromRtf), u"Messung am Kessel"_s);
}

// An invalid running number refuses the close, but the store is not all or nothing: the place box
// is already stored, the text is not, the number keeps its old value, and the table is back in
// browse state with no edit left open. The typed text and the typed number both stay on the sheet.
void TstReportSheets::refusedNumberKeepsSheetOpenButStoresPlaces()
{
    DMData1->ABSTableBerichte->setRecNo(11);
    const int number = DMData1->ABSTableBerichteAiNrBericht->asInteger();
    FormBerichtNeu->show();
    typeInto(FormBerichtNeu->WPRichTextBerichtstext, u"Was ich getan habe"_s);
    QTest::mouseClick(FormBerichtNeu->CheckBoxUEBA, Qt::LeftButton);
    FormBerichtNeu->EditLfdNr->setText(u"x1"_s);
    FormBerichtNeu->close();

    QCOMPARE(m_program->shown, QStringList{u"'x1' ist kein gültiger Integerwert"_s});
    QVERIFY(FormBerichtNeu->isVisible());
    QCOMPARE(FormBerichtNeu->WPRichTextBerichtstext->plainText(), u"Was ich getan habe"_s);
    QCOMPARE(FormBerichtNeu->EditLfdNr->text(), u"x1"_s);
    QCOMPARE(stored(u"Berichte"_s, u"AbUEBA"_s).toInt(), 1);
    QCOMPARE(stored(u"Berichte"_s, u"AaInhaltBerichtsheft"_s).toString(), QString());
    QCOMPARE(stored(u"Berichte"_s, u"AiNrBericht"_s).toInt(), number);
    QCOMPARE(DMData1->ABSTableBerichte->state(), DataSetTable::State::Browse);

    // The empty text is no number either; a valid one lets the sheet close.
    FormBerichtNeu->EditLfdNr->clear();
    // Escape in the text editor starts the same close and hits the same check.
    QTest::keyClick(FormBerichtNeu->WPRichTextBerichtstext, Qt::Key_Escape);
    QCOMPARE(m_program->shown.last(), u"'' ist kein gültiger Integerwert"_s);
    QVERIFY(FormBerichtNeu->isVisible());
    FormBerichtNeu->EditLfdNr->setText(QString::number(number));
    FormBerichtNeu->close();
    QVERIFY(!FormBerichtNeu->isVisible());
    QCOMPARE(stored(u"Berichte"_s, u"AbGeschrieben"_s).toInt(), 1);
    QVERIFY(stored(u"Berichte"_s, u"AaInhaltBerichtsheft"_s).toString().startsWith(u"{\\rtf"_s));
}

// The number of report 1 is typed into report 2 and stored as it is; nothing stops a number that
// is already taken, and no message appears.
void TstReportSheets::numberIsStoredAsTyped()
{
    DataSetTable* reports = DMData1->ABSTableBerichte;
    reports->setRecNo(1);
    const int taken = DMData1->ABSTableBerichteAiNrBericht->asInteger();
    reports->setRecNo(2);
    FormBerichtNeu->show();
    FormBerichtNeu->EditLfdNr->setText(QString::number(taken));
    FormBerichtNeu->close();
    QCOMPARE(stored(u"Berichte"_s, u"AiNrBericht"_s).toInt(), taken);
    // Nothing typed: not written, and the number stays.
    QCOMPARE(stored(u"Berichte"_s, u"AbGeschrieben"_s).toInt(), 0);
    QVERIFY(m_program->shown.isEmpty());
}

// half is the stored AaAbschnitt text: the "X" goes in the first label for "1. Hälfte", in the
// second for "2. Hälfte", and in neither for any other text. The section text follows the
// curriculum row's part.
void TstReportSheets::technicalSheetMarksAndSections_data()
{
    QTest::addColumn<QString>("half");
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("section");
    const QString a = u"A: Berufsprofilgebende Fertigkeiten, Kenntnisse und Fähigkeiten"_s;
    const QString b = u"B: Integrative Fertigkeiten, Kenntnisse und Fähigkeiten"_s;
    QTest::newRow("first half, A") << u"1. Hälfte"_s << u"A"_s << u"X"_s << QString() << a;
    QTest::newRow("second half, B") << u"2. Hälfte"_s << u"B"_s << QString() << u"X"_s << b;
    QTest::newRow("neither half") << u"Hälfte"_s << u"B"_s << QString() << QString() << b;
}

// The chosen report is the first technical report, by key, whose curriculum row has the wanted
// part. The query row is kept for its running number and tasks text. Both number labels show the
// curriculum's AiLfdNr, and the trainer label shows the apprentice record's UaAusbilder.
void TstReportSheets::technicalSheetMarksAndSections()
{
    QFETCH(QString, half);
    QFETCH(QString, part);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, section);
    DataSetTable* technical = DMData1->ABSTableFachberichte;
    QSqlQuery q(DMData1->OrvikDB->sql());
    q.prepare(u"SELECT f.SiNrFachbericht, l.AiLfdNr, l.AaBezeichnung FROM Fachberichte f JOIN Lehrplan l "
              "ON l.SiNrAusbildungsplan = f.SiNrLehrplan WHERE l.AaTeil = ? ORDER BY f.SiNrFachbericht"_s);
    q.addBindValue(part);
    QVERIFY(q.exec() && q.next());
    goToReport(technical, u"SiNrFachbericht"_s, q.value(0));
    setStored(u"Fachberichte"_s, u"AaAbschnitt"_s, half);

    FormFachbericht->show();
    QCOMPARE(FormFachbericht->windowTitle(), u"Fachbericht"_s);
    QCOMPARE(FormFachbericht->LabelFachberichtAbschnitt1->text(), first);
    QCOMPARE(FormFachbericht->LabelFachberichtAbschnitt2->text(), second);
    QCOMPARE(FormFachbericht->LabelFachberichtAbschnitte->text(), section);
    QCOMPARE(FormFachbericht->LabelFachberichtLfdNr->text(), q.value(1).toString());
    QCOMPARE(FormFachbericht->LabelFachberichtLaufendeNummer->text(), q.value(1).toString());
    QCOMPARE(FormFachbericht->LabelFachberichtBezeichnung->text(), q.value(2).toString());
    QCOMPARE(FormFachbericht->LabelFachberichtAusbilder2->text(), DMData1->ABSTableBenutzerUaAusbilder->asString());
    FormFachbericht->close();
}

// On close, the stored 99 is overwritten by the number the sheet shows from the curriculum, and
// the owner becomes the current apprentice. When SiNrLehrplan points at a key with no row, number
// and tasks stay blank, the text still loads, and closing keeps the stored number rather than
// writing the blank.
void TstReportSheets::technicalSheetStoresOwnerAndNumber()
{
    DataSetTable* technical = DMData1->ABSTableFachberichte;
    technical->setRecNo(3);
    const int owner = DMData1->ABSTableBenutzerSiNrBenutzer->asInteger();
    setStored(u"Fachberichte"_s, u"AiLfdNrFachbericht"_s, 99);
    FormFachbericht->show();
    const QString number = FormFachbericht->LabelFachberichtLfdNr->text();
    QVERIFY(!number.isEmpty());
    typeInto(FormFachbericht->WPRichTextFachbericht, u"Abgasmessung"_s);
    FormFachbericht->close();
    QCOMPARE(stored(u"Fachberichte"_s, u"AiLfdNrFachbericht"_s).toString(), number);
    QCOMPARE(stored(u"Fachberichte"_s, u"SiNrBenutzer"_s).toInt(), owner);
    QCOMPARE(stored(u"Fachberichte"_s, u"AbGeschrieben"_s).toInt(), 1);

    // Without its curriculum row the sheet shows no number and keeps the stored one.
    setStored(u"Fachberichte"_s, u"SiNrLehrplan"_s, 100000);
    FormFachbericht->show();
    QCOMPARE(FormFachbericht->LabelFachberichtLfdNr->text(), QString());
    QCOMPARE(FormFachbericht->LabelFachberichtBezeichnung->text(), QString());
    QCOMPARE(FormFachbericht->WPRichTextFachbericht->plainText(), u"Abgasmessung"_s);
    FormFachbericht->close();
    QVERIFY(!FormFachbericht->isVisible());
    QCOMPARE(stored(u"Fachberichte"_s, u"AiLfdNrFachbericht"_s).toString(), number);
    QVERIFY(m_program->shown.isEmpty());
}

void TstReportSheets::fullSizeEditorBringsTextBack_data()
{
    QTest::addColumn<bool>("weekly");
    QTest::addColumn<QString>("caption");
    QTest::newRow("weekly") << true << u"Bericht schreiben..."_s;
    QTest::newRow("technical") << false << u"Fachbericht schreiben..."_s;
}

// The single shot, posted before the click, runs once the full-size editor's loop turns, so the
// click returns only after that editor is closed. The editor shows the sheet's text under a
// caption for the report kind. What is added there comes back into the sheet, whose editor then
// has Arial as its default font.
void TstReportSheets::fullSizeEditorBringsTextBack()
{
    QFETCH(bool, weekly);
    QFETCH(QString, caption);
    ReportSheet* sheet = weekly ? static_cast<ReportSheet*>(FormBerichtNeu) : FormFachbericht;
    sheet->reportTable()->setRecNo(5);
    sheet->show();
    typeInto(sheet->reportEditor(), u"Erster Satz."_s);
    QString seenCaption, seenText;
    QTimer::singleShot(0, this, [&] {
        seenCaption = BerichtsFormSchreiben->windowTitle();
        seenText = BerichtsFormSchreiben->WPRichTextFull->plainText();
        typeInto(BerichtsFormSchreiben->WPRichTextFull, u" Zweiter Satz."_s);
        BerichtsFormSchreiben->close(); // the close box
    });
    QTest::mouseClick(sheet->findChild<QToolButton*>(u"SpeedButton1"_s), Qt::LeftButton);
    QCOMPARE(seenCaption, caption);
    QCOMPARE(seenText, u"Erster Satz."_s);
    QCOMPARE(sheet->reportEditor()->plainText(), u"Erster Satz. Zweiter Satz."_s);
    QCOMPARE(sheet->reportEditor()->defaultFontName(), u"Arial"_s);
    // Nothing is stored until the sheet closes.
    const QString field = weekly ? u"AaInhaltBerichtsheft"_s : u"AaInhaltFachbericht"_s;
    const QString table = weekly ? u"Berichte"_s : u"Fachberichte"_s;
    QCOMPARE(stored(table, field).toString(), QString());
    sheet->close();
    QTextDocument back;
    QVERIFY(richtext::load(back, stored(table, field).toByteArray()));
    QCOMPARE(richtext::plainText(back), u"Erster Satz. Zweiter Satz."_s);
}

// The pictures are 200x100 pixels, sized in twips as pixels * 1440 / pixels per inch. At 96 that
// is 200 * 1440 / 96 = 3000 by 100 * 1440 / 96 = 1500; at 120 it is 2400x1200, and at 150 it is
// 1920x960. The extension's letter case does not matter, and a BMP is kept as PNG, as the
// "\pngblip" check below shows.
void TstReportSheets::insertedPictureIsSizedAndKept_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("pixelsPerInch");
    QTest::addColumn<QSize>("twips");
    QTest::newRow("jpg at 96") << u"foto.jpg"_s << QByteArray("jpeg") << 96 << QSize(3000, 1500);
    QTest::newRow("JPG at 120") << u"FOTO.JPG"_s << QByteArray("jpeg") << 120 << QSize(2400, 1200);
    QTest::newRow("Jpg at 150") << u"Foto.Jpg"_s << QByteArray("jpeg") << 150 << QSize(1920, 960);
    QTest::newRow("png at 96") << u"bild.png"_s << QByteArray("png") << 96 << QSize(3000, 1500);
    QTest::newRow("bmp as png") << u"bild.bmp"_s << QByteArray("bmp") << 96 << QSize(3000, 1500);
}

// The dialog handler answers only the picture dialog, with the file, and records the dialog's
// filter. setPixelsPerInch forces the density used for the insertion. SpeedButton1Click opens the
// full-size editor, the single shot inserts and closes it, and the text with the picture comes
// back to the weekly sheet.
void TstReportSheets::insertedPictureIsSizedAndKept()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(int, pixelsPerInch);
    QFETCH(QSize, twips);
    const QByteArray bytes = imageBytes(QSize(200, 100), format.constData());
    const QString file = writePicture(name, bytes);
    QString filter;
    dialogs::setHandlerForTesting([&](const dialogs::Request& request) {
        filter = request.filter;
        return request.caption == u"Bild einfügen"_s ? file : QString();
    });

    DMData1->ABSTableBerichte->setRecNo(6);
    FormBerichtNeu->show();
    typeInto(FormBerichtNeu->WPRichTextBerichtstext, u"Vorher "_s);
    BerichtsFormSchreiben->setPixelsPerInch(pixelsPerInch);
    QTimer::singleShot(0, this, [&] {
        QTest::mouseClick(BerichtsFormSchreiben->SpeedButtonGrafikeinfuegen, Qt::LeftButton);
        BerichtsFormSchreiben->close();
    });
    FormBerichtNeu->SpeedButton1Click();
    BerichtsFormSchreiben->setPixelsPerInch(0);
    QVERIFY2(m_program->shown.isEmpty(), qPrintable(m_program->shown.join(u'\n')));
    // The bracket classes let the filter match .jpg in any letter case.
    QVERIFY(filter.contains(u"*.[Jj][Pp][Gg]"_s));
    QVERIFY(filter.startsWith(u"Grafikdateien (*.JPG,*.WMF)"_s));

    const QList<QTextImageFormat> found = pictures(FormBerichtNeu->WPRichTextBerichtstext);
    QCOMPARE(found.size(), 1);
    QCOMPARE(richtext::pictureTwips(found.first()), twips);
    FormBerichtNeu->close();

    // The stored text holds the picture's own JPEG or PNG bytes, and loads again.
    const QByteArray rtf = stored(u"Berichte"_s, u"AaInhaltBerichtsheft"_s).toByteArray();
    // JPEG and PNG files are stored as their own bytes, hex-encoded in the RTF, so the hex of
    // their first 64 bytes appears in the stored text; a BMP is converted, so its bytes do not.
    if (format != "bmp")
        QVERIFY(rtf.contains(bytes.left(64).toHex()));
    QVERIFY(rtf.contains(format == "jpeg" ? "\\jpegblip" : "\\pngblip"));
    FormBerichtNeu->show();
    const QList<QTextImageFormat> back = pictures(FormBerichtNeu->WPRichTextBerichtstext);
    QCOMPARE(back.size(), 1);
    QCOMPARE(richtext::pictureTwips(back.first()), twips);
    // After loading, the picture's data property holds exactly the file's bytes again.
    if (format != "bmp")
        QCOMPARE(back.first().property(richtext::PictureData).toByteArray(), bytes);
    FormBerichtNeu->close();
}

void TstReportSheets::wideSheetPictureIsScaledToTextWidth()
{
    // A phone photo 4000 pixels wide would be five A4 widths.
    const QString file = writePicture(u"handy.jpg"_s, imageBytes(QSize(4000, 3000), "jpeg"));
    dialogs::setHandlerForTesting([&](const dialogs::Request&) { return file; });
    BerichtsFormSchreiben->WPRichTextFull->clearDocument();
    // At 96 pixels per inch the photo would be 4000 * 1440 / 96 = 60000 twips wide. It is scaled
    // down to the text width of 11792 and keeps its 4:3 shape: 11792 * 3000 / 4000 = 8844.
    BerichtsFormSchreiben->setPixelsPerInch(96);
    BerichtsFormSchreiben->SpeedButtonGrafikeinfuegenClick();
    const QList<QTextImageFormat> found = pictures(BerichtsFormSchreiben->WPRichTextFull);
    QCOMPARE(found.size(), 1);
    // The page's text width: A4 less the margins of 57 twips each side.
    QCOMPARE(richtext::pictureTwips(found.first()), QSize(11792, 8844));

    // Amid text it takes a paragraph of its own, so that no line above it is
    // laid out as tall as the picture; one undo takes it all back.
    richtext::RichTextEditor* editor = BerichtsFormSchreiben->WPRichTextFull;
    editor->clearDocument();
    typeInto(editor, u"Text davor und danach"_s);
    QTextCursor cursor = editor->textCursor();
    // Position 10 lies just after "Text davor", so the insertion splits that paragraph. The result
    // is "Text davor", the picture's own paragraph, then " und danach", with the cursor left in
    // the middle one.
    cursor.setPosition(10);
    editor->setTextCursor(cursor);
    BerichtsFormSchreiben->SpeedButtonGrafikeinfuegenClick();
    QCOMPARE(editor->document()->blockCount(), 3);
    QCOMPARE(editor->document()->firstBlock().text(), u"Text davor"_s);
    QCOMPARE(editor->document()->lastBlock().text(), u" und danach"_s);
    QCOMPARE(pictures(editor).size(), 1);
    QCOMPARE(editor->textCursor().block().blockNumber(), 1);
    editor->undo();
    QCOMPARE(editor->plainText(), u"Text davor und danach"_s);
    QVERIFY(pictures(editor).isEmpty());
    BerichtsFormSchreiben->setPixelsPerInch(0);
}

// Without the test hook: the density the desktop is set to, 96 dpi here, 120
// where it scales by 1.25 (CTest runs this case again with QT_SCALE_FACTOR).
void TstReportSheets::pictureFollowsTheDesktopDensity()
{
    // Only a factor of exactly "1.25" counts as scaled. Logical DPI stays 96 in both runs, but the
    // insertion uses 96 * 1.25 = 120, so 200 pixels give 200 * 1440 / 120 = 2400 twips instead of
    // 3000.
    const bool scaled = qEnvironmentVariable("QT_SCALE_FACTOR") == u"1.25"_s;
    const QString file = writePicture(u"skizze.png"_s, imageBytes(QSize(200, 100), "png"));
    dialogs::setHandlerForTesting([&](const dialogs::Request&) { return file; });
    BerichtsFormSchreiben->show();
    QCOMPARE(BerichtsFormSchreiben->logicalDpiX(), 96);
    QCOMPARE(BerichtsFormSchreiben->devicePixelRatioF(), scaled ? 1.25 : 1.0);
    BerichtsFormSchreiben->WPRichTextFull->clearDocument();
    QTest::mouseClick(BerichtsFormSchreiben->SpeedButtonGrafikeinfuegen, Qt::LeftButton);
    BerichtsFormSchreiben->close();
    QVERIFY2(m_program->shown.isEmpty(), qPrintable(m_program->shown.join(u'\n')));
    const QList<QTextImageFormat> found = pictures(BerichtsFormSchreiben->WPRichTextFull);
    QCOMPARE(found.size(), 1);
    QCOMPARE(richtext::pictureTwips(found.first()), scaled ? QSize(2400, 1200) : QSize(3000, 1500));
}

// Each row is a file name, its bytes and part of the one message expected. The extension decides
// how the file is read, so a PNG named .jpg is reported as damaged. A name without an extension is
// reported with an empty one, "(.)". The truncated files are cut at half their length.
void TstReportSheets::badPicturesInsertNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QByteArray jpeg = imageBytes(QSize(20, 20), "jpeg");
    QTest::newRow("unknown extension") << u"bild.xyz"_s << jpeg << u"Unbekannte Bilddateierweiterung (.xyz)"_s;
    QTest::newRow("no extension") << u"bild"_s << jpeg << u"Unbekannte Bilddateierweiterung (.)"_s;
    QTest::newRow("damaged jpeg") << u"kaputt.jpg"_s << QByteArray("\xff\xd8\xff\xe0 nothing of a picture")
                                  << u"kaputt.jpg ist beschädigt"_s;
    QTest::newRow("png named jpg") << u"falsch.jpg"_s << imageBytes(QSize(20, 20), "png")
                                   << u"falsch.jpg ist beschädigt"_s;
    QTest::newRow("damaged png") << u"kaputt.png"_s << QByteArray("\x89PNG\r\n\x1a\n broken") << u"kaputt.png"_s;
    // Cut off in the middle, as an interrupted copy leaves it: libjpeg would
    // draw the rest grey.
    const QByteArray photo = imageBytes(QSize(400, 300), "jpeg");
    QTest::newRow("truncated jpeg") << u"halb.jpg"_s << photo.left(photo.size() / 2) << u"halb.jpg ist unvollständig"_s;
    const QByteArray png = imageBytes(QSize(400, 300), "png");
    QTest::newRow("truncated png") << u"halb.png"_s << png.left(png.size() / 2) << u"halb.png ist beschädigt"_s;
    QTest::newRow("metafile") << u"zeichnung.wmf"_s << QByteArray("\xd7\xcd\xc6\x9a rest") << u"WMF"_s;
    QTest::newRow("enhanced metafile") << u"zeichnung.EMF"_s << QByteArray(" EMF") << u"EMF"_s;
    // A JPEG whose header claims 40000 x 40000 pixels: beyond the layer's limits.
    QByteArray huge = jpeg;
    // The frame marker must be found before the bytes after it are replaced; QVERIFY stops the
    // data function otherwise.
    const qsizetype frame = huge.indexOf("\xff\xc0");
    QVERIFY(frame > 0);
    huge.replace(frame + 5, 4, QByteArray::fromHex("9c409c40"));
    QTest::newRow("too large") << u"riesig.jpg"_s << huge << u"zu groß"_s;
}

// A bad file puts up exactly one message containing the row's text. It leaves the document's saved
// bytes as before, with no picture. The later handlers return an empty path and a path in the
// temporary folder that was never written.
void TstReportSheets::badPicturesInsertNothing()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const QString file = writePicture(name, bytes);
    dialogs::setHandlerForTesting([&](const dialogs::Request&) { return file; });
    richtext::RichTextEditor* editor = BerichtsFormSchreiben->WPRichTextFull;
    editor->clearDocument();
    typeInto(editor, u"Text bleibt"_s);
    const QByteArray before = richtext::save(editor->richDocument());
    QTest::mouseClick(BerichtsFormSchreiben->SpeedButtonGrafikeinfuegen, Qt::LeftButton);
    QCOMPARE(m_program->shown.size(), 1);
    QVERIFY2(m_program->shown.first().contains(message), qPrintable(m_program->shown.first()));
    QCOMPARE(richtext::save(editor->richDocument()), before);
    QVERIFY(pictures(editor).isEmpty());

    // Cancelling, and a file that is gone, do nothing at all.
    dialogs::setHandlerForTesting([&](const dialogs::Request&) { return QString(); });
    QTest::mouseClick(BerichtsFormSchreiben->SpeedButtonGrafikeinfuegen, Qt::LeftButton);
    dialogs::setHandlerForTesting([&](const dialogs::Request&) { return m_files.filePath(u"weg.jpg"_s); });
    QTest::mouseClick(BerichtsFormSchreiben->SpeedButtonGrafikeinfuegen, Qt::LeftButton);
    QCOMPARE(m_program->shown.size(), 1);
    QCOMPARE(richtext::save(editor->richDocument()), before);
}

// Only a picture is inserted, so the plain text stays empty. The report is still stored as
// written, with the PNG in the RTF, and the picture is there again on the next open.
void TstReportSheets::pictureOnlyReportCountsAsWritten()
{
    DMData1->ABSTableFachberichte->setRecNo(2);
    FormFachbericht->show();
    QVERIFY(FormFachbericht->WPRichTextFachbericht->insertPicture(imageBytes(QSize(30, 20), "png"), QSize(450, 300)));
    QVERIFY(FormFachbericht->WPRichTextFachbericht->plainText().isEmpty());
    FormFachbericht->close();
    QCOMPARE(stored(u"Fachberichte"_s, u"AbGeschrieben"_s).toInt(), 1);
    QVERIFY(stored(u"Fachberichte"_s, u"AaInhaltFachbericht"_s).toString().contains(u"\\pngblip"_s));
    FormFachbericht->show();
    QCOMPARE(pictures(FormFachbericht->WPRichTextFachbericht).size(), 1);
    FormFachbericht->close();
}

// The rows cover umlauts and typographic quotes, emoji with a skin-tone modifier, right-to-left
// scripts, and RTF control sequences typed as text. The last row is a long text of numbered lines,
// built until it reaches at least 200000 characters, with its final line break chopped off.
void TstReportSheets::anyUnicodeTextComesBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("umlauts") << u"Übung: Ölheizung, Maß und Gefäß – „Kehrbezirk“"_s;
    QTest::newRow("emoji") << u"Fertig 👍🏽 🔥 heute"_s;
    QTest::newRow("right to left") << u"שלום עולם and مرحبا"_s;
    QTest::newRow("rtf characters") << u"{\\rtf1 kein RTF} \\par %%Name%%"_s;
    QString longText;
    for (int i = 0; longText.size() < 200000; ++i)
        longText += u"Zeile %1: Schornstein, Ofen, Abgas – ä ö ü ß € 😀\n"_s.arg(i);
    longText.chop(1);
    QTest::newRow("long") << longText;
}

// The text makes two round trips on the same report: first stored by closing, then by pSpeichern
// followed by closing. Each reopening must show it unchanged, with no message.
void TstReportSheets::anyUnicodeTextComesBack()
{
    QFETCH(QString, text);
    DMData1->ABSTableBerichte->setRecNo(8);
    FormBerichtNeu->show();
    typeInto(FormBerichtNeu->WPRichTextBerichtstext, text);
    FormBerichtNeu->close();
    FormBerichtNeu->show();
    QCOMPARE(FormBerichtNeu->WPRichTextBerichtstext->plainText(), text);
    FormBerichtNeu->pSpeichern();
    FormBerichtNeu->close();
    FormBerichtNeu->show();
    QCOMPARE(FormBerichtNeu->WPRichTextBerichtstext->plainText(), text);
    FormBerichtNeu->close();
    QVERIFY(m_program->shown.isEmpty());
}

// The trigger aborts every update of Berichte with an engine-style message, so storing fails
// whatever is written. The sheet stays open with its text, one German message goes up, and the
// table is left in browse state. Once the trigger is dropped, the close succeeds and stores the
// text.
void TstReportSheets::failedStoreKeepsSheetOpenWithText()
{
    DMData1->ABSTableBerichte->setRecNo(12);
    FormBerichtNeu->show();
    typeInto(FormBerichtNeu->WPRichTextBerichtstext, u"Drei Stunden Arbeit"_s);
    QSqlQuery q(DMData1->OrvikDB->sql());
    QVERIFY(q.exec(u"CREATE TRIGGER Voll BEFORE UPDATE ON Berichte BEGIN SELECT RAISE(ABORT, 'database or disk is "
                   "full'); END"_s));
    FormBerichtNeu->close();
    QCOMPARE(m_program->shown.size(), 1);
    // The engine's words are the detail behind a German sentence.
    QVERIFY2(m_program->details.first().contains(u"full"_s), qPrintable(m_program->details.first()));
    QVERIFY2(!m_program->shown.first().contains(u"full"_s), qPrintable(m_program->shown.first()));
    QVERIFY(FormBerichtNeu->isVisible());
    QCOMPARE(FormBerichtNeu->WPRichTextBerichtstext->plainText(), u"Drei Stunden Arbeit"_s);
    QCOMPARE(DMData1->ABSTableBerichte->state(), DataSetTable::State::Browse);
    // The print step fails the same way and says so.
    QTest::mouseClick(FormBerichtNeu->findChild<QToolButton*>(u"SpeedButtonBerichtDrucken"_s), Qt::LeftButton);
    QCOMPARE(m_program->shown.size(), 2);
    QVERIFY(FormBerichtNeu->isVisible());

    QVERIFY(q.exec(u"DROP TRIGGER Voll"_s));
    FormBerichtNeu->close();
    QVERIFY(!FormBerichtNeu->isVisible());
    QTextDocument back;
    QVERIFY(richtext::load(back, stored(u"Berichte"_s, u"AaInhaltBerichtsheft"_s).toByteArray()));
    QCOMPARE(richtext::plainText(back), u"Drei Stunden Arbeit"_s);
}

// Renaming Lehrplan makes reading the sheet's curriculum fail. QTRY waits because the message may
// come after show returns. The table gets its name back before the sheet is closed.
void TstReportSheets::failedOpeningIsShownInGerman()
{
    DMData1->ABSTableBerichte->setRecNo(14);
    QSqlQuery q(DMData1->OrvikDB->sql());
    QVERIFY(q.exec(u"ALTER TABLE Lehrplan RENAME TO LehrplanWeg"_s));
    FormBerichtNeu->show();
    QTRY_COMPARE(m_program->shown.size(), 1);
    // The engine's words are the detail behind a German sentence.
    QVERIFY2(m_program->details.first().contains(u"Lehrplan"_s), qPrintable(m_program->details.first()));
    QVERIFY2(!m_program->shown.first().contains(u"no such"_s), qPrintable(m_program->shown.first()));
    QVERIFY(q.exec(u"ALTER TABLE LehrplanWeg RENAME TO Lehrplan"_s));
    FormBerichtNeu->close();
}

// The 5000 nested braces make a text the reader refuses. Text typed into the hidden sheet's editor
// beforehand must not survive the open: the editor shows nothing, and neither pSpeichern nor the
// close stores anything over the unreadable text, which keeps its written flag. Reopening reports
// it again, and new text then replaces it.
void TstReportSheets::unreadableStoredTextIsKept()
{
    DMData1->ABSTableBerichte->setRecNo(13);
    const QString unreadable = u"{\\rtf1 "_s + QString(5000, u'{') + u"Text"_s;
    setStored(u"Berichte"_s, u"AaInhaltBerichtsheft"_s, unreadable);
    setStored(u"Berichte"_s, u"AbGeschrieben"_s, true);
    typeInto(FormBerichtNeu->WPRichTextBerichtstext, u"vom letzten Bericht"_s);

    FormBerichtNeu->show();
    QTRY_COMPARE(m_program->shown.size(), 1);
    QVERIFY2(m_program->shown.first().contains(u"kann nicht gelesen werden"_s), qPrintable(m_program->shown.first()));
    QCOMPARE(FormBerichtNeu->WPRichTextBerichtstext->plainText(), QString());
    FormBerichtNeu->pSpeichern();
    FormBerichtNeu->close();
    QCOMPARE(stored(u"Berichte"_s, u"AaInhaltBerichtsheft"_s).toString(), unreadable);
    QCOMPARE(stored(u"Berichte"_s, u"AbGeschrieben"_s).toInt(), 1);

    // Something new written replaces it.
    FormBerichtNeu->show();
    QTRY_COMPARE(m_program->shown.size(), 2);
    typeInto(FormBerichtNeu->WPRichTextBerichtstext, u"Neu geschrieben"_s);
    FormBerichtNeu->close();
    QTextDocument back;
    QVERIFY(richtext::load(back, stored(u"Berichte"_s, u"AaInhaltBerichtsheft"_s).toByteArray()));
    QCOMPARE(richtext::plainText(back), u"Neu geschrieben"_s);
}

void TstReportSheets::textIsReadBesideTheOpeningSheet()
{
    DMData1->ABSTableBerichte->setRecNo(11);
    setStored(u"Berichte"_s, u"AaInhaltBerichtsheft"_s, u"{\\rtf1 Abgasmessung an der Therme\\par}"_s);
    setStored(u"Berichte"_s, u"AbGeschrieben"_s, true);
    const QString before = stored(u"Berichte"_s, u"AaInhaltBerichtsheft"_s).toString();
    // Posted before the open, run while the sheet reads its text: the event
    // loop turns, under the wait cursor, and nothing closes the half-filled sheet.
    bool turned = false;
    bool waitCursor = false;
    QString shownMeanwhile;
    QTimer::singleShot(0, this, [&] {
        turned = true;
        waitCursor = QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
        shownMeanwhile = FormBerichtNeu->WPRichTextBerichtstext->plainText();
        FormBerichtNeu->close();
    });
    FormBerichtNeu->show();
    // After show returns, the override cursor is gone, the sheet is still open with its text, and
    // opening alone wrote nothing, so the stored value is as before.
    QVERIFY(turned);
    QVERIFY(waitCursor);
    QCOMPARE(shownMeanwhile, QString());
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(FormBerichtNeu->isVisible());
    QCOMPARE(FormBerichtNeu->WPRichTextBerichtstext->plainText(), u"Abgasmessung an der Therme"_s);
    QCOMPARE(stored(u"Berichte"_s, u"AaInhaltBerichtsheft"_s).toString(), before);
    FormBerichtNeu->close();
    QVERIFY(!FormBerichtNeu->isVisible());
    QVERIFY(m_program->shown.isEmpty());
}

void TstReportSheets::printButtonStoresThenPreviews_data()
{
    QTest::addColumn<bool>("weekly");
    QTest::newRow("weekly") << true;
    QTest::newRow("technical") << false;
}

// In the weekly case, the UEBA box and the number typed as 77 reach the print without a close. The
// print button stores the text in native form, opens exactly one preview titled "Druckvorschau",
// and leaves the sheet open. printValues then gives what was printed: the stored text, part and
// half from the record. The weekly sheet adds the typed number and the places; the technical sheet
// adds its shown number and tasks.
void TstReportSheets::printButtonStoresThenPreviews()
{
    QFETCH(bool, weekly);
    ReportSheet* sheet = weekly ? static_cast<ReportSheet*>(FormBerichtNeu) : FormFachbericht;
    const QString table = weekly ? u"Berichte"_s : u"Fachberichte"_s;
    const QString field = weekly ? u"AaInhaltBerichtsheft"_s : u"AaInhaltFachbericht"_s;
    sheet->reportTable()->setRecNo(14);
    setStored(u"Fachberichte"_s, u"AaAbschnitt"_s, u"2. Hälfte"_s);
    sheet->show();
    typeInto(sheet->reportEditor(), u"Gedruckt wird, was gespeichert ist"_s);
    if (weekly) {
        QTest::mouseClick(FormBerichtNeu->CheckBoxUEBA, Qt::LeftButton);
        FormBerichtNeu->EditLfdNr->setText(u"77"_s); // printed as typed, not yet stored
    }
    QTest::mouseClick(sheet->findChild<QToolButton*>(u"SpeedButtonBerichtDrucken"_s), Qt::LeftButton);
    QVERIFY2(m_program->shown.isEmpty(), qPrintable(m_program->shown.join(u'\n')));
    QCOMPARE(m_previews, QStringList{u"Druckvorschau"_s});
    QCOMPARE(richtext::detectFormat(stored(table, field).toByteArray()), richtext::Format::Native);
    QVERIFY(sheet->isVisible());

    const richtext::PrintValues values = sheet->printValues();
    QCOMPARE(values.kind, weekly ? richtext::ReportKind::Weekly : richtext::ReportKind::Technical);
    QCOMPARE(values.apprentice, u"<Neuer Benutzer>"_s);
    QCOMPARE(values.reportText, stored(table, field).toString());
    QCOMPARE(values.part, stored(table, u"AaTeil"_s).toString());
    QCOMPARE(values.half, stored(table, u"AaAbschnitt"_s).toString());
    if (weekly) {
        QCOMPARE(values.runningNumber, u"77"_s);
        // The ticked UEBA box maps to atTrainingCentre and leaves atCompany off.
        QVERIFY(values.atTrainingCentre);
        QVERIFY(!values.atCompany);
        QCOMPARE(values.positionNumber, FormBerichtNeu->BerichtsForm1NeuLaufendeNummer->text());
        QCOMPARE(values.profilePart, stored(table, u"AaTeilAusbildungsberuf"_s).toString());
        QCOMPARE(values.guideline1, FormBerichtNeu->BerichtsForm1NeuLabel1Abschnitt->text());
    } else {
        QCOMPARE(values.runningNumber, FormFachbericht->LabelFachberichtLfdNr->text());
        QCOMPARE(values.tasks, FormFachbericht->LabelFachberichtBezeichnung->text());
        QVERIFY(!values.tasks.isEmpty());
    }
    sheet->close();
    QVERIFY(!sheet->isVisible());
}

// With the weekly template removed, the print button still leaves the report stored and marked
// written. The message names the missing file, and no preview opens.
void TstReportSheets::printWithoutTemplateShowsErrorAndKeepsStore()
{
    QVERIFY(QFile::remove(m_program->folder().path(u"dbBase/Nachweis.WPT"_s)));
    DMData1->ABSTableBerichte->setRecNo(15);
    FormBerichtNeu->show();
    typeInto(FormBerichtNeu->WPRichTextBerichtstext, u"Trotzdem gespeichert"_s);
    QTest::mouseClick(FormBerichtNeu->findChild<QToolButton*>(u"SpeedButtonBerichtDrucken"_s), Qt::LeftButton);
    QCOMPARE(m_program->shown.size(), 1);
    QVERIFY2(m_program->shown.first().startsWith(u"Datei "_s) && m_program->shown.first().contains(u"Nachweis.WPT"_s),
             qPrintable(m_program->shown.first()));
    QVERIFY(m_previews.isEmpty());
    QCOMPARE(stored(u"Berichte"_s, u"AbGeschrieben"_s).toInt(), 1);
    QVERIFY(FormBerichtNeu->isVisible());
    FormBerichtNeu->close();
}

// atPrint lists the writes made by the print button and atClose those made by closing afterwards,
// one column list per statement. A changed box or number writes only that column, and typing then
// undoing counts as no change.
void TstReportSheets::storesOnlyWhatChanged_data()
{
    using Writes = QList<QStringList>;
    QTest::addColumn<bool>("weekly");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("print");
    QTest::addColumn<Writes>("atPrint");
    QTest::addColumn<Writes>("atClose");
    const Writes none;
    const QStringList weeklyText{u"AaInhaltBerichtsheft"_s};
    const QStringList technicalText{u"AaInhaltFachbericht"_s};
    QTest::newRow("weekly unchanged") << true << QString() << false << none << none;
    QTest::newRow("weekly printed unchanged") << true << QString() << true << none << none;
    // The print stores a changed text first (native), closing leaves it as RTF.
    QTest::newRow("weekly written and printed")
        << true << u"text"_s << true << Writes{weeklyText} << Writes{weeklyText};
    QTest::newRow("weekly written") << true << u"text"_s << false << none << Writes{weeklyText};
    // A ticked box or a new number does not write the text again.
    QTest::newRow("weekly box ticked and printed") << true << u"box"_s << true << Writes{{u"AbBetrieb"_s}} << none;
    QTest::newRow("weekly number") << true << u"number"_s << false << none << Writes{{u"AiNrBericht"_s}};
    QTest::newRow("weekly typed and undone") << true << u"undone"_s << true << none << none;
    QTest::newRow("technical unchanged") << false << QString() << false << none << none;
    QTest::newRow("technical printed unchanged") << false << QString() << true << none << none;
    QTest::newRow("technical written and printed")
        << false << u"text"_s << true << Writes{technicalText} << Writes{technicalText};
}

// The record holds an RTF text with a JPEG and is marked written with all place boxes off, so
// ticking a box is a real change. The trace starts only after this setup, so opening and the
// change itself must write nothing. m_atPreview takes the writes at the moment the preview is
// open. mid(atPrint.size()) cuts those off, so atClose is compared with the close's writes alone.
void TstReportSheets::storesOnlyWhatChanged()
{
    using Writes = QList<QStringList>;
    QFETCH(bool, weekly);
    QFETCH(QString, change);
    QFETCH(bool, print);
    QFETCH(Writes, atPrint);
    QFETCH(Writes, atClose);
    ReportSheet* sheet = weekly ? static_cast<ReportSheet*>(FormBerichtNeu) : FormFachbericht;
    const QString table = weekly ? u"Berichte"_s : u"Fachberichte"_s;
    const QString field = weekly ? u"AaInhaltBerichtsheft"_s : u"AaInhaltFachbericht"_s;
    sheet->reportTable()->setRecNo(5);
    // A written report with a photo, as closing stores it.
    richtext::RichTextDocument document;
    QTextCursor cursor(document.body().document.get());
    cursor.insertText(u"Kaminkopf erneuert "_s);
    QVERIFY(richtext::insertPicture(cursor, imageBytes(QSize(64, 48), "JPEG"), QSize(960, 720)));
    const QString rtf = QString::fromLatin1(richtext::save(document, richtext::Format::Rtf));
    setStored(table, field, rtf);
    setStored(table, u"AbGeschrieben"_s, true);
    if (weekly) {
        for (const QString& place : {u"AbBetrieb"_s, u"AbBerufsschule"_s, u"AbUEBA"_s})
            setStored(table, place, false);
    }

    SqlTrace trace(DMData1->OrvikDB->sql());
    sheet->show();
    QCOMPARE(sheet->reportEditor()->plainText(), u"Kaminkopf erneuert "_s);
    if (change == u"text"_s) {
        typeInto(sheet->reportEditor(), u"und gekehrt"_s);
    } else if (change == u"undone"_s) {
        typeInto(sheet->reportEditor(), u"x"_s);
        sheet->reportEditor()->undo();
    } else if (change == u"box"_s) {
        QTest::mouseClick(FormBerichtNeu->CheckBoxBetrieb, Qt::LeftButton);
    } else if (change == u"number"_s) {
        FormBerichtNeu->EditLfdNr->setText(QString::number(DMData1->ABSTableBerichteAiNrBericht->asInteger() + 1));
    }
    QCOMPARE(writes(trace), Writes());

    if (print) {
        Writes beforePreview;
        m_atPreview = [&] { beforePreview = writes(trace); };
        QTest::mouseClick(sheet->findChild<QToolButton*>(u"SpeedButtonBerichtDrucken"_s), Qt::LeftButton);
        QCOMPARE(m_previews, QStringList{u"Druckvorschau"_s});
        // What the print stores, it stores before the preview opens.
        QCOMPARE(beforePreview, atPrint);
        QCOMPARE(writes(trace), atPrint);
    }
    sheet->close();
    QVERIFY(!sheet->isVisible());
    QCOMPARE(writes(trace).mid(atPrint.size()), atClose);
    QVERIFY2(m_program->shown.isEmpty(), qPrintable(m_program->shown.join(u'\n')));

    // What is stored is what the sheet shows.
    const QByteArray text = stored(table, field).toByteArray();
    QCOMPARE(richtext::detectFormat(text), richtext::Format::Rtf);
    QTextDocument back;
    QVERIFY(richtext::load(back, text));
    QCOMPARE(richtext::plainText(back),
             change == u"text"_s ? u"Kaminkopf erneuert und gekehrt"_s : u"Kaminkopf erneuert "_s);
    QCOMPARE(stored(table, u"AbGeschrieben"_s).toInt(), 1);
    if (change == u"box"_s)
        QCOMPARE(stored(table, u"AbBetrieb"_s).toInt(), 1);
    if (change == u"number"_s)
        QCOMPARE(stored(table, u"AiNrBericht"_s).toString(), FormBerichtNeu->EditLfdNr->text());
}

// Opening the full-size editor and closing it without typing must write nothing. After text is
// added there, closing writes only the text column, once. The single shot first checks that the
// active modal widget is the full-size editor, and it takes the typed text by value.
void TstReportSheets::fullSizeRoundTripStoresOnlyAChange()
{
    DMData1->ABSTableBerichte->setRecNo(6);
    setStored(u"Berichte"_s, u"AaInhaltBerichtsheft"_s, u"{\\rtf1\\ansi Rauchrohr\\par}"_s);
    setStored(u"Berichte"_s, u"AbGeschrieben"_s, true);
    for (const QString& place : {u"AbBetrieb"_s, u"AbBerufsschule"_s, u"AbUEBA"_s})
        setStored(u"Berichte"_s, place, false);
    const auto fullSize = [this](const QString& typed) {
        QTimer::singleShot(0, this, [typed] {
            auto* full = qobject_cast<TBerichtsFormSchreiben*>(QApplication::activeModalWidget());
            QVERIFY(full);
            if (!typed.isEmpty()) {
                full->WPRichTextFull->moveCursor(QTextCursor::End);
                full->WPRichTextFull->insertPlainText(typed);
            }
            full->close();
        });
        QTest::mouseClick(FormBerichtNeu->findChild<QToolButton*>(u"SpeedButton1"_s), Qt::LeftButton);
    };

    SqlTrace trace(DMData1->OrvikDB->sql());
    FormBerichtNeu->show();
    fullSize(QString());
    FormBerichtNeu->close();
    QCOMPARE(writes(trace), QList<QStringList>());

    FormBerichtNeu->show();
    fullSize(u" geprüft"_s);
    QCOMPARE(FormBerichtNeu->WPRichTextBerichtstext->plainText(), u"Rauchrohr geprüft"_s);
    FormBerichtNeu->close();
    QCOMPARE(writes(trace), QList<QStringList>{{u"AaInhaltBerichtsheft"_s}});
    QTextDocument back;
    QVERIFY(richtext::load(back, stored(u"Berichte"_s, u"AaInhaltBerichtsheft"_s).toByteArray()));
    QCOMPARE(richtext::plainText(back), u"Rauchrohr geprüft"_s);
}

// Three photos of different colours, each 1600x1200, are stored in one report. The decode counter
// is read after the on-screen repaint, so the 3 counts only the print's decoding, one per photo.
void TstReportSheets::printDecodesEachPhotoOnce()
{
    DMData1->ABSTableBerichte->setRecNo(10);
    richtext::RichTextDocument document;
    QTextCursor cursor(document.body().document.get());
    for (int i = 0; i < 3; ++i) {
        cursor.insertText(u"Bild %1 "_s.arg(i + 1));
        QVERIFY(richtext::insertPicture(
            cursor, richtexttests::imageBytes(QSize(1600, 1200), QColor(60 * i, 100, 160), "JPEG"), QSize(6000, 4500)));
        cursor.insertBlock();
    }
    setStored(u"Berichte"_s, u"AaInhaltBerichtsheft"_s,
              QString::fromLatin1(richtext::save(document, richtext::Format::Rtf)));
    FormBerichtNeu->show();
    // The sheet shows the first photo before the print begins.
    QVERIFY(QTest::qWaitForWindowExposed(FormBerichtNeu));
    FormBerichtNeu->WPRichTextBerichtstext->viewport()->repaint();

    const int before = jpegDecodes();
    QTest::mouseClick(FormBerichtNeu->findChild<QToolButton*>(u"SpeedButtonBerichtDrucken"_s), Qt::LeftButton);
    QCOMPARE(m_previews, QStringList{u"Druckvorschau"_s});
    QCOMPARE(jpegDecodes() - before, 3);
    FormBerichtNeu->close();
    QVERIFY(m_program->shown.isEmpty());
}

// A report of several pages printed from its sheet through the preview into
// a PDF: each line of the text once in the PDF's text, also where a page's
// end splits a paragraph or a table cell; the remarks once; every page
// numbered.
void TstReportSheets::longReportPrintsEachLineOnce()
{
    // Both tools must be on the path; otherwise the case is skipped.
    for (const char* tool : {"pdftotext", "pdfimages"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP("poppler's tools are not installed");
    }
    DMData1->ABSTableBerichte->setRecNo(10);
    // Every word its own.
    QStringList words;
    // Adds each paragraph's words to words, which the PDF is checked against, and returns them
    // joined by blanks.
    const auto paragraph = [&words](int number, int length) {
        const QStringList own = richtexttests::ownWords(number, length);
        words << own;
        return own.join(u' ');
    };
    richtext::RichTextDocument document;
    QTextCursor cursor(document.body().document.get());
    // Paragraph p has 50 + 11 * (p % 6) words, from 50 to 105: p = 1 has 61, p = 5 has 105, p = 6
    // has 50. Paragraph 12 ends with a small picture, the one image the PDF must hold. A two-cell
    // table of 250 and 120 words and a last paragraph of 40 words follow.
    for (int p = 1; p <= 24; ++p) {
        if (p > 1)
            cursor.insertBlock();
        cursor.insertText(paragraph(p, 50 + 11 * (p % 6)));
        if (p == 12) {
            cursor.insertText(u" "_s);
            QVERIFY(richtext::insertPicture(cursor, richtexttests::imageBytes(QSize(80, 40), Qt::darkBlue, "PNG"),
                                            QSize(2400, 1200)));
        }
    }
    cursor.insertBlock();
    QTextTable* table = cursor.insertTable(1, 2);
    table->cellAt(0, 0).firstCursorPosition().insertText(paragraph(25, 250));
    table->cellAt(0, 1).firstCursorPosition().insertText(paragraph(26, 120));
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(paragraph(27, 40));
    setStored(u"Berichte"_s, u"AaInhaltBerichtsheft"_s,
              QString::fromLatin1(richtext::save(document, richtext::Format::Rtf)));

    const QString file = m_files.filePath(u"bericht.pdf"_s);
    // Runs while the preview is open: it points the preview's printer at a PDF file and prints
    // from the preview widget.
    m_atPreview = [&file] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(file);
        dialog->findChild<QPrintPreviewWidget*>()->print();
    };
    FormBerichtNeu->show();
    QVERIFY(QTest::qWaitForWindowExposed(FormBerichtNeu));
    QTest::mouseClick(FormBerichtNeu->findChild<QToolButton*>(u"SpeedButtonBerichtDrucken"_s), Qt::LeftButton);
    QCOMPARE(m_previews, QStringList{u"Druckvorschau"_s});
    FormBerichtNeu->close();

    // There must be at least three pages. Each recorded word must appear exactly once among the
    // PDF's words, the remarks heading once, and page i must carry "Seite i von n".
    const QStringList pages = pdfPageTexts(file);
    QVERIFY2(pages.size() >= 3, qPrintable(QString::number(pages.size())));
    QHash<QString, int> times;
    for (const PdfWord& word : pdfWords(file))
        ++times[word.text];
    for (const QString& word : std::as_const(words))
        QVERIFY2(times.value(word) == 1, qPrintable(u"%1 printed %2 times"_s.arg(word).arg(times.value(word))));
    QCOMPARE(pages.join(QString()).count(u"Besondere Bemerkungen"_s), 1);
    for (qsizetype i = 0; i < pages.size(); ++i)
        QVERIFY2(pages[i].contains(u"Seite %1 von %2"_s.arg(i + 1).arg(pages.size())), qPrintable(pages[i]));
    QCOMPARE(pdfImageSizes(file).size(), 1);
    QVERIFY2(m_program->shown.isEmpty(), qPrintable(m_program->shown.join(u'\n')));
}

void TstReportSheets::listsOpenTheSheetAndKeepTheirPlace_data()
{
    QTest::addColumn<bool>("weekly");
    QTest::addColumn<bool>("popup");
    QTest::newRow("weekly, double click") << true << false;
    QTest::newRow("weekly, popup") << true << true;
    QTest::newRow("technical, double click") << false << false;
    QTest::newRow("technical, popup") << false << true;
}

// In the technical case, the main window's SpeedButton1Click comes first and the grid must then be
// visible. syncNow brings the grid up to date before the index is taken. Row 6 is record 6, model
// row 5. Grey C0C0C0 marks it unwritten and black marks it written.
void TstReportSheets::listsOpenTheSheetAndKeepTheirPlace()
{
    QFETCH(bool, weekly);
    QFETCH(bool, popup);
    TFrameBerichtsliste* frame = weekly ? static_cast<TFrameBerichtsliste*>(FrameBerichte)
                                        : static_cast<TFrameBerichtsliste*>(FrameFachberichte);
    if (!weekly)
        FormMain->SpeedButton1Click();
    TOvcDbTable* grid = frame->grid();
    grid->syncNow();
    const int row = 6;
    const QModelIndex index = grid->model()->index(row - 1, 5);
    QVERIFY(grid->isVisible());
    grid->scrollTo(index);
    QCOMPARE(frame->rowColour(row), QColor(0xC0, 0xC0, 0xC0));

    // Polls with interval 0 for the sheet as the active modal widget, because the sheet reads its
    // text with the event loop turning. The work runs only once the sheet stands open, and the
    // sheet is closed afterwards. A click selects the row first, then the popup action or a double
    // click opens it.
    auto open = [&](const std::function<void(ReportSheet*)>& work) {
        QPointer<ReportSheet> seen;
        // The event loop turns while the sheet reads its text: the work waits
        // until the sheet stands open.
        QTimer opened;
        connect(&opened, &QTimer::timeout, this, [&] {
            seen = qobject_cast<ReportSheet*>(QApplication::activeModalWidget());
            if (!seen)
                return;
            opened.stop();
            work(seen);
            seen->close();
        });
        opened.start(0);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
        if (popup)
            frame->PopupBerichteOeffnen->trigger();
        else
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
        QVERIFY(seen);
        QCOMPARE(seen.data(), weekly ? static_cast<ReportSheet*>(FormBerichtNeu) : FormFachbericht);
        QVERIFY(!seen->isVisible());
    };
    open([](ReportSheet* sheet) { sheet->reportEditor()->insertPlainText(u"Geschrieben"_s); });
    // The main window takes over again and switches the filters on.
    DataSetTable* table = frame->table();
    // After writing, the filters go on and returnToOpenedReport brings table and grid back to
    // record 6, now black. Clearing the text on the second opening turns the row grey again
    // without moving it.
    table->setFiltered(true);
    frame->returnToOpenedReport();
    QCOMPARE(table->recNo(), row);
    QCOMPARE(frame->rowColour(row), QColor(Qt::black));
    QCOMPARE(grid->currentIndex().row(), row - 1);

    open([](ReportSheet* sheet) {
        QCOMPARE(sheet->reportEditor()->plainText(), u"Geschrieben"_s);
        sheet->reportEditor()->clear();
    });
    QCOMPARE(table->recNo(), row);
    QCOMPARE(frame->rowColour(row), QColor(0xC0, 0xC0, 0xC0));
    QVERIFY(m_program->shown.isEmpty());
}

void TstReportSheets::refusedOpenKeepsTheReport_data()
{
    QTest::addColumn<bool>("weekly");
    QTest::newRow("weekly") << true;
    QTest::newRow("technical") << false;
}

// Opening a file nested too deeply in the full-size editor shows one message and changes nothing.
// The full-size editor, the sheet and the store all keep "Montag Kehren", still marked written.
// writePicture only serves to write that file.
void TstReportSheets::refusedOpenKeepsTheReport()
{
    QFETCH(bool, weekly);
    ReportSheet* sheet = weekly ? static_cast<ReportSheet*>(FormBerichtNeu) : FormFachbericht;
    const QString table = weekly ? u"Berichte"_s : u"Fachberichte"_s;
    const QString field = weekly ? u"AaInhaltBerichtsheft"_s : u"AaInhaltFachbericht"_s;
    sheet->reportTable()->setRecNo(3);
    sheet->show();
    typeInto(sheet->reportEditor(), u"Montag Kehren"_s);
    sheet->close();
    const QString before = stored(table, field).toString();
    QVERIFY(!before.isEmpty());

    // "Öffnen" in the full-size editor of a file nested too deeply for the reader.
    const QString file = writePicture(u"tief.rtf"_s, "{\\rtf1 " + QByteArray(5000, '{') + "Text");
    dialogs::setHandlerForTesting([&](const dialogs::Request&) { return file; });
    sheet->show();
    QString fullText;
    QTimer::singleShot(0, this, [&] {
        clickFullSizeTool(u"actionOpen"_s);
        fullText = BerichtsFormSchreiben->WPRichTextFull->plainText();
        BerichtsFormSchreiben->close();
    });
    QTest::mouseClick(sheet->findChild<QToolButton*>(u"SpeedButton1"_s), Qt::LeftButton);
    QCOMPARE(m_program->shown.size(), 1);
    QVERIFY2(m_program->shown.first().contains(u"zu tief verschachtelt"_s), qPrintable(m_program->shown.first()));
    QCOMPARE(fullText, u"Montag Kehren"_s);
    QCOMPARE(sheet->reportEditor()->plainText(), u"Montag Kehren"_s);
    sheet->close();
    QCOMPARE(stored(table, field).toString(), before);
    QCOMPARE(stored(table, u"AbGeschrieben"_s).toInt(), 1);
}

void TstReportSheets::eachOpeningStartsAtTheTop_data()
{
    QTest::addColumn<bool>("weekly");
    QTest::addColumn<QString>("first");
    QTest::newRow("weekly") << true << u"CheckBoxBetrieb"_s;
    QTest::newRow("technical") << false << u"WPRichTextFachbericht"_s;
}

// Two openings, on records 1 and 2, must each start with focus on the kind's first widget, all
// scroll bars at zero and the cursor at 0. This holds even though the opening before left the
// sheet scrolled, focused elsewhere and at the text's end. QTRY waits because the focus may arrive
// after the window is active.
void TstReportSheets::eachOpeningStartsAtTheTop()
{
    QFETCH(bool, weekly);
    QFETCH(QString, first);
    ReportSheet* sheet = weekly ? static_cast<ReportSheet*>(FormBerichtNeu) : FormFachbericht;
    QString longText;
    for (int i = 0; i < 200; ++i)
        longText += u"Zeile %1\n"_s.arg(i);
    richtext::RichTextEditor* editor = sheet->reportEditor();
    auto* box = sheet->findChild<QScrollArea*>(u"ScrollBoxSheet"_s);
    QVERIFY(box);
    for (int opening = 0; opening < 2; ++opening) {
        sheet->reportTable()->setRecNo(opening + 1);
        sheet->show();
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), first);
        QCOMPARE(box->verticalScrollBar()->value(), 0);
        QCOMPARE(box->horizontalScrollBar()->value(), 0);
        QCOMPARE(editor->verticalScrollBar()->value(), 0);
        QCOMPARE(editor->textCursor().position(), 0);
        // The user leaves it somewhere else: in the number, scrolled down, at the text's end.
        typeInto(editor, longText);
        QTRY_VERIFY(editor->verticalScrollBar()->maximum() > 0);
        editor->verticalScrollBar()->setValue(editor->verticalScrollBar()->maximum());
        if (weekly) {
            FormBerichtNeu->EditLfdNr->setFocus(Qt::TabFocusReason);
            QCOMPARE(QApplication::focusWidget(), FormBerichtNeu->EditLfdNr);
        }
        box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
        box->horizontalScrollBar()->setValue(box->horizontalScrollBar()->maximum());
        QVERIFY(box->verticalScrollBar()->value() > 0);
        sheet->close();
    }
    if (weekly) {
        // Typing after the opening never reaches the running number.
        const int number = stored(u"Berichte"_s, u"AiNrBericht"_s).toInt();
        sheet->show();
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        QVERIFY(!FormBerichtNeu->EditLfdNr->hasFocus());
        QVERIFY(!FormBerichtNeu->EditLfdNr->hasSelectedText());
        QTest::keyClicks(QApplication::focusWidget(), u"12"_s);
        sheet->close();
        QCOMPARE(stored(u"Berichte"_s, u"AiNrBericht"_s).toInt(), number);
    }
}

void TstReportSheets::tabGoesThroughTableCells()
{
    // In the full-size editor, as the user types: the keyboard handler of the
    // program is on, and Tab reaches the editor.
    DMData1->ABSTableBerichte->setRecNo(4);
    FormBerichtNeu->show();
    QTextTable* table = nullptr;
    QStringList cells;
    int rowsAfterLast = 0;
    QString selectedBack;
    QTimer::singleShot(0, this, [&] {
        // The guard closes the full-size editor on any return, so a failed QVERIFY inside the
        // lambda still lets SpeedButton1Click come back.
        const auto close = qScopeGuard([] { BerichtsFormSchreiben->close(); });
        richtext::RichTextEditor* editor = BerichtsFormSchreiben->WPRichTextFull;
        QVERIFY(QTest::qWaitForWindowActive(BerichtsFormSchreiben));
        QTextCursor cursor = editor->textCursor();
        table = richtext::insertTable(cursor, 3, 3);
        editor->setTextCursor(cursor);
        // Nine values, with a Tab after each of the first eight, fill the 3x3 table row by row.
        for (int i = 1; i <= 9; ++i) {
            QTest::keyClicks(editor, u"Wert %1"_s.arg(i));
            if (i < 9)
                QTest::keyClick(editor, Qt::Key_Tab);
        }
        for (int r = 0; r < table->rows(); ++r) {
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                // Selects a cell from its first to its last position to read its text.
                QTextCursor text = cell.firstCursorPosition();
                text.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                cells << text.selectedText();
            }
        }
        // Tab in the last cell adds a row; Shift+Tab goes back and selects the cell.
        QTest::keyClick(editor, Qt::Key_Tab);
        rowsAfterLast = table->rows();
        QCOMPARE(table->cellAt(editor->textCursor().position()).row(), 3);
        QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
        selectedBack = editor->textCursor().selectedText();
    });
    FormBerichtNeu->SpeedButton1Click();
    QCOMPARE(cells, QStringList({u"Wert 1"_s, u"Wert 2"_s, u"Wert 3"_s, u"Wert 4"_s, u"Wert 5"_s, u"Wert 6"_s,
                                 u"Wert 7"_s, u"Wert 8"_s, u"Wert 9"_s}));
    QCOMPARE(rowsAfterLast, 4);
    QCOMPARE(selectedBack, u"Wert 9"_s);
    // Tab moved between cells and put no tab character into the text that came back to the sheet.
    QVERIFY(!FormBerichtNeu->WPRichTextBerichtstext->document()->toPlainText().contains(u'\t'));
    FormBerichtNeu->close();
}

// The toolbar has three rows at the smallest size. Every visible tool that is not a separator must
// have a visible button inside its row. Tool buttons other than the picture button need an icon
// theme name and a tooltip, and their accessible name, if set, must equal the action's text.
void TstReportSheets::fullToolBarShowsEveryToolWithItsPicture()
{
    // At the main window's smallest size the full-size editor is at its smallest too.
    QWidget mainWindow;
    mainWindow.resize(1024, 768);
    TBerichtsFormSchreiben dialog(&mainWindow);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QList<QToolBar*> rows = dialog.WPToolBar1->findChildren<QToolBar*>();
    QCOMPARE(rows.size(), 3);
    QStringList hidden, glyphs;
    int tools = 0;
    for (QToolBar* row : rows) {
        QVERIFY(row->isVisible());
        // Nothing hides behind the row's extension button.
        for (auto* extension : row->findChildren<QToolButton*>(u"qt_toolbar_ext_button"_s))
            QVERIFY(!extension->isVisible());
        for (QAction* action : row->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            ++tools;
            QWidget* button = row->widgetForAction(action);
            if (!button || !button->isVisible() || !row->rect().contains(button->geometry()))
                hidden << action->objectName();
            if (qobject_cast<QToolButton*>(button) && action->objectName() != u"SpeedButtonGrafikeinfuegenAction"_s) {
                // A picture of the icon theme, not a glyph drawn from letters; the hint stays.
                if (action->icon().name().isEmpty())
                    glyphs << action->objectName();
                QVERIFY(!action->toolTip().isEmpty());
                QCOMPARE(button->accessibleName().isEmpty() ? action->text() : button->accessibleName(),
                         action->text());
            }
        }
    }
    QCOMPARE(tools, 5 + 44 + 1); // lists, tools, the picture button
    QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(u", "_s)));
    QVERIFY2(glyphs.isEmpty(), qPrintable(glyphs.join(u", "_s)));
}

ORVIK_TEST_MAIN(TstReportSheets)
#include "tst_reportsheets.moc"
