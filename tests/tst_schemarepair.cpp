/*
 * Exercises pDatenbankReorganisieren, which brings the database file in line with the template
 * database. Template columns are appended by position, and OrvikIndexes rows and the matching
 * SQLite indexes are rebuilt table by table in kOrder, stopping at the first failure. Each test
 * seeds a TestProgramFolder through prepareDatabase and alters the template or the database with
 * execOn. It then runs the repair through TDMData1 and reads both files directly on separately
 * named SQLite connections. The helpers columns, rows, indexDefinitions and sqlIndexes turn the
 * schema into sorted or ordered lists, so most expectations are plain equality with the template.
 */
#include "data/msysdat1.h"
#include "data/schema.h"
#include "datamodulehost.h"
#include "testapplication.h"
#include "testsupport.h"
#include "ziptestsupport.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

// The schema repair against the template database, on the data module.
class TstSchemaRepair : public QObject
{
    Q_OBJECT

private slots:
    void addsTemplateFieldsByPosition();
    void sameCountOtherNamesAddsNothing();
    void moreDeclaredFieldsStillRebuildIndexes();
    void tablesInOrderAndAFailureStopsThere_data();
    void tablesInOrderAndAFailureStopsThere();
    void indexesAfterARepair();
    void missingTemplateChangesNothing();
    void collationNames_data();
    void collationNames();
};

namespace {

// The order the repair goes through the tables. tablesInOrderAndAFailureStopsThere uses a table's
// position here to decide which tables must already carry the new index.
const QStringList kOrder = {u"Benutzer"_s, u"Abschnitte"_s, u"Berichte"_s, u"Fachberichte"_s,
                            u"Counter"_s,  u"Themen"_s,     u"Fragen"_s,   u"Lehrplan"_s};

struct Column
{
    QString name;
    QString type;
    bool operator==(const Column&) const = default;
};

QList<Column> columns(const QString& file, const QString& table)
{
    QList<Column> out;
    {
        // The connection and query live in an inner block so that all of them are destroyed before
        // removeDatabase. Qt warns when a connection is removed while still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"columns"_s);
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(db);
        q.prepare(u"SELECT name, type FROM pragma_table_info(?) ORDER BY cid"_s);
        q.addBindValue(table);
        q.exec();
        while (q.next())
            out << Column{q.value(0).toString(), q.value(1).toString()};
    }
    // Removing the fixed connection name lets the next call add it again without a
    // duplicate-connection warning.
    QSqlDatabase::removeDatabase(u"columns"_s);
    return out;
}

// Rows of one query as "a|b|c" texts, sorted.
QStringList rows(const QString& file, const QString& select)
{
    QStringList out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"rows"_s);
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(db);
        q.exec(select);
        while (q.next()) {
            QStringList values;
            // Each value goes through toString, so NULL becomes an empty field. An OrvikIndexes
            // row without Options reads as "idxPrimaryKey|SiGruppe1;SiNrFragen|".
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            out << values.join(u'|');
        }
    }
    QSqlDatabase::removeDatabase(u"rows"_s);
    // Sorting removes any dependence on the order in which SQLite returns rows. A list from the
    // template and one from the repaired file are then equal whenever they hold the same rows.
    out.sort();
    return out;
}

QStringList indexDefinitions(const QString& file, const QString& table)
{
    // The table name is put into the SQL text directly. Every caller passes a fixed literal or a
    // name from kOrder.
    return rows(file, u"SELECT IndexName, Fields, Options FROM OrvikIndexes WHERE TableName = '%1'"_s.arg(table));
}

// The table's SQLite indexes by what they are, whatever the spelling of their statements:
// "name|unique|column desc collation, ...".
QStringList sqlIndexes(const QString& file, const QString& table)
{
    return rows(file,
                u"SELECT l.name, l.\"unique\", (SELECT group_concat(x.name || ' ' || x.desc || ' ' || x.coll, ', ') "
                "FROM (SELECT * FROM pragma_index_xinfo(l.name) WHERE key ORDER BY seqno) AS x) "
                "FROM pragma_index_list('%1') AS l WHERE l.origin = 'c'"_s.arg(table));
}

