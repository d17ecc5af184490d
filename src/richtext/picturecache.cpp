#include "richtext/picturecache.h"

#include "richtext/pictures.h"
#include "richtext/richtextdocument.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImageReader>
#include <QList>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextObjectInterface>
#include <QtConcurrentMap>

#include <algorithm>

namespace richtext {

namespace {

// Document lengths are pixels at 96 dpi, whatever the screen.
constexpr qreal kDocumentDpi = kTwipsPerInch / kTwipsPerPixel;

QByteArray pictureBytes(const QTextImageFormat& format)
{
    return format.property(PictureData).toByteArray();
}

QSize ownSize(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, pictureKind(bytes));
    return reader.size();
}

// The picture's size in a layout at `dpi` (0: on the screen, in document
// pixels), measured as Qt's own handler measures it: the format's width and
// height in document pixels (a missing one by the picture's aspect ratio),
// scaled to the resolution. Invalid when the picture has no size of its own
// to go by.
QSize layoutSize(const QTextImageFormat& format, int dpi)
{
    const bool hasWidth = format.hasProperty(QTextFormat::ImageWidth);
    const bool hasHeight = format.hasProperty(QTextFormat::ImageHeight);
    QSize size(qRound(format.width()), qRound(format.height()));
    if (!hasWidth || !hasHeight) {
        const QSize own = ownSize(pictureBytes(format));
        if (own.isEmpty())
            return {};
        if (!hasWidth)
            size.setWidth(hasHeight ? qRound(size.height() * own.width() / qreal(own.height())) : own.width());
        if (!hasHeight)
            size.setHeight(hasWidth ? qRound(size.width() * own.height() / qreal(own.width())) : own.height());
    }
    if (dpi > 0)
        size *= dpi / kDocumentDpi;
    return size;
}

// The resolution a document is laid out at: its layout's paint device's, or
// none for the screen.
int layoutDpi(const QTextDocument& document)
{
    const QPaintDevice* device = document.documentLayout()->paintDevice();
    return device ? device->logicalDpiY() : 0;
}

// Measures and draws the pictures that carry their bytes (all that our
// readers and editors make); any other picture goes to Qt's handler.
class PictureHandler : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    PictureHandler(QObject* layout, QTextObjectInterface* qtHandler, std::shared_ptr<PictureCache> cache)
        : QObject(layout), m_qtHandler(qtHandler), m_cache(std::move(cache))
    {
    }

    void setCache(std::shared_ptr<PictureCache> cache) { m_cache = std::move(cache); }

    QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override
    {
        const QTextImageFormat image = format.toImageFormat();
        const QSize size = pictureBytes(image).isEmpty() ? QSize() : layoutSize(image, layoutDpi(*document));
        if (size.isValid())
            return size;
        return m_qtHandler ? m_qtHandler->intrinsicSize(document, position, format) : QSizeF();
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                    const QTextFormat& format) override
    {
        const QTextImageFormat image = format.toImageFormat();
        const QImage decoded =
            pictureBytes(image).isEmpty()
                ? QImage()
                : m_cache->image(image, rect.size() * painter->device()->devicePixelRatio(), layoutDpi(*document));
        if (!decoded.isNull())
            painter->drawImage(rect, decoded, decoded.rect());
        else if (m_qtHandler)
            m_qtHandler->drawObject(painter, rect, document, position, format);
    }

private:
    QTextObjectInterface* m_qtHandler;
    std::shared_ptr<PictureCache> m_cache;
};

} // namespace

PictureCache::PictureCache(int leastDpi, qsizetype byteBudget) : m_leastDpi(leastDpi), m_budget(byteBudget) {}

PictureCache::~PictureCache() = default;

// The names of pictures with bytes come from their content (pictureFormat):
// one name, one picture, whatever document it stands in.
const PictureCache::Entry* PictureCache::find(const QString& name, QSize pixels)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const Entry& e) { return e.name == name && e.pixels == pixels; });
    if (it == m_entries.end())
        return nullptr;
    m_entries.splice(m_entries.begin(), m_entries, it);
    return &m_entries.front();
}

void PictureCache::insert(const QString& name, QSize pixels, const QImage& image)
{
    m_entries.push_front(Entry{name, pixels, image});
    m_bytes += image.sizeInBytes();
    while (m_bytes > m_budget && m_entries.size() > 1) {
        m_bytes -= m_entries.back().image.sizeInBytes();
        m_entries.pop_back();
    }
}

QSize PictureCache::decodedSize(QSizeF drawn, int layoutDpi) const
{
    if (layoutDpi > 0 && m_leastDpi > layoutDpi)
        drawn *= qreal(m_leastDpi) / layoutDpi;
    return drawn.toSize();
}

QImage PictureCache::image(const QTextImageFormat& format, QSizeF drawn, int layoutDpi)
{
    const QSize pixels = decodedSize(drawn, layoutDpi);
    const QByteArray bytes = pictureBytes(format);
    if (format.name().isEmpty() || bytes.isEmpty())
        return {};
    if (const Entry* entry = find(format.name(), pixels))
        return entry->image;
    // A picture that cannot be read is kept as such: it is not tried again at every draw.
    const QImage decoded = decodePicture(bytes, pixels);
    insert(format.name(), pixels, decoded);
    return decoded;
}

void PictureCache::decodeAhead(const QList<const QTextDocument*>& documents, int dpi)
{
    struct Request
    {
        QString name;
        QSize pixels;
        QByteArray bytes;
    };
    QList<Request> missing;
    for (const QTextDocument* document : documents) {
        forEachPicture(*document, [&](const QTextImageFormat& image) {
            const QSize size =
                image.name().isEmpty() || pictureBytes(image).isEmpty() ? QSize() : layoutSize(image, dpi);
            if (!size.isValid())
                return;
            const Request request{image.name(), decodedSize(size, dpi), pictureBytes(image)};
            const auto same = [&](const Request& r) { return r.name == request.name && r.pixels == request.pixels; };
            if (!find(request.name, request.pixels) && std::none_of(missing.cbegin(), missing.cend(), same))
                missing.append(request);
        });
    }
    if (missing.isEmpty())
        return;
    const QList<QImage> decoded = QtConcurrent::blockingMapped(
        missing, [](const Request& request) { return decodePicture(request.bytes, request.pixels); });
    for (qsizetype i = 0; i < missing.size(); ++i)
        insert(missing[i].name, missing[i].pixels, decoded[i]);
}

void drawPicturesFrom(QTextDocument& document, std::shared_ptr<PictureCache> cache)
{
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    QTextObjectInterface* current = layout->handlerForObject(QTextFormat::ImageObject);
    if (auto* ours = dynamic_cast<PictureHandler*>(current)) {
        ours->setCache(std::move(cache));
        return;
    }
    layout->registerHandler(QTextFormat::ImageObject, new PictureHandler(layout, current, std::move(cache)));
}

QImage decodePicture(const QByteArray& bytes, QSize pixels)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, pictureKind(bytes));
    const QSize own = reader.size();
    if (own.isValid() && !pixels.isEmpty() && (pixels.width() < own.width() || pixels.height() < own.height()))
        reader.setScaledSize(pixels.boundedTo(own));
    return reader.read();
}

} // namespace richtext

#include "picturecache.moc"
