#include "richtext/picturefile.h"

#include "richtext/pictures.h"
#include "richtext/rtf/rtf.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <cstdlib>
#include <cstring>

using namespace Qt::StringLiterals;

namespace richtext {

namespace {

QString shownName(const QString& fileName)
{
    return QDir::toNativeSeparators(fileName);
}

bool isMetafile(const QString& extension)
{
    return extension == u"WMF"_s || extension == u"EMF"_s;
}

// The reader Qt names for an upper-case extension, or empty when it knows none.
QByteArray readerFor(const QString& extension)
{
    if (extension == u"JPG"_s || extension == u"JPEG"_s)
        return QByteArrayLiteral("jpeg");
    if (extension.isEmpty() || extension.contains(u' '))
        return {};
    const QByteArray wanted = extension.toLower().toLatin1();
    const QList<QByteArray> known = QImageReader::supportedImageFormats();
    return known.contains(wanted) ? wanted : QByteArray();
}

// What the rich-text layer accepts: the RTF reader drops larger pictures, and
// a picture must decode within Qt's image allocation limit.
void checkLimits(const QString& fileName, qsizetype bytes, QSize pixels)
{
    const qsizetype maxBytes = RtfLimits{}.maxPictureBytes;
    const qint64 maxPixelBytes = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    const qint64 pixelBytes = qint64(pixels.width()) * pixels.height() * 4;
    if (bytes > maxBytes || (maxPixelBytes > 0 && pixelBytes > maxPixelBytes) || pixels.width() > 32767 ||
        pixels.height() > 32767)
        throw PictureFileError(
            u"Das Bild %1 ist zu groß, um eingefügt zu werden (%2 × %3 Pixel, %4 KB). "
            "Eingefügt werden können Bilder bis %5 MB Dateigröße und %6 MB im Speicher."_s.arg(shownName(fileName))
                .arg(pixels.width())
                .arg(pixels.height())
                .arg((bytes + 1023) / 1024)
                .arg(maxBytes >> 20)
                .arg(maxPixelBytes >> 20));
}

// libjpeg fills a JPEG that was cut short with grey and only warns, so Qt
// hands back a whole picture: the file is complete only when its compressed
// data run up to the end-of-image marker.
bool jpegIsComplete(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype size = bytes.size();
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    qsizetype i = 2;
    while (i < size) {
        if (data[i] != 0xFF)
            return false;
        while (i < size && data[i] == 0xFF) // fill bytes
            ++i;
        if (i >= size)
            return false;
        const uchar marker = data[i++];
        if (marker == 0xD9)
            return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // markers without a length
        if (i + 2 > size)
            return false;
        const qsizetype length = (qsizetype(data[i]) << 8) | data[i + 1];
        if (length < 2 || i + length > size)
            return false;
        i += length;
        if (marker != 0xDA)
            continue;
        // Compressed data up to the next marker; FF 00 is a stuffed FF, FF D0
        // to FF D7 are restart markers inside the data.
        for (;;) {
            const void* found = std::memchr(data + i, 0xFF, size_t(size - i));
            if (!found)
                return false;
            i = static_cast<const uchar*>(found) - data;
            if (i + 1 >= size)
                return false;
            const uchar next = data[i + 1];
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7))
                i += 2;
            else if (next == 0xFF)
                ++i;
            else
                break;
        }
    }
    return false;
}

// A picture turned by its EXIF orientation is stored upright: a photo again
// as JPEG, at a quality that keeps it indistinguishable on paper and a phone
// photo at a few megabytes; anything else losslessly as PNG.
QByteArray encodeUpright(const QImage& image, bool photo)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const bool saved = photo ? image.save(&buffer, "JPEG", 92) : image.save(&buffer, "PNG");
    return saved ? bytes : QByteArray();
}

} // namespace

int mulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1; // as the Windows API answers
    const qint64 product = qint64(number) * numerator;
    const qint64 quotient = product / denominator;
    const qint64 rest = product % denominator;
    // Round halves away from zero.
    const bool roundUp = 2 * std::llabs(rest) >= std::llabs(qint64(denominator));
    if (!roundUp)
        return int(quotient);
    return int(((product < 0) != (denominator < 0)) ? quotient - 1 : quotient + 1);
}

