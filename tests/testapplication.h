#pragma once

#include <QtTest>

#include <exception>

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

// Runs the event loop until what was queued before has run: a check for the
// absence of something queued comes after it. Also under a core application:
// where the GUI is linked, qApp would take it for a QGuiApplication.
inline void drainEvents()
{
    bool drained = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&drained] { drained = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(drained);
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
