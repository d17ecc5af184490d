/*
 * A QTableView over a DataSetModel, with a delegate for owner-drawn cells and the active-cell
 * frame, fixed-size headers and an arrow row indicator. The grid's current row mirrors the table's
 * record number, RecNo being row + 1. followTable moves the view when the model announces a
 * change, and currentChanged moves the table when the user moves. m_following stops each of these
 * from echoing the other. Read failures go to the model's tableFailed and are shown through
 * showLater, and input events flush the model first, so that keys and clicks act on the rows as
 * they are now.
 */
#include "platform/ovcdbtable.h"

#include "helpers/widgets/alerts.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

// Paints a cell through its column's owner-draw handler when it has one and
// that handler says so, otherwise as the view would; then frames the active cell.
class OvcDbTableDelegate : public QStyledItemDelegate
{
public:
    explicit OvcDbTableDelegate(TOvcDbTable* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The model's columns and m_columns share indexes, so index.column() picks this cell's
        // definition.
        const DataSetModel* model = m_grid->m_model;
        const OvcColumn& column = model->columns().at(index.column());
        bool doneIt = false;
        if (column.ownerDraw) {
            // Saved, so that whatever the handler changes on the painter does not reach the
            // following cells.
            painter->save();
            try {
                // rowNum is the RecNo: row 0 is passed as 1.
                column.ownerDraw(column.cell, *painter, option.rect, index.row() + 1, index.column(),
                                 model->rawValue(index.row(), index.column()), doneIt);
            } catch (...) {
                // The cell is painted plainly; the painter goes back as it was all the same.
                doneIt = false;
                showLater(std::current_exception());
            }
            painter->restore();
        }
        if (!doneIt) {
            QStyleOptionViewItem plain(option);
            // The focus state is dropped so the style draws no focus rectangle of its own; the
            // frame below takes its place.
            plain.state &= ~QStyle::State_HasFocus;
            QStyledItemDelegate::paint(painter, plain, index);
        }
        // An invalid frame colour, the default, draws no frame.
        if (index == m_grid->currentIndex() && m_grid->m_frameColour.isValid()) {
            painter->save();
            painter->setPen(QPen(m_grid->m_frameColour, 1, m_grid->m_frameStyle));
            painter->setBrush(Qt::NoBrush);
            // Shrunk by one pixel so that the 1-pixel pen's right and bottom edges stay inside the
            // cell.
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
            painter->restore();
        }
    }

private:
    TOvcDbTable* m_grid;
};

// A header whose thickness is fixed needs no measuring of its sections: the
// table asks for its size hint at every change of a column, and measuring
// every heading (or every row) each time costs more than the grid's painting.
class OvcHeader : public QHeaderView
{
public:
    using QHeaderView::QHeaderView;

    QSize sizeHint() const override
    {
        // Minimum equal to maximum height is what setFixedHeight in setHeaderHeight leaves; the
        // width is the sum of the sections.
        if (orientation() == Qt::Horizontal && minimumHeight() == maximumHeight())
            return QSize(length(), height());
        // Likewise for setFixedWidth in setRowIndicatorWidth.
        if (orientation() == Qt::Vertical && minimumWidth() == maximumWidth())
            return QSize(width(), length());
        return QHeaderView::sizeHint();
    }
};

// The narrow row indicator left of the rows: a small arrow at the active row.
class OvcRowIndicator : public OvcHeader
{
public:
    explicit OvcRowIndicator(TOvcDbTable* grid) : OvcHeader(Qt::Vertical, grid), m_grid(grid) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        painter->save();
        painter->fillRect(rect, palette().button());
        painter->setPen(palette().mid().color());
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        // Only the current row's section gets the arrow; currentChanged repaints this header so
        // the arrow follows.
        if (logicalIndex == m_grid->currentIndex().row()) {
            // A quarter of the smaller side, at least 1: an 11 × 18 section gives half = 2, an
            // arrow 4 high from mid.x − 1 to mid.x + 2.
            const int half = std::max(1, std::min(rect.width(), rect.height()) / 4);
            const QPoint mid = rect.center();
            const QPolygon arrow({QPoint(mid.x() - half / 2, mid.y() - half),
                                  QPoint(mid.x() - half / 2, mid.y() + half), QPoint(mid.x() + half, mid.y())});
            painter->setPen(Qt::NoPen);
            painter->setBrush(palette().text());
            painter->drawPolygon(arrow);
        }
        painter->restore();
    }