QSize pictureTwipsFor(QSize pixels, int pixelsPerInch, int maxWidthTwips)
{
    int width = mulDiv(pixels.width(), 1440, pixelsPerInch);
    int height = mulDiv(pixels.height(), 1440, pixelsPerInch);
    if (maxWidthTwips > 0 && width > maxWidthTwips) {
        height = std::max(1, mulDiv(height, maxWidthTwips, width));
        width = maxWidthTwips;
    }
    return QSize(width, height);
}

QString pictureExtension(const QString& fileName)
{
    QString extension = QFileInfo(fileName).suffix();
    if (!QFileInfo(fileName).fileName().contains(u'.'))
        extension.clear();
    return extension.toUpper().replace(u'.', u' ').trimmed();
}

PictureFile readPictureFile(const QString& fileName, int pixelsPerInch, int maxWidthTwips)
{
    const QString extension = pictureExtension(fileName);
    if (isMetafile(extension))
        throw PictureFileError(u"Bilder im Format %1 (Windows-Metadatei) können hier nicht gelesen werden: %2. "
                               "Bitte speichern Sie das Bild als JPG oder PNG und fügen Sie es dann ein."_s.arg(
                                   extension, shownName(fileName)));
    const QByteArray reader = readerFor(extension);
    if (reader.isEmpty())
        throw PictureFileError(u"Unbekannte Bilddateierweiterung (.%1)"_s.arg(QFileInfo(fileName).suffix()));

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw PictureFileError(
            u"Datei %1 kann nicht geöffnet werden. %2"_s.arg(shownName(fileName), file.errorString()));
    if (file.size() > RtfLimits{}.maxPictureBytes)
        checkLimits(fileName, qsizetype(file.size()), QSize());
    QByteArray bytes = file.readAll();

    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader imageReader(&buffer, reader);
    imageReader.setAutoTransform(true);
    const QSize pixels = imageReader.size();
    auto damaged = [&] {
        return PictureFileError(
            u"Die Bilddatei %1 ist beschädigt oder keine %2-Datei und kann nicht gelesen werden."_s.arg(
                shownName(fileName), extension));
    };
    if (!pixels.isValid() || pixels.isEmpty())
        throw damaged();
    checkLimits(fileName, bytes.size(), pixels);
    // Decoded whole once, so that a damaged picture is found now and not when drawn.
    const QImage image = imageReader.read();
    if (image.isNull())
        throw damaged();
    const QByteArray kind = pictureKind(bytes);
    if (kind == "jpeg" && !jpegIsComplete(bytes))
        throw PictureFileError(
            u"Die Bilddatei %1 ist unvollständig und kann nicht eingefügt werden."_s.arg(shownName(fileName)));

    PictureFile picture;
    picture.pixels = image.size();
    picture.twips = pictureTwipsFor(picture.pixels, pixelsPerInch, maxWidthTwips);
    if (imageReader.transformation() != QImageIOHandler::TransformationNone) {
        picture.bytes = encodeUpright(image, kind == "jpeg");
        if (picture.bytes.isEmpty())
            throw damaged();
        checkLimits(fileName, picture.bytes.size(), picture.pixels);
    } else if ((reader == "jpeg" && kind == "jpeg") || (reader == "png" && kind == "png")) {
        picture.bytes = std::move(bytes);
    } else {
        QBuffer png(&picture.bytes);
        png.open(QIODevice::WriteOnly);
        if (!image.save(&png, "PNG"))
            throw damaged();
    }
    return picture;
}

QString pictureFileFilter()
{
    // Patterns in either case: the open dialog compares names case-sensitively here.
    auto anyCase = [](const QString& extension) {
        QString pattern = u"*."_s;
        for (const QChar c : extension)
            pattern += u'[' + c.toUpper() + c.toLower() + u']';
        return pattern;
    };
    QStringList patterns;
    for (const QString& extension : {u"jpg"_s, u"jpeg"_s, u"png"_s, u"bmp"_s, u"gif"_s, u"wmf"_s, u"emf"_s})
        patterns << anyCase(extension);
    return u"Grafikdateien (*.JPG,*.WMF) (%1)"_s.arg(patterns.join(u' '));
}

} // namespace richtext