// A text as an SQL string literal.
QString quoteString(QString text)
{
    // Doubling each single quote is SQL's escape, so it's becomes 'it''s' and the text cannot end
    // the literal early.
    return u'\'' + text.replace(u'\'', u"''"_s) + u'\'';
}

// A database with one apprentice and his records, closed.
void prepareDatabase(TestProgramFolder& folder)
{
    // A failing QVERIFY here only returns from this helper. QtTest still records the failure, but
    // the calling test keeps running.
    RecordingHost host;
    TDMData1 dm(&host);
    QVERIFY(dm.pDatenbankOeffnen());
    dm.pBenutzerAnlegen();
    dm.ABSTableBenutzer->edit();
    dm.ABSTableBenutzerUaName->setValue(u"Anna"_s);
    dm.ABSTableBenutzer->post();
    // The body never reads the folder. The parameter only requires that a TestProgramFolder exists
    // while the module writes.
    Q_UNUSED(folder);
}

} // namespace

// The template gains two columns at the end of Benutzer. The repair must append exactly those,
// with their declared types, after the existing ones, keep the stored row, and report nothing to
// the host.
void TstSchemaRepair::addsTemplateFieldsByPosition()
{
    TestProgramFolder folder;
    prepareDatabase(folder);
    QVERIFY(execOn(folder.templateFile(), {u"ALTER TABLE Benutzer ADD COLUMN UaTelefon VARCHAR(30)"_s,
                                           u"ALTER TABLE Benutzer ADD COLUMN AiKinder INTEGER"_s}));
    const QList<Column> before = columns(folder.databaseFile(), u"Benutzer"_s);

    RecordingHost host;
    TDMData1 dm(&host);
    QVERIFY(dm.pDatenbankOeffnen());
    dm.pDatenbankReorganisieren();
    QVERIFY(!dm.OrvikDB->isOpen()); // the program ends next; nothing reopens it
    dm.pDatenbankReorganisieren();  // a second repair adds nothing twice

    QCOMPARE(columns(folder.databaseFile(), u"Benutzer"_s),
             (before + QList<Column>{{u"UaTelefon"_s, u"VARCHAR(30)"_s}, {u"AiKinder"_s, u"INTEGER"_s}}));
    // Berichte is not changed in the template, so after the repair its column list must equal the
    // template's.
    QCOMPARE(columns(folder.databaseFile(), u"Berichte"_s), columns(folder.templateFile(), u"Berichte"_s));
    // The repair leaves the file closed, so it has to be opened again before any table value can
    // be read.
    QVERIFY(dm.pDatenbankOeffnen());
    QCOMPARE(dm.ABSTableBenutzerUaName->asString(), u"Anna"_s);
    QCOMPARE(dm.ABSTableBerichte->recordCount(), 156);
    QVERIFY(host.infos.isEmpty() && host.plain.isEmpty());
}

// Renaming a template column keeps the column count the same. Columns are matched by position, not
// by name, so nothing is added and the existing rows stay readable. Here the repair runs without
// the database being opened first.
void TstSchemaRepair::sameCountOtherNamesAddsNothing()
{
    TestProgramFolder folder;
    prepareDatabase(folder);
    QVERIFY(execOn(folder.templateFile(), {u"ALTER TABLE Abschnitte RENAME COLUMN AaBezeichnung TO AaName"_s}));
    const QList<Column> before = columns(folder.databaseFile(), u"Abschnitte"_s);

    RecordingHost host;
    TDMData1 dm(&host);
    dm.pDatenbankReorganisieren();

    QCOMPARE(columns(folder.databaseFile(), u"Abschnitte"_s), before);
    QVERIFY(dm.pDatenbankOeffnen());
    QCOMPARE(dm.ABSTableAbschnitte->recordCount(), 2);
}

