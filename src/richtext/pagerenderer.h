#pragma once

#include "richtext/richtextdocument.h"

#include <QRectF>

#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

namespace richtext {

// Lays a document out on the pages of its page settings at the resolution of
// a paint device: the body flows from page to page between the tallest header
// and the tallest footer, and every page gets its header and footer, with its
// page fields (PageField) filled: "Seite 2 von 3". Paragraphs marked to keep
// with the next one (ParagraphKeepWithNext) are not split by a page's end
// unless they fill more than a page, and list markers take their paragraph's
// font, as on screen. The document itself is not changed.
class PageRenderer
{
public:
    PageRenderer(const RichTextDocument& document, QPaintDevice* device);
    ~PageRenderer();

    int pageCount() const;
    // Device pixels, the page's top left corner at (0, 0).
    QRectF pageRect() const { return m_page; }
    QRectF bodyRect() const { return m_body; }
    void paintPage(QPainter* painter, int pageIndex) const;

private:
    struct Part
    {
        BlockKind kind;
        std::unique_ptr<QTextDocument> document;
        qreal height = 0;
        bool hasPageFields = false;
    };
    const Part* part(BlockKind preferred, BlockKind fallback) const;
    const Part* headerFor(int pageIndex) const;
    const Part* footerFor(int pageIndex) const;
    void paintPart(QPainter* painter, const Part& part, qreal top, int pageIndex) const;

    QRectF m_page;
    QRectF m_body;
    qreal m_headerTop = 0;
    qreal m_footerBottom = 0;
    std::unique_ptr<QTextDocument> m_bodyDocument;
    std::vector<Part> m_parts;
};

// Prints the document on the device, one device page per document page, and
// returns the number of pages. The device gets the document's paper size
// without margins of its own.
int printDocument(const RichTextDocument& document, QPagedPaintDevice* device);

} // namespace richtext
