#pragma once

#include "richtext/richtextdocument.h"

#include <QByteArray>
#include <QString>
#include <QTextCursor>

// Operations on the bookmarks of a text block that filling a print template
// needs.
namespace richtext {

// A cursor on the block's document that selects the contents of the first
// bookmark called `name` (start and end marks excluded). A null cursor
// (QTextCursor::isNull()) when the block has no such bookmark.
QTextCursor selectBookmark(TextBlock& block, const QString& name);

// The selection of `cursor` (on `block`'s document) as RTF, with the
// bookmarks that lie inside it.
QByteArray selectionToRtf(const TextBlock& block, const QTextCursor& cursor);

// Replaces the selection of `cursor` (on `block`'s document) by `content`
// read in format AUTO; the empty string deletes the selection. Bookmarks
// keep their places around the change: one whose contents were exactly the
// selection holds the new contents afterwards; bookmarks in the content are
// added. On return the cursor selects the inserted text. On failure (content
// not readable) nothing changes and `error` says why.
bool replaceSelection(TextBlock& block, QTextCursor& cursor, const QByteArray& content, QString* error = nullptr);

} // namespace richtext
