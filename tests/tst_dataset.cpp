/*
 * Exercises the table layer (DataSetDatabase, DataSetTable, DataSetField), DataSetQuery and the
 * free conversions toSql, fromSql and sqlPlaceholders. It uses a fresh temporary SQLite file built
 * from the program's schema. init() makes the file and inserts five Berichte rows directly through
 * SQL. table() opens a DataSetTable with the schema's fields on the primary index, and cleanup()
 * closes the database before the folder goes away. Several tests attach an SqlTrace to the
 * connection to check which statements the layer sends, not only what it returns.
 */
#include "data/dataset.h"
#include "data/datasetquery.h"
#include "data/schema.h"
#include "sqltrace.h"
#include "testapplication.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

// The table component layer over a small database made from the program's schema.
class TstDataSet : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensInIndexOrder();
    void filterOnOff();
    void filterTextWhileOffIsOnlyStored();
    void filterValuesAreLiteral_data();
    void filterValuesAreLiteral();
    void badFilterTextRaisesAndKeepsRecords();
    void dateFilterFindsStoredDate_data();
    void dateFilterFindsStoredDate();
    void findKeyPositionsOnFirstMatch();
    void findKeyThatFailsKeepsPosition();
    void recNoUnderFilter();
    void bookmarksSurviveOtherDeletes();
    void deleteMovesToNextRecord();
    void appendPostCancelEdit();
    void truncatesToWidth_data();
    void truncatesToWidth();
    void nullsReadAsZeroFalseEmpty();
    void dateTimeLosesTime();
    void signalsForViews();
    void missingFileIsNotCreated();
    void declaredFieldMissingFailsOpen();
    void openingReadsNoKeys();
    void memoIsReadForTheCurrentRecordOnly();
    void postingKeepsUnreadMemos();
    void blankRowsWithoutReadingTexts();
    void storedForms_data();
    void storedForms();
    void appendWithNothingSetPostsARecord();
    void appendNamesEveryFieldWhereTheFileHasDefaults();
    void editWritesOnlyWhatChanged_data();
    void editWritesOnlyWhatChanged();
    void memoTextsComeBackAsStored_data();
    void memoTextsComeBackAsStored();
    void queryPlaceholders_data();
    void queryPlaceholders();
    void queryBindsByWholeName();
    void queryForgetsValuesOnClose();

private:
    // Opens a table with every field the schema declares, then sets the primary index; the table
    // starts on its first record.
    std::unique_ptr<DataSetTable> table(const QString& name);
    void addReport(int apprentice, int section, int number, const QString& half, const QString& part);

    // Owns the folder of the test file; cleanup resets it after m_db so the connection is closed
    // before the folder is deleted.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DataSetDatabase> m_db;
};

void TstDataSet::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    const QString file = m_dir->filePath(u"t.abs"_s);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"setup"_s);
        db.setDatabaseName(file);
        QVERIFY(db.open());
        createOrvikSchema(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(u"setup"_s);
    // Each test works on its own newly created file, so nothing one test writes is seen by the
    // next.
    m_db = std::make_unique<DataSetDatabase>();
    m_db->setFileName(file);
    m_db->open();

    // Two apprentices; reports inserted out of order so that index order shows.
    addReport(1, 10, 2, u"1. Hälfte"_s, u"A"_s);
    addReport(2, 20, 1, u"1. Hälfte"_s, u"A"_s);
    addReport(1, 10, 1, u"1. Hälfte"_s, u"A"_s);
    addReport(1, 11, 3, u"2. Hälfte"_s, u"B"_s);
    addReport(1, 10, 4, u"1. Hälfte"_s, u"B"_s);
}

void TstDataSet::cleanup()
{
    // The database goes first so its file is closed before the temporary folder removes it.
    m_db.reset();
    m_dir.reset();
}

void TstDataSet::addReport(int apprentice, int section, int number, const QString& half, const QString& part)
{
    // Rows go in through plain SQL, not through DataSetTable, so the tests start from data the
    // layer did not write; fields not named here keep what the schema gives them.
    QSqlQuery q(m_db->sql());
    q.prepare(u"INSERT INTO Berichte (SiNrBenutzer, SiNrAbschnitt, AiNrBericht, AaAbschnitt, AaTeil) "
              "VALUES (?, ?, ?, ?, ?)"_s);
    q.addBindValue(apprentice);
    q.addBindValue(section);
    q.addBindValue(number);
    q.addBindValue(half);
    q.addBindValue(part);
    QVERIFY(q.exec());
}

std::unique_ptr<DataSetTable> TstDataSet::table(const QString& name)
{
    auto t = std::make_unique<DataSetTable>(m_db.get(), name);
    // Fields are declared before open(), which checks them against the file (see
    // declaredFieldMissingFailsOpen).
    for (const FieldDef& f : orvikTable(name).fields)
        t->addField(f);
    t->open();
    t->setIndexName(kPrimaryIndexName);
    return t;
}

// A text given as a string or as UTF-8.
static QString textOfValue(const QVariant& value)
{
    // Lets a test state the expected text when the value under test was given as UTF-8 bytes.
    return value.typeId() == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray()) : value.toString();
}

static QList<int> column(DataSetTable& t, const QString& field)
{
    // Walks the table from first to eof, so the table is left at eof afterwards.
    QList<int> values;
    for (t.first(); !t.eof(); t.next())
        values << t.fieldByName(field).asInteger();
    return values;
}

