/*
 * Turns a parsed story of paragraphs and tables into QTextDocument content through one cursor.
 * fillDocument clears the document inside one edit block with undo off, then a DocumentBuilder
 * writes the items. writeItems sends paragraphs to paragraph() and tables to table(). table()
 * builds a column grid from the cell edges of every row, merges cells, and calls paragraph() again
 * for the text of each cell. paragraph() turns ParaState into a block format, joins blocks to
 * lists through the per-list, per-level QTextList cache in m_lists, and records bookmarks, with
 * m_open pairing each end with its start by name.
 */
#include "richtext/rtf/rtfbuilder.h"

#include "richtext/pictures.h"
#include "richtext/rtf/rtfkeywords.h"

#include <QTextBlock>
#include <QTextTable>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace richtext::rtf {

namespace {

// QTextLists of \pn numbering are kept under these keys, below any \ls.
constexpr int kPnListKey = -1000;

// A list level's \levelnfc (also used for \pn styles) as a Qt list style.
QTextListFormat::Style styleOfNfc(int nfc)
{
    // nfc 0 to 4 give decimal, roman and alpha styles, and 22 also gives decimal. Every other
    // value gets a disc.
    switch (nfc) {
    case 0:
    case 22: // decimal with a leading zero
        return QTextListFormat::ListDecimal;
    case 1:
        return QTextListFormat::ListUpperRoman;
    case 2:
        return QTextListFormat::ListLowerRoman;
    case 3:
        return QTextListFormat::ListUpperAlpha;
    case 4:
        return QTextListFormat::ListLowerAlpha;
    default:
        return QTextListFormat::ListDisc;
    }
}

// Table geometry in twips: the narrowest cell, the width of a cell without
// a definition, and where edges stop growing.
constexpr int kMinCellTwips = 15;
constexpr int kDefaultCellTwips = 1440;
// Edges stop growing at twice kMaxTableTwips, so very large \cellx values cannot widen a table
// without bound.
constexpr int kMaxEdgeTwips = 2 * kMaxTableTwips;
// Grid edges past the 63rd are dropped, and cells beyond that point fold into the cell before
// them.
constexpr qsizetype kMaxColumns = 63;

// The right edges of a row's cells, each a little right of the one before;
// cells without a definition get a default width.
QList<int> rightEdges(const Row& row)
{
    QList<int> edges;
    // The count is the larger of the defined cells and the cells with content, so a cell without a
    // \cellx still gets an edge.
    const qsizetype count = std::max(row.def.cells.size(), row.cells.size());
    edges.reserve(count);
    int last = row.def.left;
    for (qsizetype i = 0; i < count; ++i) {
        // Each edge lies at least kMinCellTwips right of the one before. For example, with
        // \trleft0 and cells defined by \cellx0 and \cellx2000, plus a third cell with no
        // definition, the edges are 15, 2000 and 3440.
        const int right = i < row.def.cells.size() ? std::max(last + kMinCellTwips, row.def.cells.at(i).right)
                                                   : last + kDefaultCellTwips;
        last = std::min(right, kMaxEdgeTwips);
        edges.append(last);
    }
    return edges;
}

// The last column of a cell that starts in `column` and ends at `right`.
int columnOf(const QList<int>& edges, int right, int column, int columns)
{
    // lower_bound finds the first grid edge at or right of the cell's edge. The clamp keeps the
    // result between the start column and the last column. With edges {1000, 2000, 3000}, a cell
    // starting in column 0 and ending at 2000 ends in column 1.
    const qsizetype end = std::lower_bound(edges.begin(), edges.end(), right) - edges.begin();
    return int(std::clamp<qsizetype>(end, column, columns - 1));
}

bool hasText(const Cell& cell)
{
    // A cell has text if any of its paragraphs has a run. This keeps empty merged-away cells from
    // adding blank paragraphs.
    return std::any_of(cell.paragraphs.begin(), cell.paragraphs.end(),
                       [](const Paragraph& p) { return !p.runs.isEmpty(); });
}

} // namespace

