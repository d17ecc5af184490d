#include "ui/main/mainForm.h"

#include "helpers/alerts.h"
#include "helpers/progressForm.h"
#include "helpers/sysco.h"
#include "platform/ovcdbtable.h"
#include "ui/main/berichtslisteFrame.h"
#include "ui_mainForm.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

TFormMain* FormMain = nullptr;
TFrameBerichte* FrameBerichte = nullptr;
TFrameFachberichte* FrameFachberichte = nullptr;

namespace {

const QString kMindestensEinBenutzer = QStringLiteral("Bitte legen sie (mit +) mindestens einen Benutzer an !");

} // namespace

// The pictures live in a static library and must be registered by hand;
// Q_INIT_RESOURCE wants to stand outside any namespace.
static void bilderLaden()
{
    Q_INIT_RESOURCE(orvik);
}

TFormMain::TFormMain(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::TFormMain>())
{
    bilderLaden();
    ui->setupUi(this);
    setObjectName(QStringLiteral("FormMain"));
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

void TFormMain::setupBenutzerListe()
{
    auto spalte = [](const QString& feld, int breite, bool sichtbar) {
        OvcColumn c;
        c.fieldName = feld;
        c.width = breite;
        c.hidden = !sichtbar;
        return c;
    };
    QList<OvcColumn> spalten = {
        spalte(QStringLiteral("SiNrBenutzer"), 76, false),
        spalte(QStringLiteral("SnSortierung"), 76, false),
        spalte(QStringLiteral("UaName"), 244, true),
        spalte(QStringLiteral("UdAusbildungsbeginn"), 118, false),
        spalte(QStringLiteral("UaAusbilder"), 244, false),
        spalte(QStringLiteral("UaStrasseHausnummerAzubi"), 244, false),
        spalte(QStringLiteral("UaPLZOrtAzubi"), 244, false),
        spalte(QStringLiteral("UaStrasseHausnummerAusbilder"), 244, false),
        spalte(QStringLiteral("UaPLZOrtAusbilder"), 244, false),
    };
    OvcColumn& name = spalten[2];
    name.heading = QStringLiteral("Benutzer:");
    name.cell = OvcCell{QStringLiteral("OvcTCStringBenutzerName"), OvcCellKind::String};
    // Every name is drawn blue on its row's colour.
    name.ownerDraw = [](const OvcCell& sender, QPainter& canvas, const QRect& rect, int rowNum, int,
                        const QVariant& data, bool& doneIt) {
        OvcZelleZeichnen(sender, rect, rowNum, canvas, data, QColor(Qt::blue), doneIt);
    };

    OvcDbTableBenutzer = new TOvcDbTable(ui->BenutzerListe);
    OvcDbTableBenutzer->setObjectName(QStringLiteral("OvcDbTableBenutzer"));
    ui->BenutzerListeLayout->addWidget(OvcDbTableBenutzer);
    OvcDbTableBenutzer->setHeaderHeight(16);
    OvcDbTableBenutzer->setDefaultRowHeight(18);
    OvcDbTableBenutzer->setRowIndicatorWidth(11);
    OvcDbTableBenutzer->setScrollBars(OvcScrollBars::None);
    OvcDbTableBenutzer->setHeaderColors(Qt::white, Qt::gray);
    OvcDbTableBenutzer->setFrameShape(QFrame::NoFrame);
    OvcDbTableBenutzer->setColumns(spalten);
    OvcDbTableBenutzer->setDataSource(DMData1->DataSourceBenutzer);

    PopupMenuBenutzer = new QMenu(this);
    PopupMenuBenutzer->setObjectName(QStringLiteral("PopupMenuBenutzer"));
    PopupMenuBenutzer->addAction(ui->PopupBenutzerBenutzerangaben);
    OvcDbTableBenutzer->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(OvcDbTableBenutzer, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenuBenutzer->popup(OvcDbTableBenutzer->viewport()->mapToGlobal(pos)); });
    connect(OvcDbTableBenutzer, &TOvcDbTable::tableClicked, this, Befehl(this, &TFormMain::OvcDbTableBenutzerClick));
    connect(OvcDbTableBenutzer, &TOvcDbTable::tableDoubleClicked, this,
            Befehl(this, &TFormMain::OvcDbTableBenutzerDblClick));
}

