#pragma once

class QWidget;

// Paints a widget at once once its window has been exposed. Before that an
// immediate paint is thrown away (the first expose paints the whole window
// anew), so it only asks for one.
void repaintNow(QWidget* widget);
