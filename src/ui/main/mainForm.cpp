#include "ui/main/mainForm.h"

#include "helpers/sysco.h"
#include "helpers/widgets/alerts.h"
#include "helpers/widgets/images.h"
#include "helpers/widgets/msystas.h"
#include "helpers/widgets/panellook.h"
#include "helpers/widgets/progressForm.h"
#include "helpers/widgets/repaint.h"
#include "helpers/widgets/shell.h"
#include "platform/ovcdbtable.h"
#include "ui/main/LehrplanFormNeu.h"
#include "ui/main/benutzerForm.h"
#include "ui/main/berichtslisteFrame.h"
#include "ui/main/databaseCommands.h"
#include "ui/main/documentsMenu.h"
#include "ui/main/reportFilters.h"
#include "ui_mainForm.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <utility>

using namespace Qt::StringLiterals;

TFormMain* FormMain = nullptr;
TFrameBerichte* FrameBerichte = nullptr;
TFrameFachberichte* FrameFachberichte = nullptr;

namespace {

const QString kAtLeastOneUser = u"Bitte legen sie (mit +) mindestens einen Benutzer an !"_s;

// The smallest the window may be, its frame included.
constexpr QSize kMinimumOuterSize(1024, 768);

// Both report lists, the weekly one first; null until the first activation makes them.
std::array<TFrameBerichtsliste*, 2> reportLists()
{
    return {FrameBerichte, FrameFachberichte};
}

// Every apprentice gets his folders. Read row by row: the current apprentice
// stays where he is.
void makeEveryApprenticesFolders()
{
    DataSetTable* apprentices = DMData1->ABSTableBenutzer;
    const int number = DMData1->ABSTableBenutzerSiNrBenutzer->index();
    for (int row = 0; row < apprentices->rowCount(); ++row)
        DMData1->makeApprenticeFolders(apprentices->valueAt(row, number).toInt());
}

// The panels' colours and edges, and the menu's captions in dark blue.
void paintPanels(Ui::TFormMain& ui)
{
    const QColor white(Qt::white);
    const QColor light(0xD3, 0xD8, 0xF1);
    const QColor head(0xA3, 0xAF, 0xDC);
    const QColor status(0xEF, 0xF1, 0xFA);
    const QColor navy(0x00, 0x00, 0x80);
    setPanelLook(ui.PanelToolbar, {white, {}, {}});
    setPanelLook(ui.PanelToolBarRechts, {white, {}, {}});
    setPanelLook(ui.PanelMenue, {light, {}, {}});
    setPanelLook(ui.PanelMenuHead, {head, {0, 0, 2, 2}, navy});
    setPanelLook(ui.PanelBenutzerFuncs, {head, {0, 0, 0, 2}, navy});
    setPanelLook(ui.Panel1, {white, {0, 2, 0, 0}, navy});
    setPanelLook(ui.PanelOpt, {white, {}, {}});
    setPanelLook(ui.PanelMainFuncs, {head, {2, 0, 0, 2}, navy});
    setPanelLook(ui.PanelStatus, {status, {}, {}});
    for (QWidget* line : {ui.PanelToolbarLine, ui.PanelMenuLine, ui.PanelBenutzerLine, ui.PanelStatusLine})
        setPanelLook(line, {navy, {}, {}});
    for (QWidget* button :
         {ui.SpeedButtonBerichtsheft, ui.SpeedButton1, ui.SpeedButtonLehrplan, ui.SpeedButtonDokumente})
        setTextColour(button, navy);
}

} // namespace

TFormMain::TFormMain(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::TFormMain>())
{
    loadImages();
    ui->setupUi(this);
    paintPanels(*ui);
    setObjectName(u"FormMain"_s);
    DMData1->setHost(this);
    FormCreate();
}

TFormMain::~TFormMain()
{
    if (DMData1)
        DMData1->setHost(nullptr);
    FrameBerichte = nullptr;
    FrameFachberichte = nullptr;
}

