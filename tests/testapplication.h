#pragma once

#include <QtTest>

#include <exception>
#include <limits>

#if defined(QT_WIDGETS_LIB)
#include <QApplication>
#endif

// The application object of every test. Debian's Qt is built without
// exception support: an exception that reaches notify() has passed through
// Qt's own code and skipped its clean-up on the way (a painter left active, a
// sender never reset). Every function Qt calls catches for itself; one that
// does not fails the running test here, so that a new way shows up at once.
template <class Application> class TestApplication : public Application
{
public:
    using Application::Application;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return Application::notify(receiver, event);
        } catch (const std::exception& e) {
            passedThroughQt(e.what(), receiver, event);
        } catch (...) {
            passedThroughQt("an exception of an unknown type", receiver, event);
        }
        return false;
    }

private:
    static void passedThroughQt(const char* what, QObject* receiver, QEvent* event)
    {
        const QByteArray message =
            QByteArray("An exception passed through Qt to notify() (event ") + QByteArray::number(int(event->type())) +
            " for " + receiver->metaObject()->className() + " \"" + receiver->objectName().toUtf8() + "\"): " + what;
        QTest::qFail(message.constData(), __FILE__, __LINE__);
    }
};

#if defined(QT_WIDGETS_LIB)
#define ORVIK_TEST_APPLICATION TestApplication<QApplication>
#elif defined(QT_GUI_LIB)
#define ORVIK_TEST_APPLICATION TestApplication<QGuiApplication>
#else
#define ORVIK_TEST_APPLICATION TestApplication<QCoreApplication>
#endif

// Runs the event loop until it has nothing left to do now: until a round of it
// delivered no event but a marker posted at the lowest priority, one more pass
// of the loop included (due timers may wait for a pass without posted events).
// Then everything posted before, everything that posted in turn and every timer
// due by then has run, and a check for the absence of its effects can follow.
// A timer that falls due later is not waited for: wait past it (waitPast).
// Through the core application: where the GUI is linked, qApp would take a
// core application for a QGuiApplication.
inline void drainEvents()
{
    static const auto markerType = QEvent::Type(QEvent::registerEventType());
    class Watch : public QObject
    {
    public:
        int others = 0;
        bool markerSeen = false;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (watched == this && event->type() == markerType)
                markerSeen = true;
            else
                ++others;
            return false;
        }
    } watch;
    QCoreApplication::instance()->installEventFilter(&watch);
    // Generous: a loaded machine may hold the process back for seconds.
    const QDeadlineTimer deadline(60000);
    bool quiet = false;
    while (!quiet && !deadline.hasExpired()) {
        watch.others = 0;
        watch.markerSeen = false;
        QCoreApplication::postEvent(&watch, new QEvent(markerType), std::numeric_limits<int>::min());
        while (!watch.markerSeen && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        quiet = watch.markerSeen && watch.others == 0;
    }
    QCoreApplication::instance()->removeEventFilter(&watch);
    QVERIFY2(quiet, "the event loop did not come to rest");
}

// Runs the event loop past a timer of `interval` ms started before the call,
// then drains it. A precise timer started now and 5 % longer falls due after
// that one, even when it is a coarse timer (which may fire 5 % late), and Qt
// fires due timers in the order they fell due: once ours has fired, so has it.
inline void waitPast(int interval)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    bool fired = false;
    QObject::connect(&timer, &QTimer::timeout, &timer, [&fired] { fired = true; });
    timer.start(interval + interval / 20 + 1);
    QTRY_VERIFY_WITH_TIMEOUT(fired, interval + 60000);
    drainEvents();
}

// Qt's warnings of its painting while it lives, such as a painter left active
// by an exception that left a paint ("QBackingStore::endPaint() called with
// active painter").
class PaintWarnings
{
public:
    PaintWarnings()
    {
        warnings().clear();
        previous() = qInstallMessageHandler(&PaintWarnings::handle);
    }
    ~PaintWarnings() { qInstallMessageHandler(previous()); }
    PaintWarnings(const PaintWarnings&) = delete;
    PaintWarnings& operator=(const PaintWarnings&) = delete;

    QStringList seen() const { return warnings(); }

private:
    static QtMessageHandler& previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static QStringList& warnings()
    {
        static QStringList list;
        return list;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (message.contains(QLatin1String("paint"), Qt::CaseInsensitive))
            warnings() << message;
        if (previous())
            previous()(type, context, message);
    }
};

// QTEST_MAIN and QTEST_GUILESS_MAIN with that application.
#define ORVIK_TEST_MAIN(TestObject) QTEST_MAIN_WRAPPER(TestObject, QTEST_QAPP_SETUP(ORVIK_TEST_APPLICATION))
#define ORVIK_TEST_GUILESS_MAIN(TestObject)                                                                            \
    QTEST_MAIN_WRAPPER(TestObject, QTEST_QAPP_SETUP(TestApplication<QCoreApplication>))
