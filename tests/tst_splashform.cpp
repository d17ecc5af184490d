/*
 * Tests the splash window and the online version check it starts. Each test gets a program folder
 * with a copy of the built program, a LocalHttpServer whose URL serves as the version file
 * location, and an xdg-open StandInProgram on PATH. Message boxes are captured into m_shown. The
 * splash fades in on Timer1 by fives to 255, checks the version once opaque, and shows the update
 * notice for a newer version. It then waits on Timer2 and fades out to 0. The tests follow this
 * through alphaBlendValue, both timers and the server's request count.
 */
#include "app/splashForm.h"
#include "app/updatenotificationForm.h"
#include "helpers/onlineversion.h"
#include "helpers/widgets/alerts.h"
#include "helpers/widgets/msystas.h"
#include "helpers/widgets/shell.h"
#include "localhttpserver.h"
#include "standinprogram.h"
#include "testapplication.h"
#include "testsupport.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

// Registers Answer with the meta-type system so that it can be a QTest data column.
Q_DECLARE_METATYPE(LocalHttpServer::Answer)

namespace {

// Waits in a real event loop, as the program runs (QTRY_ sleeps between its
// looks, which stretches the 1 ms fade steps).
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    // Checked first so that a condition already met returns without running a loop.
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    // The 1 ms poll quits the loop once the condition holds or the time is up. The final done()
    // tells which of the two ended it.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start(1);
    loop.exec();
    return done();
}

} // namespace

// The splash and the version check against a server of the test's own.
class TstSplashForm : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void createdHiddenAndTransparent();
    void newerVersionShowsTheNotice();
    void noNotice_data();
    void noNotice();
    void slowServerKeepsTheSplashOpaqueAndTheLoopRunning();
    void escWhileFadingInChecksNothing();
    void modalShowingEndsWithTheFadeOut();
    void closeWhileWaitingFadesOut();
    void activationWhileWaitingAsksNoSecondTime();
    void browserThatCannotStartIsTold();

private:
    void startServer(const LocalHttpServer::Answer& answer);
    // Runs `act` on the notice once it shows, and closes it with "&Ok".
    void whenNoticeShows(const std::function<void()>& act);
    // Alpha values after every fade step.
    void recordAlpha();

    std::unique_ptr<TestProgramFolder> m_folder;
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<TFormSplash> m_splash;
    // Texts of message boxes shown, each answered with Ok.
    QStringList m_shown;
    // The desktop's opener, a stand-in on PATH: what it was asked to open.
    std::unique_ptr<StandInProgram> m_opener;
    QList<QStringList> opened() const { return m_opener->calls(); }
    // How many times whenNoticeShows found the notice visible and ran its action.
    int m_noticeShown = 0;
    QList<int> m_alpha;
};

void TstSplashForm::init()
{
    m_folder = std::make_unique<TestProgramFolder>();
    // Any existing file is removed first, because QFile::copy does not overwrite.
    QFile::remove(m_folder->path(u"bin/orvik"_s));
    QVERIFY(QFile::copy(QString::fromUtf8(ORVIK_PROGRAM_FILE), m_folder->path(u"bin/orvik"_s))); // 2.0.0.10
    m_shown.clear();
    m_noticeShown = 0;
    m_alpha.clear();
    setAlertHandlerForTesting([this](QMessageBox& box) {
        m_shown << box.text();
        return QMessageBox::Ok;
    });
    m_opener = std::make_unique<StandInProgram>(u"xdg-open"_s);
    m_opener->putOnPath();
    // Tests that need a longer wait set their own interval, and cleanup puts it back to 0.
    TFormSplash::setCloseIntervalForTesting(50);
    // The notice is a global object the splash uses. It is created before the splash, and cleanup
    // deletes it only after the splash is gone.
    FormUpdatenotification = new TFormUpdatenotification();
    m_splash = std::make_unique<TFormSplash>(QColor(0xD3, 0xD8, 0xF1));
}

