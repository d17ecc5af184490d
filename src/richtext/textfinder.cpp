#include "richtext/textfinder.h"

#include "richtext/richtextdocument.h"

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>

namespace richtext {

namespace {

// A match never spans paragraphs, so its block holds all of it.
bool touchesValue(const QTextCursor& match)
{
    const int start = match.selectionStart();
    const int end = match.selectionEnd();
    const QTextBlock block = match.document()->findBlock(start);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.position() >= end)
            break;
        if (fragment.position() + fragment.length() > start && fragment.charFormat().hasProperty(FilledValue))
            return true;
    }
    return false;
}

} // namespace

TextFinder::TextFinder(QTextDocument* document)
{
    setDocument(document);
}

void TextFinder::setDocument(QTextDocument* document)
{
    m_document = document;
    reset();
}

void TextFinder::reset()
{
    m_found = QTextCursor();
    m_start = m_document ? QTextCursor(m_document) : QTextCursor();
}

bool TextFinder::findNext(const QString& text)
{
    if (!m_document || text.isEmpty())
        return false;
    // No find flags: case-insensitive and not bound to whole words.
    int from = position();
    for (;;) {
        const QTextCursor match = m_document->find(text, from);
        if (match.isNull())
            return false;
        if (!touchesValue(match)) {
            m_found = match;
            m_start.setPosition(match.selectionEnd());
            return true;
        }
        // A placeholder may still begin inside the passed-over match.
        from = match.selectionStart() + 1;
    }
}

void TextFinder::replace(const QString& value)
{
    if (m_found.isNull() || !m_found.hasSelection())
        return;
    const int start = m_found.selectionStart();
    // charFormat() of a cursor describes the character before it.
    QTextCursor first(m_document);
    first.setPosition(start + 1);
    QTextCharFormat format = first.charFormat();
    format.setProperty(FilledValue, true);

    QTextCursor cursor = m_found;
    cursor.insertText(value, format);
    const int end = cursor.position();
    m_found = QTextCursor(m_document);
    m_found.setPosition(start);
    m_found.setPosition(end, QTextCursor::KeepAnchor);
    m_start.setPosition(end);
}

void TextFinder::markAsValue(const QTextCursor& range)
{
    if (range.isNull() || !range.hasSelection())
        return;
    QTextCharFormat value;
    value.setProperty(FilledValue, true);
    QTextCursor cursor = range;
    cursor.mergeCharFormat(value);
}

void TextFinder::addBold()
{
    if (m_found.isNull() || !m_found.hasSelection())
        return;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    m_found.mergeCharFormat(bold);
}

} // namespace richtext
