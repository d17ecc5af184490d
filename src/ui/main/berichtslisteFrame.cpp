#include "ui/main/berichtslisteFrame.h"

#include "helpers/alerts.h"
#include "helpers/tools.h"
#include "ui_berichtslisteFrame.h"

#include <QMenu>

namespace {

const QColor kSchwarz = QColor(Qt::black);
const QColor kSilber = QColor(0xC0, 0xC0, 0xC0);

OvcColumn spalte(const QString& feld, int breite, const QString& ueberschrift, OvcCellKind art = OvcCellKind::Other,
                 const QString& zelle = QString())
{
    OvcColumn c;
    c.fieldName = feld;
    c.width = breite;
    c.heading = ueberschrift;
    c.hidden = art == OvcCellKind::Other;
    c.cell = OvcCell{zelle, art};
    return c;
}

QList<OvcColumn> wochenSpalten()
{
    const QString bez = QStringLiteral("Bezeichnung:");
    return {
        spalte(QStringLiteral("SiNrAbschnitt"), 82, QStringLiteral("a")),
        spalte(QStringLiteral("SiNrBenutzer"), 76, QStringLiteral("b")),
        spalte(QStringLiteral("SiNrBericht"), 40, QStringLiteral("c")),
        spalte(QStringLiteral("AiStatus"), 64, QStringLiteral("d")),
        spalte(QStringLiteral("SiNrLaufendeAnzahl"), 112, QStringLiteral("e")),
        spalte(QStringLiteral("AiNrBericht"), 40, QStringLiteral("Nr.:"), OvcCellKind::Numeric,
               QStringLiteral("OvcTCNumericFieldAiNr")),
        spalte(QStringLiteral("AiNrtTA"), 64, QStringLiteral("f")),
        spalte(QStringLiteral("AaAbschnitt"), 75, QStringLiteral("Abschnitt:"), OvcCellKind::String,
               QStringLiteral("OvcTCStringAiHaelfte")),
        spalte(QStringLiteral("AiAnzahlBerichteAbschnitt"), 154, QStringLiteral("g")),
        spalte(QStringLiteral("AiLaufenderBericht"), 112, QStringLiteral("h")),
        spalte(QStringLiteral("AiNrWoche"), 64, QStringLiteral("i")),
        spalte(QStringLiteral("AaInhaltBerichtsheft"), 124, QStringLiteral("j")),
        spalte(QStringLiteral("AbGeschrieben"), 82, QStringLiteral("k")),
        spalte(QStringLiteral("AbBetrieb"), 58, QStringLiteral("l")),
        spalte(QStringLiteral("AbBerufsschule"), 88, QStringLiteral("m")),
        spalte(QStringLiteral("AbUEBA"), 40, QStringLiteral("n")),
        spalte(QStringLiteral("AdErstellung"), 76, QStringLiteral("o")),
        spalte(QStringLiteral("AdVon"), 64, QStringLiteral("p")),
        spalte(QStringLiteral("AdBis"), 64, QStringLiteral("q")),
        spalte(QStringLiteral("AaAusbildungsberufsbild1"), 184, QStringLiteral("r")),
        spalte(QStringLiteral("AaAusbildungsberufsbild2"), 184, QStringLiteral("s")),
        spalte(QStringLiteral("AaAusbildungsberufsbild3"), 184, bez),
        spalte(QStringLiteral("AaTeilAusbildungsberuf"), 3004, bez, OvcCellKind::String,
               QStringLiteral("OvcTCStringAaBezeichnung")),
        spalte(QStringLiteral("AaBezeichnung"), 3004, bez),
        spalte(QStringLiteral("UmVermerke"), 64, bez),
        spalte(QStringLiteral("UaThema"), 904, QString()),
        spalte(QStringLiteral("UaRTFName"), 724, QString()),
        spalte(QStringLiteral("AmStichworte1"), 82, QString()),
        spalte(QStringLiteral("AmStichworte2"), 82, QString()),
        spalte(QStringLiteral("AmStichworte3"), 82, QString()),
        spalte(QStringLiteral("AiAnzahlThemen1"), 94, QString()),
        spalte(QStringLiteral("AiAnzahlThemen2"), 94, QString()),
        spalte(QStringLiteral("AiAnzahlThemen3"), 94, QString()),
        spalte(QStringLiteral("AaTeil"), 124, QString()),
    };
}

QList<OvcColumn> fachSpalten()
{
    return {
        spalte(QStringLiteral("SiNrBenutzer"), 76, QStringLiteral("a")),
        spalte(QStringLiteral("SiNrFachbericht"), 94, QStringLiteral("b")),
        spalte(QStringLiteral("AiLfdNrFachbericht"), 40, QStringLiteral("Nr.:"), OvcCellKind::Numeric,
               QStringLiteral("OvcTCNumericFieldAiNr")),
        spalte(QStringLiteral("AaInhaltFachbericht"), 118, QStringLiteral("c")),
        spalte(QStringLiteral("SiNrLehrplan"), 76, QStringLiteral("d")),
        spalte(QStringLiteral("AaAbschnitt"), 75, QStringLiteral("Abschnitt:"), OvcCellKind::String,
               QStringLiteral("OvcTCStringAiHaelfte")),
        spalte(QStringLiteral("AaBezeichnung"), 3004, QStringLiteral("Bezeichnung:"), OvcCellKind::String,
               QStringLiteral("OvcTCStringAaBezeichnung")),
        spalte(QStringLiteral("AaBeschreibung"), 3004, QString()),
        spalte(QStringLiteral("AaTeil"), 124, QString()),
        spalte(QStringLiteral("AbGeschrieben"), 82, QString()),
    };
}

} // namespace

