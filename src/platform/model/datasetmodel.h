#pragma once

#include "data/dataset.h"
#include "helpers/tools.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QPointer>

#include <exception>
#include <functional>

class QPainter;

// A cell's owner-draw handler: paints the cell itself and sets doneIt, or leaves
// doneIt false so that the grid paints the cell. rowNum is the record number
// (RecNo) of the painted row, colNum the column's index among all columns, data
// the cell's field value (null when the field is empty).
using OvcOwnerDraw = std::function<void(const OvcCell& sender, QPainter& tableCanvas, const QRect& cellRect, int rowNum,
                                        int colNum, const QVariant& data, bool& doneIt)>;

// One column of a data grid, bound to a field by name. Hidden columns are kept
// (column fitting walks them) but not shown.
struct OvcColumn
{
    QString fieldName;
    int width = 64;
    bool hidden = false;
    QString heading;
    OvcCell cell;
    OvcOwnerDraw ownerDraw;
};

// The records a table admits, in its index order, one row each. It follows the
// table's changes on the next pass of the event loop (or at flush()), once
// however many came before, and reads rows with the fields of its shown
// columns only. Qt asks it from inside its painting: a failure of the table (a
// damaged file, say) stops here and goes out through readFailed, every read
// answers empty values, and on the next pass the model has no rows, so that a
// view paints; the next change of the table reads it again.
class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit DataSetModel(QObject* parent = nullptr);

    void setDataSet(DataSetTable* table);
    DataSetTable* dataSet() const { return m_table; }
    void setColumns(const QList<OvcColumn>& columns);
    const QList<OvcColumn>& columns() const { return m_columns; }
    void setColumnWidth(int column, int width);

    // The field value of a row's record; null for an empty field or no such row.
    QVariant rawValue(int row, int column) const;
    QVariant recordValue(int row, const QString& fieldName) const;
    // Whether that field is empty; a memo field is asked without reading its text.
    bool recordIsBlank(int row, const QString& fieldName) const;

    // Brings rows and current row up to the table now instead of on the next
    // pass of the event loop.
    void flush();

    // A read of the table failed: reported, and no row until the table changes.
    void tableFailed(std::exception_ptr error) const;
    bool failed() const { return m_failed; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void setHeaderColors(const QColor& background, const QColor& text);

signals:
    // The table's current record moved, or the rows were read again.
    void currentRecordChanged();
    // A read of the table failed, possibly inside a paint: the receiver must
    // not show it from there.
    void readFailed(std::exception_ptr error) const;

private:
    void recordsChanged();
    void tableCurrentChanged();
    void schedule() const;
    void resolveFields();
    // One field of a row's record; `none` for no such row, and once the table has failed.
    template <class T> T readField(int row, int field, T none, T (DataSetTable::*read)(int, int)) const;

    QPointer<DataSetTable> m_table;
    QList<OvcColumn> m_columns;
    QList<int> m_fieldIndex;
    int m_rowCount = 0;
    mutable bool m_failed = false;
    mutable bool m_dirty = false;
    bool m_currentPending = false;
    mutable bool m_scheduled = false;
    QColor m_headerBackground;
    QColor m_headerText;
};
