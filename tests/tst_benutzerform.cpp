/*
 * Drives the apprentice form TFormBenutzer and the main window the way a user does, with
 * ProgramWindows building the program in a test folder. A 10 ms timer stands in for the user.
 * Whenever FormBenutzer is visible and modal, the timer counts the showing, runs m_onModalForm,
 * and closes whatever is still open, so each modal exec returns. start waits for the one modal
 * showing of the first start. Tests then type, click or trigger actions, and read results back
 * with stored and count over DMData1's connection, while m_program->answer sets the message-box
 * answer and m_program->shown collects the texts shown.
 */
#include "app/startup.h"
#include "data/msysdat1.h"
#include "datamodulehost.h"
#include "helpers/sysco.h"
#include "helpers/timeseam.h"
#include "platform/ovcdbtable.h"
#include "programwindows.h"
#include "testapplication.h"
#include "ui/main/benutzerForm.h"
#include "ui/main/mainForm.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Sends every character as a key click with Qt::Key_unknown, so the widget sees it as typed text.
void type(QWidget* widget, const QString& text)
{
    // One key per character; one beyond the BMP comes as its surrogate pair.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate that ends the string has no partner and is sent alone.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, length), Qt::NoModifier);
        // Skips the low surrogate that was already sent with its high surrogate.
        i += length - 1;
    }
}

// Looks up an entry of the current FormBenutzer by object name. It returns nullptr when there is
// no such child, so FormBenutzer must exist when it is called.
QLineEdit* field(const QString& name)
{
    return FormBenutzer->findChild<QLineEdit*>(name);
}

// Object names of the name entry and the trainer entry, which many tests use.
const QString kName = u"OvcDbSimpleFieldNameAuszubildender"_s;
const QString kTrainer = u"OvcDbSimpleFieldAusbilder"_s;

} // namespace

// The apprentice form, and adding, editing and removing apprentices from the
// real main window, as a user does.
class TstBenutzerForm : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstStartEndsInTheApprenticeForm();
    void windowAsDescribed();
    void percentInTheProgramPathStaysLiteral();
    void everyCloseStores_data();
    void everyCloseStores();
    void onlyPrintableTextIsStored_data();
    void onlyPrintableTextIsStored();
    void fieldsFollowTheSelectedApprentice();
    void editingFromListMenuAndPopup();
    void newApprenticeWhileTheFormIsOpen();
    void endingTheProgramStoresTheOpenForm();
    void newApprenticeStartsToday();
    void eachOpeningStartsInTheName();
    void withoutConnectionTheFormSaysSo();
    void removingOneOfTwo();
    void declinedRemovalChangesNothing();
    void removingTheLastStartsAfresh();

private:
    void start();
    QString stored(const QString& field, int apprentice);
    int count(const QString& sql);
    // Zero-pads the apprentice number to three digits: apprentice 7 gets data/Benutzer_007.
    QString folderOf(int apprentice) const
    {
        return m_program->folder().path(u"data/Benutzer_%1"_s.arg(apprentice, 3, 10, QChar(u'0')));
    }

    // Owns the program windows. cleanup resets it after the timer stops.
    std::unique_ptr<ProgramWindows> m_program;
    // What the user does once the form shows modally; by default he closes it.
    std::function<void()> m_onModalForm;
    // Polls for modal showings of the form. It runs for the whole test.
    QTimer m_user;
    // The number of modal showings the timer has answered. A test compares it to check how often
    // the form was forced on the user.
    int m_modalShows = 0;
};

void TstBenutzerForm::init()
{
    // The form's modal showings are the test's to answer.
    ProgramWindows::Options options;
    // answer is Yes by default, so confirmations such as a removal go ahead unless a test changes
    // it.
    options.closeApprenticeForm = false;
    m_program = std::make_unique<ProgramWindows>(options);
    m_program->answer = QMessageBox::Yes;
    m_modalShows = 0;
    // The default user reply to a modal showing is simply to close the form.
    m_onModalForm = [] { FormBenutzer->close(); };
    connect(&m_user, &QTimer::timeout, this, [this] {
        // Only a visible, modal form counts. Modeless showings opened by a test are left for the
        // test to handle.
        if (FormBenutzer && FormBenutzer->isVisible() && FormBenutzer->isModal() && m_onModalForm) {
            ++m_modalShows;
            m_onModalForm();
            if (FormBenutzer->isVisible()) // what the action left open, the user closes
                FormBenutzer->close();
        }
    });
    // A short interval, so the QTRY waits in the tests see the answer quickly.
    m_user.start(10);
}

