/*
 * Starts the real program on a fresh program folder through ProgramWindows and drives the main
 * window with clicks, keys and direct calls. The tests check the data module's datasets, the
 * report grids and the message texts the program would show. ProgramWindows collects each message
 * in shown and its detail in details, and answer sets the reply to the next question. The globals
 * FormMain, FrameBerichte, FrameFachberichte, FormProgress and DMData1 are usable only after
 * start(). Each test makes its own ProgramWindows in init and drops it in cleanup, and some call
 * destroyObjects and start again to see a second start on the same folder.
 */
#include "app/startup.h"
#include "data/msysdat1.h"
#include "helpers/widgets/progressForm.h"
#include "platform/ovcdbtable.h"
#include "programwindows.h"
#include "sqltrace.h"
#include "testapplication.h"
#include "ui/main/benutzerForm.h"
#include "ui/main/berichtslisteFrame.h"
#include "ui/main/mainForm.h"

#include <QAccessible>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

// The real main window on a fresh program folder, driven as a user would.
class TstMainForm : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstStartCreatesExactlyOneApprentice();
    void clickingAndKeyboardFilterTheLists();
    void yearSectionChoice_data();
    void yearSectionChoice();
    void filterTextsWithoutApprentice();
    void clearingAReport_data();
    void clearingAReport();
    void rowColours_data();
    void rowColours();
    void switchingLists();
    void detailPanelShowsCurrentReport();
    void commandsWithoutApprentice();
    void comingBackPutsListsOnFirstReport();
    void failedCreationIsShownAndLeavesNothing();
    void creationRunsNoWaitingWorkInItsTransaction();
    void damagedDatabaseUnderTheWindow();
    void startReadsOnlyTheFirstApprenticesReports();
    void startMakesEveryApprenticesFolders();
    void technicalListAskedForBeforeThePaint();
    void reportListsReadNoReportTexts();
    void reportGridsNeverScrollSideways();
    void descriptionWrapsInsideItsPanel();
    void pictureButtonsCarryTheirHintAsName();

private:
    // Fails the test if the start reports failure; every test calls this before touching the
    // globals.
    void start();
    // Clicks the plus button, then syncs the apprentice list and the weekly grid at once, so that
    // their rows can be read right away.
    void addApprentice();
    // Values of one field over the loaded rows of the weekly dataset, or of the technical dataset
    // for any table name other than Berichte.
    QList<int> column(const QString& table, const QString& field);
    QString answerNextWith(QMessageBox::StandardButton answer);

    // Owns the program's windows and the test folder for a single test.
    std::unique_ptr<ProgramWindows> m_program;
};

void TstMainForm::init()
{
    // The real program file, so that the caption shows its version.
    ProgramWindows::Options options;
    options.realProgramFile = true;
    // Made fresh in init, so no state carries over from one test to the next.
    m_program = std::make_unique<ProgramWindows>(options);
}

void TstMainForm::cleanup()
{
    m_program.reset();
}

void TstMainForm::start()
{
    QVERIFY(m_program->start());
}

void TstMainForm::addApprentice()
{
    // The plus button is found by its object name, so renaming it breaks every test that adds an
    // apprentice.
    QTest::mouseClick(FormMain->findChild<QToolButton*>(u"SpeedButtonBenutzerPlus"_s), Qt::LeftButton);
    FormMain->OvcDbTableBenutzer->syncNow();
    FrameBerichte->OvcDbTableBerichte->syncNow();
}

QList<int> TstMainForm::column(const QString& table, const QString& field)
{
    // Any name other than Berichte selects the technical reports.
    DataSetTable* t = table == u"Berichte"_s ? DMData1->ABSTableBerichte : DMData1->ABSTableFachberichte;
    QList<int> values;
    for (int row = 0; row < t->rowCount(); ++row)
        values << t->valueAt(row, t->fieldByName(field).index()).toInt();
    return values;
}

void TstMainForm::firstStartCreatesExactlyOneApprentice()
{
    start();
    QCOMPARE(FormMain->windowTitle(), u"Orvik V. 2.0.0.10"_s);
    QVERIFY(FormMain->isMaximized());
    // The smallest size is the outer one, the window's frame included.
    QCOMPARE(FormMain->minimumSize().grownBy(FormMain->windowHandle()->frameMargins()), QSize(1024, 768));
    // Later activations must not add a second apprentice: the last may come
    // once the modal splash and apprentice form have closed.
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    // Handles whatever is still posted, so a late activation would already have added its
    // apprentice when the count is read.
    drainEvents();
    QCOMPARE(DMData1->ABSTableBenutzer->recordCount(), 1);
    // The first start creates this one apprentice with the placeholder name.
    QCOMPARE(DMData1->ABSTableBenutzerUaName->asString(), u"<Neuer Benutzer>"_s);

    // Both lists show his reports, the weekly list in front, on its first report.
    QCOMPARE(FrameBerichte->OvcDbTableBerichte->model()->rowCount(), 156);
    // One apprentice's full set is 156 weekly and 25 technical reports.
    QCOMPARE(FrameFachberichte->OvcDbTableFachberichte->model()->rowCount(), 25);
    QVERIFY(FrameBerichte->isVisible());
    QVERIFY(!FrameFachberichte->isVisible());
    // The weekly list starts on its first record, which covers the week from the given Monday.
    QCOMPARE(DMData1->ABSTableBerichte->recNo(), 1);
    QCOMPARE(DMData1->ABSTableBerichteAdVon->asDate(), QDate(2016, 4, 11));
    // The label keeps the text of the last week created, 156 of 156, after the progress dialog has
    // closed.
    QCOMPARE(FormProgress->LabelState->text(), u"Bericht für Woche 156/156 wird angelegt..."_s);
    QVERIFY(!FormProgress->isVisible());
    QVERIFY(FrameBerichte->PanelMainBottom->isVisible());

    // Three visible columns; the third takes the rest of the panel.
    int visible = 0;
    // Counts the columns not marked hidden.
    for (const OvcColumn& c : FrameBerichte->OvcDbTableBerichte->columns())
        visible += c.hidden ? 0 : 1;
    QCOMPARE(visible, 3);
}

