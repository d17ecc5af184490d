#pragma once

#include "ui/reports/reportsheet.h"

#include <memory>

namespace Ui {
class TFormBerichtNeu;
}
class QCheckBox;
class QLabel;
class QLineEdit;

// One row of the built-in table of the curriculum positions: the weekly
// sheet takes section, number, guideline value and half from it by the
// report's position, not from the curriculum table.
struct LehrplanPosition
{
    int position;
    char16_t section;     // 'A' or 'B'
    int number;           // within the section
    int guidelineFirst;   // weekly reports in months 1-18; 0: none
    int guidelineSecond;  // weekly reports in months 19-36; 0: none
    const char16_t* half; // "1. Hälfte", "2. Hälfte" or nullptr
};

// The row of `position`, or nullptr when the table has none.
const LehrplanPosition* findLehrplanPosition(int position);

// The record sheet of one weekly report ("Ausbildungsnachweis").
class TFormBerichtNeu : public ReportSheet
{
    Q_OBJECT

public:
    // `mainWindow` gives the size the sheet takes on each show.
    explicit TFormBerichtNeu(QWidget* mainWindow);
    ~TFormBerichtNeu() override;

    QLabel* BerichtsForm1NeuLabelNameAuszubildenden;
    QLabel* BerichtsForm1NeuLabelNameAusbilder;
    QLabel* BerichtsForm1NeuLabelHaelfte;
    QLineEdit* EditLfdNr;
    QLabel* BerichtsForm1NeuLabelLfdNrBis;
    QLabel* BerichtsForm1NeuLabelAbschnitt;
    QLabel* BerichtsForm1NeuLaufendeNummer;
    QLabel* BerichtsForm1NeuTeilAusbildungsberuf;
    QLabel* BerichtsForm1NeuAaBezeichnung;
    QLabel* BerichtsForm1NeuLabel1Abschnitt;
    QLabel* BerichtsForm1NeuLabel2Abschnitt;
    QCheckBox* CheckBoxBetrieb;
    QCheckBox* CheckBoxBerufsschule;
    QCheckBox* CheckBoxUEBA;
    QLabel* BerichtsForm1LabelNachweisaktuell;
    QLabel* BerichtsForm1LabelNachweisVon;
    richtext::RichTextEditor* WPRichTextBerichtstext;
    QLabel* BerichtsForm1LabelAzubi2;
    QLabel* BerichtsForm1LabelAusbilder2;

    void pFelderFuellen() override;
    richtext::PrintValues printValues() const override;

protected:
    void setPlaces(DataSetTable& table) override;
    void checkClosingFields() override;
    void setClosingFields(DataSetTable& table) override;

private:
    std::unique_ptr<Ui::TFormBerichtNeu> ui;
    int m_closingNumber = 0;
};

extern TFormBerichtNeu* FormBerichtNeu;
