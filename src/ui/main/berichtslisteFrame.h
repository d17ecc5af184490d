#pragma once

#include "platform/ovcdbtable.h"

#include <QWidget>

#include <memory>

namespace Ui {
class TFrameBerichtsliste;
}
class QAction;
class QDialog;
class QFrame;
class QLabel;
class QMenu;

// What the weekly and the technical report lists share: a read-only grid of the
// filtered report table, a popup menu to open or clear the selected report and a
// detail panel with its curriculum texts. Reports not yet begun show grey.
class TFrameBerichtsliste : public QWidget
{
    Q_OBJECT

public:
    ~TFrameBerichtsliste() override;

    TOvcDbTable* grid() const { return m_grid; }
    DataSetTable* table() const;

    QFrame* PanelMainBottom;
    QLabel* LabelBezeichnung;
    QLabel* LabelBeschreibung;
    QLabel* LabelNrTA;
    QMenu* PopupMenuBerichte;
    QAction* PopupBerichteOeffnen;
    QAction* Berichtlschen1;

    void pRefreshLabels();
    void pBreiteAnpassen(int column, int width);
    void PopupBerichteOeffnenClick();
    void Berichtlschen1Click();
    void OvcTCNumericFieldAiNrOwnerDraw(const OvcCell& sender, QPainter& tableCanvas, const QRect& cellRect, int rowNum,
                                        const QVariant& data, bool& doneIt);

    // The font colour of a record's row: black once the report has text or a place ticked.
    QColor rowColour(int recNo) const;

    // Shows the current report in the detail panel; the grid's click and active cell call it.
    void showDetails();

    // Goes back to the report last opened, once the main window has taken over
    // again from its sheet and switched the filters on.
    void returnToOpenedReport();

protected:
    struct Differences
    {
        QString frameName;
        QString gridName;
        QString openCaption;
        QString clearCaption;
        QString textField;        // the report text
        QString designationField; // detail panel
        QString descriptionField;
        QString numberField;
        QStringList placeFields; // places of learning: a ticked one makes the report begun
    };

    TFrameBerichtsliste(DataSource* source, const Differences& differences, QList<OvcColumn> columns, QWidget* parent);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Empties the report text, its written flag and its places of learning.
    void clearReport();

    // The sheet that opens the current report.
    virtual QDialog* reportSheet() const = 0;

    Differences m_differences;

private:
    std::unique_ptr<Ui::TFrameBerichtsliste> ui;
    void goBackTo(DataSetTable::Bookmark report);

    TOvcDbTable* m_grid;
    DataSetTable::Bookmark m_openedReport = -1;
};

// The weekly reports of the current apprentice.
class TFrameBerichte : public TFrameBerichtsliste
{
    Q_OBJECT

public:
    TFrameBerichte(DataSource* source, QWidget* parent);

    TOvcDbTable* OvcDbTableBerichte;

protected:
    QDialog* reportSheet() const override;
};

// The technical reports of the current apprentice.
class TFrameFachberichte : public TFrameBerichtsliste
{
    Q_OBJECT

public:
    TFrameFachberichte(DataSource* source, QWidget* parent);

    TOvcDbTable* OvcDbTableFachberichte;

protected:
    QDialog* reportSheet() const override;
};
