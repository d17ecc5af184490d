/*
 * Drives a TmSysTas attached to a main window with QTest key clicks sent to whichever widget has
 * focus. The keys land in a dialog that init builds with one control of every kind, and each test
 * checks where focus ends up, which keys reach a control, and what Enter and Esc do. init turns
 * the handler on with pAktivieren and replaces message boxes with a lambda that records each
 * question's text and returns m_answer. cleanup destroys the form, releases the handler with
 * pFreigeben, then drops the main window and restores real boxes. KeyRecorder filters show whether
 * a key reached a control or was taken before it.
 */
#include "helpers/widgets/alerts.h"
#include "helpers/widgets/msystas.h"
#include "platform/ovcdbtable.h"
#include "richtext/widgets/richtexteditor.h"
#include "testapplication.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Counts the keys that reach a control (object filters come after the
// application's).
class KeyRecorder : public QObject
{
public:
    using QObject::QObject;
    // Every key press seen, in arrival order; tests clear it between presses and then compare it
    // with an exact list or check that a key is absent.
    QList<int> keys;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            keys << static_cast<QKeyEvent*>(event)->key();
        // Returning false lets the key go on to the control, so recording never changes what the
        // control does with it.
        return false;
    }
};

// A form that stores what it holds when it closes, as the report sheets do.
class StoringForm : public QDialog
{
public:
    using QDialog::QDialog;
    // Counts close events; escClosesAStoringForm expects exactly one after a single Esc.
    int stored = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++stored;
        // The base call keeps the default handling of the close, so the sheet actually goes away
        // afterwards.
        QDialog::closeEvent(event);
    }
};

// Sends the key to the focus widget, or to the active window when nothing has focus, so it takes
// the same path through application-level filters as a real key.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

} // namespace

// The keyboard handler in a form with one control of every kind.
class TstMSysTas : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void enterAndArrowsMoveInEditFields_data();
    void enterAndArrowsMoveInEditFields();
    void enterPressesTheFocusedButton();
    void arrowsLeaveButtonsAndRadioButtons();
    void exemptControlsKeepTheirKeys_data();
    void exemptControlsKeepTheirKeys();
    void modifiersComeFromTheKeyItself();
    void escClosesAStoringForm();
    void escAnswersAQuestionWithNo();
    void escOnTheMainWindowAsks_data();
    void escOnTheMainWindowAsks();
    void menusKeepTheirKeys();
    void onlyOneHandlerAndNoneAfterRelease();

private:
    // Searches only inside the form; a name not added in init gives null, which focus() turns into
    // a test failure.
    QWidget* field(const char* name) const { return m_form->findChild<QWidget*>(QString::fromLatin1(name)); }
    void focus(QWidget* widget);

    std::unique_ptr<QMainWindow> m_main;
    // Never deleted directly; cleanup hands it to TmSysTas::pFreigeben while the main window that
    // parents it still exists.
    TmSysTas* m_sysTas = nullptr;
    std::unique_ptr<QDialog> m_form;
    QPushButton* m_ok = nullptr;
    int m_okClicks = 0;
    // Text of every question that reached the test alert handler, in order; an empty list means
    // nothing was asked.
    QStringList m_asked;
    // What the test alert handler answers; init resets it to No, so a test that sets nothing
    // declines any question.
    QMessageBox::StandardButton m_answer = QMessageBox::No;
};