void TstDataSet::opensInIndexOrder()
{
    auto t = table(u"Berichte"_s);
    QCOMPARE(t->recordCount(), 5);
    // idxPrimaryKey of Berichte: owning half first, then the running number.
    QCOMPARE(column(*t, u"AiNrBericht"_s), (QList<int>{1, 2, 4, 3, 1}));
    // Inserted as sections 10, 20, 10, 11, 10 with numbers 2, 1, 1, 3, 4; sorted by section, then
    // number, they read 10/1, 10/2, 10/4, 11/3, 20/1.
    QCOMPARE(column(*t, u"SiNrAbschnitt"_s), (QList<int>{10, 10, 10, 11, 20}));
}

void TstDataSet::filterOnOff()
{
    auto t = table(u"Berichte"_s);
    // Apprentice 2 owns only report 20/1, so one record is admitted and it is record 1.
    t->setFilter(u"SiNrBenutzer = 2"_s);
    t->setFiltered(true);
    QCOMPARE(t->recordCount(), 1);
    QCOMPARE(t->recNo(), 1);

    // A new text applies at once while the filter is on, on its first record.
    t->setFilter(u"SiNrBenutzer = '1' AND AaAbschnitt = '1. Hälfte' AND AaTeil = 'A'"_s);
    // Apprentice 1, first half, part A admits 10/2 and 10/1 only (10/4 is part B), read in index
    // order as 1, 2.
    QCOMPARE(column(*t, u"AiNrBericht"_s), (QList<int>{1, 2}));
    // Standing on the last record before the new text shows that the change moves back to record
    // 1.
    t->last();
    t->setFilter(u"SiNrBenutzer = 1"_s);
    QCOMPARE(t->recNo(), 1);
    QCOMPARE(t->recordCount(), 4);

    // Switching on again puts the table on its first record.
    t->setRecNo(3);
    t->setFiltered(true);
    QCOMPARE(t->recNo(), 1);

    // Letter case of text values counts.
    t->setFilter(u"SiNrBenutzer = '1' AND AaAbschnitt = '1. hälfte' AND AaTeil = 'A'"_s);
    // The stored value is "1. Hälfte"; the lower-case text admits nothing, and an empty set is at
    // eof.
    QCOMPARE(t->recordCount(), 0);
    QVERIFY(t->eof());

    t->setFiltered(false);
    QCOMPARE(t->recordCount(), 5);
}

void TstDataSet::filterTextWhileOffIsOnlyStored()
{
    auto t = table(u"Berichte"_s);
    // While the filter is off the new text changes nothing; only switching on applies it.
    t->setFilter(u"SiNrBenutzer = 2"_s);
    QCOMPARE(t->recordCount(), 5);
    t->setFiltered(true);
    QCOMPARE(t->recordCount(), 1);
}

void TstDataSet::filterValuesAreLiteral_data()
{
    QTest::addColumn<QString>("name");
    // A quote, a statement separator, a comment marker and an always-true condition, each of which
    // must be taken as a plain name.
    QTest::newRow("quote") << u"O'Brien"_s;
    QTest::newRow("statement") << u"1; DROP TABLE Benutzer"_s;
    QTest::newRow("comment") << u"x' --"_s;
    QTest::newRow("or") << u"' OR '1' = '1"_s;
}

void TstDataSet::filterValuesAreLiteral()
{
    QFETCH(QString, name);
    auto t = table(u"Benutzer"_s);
    // Two users are posted so that a filter that leaked beyond the exact name would admit both.
    for (const QString& n : {name, u"Anna"_s}) {
        t->append();
        t->fieldByName(u"UaName"_s).setValue(n);
        t->post();
    }
    QString quoted = name;
    // Each quote is doubled, as SQL writes a quote inside a text literal.
    quoted.replace(u'\'', u"''"_s);
    t->setFilter(u"UaName = '%1'"_s.arg(quoted));
    t->setFiltered(true);
    QCOMPARE(t->recordCount(), 1);
    QCOMPARE(t->fieldByName(u"UaName"_s).asString(), name);

    // A numeric field compared with such a text admits nothing and breaks nothing.
    t->setFilter(u"SiNrBenutzer = '%1'"_s.arg(quoted));
    QCOMPARE(t->recordCount(), 0);
    t->setFiltered(false);
    QCOMPARE(t->recordCount(), 2);
    // The count still runs, so the Benutzer table still exists after these filters.
    QSqlQuery check(m_db->sql());
    QVERIFY(check.exec(u"SELECT count(*) FROM Benutzer"_s));
}

void TstDataSet::badFilterTextRaisesAndKeepsRecords()
{
    auto t = table(u"Berichte"_s);
    t->setFilter(u"SiNrBenutzer = 1"_s);
    t->setFiltered(true);
    // A second statement in the filter text is refused with a DataSetError; the filter and its
    // four admitted records stay as before.
    QVERIFY_THROWS_EXCEPTION(DataSetError, t->setFilter(u"SiNrBenutzer = 1; DELETE FROM Berichte"_s));
    QCOMPARE(t->filter(), u"SiNrBenutzer = 1"_s);
    QCOMPARE(t->recordCount(), 4);
}

void TstDataSet::dateFilterFindsStoredDate_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<int>>("numbers");
    // The program's day.month.year form and the ISO form must find the same stored date.
    QTest::newRow("as the program writes dates") << u"AdVon = '11.04.2016'"_s << QList<int>{2};
    QTest::newRow("ISO") << u"AdVon = '2016-04-11'"_s << QList<int>{2};
    QTest::newRow("with the apprentice") << u"SiNrBenutzer = '1' AND AdVon = '18.04.2016'"_s << QList<int>{4};
    // Comparison works on the stored ISO dates: on or after 18.04 admits 4 (18.04, section 10) and
    // 3 (25.04, section 11), in index order 4 before 3.
    QTest::newRow("later weeks") << u"AdVon >= '18.04.2016'"_s << QList<int>{4, 3};
    // The 31st of February is no valid date and admits nothing, as does a word.
    QTest::newRow("no such date") << u"AdVon = '31.02.2016'"_s << QList<int>{};
    QTest::newRow("no date") << u"AdVon = 'Montag'"_s << QList<int>{};
}

