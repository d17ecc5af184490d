/*
 * Applies the text and control words of the main body destination, either passing them to the
 * parser or storing them in the format state of the group passed in. text() hands text straight to
 * the parser. word() first handles breaks and control words that stand for a single character. It
 * then offers the word to documentWord, characterWord, paragraphWord and tableWord in that order,
 * stopping at the first that claims it. Character and paragraph settings go into the Group
 * argument. Row and cell definitions build up in the BodyText members m_row, m_cell and
 * m_cellBorder until \trowd resets them.
 */
#include "richtext/rtf/rtfdestinations.h"

#include <algorithm>
#include <cstdlib>

namespace richtext::rtf {

namespace {

// The character a control word stands for, 0 for none.
char16_t specialCharacter(Word word)
{
    // All three space widths map to one plain space. Any word not listed gives 0, which word()
    // reads as "not a character".
    switch (word) {
    case W_line:
        return 0x2028;
    case W_tab:
        return u'\t';
    case W_emdash:
        return 0x2014;
    case W_endash:
        return 0x2013;
    case W_bullet:
        return 0x2022;
    case W_lquote:
        return 0x2018;
    case W_rquote:
        return 0x2019;
    case W_ldblquote:
        return 0x201C;
    case W_rdblquote:
        return 0x201D;
    case W_emspace:
    case W_enspace:
    case W_qmspace:
        return u' ';
    default:
        return 0;
    }
}

} // namespace

void BodyText::text(Group&, QStringView text)
{
    m_parser.appendText(text);
}

void BodyText::word(Group& group, const ControlWord& word)
{
    // Characters and breaks.
    switch (word.word) {
    // \sect only closes the paragraph, the same as \par; no section break is produced.
    case W_par:
    case W_sect:
        m_parser.endParagraph();
        return;
    case W_page:
        // The paragraph is closed first and only then is pageBreakBefore set on the group's
        // paragraph state, so the flag is not part of the paragraph just ended.
        m_parser.endParagraph();
        group.para.pageBreakBefore = true;
        return;
    case W_cell:
        m_parser.endCell();
        return;
    case W_row:
        m_parser.endRow();
        return;
    case W_chftn:
        m_parser.footnoteMark();
        return;
    case W_nestcell:
    case W_nestrow:
        // Nested tables are flattened: their cells become paragraphs of the
        // enclosing cell.
        m_parser.endParagraph();
        // Sets inTable on the parser's top group, so the text after a nested cell or row stays in
        // the enclosing table cell.
        m_parser.top().para.inTable = true;
        return;
    default:
        // A nonzero result means the word stands for a character; a zero result falls through to
        // the format handlers below.
        if (const char16_t c = specialCharacter(word.word)) {
            m_parser.appendSpecial(c);
            return;
        }
        break;
    }
    // The handlers short-circuit, so the first one that returns true claims the word. tableWord's
    // result is not used, so a word that no handler knows is ignored.
    if (documentWord(word) || characterWord(group.ch, word) || paragraphWord(group.para, word))
        return;
    tableWord(word);
}

bool BodyText::documentWord(const ControlWord& word)
{
    const int n = word.param;
    PageSettings& page = m_parser.document.page;
    switch (word.word) {
    // \ansicpg with no positive parameter is still claimed, and the current code page stays.
    case W_ansicpg:
        if (n > 0)
            m_parser.setDocumentCodePage(n);
        return true;
    case W_mac:
        m_parser.setDocumentCodePage(10000);
        return true;
    case W_pc:
        m_parser.setDocumentCodePage(437);
        return true;
    case W_pca:
        m_parser.setDocumentCodePage(850);
        return true;
    case W_deff:
        m_parser.setDefaultFont(n);
        return true;
    // The document and section variants write the same field. Sizes are clamped to 144..kMaxTwips,
    // so \paperw0 becomes 144.
    case W_paperw:
    case W_pgwsxn:
        page.widthTwips = std::clamp(n, 144, kMaxTwips);
        return true;
    case W_paperh:
    case W_pghsxn:
        page.heightTwips = std::clamp(n, 144, kMaxTwips);
        return true;
    // Margins are clamped to 0..31680 twips, so a negative margin becomes 0.
    case W_margl:
    case W_marglsxn:
        page.marginLeftTwips = std::clamp(n, 0, 31680);
        return true;
    case W_margr:
    case W_margrsxn:
        page.marginRightTwips = std::clamp(n, 0, 31680);
        return true;
    case W_margt:
    case W_margtsxn:
        page.marginTopTwips = std::clamp(n, 0, 31680);
        return true;
    case W_margb:
    case W_margbsxn:
        page.marginBottomTwips = std::clamp(n, 0, 31680);
        return true;
    default:
        return false;
    }
}

bool BodyText::characterWord(CharState& c, const ControlWord& word)
{
    const int n = word.param;
    // A toggle is on when the word has no parameter or a nonzero one, so \b and \b1 set bold and
    // \b0 clears it.
    const bool on = !word.hasParam || n != 0;
    switch (word.word) {
    case W_plain:
        // \plain sets every character property back to its default but carries over href and
        // pageField.
        c = CharState{.href = c.href, .pageField = c.pageField};
        break;
    case W_f:
        c.font = n;
        break;
    case W_fs:
        // A missing or non-positive size falls back to 24 half-points, which is 12 pt.
        c.halfPoints = word.hasParam && n > 0 ? n : 24;
        break;
    case W_b:
        c.bold = on;
        break;
    case W_i:
        c.italic = on;
        break;
    case W_ul:
    case W_uld:
    case W_uldash:
    case W_uldashd:
    case W_uldashdd:
    case W_uldb:
    case W_ulhwave:
    case W_ulldash:
    case W_ulth:
    case W_ulthd:
    case W_ulthdash:
    case W_ulthdashd:
    case W_ulthdashdd:
    case W_ulthldash:
    case W_ululdbwave:
    case W_ulw:
    case W_ulwave:
        // Every underline variant becomes a plain on/off underline.
        c.underline = on;
        break;
    case W_ulnone:
        c.underline = false;
        break;
    case W_strike:
    case W_striked:
        c.strike = on;
        break;
    case W_v:
        c.hidden = on;
        // Returning here skips the characterChanged() call that the other format words reach.
        return true; // hidden text is left out, its format does not matter
    case W_super:
        // vertical holds 0 for normal, 1 for superscript and 2 for subscript.
        c.vertical = 1;
        break;
    case W_sub:
        c.vertical = 2;
        break;
    case W_nosupersub:
        c.vertical = 0;
        break;
    case W_up:
        c.vertical = word.hasParam && n == 0 ? 0 : 1;
        break;
    case W_dn:
        c.vertical = word.hasParam && n == 0 ? 0 : 2;
        break;
    case W_cf:
        c.foreground = n;
        break;
    case W_highlight:
    case W_chcbpat:
    case W_cb:
        c.background = n;
        break;
    case W_cs:
        // Character style numbers are stored as -1 - |n|, so they can never equal a non-negative
        // paragraph style number. For example, \cs5 becomes -6 and \cs0 becomes -1.
        m_parser.applyStyle(-1 - std::abs(n));
        return true;
    default:
        return false;
    }
    // Every case that breaks out of the switch rather than returning reaches this line, so the
    // parser is told that the character format changed.
    m_parser.characterChanged();
    return true;
}

bool BodyText::paragraphWord(ParaState& p, const ControlWord& word)
{
    const int n = word.param;
    const bool on = !word.hasParam || n != 0;
    switch (word.word) {
    case W_pard:
        // \pard replaces the whole paragraph state with defaults, which also clears inTable and
        // the list settings.
        p = ParaState{};
        return true;
    case W_s:
        // Paragraph style numbers are passed on unchanged, unlike the remapped \cs numbers.
        m_parser.applyStyle(n);
        return true;
    case W_ql:
        p.align = Qt::AlignLeft;
        return true;
    case W_qr:
        p.align = Qt::AlignRight;
        return true;
    case W_qc:
        p.align = Qt::AlignHCenter;
        return true;
    case W_qj:
    case W_qd:
        p.align = Qt::AlignJustify;
        return true;
    case W_li:
        // Indents and spacing are stored as raw twips; blockFormat converts them later.
        p.li = n;
        return true;
    case W_ri:
        p.ri = n;
        return true;
    case W_fi:
        p.fi = n;
        return true;
    case W_sb:
        p.sb = n;
        return true;
    case W_sa:
        p.sa = n;
        return true;
    case W_sl:
        p.sl = n;
        return true;
    case W_slmult:
        // \slmult is a flag: any nonzero parameter makes \sl a multiple of a line instead of a
        // height in twips.
        p.slMult = n != 0;
        return true;
    case W_cbpat:
        p.background = n;
        return true;
    case W_intbl:
        p.inTable = on;
        return true;
    case W_ls:
        p.ls = n;
        return true;
    case W_ilvl:
        // The level is clamped to 0..8, the nine levels the builder keeps for each list.
        p.ilvl = std::clamp(n, 0, 8);
        return true;
    case W_pagebb:
        p.pageBreakBefore = on;
        return true;
    case W_keep:
        p.keepTogether = on;
        return true;
    case W_keepn:
        p.keepWithNext = on;
        return true;
    default:
        return false;
    }
}

// Cell properties collect in m_cell until \cellx gives the cell its right edge and appends it to
// m_row.
bool BodyText::tableWord(const ControlWord& word)
{
    const Word w = word.word;
    const int n = word.param;
    switch (w) {
    case W_trowd:
        // \trowd starts a new row definition and drops any cell that is only partly defined.
        m_row = RowDef{};
        m_cell = CellDef{};
        return true;
    case W_trgaph:
        // The cell gap is clamped to 0..1440 twips.
        m_row.gap = std::clamp(n, 0, 1440);
        return true;
    case W_trleft:
        m_row.left = n;
        return true;
    case W_trqc:
        m_row.align = 1;
        return true;
    case W_trqr:
        m_row.align = 2;
        return true;
    case W_cellx:
        m_cell.right = n;
        // A row keeps at most 1000 cell definitions. Any later \cellx still resets m_cell but adds
        // nothing to the row.
        if (m_row.cells.size() < 1000)
            m_row.cells.append(m_cell);
        m_cell = CellDef{};
        // Clearing m_cellBorder means border words after \cellx do not touch the next cell until a
        // \clbrdr word picks a side.
        m_cellBorder = -1;
        return true;
    case W_clvmgf:
        m_cell.vmerge = 1;
        return true;
    case W_clvmrg:
        m_cell.vmerge = 2;
        return true;
    case W_clmrg:
        m_cell.hmerged = true;
        return true;
    case W_clbrdrt:
        // m_cellBorder indexes the side: 0 top, 1 left, 2 bottom, 3 right. The builder reads the
        // sides in the same order.
        m_cellBorder = 0;
        return true;
    case W_clbrdrl:
        m_cellBorder = 1;
        return true;
    case W_clbrdrb:
        m_cellBorder = 2;
        return true;
    case W_clbrdrr:
        m_cellBorder = 3;
        return true;
    case W_brdrw:
    case W_brdrs:
    case W_brdrth:
    case W_brdrdb:
    case W_brdrhair:
    case W_brdrdot:
    case W_brdrdash:
    case W_brdrsh:
    case W_brdrtriple:
    case W_brdrnone:
    case W_brdrnil:
    case W_brdrcf: {
        // Border words that come when no cell side is selected are claimed and ignored.
        if (m_cellBorder < 0)
            return true;
        int& width = m_cell.border[size_t(m_cellBorder)];
        // \brdrnone and \brdrnil set -1. \brdrw sets 1..255, unless the side was already turned
        // off. A style word sets a default width only while the width is still 0. So
        // \clbrdrt\brdrs\brdrw10 gives 15 and then 10, while \clbrdrt\brdrnone\brdrw10 stays at
        // -1.
        if (w == W_brdrnone || w == W_brdrnil)
            width = -1;
        else if (w == W_brdrw)
            width = width < 0 ? -1 : std::clamp(n, 1, 255);
        else if (w == W_brdrcf)
            m_cell.borderColor[size_t(m_cellBorder)] = n;
        else if (width == 0)
            width = w == W_brdrhair ? 1 : 15;
        return true;
    }
    case W_clcbpat:
        m_cell.background = n;
        return true;
    case W_clvertalc:
        // valign holds 0 for top, 1 for centre and 2 for bottom.
        m_cell.valign = 1;
        return true;
    case W_clvertalb:
        m_cell.valign = 2;
        return true;
    case W_clvertalt:
        m_cell.valign = 0;
        return true;
    default:
        return false;
    }
}

} // namespace richtext::rtf