void TstSplashForm::cleanup()
{
    m_splash.reset();
    delete FormUpdatenotification;
    FormUpdatenotification = nullptr;
    m_server.reset();
    TFormSplash::setCloseIntervalForTesting(0);
    VersionFileFetch::setTimeoutForTesting(0);
    // Waiting for the openings before the opener is destroyed keeps an opening from a link click
    // from outliving the test.
    QTRY_COMPARE(shell::openingsUnderWay(), 0);
    m_opener.reset();
    setAlertHandlerForTesting({});
    m_folder.reset();
}

void TstSplashForm::startServer(const LocalHttpServer::Answer& answer)
{
    m_server = std::make_unique<LocalHttpServer>();
    m_server->setAnswer(answer);
    // The version check now fetches from this server.
    orvikweb::setVersionFileUrlForTesting(m_server->url());
}

void TstSplashForm::whenNoticeShows(const std::function<void()>& act)
{
    // Parented to the splash, so the poll ends with the splash even if the notice never shows.
    auto* poll = new QTimer(m_splash.get());
    connect(poll, &QTimer::timeout, this, [this, poll, act] {
        // Polling every 5 ms from a timer lets the action run while the notice is up, whatever
        // event loop is running then.
        if (!FormUpdatenotification->isVisible())
            return;
        // Stopped and deleted as soon as the notice is seen, so the action and the Ok click happen
        // only once.
        poll->stop();
        poll->deleteLater();
        ++m_noticeShown;
        act();
        QTest::mouseClick(FormUpdatenotification->ButtonOk, Qt::LeftButton);
    });
    poll->start(5);
}

void TstSplashForm::recordAlpha()
{
    // Records the alpha value on every Timer1 tick, during both fade-in and fade-out.
    connect(m_splash->Timer1, &QTimer::timeout, this, [this] { m_alpha << m_splash->alphaBlendValue(); });
}

