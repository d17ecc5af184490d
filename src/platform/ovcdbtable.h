#pragma once

#include "data/dataset.h"
#include "helpers/tools.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QTableView>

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

// The records a table admits, in its index order, one row each. Qt asks it
// from inside its painting: a failure of the table (a damaged file, say) stops
// here, is shown once from the event loop, and leaves the grid without rows,
// so that it paints; the next change of the table reads it again.
class OvcDbTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit OvcDbTableModel(QObject* parent = nullptr);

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

    // A read of the table failed: shown later, and no row until the table changes.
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

private:
    void recordsChanged();
    void tableCurrentChanged();
    void schedule() const;
    void resolveFields();
    // One field of a row's record; `none` for no such row, and once the table has failed.
    template <class T> T readField(int row, int field, T none, T (DataSetTable::*read)(int, int) const) const;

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

// The data-aware table grid: a read-only view of a data source's table that
// shows its records in index order and keeps the view's current row and the
// table's current record together in both directions. A move of the active row
// moves the table at once; the grid follows changes of the table on the next
// pass of the event loop (or at syncNow()), once however many came before.
class TOvcDbTable : public QTableView
{
    Q_OBJECT

public:
    explicit TOvcDbTable(QWidget* parent = nullptr);
    ~TOvcDbTable() override;

    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return m_source; }
    DataSetTable* dataSet() const { return m_model->dataSet(); }
    OvcDbTableModel* tableModel() const { return m_model; }

    void setColumns(const QList<OvcColumn>& columns);
    const QList<OvcColumn>& columns() const { return m_model->columns(); }
    // The declared width of a column, kept also while it is hidden.
    void setColumnDefWidth(int column, int width);

    void setHeaderHeight(int height);
    void setDefaultRowHeight(int height);
    void setRowIndicatorWidth(int width);
    int rowIndicatorWidth() const;
    void setScrollBars(OvcScrollBars scrollBars);
    OvcScrollBars scrollBars() const { return m_scrollBars; }
    void setHeaderColors(const QColor& background, const QColor& text);
    // The frame around the active cell; an invalid colour draws none.
    void setActiveCellFrame(const QColor& colour, Qt::PenStyle style);

    // Record number of the active row, 0 when there is none.
    int activeRecNo() const;
    // A field of the record with this record number, for owner-draw handlers.
    QVariant recordValue(int recNo, const QString& fieldName) const;
    // Whether that field is empty (null or no text), without reading a memo's text.
    bool recordIsBlank(int recNo, const QString& fieldName) const;

    // Applies pending changes of the table now.
    void syncNow();

signals:
    // A click on the grid, and also a keyboard move of the active row: both make
    // another record current.
    void tableClicked();
    void tableDoubleClicked();
    // The active cell changed, by the user or by the table moving: record number and column.
    void activeCellChanged(int rowNum, int colNum);

protected:
    // The grid never scrolls sideways: columns wider than the grid are cut at
    // its right edge, and the first columns always stay in view.
    void updateGeometries() override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    friend class OvcDbTableDelegate;

    void followTable();
    void applyColumns();
    int firstVisibleColumn() const;

    OvcDbTableModel* m_model;
    QPointer<DataSource> m_source;
    OvcScrollBars m_scrollBars = OvcScrollBars::Vertical;
    QColor m_frameColour = QColor(Qt::black);
    Qt::PenStyle m_frameStyle = Qt::DotLine;
    bool m_following = false;
    bool m_afterDoubleClick = false;
};