DocumentBuilder::DocumentBuilder(const ParsedDocument& parsed, QTextCursor& cursor, QList<Bookmark>* bookmarks)
    : m_parsed(parsed), m_cursor(cursor), m_bookmarks(bookmarks)
{
}

QTextBlockFormat DocumentBuilder::blockFormat(const ParaState& p) const
{
    QTextBlockFormat f;
    f.setAlignment(p.align);
    // A paragraph is in a list if it has a positive \ls or a \pn style of 0 or above.
    const bool listed = p.ls > 0 || p.pnStyle >= 0;
    // The level counts from 1 here: \ilvl0 gives 1, and \pn levels are used as they stand.
    const int level = p.ls > 0 ? p.ilvl + 1 : p.pnLevel;
    int left = p.li;
    int first = p.fi;
    if (listed) {
        // The marker hangs in the list's own indent; word processors differ
        // in how far, so only a real first-line indent is kept.
        left = std::max(0, left - level * kListLevelTwips);
        first = std::max(0, first);
    }
    // Twips are divided by kTwipsPerPixel. Zero values are left unset, so the block keeps Qt's
    // defaults.
    if (left)
        f.setLeftMargin(left / kTwipsPerPixel);
    if (first)
        f.setTextIndent(first / kTwipsPerPixel);
    if (p.ri)
        f.setRightMargin(p.ri / kTwipsPerPixel);
    if (p.sb)
        f.setTopMargin(p.sb / kTwipsPerPixel);
    if (p.sa)
        f.setBottomMargin(p.sa / kTwipsPerPixel);
    if (p.sl != 0) {
        // With \slmult, a positive \sl counts 240ths of a line, so dividing by 2.4 gives a
        // percentage: \sl360 gives 150%. A negative \sl is an exact height, and a positive one
        // without \slmult is a minimum.
        if (p.slMult && p.sl > 0)
            f.setLineHeight(p.sl / 2.4, QTextBlockFormat::ProportionalHeight);
        else if (p.sl < 0)
            f.setLineHeight(-p.sl / kTwipsPerPixel, QTextBlockFormat::FixedHeight);
        else
            f.setLineHeight(p.sl / kTwipsPerPixel, QTextBlockFormat::MinimumHeight);
    }
    // A colour index with no valid colour leaves the background unset.
    if (const QColor background = m_parsed.color(p.background); background.isValid())
        f.setBackground(background);
    if (p.pageBreakBefore)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (p.keepTogether)
        f.setNonBreakableLines(true);
    // Keep-with-next and protection are stored as the project's own custom properties.
    if (p.keepWithNext)
        f.setProperty(ParagraphKeepWithNext, true);
    if (p.protection)
        f.setProperty(ParagraphProtection, true);
    return f;
}

