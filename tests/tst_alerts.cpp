/*
 * Tests the message-box helpers and how failures are shown. Each test installs a handler through
 * setAlertHandlerForTesting that receives the real box, records what it shows and answers it;
 * cleanup removes the handler after every test. The checks cover German captions and buttons, key
 * answers and centring. They also cover the texts runCommand shows for errors of each kind, and
 * how runAtEdge delays failures to the event loop and shows each distinct one once. The last test
 * checks the test application's notify() hook.
 */
#include "app/startup.h"
#include "helpers/errors.h"
#include "helpers/widgets/alerts.h"
#include "testapplication.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

using namespace Qt::StringLiterals;

class TstAlerts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void questionBox();
    void infoBox();
    void keysAnswer_data();
    void keysAnswer();
    void centredOnScreen();
    void commandErrors_data();
    void commandErrors();
    void edgeFailuresShownLaterAndOnce();
    void edgeFailureOfAnUnknownKind();
    void exceptionThroughQtFailsTheTest();
};

namespace {

// What one box showed, as the handler read it; button texts keep their mnemonic ampersand, as in
// "&Ja".
struct Seen
{
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
    QString escapeButton;
    bool onTop = false;
    bool appModal = false;
};

// Answers by a key press on the real box and remembers what it showed.
AlertHandler pressKey(Seen& seen, int key)
{
    // Captures `seen` by reference, so the Seen must outlive the alert call. The box is read
    // before it is shown, and the key goes to the shown box. The clicked button's standard value
    // is the answer, or NoButton when the key clicked none.
    return [&seen, key](QMessageBox& box) {
        seen.caption = box.windowTitle();
        seen.text = box.text();
        seen.icon = box.icon();
        for (QAbstractButton* b : box.buttons())
            seen.buttons << b->text();
        seen.defaultButton = box.defaultButton() ? box.defaultButton()->text() : QString();
        seen.escapeButton = box.escapeButton() ? box.escapeButton()->text() : QString();
        seen.onTop = box.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        seen.appModal = box.windowModality() == Qt::ApplicationModal;
        box.show();
        QTest::keyClick(&box, Qt::Key(key));
        QAbstractButton* clicked = box.clickedButton();
        return clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
    };
}

} // namespace

void TstAlerts::initTestCase()
{
    // Captions and button texts are compared with their German wording ("Bestätigen", "&Ja"), so
    // the translation must be loaded before any box opens.
    loadGermanTranslation(*qApp);
}

void TstAlerts::cleanup()
{
    // Without this, a handler that captured a finished test's locals by reference would still
    // answer the boxes of the next test.
    setAlertHandlerForTesting({});
}

void TstAlerts::questionBox()
{
    Seen seen;
    setAlertHandlerForTesting(pressKey(seen, Qt::Key_Return));
    QVERIFY(AlertFrage(u"Datenbank reorganisieren ?"_s));
    QCOMPARE(seen.caption, u"Bestätigen"_s);
    QCOMPARE(seen.text, u"Datenbank reorganisieren ?"_s);
    QCOMPARE(seen.icon, QMessageBox::Question);
    QCOMPARE(seen.buttons.size(), 2);
    QVERIFY(seen.buttons.contains(u"&Ja"_s));
    QVERIFY(seen.buttons.contains(u"&Nein"_s));
    // Return clicks the default button and Escape the escape button; keysAnswer relies on Ja and
    // Nein holding these roles.
    QCOMPARE(seen.defaultButton, u"&Ja"_s);
    QCOMPARE(seen.escapeButton, u"&Nein"_s);
    QVERIFY(seen.onTop);
    QVERIFY(seen.appModal);
}

void TstAlerts::infoBox()
{
    Seen seen;
    setAlertHandlerForTesting(pressKey(seen, Qt::Key_Escape));
    AlertInfo(u"Zeile 1\nZeile 2"_s);
    QCOMPARE(seen.caption, u"Informationen"_s);
    QCOMPARE(seen.icon, QMessageBox::Information);
    QCOMPARE(seen.buttons, QStringList{u"OK"_s});
    QCOMPARE(seen.defaultButton, u"OK"_s);
    // With a single OK button it is both default and escape, so Escape still closes the box with
    // OK.
    QCOMPARE(seen.escapeButton, u"OK"_s);
    QCOMPARE(seen.text, u"Zeile 1\nZeile 2"_s);
}

