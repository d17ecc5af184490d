#include "helpers/tools.h"

#include <QDate>
#include <QFontMetrics>
#include <QPainter>

using namespace Qt::StringLiterals;

QColor ovcRowColour(int rowNumber)
{
    // The lowest bit decides, so a negative odd number counts as odd.
    return (rowNumber & 1) != 0 ? kOvcRowOdd : kOvcRowEven;
}

QString ovcCellText(OvcCellKind kind, const QVariant& data)
{
    if (!data.isValid() || data.isNull())
        return {};
    switch (kind) {
    case OvcCellKind::String:
        return data.toString();
    case OvcCellKind::Numeric: {
        const int value = data.toInt();
        return value != 0 ? QString::number(value) : QString();
    }
    case OvcCellKind::Other:
        break;
    }
    if (data.typeId() == QMetaType::QDate)
        return data.toDate().toString(u"dd.MM.yyyy"_s);
    return data.toString();
}

int ovcTextLeft(OvcCellKind kind, const QRect& cellRect, int textWidth)
{
    if (kind == OvcCellKind::Numeric)
        return cellRect.left() + (cellRect.width() - textWidth - 3);
    return cellRect.left() + 3;
}

void OvcZelleZeichnen(const OvcCell& cell, const QRect& cellRect, int rowNumber, QPainter& canvas, const QVariant& data,
                      const QColor& fontColour, bool& doneIt)
{
    if (cell.kind != OvcCellKind::String && cell.kind != OvcCellKind::Numeric)
        return;
    canvas.save();
    canvas.fillRect(cellRect, ovcRowColour(rowNumber));
    QString text = ovcCellText(cell.kind, data);
    // One line: every white space shows as a space.
    for (QChar& c : text) {
        if (c != u' ' && c.isSpace())
            c = u' ';
    }
    if (!text.isEmpty()) {
        const QFontMetrics metrics(canvas.font());
        // Only a right-aligned text needs its width; a long text is laid out
        // once, on its baseline, and the cell cuts it off.
        const int textWidth = cell.kind == OvcCellKind::Numeric ? metrics.horizontalAdvance(text) : 0;
        canvas.setClipRect(cellRect, Qt::IntersectClip);
        canvas.setPen(fontColour);
        canvas.drawText(QPoint(ovcTextLeft(cell.kind, cellRect, textWidth), cellRect.top() + 1 + metrics.ascent()),
                        text);
    }
    canvas.restore();
    doneIt = true;
}

int ovcScrollBarAllowance(OvcScrollBars scrollBars, int pixelsPerInch)
{
    if (scrollBars != OvcScrollBars::Vertical && scrollBars != OvcScrollBars::Both)
        return 0;
    return pixelsPerInch <= 96 ? 18 : 20;
}

std::optional<OvcColumnFit> ovcFitColumn(const QList<OvcColumnMeasure>& columns, int n, int width, int allowance)
{
    int visible = 0;
    int others = 0;
    int target = -1;
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].hidden)
            continue;
        if (++visible == n)
            target = i;
        else
            others += columns[i].width;
    }
    if (target < 0)
        return std::nullopt;
    return OvcColumnFit{target, width - others - allowance};
}