void TstMainForm::clickingAndKeyboardFilterTheLists()
{
    start();
    // The current apprentice's key before and after adding one: adding makes the new apprentice
    // current and filters all 156 weekly reports to him.
    const int first = DMData1->ABSTableBenutzerSiNrBenutzer->asInteger();
    addApprentice();
    const int second = DMData1->ABSTableBenutzerSiNrBenutzer->asInteger();
    QVERIFY(second != first);
    QCOMPARE(column(u"Berichte"_s, u"SiNrBenutzer"_s), QList<int>(156, second));

    TOvcDbTable* list = FormMain->OvcDbTableBenutzer;
    // Row 0 holds the first apprentice; the click goes to the centre of its cell in column 2.
    const QModelIndex firstRow = list->model()->index(0, 2);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(firstRow).center());
    QCOMPARE(DMData1->ABSTableBenutzerSiNrBenutzer->asInteger(), first);
    QCOMPARE(column(u"Berichte"_s, u"SiNrBenutzer"_s), QList<int>(156, first));
    QCOMPARE(column(u"Fachberichte"_s, u"SiNrBenutzer"_s), QList<int>(25, first));
    // Changing apprentice puts the weekly list back on its first report.
    QCOMPARE(DMData1->ABSTableBerichte->recNo(), 1);

    // Moving with the keyboard filters exactly like a click.
    QTest::keyClick(list, Qt::Key_Down);
    // Down moves to the second apprentice and filters both lists to him, just as a click does.
    QCOMPARE(DMData1->ABSTableBenutzerSiNrBenutzer->asInteger(), second);
    QCOMPARE(column(u"Berichte"_s, u"SiNrBenutzer"_s), QList<int>(156, second));
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(column(u"Fachberichte"_s, u"SiNrBenutzer"_s), QList<int>(25, first));
}

void TstMainForm::yearSectionChoice_data()
{
    // For Alle the filter compares the key unquoted and the counts are given. Each half quotes the
    // key and adds the section and part, and its counts are -1 and are taken from SQL during the
    // test.
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("weekly");
    QTest::addColumn<int>("technical");
    QTest::newRow("Alle") << 0 << u"SiNrBenutzer = 1"_s << 156 << 25;
    QTest::newRow("1. Hälfte A") << 1 << u"SiNrBenutzer = '1' AND AaAbschnitt = '1. Hälfte' AND AaTeil = 'A'"_s << -1
                                 << -1;
    QTest::newRow("1. Hälfte B") << 2 << u"SiNrBenutzer = '1' AND AaAbschnitt = '1. Hälfte' AND AaTeil = 'B'"_s << -1
                                 << -1;
    QTest::newRow("2. Hälfte A") << 3 << u"SiNrBenutzer = '1' AND AaAbschnitt = '2. Hälfte' AND AaTeil = 'A'"_s << -1
                                 << -1;
    QTest::newRow("2. Hälfte B") << 4 << u"SiNrBenutzer = '1' AND AaAbschnitt = '2. Hälfte' AND AaTeil = 'B'"_s << -1
                                 << -1;
}

