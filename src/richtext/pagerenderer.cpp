#include "richtext/pagerenderer.h"

#include "richtext/picturecache.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>

#include <algorithm>
#include <cmath>

namespace richtext {

namespace {

bool isHeader(BlockKind kind)
{
    return kind == BlockKind::Header || kind == BlockKind::HeaderFirst || kind == BlockKind::HeaderLeft ||
           kind == BlockKind::HeaderRight;
}

// Qt draws a list marker in the paragraph's own character format, which in a
// report text is mostly empty: the marker then takes the document's default
// font (the application's) while the text has its own font and size, and
// being aligned with the top of the line, a smaller marker stands above the
// text's baseline. The editor's default font hides that on screen. Each list
// paragraph gets the font of its first character for its marker.
void matchListMarkers(QTextDocument& document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!block.textList())
            continue;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                continue;
            QTextCharFormat marker;
            marker.setFont(format.font(), QTextCharFormat::FontPropertiesSpecifiedOnly);
            QTextCursor(block).mergeBlockCharFormat(marker);
            break;
        }
    }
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
    matchListMarkers(*copy);
    return copy;
}

QList<QTextFragment> pageFields(const QTextDocument& document)
{
    QList<QTextFragment> fields;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().hasProperty(PageField))
                fields.append(it.fragment());
        }
    }
    return fields;
}

// Puts the page's number and the number of pages into the page fields.
void fillPageFields(QTextDocument& document, int page, int pages)
{
    const QList<QTextFragment> fields = pageFields(document);
    for (auto field = fields.crbegin(); field != fields.crend(); ++field) {
        const QTextCharFormat format = field->charFormat();
        const int number = format.stringProperty(PageField) == u"NUMPAGES" ? pages : page;
        QTextCursor cursor(&document);
        cursor.setPosition(field->position());
        cursor.setPosition(field->position() + field->length(), QTextCursor::KeepAnchor);
        cursor.insertText(QString::number(number), format);
    }
}

// The page (of `pageHeight`) on which a point of the laid-out document stands.
int pageOf(qreal y, qreal pageHeight)
{
    return int(std::floor(y / pageHeight));
}

// Where the lines of a laid-out block are measured from in the document (in
// a table cell too). The corner of the block's bounding rectangle is its
// layout's position, also when its first line was moved down to a new page.
QPointF linesOrigin(const QTextBlock& block)
{
    return block.document()->documentLayout()->blockBoundingRect(block).topLeft();
}

bool keepsWithNext(const QTextFrame::iterator& item)
{
    if (QTextFrame* frame = item.currentFrame()) {
        const QTextBlock last = frame->document()->findBlock(frame->lastPosition());
        return last.blockFormat().boolProperty(ParagraphKeepWithNext);
    }
    return item.currentBlock().blockFormat().boolProperty(ParagraphKeepWithNext);
}

// A run of paragraphs and tables marked to keep with the next item is kept on
// one page with that item: where a page's end would split the run, the run
// starts a new page. A run taller than a page is split where it falls.
void keepRunsTogether(QTextDocument& document, qreal pageHeight)
{
    const auto start = [](const QTextFrame::iterator& item) {
        return item.currentFrame() ? item.currentFrame()->firstPosition() : item.currentBlock().position();
    };
    const auto end = [](const QTextFrame::iterator& item) {
        return item.currentFrame() ? item.currentFrame()->lastPosition()
                                   : item.currentBlock().position() + item.currentBlock().length() - 1;
    };
    for (QTextFrame::iterator it = document.rootFrame()->begin(); !it.atEnd();) {
        if (!keepsWithNext(it)) {
            ++it;
            continue;
        }
        const QTextFrame::iterator first = it;
        QTextFrame::iterator last = it;
        while (!it.atEnd() && keepsWithNext(it))
            last = it++;
        if (!it.atEnd())
            last = it;

        // The lines of the run, from the first to the last.
        qreal top = 0, bottom = 0;
        int firstPage = 0, lastPage = 0;
        bool any = false;
        for (QTextBlock block = document.findBlock(start(first)); block.isValid() && block.position() <= end(last);
             block = block.next()) {
            const qreal origin = linesOrigin(block).y(); // lays the block out first
            const QTextLayout* lines = block.layout();
            if (lines->lineCount() == 0)
                continue;
            const QTextLine firstLine = lines->lineAt(0);
            const QTextLine lastLine = lines->lineAt(lines->lineCount() - 1);
            if (!any) {
                top = origin + firstLine.y();
                firstPage = pageOf(top, pageHeight);
                any = true;
            }
            // By the line's bottom: the layout lets a document's last line
            // reach past a page's end.
            bottom = std::max(bottom, origin + lastLine.y() + lastLine.height());
            lastPage = std::max(lastPage, pageOf(bottom - 0.5, pageHeight));
        }
        if (any && lastPage > firstPage && bottom - top <= pageHeight) {
            if (QTextFrame* frame = first.currentFrame()) {
                QTextFrameFormat format = frame->frameFormat();
                format.setPageBreakPolicy(format.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
                frame->setFrameFormat(format);
            } else {
                QTextBlockFormat format;
                format.setPageBreakPolicy(first.currentBlock().blockFormat().pageBreakPolicy() |
                                          QTextFormat::PageBreak_AlwaysBefore);
                QTextCursor(first.currentBlock()).mergeBlockFormat(format);
            }
        }
        if (!it.atEnd())
            ++it;
    }
}

// A line counts on a page where more of it than this (in device pixels)
// stands on it.
constexpr qreal kPageEdge = 1;

// The blocks that began on an earlier page and that Qt draws again on the
// page of `slice` (document coordinates): it draws a paragraph that reaches
// into the page from the last line wholly above the page's top, and one that
// ends right on the top from its last two lines. Clipped away or not, their
// text lands in a PDF page's text layer a second time, with a list number.
QList<QTextBlock> continuedBlocks(const QTextDocument& document, const QRectF& slice)
{
    QList<QTextBlock> continued;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* lines = block.layout();
        if (!block.isVisible() || lines->lineCount() == 0)
            continue;
        const QPointF origin = linesOrigin(block);
        const QRectF drawn = lines->boundingRect().translated(origin);
        // Beyond the layout's rounding of the page height: a paragraph moved
        // whole to the page's top has begun on it.
        if (origin.y() + lines->lineAt(0).y() < slice.top() - kPageEdge && drawn.bottom() >= slice.top())
            continued.append(block);
    }
    return continued;
}

