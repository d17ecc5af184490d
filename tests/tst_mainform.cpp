#include "app/startup.h"
#include "data/msysdat1.h"
#include "helpers/alerts.h"
#include "helpers/progressForm.h"
#include "helpers/timeseam.h"
#include "platform/ovcdbtable.h"
#include "testsupport.h"
#include "ui/main/berichtslisteFrame.h"
#include "ui/main/mainForm.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

#include <memory>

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

private:
    void start();
    void addApprentice();
    QList<int> column(const QString& table, const QString& field);
    QString answerNextWith(QMessageBox::StandardButton answer);

    std::unique_ptr<TestProgramFolder> m_folder;
    QStringList m_shown;
};

void TstMainForm::init()
{
    m_folder = std::make_unique<TestProgramFolder>();
    // The real program file, so that the caption shows its version.
    QFile::remove(m_folder->path(QStringLiteral("bin/orvik")));
    QVERIFY(QFile::copy(QStringLiteral(ORVIK_PROGRAM_FILE), m_folder->path(QStringLiteral("bin/orvik"))));
    setJetztForTesting(QDateTime(QDate(2016, 4, 13), QTime(9, 0)));
    m_shown.clear();
    setAlertHandlerForTesting([this](QMessageBox& box) {
        m_shown << box.text();
        return box.standardButton(box.defaultButton());
    });
}

void TstMainForm::cleanup()
{
    ObjekteFreigeben();
    setAlertHandlerForTesting({});
    setJetztForTesting({});
    m_folder.reset();
}

void TstMainForm::start()
{
    QVERIFY(ObjekteAnlegen());
    FormMain->show();
    QTRY_VERIFY(FrameBerichte != nullptr);
    QTRY_VERIFY(!DMData1->ABSTableBenutzer->isEmpty());
    FrameBerichte->OvcDbTableBerichte->syncNow();
    FrameFachberichte->OvcDbTableFachberichte->syncNow();
}

void TstMainForm::addApprentice()
{
    QTest::mouseClick(FormMain->findChild<QToolButton*>(QStringLiteral("SpeedButtonBenutzerPlus")), Qt::LeftButton);
    FormMain->OvcDbTableBenutzer->syncNow();
    FrameBerichte->OvcDbTableBerichte->syncNow();
}

QList<int> TstMainForm::column(const QString& table, const QString& field)
{
    DataSetTable* t = table == QLatin1String("Berichte") ? DMData1->ABSTableBerichte : DMData1->ABSTableFachberichte;
    QList<int> values;
    for (int row = 0; row < t->rowCount(); ++row)
        values << t->valueAt(row, t->fieldByName(field).index()).toInt();
    return values;
}

void TstMainForm::firstStartCreatesExactlyOneApprentice()
{
    start();
    QCOMPARE(FormMain->windowTitle(), QStringLiteral("Orvik V. 2.0.0.10"));
    QVERIFY(FormMain->isMaximized());
    QCOMPARE(FormMain->minimumSize(), QSize(1024, 768));
    QTest::qWait(50); // later activations must not add a second apprentice
    QCOMPARE(DMData1->ABSTableBenutzer->recordCount(), 1);
    QCOMPARE(DMData1->ABSTableBenutzerUaName->asString(), QStringLiteral("<Neuer Benutzer>"));

    // Both lists show his reports, the weekly list in front, on its first report.
    QCOMPARE(FrameBerichte->OvcDbTableBerichte->model()->rowCount(), 156);
    QCOMPARE(FrameFachberichte->OvcDbTableFachberichte->model()->rowCount(), 25);
    QVERIFY(FrameBerichte->isVisible());
    QVERIFY(!FrameFachberichte->isVisible());
    QCOMPARE(DMData1->ABSTableBerichte->recNo(), 1);
    QCOMPARE(DMData1->ABSTableBerichteAdVon->asDate(), QDate(2016, 4, 11));
    QCOMPARE(FormProgress->LabelState->text(), QStringLiteral("Bericht für Woche 156/156 wird angelegt..."));
    QVERIFY(!FormProgress->isVisible());
    QVERIFY(FrameBerichte->PanelMainBottom->isVisible());

    // Three visible columns; the third takes the rest of the panel.
    int visible = 0;
    for (const OvcColumn& c : FrameBerichte->OvcDbTableBerichte->columns())
        visible += c.hidden ? 0 : 1;
    QCOMPARE(visible, 3);
}