void TstBenutzerForm::cleanup()
{
    // The timer and its lambda go first. The lambda can then no longer reach a form being torn
    // down with the program.
    m_user.stop();
    m_user.disconnect();
    m_program.reset();
}

// Creates the objects and shows the main window, then waits for the report frame. It next waits
// for exactly one modal showing of the form, which the first start makes, and for the form to
// close. syncNow brings the apprentice list up to date with the table before a test clicks in it.
void TstBenutzerForm::start()
{
    QVERIFY(createObjects());
    FormMain->show();
    QTRY_VERIFY(FrameBerichte != nullptr);
    QTRY_COMPARE(m_modalShows, 1);
    QTRY_VERIFY(!FormBenutzer->isVisible());
    FormMain->OvcDbTableBenutzer->syncNow();
}

// Reads one column of an apprentice's row. The column name is put into the SQL text, while the
// number is bound. It returns "?" when the query fails or finds no row, whereas a NULL value reads
// as an empty text.
QString TstBenutzerForm::stored(const QString& field, int apprentice)
{
    QSqlQuery q(DMData1->OrvikDB->sql());
    q.prepare(u"SELECT %1 FROM Benutzer WHERE SiNrBenutzer = ?"_s.arg(field));
    q.addBindValue(apprentice);
    return q.exec() && q.next() ? q.value(0).toString() : u"?"_s;
}

// Returns -1 when the query fails or returns no row.
int TstBenutzerForm::count(const QString& sql)
{
    QSqlQuery q(DMData1->OrvikDB->sql());
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}

void TstBenutzerForm::firstStartEndsInTheApprenticeForm()
{
    QString caption;
    QString id;
    // Runs during the first start's modal showing. It records the caption and ID, types into three
    // fields, and closes the form with its own button.
    m_onModalForm = [&] {
        caption = FormBenutzer->windowTitle();
        id = field(u"OvcDbPictureFieldID"_s)->text();
        type(field(kName), u"Jan Ruß"_s);
        type(field(kTrainer), u"Meister O'Kehr \\ 100%"_s);
        type(field(u"OvcDbSimpleFieldPLZOrtAzubi"_s), u"12345 Rußheim"_s);
        QTest::mouseClick(FormBenutzer->findChild<QToolButton*>(u"SpeedButtonAbbruch"_s), Qt::LeftButton);
    };
    start();

    QCOMPARE(caption, u"Orvik - Benutzerangaben"_s);
    QCOMPARE(DMData1->ABSTableBenutzer->recordCount(), 1);
    const int apprentice = DMData1->ABSTableBenutzerSiNrBenutzer->asInteger();
    QCOMPARE(id, QString::number(apprentice));
    // The form opens with "<Neuer Benutzer>" selected: the name typed replaces it.
    QCOMPARE(stored(u"UaName"_s, apprentice), u"Jan Ruß"_s);
    QCOMPARE(stored(u"UaAusbilder"_s, apprentice), u"Meister O'Kehr \\ 100%"_s);
    QCOMPARE(stored(u"UaPLZOrtAzubi"_s, apprentice), u"12345 Rußheim"_s);
    QCOMPARE(stored(u"UdAusbildungsbeginn"_s, apprentice), u"2016-04-13"_s);
    // NeuerBenutzer is cleared once the new apprentice's form has been closed.
    QVERIFY(!FormBenutzer->NeuerBenutzer);
    // A folder for each half is made under the apprentice's folder.
    QVERIFY(QFileInfo(folderOf(apprentice) + u"/1. Hälfte"_s).isDir());
    QVERIFY(QFileInfo(folderOf(apprentice) + u"/2. Hälfte"_s).isDir());
    // The list shows the name as stored, literally.
    QCOMPARE(FormMain->OvcDbTableBenutzer->model()->index(0, 2).data().toString(), u"Jan Ruß"_s);
}

// The root folder name contains %d and %s. The expected paths show that these characters are never
// treated as format codes.
void TstBenutzerForm::percentInTheProgramPathStaysLiteral()
{
    // Installed below a folder whose name looks like a format.
    const QString root = m_program->folder().path(u"Orvik 100%d %s"_s);
    for (const QString& sub : {u"bin"_s, u"dbBase"_s})
        QVERIFY(QDir().mkpath(root + u'/' + sub));
    // The program finds its template database under dbBase next to bin.
    QVERIFY(QFile::copy(m_program->folder().templateFile(), root + u"/dbBase/Orvik.abs"_s));
    // BasisPfad is expected to follow from this program path: root/data.
    setProgramFileForTesting(root + u"/bin/orvik"_s);
    start();
    QCOMPARE(FormMain->BasisPfad, root + u"/data"_s);
    QVERIFY(QFileInfo(root + u"/data/Benutzer_001/2. Hälfte"_s).isDir());
    // With answer Yes, removing the only apprentice starts afresh with a new first apprentice,
    // which causes a second modal showing.
    FormMain->SpeedButtonBenutzerMinusClick();
    QVERIFY(QFileInfo(root + u"/data/Benutzer_001/1. Hälfte"_s).isDir()); // the new first apprentice's
    QCOMPARE(m_modalShows, 2);
}

