#pragma once

#include "data/dataset.h"
#include "helpers/tools.h"
#include "platform/model/datasetmodel.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QTableView>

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
    DataSetModel* tableModel() const { return m_model; }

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

    DataSetModel* m_model;
    QPointer<DataSource> m_source;
    OvcScrollBars m_scrollBars = OvcScrollBars::Vertical;
    QColor m_frameColour = QColor(Qt::black);
    Qt::PenStyle m_frameStyle = Qt::DotLine;
    bool m_following = false;
    bool m_afterDoubleClick = false;
};