void TstMainForm::clickingAndKeyboardFilterTheLists()
{
    start();
    const int first = DMData1->ABSTableBenutzerSiNrBenutzer->asInteger();
    addApprentice();
    const int second = DMData1->ABSTableBenutzerSiNrBenutzer->asInteger();
    QVERIFY(second != first);
    QCOMPARE(column(QStringLiteral("Berichte"), QStringLiteral("SiNrBenutzer")), QList<int>(156, second));

    TOvcDbTable* list = FormMain->OvcDbTableBenutzer;
    const QModelIndex firstRow = list->model()->index(0, 2);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(firstRow).center());
    QCOMPARE(DMData1->ABSTableBenutzerSiNrBenutzer->asInteger(), first);
    QCOMPARE(column(QStringLiteral("Berichte"), QStringLiteral("SiNrBenutzer")), QList<int>(156, first));
    QCOMPARE(column(QStringLiteral("Fachberichte"), QStringLiteral("SiNrBenutzer")), QList<int>(25, first));
    QCOMPARE(DMData1->ABSTableBerichte->recNo(), 1);

    // Moving with the keyboard filters exactly like a click.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(DMData1->ABSTableBenutzerSiNrBenutzer->asInteger(), second);
    QCOMPARE(column(QStringLiteral("Berichte"), QStringLiteral("SiNrBenutzer")), QList<int>(156, second));
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(column(QStringLiteral("Fachberichte"), QStringLiteral("SiNrBenutzer")), QList<int>(25, first));
}

void TstMainForm::yearSectionChoice_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("weekly");
    QTest::addColumn<int>("technical");
    QTest::newRow("Alle") << 0 << QStringLiteral("SiNrBenutzer = 1") << 156 << 25;
    QTest::newRow("1. Hälfte A") << 1
                                 << QStringLiteral("SiNrBenutzer = '1' AND AaAbschnitt = '1. Hälfte' AND AaTeil = 'A'")
                                 << -1 << -1;
    QTest::newRow("1. Hälfte B") << 2
                                 << QStringLiteral("SiNrBenutzer = '1' AND AaAbschnitt = '1. Hälfte' AND AaTeil = 'B'")
                                 << -1 << -1;
    QTest::newRow("2. Hälfte A") << 3
                                 << QStringLiteral("SiNrBenutzer = '1' AND AaAbschnitt = '2. Hälfte' AND AaTeil = 'A'")
                                 << -1 << -1;
    QTest::newRow("2. Hälfte B") << 4
                                 << QStringLiteral("SiNrBenutzer = '1' AND AaAbschnitt = '2. Hälfte' AND AaTeil = 'B'")
                                 << -1 << -1;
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
        auto* button = FormMain->findChild<QRadioButton*>(QStringLiteral("RadioGroupJahresabschnittItem%1").arg(i));
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
        QVERIFY(button->isChecked());
    };
    if (item == 0)
        choose(1);
    choose(item);
    QCOMPARE(DMData1->ABSTableBerichte->filter(), filter);
    QCOMPARE(DMData1->ABSTableFachberichte->filter(), filter);

    auto expected = [&](const QString& table, const QString& halfField) {
        QSqlQuery q(DMData1->OrvikDB->sql());
        static const QStringList halves = {QString(), QStringLiteral("1. Hälfte"), QStringLiteral("1. Hälfte"),
                                           QStringLiteral("2. Hälfte"), QStringLiteral("2. Hälfte")};
        const QString part = item % 2 ? QStringLiteral("A") : QStringLiteral("B");
        q.exec(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = '%3' AND AaTeil = '%4'")
                   .arg(table, halfField, halves.at(item), part));
        q.next();
        return q.value(0).toInt();
    };
    if (weekly < 0)
        weekly = expected(QStringLiteral("Berichte"), QStringLiteral("AaAbschnitt"));
    if (technical < 0)
        technical = expected(QStringLiteral("Fachberichte"), QStringLiteral("AaAbschnitt"));
    QVERIFY(weekly > 0 && technical > 0);
    QCOMPARE(DMData1->ABSTableBerichte->recordCount(), weekly);
    QCOMPARE(DMData1->ABSTableFachberichte->recordCount(), technical);

    // A click on an apprentice shows all his reports again, whatever the choice shows.
    TOvcDbTable* list = FormMain->OvcDbTableBenutzer;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 2)).center());
    QCOMPARE(DMData1->ABSTableBerichte->filter(), QStringLiteral("SiNrBenutzer = 1"));
    QCOMPARE(DMData1->ABSTableBerichte->recordCount(), 156);
}

