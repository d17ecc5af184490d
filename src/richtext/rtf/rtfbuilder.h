#pragma once

#include "richtext/rtf/rtfmodel.h"

#include <QHash>
#include <QTextCursor>
#include <QTextList>

#include <array>

// Writes what the parser read into a QTextDocument.
namespace richtext::rtf {

class DocumentBuilder
{
public:
    // Bookmarks found are appended to `bookmarks` when it is given.
    DocumentBuilder(const ParsedDocument& parsed, QTextCursor& cursor, QList<Bookmark>* bookmarks);

    // The items at the cursor. The first paragraph goes into the cursor's
    // block; its format replaces the block's only when `formatFirst`.
    void writeItems(const QList<Item>& items, bool formatFirst);
    // Bookmarks started and never ended end where they start.
    void closeOpenBookmarks();

private:
    void paragraph(const Paragraph& p, bool& fresh, bool formatFresh);
    void table(const Table& t);
    QTextBlockFormat blockFormat(const ParaState& p) const;
    QTextList* listFor(const ParaState& p);

    const ParsedDocument& m_parsed;
    QTextCursor& m_cursor;
    QList<Bookmark>* m_bookmarks;
    // Per list (\ls number, or a \pn style) its current QTextList per level.
    QHash<int, std::array<QTextList*, 9>> m_lists;
    QHash<QString, QList<qsizetype>> m_open; // started, not yet ended, by name
};

// Replaces the contents of `document` by the items of `story`.
void fillDocument(const ParsedDocument& parsed, const Story& story, QTextDocument& document,
                  QList<Bookmark>* bookmarks);

} // namespace richtext::rtf