void TstDataSet::dateFilterFindsStoredDate()
{
    QFETCH(QString, filter);
    QFETCH(QList<int>, numbers);
    auto t = table(u"Berichte"_s);
    // Weeks posted through the table, as the creation of an apprentice does.
    const QHash<int, QDate> weeks = {{2, QDate(2016, 4, 11)}, {4, QDate(2016, 4, 18)}, {3, QDate(2016, 4, 25)}};
    // Reports 2, 4 and 3 of apprentice 1 get the Mondays 11.04, 18.04 and 25.04.2016 through edit
    // and post.
    for (t->first(); !t->eof(); t->next()) {
        const int number = t->fieldByName(u"AiNrBericht"_s).asInteger();
        if (!weeks.contains(number) || t->fieldByName(u"SiNrBenutzer"_s).asInteger() != 1)
            continue;
        t->edit();
        t->fieldByName(u"AdVon"_s).setValue(weeks.value(number));
        t->post();
    }
    t->setFilter(filter);
    t->setFiltered(true);
    QCOMPARE(column(*t, u"AiNrBericht"_s), numbers);
    // The first admitted record must carry the date that was posted for its number.
    if (!numbers.isEmpty()) {
        t->first();
        QCOMPARE(t->fieldByName(u"AdVon"_s).asDate(), weeks.value(numbers.first()));
    }
}

void TstDataSet::findKeyPositionsOnFirstMatch()
{
    auto t = table(u"Berichte"_s);
    // A partial key matches on the leading index fields: section 10 finds 10/1 first.
    QVERIFY(t->findKey({10}));
    QCOMPARE(t->fieldByName(u"AiNrBericht"_s).asInteger(), 1);
    // Section 11 holds only 11/3, the fourth record in index order; 10/4 is the third.
    QVERIFY(t->findKey({11}));
    QCOMPARE(t->recNo(), 4);
    QVERIFY(t->findKey({10, 4}));
    QCOMPARE(t->recNo(), 3);
}

void TstDataSet::findKeyThatFailsKeepsPosition()
{
    auto t = table(u"Berichte"_s);
    t->setRecNo(2);
    // A search that finds nothing leaves the table on record 2.
    QVERIFY(!t->findKey({99}));
    QCOMPARE(t->recNo(), 2);
    // Under a filter the search sees only admitted records.
    t->setFilter(u"SiNrBenutzer = 2"_s);
    t->setFiltered(true);
    // Under the filter only apprentice 2's section 20 is visible, so section 10 is not found.
    QVERIFY(!t->findKey({10}));
    QVERIFY(t->findKey({20}));
}

void TstDataSet::recNoUnderFilter()
{
    auto t = table(u"Berichte"_s);
    t->setFilter(u"SiNrBenutzer = 1"_s);
    t->setFiltered(true);
    QList<int> recNos;
    // Record numbers count within the admitted records: the four of apprentice 1 are 1 to 4, not
    // their places among all five.
    for (t->first(); !t->eof(); t->next())
        recNos << t->recNo();
    QCOMPARE(recNos, (QList<int>{1, 2, 3, 4}));
    t->setFilter(u"SiNrBenutzer = 7"_s);
    // A filter admitting nothing leaves record number 0 and no records.
    QCOMPARE(t->recNo(), 0);
    QCOMPARE(t->recordCount(), 0);
}

void TstDataSet::bookmarksSurviveOtherDeletes()
{
    auto t = table(u"Berichte"_s);
    // The bookmarks mark 11/3 (record 4) and 10/2 (record 2).
    t->setRecNo(4);
    const auto fourth = t->bookmark();
    t->setRecNo(2);
    const auto second = t->bookmark();
    t->first();
    // Deleting 10/1 shifts 11/3 to record 3; its bookmark still finds it.
    t->deleteRecord();
    QVERIFY(t->bookmarkValid(fourth));
    QVERIFY(t->gotoBookmark(fourth));
    QCOMPARE(t->recNo(), 3);
    QVERIFY(t->gotoBookmark(second));
    // The second bookmark's own record is deleted, so the bookmark is invalid and going to it
    // fails without moving from record 1.
    t->deleteRecord();
    QVERIFY(!t->bookmarkValid(second));
    t->first();
    QVERIFY(!t->gotoBookmark(second));
    QCOMPARE(t->recNo(), 1);
}

void TstDataSet::deleteMovesToNextRecord()
{
    auto t = table(u"Berichte"_s);
    t->setRecNo(2);
    // Deleting record 2 (10/2) leaves the table on the record that moves into its place, 10/4.
    t->deleteRecord();
    QCOMPARE(t->recNo(), 2);
    QCOMPARE(t->fieldByName(u"AiNrBericht"_s).asInteger(), 4);
    t->last();
    // Deleting the last of four records leaves three and stands on the new last, record 3.
    t->deleteRecord();
    QCOMPARE(t->recordCount(), 3);
    QCOMPARE(t->recNo(), 3);
    // Emptying the table ends at record 0 and eof; deleting from an empty table throws.
    while (!t->isEmpty())
        t->deleteRecord();
    QCOMPARE(t->recNo(), 0);
    QVERIFY(t->eof());
    QVERIFY_THROWS_EXCEPTION(DataSetError, t->deleteRecord());
}