void TstMSysTas::init()
{
    m_main = std::make_unique<QMainWindow>();
    m_main->setObjectName(u"FormMain"_s);
    m_main->setCentralWidget(new QLineEdit);
    m_sysTas = new TmSysTas(m_main.get());
    // Activated before the form exists, so every key the tests send passes through the handler.
    m_sysTas->pAktivieren();

    m_asked.clear();
    m_answer = QMessageBox::No;
    // No box is ever shown: the text is recorded and m_answer is returned as if that button had
    // been clicked.
    setAlertHandlerForTesting([this](QMessageBox& box) {
        m_asked << box.text();
        return m_answer;
    });

    m_form = std::make_unique<QDialog>();
    auto* layout = new QVBoxLayout(m_form.get());
    auto add = [&](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        layout->addWidget(w);
        return w;
    };
    // The order of adding sets the focus chain that the movement tests rely on, e.g. Enter from
    // Check lands on Radio1 and Down from Tool lands on ButtonOk.
    add(new QLineEdit, "Edit1");
    add(new QLineEdit, "Edit2");
    add(new QCheckBox(u"Check"_s), "Check");
    add(new QRadioButton(u"Radio1"_s), "Radio1");
    add(new QRadioButton(u"Radio2"_s), "Radio2");
    add(new QPlainTextEdit, "Memo");
    add(new QTextEdit, "RichText");
    add(new richtext::RichTextEditor, "RichTextEditor");
    auto* list = static_cast<QListWidget*>(add(new QListWidget, "List"));
    list->addItems({u"eins"_s, u"zwei"_s, u"drei"_s});
    // Starting on row 0 makes the Down, Up, Down, Return sequence in exemptControlsKeepTheirKeys
    // end on row 1.
    list->setCurrentRow(0);
    auto* tree = static_cast<QTreeWidget*>(add(new QTreeWidget, "Tree"));
    for (const QString& text : {u"eins"_s, u"zwei"_s, u"drei"_s})
        tree->addTopLevelItem(new QTreeWidgetItem(QStringList{text}));
    tree->setCurrentItem(tree->topLevelItem(0));
    add(new TOvcDbTable, "Grid");
    auto* cells = static_cast<QTableWidget*>(add(new QTableWidget(2, 2), "Cells"));
    cells->setItem(0, 0, new QTableWidgetItem(u"a"_s));
    // The persistent editor is a separate widget inside the table, fetched later through
    // cellWidget(0, 0).
    cells->openPersistentEditor(cells->item(0, 0));
    add(new QToolButton, "Tool");
    m_ok = static_cast<QPushButton*>(add(new QPushButton(u"&Ok"_s), "ButtonOk"));
    // As the default button, Ok would take Enter under normal dialog handling, so a zero click
    // count shows that the handler took Enter instead.
    m_ok->setDefault(true);
    m_okClicks = 0;
    connect(m_ok, &QPushButton::clicked, this, [this] { ++m_okClicks; });

    m_main->show();
    m_form->show();
    m_form->activateWindow();
    // Every test assumes the form is active when it starts.
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void TstMSysTas::cleanup()
{
    // The order is the form first, then the handler, then the main window that parents the
    // handler.
    m_form.reset();
    TmSysTas::pFreigeben(m_sysTas);
    m_sysTas = nullptr;
    m_main.reset();
    // An empty handler brings back real message boxes for whatever runs next.
    setAlertHandlerForTesting({});
}

void TstMSysTas::focus(QWidget* widget)
{
    QVERIFY(widget);
    widget->setFocus(Qt::OtherFocusReason);
    // Focus may change through the event loop, so this waits for it instead of checking once.
    QTRY_COMPARE(QApplication::focusWidget(), widget);
}

void TstMSysTas::enterAndArrowsMoveInEditFields_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("Enter") << int(Qt::Key_Return) << u"Edit1"_s << u"Edit2"_s;
    QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter) << u"Edit1"_s << u"Edit2"_s;
    QTest::newRow("Down") << int(Qt::Key_Down) << u"Edit1"_s << u"Edit2"_s;
    QTest::newRow("Up") << int(Qt::Key_Up) << u"Edit2"_s << u"Edit1"_s;
    // Enter on a check box moves on just as it does in an edit field, and must not toggle the box.
    QTest::newRow("Enter on a check box") << int(Qt::Key_Return) << u"Check"_s << u"Radio1"_s;
}

void TstMSysTas::enterAndArrowsMoveInEditFields()
{
    QFETCH(int, key);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QWidget* start = m_form->findChild<QWidget*>(from);
    auto* recorder = new KeyRecorder(start);
    start->installEventFilter(recorder);
    focus(start);
    // Read before the key, so the last comparison shows that Enter left the box as it was.
    const bool checked = m_form->findChild<QCheckBox*>(u"Check"_s)->isChecked();
    press(key);
    QCOMPARE(QApplication::focusWidget(), m_form->findChild<QWidget*>(to));
    // The recorder sits on the start control; the key never reaching it shows the handler consumed
    // it, not that the control moved focus itself.
    QVERIFY(!recorder->keys.contains(key));
    // Enter does not press the dialog's default button, nor tick the box.
    QCOMPARE(m_okClicks, 0);
    QVERIFY(m_form->isVisible());
    QCOMPARE(m_form->findChild<QCheckBox*>(u"Check"_s)->isChecked(), checked);
}

