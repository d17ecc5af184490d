#include "helpers/registry.h"
#include "helpers/sysco.h"
#include "helpers/widgets/alerts.h"
#include "helpers/widgets/dialogs.h"
#include "helpers/widgets/shell.h"
#include "testapplication.h"

#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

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
    void folderChoice_data();
    void folderChoice();
    void popupAtMouse();

private:
    QStringList m_infos;
    QList<QUrl> m_opened;
    QList<QStringList> m_started;
    bool m_openSucceeds = true;
    QTemporaryDir m_dir;
    QString m_pdf;
};

void TstShell::init()
{
    m_infos.clear();
    m_opened.clear();
    m_started.clear();
    m_openSucceeds = true;
    setAlertHandlerForTesting([this](QMessageBox& box) {
        m_infos << box.text();
        return QMessageBox::Ok;
    });
    shell::setUrlOpenerForTesting([this](const QUrl& url) {
        m_opened << url;
        return m_openSucceeds;
    });
    shell::setProgramStarterForTesting([this](const QString& program, const QStringList& arguments) {
        m_started << (QStringList{program} + arguments);
        return true;
    });
    m_pdf = m_dir.filePath(u"Kehr- und Überprüfungsordnung.pdf"_s);
    QFile file(m_pdf);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void TstShell::cleanup()
{
    setAlertHandlerForTesting({});
    shell::setUrlOpenerForTesting({});
    shell::setProgramStarterForTesting({});
    dialogs::setHandlerForTesting({});
    registry::setKeysForTesting({});
}

void TstShell::missingDocumentIsNamed()
{
    const QString missing = m_dir.filePath(u"BTV 2014-2015.pdf"_s);
    PDFOeffnen(missing);
    QCOMPARE(m_infos, QStringList{u"Datei "_s + missing + u" nicht gefunden"_s});
    QVERIFY(m_opened.isEmpty());
    QVERIFY(m_started.isEmpty());
}

void TstShell::documentGoesToRegisteredReaderAsOneArgument()
{
    registry::setKeysForTesting(
        {{{registry::Root::LocalMachine, u"SOFTWARE\\Adobe\\Acrobat Reader\\5.0\\InstallPath"_s}, u"/opt/reader"_s}});
    PDFOeffnen(m_pdf);
    const QList<QStringList> expected{{u"/opt/reader/AcroRd32.exe"_s, m_pdf}};
    QCOMPARE(m_started, expected);
    QVERIFY(m_opened.isEmpty());
    QVERIFY(m_infos.isEmpty());
}

void TstShell::documentGoesToDesktopViewer()
{
    PDFOeffnen(m_pdf);
    QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(m_pdf)});
    QVERIFY(m_infos.isEmpty());
}

void TstShell::noViewerIsTold()
{
    m_openSucceeds = false;
    PDFOeffnen(m_pdf);
    QCOMPARE(m_infos, QStringList{u"Der Acrobat-Reader muß installiert werden. Bitte legen Sie die Orvik CD ein."_s});
}

void TstShell::folderChoice_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expectedStart");
    QTest::addColumn<QString>("result");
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
    QCursor::setPos(QPoint(200, 150));
    PopupAnMausposition(&menu);
    QVERIFY(menu.isVisible());
    QCOMPARE(menu.pos(), QCursor::pos());
    menu.close();
    PopupAnMausposition(nullptr); // no menu: nothing happens
}

ORVIK_TEST_MAIN(TstShell)
#include "tst_shell.moc"
