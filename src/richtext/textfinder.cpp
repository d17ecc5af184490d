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
    m_start = m_document ? QTextCursor(m_document) : QTextCursor();
}

bool TextFinder::findNext(const QString& text)
{
    if (!m_document || text.isEmpty())
        return false;
    // No find flags: case-insensitive and not bound to whole words.
    const QTextCursor match = m_document->find(text, position());
    if (match.isNull())
        return false;
    m_found = match;
    m_start.setPosition(match.selectionEnd());
    return true;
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
    m_found = QTextCursor(m_document);
    m_found.setPosition(start);
    m_found.setPosition(end, QTextCursor::KeepAnchor);
    m_start.setPosition(end);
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
