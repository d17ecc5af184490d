#include "data/dataset.h"
#include "data/schema.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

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

private:
    std::unique_ptr<DataSetTable> table(const QString& name);
    void addReport(int benutzer, int abschnitt, int nr, const QString& half, const QString& teil);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DataSetDatabase> m_db;
};

void TstDataSet::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    const QString file = m_dir->filePath(QStringLiteral("t.abs"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        createOrvikSchema(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));
    m_db = std::make_unique<DataSetDatabase>();
    m_db->setFileName(file);
    m_db->connect();

    // Two apprentices; reports inserted out of order so that index order shows.
    addReport(1, 10, 2, QStringLiteral("1. Hälfte"), QStringLiteral("A"));
    addReport(2, 20, 1, QStringLiteral("1. Hälfte"), QStringLiteral("A"));
    addReport(1, 10, 1, QStringLiteral("1. Hälfte"), QStringLiteral("A"));
    addReport(1, 11, 3, QStringLiteral("2. Hälfte"), QStringLiteral("B"));
    addReport(1, 10, 4, QStringLiteral("1. Hälfte"), QStringLiteral("B"));
}

void TstDataSet::cleanup()
{
    m_db.reset();
    m_dir.reset();
}

void TstDataSet::addReport(int benutzer, int abschnitt, int nr, const QString& half, const QString& teil)
{
    QSqlQuery q(m_db->sql());
    q.prepare(QStringLiteral("INSERT INTO Berichte (SiNrBenutzer, SiNrAbschnitt, AiNrBericht, AaAbschnitt, AaTeil) "
                             "VALUES (?, ?, ?, ?, ?)"));
    q.addBindValue(benutzer);
    q.addBindValue(abschnitt);
    q.addBindValue(nr);
    q.addBindValue(half);
    q.addBindValue(teil);
    QVERIFY(q.exec());
}

std::unique_ptr<DataSetTable> TstDataSet::table(const QString& name)
{
    auto t = std::make_unique<DataSetTable>(m_db.get(), name);
    for (const FieldDef& f : orvikTable(name).fields)
        t->addField(f);
    t->open();
    t->setIndexName(kPrimaryIndexName);
    return t;
}

static QList<int> column(DataSetTable& t, const QString& field)
{
    QList<int> values;
    for (t.first(); !t.eof(); t.next())
        values << t.fieldByName(field).asInteger();
    return values;
}

void TstDataSet::opensInIndexOrder()
{
    auto t = table(QStringLiteral("Berichte"));
    QCOMPARE(t->recordCount(), 5);
    // idxPrimaryKey of Berichte: owning half first, then the running number.
    QCOMPARE(column(*t, QStringLiteral("AiNrBericht")), (QList<int>{1, 2, 4, 3, 1}));
    QCOMPARE(column(*t, QStringLiteral("SiNrAbschnitt")), (QList<int>{10, 10, 10, 11, 20}));
}

void TstDataSet::filterOnOff()
{
    auto t = table(QStringLiteral("Berichte"));
    t->setFilter(QStringLiteral("SiNrBenutzer = 2"));
    t->setFiltered(true);
    QCOMPARE(t->recordCount(), 1);
    QCOMPARE(t->recNo(), 1);

    // A new text applies at once while the filter is on, on its first record.
    t->setFilter(QStringLiteral("SiNrBenutzer = '1' AND AaAbschnitt = '1. Hälfte' AND AaTeil = 'A'"));
    QCOMPARE(column(*t, QStringLiteral("AiNrBericht")), (QList<int>{1, 2}));
    t->last();
    t->setFilter(QStringLiteral("SiNrBenutzer = 1"));
    QCOMPARE(t->recNo(), 1);
    QCOMPARE(t->recordCount(), 4);

    // Switching on again puts the table on its first record.
    t->setRecNo(3);
    t->setFiltered(true);
    QCOMPARE(t->recNo(), 1);

    // Letter case of text values counts.
    t->setFilter(QStringLiteral("SiNrBenutzer = '1' AND AaAbschnitt = '1. hälfte' AND AaTeil = 'A'"));
    QCOMPARE(t->recordCount(), 0);
    QVERIFY(t->eof());

    t->setFiltered(false);
    QCOMPARE(t->recordCount(), 5);
}