QTextList* DocumentBuilder::listFor(const ParaState& p)
{
    int key;
    int level;
    QTextListFormat::Style style = QTextListFormat::ListDisc;
    QString prefix, suffix = u"."_s;
    if (p.ls > 0) {
        key = p.ls;
        level = p.ilvl;
        // \ls names an override. The override leads to a list id and then to that list's levels.
        // An unknown override gives an empty level list, and the paragraph keeps the default disc
        // style.
        const QList<ListLevel> levels = m_parsed.listsById.value(m_parsed.listOfOverride.value(p.ls, -1));
        if (level < levels.size()) {
            const ListLevel& l = levels.at(level);
            if (l.nfc == kNfcNone)
                return nullptr; // a level without a marker: a plain paragraph
            style = styleOfNfc(l.nfc);
            // \leveltext: a length, then text with level placeholders (< 9).
            const QString& text = l.text;
            // For bullets, the marker is the second character of \leveltext, since the first is
            // the length. Some marker characters switch the style to circle or square.
            if (style == QTextListFormat::ListDisc && text.size() >= 2) {
                const char16_t bullet = text.at(1).unicode();
                if (bullet == u'o' || bullet == 0x25CB || bullet == 0x25E6 || bullet == 0xF06F)
                    style = QTextListFormat::ListCircle;
                else if (bullet == 0x25AA || bullet == 0x25A0 || bullet == 0xF0A7 || bullet == 0xF0A8 ||
                         bullet == 0xF06E)
                    style = QTextListFormat::ListSquare;
            } else if (style != QTextListFormat::ListDisc && !text.isEmpty()) {
                // The first character is the length. The body is cut to that length, and whatever
                // lies before the first placeholder and after the last becomes the prefix and
                // suffix. A body of "(", a placeholder and ")" gives prefix "(" and suffix ")".
                // With no placeholder, the default "." stays as the suffix.
                const qsizetype length = std::min<qsizetype>(text.at(0).unicode(), text.size() - 1);
                const QString body = text.mid(1, length);
                qsizetype firstHolder = -1, lastHolder = -1;
                for (qsizetype i = 0; i < body.size(); ++i) {
                    if (body.at(i).unicode() < 9) {
                        if (firstHolder < 0)
                            firstHolder = i;
                        lastHolder = i;
                    }
                }
                if (firstHolder >= 0) {
                    prefix = body.left(firstHolder);
                    suffix = body.mid(lastHolder + 1);
                }
            }
        }
    } else {
        // \pn keys are kPnListKey minus the style, which puts them at -1000 or below and away from
        // the positive \ls keys.
        key = kPnListKey - p.pnStyle;
        level = p.pnLevel - 1;
        style = styleOfNfc(p.pnStyle);
    }
    // A deeper level starts anew under each item of a higher one.
    level = std::clamp(level, 0, 8);
    std::array<QTextList*, 9>& levels = m_lists[key];
    // Reaching a level forgets every deeper list under the same key, so the next deeper item
    // starts its numbering again.
    for (int deeper = level + 1; deeper < 9; ++deeper)
        levels[size_t(deeper)] = nullptr;
    // An existing list at this level is returned, and the caller adds the block to it.
    if (QTextList* list = levels[size_t(level)])
        return list;
    QTextListFormat format;
    format.setStyle(style);
    // The Qt indent is the level plus 1, so the lowest level indents once.
    format.setIndent(level + 1);
    if (style != QTextListFormat::ListDisc && style != QTextListFormat::ListCircle &&
        style != QTextListFormat::ListSquare) {
        format.setNumberPrefix(prefix);
        format.setNumberSuffix(suffix);
    }
    QTextList* list = m_cursor.createList(format);
    levels[size_t(level)] = list;
    return nullptr; // the cursor's block is in the new list already
}