void TstBenutzerForm::windowAsDescribed()
{
    start();
    // After start, the form must be 353 by 241 and use the main window's background colour.
    QCOMPARE(FormBenutzer->size(), QSize(353, 241));
    QCOMPARE(FormBenutzer->palette().color(QPalette::Window), FormMain->FarbeHintergrund);
    auto* close = FormBenutzer->findChild<QToolButton*>(u"SpeedButtonAbbruch"_s);
    QCOMPARE(close->toolTip(), u"Fenster schliessen."_s);
    QCOMPARE(close->accessibleName(), u"Fenster schliessen."_s);
    QLineEdit* id = field(u"OvcDbPictureFieldID"_s);
    // The ID entry is disabled, so the user can read it but never change it.
    QVERIFY(!id->isEnabled());
    QCOMPARE(id->toolTip(), u"Ihre Benutzerkennung. Sie wird im Dateinamen für die Berichtsrückseiten verwendet."_s);

    // Six entry fields of 40 characters in this tab order.
    const QStringList order = {
        kName,    u"OvcDbSimpleFieldStrasseHausnummerAzubi"_s,     u"OvcDbSimpleFieldPLZOrtAzubi"_s,
        kTrainer, u"OvcDbSimpleFieldStrasseHausnummerAusbilder"_s, u"OvcDbSimpleFieldPLZOrtAusbilder"_s};
    // The double-click handler opens the form modelessly for the current apprentice.
    FormMain->OvcDbTableBenutzerDblClick();
    QTRY_VERIFY(FormBenutzer->isVisible());
    field(kName)->setFocus();
    QStringList visited;
    QWidget* w = field(kName);
    // Follows the focus chain from the name entry, skipping widgets that take no focus and
    // disabled ones such as the ID entry. Each of the six entries must cap input at 40 characters
    // and have a tooltip, and together they must be visited in the given order.
    for (int i = 0; i < order.size(); ++i) {
        visited << w->objectName();
        QCOMPARE(qobject_cast<QLineEdit*>(w)->maxLength(), 40);
        QVERIFY(!w->toolTip().isEmpty());
        w = w->nextInFocusChain();
        while (w->focusPolicy() == Qt::NoFocus || !w->isEnabled())
            w = w->nextInFocusChain();
    }
    QCOMPARE(visited, order);
    QCOMPARE(field(kTrainer)->toolTip(), u"Bitte geben sie hier den Namen ihres Ausbilders ein."_s);

    // Longer input is cut at 40 characters.
    field(kName)->selectAll();
    // Typing 45 characters over the selected text keeps only the first 40. Closing the form stores
    // them.
    type(field(kName), QString(45, u'x'));
    FormBenutzer->close();
    QCOMPARE(stored(u"UaName"_s, DMData1->ABSTableBenutzerSiNrBenutzer->asInteger()), QString(40, u'x'));
}

// The three ways of closing the form: its button, Esc, and the window's close box.
void TstBenutzerForm::everyCloseStores_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("close button") << u"button"_s;
    QTest::newRow("Esc") << u"esc"_s;
    QTest::newRow("close box") << u"box"_s;
}

