/*
 * Runs the program's startup three ways. It launches a copied executable in a fresh temporary
 * program folder to check that a second start exits while the first keeps running, and that the
 * first start puts the database in place. In-process, it calls createObjects on a damaged database
 * to check that startup stops before the event loop and leaves the file as it was. Also
 * in-process, it compares every main window's icon with the program image. The in-process tests
 * build a TestProgramFolder first and end with destroyObjects, so the global forms do not outlive
 * the test.
 */
#include "app/splashForm.h"
#include "app/startup.h"
#include "app/updatenotificationForm.h"
#include "data/msysdat1.h"
#include "helpers/widgets/alerts.h"
#include "helpers/widgets/progressForm.h"
#include "testapplication.h"
#include "testsupport.h"
#include "ui/main/LehrplanFormNeu.h"
#include "ui/main/benutzerForm.h"
#include "ui/main/mainForm.h"
#include "ui/reports/berichtsForm1Neu.h"
#include "ui/reports/fachberichtForm.h"
#include "ui/reports/richtextForm.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace Qt::StringLiterals;

// The program block, run as the real program in a program folder of its own.
class TstStartup : public QObject
{
    Q_OBJECT

private slots:
    void singleInstanceAndFirstStart();
    void failedDatabaseEndsBeforeTheLoop();
    void everyWindowCarriesTheProgramIcon();

private:
    QProcess* start(const QString& root, const QString& runtime);
};

QProcess* TstStartup::start(const QString& root, const QString& runtime)
{
    // Each call makes a new child process parented to the test object, so it is deleted with it;
    // the caller does the waiting.
    auto* p = new QProcess(this);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"XDG_RUNTIME_DIR"_s, runtime); // keeps the claim away from other runs
    // HOME and XDG_RUNTIME_DIR both point into this run's temporary folders, so per-user files and
    // the instance claim stay inside the test.
    env.insert(u"HOME"_s, root);
    // The splash's version check goes to a proxy on 127.0.0.1 where nobody listens.
    env.insert(u"https_proxy"_s, u"http://127.0.0.1:1"_s);
    env.insert(u"http_proxy"_s, u"http://127.0.0.1:1"_s);
    // Without no_proxy, no host is exempt from the unreachable proxy, so every request fails
    // quickly.
    env.remove(u"no_proxy"_s);
    p->setProcessEnvironment(env);
    p->setProgram(root + u"/bin/orvik"_s);
    p->start();
    return p;
}

void TstStartup::singleInstanceAndFirstStart()
{
    QTemporaryDir root;
    QTemporaryDir runtime;
    // XDG_RUNTIME_DIR must be owner-only (0700) by the XDG rules; other permissions make Qt reject
    // or warn about it.
    QFile(runtime.path()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir(root.path()).mkpath(u"bin"_s);
    QDir(root.path()).mkpath(u"dbBase"_s);
    QVERIFY(QFile::copy(QString::fromUtf8(ORVIK_PROGRAM_FILE), root.filePath(u"bin/orvik"_s)));
    QVERIFY(QFile::copy(QString::fromUtf8(ORVIK_TEMPLATE_DB), root.filePath(u"dbBase/Orvik.abs"_s)));

    QProcess* first = start(root.path(), runtime.path());
    QVERIFY(first->waitForStarted());
    // The first start copies the template into place and keeps running.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(root.filePath(u"data/Datenbank/Orvik.abs"_s)), 10000);
    // A false result after 500 ms means the first instance is still running rather than having
    // quit.
    QVERIFY(!first->waitForFinished(500));

    QProcess* second = start(root.path(), runtime.path());
    // The second start must end on its own within 10 s with exit code 0 while the first stays
    // running: one instance per runtime folder.
    QVERIFY(second->waitForFinished(10000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);

    ::kill(pid_t(first->processId()), SIGKILL);
    QVERIFY(first->waitForFinished(5000));

    QProcess* third = start(root.path(), runtime.path());
    QVERIFY(third->waitForStarted());
    QVERIFY(!third->waitForFinished(1500));
    third->terminate();
    third->waitForFinished(5000);
}

void TstStartup::failedDatabaseEndsBeforeTheLoop()
{
    TestProgramFolder folder;
    QDir().mkpath(folder.path(u"data/Datenbank"_s));
    QFile damaged(folder.databaseFile());
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("kaputt");
    damaged.close();

    QStringList shown;
    // Each message box is answered with Ok at once and its text collected, so no dialog blocks and
    // the order of the two alerts can be compared.
    setAlertHandlerForTesting([&shown](QMessageBox& box) {
        shown << box.text();
        return QMessageBox::Ok;
    });
    QVERIFY(!createObjects());
    // FormMain exists even on failure and reports the program as ended; no progress form was
    // created.
    QVERIFY(FormMain->programEnded());
    QVERIFY(FormProgress == nullptr);
    QCOMPARE(shown, (QStringList{u"Fehler beim öffnen der Datenbanken!"_s,
                                 u"Datenbank fehler. Tabellen konnten nicht geöffnet werden. "
                                 "Bitte neu starten..."_s}));
    destroyObjects();
    // An empty handler restores normal alerts for later tests.
    setAlertHandlerForTesting({});
    QFile check(folder.databaseFile());
    QVERIFY(check.open(QIODevice::ReadOnly));
    // The damaged bytes are still there: failed startup neither repaired nor replaced the file.
    QCOMPARE(check.readAll(), QByteArray("kaputt"));
}

void TstStartup::everyWindowCarriesTheProgramIcon()
{
    TestProgramFolder folder;
    QVERIFY(createObjects());
    // Both sides are converted to ARGB32 and the icon is drawn at the image's size, so the
    // comparison is pixel for pixel.
    const QImage expected = QImage(u":/images/berichtsheft.png"_s).convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!expected.isNull());
    const QList<QWidget*> windows{FormMain,        FormBenutzer,    FormProgress,
                                  FormSplash,      FormBerichtNeu,  BerichtsFormSchreiben,
                                  FormLehrplanNeu, FormFachbericht, FormUpdatenotification};
    for (QWidget* window : windows) {
        const QIcon icon = window->windowIcon();
        // The object name appears in the failure message to tell which window has no icon.
        QVERIFY2(!icon.isNull(), qPrintable(window->objectName()));
        QCOMPARE(icon.pixmap(expected.size()).toImage().convertToFormat(QImage::Format_ARGB32), expected);
    }
    destroyObjects();
}

ORVIK_TEST_MAIN(TstStartup)
#include "tst_startup.moc"
