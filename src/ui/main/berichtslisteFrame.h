#pragma once

#include "platform/ovcdbtable.h"

#include <QWidget>

#include <memory>

namespace Ui {
class TFrameBerichtsliste;
}
class QAction;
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
    void pBreiteAnpassen(int spalte, int breite);
    void PopupBerichteOeffnenClick();
    void Berichtlschen1Click();
    void OvcTCNumericFieldAiNrOwnerDraw(const OvcCell& sender, QPainter& tableCanvas, const QRect& cellRect, int rowNum,
                                        const QVariant& data, bool& doneIt);

    // The font colour of a record's row: black once the report has text or a place ticked.
    QColor zeilenFarbe(int recNo) const;

signals:
    // Asks for the current report's form; connected once the report forms exist.
    void berichtOeffnen();

protected:
    struct Texte
    {
        QString frameName;
        QString gridName;
        QString oeffnenCaption;
        QString loeschenCaption;
        QString textFeld;        // the report text
        QString bezeichnungFeld; // detail panel
        QString beschreibungFeld;
        QString nummerFeld;
        QStringList ortFelder; // places of learning: a ticked one makes the report begun
    };

    TFrameBerichtsliste(DataSource* source, const Texte& texte, const QList<OvcColumn>& spalten, QWidget* parent);

    // Both detail handlers of a frame show the current report.
    void pDetailsZeigen();
    // Empties the report text, its written flag and its places of learning.
    void pBerichtLeeren();

    Texte m_texte;

private:
    std::unique_ptr<Ui::TFrameBerichtsliste> ui;
    TOvcDbTable* m_grid;
};

// The weekly reports of the current apprentice.
class TFrameBerichte : public TFrameBerichtsliste
{
    Q_OBJECT

public:
    TFrameBerichte(DataSource* source, QWidget* parent);

    TOvcDbTable* OvcDbTableBerichte;
    void OvcDbTableBerichteActiveCellChanged() { pDetailsZeigen(); }
    void OvcDbTableBerichteClick() { pDetailsZeigen(); }
};

// The technical reports of the current apprentice.
class TFrameFachberichte : public TFrameBerichtsliste
{
    Q_OBJECT

public:
    TFrameFachberichte(DataSource* source, QWidget* parent);

    TOvcDbTable* OvcDbTableFachberichte;
    void OvcDbTableFachberichteActiveCellChanged() { pDetailsZeigen(); }
    void OvcDbTableFachberichteClick() { pDetailsZeigen(); }
};