void TstBenutzerForm::everyCloseStores()
{
    QFETCH(QString, way);
    start();
    const int apprentice = DMData1->ABSTableBenutzerSiNrBenutzer->asInteger();
    // This main-window button opens the form modelessly.
    QTest::mouseClick(FormMain->findChild<QToolButton*>(u"SpeedButton3"_s), Qt::LeftButton);
    QTRY_VERIFY(FormBenutzer->isVisible());
    QVERIFY(!FormBenutzer->isModal());
    QLineEdit* street = field(u"OvcDbSimpleFieldStrasseHausnummerAusbilder"_s);
    street->setFocus();
    type(street, u"Kaminweg 3"_s);
    // Typing alone stores nothing; the value reaches the database only when the form closes.
    QCOMPARE(stored(u"UaStrasseHausnummerAusbilder"_s, apprentice), QString());

    if (way == u"button"_s)
        QTest::mouseClick(FormBenutzer->findChild<QToolButton*>(u"SpeedButtonAbbruch"_s), Qt::LeftButton);
    else if (way == u"esc"_s)
        QTest::keyClick(street, Qt::Key_Escape);
    else
        FormBenutzer->windowHandle()->close();

    QTRY_VERIFY(!FormBenutzer->isVisible());
    QCOMPARE(stored(u"UaStrasseHausnummerAusbilder"_s, apprentice), u"Kaminweg 3"_s);
    // The apprentice table is back in browse state once the value is stored.
    QCOMPARE(DMData1->ABSTableBenutzer->state(), DataSetTable::State::Browse);
    // An existing apprentice keeps his training start; the form opens again as it was left.
    QCOMPARE(stored(u"UdAusbildungsbeginn"_s, apprentice), u"2016-04-13"_s);
    FormMain->OvcDbTableBenutzerDblClick();
    QTRY_VERIFY(FormBenutzer->isVisible());
    QCOMPARE(field(u"OvcDbSimpleFieldStrasseHausnummerAusbilder"_s)->text(), u"Kaminweg 3"_s);
}

// Leaves the form with the focus in the trainer entry. It then checks that the next opening, modal
// for a new apprentice, puts the focus back in the name entry with "<Neuer Benutzer>" selected.
void TstBenutzerForm::eachOpeningStartsInTheName()
{
    start();
    // The form used once and left in another field.
    FormMain->OvcDbTableBenutzerDblClick();
    QTRY_VERIFY(FormBenutzer->isVisible());
    field(kTrainer)->setFocus(Qt::TabFocusReason);
    type(field(kTrainer), u"Herr Ruß"_s);
    FormBenutzer->close();
    QTRY_VERIFY(!FormBenutzer->isVisible());

    // A new apprentice: the name has the focus, "<Neuer Benutzer>" selected, and typing replaces it.
    QWidget* focus = nullptr;
    QString selected;
    m_onModalForm = [&] {
        focus = FormBenutzer->focusWidget();
        selected = field(kName)->selectedText();
        // Types into whatever has the focus, so a wrong focus would also show in the stored name.
        type(focus, u"Anna Beispiel"_s);
    };
    QTest::mouseClick(FormMain->findChild<QToolButton*>(u"SpeedButtonBenutzerPlus"_s), Qt::LeftButton);
    QTRY_COMPARE(m_modalShows, 2);
    QCOMPARE(focus, field(kName));
    QCOMPARE(selected, u"<Neuer Benutzer>"_s);
    QCOMPARE(stored(u"UaName"_s, DMData1->ABSTableBenutzerSiNrBenutzer->asInteger()), u"Anna Beispiel"_s);
}

// Each row pairs an input with what must be stored. Invisible format marks, control characters,
// line breaks and tag characters are removed, and no blank is put in their place: "Kamin\tweg
// 3\r\n" becomes "Kaminweg 3". Letters, combining accents, blanks, the no-break space and emoji
// stay unchanged. An input of only invisible marks stores an empty text.
void TstBenutzerForm::onlyPrintableTextIsStored_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("right-to-left override") << u"Jan\u202ERuß"_s << u"JanRuß"_s;
    QTest::newRow("zero-width space") << u"Ma\u200Bria"_s << u"Maria"_s;
    QTest::newRow("byte-order mark") << u"\uFEFFÖzdemir"_s << u"Özdemir"_s;
    QTest::newRow("direction marks and isolates")
        << u"\u2066Kehr\u2069\u200E\u200F\u061C weg\u202A\u202B\u202C\u202D"_s << u"Kehr weg"_s;
    QTest::newRow("joiners, soft hyphen") << u"Schorn\u00ADstein\u2060fe\u200C\u200Dger"_s << u"Schornsteinfeger"_s;
    QTest::newRow("C0 controls and DEL") << u"A\u0000B\u0007C\u001B[31mD\u007F"_s << u"ABC[31mD"_s;
    QTest::newRow("C1 controls") << u"A\u0085B\u009BC\u0080"_s << u"ABC"_s;
    QTest::newRow("tab and line breaks") << u"Kamin\tweg 3\r\n"_s << u"Kaminweg 3"_s;
    QTest::newRow("line and paragraph separators") << u"A\u2028B\u2029C"_s << u"ABC"_s;
    QTest::newRow("tag characters beyond the BMP") << u"Ruß\U000E0001\U000E0064\U000E007F"_s << u"Ruß"_s;
    QTest::newRow("only invisible marks") << u"\u202E\u200B\uFEFF"_s << QString();
    QTest::newRow("letters, accents, blanks stay")
        << u" Ärger-Öl ß é à ñ e\u0301 Jean\u00A0Luc 😀 "_s << u" Ärger-Öl ß é à ñ e\u0301 Jean\u00A0Luc 😀 "_s;
}