void TstMSysTas::enterPressesTheFocusedButton()
{
    focus(field("Tool"));
    int toolClicks = 0;
    connect(static_cast<QToolButton*>(field("Tool")), &QToolButton::clicked, this, [&toolClicks] { ++toolClicks; });
    // Unlike in edit fields, Enter on a tool button clicks it once and leaves focus on it.
    press(Qt::Key_Return);
    QCOMPARE(toolClicks, 1);
    QCOMPARE(QApplication::focusWidget(), field("Tool"));

    focus(m_ok);
    press(Qt::Key_Return);
    // Ok was not clicked earlier in this test, so a count of 1 means this Enter clicked it exactly
    // once.
    QCOMPARE(m_okClicks, 1);
}

void TstMSysTas::arrowsLeaveButtonsAndRadioButtons()
{
    focus(field("Tool"));
    press(Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), field("ButtonOk"));
    press(Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), field("Tool"));

    // Without the handler Down would check the next radio button.
    auto* radio1 = static_cast<QRadioButton*>(field("Radio1"));
    radio1->setChecked(true);
    focus(radio1);
    press(Qt::Key_Down);
    QVERIFY(radio1->isChecked());
    QVERIFY(QApplication::focusWidget() != radio1);
}

void TstMSysTas::exemptControlsKeepTheirKeys_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("multi-line text") << u"Memo"_s;
    QTest::newRow("rich text") << u"RichText"_s;
    QTest::newRow("rich-text editor") << u"RichTextEditor"_s;
    QTest::newRow("list") << u"List"_s;
    QTest::newRow("tree") << u"Tree"_s;
    QTest::newRow("data grid") << u"Grid"_s;
    // CellEditor is no object name in the form; the test maps it to the table's persistent editor.
    QTest::newRow("cell editor") << u"CellEditor"_s;
}

void TstMSysTas::exemptControlsKeepTheirKeys()
{
    QFETCH(QString, control);
    QWidget* widget = control == u"CellEditor"_s ? static_cast<QTableWidget*>(field("Cells"))->cellWidget(0, 0)
                                                 : m_form->findChild<QWidget*>(control);
    QVERIFY(widget);
    auto* recorder = new KeyRecorder(widget);
    widget->installEventFilter(recorder);
    // For the cell editor, focus may move elsewhere inside the table, so any widget within Cells
    // counts as staying.
    QWidget* home = control == u"CellEditor"_s ? field("Cells") : widget;
    focus(widget);
    // For the list this goes row 0, Down to 1, Up to 0, Down to 1, then Return, ending on row 1;
    // in the memo only Return adds text, a newline that makes two blocks.
    for (int key : {int(Qt::Key_Down), int(Qt::Key_Up), int(Qt::Key_Down), int(Qt::Key_Return)}) {
        recorder->keys.clear();
        if (control == u"CellEditor"_s)
            focus(widget);
        press(key);
        // Exactly one copy of the key arrived, so the handler neither swallowed nor duplicated it.
        QCOMPARE(recorder->keys, QList<int>{key});
        QVERIFY(QApplication::focusWidget() == home || home->isAncestorOf(QApplication::focusWidget()));
    }

    // What the control does with them.
    if (auto* memo = qobject_cast<QPlainTextEdit*>(widget))
        QCOMPARE(memo->blockCount(), 2);
    if (auto* list = qobject_cast<QListWidget*>(widget))
        QCOMPARE(list->currentRow(), 1);
    if (auto* tree = qobject_cast<QTreeWidget*>(widget))
        QCOMPARE(tree->indexOfTopLevelItem(tree->currentItem()), 1);
}

void TstMSysTas::modifiersComeFromTheKeyItself()
{
    auto* memoRecorder = new KeyRecorder(field("Edit1"));
    field("Edit1")->installEventFilter(memoRecorder);
    focus(field("Edit1"));
    // With any of the three modifiers held, the handler leaves Down and Return alone: focus stays
    // in Edit1 and both keys reach it.
    for (Qt::KeyboardModifier held : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
        memoRecorder->keys.clear();
        press(Qt::Key_Down, held);
        press(Qt::Key_Return, held);
        QCOMPARE(QApplication::focusWidget(), field("Edit1"));
        QVERIFY(memoRecorder->keys.contains(Qt::Key_Down));
        QVERIFY(memoRecorder->keys.contains(Qt::Key_Return));
    }

    // Shift went down here and came up while another program had the keyboard.
    QTest::keyPress(field("Edit1"), Qt::Key_Shift);
    QTest::keyPress(field("Edit1"), Qt::Key_Control);
    QTest::keyPress(field("Edit1"), Qt::Key_Alt);
    // The Return click itself carries no modifiers, so it moves on even though only presses, never
    // releases, were sent for Shift, Control and Alt.
    press(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), field("Edit2"));
    press(Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), field("Edit1"));
}