void TstDataSet::filterTextWhileOffIsOnlyStored()
{
    auto t = table(QStringLiteral("Berichte"));
    t->setFilter(QStringLiteral("SiNrBenutzer = 2"));
    QCOMPARE(t->recordCount(), 5);
    t->setFiltered(true);
    QCOMPARE(t->recordCount(), 1);
}

void TstDataSet::filterValuesAreLiteral_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("quote") << QStringLiteral("O'Brien");
    QTest::newRow("statement") << QStringLiteral("1; DROP TABLE Benutzer");
    QTest::newRow("comment") << QStringLiteral("x' --");
    QTest::newRow("or") << QStringLiteral("' OR '1' = '1");
}

void TstDataSet::filterValuesAreLiteral()
{
    QFETCH(QString, name);
    auto t = table(QStringLiteral("Benutzer"));
    for (const QString& n : {name, QStringLiteral("Anna")}) {
        t->append();
        t->fieldByName(QStringLiteral("UaName")).setValue(n);
        t->post();
    }
    QString quoted = name;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    t->setFilter(QStringLiteral("UaName = '%1'").arg(quoted));
    t->setFiltered(true);
    QCOMPARE(t->recordCount(), 1);
    QCOMPARE(t->fieldByName(QStringLiteral("UaName")).asString(), name);

    // A numeric field compared with such a text admits nothing and breaks nothing.
    t->setFilter(QStringLiteral("SiNrBenutzer = '%1'").arg(quoted));
    QCOMPARE(t->recordCount(), 0);
    t->setFiltered(false);
    QCOMPARE(t->recordCount(), 2);
    QSqlQuery check(m_db->sql());
    QVERIFY(check.exec(QStringLiteral("SELECT count(*) FROM Benutzer")));
}

void TstDataSet::badFilterTextRaisesAndKeepsRecords()
{
    auto t = table(QStringLiteral("Berichte"));
    t->setFilter(QStringLiteral("SiNrBenutzer = 1"));
    t->setFiltered(true);
    QVERIFY_THROWS_EXCEPTION(DataSetError, t->setFilter(QStringLiteral("SiNrBenutzer = 1; DELETE FROM Berichte")));
    QCOMPARE(t->filter(), QStringLiteral("SiNrBenutzer = 1"));
    QCOMPARE(t->recordCount(), 4);
}

void TstDataSet::findKeyPositionsOnFirstMatch()
{
    auto t = table(QStringLiteral("Berichte"));
    QVERIFY(t->findKey({10}));
    QCOMPARE(t->fieldByName(QStringLiteral("AiNrBericht")).asInteger(), 1);
    QVERIFY(t->findKey({11}));
    QCOMPARE(t->recNo(), 4);
    QVERIFY(t->findKey({10, 4}));
    QCOMPARE(t->recNo(), 3);
}

void TstDataSet::findKeyThatFailsKeepsPosition()
{
    auto t = table(QStringLiteral("Berichte"));
    t->setRecNo(2);
    QVERIFY(!t->findKey({99}));
    QCOMPARE(t->recNo(), 2);
    // Under a filter the search sees only admitted records.
    t->setFilter(QStringLiteral("SiNrBenutzer = 2"));
    t->setFiltered(true);
    QVERIFY(!t->findKey({10}));
    QVERIFY(t->findKey({20}));
}