TFrameBerichtsliste::TFrameBerichtsliste(DataSource* source, const Texte& texte, const QList<OvcColumn>& spalten,
                                         QWidget* parent)
    : QWidget(parent), m_texte(texte), ui(std::make_unique<Ui::TFrameBerichtsliste>())
{
    ui->setupUi(this);
    setObjectName(texte.frameName);
    PanelMainBottom = ui->PanelMainBottom;
    LabelBezeichnung = ui->LabelBezeichnung;
    LabelBeschreibung = ui->LabelBeschreibung;
    LabelNrTA = ui->LabelNrTA;

    m_grid = new TOvcDbTable(ui->GridHost);
    m_grid->setObjectName(texte.gridName);
    ui->GridHostLayout->addWidget(m_grid);
    m_grid->setHeaderHeight(16);
    m_grid->setDefaultRowHeight(18);
    m_grid->setRowIndicatorWidth(11);
    m_grid->setScrollBars(OvcScrollBars::Vertical);
    m_grid->setHeaderColors(Qt::white, Qt::gray);
    m_grid->setActiveCellFrame(Qt::red, Qt::SolidLine);
    QList<OvcColumn> columns = spalten;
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

    PopupMenuBerichte = new QMenu(this);
    PopupMenuBerichte->setObjectName(QStringLiteral("PopupMenuBerichte"));
    PopupMenuBerichte->setToolTipsVisible(true);
    PopupBerichteOeffnen = PopupMenuBerichte->addAction(texte.oeffnenCaption);
    PopupBerichteOeffnen->setObjectName(QStringLiteral("PopupBerichteOeffnen"));
    PopupBerichteOeffnen->setToolTip(QStringLiteral("Öffenen des ausgewählten Berichtes."));
    Berichtlschen1 = PopupMenuBerichte->addAction(texte.loeschenCaption);
    Berichtlschen1->setObjectName(QStringLiteral("Berichtlschen1"));
    Berichtlschen1->setToolTip(QStringLiteral("Löschen aller Daten im Bericht."));
    PopupMenuBerichte->addSeparator()->setObjectName(QStringLiteral("N2"));
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenuBerichte->popup(m_grid->viewport()->mapToGlobal(pos)); });

    connect(PopupBerichteOeffnen, &QAction::triggered, this,
            Befehl(this, &TFrameBerichtsliste::PopupBerichteOeffnenClick));
    connect(Berichtlschen1, &QAction::triggered, this, Befehl(this, &TFrameBerichtsliste::Berichtlschen1Click));
    connect(m_grid, &TOvcDbTable::tableDoubleClicked, this,
            Befehl(this, &TFrameBerichtsliste::PopupBerichteOeffnenClick));
    connect(m_grid, &TOvcDbTable::tableClicked, this, Befehl(this, &TFrameBerichtsliste::pDetailsZeigen));
    connect(m_grid, &TOvcDbTable::activeCellChanged, this, Befehl(this, &TFrameBerichtsliste::pDetailsZeigen));
}

TFrameBerichtsliste::~TFrameBerichtsliste() = default;

DataSetTable* TFrameBerichtsliste::table() const
{
    return m_grid->dataSet();
}