void TstAlerts::keysAnswer_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("yes");
    QTest::newRow("Enter answers yes") << int(Qt::Key_Return) << true;
    QTest::newRow("Esc answers no") << int(Qt::Key_Escape) << false;
}

void TstAlerts::keysAnswer()
{
    QFETCH(int, key);
    QFETCH(bool, yes);
    Seen seen;
    setAlertHandlerForTesting(pressKey(seen, key));
    QCOMPARE(AlertFrage(u"Sicher?"_s), yes);
}

void TstAlerts::centredOnScreen()
{
    QRect geometry;
    setAlertHandlerForTesting([&geometry](QMessageBox& box) {
        box.show();
        geometry = box.frameGeometry();
        return QMessageBox::Ok;
    });
    // A 400-character line makes a wide box. A centre within 4 pixels (Manhattan distance) of the
    // screen's available centre allows for rounding in the frame geometry.
    AlertInfo(QString(400, u'w'));
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    QVERIFY2((geometry.center() - centre).manhattanLength() <= 4,
             qPrintable(u"%1,%2"_s.arg(geometry.center().x()).arg(geometry.center().y())));
}

void TstAlerts::commandErrors_data()
{
    QTest::addColumn<std::function<void()>>("command");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("detail");
    QTest::newRow("our error with the engine's words") << std::function<void()>([] {
        throw OrvikError(u"Der Datenträger ist voll."_s, u"database or disk is full"_s);
    }) << u"Der Datenträger ist voll."_s << u"database or disk is full"_s;
    // An error not of the program's own type gets the generic text, with its what() as the detail.
    // bad_alloc gets a text of its own and no detail.
    QTest::newRow("a library's error") << std::function<void()>([] {
        throw std::runtime_error("basic_string::_M_create");
    }) << u"Bei diesem Befehl ist ein unerwarteter Fehler aufgetreten; er wurde abgebrochen."_s
                                       << u"basic_string::_M_create"_s;
    QTest::newRow("no memory") << std::function<void()>([] { throw std::bad_alloc(); })
                               << u"Für diesen Befehl reicht der Arbeitsspeicher nicht aus."_s << QString();
    // The markup must appear literally; commandErrors checks that the box uses plain text.
    QTest::newRow("markup stays text") << std::function<void()>(
                                              [] { throw OrvikError(u"<b>Urlaub</b>.zip ist keine Datensicherung"_s); })
                                       << u"<b>Urlaub</b>.zip ist keine Datensicherung"_s << QString();
}

void TstAlerts::commandErrors()
{
    QFETCH(std::function<void()>, command);
    QFETCH(QString, text);
    QFETCH(QString, detail);
    QStringList seen;
    setAlertHandlerForTesting([&seen](QMessageBox& box) {
        seen << box.windowTitle() << box.text() << box.detailedText();
        // A failing QCOMPARE returns from the function it stands in. Inside a lambda called at
        // once, it returns only from that lambda, so the handler still answers Ok and the box
        // closes.
        [&] { QCOMPARE(box.icon(), QMessageBox::Critical); }();
        [&] { QCOMPARE(box.textFormat(), Qt::PlainText); }();
        return QMessageBox::Ok;
    });
    runCommand(command);
    // runCommand shows the box before it returns, so the result can be compared straight away.
    QCOMPARE(seen, (QStringList{u"Fehler"_s, text, detail}));
}