void TstDataSet::recNoUnderFilter()
{
    auto t = table(QStringLiteral("Berichte"));
    t->setFilter(QStringLiteral("SiNrBenutzer = 1"));
    t->setFiltered(true);
    QList<int> recNos;
    for (t->first(); !t->eof(); t->next())
        recNos << t->recNo();
    QCOMPARE(recNos, (QList<int>{1, 2, 3, 4}));
    t->setFilter(QStringLiteral("SiNrBenutzer = 7"));
    QCOMPARE(t->recNo(), 0);
    QCOMPARE(t->recordCount(), 0);
}

void TstDataSet::bookmarksSurviveOtherDeletes()
{
    auto t = table(QStringLiteral("Berichte"));
    t->setRecNo(4);
    const auto fourth = t->bookmark();
    t->setRecNo(2);
    const auto second = t->bookmark();
    t->first();
    t->deleteRecord();
    QVERIFY(t->bookmarkValid(fourth));
    QVERIFY(t->gotoBookmark(fourth));
    QCOMPARE(t->recNo(), 3);
    QVERIFY(t->gotoBookmark(second));
    t->deleteRecord();
    QVERIFY(!t->bookmarkValid(second));
    t->first();
    QVERIFY(!t->gotoBookmark(second));
    QCOMPARE(t->recNo(), 1);
}

void TstDataSet::deleteMovesToNextRecord()
{
    auto t = table(QStringLiteral("Berichte"));
    t->setRecNo(2);
    t->deleteRecord();
    QCOMPARE(t->recNo(), 2);
    QCOMPARE(t->fieldByName(QStringLiteral("AiNrBericht")).asInteger(), 4);
    t->last();
    t->deleteRecord();
    QCOMPARE(t->recordCount(), 3);
    QCOMPARE(t->recNo(), 3);
    while (!t->isEmpty())
        t->deleteRecord();
    QCOMPARE(t->recNo(), 0);
    QVERIFY(t->eof());
    QVERIFY_THROWS_EXCEPTION(DataSetError, t->deleteRecord());
}

void TstDataSet::appendPostCancelEdit()
{
    auto t = table(QStringLiteral("Benutzer"));
    t->append();
    QCOMPARE(t->state(), DataSetTable::State::Insert);
    t->fieldByName(QStringLiteral("UaName")).setValue(QStringLiteral("Erster"));
    t->post();
    const int first = t->fieldByName(QStringLiteral("SiNrBenutzer")).asInteger();
    QVERIFY(first > 0);
    t->append();
    t->fieldByName(QStringLiteral("UaName")).setValue(QStringLiteral("Zweiter"));
    t->post();
    QCOMPARE(t->fieldByName(QStringLiteral("SiNrBenutzer")).asInteger(), first + 1);
    QCOMPARE(t->recNo(), 2);

    t->append();
    t->fieldByName(QStringLiteral("UaName")).setValue(QStringLiteral("Verworfen"));
    t->cancel();
    QCOMPARE(t->recordCount(), 2);
    QCOMPARE(t->fieldByName(QStringLiteral("UaName")).asString(), QStringLiteral("Zweiter"));

    t->first();
    t->edit();
    t->fieldByName(QStringLiteral("UaName")).setValue(QStringLiteral("Geändert"));
    t->cancel();
    QCOMPARE(t->fieldByName(QStringLiteral("UaName")).asString(), QStringLiteral("Erster"));
    t->edit();
    t->fieldByName(QStringLiteral("UaName")).setValue(QStringLiteral("Geändert"));
    t->post();
    t->refresh();
    QCOMPARE(t->fieldByName(QStringLiteral("UaName")).asString(), QStringLiteral("Geändert"));

    // Writing outside edit state is an error, not a silent loss.
    QVERIFY_THROWS_EXCEPTION(DataSetError, t->fieldByName(QStringLiteral("UaName")).setValue(QStringLiteral("x")));
}

