#pragma once

#include "helpers/errors.h"

#include <QByteArray>
#include <QSize>
#include <QString>

// Reading a picture file for the editors' picture button, without widgets.
//
// The kind comes from the file name's extension, compared in upper case:
// JPG and JPEG go through Qt's JPEG reader (libjpeg), any other extension
// that Qt's image readers know (PNG, BMP, GIF, ...) through that reader.
// Windows metafiles (WMF, EMF) are refused with a message that they cannot be
// read here. JPEG and PNG keep their original bytes; other kinds become PNG,
// the smallest lossless form the report texts store. A photo that its EXIF
// orientation turns (a phone held upright) is stored turned upright, as JPEG
// at quality 92 (PNG when it was none), so that it stands the same in every
// reader and on paper.
namespace richtext {

// Every way a picture file can fail; the message is German and names the file.
class PictureFileError : public OrvikError
{
public:
    using OrvikError::OrvikError;
};

struct PictureFile
{
    QByteArray bytes; // PNG or JPEG, as the report text stores it
    QSize pixels;     // the picture's own size
    QSize twips;      // its display size in the text
};

// The Windows API's MulDiv: number * numerator / denominator computed in 64
// bits and rounded to the nearest whole number (halves away from zero).
int mulDiv(int number, int numerator, int denominator);

// The display size of a picture of `pixels` on a screen of `pixelsPerInch`:
// 1440 twips to the inch. A picture wider than `maxWidthTwips` (the page's
// text width) is scaled down to it, keeping its aspect ratio.
QSize pictureTwipsFor(QSize pixels, int pixelsPerInch, int maxWidthTwips);

// The extension as the picture button compares it: upper case, every "."
// replaced by a blank, trimmed.
QString pictureExtension(const QString& fileName);

// Reads `fileName` (which exists), decodes it whole and sizes it for the text
// by its upright pixels. Throws PictureFileError for an unknown extension, a
// metafile, a file that cannot be opened, a damaged or incomplete picture (a
// JPEG or PNG cut short) or one beyond the rich-text layer's limits.
PictureFile readPictureFile(const QString& fileName, int pixelsPerInch, int maxWidthTwips);

// The open dialog's filter: the kinds the button reads, found whatever the
// case of their extension.
QString pictureFileFilter();

} // namespace richtext
