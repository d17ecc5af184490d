#pragma once

#include <functional>

class QObject;
class QWidget;

// Paints a widget at once once its window has been exposed. Before that an
// immediate paint is thrown away (the first expose paints the whole window
// anew), so it only asks for one.
void repaintNow(QWidget* widget);

// Runs `work` on the event loop once the widget's window has been exposed, and
// so painted: at once on the next pass when it has been already. A window that
// is never exposed never runs it; `work` is dropped with `context`.
void afterFirstExpose(QWidget* widget, QObject* context, std::function<void()> work);
