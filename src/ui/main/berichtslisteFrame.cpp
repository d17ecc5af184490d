/*
 * Builds the report lists: the base frame sets up the grid from a column list, the popup menu and
 * the detail labels, and the two subclasses supply the field names, captions, columns and sheet
 * through Differences and reportSheet. A click or a move of the active cell fills the detail
 * panel, and opening a report runs its sheet modally and then puts the grid back on that report.
 * Row text is drawn black or silver from the fields registered with the report table.
 * m_openedReport holds the report last opened until a user click or returnToOpenedReport clears
 * it.
 */
#include "ui/main/berichtslisteFrame.h"

#include "helpers/tools.h"
#include "helpers/widgets/alerts.h"
#include "helpers/widgets/panellook.h"
#include "helpers/widgets/repaint.h"
#include "platform/toolsgrid.h"
#include "ui/reports/berichtsForm1Neu.h"
#include "ui/reports/fachberichtForm.h"
#include "ui_berichtslisteFrame.h"

#include <QEvent>
#include <QMenu>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Row text colour of a begun report; kSilver below marks one not yet begun.
const QColor kBlack = QColor(Qt::black);
const QColor kSilver = QColor(0xC0, 0xC0, 0xC0);

// Only a column given a Numeric or String kind is visible; the default Other hides it, so the
// field is still loaded but not shown.
OvcColumn column(const QString& field, int width, const QString& heading, OvcCellKind kind = OvcCellKind::Other,
                 const QString& cell = QString())
{
    OvcColumn c;
    c.fieldName = field;
    c.width = width;
    c.heading = heading;
    c.hidden = kind == OvcCellKind::Other;
    c.cell = OvcCell{cell, kind};
    return c;
}

// Exactly three columns are visible here (number, half, designation); the rest only carry fields
// for the row colour, the detail panel and the sheet.
QList<OvcColumn> weeklyColumns()
{
    const QString designation = u"Bezeichnung:"_s;
    return {
        column(u"SiNrAbschnitt"_s, 82, u"a"_s),
        column(u"SiNrBenutzer"_s, 76, u"b"_s),
        column(u"SiNrBericht"_s, 40, u"c"_s),
        column(u"AiStatus"_s, 64, u"d"_s),
        column(u"SiNrLaufendeAnzahl"_s, 112, u"e"_s),
        column(u"AiNrBericht"_s, 40, u"Nr.:"_s, OvcCellKind::Numeric, u"OvcTCNumericFieldAiNr"_s),
        column(u"AiNrtTA"_s, 64, u"f"_s),
        column(u"AaAbschnitt"_s, 75, u"Abschnitt:"_s, OvcCellKind::String, u"OvcTCStringAiHaelfte"_s),
        column(u"AiAnzahlBerichteAbschnitt"_s, 154, u"g"_s),
        column(u"AiLaufenderBericht"_s, 112, u"h"_s),
        column(u"AiNrWoche"_s, 64, u"i"_s),
        column(u"AaInhaltBerichtsheft"_s, 124, u"j"_s),
        column(u"AbGeschrieben"_s, 82, u"k"_s),
        column(u"AbBetrieb"_s, 58, u"l"_s),
        column(u"AbBerufsschule"_s, 88, u"m"_s),
        column(u"AbUEBA"_s, 40, u"n"_s),
        column(u"AdErstellung"_s, 76, u"o"_s),
        column(u"AdVon"_s, 64, u"p"_s),
        column(u"AdBis"_s, 64, u"q"_s),
        column(u"AaAusbildungsberufsbild1"_s, 184, u"r"_s),
        column(u"AaAusbildungsberufsbild2"_s, 184, u"s"_s),
        column(u"AaAusbildungsberufsbild3"_s, 184, designation),
        column(u"AaTeilAusbildungsberuf"_s, 3004, designation, OvcCellKind::String, u"OvcTCStringAaBezeichnung"_s),
        column(u"AaBezeichnung"_s, 3004, designation),
        column(u"UmVermerke"_s, 64, designation),
        column(u"UaThema"_s, 904, QString()),
        column(u"UaRTFName"_s, 724, QString()),
        column(u"AmStichworte1"_s, 82, QString()),
        column(u"AmStichworte2"_s, 82, QString()),
        column(u"AmStichworte3"_s, 82, QString()),
        column(u"AiAnzahlThemen1"_s, 94, QString()),
        column(u"AiAnzahlThemen2"_s, 94, QString()),
        column(u"AiAnzahlThemen3"_s, 94, QString()),
        column(u"AaTeil"_s, 124, QString()),
    };
}

