#include "helpers/widgets/shell.h"
#include "programwindows.h"
#include "standinprogram.h"
#include "testapplication.h"
#include "ui/main/LehrplanFormNeu.h"
#include "ui/main/berichtslisteFrame.h"
#include "ui/main/mainForm.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

// The side buttons "Dokumente" and "Lehrplan" of the real main window.
class TstDocumentsMenu : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void entriesInOrder();
    void eachEntryOpensItsDocument();
    void missingDocumentIsNamed();
    void documentWithoutViewerIsTold();
    void curriculumButtonShowsTheView();

private:
    QMenu* popUp();

    // What the desktop's opener, a stand-in on PATH, was asked to open.
    QList<QStringList> opened() const { return m_opener->calls(); }

    std::unique_ptr<ProgramWindows> m_program;
    std::unique_ptr<StandInProgram> m_opener;
};

namespace {

// The expected menu in order, as caption and file name under hilfe; a "-" entry with no file
// stands for a separator, so each index matches menu->actions().
const QList<std::pair<QString, QString>> kDocuments = {
    {u"Ausbildungsverordnung"_s, u"Ausbildungsverordnung.pdf"_s},
    {u"Berufsbildungsgesetz"_s, u"Berufsbildungsgesetz.pdf"_s},
    {u"Jugendarbeitsschutzgesetz"_s, u"Jugendarbeitsschutzgesetz.pdf"_s},
    {u"1. Bundesimmissionsschutzverordnung"_s, u"1. Bundesimmissionsschutzverordnung.pdf"_s},
    {u"Energieeinsparverordnung"_s, u"Energieeinsparverordnung.pdf"_s},
    {u"Kehr- und Überprüfungsordnung"_s, u"Kehr- und Überprüfungsordnung.pdf"_s},
    {u"Schornsteinfegerhandwerksgesetz"_s, u"Schornsteinfegerhandwerksgesetz.pdf"_s},
    {u"-"_s, QString()},
    {u"ZDS - Bundestarifvertrag"_s, u"BTV 2014-2015.pdf"_s},
    {u"ZDS - Leistungen"_s, u"Leistungen ZDS.pdf"_s},
    {u"ZDS - Servicemitgliedschaft"_s, u"ZDS Servicemitgliedschaft.pdf"_s},
    {u"-"_s, QString()},
    {u"Arbeitsvertrag"_s, u"Arbeitsvertrag.pdf"_s},
    {u"Tarifvertrag Azubi bis 31.12.2014"_s, u"Tarifvertrag Azubi bis 31.12.2014.pdf"_s},
    {u"Tarifvertrag Azubi ab 01.01.2015"_s, u"Tarifvertrag Azubi ab 01.01.2015.pdf"_s},
};

} // namespace

void TstDocumentsMenu::init()
{
    m_program = std::make_unique<ProgramWindows>();
    m_opener = std::make_unique<StandInProgram>(u"xdg-open"_s);
    m_opener->putOnPath();
    // Only entries with a file name get an empty file, so every document exists before the program
    // starts.
    for (const auto& [caption, file] : kDocuments)
        if (!file.isEmpty())
            QFile(m_program->folder().path(u"hilfe/"_s + file)).open(QIODevice::WriteOnly);
    QVERIFY(m_program->start());
}

void TstDocumentsMenu::cleanup()
{
    QTRY_COMPARE(shell::openingsUnderWay(), 0);
    m_opener.reset();
    m_program.reset();
}

// Moves the real cursor to the click point before clicking, because entriesInOrder expects the
// menu at the cursor; the menu is looked up by object name afterwards and may be null.
QMenu* TstDocumentsMenu::popUp()
{
    auto* button = FormMain->findChild<QToolButton*>(u"SpeedButtonDokumente"_s);
    QCursor::setPos(button->mapToGlobal(QPoint(50, 40)));
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(50, 40));
    auto* menu = FormMain->findChild<QMenu*>(u"PopupMenuDokumente"_s);
    return menu;
}

