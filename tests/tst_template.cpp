/*
 * Opens the built template database read-only through SQLite and checks it against the declared
 * schema. It compares each table's columns in order with type and width, the primary-index
 * definitions in OrvikIndexes and their real SQLite indexes, that only Lehrplan holds rows, and
 * that those rows match the tab-separated curriculum source. initTestCase opens the one named
 * connection that every test uses through m_db. cleanupTestCase drops that handle before removing
 * the connection.
 */
#include "data/dataset.h"
#include "data/schema.h"
#include "testapplication.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>
#include <QtTest>

using namespace Qt::StringLiterals;

// The built template database against the declared schema and the curriculum source.
class TstTemplate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void schemaFieldByField();
    void primaryIndexes();
    void onlyCurriculumHoldsRows();
    void curriculumRows();

private:
    QSqlDatabase m_db;
};

void TstTemplate::initTestCase()
{
    // A named connection keeps the default connection untouched.
    m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"template"_s);
    m_db.setDatabaseName(QString::fromUtf8(ORVIK_TEMPLATE_DB));
    // Read-only, so no test can change the built file.
    m_db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
    QVERIFY(m_db.open());
}

void TstTemplate::cleanupTestCase()
{
    m_db.close();
    // Qt warns about, and keeps, a connection that is removed while a QSqlDatabase still refers to
    // it, so the handle is cleared first.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"template"_s);
}

void TstTemplate::schemaFieldByField()
{
    QCOMPARE(orvikSchema().size(), 8);
    for (const TableDef& table : orvikSchema()) {
        QSqlQuery q(m_db);
        // Ordering by cid gives the columns in declared order; pk above zero marks a primary-key
        // column, which fieldTypeFromSql takes into account.
        QVERIFY(q.exec(u"SELECT name, type, pk FROM pragma_table_info('%1') ORDER BY cid"_s.arg(table.name)));
        int i = 0;
        while (q.next()) {
            // A column beyond the declared list fails here, naming the table.
            QVERIFY2(i < table.fields.size(), qPrintable(table.name));
            FieldDef def;
            QVERIFY(fieldTypeFromSql(q.value(1).toString(), q.value(2).toInt() > 0, def));
            const FieldDef& want = table.fields.at(i);
            QCOMPARE(q.value(0).toString(), want.name);
            QCOMPARE(int(def.type), int(want.type));
            QCOMPARE(def.width, want.width);
            ++i;
        }
        // Fewer columns than declared fail here.
        QCOMPARE(i, table.fields.size());
    }
}

void TstTemplate::primaryIndexes()
{
    const QHash<QString, QString> leading = {
        {u"Benutzer"_s, u"SiNrBenutzer"_s},  {u"Abschnitte"_s, u"SiNrBenutzer"_s}, {u"Counter"_s, u"SiNrBenutzer"_s},
        {u"Berichte"_s, u"SiNrAbschnitt"_s}, {u"Themen"_s, u"SiNrBericht"_s},
    };
    QSqlQuery q(m_db);
    QVERIFY(q.exec(u"SELECT TableName, Fields FROM OrvikIndexes WHERE IndexName = 'idxPrimaryKey'"_s));
    int tables = 0;
    while (q.next()) {
        ++tables;
        const QString table = q.value(0).toString();
        // The Fields column lists the index fields separated by ';', so the first entry is the
        // leading field.
        const QStringList fields = q.value(1).toString().split(u';');
        // Only these five tables have their leading field checked; the others just need the real
        // index.
        if (leading.contains(table))
            QCOMPARE(fields.first(), leading.value(table));
        // The real index the definition describes exists too.
        QSqlQuery idx(m_db);
        // sqliteIndexName turns the table and index names into the name the index has in
        // sqlite_master, and that name must exist exactly once.
        QVERIFY(idx.exec(u"SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = '%1'"_s.arg(
            sqliteIndexName(table, u"idxPrimaryKey"_s))));
        QVERIFY(idx.next());
        QCOMPARE(idx.value(0).toInt(), 1);
    }
    QCOMPARE(tables, 8);
}

void TstTemplate::onlyCurriculumHoldsRows()
{
    for (const TableDef& table : orvikSchema()) {
        QSqlQuery q(m_db);
        QVERIFY(q.exec(u"SELECT count(*) FROM \"%1\""_s.arg(table.name)));
        QVERIFY(q.next());
        // Lehrplan holds the 29 curriculum rows; every other table is empty.
        QCOMPARE(q.value(0).toInt(), table.name == u"Lehrplan"_s ? 29 : 0);
    }
}

void TstTemplate::curriculumRows()
{
    QFile tsv(QString::fromUtf8(ORVIK_SOURCE_DIR "/resources/db/lehrplan.tsv"));
    QVERIFY(tsv.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&tsv);
    in.setEncoding(QStringConverter::Utf8);
    // The header names the columns, which are used as the select list, so query column i lines up
    // with TSV cell i.
    const QStringList header = in.readLine().split(u'\t');

    QSqlQuery q(m_db);
    QVERIFY(q.exec(u"SELECT %1 FROM Lehrplan ORDER BY SiNrAusbildungsplan"_s.arg(header.join(u", "_s))));
    // Indexed by AiJahresabschnitt, 0 to 2; each slot sums AiAnzahl for that half.
    int half[3] = {0, 0, 0};
    int key = 0;
    while (q.next()) {
        // One TSV line is read per database row, so the file must list rows in key order.
        const QStringList cells = in.readLine().split(u'\t');
        ++key;
        QCOMPARE(q.value(u"SiNrAusbildungsplan"_s).toInt(), key);
        // Keys 1 to 17 belong to part A, keys 18 to 29 to part B.
        QCOMPARE(q.value(u"AaTeil"_s).toString(), key <= 17 ? u"A"_s : u"B"_s);
        const int yearHalf = q.value(u"AiJahresabschnitt"_s).toInt();
        // Only keys 18 to 21 have half 0.
        QCOMPARE(yearHalf == 0, key >= 18 && key <= 21);
        half[yearHalf] += q.value(u"AiAnzahl"_s).toInt();
        for (int i = 0; i < header.size(); ++i) {
            QString expected = cells.at(i);
            // A literal backslash-n in the TSV stands for a line break in the stored text.
            expected.replace(u"\\n"_s, u"\n"_s);
            QCOMPARE(q.value(i).toString(), expected);
        }
    }
    QCOMPARE(key, 29);
    QCOMPARE(half[1], 78);
    QCOMPARE(half[2], 78);
    // 78 per half; half 0 summing to 0 means rows 18 to 21 all carry AiAnzahl 0.
    QCOMPARE(half[0], 0);
}

ORVIK_TEST_GUILESS_MAIN(TstTemplate)
#include "tst_template.moc"
