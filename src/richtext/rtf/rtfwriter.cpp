/*
 * Public RTF entry points, each forwarding to rtf::writeDocument. A whole RichTextDocument passes
 * itself as the source of the further stories, along with its page. A single TextBlock or bare
 * QTextDocument gets no further stories, and the bare document also gets no bookmarks and default
 * page settings.
 */
#include "richtext/rtf/rtf.h"

#include "richtext/rtf/rtfwriteparts.h"

#include <QTextDocument>
#include <QTextDocumentFragment>

namespace richtext {

using rtf::writeDocument;

QByteArray writeRtf(const RichTextDocument& document, const RtfWriteOptions& options)
{
    return writeDocument(*document.body().document, document.body().bookmarks, &document, document.page, options);
}

QByteArray writeRtf(const TextBlock& block, const PageSettings& page, const RtfWriteOptions& options)
{
    return writeDocument(*block.document, block.bookmarks, nullptr, page, options);
}

QByteArray writeRtf(const QTextDocument& document, const RtfWriteOptions& options)
{
    return writeDocument(document, {}, nullptr, PageSettings{}, options);
}

QByteArray writeRtfSelection(const QTextCursor& cursor, const QList<Bookmark>& bookmarks)
{
    // A null cursor yields the RTF of an empty document.
    if (cursor.isNull())
        return writeRtf(QTextDocument());
    QTextDocument piece;
    piece.setDefaultFont(cursor.document()->defaultFont());
    QTextCursor(&piece).insertFragment(cursor.selection());
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    QList<Bookmark> inside;
    // Only bookmarks wholly inside the selection are kept, shifted by its start; e.g. with the
    // selection 10..40, a bookmark at 12..20 becomes 2..10 and one at 5..20 is dropped.
    for (const Bookmark& b : bookmarks) {
        if (b.start >= start && b.end <= end)
            inside.append({b.name, b.start - start, b.end - start});
    }
    return writeDocument(piece, inside, nullptr, PageSettings{}, RtfWriteOptions{});
}

} // namespace richtext
