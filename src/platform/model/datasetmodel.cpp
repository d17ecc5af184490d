/*
 * Table model over a DataSetTable. The table's signals only set flags (m_dirty, m_currentPending)
 * and queue at most one flush. flush resets the model, resolves the columns' field indexes, reads
 * the row count and emits currentRecordChanged. Every cell read goes through readField, which
 * checks the row range and the failed flag and turns an exception into tableFailed. m_failed stays
 * set until recordsChanged clears it, and while it is set a flush gives zero rows. m_fieldIndex
 * runs parallel to m_columns, with -1 for a column whose field the table does not have.
 */
#include "platform/model/datasetmodel.h"

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

void DataSetModel::setDataSet(DataSetTable* table)
{
    // Disconnects every connection from the old table to this model, including the destroyed
    // handler.
    if (m_table)
        disconnect(m_table, nullptr, this, nullptr);
    m_table = table;
    if (table) {
        connect(table, &DataSetTable::recordsChanged, this, &DataSetModel::recordsChanged);
        connect(table, &DataSetTable::currentChanged, this, &DataSetModel::tableCurrentChanged);
        // A destroyed table resets the model at once rather than on a queued pass.
        connect(table, &QObject::destroyed, this, [this] {
            m_dirty = true;
            flush();
        });
    }
    // Setting a table flushes synchronously, so rows and the current row follow before the call
    // returns.
    m_dirty = true;
    flush();
}

void DataSetModel::setColumns(const QList<OvcColumn>& columns)
{
    beginResetModel();
    m_columns = columns;
    // Done inside the reset, so a view never sees columns and field indexes that do not match.
    resolveFields();
    endResetModel();
}

void DataSetModel::setColumnWidth(int column, int width)
{
    // Only the stored width changes; the grid sets the view's width itself.
    if (column >= 0 && column < m_columns.size())
        m_columns[column].width = width;
}

void DataSetModel::resolveFields()
{
    m_fieldIndex.clear();
    QStringList shown;
    for (const OvcColumn& column : std::as_const(m_columns)) {
        const DataSetField* field = m_table ? m_table->findField(column.fieldName) : nullptr;
        // -1 makes readField answer its `none` value for this column.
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
void DataSetModel::recordsChanged()
{
    // A change of the records clears a failure, so the next flush reads the table again.
    m_failed = false;
    m_dirty = true;
    schedule();
}

void DataSetModel::tableCurrentChanged()
{
    m_currentPending = true;
    schedule();
}

void DataSetModel::schedule() const
{
    // A flush is already queued: a loop posting 500 records queues one flush, not 500.
    if (m_scheduled)
        return;
    m_scheduled = true;
    // Called from const read paths through tableFailed, hence the const_cast.
    QMetaObject::invokeMethod(const_cast<DataSetModel*>(this), &DataSetModel::flush, Qt::QueuedConnection);
}

void DataSetModel::tableFailed(std::exception_ptr error) const
{
    // Every failure is emitted; only the first one marks the model and schedules the reset.
    emit readFailed(error);
    if (m_failed)
        return;
    m_failed = true;
    // Not from inside the painting that asked: the rows go on the next pass.
    m_dirty = true;
    schedule();
}

void DataSetModel::flush()
{
    // Cleared first, so a change raised during this flush queues another one.
    m_scheduled = false;
    if (m_dirty) {
        m_dirty = false;
        beginResetModel();
        resolveFields();
        m_rowCount = 0;
        // A failed model, no table or an inactive table gives zero rows.
        if (!m_failed && m_table && m_table->active()) {
            try {
                m_rowCount = m_table->rowCount();
            } catch (...) {
                emit readFailed(std::current_exception());
                m_failed = true;
            }
        }
        endResetModel();
        // A reset drops the view's current index, so the current record is always announced
        // afterwards.
        m_currentPending = true;
    }
    if (m_currentPending) {
        m_currentPending = false;
        emit currentRecordChanged();
    }
}

QVariant DataSetModel::rawValue(int row, int column) const
{
    if (column < 0 || column >= m_fieldIndex.size())
        return {};
    // The column index is mapped to the table's own field index.
    return readField(row, m_fieldIndex[column], QVariant(), &DataSetTable::valueAt);
}

QVariant DataSetModel::recordValue(int row, const QString& fieldName) const
{
    const DataSetField* field = m_table ? m_table->findField(fieldName) : nullptr;
    return readField(row, field ? field->index() : -1, QVariant(), &DataSetTable::valueAt);
}

bool DataSetModel::recordIsBlank(int row, const QString& fieldName) const
{
    const DataSetField* field = m_table ? m_table->findField(fieldName) : nullptr;
    // An unreadable row or field counts as blank, since `none` is true.
    return readField(row, field ? field->index() : -1, true, &DataSetTable::isBlankAt);
}

template <class T> T DataSetModel::readField(int row, int field, T none, T (DataSetTable::*read)(int, int)) const
{
    // The row is checked against the count read at the last flush, not against the table's live
    // count.
    if (m_failed || !m_table || field < 0 || row < 0 || row >= m_rowCount)
        return none;
    try {
        return (m_table->*read)(row, field);
    } catch (...) {
        tableFailed(std::current_exception());
        return none;
    }
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // A valid index from this model has a column within m_columns.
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

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_columns[section].heading;
    case Qt::ForegroundRole:
        // An invalid colour gives a null variant, so the header keeps its style's default.
        return m_headerText.isValid() ? QVariant(m_headerText) : QVariant();
    case Qt::BackgroundRole:
        return m_headerBackground.isValid() ? QVariant(m_headerBackground) : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void DataSetModel::setHeaderColors(const QColor& background, const QColor& text)
{
    m_headerBackground = background;
    m_headerText = text;
    // With no columns nothing is emitted, since the range 0..-1 would be empty.
    if (!m_columns.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
}
