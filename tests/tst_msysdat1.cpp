#include "data/msysdat1.h"
#include "data/schema.h"
#include "datamodulehost.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;

class TstMsysdat1 : public QObject
{
    Q_OBJECT

private slots:
    void firstStartCopiesTemplateAndOpensAllTables();
    void fieldsAsDeclared();
    void existingFileIsKeptAndOpened();
    void emptiedFolderGetsTheTemplateAgain();
    void damagedFileIsNeverTouched_data();
    void damagedFileIsNeverTouched();
    void secondTableFailingKeepsFirstOpen();
    void templateAndDatabaseMissing();
    void closeTwiceIsHarmless();
    void curriculumTextsKeepAThousandCharacters();
};

namespace {

QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QList<DataSetTable*> allTables(TDMData1& dm)
{
    return {dm.ABSTableBenutzer, dm.ABSTableAbschnitte, dm.ABSTableBerichte, dm.ABSTableLehrplan,
            dm.ABSTableThemen,   dm.ABSTableCounter,    dm.ABSTableFragen,   dm.ABSTableFachberichte};
}

} // namespace

void TstMsysdat1::firstStartCopiesTemplateAndOpensAllTables()
{
    TestProgramFolder folder;
    QVERIFY(!QDir(folder.path(u"data"_s)).exists());
    RecordingHost host;
    TDMData1 dm(&host);
    QVERIFY(QDir(folder.path(u"data/Datenbank"_s)).exists());
    QVERIFY(!QFile::exists(folder.databaseFile())); // creation opens nothing

    QVERIFY(dm.pDatenbankOeffnen());
    QVERIFY(host.infos.isEmpty() && host.plain.isEmpty());
    QCOMPARE(fileHash(folder.databaseFile()), fileHash(folder.templateFile()));
    for (DataSetTable* t : allTables(dm)) {
        QVERIFY2(t->active(), qPrintable(t->tableName()));
        QCOMPARE(t->indexName(), kPrimaryIndexName);
        QCOMPARE(t->recordCount(), t == dm.ABSTableLehrplan ? 29 : 0);
    }
    QCOMPARE(dm.ABSTableLehrplanSiNrAusbildungsplan->asInteger(), 1);
}

void TstMsysdat1::fieldsAsDeclared()
{
    TestProgramFolder folder;
    RecordingHost host;
    TDMData1 dm(&host);
    int count = 0;
    for (DataSetTable* t : allTables(dm))
        count += int(t->fields().size());
    QCOMPARE(count, 105);
    QCOMPARE(dm.ABSTableBerichteAaInhaltBerichtsheft->fieldName(), u"AaInhaltBerichtsheft"_s);
    QCOMPARE(dm.ABSTableBerichteAaInhaltBerichtsheft->type(), FieldType::Memo);
    QCOMPARE(dm.ABSTableCounterSiNrBenutzer->type(), FieldType::Smallint);
    QCOMPARE(dm.ABSTableBenutzerUaName->width(), 40);
    QCOMPARE(dm.ABSTableAbschnitteAaBezeichnung->width(), 25);
    QCOMPARE(dm.ABSTableBerichte->fields().at(2)->fieldName(), u"SiNrBericht"_s);
}

void TstMsysdat1::existingFileIsKeptAndOpened()
{
    TestProgramFolder folder;
    RecordingHost host;
    {
        TDMData1 dm(&host);
        QVERIFY(dm.pDatenbankOeffnen());
        dm.ABSTableBenutzer->append();
        dm.ABSTableBenutzerUaName->setValue(u"Bleibt"_s);
        dm.ABSTableBenutzer->post();
    }
    TDMData1 again(&host);
    QVERIFY(again.pDatenbankOeffnen());
    QCOMPARE(again.ABSTableBenutzer->recordCount(), 1);
    QCOMPARE(again.ABSTableBenutzerUaName->asString(), u"Bleibt"_s);
}

void TstMsysdat1::emptiedFolderGetsTheTemplateAgain()
{
    TestProgramFolder folder;
    RecordingHost host;
    TDMData1 dm(&host);
    QVERIFY(dm.pDatenbankOeffnen());
    dm.ABSTableBenutzer->append();
    dm.ABSTableBenutzer->post();
    dm.pDatenbankSchliessen();
    QVERIFY(QFile::remove(folder.databaseFile()));
    QVERIFY(dm.pDatenbankOeffnen());
    QCOMPARE(dm.ABSTableBenutzer->recordCount(), 0);
}

