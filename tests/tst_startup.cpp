#include "app/startup.h"
#include "data/msysdat1.h"
#include "helpers/alerts.h"
#include "helpers/progressForm.h"
#include "testsupport.h"
#include "ui/main/mainForm.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

// The program block, run as the real program in a program folder of its own.
class TstStartup : public QObject
{
    Q_OBJECT

private slots:
    void singleInstanceAndFirstStart();
    void failedDatabaseEndsBeforeTheLoop();

private:
    QProcess* start(const QString& root, const QString& runtime);
};

QProcess* TstStartup::start(const QString& root, const QString& runtime)
{
    auto* p = new QProcess(this);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime); // keeps the claim away from other runs
    env.insert(QStringLiteral("HOME"), root);
    p->setProcessEnvironment(env);
    p->setProgram(root + QStringLiteral("/bin/orvik"));
    p->start();
    return p;
}

void TstStartup::singleInstanceAndFirstStart()
{
    QTemporaryDir root;
    QTemporaryDir runtime;
    QFile(runtime.path()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir(root.path()).mkpath(QStringLiteral("bin"));
    QDir(root.path()).mkpath(QStringLiteral("dbBase"));
    QVERIFY(QFile::copy(QStringLiteral(ORVIK_PROGRAM_FILE), root.filePath(QStringLiteral("bin/orvik"))));
    QVERIFY(QFile::copy(QStringLiteral(ORVIK_TEMPLATE_DB), root.filePath(QStringLiteral("dbBase/Orvik.abs"))));

    QProcess* first = start(root.path(), runtime.path());
    QVERIFY(first->waitForStarted());
    // The first start copies the template into place and keeps running.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(root.filePath(QStringLiteral("data/Datenbank/Orvik.abs"))), 10000);
    QVERIFY(!first->waitForFinished(500));

    QProcess* second = start(root.path(), runtime.path());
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
    QDir().mkpath(folder.path(QStringLiteral("data/Datenbank")));
    QFile damaged(folder.databaseFile());
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("kaputt");
    damaged.close();

    QStringList shown;
    setAlertHandlerForTesting([&shown](QMessageBox& box) {
        shown << box.text();
        return QMessageBox::Ok;
    });
    QVERIFY(!ObjekteAnlegen());
    QVERIFY(FormMain->ProgrammBeendet());
    QVERIFY(FormProgress == nullptr);
    QCOMPARE(shown, (QStringList{QStringLiteral("Fehler beim öffnen der Datenbanken!"),
                                 QStringLiteral("Datenbank fehler. Tabellen konnten nicht geöffnet werden. "
                                                "Bitte neu starten...")}));
    ObjekteFreigeben();
    setAlertHandlerForTesting({});
    QFile check(folder.databaseFile());
    QVERIFY(check.open(QIODevice::ReadOnly));
    QCOMPARE(check.readAll(), QByteArray("kaputt"));
}

QTEST_MAIN(TstStartup)
#include "tst_startup.moc"
