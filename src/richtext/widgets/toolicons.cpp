/*
 * Sets up the icon theme and draws the fallback pictures the tools use wherever the theme has
 * none. useIconTheme does its setup once per process. glyphIcon, alignmentIcon and bordersIcon
 * each paint a fresh 16×16 transparent pixmap in black and wrap it in a QIcon; colourSwatch paints
 * a 14×14 one instead.
 */
#include "richtext/widgets/toolicons.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace richtext {

void useIconTheme()
{
    // The static local is initialised only on the first call, so the search paths and theme names
    // are set once however often useIconTheme runs.
    [[maybe_unused]] static const bool done = [] {
        QStringList paths = QIcon::themeSearchPaths();
        // Every icons directory found under the generic data locations is appended behind Qt's own
        // search paths, without duplicates.
        for (const QString& dir : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, u"icons"_s,
                                                            QStandardPaths::LocateDirectory)) {
            if (!paths.contains(dir))
                paths << dir;
        }
        QIcon::setThemeSearchPaths(paths);
        // Breeze is the fallback for names the active theme lacks, and it becomes the theme itself
        // only when Qt reports no theme name.
        QIcon::setFallbackThemeName(u"breeze"_s);
        if (QIcon::themeName().isEmpty())
            QIcon::setThemeName(u"breeze"_s);
        return true;
    }();
}

QIcon glyphIcon(const QString& glyph)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font = QApplication::font();
    // A single character is drawn at 12 pixels. Anything longer, such as "x²" or "Sp", is drawn at
    // 8 pixels so that it fits the 16-pixel square.
    font.setPixelSize(glyph.size() > 1 ? 8 : 12);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    return QIcon(pixmap);
}

QIcon alignmentIcon(Qt::Alignment align)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    const int widths[] = {14, 9, 14, 7};
    for (int i = 0; i < 4; ++i) {
        const int width = align & Qt::AlignJustify ? 14 : widths[i];
        const int left = align & Qt::AlignRight ? 15 - width : align & Qt::AlignHCenter ? (16 - width) / 2 : 1;
        painter.drawLine(left, 2 + i * 4, left + width - 1, 2 + i * 4);
    }
    return QIcon(pixmap);
}

QIcon bordersIcon(TableBorders borders)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const QLine left(1, 1, 1, 14), right(14, 1, 14, 14), top(1, 1, 14, 1), bottom(1, 14, 14, 14);
    const QLine vertical(7, 1, 7, 14), horizontal(1, 7, 14, 7);
    // The full grid is drawn first in dotted grey; the lines the tool sets are then drawn over it
    // in black, 2 pixels wide.
    painter.setPen(QPen(Qt::gray, 1, Qt::DotLine));
    painter.drawLines(QList<QLine>{left, right, top, bottom, vertical, horizontal});
    painter.setPen(QPen(Qt::black, 2));
    switch (borders) {
    case TableBorders::None:
        break;
    case TableBorders::All:
        painter.drawLines(QList<QLine>{left, right, top, bottom, vertical, horizontal});
        break;
    case TableBorders::Inner:
        painter.drawLines(QList<QLine>{vertical, horizontal});
        break;
    case TableBorders::Outer:
        painter.drawLines(QList<QLine>{left, right, top, bottom});
        break;
    case TableBorders::Left:
        painter.drawLine(left);
        break;
    case TableBorders::Right:
        painter.drawLine(right);
        break;
    case TableBorders::Top:
        painter.drawLine(top);
        break;
    case TableBorders::Bottom:
        painter.drawLine(bottom);
        break;
    }
    return QIcon(pixmap);
}

QIcon colourSwatch(const QColor& colour)
{
    QPixmap pixmap(14, 14);
    // An invalid colour leaves the square transparent and adds a diagonal, so the no-colour entry
    // still shows a frame.
    pixmap.fill(colour.isValid() ? colour : QColor(Qt::transparent));
    QPainter painter(&pixmap);
    painter.setPen(Qt::darkGray);
    painter.drawRect(0, 0, 13, 13);
    if (!colour.isValid())
        painter.drawLine(0, 13, 13, 0);
    return QIcon(pixmap);
}

} // namespace richtext
