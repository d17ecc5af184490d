#pragma once

#include <QList>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QTextDocument>
#include <QTextFormat>

#include <memory>

class QThread;

// The document model that editors, stored report texts and print templates
// share: a body and further text blocks (headers, footers), each a
// QTextDocument, and the page they are laid out on.
namespace richtext {

// Properties kept on the formats of a QTextDocument.
enum Property
{
    // QTextImageFormat: the picture's original bytes, written back unchanged.
    PictureData = QTextFormat::UserProperty + 1,
    // QTextImageFormat: "jpeg" or "png".
    PictureKind,
    // QTextImageFormat: display size in twips (QSize), kept exactly.
    PictureTwips,
    // QTextCharFormat: the text is the result of a page field, "PAGE" (the
    // page's number) or "NUMPAGES" (the number of pages), which printing
    // fills in on each page (stored in RTF as a \field).
    PageField,
    // QTextBlockFormat, bool: the paragraph cannot be changed in the editor
    // (stored in RTF as {\*\orvikprotect}, which other readers skip).
    ParagraphProtection = QTextFormat::UserProperty + 100,
    // QTextBlockFormat, bool: printing keeps the paragraph on one page with
    // the next one (RTF \keepn): a run of them moves whole to the next page
    // rather than be split.
    ParagraphKeepWithNext,
};

// 1 inch = 1440 twips; a point is 20 twips.
constexpr double kTwipsPerInch = 1440.0;
// QTextDocument lengths (margins, indents, picture sizes, column widths) are
// pixels at 96 dpi: one pixel is 15 twips.
constexpr double kTwipsPerPixel = 15.0;

struct PageSettings
{
    int widthTwips = 11906; // A4
    int heightTwips = 16838;
    int marginLeftTwips = 57;
    int marginRightTwips = 57;
    int marginTopTwips = 57;
    int marginBottomTwips = 57;

    friend bool operator==(const PageSettings&, const PageSettings&) = default;
};

enum class BlockKind
{
    Body,
    Header,
    Footer,
    HeaderFirst,
    FooterFirst,
    HeaderLeft,
    HeaderRight,
    FooterLeft,
    FooterRight
};

// A named range in one text block. Positions follow edits of the block
// (TextBlock keeps them current through QTextDocument::contentsChange).
struct Bookmark
{
    QString name;
    int start = 0; // first character inside the bookmark
    int end = 0;   // one past the last character inside

    friend bool operator==(const Bookmark&, const Bookmark&) = default;
};

// One text block: its document and its bookmarks. A block is neither copied
// nor moved, because its document's change signal updates this very object.
struct TextBlock
{
    TextBlock();
    ~TextBlock();
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;

    // Replaces the document (and drops the bookmarks); use this rather than
    // assigning `document`, so that the bookmarks go on following edits.
    void setDocument(std::unique_ptr<QTextDocument> newDocument);

    // Index of the first bookmark called `name` (exact match), or -1.
    int findBookmark(const QString& name) const;

    // Shifts the bookmarks for an edit that removed `removed` characters at
    // `position` and inserted `added` there. Text inserted at a bookmark's
    // start goes inside it; at its end it goes inside only while the
    // bookmark is empty (so that filling an emptied bookmark keeps the text).
    void adjustBookmarks(int position, int removed, int added);
    // The same rule for one bookmark.
    static void adjustBookmark(Bookmark& bookmark, int position, int removed, int added);

    BlockKind kind = BlockKind::Body;
    std::unique_ptr<QTextDocument> document;
    QList<Bookmark> bookmarks;
    // While false, edits of the document leave the bookmarks alone (used by
    // operations that place the bookmarks themselves).
    bool trackBookmarks = true;

private:
    void connectDocument();
};

class RichTextDocument
{
public:
    RichTextDocument();
    ~RichTextDocument();
    RichTextDocument(RichTextDocument&&) noexcept;
    RichTextDocument& operator=(RichTextDocument&&) noexcept;

    // Block 0 is always the body.
    int blockCount() const;
    TextBlock& block(int index);
    const TextBlock& block(int index) const;
    TextBlock& body() { return block(0); }
    const TextBlock& body() const { return block(0); }
    TextBlock& addBlock(BlockKind kind);
    // The first block of a kind, or nullptr.
    TextBlock* findBlock(BlockKind kind);
    const TextBlock* findBlock(BlockKind kind) const;
    // Removes a further block; the body (index 0) stays.
    void removeBlock(int index);
    // Empties the body, drops the further blocks and bookmarks, resets the page.
    void clear();
    // Hands the blocks' documents to `thread`; called in the thread they live
    // in, so that a document made beside the user-interface thread serves it.
    void moveToThread(QThread* thread);
    // A copy of every block, its bookmarks and the page (the pictures' bytes
    // shared): cheap, and free to be read in another thread.
    std::unique_ptr<RichTextDocument> clone() const;

    PageSettings page;

private:
    QList<std::shared_ptr<TextBlock>> m_blocks;
};

} // namespace richtext
