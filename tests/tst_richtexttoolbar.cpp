/*
 * Drives the rich-text toolbar against a real editor in a shown window, checking that each tool
 * changes the document and that the tools' checked and enabled states follow the cursor. init
 * builds a fresh window for every test, with the toolbar set to the Full tools and attached to the
 * editor, and cleanup removes the file-dialog handler and destroys the window. Tools are found by
 * object name through action(), and click() presses the button a toolbar row shows for that
 * action, so a hidden tool fails the test. File dialogs, modal dialogs and message boxes are
 * answered by test handlers or a zero-delay timer, so no test waits for input.
 */
#include "richtext/widgets/richtexttoolbar.h"

#include "helpers/widgets/alerts.h"
#include "helpers/widgets/dialogs.h"
#include "richtext/editoperations.h"
#include "richtext/richtextio.h"
#include "richtext/widgets/findreplacedialog.h"
#include "richtext/widgets/richtexteditor.h"
#include "testapplication.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextTable>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

using namespace richtext;

class TstRichTextToolBar : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void toolsExist_data();
    void toolsExist();
    void boldToggles();
    void undoRestores();
    void alignmentAndSizes();
    void colourLists();
    void coloursKeepTheSelectionsOtherFormats();
    void tableToolsFollowTheCursor();
    void tableFromDialog();
    void protectParagraphTool();
    void findAndReplace();
    void saveAndOpen();
    void refusedFileKeepsTheText_data();
    void refusedFileKeepsTheText();

private:
    void click(const char* actionName);
    QAction* action(const char* name) const;

    // The window is the Qt parent of the toolbar and the editor, so resetting it in cleanup
    // deletes both; the two raw pointers below dangle until the next init sets them.
    std::unique_ptr<QWidget> m_window;
    RichTextToolBar* m_toolBar = nullptr;
    RichTextEditor* m_editor = nullptr;
};

void TstRichTextToolBar::init()
{
    // A new window for each test means no formatting, undo history or open dialog carries over
    // from one test to the next.
    m_window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(m_window.get());
    m_toolBar = new RichTextToolBar(m_window.get());
    m_editor = new RichTextEditor(m_window.get());
    layout->addWidget(m_toolBar);
    layout->addWidget(m_editor);
    m_toolBar->setTools(RichTextToolBar::Tools::Full);
    m_toolBar->setEditor(m_editor);
    m_window->resize(1600, 600);
    m_window->show();
    // The window must be exposed before any test clicks buttons or checks isVisible, which reports
    // false for widgets not yet shown.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_editor->setFocus();
}

void TstRichTextToolBar::cleanup()
{
    // Clears the file-dialog handler that saveAndOpen and refusedFileKeepsTheText install, so
    // later tests get no canned answers.
    dialogs::setHandlerForTesting({});
    m_window.reset();
}

QAction* TstRichTextToolBar::action(const char* name) const
{
    // Returns null when no child has that name; click checks for this, while other tests call
    // through the result directly.
    return m_toolBar->findChild<QAction*>(QString::fromLatin1(name));
}

