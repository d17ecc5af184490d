#pragma once

#include "ui/reports/reportsheet.h"

#include <memory>

namespace Ui {
class TFormFachbericht;
}
class QLabel;

// The record sheet of one technical report ("Fachbericht"), the twin of the
// weekly sheet: no places of learning, the number from the curriculum row, a
// mark "X" under the report's half, and closing also writes the apprentice's key.
class TFormFachbericht : public ReportSheet
{
    Q_OBJECT

public:
    // `mainWindow` gives the size the sheet takes on each show.
    explicit TFormFachbericht(QWidget* mainWindow);
    ~TFormFachbericht() override;

    QLabel* LabelFachberichtNameAzubi;
    QLabel* LabelFachberichtAusbilder;
    QLabel* LabelFachberichtLfdNr;
    QLabel* LabelFachberichtAbschnitte;
    QLabel* LabelFachberichtLaufendeNummer;
    QLabel* LabelFachberichtTeilAusbildungsberuf;
    QLabel* LabelFachberichtBezeichnung;
    QLabel* LabelFachberichtAbschnitt1;
    QLabel* LabelFachberichtAbschnitt2;
    richtext::RichTextEditor* WPRichTextFachbericht;
    QLabel* LabelFachberichtAzubi2;
    QLabel* LabelFachberichtAusbilder2;

    void pFelderFuellen() override;
    richtext::PrintValues printValues() const override;

protected:
    void setClosingFields(DataSetTable& table) override;

private:
    std::unique_ptr<Ui::TFormFachbericht> ui;
};

extern TFormFachbericht* FormFachbericht;
