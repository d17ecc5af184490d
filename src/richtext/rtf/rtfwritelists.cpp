#include "richtext/rtf/rtfwritelists.h"

#include "richtext/rtf/rtfwritecontext.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>

namespace richtext::rtf {

namespace {

using LevelStyle = ListPlan::LevelStyle;

// The nine levels of one \list definition.
using ListDefinition = std::array<LevelStyle, 9>;

bool isNumbered(QTextListFormat::Style style)
{
    return style == QTextListFormat::ListDecimal || style == QTextListFormat::ListLowerAlpha ||
           style == QTextListFormat::ListUpperAlpha || style == QTextListFormat::ListLowerRoman ||
           style == QTextListFormat::ListUpperRoman;
}

LevelStyle levelStyle(const QTextListFormat& format)
{
    LevelStyle level;
    level.style = format.style();
    if (isNumbered(level.style)) {
        // Unset, Qt shows no prefix and a dot after the number.
        if (format.hasProperty(QTextFormat::ListNumberPrefix))
            level.prefix = format.numberPrefix();
        if (format.hasProperty(QTextFormat::ListNumberSuffix))
            level.suffix = format.numberSuffix();
    } else if (level.style != QTextListFormat::ListCircle && level.style != QTextListFormat::ListSquare) {
        level.style = QTextListFormat::ListDisc;
    }
    return level;
}

int listLevel(const QTextList* list)
{
    return std::clamp(list->format().indent(), 1, 9) - 1;
}

} // namespace

void ListPlan::plan(const QTextDocument& document)
{
    // The reader gives each \ls its lists per level: a paragraph continues
    // the list of its level, or starts one when a paragraph of a higher level
    // came since. A list joins the \ls of the list paragraph before it when
    // the reader then rebuilds exactly the lists of the document: it nests in
    // a list of that \ls, its level is free, deeper lists there have ended,
    // no paragraph of that \ls on its level or above comes before its last
    // one, and its level looks the same.
    //
    // A list of the \ls that has paragraphs still to come is the one its
    // level continues: the rules let nothing else in before its last one.
    struct Paragraphs
    {
        QList<qsizetype> at; // the list's paragraphs among all list paragraphs
        qsizetype next = 0;  // the first of them not planned yet
    };
    QList<std::pair<const QTextList*, int>> paragraphs;
    QHash<const QTextList*, Paragraphs> listParagraphs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (const QTextList* list = block.textList()) {
            listParagraphs[list].at.append(paragraphs.size());
            paragraphs.append({list, listLevel(list)});
        }
    }
    const auto canJoin = [&](const ListInstance& instance, const QTextList* list, int level, qsizetype at) {
        const auto active = instance.active.begin();
        if (std::none_of(active, active + level, [](const QTextList* l) { return l != nullptr; }) ||
            instance.active[size_t(level)])
            return false;
        for (int deeper = level + 1; deeper < 9; ++deeper) {
            const QTextList* other = instance.active[size_t(deeper)];
            if (other && listParagraphs.value(other).at.last() > at)
                return false;
        }
        const std::optional<LevelStyle>& style = instance.levels[size_t(level)];
        if (style && *style != levelStyle(list->format()))
            return false;
        const qsizetype last = listParagraphs.value(list).at.last();
        for (int above = 0; above < level; ++above) {
            if (const QTextList* outer = instance.active[size_t(above)]) {
                const Paragraphs& own = listParagraphs[outer];
                if (own.next < own.at.size() && own.at.at(own.next) <= last)
                    return false;
            }
        }
        return true;
    };

    int current = -1;
    for (qsizetype at = 0; at < paragraphs.size(); ++at) {
        const auto [list, level] = paragraphs.at(at);
        auto found = m_instanceOf.constFind(list);
        if (found == m_instanceOf.constEnd()) {
            int joined = current;
            if (joined < 0 || !canJoin(m_instances.at(joined), list, level, at)) {
                m_instances.append(ListInstance{});
                joined = int(m_instances.size()) - 1;
            }
            m_instances[joined].levels[size_t(level)] = levelStyle(list->format());
            found = m_instanceOf.insert(list, joined);
        }
        ++listParagraphs[list].next;
        current = found.value();
        ListInstance& instance = m_instances[current];
        instance.active[size_t(level)] = list;
        std::fill(instance.active.begin() + level + 1, instance.active.end(), nullptr);
    }
    // Each text starts its lists anew, as the reader does.
    for (ListInstance& instance : m_instances)
        instance.active.fill(nullptr);
}

