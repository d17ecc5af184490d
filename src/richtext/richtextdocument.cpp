/*
 * Keeps the rich-text model's list of blocks and keeps each block's bookmarks in step with edits
 * of its text. Every TextBlock owns one QTextDocument and connects that document's contentsChange
 * signal to adjustBookmarks, so bookmark ranges follow each edit while trackBookmarks is true.
 * RichTextDocument holds its blocks as shared pointers, and the body stays at index 0: the
 * constructor adds it, removeBlock refuses index 0, and clear trims the list back to it. clone
 * rebuilds every block from copied documents.
 */
#include "richtext/richtextdocument.h"

#include "richtext/pictures.h"

#include <QObject>
#include <QPixmap>
#include <QTextBlock>
#include <QUrl>

#include <algorithm>

namespace richtext {

TextBlock::TextBlock() : document(std::make_unique<QTextDocument>())
{
    // Without this connection the bookmarks of a new block would not move when its text is edited.
    connectDocument();
}

TextBlock::~TextBlock() = default;

void TextBlock::setDocument(std::unique_ptr<QTextDocument> newDocument)
{
    document = std::move(newDocument);
    bookmarks.clear();
    connectDocument();
}

void TextBlock::connectDocument()
{
    if (!document)
        return;
    // QTextDocument reports contentsChange only once it has a layout.
    (void)document->documentLayout();
    // The lambda captures this, so the block must stay where it is. The document is the context
    // object, so a document replaced through setDocument takes its connection with it when it is
    // destroyed.
    QObject::connect(document.get(), &QTextDocument::contentsChange, document.get(),
                     [this](int position, int removed, int added) {
                         if (trackBookmarks)
                             adjustBookmarks(position, removed, added);
                     });
}

int TextBlock::findBookmark(const QString& name) const
{
    for (int i = 0; i < bookmarks.size(); ++i) {
        if (bookmarks.at(i).name == name)
            return i;
    }
    return -1;
}

void TextBlock::adjustBookmarks(int position, int removed, int added)
{
    for (Bookmark& b : bookmarks)
        adjustBookmark(b, position, removed, added);
}

// Example for a bookmark 10..20: an edit at 12 that removes 3 and adds 5 gives 10..22. Deleting 5
// characters at 18 gives 10..18. Inserting 4 characters at 5 into an empty bookmark 5..5 gives
// 5..9. The same insertion at the end 8 of a bookmark 5..8 leaves it at 5..8.
void TextBlock::adjustBookmark(Bookmark& b, int position, int removed, int added)
{
    // Qt reports a change of formats as equal numbers removed and added; so
    // does overtyping with as many characters. Neither moves a bookmark.
    if (removed == added)
        return;
    const int removedEnd = position + removed;
    // A position inside the removed range collapses to the edit's position. A position behind it
    // moves by the net change.
    const auto shift = [&](int x) { return x < removedEnd ? position : x + added - removed; };
    int end = b.end;
    if (end > position)
        end = shift(end);
    else if (end == position && b.start == b.end && removed == 0)
        end += added;
    if (b.start > position)
        b.start = shift(b.start);
    // Keeps the end from falling before the start when a deletion swallows the range.
    b.end = std::max(b.start, end);
}

RichTextDocument::RichTextDocument()
{
    addBlock(BlockKind::Body);
}

RichTextDocument::~RichTextDocument() = default;
RichTextDocument::RichTextDocument(RichTextDocument&&) noexcept = default;
RichTextDocument& RichTextDocument::operator=(RichTextDocument&&) noexcept = default;

int RichTextDocument::blockCount() const
{
    return int(m_blocks.size());
}

TextBlock& RichTextDocument::block(int index)
{
    // The index must be in range. Block 0 always exists.
    return *m_blocks.at(index);
}

const TextBlock& RichTextDocument::block(int index) const
{
    return *m_blocks.at(index);
}

TextBlock& RichTextDocument::addBlock(BlockKind kind)
{
    auto block = std::make_shared<TextBlock>();
    block->kind = kind;
    m_blocks.append(block);
    return *block;
}

TextBlock* RichTextDocument::findBlock(BlockKind kind)
{
    for (const auto& b : m_blocks) {
        if (b->kind == kind)
            return b.get();
    }
    return nullptr;
}

const TextBlock* RichTextDocument::findBlock(BlockKind kind) const
{
    // The const overload reuses the non-const search and changes nothing.
    return const_cast<RichTextDocument*>(this)->findBlock(kind);
}

void RichTextDocument::removeBlock(int index)
{
    // Index 0 and indices out of range are ignored without notice, so the body can never be
    // removed.
    if (index > 0 && index < m_blocks.size())
        m_blocks.removeAt(index);
}

void RichTextDocument::clear()
{
    while (m_blocks.size() > 1)
        m_blocks.removeLast();
    TextBlock& b = body();
    b.kind = BlockKind::Body;
    const bool track = b.trackBookmarks;
    // Tracking is switched off while the text is cleared, because the bookmarks are dropped right
    // afterwards anyway.
    b.trackBookmarks = false;
    b.document->clear();
    b.trackBookmarks = track;
    b.bookmarks.clear();
    page = PageSettings{};
}

std::unique_ptr<RichTextDocument> RichTextDocument::clone() const
{
    auto copy = std::make_unique<RichTextDocument>();
    copy->page = page;
    for (int i = 0; i < blockCount(); ++i) {
        const TextBlock& source = block(i);
        // The copy's constructor has already made its body, so block 0 reuses it and only the
        // further blocks are added.
        TextBlock& target = i == 0 ? copy->body() : copy->addBlock(source.kind);
        // setDocument connects the copied document, so the copy's bookmarks follow its own edits.
        target.setDocument(std::unique_ptr<QTextDocument>(source.document->clone()));
        target.bookmarks = source.bookmarks;
        // A pixmap serves the user-interface thread only; the copy holds images.
        QTextDocument& document = *target.document;
        forEachPicture(document, [&document](const QTextImageFormat& image) {
            const QUrl name(image.name());
            const QVariant resource = document.resource(QTextDocument::ImageResource, name);
            if (resource.userType() == QMetaType::QPixmap)
                document.addResource(QTextDocument::ImageResource, name, resource.value<QPixmap>().toImage());
        });
    }
    return copy;
}

void RichTextDocument::moveToThread(QThread* thread)
{
    for (const auto& b : m_blocks)
        b->document->moveToThread(thread);
}

} // namespace richtext