// Clicks the tool's button the way the user does.
void TstRichTextToolBar::click(const char* actionName)
{
    // Searches each QToolBar row inside the toolbar and clicks the first button that shows the
    // action. QVERIFY2 and QFAIL return only from this helper, so after a failure here the calling
    // test goes on running until it returns.
    QAction* tool = action(actionName);
    QVERIFY2(tool, actionName);
    for (QToolBar* row : m_toolBar->findChildren<QToolBar*>()) {
        if (QWidget* button = row->widgetForAction(tool)) {
            QVERIFY2(button->isVisible(), actionName);
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    QFAIL(actionName);
}

void TstRichTextToolBar::toolsExist_data()
{
    // Each row holds an action's object name, its expected tooltip, and whether it stays visible
    // under the Small tool set; combo-box actions have an empty tip, and toolsExist skips the tip
    // check for them.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<bool>("small");
    const struct
    {
        const char* name;
        const char16_t* tip;
        bool small;
    } tools[] = {
        {"comboFontNameAction", u"", true},
        {"comboFontSizeAction", u"", true},
        {"actionBold", u"Fett", true},
        {"actionItalic", u"Kursiv", true},
        {"actionUnderline", u"Unterstrichen", true},
        {"actionStrikeOut", u"Durchgestrichen", false},
        {"actionSuperscript", u"Hochgestellt", false},
        {"actionSubscript", u"Tiefgestellt", false},
        {"actionAlignLeft", u"Linksbündig", true},
        {"actionAlignRight", u"Rechtsbündig", true},
        {"actionAlignJustify", u"Blocksatz", true},
        {"actionAlignCenter", u"Zentriert", true},
        {"comboFontColorAction", u"", true},
        {"comboBackgroundColorAction", u"", false},
        {"comboParagraphColorAction", u"", true},
        {"actionOpen", u"Öffnen", false},
        {"actionSave", u"Speichern", false},
        {"actionPrint", u"Drucken", false},
        {"actionPrinterSetup", u"Druckereinrichtung", false},
        {"actionUndo", u"Rückgängig", false},
        {"actionRedo", u"Wiederherstellen", false},
        {"actionCopy", u"Kopieren", false},
        {"actionCut", u"Ausschneiden", false},
        {"actionPaste", u"Einfügen", false},
        {"actionFind", u"Suchen", false},
        {"actionReplace", u"Ersetzen", false},
        {"actionTableInsert", u"Tabelle einfügen", false},
        {"actionTableSelectRow", u"Zeile markieren", false},
        {"actionTableInsertRow", u"Zeile einfügen", false},
        {"actionTableDeleteRow", u"Zeile löschen", false},
        {"actionTableInsertColumn", u"Spalte einfügen", false},
        {"actionTableDeleteColumn", u"Spalte löschen", false},
        {"actionTableSelectColumn", u"Spalte markieren", false},
        {"actionTableSplitCell", u"Zelle teilen", false},
        {"actionTableMergeCells", u"Zellen verbinden", false},
        {"actionBordersNone", u"Alle Rahmenlinien aus", false},
        {"actionBordersAll", u"Alle Rahmenlinien ein", false},
        {"actionBordersInner", u"Innere Rahmenlinien", false},
        {"actionBordersOuter", u"Äußere Rahmenlinien", false},
        {"actionBorderLeft", u"Linke Rahmenlinie", false},
        {"actionBorderRight", u"Rechte Rahmenlinie", false},
        {"actionBorderTop", u"Obere Rahmenlinie", false},
        {"actionBorderBottom", u"Untere Rahmenlinie", false},
        {"actionBullets", u"Aufzählungszeichen", false},
        {"actionNumbering", u"Nummerierung", false},
        {"actionNextLevel", u"Nächste Ebene", false},
        {"actionPreviousLevel", u"Vorherige Ebene", false},
        {"actionProtectParagraph", u"Absatz schützen", false},
        {"actionKeepTogether", u"Absatz zusammenhalten", false},
    };
    // The row is named after the action, so a failure names the missing tool.
    for (const auto& tool : tools)
        QTest::newRow(tool.name) << QString::fromLatin1(tool.name) << QString::fromUtf16(tool.tip) << tool.small;
}

void TstRichTextToolBar::toolsExist()
{
    QFETCH(QString, name);
    QFETCH(QString, tip);
    QFETCH(bool, small);
    auto* tool = m_toolBar->findChild<QAction*>(name);
    QVERIFY(tool);
    if (!tip.isEmpty())
        QCOMPARE(tool->toolTip(), tip);
    // Every tool is visible under the Full set that init chose; switching to Small then hides
    // exactly the tools whose small flag is false.
    QVERIFY(tool->isVisible());
    m_toolBar->setTools(RichTextToolBar::Tools::Small);
    QCOMPARE(tool->isVisible(), small);
    QCOMPARE(m_toolBar->objectName(), u"WPToolBar1"_s);
}

void TstRichTextToolBar::boldToggles()
{
    QTest::keyClicks(m_editor, u"Wort"_s);
    m_editor->selectAll();
    QVERIFY(!action("actionBold")->isChecked());
    click("actionBold");
    QTextCursor at(m_editor->document());
    // Position 2 lies inside "Wort", so the char format there is that of the formatted run, and
    // the Bold action's checked state must follow it both ways.
    at.setPosition(2);
    QCOMPARE(at.charFormat().fontWeight(), int(QFont::Bold));
    QVERIFY(action("actionBold")->isChecked());
    click("actionBold");
    at.setPosition(2);
    QCOMPARE(at.charFormat().fontWeight(), int(QFont::Normal));
    QVERIFY(!action("actionBold")->isChecked());
}

void TstRichTextToolBar::undoRestores()
{
    // Undo starts disabled on a fresh editor, and one undo removes all three typed characters, so
    // the typing forms a single undo step.
    QVERIFY(!action("actionUndo")->isEnabled());
    QTest::keyClicks(m_editor, u"abc"_s);
    QVERIFY(action("actionUndo")->isEnabled());
    click("actionUndo");
    QCOMPARE(m_editor->plainText(), QString());
    QVERIFY(action("actionRedo")->isEnabled());
    click("actionRedo");
    QCOMPARE(m_editor->plainText(), u"abc"_s);
}

void TstRichTextToolBar::alignmentAndSizes()
{
    QTest::keyClicks(m_editor, u"Mitte"_s);
    click("actionAlignCenter");
    QCOMPARE(m_editor->document()->begin().blockFormat().alignment(), Qt::AlignHCenter);
    QVERIFY(action("actionAlignCenter")->isChecked());
    QVERIFY(!action("actionAlignLeft")->isChecked());

    auto* sizes = m_toolBar->findChild<QComboBox*>(u"comboFontSize"_s);
    // The size list starts at 8.
    QCOMPARE(sizes->itemText(0), u"8"_s);
    m_editor->selectAll();
    sizes->setCurrentIndex(sizes->findText(u"14"_s));
    // setCurrentIndex alone does not emit textActivated, which QComboBox sends only on a user's
    // choice, so the test emits it itself after selecting the entry.
    emit sizes->textActivated(u"14"_s);
    QTextCursor at(m_editor->document());
    at.setPosition(1);
    QCOMPARE(at.charFormat().fontPointSize(), 14.0);
}

void TstRichTextToolBar::colourLists()
{
    QTest::keyClicks(m_editor, u"rot"_s);
    m_editor->selectAll();
    auto* fontColour = m_toolBar->findChild<QComboBox*>(u"comboFontColor"_s);
    const int red = fontColour->findText(u"Rot"_s);
    // Index 0 is not red, and activating index 0 of the paragraph list below removes the colour,
    // leaving NoBrush.
    QVERIFY(red > 0);
    fontColour->setCurrentIndex(red);
    emit fontColour->activated(red);
    QTextCursor at(m_editor->document());
    at.setPosition(1);
    QCOMPARE(at.charFormat().foreground().color(), QColor(Qt::red));

    auto* paragraphColour = m_toolBar->findChild<QComboBox*>(u"comboParagraphColor"_s);
    const int yellow = paragraphColour->findText(u"Gelb"_s);
    emit paragraphColour->activated(yellow);
    QCOMPARE(m_editor->document()->begin().blockFormat().background().color(), QColor(Qt::yellow));
    emit paragraphColour->activated(0);
    QCOMPARE(m_editor->document()->begin().blockFormat().background().style(), Qt::NoBrush);
}

// A colour set or taken off a selection of mixed runs leaves each run's
// other attributes as they were.
void TstRichTextToolBar::coloursKeepTheSelectionsOtherFormats()
{
    // Two runs with different formats: "fett" covers 0 to 4 (bold, red, yellow background) and
    // "breit" covers 4 to 9 (14 pt, green background); positions 2 and 7 read one run each.
    QTextCursor cursor(m_editor->document());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(QColor(Qt::red));
    bold.setBackground(QColor(Qt::yellow));
    cursor.insertText(u"fett"_s, bold);
    QTextCharFormat plain;
    plain.setFontPointSize(14);
    plain.setBackground(QColor(Qt::green));
    cursor.insertText(u"breit"_s, plain);
    m_editor->selectAll();
    const auto runAt = [this](int position) {
        QTextCursor at(m_editor->document());
        at.setPosition(position);
        return at.charFormat();
    };

    auto* background = m_toolBar->findChild<QComboBox*>(u"comboBackgroundColor"_s);
    emit background->activated(background->findText(u"Gelb"_s));
    QCOMPARE(runAt(2).background().color(), QColor(Qt::yellow));
    QCOMPARE(runAt(7).background().color(), QColor(Qt::yellow));
    QCOMPARE(runAt(2).fontWeight(), int(QFont::Bold));
    QCOMPARE(runAt(7).fontPointSize(), 14.0);

    // Removing the background removes the BackgroundBrush property itself rather than setting a
    // transparent brush, and the bold weight, red text and 14 pt size stay.
    emit background->activated(0);
    QVERIFY(!runAt(2).hasProperty(QTextFormat::BackgroundBrush));
    QVERIFY(!runAt(7).hasProperty(QTextFormat::BackgroundBrush));
    QCOMPARE(runAt(2).fontWeight(), int(QFont::Bold));
    QCOMPARE(runAt(2).foreground().color(), QColor(Qt::red));
    QCOMPARE(runAt(7).fontPointSize(), 14.0);

    auto* foreground = m_toolBar->findChild<QComboBox*>(u"comboFontColor"_s);
    emit foreground->activated(0);
    QVERIFY(!runAt(2).hasProperty(QTextFormat::ForegroundBrush));
    QCOMPARE(runAt(2).fontWeight(), int(QFont::Bold));
    QCOMPARE(runAt(7).fontPointSize(), 14.0);

    // One undo step brings the colour back.
    m_editor->undo();
    QCOMPARE(runAt(2).foreground().color(), QColor(Qt::red));
}

void TstRichTextToolBar::tableToolsFollowTheCursor()
{
    // Row tools stay disabled while the cursor is outside a table, and become enabled once
    // setTextCursor places it inside the new 2 by 2 table.
    QVERIFY(!action("actionTableInsertRow")->isEnabled());
    QTextCursor cursor = m_editor->textCursor();
    QTextTable* table = insertTable(cursor, 2, 2);
    m_editor->setTextCursor(cursor);
    QVERIFY(action("actionTableInsertRow")->isEnabled());
    QVERIFY(!action("actionTableMergeCells")->isEnabled());
    click("actionTableInsertRow");
    QCOMPARE(table->rows(), 3);
    // Merge is enabled only after selecting a row gives a multi-cell selection; the merged cell at
    // row 1 spans both columns.
    click("actionTableSelectRow");
    QVERIFY(m_editor->textCursor().hasComplexSelection());
    QVERIFY(action("actionTableMergeCells")->isEnabled());
    click("actionTableMergeCells");
    QCOMPARE(table->cellAt(1, 0).columnSpan(), 2);
    click("actionBordersNone");
    // Borders-none leaves cell (0,0) with a left border width of 0.
    QCOMPARE(table->cellAt(0, 0).format().toTableCellFormat().leftBorder(), 0.0);
}

void TstRichTextToolBar::tableFromDialog()
{
    // The zero-delay timer is queued before the click, so it runs inside the dialog's own event
    // loop once the dialog is open; accept() ends that loop, and a failed QVERIFY here returns
    // only from the lambda.
    QTimer::singleShot(0, this, [] {
        auto* dialog = qobject_cast<TableSizeDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), u"Tabelle einfügen"_s);
        dialog->findChild<QSpinBox*>(u"spinBoxRows"_s)->setValue(3);
        dialog->findChild<QSpinBox*>(u"spinBoxColumns"_s)->setValue(4);
        dialog->accept();
    });
    click("actionTableInsert");
    QTextTable* table = m_editor->textCursor().currentTable();
    QVERIFY(table);
    QCOMPARE(table->rows(), 3);
    QCOMPARE(table->columns(), 4);
}