void TstAlerts::edgeFailuresShownLaterAndOnce()
{
    QStringList seen;
    setAlertHandlerForTesting([&seen](QMessageBox& box) {
        seen << box.text();
        // Failures while the box is open are the same failure.
        runAtEdge([] { throw OrvikError(u"Noch einer."_s); });
        return QMessageBox::Ok;
    });
    const auto damaged = [] { throw OrvikError(u"Die Datenbank ist beschädigt."_s, u"file is not a database"_s); };

    // Not from where it was raised (a paint, say): from the event loop, once for all that came before.
    QVERIFY(runAtEdge([] {}));
    QVERIFY(!runAtEdge(damaged));
    QVERIFY(!runAtEdge([] { throw OrvikError(u"Ein anderer Fehler."_s); }));
    showLater(std::make_exception_ptr(std::runtime_error("noch einer")));
    // Nothing is shown where a failure was raised, not even for showLater; the box waits for the
    // event loop.
    QVERIFY(seen.isEmpty());
    drainEvents();
    // One box for all four queued failures: only the first one queued is shown, and "Ein anderer
    // Fehler." and the runtime_error are dropped.
    QCOMPARE(seen, QStringList{u"Die Datenbank ist beschädigt."_s});

    // The same failure again, at every paint: not shown again.
    QVERIFY(!runAtEdge(damaged));
    drainEvents();
    QVERIFY(!runAtEdge(damaged));
    drainEvents();
    QCOMPARE(seen.size(), 1);
    // Another one is.
    QVERIFY(!runAtEdge([] { throw OrvikError(u"Ein anderer Fehler."_s); }));
    drainEvents();
    QCOMPARE(seen.size(), 2);
    QVERIFY(!runAtEdge([] { throw OrvikError(u"Ein anderer Fehler."_s); }));
    drainEvents();
    QCOMPARE(seen.size(), 2);

    // A command of the user's that meets it says so, and so may the next edge.
    runCommand(damaged);
    QCOMPARE(seen.size(), 3);
    runCommand(damaged);
    QCOMPARE(seen.size(), 4);
    runCommand([] {});
    // After the successful command, the edge shows the damaged database again, which is the fifth
    // entry.
    QVERIFY(!runAtEdge(damaged));
    drainEvents();
    QCOMPARE(seen, (QStringList{u"Die Datenbank ist beschädigt."_s, u"Ein anderer Fehler."_s,
                                u"Die Datenbank ist beschädigt."_s, u"Die Datenbank ist beschädigt."_s,
                                u"Die Datenbank ist beschädigt."_s}));
}

void TstAlerts::edgeFailureOfAnUnknownKind()
{
    QStringList seen;
    setAlertHandlerForTesting([&seen](QMessageBox& box) {
        seen << box.text() << box.detailedText();
        return QMessageBox::Ok;
    });
    // A successful command makes the next edge failure show even if the same failure was shown
    // earlier, so this test does not depend on what earlier tests left behind.
    runCommand([] {}); // nothing shown before
    // A thrown int is not a std::exception. It gets the generic text with an empty detail, both at
    // the edge and in a command.
    QVERIFY(!runAtEdge([] { throw 42; }));
    drainEvents();
    const QString unexpected = u"Bei diesem Befehl ist ein unerwarteter Fehler aufgetreten; er wurde abgebrochen."_s;
    QCOMPARE(seen, (QStringList{unexpected, QString()}));
    runCommand([] { throw 42; });
    QCOMPARE(seen, (QStringList{unexpected, QString(), unexpected, QString()}));
}

namespace {

// An event handler that lets an error out, with as little of Qt between it and notify() as there is.
class Throwing : public QObject
{
protected:
    // Called from QObject::event() under notify(), so the throw reaches the test application's
    // notify() with little Qt code in between.
    void customEvent(QEvent*) override { throw OrvikError(u"Durch Qt hindurch"_s); }
};

} // namespace

void TstAlerts::exceptionThroughQtFailsTheTest()
{
    // The tests' own hook: an error that reaches notify() fails the test it runs in.
    Throwing throwing;
    // Marks the failure that notify() reports through QTest::qFail as expected, so that failure is
    // this test's result.
    QEXPECT_FAIL("", "the hook of the tests' application reports it", Continue);
    QCoreApplication::postEvent(&throwing, new QEvent(QEvent::User));
    // Posting does not deliver the event; draining runs customEvent and so the throw.
    drainEvents();
}

// Runs the tests under TestApplication<QApplication> when widgets are linked, so an exception that
// reaches notify() fails the running test.
ORVIK_TEST_MAIN(TstAlerts)
#include "tst_alerts.moc"