void TstMsysdat1::damagedFileIsNeverTouched_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("not a database") << QByteArray("This is not a database file.\n").repeated(200);
    QTest::newRow("empty file") << QByteArray();
    QByteArray header("SQLite format 3");
    header.append('\0');
    header.append(QByteArray(4080, '\xff'));
    QTest::newRow("damaged header") << header;
}

void TstMsysdat1::damagedFileIsNeverTouched()
{
    QFETCH(QByteArray, contents);
    TestProgramFolder folder;
    QDir().mkpath(folder.path(u"data/Datenbank"_s));
    QFile f(folder.databaseFile());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(contents);
    f.close();
    const QByteArray before = fileHash(folder.databaseFile());

    RecordingHost host;
    {
        TDMData1 dm(&host);
        QVERIFY(!dm.pDatenbankOeffnen());
        QCOMPARE(host.plain, QStringList{u"Fehler beim öffnen der Datenbanken!"_s});
        QCOMPARE(host.infos,
                 QStringList{u"Datenbank fehler. Tabellen konnten nicht geöffnet werden. Bitte neu starten..."_s});
        QCOMPARE(host.closeRequests, 1);
    }
    QCOMPARE(fileHash(folder.databaseFile()), before);
    const QStringList left = QDir(folder.path(u"data/Datenbank"_s)).entryList(QDir::Files);
    QCOMPARE(left, QStringList{u"Orvik.abs"_s});
}

void TstMsysdat1::secondTableFailingKeepsFirstOpen()
{
    TestProgramFolder folder;
    QDir().mkpath(folder.path(u"data/Datenbank"_s));
    QVERIFY(QFile::copy(folder.templateFile(), folder.databaseFile()));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"break"_s);
        db.setDatabaseName(folder.databaseFile());
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(u"DROP TABLE Abschnitte"_s));
        db.close();
    }
    QSqlDatabase::removeDatabase(u"break"_s);
    const QByteArray before = fileHash(folder.databaseFile());

    RecordingHost host;
    TDMData1 dm(&host);
    QVERIFY(!dm.pDatenbankOeffnen());
    QVERIFY(dm.ABSTableBenutzer->active());
    for (DataSetTable* t : allTables(dm).mid(1))
        QVERIFY2(!t->active(), qPrintable(t->tableName()));
    QCOMPARE(host.plain.size(), 1);
    QCOMPARE(host.infos.size(), 1);
    dm.pDatenbankSchliessen();
    QCOMPARE(fileHash(folder.databaseFile()), before);
}

void TstMsysdat1::templateAndDatabaseMissing()
{
    TestProgramFolder folder(false);
    RecordingHost host;
    TDMData1 dm(&host);
    QVERIFY(!dm.pDatenbankOeffnen());
    QCOMPARE(host.infos.size(), 1);
    QVERIFY(host.infos.first().contains(u"dbBase/Orvik.abs"_s));
    QVERIFY(host.plain.isEmpty());
    QCOMPARE(host.closeRequests, 1);
    QVERIFY(!QFile::exists(folder.databaseFile()));
}

void TstMsysdat1::closeTwiceIsHarmless()
{
    TestProgramFolder folder;
    RecordingHost host;
    TDMData1 dm(&host);
    dm.pDatenbankSchliessen();
    QVERIFY(dm.pDatenbankOeffnen());
    dm.pDatenbankSchliessen();
    dm.pDatenbankSchliessen();
    QVERIFY(!dm.OrvikDB->connected());
    QVERIFY(host.infos.isEmpty());
}

void TstMsysdat1::curriculumTextsKeepAThousandCharacters()
{
    TestProgramFolder folder;
    RecordingHost host;
    TDMData1 dm(&host);
    QVERIFY(dm.pDatenbankOeffnen());
    // The longest curriculum description arrives whole.
    int longest = 0;
    for (dm.ABSTableLehrplan->first(); !dm.ABSTableLehrplan->eof(); dm.ABSTableLehrplan->next())
        longest = std::max(longest, int(dm.ABSTableLehrplanAaBezeichnung->asString().size()));
    QVERIFY(longest > 500);
    for (DataSetField* f : {dm.ABSTableBerichteAaTeilAusbildungsberuf, dm.ABSTableBerichteAaBezeichnung,
                            dm.ABSTableFachberichteAaBezeichnung, dm.ABSTableFachberichteAaBeschreibung}) {
        QCOMPARE(f->width(), 1000);
        f->table()->append();
        f->setValue(QString(1200, u'x'));
        f->table()->post();
        f->table()->refresh();
        QCOMPARE(f->asString().size(), 1000);
    }
}

QTEST_GUILESS_MAIN(TstMsysdat1)
#include "tst_msysdat1.moc"
