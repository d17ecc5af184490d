/*
 * Entry points that parse RTF and hand the result to the document builder. The first fills a
 * RichTextDocument: the body plus a block per header or footer story. The second fills a plain
 * QTextDocument with the body story only. The third inserts the body at a cursor as one undoable
 * edit and selects what it inserted.
 */
#include "richtext/rtf/rtf.h"

#include "richtext/pictures.h"
#include "richtext/rtf/rtfbuilder.h"
#include "richtext/rtf/rtfparser.h"

#include <QTextBlock>

namespace richtext {

using rtf::DocumentBuilder;
using rtf::Parser;
using rtf::Story;

bool readRtf(const QByteArray& data, RichTextDocument& document, QString* error, const RtfLimits& limits)
{
    // Cleared before parsing, so a failed parse leaves the document empty.
    document.clear();
    Parser parser(data, limits);
    if (!parser.parse(error))
        return false;
    document.page = parser.document.page;
    for (const Story& story : std::as_const(parser.document.stories)) {
        // Text boxes and notes were already moved into their host story or the notes.
        if (story.role != Story::Block)
            continue; // its text stands in another story
        TextBlock& block = story.kind == BlockKind::Body ? document.body() : document.addBlock(story.kind);
        // Bookmark tracking is off while the builder fills the block and restored after, with the
        // list refilled from the RTF.
        const bool track = block.trackBookmarks;
        block.trackBookmarks = false;
        block.bookmarks.clear();
        rtf::fillDocument(parser.document, story, *block.document, &block.bookmarks);
        block.trackBookmarks = track;
    }
    return true;
}

bool readRtf(const QByteArray& data, QTextDocument& document, QString* error, const RtfLimits& limits)
{
    Parser parser(data, limits);
    if (!parser.parse(error)) {
        document.clear();
        return false;
    }
    // Headers, footers and page settings are not carried into a plain QTextDocument.
    rtf::fillDocument(parser.document, parser.document.stories.first(), document, nullptr);
    return true;
}

bool insertRtf(const QByteArray& data, QTextCursor& cursor, QList<Bookmark>* bookmarks, QString* error,
               const RtfLimits& limits)
{
    if (cursor.isNull())
        return false;
    Parser parser(data, limits);
    if (!parser.parse(error))
        return false;
    // Removing the selection and inserting share one edit block, so a single undo reverts both.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const int start = cursor.position();
    // The first paragraph takes over the block's format only when it fills
    // an empty paragraph.
    const bool formatFirst = cursor.block().length() <= 1;
    // The builder moves the copy; the start position saved above and work's end give the selection
    // set on return.
    QTextCursor work = cursor;
    DocumentBuilder builder(parser.document, work, bookmarks);
    builder.writeItems(parser.document.stories.first().items, formatFirst);
    builder.closeOpenBookmarks();
    registerPictures(*cursor.document());
    cursor.endEditBlock();
    const int end = work.position();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    return true;
}

} // namespace richtext
