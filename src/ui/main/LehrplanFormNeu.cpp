/*
 * Fills a tree from the records of DMData1->ABSTableLehrplan, filtered by three radio buttons on
 * the field ABSTableLehrplanAiJahresabschnitt. The designer contents are built lazily: setVisible
 * calls ensureContents before each show, and FormResize does nothing until both widgets exist.
 * Each activation of the window sets the filter back to id 2 and refills the tree, and a click on
 * a filter button refills it for that button's id. resizeEvent keeps the filter across the top and
 * the tree below it.
 */
#include "ui/main/LehrplanFormNeu.h"

#include "data/msysdat1.h"
#include "helpers/widgets/alerts.h"

#include "ui_LehrplanFormNeu.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QRadioButton>
#include <QScreen>

using namespace Qt::StringLiterals;

// The global pointer starts out null.
TFormLehrplanNeu* FormLehrplanNeu = nullptr;

TFormLehrplanNeu::TFormLehrplanNeu(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TFormLehrplanNeu>())
{
    setObjectName(u"FormLehrplanNeu"_s);
}

TFormLehrplanNeu::~TFormLehrplanNeu() = default;

void TFormLehrplanNeu::setVisible(bool visible)
{
    // The contents are made sure of before QWidget shows the window; hiding needs none.
    if (visible)
        ensureContents();
    QWidget::setVisible(visible);
}

void TFormLehrplanNeu::buildContents()
{
    ui->setupUi(this);
    RadioGroupFilter = ui->RadioGroupFilter;
    VirtualStringTreeLehrplan = ui->VirtualStringTreeLehrplan;

    m_filter = new QButtonGroup(this);
    // The ids 0, 1 and 2 are the item values that fill understands.
    m_filter->addButton(ui->RadioGroupFilterItem0, 0);
    m_filter->addButton(ui->RadioGroupFilterItem1, 1);
    m_filter->addButton(ui->RadioGroupFilterItem2, 2);
    connect(m_filter, &QButtonGroup::idClicked, this, asCommand(this, &TFormLehrplanNeu::RadioGroupFilterClick));

    // The window is centred on the primary screen's available area at its current size. Without a
    // primary screen it stays where it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

int TFormLehrplanNeu::itemIndex() const
{
    // When no button is checked this is -1, and fill then keeps no record, so the tree stays
    // empty.
    return m_filter->checkedId();
}

void TFormLehrplanNeu::RadioGroupFilterClick()
{
    fill(itemIndex());
}

// Item 0 keeps records whose value is 1, item 1 keeps those with value 2, and item 2 keeps all of
// them. Each kept record gives one root node with a single child, both of height kNodeHeight.
void TFormLehrplanNeu::fill(int item)
{
    QTreeWidget* tree = VirtualStringTreeLehrplan;
    tree->clear();
    DataSetTable* table = DMData1->ABSTableLehrplan;
    // The field accessors read the current record, so the loop starts at the first record and
    // steps with next; the count is taken once before the loop.
    table->first();
    const int count = table->recordCount();
    QList<QTreeWidgetItem*> roots;
    for (int i = 0; i < count; ++i) {
        const int half = DMData1->ABSTableLehrplanAiJahresabschnitt->asInteger();
        if ((item == 0 && half == 1) || (item == 1 && half == 2) || item == 2) {
            auto* root =
                new QTreeWidgetItem(QStringList{DMData1->ABSTableLehrplanAaTeilAusbildungsberufsbilder->asString()});
            auto* child = new QTreeWidgetItem(root, QStringList{DMData1->ABSTableLehrplanAaBezeichnung->asString()});
            for (QTreeWidgetItem* node : {root, child})
                node->setSizeHint(0, QSize(0, kNodeHeight));
            roots << root;
        }
        table->next();
    }
    // The roots are added in one call after the loop.
    tree->addTopLevelItems(roots);
}

void TFormLehrplanNeu::FormActivate()
{
    // Back on "Alle", and the tree filled once for it, whether or not the
    // selection changed.
    if (QAbstractButton* all = m_filter->button(2))
        all->setChecked(true);
    // setChecked emits no idClicked, so this call is what refills the tree here.
    fill(2);
}

void TFormLehrplanNeu::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // ActivationChange fires both on gaining and on losing focus; isActiveWindow lets only the
    // gain through.
    if (event->type() == QEvent::ActivationChange && isVisible() && isActiveWindow())
        runAtEdge([this] { FormActivate(); });
}

void TFormLehrplanNeu::FormResize()
{
    // Laid out once it has its contents.
    if (!ui->RadioGroupFilter || !ui->VirtualStringTreeLehrplan)
        return;
    // Filter above, tree below, both across the whole window: so the last
    // entry and the scroll bar stay in view.
    ui->RadioGroupFilter->setGeometry(0, 0, width(), 34);
    // For a 600×400 window the filter takes 600×34 at the top, and the tree starts at y = 32 with
    // a height of 368.
    ui->VirtualStringTreeLehrplan->setGeometry(0, 32, width(), height() - 32);
}

void TFormLehrplanNeu::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The base class runs first, so width() and height() already hold the new size.
    FormResize();
}
