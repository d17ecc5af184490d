/*
 * Implements the forward placeholder search and its replacement. m_start marks where the next
 * search begins, and m_found holds the last match or inserted value. findNext moves both; replace
 * overwrites m_found and moves m_start behind the value. Every inserted value or protected range
 * goes into m_values, which findNext consults to skip overlapping matches. reset and setDocument
 * clear only the search positions, never m_values.
 */
#include "richtext/textfinder.h"

#include <QTextCharFormat>
#include <QTextDocument>

namespace richtext {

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
    // Without a document the start cursor is null, which position() reads as 0.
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
    const QTextCharFormat format = first.charFormat();

    QTextCursor cursor = m_found;
    cursor.insertText(value, format);
    const int end = cursor.position();
    // insertText leaves the cursor collapsed behind the value, so a new selection from start to
    // end is built to cover the inserted text.
    m_found = QTextCursor(m_document);
    m_found.setPosition(start);
    m_found.setPosition(end, QTextCursor::KeepAnchor);
    m_start.setPosition(end);
    protect(m_found);
}

void TextFinder::protect(const QTextCursor& range)
{
    if (!range.isNull() && range.hasSelection())
        m_values.append(range);
}

bool TextFinder::touchesValue(const QTextCursor& match) const
{
    const int start = match.selectionStart();
    const int end = match.selectionEnd();
    for (const QTextCursor& value : m_values) {
        // Half-open ranges overlap when each starts before the other ends, so a match merely
        // adjacent to a value is still found; values in other documents are ignored.
        if (value.document() == match.document() && value.selectionStart() < end && start < value.selectionEnd())
            return true;
    }
    return false;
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