void TstMainForm::yearSectionChoice()
{
    QFETCH(int, item);
    QFETCH(QString, filter);
    QFETCH(int, weekly);
    QFETCH(int, technical);
    start();
    // Leave item 0 first so that every row chooses a different item.
    auto choose = [](int i) {
        auto* button = FormMain->findChild<QRadioButton*>(u"RadioGroupJahresabschnittItem%1"_s.arg(i));
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
        QVERIFY(button->isChecked());
    };
    if (item == 0)
        choose(1);
    choose(item);
    // Both datasets get the same filter text.
    QCOMPARE(DMData1->ABSTableBerichte->filter(), filter);
    QCOMPARE(DMData1->ABSTableFachberichte->filter(), filter);

    // Counts the rows of a table for the section and part the item stands for: odd items are part
    // A and even ones part B, and halves maps items to sections. Item 3 thus gives '2. Hälfte' and
    // 'A'. The count covers all apprentices, and here there is only the first one.
    auto expected = [&](const QString& table, const QString& halfField) {
        QSqlQuery q(DMData1->OrvikDB->sql());
        static const QStringList halves = {QString(), u"1. Hälfte"_s, u"1. Hälfte"_s, u"2. Hälfte"_s, u"2. Hälfte"_s};
        const QString part = item % 2 ? u"A"_s : u"B"_s;
        q.exec(u"SELECT count(*) FROM %1 WHERE %2 = '%3' AND AaTeil = '%4'"_s.arg(table, halfField, halves.at(item),
                                                                                  part));
        q.next();
        return q.value(0).toInt();
    };
    if (weekly < 0)
        weekly = expected(u"Berichte"_s, u"AaAbschnitt"_s);
    if (technical < 0)
        technical = expected(u"Fachberichte"_s, u"AaAbschnitt"_s);
    // Each choice must show some reports, so a filter that matches nothing cannot pass unseen.
    QVERIFY(weekly > 0 && technical > 0);
    QCOMPARE(DMData1->ABSTableBerichte->recordCount(), weekly);
    QCOMPARE(DMData1->ABSTableFachberichte->recordCount(), technical);

    // A click on an apprentice shows all his reports again, whatever the choice shows.
    TOvcDbTable* list = FormMain->OvcDbTableBenutzer;
    // A click on the apprentice list sets the filter back to the key alone.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 2)).center());
    QCOMPARE(DMData1->ABSTableBerichte->filter(), u"SiNrBenutzer = 1"_s);
    QCOMPARE(DMData1->ABSTableBerichte->recordCount(), 156);
    // The radio group shows the filter in force.
    QVERIFY(FormMain->findChild<QRadioButton*>(u"RadioGroupJahresabschnittItem0"_s)->isChecked());
    // Choosing the former item again applies it at once.
    if (item != 0) {
        choose(item);
        QCOMPARE(DMData1->ABSTableBerichte->filter(), filter);
        QCOMPARE(DMData1->ABSTableBerichte->recordCount(), weekly);
        // So does adding an apprentice: his reports, all of them, under "Alle".
        addApprentice();
        QCOMPARE(DMData1->ABSTableBerichte->recordCount(), 156);
        QVERIFY(FormMain->findChild<QRadioButton*>(u"RadioGroupJahresabschnittItem0"_s)->isChecked());
    }
}

void TstMainForm::filterTextsWithoutApprentice()
{
    start();
    // With no apprentice left, the filter keeps the field name with an empty key. It is unquoted
    // under Alle and an empty quoted string under a half, and either matches no rows.
    QVERIFY(QSqlQuery(DMData1->OrvikDB->sql()).exec(u"DELETE FROM Benutzer"_s));
    DMData1->ABSTableBenutzer->refresh();
    FormMain->pBenutzerFilterSetzen();
    QCOMPARE(DMData1->ABSTableBerichte->filter(), u"SiNrBenutzer = "_s);
    QCOMPARE(DMData1->ABSTableBerichte->recordCount(), 0);
    // Item 3 is the second half, part A.
    QTest::mouseClick(FormMain->findChild<QRadioButton*>(u"RadioGroupJahresabschnittItem3"_s), Qt::LeftButton);
    QCOMPARE(DMData1->ABSTableFachberichte->filter(),
             u"SiNrBenutzer = '' AND AaAbschnitt = '2. Hälfte' AND AaTeil = 'A'"_s);
    QCOMPARE(DMData1->ABSTableFachberichte->recordCount(), 0);
}

void TstMainForm::clearingAReport_data()
{
    QTest::addColumn<bool>("weekly");
    QTest::addColumn<bool>("yes");
    QTest::newRow("weekly, yes") << true << true;
    QTest::newRow("weekly, no") << true << false;
    QTest::newRow("technical, yes") << false << true;
    QTest::newRow("technical, no") << false << false;
}

void TstMainForm::clearingAReport()
{
    QFETCH(bool, weekly);
    QFETCH(bool, yes);
    start();
    TFrameBerichtsliste* frame = weekly ? static_cast<TFrameBerichtsliste*>(FrameBerichte)
                                        : static_cast<TFrameBerichtsliste*>(FrameFachberichte);
    DataSetTable* t = frame->table();
    const QString textField = weekly ? u"AaInhaltBerichtsheft"_s : u"AaInhaltFachbericht"_s;
    QStringList flags = {u"AbGeschrieben"_s};
    if (weekly)
        flags << u"AbBetrieb"_s << u"AbBerufsschule"_s << u"AbUEBA"_s;
    // Report 2 is first given a text and every flag, so that clearing has something to remove.
    t->setRecNo(2);
    t->edit();
    t->fieldByName(textField).setValue(u"{\\rtf1 Text}"_s);
    for (const QString& f : flags)
        t->fieldByName(f).setValue(true);
    t->post();
    const QString before = t->fieldByName(weekly ? u"AaTeilAusbildungsberuf"_s : u"AaBezeichnung"_s).asString();
    const int count = t->recordCount();

    // The reply the recorded question will get.
    m_program->answer = yes ? QMessageBox::Yes : QMessageBox::No;
    // Yes empties the text and unsets the flags, and No leaves them. Either way the same record
    // stays current, no report is removed, and the designation field keeps its value.
    frame->Berichtlschen1->trigger();
    QCOMPARE(m_program->shown.last(), u"Sind sie sicher, dass sie ALLE Inhalte des Berichtes löschen wollen ?"_s);
    QCOMPARE(t->recNo(), 2);
    QCOMPARE(t->fieldByName(textField).asString().isEmpty(), yes);
    for (const QString& f : flags)
        QCOMPARE(t->fieldByName(f).asBoolean(), !yes);
    QCOMPARE(t->recordCount(), count);
    QCOMPARE(t->fieldByName(weekly ? u"AaTeilAusbildungsberuf"_s : u"AaBezeichnung"_s).asString(), before);
    // A cleared report is grey again; one left alone stays black.
    QCOMPARE(frame->rowColour(2), yes ? QColor(0xC0, 0xC0, 0xC0) : QColor(Qt::black));
}

