#pragma once

#include "richtext/editoperations.h"

#include <QColor>
#include <QIcon>
#include <QString>

namespace richtext {

// The tools show the pictures of the desktop's icon theme. Outside a desktop
// Qt knows no theme, or one without these pictures: there the program takes
// Breeze, which its installation brings, so that it looks the same. Set up
// once, before the first tool asks for a picture.
void useIconTheme();

// The pictures of our own, for where no theme has one.
// A glyph drawn from text: the letters the German ones users know (F for bold,
// K for italic), short words in a smaller size.
QIcon glyphIcon(const QString& glyph);
// Four lines of text in the alignment.
QIcon alignmentIcon(Qt::Alignment align);
// A cell grid in grey with the lines the tool draws in black.
QIcon bordersIcon(TableBorders borders);
// A colour list's entry: the colour in a grey frame, crossed out when invalid (none).
QIcon colourSwatch(const QColor& colour);

} // namespace richtext
