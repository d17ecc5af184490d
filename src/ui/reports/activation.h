#pragma once

#include <QRect>
#include <QSize>

class QWidget;

// The size and place of a report form or the full-size editor on each show:
// its design size, or the main window's size less 50 in each direction where
// the main window is not larger, centred by the main window's width and height
// as screen coordinates (the main window's own position is not added).
QRect activationGeometry(QSize design, QSize mainWindow);

// Puts `window` there with its updates locked, so that it is drawn once in its
// final place, and fixes its size there. Without a main window the design
// size stays. Called before the window is shown: a window that has never been
// on the screen is placed by its frame only then, so its first show lands
// where the later ones do.
void activateGeometry(QWidget* window, QSize design, const QWidget* mainWindow);
