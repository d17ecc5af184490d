/*
 * Checks that FieldBinder keeps three line edits in step with the current record of the apprentice
 * table. The fixture opens the database in a test folder, inserts two apprentices and binds the
 * edits through the data module's data source. Typed text goes into the table's field buffer and
 * puts the table in Edit. It reaches the database only by a post, or by a move to another record,
 * which posts first. A failed store emits storeFailed and keeps the table in Edit with the typed
 * text, and without a readable record the edits are empty and read-only.
 */
#include "data/msysdat1.h"
#include "datamodulehost.h"
#include "helpers/widgets/alerts.h"
#include "platform/fieldbinder.h"
#include "testapplication.h"
#include "testsupport.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {

// Types as a user does, one key at a time, umlauts included.
void type(QWidget* widget, const QString& text)
{
    // Each character is sent as its own key click with Key_unknown and the character as event
    // text, so the line edit takes it as typed input and its length limit and read-only state
    // apply.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

// Entry fields on the apprentice table's current record.
class TstFieldBinder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fieldsFollowTheCurrentRecord();
    void typingEditsTheRecord_data();
    void typingEditsTheRecord();
    void editIsStoredBeforeTheRecordMoves();
    void failedStoreKeepsTheEdit();
    void noRecordNoEditing();
    void unreadableRecordShowsNothing();

private:
    // Reads a field straight from the database with its own query, bypassing the table's record
    // buffer, so it shows only what was really stored. The field name is pasted into the SQL and
    // the number is bound. Returns "?" if the query fails or no row matches.
    QString stored(int apprentice, const QString& field);

    std::unique_ptr<TestProgramFolder> m_folder;
    RecordingHost m_host;
    std::unique_ptr<TDMData1> m_dm;
    std::unique_ptr<QWidget> m_form;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_trainer = nullptr;
    QLineEdit* m_id = nullptr;
    FieldBinder* m_binder = nullptr;
};

void TstFieldBinder::init()
{
    // The folder is made before the data module; its database file is the one the
    // unreadable-record test overwrites to damage the table.
    m_folder = std::make_unique<TestProgramFolder>();
    m_dm = std::make_unique<TDMData1>(&m_host);
    QVERIFY(m_dm->pDatenbankOeffnen());
    QSqlQuery q(m_dm->OrvikDB->sql());
    // Two apprentices, 3 and 8, in sort order 1 and 2; after refresh and first() the table stands
    // on apprentice 3, which the binder shows first.
    QVERIFY(q.exec(u"INSERT INTO Benutzer (SiNrBenutzer, SnSortierung, UaName, UaAusbilder) VALUES "
                   "(3, 1, 'Anna Ruß', 'Meister Kehr'), (8, 2, 'Ben Esse', 'Meisterin Zug')"_s));
    m_dm->ABSTableBenutzer->refresh();
    m_dm->ABSTableBenutzer->first();

    m_form = std::make_unique<QWidget>();
    m_name = new QLineEdit(m_form.get());
    m_trainer = new QLineEdit(m_form.get());
    m_id = new QLineEdit(m_form.get());
    // The binder is a child of the form and is destroyed with it.
    m_binder = new FieldBinder(m_form.get());
    m_binder->setDataSource(m_dm->DataSourceBenutzer);
    m_binder->bind(m_name, u"UaName"_s);
    m_binder->bind(m_trainer, u"UaAusbilder"_s);
    m_binder->bind(m_id, u"SiNrBenutzer"_s, true);
    m_form->show();
}

void TstFieldBinder::cleanup()
{
    // The form, with the binder that points at the data module's data source, goes first, then the
    // data module, then the folder holding its database.
    m_form.reset();
    m_dm.reset();
    m_folder.reset();
}

QString TstFieldBinder::stored(int apprentice, const QString& field)
{
    QSqlQuery q(m_dm->OrvikDB->sql());
    q.prepare(u"SELECT %1 FROM Benutzer WHERE SiNrBenutzer = ?"_s.arg(field));
    q.addBindValue(apprentice);
    return q.exec() && q.next() ? q.value(0).toString() : u"?"_s;
}

