/*
 * Writes a QTextTable as RTF rows. columnEdges turns the column width constraints into cumulative
 * right edges in twips, once per table. Each row then writes its row definition, which holds the
 * gap from cell padding and the horizontal alignment. For each cell it writes the vertical merge,
 * vertical alignment, four borders, background and right edge, and afterwards the cells'
 * paragraphs through writeBlock. Cells covered by a span from an earlier row write an empty \cell,
 * so every row holds one cell per definition.
 */
#include "richtext/rtf/rtfkeywords.h"
#include "richtext/rtf/rtfwritecontext.h"
#include "richtext/rtf/rtfwriteparts.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>

namespace richtext::rtf {

namespace {

void writeBorder(WriteContext& context, const char* side, double widthPixels, const QBrush& brush)
{
    // A zero or negative width writes no border on that side.
    if (widthPixels <= 0)
        return;
    context.word(side);
    // The width is clamped to 1..75 twips; a black border or one without a brush writes no colour
    // index.
    context.word("\\brdrs\\brdrw", std::clamp(twips(widthPixels), 1, 75));
    if (brush.style() != Qt::NoBrush && brush.color().rgb() != QColor(Qt::black).rgb())
        context.word("\\brdrcf", context.colorIndex(brush.color()));
}

// The right edges of the columns in twips: fixed widths as given,
// percentages of the text width, the rest share what is left.
QList<int> columnEdges(const QTextTableFormat& tf, int columns, const PageSettings& page)
{
    // This is the text width between the margins, at least 1440 twips, so percentages and shared
    // widths never refer to zero or less.
    const int available = std::max(1440, page.widthTwips - page.marginLeftTwips - page.marginRightTwips);
    const QList<QTextLength> constraints = tf.columnWidthConstraints();
    QList<int> widths(columns, 0);
    qint64 used = 0;
    int variable = 0;
    for (int c = 0; c < columns; ++c) {
        const QTextLength length = c < constraints.size() ? constraints.at(c) : QTextLength();
        // Fixed and percentage columns get at least 15 twips; e.g. with 9000 twips available, 25%
        // gives 2250.
        if (length.type() == QTextLength::FixedLength)
            widths[c] = std::max(15, twips(length.rawValue()));
        else if (length.type() == QTextLength::PercentageLength)
            widths[c] = std::max(15, rounded(available * length.rawValue() / 100.0, 0, kMaxTwips));
        else
            ++variable;
        used += widths[c];
    }
    for (int c = 0; c < columns; ++c) {
        // Columns without a constraint share the rest evenly, each at least 360 twips; e.g. with
        // 9000 available and one fixed column of 3000, two variable columns get 3000 each, and
        // when fixed widths exceed the space each still gets 360.
        if (widths[c] == 0)
            widths[c] = int(std::max<qint64>(360, (available - used) / std::max(1, variable)));
    }
    // The edges stop where the reader's table stops; cells beyond stay cells.
    QList<int> edges(columns + 1, 0);
    for (int c = 0; c < columns; ++c)
        edges[c + 1] = int(std::min<qint64>(qint64(edges[c]) + widths[c], kMaxTableTwips));
    return edges;
}

} // namespace

void writeTable(WriteContext& context, const QTextTable* table)
{
    QByteArray& out = context.out();
    const QTextTableFormat tf = table->format();
    const int rows = table->rows();
    const int columns = table->columns();
    const QList<int> edges = columnEdges(tf, columns, context.page());

    // The table's border width counts only with a visible border style; it is the default for
    // every cell side without its own width.
    const double tableBorder =
        tf.border() > 0 && tf.borderStyle() != QTextFrameFormat::BorderStyle_None ? tf.border() : 0;
    const QBrush tableBorderBrush = tf.borderBrush();

    for (int r = 0; r < rows; ++r) {
        // Every row carries its own definition, so this is repeated per row; the padding is
        // clamped to 0..1440 twips.
        context.word("\\trowd\\trgaph", std::clamp(twips(tf.cellPadding()), 0, 1440));
        context.word("\\trleft0");
        const Qt::Alignment align = tf.alignment() & Qt::AlignHorizontal_Mask;
        if (align & Qt::AlignHCenter)
            context.word("\\trqc");
        else if (align & Qt::AlignRight)
            context.word("\\trqr");
        // Steps by span, so a cell spanning columns gets one definition ending at the edge of its
        // last column; e.g. a cell at column 1 spanning 2 uses edges[3].
        for (int c = 0; c < columns;) {
            const QTextTableCell cell = table->cellAt(r, c);
            const int span = std::max(1, cell.columnSpan());
            const QTextTableCellFormat cf = cell.format().toTableCellFormat();
            // A row-spanning cell starts a vertical merge in its own first row; in later rows
            // cellAt returns the same cell with row() < r, and the merge is continued.
            if (cell.row() == r && cell.rowSpan() > 1)
                context.word("\\clvmgf");
            else if (cell.row() < r)
                context.word("\\clvmrg");
            // The cell's vertical alignment is read as a character vertical alignment; anything
            // but middle or bottom is written as top.
            const Qt::Alignment valign = cf.verticalAlignment() == QTextCharFormat::AlignMiddle   ? Qt::AlignVCenter
                                         : cf.verticalAlignment() == QTextCharFormat::AlignBottom ? Qt::AlignBottom
                                                                                                  : Qt::AlignTop;
            context.word(valign == Qt::AlignVCenter  ? "\\clvertalc"
                         : valign == Qt::AlignBottom ? "\\clvertalb"
                                                     : "\\clvertalt");
            // For each side, the cell's own width and brush win over the table's border and brush.
            const auto side = [&](QTextFormat::Property width, QTextFormat::Property brush) {
                return std::make_pair(cf.hasProperty(width) ? cf.doubleProperty(width) : tableBorder,
                                      cf.hasProperty(brush) ? cf.brushProperty(brush) : tableBorderBrush);
            };
            const auto top = side(QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderBrush);
            const auto left = side(QTextFormat::TableCellLeftBorder, QTextFormat::TableCellLeftBorderBrush);
            const auto bottom = side(QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderBrush);
            const auto right = side(QTextFormat::TableCellRightBorder, QTextFormat::TableCellRightBorderBrush);
            writeBorder(context, "\\clbrdrt", top.first, top.second);
            writeBorder(context, "\\clbrdrl", left.first, left.second);
            writeBorder(context, "\\clbrdrb", bottom.first, bottom.second);
            writeBorder(context, "\\clbrdrr", right.first, right.second);
            if (cf.background().style() != Qt::NoBrush)
                context.word("\\clcbpat", context.colorIndex(cf.background().color()));
            // min keeps the index within edges when a span reaches past the last column.
            context.word("\\cellx", edges[std::min(columns, c + span)]);
            out.append(' ');
            c += span;
        }
        out.append("\r\n");
        for (int c = 0; c < columns;) {
            const QTextTableCell cell = table->cellAt(r, c);
            const int span = std::max(1, cell.columnSpan());
            // Only the cell's first row writes its contents; rows it merely spans write an empty
            // cell.
            if (cell.row() == r) {
                // The cell's paragraphs; the last one ends with \cell.
                QList<QTextBlock> blocks;
                for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
                    if (it.currentFrame()) {
                        // A nested table or frame: its paragraphs in place.
                        const QTextFrame* inner = it.currentFrame();
                        // A nested frame's blocks are taken from its first position up to its last
                        // and written as plain paragraphs of this cell.
                        for (QTextBlock b = context.document().findBlock(inner->firstPosition());
                             b.isValid() && b.position() < inner->lastPosition(); b = b.next())
                            blocks.append(b);
                    } else {
                        blocks.append(it.currentBlock());
                    }
                }
                for (qsizetype i = 0; i < blocks.size(); ++i)
                    writeBlock(context, blocks.at(i), true, i + 1 == blocks.size());
                // A cell without paragraphs still needs its \cell so the row matches its
                // definition.
                if (blocks.isEmpty())
                    out.append("\\pard\\intbl\\cell ");
            } else {
                out.append("\\pard\\intbl\\cell ");
            }
            c += span;
        }
        context.word("\\row");
        out.append("\r\n");
    }
    // Word processors need a paragraph outside the table to close it; the
    // QTextDocument always has one after the table, written next.
}

} // namespace richtext::rtf
