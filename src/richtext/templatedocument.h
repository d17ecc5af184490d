#pragma once

#include "richtext/richtextdocument.h"
#include "richtext/textfinder.h"

#include <QByteArray>
#include <QString>
#include <QTextCursor>

namespace richtext {

// A print template while it is filled: the loaded document, the text block
// that the finder and the bookmark operations work in (the active block),
// the finder, and the current selection.
class TemplateDocument
{
public:
    TemplateDocument();

    // Loads the file in format AUTO into the emptied document and makes the
    // body the active block. On failure the document is empty and `error`
    // holds the message for the user.
    bool loadFile(const QString& path, QString* error = nullptr);

    RichTextDocument& document() { return m_document; }
    const RichTextDocument& document() const { return m_document; }

    int blockCount() const { return m_document.blockCount(); }
    int activeBlock() const { return m_active; }
    // Makes the block active and resets the finder to its start.
    void setActiveBlock(int index);

    // Works in the active block.
    TextFinder& finder() { return m_finder; }

    // Selects the contents of the active block's first bookmark of that
    // name; false (and no selection) when it has none.
    bool selectBookmark(const QString& name);
    QTextCursor selection() const { return m_selection; }
    // The selection as RTF.
    QByteArray selectionToRtf() const;
    // Replaces the selection by `content` in format AUTO; the empty content
    // deletes it. Afterwards the inserted text is selected.
    bool replaceSelection(const QByteArray& content, QString* error = nullptr);
    bool replaceSelection(const QString& content, QString* error = nullptr);

private:
    TextBlock& active() { return m_document.block(m_active); }

    RichTextDocument m_document;
    int m_active = 0;
    TextFinder m_finder;
    QTextCursor m_selection;
};

} // namespace richtext
