#pragma once

#include "richtext/richtextdocument.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QTextCursor>

// Loading and saving documents by format, with the format of a stored text
// taken from its content ("AUTO").
//
// The native format (what the save step before printing stores) is RTF that
// carries our own marker destination {\*\orviknative 1}. One codec serves both
// formats, every word processor opens a native text as well, and the marker
// lets format detection tell a native text from an RTF one.
namespace richtext {

enum class Format
{
    Auto,      // loading only: taken from the content
    Rtf,       // the default save format
    Native,    // RTF with our marker
    PlainText, // UTF-8 when valid, else cp1252; saved as UTF-8
    Html,      // Qt's HTML; for the developer tool only, never stored
};

// Rtf and Native by their header, everything else (the empty text included)
// is PlainText. Never returns Auto or Html.
Format detectFormat(QByteArrayView data);

// Replaces the contents of `document` by `data` read in `format`. On failure
// returns false with a message in `error` and leaves the document empty.
bool load(RichTextDocument& document, const QByteArray& data, Format format = Format::Auto, QString* error = nullptr);
bool load(QTextDocument& document, const QByteArray& data, Format format = Format::Auto, QString* error = nullptr);
// A stored text held as a string (memo field): RTF is ASCII, plain text any
// Unicode text.
bool loadString(RichTextDocument& document, const QString& text, QString* error = nullptr);

// Inserts `data` read in `format` at `cursor`, replacing its selection (see
// insertRtf for bookmarks and the cursor on return). The empty text just
// deletes the selection.
bool insert(QTextCursor& cursor, const QByteArray& data, Format format = Format::Auto,
            QList<Bookmark>* bookmarks = nullptr, QString* error = nullptr);

// Rtf and Native write the whole document (bookmarks, headers, footers,
// page); PlainText writes the body as UTF-8; Html the body as Qt's HTML.
// Auto saves in the default format, RTF.
QByteArray save(const RichTextDocument& document, Format format = Format::Rtf);
// One block with its bookmarks (e.g. the body text in the native format).
QByteArray save(const TextBlock& block, Format format = Format::Rtf, const PageSettings& page = {});
QByteArray save(const QTextDocument& document, Format format = Format::Rtf);

// The text without formatting: paragraphs end with '\n' (none after the
// last), pictures and other objects are left out, non-breaking spaces become
// spaces.
QString plainText(const QTextDocument& document);
// True when the document holds a character or a picture. A picture-only
// report thus still counts as written and is not thrown away.
bool hasContent(const QTextDocument& document);

} // namespace richtext