void TstDocumentsMenu::entriesInOrder()
{
    QMenu* menu = popUp();
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->pos(), QCursor::pos()); // at the mouse, not at the button
    QStringList captions, expected;
    for (QAction* action : menu->actions())
        captions << (action->isSeparator() ? u"-"_s : action->text());
    for (const auto& [caption, file] : kDocuments)
        expected << caption;
    QCOMPARE(captions, expected);
    // The separators at indices 7 and 11 carry the object names N1 and N2.
    QCOMPARE(menu->actions().at(7)->objectName(), u"N1"_s);
    QCOMPARE(menu->actions().at(11)->objectName(), u"N2"_s);
    for (QAction* action : menu->actions()) {
        QVERIFY(action->shortcut().isEmpty());
        QVERIFY(action->icon().isNull());
    }
    menu->close();
}

void TstDocumentsMenu::eachEntryOpensItsDocument()
{
    QMenu* menu = popUp();
    // cleanPath makes the expected folder match HilfePfad exactly, with no doubled or trailing
    // separators.
    const QString help = QDir::cleanPath(m_program->folder().path(u"hilfe"_s));
    QCOMPARE(FormMain->HilfePfad, help);
    for (int i = 0; i < kDocuments.size(); ++i) {
        if (kDocuments.at(i).second.isEmpty())
            continue;
        m_opener->forgetCalls();
        menu->actions().at(i)->trigger();
        // The opener must be called exactly once per entry, with the document's full path as its
        // only argument.
        QTRY_COMPARE(opened(), QList<QStringList>{QStringList{help + u'/' + kDocuments.at(i).second}});
        QTRY_COMPARE(shell::openingsUnderWay(), 0);
    }
    // No entry leads to a message while every file exists.
    QVERIFY(m_program->shown.isEmpty());
}

void TstDocumentsMenu::missingDocumentIsNamed()
{
    const QString missing = QDir::cleanPath(m_program->folder().path(u"hilfe/Leistungen ZDS.pdf"_s));
    // Removes one document, so triggering its entry shows a "not found" message naming the full
    // path and starts no opener.
    QVERIFY(QFile::remove(missing));
    QMenu* menu = popUp();
    menu->findChild<QAction*>(u"PopZDSLeistungen1"_s)->trigger();
    QCOMPARE(m_program->shown, QStringList{u"Datei "_s + missing + u" nicht gefunden"_s});
    QCOMPARE(shell::openingsUnderWay(), 0); // no opener was started
    QVERIFY(opened().isEmpty());
    // The others keep working.
    menu->findChild<QAction*>(u"PopZDSAufnahmeantrag1"_s)->trigger();
    QTRY_COMPARE(opened().size(), 1);
    QTRY_COMPARE(shell::openingsUnderWay(), 0);
    QCOMPARE(m_program->shown.size(), 1);
}

void TstDocumentsMenu::documentWithoutViewerIsTold()
{
    m_opener->setStatus(3); // xdg-open: no method available for opening
    QMenu* menu = popUp();
    menu->findChild<QAction*>(u"PopVerordnung"_s)->trigger();
    // An opener exit status of 3 leads to this message with an Information icon, after the opener
    // was called once.
    QTRY_COMPARE(m_program->shown,
                 QStringList{u"Der Acrobat-Reader muß installiert werden. Bitte legen Sie die Orvik CD ein."_s});
    QCOMPARE(m_program->icons, QList<QMessageBox::Icon>{QMessageBox::Information});
    QCOMPARE(opened().size(), 1);
    QTRY_COMPARE(shell::openingsUnderWay(), 0);
    QCOMPARE(m_program->shown.size(), 1);
}

void TstDocumentsMenu::curriculumButtonShowsTheView()
{
    QVERIFY(FormLehrplanNeu);
    QVERIFY(!FormLehrplanNeu->isVisible());
    QTest::mouseClick(FormMain->findChild<QToolButton*>(u"SpeedButtonLehrplan"_s), Qt::LeftButton);
    QTRY_VERIFY(FormLehrplanNeu->isVisible());
    // The view fills its tree asynchronously, hence the wait for 29 top-level items; afterwards
    // itemIndex is 2.
    QTRY_COMPARE(FormLehrplanNeu->VirtualStringTreeLehrplan->topLevelItemCount(), 29);
    QCOMPARE(FormLehrplanNeu->itemIndex(), 2);
    // The view is modeless: the main window stays usable.
    QVERIFY(FormMain->isEnabled());
    QVERIFY(!FormLehrplanNeu->isModal());
}

ORVIK_TEST_MAIN(TstDocumentsMenu)
#include "tst_documentsmenu.moc"
