/*
 * Holds back painting and queued work until a window has had its first expose. repaintNow paints
 * at once when the window already carries the exposed property; otherwise it only requests an
 * update and makes sure the window has a watch. afterFirstExpose queues work for the next event
 * loop pass when the window is or was exposed, and otherwise hands it to the window's watch. A
 * window has at most one ExposeWatch, a direct child that filters its events. On the first exposed
 * expose, the watch sets the property, takes itself off the window, queues all waiting work with
 * its context, and deletes itself.
 */
#include "helpers/widgets/repaint.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <utility>
#include <vector>

namespace {

// Dynamic property on the QWindow that both functions read; once it is set, it is never cleared.
constexpr auto kExposed = "orvikExposed";

// Marks a window once its first expose has come through, and then runs what
// waited for it.
class ExposeWatch : public QObject
{
public:
    using QObject::QObject;

    void add(QObject* context, std::function<void()> work) { m_waiting.emplace_back(context, std::move(work)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose) {
            auto* window = static_cast<QWindow*>(watched);
            if (window->isExposed()) {
                window->setProperty(kExposed, true);
                window->removeEventFilter(this);
                // The expose paints the window before the event loop comes round again.
                for (auto& [context, work] : m_waiting) {
                    // A context that was destroyed in the meantime has a null QPointer here, so
                    // its work is dropped.
                    if (context)
                        QTimer::singleShot(0, context, std::move(work));
                }
                // Deferred, because this runs inside the watch's own event filter.
                deleteLater();
            }
        }
        // The expose always goes on to the window, which paints on it.
        return false;
    }

private:
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_waiting;
};

ExposeWatch* exposeWatch(QWindow* window)
{
    // A second call for the same window finds and reuses the existing watch, so work from both
    // calls waits on the one filter.
    auto* watch = window->findChild<ExposeWatch*>(QString(), Qt::FindDirectChildrenOnly);
    if (!watch) {
        watch = new ExposeWatch(window);
        window->installEventFilter(watch);
    }
    return watch;
}

} // namespace

void repaintNow(QWidget* widget)
{
    QWindow* window = widget->window()->windowHandle();
    if (window && window->property(kExposed).toBool()) {
        widget->repaint();
        return;
    }
    if (window)
        exposeWatch(window);
    widget->update();
}

void afterFirstExpose(QWidget* widget, QObject* context, std::function<void()> work)
{
    // Creates the native window if there is none yet, so windowHandle below is not null.
    widget->window()->winId(); // the native window to watch
    QWindow* window = widget->window()->windowHandle();
    // isExposed covers a window that was exposed before any watch was installed to mark it.
    if (window->property(kExposed).toBool() || window->isExposed())
        QTimer::singleShot(0, context, std::move(work));
    else
        exposeWatch(window)->add(context, std::move(work));
}
