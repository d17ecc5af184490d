/*
 * Fills the parser's stories as text arrives. Text joins the current paragraph's last run while
 * the format serial stays the same and starts a new run when it changes. Paragraphs closed in a
 * table gather into cells and rows, and the pending table is written before the next paragraph
 * outside it. A finished text box waits in its host's floating list and is placed after the host's
 * next closed paragraph, while note text goes to m_notes. Stories, paragraphs, cells and runs
 * count against maxDocumentItems, and text against maxDocumentChars.
 */
#include "richtext/rtf/rtfdestinations.h"

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

// How the parser fills the stories: text runs in the current character
// format, paragraphs, table cells and rows, and the text of text boxes and
// footnotes placed where it belongs.
namespace richtext::rtf {

void Parser::startStory(Group& group, BlockKind kind)
{
    Story story;
    story.kind = kind;
    enterStory(group, std::move(story));
}

void Parser::startEmbeddedStory(Group& group, Story::Role role)
{
    Story story;
    story.role = role;
    story.host = group.story;
    enterStory(group, std::move(story));
}

void Parser::enterStory(Group& group, Story story)
{
    // Every story counts, so that empty headers or notes by the million
    // cannot exhaust memory.
    if (!countItem()) {
        // Over the limit the error is set and parsing stops; skipping the group keeps anything
        // from landing in an unopened story.
        group.dest = Dest::Skip;
        return;
    }
    document.stories.append(std::move(story));
    group.dest = Dest::Text;
    group.story = int(document.stories.size()) - 1;
    // A new story starts with default paragraph and character state, not the host's, and the
    // serial bump keeps its text out of earlier runs.
    group.para = ParaState{};
    group.ch = CharState{};
    ++m_serial;
}

void Parser::embed(Story& story)
{
    // Header, footer and body stories stay where they are.
    if (story.role == Story::Block)
        return;
    QList<Item>& target = story.role == Story::Note ? m_notes : document.stories[story.host].floating;
    target.append(std::move(story.items));
    story.items.clear();
}

void Parser::footnoteMark()
{
    // Example: the first mark in the body writes 1, and the mark inside that note writes 1 again;
    // a mark in a note before any body footnote writes nothing.
    if (story().role != Story::Note)
        ++m_noteNumber;
    if (m_noteNumber > 0)
        appendText(QString::number(m_noteNumber));
}

void Parser::appendSymbol(const QString& text, const QString& family)
{
    if (text.isEmpty() || top().ch.hidden)
        return;
    Run run;
    run.text = text;
    run.format = charFormat();
    // A given family replaces the font of the current format.
    if (!family.isEmpty())
        run.format.setFontFamilies({family});
    appendRun(std::move(run)); // serial 0: text after it gets a run of its own
}

void Parser::appendText(QStringView text)
{
    if (top().ch.hidden)
        return;
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        // Keeps characters from U+0020 except the paragraph separator U+2029, and of the control
        // characters only tab: "a\tb\nc" becomes "a\tbc".
        if (c.unicode() >= 0x20 ? c.unicode() != 0x2029 : c == u'\t')
            clean += c;
    }
    if (clean.isEmpty())
        return;
    m_chars += clean.size();
    // The count covers every story and only filtered characters; passing the limit stops parsing.
    if (m_chars > m_limits.maxDocumentChars) {
        fail(u"Das Dokument ist zu groß."_s);
        return;
    }
    Story& s = story();
    s.hasCurrent = true;
    Paragraph& p = s.current;
    // Same serial means same format, so the text joins the last run.
    if (!p.runs.isEmpty() && p.runs.last().kind == Run::Text && p.runs.last().serial == m_serial) {
        p.runs.last().text += clean;
        return;
    }
    Run run;
    run.text = clean;
    run.format = charFormat();
    run.serial = m_serial;
    p.runs.append(std::move(run));
}

bool Parser::countItem()
{
    // Returns false also when any earlier error has been set.
    if (++m_items > m_limits.maxDocumentItems)
        fail(u"Das Dokument ist zu groß."_s);
    return m_error.isEmpty();
}

void Parser::appendRun(Run run)
{
    if (!countItem())
        return;
    Story& s = story();
    s.hasCurrent = true;
    s.current.runs.append(std::move(run));
}

