#pragma once

#include <QColor>
#include <QMargins>

class QWidget;

// A plain panel's look: a background and solid edges of one colour, as wide as
// `edges` says on each side (0 for none), drawn over the background.
struct PanelLook
{
    QColor background;
    QMargins edges;
    QColor edgeColour;
};

// Paints `panel` in `look` before its own paint (a frame shape it has comes on
// top) and keeps its contents off the edges. Unlike a style sheet it costs
// nothing at the window's first show: no style is parsed or put between the
// panel's children and the program's style, and the children keep their palette.
void setPanelLook(QWidget* panel, const PanelLook& look);

// Draws the widget's texts (caption, label, entry) in `colour`.
void setTextColour(QWidget* widget, const QColor& colour);
