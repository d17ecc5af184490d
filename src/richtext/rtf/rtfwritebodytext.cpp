/*
 * Writes the paragraphs of one QTextDocument as RTF into the output that is set on the
 * WriteContext. writeText prepares the context and walks the root frame; writeFrame hands tables
 * to writeTable, recurses into other frames and writes each plain block with writeBlock. Each
 * block starts with writeParagraphFormat, and then each fragment goes into its own group, led by
 * writeCharFormat. Hyperlinks, page fields and pictures go through openField, closeField and
 * writePicture, and bookmark marks are written as the text position reaches them.
 */
#include "richtext/rtf/rtfkeywords.h"
#include "richtext/rtf/rtfwritecontext.h"
#include "richtext/rtf/rtfwriteparts.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace richtext::rtf {

namespace {

// Starts with \pard\plain so that nothing from the previous paragraph carries over; properties
// that are zero or default are then simply left out.
void writeParagraphFormat(WriteContext& context, const QTextBlock& block, bool inTable)
{
    const QTextBlockFormat bf = block.blockFormat();
    context.word("\\pard\\plain");
    if (inTable)
        context.word("\\intbl");
    switch (bf.alignment() & Qt::AlignHorizontal_Mask) {
    case Qt::AlignRight:
        context.word("\\qr");
        break;
    case Qt::AlignHCenter:
        context.word("\\qc");
        break;
    case Qt::AlignJustify:
        context.word("\\qj");
        break;
    default:
        break;
    }
    int left = twips(bf.leftMargin());
    int first = twips(bf.textIndent());
    const QTextList* list = block.textList();
    // A list paragraph writes its \ls number and its zero-based level, and its left indent grows
    // by kListLevelTwips per level; level 2 with a zero margin gets \li equal to 2 *
    // kListLevelTwips.
    if (list) {
        const int level = std::clamp(list->format().indent(), 1, 9);
        context.word("\\ls", context.lists().number(list));
        context.word("\\ilvl", level - 1);
        left += level * kListLevelTwips;
        // Without a hanging indent of its own, the marker hangs kListHangTwips to the left of the
        // text, matching the \fi that writeLevel writes for list levels.
        if (first <= 0)
            first = -kListHangTwips;
    }
    if (left)
        context.word("\\li", left);
    if (first)
        context.word("\\fi", first);
    if (const int right = twips(bf.rightMargin()))
        context.word("\\ri", right);
    if (const int before = twips(bf.topMargin()))
        context.word("\\sb", before);
    if (const int after = twips(bf.bottomMargin()))
        context.word("\\sa", after);
    switch (bf.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        context.word("\\sl", rounded(bf.lineHeight() * 2.4, 0, kMaxTwips));
        context.word("\\slmult1");
        break;
    case QTextBlockFormat::FixedHeight:
        // A negative \sl means an exact line height; a positive one with \slmult0 means a minimum.
        context.word("\\sl", -twips(bf.lineHeight()));
        context.word("\\slmult0");
        break;
    case QTextBlockFormat::MinimumHeight:
        context.word("\\sl", twips(bf.lineHeight()));
        context.word("\\slmult0");
        break;
    default:
        break;
    }
    if (bf.background().style() != Qt::NoBrush)
        context.word("\\cbpat", context.colorIndex(bf.background().color()));
    if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        context.word("\\pagebb");
    if (bf.nonBreakableLines())
        context.word("\\keep");
    if (bf.boolProperty(ParagraphKeepWithNext))
        context.word("\\keepn");
    // The space ends the last control word so that the list text or run that follows is not read
    // as part of it.
    context.out().append(' ');
    if (bf.boolProperty(ParagraphProtection))
        context.out().append("{\\*\\orvikprotect}");
    if (list)
        ListPlan::writeListText(context, block);
}

// Writes the complete character format, not just differences, because each run sits in its own
// group; properties the fragment leaves unset come from the document's default font.
void writeCharFormat(WriteContext& context, const QTextCharFormat& format)
{
    const QFont font = format.font().resolve(context.document().defaultFont());
    context.word("\\f", context.fontIndex(font.family()));
    double points = font.pointSizeF();
    // A font sized in pixels has no point size: 16 px gives 12 pt, which is written as \fs24, and
    // the result never goes below 2 half-points.
    if (points <= 0)
        points = font.pixelSize() * 0.75;
    context.word("\\fs", rounded(points * 2, 2, kMaxHalfPoints));
    if (font.weight() >= QFont::DemiBold)
        context.word("\\b");
    if (font.italic())
        context.word("\\i");
    if (font.underline() || format.underlineStyle() != QTextCharFormat::NoUnderline)
        context.word("\\ul");
    if (font.strikeOut())
        context.word("\\strike");
    if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        context.word("\\super");
    else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
        context.word("\\sub");
    // Only colours that are set on the fragment itself are written, so unset ones stay automatic.
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
        context.word("\\cf", context.colorIndex(format.foreground().color()));
    if (format.hasProperty(QTextFormat::BackgroundBrush) && format.background().style() != Qt::NoBrush)
        context.word("\\chshdng0\\chcbpat", context.colorIndex(format.background().color()));
    context.out().append(' ');
}

// Only a table outside any table becomes an RTF table; a table inside a cell is flattened, and its
// paragraphs are written in order with the enclosing cell's inTable flag.
void writeFrame(WriteContext& context, const QTextFrame* frame, bool inTable)
{
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (const QTextFrame* child = it.currentFrame()) {
            if (const auto* table = qobject_cast<const QTextTable*>(child); table && !inTable)
                writeTable(context, table);
            else
                writeFrame(context, child, inTable); // nested tables and frames: their paragraphs in place
        } else {
            writeBlock(context, it.currentBlock(), inTable, false);
        }
    }
}

} // namespace