void TstSplashForm::createdHiddenAndTransparent()
{
    QVERIFY(!m_splash->isVisible());
    QCOMPARE(m_splash->size(), QSize(380, 407));
    QVERIFY(m_splash->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(m_splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Its picture and texts are there once its contents are, as at its first show.
    m_splash->ensureContents();
    QCOMPARE(m_splash->windowTitle(), u"splash"_s);
    QCOMPARE(m_splash->LabelVersion->text(), u"Version 2.0.0.10"_s);
    QCOMPARE(m_splash->alphaBlendValue(), 0);
    QVERIFY(!m_splash->Timer1->isActive());
    QVERIFY(!m_splash->Timer2->isActive());
    QCOMPARE(m_splash->Timer1->interval(), 1);
    QCOMPARE(m_splash->findChildren<QLabel*>(QRegularExpression(u"^Label(8|9|1[0-3])$"_s)).size(), 6);
    QVERIFY(!m_splash->findChild<QLabel*>(u"Image1"_s)->pixmap().isNull());

    QCOMPARE(FormUpdatenotification->windowTitle(), u"Update"_s);
    QCOMPARE(FormUpdatenotification->size(), QSize(395, 160));
    // The version label still holds its printf-style pattern, since no check has filled it yet.
    QCOMPARE(FormUpdatenotification->LabelVersionOnline->text(), u"V. %d.%d.%d.%d"_s);
    QCOMPARE(FormUpdatenotification->ButtonOk->text(), u"&Ok"_s);
    QCOMPARE(FormUpdatenotification->LabelURLDownload->accessibleName(), orvikweb::webSiteHost());
}

void TstSplashForm::newerVersionShowsTheNotice()
{
    startServer(LocalHttpServer::Answer::of(200, LocalHttpServer::versionFile("2.0.1.0")));
    recordAlpha();
    QString online, installed;
    int alphaDuringNotice = -1;
    bool timersOff = false;
    bool overTheSplash = false;
    bool okHasTheFocus = false;
    // Everything is read inside the callback, because the notice is closed right after it.
    whenNoticeShows([&] {
        overTheSplash = FormUpdatenotification->windowHandle()->transientParent() == m_splash->windowHandle();
        okHasTheFocus = FormUpdatenotification->focusWidget() == FormUpdatenotification->ButtonOk;
        online = FormUpdatenotification->LabelVersionOnline->text();
        installed = FormUpdatenotification->LabelVersionInstalliert->text();
        alphaDuringNotice = m_splash->alphaBlendValue();
        timersOff = !m_splash->Timer1->isActive() && !m_splash->Timer2->isActive();
        // The link opens the download first, then the web site, and leaves the notice open.
        QTest::mouseClick(FormUpdatenotification->LabelURLDownload, Qt::LeftButton, {}, QPoint(10, 8));
        QVERIFY(FormUpdatenotification->isVisible());
    });
    m_splash->show();
    QVERIFY(waitUntil([&] { return m_noticeShown == 1; }));
    QCOMPARE(online, u"V. 2.0.1.0"_s);
    QCOMPARE(installed, u"V. 2.0.0.10"_s);
    // While the notice is up, the splash is fully opaque and both timers are stopped.
    QCOMPARE(alphaDuringNotice, 255);
    QVERIFY(timersOff);
    QVERIFY(overTheSplash);
    QVERIFY(okHasTheFocus);
    // Two openings, the download URL and then the site URL, each passed fully encoded as one
    // argument.
    QTRY_COMPARE(opened(), (QList<QStringList>{{orvikweb::setupDownloadUrl().toString(QUrl::FullyEncoded)},
                                               {orvikweb::webSiteUrl().toString(QUrl::FullyEncoded)}}));
    QCOMPARE(QUrl(opened().at(0).at(0)).scheme(), u"https"_s);

    // "&Ok" closed it; the splash waits and fades out.
    QVERIFY(waitUntil([&] { return !m_splash->isVisible(); }));
    QCOMPARE(m_splash->alphaBlendValue(), 0);
    QCOMPARE(m_server->requests(), 1);
    QTRY_COMPARE(shell::openingsUnderWay(), 0);
    QVERIFY(m_shown.isEmpty());
    // Fade in by fives to 255, out by fives to 0.
    QCOMPARE(m_alpha.mid(0, 3), (QList<int>{5, 10, 15}));
    QVERIFY(m_alpha.contains(255));
    QCOMPARE(m_alpha.last(), 0);
}

void TstSplashForm::noNotice_data()
{
    // No row may show the notice: an equal or older version, five parts, no server, an error
    // status, unclosed XML, a missing Version element or a document type declaration. Every row
    // except the unreachable one still reaches the server once.
    QTest::addColumn<LocalHttpServer::Answer>("answer");
    QTest::addColumn<bool>("reachable");
    using Answer = LocalHttpServer::Answer;
    QTest::newRow("equal") << Answer::of(200, LocalHttpServer::versionFile("2.0.0.10")) << true;
    QTest::newRow("older") << Answer::of(200, LocalHttpServer::versionFile("1.9.9.20")) << true;
    QTest::newRow("five parts") << Answer::of(200, LocalHttpServer::versionFile("2.0.0.10.5")) << true;
    QTest::newRow("unreachable") << Answer() << false;
    QTest::newRow("error status") << Answer::of(503, LocalHttpServer::versionFile("9.0.0.0")) << true;
    QTest::newRow("malformed") << Answer::of(200, "<Orvik><Version>9.0.0.0</Version>") << true;
    QTest::newRow("no version") << Answer::of(200, "<Orvik/>") << true;
    QTest::newRow("doctype") << Answer::of(200, "<!DOCTYPE Orvik><Orvik><Version>9.0.0.0</Version></Orvik>") << true;
}

void TstSplashForm::noNotice()
{
    QFETCH(LocalHttpServer::Answer, answer);
    QFETCH(bool, reachable);
    startServer(answer);
    // The unreachable URL replaces the server's, so no request arrives.
    if (!reachable)
        orvikweb::setVersionFileUrlForTesting(LocalHttpServer::unreachableUrl());
    whenNoticeShows([] {});
    m_splash->show();
    // Timer2 running shows that the check is over and the closing wait has begun.
    QVERIFY(waitUntil([&] { return m_splash->Timer2->isActive(); }));
    QVERIFY(waitUntil([&] { return !m_splash->isVisible(); }));
    QCOMPARE(m_noticeShown, 0);
    QVERIFY(m_shown.isEmpty());
    QCOMPARE(m_server->requests(), reachable ? 1 : 0);
}

void TstSplashForm::slowServerKeepsTheSplashOpaqueAndTheLoopRunning()
{
    // A server that never answers, with a 400 ms fetch timeout, so the check can end only by
    // timing out.
    startServer(LocalHttpServer::Answer::silence());
    VersionFileFetch::setTimeoutForTesting(400);
    m_splash->show();
    QVERIFY(waitUntil([&] { return m_server->requests() == 1; }));
    QVERIFY(m_splash->checking());

    // The window still paints, and stays opaque, while the server keeps silent.
    int paints = 0;
    // Counts the paint events reaching the splash. Returning false passes every event on
    // unchanged.
    class PaintCounter : public QObject
    {
    public:
        explicit PaintCounter(int& count) : m_count(count) {}

    protected:
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++m_count;
            return false;
        }

    private:
        int& m_count;
    } counter(paints);
    m_splash->installEventFilter(&counter);
    // update queues a paint, so the count rises even when nothing else repaints.
    m_splash->update();
    QVERIFY(waitUntil([&] { return paints > 0; }));
    // While the check waits, the splash stays at 255 and has not started its closing wait.
    QCOMPARE(m_splash->alphaBlendValue(), 255);
    QVERIFY(!m_splash->Timer2->isActive());
    QVERIFY(m_splash->isVisible());

    // After the timeout the check ends and the splash closes as usual, with no notice and no
    // message.
    QVERIFY(waitUntil([&] { return !m_splash->checking(); }));
    QVERIFY(waitUntil([&] { return !m_splash->isVisible(); }));
    QCOMPARE(m_noticeShown, 0);
    QVERIFY(m_shown.isEmpty());
    // Removed before the local counter is destroyed, since the splash outlives it.
    m_splash->removeEventFilter(&counter);
}

void TstSplashForm::escWhileFadingInChecksNothing()
{
    startServer(LocalHttpServer::Answer::of(200, LocalHttpServer::versionFile("3.0.0.0")));
    QMainWindow main;
    auto* sysTas = new TmSysTas(&main);
    sysTas->pAktivieren();
    main.show();
    recordAlpha();
    int pressedAt = -1;
    connect(m_splash->Timer1, &QTimer::timeout, this, [&] {
        // Escape is sent once, on the first tick with alpha at least 100 while the splash is the
        // active window, to the focused widget if there is one. pressedAt marks how many alpha
        // values were recorded by then.
        if (pressedAt < 0 && m_splash->alphaBlendValue() >= 100 && QApplication::activeWindow() == m_splash.get()) {
            pressedAt = m_alpha.size();
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_splash.get(), Qt::Key_Escape);
        }
    });
    whenNoticeShows([] {});
    m_splash->show();
    QVERIFY(waitUntil([&] { return pressedAt >= 0; }));
    QVERIFY(waitUntil([&] { return !m_splash->isVisible(); }));

    // It faded out from where it stood, and asked the server nothing.
    const QList<int> after = m_alpha.mid(pressedAt);
    QVERIFY(after.size() > 2);
    // Every value after the key stays below 250, so the splash never got near opaque.
    QVERIFY(*std::max_element(after.begin(), after.end()) < 250);
    QCOMPARE(after.last(), 0);
    QVERIFY(!m_alpha.contains(255));
    // Never opaque, it never began the check; nothing queued begins one now.
    drainEvents();
    QCOMPARE(m_server->requests(), 0);
    QCOMPARE(m_noticeShown, 0);
    QVERIFY(m_shown.isEmpty()); // not the question of the main window
    QVERIFY(main.isVisible());
    TmSysTas::pFreigeben(sysTas);
}