// Feeds the same input three ways: typed into the name, pasted into the trainer, and committed by
// an input method into the middle of the trainer's town. All three must store, and show, only the
// printable part.
void TstBenutzerForm::onlyPrintableTextIsStored()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    start();
    const int apprentice = DMData1->ABSTableBenutzerSiNrBenutzer->asInteger();
    FormMain->OvcDbTableBenutzerDblClick();
    QTRY_VERIFY(FormBenutzer->isVisible());

    // Typed key by key over the selected name.
    QLineEdit* name = field(kName);
    name->setFocus();
    name->selectAll();
    // Backspace removes the selected name, so the name entry starts out empty before typing.
    QTest::keyClick(name, Qt::Key_Backspace);
    type(name, input);
    // Pasted.
    QLineEdit* trainer = field(kTrainer);
    trainer->setFocus();
    QGuiApplication::clipboard()->setText(input);
    QTest::keyClick(trainer, Qt::Key_V, Qt::ControlModifier);
    // Committed as a whole by an input method, into the middle of a text.
    QLineEdit* town = field(u"OvcDbSimpleFieldPLZOrtAusbilder"_s);
    town->setFocus();
    type(town, u"<>"_s);
    // Puts the caret between "<" and ">", so the commit lands inside the text.
    town->setCursorPosition(1);
    QInputMethodEvent commit;
    commit.setCommitString(input);
    QCoreApplication::sendEvent(town, &commit);
    // The caret must stand right after the filtered commit. For "Maria" it is at 1 + 5 = 6.
    const int caret = town->cursorPosition();
    // The "!" typed at the caret ends up after the committed text: "<Maria!>".
    type(town, u"!"_s);

    FormBenutzer->close();
    QTRY_VERIFY(!FormBenutzer->isVisible());
    QCOMPARE(stored(u"UaName"_s, apprentice), expected);
    QCOMPARE(stored(u"UaAusbilder"_s, apprentice), expected);
    QCOMPARE(stored(u"UaPLZOrtAusbilder"_s, apprentice), u"<"_s + expected + u"!>"_s);
    QCOMPARE(caret, 1 + expected.size()); // the caret stood right after what came in
    // What the entries show is what was stored.
    QCOMPARE(name->text(), expected);
    QCOMPARE(trainer->text(), expected);
    QCOMPARE(town->text(), u"<"_s + expected + u"!>"_s);
}

// Checks that the form's fields follow the apprentice selected in the list, and that pending edits
// are stored for the apprentice they were made for.
void TstBenutzerForm::fieldsFollowTheSelectedApprentice()
{
    start();
    const int first = DMData1->ABSTableBenutzerSiNrBenutzer->asInteger();
    // The form opens with the name selected, as a field does that takes the
    // focus on opening: the user goes to its end first.
    m_onModalForm = [] {
        // End moves off the selected name, so " Zwei" is appended instead of replacing it.
        QTest::keyClick(field(kName), Qt::Key_End);
        type(field(kName), u" Zwei"_s);
    };
    QTest::mouseClick(FormMain->findChild<QToolButton*>(u"SpeedButtonBenutzerPlus"_s), Qt::LeftButton);
    const int second = DMData1->ABSTableBenutzerSiNrBenutzer->asInteger();
    QCOMPARE(stored(u"UaName"_s, second), u"<Neuer Benutzer> Zwei"_s);

    FormMain->OvcDbTableBenutzerDblClick();
    QTRY_VERIFY(FormBenutzer->isVisible());
    QCOMPARE(field(kName)->text(), u"<Neuer Benutzer> Zwei"_s);
    QCOMPARE(field(u"OvcDbPictureFieldID"_s)->text(), QString::number(second));

    // Typing, then picking the other apprentice in the list while the field is still being edited.
    field(kTrainer)->setFocus();
    type(field(kTrainer), u"Frau Zug"_s);
    TOvcDbTable* list = FormMain->OvcDbTableBenutzer;
    list->syncNow();
    // Picking the first apprentice while the trainer entry is still being edited stores "Frau Zug"
    // for the second apprentice. It then reloads every field from the first apprentice, whose
    // trainer stays empty.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 2)).center());

    QCOMPARE(DMData1->ABSTableBenutzerSiNrBenutzer->asInteger(), first);
    QCOMPARE(stored(u"UaAusbilder"_s, second), u"Frau Zug"_s);
    QCOMPARE(field(kName)->text(), u"<Neuer Benutzer>"_s);
    QCOMPARE(field(kTrainer)->text(), QString());
    QCOMPARE(field(u"OvcDbPictureFieldID"_s)->text(), QString::number(first));
    QCOMPARE(stored(u"UaAusbilder"_s, first), QString());
}