void TFormMain::FormCreate()
{
    FarbeHintergrund = QColor(0xD3, 0xD8, 0xF1); // $F1D8D3
    setWindowTitle(QStringLiteral("Orvik V. ") + DateiVersion(ProgrammDatei()));
    HilfePfad = ProgrammRelativerPfad(PfadMitBackslash(QStringLiteral("../hilfe")) + QLatin1Char('.')).trimmed();
    // The apprentices' document folders lie in the data folder, one per apprentice,
    // with a folder for each half of the training below it.
    BasisPfad = DMData1->datenPfad();
    BenutzerPfadFormat = (BasisPfad + QStringLiteral("/Benutzer_%.03d")).trimmed();
    AbschnittPfadFormat1 = BenutzerPfadFormat + QStringLiteral("/1. Hälfte");
    AbschnittPfadFormat2 = BenutzerPfadFormat + QStringLiteral("/2. Hälfte");
    AbschnittPfadFormat3 = BenutzerPfadFormat + QStringLiteral("/Fachberichte");
    AbschnittPfadFormat4 = BenutzerPfadFormat + QStringLiteral("/Sonstiges");

    setupBenutzerListe();
    // The caption must not be cut where the system font runs wider than the design font.
    ui->SpeedButton3->resize(std::max(ui->SpeedButton3->width(), ui->SpeedButton3->sizeHint().width()),
                             ui->SpeedButton3->height());

    m_jahresabschnitt = new QButtonGroup(this);
    const QList<QRadioButton*> items = {ui->RadioGroupJahresabschnittItem0, ui->RadioGroupJahresabschnittItem1,
                                        ui->RadioGroupJahresabschnittItem2, ui->RadioGroupJahresabschnittItem3,
                                        ui->RadioGroupJahresabschnittItem4};
    for (int i = 0; i < items.size(); ++i)
        m_jahresabschnitt->addButton(items.at(i), i);
    connect(m_jahresabschnitt, &QButtonGroup::idClicked, this, [this](int id) {
        if (id != m_letzterAbschnitt) {
            m_letzterAbschnitt = id;
            BefehlAusfuehren([this] { RadioGroupJahresabschnittClick(); });
        }
    });

    connect(ui->SpeedButtonBerichtsheft, &QToolButton::clicked, this,
            Befehl(this, &TFormMain::PopupBerichteOeffnenClick));
    connect(ui->SpeedButton1, &QToolButton::clicked, this, Befehl(this, &TFormMain::SpeedButton1Click));
    connect(ui->SpeedButtonLehrplan, &QToolButton::clicked, this, Befehl(this, &TFormMain::SpeedButtonLehrplanClick));
    connect(ui->SpeedButtonDokumente, &QToolButton::clicked, this, Befehl(this, &TFormMain::SpeedButtonDokumenteClick));
    connect(ui->SpeedButtonBenutzerPlus, &QToolButton::clicked, this,
            Befehl(this, &TFormMain::SpeedButtonBenutzerPlusClick));
    connect(ui->SpeedButtonBenutzerMinus, &QToolButton::clicked, this,
            Befehl(this, &TFormMain::SpeedButtonBenutzerMinusClick));
    connect(ui->SpeedButton3, &QToolButton::clicked, this, Befehl(this, &TFormMain::OvcDbTableBenutzerDblClick));
    connect(ui->MenuBenutzerHinzufgen, &QAction::triggered, this,
            Befehl(this, &TFormMain::SpeedButtonBenutzerPlusClick));
    connect(ui->MenuBenutzerEntfernen, &QAction::triggered, this,
            Befehl(this, &TFormMain::SpeedButtonBenutzerMinusClick));
    connect(ui->MenuBenutzerBenutzerangaben, &QAction::triggered, this,
            Befehl(this, &TFormMain::OvcDbTableBenutzerDblClick));
    connect(ui->PopupBenutzerBenutzerangaben, &QAction::triggered, this,
            Befehl(this, &TFormMain::OvcDbTableBenutzerDblClick));
    connect(ui->MenuDateiDasi, &QAction::triggered, this, Befehl(this, &TFormMain::MenuDateiDasiClick));
    connect(ui->MenuDateiDatenruecksicherung, &QAction::triggered, this,
            Befehl(this, &TFormMain::MenuDateiDatenruecksicherungClick));
    connect(ui->MenuDateiBeenden, &QAction::triggered, this, Befehl(this, &TFormMain::MenuDateiBeendenClick));
    connect(ui->Reorganisation1, &QAction::triggered, this, Befehl(this, &TFormMain::Reorganisation1Click));

    // Activation is a move of the focus from another window of the program (or the first show).
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &TFormMain::onFocusWindowChanged);

    if (!DMData1->pDatenbankOeffnen())
        return;
    DMData1->ABSTableBenutzer->setIndexName(QStringLiteral("idxPrimaryKey"));
    // Folders for every apprentice are made once the data store can make them.
    DMData1->ABSTableBenutzer->first();
    ErsteAktivierungOffen = true;
}

void TFormMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The first show is the first activation, also where no window manager hands out the focus.
    if (ErsteAktivierungOffen)
        QTimer::singleShot(0, this, [this] {
            if (ErsteAktivierungOffen)
                BefehlAusfuehren([this] { FormActivate(); });
        });
}

void TFormMain::onFocusWindowChanged(QWindow* window)
{
    QWindow* vorher = m_letztesFokusfenster;
    m_letztesFokusfenster = window;
    if (!window || window != windowHandle() || m_beendet)
        return;
    // Coming back from outside the program is no activation of the window.
    if (!vorher && !ErsteAktivierungOffen)
        return;
    BefehlAusfuehren([this] { FormActivate(); });
}

void TFormMain::FormActivate()
{
    if (ErsteAktivierungOffen) {
        repaint();
        pBenutzerFilterSetzen();
        pErsteAktivierung();
        for (TFrameBerichtsliste* frame :
             {static_cast<TFrameBerichtsliste*>(FrameBerichte), static_cast<TFrameBerichtsliste*>(FrameFachberichte)}) {
            frame->PanelMainBottom->setFixedWidth(width());
            frame->PanelMainBottom->setVisible(true);
        }
    }
    DMData1->ABSTableBerichte->setFiltered(true);
    DMData1->ABSTableFachberichte->setFiltered(true);
    if (DMData1->ABSTableBenutzer->isEmpty() && !m_anlegenLaeuft)
        SpeedButtonBenutzerPlusClick();
}

void TFormMain::pErsteAktivierung()
{
    ErsteAktivierungOffen = false;
    // Without a window manager maximising does nothing: take the screen's room ourselves.
    if (const QScreen* bildschirm = screen())
        setGeometry(bildschirm->availableGeometry());
    showMaximized();
    if (!FrameFachberichte) {
        FrameFachberichte = new TFrameFachberichte(DMData1->DataSourceFachberichte, ui->PanelMain);
        ui->PanelMainLayout->addWidget(FrameFachberichte);
        FrameFachberichte->OvcDbTableFachberichte->setFocus();
    }
    if (!FrameBerichte) {
        FrameBerichte = new TFrameBerichte(DMData1->DataSourceBerichte, ui->PanelMain);
        ui->PanelMainLayout->addWidget(FrameBerichte);
        FrameBerichte->OvcDbTableBerichte->setFocus();
        FrameBerichte->pBreiteAnpassen(3, ui->PanelMain->width() - 2);
    }
    // The weekly list, created last, is the one in front.
    FrameFachberichte->hide();
    FrameBerichte->show();
    FrameBerichte->OvcDbTableBerichte->setFocus();
    FrameBerichte->OvcDbTableBerichte->repaint();
    FrameBerichte->pRefreshLabels();
    // The splash, and the reset of a database without apprentices, come with the splash window.
}

void TFormMain::pBerichtslisteZeigen(bool wochenberichte)
{
    if (DMData1->ABSTableBenutzer->isEmpty()) {
        ::AlertInfo(kMindestensEinBenutzer);
        return;
    }
    if (!FrameBerichte || !FrameFachberichte)
        return;
    TFrameBerichtsliste* vorne = wochenberichte ? static_cast<TFrameBerichtsliste*>(FrameBerichte)
                                                : static_cast<TFrameBerichtsliste*>(FrameFachberichte);
    TFrameBerichtsliste* hinten = wochenberichte ? static_cast<TFrameBerichtsliste*>(FrameFachberichte)
                                                 : static_cast<TFrameBerichtsliste*>(FrameBerichte);
    hinten->hide();
    vorne->show();
    vorne->pBreiteAnpassen(3, ui->PanelMain->width() - 2);
}

void TFormMain::PopupBerichteOeffnenClick()
{
    pBerichtslisteZeigen(true);
}

void TFormMain::SpeedButton1Click()
{
    pBerichtslisteZeigen(false);
}

