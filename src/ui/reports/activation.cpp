#include "ui/reports/activation.h"

#include <QWidget>

QRect activationGeometry(QSize design, QSize mainWindow)
{
    const int width = mainWindow.width() > design.width() ? design.width() : mainWindow.width() - 50;
    const int height = mainWindow.height() > design.height() ? design.height() : mainWindow.height() - 50;
    // Halved and rounded down, as integer division of a negative number would not.
    const auto half = [](int n) { return n >= 0 ? n / 2 : -((-n + 1) / 2); };
    return QRect(half(mainWindow.width() - width), half(mainWindow.height() - height), width, height);
}

void activateGeometry(QWidget* window, QSize design, const QWidget* mainWindow)
{
    const QRect place = activationGeometry(design, mainWindow ? mainWindow->size() : design + QSize(100, 100));
    window->setUpdatesEnabled(false);
    // A dialog border, not resizable: the window manager offers neither
    // resizing nor maximising.
    window->setFixedSize(place.size());
    window->move(place.topLeft());
    window->setUpdatesEnabled(true);
}
