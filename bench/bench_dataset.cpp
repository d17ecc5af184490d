// Filtering the weekly reports to one apprentice, and walking his 156 reports
// through the table layer, each beside a plain indexed SELECT of the same rows
// and fields; storing a report text with ten photos (42 MB of RTF) beside the
// same UPDATE through QSqlQuery and through SQLite itself. Every case builds
// its own databases (one per side), alternates the sides and prints the ratio
// it is about.

#include "benchsupport.h"
#include "data/dataset.h"
#include "data/schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kApprentices = 100;
constexpr int kReports = 156;

// Opens `db` on a copy of the template database in `dir`.
void openTemplateCopy(const QTemporaryDir& dir, DataSetDatabase& db)
{
    const QString file = dir.filePath(u"Orvik.abs"_s);
    QFile::copy(QString::fromUtf8(ORVIK_TEMPLATE_DB), file);
    QFile(file).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    db.setFileName(file);
    db.open();
}

// The weekly-report table of the database, its fields declared.
std::unique_ptr<DataSetTable> weeklyReports(DataSetDatabase& db)
{
    auto reports = std::make_unique<DataSetTable>(&db, u"Berichte"_s);
    for (const FieldDef& f : orvikTable(u"Berichte"_s).fields)
        reports->addField(f);
    reports->open();
    return reports;
}

// A database of its own with 100 apprentices' weekly reports.
struct Fixture
{
    QTemporaryDir dir;
    DataSetDatabase db;
    std::unique_ptr<DataSetTable> reports;

    Fixture()
    {
        openTemplateCopy(dir, db);
        db.beginTransaction();
        QSqlQuery insert(db.sql());
        insert.prepare(u"INSERT INTO Berichte (SiNrAbschnitt, SiNrBenutzer, AiNrBericht, AaAbschnitt, "
                       "AaTeil, AaTeilAusbildungsberuf, AaBezeichnung) VALUES (?, ?, ?, ?, ?, ?, ?)"_s);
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
        reports = weeklyReports(db);
        reports->setIndexName(kPrimaryIndexName);
        reports->setFiltered(true);
    }
};

// Runs both sides once per iteration, in alternating order; the time is the table layer's.
template <typename Layer, typename Plain> void pair(benchmark::State& state, Layer layer, Plain plain)
{
    std::vector<double> layerTimes, plainTimes;
    int apprentice = 1;
    for (auto _ : state) {
        QElapsedTimer t;
        auto run = [&](auto& side, std::vector<double>& times) {
            t.start();
            side(apprentice);
            times.push_back(double(t.nsecsElapsed()) / 1e6);
        };
        if (apprentice % 2) {
            run(layer, layerTimes);
            run(plain, plainTimes);
        } else {
            run(plain, plainTimes);
            run(layer, layerTimes);
        }
        state.SetIterationTime(layerTimes.back() / 1000.0);
        apprentice = apprentice % kApprentices + 1;
    }
    state.counters["layer_ms"] = median(layerTimes);
    state.counters["plain_ms"] = median(plainTimes);
    state.counters["ratio"] = median(layerTimes) / median(plainTimes);
}

void BM_FilterAndWalk(benchmark::State& state)
{
    Fixture layerData;
    Fixture plainData;
    DataSetTable& t = *layerData.reports;
    const DataSetField& number = t.fieldByName(u"AiNrBericht"_s);
    const DataSetField& text = t.fieldByName(u"AaTeilAusbildungsberuf"_s);
    QSqlQuery q(plainData.db.sql());
    q.setForwardOnly(true);
    q.prepare(u"SELECT AiNrBericht, AaTeilAusbildungsberuf FROM Berichte WHERE SiNrBenutzer = ? "
              "ORDER BY SiNrAbschnitt, AiNrBericht, SiNrBericht"_s);
    pair(
        state,
        [&](int apprentice) {
            t.setFilter(u"SiNrBenutzer = %1"_s.arg(apprentice));
            long sum = 0;
            for (t.first(); !t.eof(); t.next())
                sum += number.asInteger() + text.asString().size();
            benchmark::DoNotOptimize(sum);
        },
        [&](int apprentice) {
            q.addBindValue(apprentice);
            q.exec();
            long sum = 0;
            while (q.next())
                sum += q.value(0).toInt() + q.value(1).toString().size();
            benchmark::DoNotOptimize(sum);
        });
}
BENCHMARK(BM_FilterAndWalk)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);

