/*
 * The RichTextDocument overload forwards its body and page to the TextBlock overload. That
 * overload and the other two writers return the same fixed minimal RTF of one empty paragraph,
 * whatever they are given.
 */
#include "richtext/rtf.h"

namespace richtext {

QByteArray writeRtf(const RichTextDocument& document, const RtfWriteOptions& options)
{
    return writeRtf(document.body(), document.page, options);
}

QByteArray writeRtf(const TextBlock&, const PageSettings&, const RtfWriteOptions&)
{
    return QByteArrayLiteral("{\\rtf1\\ansi\\ansicpg1252\\par}");
}

QByteArray writeRtf(const QTextDocument&, const RtfWriteOptions&)
{
    return QByteArrayLiteral("{\\rtf1\\ansi\\ansicpg1252\\par}");
}

QByteArray writeRtfSelection(const QTextCursor&, const QList<Bookmark>&)
{
    return QByteArrayLiteral("{\\rtf1\\ansi\\ansicpg1252\\par}");
}

} // namespace richtext