void TstRichTextToolBar::protectParagraphTool()
{
    QTest::keyClicks(m_editor, u"fest"_s);
    click("actionProtectParagraph");
    QVERIFY(action("actionProtectParagraph")->isChecked());
    // Protection is a block property; while it is set, typed text is refused, and once the tool is
    // clicked off again, typing works.
    QVERIFY(m_editor->document()->begin().blockFormat().boolProperty(ParagraphProtection));
    QTest::keyClicks(m_editor, u"xy"_s);
    QCOMPARE(m_editor->plainText(), u"fest"_s);
    click("actionProtectParagraph");
    QTest::keyClicks(m_editor, u"!"_s);
    QCOMPARE(m_editor->plainText(), u"fest!"_s);
}

void TstRichTextToolBar::findAndReplace()
{
    m_editor->setPlainText(u"Kehrbezirk und kehrbesen, Kehrbezirk"_s);
    click("actionFind");
    auto* dialog = m_window->findChild<FindReplaceDialog*>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), u"Suchen"_s);
    QVERIFY(!dialog->findChild<QPushButton*>(u"buttonReplaceAll"_s)->isVisible());
    dialog->findChild<QLineEdit*>(u"lineEditFind"_s)->setText(u"KEHRB"_s);
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"buttonFindNext"_s), Qt::LeftButton);
    // The search ignores case: "KEHRB" first matches at 0, then "kehrbesen" at 15, after the 15
    // characters of "Kehrbezirk und ".
    QCOMPARE(m_editor->textCursor().selectionStart(), 0);
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"buttonFindNext"_s), Qt::LeftButton);
    QCOMPARE(m_editor->textCursor().selectionStart(), 15);

    // The same dialog is reused in Replace mode, changing its title and showing the replace-all
    // button that Find mode hides.
    click("actionReplace");
    QCOMPARE(dialog->windowTitle(), u"Ersetzen"_s);
    dialog->findChild<QLineEdit*>(u"lineEditFind"_s)->setText(u"Kehrbezirk"_s);
    dialog->findChild<QLineEdit*>(u"lineEditReplace"_s)->setText(u"Bezirk"_s);
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"buttonReplaceAll"_s), Qt::LeftButton);
    // Replace-all matches only the two whole "Kehrbezirk" words, leaves "kehrbesen" alone and
    // reports the count 2 in the status label.
    QCOMPARE(m_editor->plainText(), u"Bezirk und kehrbesen, Bezirk"_s);
    QCOMPARE(dialog->findChild<QLabel*>(u"labelStatus"_s)->text(), u"2 Stelle(n) ersetzt."_s);
    dialog->findChild<QLineEdit*>(u"lineEditFind"_s)->setText(u"fehlt"_s);
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"buttonFindNext"_s), Qt::LeftButton);
    QCOMPARE(dialog->findChild<QLabel*>(u"labelStatus"_s)->text(), u"„fehlt“ wurde nicht gefunden."_s);
}