void ListPlan::writeListText(WriteContext& context, const QTextBlock& block)
{
    const QTextList* list = block.textList();
    QString marker;
    switch (list->format().style()) {
    case QTextListFormat::ListDisc:
    case QTextListFormat::ListCircle:
    case QTextListFormat::ListSquare:
        marker = QString(QChar(0x2022));
        break;
    default:
        marker = list->itemText(block);
        break;
    }
    context.out().append("{\\listtext\\pard\\plain ");
    context.escaped(marker);
    context.out().append("\\tab}");
}

void ListPlan::writeLevel(WriteContext& context, const LevelStyle& level, int number)
{
    int nfc = 23;
    switch (level.style) {
    case QTextListFormat::ListDecimal:
        nfc = 0;
        break;
    case QTextListFormat::ListUpperRoman:
        nfc = 1;
        break;
    case QTextListFormat::ListLowerRoman:
        nfc = 2;
        break;
    case QTextListFormat::ListUpperAlpha:
        nfc = 3;
        break;
    case QTextListFormat::ListLowerAlpha:
        nfc = 4;
        break;
    default:
        break;
    }
    QByteArray& out = context.out();
    context.word("{\\listlevel\\levelnfc", nfc);
    context.word("\\levelnfcn", nfc);
    context.word("\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat1\\levelspace0\\levelindent0{\\leveltext");
    // The lengths and positions in \leveltext and \levelnumbers are \'hh bytes.
    const auto byte = [&](qsizetype value) {
        out.append("\\'" + QByteArray::number(std::min<qsizetype>(value, 255), 16).rightJustified(2, '0'));
    };
    if (nfc == 23) {
        const char16_t bullet = level.style == QTextListFormat::ListCircle   ? 0x25CB
                                : level.style == QTextListFormat::ListSquare ? 0x25AA
                                                                             : 0x2022;
        byte(1);
        context.word("\\u", int(int16_t(bullet)));
        out.append(" ?;}{\\levelnumbers;}");
    } else {
        byte(level.prefix.size() + 1 + level.suffix.size());
        context.escaped(level.prefix);
        byte(number);
        context.escaped(level.suffix);
        out.append(";}{\\levelnumbers");
        byte(level.prefix.size() + 1);
        out.append(";}");
    }
    context.word("\\fi", -kListHangTwips);
    context.word("\\li", (number + 1) * kListLevelTwips);
    out.append('}');
}

void ListPlan::writeTables(WriteContext& context) const
{
    if (m_instances.isEmpty())
        return;
    // One \list per way the levels look, shared by the bulleted lists that
    // look so. A numbered list gets one of its own: word processors count
    // on through all lists of one \list, whatever their overrides say.
    // Levels no list uses are bullets: word processors expect nine.
    QList<ListDefinition> definitions;
    QHash<QString, int> definitionIndex; // by the levels written out
    QList<int> definitionOf;
    for (qsizetype i = 0; i < m_instances.size(); ++i) {
        const ListInstance& instance = m_instances.at(i);
        ListDefinition definition;
        QString key;
        bool numbered = false;
        for (size_t level = 0; level < 9; ++level) {
            definition[level] = instance.levels[level].value_or(LevelStyle{});
            numbered = numbered || isNumbered(definition[level].style);
            key += QString::number(int(definition[level].style)) + QChar(1) + definition[level].prefix + QChar(1) +
                   definition[level].suffix + QChar(2);
        }
        if (numbered)
            key += QString::number(i);
        auto found = definitionIndex.constFind(key);
        if (found == definitionIndex.constEnd()) {
            definitions.append(definition);
            found = definitionIndex.insert(key, int(definitions.size()) - 1);
        }
        definitionOf.append(found.value());
    }
    QByteArray& out = context.out();
    out.append("{\\*\\listtable");
    for (qsizetype i = 0; i < definitions.size(); ++i) {
        context.word("{\\list\\listtemplateid", int(i) + 1);
        context.word("\\listsimple0");
        for (int level = 0; level < 9; ++level)
            writeLevel(context, definitions.at(i).at(size_t(level)), level);
        context.word("\\listid", int(i) + 1);
        out.append("}\r\n");
    }
    out.append("}\r\n{\\*\\listoverridetable");
    for (qsizetype i = 0; i < m_instances.size(); ++i) {
        context.word("{\\listoverride\\listid", definitionOf.at(i) + 1);
        context.word("\\listoverridecount0\\ls", int(i) + 1);
        out.append('}');
    }
    out.append("}\r\n");
}

} // namespace richtext::rtf
