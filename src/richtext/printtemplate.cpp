/*
 * Fills a report's print template and returns it as a rich-text document. fillPrintTemplate loads
 * the template and first checks that the body holds every bookmark the report kind needs. For
 * weekly reports it sets the three boxes from the ticked and empty samples, then replaces the body
 * placeholders in the order of bodyRows. It also puts the report text into its bookmark and fills
 * names, dates and the continuation number block by block. Last, it shrinks pictures and fixed
 * tables to the page's text width. Failures come back as a German error, and an unreadable report
 * text only as a warning.
 */
#include "richtext/printtemplate.h"

#include "richtext/picturefile.h"
#include "richtext/pictures.h"
#include "richtext/templatedocument.h"
#include "richtext/textfinder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace richtext {

namespace {

// Finding this placeholder only starts putReportText, which writes into the bookmark, not over the
// found placeholder.
const QString kReportTextPlaceholder = u"%%BenutzerdefinierterRichText%%"_s;
const QString kReportTextBookmark = u"BOOKMRichText"_s;
const QString kContinuationNumber = u"%%Nr2%%"_s;
// Bookmarks holding a ticked and an empty box; setBoxes cuts both out and copies one of them into
// each box bookmark.
const QString kChecked = u"BOOKMChecked"_s;
const QString kUnchecked = u"BOOKMUnchecked"_s;
// The boxes of the company, the vocational school and the training centre.
const QString kBoxes[] = {u"BOOKMBetrieb"_s, u"BOOKMBerufsschule"_s, u"BOOKMUEBA"_s};

// Absolute, cleaned and with native separators, for messages only.
QString shownPath(const QString& path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

// "X" when the report's half is this column, e.g. half "2. Hälfte" marks only %%Abschnitt2%%.
QString halfMark(const QString& half, const QString& column)
{
    return half == column ? u"X"_s : QString();
}

// The bookmarks that the print of a kind fills; all stand in the body.
QStringList requiredBookmarks(ReportKind kind)
{
    // Technical reports have no boxes, so only the report text bookmark is needed; every other
    // kind needs all six.
    if (kind == ReportKind::Technical)
        return {kReportTextBookmark};
    return {kChecked, kUnchecked, kBoxes[0], kBoxes[1], kBoxes[2], kReportTextBookmark};
}

QString missingBookmarks(const TextBlock& body, const QString& path, ReportKind kind)
{
    QStringList missing;
    // All missing names are collected so that one message lists them all.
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
    // The sample is removed from the template after copying, so it does not print where it stood.
    document.selectBookmark(bookmark);
    const QByteArray piece = document.selectionToRtf();
    document.replaceSelection(QByteArray());
    return piece;
}

bool setBoxes(TemplateDocument& document, const PrintValues& values, QString* error)
{
    // Both samples are taken before any box is filled; missingBookmarks has already found these
    // bookmarks.
    const QByteArray tickedBox = takePiece(document, kChecked);
    const QByteArray emptyBox = takePiece(document, kUnchecked);
    const bool ticked[] = {values.atCompany, values.atSchool, values.atTrainingCentre};
    // kBoxes and ticked share their order. The first box that cannot be selected or replaced stops
    // the filling, with replaceSelection's reason in `error`.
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
    // On success, the selection is handed to the finder's protect before any later placeholder
    // search runs.
    if (document.replaceSelection(reportText, &error)) {
        document.finder().protect(document.selection());
        return {};
    }
    // On failure, the bookmark is emptied so that no template text remains there. trimmed drops
    // the trailing blank when `error` is empty.
    document.replaceSelection(QByteArray());
    return u"Der gespeicherte Berichtstext kann nicht gelesen werden; das Blatt wird ohne Berichtstext gedruckt. %1"_s
        .arg(error)
        .trimmed();
}

void fillNamesAndDates(TemplateDocument& document, const PrintValues& values)
{
    // Every block is worked, the body included. Each name is replaced at its first occurrence per
    // block, and every date placeholder in a block is cleared.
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

// Fitting to the template's text width. Widths are QTextDocument pixels
// (96 dpi), picture sizes are kept in twips as well.

void fitItems(QTextFrame::iterator it, qreal width);

void fitPictures(const QTextBlock& block, qreal width)
{
    const QTextBlockFormat format = block.blockFormat();
    qreal indent = format.indent();
    if (const QTextList* list = block.textList())
        indent += list->format().indent();
    // Width left after the block's margins and its indent levels (list indent added) times the
    // document's indent width, but at least a quarter of the frame's width. For example, 600
    // pixels give a maxTwips of 9000.
    const qreal available = std::max(width / 4, width - format.leftMargin() - format.rightMargin() -
                                                    indent * block.document()->indentWidth());
    const int maxTwips = qRound(available * kTwipsPerPixel);
    // Wide pictures are collected first and changed afterwards, so no format is rewritten while
    // the loop walks the block's fragments.
    QList<QTextFragment> wide;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        if (format.isImageFormat() && pictureTwips(format.toImageFormat()).width() > maxTwips)
            wide.append(it.fragment());
    }
    for (const QTextFragment& fragment : std::as_const(wide)) {
        QTextImageFormat picture = fragment.charFormat().toImageFormat();
        const QSize twips = pictureTwips(picture);
        // Keeps the aspect ratio: 12000 × 9000 twips fitted to 9000 gives a height of mulDiv(9000,
        // 9000, 12000) = 6750, and never less than 1.
        const QSize fitted(maxTwips, std::max(1, mulDiv(twips.height(), maxTwips, twips.width())));
        picture.setWidth(fitted.width() / kTwipsPerPixel);
        picture.setHeight(fitted.height() / kTwipsPerPixel);
        picture.setProperty(PictureTwips, fitted);
        // The cursor spans exactly the picture's fragment. `picture` is a copy of its format, so
        // only the sizes change.
        QTextCursor cursor(block);
        cursor.setPosition(fragment.position());
        cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
        cursor.setCharFormat(picture);
    }
}

// Fixed column widths are scaled alike, so the table keeps its proportions;
// columns by percentage or by their contents follow the width by themselves.
void fitTable(QTextTable* table, qreal width)
{
    QTextTableFormat format = table->format();
    QList<QTextLength> columns = format.columnWidthConstraints();
    // Room taken outside the columns: margins, the border on both sides and, unless borders
    // collapse, a spacing before, between and after the columns.
    const qreal frame = format.leftMargin() + format.rightMargin() + 2 * format.border() +
                        (format.borderCollapse() ? 0 : (table->columns() + 1) * format.cellSpacing());
    qreal fixed = 0;
    for (const QTextLength& column : std::as_const(columns))
        fixed += column.type() == QTextLength::FixedLength ? column.rawValue() : 0;
    const qreal room = width - frame;
    bool changed = false;
    // Only fixed columns are summed and scaled. For example, with width 600, frame 20 and fixed
    // columns of 400 + 400, each becomes 400 × 580 / 800 = 290.
    if (fixed > room && room > 0) {
        const qreal scale = room / fixed;
        for (QTextLength& column : columns) {
            if (column.type() == QTextLength::FixedLength)
                column = QTextLength(QTextLength::FixedLength, column.rawValue() * scale);
        }
        format.setColumnWidthConstraints(columns);
        changed = true;
    }
    // A fixed table width is capped at the available width as well.
    if (format.width().type() == QTextLength::FixedLength && format.width().rawValue() > width) {
        format.setWidth(QTextLength(QTextLength::FixedLength, width));
        changed = true;
    }
    if (changed)
        table->setFormat(format);

    // Then what stands in each cell, within the cell's own width.
    for (int row = 0; row < table->rows(); ++row) {
        for (int column = 0; column < table->columns(); ++column) {
            const QTextTableCell cell = table->cellAt(row, column);
            // cellAt returns a spanning cell at each position it covers; only its top-left
            // position is handled, so each cell is fitted once.
            if (cell.row() != row || cell.column() != column)
                continue;
            qreal cellWidth = 0;
            for (int c = column; c < column + cell.columnSpan(); ++c) {
                // Uses the scaled widths. A column beyond the constraints gets a default
                // QTextLength, which is variable, and so an equal share of the width.
                const QTextLength length = columns.value(c);
                cellWidth += length.type() == QTextLength::FixedLength        ? length.rawValue()
                             : length.type() == QTextLength::PercentageLength ? width * length.rawValue() / 100
                                                                              : width / table->columns();
            }
            const QTextTableCellFormat cf = cell.format().toTableCellFormat();
            // The cell's own padding if set, else the table's cell padding, plus the cell's
            // border, which is 0 when unset.
            const auto side = [&](QTextFormat::Property padding, QTextFormat::Property border) {
                return (cf.hasProperty(padding) ? cf.doubleProperty(padding) : format.cellPadding()) +
                       cf.doubleProperty(border);
            };
            fitItems(cell.begin(), cellWidth -
                                       side(QTextFormat::TableCellLeftPadding, QTextFormat::TableCellLeftBorder) -
                                       side(QTextFormat::TableCellRightPadding, QTextFormat::TableCellRightBorder));
        }
    }
}

// Walks a frame's contents: tables through fitTable, other frames narrowed by their margins,
// border and padding on both sides, and plain blocks through fitPictures. fitTable calls back into
// fitItems for each cell.
void fitItems(QTextFrame::iterator it, qreal width)
{
    for (; !it.atEnd(); ++it) {
        if (auto* table = qobject_cast<QTextTable*>(it.currentFrame())) {
            fitTable(table, width);
        } else if (QTextFrame* frame = it.currentFrame()) {
            const QTextFrameFormat format = frame->frameFormat();
            fitItems(frame->begin(),
                     width - format.leftMargin() - format.rightMargin() - 2 * (format.border() + format.padding()));
        } else {
            fitPictures(it.currentBlock(), width);
        }
    }
}

// The header of the further pages names the report by its running number as
// well: "%%Nr2%%" in a header or footer, like the names with the 2, since the
// body's "%Nr%" is filled in the body alone.
void fillContinuationNumber(TemplateDocument& document, const QString& runningNumber)
{
    // Starts at block 1: block 0 is the body, where this placeholder is not filled. Only the first
    // occurrence per block is replaced.
    for (int block = 1; block < document.blockCount(); ++block) {
        document.setActiveBlock(block);
        if (document.finder().findNext(kContinuationNumber))
            document.finder().replace(runningNumber);
    }
}

} // namespace

void fitToTextWidth(QTextDocument& document, int widthTwips)
{
    // Twips become QTextDocument pixels, the unit all fitting works in.
    fitItems(document.rootFrame()->begin(), widthTwips / kTwipsPerPixel);
}

QString sectionText(const QString& part)
{
    if (part == u"A")
        return u"Abschnitt A: Berufsprofilgebende Fertigkeiten, Kenntnisse und Fähigkeiten"_s;
    if (part == u"B")
        return u"Abschnitt B: Integrative Fertigkeiten, Kenntnisse und Fähigkeiten"_s;
    return {};
}

// The third field makes the value bold: the section heading, and for non-weekly reports the half
// marks. The report text row carries no value; it is handled by putReportText.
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
    // The slash is added so that "C:/Prog" and "C:/Prog/" both give "C:/Prog/../dbBase/…". The
    // path is not cleaned here.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + u"../dbBase/"_s + printTemplateFileName(kind);
}