// The template's Fragen loses two columns and gets a two-field primary index, so the database now
// has more columns than the template. Its columns must stay as they are, while the index row and
// the SQLite index must follow the template.
void TstSchemaRepair::moreDeclaredFieldsStillRebuildIndexes()
{
    TestProgramFolder folder;
    prepareDatabase(folder);
    QVERIFY(execOn(folder.templateFile(),
                   {u"ALTER TABLE Fragen DROP COLUMN AiImage"_s, u"ALTER TABLE Fragen DROP COLUMN AaMusterantwort"_s,
                    u"UPDATE OrvikIndexes SET Fields = 'SiGruppe1;SiNrFragen' WHERE TableName = 'Fragen'"_s,
                    u"DROP INDEX Fragen_idxPrimaryKey"_s,
                    u"CREATE INDEX Fragen_idxPrimaryKey ON Fragen (SiGruppe1, SiNrFragen)"_s}));
    const QList<Column> before = columns(folder.databaseFile(), u"Fragen"_s);

    RecordingHost host;
    TDMData1 dm(&host);
    dm.pDatenbankReorganisieren();

    QCOMPARE(columns(folder.databaseFile(), u"Fragen"_s), before);
    QCOMPARE(indexDefinitions(folder.databaseFile(), u"Fragen"_s),
             QStringList{u"idxPrimaryKey|SiGruppe1;SiNrFragen|"_s});
    QCOMPARE(sqlIndexes(folder.databaseFile(), u"Fragen"_s), sqlIndexes(folder.templateFile(), u"Fragen"_s));
}

// One row per table in kOrder, naming the table whose new index will fail.
void TstSchemaRepair::tablesInOrderAndAFailureStopsThere_data()
{
    QTest::addColumn<QString>("failing");
    for (const QString& table : kOrder)
        QTest::newRow(qPrintable(table)) << table;
}

void TstSchemaRepair::tablesInOrderAndAFailureStopsThere()
{
    QFETCH(QString, failing);
    TestProgramFolder folder;
    prepareDatabase(folder);
    // Every template table gets a further index, so a repaired table shows it; the
    // failing one names a field its table lacks.
    QStringList statements;
    // orvikTable(table).fields.first() gives a column that exists, so every new idxNeu index is
    // valid except the one on the failing table.
    for (const QString& table : kOrder) {
        statements << u"INSERT INTO OrvikIndexes (TableName, IndexName, Fields) VALUES ('%1', 'idxNeu', '%2')"_s.arg(
            table, table == failing ? u"GibtEsNicht"_s : orvikTable(table).fields.first().name);
    }
    QVERIFY(execOn(folder.templateFile(), statements));
    // Taken before the repair so that the failing table's index rows and SQLite indexes can be
    // shown unchanged afterwards.
    const QStringList failingBefore =
        indexDefinitions(folder.databaseFile(), failing) + sqlIndexes(folder.databaseFile(), failing);

    RecordingHost host;
    TDMData1 dm(&host);
    QVERIFY(dm.pDatenbankOeffnen());
    // The repair must throw DataSetError. Reaching QFAIL means it returned normally.
    try {
        dm.pDatenbankReorganisieren();
        QFAIL("no error");
    } catch (const DataSetError& e) {
        // The message must name the failing table as unchanged and also name the missing field.
        QVERIFY2(e.message().contains(u"„%1“ ist unverändert"_s.arg(failing)), qPrintable(e.message()));
        QVERIFY(e.message().contains(u"GibtEsNicht"_s));
    }

    // Open again, and every table before the failing one repaired, none after it.
    QVERIFY(dm.OrvikDB->isOpen());
    QVERIFY(dm.ABSTableBerichte->active() && dm.ABSTableLehrplan->active());
    QCOMPARE(dm.ABSTableBenutzerUaName->asString(), u"Anna"_s);
    // For example, with Berichte failing, at is 2. Benutzer and Abschnitte must carry idxNeu,
    // while Berichte and every table after it must not.
    const qsizetype at = kOrder.indexOf(failing);
    for (qsizetype i = 0; i < kOrder.size(); ++i) {
        const bool repaired = indexDefinitions(folder.databaseFile(), kOrder.at(i)).join(u' ').contains(u"idxNeu"_s);
        QVERIFY2(repaired == (i < at), qPrintable(kOrder.at(i)));
    }
    QCOMPARE(indexDefinitions(folder.databaseFile(), failing) + sqlIndexes(folder.databaseFile(), failing),
             failingBefore);
}

