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

OvcDbTableModel::OvcDbTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void OvcDbTableModel::setDataSet(DataSetTable* table)
{
    if (m_table)
        disconnect(m_table, nullptr, this, nullptr);
    m_table = table;
    if (table) {
        connect(table, &DataSetTable::recordsChanged, this, &OvcDbTableModel::recordsChanged);
        connect(table, &DataSetTable::currentChanged, this, &OvcDbTableModel::tableCurrentChanged);
        connect(table, &QObject::destroyed, this, [this] {
            m_dirty = true;
            flush();
        });
    }
    m_dirty = true;
    flush();
}

void OvcDbTableModel::setColumns(const QList<OvcColumn>& columns)
{
    beginResetModel();
    m_columns = columns;
    resolveFields();
    endResetModel();
}

void OvcDbTableModel::setColumnWidth(int column, int width)
{
    if (column >= 0 && column < m_columns.size())
        m_columns[column].width = width;
}

void OvcDbTableModel::resolveFields()
{
    m_fieldIndex.clear();
    QStringList shown;
    for (const OvcColumn& column : std::as_const(m_columns)) {
        const DataSetField* field = m_table ? m_table->findField(column.fieldName) : nullptr;
        m_fieldIndex << (field ? field->index() : -1);
        if (!column.hidden)
            shown << column.fieldName;
    }
    // The grid reads its rows with the fields it shows, nothing more.
    if (m_table)
        m_table->addRowFields(shown);
}

// Posting emits recordsChanged once per record and moving emits currentChanged
// once per step, and callers run long loops of both without returning to the
// event loop: the rows are read again and the view follows once, afterwards.
void OvcDbTableModel::recordsChanged()
{
    m_failed = false;
    m_dirty = true;
    schedule();
}

void OvcDbTableModel::tableCurrentChanged()
{
    m_currentPending = true;
    schedule();
}

void OvcDbTableModel::schedule() const
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(const_cast<OvcDbTableModel*>(this), &OvcDbTableModel::flush, Qt::QueuedConnection);
}

void OvcDbTableModel::tableFailed(std::exception_ptr error) const
{
    showLater(error);
    if (m_failed)
        return;
    m_failed = true;
    // Not from inside the painting that asked: the rows go on the next pass.
    m_dirty = true;
    schedule();
}

void OvcDbTableModel::flush()
{
    m_scheduled = false;
    if (m_dirty) {
        m_dirty = false;
        beginResetModel();
        resolveFields();
        m_rowCount = 0;
        if (!m_failed && m_table && m_table->active()) {
            try {
                m_rowCount = m_table->rowCount();
            } catch (...) {
                showLater(std::current_exception());
                m_failed = true;
            }
        }
        endResetModel();
        m_currentPending = true;
    }
    if (m_currentPending) {
        m_currentPending = false;
        emit currentRecordChanged();
    }
}

QVariant OvcDbTableModel::rawValue(int row, int column) const
{
    if (column < 0 || column >= m_fieldIndex.size())
        return {};
    return readField(row, m_fieldIndex[column], QVariant(), &DataSetTable::valueAt);
}

QVariant OvcDbTableModel::recordValue(int row, const QString& fieldName) const
{
    const DataSetField* field = m_table ? m_table->findField(fieldName) : nullptr;
    return readField(row, field ? field->index() : -1, QVariant(), &DataSetTable::valueAt);
}

bool OvcDbTableModel::recordIsBlank(int row, const QString& fieldName) const
{
    const DataSetField* field = m_table ? m_table->findField(fieldName) : nullptr;
    return readField(row, field ? field->index() : -1, true, &DataSetTable::isBlankAt);
}

template <class T>
T OvcDbTableModel::readField(int row, int field, T none, T (DataSetTable::*read)(int, int) const) const
{
    if (m_failed || !m_table || field < 0 || row < 0 || row >= m_rowCount)
        return none;
    try {
        return (m_table->*read)(row, field);
    } catch (...) {
        tableFailed(std::current_exception());
        return none;
    }
}

int OvcDbTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int OvcDbTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant OvcDbTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const OvcCellKind kind = m_columns[index.column()].cell.kind;
    switch (role) {
    case Qt::DisplayRole:
        return ovcCellText(kind, rawValue(index.row(), index.column()));
    case Qt::UserRole:
        return rawValue(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | (kind == OvcCellKind::Numeric ? Qt::AlignRight : Qt::AlignLeft));
    default:
        return {};
    }
}