void TstSplashForm::modalShowingEndsWithTheFadeOut()
{
    startServer(LocalHttpServer::Answer::of(200, LocalHttpServer::versionFile("2.0.0.10")));
    recordAlpha();
    bool refusedKeptOpen = false;
    QTimer::singleShot(10, this, [&] {
        // A refused close keeps the modal showing open.
        m_splash->close();
        refusedKeptOpen = m_splash->isVisible() && m_splash->Ausblenden;
    });
    m_splash->exec();
    QVERIFY(refusedKeptOpen);
    QVERIFY(!m_splash->isVisible());
    QCOMPARE(m_alpha.last(), 0);
    QVERIFY(!m_splash->Ausblenden);

    // A second, undisturbed modal showing: fade in, check, wait, fade out.
    m_alpha.clear();
    m_splash->exec();
    QVERIFY(!m_splash->isVisible());
    QVERIFY(m_alpha.contains(255));
    // The last three recorded values show the end of the fade-out.
    QCOMPARE(m_alpha.mid(m_alpha.size() - 3), (QList<int>{15, 10, 0})); // the step to 5 ends at 0
    // One request over both showings, because the first was closed while fading in, before any
    // check began.
    QCOMPARE(m_server->requests(), 1);
    QCOMPARE(m_splash->TickZaehler, 0);
}