void TstMainForm::rowColours_data()
{
    // black marks a row that counts as started: any text, or on the weekly list one of the flags
    // Betrieb, Berufsschule or ÜBA. AbGeschrieben alone leaves the row grey.
    QTest::addColumn<bool>("weekly");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<bool>("black");
    QTest::newRow("weekly untouched") << true << QString() << QStringList{} << false;
    QTest::newRow("weekly written") << true << u"x"_s << QStringList{} << true;
    QTest::newRow("weekly Betrieb") << true << QString() << QStringList{u"AbBetrieb"_s} << true;
    QTest::newRow("weekly Berufsschule") << true << QString() << QStringList{u"AbBerufsschule"_s} << true;
    QTest::newRow("weekly ÜBA") << true << QString() << QStringList{u"AbUEBA"_s} << true;
    QTest::newRow("weekly marked written only") << true << QString() << QStringList{u"AbGeschrieben"_s} << false;
    QTest::newRow("technical untouched") << false << QString() << QStringList{} << false;
    QTest::newRow("technical written") << false << u"x"_s << QStringList{} << true;
    QTest::newRow("technical marked written only") << false << QString() << QStringList{u"AbGeschrieben"_s} << false;
}

void TstMainForm::rowColours()
{
    QFETCH(bool, weekly);
    QFETCH(QString, text);
    QFETCH(QStringList, flags);
    QFETCH(bool, black);
    start();
    TFrameBerichtsliste* frame = weekly ? static_cast<TFrameBerichtsliste*>(FrameBerichte)
                                        : static_cast<TFrameBerichtsliste*>(FrameFachberichte);
    DataSetTable* t = frame->table();
    t->setRecNo(3);
    t->edit();
    t->fieldByName(weekly ? u"AaInhaltBerichtsheft"_s : u"AaInhaltFachbericht"_s).setValue(text);
    for (const QString& f : flags)
        t->fieldByName(f).setValue(true);
    t->post();
    // Syncs the grid so that the colour is taken from the posted record.
    frame->grid()->syncNow();
    QCOMPARE(frame->rowColour(3), black ? QColor(Qt::black) : QColor(0xC0, 0xC0, 0xC0));
    // Row 4 is never touched and serves as the grey reference.
    QCOMPARE(frame->rowColour(4), QColor(0xC0, 0xC0, 0xC0));
}

void TstMainForm::switchingLists()
{
    start();
    // SpeedButton1 brings the technical list forward and SpeedButtonBerichtsheft the weekly one;
    // only one frame is visible at a time.
    QTest::mouseClick(FormMain->findChild<QToolButton*>(u"SpeedButton1"_s), Qt::LeftButton);
    QVERIFY(FrameFachberichte->isVisible());
    QVERIFY(!FrameBerichte->isVisible());
    QTest::mouseClick(FormMain->findChild<QToolButton*>(u"SpeedButtonBerichtsheft"_s), Qt::LeftButton);
    QVERIFY(FrameBerichte->isVisible());
    QVERIFY(!FrameFachberichte->isVisible());
}

void TstMainForm::detailPanelShowsCurrentReport()
{
    start();
    TOvcDbTable* grid = FrameBerichte->OvcDbTableBerichte;
    // Model row 79 is the 80th weekly report; the click lands on its cell in column 5.
    const QModelIndex row = grid->model()->index(79, 5);
    grid->scrollTo(row);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(row).center());
    QCOMPARE(DMData1->ABSTableBerichteAiNrBericht->asInteger(), 80);
    QCOMPARE(FrameBerichte->LabelNrTA->text(), DMData1->ABSTableBerichteAiNrtTA->asString());
    QCOMPARE(FrameBerichte->LabelBezeichnung->text(), DMData1->ABSTableBerichteAaTeilAusbildungsberuf->asString());
    QCOMPARE(FrameBerichte->LabelBeschreibung->text(), DMData1->ABSTableBerichteAaBezeichnung->asString());
    const QWidget* panel = FrameBerichte->LabelBeschreibung->parentWidget();
    // The description label reaches the right edge of its panel's contents.
    QCOMPARE(FrameBerichte->LabelBeschreibung->width(),
             panel->contentsRect().right() + 1 - FrameBerichte->LabelBeschreibung->x());
    // The designation label keeps a fixed width of 214.
    QCOMPARE(FrameBerichte->LabelBezeichnung->width(), 214);
}