void TstMainForm::filterTextsWithoutApprentice()
{
    start();
    QVERIFY(QSqlQuery(DMData1->OrvikDB->sql()).exec(QStringLiteral("DELETE FROM Benutzer")));
    DMData1->ABSTableBenutzer->refresh();
    FormMain->pBenutzerFilterSetzen();
    QCOMPARE(DMData1->ABSTableBerichte->filter(), QStringLiteral("SiNrBenutzer = "));
    QCOMPARE(DMData1->ABSTableBerichte->recordCount(), 0);
    QTest::mouseClick(FormMain->findChild<QRadioButton*>(QStringLiteral("RadioGroupJahresabschnittItem3")),
                      Qt::LeftButton);
    QCOMPARE(DMData1->ABSTableFachberichte->filter(),
             QStringLiteral("SiNrBenutzer = '' AND AaAbschnitt = '2. Hälfte' AND AaTeil = 'A'"));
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
    const QString textField = weekly ? QStringLiteral("AaInhaltBerichtsheft") : QStringLiteral("AaInhaltFachbericht");
    QStringList flags = {QStringLiteral("AbGeschrieben")};
    if (weekly)
        flags << QStringLiteral("AbBetrieb") << QStringLiteral("AbBerufsschule") << QStringLiteral("AbUEBA");
    t->setRecNo(2);
    t->edit();
    t->fieldByName(textField).setValue(QStringLiteral("{\\rtf1 Text}"));
    for (const QString& f : flags)
        t->fieldByName(f).setValue(true);
    t->post();
    const QString before =
        t->fieldByName(weekly ? QStringLiteral("AaTeilAusbildungsberuf") : QStringLiteral("AaBezeichnung")).asString();
    const int count = t->recordCount();

    setAlertHandlerForTesting([this, yes](QMessageBox& box) {
        m_shown << box.text();
        return yes ? QMessageBox::Yes : QMessageBox::No;
    });
    frame->Berichtlschen1->trigger();
    QCOMPARE(m_shown.last(), QStringLiteral("Sind sie sicher, dass sie ALLE Inhalte des Berichtes löschen wollen ?"));
    QCOMPARE(t->recNo(), 2);
    QCOMPARE(t->fieldByName(textField).asString().isEmpty(), yes);
    for (const QString& f : flags)
        QCOMPARE(t->fieldByName(f).asBoolean(), !yes);
    QCOMPARE(t->recordCount(), count);
    QCOMPARE(
        t->fieldByName(weekly ? QStringLiteral("AaTeilAusbildungsberuf") : QStringLiteral("AaBezeichnung")).asString(),
        before);
    QCOMPARE(frame->zeilenFarbe(2), yes ? QColor(0xC0, 0xC0, 0xC0) : QColor(Qt::black));
}

void TstMainForm::rowColours_data()
{
    QTest::addColumn<bool>("weekly");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<bool>("black");
    QTest::newRow("weekly untouched") << true << QString() << QStringList{} << false;
    QTest::newRow("weekly written") << true << QStringLiteral("x") << QStringList{} << true;
    QTest::newRow("weekly Betrieb") << true << QString() << QStringList{QStringLiteral("AbBetrieb")} << true;
    QTest::newRow("weekly Berufsschule") << true << QString() << QStringList{QStringLiteral("AbBerufsschule")} << true;
    QTest::newRow("weekly ÜBA") << true << QString() << QStringList{QStringLiteral("AbUEBA")} << true;
    QTest::newRow("weekly marked written only")
        << true << QString() << QStringList{QStringLiteral("AbGeschrieben")} << false;
    QTest::newRow("technical untouched") << false << QString() << QStringList{} << false;
    QTest::newRow("technical written") << false << QStringLiteral("x") << QStringList{} << true;
    QTest::newRow("technical marked written only")
        << false << QString() << QStringList{QStringLiteral("AbGeschrieben")} << false;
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
    t->fieldByName(weekly ? QStringLiteral("AaInhaltBerichtsheft") : QStringLiteral("AaInhaltFachbericht"))
        .setValue(text);
    for (const QString& f : flags)
        t->fieldByName(f).setValue(true);
    t->post();
    frame->grid()->syncNow();
    QCOMPARE(frame->zeilenFarbe(3), black ? QColor(Qt::black) : QColor(0xC0, 0xC0, 0xC0));
    QCOMPARE(frame->zeilenFarbe(4), QColor(0xC0, 0xC0, 0xC0));
}