// Also three visible columns, with the designation third, as in the weekly list, so
// pBreiteAnpassen can treat both alike.
QList<OvcColumn> technicalColumns()
{
    return {
        column(u"SiNrBenutzer"_s, 76, u"a"_s),
        column(u"SiNrFachbericht"_s, 94, u"b"_s),
        column(u"AiLfdNrFachbericht"_s, 40, u"Nr.:"_s, OvcCellKind::Numeric, u"OvcTCNumericFieldAiNr"_s),
        column(u"AaInhaltFachbericht"_s, 118, u"c"_s),
        column(u"SiNrLehrplan"_s, 76, u"d"_s),
        column(u"AaAbschnitt"_s, 75, u"Abschnitt:"_s, OvcCellKind::String, u"OvcTCStringAiHaelfte"_s),
        column(u"AaBezeichnung"_s, 3004, u"Bezeichnung:"_s, OvcCellKind::String, u"OvcTCStringAaBezeichnung"_s),
        column(u"AaBeschreibung"_s, 3004, QString()),
        column(u"AaTeil"_s, 124, QString()),
        column(u"AbGeschrieben"_s, 82, QString()),
    };
}

} // namespace

// The columns are taken by value so that the owner-draw hooks can be set on this copy before the
// grid gets them.
TFrameBerichtsliste::TFrameBerichtsliste(DataSource* source, const Differences& differences, QList<OvcColumn> columns,
                                         QWidget* parent)
    : QWidget(parent), m_differences(differences), ui(std::make_unique<Ui::TFrameBerichtsliste>())
{
    ui->setupUi(this);
    const QColor light(0xD3, 0xD8, 0xF1);
    const QColor navy(0x00, 0x00, 0x80);
    for (QWidget* panel : {ui->PanelMainBottom, ui->PanelMainBottomMemo, ui->PanelThemen})
        setPanelLook(panel, {light, {}, {}});
    for (QWidget* line : {ui->PanelMainLine, ui->PanelMainBottomLine1, ui->PanelMainBottomLine2,
                          ui->PanelMainBottomMemoLine1, ui->PanelMainBottomMemoLine2})
        setPanelLook(line, {navy, {}, {}});
    setObjectName(differences.frameName);
    PanelMainBottom = ui->PanelMainBottom;
    LabelBezeichnung = ui->LabelBezeichnung;
    LabelBeschreibung = ui->LabelBeschreibung;
    LabelNrTA = ui->LabelNrTA;

    m_grid = new TOvcDbTable(ui->GridHost);
    m_grid->setObjectName(differences.gridName);
    ui->GridHostLayout->addWidget(m_grid);
    m_grid->setHeaderHeight(16);
    m_grid->setDefaultRowHeight(18);
    m_grid->setRowIndicatorWidth(11);
    m_grid->setScrollBars(OvcScrollBars::Vertical);
    m_grid->setHeaderColors(Qt::white, Qt::gray);
    m_grid->setActiveCellFrame(Qt::red, Qt::SolidLine);
    // Only visible columns get the hook, so every painted cell goes through rowColour.
    for (OvcColumn& c : columns) {
        if (!c.hidden) {
            c.ownerDraw = [this](const OvcCell& sender, QPainter& canvas, const QRect& rect, int rowNum, int,
                                 const QVariant& data, bool& doneIt) {
                OvcTCNumericFieldAiNrOwnerDraw(sender, canvas, rect, rowNum, data, doneIt);
            };
        }
    }
    m_grid->setColumns(columns);
    m_grid->setDataSource(source);
    // The row colour reads these of every painted row (the text only for whether it holds any).
    if (DataSetTable* reports = source ? source->dataSet() : nullptr)
        reports->addRowFields(QStringList{differences.textField} + differences.placeFields);

    // The menu is a child of the frame and pops up where the grid was right-clicked, mapped from
    // the viewport's coordinates to the screen.
    PopupMenuBerichte = new QMenu(this);
    PopupMenuBerichte->setObjectName(u"PopupMenuBerichte"_s);
    PopupMenuBerichte->setToolTipsVisible(true);
    PopupBerichteOeffnen = PopupMenuBerichte->addAction(differences.openCaption);
    PopupBerichteOeffnen->setObjectName(u"PopupBerichteOeffnen"_s);
    PopupBerichteOeffnen->setToolTip(u"Öffenen des ausgewählten Berichtes."_s);
    Berichtlschen1 = PopupMenuBerichte->addAction(differences.clearCaption);
    Berichtlschen1->setObjectName(u"Berichtlschen1"_s);
    Berichtlschen1->setToolTip(u"Löschen aller Daten im Bericht."_s);
    PopupMenuBerichte->addSeparator()->setObjectName(u"N2"_s);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenuBerichte->popup(m_grid->viewport()->mapToGlobal(pos)); });

    connect(PopupBerichteOeffnen, &QAction::triggered, this,
            asCommand(this, &TFrameBerichtsliste::PopupBerichteOeffnenClick));
    connect(Berichtlschen1, &QAction::triggered, this, asCommand(this, &TFrameBerichtsliste::Berichtlschen1Click));
    // A double click opens the report the same way as the menu item.
    connect(m_grid, &TOvcDbTable::tableDoubleClicked, this,
            asCommand(this, &TFrameBerichtsliste::PopupBerichteOeffnenClick));
    // Showing the details is no command of the user's: a failure is shown once, not at every move.
    connect(m_grid, &TOvcDbTable::tableClicked, this, atEdge(this, &TFrameBerichtsliste::showDetails));
    // A report the user chose himself wins over the one last opened.
    connect(m_grid, &TOvcDbTable::tableClicked, this, [this] { m_openedReport = -1; });
    // Moving with the keyboard fills the details as a click does.
    connect(m_grid, &TOvcDbTable::activeCellChanged, this, atEdge(this, &TFrameBerichtsliste::showDetails));

    // The description's width follows its panel's.
    ui->PanelThemen->installEventFilter(this);
}

