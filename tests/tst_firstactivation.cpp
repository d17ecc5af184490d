/*
 * Tests how the main window's creation and first showing handle the splash form and the SysTas
 * keyboard handler. Each test gets a fresh ProgramWindows whose scripted answer starts at No;
 * createObjects builds the forms, and destroyObjects clears the form pointers. With an empty
 * apprentice table the splash is modal, and reactivating the main window adds no apprentice while
 * it is up; with an apprentice already present it is modeless. Esc on the main window asks whether
 * to end the program, and on Yes it closes and removes the handler.
 */
#include "app/splashForm.h"
#include "app/startup.h"
#include "app/updatenotificationForm.h"
#include "data/msysdat1.h"
#include "helpers/widgets/msystas.h"
#include "programwindows.h"
#include "testapplication.h"
#include "ui/main/LehrplanFormNeu.h"
#include "ui/main/benutzerForm.h"
#include "ui/main/berichtslisteFrame.h"
#include "ui/main/mainForm.h"

#include <QtTest>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

// What the main window does with the splash and the keyboard handler.
class TstFirstActivation : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void createdInOrderWithTheHandlerInstalled();
    void withoutApprenticeTheSplashIsModal();
    void withApprenticesTheSplashIsModeless();
    void escOnTheMainWindow_data();
    void escOnTheMainWindow();

private:
    void start();

    std::unique_ptr<ProgramWindows> m_program;
};

void TstFirstActivation::init()
{
    m_program = std::make_unique<ProgramWindows>();
    m_program->answer = QMessageBox::No;
}

void TstFirstActivation::cleanup()
{
    m_program.reset();
}

void TstFirstActivation::start()
{
    QVERIFY(m_program->start());
}

void TstFirstActivation::createdInOrderWithTheHandlerInstalled()
{
    // Creation alone must install the handler and build the other forms hidden.
    QVERIFY(createObjects());
    QVERIFY(FormMain->SysTas);
    QVERIFY(FormMain->SysTas->installed());
    QVERIFY(FormSplash && FormLehrplanNeu && FormUpdatenotification);
    QVERIFY(!FormSplash->isVisible());
    QVERIFY(!FormLehrplanNeu->isVisible());
    // The notice is centred on the main window.
    QCOMPARE(FormUpdatenotification->parentWidget(), FormMain);
    destroyObjects();
    // Destroying resets each of these form pointers to null.
    QVERIFY(!FormSplash && !FormLehrplanNeu && !FormUpdatenotification && !FormMain);
}

void TstFirstActivation::withoutApprenticeTheSplashIsModal()
{
    QVERIFY(createObjects());
    bool modal = false;
    int apprenticesDuringSplash = -1;
    int apprenticesAfterComingBack = -1;
    bool cameBack = false;
    bool arrived = false;
    QObject watching; // ends the watch with the test
    // The splash appears while the main window is being shown, so a 1 ms poll catches its first
    // visible moment and records modality and the apprentice count right then.
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        if (!FormSplash->isVisible())
            return;
        poll.stop();
        modal = QApplication::activeModalWidget() == FormSplash;
        apprenticesDuringSplash = DMData1->ABSTableBenutzer->recordCount();
        // Coming back to the main window meanwhile adds no apprentice: counted
        // once the window's own activation, connected first, has run.
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, &watching, [&](QWindow* window) {
            // std::exchange lets only the first arrival at the main window be counted.
            if (window != FormMain->windowHandle() || std::exchange(arrived, true))
                return;
            cameBack = FormSplash->isVisible();
            apprenticesAfterComingBack = DMData1->ABSTableBenutzer->recordCount();
        });
        // Activating the main window while the splash is up is the case under test.
        FormMain->activateWindow();
    });
    poll.start(1);
    FormMain->show();
    QTRY_VERIFY(!DMData1->ABSTableBenutzer->isEmpty());
    QVERIFY(modal);
    QCOMPARE(apprenticesDuringSplash, 0);
    QCOMPARE(apprenticesAfterComingBack, 0);
    QVERIFY(cameBack);
    QVERIFY(!FormSplash->isVisible());
    // Later activations add nobody: the last may come once the modal
    // apprentice form has closed.
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    drainEvents();
    QCOMPARE(DMData1->ABSTableBenutzer->recordCount(), 1);
}

void TstFirstActivation::withApprenticesTheSplashIsModeless()
{
    // A first full start leaves an apprentice behind, so the recreated forms find one.
    start();
    destroyObjects();
    QVERIFY(createObjects());
    FormMain->show();
    QTRY_VERIFY(FormSplash->isVisible());
    QVERIFY(!FormSplash->isModal());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    // A modeless splash leaves the main window usable.
    QVERIFY(FormMain->isEnabled());
    QTRY_VERIFY(!FormSplash->isVisible());
    QCOMPARE(DMData1->ABSTableBenutzer->recordCount(), 1);
}

void TstFirstActivation::escOnTheMainWindow_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("No keeps running") << false;
    QTest::newRow("Yes ends") << true;
}

void TstFirstActivation::escOnTheMainWindow()
{
    QFETCH(bool, yes);
    start();
    QTRY_VERIFY(!FormSplash->isVisible());
    QTRY_VERIFY(!FormBenutzer->isVisible());
    FormMain->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FormMain));
    m_program->answer = yes ? QMessageBox::Yes : QMessageBox::No;
    // Esc goes to the focused widget if there is one, as a user's key press would.
    QTest::keyClick(FormMain->focusWidget() ? FormMain->focusWidget() : FormMain, Qt::Key_Escape);
    QCOMPARE(m_program->shown, QStringList{u"Programm beenden ?"_s});
    QCOMPARE(FormMain->isVisible(), !yes);
    QCOMPARE(FormMain->programEnded(), yes);
    // Closing removed the handler: a second close finds none.
    QCOMPARE(FormMain->SysTas == nullptr, yes);
    if (yes) {
        FormMain->close();
        // The second close asks nothing more.
        QCOMPARE(m_program->shown.size(), 1);
    }
}

ORVIK_TEST_MAIN(TstFirstActivation)
#include "tst_firstactivation.moc"
