#pragma once

#include "richtext/richtextdocument.h"

#include <QByteArray>
#include <QString>
#include <QTextCursor>

// RTF reader and writer for the rich-text model.
//
// Written: font and colour tables, font family and size, bold, italic,
// underline, strike-out, super- and subscript, text and background colours,
// paragraph alignment, indents and spacing, paragraph background, bullet and
// numbered lists with levels, tables (widths, merged cells, borders), inline
// JPEG/PNG pictures from their original bytes, hyperlinks, page number fields
// (PAGE, NUMPAGES), keep with next (\keepn), bookmarks,
// header/footer blocks, page size and margins. Text outside ASCII goes out as
// \'xx where cp1252 holds it, else as \uN with a '?' fallback. The output is
// 7-bit ASCII.
//
// Read: all of the above plus what word processors write (code pages, \uc,
// ignorable destinations, fields, SYMBOL fields, old-style \pn numbering,
// metafile pictures skipped). The text of text boxes (of shapes and of old
// drawing objects) follows the paragraph that holds them; footnotes come at
// the end of the body, their marks stay in the text. Nested tables are
// flattened into the cells that hold them. Damaged input yields a document or
// an error, never a crash; numbers are clamped to what the model holds.
namespace richtext {

// Bounds that keep hostile input from exhausting the program.
struct RtfLimits
{
    int maxGroupDepth = 1000;              // deeper nesting is an error
    qsizetype maxPictureBytes = 64 << 20;  // larger pictures are dropped
    qsizetype maxDocumentChars = 64 << 20; // more text is an error
    // Paragraphs, table cells, pictures and bookmarks: more is an error.
    qsizetype maxDocumentItems = 1 << 20;
};

struct RtfWriteOptions
{
    // Marks the output as our native format (see richtextio.h).
    bool native = false;
};

// The whole document: page, header/footer blocks, body with bookmarks.
QByteArray writeRtf(const RichTextDocument& document, const RtfWriteOptions& options = {});
// One block (its bookmarks included) on the given page.
QByteArray writeRtf(const TextBlock& block, const PageSettings& page = {}, const RtfWriteOptions& options = {});
// A bare QTextDocument, on the default page.
QByteArray writeRtf(const QTextDocument& document, const RtfWriteOptions& options = {});
// The selection of `cursor` as a complete RTF document. Bookmarks of
// `bookmarks` that lie inside the selection are written with it.
QByteArray writeRtfSelection(const QTextCursor& cursor, const QList<Bookmark>& bookmarks = {});

// Replaces the contents of `document` (all blocks, bookmarks, page) by the
// RTF in `data`. On failure returns false, sets `error` (a German message for
// the user) and leaves `document` empty.
bool readRtf(const QByteArray& data, RichTextDocument& document, QString* error = nullptr,
             const RtfLimits& limits = {});
// Body only; headers and footers of the RTF are dropped.
bool readRtf(const QByteArray& data, QTextDocument& document, QString* error = nullptr, const RtfLimits& limits = {});

// Inserts the RTF body at `cursor` (whose selection is replaced). Bookmarks of
// the RTF are appended to `bookmarks` (when given) at their positions in the
// target. The first paragraph takes over the target paragraph's format only
// when it lands in an empty paragraph. On return the cursor selects the
// inserted text. On failure nothing is inserted.
bool insertRtf(const QByteArray& data, QTextCursor& cursor, QList<Bookmark>* bookmarks = nullptr,
               QString* error = nullptr, const RtfLimits& limits = {});

} // namespace richtext
