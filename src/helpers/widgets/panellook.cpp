/*
 * Gives a panel a painted background and edges through an event filter that the panel owns, so the
 * filter is freed with the panel. setPanelLook installs that filter, marks the panel opaque and
 * widens its contents margins by the edges. For a QFrame with a frame shape it also shades the
 * palette roles the frame is drawn with from the background. setTextColour sets the three text
 * roles of a widget's palette.
 */
#include "helpers/widgets/panellook.h"

#include <QEvent>
#include <QFrame>
#include <QPainter>
#include <QWidget>

namespace {

class PanelPainter : public QObject
{
public:
    PanelPainter(QWidget* panel, const PanelLook& look) : QObject(panel), m_look(look) {}

protected:
    // Paints on each paint event and then returns false, so the panel's own paintEvent still runs
    // afterwards and draws on top.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* panel = static_cast<QWidget*>(watched);
            QPainter painter(panel);
            const QRect all = panel->rect();
            painter.fillRect(all, m_look.background);
            const QMargins& e = m_look.edges;
            if (e.left() > 0)
                painter.fillRect(QRect(all.left(), all.top(), e.left(), all.height()), m_look.edgeColour);
            if (e.top() > 0)
                painter.fillRect(QRect(all.left(), all.top(), all.width(), e.top()), m_look.edgeColour);
            // QRect::right() is left + width - 1, hence the + 1: with width 100 and a right edge
            // of 2, right() is 99 and the strip starts at x 98.
            if (e.right() > 0)
                painter.fillRect(QRect(all.right() - e.right() + 1, all.top(), e.right(), all.height()),
                                 m_look.edgeColour);
            if (e.bottom() > 0)
                painter.fillRect(QRect(all.left(), all.bottom() - e.bottom() + 1, all.width(), e.bottom()),
                                 m_look.edgeColour);
        }
        return false;
    }

private:
    PanelLook m_look;
};

} // namespace

void setPanelLook(QWidget* panel, const PanelLook& look)
{
    panel->installEventFilter(new PanelPainter(panel, look));
    // The panel covers all it is given: what lies under it need not be painted first.
    panel->setAttribute(Qt::WA_OpaquePaintEvent);
    if (!look.edges.isNull())
        panel->setContentsMargins(panel->contentsMargins() + look.edges);
    // A frame shape is shaded from the panel's colour.
    if (const auto* frame = qobject_cast<QFrame*>(panel); frame && frame->frameShape() != QFrame::NoFrame) {
        const QColor& colour = look.background;
        QPalette palette = panel->palette();
        // lighter(115) gives 115% of the colour's value, and darker(300) gives a third of it.
        palette.setColor(QPalette::Light, colour.lighter(115));
        palette.setColor(QPalette::Midlight, colour.lighter(107));
        palette.setColor(QPalette::Dark, colour.darker(150));
        palette.setColor(QPalette::Shadow, colour.darker(300));
        panel->setPalette(palette);
    }
}

void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(role, colour);
    widget->setPalette(palette);
}
