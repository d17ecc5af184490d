/*
 * Tests the shell helpers that open a PDF, choose a folder and pop up a menu at the mouse. A
 * StandInProgram named xdg-open is put on PATH and another named after the reader; each records
 * the arguments it was run with. setAlertHandlerForTesting collects message-box texts into
 * m_infos, while the registry and dialog hooks inject values and answers. init builds all of this
 * fresh for each test. cleanup lets a held opener exit and waits until shell::openingsUnderWay is
 * zero before destroying the programs and clearing the hooks.
 */
#include "helpers/registry.h"
#include "helpers/sysco.h"
#include "helpers/widgets/alerts.h"
#include "helpers/widgets/dialogs.h"
#include "helpers/widgets/shell.h"
#include "standinprogram.h"
#include "testapplication.h"

#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

class TstShell : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void missingDocumentIsNamed();
    void documentGoesToRegisteredReaderAsOneArgument();
    void documentGoesToDesktopViewer();
    void noViewerIsTold();
    void openerIsWatchedWithoutWaiting_data();
    void openerIsWatchedWithoutWaiting();
    void folderChoice_data();
    void folderChoice();
    void popupAtMouse();

private:
    // The desktop's opener and the registered reader are stand-ins that
    // record how they were called.
    QList<QStringList> opened() const { return m_opener->calls(); }
    QList<QStringList> started() const { return m_reader->calls(); }
    // QTRY_COMPARE runs the event loop until no opening started by PDFOeffnen is still being
    // watched, and fails after QTRY's default timeout.
    void waitForOpenings() { QTRY_COMPARE(shell::openingsUnderWay(), 0); }

    // Texts of every message box shown since init, in order. Each box is answered with Ok.
    QStringList m_infos;
    std::unique_ptr<StandInProgram> m_opener;
    std::unique_ptr<StandInProgram> m_reader;
    QTemporaryDir m_dir;
    // An empty file created by init in m_dir, whose name contains blanks and an umlaut.
    QString m_pdf;
};