QColor TFrameBerichtsliste::zeilenFarbe(int recNo) const
{
    if (!m_grid->recordValue(recNo, m_texte.textFeld).toString().isEmpty())
        return kSchwarz;
    for (const QString& ort : m_texte.ortFelder) {
        if (m_grid->recordValue(recNo, ort).toBool())
            return kSchwarz;
    }
    return kSilber;
}

void TFrameBerichtsliste::pBerichtLeeren()
{
    DataSetTable* t = table();
    t->fieldByName(m_texte.textFeld).setValue(QString());
    t->fieldByName(QStringLiteral("AbGeschrieben")).setValue(false);
    for (const QString& ort : m_texte.ortFelder)
        t->fieldByName(ort).setValue(false);
}

void TFrameBerichtsliste::pDetailsZeigen()
{
    DataSetTable* t = table();
    if (!t || !t->active())
        return;
    LabelBezeichnung->setText(t->fieldByName(m_texte.bezeichnungFeld).asString());
    LabelBeschreibung->setText(t->fieldByName(m_texte.beschreibungFeld).asString());
    LabelNrTA->setText(t->fieldByName(m_texte.nummerFeld).asString());
    for (QLabel* label : {LabelNrTA, LabelBeschreibung, LabelBezeichnung})
        label->repaint();
    pRefreshLabels();
}

void TFrameBerichtsliste::pRefreshLabels()
{
    // Word wrap with automatic height: the width stays, the height follows the text.
    auto fit = [](QLabel* label, int breite) {
        label->setWordWrap(true);
        label->resize(breite, label->heightForWidth(breite));
    };
    fit(LabelBezeichnung, 214);
    fit(LabelBeschreibung, window()->width() - 20);
    LabelBeschreibung->update();
    LabelBeschreibung->repaint();
    LabelBezeichnung->update();
}

void TFrameBerichtsliste::pBreiteAnpassen(int /*spalte: always the third visible one*/, int breite)
{
    OvcSpalteAnpassen(m_grid, 3, breite);
}

void TFrameBerichtsliste::PopupBerichteOeffnenClick()
{
    DataSetTable* t = table();
    if (!t || t->isEmpty())
        return;
    emit berichtOeffnen();
}

void TFrameBerichtsliste::Berichtlschen1Click()
{
    if (!AlertFrage(QStringLiteral("Sind sie sicher, dass sie ALLE Inhalte des Berichtes löschen wollen ?")))
        return;
    DataSetTable* t = table();
    if (!t || t->isEmpty())
        return;
    t->edit();
    pBerichtLeeren();
    t->post();
}

void TFrameBerichtsliste::OvcTCNumericFieldAiNrOwnerDraw(const OvcCell& sender, QPainter& tableCanvas,
                                                         const QRect& cellRect, int rowNum, const QVariant& data,
                                                         bool& doneIt)
{
    OvcZelleZeichnen(sender, cellRect, rowNum, tableCanvas, data, zeilenFarbe(rowNum), doneIt);
}

// ---------------------------------------------------------------------------

TFrameBerichte::TFrameBerichte(DataSource* source, QWidget* parent)
    : TFrameBerichtsliste(
          source,
          Texte{QStringLiteral("FrameBerichte"),
                QStringLiteral("OvcDbTableBerichte"),
                QStringLiteral("&Bericht öffnen"),
                QStringLiteral("Bericht &löschen"),
                QStringLiteral("AaInhaltBerichtsheft"),
                QStringLiteral("AaTeilAusbildungsberuf"),
                QStringLiteral("AaBezeichnung"),
                QStringLiteral("AiNrtTA"),
                {QStringLiteral("AbBetrieb"), QStringLiteral("AbBerufsschule"), QStringLiteral("AbUEBA")}},
          wochenSpalten(), parent),
      OvcDbTableBerichte(grid())
{
}

TFrameFachberichte::TFrameFachberichte(DataSource* source, QWidget* parent)
    : TFrameBerichtsliste(source,
                          Texte{QStringLiteral("FrameFachberichte"),
                                QStringLiteral("OvcDbTableFachberichte"),
                                QStringLiteral("&Fachericht öffnen"),
                                QStringLiteral("Fachbericht &löschen"),
                                QStringLiteral("AaInhaltFachbericht"),
                                QStringLiteral("AaBezeichnung"),
                                QStringLiteral("AaBeschreibung"),
                                QStringLiteral("AiLfdNrFachbericht"),
                                {}},
                          fachSpalten(), parent),
      OvcDbTableFachberichte(grid())
{
    // The technical list's main panel carries the plain name.
    findChild<QFrame*>(QStringLiteral("PanelMainFrame"))->setObjectName(QStringLiteral("PanelMain"));
}