void TstDataSet::appendPostCancelEdit()
{
    auto t = table(u"Benutzer"_s);
    t->append();
    QCOMPARE(t->state(), DataSetTable::State::Insert);
    t->fieldByName(u"UaName"_s).setValue(u"Erster"_s);
    // Posting gives the new record its key; the second user gets the next key and, being current,
    // is record 2.
    t->post();
    const int first = t->fieldByName(u"SiNrBenutzer"_s).asInteger();
    QVERIFY(first > 0);
    t->append();
    t->fieldByName(u"UaName"_s).setValue(u"Zweiter"_s);
    t->post();
    QCOMPARE(t->fieldByName(u"SiNrBenutzer"_s).asInteger(), first + 1);
    QCOMPARE(t->recNo(), 2);

    t->append();
    t->fieldByName(u"UaName"_s).setValue(u"Verworfen"_s);
    // Cancelling an append discards the record and returns to the one current before.
    t->cancel();
    QCOMPARE(t->recordCount(), 2);
    QCOMPARE(t->fieldByName(u"UaName"_s).asString(), u"Zweiter"_s);

    t->first();
    t->edit();
    t->fieldByName(u"UaName"_s).setValue(u"Geändert"_s);
    // Cancelling an edit restores the value read before; the posted change is then read back from
    // the file by refresh().
    t->cancel();
    QCOMPARE(t->fieldByName(u"UaName"_s).asString(), u"Erster"_s);
    t->edit();
    t->fieldByName(u"UaName"_s).setValue(u"Geändert"_s);
    t->post();
    t->refresh();
    QCOMPARE(t->fieldByName(u"UaName"_s).asString(), u"Geändert"_s);

    // Writing outside edit state is an error, not a silent loss.
    QVERIFY_THROWS_EXCEPTION(DataSetError, t->fieldByName(u"UaName"_s).setValue(u"x"_s));
}

void TstDataSet::truncatesToWidth_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("stored");
    // The rows expect UaName to hold 40 characters.
    const QString forty(40, u'a');
    QTest::newRow("shorter") << u"Anna"_s << u"Anna"_s;
    QTest::newRow("exact") << forty << forty;
    QTest::newRow("longer") << forty + u"bcd"_s << forty;
    // Width counts characters: 45 umlauts keep 40, though each takes two bytes in UTF-8.
    QTest::newRow("umlauts") << QString(45, QChar(0xE4)) << QString(40, QChar(0xE4));
    // A character outside the basic plane is not split at the edge.
    QTest::newRow("surrogate at the edge") << QString(39, u'a') + u"\U0001F600"_s << QString(39, u'a');
}

void TstDataSet::truncatesToWidth()
{
    QFETCH(QString, value);
    QFETCH(QString, stored);
    auto t = table(u"Benutzer"_s);
    t->append();
    t->fieldByName(u"UaName"_s).setValue(value);
    t->post();
    t->refresh();
    QCOMPARE(t->fieldByName(u"UaName"_s).asString(), stored);
}

void TstDataSet::nullsReadAsZeroFalseEmpty()
{
    auto t = table(u"Berichte"_s);
    // A freshly inserted report has no memo, week number, flag or date; each reads as empty, 0,
    // false or an invalid date.
    const DataSetField& text = t->fieldByName(u"AaInhaltBerichtsheft"_s);
    QVERIFY(text.isNull());
    QCOMPARE(text.asString(), QString());
    QCOMPARE(t->fieldByName(u"AiNrWoche"_s).asInteger(), 0);
    QCOMPARE(t->fieldByName(u"AbUEBA"_s).asBoolean(), false);
    QVERIFY(!t->fieldByName(u"AdVon"_s).asDate().isValid());
    // Fragen has no records; a field still reads as the empty text.
    auto empty = table(u"Fragen"_s);
    QCOMPARE(empty->fieldByName(u"AaBezeichnung"_s).asString(), QString());
}

void TstDataSet::dateTimeLosesTime()
{
    auto t = table(u"Benutzer"_s);
    t->append();
    // The time 23:59 is dropped without moving the date to the next day.
    t->fieldByName(u"UdAusbildungsbeginn"_s).setValue(QDateTime(QDate(2016, 4, 13), QTime(23, 59)));
    t->post();
    t->refresh();
    QCOMPARE(t->fieldByName(u"UdAusbildungsbeginn"_s).value(), QVariant(QDate(2016, 4, 13)));
}

void TstDataSet::signalsForViews()
{
    auto t = table(u"Berichte"_s);
    QSignalSpy records(t.get(), &DataSetTable::recordsChanged);
    QSignalSpy current(t.get(), &DataSetTable::currentChanged);
    // Moving only changes the current record; recordsChanged is emitted once, on post.
    t->next();
    QCOMPARE(records.count(), 0);
    QVERIFY(current.count() >= 1);
    t->edit();
    t->fieldByName(u"AbUEBA"_s).setValue(true);
    t->post();
    QCOMPARE(records.count(), 1);
    // valueAt counts rows from 0, so the current record is row recNo - 1.
    QCOMPARE(t->valueAt(t->recNo() - 1, t->fieldByName(u"AbUEBA"_s).index()), QVariant(true));
}

void TstDataSet::missingFileIsNotCreated()
{
    DataSetDatabase db;
    const QString file = m_dir->filePath(u"missing.abs"_s);
    db.setFileName(file);
    // Opening a missing file throws instead of letting SQLite create an empty one.
    QVERIFY_THROWS_EXCEPTION(DataSetError, db.open());
    QVERIFY(!QFile::exists(file));
}