// fresh means the cursor's block is still empty, so the paragraph reuses it instead of inserting a
// new block. formatFresh decides whether that reused block takes the paragraph's format.
void DocumentBuilder::paragraph(const Paragraph& p, bool& fresh, bool formatFresh)
{
    const QTextBlockFormat bf = blockFormat(p.props);
    if (fresh) {
        if (formatFresh)
            m_cursor.setBlockFormat(bf);
        fresh = false;
    } else {
        m_cursor.insertBlock(bf, QTextCharFormat());
    }
    if (p.props.ls > 0 || p.props.pnStyle >= 0) {
        if (QTextList* list = listFor(p.props))
            list->add(m_cursor.block());
    } else if (m_cursor.block().textList() && formatFresh) {
        m_cursor.block().textList()->remove(m_cursor.block());
    }
    if (p.props.ls <= 0 && p.props.pnStyle < 0) {
        // \pn lists end at the first paragraph outside them.
        for (const int pnStyle : {0, 1, 2, 3, 4, kNfcBullet})
            m_lists.remove(kPnListKey - pnStyle);
    }
    for (const Run& run : p.runs) {
        switch (run.kind) {
        case Run::Text:
            m_cursor.insertText(run.text, run.format);
            break;
        case Run::Picture: {
            // Pictures that do not give a valid image with a name are dropped.
            const QTextImageFormat image = pictureFormat(*m_cursor.document(), run.picture, run.pictureTwips);
            if (image.isValid() && !image.name().isEmpty()) {
                // The run's character format is merged in, then the image format again, so the
                // image's own properties win where the two clash.
                QTextImageFormat merged = image;
                merged.merge(run.format);
                merged.merge(image);
                m_cursor.insertImage(merged);
            }
            break;
        }
        case Run::BookmarkStart:
            if (m_bookmarks) {
                // The start is stored with end -1, and its index is queued under the name.
                // Repeated starts of one name are closed in the order they began.
                m_bookmarks->append({run.text, m_cursor.position(), -1});
                m_open[run.text].append(m_bookmarks->size() - 1);
            }
            break;
        case Run::BookmarkEnd:
            if (m_bookmarks) {
                const auto open = m_open.find(run.text);
                if (open != m_open.end() && !open->isEmpty()) {
                    Bookmark& b = (*m_bookmarks)[open->takeFirst()];
                    // An end that falls before its start is clamped, so end never comes before
                    // start.
                    b.end = std::max(b.start, m_cursor.position());
                }
            }
            break;
        }
    }
}

void DocumentBuilder::closeOpenBookmarks()
{
    if (!m_bookmarks)
        return;
    // Each start that never ended gets an empty range at its start. Clearing m_open makes a second
    // call do nothing.
    for (const QList<qsizetype>& open : std::as_const(m_open)) {
        for (const qsizetype i : open)
            (*m_bookmarks)[i].end = (*m_bookmarks)[i].start;
    }
    m_open.clear();
}