// Checks that the double click in the list, the menu entry and the popup entry each open the form
// modelessly, and that none of them adds an apprentice.
void TstBenutzerForm::editingFromListMenuAndPopup()
{
    start();
    auto opensModeless = [](const std::function<void()>& how) {
        how();
        QTRY_VERIFY(FormBenutzer->isVisible());
        QVERIFY(!FormBenutzer->isModal());
        FormBenutzer->close();
        QTRY_VERIFY(!FormBenutzer->isVisible());
    };
    TOvcDbTable* list = FormMain->OvcDbTableBenutzer;
    // A real double click on the first row's name cell, not a direct call of the handler.
    opensModeless([list] {
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 2)).center());
    });
    opensModeless([] { FormMain->findChild<QAction*>(u"MenuBenutzerBenutzerangaben"_s)->trigger(); });
    opensModeless([] { FormMain->findChild<QAction*>(u"PopupBenutzerBenutzerangaben"_s)->trigger(); });
    QCOMPARE(DMData1->ABSTableBenutzer->recordCount(), 1);
}

// The form is open modelessly with an unsaved name when a new apprentice is added. The pending
// name must be stored for the first apprentice. The modal showing for the new one must start from
// "<Neuer Benutzer>", and afterwards the form is closed.
void TstBenutzerForm::newApprenticeWhileTheFormIsOpen()
{
    start();
    const int first = DMData1->ABSTableBenutzerSiNrBenutzer->asInteger();
    FormMain->OvcDbTableBenutzerDblClick();
    QTRY_VERIFY(FormBenutzer->isVisible());
    // The name opens selected: the user goes to its end first.
    QTest::keyClick(field(kName), Qt::Key_End);
    type(field(kName), u" Eins"_s);
    QString shownModally;
    m_onModalForm = [&] { shownModally = field(kName)->text(); };
    QTest::mouseClick(FormMain->findChild<QToolButton*>(u"SpeedButtonBenutzerPlus"_s), Qt::LeftButton);

    QCOMPARE(stored(u"UaName"_s, first), u"<Neuer Benutzer> Eins"_s);
    QCOMPARE(shownModally, u"<Neuer Benutzer>"_s);
    QCOMPARE(m_modalShows, 2);
    QCOMPARE(DMData1->ABSTableBenutzer->recordCount(), 2);
    QVERIFY(!FormBenutzer->isVisible());
}

// Ending the program from the menu while the form is open must store the open edit. This is
// checked through a new data module on the same database after the windows are gone.
void TstBenutzerForm::endingTheProgramStoresTheOpenForm()
{
    start();
    const int apprentice = DMData1->ABSTableBenutzerSiNrBenutzer->asInteger();
    FormMain->OvcDbTableBenutzerDblClick();
    QTRY_VERIFY(FormBenutzer->isVisible());
    type(field(u"OvcDbSimpleFieldPLZOrtAusbilder"_s), u"79100 Freiburg"_s);
    FormMain->findChild<QAction*>(u"MenuDateiBeenden"_s)->trigger();
    destroyObjects();

    RecordingHost host;
    TDMData1 data(&host);
    QVERIFY(data.pDatenbankOeffnen());
    QSqlQuery q(data.OrvikDB->sql());
    QVERIFY(q.exec(u"SELECT UaPLZOrtAusbilder FROM Benutzer WHERE SiNrBenutzer = %1"_s.arg(apprentice)) && q.next());
    QCOMPARE(q.value(0).toString(), u"79100 Freiburg"_s);
}