void TstDataSet::declaredFieldMissingFailsOpen()
{
    DataSetTable t(m_db.get(), u"Benutzer"_s);
    t.addField(FieldDef{u"SiNrBenutzer"_s, FieldType::AutoInc, 0});
    // A declared field the file lacks makes open fail and leaves the table inactive; an unknown
    // table fails too.
    t.addField(FieldDef{u"UaGibtEsNicht"_s, FieldType::String, 10});
    QVERIFY_THROWS_EXCEPTION(DataSetError, t.open());
    QVERIFY(!t.active());
    DataSetTable none(m_db.get(), u"GibtEsNicht"_s);
    QVERIFY_THROWS_EXCEPTION(DataSetError, none.open());
}

void TstDataSet::openingReadsNoKeys()
{
    // Counts SELECTs on Berichte that name the key column SiNrBericht.
    SqlTrace trace(m_db->sql());
    DataSetTable t(m_db.get(), u"Berichte"_s);
    t.open();
    t.first();
    t.setIndexName(kPrimaryIndexName);
    t.setFilter(u"SiNrBenutzer = 1"_s);
    t.setFiltered(true);
    const auto keyReads = [&trace] {
        return trace.selectsFrom(u"Berichte"_s).count(QStringList{u"\"SiNrBericht\""_s});
    };
    // Opening, moving, setting the index and switching on the filter send no key read yet.
    QCOMPARE(keyReads(), 0);
    // Looking at the table reads the keys its filter admits, once.
    QCOMPARE(t.fieldByName(u"AiNrBericht"_s).asInteger(), 1);
    QCOMPARE(t.recordCount(), 4);
    QCOMPARE(keyReads(), 1);
    QVERIFY(trace.statements().filter(u"\"Berichte\" WHERE \"SiNrBenutzer\" = "_s).size() == 1);
}

void TstDataSet::memoIsReadForTheCurrentRecordOnly()
{
    auto t = table(u"Berichte"_s);
    // Each report gets a 100000-character memo ending in its record number.
    const QString text = QString(100000, u'x');
    for (t->first(); !t->eof(); t->next()) {
        t->edit();
        t->fieldByName(u"AaInhaltBerichtsheft"_s).setValue(text + QString::number(t->recNo()));
        t->post();
    }
    t->refresh();

    SqlTrace trace(m_db->sql());
    // Walking the records and asking isBlankAt send no statement that selects the memo or checks
    // its kind.
    QCOMPARE(column(*t, u"AiNrBericht"_s), (QList<int>{1, 2, 4, 3, 1}));
    for (int row = 0; row < t->rowCount(); ++row)
        QVERIFY(!t->isBlankAt(row, t->fieldByName(u"AaInhaltBerichtsheft"_s).index()));
    // The memos of a record are read after a look at their kinds (the texts
    // themselves straight from the file, which the trace does not show).
    const QString memoRead = u"typeof(\"AaInhaltBerichtsheft\"), typeof(\"UmVermerke\")"_s;
    QVERIFY(!trace.statements().join(u'\n').contains(u"\"AaInhaltBerichtsheft\","_s));
    QVERIFY(!trace.statements().join(u'\n').contains(u"\"AaInhaltBerichtsheft\" FROM"_s));
    QVERIFY(!trace.statements().join(u'\n').contains(memoRead));

    // Going to record 3 reads its memo after one statement on the kinds of both memo fields.
    t->setRecNo(3);
    QCOMPARE(t->fieldByName(u"AaInhaltBerichtsheft"_s).asString(), text + u"3"_s);
    QCOMPARE(trace.statements().filter(memoRead).size(), 1);
    // Row 0 is record 1, whose text ends in "1".
    QCOMPARE(t->valueAt(0, t->fieldByName(u"AaInhaltBerichtsheft"_s).index()).toString(), text + u"1"_s);
}

void TstDataSet::postingKeepsUnreadMemos()
{
    auto t = table(u"Berichte"_s);
    // Record 2 gets both memos; after refresh the texts are no longer held in memory.
    t->setRecNo(2);
    t->edit();
    t->fieldByName(u"AaInhaltBerichtsheft"_s).setValue(u"{\\rtf1 Woche}"_s);
    t->fieldByName(u"UmVermerke"_s).setValue(u"Vermerk"_s);
    t->post();
    t->refresh();
    t->setRecNo(2);
    // Only a flag changes; the texts, never read, stay as they were.
    t->edit();
    t->fieldByName(u"AbUEBA"_s).setValue(true);
    t->post();
    t->refresh();
    t->setRecNo(2);
    QCOMPARE(t->fieldByName(u"AaInhaltBerichtsheft"_s).asString(), u"{\\rtf1 Woche}"_s);
    QCOMPARE(t->fieldByName(u"UmVermerke"_s).asString(), u"Vermerk"_s);
    QVERIFY(t->fieldByName(u"AbUEBA"_s).asBoolean());
}

void TstDataSet::blankRowsWithoutReadingTexts()
{
    auto t = table(u"Berichte"_s);
    const int text = t->fieldByName(u"AaInhaltBerichtsheft"_s).index();
    const int part = t->fieldByName(u"AaTeil"_s).index();
    // Records 1 to 4 get null, empty, "x" and a single space; only the first two count as blank,
    // the space does not.
    const QStringList written = {QString(), u""_s, u"x"_s, u" "_s};
    for (int i = 0; i < written.size(); ++i) {
        t->setRecNo(i + 1);
        t->edit();
        t->fieldByName(u"AaInhaltBerichtsheft"_s).setValue(written.at(i));
        t->fieldByName(u"AaTeil"_s).setValue(written.at(i));
        t->post();
    }
    t->refresh();
    for (int i = 0; i < written.size(); ++i) {
        QCOMPARE(t->isBlankAt(i, text), written.at(i).isEmpty());
        QCOMPARE(t->isBlankAt(i, part), written.at(i).isEmpty());
    }
    // Row 4, the fifth record, never got a text; row 99 lies beyond the records, and both read as
    // blank.
    QVERIFY(t->isBlankAt(4, text));
    QVERIFY(t->isBlankAt(99, part));
    // An emptied text reads as the empty text, as one never written does.
    t->setRecNo(2);
    QCOMPARE(t->fieldByName(u"AaInhaltBerichtsheft"_s).asString(), QString());
}

