/*
 * Handlers of the header tables. The font table maps font numbers to family names and charsets.
 * The colour table appends one colour per entry, and the style sheet gathers each style's
 * replayable words and resolves basedOn chains. The list and override tables map list ids to their
 * levels and override numbers to list ids. Numbering reads the older \pn paragraph numbering into
 * the paragraph state; names and texts are capped at kMaxTableText characters.
 */
#include "richtext/rtf/rtfdestinations.h"

#include <algorithm>
#include <cstdlib>

namespace richtext::rtf {

namespace {

// Limits on basedOn depth, on words in a resolved chain, and on words kept for one style.
constexpr int kMaxStyleDepth = 16;
constexpr int kMaxStyleWords = 400;
constexpr int kMaxWordsOfOneStyle = 200;
constexpr int kMaxTableText = 1024;

} // namespace

void FontTable::word(Group&, const ControlWord& word)
{
    if (word.word == W_f) {
        // \fN starts an entry; its \fcharset is stored under the same number.
        m_number = word.param;
        m_name.clear();
    } else if (word.word == W_fcharset) {
        m_charsets.insert(m_number, word.param);
    }
}

void FontTable::add()
{
    const QString name = m_name.trimmed();
    // Entries with a negative number or a blank name are dropped.
    if (m_number >= 0 && !name.isEmpty())
        m_families.insert(m_number, name);
    m_name.clear();
}

void FontTable::text(Group&, QStringView text)
{
    // "Name;" ends an entry, also without a group of its own.
    for (const QChar c : text) {
        if (c == u';')
            add();
        else if (m_name.size() < kMaxTableText)
            m_name += c;
    }
}

void FontTable::close(const Group&, Group& parent)
{
    // An entry in a group of its own ends with it even without ';'; if ';' already ended it, the
    // name is empty and add stores nothing.
    if (parent.dest == Dest::FontTable)
        add();
}

void ColorTable::word(Group&, const ControlWord& word)
{
    if (word.word == W_red)
        m_red = word.param;
    else if (word.word == W_green)
        m_green = word.param;
    else if (word.word == W_blue)
        m_blue = word.param;
}

void ColorTable::text(Group&, QStringView text)
{
    for (const QChar c : text) {
        if (c != u';')
            continue;
        // An entry with no component is "auto"; given ones are clamped, \red300 giving 255, and a
        // missing one becomes 0.
        if (m_red < 0 && m_green < 0 && m_blue < 0)
            m_parser.document.colors.append(QColor()); // "auto"
        else
            m_parser.document.colors.append(
                QColor(std::clamp(m_red, 0, 255), std::clamp(m_green, 0, 255), std::clamp(m_blue, 0, 255)));
        m_red = m_green = m_blue = -1;
    }
}

void StyleSheet::word(Group& group, const ControlWord& word)
{
    if (group.dest != Dest::StyleEntry)
        return;
    const Word w = word.word;
    if (w == W_s || w == W_cs || w == W_ds || w == W_ts)
        m_number = w == W_s ? word.param : -1 - std::abs(word.param);
    else if (w == W_sbasedon)
        m_style.basedOn = word.param;
    else if (w != W_unknown && replayableInStyle(w) && m_style.words.size() < kMaxWordsOfOneStyle)
        m_style.words.append(word);
}

void StyleSheet::close(const Group& closed, Group& parent)
{
    if (closed.dest == Dest::StyleEntry && parent.dest == Dest::StyleSheet) {
        m_styles.insert(m_number, m_style);
        m_style = Style{};
        m_number = 0;
    }
}

QList<ControlWord> StyleSheet::chain(int number, int depth) const
{
    const auto it = m_styles.constFind(number);
    if (it == m_styles.constEnd() || depth > kMaxStyleDepth)
        return {};
    QList<ControlWord> words;
    // A style based on itself is not followed; a longer cycle ends once the depth passes
    // kMaxStyleDepth.
    if (it->basedOn >= 0 && it->basedOn != number)
        words = chain(it->basedOn, depth + 1);
    words.append(it->words);
    if (words.size() > kMaxStyleWords)
        words.remove(0, words.size() - kMaxStyleWords); // the later words win anyway
    return words;
}

QList<ControlWord> StyleSheet::resolved(int number)
{
    // Resolved once, so that a long chain of styles costs its length only once.
    auto it = m_resolved.constFind(number);
    // The cache is filled on first use only.
    if (it == m_resolved.constEnd())
        it = m_resolved.insert(number, chain(number, 0));
    return it.value();
}

bool ListTable::open(Group& group, Word word)
{
    // Each level opens only inside its parent: list in the table, level in a list, text in a
    // level.
    if (word == W_list && group.dest == Dest::ListTable) {
        group.dest = Dest::List;
    } else if (word == W_listlevel && group.dest == Dest::List) {
        group.dest = Dest::ListLevel;
    } else if (word == W_leveltext && group.dest == Dest::ListLevel) {
        group.dest = Dest::LevelText;
        m_text.clear();
    } else {
        return false;
    }
    return true;
}

void ListTable::word(Group& group, const ControlWord& word)
{
    if (group.dest == Dest::List && word.word == W_listid)
        m_listId = word.param;
    else if (group.dest == Dest::ListLevel && (word.word == W_levelnfc || word.word == W_levelnfcn))
        m_level.nfc = word.param;
}

void ListTable::text(Group& group, QStringView text)
{
    if (group.dest == Dest::LevelText && m_text.size() < kMaxTableText)
        m_text += text;
}

void ListTable::close(const Group& closed, Group& parent)
{
    // A level is added when its group closes into the list, and a list is stored under its \listid
    // when it closes into the table.
    if (closed.dest == Dest::ListLevel && parent.dest == Dest::List) {
        m_levels.append(m_level);
        m_level = ListLevel{};
    } else if (closed.dest == Dest::LevelText && parent.dest == Dest::ListLevel) {
        m_level.text = m_text;
    } else if (closed.dest == Dest::List && parent.dest == Dest::ListTable) {
        m_parser.document.listsById.insert(m_listId, m_levels);
        m_levels.clear();
        m_listId = 0;
    }
}

void ListOverrides::word(Group& group, const ControlWord& word)
{
    if (group.dest != Dest::ListOverride)
        return;
    if (word.word == W_listid)
        m_list = word.param;
    else if (word.word == W_ls)
        m_number = word.param;
}

void ListOverrides::close(const Group& closed, Group& parent)
{
    if (closed.dest != Dest::ListOverride)
        return;
    // An override without a nonzero \ls number is not stored.
    if (parent.dest == Dest::ListOverrideTable && m_number)
        m_parser.document.listOfOverride.insert(m_number, m_list);
    m_list = m_number = 0;
}

void Numbering::word(Group& group, const ControlWord& word)
{
    ParaState& p = group.para;
    switch (word.word) {
    case W_pnlvlblt:
        p.pnStyle = kNfcBullet;
        p.pnLevel = 1;
        break;
    case W_pnlvlbody:
        p.pnLevel = 1;
        if (p.pnStyle < 0)
            p.pnStyle = 0; // decimal unless said otherwise
        break;
    case W_pnlvl:
        // \pnlvl is clamped to 1..9.
        p.pnLevel = std::clamp(word.param, 1, 9);
        break;
    // Style codes: 0 decimal, 1 upper Roman, 2 lower Roman, 3 upper letter, 4 lower letter.
    case W_pndec:
        p.pnStyle = 0;
        break;
    case W_pnucrm:
        p.pnStyle = 1;
        break;
    case W_pnlcrm:
        p.pnStyle = 2;
        break;
    case W_pnucltr:
        p.pnStyle = 3;
        break;
    case W_pnlcltr:
        p.pnStyle = 4;
        break;
    default:
        break;
    }
}

void Numbering::close(const Group& closed, Group& parent)
{
    // Only the outermost \pn group hands its state to the paragraph; without a style it becomes a
    // bullet.
    if (parent.dest == Dest::Pn)
        return;
    parent.para.pnStyle = closed.para.pnStyle >= 0 ? closed.para.pnStyle : kNfcBullet;
    parent.para.pnLevel = closed.para.pnLevel;
}

} // namespace richtext::rtf