void TstMainForm::commandsWithoutApprentice()
{
    start();
    QVERIFY(QSqlQuery(DMData1->OrvikDB->sql()).exec(u"DELETE FROM Benutzer"_s));
    DMData1->ABSTableBenutzer->refresh();
    m_program->shown.clear();
    // The three commands are called directly, and each must give the same hint and do nothing
    // more, so the weekly dataset stays empty.
    FormMain->OvcDbTableBenutzerDblClick();
    FormMain->PopupBerichteOeffnenClick();
    FormMain->SpeedButtonBenutzerMinusClick();
    QCOMPARE(m_program->shown, QStringList(3, u"Bitte legen sie (mit +) mindestens einen Benutzer an !"_s));
    QCOMPARE(DMData1->ABSTableBerichte->recordCount(), 0);
}

void TstMainForm::comingBackPutsListsOnFirstReport()
{
    start();
    FormMain->activateWindow();
    QTRY_VERIFY(QGuiApplication::focusWindow() == FormMain->windowHandle());
    // Moves both lists off their first record. Losing activation keeps these records, and
    // regaining it puts both lists back on record 1 without adding an apprentice.
    DMData1->ABSTableBerichte->setRecNo(5);
    DMData1->ABSTableFachberichte->setRecNo(7);

    // Another window of the program takes over and gives back.
    QDialog other;
    other.show();
    other.activateWindow();
    QTRY_VERIFY(QGuiApplication::focusWindow() == other.windowHandle());
    QCOMPARE(DMData1->ABSTableBerichte->recNo(), 5);
    other.close();
    FormMain->activateWindow();
    QTRY_VERIFY(QGuiApplication::focusWindow() == FormMain->windowHandle());
    QCOMPARE(DMData1->ABSTableBerichte->recNo(), 1);
    QCOMPARE(DMData1->ABSTableFachberichte->recNo(), 1);
    QCOMPARE(DMData1->ABSTableBenutzer->recordCount(), 1);
}

void TstMainForm::failedCreationIsShownAndLeavesNothing()
{
    start();
    // Aborts any insert once Berichte holds 200 rows. The first apprentice has 156, so adding a
    // second fails after 44 of his weekly reports.
    QVERIFY(QSqlQuery(DMData1->OrvikDB->sql())
                .exec(u"CREATE TRIGGER voll BEFORE INSERT ON Berichte WHEN (SELECT count(*) FROM "
                      "Berichte) >= 200 BEGIN SELECT RAISE(ABORT, 'Datenträger voll'); END"_s));
    m_program->shown.clear();
    m_program->details.clear();
    addApprentice();
    QCOMPARE(m_program->shown.size(), 1);
    // The engine's words are the detail behind a German sentence, never the message itself.
    QVERIFY(m_program->details.first().contains(u"Datenträger voll"_s));
    QVERIFY(!m_program->shown.first().contains(u"Datenträger voll"_s));
    QVERIFY(m_program->shown.first().startsWith(u"Fehler der Datenbank"_s));
    // The failed creation leaves nothing behind: one apprentice, and only the first apprentice's 2
    // sections, 156 weekly and 25 technical reports.
    QCOMPARE(DMData1->ABSTableBenutzer->recordCount(), 1);
    QCOMPARE(FormMain->OvcDbTableBenutzer->model()->rowCount(), 1);
    QSqlQuery q(DMData1->OrvikDB->sql());
    QVERIFY(q.exec(u"SELECT (SELECT count(*) FROM Abschnitte) + (SELECT count(*) FROM Berichte) + "
                   "(SELECT count(*) FROM Fachberichte)"_s));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 2 + 156 + 25);
    // The progress dialog is gone after the failure as well.
    QVERIFY(!FormProgress->isVisible());
}

namespace {

// Posts work to the event loop the moment a widget shows.
class OnShow : public QObject
{
public:
    // Filters the given widget's events from construction on; it has no parent, and its owner
    // decides how long it lives.
    OnShow(QWidget* widget, std::function<void()> work) : m_work(std::move(work)) { widget->installEventFilter(this); }

protected:
    // Calls the work directly inside the Show event and returns false, so the widget still handles
    // the event itself; it is the work given here that posts further events.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            m_work();
        return false;
    }

private:
    std::function<void()> m_work;
};

} // namespace