void TstDataSet::storedForms_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("read");
    // Each row gives the field type, the value set, its expected SQL form and the value read back
    // from that form.
    const auto row = [](const char* name, FieldType type, QVariant value, QVariant stored, QVariant read) {
        QTest::newRow(name) << int(type) << value << stored << read;
    };
    // Dates are stored as ISO text, the year padded to four digits; a text in the program's date
    // form is parsed first.
    row("date", FieldType::Date, QDate(2016, 4, 11), u"2016-04-11"_s, QDate(2016, 4, 11));
    row("date-time keeps its date", FieldType::Date, QDateTime(QDate(2016, 4, 13), QTime(23, 59)), u"2016-04-13"_s,
        QDate(2016, 4, 13));
    row("date as the program writes it", FieldType::Date, u"11.04.2016"_s, u"2016-04-11"_s, QDate(2016, 4, 11));
    row("early date", FieldType::Date, QDate(812, 1, 2), u"0812-01-02"_s, QDate(812, 1, 2));
    // An impossible date or a non-number text becomes null both ways; a whole-number double or a
    // padded number text stores as a 64-bit integer.
    row("no date", FieldType::Date, u"31.02.2016"_s, QVariant(), QVariant());
    row("whole number", FieldType::Integer, 12.0, qint64(12), 12);
    row("number text", FieldType::Integer, u" 12 "_s, qint64(12), 12);
    row("no number", FieldType::Integer, u"zwölf"_s, QVariant(), QVariant());
    // Booleans are stored as 1 and 0; the word "False" reads as false.
    row("Boolean", FieldType::Boolean, true, 1, true);
    row("Boolean word", FieldType::Boolean, u"False"_s, 0, false);
    row("text", FieldType::String, u"O'Brien"_s, u"O'Brien"_s, u"O'Brien"_s);
    // An empty String stays an empty text, while an empty Memo is stored as null.
    row("empty text", FieldType::String, u""_s, u""_s, u""_s);
    row("empty memo is null", FieldType::Memo, u""_s, QVariant(), QVariant());
}

void TstDataSet::storedForms()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, read);
    const QVariant sql = toSql(FieldType(type), value);
    // Null-ness is compared first; values are compared only where a non-null form is expected.
    QCOMPARE(sql.isNull(), stored.isNull());
    if (!stored.isNull())
        QCOMPARE(sql, stored);
    const QVariant back = fromSql(FieldType(type), sql);
    QCOMPARE(back.isNull(), read.isNull());
    if (!read.isNull())
        QCOMPARE(back, read);
}

void TstDataSet::appendWithNothingSetPostsARecord()
{
    // Posting an append with no field set still inserts a record with a new key and a null text.
    auto t = table(u"Fragen"_s);
    t->append();
    t->post();
    QCOMPARE(t->recordCount(), 1);
    QVERIFY(t->fieldByName(u"SiNrFragen"_s).asInteger() > 0);
    QVERIFY(t->fieldByName(u"AaBezeichnung"_s).isNull());
    t->append();
    t->fieldByName(u"AaBezeichnung"_s).setValue(u"Frage"_s);
    t->post();
    t->refresh();
    QCOMPARE(t->recordCount(), 2);
    t->last();
    QCOMPARE(t->fieldByName(u"AaBezeichnung"_s).asString(), u"Frage"_s);
    QVERIFY(t->fieldByName(u"AaFrage"_s).isNull());
}

// A field left unset is null in the new record even where the file would
// give the column a default; a field set is stored as set.
void TstDataSet::appendNamesEveryFieldWhereTheFileHasDefaults()
{
    QSqlQuery create(m_db->sql());
    // The new table gives AaName and AiZahl column defaults, to show that the layer does not let
    // them apply.
    QVERIFY(create.exec(u"CREATE TABLE Vorgaben (SiNr INTEGER PRIMARY KEY AUTOINCREMENT, "
                        "AaName VARCHAR(20) DEFAULT 'vorgegeben', AiZahl INTEGER DEFAULT 7, UaText TEXT)"_s));
    DataSetTable t(m_db.get(), u"Vorgaben"_s);
    t.open();
    t.append();
    t.fieldByName(u"AiZahl"_s).setValue(3);
    t.post();
    t.append();
    t.fieldByName(u"AaName"_s).setValue(u"gesetzt"_s);
    t.fieldByName(u"UaText"_s).setValue(u"Text"_s);
    t.post();

    QSqlQuery stored(m_db->sql());
    QVERIFY(stored.exec(u"SELECT AaName, AiZahl, UaText FROM Vorgaben ORDER BY SiNr"_s));
    QVERIFY(stored.next());
    // First record: AaName is null despite its default, AiZahl holds the 3 that was set.
    QVERIFY(stored.value(0).isNull());
    QCOMPARE(stored.value(1).toInt(), 3);
    QVERIFY(stored.value(2).isNull());
    QVERIFY(stored.next());
    QCOMPARE(stored.value(0).toString(), u"gesetzt"_s);
    // Second record: AiZahl is null despite the default 7.
    QVERIFY(stored.value(1).isNull());
    QCOMPARE(stored.value(2).toString(), u"Text"_s);
}