private:
    TOvcDbTable* m_grid;
};

// The model is parented to the grid and exists before setModel and the delegate need it.
TOvcDbTable::TOvcDbTable(QWidget* parent) : QTableView(parent), m_model(new DataSetModel(this))
{
    setHorizontalHeader(new OvcHeader(Qt::Horizontal, this));
    setVerticalHeader(new OvcRowIndicator(this));
    setModel(m_model);
    setItemDelegate(new OvcDbTableDelegate(this));
    // Cells are never edited in place; selection is always one whole row.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setGridStyle(Qt::DotLine);

    QHeaderView* header = horizontalHeader();
    // With Fixed sections, widths come only from the column definitions.
    header->setSectionResizeMode(QHeaderView::Fixed);
    // A minimum of 0 lets a width of 0 take effect.
    header->setMinimumSectionSize(0);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionsClickable(false);

    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setSectionsClickable(false);

    // Defaults: 16-pixel header, 18-pixel rows, an 11-pixel indicator and a vertical bar.
    setHeaderHeight(16);
    setDefaultRowHeight(18);
    setRowIndicatorWidth(11);
    setScrollBars(OvcScrollBars::Vertical);

    connect(m_model, &DataSetModel::currentRecordChanged, this, &TOvcDbTable::followTable);
    // Shown once, from the event loop: a read fails inside the grid's painting.
    connect(m_model, &DataSetModel::readFailed, this, &showLater);
    // After every reset of the model, widths and hidden flags are applied again from the column
    // definitions.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TOvcDbTable::applyColumns);
}

TOvcDbTable::~TOvcDbTable() = default;

void TOvcDbTable::setDataSource(DataSource* source)
{
    m_source = source;
    // A null source leaves the model with no table, so it has no rows.
    m_model->setDataSet(source ? source->dataSet() : nullptr);
}

void TOvcDbTable::setColumns(const QList<OvcColumn>& columns)
{
    m_model->setColumns(columns);
    // New columns can change the first visible column, so the current cell is placed again.
    followTable();
}

void TOvcDbTable::setColumnDefWidth(int column, int width)
{
    m_model->setColumnWidth(column, width);
    // The view's width is set only for an existing column; a negative width shows as 0.
    if (column >= 0 && column < m_model->columnCount())
        setColumnWidth(column, std::max(0, width));
}

void TOvcDbTable::applyColumns()
{
    const QList<OvcColumn>& columns = m_model->columns();
    for (int i = 0; i < columns.size(); ++i) {
        // A negative width in a definition shows as 0.
        setColumnWidth(i, std::max(0, columns[i].width));
        setColumnHidden(i, columns[i].hidden);
    }
}

int TOvcDbTable::firstVisibleColumn() const
{
    const QList<OvcColumn>& columns = m_model->columns();
    const auto it = std::find_if(columns.begin(), columns.end(), [](const OvcColumn& c) { return !c.hidden; });
    // With no columns, or every column hidden, column 0 is used.
    return it == columns.end() ? 0 : int(it - columns.begin());
}

void TOvcDbTable::setHeaderHeight(int height)
{
    horizontalHeader()->setFixedHeight(height);
}

void TOvcDbTable::setDefaultRowHeight(int height)
{
    verticalHeader()->setDefaultSectionSize(height);
}

void TOvcDbTable::setRowIndicatorWidth(int width)
{
    verticalHeader()->setFixedWidth(width);
    // A width of 0 hides the indicator, and rowIndicatorWidth then reports 0.
    verticalHeader()->setVisible(width > 0);
}

int TOvcDbTable::rowIndicatorWidth() const
{
    return verticalHeader()->isHidden() ? 0 : verticalHeader()->width();
}

void TOvcDbTable::updateGeometries()
{
    QTableView::updateGeometries();
    // The range is pinned to 0 after every geometry update, so the columns never scroll sideways
    // even when the bar is shown.
    horizontalScrollBar()->setRange(0, 0);
}