void TFormMain::setupUserList()
{
    auto column = [](const QString& field, int width, bool visible) {
        OvcColumn c;
        c.fieldName = field;
        c.width = width;
        c.hidden = !visible;
        return c;
    };
    QList<OvcColumn> columns = {
        column(u"SiNrBenutzer"_s, 76, false),
        column(u"SnSortierung"_s, 76, false),
        column(u"UaName"_s, 244, true),
        column(u"UdAusbildungsbeginn"_s, 118, false),
        column(u"UaAusbilder"_s, 244, false),
        column(u"UaStrasseHausnummerAzubi"_s, 244, false),
        column(u"UaPLZOrtAzubi"_s, 244, false),
        column(u"UaStrasseHausnummerAusbilder"_s, 244, false),
        column(u"UaPLZOrtAusbilder"_s, 244, false),
    };
    OvcColumn& name = columns[2];
    name.heading = u"Benutzer:"_s;
    name.cell = OvcCell{u"OvcTCStringBenutzerName"_s, OvcCellKind::String};
    // Every name is drawn blue on its row's colour.
    name.ownerDraw = [](const OvcCell& sender, QPainter& canvas, const QRect& rect, int rowNum, int,
                        const QVariant& data, bool& doneIt) {
        OvcZelleZeichnen(sender, rect, rowNum, canvas, data, QColor(Qt::blue), doneIt);
    };

    OvcDbTableBenutzer = new TOvcDbTable(ui->BenutzerListe);
    OvcDbTableBenutzer->setObjectName(u"OvcDbTableBenutzer"_s);
    ui->BenutzerListeLayout->addWidget(OvcDbTableBenutzer);
    OvcDbTableBenutzer->setHeaderHeight(16);
    OvcDbTableBenutzer->setDefaultRowHeight(18);
    OvcDbTableBenutzer->setRowIndicatorWidth(11);
    OvcDbTableBenutzer->setScrollBars(OvcScrollBars::None);
    OvcDbTableBenutzer->setHeaderColors(Qt::white, Qt::gray);
    OvcDbTableBenutzer->setFrameShape(QFrame::NoFrame);
    OvcDbTableBenutzer->setColumns(columns);
    OvcDbTableBenutzer->setDataSource(DMData1->DataSourceBenutzer);

    PopupMenuBenutzer = new QMenu(this);
    PopupMenuBenutzer->setObjectName(u"PopupMenuBenutzer"_s);
    PopupMenuBenutzer->addAction(ui->PopupBenutzerBenutzerangaben);
    OvcDbTableBenutzer->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(OvcDbTableBenutzer, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenuBenutzer->popup(OvcDbTableBenutzer->viewport()->mapToGlobal(pos)); });
    connect(OvcDbTableBenutzer, &TOvcDbTable::tableClicked, this, asCommand(this, &TFormMain::OvcDbTableBenutzerClick));
    connect(OvcDbTableBenutzer, &TOvcDbTable::tableDoubleClicked, this,
            asCommand(this, &TFormMain::OvcDbTableBenutzerDblClick));
}