// The apprentice is created at 23:59 on Sunday 17 April 2016, which alone would date his reports
// from 11 April. His form opens as new at 00:01 on Monday 18 April. The training start and the
// first report then move to 18 April, in week 16, and the last report starts 155 weeks later.
void TstBenutzerForm::newApprenticeStartsToday()
{
    // Created late on one day, his form opened after midnight: the training start
    // is the day the form opened, and his reports are dated from it.
    RecordingHost host;
    std::unique_ptr<TDMData1> data = std::make_unique<TDMData1>(&host);
    QVERIFY(data->pDatenbankOeffnen());
    setCurrentDateTimeForTesting(QDateTime(QDate(2016, 4, 17), QTime(23, 59)));
    data->pBenutzerAnlegen();
    setCurrentDateTimeForTesting(QDateTime(QDate(2016, 4, 18), QTime(0, 1)));
    TFormBenutzer form(data.get(), QColor(0xD3, 0xD8, 0xF1));
    // The timer looks at the global FormBenutzer, so it is pointed at this local form for its
    // modal showing. It is set back to nullptr before the form goes out of scope.
    FormBenutzer = &form;
    form.NeuerBenutzer = true;
    form.exec();
    FormBenutzer = nullptr;
    QCOMPARE(m_modalShows, 1);
    QCOMPARE(data->ABSTableBenutzerUdAusbildungsbeginn->asDate(), QDate(2016, 4, 18));
    DataSetTable& reports = *data->ABSTableBerichte;
    reports.first();
    QCOMPARE(data->ABSTableBerichteAdVon->asDate(), QDate(2016, 4, 18));
    QCOMPARE(data->ABSTableBerichteAiNrWoche->asInteger(), 16);
    reports.last();
    QCOMPARE(data->ABSTableBerichteAdVon->asDate(), QDate(2016, 4, 18).addDays(7 * 155));

    // Opened again for him as an existing apprentice, the form leaves the date alone.
    setCurrentDateTimeForTesting(QDateTime(QDate(2016, 5, 2), QTime(8, 0)));
    form.show();
    form.activateWindow();
    QTRY_VERIFY(form.isActiveWindow());
    form.close();
    QCOMPARE(data->ABSTableBenutzerUdAusbildungsbeginn->asDate(), QDate(2016, 4, 18));
}

// The data module is never opened. Showing the form must report the missing connection, leave the
// name empty and read-only, and still close while clearing NeuerBenutzer.
void TstBenutzerForm::withoutConnectionTheFormSaysSo()
{
    RecordingHost host;
    TDMData1 data(&host); // never opened
    TFormBenutzer form(&data, QColor(0xD3, 0xD8, 0xF1));
    form.NeuerBenutzer = true;
    form.show();
    form.activateWindow();
    QTRY_COMPARE(m_program->shown, QStringList{u"Verbindung zu Datenbank konnte nicht hergestellt werden."_s});
    QCOMPARE(form.findChild<QLineEdit*>(kName)->text(), QString());
    QVERIFY(form.findChild<QLineEdit*>(kName)->isReadOnly());
    // Closing still closes: there is nothing it could store.
    form.close();
    QVERIFY(!form.isVisible());
    QVERIFY(!form.NeuerBenutzer);
}

void TstBenutzerForm::removingOneOfTwo()
{
    // The first start's modal showing gives the first apprentice a name with quotes, a percent
    // sign and a backslash.
    m_onModalForm = [] {
        field(kName)->selectAll();
        type(field(kName), u"Ute 'Uschi' O'Neil 50% \\"_s);
    };
    start();
    const int first = DMData1->ABSTableBenutzerSiNrBenutzer->asInteger();
    m_onModalForm = [] { FormBenutzer->close(); };
    QTest::mouseClick(FormMain->findChild<QToolButton*>(u"SpeedButtonBenutzerPlus"_s), Qt::LeftButton);
    const int second = DMData1->ABSTableBenutzerSiNrBenutzer->asInteger();
    const int secondReports = count(u"SELECT count(*) FROM Berichte WHERE SiNrBenutzer = %1"_s.arg(second));
    QCOMPARE(secondReports, 156);
    // Selects the first apprentice and runs the list's click handler, so the removal targets him
    // and not the newly added second one.
    DMData1->ABSTableBenutzer->first();
    FormMain->OvcDbTableBenutzerClick();
    // Clears the messages, so only the removal's confirmation remains to compare.
    m_program->shown.clear();

    QTest::mouseClick(FormMain->findChild<QToolButton*>(u"SpeedButtonBenutzerMinus"_s), Qt::LeftButton);

    // The confirmation shows each single quote of the name doubled, and the percent sign and
    // backslash unchanged.
    QCOMPARE(m_program->shown,
             QStringList{u"Sind sie sicher, dass sie den Benutzer 'Ute ''Uschi'' O''Neil 50% \\' löschen "
                         "wollen ? Alle seine erstellten Berichte werden mit gelöscht."_s});
    // No row of the first apprentice is left in any of these five tables, while the second keeps
    // his 156 reports, 25 technical reports and 2 halves.
    for (const QString& table : {u"Benutzer"_s, u"Abschnitte"_s, u"Berichte"_s, u"Fachberichte"_s, u"Counter"_s})
        QCOMPARE(count(u"SELECT count(*) FROM %1 WHERE SiNrBenutzer = %2"_s.arg(table).arg(first)), 0);
    QCOMPARE(count(u"SELECT count(*) FROM Berichte WHERE SiNrBenutzer = %1"_s.arg(second)), 156);
    QCOMPARE(count(u"SELECT count(*) FROM Fachberichte WHERE SiNrBenutzer = %1"_s.arg(second)), 25);
    QCOMPARE(count(u"SELECT count(*) FROM Abschnitte WHERE SiNrBenutzer = %1"_s.arg(second)), 2);
    QVERIFY(!QFileInfo::exists(folderOf(first)));
    QVERIFY(QFileInfo(folderOf(second) + u"/2. Hälfte"_s).isDir());
    // The lists now show the one who is left.
    QCOMPARE(DMData1->ABSTableBenutzerSiNrBenutzer->asInteger(), second);
    // The report table is refiltered to the remaining apprentice.
    QCOMPARE(DMData1->ABSTableBerichte->filter(), u"SiNrBenutzer = %1"_s.arg(second));
    QCOMPARE(DMData1->ABSTableBerichte->recordCount(), 156);
    QCOMPARE(m_modalShows, 2);
}