void TstRichTextToolBar::saveAndOpen()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"bericht"_s);
    QStringList captions;
    // Save requests get the bare path and every other request gets the path plus ".rtf", so the
    // file found at "bericht.rtf" shows the save added the extension itself, and opening reads
    // that same file back.
    dialogs::setHandlerForTesting([&](const dialogs::Request& request) {
        captions << request.caption;
        return request.kind == dialogs::Request::Kind::Save ? file : file + u".rtf"_s;
    });
    QTest::keyClicks(m_editor, u"Gespeichert"_s);
    click("actionSave");
    QVERIFY(QFile::exists(file + u".rtf"_s));
    m_editor->setPlainText(u"anderer Text"_s);
    click("actionOpen");
    QCOMPARE(m_editor->plainText(), u"Gespeichert"_s);
    // The captions must come in call order: Save first, then Open.
    QCOMPARE(captions, QStringList({u"Speichern"_s, u"Öffnen"_s}));
}

void TstRichTextToolBar::refusedFileKeepsTheText_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("message");
    // Each row causes one refusal: nesting 5000 levels deep, (1 << 20) + 1 = 1048577 paragraphs,
    // and a file never written, because empty contents skip the write.
    QTest::newRow("nested too deep") << "{\\rtf1 " + QByteArray(5000, '{') + "Text" << u"zu tief verschachtelt"_s;
    QTest::newRow("too many paragraphs") << "{\\rtf1 " + QByteArray("a\\par ").repeated((1 << 20) + 1) + "}"
                                         << u"zu groß"_s;
    QTest::newRow("not there") << QByteArray() << u"kann nicht geöffnet werden"_s;
}