void TOvcDbTable::setScrollBars(OvcScrollBars scrollBars)
{
    // A bar that is asked for is always shown: column fitting keeps room for it.
    m_scrollBars = scrollBars;
    const bool vertical = scrollBars == OvcScrollBars::Vertical || scrollBars == OvcScrollBars::Both;
    const bool horizontal = scrollBars == OvcScrollBars::Horizontal || scrollBars == OvcScrollBars::Both;
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TOvcDbTable::setHeaderColors(const QColor& background, const QColor& text)
{
    m_model->setHeaderColors(background, text);
}

void TOvcDbTable::setActiveCellFrame(const QColor& colour, Qt::PenStyle style)
{
    m_frameColour = colour;
    m_frameStyle = style;
    viewport()->update();
}

int TOvcDbTable::activeRecNo() const
{
    const QModelIndex current = currentIndex();
    // 0 when there is no current cell, else the RecNo of the current row.
    return current.isValid() ? current.row() + 1 : 0;
}

QVariant TOvcDbTable::recordValue(int recNo, const QString& fieldName) const
{
    // RecNo is 1-based and the model's rows are 0-based.
    return m_model->recordValue(recNo - 1, fieldName);
}

bool TOvcDbTable::recordIsBlank(int recNo, const QString& fieldName) const
{
    return m_model->recordIsBlank(recNo - 1, fieldName);
}

void TOvcDbTable::syncNow()
{
    m_model->flush();
}

void TOvcDbTable::followTable()
{
    DataSetTable* table = dataSet();
    int row = -1;
    try {
        // A failed model leaves row at -1, which clears the selection below.
        if (table && table->active() && !m_model->failed())
            row = std::min(table->recNo(), m_model->rowCount()) - 1;
    } catch (...) {
        m_model->tableFailed(std::current_exception());
    }
    const QModelIndex current = currentIndex();
    // The view already shows that row, or shows nothing and no row is wanted, so there is nothing
    // to do.
    if (current.isValid() ? current.row() == row : row < 0)
        return;
    // Set so that currentChanged does not write this row back to the table as a user move.
    m_following = true;
    if (row < 0) {
        selectionModel()->clear();
    } else {
        // Keeps the column the user was in, else uses the first shown column.
        const QModelIndex target = m_model->index(row, current.isValid() ? current.column() : firstVisibleColumn());
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(target);
    }
    m_following = false;
}

void TOvcDbTable::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // Repaints the indicator so the arrow moves to the new row.
    verticalHeader()->viewport()->update();
    DataSetTable* table = dataSet();
    try {
        // Only a move the user made, onto a different record, sets the table's RecNo.
        if (!m_following && current.isValid() && table && table->active() && table->recNo() != current.row() + 1) {
            // Holds while setRecNo runs, so anything it triggers synchronously in followTable is
            // not taken as a user move.
            const QScopedValueRollback following(m_following, true);
            table->setRecNo(current.row() + 1);
        }
    } catch (...) {
        // The table stays where it was; the grid shows no rows until it changes.
        m_model->tableFailed(std::current_exception());
        // After a failure, activeCellChanged is not emitted.
        return;
    }
    // Emitted with the RecNo and the column index.
    if (current.isValid() && current != previous)
        emit activeCellChanged(current.row() + 1, current.column());
}

void TOvcDbTable::keyPressEvent(QKeyEvent* event)
{
    // A key moves on from the table's current record, not from a stale row.
    m_model->flush();
    // Compared afterwards, so only a key that changed the row counts as a click.
    const int before = currentIndex().row();
    QTableView::keyPressEvent(event);
    if (currentIndex().isValid() && currentIndex().row() != before)
        emit tableClicked();
}

void TOvcDbTable::mousePressEvent(QMouseEvent* event)
{
    // Flushed before the base class picks the cell, so the click lands on rows as they are now.
    m_model->flush();
    QTableView::mousePressEvent(event);
}

void TOvcDbTable::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    // The release that ends a double click is no click of its own.
    if (std::exchange(m_afterDoubleClick, false))
        return;
    if (event->button() == Qt::LeftButton)
        emit tableClicked();
}

void TOvcDbTable::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    // Set after the base handling; the release that follows takes it and emits no click.
    m_afterDoubleClick = true;
    // Only the left button emits tableDoubleClicked.
    if (event->button() == Qt::LeftButton)
        emit tableDoubleClicked();
}