QVariant OvcDbTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_columns[section].heading;
    case Qt::ForegroundRole:
        return m_headerText.isValid() ? QVariant(m_headerText) : QVariant();
    case Qt::BackgroundRole:
        return m_headerBackground.isValid() ? QVariant(m_headerBackground) : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags OvcDbTableModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void OvcDbTableModel::setHeaderColors(const QColor& background, const QColor& text)
{
    m_headerBackground = background;
    m_headerText = text;
    if (!m_columns.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
}

// Paints a cell through its column's owner-draw handler when it has one and
// that handler says so, otherwise as the view would; then frames the active cell.
class OvcDbTableDelegate : public QStyledItemDelegate
{
public:
    explicit OvcDbTableDelegate(TOvcDbTable* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const OvcDbTableModel* model = m_grid->m_model;
        const OvcColumn& column = model->columns().at(index.column());
        bool doneIt = false;
        if (column.ownerDraw) {
            painter->save();
            try {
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
            plain.state &= ~QStyle::State_HasFocus;
            QStyledItemDelegate::paint(painter, plain, index);
        }
        if (index == m_grid->currentIndex() && m_grid->m_frameColour.isValid()) {
            painter->save();
            painter->setPen(QPen(m_grid->m_frameColour, 1, m_grid->m_frameStyle));
            painter->setBrush(Qt::NoBrush);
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
        if (orientation() == Qt::Horizontal && minimumHeight() == maximumHeight())
            return QSize(length(), height());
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
        if (logicalIndex == m_grid->currentIndex().row()) {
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

TOvcDbTable::TOvcDbTable(QWidget* parent) : QTableView(parent), m_model(new OvcDbTableModel(this))
{
    setHorizontalHeader(new OvcHeader(Qt::Horizontal, this));
    setVerticalHeader(new OvcRowIndicator(this));
    setModel(m_model);
    setItemDelegate(new OvcDbTableDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setGridStyle(Qt::DotLine);

    QHeaderView* header = horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setMinimumSectionSize(0);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionsClickable(false);

    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setSectionsClickable(false);

    setHeaderHeight(16);
    setDefaultRowHeight(18);
    setRowIndicatorWidth(11);
    setScrollBars(OvcScrollBars::Vertical);

    connect(m_model, &OvcDbTableModel::currentRecordChanged, this, &TOvcDbTable::followTable);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TOvcDbTable::applyColumns);
}

TOvcDbTable::~TOvcDbTable() = default;

void TOvcDbTable::setDataSource(DataSource* source)
{
    m_source = source;
    m_model->setDataSet(source ? source->dataSet() : nullptr);
}

void TOvcDbTable::setColumns(const QList<OvcColumn>& columns)
{
    m_model->setColumns(columns);
    followTable();
}

void TOvcDbTable::setColumnDefWidth(int column, int width)
{
    m_model->setColumnWidth(column, width);
    if (column >= 0 && column < m_model->columnCount())
        setColumnWidth(column, std::max(0, width));
}

void TOvcDbTable::applyColumns()
{
    const QList<OvcColumn>& columns = m_model->columns();
    for (int i = 0; i < columns.size(); ++i) {
        setColumnWidth(i, std::max(0, columns[i].width));
        setColumnHidden(i, columns[i].hidden);
    }
}

int TOvcDbTable::firstVisibleColumn() const
{
    const QList<OvcColumn>& columns = m_model->columns();
    const auto it = std::find_if(columns.begin(), columns.end(), [](const OvcColumn& c) { return !c.hidden; });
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
    verticalHeader()->setVisible(width > 0);
}

int TOvcDbTable::rowIndicatorWidth() const
{
    return verticalHeader()->isHidden() ? 0 : verticalHeader()->width();
}

void TOvcDbTable::updateGeometries()
{
    QTableView::updateGeometries();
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
    return current.isValid() ? current.row() + 1 : 0;
}

QVariant TOvcDbTable::recordValue(int recNo, const QString& fieldName) const
{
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
        if (table && table->active() && !m_model->failed())
            row = std::min(table->recNo(), m_model->rowCount()) - 1;
    } catch (...) {
        m_model->tableFailed(std::current_exception());
    }
    const QModelIndex current = currentIndex();
    if (current.isValid() ? current.row() == row : row < 0)
        return;
    m_following = true;
    if (row < 0) {
        selectionModel()->clear();
    } else {
        const QModelIndex target = m_model->index(row, current.isValid() ? current.column() : firstVisibleColumn());
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(target);
    }
    m_following = false;
}

void TOvcDbTable::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    verticalHeader()->viewport()->update();
    DataSetTable* table = dataSet();
    try {
        if (!m_following && current.isValid() && table && table->active() && table->recNo() != current.row() + 1) {
            const QScopedValueRollback following(m_following, true);
            table->setRecNo(current.row() + 1);
        }
    } catch (...) {
        // The table stays where it was; the grid shows no rows until it changes.
        m_model->tableFailed(std::current_exception());
        return;
    }
    if (current.isValid() && current != previous)
        emit activeCellChanged(current.row() + 1, current.column());
}

void TOvcDbTable::keyPressEvent(QKeyEvent* event)
{
    // A key moves on from the table's current record, not from a stale row.
    m_model->flush();
    const int before = currentIndex().row();
    QTableView::keyPressEvent(event);
    if (currentIndex().isValid() && currentIndex().row() != before)
        emit tableClicked();
}

void TOvcDbTable::mousePressEvent(QMouseEvent* event)
{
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
    m_afterDoubleClick = true;
    if (event->button() == Qt::LeftButton)
        emit tableDoubleClicked();
}