// The template gains a case-insensitive descending index on UaName and a new primary index on
// Benutzer. The database gains an index of its own, loses Berichte_filter, and loses both Themen's
// index row and its SQLite index. Afterwards every table must match the template, with Benutzer
// also keeping idxEigener.
void TstSchemaRepair::indexesAfterARepair()
{
    TestProgramFolder folder;
    prepareDatabase(folder);
    QVERIFY(execOn(folder.templateFile(),
                   {u"INSERT INTO OrvikIndexes (TableName, IndexName, Fields, Options) VALUES ('Benutzer', 'idxName', "
                    "'UaName', 'caseinsensitive')"_s,
                    u"CREATE INDEX Benutzer_idxName ON Benutzer (UaName COLLATE NOCASE DESC)"_s,
                    u"UPDATE OrvikIndexes SET Fields = 'SnSortierung;SiNrBenutzer' WHERE TableName = 'Benutzer' AND "
                    "IndexName = 'idxPrimaryKey'"_s,
                    u"DROP INDEX Benutzer_idxPrimaryKey"_s,
                    u"CREATE INDEX Benutzer_idxPrimaryKey ON Benutzer (SnSortierung, SiNrBenutzer)"_s}));
    // Our own index stays; a lost SQLite index of the template's comes back.
    QVERIFY(execOn(folder.databaseFile(),
                   {u"INSERT INTO OrvikIndexes (TableName, IndexName, Fields) VALUES ('Benutzer', 'idxEigener', "
                    "'UaAusbilder')"_s,
                    u"CREATE INDEX Benutzer_idxEigener ON Benutzer (UaAusbilder)"_s, u"DROP INDEX Berichte_filter"_s,
                    u"DELETE FROM OrvikIndexes WHERE TableName = 'Themen'"_s, u"DROP INDEX Themen_idxPrimaryKey"_s}));

    RecordingHost host;
    TDMData1 dm(&host);
    dm.pDatenbankReorganisieren();

    const QString db = folder.databaseFile();
    for (const QString& table : kOrder) {
        QStringList expected = indexDefinitions(folder.templateFile(), table);
        QStringList expectedSql = sqlIndexes(folder.templateFile(), table);
        // Only Benutzer carries the extra index. Its expected lists are sorted again after
        // appending, to match the sorted output of rows.
        if (table == u"Benutzer"_s) {
            expected << u"idxEigener|UaAusbilder|"_s;
            // A plain CREATE INDEX gives unique 0, desc 0 and the default BINARY collation.
            expectedSql << u"Benutzer_idxEigener|0|UaAusbilder 0 BINARY"_s;
            expected.sort();
            expectedSql.sort();
        }
        QCOMPARE(indexDefinitions(db, table), expected);
        QCOMPARE(sqlIndexes(db, table), expectedSql);
    }
    // The NOCASE collation and the DESC flag of the template's statement both reach the rebuilt
    // index.
    QVERIFY(sqlIndexes(db, u"Benutzer"_s).contains(u"Benutzer_idxName|0|UaName 1 NOCASE"_s));
    QCOMPARE(rows(db, u"PRAGMA integrity_check"_s), QStringList{u"ok"_s});

    // The next start opens on the new order of the apprentices.
    QVERIFY(dm.pDatenbankOeffnen());
    // index() gives the field list of the primary index now stored. Benutzer follows the
    // template's changed fields, and Themen's deleted index is back with the template's fields.
    QCOMPARE(dm.ABSTableBenutzer->index().fields, (QStringList{u"SnSortierung"_s, u"SiNrBenutzer"_s}));
    QCOMPARE(dm.ABSTableThemen->index().fields, (QStringList{u"SiNrBericht"_s, u"SnSortierung"_s}));
}

// With the template file removed, the repair must throw a message naming the missing file and
// leave the tables active. After closing, the database file must be byte-identical.
void TstSchemaRepair::missingTemplateChangesNothing()
{
    TestProgramFolder folder;
    prepareDatabase(folder);
    // The hash is taken before the module opens the file, so any write by the open or the repair
    // would show.
    const QByteArray before = fileHash(folder.databaseFile());
    QVERIFY(QFile::remove(folder.templateFile()));

    RecordingHost host;
    TDMData1 dm(&host);
    QVERIFY(dm.pDatenbankOeffnen());
    try {
        dm.pDatenbankReorganisieren();
        QFAIL("no error");
    } catch (const DataSetError& e) {
        QVERIFY2(e.message().contains(u"dbBase/Orvik.abs“ fehlt"_s), qPrintable(e.message()));
    }
    QVERIFY(dm.ABSTableBenutzer->active());
    dm.pDatenbankSchliessen();
    QCOMPARE(fileHash(folder.databaseFile()), before);
}

