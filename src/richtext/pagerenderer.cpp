#include "richtext/pagerenderer.h"

#include "richtext/picturecache.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextFrame>

#include <algorithm>

namespace richtext {

namespace {

bool isHeader(BlockKind kind)
{
    return kind == BlockKind::Header || kind == BlockKind::HeaderFirst || kind == BlockKind::HeaderLeft ||
           kind == BlockKind::HeaderRight;
}

// A copy of a block laid out for the device: font sizes, indents and pictures
// follow the device's resolution, so the copy's measures are device pixels.
// Everything is set before the first measure, which lays it out.
std::unique_ptr<QTextDocument> layoutCopy(const QTextDocument& source, QPaintDevice* device,
                                          const std::shared_ptr<PictureCache>& pictures)
{
    std::unique_ptr<QTextDocument> copy(source.clone());
    drawPicturesFrom(*copy, pictures);
    copy->documentLayout()->setPaintDevice(device);
    copy->setDocumentMargin(0);
    return copy;
}

} // namespace

PageRenderer::PageRenderer(const RichTextDocument& document, QPaintDevice* device,
                           std::shared_ptr<PictureCache> pictures)
{
    if (!pictures)
        pictures = std::make_shared<PictureCache>();
    const qreal dpiX = device->logicalDpiX() / kTwipsPerInch;
    const qreal dpiY = device->logicalDpiY() / kTwipsPerInch;
    const PageSettings& page = document.page;
    m_page = QRectF(0, 0, page.widthTwips * dpiX, page.heightTwips * dpiY);
    const qreal left = page.marginLeftTwips * dpiX;
    const qreal width = std::max<qreal>(1, m_page.width() - left - page.marginRightTwips * dpiX);
    m_headerTop = page.marginTopTwips * dpiY;
    m_footerBottom = m_page.height() - page.marginBottomTwips * dpiY;

    qreal headerHeight = 0;
    qreal footerHeight = 0;
    for (int i = 1; i < document.blockCount(); ++i) {
        const TextBlock& block = document.block(i);
        Part part{block.kind, layoutCopy(*block.document, device, pictures), 0};
        part.document->setTextWidth(width);
        part.height = part.document->documentLayout()->documentSize().height();
        if (isHeader(block.kind))
            headerHeight = std::max(headerHeight, part.height);
        else
            footerHeight = std::max(footerHeight, part.height);
        m_parts.push_back(std::move(part));
    }

    const qreal bodyTop = m_headerTop + headerHeight;
    const qreal bodyHeight = std::max<qreal>(1, m_footerBottom - footerHeight - bodyTop);
    m_body = QRectF(left, bodyTop, width, bodyHeight);
    m_bodyDocument = layoutCopy(*document.block(0).document, device, pictures);
    m_bodyDocument->setPageSize(m_body.size());
    QList<const QTextDocument*> copies{m_bodyDocument.get()};
    for (const Part& part : m_parts)
        copies.append(part.document.get());
    pictures->decodeAhead(copies, device->logicalDpiY());
}

PageRenderer::~PageRenderer() = default;

int PageRenderer::pageCount() const
{
    return std::max(1, m_bodyDocument->pageCount());
}

const PageRenderer::Part* PageRenderer::part(BlockKind preferred, BlockKind fallback) const
{
    const Part* found = nullptr;
    for (const Part& part : m_parts) {
        if (part.kind == preferred)
            return &part;
        if (part.kind == fallback && !found)
            found = &part;
    }
    return found;
}

// Page numbers count from 1: the first page and the odd ones are right-hand
// pages.
const PageRenderer::Part* PageRenderer::headerFor(int pageIndex) const
{
    if (pageIndex == 0)
        return part(BlockKind::HeaderFirst, BlockKind::Header);
    return part(pageIndex % 2 ? BlockKind::HeaderLeft : BlockKind::HeaderRight, BlockKind::Header);
}

const PageRenderer::Part* PageRenderer::footerFor(int pageIndex) const
{
    if (pageIndex == 0)
        return part(BlockKind::FooterFirst, BlockKind::Footer);
    return part(pageIndex % 2 ? BlockKind::FooterLeft : BlockKind::FooterRight, BlockKind::Footer);
}

void PageRenderer::paintPart(QPainter* painter, const Part& part, qreal top) const
{
    painter->save();
    painter->translate(m_body.left(), top);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    context.clip = QRectF(0, 0, m_body.width(), part.height);
    part.document->documentLayout()->draw(painter, context);
    painter->restore();
}

void PageRenderer::paintPage(QPainter* painter, int pageIndex) const
{
    if (const Part* header = headerFor(pageIndex))
        paintPart(painter, *header, m_headerTop);
    if (const Part* footer = footerFor(pageIndex))
        paintPart(painter, *footer, m_footerBottom - footer->height);

    painter->save();
    const QRectF slice(0, pageIndex * m_body.height(), m_body.width(), m_body.height());
    painter->translate(m_body.left(), m_body.top() - slice.top());
    painter->setClipRect(slice);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    // The layout also draws a line that starts right on the slice's lower
    // edge; clipped or not, its text would land in the page's text layer.
    context.clip = slice.adjusted(0, 0, 0, -1);
    m_bodyDocument->documentLayout()->draw(painter, context);
    painter->restore();
}

DocumentPrinter::DocumentPrinter(const RichTextDocument& document, std::shared_ptr<PictureCache> pictures)
    : m_document(document), m_pictures(pictures ? std::move(pictures) : std::make_shared<PictureCache>())
{
}

DocumentPrinter::~DocumentPrinter() = default;

int DocumentPrinter::print(QPagedPaintDevice* device)
{
    const PageSettings& page = m_document.page;
    const QSizeF paper(std::min(page.widthTwips, page.heightTwips) / 20.0,
                       std::max(page.widthTwips, page.heightTwips) / 20.0);
    QPageLayout layout(QPageSize(paper, QPageSize::Point),
                       page.widthTwips > page.heightTwips ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                       QPageLayout::Point);
    layout.setMode(QPageLayout::FullPageMode);
    device->setPageLayout(layout);

    QPainter painter;
    if (!painter.begin(device))
        return 0;
    if (!m_renderer || m_device != device || m_dpiX != device->logicalDpiX() || m_dpiY != device->logicalDpiY()) {
        m_renderer = std::make_unique<PageRenderer>(m_document, device, m_pictures);
        m_device = device;
        m_dpiX = device->logicalDpiX();
        m_dpiY = device->logicalDpiY();
    }
    const int pages = m_renderer->pageCount();
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            device->newPage();
        m_renderer->paintPage(&painter, i);
    }
    painter.end();
    return pages;
}

int printDocument(const RichTextDocument& document, QPagedPaintDevice* device)
{
    return DocumentPrinter(document).print(device);
}

} // namespace richtext