void TstRichTextToolBar::refusedFileKeepsTheText()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"fremd.rtf"_s);
    if (!contents.isEmpty()) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(contents);
    }
    dialogs::setHandlerForTesting([&](const dialogs::Request&) { return file; });
    QStringList shown;
    // Every alert is recorded and answered with Ok so that no message box blocks; the handler is
    // cleared right after the open so it does not reach later tests.
    setAlertHandlerForTesting([&](QMessageBox& box) {
        shown << box.text();
        return QMessageBox::Ok;
    });
    QTest::keyClicks(m_editor, u"Mein Bericht"_s);
    click("actionBold");
    QTest::keyClicks(m_editor, u" fett"_s);
    // The saved bytes before the open are the baseline; after a refused file the document must
    // save to exactly the same bytes, and exactly one alert must have been shown.
    const QByteArray before = save(m_editor->richDocument());
    click("actionOpen");
    setAlertHandlerForTesting({});
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains(message), qPrintable(shown.first()));
    QCOMPARE(save(m_editor->richDocument()), before);
    // The user's own edits stay undoable: nothing of the refused file came in between.
    QVERIFY(action("actionUndo")->isEnabled());
    // One undo removes only " fett", the text typed after bold was switched on, leaving "Mein
    // Bericht".
    click("actionUndo");
    QCOMPARE(m_editor->plainText(), u"Mein Bericht"_s);
}

ORVIK_TEST_MAIN(TstRichTextToolBar)
#include "tst_richtexttoolbar.moc"
