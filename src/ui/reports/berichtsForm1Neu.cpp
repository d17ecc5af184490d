/*
 * Fills, stores and prints the sheet of one weekly report on top of ReportSheet. On each show the
 * base calls pFelderFuellen, which fills the fields from the current report record, from a
 * built-in table of curriculum positions and from one curriculum query. When the record is stored,
 * the class hands back the places of learning and the running number. On close, checkClosingFields
 * runs first and setClosingFields later writes the number it parsed.
 */
#include "ui/reports/berichtsForm1Neu.h"

#include "data/msysdat1.h"
#include "helpers/format.h"
#include "ui_berichtsForm1Neu.h"

#include <iterator>

using namespace Qt::StringLiterals;

TFormBerichtNeu* FormBerichtNeu = nullptr;

namespace {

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

constexpr const char16_t* kFirstHalf = u"1. Hälfte";
constexpr const char16_t* kSecondHalf = u"2. Hälfte";

// Each column of guideline values adds up to 78, together the 156 weekly reports.
constexpr LehrplanPosition kLehrplanPositionen[] = {
    {1, u'A', 1, 6, 0, kFirstHalf},    {2, u'A', 2, 8, 0, kFirstHalf},     {3, u'A', 3, 6, 0, kFirstHalf},
    {4, u'A', 3, 0, 4, kSecondHalf},   {5, u'A', 4, 6, 0, kFirstHalf},     {6, u'A', 4, 0, 8, kSecondHalf},
    {7, u'A', 5, 4, 0, kFirstHalf},    {8, u'A', 5, 0, 10, kSecondHalf},   {9, u'A', 6, 8, 0, kFirstHalf},
    {10, u'A', 7, 6, 0, kFirstHalf},   {11, u'A', 7, 0, 2, kSecondHalf},   {12, u'A', 8, 0, 10, kSecondHalf},
    {13, u'A', 9, 6, 0, kFirstHalf},   {14, u'A', 9, 0, 6, kSecondHalf},   {15, u'A', 10, 0, 8, kSecondHalf},
    {16, u'A', 11, 0, 8, kSecondHalf}, {17, u'A', 12, 0, 10, kSecondHalf}, {18, u'B', 1, 0, 0, nullptr},
    {19, u'B', 2, 0, 0, nullptr},      {20, u'B', 3, 0, 0, nullptr},       {21, u'B', 4, 0, 0, nullptr},
    {22, u'B', 5, 4, 0, kFirstHalf},   {23, u'B', 5, 0, 4, kSecondHalf},   {24, u'B', 6, 6, 0, kFirstHalf},
    {25, u'B', 6, 0, 4, kSecondHalf},  {26, u'B', 7, 8, 0, kFirstHalf},    {27, u'B', 8, 6, 0, kFirstHalf},
    {28, u'B', 9, 4, 0, kFirstHalf},   {29, u'B', 9, 0, 4, kSecondHalf},
};

// Zero means the column has no guideline and shows as an empty label, which is how pFelderFuellen
// tells the two columns apart: 6 gives "6", 0 gives "".
QString valueText(int value)
{
    return value > 0 ? QString::number(value) : QString();
}

// The row of `position`, or nullptr when the table has none.
const LehrplanPosition* findLehrplanPosition(int position)
{
    // Searches by the position value, not by index, so the rows need not stay in order; a
    // duplicated position would return its first row.
    for (const LehrplanPosition& row : kLehrplanPositionen) {
        if (row.position == position)
            return &row;
    }
    return nullptr;
}

} // namespace

// The table is given as a member of TDMData1, which reportTable resolves on DMData1 each time;
// AaInhaltBerichtsheft is the field the report text is read from and written to.
TFormBerichtNeu::TFormBerichtNeu(QWidget* mainWindow)
    : ReportSheet(mainWindow, Differences{u"FormBerichtNeu"_s, &TDMData1::ABSTableBerichte, u"AaInhaltBerichtsheft"_s,
                                          u"Bericht schreiben..."_s, false}),
      ui(std::make_unique<Ui::TFormBerichtNeu>())
{
}

// Defined here, where Ui::TFormBerichtNeu is complete, as std::unique_ptr needs the complete type
// where it is destroyed.
TFormBerichtNeu::~TFormBerichtNeu() = default;