void TFormMain::FormCreate()
{
    SysTas = new TmSysTas(this);
    SysTas->pAktivieren();
    FarbeHintergrund = QColor(0xD3, 0xD8, 0xF1); // $F1D8D3
    setWindowTitle(u"Orvik V. "_s + DateiVersion(programFile()));
    HilfePfad = ProgrammRelativerPfad(PfadMitBackslash(u"../hilfe"_s) + u'.').trimmed();
    // The apprentices' document folders lie in the data folder, one per apprentice,
    // with a folder for each half of the training below it, named as the
    // report file names name them. A percent sign of the data folder's path
    // stays a character of the pattern.
    BasisPfad = DMData1->datenPfad();
    BenutzerPfadFormat = (QString(BasisPfad).replace(u'%', u"%%"_s) + u"/Benutzer_%.03d"_s).trimmed();
    AbschnittPfadFormat1 = BenutzerPfadFormat + u"/1. Hälfte"_s;
    AbschnittPfadFormat2 = BenutzerPfadFormat + u"/2. Hälfte"_s;
    AbschnittPfadFormat3.clear();
    AbschnittPfadFormat4.clear();

    setupUserList();
    PopupMenuDokumente = createDocumentsMenu(
        this, [this](const QString& fileName) { runCommand([&] { PDFOeffnen(HilfePfad + u'/' + fileName); }); });
    // The caption must not be cut where the system font runs wider than the design font.
    ui->SpeedButton3->resize(std::max(ui->SpeedButton3->width(), ui->SpeedButton3->sizeHint().width()),
                             ui->SpeedButton3->height());

    m_yearSection = new QButtonGroup(this);
    const QList<QRadioButton*> items = {ui->RadioGroupJahresabschnittItem0, ui->RadioGroupJahresabschnittItem1,
                                        ui->RadioGroupJahresabschnittItem2, ui->RadioGroupJahresabschnittItem3,
                                        ui->RadioGroupJahresabschnittItem4};
    for (int i = 0; i < items.size(); ++i)
        m_yearSection->addButton(items.at(i), i);
    connect(m_yearSection, &QButtonGroup::idClicked, this, [this](int id) {
        if (id != m_lastSection) {
            m_lastSection = id;
            runCommand([this] { RadioGroupJahresabschnittClick(); });
        }
    });

    connect(ui->SpeedButtonBerichtsheft, &QToolButton::clicked, this,
            asCommand(this, &TFormMain::PopupBerichteOeffnenClick));
    connect(ui->SpeedButton1, &QToolButton::clicked, this, asCommand(this, &TFormMain::SpeedButton1Click));
    connect(ui->SpeedButtonLehrplan, &QToolButton::clicked, this,
            asCommand(this, &TFormMain::SpeedButtonLehrplanClick));
    connect(ui->SpeedButtonDokumente, &QToolButton::clicked, this,
            asCommand(this, &TFormMain::SpeedButtonDokumenteClick));
    connect(ui->SpeedButtonBenutzerPlus, &QToolButton::clicked, this,
            asCommand(this, &TFormMain::SpeedButtonBenutzerPlusClick));
    connect(ui->SpeedButtonBenutzerMinus, &QToolButton::clicked, this,
            asCommand(this, &TFormMain::SpeedButtonBenutzerMinusClick));
    connect(ui->SpeedButton3, &QToolButton::clicked, this, asCommand(this, &TFormMain::OvcDbTableBenutzerDblClick));
    connect(ui->MenuBenutzerHinzufgen, &QAction::triggered, this,
            asCommand(this, &TFormMain::SpeedButtonBenutzerPlusClick));
    connect(ui->MenuBenutzerEntfernen, &QAction::triggered, this,
            asCommand(this, &TFormMain::SpeedButtonBenutzerMinusClick));
    connect(ui->MenuBenutzerBenutzerangaben, &QAction::triggered, this,
            asCommand(this, &TFormMain::OvcDbTableBenutzerDblClick));
    connect(ui->PopupBenutzerBenutzerangaben, &QAction::triggered, this,
            asCommand(this, &TFormMain::OvcDbTableBenutzerDblClick));
    connect(ui->MenuDateiDasi, &QAction::triggered, this, asCommand(this, &TFormMain::MenuDateiDasiClick));
    connect(ui->MenuDateiDatenruecksicherung, &QAction::triggered, this,
            asCommand(this, &TFormMain::MenuDateiDatenruecksicherungClick));
    connect(ui->MenuDateiBeenden, &QAction::triggered, this, asCommand(this, &TFormMain::MenuDateiBeendenClick));
    connect(ui->Reorganisation1, &QAction::triggered, this, asCommand(this, &TFormMain::Reorganisation1Click));

    // Activation is a move of the focus from another window of the program (or the first show).
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &TFormMain::onFocusWindowChanged);

    if (!DMData1->pDatenbankOeffnen())
        return;
    DMData1->ABSTableBenutzer->setIndexName(kPrimaryIndexName);
    // Nothing the window shows at first lives in them: they are made once it
    // has been painted (finishStart).
    m_foldersPending = true;
    ErsteAktivierungOffen = true;
}

void TFormMain::FormConstrainedResize()
{
    // Qt limits the inside of the window; the window manager's frame comes on top.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize inner = kMinimumOuterSize.shrunkBy(frame);
    if (minimumSize() != inner)
        setMinimumSize(inner);
}

