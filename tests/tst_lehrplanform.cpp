/*
 * Drives the curriculum form against a fresh program folder and checks its tree against the
 * Lehrplan table, read directly with SQL. init makes the folder, opens the database through the
 * global DMData1 with a recording host, and then builds the form. cleanup tears these down in
 * reverse order, so the form never outlives the data module and the data module never outlives the
 * folder. rows() gives the expected answer, and shown() reads the tree as pairs of a top item and
 * its single child. pick() and activate() act as a user would, so each test compares the two lists
 * after a click or an activation.
 */
#include "data/msysdat1.h"
#include "datamodulehost.h"
#include "helpers/widgets/msystas.h"
#include "testapplication.h"
#include "testsupport.h"
#include "ui/main/LehrplanFormNeu.h"

#include <QCryptographicHash>
#include <QFile>
#include <QGroupBox>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

// The curriculum view on the template's curriculum.
class TstLehrplanForm : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void createdEmptyWithNoFilterItem();
    void filterItems_data();
    void filterItems();
    void everyActivationShowsAllOnce();
    void otherHalvesOnlyUnderAll();
    void emptyCurriculum();
    void nodesAreFiftyPixelsAndWrap();
    void writesNothing();
    void treeKeepsItsArrowKeys();

private:
    // (part, description) of the rows that the condition admits, in table order.
    QList<QPair<QString, QString>> rows(const QString& condition);
    // Pairs each top-level item's text with its one child's text, in tree order. If any top item
    // has other than one child, the result is a single pair naming that item and its child count,
    // so the comparison that follows fails with a readable message.
    QList<QPair<QString, QString>> shown() const;
    // Shows and activates the form and waits until its window is really active, because the tests
    // below expect activation itself to refill the tree.
    void activate();
    // Finds the radio button by its object name RadioGroupFilterItem plus the index, clicks it,
    // and fails the test if it did not end up checked.
    void pick(int item);
    // Closing and opening the Lehrplan dataset makes changes written with plain SQL visible to the
    // form.
    void reopenCurriculum();

    std::unique_ptr<TestProgramFolder> m_folder;
    RecordingHost m_host;
    std::unique_ptr<TFormLehrplanNeu> m_form;
};

void TstLehrplanForm::init()
{
    // The folder comes first, because the database opened next lives in it; writesNothing hashes
    // its database file.
    m_folder = std::make_unique<TestProgramFolder>();
    DMData1 = new TDMData1(&m_host);
    QVERIFY(DMData1->pDatenbankOeffnen());
    m_form = std::make_unique<TFormLehrplanNeu>();
}

void TstLehrplanForm::cleanup()
{
    // The form goes before DMData1 is deleted, and the folder goes last, once nothing uses its
    // database.
    m_form.reset();
    delete DMData1;
    DMData1 = nullptr;
    m_folder.reset();
}

QList<QPair<QString, QString>> TstLehrplanForm::rows(const QString& condition)
{
    // Reads the table past the data module's datasets, ordered by SiNrAusbildungsplan as the form
    // should show it. The condition is pasted into the WHERE clause, so the condition "1" admits
    // every row.
    QSqlQuery q(DMData1->OrvikDB->sql());
    q.exec(u"SELECT AaTeilAusbildungsberufsbilder, AaBezeichnung FROM Lehrplan WHERE %1 ORDER BY SiNrAusbildungsplan"_s
               .arg(condition));
    QList<QPair<QString, QString>> result;
    while (q.next())
        result.append({q.value(0).toString(), q.value(1).toString()});
    return result;
}

QList<QPair<QString, QString>> TstLehrplanForm::shown() const
{
    QList<QPair<QString, QString>> result;
    QTreeWidget* tree = m_form->VirtualStringTreeLehrplan;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = tree->topLevelItem(i);
        if (root->childCount() != 1)
            return {{u"root %1 has %2 children"_s.arg(i).arg(root->childCount()), QString()}};
        result.append({root->text(0), root->child(0)->text(0)});
    }
    return result;
}