// The event is never consumed: the panel still handles its own resize after the labels are
// refitted.
bool TFrameBerichtsliste::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->PanelThemen && event->type() == QEvent::Resize)
        pRefreshLabels();
    return QWidget::eventFilter(watched, event);
}

TFrameBerichtsliste::~TFrameBerichtsliste() = default;

DataSetTable* TFrameBerichtsliste::table() const
{
    return m_grid->dataSet();
}

// With text "x" the row is black at once; with no text, black only if one place field is true;
// with no text and no place ticked, or for a technical report without text, it is silver.
QColor TFrameBerichtsliste::rowColour(int recNo) const
{
    if (!m_grid->recordIsBlank(recNo, m_differences.textField))
        return kBlack;
    for (const QString& place : m_differences.placeFields) {
        if (m_grid->recordValue(recNo, place).toBool())
            return kBlack;
    }
    return kSilver;
}

// Only sets field values; the caller must have the table in edit state and post afterwards, as
// Berichtlschen1Click does.
void TFrameBerichtsliste::clearReport()
{
    DataSetTable* t = table();
    t->fieldByName(m_differences.textField).setValue(QString());
    t->fieldByName(u"AbGeschrieben"_s).setValue(false);
    for (const QString& place : m_differences.placeFields)
        t->fieldByName(place).setValue(false);
}

// A missing or closed table leaves the labels as they were.
void TFrameBerichtsliste::showDetails()
{
    DataSetTable* t = table();
    if (!t || !t->active())
        return;
    LabelBezeichnung->setText(t->fieldByName(m_differences.designationField).asString());
    LabelBeschreibung->setText(t->fieldByName(m_differences.descriptionField).asString());
    LabelNrTA->setText(t->fieldByName(m_differences.numberField).asString());
    for (QLabel* label : {LabelNrTA, LabelBeschreibung, LabelBezeichnung})
        repaintNow(label);
    pRefreshLabels();
}

// The labels are refitted after every text change and every resize of the description's panel,
// since their height depends on both.
void TFrameBerichtsliste::pRefreshLabels()
{
    // Word wrap with automatic height: the width stays, the height follows the text.
    auto fit = [](QLabel* label, int width) {
        label->setWordWrap(true);
        label->resize(width, label->heightForWidth(width));
    };
    // The designation keeps a fixed width of 214 pixels.
    fit(LabelBezeichnung, 214);
    // The description wraps where its panel ends, so that it can be read whole.
    const QWidget* panel = LabelBeschreibung->parentWidget();
    // The width runs from the label's left edge to the panel's last content pixel: right 399 and x
    // 10 give 390. If the label starts past the panel's edge, the width is 0 rather than negative.
    fit(LabelBeschreibung, std::max(0, panel->contentsRect().right() + 1 - LabelBeschreibung->x()));
    LabelBeschreibung->update();
    repaintNow(LabelBeschreibung);
    LabelBezeichnung->update();
}