void TstMainForm::creationRunsNoWaitingWorkInItsTransaction()
{
    start();
    // What was true when a piece of queued work ran: whether the database was in a transaction and
    // whether the progress dialog was visible.
    struct Seen
    {
        bool ran = false;
        bool inTransaction = false;
        bool progressShown = false;
        void now()
        {
            ran = true;
            inTransaction = DMData1->OrvikDB->inTransaction();
            progressShown = FormProgress->isVisible();
        }
    };
    Seen refresh;
    Seen click;
    TOvcDbTable* grid = FrameBerichte->OvcDbTableBerichte;
    // Records only the first tableClicked.
    connect(grid, &TOvcDbTable::tableClicked, this, [&click] {
        if (!click.ran)
            click.now();
    });
    // Waiting when the progress dialog shows: a refresh of the weekly list and a click into it.
    const QPoint row = grid->visualRect(grid->model()->index(4, 5)).center();
    // When the progress dialog shows during creation, this queues a grid refresh and posts a press
    // and release on row 4. Both can only run when creation lets the event loop turn.
    OnShow onShow(FormProgress, [&] {
        QMetaObject::invokeMethod(
            grid,
            [&] {
                refresh.now();
                grid->syncNow();
            },
            Qt::QueuedConnection);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QCoreApplication::postEvent(
                grid->viewport(),
                new QMouseEvent(type, row, grid->viewport()->mapToGlobal(row), Qt::LeftButton,
                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
        }
    });
    addApprentice();
    QTRY_VERIFY(refresh.ran && click.ran);
    // They ran while the dialog was up, as it was being shown, and outside the creation's transaction.
    QVERIFY(refresh.progressShown && click.progressShown);
    QVERIFY(!refresh.inTransaction);
    QVERIFY(!click.inTransaction);
    // Creation still succeeds: two apprentices, and the weekly list holds all 156 of the new one's
    // reports.
    QCOMPARE(DMData1->ABSTableBenutzer->recordCount(), 2);
    QCOMPARE(column(u"Berichte"_s, u"SiNrBenutzer"_s),
             QList<int>(156, DMData1->ABSTableBenutzerSiNrBenutzer->asInteger()));
    QVERIFY(!FormProgress->isVisible());
}

void TstMainForm::damagedDatabaseUnderTheWindow()
{
    start();
    // Collects paint warnings for the whole test; any warning makes the test fail at its end.
    PaintWarnings warnings;
    TOvcDbTable* grid = FrameBerichte->OvcDbTableBerichte;
    // The window is painted and posted events are handled before the file is damaged, so later
    // messages come only from what follows.
    QVERIFY(!FormMain->grab().isNull());
    drainEvents();
    m_program->shown.clear();

    // Another program overwrites the file's header while the window has it open.
    {
        QFile file(m_program->folder().databaseFile());
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Overwrites the first 100 bytes of the database file while the program holds it open.
        QCOMPARE(file.write(QByteArray(100, 'Z')), 100);
    }
    // A click into the weekly list and Ctrl+End paint rows that were never read.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(3, 5)).center());
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(!grid->grab().isNull());
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(grid, Qt::Key_Return);
    // Exactly one message reports the damage, though a click, Ctrl+End, a grab and three Returns
    // all run into it.
    QTRY_COMPARE(m_program->shown.size(), 1);
    QVERIFY2(m_program->shown.first().startsWith(u"Die Datenbank ist beschädigt"_s),
             qPrintable(m_program->shown.first()));

    // Afterwards the window paints, and moving about and Return bring no further box.
    QVERIFY(!FormMain->grab().isNull());
    // Afterwards the grid holds no rows.
    QTRY_COMPARE(grid->model()->rowCount(), 0);
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_PageDown);
    QTest::keyClick(grid, Qt::Key_Return);
    FrameFachberichte->show();
    FrameBerichte->hide();
    QVERIFY(!FormMain->grab().isNull());
    drainEvents();
    // Further keys, a switch of frames and a repaint bring no second message.
    QCOMPARE(m_program->shown.size(), 1);
    QVERIFY2(warnings.seen().isEmpty(), qPrintable(warnings.seen().join(u'\n')));
}

void TstMainForm::startReadsOnlyTheFirstApprenticesReports()
{
    start();
    addApprentice();
    addApprentice();
    // A second start on the same folder, now holding three apprentices; the trace records every
    // statement it runs.
    destroyObjects();

    SqlTrace trace;
    start();
    QCOMPARE(DMData1->ABSTableBenutzer->recordCount(), 3);
    QCOMPARE(FrameBerichte->OvcDbTableBerichte->model()->rowCount(), 156);
    QCOMPARE(FrameFachberichte->OvcDbTableFachberichte->model()->rowCount(), 25);
    drainEvents();

    const QStringList statements = trace.statements();
    int keyReads = 0;
    // Every read of report keys must be limited to one apprentice. Report texts may appear only
    // inside typeof(), which yields the type of a value and not the value itself.
    for (const QString& statement : statements) {
        for (const QString& keys :
             {u"SELECT \"SiNrBericht\" FROM \"Berichte\""_s, u"SELECT \"SiNrFachbericht\" FROM \"Fachberichte\""_s}) {
            if (!statement.startsWith(keys))
                continue;
            ++keyReads;
            QVERIFY2(statement.contains(u" WHERE \"SiNrBenutzer\" = "_s), qPrintable(statement));
        }
        for (const QString& text : {u"\"AaInhaltBerichtsheft\""_s, u"\"AaInhaltFachbericht\""_s})
            QVERIFY2(!statement.contains(text) || statement.contains(u"typeof("_s + text), qPrintable(statement));
    }
    // At least one key read for each of the two lists.
    QVERIFY(keyReads >= 2);
}