void TstSplashForm::closeWhileWaitingFadesOut()
{
    // A 2000 ms close interval keeps the splash waiting long enough to close it. The splash is
    // built again after the interval is set.
    TFormSplash::setCloseIntervalForTesting(2000);
    m_splash = std::make_unique<TFormSplash>(QColor(Qt::white));
    startServer(LocalHttpServer::Answer::of(200, LocalHttpServer::versionFile("2.0.0.10")));
    m_splash->show();
    QVERIFY(waitUntil([&] { return m_splash->Timer2->isActive(); }));
    QVERIFY(!m_splash->close()); // refused: the fade-out starts
    QVERIFY(m_splash->Ausblenden);
    // Timer2 stays active through the fade-out and has stopped once the splash is hidden.
    QVERIFY(m_splash->Timer2->isActive());
    QVERIFY(waitUntil([&] { return !m_splash->isVisible(); }));
    QVERIFY(!m_splash->Timer2->isActive());
    QCOMPARE(m_splash->alphaBlendValue(), 0);
}

// Switching to another window and back while the splash waits must not repeat the version check or
// the notice.
void TstSplashForm::activationWhileWaitingAsksNoSecondTime()
{
    TFormSplash::setCloseIntervalForTesting(300);
    m_splash = std::make_unique<TFormSplash>(QColor(Qt::white));
    startServer(LocalHttpServer::Answer::of(200, LocalHttpServer::versionFile("2.0.1.0")));
    whenNoticeShows([] {});
    QMainWindow other;
    other.show();
    m_splash->show();
    QVERIFY(waitUntil([&] { return m_splash->Timer2->isActive(); }));
    // The notice was shown once before the closing wait began.
    QCOMPARE(m_noticeShown, 1);
    // Away and back again.
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    m_splash->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_splash.get()));
    QVERIFY(waitUntil([&] { return !m_splash->isVisible(); }));
    QCOMPARE(m_server->requests(), 1);
    QCOMPARE(m_noticeShown, 1);
}

void TstSplashForm::browserThatCannotStartIsTold()
{
    m_opener->setStatus(3); // xdg-open: no method available for opening
    // Calling the link's click handler directly, with the opener failing, runs both openings and
    // gives one message for each.
    FormUpdatenotification->LabelURLDownloadClick();
    const QString message =
        u"Der Web-Browser kann nicht gestartet werden. Installieren Sie ihn korrekt auf Ihrem System."_s;
    QTRY_COMPARE(m_shown, (QStringList{message, message}));
    QCOMPARE(opened().size(), 2);
    QTRY_COMPARE(shell::openingsUnderWay(), 0);
    // Checked again after the openings end, so that no third message arrives late.
    QCOMPARE(m_shown.size(), 2);
}

ORVIK_TEST_MAIN(TstSplashForm)
#include "tst_splashform.moc"
