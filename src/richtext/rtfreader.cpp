/*
 * Each reading entry point empties its target (the whole document, a QTextDocument, or the
 * cursor's selection) and returns true without looking at the input bytes.
 */
#include "richtext/rtf.h"

namespace richtext {

bool readRtf(const QByteArray&, RichTextDocument& document, QString*, const RtfLimits&)
{
    document.clear();
    return true;
}

bool readRtf(const QByteArray&, QTextDocument& document, QString*, const RtfLimits&)
{
    document.clear();
    return true;
}

bool insertRtf(const QByteArray&, QTextCursor& cursor, QList<Bookmark>*, QString*, const RtfLimits&)
{
    cursor.removeSelectedText();
    return true;
}

} // namespace richtext
