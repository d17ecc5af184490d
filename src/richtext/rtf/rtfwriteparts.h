#pragma once

#include "richtext/rtf/rtf.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QTextBlock;
class QTextDocument;
class QTextImageFormat;
class QTextTable;

// The parts of the RTF writer, each writing what it knows into the context's
// output: the document with its stories (rtfwritedocument.cpp), the body text
// with its character and paragraph formatting (rtfwritebodytext.cpp), tables
// (rtfwritetables.cpp), pictures and fields (rtfwriteobjects.cpp). The lists
// and the font and colour tables are the context's.
namespace richtext::rtf {

class WriteContext;

// The whole document: the body, headers and footers from `further` (when
// given), the page.
QByteArray writeDocument(const QTextDocument& body, const QList<Bookmark>& bookmarks, const RichTextDocument* further,
                         const PageSettings& page, const RtfWriteOptions& options);

// One text with its bookmarks, appended to `out`.
void writeText(WriteContext& context, const QTextDocument& document, const QList<Bookmark>& bookmarks, QByteArray& out);
// One paragraph, ended by \cell when it is the last of its cell.
void writeBlock(WriteContext& context, const QTextBlock& block, bool inTable, bool lastInCell);

void writeTable(WriteContext& context, const QTextTable* table);

// A picture from its original bytes, else from the document's image.
void writePicture(WriteContext& context, const QTextImageFormat& format);
// A field whose result follows; closeField() ends it.
void openField(WriteContext& context, const QString& instruction);
void closeField(WriteContext& context);

} // namespace richtext::rtf
