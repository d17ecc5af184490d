#pragma once

#include "richtext/richtextdocument.h"

#include <QList>
#include <QString>

#include <memory>

// Printing a report through its print template: the record sheet gathers the
// values of the report into PrintValues, fillPrintTemplate() loads the report
// kind's template and puts the values in, and the sheet shows the filled
// document in the print preview. Nothing here touches a window or a record,
// and nothing is written back. A sheet's print button, after its save step:
//
//   const FilledTemplate filled = fillPrintTemplate(
//       printTemplatePath(kind, QFileInfo(programFile()).absolutePath()), values);
//   if (!filled.document)
//       throw OrvikError(filled.error);   // the application's error box
//   if (!filled.warning.isEmpty())
//       ...                               // tell the user, then go on
//   showPrintPreview(filled.document.get(), this); // richtext/widgets/printpreview.h
namespace richtext {

enum class ReportKind
{
    Weekly,    // TFormBerichtNeu, template "Nachweis.WPT"
    Technical, // TFormFachbericht, template "NachweisFachbericht1.WPT"
};

// The values of one print. The sheet fills them right after its save step
// (pSpeichern), so that the records hold what the sheet shows:
//
// field           weekly sheet                        technical sheet
// apprentice      Benutzer UaName                     Benutzer UaName
// trainer         Benutzer UaAusbilder                Benutzer UaAusbilder
// half            Berichte AaAbschnitt                Fachberichte AaAbschnitt
// runningNumber   EditLfdNr's text as typed           LabelFachberichtLfdNr's caption
// part            Berichte AaTeil                     Fachberichte AaTeil
// positionNumber  BerichtsForm1NeuLaufendeNummer      LabelFachberichtLaufendeNummer
// profilePart     Berichte AaTeilAusbildungsberuf     LabelFachberichtTeilAusbildungsberuf
// tasks           Berichte AaBezeichnung              LabelFachberichtBezeichnung
// guideline1      BerichtsForm1NeuLabel1Abschnitt     (unused: "X" by the half)
// guideline2      BerichtsForm1NeuLabel2Abschnitt     (unused: "X" by the half)
// atCompany       Berichte AbBetrieb                  (unused)
// atSchool        Berichte AbBerufsschule             (unused)
// atTrainingCentre Berichte AbUEBA                    (unused)
// reportText      Berichte AaInhaltBerichtsheft       Fachberichte AaInhaltFachbericht
//
// Record fields are taken as text; the names with a sheet's widget are that
// widget's caption as the sheet shows it at the time of printing.
struct PrintValues
{
    ReportKind kind = ReportKind::Weekly;
    QString apprentice;
    QString trainer;
    QString half;
    QString runningNumber;
    QString part;
    QString positionNumber;
    QString profilePart;
    QString tasks;
    QString guideline1;
    QString guideline2;
    bool atCompany = false;
    bool atSchool = false;
    bool atTrainingCentre = false;
    // The stored text in any format (RTF, native, plain); empty prints no text.
    QString reportText;
};

// One row of the body table: the body's placeholders are searched in this
// order, each once, and replaced by their value as plain text, bold where
// the row says so.
struct BodyRow
{
    QString placeholder;
    QString value;
    bool bold = false;
};

// The body table of a print, in search order:
//   "%%Ausbildungsabschnitt%%"  the fixed text "Ausbildungsabschnitt"
//   "%%NameAzubi%%"             apprentice
//   "%%NameAusbilder%%"         trainer
//   "%%AH%"                     half
//   "%Nr%"                      runningNumber
//   "%%Abschnitt%%"             sectionText(part), bold
//   "%%LfdNr%%"                 positionNumber
//   "%%Beschreibung%%"          profilePart
//   "%%Aufgaben%%"              tasks
//   "%%Abschnitt1%%"            weekly: guideline1; technical: "X" in bold
//                               for the half "1. Hälfte", else nothing
//   "%%Abschnitt2%%"            weekly: guideline2; technical: "X" in bold
//                               for "2. Hälfte", else nothing
//   "%%BenutzerdefinierterRichText%%"  not replaced: when it is found, the
//                               report text replaces the contents of the
//                               bookmark "BOOKMRichText"
// The two short markers ("%%AH%", "%Nr%") match inside "%%AH%%" and
// "%%Nr%%" and leave their extra percent signs in the print.
QList<BodyRow> bodyRows(const PrintValues& values);

// The section line of a curriculum part: "Abschnitt A: Berufsprofilgebende
// Fertigkeiten, Kenntnisse und Fähigkeiten" for "A", the B text for "B",
// nothing for any other part (the curriculum has only these two).
QString sectionText(const QString& part);

// "Nachweis.WPT" or "NachweisFachbericht1.WPT".
QString printTemplateFileName(ReportKind kind);
// Where the program finds a template: beside its own folder, in "dbBase"
// (programFolder + "/../dbBase/" + file name; the ".." is left to the file
// system). The sheets pass the folder of programFile().
QString printTemplatePath(ReportKind kind, const QString& programFolder);

// A filled template, or why there is none.
struct FilledTemplate
{
    // Null when the print cannot go on; then `error` says why (German, for
    // the error box) and no preview opens.
    std::unique_ptr<RichTextDocument> document;
    QString error;
    // Something the user should know before the preview opens, while the
    // print goes on (a report text that cannot be read).
    QString warning;
};

// Makes what stands in `document` fit a text `widthTwips` wide, so that
// nothing is cut off on paper: a picture wider than its paragraph is scaled
// down to it, keeping its aspect, and a table whose fixed column widths add up
// to more has them scaled alike; pictures in table cells fit their cell.
// Anything narrower keeps its size.
void fitToTextWidth(QTextDocument& document, int widthTwips);

// Loads the template at `templatePath` (format AUTO) and fills it:
//  1. weekly only: cuts the contents of "BOOKMChecked" and "BOOKMUnchecked"
//     out as the ticked and the empty box, and puts one of them into each of
//     "BOOKMBetrieb", "BOOKMBerufsschule" and "BOOKMUEBA" by its own flag;
//  2. the body rows (bodyRows()) in the body, the search going on behind the
//     last match; a placeholder that stands before it stays as it is;
//  3. the report text into "BOOKMRichText" when its placeholder was found;
//  4. in every text block (body, headers, footers) in the document's order:
//     the first "%%NameAzubi2%%" (apprentice), then the first following
//     "%%NameAusbilder2%%" (trainer), then every following "%%Datum1%%",
//     "%%Datum2%%", "%%Datum3%%" in turn by nothing;
//  5. in every header and footer: the first "%%Nr2%%" by runningNumber, so
//     that the further pages name the report;
//  6. fitToTextWidth() on the body with the template's text width: the
//     report text was written for the editor's wider page.
// Values go in as text and are never searched again: "{\rtf1 x}" or
// "%%NameAusbilder%%" as a name prints as it reads.
//
// Errors (no document): a template that cannot be opened ("Datei %s kann
// nicht geöffnet werden. %s" with the resolved path and the system's
// reason) or read, and a template whose body lacks a bookmark that the print
// needs (the check comes before any filling, so no half-filled sheet is ever
// shown). A report text that cannot be read leaves the text area empty and
// gives a warning.
FilledTemplate fillPrintTemplate(const QString& templatePath, const PrintValues& values);

} // namespace richtext
