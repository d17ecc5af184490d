#include "helpers/tools.h"

#include <QCoreApplication>
#include <QDate>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QTextLayout>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A grid shows the same few texts in many rows and paints them again at every
// scroll; shaping a text costs more than drawing it, so each is shaped once
// per font and drawn from its layout as often as it is shown.
class ShapedCellTexts
{
public:
    static ShapedCellTexts& shapedCellTexts();

    // The text laid out on one line in the painter's font and direction.
    const QTextLayout& layout(const QString& text, const QPainter& canvas)
    {
        Texts& texts = textsFor(canvas.font(), canvas.layoutDirection());
        auto found = texts.layouts.constFind(text);
        if (found != texts.layouts.constEnd())
            return **found;
        // Texts enough for every row a grid shows; a table of other texts starts afresh.
        if (texts.layouts.size() >= kMostTexts)
            texts.layouts.clear();
        auto laidOut = std::make_shared<QTextLayout>(text, canvas.font());
        QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(canvas.layoutDirection());
        laidOut->setTextOption(option);
        // Without it the layout throws its glyphs away after each drawing.
        laidOut->setCacheEnabled(true);
        laidOut->beginLayout();
        QTextLine line = laidOut->createLine();
        if (line.isValid())
            line.setPosition(QPointF(0, 0));
        laidOut->endLayout();
        texts.layouts.insert(text, laidOut);
        return *laidOut;
    }

private:
    static constexpr qsizetype kMostTexts = 2000;

    struct Texts
    {
        QFont font;
        Qt::LayoutDirection direction;
        QHash<QString, std::shared_ptr<QTextLayout>> layouts;
    };

    Texts& textsFor(const QFont& font, Qt::LayoutDirection direction)
    {
        for (Texts& texts : m_fonts) {
            if (texts.direction == direction && texts.font == font)
                return texts;
        }
        // Layouts hold on to the font system, which goes with the application.
        if (m_fonts.empty())
            qAddPostRoutine([] { shapedCellTexts().m_fonts.clear(); });
        m_fonts.push_back(Texts{font, direction, {}});
        return m_fonts.back();
    }

    std::vector<Texts> m_fonts;
};

ShapedCellTexts& ShapedCellTexts::shapedCellTexts()
{
    static ShapedCellTexts texts;
    return texts;
}

} // namespace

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
        const QTextLayout& layout = ShapedCellTexts::shapedCellTexts().layout(text, canvas);
        // Drawn on the baseline where a text of its own would be drawn.
        const qreal baseline = cellRect.top() + 1 + metrics.ascent();
        const qreal ascent = layout.lineCount() > 0 ? layout.lineAt(0).ascent() : 0;
        layout.draw(&canvas, QPointF(ovcTextLeft(cell.kind, cellRect, textWidth), baseline - ascent));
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