void TstFieldBinder::fieldsFollowTheCurrentRecord()
{
    QCOMPARE(m_name->text(), u"Anna Ruß"_s);
    QCOMPARE(m_id->text(), u"3"_s);
    // The limit of 40 is not set here, so it comes from the binding; typingEditsTheRecord relies
    // on it to cut input.
    QCOMPARE(m_name->maxLength(), 40);
    // Only the table moves, no widget is touched, yet every bound edit must show the new record.
    m_dm->ABSTableBenutzer->next();
    QCOMPARE(m_name->text(), u"Ben Esse"_s);
    QCOMPARE(m_trainer->text(), u"Meisterin Zug"_s);
    QCOMPARE(m_id->text(), u"8"_s);
}

void TstFieldBinder::typingEditsTheRecord_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("plain") << u"Anna Schmidt"_s << u"Anna Schmidt"_s;
    // These are 56 characters of quotes, a backslash, percent signs and SQL. Only the first 40
    // survive the length limit, and they must be stored literally.
    const QString hostile = u"O'Brien \"Kehr\" 100% \\n %s %1 '); DROP TABLE Benutzer; --"_s;
    QTest::newRow("quotes, backslashes, percent") << hostile << hostile.left(40);
    QTest::newRow("cut at 40") << QString(50, u'ä') << QString(40, u'ä');
}

void TstFieldBinder::typingEditsTheRecord()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    m_name->setFocus();
    // Selecting all first makes the typed text replace the name rather than add to it.
    m_name->selectAll();
    type(m_name, typed);
    QCOMPARE(m_name->text(), kept);
    QCOMPARE(m_dm->ABSTableBenutzer->state(), DataSetTable::State::Edit);
    QCOMPARE(m_dm->ABSTableBenutzerUaName->asString(), kept);
    QCOMPARE(stored(3, u"UaName"_s), u"Anna Ruß"_s); // nothing stored before the post
    m_dm->ABSTableBenutzer->post();
    QCOMPARE(stored(3, u"UaName"_s), kept);
    // The edit changed the record in place: still two apprentices.
    QCOMPARE(m_dm->ABSTableBenutzer->recordCount(), 2);
}

void TstFieldBinder::editIsStoredBeforeTheRecordMoves()
{
    m_trainer->setFocus();
    // end(false) puts the cursor after the text without selecting, so " & Sohn" is appended,
    // giving "Meister Kehr & Sohn".
    m_trainer->end(false);
    type(m_trainer, u" & Sohn"_s);
    // The grid moves the table while the entry still has the focus.
    m_dm->ABSTableBenutzer->setRecNo(2);

    // Record numbers count from 1, so number 2 is apprentice 8. The pending edit of apprentice 3
    // was stored before the move, and the table is back in Browse showing 8's unchanged trainer.
    QCOMPARE(stored(3, u"UaAusbilder"_s), u"Meister Kehr & Sohn"_s);
    QCOMPARE(m_dm->ABSTableBenutzerSiNrBenutzer->asInteger(), 8);
    QCOMPARE(m_dm->ABSTableBenutzer->state(), DataSetTable::State::Browse);
    QCOMPARE(m_trainer->text(), u"Meisterin Zug"_s);
    QCOMPARE(stored(8, u"UaAusbilder"_s), u"Meisterin Zug"_s);

    // Typing on the new record edits that one.
    type(m_name, u"!"_s);
    // Moving back stores "Ben Esse" plus "!" on apprentice 8 before apprentice 3 is shown.
    m_dm->ABSTableBenutzer->first();
    QCOMPARE(stored(8, u"UaName"_s), u"Ben Esse!"_s);
    QCOMPARE(m_name->text(), u"Anna Ruß"_s);
}