void BM_FilterAndCount(benchmark::State& state)
{
    Fixture layerData;
    Fixture plainData;
    DataSetTable& t = *layerData.reports;
    QSqlQuery q(plainData.db.sql());
    q.setForwardOnly(true);
    q.prepare(
        u"SELECT SiNrBericht FROM Berichte WHERE SiNrBenutzer = ? ORDER BY SiNrAbschnitt, AiNrBericht, SiNrBericht"_s);
    pair(
        state,
        [&](int apprentice) {
            t.setFilter(u"SiNrBenutzer = %1"_s.arg(apprentice));
            benchmark::DoNotOptimize(t.recordCount());
        },
        [&](int apprentice) {
            q.addBindValue(apprentice);
            q.exec();
            int count = 0;
            while (q.next())
                ++count;
            benchmark::DoNotOptimize(count);
        });
}
BENCHMARK(BM_FilterAndCount)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1000);

// A database of its own with one weekly report whose text is stored anew.
struct TextFixture
{
    QTemporaryDir dir;
    DataSetDatabase db;
    std::unique_ptr<DataSetTable> reports;
    qint64 key = 0;

    TextFixture()
    {
        openTemplateCopy(dir, db);
        QSqlQuery insert(db.sql());
        insert.exec(u"INSERT INTO Berichte (SiNrBenutzer, SiNrAbschnitt, AiNrBericht, AbGeschrieben) "
                    "VALUES (1, 1, 1, 1)"_s);
        key = insert.lastInsertId().toLongLong();
        reports = weeklyReports(db);
        reports->first();
    }
};

// The text as the record sheet stores a report with ten phone photos: RTF
// with 20 MB of JPEG in hex; two of them, so that every store changes it.
const QByteArray& reportText(int which)
{
    static const QByteArray first = rtfWithPicture(42 * 1000 * 1000).toLatin1();
    static const QByteArray second = [] {
        QByteArray text = first;
        text[text.size() / 2] = text[text.size() / 2] == '0' ? '1' : '0';
        return text;
    }();
    return which % 2 ? second : first;
}

void BM_StoreReportText(benchmark::State& state)
{
    TextFixture layerData;
    TextFixture qtData;
    TextFixture sqliteData;
    QSqlQuery qtUpdate(qtData.db.sql());
    const QString statement =
        u"UPDATE Berichte SET AaInhaltBerichtsheft = ?, AbGeschrieben = 1 WHERE SiNrBericht = ?"_s;
    qtUpdate.prepare(statement);
    sqlite3* handle = *static_cast<sqlite3* const*>(sqliteData.db.sql().driver()->handle().data());
    sqlite3_stmt* sqliteUpdate = nullptr;
    sqlite3_prepare_v2(handle, statement.toUtf8().constData(), -1, &sqliteUpdate, nullptr);
    std::vector<double> layerTimes, qtTimes, sqliteTimes;
    int which = 0;
    for (auto _ : state) {
        const QByteArray& text = reportText(which++);
        QElapsedTimer t;
        t.start();
        layerData.reports->edit();
        layerData.reports->fieldByName(u"AaInhaltBerichtsheft"_s).setValue(text);
        layerData.reports->post();
        layerTimes.push_back(double(t.nsecsElapsed()) / 1e6);

        // Plain Qt: the text as a string, bound as QSqlQuery binds it (UTF-16).
        t.start();
        qtUpdate.addBindValue(QString::fromLatin1(text));
        qtUpdate.addBindValue(qtData.key);
        qtUpdate.exec();
        qtTimes.push_back(double(t.nsecsElapsed()) / 1e6);

        // SQLite itself: the text bound as the UTF-8 the file holds.
        t.start();
        sqlite3_bind_text64(sqliteUpdate, 1, text.constData(), sqlite3_uint64(text.size()), SQLITE_STATIC, SQLITE_UTF8);
        sqlite3_bind_int64(sqliteUpdate, 2, sqliteData.key);
        sqlite3_step(sqliteUpdate);
        sqlite3_reset(sqliteUpdate);
        sqliteTimes.push_back(double(t.nsecsElapsed()) / 1e6);
        state.SetIterationTime(layerTimes.back() / 1000.0);
    }
    sqlite3_finalize(sqliteUpdate);
    state.counters["layer_ms"] = median(layerTimes);
    state.counters["qt_ms"] = median(qtTimes);
    state.counters["sqlite_ms"] = median(sqliteTimes);
    state.counters["ratio_to_qt"] = median(layerTimes) / median(qtTimes);
    state.counters["ratio_to_sqlite"] = median(layerTimes) / median(sqliteTimes);
}
BENCHMARK(BM_StoreReportText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