void DocumentBuilder::table(const Table& t)
{
    // The column grid: every cell edge of every row.
    QList<QList<int>> rowEdges;
    // The edges of all rows are merged into one sorted grid without duplicates. Rows with edges
    // {1000, 2000} and {1500, 2000} give columns ending at 1000, 1500 and 2000.
    QList<int> edges;
    for (const Row& row : t.rows) {
        rowEdges.append(rightEdges(row));
        edges.append(rowEdges.last());
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    if (edges.size() > kMaxColumns)
        edges.resize(kMaxColumns); // more columns than any report needs
    // There is at least one column, even for an empty table.
    const int columns = std::max<int>(1, int(edges.size()));
    const int rows = int(t.rows.size());
    // The table's left edge is the first row's \trleft, or the first grid edge minus kMinCellTwips
    // if that is smaller, so the first column always has width.
    const int left = t.rows.isEmpty() ? 0 : std::min(t.rows.first().def.left, edges.value(0, 0) - kMinCellTwips);

    // Each cell of the table and the cells of the RTF whose text it shows:
    // its own, those merged into it, and those beyond the last column.
    struct Placed
    {
        // The grid position, the number of columns spanned and the number of rows spanned.
        int row, column, span, rowSpan;
        CellDef def;
        QList<const Cell*> cells;
        bool covered; // by a vertically merged cell above
    };
    QList<Placed> placed;
    for (int r = 0; r < rows; ++r) {
        const Row& row = t.rows.at(r);
        const qsizetype firstOfRow = placed.size();
        int column = 0;
        for (qsizetype i = 0; i < row.cells.size(); ++i) {
            const Cell* cell = &row.cells.at(i);
            const CellDef def = i < row.def.cells.size() ? row.def.cells.at(i) : CellDef{};
            // \clmrg joins the previous placed cell of the same row. The firstOfRow check keeps a
            // row's first cell from joining the row above.
            const bool merged = def.hmerged && placed.size() > firstOfRow;
            // A merged cell, or a cell past the last column, is folded into the previous placed
            // cell, which takes its text if it has any. A merged cell still inside the grid widens
            // that cell's span up to its own edge.
            if (column >= columns || merged) {
                Placed& before = placed.last();
                if (hasText(*cell))
                    before.cells.append(cell);
                if (column < columns) {
                    const int end = columnOf(edges, rowEdges[r][i], column, columns);
                    before.span += end - column + 1;
                    column = end + 1;
                }
                continue;
            }
            const int end = columnOf(edges, rowEdges[r][i], column, columns);
            // Each new placed cell starts with its own source cell, even an empty one, one row
            // high and not covered.
            placed.append({r, column, end - column + 1, 1, def, {cell}, false});
            column = end + 1;
        }
    }

    // Vertical merges: a first cell takes the continuing cells below it that
    // are as wide; a continuing cell without one stands for itself.
    QHash<QPair<int, int>, qsizetype> at;
    // Placed cells are indexed by (row, column) so a merge start can find the cell directly below
    // it.
    for (qsizetype i = 0; i < placed.size(); ++i)
        at.insert({placed.at(i).row, placed.at(i).column}, i);
    for (Placed& p : placed) {
        // Only \clvmgf cells start a vertical merge, and covered ones are skipped.
        if (p.def.vmerge != 1 || p.covered)
            continue;
        for (int r = p.row + 1; r < rows; ++r) {
            const qsizetype i = at.value({r, p.column}, -1);
            // The merge stops at the first row whose cell in this column is missing, is not a
            // \clvmrg continuation, or spans a different number of columns.
            if (i < 0 || placed.at(i).def.vmerge != 2 || placed.at(i).span != p.span)
                break;
            Placed& below = placed[i];
            // Covered cells are neither merged nor written later; their text moves up into the
            // cell that covers them.
            below.covered = true;
            ++p.rowSpan;
            for (const Cell* cell : std::as_const(below.cells)) {
                if (hasText(*cell))
                    p.cells.append(cell);
            }
        }
    }

    QTextTableFormat tf;
    tf.setBorderCollapse(true);
    tf.setCellSpacing(0);
    tf.setCellPadding(t.rows.isEmpty() ? 0 : t.rows.first().def.gap / kTwipsPerPixel);
    QList<QTextLength> widths;
    int previous = left;
    for (const int edge : std::as_const(edges)) {
        // Column widths are the gaps between edges, starting from left, at least 1 twip each, then
        // converted. With left 0 and edges 1000 and 1500, the widths are 1000 and 500 twips.
        widths.append(QTextLength(QTextLength::FixedLength, std::max(1, edge - previous) / kTwipsPerPixel));
        previous = edge;
    }
    tf.setColumnWidthConstraints(widths);
    if (!t.rows.isEmpty()) {
        const int align = t.rows.first().def.align;
        tf.setAlignment(align == 1 ? Qt::AlignHCenter : align == 2 ? Qt::AlignRight : Qt::AlignLeft);
    }
    // Every line is a cell border, as in RTF; the table's own border would
    // frame all cells regardless of them.
    tf.setBorder(0);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);

    QTextTable* table = m_cursor.insertTable(rows, columns, tf);
    for (const Placed& p : std::as_const(placed)) {
        // Only uncovered cells that span more than one row or column are merged.
        if (!p.covered && (p.rowSpan > 1 || p.span > 1))
            table->mergeCells(p.row, p.column, p.rowSpan, p.span);
    }

    const auto color = [&](int index) {
        const QColor found = m_parsed.color(index);
        // A border colour index with no colour falls back to black.
        return found.isValid() ? found : QColor(Qt::black);
    };
    for (const Placed& p : std::as_const(placed)) {
        if (p.covered)
            continue;
        QTextTableCell cell = table->cellAt(p.row, p.column);
        if (!cell.isValid())
            continue;
        bool fresh = true;
        // cellAt returns the merged cell that covers a position. If that cell starts elsewhere,
        // this position lies inside a larger cell, so its format is left alone and its text is
        // appended.
        if (cell.row() == p.row && cell.column() == p.column) {
            QTextTableCellFormat cf = cell.format().toTableCellFormat();
            // A positive width draws a solid side of width/kTwipsPerPixel. A width of 0 or -1 sets
            // no border on that side.
            const auto setBorder = [&](int side, auto setWidth, auto setStyle, auto setBrush) {
                const int width = p.def.border[size_t(side)];
                (cf.*setWidth)(width > 0 ? width / kTwipsPerPixel : 0);
                (cf.*setStyle)(width > 0 ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None);
                if (width > 0)
                    (cf.*setBrush)(color(p.def.borderColor[size_t(side)]));
            };
            setBorder(0, &QTextTableCellFormat::setTopBorder, &QTextTableCellFormat::setTopBorderStyle,
                      &QTextTableCellFormat::setTopBorderBrush);
            setBorder(1, &QTextTableCellFormat::setLeftBorder, &QTextTableCellFormat::setLeftBorderStyle,
                      &QTextTableCellFormat::setLeftBorderBrush);
            setBorder(2, &QTextTableCellFormat::setBottomBorder, &QTextTableCellFormat::setBottomBorderStyle,
                      &QTextTableCellFormat::setBottomBorderBrush);
            setBorder(3, &QTextTableCellFormat::setRightBorder, &QTextTableCellFormat::setRightBorderStyle,
                      &QTextTableCellFormat::setRightBorderBrush);
            if (const QColor background = m_parsed.color(p.def.background); background.isValid())
                cf.setBackground(background);
            if (p.def.valign == 1)
                cf.setVerticalAlignment(QTextCharFormat::AlignMiddle);
            else if (p.def.valign == 2)
                cf.setVerticalAlignment(QTextCharFormat::AlignBottom);
            cell.setFormat(cf);
            // fresh stays true, so the first paragraph goes into the cell's empty block and sets
            // its format.
            m_cursor = cell.firstCursorPosition();
        } else {
            // Inside a cell that a merge made larger: the text goes after its own.
            m_cursor = cell.lastCursorPosition();
            fresh = false;
        }
        for (const Cell* source : p.cells) {
            // Every paragraph in a cell is written with its own format applied.
            for (const Paragraph& para : source->paragraphs)
                paragraph(para, fresh, true);
        }
    }
    // Moving one character past the table's last position lands in the block Qt keeps after the
    // table, where writeItems continues.
    m_cursor = table->lastCursorPosition();
    m_cursor.movePosition(QTextCursor::NextCharacter);
}