void TstShell::init()
{
    m_infos.clear();
    setAlertHandlerForTesting([this](QMessageBox& box) {
        m_infos << box.text();
        return QMessageBox::Ok;
    });
    m_opener = std::make_unique<StandInProgram>(u"xdg-open"_s);
    m_opener->putOnPath();
    m_reader = std::make_unique<StandInProgram>(u"AcroRd32.exe"_s);
    m_pdf = m_dir.filePath(u"Kehr- und Überprüfungsordnung.pdf"_s);
    // Opening with WriteOnly creates the empty file, and the QFile closes it when it goes out of
    // scope.
    QFile file(m_pdf);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void TstShell::cleanup()
{
    // The opener is released first, because a held opener keeps openingsUnderWay above zero until
    // it exits.
    m_opener->release();
    waitForOpenings();
    m_opener.reset();
    m_reader.reset();
    // Empty handlers switch each test hook off again for the next test.
    setAlertHandlerForTesting({});
    dialogs::setHandlerForTesting({});
    registry::setKeysForTesting({});
}

// A missing file gives one message naming its full path, and no program is started.
void TstShell::missingDocumentIsNamed()
{
    const QString missing = m_dir.filePath(u"BTV 2014-2015.pdf"_s);
    PDFOeffnen(missing);
    QCOMPARE(m_infos, QStringList{u"Datei "_s + missing + u" nicht gefunden"_s});
    QCOMPARE(shell::openingsUnderWay(), 0); // no opener was started
    QVERIFY(opened().isEmpty());
    QVERIFY(started().isEmpty());
}

void TstShell::documentGoesToRegisteredReaderAsOneArgument()
{
    // A registry value holding the reader's folder makes PDFOeffnen run the reader from there
    // instead of the desktop opener.
    registry::setKeysForTesting(
        {{{registry::Root::LocalMachine, u"SOFTWARE\\Adobe\\Acrobat Reader\\5.0\\InstallPath"_s}, m_reader->folder()}});
    PDFOeffnen(m_pdf);
    // The reader in the registered folder got the path, blanks and umlauts in it, as one argument.
    const QList<QStringList> expected{QStringList{m_pdf}};
    // QTRY_COMPARE is used because the reader starts without PDFOeffnen waiting for it. The
    // one-element list shows that the path was not split at its blanks.
    QTRY_COMPARE(started(), expected);
    QCOMPARE(shell::openingsUnderWay(), 0); // the desktop's opener was not asked
    QVERIFY(opened().isEmpty());
    QVERIFY(m_infos.isEmpty());
}

void TstShell::documentGoesToDesktopViewer()
{
    // With no registry value, the desktop opener gets the path as its only argument.
    PDFOeffnen(m_pdf);
    QTRY_COMPARE(opened(), QList<QStringList>{QStringList{m_pdf}});
    waitForOpenings();
    QVERIFY(m_infos.isEmpty());
}

void TstShell::noViewerIsTold()
{
    m_opener->setStatus(3); // xdg-open: no method available
    PDFOeffnen(m_pdf);
    // Exit status 3 turns into the message asking for the reader to be installed. Waiting for the
    // openings and then checking the size shows that the message comes only once.
    QTRY_COMPARE(m_infos,
                 QStringList{u"Der Acrobat-Reader muß installiert werden. Bitte legen Sie die Orvik CD ein."_s});
    waitForOpenings();
    QCOMPARE(m_infos.size(), 1);
}

void TstShell::openerIsWatchedWithoutWaiting_data()
{
    QTest::addColumn<bool>("onPath");
    QTest::addColumn<bool>("held"); // the opener stays until the viewer is closed
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("told");
    // Statuses 1, 3 and 4, and an opener missing from PATH, all lead to the message. Status 0 does
    // not, whether the opener exits at once or is held.
    QTest::newRow("opened at once") << true << false << 0 << false;
    QTest::newRow("no method at once") << true << false << 3 << true;
    QTest::newRow("viewer closed later") << true << true << 0 << false;
    QTest::newRow("viewer failed later") << true << true << 4 << true;
    QTest::newRow("syntax error") << true << false << 1 << true;
    QTest::newRow("no opener installed") << false << false << 0 << true;
}

void TstShell::openerIsWatchedWithoutWaiting()
{
    QFETCH(bool, onPath);
    QFETCH(bool, held);
    QFETCH(int, status);
    QFETCH(bool, told);
    StandInProgram elsewhere(u"other"_s);
    if (!onPath)
        elsewhere.putOnPath(true); // PATH holds only a folder without the opener
    m_opener->setStatus(status);
    if (held)
        m_opener->hold();

    PDFOeffnen(m_pdf);
    if (held) {
        // PDFOeffnen came back while the opener runs, and the window goes on.
        QTRY_COMPARE(opened(), QList<QStringList>{QStringList{m_pdf}});
        // A zero-delay timer firing shows that the event loop keeps running while the held opener
        // is still alive.
        bool ticked = false;
        QTimer::singleShot(0, [&] { ticked = true; });
        QTRY_VERIFY(ticked);
        // Exactly one opening is being watched while the held opener runs.
        QCOMPARE(shell::openingsUnderWay(), 1);
        QVERIFY(m_infos.isEmpty()); // nothing is known yet
        m_opener->release();
    }
    waitForOpenings();
    const QStringList expected =
        told ? QStringList{u"Der Acrobat-Reader muß installiert werden. Bitte legen Sie die Orvik CD ein."_s}
             : QStringList();
    QCOMPARE(m_infos, expected);
    // Without the opener on PATH, it was never run and recorded no call.
    QCOMPARE(opened().size(), onPath ? 1 : 0);
}

void TstShell::folderChoice_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expectedStart");
    QTest::addColumn<QString>("result");
    // "-" asks for the documents folder from EigeneDateienPfad. The chosen folder gets a trailing
    // separator, "/" stays a single one, and a cancelled dialog's null answer gives a null result.
    QTest::newRow("documents folder") << u"-"_s << u"/home/azubi/Sicherung"_s << EigeneDateienPfad()
                                      << u"/home/azubi/Sicherung/"_s;
    QTest::newRow("given folder") << u"/tmp/"_s << u"/tmp/a/"_s << u"/tmp/"_s << u"/tmp/a/"_s;
    QTest::newRow("root keeps one separator") << u"-"_s << u"/"_s << EigeneDateienPfad() << u"/"_s;
    QTest::newRow("cancelled") << u"-"_s << QString() << EigeneDateienPfad() << QString();
}

void TstShell::folderChoice()
{
    QFETCH(QString, start);
    QFETCH(QString, answer);
    QFETCH(QString, expectedStart);
    QFETCH(QString, result);
    dialogs::Request seen;
    // The handler keeps the request for the checks below and answers as the row says.
    dialogs::setHandlerForTesting([&](const dialogs::Request& request) {
        seen = request;
        return answer;
    });
    QCOMPARE(VerzeichnisWaehlen(start), result);
    QCOMPARE(seen.kind, dialogs::Request::Kind::Folder);
    QCOMPARE(seen.caption, u"Verzeichnis"_s);
    QCOMPARE(seen.directory, expectedStart);
}

void TstShell::popupAtMouse()
{
    QMenu menu;
    menu.addAction(u"Ausbildungsverordnung"_s);
    // The menu's position is compared with the cursor position read back, not with the point set
    // here.
    QCursor::setPos(QPoint(200, 150));
    PopupAnMausposition(&menu);
    QVERIFY(menu.isVisible());
    QCOMPARE(menu.pos(), QCursor::pos());
    menu.close();
    PopupAnMausposition(nullptr); // no menu: nothing happens
}

ORVIK_TEST_MAIN(TstShell)
#include "tst_shell.moc"