void TFormBerichtNeu::buildContents()
{
    ui->setupUi(this);
    BerichtsForm1NeuLabelNameAuszubildenden = ui->BerichtsForm1NeuLabelNameAuszubildenden;
    BerichtsForm1NeuLabelNameAusbilder = ui->BerichtsForm1NeuLabelNameAusbilder;
    BerichtsForm1NeuLabelHaelfte = ui->BerichtsForm1NeuLabelHaelfte;
    EditLfdNr = ui->EditLfdNr;
    BerichtsForm1NeuLabelLfdNrBis = ui->BerichtsForm1NeuLabelLfdNrBis;
    BerichtsForm1NeuLabelAbschnitt = ui->BerichtsForm1NeuLabelAbschnitt;
    BerichtsForm1NeuLaufendeNummer = ui->BerichtsForm1NeuLaufendeNummer;
    BerichtsForm1NeuTeilAusbildungsberuf = ui->BerichtsForm1NeuTeilAusbildungsberuf;
    BerichtsForm1NeuAaBezeichnung = ui->BerichtsForm1NeuAaBezeichnung;
    BerichtsForm1NeuLabel1Abschnitt = ui->BerichtsForm1NeuLabel1Abschnitt;
    BerichtsForm1NeuLabel2Abschnitt = ui->BerichtsForm1NeuLabel2Abschnitt;
    CheckBoxBetrieb = ui->CheckBoxBetrieb;
    CheckBoxBerufsschule = ui->CheckBoxBerufsschule;
    CheckBoxUEBA = ui->CheckBoxUEBA;
    BerichtsForm1LabelNachweisaktuell = ui->BerichtsForm1LabelNachweisaktuell;
    BerichtsForm1LabelNachweisVon = ui->BerichtsForm1LabelNachweisVon;
    WPRichTextBerichtstext = ui->WPRichTextBerichtstext;
    BerichtsForm1LabelAzubi2 = ui->BerichtsForm1LabelAzubi2;
    BerichtsForm1LabelAusbilder2 = ui->BerichtsForm1LabelAusbilder2;
    // FormCreate comes last: it takes the form's width and height after setupUi as the design
    // size, and connects buttons that must already exist.
    FormCreate(SharedWidgets{BerichtsForm1NeuLabelNameAuszubildenden, BerichtsForm1LabelAzubi2,
                             BerichtsForm1NeuLabelNameAusbilder, BerichtsForm1LabelAusbilder2, ui->WPToolBar1,
                             WPRichTextBerichtstext, ui->SpeedButtonBerichtDrucken, ui->SpeedButton1,
                             ui->ScrollBoxSheet, ui->Sheet, CheckBoxBetrieb});
}

void TFormBerichtNeu::pFelderFuellen()
{
    // Must come first: it empties the editor and notes whether there is a record and its bookmark,
    // which fillReportText and the later stores read.
    startFilling();
    fillNames();
    DataSetTable* berichte = DMData1->ABSTableBerichte;
    BerichtsForm1LabelNachweisaktuell->setText(DMData1->ABSTableBerichteSiNrLaufendeAnzahl->asString());
    EditLfdNr->setText(DMData1->ABSTableBerichteAiNrBericht->asString());
    BerichtsForm1NeuLabel1Abschnitt->clear();
    BerichtsForm1NeuLabel2Abschnitt->clear();

    // The position is both the key into the built-in table and the key of the curriculum query
    // below.
    const int position = DMData1->ABSTableBerichteAiLaufenderBericht->asInteger();
    // A position without a row shows nothing rather than the report opened before.
    const LehrplanPosition* row = findLehrplanPosition(position);
    // Position 4 gives section A, number "3", guidelines "" and "4" and "2. Hälfte"; rows 18 to 21
    // carry no guideline and no half, so those labels stay empty.
    BerichtsForm1NeuLabelAbschnitt->setText(sectionCaption(row ? QString(QChar(row->section)) : QString()));
    BerichtsForm1NeuLaufendeNummer->setText(row ? QString::number(row->number) : QString());
    BerichtsForm1NeuLabel1Abschnitt->setText(row ? valueText(row->guidelineFirst) : QString());
    BerichtsForm1NeuLabel2Abschnitt->setText(row ? valueText(row->guidelineSecond) : QString());
    BerichtsForm1NeuLabelHaelfte->setText(row && row->half ? QString::fromUtf16(row->half) : QString());

    // The second column wins when it has a value: position 4 gives "4", position 1 gives "6", and
    // positions 18 to 21 give "".
    BerichtsForm1LabelNachweisVon->setText(BerichtsForm1NeuLabel2Abschnitt->text().isEmpty()
                                               ? BerichtsForm1NeuLabel1Abschnitt->text()
                                               : BerichtsForm1NeuLabel2Abschnitt->text());

    queryCurriculum({u"SELECT AaBezeichnung, AaTeilAusbildungsberufsbilder"_s, u"FROM Lehrplan"_s,
                     u"WHERE SiNrAusbildungsplan = :SiNrAusbildungsplan;"_s},
                    position, [this](const DataSetQuery& query) {
                        BerichtsForm1NeuAaBezeichnung->setText(query.asString(u"AaBezeichnung"_s));
                        BerichtsForm1NeuTeilAusbildungsberuf->setText(
                            query.asString(u"AaTeilAusbildungsberufsbilder"_s));
                    });

    // The three places of learning are read from the record only when the table holds one.
    if (!berichte->isEmpty()) {
        CheckBoxBetrieb->setChecked(DMData1->ABSTableBerichteAbBetrieb->asBoolean());
        CheckBoxBerufsschule->setChecked(DMData1->ABSTableBerichteAbBerufsschule->asBoolean());
        CheckBoxUEBA->setChecked(DMData1->ABSTableBerichteAbUEBA->asBoolean());
    }
    fillReportText();
}

