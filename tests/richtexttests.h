#pragma once

#include "richtext/printtemplate.h"
#include "richtext/richtextdocument.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <optional>

// Test code only: every test file uses these literals.
using namespace Qt::StringLiterals;

// Small helpers shared by the rich-text tests.
namespace richtexttests {

// A picture of one colour, encoded as `format` ("PNG", "JPEG").
inline QByteArray imageBytes(QSize size, const QColor& colour, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline QByteArray fixture(const QString& name)
{
    QFile file(QString::fromUtf8(ORVIK_TEST_DATA "/richtext/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// The first fragment whose text contains `text`.
inline std::optional<QTextFragment> fragmentWith(const QTextDocument& document, const QString& text)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().text().contains(text))
                return it.fragment();
        }
    }
    return std::nullopt;
}

inline QTextCharFormat formatOf(const QTextDocument& document, const QString& text)
{
    const auto fragment = fragmentWith(document, text);
    return fragment ? fragment->charFormat() : QTextCharFormat();
}

// The block whose text contains `text`.
inline QTextBlock blockWith(const QTextDocument& document, const QString& text)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.text().contains(text))
            return block;
    }
    return {};
}

// The image formats of the document, in order.
inline QList<QTextImageFormat> pictures(const QTextDocument& document)
{
    QList<QTextImageFormat> found;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat()) {
                for (qsizetype i = 0; i < it.fragment().length(); ++i)
                    found.append(it.fragment().charFormat().toImageFormat());
            }
        }
    }
    return found;
}

// The text between a bookmark's marks, or "<missing>".
inline QString bookmarkText(const richtext::TextBlock& block, const QString& name)
{
    const int i = block.findBookmark(name);
    if (i < 0)
        return u"<missing>"_s;
    QTextCursor c(block.document.get());
    c.setPosition(block.bookmarks.at(i).start);
    c.setPosition(block.bookmarks.at(i).end, QTextCursor::KeepAnchor);
    return c.selectedText();
}

// How deep tables stand in tables: 0 without tables, 1 for a table in the
// text, 2 for a table in a cell of one, ...
inline int tableDepth(const QTextFrame* frame)
{
    int deepest = 0;
    for (const QTextFrame* child : frame->childFrames())
        deepest = std::max(deepest, tableDepth(child) + (qobject_cast<const QTextTable*>(child) ? 1 : 0));
    return deepest;
}

// HTML of tables nested `depth` deep, each holding "aN" beside the next one;
// the innermost holds "innen".
inline QString nestedTablesHtml(int depth)
{
    QString html = u"<html><body><p>vorher</p>"_s;
    for (int i = 0; i < depth; ++i)
        html += u"<table border=1><tr><td>a%1</td><td>"_s.arg(i);
    html += u"innen"_s;
    for (int i = 0; i < depth; ++i)
        html += u"</td></tr></table>"_s;
    return html + u"<p>nachher</p></body></html>"_s;
}

// Every word of `words` stands in `text`, in this order.
inline bool containsInOrder(const QString& text, const QStringList& words)
{
    qsizetype from = 0;
    for (const QString& word : words) {
        const qsizetype at = text.indexOf(word, from);
        if (at < 0)
            return false;
        from = at + word.size();
    }
    return true;
}

// The values of one print of a first-half report of curriculum part A, at
// the company; without a report text.
inline richtext::PrintValues samplePrintValues(richtext::ReportKind kind)
{
    richtext::PrintValues values;
    values.kind = kind;
    values.apprentice = u"Max Muster"_s;
    values.trainer = u"Eva Meister"_s;
    values.half = u"1. Hälfte"_s;
    values.runningNumber = u"42"_s;
    values.part = u"A"_s;
    values.positionNumber = u"5"_s;
    values.profilePart = u"Messen und Prüfen"_s;
    values.tasks = u"Abgasverlust messen"_s;
    values.guideline1 = u"4"_s;
    values.atCompany = true;
    return values;
}

// `length` words that stand nowhere else ("a3w17": paragraph 3, word 17),
// so that each printed line of a text can be found once.
inline QStringList ownWords(int paragraph, int length)
{
    QStringList words;
    for (int w = 1; w <= length; ++w)
        words << u"a%1w%2"_s.arg(paragraph).arg(w);
    return words;
}

} // namespace richtexttests
