#pragma once

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>
#include <QVariant>

#include <optional>

class QPainter;

// What kind of cell component a grid column paints its values with; the cell
// painter serves string and numeric cells and leaves every other kind alone.
enum class OvcCellKind
{
    Other,
    String,
    Numeric
};

// A grid's cell component as the owner-draw handlers see it (their Sender).
struct OvcCell
{
    QString name;
    OvcCellKind kind = OvcCellKind::Other;
};

enum class OvcScrollBars
{
    None,
    Horizontal,
    Vertical,
    Both
};

// The background of a painted row, by the parity of its record number.
inline const QColor kOvcRowOdd = QColor(239, 241, 250);  // $FAF1EF
inline const QColor kOvcRowEven = QColor(211, 216, 241); // $F1D8D3
QColor ovcRowColour(int rowNumber);

// The text a cell shows for its value: numeric cells show nothing for 0 or no value.
QString ovcCellText(OvcCellKind kind, const QVariant& data);

// Left edge of a cell's text: 3 pixels in from the left (strings) or so that the
// text ends 3 pixels before the right edge (numbers).
int ovcTextLeft(OvcCellKind kind, const QRect& cellRect, int textWidth);

// Paints one string or numeric cell in its row colour with the caller's font
// colour and sets doneIt; a cell of another kind is not touched.
void OvcZelleZeichnen(const OvcCell& cell, const QRect& cellRect, int rowNumber, QPainter& canvas, const QVariant& data,
                      const QColor& fontColour, bool& doneIt);

// Room kept free for the vertical scroll bar, by the main window's pixel density.
int ovcScrollBarAllowance(OvcScrollBars scrollBars, int pixelsPerInch);

struct OvcColumnMeasure
{
    int width = 0;
    bool hidden = false;
};

// Index (in all columns) and new width of the n-th visible column (n from 1) so
// that the visible columns fill width less the allowance; none when there are
// fewer than n visible columns.
struct OvcColumnFit
{
    int column = -1;
    int width = 0;
};
std::optional<OvcColumnFit> ovcFitColumn(const QList<OvcColumnMeasure>& columns, int n, int width, int allowance);