QTextCharFormat Parser::charFormat()
{
    // The format is rebuilt only after the serial has changed.
    if (m_formatSerial == m_serial)
        return m_format;
    const CharState& s = top().ch;
    QTextCharFormat f;
    const QString family = m_fonts->family(s.font >= 0 ? s.font : m_defaultFont);
    if (!family.isEmpty())
        f.setFontFamilies(QStringList{family});
    // Half-points are clamped and halved: \fs24 gives 12 pt, \fs1 gives 1 pt.
    f.setFontPointSize(std::clamp(s.halfPoints, 2, kMaxHalfPoints) / 2.0);
    if (s.bold)
        f.setFontWeight(QFont::Bold);
    if (s.italic)
        f.setFontItalic(true);
    if (s.underline)
        f.setFontUnderline(true);
    if (s.strike)
        f.setFontStrikeOut(true);
    if (s.vertical == 1)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (s.vertical == 2)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    // An invalid colour, such as the "auto" entry, leaves the colour unset.
    if (const QColor foreground = document.color(s.foreground); foreground.isValid())
        f.setForeground(foreground);
    if (const QColor background = document.color(s.background); background.isValid())
        f.setBackground(background);
    if (!s.href.isEmpty()) {
        f.setAnchor(true);
        f.setAnchorHref(s.href);
    }
    if (!s.pageField.isEmpty())
        f.setProperty(PageField, s.pageField);
    m_format = f;
    m_formatSerial = m_serial;
    return f;
}

void Parser::endParagraph()
{
    flushBytes();
    if (!countItem())
        return;
    closeParagraph(story(), top().para);
}

void Parser::closeParagraph(Story& s, const ParaState& para)
{
    // The paragraph takes the state in force when it ends.
    s.current.props = para;
    const bool inTable = s.current.props.inTable;
    if (inTable) {
        s.cellParagraphs.append(std::move(s.current));
    } else {
        // A pending table is written before this paragraph so the order stays as in the text.
        flushTable(s);
        s.items.append(std::move(s.current));
    }
    s.current = Paragraph{};
    s.hasCurrent = false;
    placeFloating(s, inTable);
}

void Parser::placeFloating(Story& s, bool inTable)
{
    if (s.floating.isEmpty())
        return;
    // Emptied before placing so that flushTable or a later close cannot place them again.
    const QList<Item> floating = std::exchange(s.floating, {});
    if (!inTable) {
        flushTable(s);
        s.items.append(floating);
        return;
    }
    // In a cell, the text box's paragraphs join the cell's; its tables
    // give their paragraphs.
    const auto add = [&](Paragraph p) {
        p.props.inTable = true;
        s.cellParagraphs.append(std::move(p));
    };
    for (const Item& item : floating) {
        if (const auto* p = std::get_if<Paragraph>(&item)) {
            add(*p);
            continue;
        }
        for (const Row& row : std::get<Table>(item).rows) {
            for (const Cell& cell : row.cells) {
                for (const Paragraph& p : cell.paragraphs)
                    add(p);
            }
        }
    }
}

void Parser::endCell()
{
    flushBytes();
    if (!countItem())
        return;
    ParaState para = top().para;
    // Forced into the table, so the paragraph joins the cell even without \intbl.
    para.inTable = true;
    Story& s = story();
    closeParagraph(s, para);
    s.rowCells.append(Cell{std::move(s.cellParagraphs)});
    s.cellParagraphs.clear();
}

void Parser::endRow()
{
    flushBytes();
    Story& s = story();
    if (s.hasCurrent || !s.cellParagraphs.isEmpty())
        endCell();
    if (s.rowCells.isEmpty())
        return;
    // The row takes its properties from the body handler; a row with no cells is dropped.
    s.table.rows.append(Row{m_body->row(), std::move(s.rowCells)});
    s.rowCells.clear();
}

void Parser::flushTable(Story& s)
{
    if (!s.rowCells.isEmpty() || !s.cellParagraphs.isEmpty()) {
        // Cells without a closing \row: keep them as a last row.
        if (!s.cellParagraphs.isEmpty()) {
            s.rowCells.append(Cell{std::move(s.cellParagraphs)});
            s.cellParagraphs.clear();
        }
        s.table.rows.append(Row{m_body->row(), std::move(s.rowCells)});
        s.rowCells.clear();
    }
    if (s.table.rows.isEmpty())
        return;
    s.items.append(std::move(s.table));
    s.table = Table{};
}

void Parser::finishStory(Story& s, const ParaState& para)
{
    // An open paragraph, then text boxes waiting in the story, then any pending table.
    if (s.hasCurrent)
        closeParagraph(s, para);
    placeFloating(s, false);
    flushTable(s);
}

} // namespace richtext::rtf