void DocumentBuilder::writeItems(const QList<Item>& items, bool formatFirst)
{
    // Because formatFresh is set true after each item, formatFirst only affects the first item.
    bool fresh = true;
    bool formatFresh = formatFirst;
    for (const Item& item : items) {
        if (const auto* p = std::get_if<Paragraph>(&item)) {
            paragraph(*p, fresh, formatFresh);
        } else {
            table(std::get<Table>(item));
            fresh = true; // the paragraph after a table already exists
        }
        formatFresh = true;
    }
}

void fillDocument(const ParsedDocument& parsed, const Story& story, QTextDocument& document, QList<Bookmark>* bookmarks)
{
    // Undo is off during the rebuild, so none of it is recorded, and the previous setting comes
    // back afterwards.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    QTextCursor cursor(&document);
    // Cleared inside the edit block, the document reports one change from
    // nothing to everything, which its layout then does lazily, as after
    // QTextDocument::setHtml().
    cursor.beginEditBlock();
    document.clear();
    DocumentBuilder builder(parsed, cursor, bookmarks);
    builder.writeItems(story.items, true);
    // Open bookmarks are closed before the edit block ends, so their positions are set within the
    // same edit.
    builder.closeOpenBookmarks();
    cursor.endEditBlock();
    document.setUndoRedoEnabled(undo);
}

} // namespace richtext::rtf
