#pragma once

#include "benchsupport.h"
#include "data/msysdat1.h"
#include "ui/reports/berichtsForm1Neu.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

// What the benchmarks of the record sheets share: a program folder of its own
// with one apprentice whose third weekly report holds a given text (RTF, as
// closing the sheet stores it), the print templates where the program finds
// them, and the weekly sheet on a main window of 1280 x 1024.
struct SheetFixture : OpenDataModule
{
    std::unique_ptr<QWidget> mainWindow;
    std::unique_ptr<TFormBerichtNeu> sheet;
    qint64 report = 0;

    explicit SheetFixture(const QByteArray& text) : OpenDataModule(preparedDatabase(1))
    {
        const QDir templates = QFileInfo(QString::fromUtf8(ORVIK_TEMPLATE_DB)).dir();
        for (const QString& name : {u"Nachweis.WPT"_s, u"NachweisFachbericht1.WPT"_s})
            QFile::copy(templates.filePath(name), folder.root() + u"/dbBase/"_s + name);
        DMData1 = dm.get();
        dm->ABSTableBenutzer->first();
        DataSetTable* reports = dm->ABSTableBerichte;
        reports->setFilter(u"SiNrBenutzer = %1"_s.arg(dm->ABSTableBenutzerSiNrBenutzer->asInteger()));
        reports->setFiltered(true);
        reports->setRecNo(3);
        reports->edit();
        dm->ABSTableBerichteAaInhaltBerichtsheft->setValue(text);
        dm->ABSTableBerichteAbGeschrieben->setValue(true);
        for (DataSetField* place :
             {dm->ABSTableBerichteAbBetrieb, dm->ABSTableBerichteAbBerufsschule, dm->ABSTableBerichteAbUEBA})
            place->setValue(false);
        reports->post();
        report = reports->bookmark();
        mainWindow = std::make_unique<QWidget>();
        mainWindow->resize(1280, 1024);
        sheet = std::make_unique<TFormBerichtNeu>(mainWindow.get());
    }
    ~SheetFixture()
    {
        sheet.reset();
        DMData1 = nullptr;
    }
    // As the weekly-report list does when the user picks the report: the
    // table comes to the record from another one and reads it from the file.
    void selectReport()
    {
        DataSetTable* reports = dm->ABSTableBerichte;
        reports->setRecNo(4);
        benchmark::DoNotOptimize(dm->ABSTableBerichteAiNrBericht->asInteger());
        reports->gotoBookmark(report);
    }
};

// The same database file without the program: a plain connection of its own.
struct RawSheetFixture
{
    SheetFixture prepared;
    qint64 report = prepared.report;
    std::unique_ptr<RawConnection> raw;

    explicit RawSheetFixture(const QByteArray& text) : prepared(text)
    {
        const QString file = prepared.dm->OrvikDB->fileName();
        prepared.sheet.reset();
        prepared.dm.reset();
        DMData1 = nullptr;
        raw = std::make_unique<RawConnection>(file);
    }
    QSqlDatabase& db() { return raw->db(); }
};

// The main() of a benchmark on the sheets: the widgets offscreen, and
// `legend` (what the figures mean) printed before the runs.
inline int runSheetBenchmarks(int argc, char** argv, const std::function<void()>& legend)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    legend();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
