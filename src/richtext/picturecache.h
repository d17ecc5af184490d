#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <list>
#include <memory>

class QTextDocument;
class QTextImageFormat;

// Pictures drawn from images decoded once per drawn size.
//
// Qt's own image handler decodes a picture that the document keeps as bytes
// (our pictures: PictureData and a byte resource) each time a layout on a
// paint device measures it and each time it is drawn: a print lays a photo
// out and draws it many times, at some 80 ms per 12-megapixel decode. A
// document that draws its pictures through a PictureCache measures them from
// their formats alone and draws each from an image decoded once, at the size
// it is drawn in device pixels (or at the cache's least resolution, see
// kPrintedPictureDpi) and never larger than the picture itself.
namespace richtext {

// Photos on paper want this many dots per inch: a printer that lays out at
// the screen's resolution (a print preview's printer does) prints them with
// more dots than the layout has pixels.
constexpr int kPrintedPictureDpi = 300;

class PictureCache
{
public:
    // Pictures are decoded for at least `leastDpi` (0: as drawn); decoded
    // images beyond `byteBudget` bytes are dropped, the least recently drawn
    // first (a print at 1200 dpi holds photos at their full size).
    explicit PictureCache(int leastDpi = 0, qsizetype byteBudget = qsizetype(256) * 1024 * 1024);
    ~PictureCache();
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // The picture of `format` (one that carries its bytes) drawn `drawn`
    // device pixels large in a layout at `layoutDpi` (0: on the screen):
    // decoded on first use. Null when the picture cannot be read.
    QImage image(const QTextImageFormat& format, QSizeF drawn, int layoutDpi);

    // Decodes what a layout of the documents at `dpi` (on a device of pixel
    // ratio 1, as printers are) draws and the cache lacks, the pictures side
    // by side on the thread pool: a print waits for the slowest photo rather
    // than for all in a row. Any thread may call it, one at a time.
    void decodeAhead(const QList<const QTextDocument*>& documents, int dpi);

private:
    // The pixels a picture drawn `drawn` large is decoded at.
    QSize decodedSize(QSizeF drawn, int layoutDpi) const;
    struct Entry
    {
        QString name;
        QSize pixels;
        QImage image;
    };
    const Entry* find(const QString& name, QSize pixels);
    void insert(const QString& name, QSize pixels, const QImage& image);

    int m_leastDpi;
    qsizetype m_budget;
    qsizetype m_bytes = 0;
    // The most recently drawn first.
    std::list<Entry> m_entries;
};

// Makes the current layout of `document` measure and draw its pictures
// through `cache`. A picture that the cache cannot read is left to Qt's own
// handler.
void drawPicturesFrom(QTextDocument& document, std::shared_ptr<PictureCache> cache);

// The picture's bytes (any kind Qt reads) decoded at `pixels`, but never
// above its own size; an invalid size decodes it whole.
QImage decodePicture(const QByteArray& bytes, QSize pixels);

} // namespace richtext