// Draws what of a block continued from an earlier page belongs on the page
// of `slice`: its background, and each line that counts on the page (a
// line taller than a page goes on where it was cut). The painter clips to
// the page.
void drawContinuedBlock(QPainter* painter, const QTextBlock& block, const QRectF& slice)
{
    const QTextLayout* lines = block.layout();
    const QPointF origin = linesOrigin(block);
    if (const QBrush background = block.blockFormat().background(); background.style() != Qt::NoBrush)
        painter->fillRect(lines->boundingRect().translated(origin), background);
    for (int i = 0; i < lines->lineCount(); ++i) {
        const QTextLine line = lines->lineAt(i);
        const qreal top = origin.y() + line.y();
        if (std::min(top + line.height(), slice.bottom()) - std::max(top, slice.top()) > kPageEdge)
            line.draw(painter, origin);
    }
}

} // namespace

PageRenderer::PageRenderer(const RichTextDocument& document, QPaintDevice* device,
                           std::shared_ptr<PictureCache> pictures)
    : m_pictures(pictures ? std::move(pictures) : std::make_shared<PictureCache>(kPrintedPictureDpi))
{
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
        Part part{block.kind, layoutCopy(*block.document, device, m_pictures), 0,
                  !pageFields(*block.document).isEmpty()};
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
    m_bodyDocument = layoutCopy(*document.block(0).document, device, m_pictures);
    m_bodyDocument->setPageSize(m_body.size());
    keepRunsTogether(*m_bodyDocument, m_body.height());
    QList<const QTextDocument*> copies{m_bodyDocument.get()};
    for (const Part& part : m_parts)
        copies.append(part.document.get());
    m_pictures->decodeAhead(copies, device->logicalDpiY());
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

void PageRenderer::paintPart(QPainter* painter, const Part& part, qreal top, int pageIndex) const
{
    // A header or footer with page numbers is drawn from a copy for the page.
    std::unique_ptr<QTextDocument> numbered;
    const QTextDocument* document = part.document.get();
    if (part.hasPageFields) {
        numbered = layoutCopy(*part.document, part.document->documentLayout()->paintDevice(), m_pictures);
        fillPageFields(*numbered, pageIndex + 1, pageCount());
        numbered->setTextWidth(m_body.width());
        document = numbered.get();
    }
    painter->save();
    painter->translate(m_body.left(), top);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    context.clip = QRectF(0, 0, m_body.width(), part.height);
    document->documentLayout()->draw(painter, context);
    painter->restore();
}

void PageRenderer::paintPage(QPainter* painter, int pageIndex) const
{
    if (const Part* header = headerFor(pageIndex))
        paintPart(painter, *header, m_headerTop, pageIndex);
    if (const Part* footer = footerFor(pageIndex))
        paintPart(painter, *footer, m_footerBottom - footer->height, pageIndex);

    painter->save();
    const QRectF slice(0, pageIndex * m_body.height(), m_body.width(), m_body.height());
    painter->translate(m_body.left(), m_body.top() - slice.top());
    painter->setClipRect(slice);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    // The layout also draws a line that starts right on the slice's lower
    // edge; clipped or not, its text would land in the page's text layer.
    context.clip = slice.adjusted(0, 0, 0, -1);
    // Hidden blocks keep their layout: the layout only skips them.
    const QList<QTextBlock> continued = continuedBlocks(*m_bodyDocument, slice);
    for (QTextBlock block : continued)
        block.setVisible(false);
    m_bodyDocument->documentLayout()->draw(painter, context);
    painter->setPen(context.palette.color(QPalette::Text));
    for (QTextBlock block : continued) {
        block.setVisible(true);
        drawContinuedBlock(painter, block, slice);
    }
    painter->restore();
}

DocumentPrinter::DocumentPrinter(const RichTextDocument& document, std::shared_ptr<PictureCache> pictures)
    : m_document(document),
      m_pictures(pictures ? std::move(pictures) : std::make_shared<PictureCache>(kPrintedPictureDpi))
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
