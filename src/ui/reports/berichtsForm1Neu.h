/*
 * Declares the weekly report sheet. Its widgets are reached through DeferredWidget members that
 * are assigned only when buildContents has run setupUi. Its overrides supply the weekly fields,
 * the places of learning and the running number.
 */
#pragma once

#include "ui/reports/reportsheet.h"

#include <memory>

namespace Ui {
class TFormBerichtNeu;
}
class QCheckBox;
class QLabel;
class QLineEdit;

// The record sheet of one weekly report ("Ausbildungsnachweis").
class TFormBerichtNeu : public ReportSheet
{
    Q_OBJECT

public:
    // `mainWindow` gives the size the sheet takes on each show.
    explicit TFormBerichtNeu(QWidget* mainWindow);
    ~TFormBerichtNeu() override;

    // Each is assigned its widget from ui in buildContents.
    DeferredWidget<QLabel> BerichtsForm1NeuLabelNameAuszubildenden{this};
    DeferredWidget<QLabel> BerichtsForm1NeuLabelNameAusbilder{this};
    DeferredWidget<QLabel> BerichtsForm1NeuLabelHaelfte{this};
    DeferredWidget<QLineEdit> EditLfdNr{this};
    DeferredWidget<QLabel> BerichtsForm1NeuLabelLfdNrBis{this};
    DeferredWidget<QLabel> BerichtsForm1NeuLabelAbschnitt{this};
    DeferredWidget<QLabel> BerichtsForm1NeuLaufendeNummer{this};
    DeferredWidget<QLabel> BerichtsForm1NeuTeilAusbildungsberuf{this};
    DeferredWidget<QLabel> BerichtsForm1NeuAaBezeichnung{this};
    DeferredWidget<QLabel> BerichtsForm1NeuLabel1Abschnitt{this};
    DeferredWidget<QLabel> BerichtsForm1NeuLabel2Abschnitt{this};
    DeferredWidget<QCheckBox> CheckBoxBetrieb{this};
    DeferredWidget<QCheckBox> CheckBoxBerufsschule{this};
    DeferredWidget<QCheckBox> CheckBoxUEBA{this};
    DeferredWidget<QLabel> BerichtsForm1LabelNachweisaktuell{this};
    DeferredWidget<QLabel> BerichtsForm1LabelNachweisVon{this};
    DeferredWidget<richtext::RichTextEditor> WPRichTextBerichtstext{this};
    DeferredWidget<QLabel> BerichtsForm1LabelAzubi2{this};
    DeferredWidget<QLabel> BerichtsForm1LabelAusbilder2{this};

    // The base calls it on each show made by the program.
    void pFelderFuellen() override;

protected:
    void buildContents() override;
    richtext::PrintValues printFields() const override;
    void setPlaces(DataSetTable& table) override;
    void checkClosingFields() override;
    void setClosingFields(DataSetTable& table) override;

private:
    std::unique_ptr<Ui::TFormBerichtNeu> ui;
    // Parsed by checkClosingFields and written by setClosingFields; 0 until a close has been
    // checked.
    int m_closingNumber = 0;
};

extern TFormBerichtNeu* FormBerichtNeu;
