#pragma once

#include "richtext/rtf/rtf.h"
#include "richtext/rtf/rtfwritelists.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>

class QTextDocument;

// What the parts of the RTF writer share while they write one document.
namespace richtext::rtf {

// `value` as a whole number within [low, high]; not a number gives 0 (or
// `low` when 0 is out of range).
int rounded(double value, int low, int high);
// A length in pixels in twips, within the lengths the reader takes back.
int twips(double pixels);

class WriteContext;

// The starts and ends of one text's bookmarks, in the order they are
// written.
class BookmarkMarks
{
public:
    void reset(const QList<Bookmark>& bookmarks);
    // Writes the marks that stand at or before `position`.
    void writeUpTo(WriteContext& context, int position);
    // Where the first mark not yet written stands.
    std::optional<int> next() const;

private:
    struct Mark
    {
        int position;
        int order; // at one position: ends of filled bookmarks, starts, ends of empty ones
        bool start;
        QString name;
    };

    QList<Mark> m_marks;
    qsizetype m_next = 0;
};

// The page and options of the document, the text being written and where
// its RTF goes, the font and colour tables that fill up as the texts name
// fonts and colours, the lists and the bookmarks.
class WriteContext
{
public:
    WriteContext(const PageSettings& page, const RtfWriteOptions& options) : m_page(page), m_options(options) {}

    const PageSettings& page() const { return m_page; }
    const RtfWriteOptions& options() const { return m_options; }

    const QTextDocument& document() const { return *m_document; }
    void setDocument(const QTextDocument& document) { m_document = &document; }
    QByteArray& out() { return *m_out; }
    void setOutput(QByteArray& out) { m_out = &out; }

    void word(const char* control) { m_out->append(control); }
    void word(const char* control, int value)
    {
        m_out->append(control);
        m_out->append(QByteArray::number(value));
    }
    // Text as 7-bit ASCII: RTF's special characters escaped, the rest of
    // cp1252 as \'xx, everything else as \uN.
    void escaped(const QString& text);

    // The number of a font or colour in its table, added when new.
    int fontIndex(const QString& family);
    int colorIndex(const QColor& color);
    void writeFontTable();
    void writeColorTable();

    ListPlan& lists() { return m_lists; }
    BookmarkMarks& bookmarks() { return m_bookmarks; }

private:
    const PageSettings m_page;
    const RtfWriteOptions m_options;
    const QTextDocument* m_document = nullptr;
    QByteArray* m_out = nullptr;

    QStringList m_fonts;
    QHash<QString, int> m_fontIndex;
    QList<QRgb> m_colors;
    QHash<QRgb, int> m_colorIndex;
    ListPlan m_lists;
    BookmarkMarks m_bookmarks;
};

} // namespace richtext::rtf
