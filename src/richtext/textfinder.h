#pragma once

#include <QList>
#include <QTextCursor>

class QString;
class QTextDocument;

namespace richtext {

// Finds placeholders one after another in one text block of a document and
// replaces them: the search runs forward from where the last match (or the
// last inserted value) ended, ignores letter case and word boundaries, and a
// miss leaves the start untouched. Placeholders that stand before the last one
// found are therefore not found again.
//
// Values put in are text, never searched again: a match that touches text
// that replace() put in, or a range handed to protect(), is passed over, also
// after reset() and in every document the finder is moved to. A name that
// reads "%%NameAusbilder%%" thus prints as it is.
class TextFinder
{
public:
    explicit TextFinder(QTextDocument* document = nullptr);

    // Works on another block from its start on.
    void setDocument(QTextDocument* document);
    QTextDocument* document() const { return m_document; }

    void reset();
    bool findNext(const QString& text);

    // The last match, or after replace() the inserted value; empty when there
    // is none.
    QTextCursor found() const { return m_found; }
    // Where the next search starts; follows edits made elsewhere in the block.
    int position() const { return m_start.isNull() ? 0 : m_start.position(); }

    // Puts value in place of the last match with the character format of the
    // match's first character. Does nothing without a match.
    void replace(const QString& value);
    // Bold for the last match or the inserted value.
    void addBold();

    // Keeps every later search off the selected text, as if replace() had
    // put it in (for text put in by other means, such as a report text).
    // The range follows edits of its document.
    void protect(const QTextCursor& range);

private:
    bool touchesValue(const QTextCursor& match) const;

    QTextDocument* m_document = nullptr;
    QTextCursor m_found;
    QTextCursor m_start;
    QList<QTextCursor> m_values;
};

} // namespace richtext