void TstDataSet::truncatesToWidth_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("stored");
    const QString forty(40, QLatin1Char('a'));
    QTest::newRow("shorter") << QStringLiteral("Anna") << QStringLiteral("Anna");
    QTest::newRow("exact") << forty << forty;
    QTest::newRow("longer") << forty + QStringLiteral("bcd") << forty;
    QTest::newRow("umlauts") << QString(45, QChar(0xE4)) << QString(40, QChar(0xE4));
    // A character outside the basic plane is not split at the edge.
    QTest::newRow("surrogate at the edge")
        << QString(39, QLatin1Char('a')) + QStringLiteral("\U0001F600") << QString(39, QLatin1Char('a'));
}

void TstDataSet::truncatesToWidth()
{
    QFETCH(QString, value);
    QFETCH(QString, stored);
    auto t = table(QStringLiteral("Benutzer"));
    t->append();
    t->fieldByName(QStringLiteral("UaName")).setValue(value);
    t->post();
    t->refresh();
    QCOMPARE(t->fieldByName(QStringLiteral("UaName")).asString(), stored);
}

void TstDataSet::nullsReadAsZeroFalseEmpty()
{
    auto t = table(QStringLiteral("Berichte"));
    const DataSetField& text = t->fieldByName(QStringLiteral("AaInhaltBerichtsheft"));
    QVERIFY(text.isNull());
    QCOMPARE(text.asString(), QString());
    QCOMPARE(t->fieldByName(QStringLiteral("AiNrWoche")).asInteger(), 0);
    QCOMPARE(t->fieldByName(QStringLiteral("AbUEBA")).asBoolean(), false);
    QVERIFY(!t->fieldByName(QStringLiteral("AdVon")).asDate().isValid());
    auto empty = table(QStringLiteral("Fragen"));
    QCOMPARE(empty->fieldByName(QStringLiteral("AaBezeichnung")).asString(), QString());
}

void TstDataSet::dateTimeLosesTime()
{
    auto t = table(QStringLiteral("Benutzer"));
    t->append();
    t->fieldByName(QStringLiteral("UdAusbildungsbeginn")).setValue(QDateTime(QDate(2016, 4, 13), QTime(23, 59)));
    t->post();
    t->refresh();
    QCOMPARE(t->fieldByName(QStringLiteral("UdAusbildungsbeginn")).value(), QVariant(QDate(2016, 4, 13)));
}

void TstDataSet::signalsForViews()
{
    auto t = table(QStringLiteral("Berichte"));
    QSignalSpy records(t.get(), &DataSetTable::recordsChanged);
    QSignalSpy current(t.get(), &DataSetTable::currentChanged);
    t->next();
    QCOMPARE(records.count(), 0);
    QVERIFY(current.count() >= 1);
    t->edit();
    t->fieldByName(QStringLiteral("AbUEBA")).setValue(true);
    t->post();
    QCOMPARE(records.count(), 1);
    QCOMPARE(t->valueAt(t->recNo() - 1, t->fieldByName(QStringLiteral("AbUEBA")).index()), QVariant(true));
}

void TstDataSet::missingFileIsNotCreated()
{
    DataSetDatabase db;
    const QString file = m_dir->filePath(QStringLiteral("missing.abs"));
    db.setFileName(file);
    QVERIFY_THROWS_EXCEPTION(DataSetError, db.connect());
    QVERIFY(!QFile::exists(file));
}

void TstDataSet::declaredFieldMissingFailsOpen()
{
    DataSetTable t(m_db.get(), QStringLiteral("Benutzer"));
    t.addField(FieldDef{QStringLiteral("SiNrBenutzer"), FieldType::AutoInc, 0});
    t.addField(FieldDef{QStringLiteral("UaGibtEsNicht"), FieldType::String, 10});
    QVERIFY_THROWS_EXCEPTION(DataSetError, t.open());
    QVERIFY(!t.active());
    DataSetTable none(m_db.get(), QStringLiteral("GibtEsNicht"));
    QVERIFY_THROWS_EXCEPTION(DataSetError, none.open());
}

QTEST_GUILESS_MAIN(TstDataSet)
#include "tst_dataset.moc"
