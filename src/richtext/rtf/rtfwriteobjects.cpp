/*
 * Writes pictures and fields into the RTF output. writePicture uses the picture's stored bytes
 * when pictureKind recognises them; otherwise it renders the document's image resource to PNG. It
 * then writes a \pict group with the pixel and goal sizes, followed by the bytes as lowercase hex.
 * openField writes the escaped field instruction and opens the result group, so the caller writes
 * the result text and then must call closeField, which closes both groups.
 */
#include "richtext/pictures.h"
#include "richtext/rtf/rtfwritecontext.h"
#include "richtext/rtf/rtfwriteparts.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QTextDocument>
#include <QTextFormat>
#include <QUrl>

namespace richtext::rtf {

void writePicture(WriteContext& context, const QTextImageFormat& format)
{
    QByteArray bytes = format.property(PictureData).toByteArray();
    QByteArray kind = pictureKind(bytes);
    if (kind.isEmpty()) {
        // No original bytes: take the document's image and store it as PNG.
        const QVariant resource = context.document().resource(QTextDocument::ImageResource, QUrl(format.name()));
        QImage image;
        if (resource.userType() == QMetaType::QImage)
            image = resource.value<QImage>();
        else if (resource.userType() == QMetaType::QPixmap)
            image = resource.value<QPixmap>().toImage();
        else if (resource.userType() == QMetaType::QByteArray)
            image.loadFromData(resource.toByteArray());
        // Resource types other than image, pixmap or byte array, and data that fails to load,
        // write no picture at all.
        if (image.isNull())
            return;
        bytes.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        kind = QByteArrayLiteral("png");
    }
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, kind);
    const QSize pixels = reader.size();
    QSize goal = pictureTwips(format);
    // When the format gives no size, the pixel size converted by twips() becomes the goal.
    if (goal.isEmpty() && pixels.isValid())
        goal = QSize(twips(pixels.width()), twips(pixels.height()));

    QByteArray& out = context.out();
    out.append(kind == "png" ? "{\\pict\\pngblip" : "{\\pict\\jpegblip");
    if (pixels.isValid()) {
        context.word("\\picw", pixels.width());
        context.word("\\pich", pixels.height());
    }
    context.word("\\picwgoal", goal.width());
    context.word("\\pichgoal", goal.height());
    out.append("\r\n");
    static const char hex[] = "0123456789abcdef";
    const qsizetype start = out.size();
    // Reserves two hex digits per byte plus a CRLF after every 64 bytes; e.g. 130 bytes take 260
    // digits and 2 line breaks of 2 characters each, 264 in all, which is exactly what the loop
    // writes.
    out.resize(start + bytes.size() * 2 + bytes.size() / 64 * 2);
    char* p = out.data() + start;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        *p++ = hex[b >> 4];
        *p++ = hex[b & 15];
        if (i % 64 == 63) {
            *p++ = '\r';
            *p++ = '\n';
        }
    }
    out.resize(p - out.data());
    out.append('}');
}

void openField(WriteContext& context, const QString& instruction)
{
    context.out().append("{\\field{\\*\\fldinst ");
    context.escaped(instruction);
    context.out().append("}{\\fldrslt ");
}

void closeField(WriteContext& context)
{
    context.out().append("}}");
}

} // namespace richtext::rtf