// The list plan and the bookmark marks must be ready before the first block is written; the final
// writeUpTo with INT_MAX writes any marks that lie past the last block.
void writeText(WriteContext& context, const QTextDocument& document, const QList<Bookmark>& bookmarks, QByteArray& out)
{
    context.setDocument(document);
    context.setOutput(out);
    context.lists().plan(document);
    context.bookmarks().reset(bookmarks);
    writeFrame(context, document.rootFrame(), false);
    context.bookmarks().writeUpTo(context, std::numeric_limits<int>::max());
}

void writeBlock(WriteContext& context, const QTextBlock& block, bool inTable, bool lastInCell)
{
    QByteArray& out = context.out();
    BookmarkMarks& bookmarks = context.bookmarks();
    writeParagraphFormat(context, block, inTable);
    QString href;
    bool inLink = false;
    const auto closeLink = [&] {
        if (inLink)
            closeField(context);
        inLink = false;
    };
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat cf = fragment.charFormat();
        const QString anchor = cf.isAnchor() ? cf.anchorHref() : QString();
        // Fragments in a row that share an href share one HYPERLINK field; any change of href,
        // including to none, first closes the open field.
        if (anchor != href || (!inLink && !anchor.isEmpty())) {
            closeLink();
            href = anchor;
            if (!href.isEmpty()) {
                QString quoted = href;
                // Double quotes in the URL become %22 so they cannot end the quoted field argument
                // early.
                quoted.replace(u'"', u"%22"_s);
                openField(context, u"HYPERLINK \""_s + quoted + u'"');
                inLink = true;
            }
        }
        const QString text = fragment.text();
        const int position = fragment.position();
        if (cf.isImageFormat()) {
            // Each character of an image fragment is one picture, and pending marks are written
            // before each picture so that a bookmark lands next to the right one.
            for (qsizetype i = 0; i < text.size(); ++i) {
                bookmarks.writeUpTo(context, position + int(i));
                writePicture(context, cf.toImageFormat());
            }
            continue;
        }
        const QString pageField = cf.stringProperty(PageField);
        const bool isPageField = pageField == u"PAGE"_s || pageField == u"NUMPAGES"_s;
        if (isPageField)
            openField(context, pageField);
        // Split the run where bookmarks start or end inside it.
        qsizetype done = 0;
        // A run at position 100 with 10 characters and a mark at 104 becomes two groups, 100–103
        // and 104–109, with the mark between them; the lower bound done + 1 keeps the loop moving
        // when the next mark is at or before done.
        while (done < text.size()) {
            bookmarks.writeUpTo(context, position + int(done));
            qsizetype until = text.size();
            if (const std::optional<int> next = bookmarks.next())
                until = std::clamp<qsizetype>(*next - position, done + 1, text.size());
            out.append('{');
            writeCharFormat(context, cf);
            context.escaped(text.mid(done, until - done));
            out.append('}');
            done = until;
        }
        if (isPageField)
            closeField(context);
    }
    closeLink();
    // block.length() includes the paragraph separator, so this writes the marks that stand at the
    // end of the block's text.
    bookmarks.writeUpTo(context, block.position() + block.length() - 1);
    // The last paragraph of a table cell ends with \cell instead of \par.
    out.append(lastInCell ? "\\cell" : "\\par");
    out.append("\r\n");
}

} // namespace richtext::rtf