void TstFieldBinder::failedStoreKeepsTheEdit()
{
    QSignalSpy failed(m_binder, &FieldBinder::storeFailed);
    QSqlQuery q(m_dm->OrvikDB->sql());
    // Every UPDATE on the table now aborts with an engine message, so the post caused by the move
    // fails.
    QVERIFY(q.exec(u"CREATE TRIGGER voll BEFORE UPDATE ON Benutzer BEGIN SELECT RAISE(ABORT, 'Datenträger voll'); "
                   "END"_s));
    m_name->setFocus();
    type(m_name, u"X"_s);
    m_dm->ABSTableBenutzer->setRecNo(2);

    // storeFailed's first argument is the message for the user, the second the engine's detail.
    QCOMPARE(failed.size(), 1);
    // The engine's words are the detail behind a German sentence.
    QVERIFY(failed.first().at(1).toString().contains(u"Datenträger voll"_s));
    QVERIFY(!failed.first().first().toString().contains(u"Datenträger voll"_s));
    // The move is not carried out: the table keeps the bookmark checked here, stays in Edit and
    // the edit keeps the typed X, so nothing typed is lost.
    QCOMPARE(m_dm->ABSTableBenutzer->bookmark(), DataSetTable::Bookmark(3));
    QCOMPARE(m_dm->ABSTableBenutzer->state(), DataSetTable::State::Edit);
    QCOMPARE(m_name->text(), u"Anna RußX"_s);

    QVERIFY(q.exec(u"DROP TRIGGER voll"_s));
    // With the trigger gone, the same pending edit can still be posted.
    m_dm->ABSTableBenutzer->post();
    QCOMPARE(stored(3, u"UaName"_s), u"Anna RußX"_s);
}

void TstFieldBinder::noRecordNoEditing()
{
    QSqlQuery q(m_dm->OrvikDB->sql());
    // Rows are deleted behind the table's back; refresh leaves it empty.
    QVERIFY(q.exec(u"DELETE FROM Benutzer"_s));
    m_dm->ABSTableBenutzer->refresh();
    QCOMPARE(m_name->text(), QString());
    QVERIFY(m_name->isReadOnly());
    // Typing into the read-only edit must not start an edit on the empty table.
    type(m_name, u"abc"_s);
    QCOMPARE(m_dm->ABSTableBenutzer->state(), DataSetTable::State::Browse);

    // A closed table shows nothing either, and comes back with its records.
    m_dm->pDatenbankSchliessen();
    QCOMPARE(m_id->text(), QString());
    QVERIFY(m_dm->pDatenbankOeffnen());
    // The table reopens without rows, so the edit stays read-only.
    QVERIFY(m_name->isReadOnly());
}

void TstFieldBinder::unreadableRecordShowsNothing()
{
    QStringList shown;
    // Alerts are captured instead of shown, and each is answered Ok at once.
    setAlertHandlerForTesting([&shown](QMessageBox& box) {
        shown << box.text();
        return QMessageBox::Ok;
    });
    QCOMPARE(m_name->text(), u"Anna Ruß"_s);
    // Another program overwrites the file's header; the next apprentice cannot be read.
    QFile file(m_folder->databaseFile());
    QVERIFY(file.open(QIODevice::ReadWrite));
    // The first 100 bytes of the file are overwritten, so reading the next record fails.
    QCOMPARE(file.write(QByteArray(100, 'Z')), 100);
    file.close();
    m_dm->ABSTableBenutzer->next();

    // Nothing of the apprentice before, and nothing to type into.
    QCOMPARE(m_name->text(), QString());
    QCOMPARE(m_trainer->text(), QString());
    QVERIFY(m_name->isReadOnly() && m_trainer->isReadOnly());
    // The alert is not raised inside next(); it comes exactly once, after pending events are
    // processed.
    QVERIFY(shown.isEmpty());
    drainEvents();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().startsWith(u"Die Datenbank ist beschädigt"_s), qPrintable(shown.first()));
    // Resetting the handler keeps later tests from calling this lambda and its reference to the
    // local list.
    setAlertHandlerForTesting({});
}

ORVIK_TEST_MAIN(TstFieldBinder)
#include "tst_fieldbinder.moc"