void TstDataSet::editWritesOnlyWhatChanged_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QStringList>("written");
    // Setting nothing, or setting a value equal to the stored one, must send no UPDATE of that
    // column.
    QTest::newRow("nothing") << QString() << QVariant() << QStringList();
    QTest::newRow("a flag as it was") << u"AbUEBA"_s << QVariant(false) << QStringList();
    QTest::newRow("the text as it was") << u"AaInhaltBerichtsheft"_s << QVariant(u"{\\rtf1 Woche}"_s) << QStringList();
    QTest::newRow("a flag") << u"AbUEBA"_s << QVariant(true) << QStringList{u"AbUEBA"_s};
    QTest::newRow("a number") << u"AiNrBericht"_s << QVariant(7) << QStringList{u"AiNrBericht"_s};
    QTest::newRow("the text") << u"AaInhaltBerichtsheft"_s << QVariant(u"{\\rtf1 Neu}"_s)
                              << QStringList{u"AaInhaltBerichtsheft"_s};
    // The same new text given as UTF-8 bytes is a change like the string form.
    QTest::newRow("the text as UTF-8") << u"AaInhaltBerichtsheft"_s << QVariant(u"{\\rtf1 Neu}"_s.toUtf8())
                                       << QStringList{u"AaInhaltBerichtsheft"_s};
    // Emptying the memo is a change; the column ends as null.
    QTest::newRow("the text emptied") << u"AaInhaltBerichtsheft"_s << QVariant(QString())
                                      << QStringList{u"AaInhaltBerichtsheft"_s};
}

void TstDataSet::editWritesOnlyWhatChanged()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QStringList, written);
    auto t = table(u"Berichte"_s);
    t->setRecNo(2);
    t->edit();
    // Record 2 starts with a known text and flag, posted and read back from the file.
    t->fieldByName(u"AaInhaltBerichtsheft"_s).setValue(u"{\\rtf1 Woche}"_s);
    t->fieldByName(u"AbUEBA"_s).setValue(false);
    t->post();
    t->refresh();
    t->setRecNo(2);
    // The bookmark is used below as the record's SiNrBericht to read the row directly.
    const qint64 key = t->bookmark();
    const int number = t->fieldByName(u"AiNrBericht"_s).asInteger();

    SqlTrace trace(m_db->sql());
    t->edit();
    if (!field.isEmpty())
        t->fieldByName(field).setValue(value);
    t->post();
    QStringList columns;
    // Collects the assigned column names of each UPDATE from the part before WHERE, so the key
    // compared there is not counted.
    static const QRegularExpression assignment(u"\"(\\w+)\" = \\?"_s);
    for (const QString& statement : trace.statements()) {
        QVERIFY2(!statement.startsWith(u"INSERT"_s) && !statement.startsWith(u"DELETE"_s), qPrintable(statement));
        if (statement.startsWith(u"UPDATE"_s)) {
            for (const QRegularExpressionMatch& m : assignment.globalMatch(statement.section(u" WHERE "_s, 0, 0)))
                columns << m.captured(1);
        }
    }
    QCOMPARE(columns, written);

    // The record holds what was set, and the rest as it was.
    QSqlQuery q(m_db->sql());
    q.prepare(u"SELECT AaInhaltBerichtsheft, typeof(AaInhaltBerichtsheft), AbUEBA, AiNrBericht FROM Berichte "
              "WHERE SiNrBericht = ?"_s);
    q.addBindValue(key);
    QVERIFY(q.exec() && q.next());
    const bool text = field == u"AaInhaltBerichtsheft"_s;
    const QString expectedText = text ? textOfValue(value) : u"{\\rtf1 Woche}"_s;
    QCOMPARE(q.value(0).toString(), expectedText);
    // typeof reports "null" when the text was emptied, since an empty memo is stored as null.
    QCOMPARE(q.value(1).toString(), expectedText.isEmpty() ? u"null"_s : u"text"_s);
    QCOMPARE(q.value(2).toBool(), field == u"AbUEBA"_s && value.toBool());
    // The report number is compared with the value set, or else with the number read before the
    // edit.
    QCOMPARE(q.value(3).toInt(), field == u"AiNrBericht"_s ? value.toInt() : number);
    QCOMPARE(t->fieldByName(u"AaInhaltBerichtsheft"_s).asString(), expectedText);
}

void TstDataSet::memoTextsComeBackAsStored_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("read");
    // Rows cover RTF, non-Latin and astral characters, a 3000000-character text, an integer and
    // null.
    QTest::newRow("RTF") << QVariant(u"{\\rtf1\\ansi Kamin}"_s) << u"{\\rtf1\\ansi Kamin}"_s;
    QTest::newRow("umlauts and emoji") << QVariant(u"Grüße aus Köln 😀 – „gut“"_s) << u"Grüße aus Köln 😀 – „gut“"_s;
    QTest::newRow("a long text") << QVariant(QString(3000000, u'ä')) << QString(3000000, u'ä');
    QTest::newRow("a number") << QVariant(42) << u"42"_s;
    QTest::newRow("nothing") << QVariant() << QString();
}

