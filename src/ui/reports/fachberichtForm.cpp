/*
 * Fills, stores and prints the sheet of one technical report over ReportSheet, in the weekly
 * sheet's order. pFelderFuellen starts with startFilling and fillNames, marks the report's half,
 * and reads the curriculum row the record's SiNrLehrplan points to. It then ends with
 * fillReportText. Closing writes the apprentice's key and the running number in the same post as
 * the text.
 */
#include "ui/reports/fachberichtForm.h"

#include "data/msysdat1.h"
#include "ui_fachberichtForm.h"

using namespace Qt::StringLiterals;

TFormFachbericht* FormFachbericht = nullptr;

// Its text lives in AaInhaltFachbericht of the technical report table; the final flag is true here
// and false in the weekly sheet.
TFormFachbericht::TFormFachbericht(QWidget* mainWindow)
    : ReportSheet(mainWindow, Differences{u"FormFachbericht"_s, &TDMData1::ABSTableFachberichte,
                                          u"AaInhaltFachbericht"_s, u"Fachbericht schreiben..."_s, true}),
      ui(std::make_unique<Ui::TFormFachbericht>())
{
}

TFormFachbericht::~TFormFachbericht() = default;

void TFormFachbericht::buildContents()
{
    ui->setupUi(this);
    LabelFachberichtNameAzubi = ui->LabelFachberichtNameAzubi;
    LabelFachberichtAusbilder = ui->LabelFachberichtAusbilder;
    LabelFachberichtLfdNr = ui->LabelFachberichtLfdNr;
    LabelFachberichtAbschnitte = ui->LabelFachberichtAbschnitte;
    LabelFachberichtLaufendeNummer = ui->LabelFachberichtLaufendeNummer;
    LabelFachberichtTeilAusbildungsberuf = ui->LabelFachberichtTeilAusbildungsberuf;
    LabelFachberichtBezeichnung = ui->LabelFachberichtBezeichnung;
    LabelFachberichtAbschnitt1 = ui->LabelFachberichtAbschnitt1;
    LabelFachberichtAbschnitt2 = ui->LabelFachberichtAbschnitt2;
    WPRichTextFachbericht = ui->WPRichTextFachbericht;
    LabelFachberichtAzubi2 = ui->LabelFachberichtAzubi2;
    LabelFachberichtAusbilder2 = ui->LabelFachberichtAusbilder2;
    // The editor is passed twice, once as the editor and once as the last widget, where the weekly
    // sheet passes CheckBoxBetrieb.
    FormCreate(SharedWidgets{LabelFachberichtNameAzubi, LabelFachberichtAzubi2, LabelFachberichtAusbilder,
                             LabelFachberichtAusbilder2, ui->WPToolBar1, WPRichTextFachbericht,
                             ui->SpeedButtonBerichtDrucken, ui->SpeedButton1, ui->ScrollBoxSheet, ui->Sheet,
                             WPRichTextFachbericht});
}

void TFormFachbericht::pFelderFuellen()
{
    startFilling();
    fillNames();
    const QString half = DMData1->ABSTableFachberichteAaAbschnitt->asString();
    // Only the exact texts mark a box: "1. Hälfte" puts X in the first and nothing in the second,
    // and any other half leaves both empty.
    LabelFachberichtAbschnitt1->setText(half == u"1. Hälfte"_s ? u"X"_s : QString());
    LabelFachberichtAbschnitt2->setText(half == u"2. Hälfte"_s ? u"X"_s : QString());

    // One reading of the report's curriculum row; without one every field reads empty.
    queryCurriculum({u"SELECT AaBezeichnung, AaTeilAusbildungsberufsbilder, AaTeil, AiLfdNr"_s, u"FROM Lehrplan"_s,
                     u"WHERE SiNrAusbildungsplan = :SiNrAusbildungsplan;"_s},
                    DMData1->ABSTableFachberichteSiNrLehrplan->asInteger(), [this](const DataSetQuery& query) {
                        LabelFachberichtBezeichnung->setText(query.asString(u"AaBezeichnung"_s));
                        LabelFachberichtTeilAusbildungsberuf->setText(
                            query.asString(u"AaTeilAusbildungsberufsbilder"_s));
                        // Never the section of the report opened before.
                        LabelFachberichtAbschnitte->setText(sectionCaption(query.asString(u"AaTeil"_s)));
                        // Both number labels show AiLfdNr; setClosingFields and printFields read
                        // the first back as the running number.
                        const QString number = query.asString(u"AiLfdNr"_s);
                        LabelFachberichtLfdNr->setText(number);
                        LabelFachberichtLaufendeNummer->setText(number);
                    });
    fillReportText();
}

void TFormFachbericht::setClosingFields(DataSetTable& /*table*/)
{
    // The report table is filtered to the current apprentice: this is the report's own owner.
    if (!DMData1->ABSTableBenutzer->isEmpty())
        DMData1->ABSTableFachberichteSiNrBenutzer->setValue(DMData1->ABSTableBenutzerSiNrBenutzer->asInteger());
    // Without its curriculum row the sheet shows no number; the stored one stays.
    bool ok = false;
    // "7" is stored as 7; an empty label fails toInt.
    const int number = LabelFachberichtLfdNr->text().toInt(&ok);
    if (ok)
        DMData1->ABSTableFachberichteAiLfdNrFachbericht->setValue(number);
}

richtext::PrintValues TFormFachbericht::printFields() const
{
    // Profile part and tasks come from the labels the curriculum query filled, while half and part
    // come from the record; no places of learning are set.
    richtext::PrintValues values;
    values.kind = richtext::ReportKind::Technical;
    values.apprentice = DMData1->ABSTableBenutzerUaName->asString();
    values.trainer = DMData1->ABSTableBenutzerUaAusbilder->asString();
    values.half = DMData1->ABSTableFachberichteAaAbschnitt->asString();
    values.runningNumber = LabelFachberichtLfdNr->text();
    values.part = DMData1->ABSTableFachberichteAaTeil->asString();
    values.positionNumber = LabelFachberichtLaufendeNummer->text();
    values.profilePart = LabelFachberichtTeilAusbildungsberuf->text();
    values.tasks = LabelFachberichtBezeichnung->text();
    return values;
}