FilledTemplate fillPrintTemplate(const QString& templatePath, const PrintValues& values)
{
    FilledTemplate result;
    TemplateDocument document;
    QString error;
    // If the file cannot even be opened, loadFile's message is used as it stands. Otherwise the
    // template's path is put in front of it.
    if (!document.loadFile(templatePath, &error)) {
        // The file opened, so its contents are at fault.
        if (QFile file(templatePath); file.open(QIODevice::ReadOnly))
            error = u"Die Druckvorlage %1 kann nicht gelesen werden. %2"_s.arg(shownPath(templatePath), error);
        result.error = error;
        return result;
    }
    // Checked before anything is changed, so a template missing bookmarks yields only the error.
    result.error = missingBookmarks(document.document().body(), templatePath, values.kind);
    if (!result.error.isEmpty())
        return result;

    // The boxes and the body placeholders are worked in block 0, the body.
    document.setActiveBlock(0);
    if (values.kind == ReportKind::Weekly && !setBoxes(document, values, &error)) {
        result.error = u"Die Druckvorlage %1 kann nicht gefüllt werden. %2"_s.arg(shownPath(templatePath), error);
        return result;
    }

    TextFinder& finder = document.finder();
    finder.reset();
    // The finder is reset once before the rows are searched in order; a placeholder that is not
    // found is skipped without error.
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
    fillContinuationNumber(document, values.runningNumber);
    const PageSettings& page = document.document().page;
    // Text width in twips: page width minus the left and right margins.
    fitToTextWidth(*document.document().body().document,
                   page.widthTwips - page.marginLeftTwips - page.marginRightTwips);
    // The filled document is moved out; `document` is not used after this.
    result.document = std::make_unique<RichTextDocument>(std::move(document.document()));
    return result;
}

} // namespace richtext
