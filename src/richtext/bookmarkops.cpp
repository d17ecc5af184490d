/*
 * Selects, exports and replaces bookmark contents in a text block's document; replaceSelection
 * reads content through insert and then moves the block's bookmarks itself.
 */
#include "richtext/bookmarkops.h"

#include "richtext/richtextio.h"
#include "richtext/rtf/rtf.h"

#include <algorithm>

namespace richtext {

QTextCursor selectBookmark(TextBlock& block, const QString& name)
{
    const int index = block.findBookmark(name);
    if (index < 0)
        return {};
    const Bookmark& mark = block.bookmarks.at(index);
    // With characterCount 10, last is 9: a mark of 12 to 15 becomes an empty selection at 9, and
    // end never falls before start.
    const int last = std::max(0, block.document->characterCount() - 1);
    const int start = std::clamp(mark.start, 0, last);
    const int end = std::clamp(mark.end, start, last);
    QTextCursor cursor(block.document.get());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    return cursor;
}

QByteArray selectionToRtf(const TextBlock& block, const QTextCursor& cursor)
{
    return writeRtfSelection(cursor, block.bookmarks);
}

bool replaceSelection(TextBlock& block, QTextCursor& cursor, const QByteArray& content, QString* error)
{
    if (cursor.isNull() || cursor.document() != block.document.get())
        return false;
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();

    QList<Bookmark> added;
    // Tracking stays off during insert and is restored even on failure; the loop below shifts the
    // bookmarks from the selection's old bounds.
    const bool track = block.trackBookmarks;
    block.trackBookmarks = false;
    const bool ok = insert(cursor, content, Format::Auto, &added, error);
    block.trackBookmarks = track;
    if (!ok)
        return false;

    const int insertedLength = cursor.selectionEnd() - cursor.selectionStart();
    for (Bookmark& mark : block.bookmarks) {
        // Replacing 5 to 9 by 7 characters turns a 5-to-9 mark into 5 to 12.
        if (mark.start == start && mark.end == end) {
            mark.end = start + insertedLength;
            continue;
        }
        TextBlock::adjustBookmark(mark, start, end - start, insertedLength);
    }
    block.bookmarks.append(added);
    return true;
}

} // namespace richtext