void TFormMain::SpeedButtonBenutzerPlusClick()
{
    m_anlegenLaeuft = true;
    try {
        DMData1->pBenutzerAnlegen();
    } catch (...) {
        m_anlegenLaeuft = false;
        throw;
    }
    m_anlegenLaeuft = false;
    // The apprentice form for the new apprentice comes with that form.
    pBenutzerFilterSetzen();
    if (FrameBerichte) {
        DMData1->ABSTableBerichte->first();
        FrameBerichte->OvcDbTableBerichte->repaint();
    }
    repaint();
}

void TFormMain::SpeedButtonBenutzerMinusClick()
{
    if (DMData1->ABSTableBenutzer->isEmpty()) {
        ::AlertInfo(kMindestensEinBenutzer);
    }
    // Removing an apprentice comes with the deletion in the data store.
    pBenutzerFilterSetzen();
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
        ::AlertInfo(kMindestensEinBenutzer);
        return;
    }
    // The apprentice form is shown here once it exists.
}

void TFormMain::SpeedButtonLehrplanClick() {}

void TFormMain::SpeedButtonDokumenteClick() {}

void TFormMain::MenuDateiDasiClick() {}

void TFormMain::MenuDateiDatenruecksicherungClick() {}

void TFormMain::Reorganisation1Click() {}

void TFormMain::MenuDateiBeendenClick()
{
    close();
}

int TFormMain::gewaehlterAbschnitt() const
{
    return m_jahresabschnitt->checkedId();
}

namespace {

// The filter text for an item of the year-section choice; empty for no item.
QString abschnittFilter(int item, const QString& id)
{
    static const QList<std::pair<QString, QString>> abschnitte = {
        {QStringLiteral("1. Hälfte"), QStringLiteral("A")},
        {QStringLiteral("1. Hälfte"), QStringLiteral("B")},
        {QStringLiteral("2. Hälfte"), QStringLiteral("A")},
        {QStringLiteral("2. Hälfte"), QStringLiteral("B")},
    };
    if (item == 0)
        return QStringLiteral("SiNrBenutzer = ") + id;
    if (item < 1 || item > 4)
        return {};
    const auto& [haelfte, teil] = abschnitte.at(item - 1);
    return QStringLiteral("SiNrBenutzer = '%1' AND AaAbschnitt = '%2' AND AaTeil = '%3'").arg(id, haelfte, teil);
}

void setAbschnittFilter(DataSetTable* table, int item)
{
    // An empty apprentice table reads its key as the empty text.
    const QString text = abschnittFilter(item, DMData1->ABSTableBenutzerSiNrBenutzer->asString());
    if (!text.isEmpty())
        table->setFilter(text);
}

} // namespace

void TFormMain::pBenutzerFilterSetzen()
{
    // The apprentice filter is the choice "Alle", whatever the radio group shows.
    setAbschnittFilter(DMData1->ABSTableBerichte, 0);
    setAbschnittFilter(DMData1->ABSTableFachberichte, 0);
}

void TFormMain::pFilter()
{
    setAbschnittFilter(DMData1->ABSTableBerichte, gewaehlterAbschnitt());
}

void TFormMain::pFilterFachberichte()
{
    setAbschnittFilter(DMData1->ABSTableFachberichte, gewaehlterAbschnitt());
}

void TFormMain::RadioGroupJahresabschnittClick()
{
    pFilter();
    pFilterFachberichte();
}

void TFormMain::FormResize()
{
    if (!FrameBerichte)
        return;
    for (TFrameBerichtsliste* frame :
         {static_cast<TFrameBerichtsliste*>(FrameBerichte), static_cast<TFrameBerichtsliste*>(FrameFachberichte)})
        frame->PanelMainBottom->setFixedWidth(width());
    FrameBerichte->pBreiteAnpassen(3, ui->PanelMain->width() - 2);
}

void TFormMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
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
    m_beendet = true;
    close();
}

void TFormMain::RefreshMainWindow()
{
    repaint();
}

ProgressDisplay* TFormMain::Fortschritt()
{
    if (!FormProgress)
        return nullptr;
    if (!m_fortschritt)
        m_fortschritt = std::make_unique<TFormProgressAnzeige>(FormProgress);
    return m_fortschritt.get();
}

void TFormMain::FormClose()
{
    m_beendet = true;
}

void TFormMain::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
    QCoreApplication::quit();
}