// With answer No, the single confirmation changes nothing. The summed row counts of the four
// tables stay as they were, the folder remains, and no modal showing follows.
void TstBenutzerForm::declinedRemovalChangesNothing()
{
    start();
    const int before = count(u"SELECT (SELECT count(*) FROM Benutzer) + (SELECT count(*) FROM Berichte) + "
                             "(SELECT count(*) FROM Fachberichte) + (SELECT count(*) FROM Abschnitte)"_s);
    m_program->answer = QMessageBox::No;
    FormMain->findChild<QAction*>(u"MenuBenutzerEntfernen"_s)->trigger();
    QCOMPARE(m_program->shown.size(), 1);
    QCOMPARE(count(u"SELECT (SELECT count(*) FROM Benutzer) + (SELECT count(*) FROM Berichte) + "
                   "(SELECT count(*) FROM Fachberichte) + (SELECT count(*) FROM Abschnitte)"_s),
             before);
    QVERIFY(QFileInfo(folderOf(DMData1->ABSTableBenutzerSiNrBenutzer->asInteger())).isDir());
    QCOMPARE(m_modalShows, 1);
}

void TstBenutzerForm::removingTheLastStartsAfresh()
{
    start();
    const int first = DMData1->ABSTableBenutzerSiNrBenutzer->asInteger();
    // A stray file placed next to the database. Starting afresh must remove it.
    QFile stray(m_program->folder().path(u"data/Datenbank/Orvik.abs.alt"_s));
    QVERIFY(stray.open(QIODevice::WriteOnly));
    stray.close();
    QString shownFor;
    m_onModalForm = [&] { shownFor = field(u"OvcDbPictureFieldID"_s)->text(); };

    // Removes the only apprentice. The program must rebuild the database and create one new
    // apprentice shown modally, whose ID the lambda records.
    QTest::mouseClick(FormMain->findChild<QToolButton*>(u"SpeedButtonBenutzerMinus"_s), Qt::LeftButton);

    // A fresh database from the template, and one new apprentice in it, shown in his form.
    QCOMPARE(m_modalShows, 2);
    QVERIFY(!stray.exists());
    QCOMPARE(count(u"SELECT count(*) FROM Benutzer"_s), 1);
    QCOMPARE(count(u"SELECT count(*) FROM Berichte"_s), 156);
    QCOMPARE(count(u"SELECT count(*) FROM Fachberichte"_s), 25);
    const int now = DMData1->ABSTableBenutzerSiNrBenutzer->asInteger();
    QCOMPARE(shownFor, QString::number(now));
    QVERIFY(QFileInfo(folderOf(now) + u"/1. Hälfte"_s).isDir());
    // The old folder is gone, unless the new apprentice got the same number and so the same
    // folder.
    QVERIFY(!QFileInfo::exists(folderOf(first)) || now == first);
    QCOMPARE(DMData1->ABSTableBerichte->recordCount(), 156);
    // Later activations add nobody: the last may come once the form has closed.
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    drainEvents();
    QCOMPARE(count(u"SELECT count(*) FROM Benutzer"_s), 1);
}

// Runs the tests with a full application, since they show real windows.
ORVIK_TEST_MAIN(TstBenutzerForm)
#include "tst_benutzerform.moc"