void TFormMain::keepTitleBarOnScreen()
{
    // The first activation gives the window its normal geometry before the
    // window manager has framed it, without knowing the frame: restored, its
    // title bar lay above the screen, out of reach. Once the frame is known,
    // such a window is put back on the screen, fitted to it.
    const QWindow* handle = windowHandle();
    const QScreen* shown = screen();
    if (!handle || !shown || !isVisible() ||
        (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
        return;
    const QMargins frame = handle->frameMargins();
    const QRect area = shown->availableGeometry();
    const QRect outer = geometry().marginsAdded(frame);
    if (frame.top() <= 0 || outer.top() >= area.top())
        return;
    const QSize size = outer.size().boundedTo(area.size());
    const int left = std::clamp(outer.left(), area.left(), area.right() + 1 - size.width());
    setGeometry(QRect(QPoint(left, area.top()), size).marginsRemoved(frame));
}

void TFormMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    FormConstrainedResize();
    // The first show is the first activation, also where no window manager
    // hands out the focus. It runs before the window is mapped: the window
    // appears maximised with its lists, and its first paint is its whole one.
    if (ErsteAktivierungOffen && !event->spontaneous())
        runAtEdge([this] { FormActivate(); });
}

void TFormMain::onFocusWindowChanged(QWindow* window)
{
    // A menu or popup menu belongs to the window it opens from: opening and
    // closing one is no change of the active window.
    if (window && (window->type() == Qt::Popup || window->type() == Qt::ToolTip))
        return;
    QWindow* previous = m_lastFocusWindow;
    m_lastFocusWindow = window;
    if (!window || window != windowHandle() || window == previous || m_ended)
        return;
    // Coming back from outside the program is no activation of the window.
    if (!previous && !ErsteAktivierungOffen)
        return;
    // Not a command: closing the box of a failure activates the window again.
    runAtEdge([this] { FormActivate(); });
}

void TFormMain::FormActivate()
{
    if (ErsteAktivierungOffen) {
        repaintNow(this);
        pBenutzerFilterSetzen();
        // The lists' grids, made next, read only the current apprentice's reports.
        DMData1->ABSTableBerichte->setFiltered(true);
        DMData1->ABSTableFachberichte->setFiltered(true);
        pErsteAktivierung();
        // The detail panel spans its frame's width; a panel as wide as the
        // window would run past the window's right edge.
        FrameBerichte->PanelMainBottom->setVisible(true);
    } else {
        finishStart();
    }
    DMData1->ABSTableBerichte->setFiltered(true);
    DMData1->ABSTableFachberichte->setFiltered(true);
    for (TFrameBerichtsliste* frame : reportLists()) {
        if (frame)
            frame->returnToOpenedReport();
    }
    // Activations while the first one still runs (the modal splash closing)
    // leave the first apprentice to the first activation's end.
    if (DMData1->ABSTableBenutzer->isEmpty() && !m_creating && !m_firstActivationRunning)
        SpeedButtonBenutzerPlusClick();
}

void TFormMain::pErsteAktivierung()
{
    ErsteAktivierungOffen = false;
    m_firstActivationRunning = true;
    auto done = qScopeGuard([this] { m_firstActivationRunning = false; });
    FormConstrainedResize();
    // Without a window manager maximising does nothing: take the screen's room ourselves.
    if (const QScreen* available = screen())
        setGeometry(available->availableGeometry().marginsRemoved(windowHandle()->frameMargins()));
    showMaximized();
    // The technical list, hidden behind the weekly one, follows the first paint.
    if (!FrameBerichte) {
        FrameBerichte = new TFrameBerichte(DMData1->DataSourceBerichte, ui->PanelMain);
        ui->PanelMainLayout->addWidget(FrameBerichte);
        FrameBerichte->OvcDbTableBerichte->setFocus();
        FrameBerichte->pBreiteAnpassen(3, ui->PanelMain->width() - 2);
    }
    // The weekly list is the one in front.
    FrameBerichte->show();
    FrameBerichte->OvcDbTableBerichte->setFocus();
    repaintNow(FrameBerichte->OvcDbTableBerichte);
    FrameBerichte->pRefreshLabels();
    // The splash follows once the window has been painted: it fades in from
    // invisible, and the window's first paint does not wait for it.
    done.dismiss();
    afterFirstExpose(this, this, atEdge(this, &TFormMain::finishStart));
    afterFirstExpose(this, this, atEdge(this, &TFormMain::pSplashZeigen));
}

void TFormMain::finishStart()
{
    // The current apprentice stays where the user may have put him.
    if (std::exchange(m_foldersPending, false))
        makeEveryApprenticesFolders();
    if (FrameFachberichte || !FrameBerichte)
        return;
    auto* technical = new TFrameFachberichte(DMData1->DataSourceFachberichte, ui->PanelMain);
    // Hidden before the layout takes it: it comes forward only when asked for.
    technical->hide();
    technical->PanelMainBottom->setVisible(true);
    // Made after the table came to its first report: nothing moves it to say so.
    technical->showDetails();
    ui->PanelMainLayout->insertWidget(ui->PanelMainLayout->indexOf(FrameBerichte), technical);
    // In the tab order it comes where it stood when it was made first, before the weekly list.
    QWidget* before = FrameBerichte->OvcDbTableBerichte->previousInFocusChain();
    while (before != this && !(before->focusPolicy() & Qt::TabFocus))
        before = before->previousInFocusChain();
    if (before != this)
        QWidget::setTabOrder(before, technical->OvcDbTableFachberichte);
    FrameFachberichte = technical;
}

void TFormMain::pSplashZeigen()
{
    const auto done = qScopeGuard([this] { m_firstActivationRunning = false; });
    if (!DMData1->ABSTableBenutzer->isEmpty()) {
        if (m_splash)
            m_splash->show();
        return;
    }
    if (m_splash)
        m_splash->exec();
    // Once the splash has closed, the database starts afresh from the template.
    DMData1->pDatenbankZuruecksetzen();
    // As the activation that ran the first steps goes on after them: with no
    // apprentice, the first is created.
    if (DMData1->ABSTableBenutzer->isEmpty() && !m_creating)
        SpeedButtonBenutzerPlusClick();
}

void TFormMain::showReportList(bool weekly)
{
    if (DMData1->ABSTableBenutzer->isEmpty()) {
        ::AlertInfo(kAtLeastOneUser);
        return;
    }
    finishStart();
    if (!FrameBerichte || !FrameFachberichte)
        return;
    const auto [weeklyList, technicalList] = reportLists();
    TFrameBerichtsliste* front = weekly ? weeklyList : technicalList;
    TFrameBerichtsliste* back = weekly ? technicalList : weeklyList;
    back->hide();
    front->show();
    front->pBreiteAnpassen(3, ui->PanelMain->width() - 2);
}

void TFormMain::PopupBerichteOeffnenClick()
{
    showReportList(true);
}

void TFormMain::SpeedButton1Click()
{
    showReportList(false);
}

void TFormMain::SpeedButtonBenutzerPlusClick()
{
    m_creating = true;
    try {
        DMData1->pBenutzerAnlegen();
    } catch (...) {
        m_creating = false;
        throw;
    }
    m_creating = false;
    // His folders are there from the start, not only after the next program start.
    DMData1->pBenutzerVerzeichnisseAnlegen();
    if (FormBenutzer) {
        // Open for another apprentice, it is closed (and stores) before it
        // opens modally for the new one.
        if (FormBenutzer->isVisible())
            FormBenutzer->close();
        FormBenutzer->NeuerBenutzer = true;
        FormBenutzer->exec();
    }
    pBenutzerFilterSetzen();
    if (FrameBerichte) {
        DMData1->ABSTableBerichte->first();
        FrameBerichte->OvcDbTableBerichte->repaint();
    }
    repaint();
}

void TFormMain::SpeedButtonBenutzerMinusClick()
{
    DataSetTable* apprentices = DMData1->ABSTableBenutzer;
    bool removed = false;
    if (apprentices->isEmpty()) {
        ::AlertInfo(kAtLeastOneUser);
    } else {
        // The name in single quotes, a quote inside it doubled; it is never a format.
        const QString name = u'\'' + DMData1->ABSTableBenutzerUaName->asString().replace(u'\'', u"''"_s) + u'\'';
        if (AlertFrage(u"Sind sie sicher, dass sie den Benutzer "_s + name +
                       u" löschen wollen ? Alle seine erstellten Berichte werden mit gelöscht."_s)) {
            DMData1->pBenutzerLoeschen();
            removed = true;
        }
    }
    pBenutzerFilterSetzen();
    // With the last one gone, a new first apprentice follows at once, as the
    // window's next activation would start him.
    if (removed && apprentices->active() && apprentices->isEmpty() && !m_creating)
        SpeedButtonBenutzerPlusClick();
}

void TFormMain::OvcDbTableBenutzerClick()
{
    pBenutzerFilterSetzen();
    if (FrameBerichte)
        DMData1->ABSTableBerichte->first();
}

void TFormMain::OvcDbTableBenutzerDblClick()
{
    if (DMData1->ABSTableBenutzer->isEmpty()) {
        ::AlertInfo(kAtLeastOneUser);
        return;
    }
    if (!FormBenutzer)
        return;
    // Its fields are bound to the current apprentice: opening is all there is to it.
    FormBenutzer->show();
    FormBenutzer->raise();
    FormBenutzer->activateWindow();
}

void TFormMain::SpeedButtonLehrplanClick()
{
    if (!FormLehrplanNeu)
        return;
    FormLehrplanNeu->show();
    FormLehrplanNeu->raise();
    FormLehrplanNeu->activateWindow();
}

void TFormMain::SpeedButtonDokumenteClick()
{
    PopupAnMausposition(PopupMenuDokumente);
}

void TFormMain::MenuDateiDasiClick()
{
    backUpDatabase();
}

void TFormMain::MenuDateiDatenruecksicherungClick()
{
    if (!restoreDatabase(this))
        return;
    // Opened as at start, and the lists show the first apprentice's reports.
    makeEveryApprenticesFolders();
    DMData1->ABSTableBenutzer->first();
    pBenutzerFilterSetzen();
    ::AlertInfo(u"Ihre Daten wurden erfolgreich rückgesichert."_s);
}

void TFormMain::Reorganisation1Click()
{
    if (!reorganiseDatabase())
        return;
    // The database stays closed from here on: nothing may run on it until the program has ended.
    m_ended = true;
    ::AlertInfo(u"Reorganisation abgeschlossen. Programm muss neu gestartet werden und beendet sich jetzt."_s);
    close();
}

void TFormMain::MenuDateiBeendenClick()
{
    close();
}

int TFormMain::selectedSection() const
{
    return m_yearSection->checkedId();
}

void TFormMain::pBenutzerFilterSetzen()
{
    // The apprentice filter is the choice "Alle", and the radio group says so:
    // it never shows a filter that is not in force.
    setReportFilter(DMData1->ABSTableBerichte, 0);
    setReportFilter(DMData1->ABSTableFachberichte, 0);
    ui->RadioGroupJahresabschnittItem0->setChecked(true);
    m_lastSection = 0;
}

void TFormMain::pFilter()
{
    setReportFilter(DMData1->ABSTableBerichte, selectedSection());
}

void TFormMain::pFilterFachberichte()
{
    setReportFilter(DMData1->ABSTableFachberichte, selectedSection());
}

void TFormMain::RadioGroupJahresabschnittClick()
{
    pFilter();
    pFilterFachberichte();
}

void TFormMain::FormResize()
{
    // The detail panels follow their frames' width by themselves; only the grid is fitted.
    if (!FrameBerichte)
        return;
    FrameBerichte->pBreiteAnpassen(3, ui->PanelMain->width() - 2);
}

void TFormMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormConstrainedResize();
    keepTitleBarOnScreen();
    FormResize();
}