void TstMainForm::startMakesEveryApprenticesFolders()
{
    start();
    addApprentice();
    addApprentice();
    destroyObjects();
    const QStringList apprentices = {u"Benutzer_001"_s, u"Benutzer_002"_s, u"Benutzer_003"_s};
    // Removes each apprentice's data folder, so the next start must make both half folders again
    // for all three.
    for (const QString& apprentice : apprentices)
        QVERIFY(QDir(m_program->folder().path(u"data/"_s + apprentice)).removeRecursively());

    start();
    for (const QString& apprentice : apprentices) {
        for (const QString& half : {u"1. Hälfte"_s, u"2. Hälfte"_s})
            QVERIFY2(QFileInfo(m_program->folder().path(u"data/%1/%2"_s.arg(apprentice, half))).isDir(),
                     qPrintable(apprentice + u'/' + half));
    }
    // Making them moved no apprentice: the first is current, and the lists show his reports.
    QCOMPARE(DMData1->ABSTableBenutzer->recNo(), 1);
    QCOMPARE(DMData1->ABSTableBenutzerSiNrBenutzer->asInteger(), 1);
    QCOMPARE(DMData1->ABSTableBerichteSiNrBenutzer->asInteger(), 1);
    QCOMPARE(FormMain->OvcDbTableBenutzer->activeRecNo(), 1);
}

void TstMainForm::technicalListAskedForBeforeThePaint()
{
    start();
    addApprentice();
    destroyObjects();

    // Brought forward before the event loop has come round once.
    QVERIFY(createObjects());
    FormMain->show();
    // Called directly after show, before the first expose, so the technical frame must be made and
    // filled on demand.
    FormMain->SpeedButton1Click();
    QVERIFY(FrameFachberichte);
    QVERIFY(FrameFachberichte->isVisible());
    QVERIFY(!FrameBerichte->isVisible());
    FrameFachberichte->OvcDbTableFachberichte->syncNow();
    QCOMPARE(FrameFachberichte->OvcDbTableFachberichte->model()->rowCount(), 25);
    // The technical list is on its first record, with only the first apprentice's reports.
    QCOMPARE(FrameFachberichte->OvcDbTableFachberichte->activeRecNo(), 1);
    for (const int apprentice : column(u"Fachberichte"_s, u"SiNrBenutzer"_s))
        QCOMPARE(apprentice, 1);
    // Its detail panel shows its current report.
    QVERIFY(FrameFachberichte->PanelMainBottom->isVisible());
    const QString designation = DMData1->ABSTableFachberichte->fieldByName(u"AaBezeichnung"_s).asString();
    QVERIFY(!designation.isEmpty());
    QCOMPARE(FrameFachberichte->LabelBezeichnung->text(), designation);

    // The rest of the start, which the first expose sets off, makes no second
    // list and leaves this one in front.
    QVERIFY(QTest::qWaitForWindowExposed(FormMain));
    drainEvents();
    // Only one technical frame exists.
    QCOMPARE(FormMain->findChildren<TFrameFachberichte*>().size(), 1);
    QVERIFY(FrameFachberichte->isVisible());
    QVERIFY(!FrameBerichte->isVisible());
    // The rest of the start has made the second apprentice's folders.
    QVERIFY(QFileInfo(m_program->folder().path(u"data/Benutzer_002/2. Hälfte"_s)).isDir());
}

void TstMainForm::reportListsReadNoReportTexts()
{
    start();
    // Reports 3 and 5 hold texts, as written on their sheets.
    const QString text = u"{\\rtf1 "_s + QString(100000, u'x') + u'}';
    DataSetTable* t = DMData1->ABSTableBerichte;
    for (int recNo : {3, 5}) {
        t->setRecNo(recNo);
        t->edit();
        DMData1->ABSTableBerichteAaInhaltBerichtsheft->setValue(text);
        t->post();
    }
    // Adding makes the second apprentice current; clicking row 0 then goes back to the first,
    // whose reports are read again under the trace.
    addApprentice();

    SqlTrace trace(DMData1->OrvikDB->sql());
    TOvcDbTable* list = FormMain->OvcDbTableBenutzer;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 2)).center());
    TOvcDbTable* grid = FrameBerichte->OvcDbTableBerichte;
    grid->syncNow();
    // Grabbing paints the visible rows, and scrolling to the last of the 156 rows and grabbing
    // again paints the rest.
    grid->grab();
    grid->scrollTo(grid->model()->index(155, 5));
    grid->grab();
    // Rows 3 and 5 are black because of their texts, found out without reading them.
    QCOMPARE(FrameBerichte->rowColour(3), QColor(Qt::black));
    QCOMPARE(FrameBerichte->rowColour(4), QColor(0xC0, 0xC0, 0xC0));
    QCOMPARE(FrameBerichte->rowColour(5), QColor(Qt::black));
    for (const QString& statement : trace.statements()) {
        QVERIFY2(!statement.contains(u"\"AaInhaltBerichtsheft\""_s) ||
                     statement.contains(u"typeof(\"AaInhaltBerichtsheft\")"_s),
                 qPrintable(statement));
    }

    // The sheet, asking for the current report's text, gets it.
    t->setRecNo(5);
    // The full text arrives once it is asked for directly.
    QCOMPARE(DMData1->ABSTableBerichteAaInhaltBerichtsheft->asString(), text);
}