// A memo written by another program (any type SQLite holds) reads as its text,
// in UTF-8 as the file holds it.
void TstDataSet::memoTextsComeBackAsStored()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, read);
    QSqlQuery q(m_db->sql());
    // Report 3 of section 11 is written directly, as another program would write it; SQLite keeps
    // 42 as an integer.
    q.prepare(u"UPDATE Berichte SET AaInhaltBerichtsheft = ?, UmVermerke = 'Vermerk' WHERE AiNrBericht = 3"_s);
    q.addBindValue(stored);
    QVERIFY(q.exec());
    auto t = table(u"Berichte"_s);
    QVERIFY(t->findKey({11, 3}));
    QCOMPARE(t->fieldByName(u"AaInhaltBerichtsheft"_s).asString(), read);
    QCOMPARE(t->fieldByName(u"AaInhaltBerichtsheft"_s).asUtf8(), read.toUtf8());
    // The memo reads as null exactly when nothing was stored.
    QCOMPARE(t->fieldByName(u"AaInhaltBerichtsheft"_s).isNull(), read.isEmpty());
    QCOMPARE(t->fieldByName(u"UmVermerke"_s).asString(), u"Vermerk"_s);
}

void TstDataSet::queryPlaceholders_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QStringList>("names");
    auto row = [](const char* name, const QString& statement, const QStringList& names) {
        QTest::newRow(name) << statement << names;
    };
    // Each distinct name is listed once, in the order of its first use.
    row("none", u"SELECT * FROM Lehrplan"_s, {});
    row("one", u"WHERE a = :half"_s, {u":half"_s});
    row("longer name is another", u"WHERE a = :halfYear AND b = :half"_s, {u":halfYear"_s, u":half"_s});
    row("each once", u":a + :a_1 + :a"_s, {u":a"_s, u":a_1"_s});
    row("ends at a non-name character", u"(:x),:y;"_s, {u":x"_s, u":y"_s});
    // Colons inside text literals, quoted names and comments do not start placeholders; an
    // unclosed text or comment hides the rest.
    row("in a text", u"WHERE a = ':half' AND b = :b"_s, {u":b"_s});
    row("doubled quote in a text", u"WHERE a = 'it'':s :x' AND b = :b"_s, {u":b"_s});
    row("in a quoted name", u"SELECT \"x:y\", `:z`, [:w] FROM t"_s, {});
    row("in comments", u"SELECT 1 -- :gone\n, :here /* :gone */"_s, {u":here"_s});
    row("unclosed text", u"WHERE a = :a AND b = ':b"_s, {u":a"_s});
    row("unclosed comment", u"/* :a"_s, {});
    // A colon must be followed by a Latin letter or underscore; a digit or space makes no name,
    // and a non-Latin letter ends one.
    row("colon without name", u"a : b :1 :"_s, {});
    row("non-latin letter ends the name", u":aä"_s, {u":a"_s});
}

void TstDataSet::queryPlaceholders()
{
    QFETCH(QString, statement);
    QFETCH(QStringList, names);
    QCOMPARE(sqlPlaceholders(statement), names);
}

void TstDataSet::queryBindsByWholeName()
{
    auto t = table(u"Berichte"_s);
    DataSetQuery query(m_db.get());
    // Binding ":half" must not fill the front of ":halfYear": section 10 of apprentice 1 holds 1,
    // 2 and 4.
    query.sql() << u"SELECT AiNrBericht FROM Berichte"_s
                << u"WHERE SiNrAbschnitt = :half AND SiNrBenutzer = :halfYear ORDER BY AiNrBericht"_s;
    query.bindValue(u":halfYear"_s, 1);
    query.bindValue(u":half"_s, 10);
    query.open();
    QList<int> numbers;
    for (query.first(); !query.eof(); query.next())
        numbers << query.asInteger(u"AiNrBericht"_s);
    QCOMPARE(numbers, (QList<int>{1, 2, 4}));
    query.close();

    // A value for ":half" is no value for ":halfYear": the statement does not run with an empty one.
    query.sql() = QStringList{u"SELECT AiNrBericht FROM Berichte WHERE SiNrBenutzer = :halfYear"_s};
    // Only ":half" has a value, so ":halfYear" stays unbound and open throws, leaving the query
    // inactive.
    query.bindValue(u":half"_s, 1);
    QVERIFY_THROWS_EXCEPTION(DataSetError, query.open());
    QVERIFY(!query.active());
    query.close();
    // Both are bound but the statement has no ":half"; a value for a name the statement lacks also
    // makes open throw.
    query.bindValue(u":halfYear"_s, 1);
    query.bindValue(u":half"_s, 1);
    QVERIFY_THROWS_EXCEPTION(DataSetError, query.open());
}

void TstDataSet::queryForgetsValuesOnClose()
{
    auto t = table(u"Berichte"_s);
    DataSetQuery query(m_db.get());
    query.sql() << u"SELECT count(*) AS n FROM Berichte WHERE SiNrBenutzer = :who"_s;
    query.bindValue(u":who"_s, 1);
    query.open();
    QCOMPARE(query.asInteger(u"n"_s), 4);
    // Opening again without closing keeps the bound value.
    query.open(); // opened again, the same value
    QCOMPARE(query.asInteger(u"n"_s), 4);
    query.close();

    // The next statement of the shared query runs only with its own values.
    try {
        // After close the values are gone, so the same statement fails naming ":who".
        query.open();
        QFAIL("no error");
    } catch (const DataSetError& e) {
        QVERIFY2(e.message().contains(u"':who' hat keinen Wert"_s), qPrintable(e.message()));
    }
    query.close();
    // A statement without placeholders opens with no values bound and counts all five reports.
    query.sql() = QStringList{u"SELECT count(*) AS n FROM Berichte"_s};
    query.open();
    QCOMPARE(query.asInteger(u"n"_s), 5);
}

ORVIK_TEST_GUILESS_MAIN(TstDataSet)
#include "tst_dataset.moc"
