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
        const QString file = dir.filePath(QStringLiteral("Orvik.abs"));
        QFile::copy(QStringLiteral(ORVIK_TEMPLATE_DB), file);
        QFile(file).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        db.setFileName(file);
        db.connect();
        db.beginTransaction();
        QSqlQuery insert(db.sql());
        insert.prepare(QStringLiteral("INSERT INTO Berichte (SiNrAbschnitt, SiNrBenutzer, AiNrBericht, AaAbschnitt, "
                                      "AaTeil, AaTeilAusbildungsberuf, "
                                      "AaBezeichnung) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        const QString text(400, QLatin1Char('x'));
        for (int b = 1; b <= kApprentices; ++b) {
            for (int r = 1; r <= kReports; ++r) {
                const bool second = r > kReports / 2;
                insert.addBindValue(b * 2 - 1 + (second ? 1 : 0));
                insert.addBindValue(b);
                insert.addBindValue(r);
                insert.addBindValue(second ? QStringLiteral("2. Hälfte") : QStringLiteral("1. Hälfte"));
                insert.addBindValue(r % 3 ? QStringLiteral("A") : QStringLiteral("B"));
                insert.addBindValue(text);
                insert.addBindValue(text);
                insert.exec();
            }
        }
        db.commit();
        berichte = std::make_unique<DataSetTable>(&db, QStringLiteral("Berichte"));
        for (const FieldDef& f : orvikTable(QStringLiteral("Berichte")).fields)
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
    const DataSetField& nr = t.fieldByName(QStringLiteral("AiNrBericht"));
    const DataSetField& text = t.fieldByName(QStringLiteral("AaTeilAusbildungsberuf"));
    for (auto _ : state) {
        t.setFilter(QStringLiteral("SiNrBenutzer = %1").arg(apprentice));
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
        t.setFilter(QStringLiteral("SiNrBenutzer = %1").arg(apprentice));
        benchmark::DoNotOptimize(t.recordCount());
        apprentice = apprentice % kApprentices + 1;
    }
}
BENCHMARK(BM_FilterOnly)->Unit(benchmark::kMicrosecond);

void BM_PlainIndexedSelect(benchmark::State& state)
{
    QSqlQuery q(fixture().db.sql());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT * FROM Berichte WHERE SiNrBenutzer = ? ORDER BY SiNrAbschnitt, AiNrBericht"));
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