// Runs inside storeReport between edit and post, also when a close is refused; the table argument
// is unused because the fields are written through DMData1.
void TFormBerichtNeu::setPlaces(DataSetTable& /*table*/)
{
    DMData1->ABSTableBerichteAbBetrieb->setValue(CheckBoxBetrieb->isChecked());
    DMData1->ABSTableBerichteAbBerufsschule->setValue(CheckBoxBerufsschule->isChecked());
    DMData1->ABSTableBerichteAbUEBA->setValue(CheckBoxUEBA->isChecked());
}

void TFormBerichtNeu::checkClosingFields()
{
    // Checked before the text's edit begins, so that a refused close leaves
    // no record in edit state behind.
    bool ok = false;
    // "12" gives 12, while an empty field or "12a" throws and refuses the close.
    const int number = EditLfdNr->text().toInt(&ok);
    if (!ok)
        throw EConvertError(u"'%1' ist kein gültiger Integerwert"_s.arg(EditLfdNr->text()));
    m_closingNumber = number;
}

void TFormBerichtNeu::setClosingFields(DataSetTable& /*table*/)
{
    // Saving for print passes no closing step, so only closing stores the running number.
    DMData1->ABSTableBerichteAiNrBericht->setValue(m_closingNumber);
}

richtext::PrintValues TFormBerichtNeu::printFields() const
{
    // Half, part, profile part, tasks and places come from the record that pSpeichern has just
    // written. Running number, position number and guidelines come from the screen, so a typed
    // number prints before it is stored.
    richtext::PrintValues values;
    values.kind = richtext::ReportKind::Weekly;
    values.apprentice = DMData1->ABSTableBenutzerUaName->asString();
    values.trainer = DMData1->ABSTableBenutzerUaAusbilder->asString();
    values.half = DMData1->ABSTableBerichteAaAbschnitt->asString();
    values.runningNumber = EditLfdNr->text();
    values.part = DMData1->ABSTableBerichteAaTeil->asString();
    values.positionNumber = BerichtsForm1NeuLaufendeNummer->text();
    values.profilePart = DMData1->ABSTableBerichteAaTeilAusbildungsberuf->asString();
    values.tasks = DMData1->ABSTableBerichteAaBezeichnung->asString();
    values.guideline1 = BerichtsForm1NeuLabel1Abschnitt->text();
    values.guideline2 = BerichtsForm1NeuLabel2Abschnitt->text();
    values.atCompany = DMData1->ABSTableBerichteAbBetrieb->asBoolean();
    values.atSchool = DMData1->ABSTableBerichteAbBerufsschule->asBoolean();
    values.atTrainingCentre = DMData1->ABSTableBerichteAbUEBA->asBoolean();
    return values;
}
