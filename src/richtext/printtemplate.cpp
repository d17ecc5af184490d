#include "richtext/printtemplate.h"

#include "richtext/templatedocument.h"
#include "richtext/textfinder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace richtext {

namespace {

const QString kReportTextPlaceholder = u"%%BenutzerdefinierterRichText%%"_s;
const QString kReportTextBookmark = u"BOOKMRichText"_s;
const QString kChecked = u"BOOKMChecked"_s;
const QString kUnchecked = u"BOOKMUnchecked"_s;
// The boxes of the company, the vocational school and the training centre.
const QString kBoxes[] = {u"BOOKMBetrieb"_s, u"BOOKMBerufsschule"_s, u"BOOKMUEBA"_s};

QString shownPath(const QString& path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

QString halfMark(const QString& half, const QString& column)
{
    return half == column ? u"X"_s : QString();
}

// The bookmarks that the print of a kind fills; all stand in the body.
QStringList requiredBookmarks(ReportKind kind)
{
    if (kind == ReportKind::Technical)
        return {kReportTextBookmark};
    return {kChecked, kUnchecked, kBoxes[0], kBoxes[1], kBoxes[2], kReportTextBookmark};
}

QString missingBookmarks(const TextBlock& body, const QString& path, ReportKind kind)
{
    QStringList missing;
    for (const QString& name : requiredBookmarks(kind)) {
        if (body.findBookmark(name) < 0)
            missing.append(u"„%1“"_s.arg(name));
    }
    if (missing.isEmpty())
        return {};
    if (missing.size() == 1)
        return u"In der Druckvorlage %1 fehlt die Textmarke %2."_s.arg(shownPath(path), missing.first());
    return u"In der Druckvorlage %1 fehlen die Textmarken %2."_s.arg(shownPath(path), missing.join(u", "_s));
}

// Cuts the bookmark's contents out and returns them as RTF.
QByteArray takePiece(TemplateDocument& document, const QString& bookmark)
{
    document.selectBookmark(bookmark);
    const QByteArray piece = document.selectionToRtf();
    document.replaceSelection(QByteArray());
    return piece;
}

bool setBoxes(TemplateDocument& document, const PrintValues& values, QString* error)
{
    const QByteArray tickedBox = takePiece(document, kChecked);
    const QByteArray emptyBox = takePiece(document, kUnchecked);
    const bool ticked[] = {values.atCompany, values.atSchool, values.atTrainingCentre};
    for (int i = 0; i < 3; ++i) {
        if (!document.selectBookmark(kBoxes[i]) || !document.replaceSelection(ticked[i] ? tickedBox : emptyBox, error))
            return false;
    }
    return true;
}

// Puts the report text into its bookmark; a text that cannot be read leaves
// the bookmark empty and returns why.
QString putReportText(TemplateDocument& document, const QString& reportText)
{
    document.selectBookmark(kReportTextBookmark);
    QString error;
    if (document.replaceSelection(reportText, &error)) {
        document.finder().protect(document.selection());
        return {};
    }
    document.replaceSelection(QByteArray());
    return u"Der gespeicherte Berichtstext kann nicht gelesen werden; das Blatt wird ohne Berichtstext gedruckt. %1"_s
        .arg(error)
        .trimmed();
}

void fillNamesAndDates(TemplateDocument& document, const PrintValues& values)
{
    for (int block = 0; block < document.blockCount(); ++block) {
        document.setActiveBlock(block);
        TextFinder& finder = document.finder();
        if (finder.findNext(u"%%NameAzubi2%%"_s))
            finder.replace(values.apprentice);
        if (finder.findNext(u"%%NameAusbilder2%%"_s))
            finder.replace(values.trainer);
        for (const QString& date : {u"%%Datum1%%"_s, u"%%Datum2%%"_s, u"%%Datum3%%"_s}) {
            while (finder.findNext(date))
                finder.replace(QString());
        }
    }
}

} // namespace

QString sectionText(const QString& part)
{
    if (part == u"A")
        return u"Abschnitt A: Berufsprofilgebende Fertigkeiten, Kenntnisse und Fähigkeiten"_s;
    if (part == u"B")
        return u"Abschnitt B: Integrative Fertigkeiten, Kenntnisse und Fähigkeiten"_s;
    return {};
}

QList<BodyRow> bodyRows(const PrintValues& values)
{
    const bool weekly = values.kind == ReportKind::Weekly;
    return {
        {u"%%Ausbildungsabschnitt%%"_s, u"Ausbildungsabschnitt"_s},
        {u"%%NameAzubi%%"_s, values.apprentice},
        {u"%%NameAusbilder%%"_s, values.trainer},
        {u"%%AH%"_s, values.half},
        {u"%Nr%"_s, values.runningNumber},
        {u"%%Abschnitt%%"_s, sectionText(values.part), true},
        {u"%%LfdNr%%"_s, values.positionNumber},
        {u"%%Beschreibung%%"_s, values.profilePart},
        {u"%%Aufgaben%%"_s, values.tasks},
        {u"%%Abschnitt1%%"_s, weekly ? values.guideline1 : halfMark(values.half, u"1. Hälfte"_s), !weekly},
        {u"%%Abschnitt2%%"_s, weekly ? values.guideline2 : halfMark(values.half, u"2. Hälfte"_s), !weekly},
        {kReportTextPlaceholder, QString()},
    };
}

QString printTemplateFileName(ReportKind kind)
{
    return kind == ReportKind::Weekly ? u"Nachweis.WPT"_s : u"NachweisFachbericht1.WPT"_s;
}

QString printTemplatePath(ReportKind kind, const QString& programFolder)
{
    QString folder = programFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + u"../dbBase/"_s + printTemplateFileName(kind);
}

FilledTemplate fillPrintTemplate(const QString& templatePath, const PrintValues& values)
{
    FilledTemplate result;
    TemplateDocument document;
    QString error;
    if (!document.loadFile(templatePath, &error)) {
        // The file opened, so its contents are at fault.
        if (QFile file(templatePath); file.open(QIODevice::ReadOnly))
            error = u"Die Druckvorlage %1 kann nicht gelesen werden. %2"_s.arg(shownPath(templatePath), error);
        result.error = error;
        return result;
    }
    result.error = missingBookmarks(document.document().body(), templatePath, values.kind);
    if (!result.error.isEmpty())
        return result;

    document.setActiveBlock(0);
    if (values.kind == ReportKind::Weekly && !setBoxes(document, values, &error)) {
        result.error = u"Die Druckvorlage %1 kann nicht gefüllt werden. %2"_s.arg(shownPath(templatePath), error);
        return result;
    }

    TextFinder& finder = document.finder();
    finder.reset();
    for (const BodyRow& row : bodyRows(values)) {
        if (!finder.findNext(row.placeholder))
            continue;
        if (row.placeholder == kReportTextPlaceholder) {
            result.warning = putReportText(document, values.reportText);
            continue;
        }
        finder.replace(row.value);
        if (row.bold)
            finder.addBold();
    }

    fillNamesAndDates(document, values);
    result.document = std::make_unique<RichTextDocument>(std::move(document.document()));
    return result;
}

} // namespace richtext