void TstMainForm::switchingLists()
{
    start();
    QTest::mouseClick(FormMain->findChild<QToolButton*>(QStringLiteral("SpeedButton1")), Qt::LeftButton);
    QVERIFY(FrameFachberichte->isVisible());
    QVERIFY(!FrameBerichte->isVisible());
    QTest::mouseClick(FormMain->findChild<QToolButton*>(QStringLiteral("SpeedButtonBerichtsheft")), Qt::LeftButton);
    QVERIFY(FrameBerichte->isVisible());
    QVERIFY(!FrameFachberichte->isVisible());
}

void TstMainForm::detailPanelShowsCurrentReport()
{
    start();
    TOvcDbTable* grid = FrameBerichte->OvcDbTableBerichte;
    const QModelIndex row = grid->model()->index(79, 5);
    grid->scrollTo(row);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(row).center());
    QCOMPARE(DMData1->ABSTableBerichteAiNrBericht->asInteger(), 80);
    QCOMPARE(FrameBerichte->LabelNrTA->text(), DMData1->ABSTableBerichteAiNrtTA->asString());
    QCOMPARE(FrameBerichte->LabelBezeichnung->text(), DMData1->ABSTableBerichteAaTeilAusbildungsberuf->asString());
    QCOMPARE(FrameBerichte->LabelBeschreibung->text(), DMData1->ABSTableBerichteAaBezeichnung->asString());
    QCOMPARE(FrameBerichte->LabelBeschreibung->width(), FormMain->width() - 20);
    QCOMPARE(FrameBerichte->LabelBezeichnung->width(), 214);
}

void TstMainForm::commandsWithoutApprentice()
{
    start();
    QVERIFY(QSqlQuery(DMData1->OrvikDB->sql()).exec(QStringLiteral("DELETE FROM Benutzer")));
    DMData1->ABSTableBenutzer->refresh();
    m_shown.clear();
    FormMain->OvcDbTableBenutzerDblClick();
    FormMain->PopupBerichteOeffnenClick();
    FormMain->SpeedButtonBenutzerMinusClick();
    QCOMPARE(m_shown, QStringList(3, QStringLiteral("Bitte legen sie (mit +) mindestens einen Benutzer an !")));
    QCOMPARE(DMData1->ABSTableBerichte->recordCount(), 0);
}

void TstMainForm::comingBackPutsListsOnFirstReport()
{
    start();
    FormMain->activateWindow();
    QTRY_VERIFY(QGuiApplication::focusWindow() == FormMain->windowHandle());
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
    QVERIFY(QSqlQuery(DMData1->OrvikDB->sql())
                .exec(QStringLiteral("CREATE TRIGGER voll BEFORE INSERT ON Berichte WHEN (SELECT count(*) FROM "
                                     "Berichte) >= 200 BEGIN SELECT RAISE(ABORT, 'Datenträger voll'); END")));
    m_shown.clear();
    addApprentice();
    QCOMPARE(m_shown.size(), 1);
    QVERIFY(m_shown.first().contains(QStringLiteral("Datenträger voll")));
    QCOMPARE(DMData1->ABSTableBenutzer->recordCount(), 1);
    QCOMPARE(FormMain->OvcDbTableBenutzer->model()->rowCount(), 1);
    QSqlQuery q(DMData1->OrvikDB->sql());
    QVERIFY(q.exec(QStringLiteral("SELECT (SELECT count(*) FROM Abschnitte) + (SELECT count(*) FROM Berichte) + "
                                  "(SELECT count(*) FROM Fachberichte)")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 2 + 156 + 25);
    QVERIFY(!FormProgress->isVisible());
}

QTEST_MAIN(TstMainForm)
#include "tst_mainform.moc"
