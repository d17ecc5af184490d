/*
 * Builds and keeps up the image formats of pictures that stand inline in a QTextDocument.
 * pictureKind tells PNG from JPEG by the first bytes, and pictureFormat reads the pixel size and
 * names the picture by a SHA-1 of its bytes. It then registers the bytes as an image resource
 * under that name and stores bytes, kind and twips in the format. insertPicture puts such a format
 * at a cursor, pictureTwips reads the display size back, and registerPictures restores missing
 * resources from the stored bytes.
 */
#include "richtext/pictures.h"

#include "richtext/richtextdocument.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include <cmath>

using namespace Qt::StringLiterals;

namespace richtext {

QByteArray pictureKind(const QByteArray& bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QByteArrayLiteral("png");
    if (bytes.startsWith("\xff\xd8\xff"))
        return QByteArrayLiteral("jpeg");
    return {};
}

QTextImageFormat pictureFormat(QTextDocument& document, const QByteArray& bytes, QSize twips)
{
    const QByteArray kind = pictureKind(bytes);
    if (kind.isEmpty())
        return {};
    // QBuffer needs a non-const array; the copy lets the reader work on the const input.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    QImageReader reader(&buffer, kind);
    // Only the size is asked for here, so an invalid size rejects bytes whose header the reader
    // cannot make sense of.
    const QSize pixels = reader.size();
    if (!pixels.isValid())
        return {};
    // With no usable display size given, the picture's own pixels are taken at 96 dpi.
    if (!twips.isValid() || twips.isEmpty())
        twips = QSize(int(std::lround(pixels.width() * kTwipsPerPixel)),
                      int(std::lround(pixels.height() * kTwipsPerPixel)));

    // The name comes from the content, so that the same picture shares one
    // resource and a copied-in picture finds its resource again.
    const QString name =
        u"orvik-picture:"_s + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    // Two pictures with the same bytes get the same name, so the resource is added only for the
    // first of them.
    if (!document.resource(QTextDocument::ImageResource, QUrl(name)).isValid())
        document.addResource(QTextDocument::ImageResource, QUrl(name), bytes); // decoded when first drawn

    QTextImageFormat format;
    format.setName(name);
    format.setWidth(twips.width() / kTwipsPerPixel);
    format.setHeight(twips.height() / kTwipsPerPixel);
    format.setProperty(PictureData, bytes);
    format.setProperty(PictureKind, kind);
    // The exact twips are kept beside the pixel width and height, and pictureTwips prefers them
    // over converting back.
    format.setProperty(PictureTwips, twips);
    return format;
}

bool insertPicture(QTextCursor& cursor, const QByteArray& bytes, QSize twips)
{
    if (cursor.isNull())
        return false;
    const QTextImageFormat format = pictureFormat(*cursor.document(), bytes, twips);
    // pictureFormat returns a default format on failure, and its name is then empty.
    if (!format.isValid() || format.name().isEmpty())
        return false;
    cursor.insertImage(format);
    return true;
}

QSize pictureTwips(const QTextImageFormat& format)
{
    const QSize stored = format.property(PictureTwips).toSize();
    if (stored.isValid() && !stored.isEmpty())
        return stored;
    // Fallback for formats without PictureTwips: the pixel size is converted and rounded to whole
    // twips.
    return QSize(int(std::lround(format.width() * kTwipsPerPixel)), int(std::lround(format.height() * kTwipsPerPixel)));
}

void registerPictures(QTextDocument& document)
{
    // Pictures without stored bytes, or whose name already has a resource, are left alone.
    forEachPicture(document, [&document](const QTextImageFormat& image) {
        const QByteArray bytes = image.property(PictureData).toByteArray();
        const QUrl url(image.name());
        if (!bytes.isEmpty() && !document.resource(QTextDocument::ImageResource, url).isValid())
            document.addResource(QTextDocument::ImageResource, url, bytes);
    });
}

} // namespace richtext