void TstMSysTas::escClosesAStoringForm()
{
    // On the stack so its close count can still be read after Esc has closed it.
    StoringForm sheet;
    auto* edit = new QLineEdit(&sheet);
    sheet.open();
    sheet.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&sheet));
    focus(edit);
    press(Qt::Key_Escape);
    QVERIFY(!sheet.isVisible());
    QCOMPARE(sheet.result(), int(QDialog::Rejected));
    QCOMPARE(sheet.stored, 1); // its closing handler ran
    // Closing a form asks nothing; only Esc on the main window asks.
    QVERIFY(m_asked.isEmpty());
    QVERIFY(m_main->isVisible());
}

void TstMSysTas::escAnswersAQuestionWithNo()
{
    setAlertHandlerForTesting({}); // the real box
    bool answered = false;
    // AlertFrage runs the box in a nested event loop, so this zero-delay timer fires inside that
    // loop and presses Esc on the box.
    QTimer::singleShot(0, this, [&answered] {
        QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
        QWidget* box = QApplication::activeModalWidget();
        box->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(box));
        auto* recorder = new KeyRecorder(box);
        QApplication::focusWidget()->installEventFilter(recorder);
        press(Qt::Key_Escape);
        QVERIFY(recorder->keys.isEmpty()); // the handler closed it
        answered = true;
    });
    // False is the No answer that Esc produced.
    QVERIFY(!AlertFrage(u"Sind sie sicher?"_s));
    QVERIFY(answered);
}

void TstMSysTas::escOnTheMainWindowAsks_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes ends") << true;
    QTest::newRow("No keeps running") << false;
}

void TstMSysTas::escOnTheMainWindowAsks()
{
    QFETCH(bool, yes);
    // With the form hidden, the main window is the one to activate.
    m_form->hide();
    m_main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
    focus(m_main->centralWidget());
    // The recorded answer decides the outcome: Yes hides the main window, No keeps it visible.
    m_answer = yes ? QMessageBox::Yes : QMessageBox::No;
    press(Qt::Key_Escape);
    QCOMPARE(m_asked, QStringList{u"Programm beenden ?"_s});
    QCOMPARE(m_main->isVisible(), !yes);

    // Everywhere else Esc asks nothing.
    m_asked.clear();
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    press(Qt::Key_Escape);
    QVERIFY(!m_form->isVisible());
    QVERIFY(m_asked.isEmpty());
}

void TstMSysTas::menusKeepTheirKeys()
{
    QMenu menu;
    QAction* first = menu.addAction(u"eins"_s);
    QAction* second = menu.addAction(u"zwei"_s);
    int triggered = 0;
    connect(second, &QAction::triggered, this, [&triggered] { ++triggered; });
    // While the popup is open the keys go to the menu, and the handler must leave its Down and
    // Return alone.
    menu.popup(m_form->mapToGlobal(QPoint(10, 10)));
    QTRY_COMPARE(QApplication::activePopupWidget(), &menu);
    menu.setActiveAction(first);
    QTest::keyClick(&menu, Qt::Key_Down);
    QCOMPARE(menu.activeAction(), second);
    QTest::keyClick(&menu, Qt::Key_Return);
    QCOMPARE(triggered, 1);
    QVERIFY(m_form->isVisible());
}

void TstMSysTas::onlyOneHandlerAndNoneAfterRelease()
{
    // Activating a second handler on the same window deactivates the first, as installed() shows
    // for both.
    auto* second = new TmSysTas(m_main.get());
    second->pAktivieren();
    QVERIFY(second->installed());
    QVERIFY(!m_sysTas->installed());
    focus(field("Edit1"));
    press(Qt::Key_Return); // one move, not two
    QCOMPARE(QApplication::focusWidget(), field("Edit2"));

    TmSysTas::pFreigeben(second);
    // Releasing null is accepted, and after the second handler is released none remains active.
    TmSysTas::pFreigeben(nullptr);
    press(Qt::Key_Return); // the dialog's own Enter
    QCOMPARE(QApplication::focusWidget(), field("Edit2"));
    // Without a handler, Enter reaches the dialog, which presses its default Ok once while focus
    // stays on Edit2.
    QCOMPARE(m_okClicks, 1);
    press(Qt::Key_Escape); // the dialog's own Esc
    QVERIFY(!m_form->isVisible());
    // With no handler, Esc just closes the dialog and asks nothing.
    QVERIFY(m_asked.isEmpty());
}

ORVIK_TEST_MAIN(TstMSysTas)
#include "tst_msystas.moc"