void TstLehrplanForm::activate()
{
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void TstLehrplanForm::pick(int item)
{
    auto* button = m_form->findChild<QRadioButton*>(u"RadioGroupFilterItem%1"_s.arg(item));
    // Clicks six pixels in from the left at mid height, so the click lands on the button whatever
    // its width.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    QVERIFY(button->isChecked());
}

void TstLehrplanForm::reopenCurriculum()
{
    DMData1->ABSTableLehrplan->close();
    DMData1->ABSTableLehrplan->open();
}

void TstLehrplanForm::createdEmptyWithNoFilterItem()
{
    // Constructing the form must not show it.
    QVERIFY(!m_form->isVisible());
    // Its filter and tree are there once its contents are, as at its first show.
    m_form->ensureContents();
    QCOMPARE(m_form->windowTitle(), u"Lehrplan"_s);
    QCOMPARE(m_form->size(), QSize(588, 624));
    QCOMPARE(m_form->RadioGroupFilter->title(), u"Filter"_s);
    QStringList items;
    for (int i = 0; i < 3; ++i)
        items << m_form->findChild<QRadioButton*>(u"RadioGroupFilterItem%1"_s.arg(i))->text();
    QCOMPARE(items, (QStringList{u"Erste Hälfte"_s, u"Zweite Hälfte"_s, u"Alle"_s}));
    // No filter item is checked before the first activation, and the tree is still empty.
    QCOMPARE(m_form->itemIndex(), -1);
    QCOMPARE(m_form->VirtualStringTreeLehrplan->topLevelItemCount(), 0);
    QVERIFY(!m_form->isVisible());
}

void TstLehrplanForm::filterItems_data()
{
    // The index of the item, the WHERE condition of the rows it should show, and their count. The
    // halves hold 13 and 12 of the 29 rows, so four rows belong to neither half.
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<int>("count");
    QTest::newRow("Erste Hälfte") << 0 << u"AiJahresabschnitt = 1"_s << 13;
    QTest::newRow("Zweite Hälfte") << 1 << u"AiJahresabschnitt = 2"_s << 12;
    QTest::newRow("Alle") << 2 << u"1"_s << 29;
}

void TstLehrplanForm::filterItems()
{
    QFETCH(int, item);
    QFETCH(QString, condition);
    QFETCH(int, count);
    activate();
    pick(item == 0 ? 1 : 0); // every row changes the item
    pick(item);
    QCOMPARE(m_form->itemIndex(), item);
    // The count is checked as well, so a change in the template's curriculum shows up here and not
    // only as a list mismatch.
    const auto expected = rows(condition);
    QCOMPARE(expected.size(), count);
    QCOMPARE(shown(), expected);
    // The walk leaves the table after its last row.
    QVERIFY(DMData1->ABSTableLehrplan->eof());
}

void TstLehrplanForm::everyActivationShowsAllOnce()
{
    activate();
    // The first activation checks Alle, item 2, and fills the tree with every row.
    QCOMPARE(m_form->itemIndex(), 2);
    QCOMPARE(shown(), rows(u"1"_s));
    pick(0);
    pick(1);
    QCOMPARE(shown(), rows(u"AiJahresabschnitt = 2"_s));

    // To another window of the program and back.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    activate();
    // Coming back resets the filter to Alle. The tree then holds each row once, with no second set
    // appended to the first.
    QCOMPARE(m_form->itemIndex(), 2);
    QCOMPARE(shown(), rows(u"1"_s));
    QCOMPARE(shown().size(), 29);

    // Closing hides it; showing it again shows all once more.
    m_form->close();
    QVERIFY(!m_form->isVisible());
    activate();
    QCOMPARE(shown().size(), 29);
}

void TstLehrplanForm::otherHalvesOnlyUnderAll()
{
    QSqlQuery q(DMData1->OrvikDB->sql());
    // Moves the first curriculum row to half 3, which neither half item admits.
    QVERIFY(q.exec(u"UPDATE Lehrplan SET AiJahresabschnitt = 3 WHERE SiNrAusbildungsplan = 1"_s));
    reopenCurriculum();
    activate();
    const auto others = rows(u"AiJahresabschnitt NOT IN (1, 2)"_s);
    QCOMPARE(others.size(), 5); // four rows of half 0 and the one of half 3
    QCOMPARE(shown().size(), 29);
    for (const auto& row : others)
        QVERIFY(shown().contains(row));
    for (int item : {0, 1}) {
        pick(item);
        for (const auto& row : others)
            QVERIFY(!shown().contains(row));
    }
    // Item 1 was picked last, so the tree holds only the twelve rows of half 2.
    QCOMPARE(shown().size(), 12);
}

void TstLehrplanForm::emptyCurriculum()
{
    QSqlQuery q(DMData1->OrvikDB->sql());
    // With every curriculum row gone, each item must give an empty tree without failing.
    QVERIFY(q.exec(u"DELETE FROM Lehrplan"_s));
    reopenCurriculum();
    activate();
    QCOMPARE(m_form->VirtualStringTreeLehrplan->topLevelItemCount(), 0);
    for (int item : {0, 1, 2}) {
        pick(item);
        QCOMPARE(m_form->VirtualStringTreeLehrplan->topLevelItemCount(), 0);
    }
}

void TstLehrplanForm::nodesAreFiftyPixelsAndWrap()
{
    QSqlQuery q(DMData1->OrvikDB->sql());
    // Gives the first row a description of forty repeats of a phrase, far more than one line can
    // hold.
    QVERIFY(q.exec(u"UPDATE Lehrplan SET AaBezeichnung = '%1' WHERE SiNrAusbildungsplan = 1"_s.arg(
        QString(u"sehr lange Beschreibung "_s).repeated(40))));
    reopenCurriculum();
    activate();
    QTreeWidget* tree = m_form->VirtualStringTreeLehrplan;
    QVERIFY(tree->wordWrap());
    QVERIFY(tree->isHeaderHidden());
    QTreeWidgetItem* first = tree->topLevelItem(0);
    tree->expandItem(first);
    // Top nodes are 50 pixels high.
    QCOMPARE(tree->visualItemRect(first).height(), 50);
    QCOMPARE(tree->visualItemRect(first->child(0)).height(), 50); // cut, not grown
    QVERIFY(!first->child(0)->isHidden());

    // The tree fills the window below the filter.
    m_form->resize(700, 500);
    // The filter group takes the top 32 pixels, and the tree takes the full width and the
    // remaining 468 of the 500 pixels.
    QCOMPARE(tree->geometry(), QRect(0, 32, 700, 468));
    QCOMPARE(m_form->RadioGroupFilter->width(), 700);
}

void TstLehrplanForm::writesNothing()
{
    // The database is closed so that its file can be hashed complete. It is then reopened, every
    // item is picked, and it is closed again; equal SHA-256 digests mean the form wrote nothing to
    // the file.
    DMData1->pDatenbankSchliessen();
    auto digest = [this] {
        QFile file(m_folder->databaseFile());
        file.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    };
    const QByteArray before = digest();
    QVERIFY(DMData1->pDatenbankOeffnen());
    activate();
    for (int item : {0, 1, 2})
        pick(item);
    DMData1->pDatenbankSchliessen();
    QCOMPARE(digest(), before);
}

void TstLehrplanForm::treeKeepsItsArrowKeys()
{
    QWidget main;
    auto* sysTas = new TmSysTas(&main);
    // TmSysTas is activated on another window before the form shows; the arrow keys must still
    // reach the tree.
    sysTas->pAktivieren();
    activate();
    QTreeWidget* tree = m_form->VirtualStringTreeLehrplan;
    tree->setFocus();
    tree->setCurrentItem(tree->topLevelItem(0));
    QTRY_COMPARE(QApplication::focusWidget(), tree);
    QTest::keyClick(tree, Qt::Key_Down);
    QTest::keyClick(tree, Qt::Key_Down);
    QTest::keyClick(tree, Qt::Key_Up);
    // Down twice and up once from the first top item end on the second, with focus still in the
    // tree.
    QCOMPARE(tree->currentItem(), tree->topLevelItem(1));
    QCOMPARE(QApplication::focusWidget(), tree);
    // Released through its static pFreigeben while main still exists.
    TmSysTas::pFreigeben(sysTas);
}

ORVIK_TEST_MAIN(TstLehrplanForm)
#include "tst_lehrplanform.moc"
