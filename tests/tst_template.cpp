#include "data/dataset.h"
#include "data/schema.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>
#include <QtTest>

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
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("template"));
    m_db.setDatabaseName(QStringLiteral(ORVIK_TEMPLATE_DB));
    m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    QVERIFY(m_db.open());
}

void TstTemplate::cleanupTestCase()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("template"));
}

void TstTemplate::schemaFieldByField()
{
    QCOMPARE(orvikSchema().size(), 8);
    for (const TableDef& table : orvikSchema()) {
        QSqlQuery q(m_db);
        QVERIFY(
            q.exec(QStringLiteral("SELECT name, type, pk FROM pragma_table_info('%1') ORDER BY cid").arg(table.name)));
        int i = 0;
        while (q.next()) {
            QVERIFY2(i < table.fields.size(), qPrintable(table.name));
            FieldDef def;
            QVERIFY(fieldTypeFromSql(q.value(1).toString(), q.value(2).toInt() > 0, def));
            const FieldDef& want = table.fields.at(i);
            QCOMPARE(q.value(0).toString(), want.name);
            QCOMPARE(int(def.type), int(want.type));
            QCOMPARE(def.width, want.width);
            ++i;
        }
        QCOMPARE(i, table.fields.size());
    }
}

void TstTemplate::primaryIndexes()
{
    const QHash<QString, QString> leading = {
        {QStringLiteral("Benutzer"), QStringLiteral("SiNrBenutzer")},
        {QStringLiteral("Abschnitte"), QStringLiteral("SiNrBenutzer")},
        {QStringLiteral("Counter"), QStringLiteral("SiNrBenutzer")},
        {QStringLiteral("Berichte"), QStringLiteral("SiNrAbschnitt")},
        {QStringLiteral("Themen"), QStringLiteral("SiNrBericht")},
    };
    QSqlQuery q(m_db);
    QVERIFY(q.exec(QStringLiteral("SELECT TableName, Fields FROM OrvikIndexes WHERE IndexName = 'idxPrimaryKey'")));
    int tables = 0;
    while (q.next()) {
        ++tables;
        const QString table = q.value(0).toString();
        const QStringList fields = q.value(1).toString().split(QLatin1Char(';'));
        if (leading.contains(table))
            QCOMPARE(fields.first(), leading.value(table));
        // The real index the definition describes exists too.
        QSqlQuery idx(m_db);
        QVERIFY(idx.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = '%1'")
                             .arg(sqliteIndexName(table, QStringLiteral("idxPrimaryKey")))));
        QVERIFY(idx.next());
        QCOMPARE(idx.value(0).toInt(), 1);
    }
    QCOMPARE(tables, 8);
}

void TstTemplate::onlyCurriculumHoldsRows()
{
    for (const TableDef& table : orvikSchema()) {
        QSqlQuery q(m_db);
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table.name)));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), table.name == QLatin1String("Lehrplan") ? 29 : 0);
    }
}

void TstTemplate::curriculumRows()
{
    QFile tsv(QStringLiteral(ORVIK_SOURCE_DIR "/resources/db/lehrplan.tsv"));
    QVERIFY(tsv.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&tsv);
    in.setEncoding(QStringConverter::Utf8);
    const QStringList header = in.readLine().split(QLatin1Char('\t'));

    QSqlQuery q(m_db);
    QVERIFY(q.exec(
        QStringLiteral("SELECT %1 FROM Lehrplan ORDER BY SiNrAusbildungsplan").arg(header.join(QLatin1String(", ")))));
    int half[3] = {0, 0, 0};
    int key = 0;
    while (q.next()) {
        const QStringList cells = in.readLine().split(QLatin1Char('\t'));
        ++key;
        QCOMPARE(q.value(QStringLiteral("SiNrAusbildungsplan")).toInt(), key);
        QCOMPARE(q.value(QStringLiteral("AaTeil")).toString(), key <= 17 ? QStringLiteral("A") : QStringLiteral("B"));
        const int jahresabschnitt = q.value(QStringLiteral("AiJahresabschnitt")).toInt();
        QCOMPARE(jahresabschnitt == 0, key >= 18 && key <= 21);
        half[jahresabschnitt] += q.value(QStringLiteral("AiAnzahl")).toInt();
        for (int i = 0; i < header.size(); ++i) {
            QString expected = cells.at(i);
            expected.replace(QLatin1String("\\n"), QLatin1String("\n"));
            QCOMPARE(q.value(i).toString(), expected);
        }
    }
    QCOMPARE(key, 29);
    QCOMPARE(half[1], 78);
    QCOMPARE(half[2], 78);
    QCOMPARE(half[0], 0);
}

QTEST_GUILESS_MAIN(TstTemplate)
#include "tst_template.moc"
