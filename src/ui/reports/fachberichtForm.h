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

    DeferredWidget<QLabel> LabelFachberichtNameAzubi{this};
    DeferredWidget<QLabel> LabelFachberichtAusbilder{this};
    DeferredWidget<QLabel> LabelFachberichtLfdNr{this};
    DeferredWidget<QLabel> LabelFachberichtAbschnitte{this};
    DeferredWidget<QLabel> LabelFachberichtLaufendeNummer{this};
    DeferredWidget<QLabel> LabelFachberichtTeilAusbildungsberuf{this};
    DeferredWidget<QLabel> LabelFachberichtBezeichnung{this};
    DeferredWidget<QLabel> LabelFachberichtAbschnitt1{this};
    DeferredWidget<QLabel> LabelFachberichtAbschnitt2{this};
    DeferredWidget<richtext::RichTextEditor> WPRichTextFachbericht{this};
    DeferredWidget<QLabel> LabelFachberichtAzubi2{this};
    DeferredWidget<QLabel> LabelFachberichtAusbilder2{this};

    void pFelderFuellen() override;

protected:
    void buildContents() override;
    richtext::PrintValues printFields() const override;
    void setClosingFields(DataSetTable& table) override;

private:
    std::unique_ptr<Ui::TFormFachbericht> ui;
};

extern TFormFachbericht* FormFachbericht;
