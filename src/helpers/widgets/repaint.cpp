#include "helpers/widgets/repaint.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

constexpr auto kExposed = "orvikExposed";

// Marks a window once its first expose has come through.
class ExposeWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose) {
            auto* window = static_cast<QWindow*>(watched);
            if (window->isExposed()) {
                window->setProperty(kExposed, true);
                window->removeEventFilter(this);
                deleteLater();
            }
        }
        return false;
    }
};

} // namespace

void repaintNow(QWidget* widget)
{
    QWindow* window = widget->window()->windowHandle();
    if (window && window->property(kExposed).toBool()) {
        widget->repaint();
        return;
    }
    if (window && !window->findChild<ExposeWatch*>(QString(), Qt::FindDirectChildrenOnly))
        window->installEventFilter(new ExposeWatch(window));
    widget->update();
}