void TFormMain::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // The window manager frames the window and moves it in one go.
    FormConstrainedResize();
    keepTitleBarOnScreen();
}

bool TFormMain::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    // A window manager may tell the frame's size (a property of the window)
    // only after it has moved and sized the restored window, and no move or
    // resize follows: the fit runs again once Qt has taken the new frame in.
    if (eventType == "xcb_generic_event_t") {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY)
            QMetaObject::invokeMethod(this, &TFormMain::keepTitleBarOnScreen, Qt::QueuedConnection);
    }
    return QMainWindow::nativeEvent(eventType, message, result);
}

void TFormMain::AlertInfo(const QString& text)
{
    ::AlertInfo(text);
}

void TFormMain::PlainMessage(const QString& text)
{
    AlertDialog(text, QMessageBox::NoIcon, QMessageBox::Ok);
}

void TFormMain::CloseMainWindow()
{
    m_ended = true;
    close();
}

void TFormMain::RefreshMainWindow()
{
    repaint();
}

ProgressDisplay* TFormMain::progressDisplay()
{
    if (!FormProgress)
        return nullptr;
    if (!m_progress)
        m_progress = std::make_unique<ProgressFormDisplay>(FormProgress);
    return m_progress.get();
}

FolderPatterns TFormMain::folderPatterns()
{
    return FolderPatterns{BasisPfad,
                          BenutzerPfadFormat,
                          {AbschnittPfadFormat1, AbschnittPfadFormat2, AbschnittPfadFormat3, AbschnittPfadFormat4}};
}

void TFormMain::FormClose()
{
    TmSysTas::pFreigeben(SysTas);
    SysTas = nullptr;
    m_ended = true;
}

void TFormMain::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
    QCoreApplication::quit();
}
