#pragma once

#include "richtext/richtextdocument.h"

#include <QRectF>

#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

namespace richtext {

class PictureCache;

// Lays a document out on the pages of its page settings at the resolution of
// a paint device: the body flows from page to page between the tallest header
// and the tallest footer, and every page gets its header and footer, with its
// page fields (PageField) filled: "Seite 2 von 3". Paragraphs marked to keep
// with the next one (ParagraphKeepWithNext) are not split by a page's end
// unless they fill more than a page, and list markers take their paragraph's
// font, as on screen. A line of text is drawn on the one page it stands on,
// also where a page's end splits its paragraph, so that a PDF's text holds it
// once. The document itself is not changed. Its pictures are
// decoded once each, all side by side, at the size the device draws them (at
// kPrintedPictureDpi at least), and kept in `pictures` (a print cache of the
// renderer's own when none is given).
class PageRenderer
{
public:
    PageRenderer(const RichTextDocument& document, QPaintDevice* device,
                 std::shared_ptr<PictureCache> pictures = nullptr);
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
    std::shared_ptr<PictureCache> m_pictures;
};

// Prints one document as often as asked, as a print preview does (its pages,
// then the printer, again after a page setup): the layout for a device is made
// once and kept while the device and its resolution stay, and each picture is
// decoded once per size it is drawn in, kept in `pictures` (which may hold
// them decoded ahead). The document must outlive the printer and stay
// unchanged while it prints.
class DocumentPrinter
{
public:
    explicit DocumentPrinter(const RichTextDocument& document, std::shared_ptr<PictureCache> pictures = nullptr);
    ~DocumentPrinter();
    DocumentPrinter(const DocumentPrinter&) = delete;
    DocumentPrinter& operator=(const DocumentPrinter&) = delete;

    // Prints the document on the device, one device page per document page,
    // and returns the number of pages. The device gets the document's paper
    // size without margins of its own.
    int print(QPagedPaintDevice* device);

private:
    const RichTextDocument& m_document;
    std::shared_ptr<PictureCache> m_pictures;
    std::unique_ptr<PageRenderer> m_renderer;
    const QPaintDevice* m_device = nullptr;
    int m_dpiX = 0;
    int m_dpiY = 0;
};

// One print of the document on the device (DocumentPrinter::print).
int printDocument(const RichTextDocument& document, QPagedPaintDevice* device);

} // namespace richtext