// All visible columns in both lists are three, so 3 is passed for the last one. A grid 600 wide
// with an 11-pixel indicator gives it a target of 589.
void TFrameBerichtsliste::pBreiteAnpassen(int /*column: always the third visible one*/, int width)
{
    // The row indicator takes its part of the grid's width: without it the
    // columns would run past the grid's right edge.
    OvcSpalteAnpassen(m_grid, 3, width - m_grid->rowIndicatorWidth());
}

// Nothing happens without a table, a record or a sheet. The bookmark is taken before the modal
// run, so whatever the sheet does to the cursor, the grid ends on the report that was opened.
void TFrameBerichtsliste::PopupBerichteOeffnenClick()
{
    DataSetTable* t = table();
    QDialog* sheet = reportSheet();
    if (!t || t->isEmpty() || !sheet)
        return;
    const DataSetTable::Bookmark opened = t->bookmark();
    sheet->exec();
    // The list stays on the report, now black when written and grey when not,
    // also once the main window has taken over again.
    m_openedReport = opened;
    goBackTo(opened);
}

// The stored bookmark is reset to -1 as it is read, so a second call does nothing until another
// report is opened.
void TFrameBerichtsliste::returnToOpenedReport()
{
    goBackTo(std::exchange(m_openedReport, -1));
}

// -1 means no report to return to. The jump is skipped when the cursor is already there, but the
// grid is synchronised either way.
void TFrameBerichtsliste::goBackTo(DataSetTable::Bookmark report)
{
    DataSetTable* t = table();
    if (report < 0 || !t || !t->active())
        return;
    if (t->bookmark() != report)
        t->gotoBookmark(report);
    m_grid->syncNow();
}

// The question comes first; an empty list then ends the command without changes.
void TFrameBerichtsliste::Berichtlschen1Click()
{
    if (!AlertFrage(u"Sind sie sicher, dass sie ALLE Inhalte des Berichtes löschen wollen ?"_s))
        return;
    DataSetTable* t = table();
    if (!t || t->isEmpty())
        return;
    // Edit, clear and post run in this order so that the cleared fields are stored as one change
    // to the current record.
    t->edit();
    clearReport();
    t->post();
}

// rowNum is used as the record number for the colour, so the cell colour follows its record's
// fields.
void TFrameBerichtsliste::OvcTCNumericFieldAiNrOwnerDraw(const OvcCell& sender, QPainter& tableCanvas,
                                                         const QRect& cellRect, int rowNum, const QVariant& data,
                                                         bool& doneIt)
{
    OvcZelleZeichnen(sender, cellRect, rowNum, tableCanvas, data, rowColour(rowNum), doneIt);
}

// ---------------------------------------------------------------------------

TFrameBerichte::TFrameBerichte(DataSource* source, QWidget* parent)
    : TFrameBerichtsliste(source,
                          Differences{u"FrameBerichte"_s,
                                      u"OvcDbTableBerichte"_s,
                                      u"&Bericht öffnen"_s,
                                      u"Bericht &löschen"_s,
                                      u"AaInhaltBerichtsheft"_s,
                                      u"AaTeilAusbildungsberuf"_s,
                                      u"AaBezeichnung"_s,
                                      u"AiNrtTA"_s,
                                      {u"AbBetrieb"_s, u"AbBerufsschule"_s, u"AbUEBA"_s}},
                          weeklyColumns(), parent),
      OvcDbTableBerichte(grid())
{
}

// The weekly report sheet, held in a global; a null sheet makes opening do nothing.
QDialog* TFrameBerichte::reportSheet() const
{
    return FormBerichtNeu;
}

// No place fields here, so a technical report turns black only once its text is non-blank.
TFrameFachberichte::TFrameFachberichte(DataSource* source, QWidget* parent)
    : TFrameBerichtsliste(source,
                          Differences{u"FrameFachberichte"_s,
                                      u"OvcDbTableFachberichte"_s,
                                      u"&Fachericht öffnen"_s,
                                      u"Fachbericht &löschen"_s,
                                      u"AaInhaltFachbericht"_s,
                                      u"AaBezeichnung"_s,
                                      u"AaBeschreibung"_s,
                                      u"AiLfdNrFachbericht"_s,
                                      {}},
                          technicalColumns(), parent),
      OvcDbTableFachberichte(grid())
{
    // The technical list's main panel carries the plain name.
    findChild<QFrame*>(u"PanelMainFrame"_s)->setObjectName(u"PanelMain"_s);
}

// The technical report sheet, held in a global, as for the weekly list.
QDialog* TFrameFachberichte::reportSheet() const
{
    return FormFachbericht;
}