void TstMainForm::reportGridsNeverScrollSideways()
{
    start();
    TOvcDbTable* grid = FrameBerichte->OvcDbTableBerichte;
    // Waits until column 22, the last one, has its configured width, that is until the columns
    // have been fitted.
    QTRY_COMPARE(grid->columnWidth(22), grid->columns().at(22).width);
    // The fitted columns end within the grid, left of its scroll bar.
    QVERIFY(grid->columnViewportPosition(22) + grid->columnWidth(22) <= grid->viewport()->width());

    // The current cell in the last column: the number column stays in view.
    const QModelIndex cell = grid->model()->index(3, 22);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    QCOMPARE(grid->currentIndex(), cell);
    QTest::keyClick(grid, Qt::Key_PageDown);
    QTest::keyClick(grid, Qt::Key_End);
    // Moving far down and syncing must not scroll sideways: the scroll bar stays at 0 and column 5
    // at the left edge.
    DMData1->ABSTableBerichte->setRecNo(150);
    grid->syncNow();
    QCOMPARE(grid->currentIndex().column(), 22);
    QCOMPARE(grid->horizontalScrollBar()->value(), 0);
    QCOMPARE(grid->columnViewportPosition(5), 0);

    // The technical list, unfitted until it is brought forward, does not shift either.
    QTest::mouseClick(FormMain->findChild<QToolButton*>(u"SpeedButton1"_s), Qt::LeftButton);
    TOvcDbTable* technical = FrameFachberichte->OvcDbTableFachberichte;
    const QModelIndex technicalCell = technical->model()->index(2, 6);
    QTest::mouseClick(technical->viewport(), Qt::LeftButton, {}, technical->visualRect(technicalCell).center());
    QCOMPARE(technical->horizontalScrollBar()->value(), 0);
    // Clicking a cell of the technical list keeps column 2 at its left edge.
    QCOMPARE(technical->columnViewportPosition(2), 0);
}

void TstMainForm::descriptionWrapsInsideItsPanel()
{
    start();
    // A normal window of 1024 by 768, the smallest size the window allows.
    FormMain->showNormal();
    FormMain->resize(1024, 768);
    QTRY_COMPARE(FormMain->width(), 1024);

    // The weekly report with the longest description.
    DataSetTable* t = DMData1->ABSTableBerichte;
    const int field = t->fieldByName(u"AaBezeichnung"_s).index();
    int longest = 0;
    // Starts from row 0 and keeps the first row of greatest length when lengths are equal.
    for (int row = 1; row < t->rowCount(); ++row) {
        if (t->valueAt(row, field).toString().size() > t->valueAt(longest, field).toString().size())
            longest = row;
    }
    TOvcDbTable* grid = FrameBerichte->OvcDbTableBerichte;
    const QModelIndex row = grid->model()->index(longest, 5);
    grid->scrollTo(row);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(row).center());
    // The label's new text is laid out through posted events.
    drainEvents();

    QLabel* label = FrameBerichte->LabelBeschreibung;
    const QString text = label->text();
    // The chosen description is longer than 150 characters, enough to need wrapping.
    QVERIFY(text.size() > 150);
    // The label and its panel end within the window, and the text wraps within the label.
    const QWidget* panel = label->parentWidget();
    QCOMPARE(label->geometry().right(), panel->contentsRect().right());
    QVERIFY(panel->mapTo(FormMain, QPoint(panel->width(), 0)).x() <= FormMain->width());
    QVERIFY(FrameBerichte->PanelMainBottom->mapTo(FormMain, QPoint(FrameBerichte->PanelMainBottom->width(), 0)).x() <=
            FormMain->width());
    // Measures the text wrapped at the label's width with ample height; it must fit that width and
    // take more than one line.
    const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 10000),
                                                           Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    QVERIFY(needed.width() <= label->width());
    QVERIFY(needed.height() > label->fontMetrics().height()); // it does wrap
    // The label is as high as its text needs at its width.
    QCOMPARE(label->height(), label->heightForWidth(label->width()));
}

ORVIK_TEST_MAIN(TstMainForm)
#include "tst_mainform.moc"

void TstMainForm::pictureButtonsCarryTheirHintAsName()
{
    start();
    // A screen reader has only the name of a button that shows nothing but a picture.
    QStringList unnamed;
    // Checks every tool button of the main window, wherever it sits among the window's children.
    const QList<QToolButton*> buttons = FormMain->findChildren<QToolButton*>();
    for (QToolButton* button : buttons) {
        // Buttons with text are named by it, and Qt's internal buttons, whose names start with
        // qt_, are skipped.
        if (!button->text().isEmpty() || button->objectName().startsWith(u"qt_"_s))
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        // A picture-only button needs a tooltip and an accessible name that is not empty; any that
        // lacks either is listed in the failure message.
        if (button->toolTip().isEmpty() || !accessible || accessible->text(QAccessible::Name).isEmpty())
            unnamed << button->objectName();
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u", "_s)));
}
