#pragma once

#include <QByteArray>
#include <QSize>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

// Inline pictures in a QTextDocument: the original bytes travel in the
// format (PictureData), the document gets them as an image resource that is
// decoded when first drawn.
namespace richtext {

// "png" or "jpeg" from the bytes' signature, else empty.
QByteArray pictureKind(const QByteArray& bytes);

// Registers `bytes` (PNG or JPEG) with `document` and returns the image
// format to insert. `twips` is the display size; an invalid size takes the
// picture's pixel size at 96 dpi. An invalid (empty-named) format when the
// bytes are no readable PNG or JPEG.
QTextImageFormat pictureFormat(QTextDocument& document, const QByteArray& bytes, QSize twips = {});

// Inserts the picture at the cursor as a character of the line; false when
// the bytes are no readable PNG or JPEG.
bool insertPicture(QTextCursor& cursor, const QByteArray& bytes, QSize twips = {});

// The display size in twips: PictureTwips, else the format's size in pixels.
QSize pictureTwips(const QTextImageFormat& format);

// Makes sure every picture of `document` whose format carries PictureData
// has its image resource (after text was copied in from another document).
void registerPictures(QTextDocument& document);

// Calls `visit` with the format of every picture of `document`, in table
// cells too, in the order of the text.
template <typename Visit> void forEachPicture(const QTextDocument& document, Visit&& visit)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (const QTextCharFormat format = it.fragment().charFormat(); format.isImageFormat())
                visit(format.toImageFormat());
        }
    }
}

} // namespace richtext
