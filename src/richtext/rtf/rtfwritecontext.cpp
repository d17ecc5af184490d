/*
 * Holds the helpers that the parts of the RTF writer share: rounding of lengths and sizes,
 * bookmark marks ordered by position, escaping of text, and the font and colour tables. fontIndex
 * and colorIndex hand out table numbers while the stories are written and grow the tables as they
 * go; writeFontTable and writeColorTable run afterwards, so every number used has an entry.
 * BookmarkMarks is reset for each text and consumed in order by writeUpTo, while next tells
 * writeBlock where to split runs.
 */
#include "richtext/rtf/rtfwritecontext.h"

#include "richtext/rtf/rtfcodepages.h"
#include "richtext/rtf/rtfkeywords.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace richtext::rtf {

int rounded(double value, int low, int high)
{
    // NaN gives 0 pulled into the range, so rounded(NaN, 2, 10) is 2.
    if (std::isnan(value))
        return std::clamp(0, low, high);
    // Clamping before lround keeps the result inside int; halves round away from zero, so 2.5
    // gives 3.
    return int(std::lround(std::clamp(value, double(low), double(high))));
}

int twips(double pixels)
{
    return rounded(pixels * kTwipsPerPixel, -kMaxTwips, kMaxTwips);
}

void BookmarkMarks::reset(const QList<Bookmark>& bookmarks)
{
    m_marks.clear();
    m_next = 0;
    for (const Bookmark& b : bookmarks) {
        if (b.name.isEmpty())
            continue;
        // A negative start becomes 0, and an end before its start collapses onto the start, so
        // every bookmark has start <= end.
        const int start = std::max(0, b.start);
        const int end = std::max(start, b.end);
        m_marks.append({start, 1, true, b.name});
        // Order 0 is the end of a filled bookmark, 1 a start, and 2 the end of an empty bookmark:
        // at one position, a bookmark that closes ends before the next one starts, and an empty
        // bookmark ends after its own start.
        m_marks.append({end, start == end ? 2 : 0, false, b.name});
    }
    // The stable sort keeps the input order among marks with equal position and order.
    std::stable_sort(m_marks.begin(), m_marks.end(), [](const Mark& a, const Mark& b) {
        return a.position != b.position ? a.position < b.position : a.order < b.order;
    });
}

void BookmarkMarks::writeUpTo(WriteContext& context, int position)
{
    // m_next only moves forward, so each mark is written exactly once, even when positions are
    // passed out of order.
    while (m_next < m_marks.size() && m_marks.at(m_next).position <= position) {
        const Mark& mark = m_marks.at(m_next++);
        context.out().append(mark.start ? "{\\*\\bkmkstart " : "{\\*\\bkmkend ");
        context.escaped(mark.name);
        context.out().append('}');
    }
}

std::optional<int> BookmarkMarks::next() const
{
    if (m_next < m_marks.size())
        return m_marks.at(m_next).position;
    return std::nullopt;
}

void WriteContext::escaped(const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        switch (c) {
        case u'\\':
            m_out->append("\\\\");
            continue;
        case u'{':
            m_out->append("\\{");
            continue;
        case u'}':
            m_out->append("\\}");
            continue;
        case u'\t':
            m_out->append("\\tab ");
            continue;
        case 0x2028: // QChar::LineSeparator, a manual line break
            m_out->append("\\line ");
            continue;
        case 0x00A0:
            m_out->append("\\~");
            continue;
        case 0x00AD:
            m_out->append("\\-");
            continue;
        case 0x2011:
            m_out->append("\\_");
            continue;
        // Object replacement characters and paragraph separators are dropped, since pictures and
        // paragraph ends are written elsewhere.
        case 0xFFFC:
        case 0x2029:
            continue;
        default:
            break;
        }
        // Any other control character is dropped.
        if (c < 0x20)
            continue;
        if (c < 0x80) {
            m_out->append(char(c));
            continue;
        }
        // A non-ASCII character that cp1252Byte maps to a nonzero byte becomes \'xx in lowercase
        // hex.
        if (const unsigned char b = cp1252Byte(c)) {
            const char seq[4] = {'\\', '\'', hex[b >> 4], hex[b & 15]};
            m_out->append(seq, 4);
            continue;
        }
        // \uN takes a signed 16-bit number; '?' is the fallback for readers
        // that do not know \u (\uc1 in the header).
        word("\\u", int(int16_t(c)));
        m_out->append('?');
    }
}

int WriteContext::fontIndex(const QString& family)
{
    // An empty family is stored as Arial and gets the same index as an explicit Arial.
    const QString name = family.isEmpty() ? u"Arial"_s : family;
    const auto it = m_fontIndex.constFind(name);
    if (it != m_fontIndex.constEnd())
        return it.value();
    m_fonts.append(name);
    m_fontIndex.insert(name, int(m_fonts.size()) - 1);
    return int(m_fonts.size()) - 1;
}

int WriteContext::colorIndex(const QColor& color)
{
    // Alpha is dropped, so colours that differ only in transparency share one entry.
    const QRgb rgb = color.rgb() & 0xffffff;
    const auto it = m_colorIndex.constFind(rgb);
    if (it != m_colorIndex.constEnd())
        return it.value();
    m_colors.append(rgb);
    // The first new colour gets index 1, because writeColorTable opens with an empty entry before
    // the stored colours.
    const int index = int(m_colors.size()); // entry 0 is "auto"
    m_colorIndex.insert(rgb, index);
    return index;
}

void WriteContext::writeFontTable()
{
    m_out->append("{\\fonttbl");
    for (qsizetype i = 0; i < m_fonts.size(); ++i) {
        word("{\\f", int(i));
        // Every font is written as \fnil\fcharset0, whatever its family.
        m_out->append("\\fnil\\fcharset0 ");
        escaped(m_fonts.at(i));
        m_out->append(";}");
    }
    m_out->append("}\r\n");
}

void WriteContext::writeColorTable()
{
    m_out->append("{\\colortbl;");
    for (const QRgb rgb : std::as_const(m_colors)) {
        word("\\red", qRed(rgb));
        word("\\green", qGreen(rgb));
        word("\\blue", qBlue(rgb));
        m_out->append(';');
    }
    m_out->append("}\r\n");
}

} // namespace richtext::rtf