void TstSchemaRepair::collationNames_data()
{
    QTest::addColumn<QString>("name");   // as the template's index statement spells it
    QTest::addColumn<QString>("stored"); // the collation of the repaired index; empty: refused
    auto row = [](const char* tag, const QString& name, const QString& stored) {
        QTest::newRow(tag) << name << stored;
    };
    row("upper", u"NOCASE"_s, u"NOCASE"_s);
    row("lower", u"nocase"_s, u"NOCASE"_s);
    // A quoted name is unquoted and upper-cased, so "RTrim" is expected as RTRIM.
    row("quoted", u"\"RTrim\""_s, u"RTRIM"_s);
    row("binary is the default", u"binary"_s, u"BINARY"_s);
    // Names the engine does not know: a template carrying them was made by hand.
    row("long s upper-cases to S", u"\"nocaſe\""_s, QString());
    row("dotless i", u"\"bınary\""_s, QString());
    row("trailing space", u"\"NOCASE \""_s, QString());
    // A name carrying SQL text or an escaped quote must be refused, not put into the rebuilt
    // statement.
    row("statement in the name", u"\"NOCASE) ; DROP TABLE Benutzer; --\""_s, QString());
    row("quote in the name", u"\"NOCASE\"\" DESC, \"\"UaName\""_s, QString());
    row("unknown", u"deutsch"_s, QString());
}

void TstSchemaRepair::collationNames()
{
    QFETCH(QString, name);
    QFETCH(QString, stored);
    TestProgramFolder folder;
    prepareDatabase(folder);
    // The engine checks a collation's name when an index is made, not when the
    // file is read: the template's statement is changed in place afterwards.
    QVERIFY(execOn(
        folder.templateFile(),
        {u"INSERT INTO OrvikIndexes (TableName, IndexName, Fields) VALUES ('Benutzer', 'idxName', 'UaName')"_s,
         u"CREATE INDEX Benutzer_idxName ON Benutzer (UaName COLLATE NOCASE)"_s, u"PRAGMA writable_schema = ON"_s,
         u"UPDATE sqlite_master SET sql = 'CREATE INDEX Benutzer_idxName ON Benutzer (UaName COLLATE ' || "
         "%1 || ')' WHERE name = 'Benutzer_idxName'"_s.arg(quoteString(name)),
         u"PRAGMA writable_schema = OFF"_s}));
    // Hash taken before the repair, so that a refused template can be shown to leave the database
    // file untouched.
    const QByteArray before = fileHash(folder.databaseFile());

    RecordingHost host;
    TDMData1 dm(&host);
    // An empty stored value is the refusal case. The repair throws, naming the index as built in a
    // way the program does not create, and the file must stay byte-identical after closing.
    if (stored.isEmpty()) {
        try {
            dm.pDatenbankReorganisieren();
            QFAIL("no error");
        } catch (const DataSetError& e) {
            QVERIFY2(e.message().contains(u"„Benutzer_idxName“ der Vorlage hat einen Aufbau, den Orvik nicht anlegt"_s),
                     qPrintable(e.message()));
        }
        dm.pDatenbankSchliessen();
        QCOMPARE(fileHash(folder.databaseFile()), before);
        return;
    }
    dm.pDatenbankReorganisieren();
    // An accepted name leaves an ascending index with the upper-case collation name, and the file
    // passes SQLite's integrity check.
    QVERIFY(sqlIndexes(folder.databaseFile(), u"Benutzer"_s).contains(u"Benutzer_idxName|0|UaName 0 %1"_s.arg(stored)));
    QCOMPARE(rows(folder.databaseFile(), u"PRAGMA integrity_check"_s), QStringList{u"ok"_s});
}

ORVIK_TEST_GUILESS_MAIN(TstSchemaRepair)
#include "tst_schemarepair.moc"
