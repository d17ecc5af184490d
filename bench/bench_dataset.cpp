// Filtering the weekly reports to one apprentice and walking his 156 reports
// through the table layer, beside a plain indexed SELECT of the same rows.

#include "data/dataset.h"
#include "data/schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kApprentices = 100;
constexpr int kReports = 156;

struct Fixture
{
    QTemporaryDir dir;
    DataSetDatabase db;
    std::unique_ptr<DataSetTable> berichte;

    Fixture()
    {
        const QString file = dir.filePath(u"Orvik.abs"_s);
        QFile::copy(QString::fromUtf8(ORVIK_TEMPLATE_DB), file);
        QFile(file).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        db.setFileName(file);
        db.connect();
        db.beginTransaction();
        QSqlQuery insert(db.sql());
        insert.prepare(u"INSERT INTO Berichte (SiNrAbschnitt, SiNrBenutzer, AiNrBericht, AaAbschnitt, "
                       "AaTeil, AaTeilAusbildungsberuf, "
                       "AaBezeichnung) VALUES (?, ?, ?, ?, ?, ?, ?)"_s);
        const QString text(400, u'x');
        for (int b = 1; b <= kApprentices; ++b) {
            for (int r = 1; r <= kReports; ++r) {
                const bool second = r > kReports / 2;
                insert.addBindValue(b * 2 - 1 + (second ? 1 : 0));
                insert.addBindValue(b);
                insert.addBindValue(r);
                insert.addBindValue(second ? u"2. Hälfte"_s : u"1. Hälfte"_s);
                insert.addBindValue(r % 3 ? u"A"_s : u"B"_s);
                insert.addBindValue(text);
                insert.addBindValue(text);
                insert.exec();
            }
        }
        db.commit();
        berichte = std::make_unique<DataSetTable>(&db, u"Berichte"_s);
        for (const FieldDef& f : orvikTable(u"Berichte"_s).fields)
            berichte->addField(f);
        berichte->open();
        berichte->setIndexName(kPrimaryIndexName);
        berichte->setFiltered(true);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_FilterAndWalkTable(benchmark::State& state)
{
    DataSetTable& t = *fixture().berichte;
    int apprentice = 1;
    const DataSetField& nr = t.fieldByName(u"AiNrBericht"_s);
    const DataSetField& text = t.fieldByName(u"AaTeilAusbildungsberuf"_s);
    for (auto _ : state) {
        t.setFilter(u"SiNrBenutzer = %1"_s.arg(apprentice));
        long sum = 0;
        for (t.first(); !t.eof(); t.next())
            sum += nr.asInteger() + text.asString().size();
        benchmark::DoNotOptimize(sum);
        apprentice = apprentice % kApprentices + 1;
    }
    state.SetItemsProcessed(state.iterations() * kReports);
}
BENCHMARK(BM_FilterAndWalkTable)->Unit(benchmark::kMillisecond);

void BM_FilterOnly(benchmark::State& state)
{
    DataSetTable& t = *fixture().berichte;
    int apprentice = 1;
    for (auto _ : state) {
        t.setFilter(u"SiNrBenutzer = %1"_s.arg(apprentice));
        benchmark::DoNotOptimize(t.recordCount());
        apprentice = apprentice % kApprentices + 1;
    }
}
BENCHMARK(BM_FilterOnly)->Unit(benchmark::kMicrosecond);

void BM_PlainIndexedSelect(benchmark::State& state)
{
    QSqlQuery q(fixture().db.sql());
    q.setForwardOnly(true);
    q.prepare(u"SELECT * FROM Berichte WHERE SiNrBenutzer = ? ORDER BY SiNrAbschnitt, AiNrBericht"_s);
    int apprentice = 1;
    for (auto _ : state) {
        q.addBindValue(apprentice);
        q.exec();
        long sum = 0;
        while (q.next())
            sum += q.value(5).toInt() + q.value(22).toString().size();
        benchmark::DoNotOptimize(sum);
        apprentice = apprentice % kApprentices + 1;
    }
    state.SetItemsProcessed(state.iterations() * kReports);
}
BENCHMARK(BM_PlainIndexedSelect)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
