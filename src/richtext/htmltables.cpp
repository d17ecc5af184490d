#include "richtext/htmltables.h"

using namespace Qt::StringLiterals;

namespace richtext {

namespace {

enum class TablePart
{
    None,
    Table,
    Cell,  // td, th, caption: their content stays, as a paragraph
    Other, // tr, thead, tbody, tfoot, colgroup, col: no content of their own
};

TablePart tablePart(QStringView name)
{
    const auto is = [&](QStringView other) { return name.compare(other, Qt::CaseInsensitive) == 0; };
    if (is(u"table"))
        return TablePart::Table;
    if (is(u"td") || is(u"th") || is(u"caption"))
        return TablePart::Cell;
    if (is(u"tr") || is(u"thead") || is(u"tbody") || is(u"tfoot") || is(u"colgroup") || is(u"col"))
        return TablePart::Other;
    return TablePart::None;
}

bool isNameStart(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u':';
}

// Where the markup that starts at `from` (a '<') ends: after its '>', quoted
// attribute values skipped; the end of the text when it is never closed.
qsizetype endOfTag(const QString& html, qsizetype from)
{
    QChar quote;
    for (qsizetype i = from + 1; i < html.size(); ++i) {
        const QChar c = html.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return i + 1;
        }
    }
    return html.size();
}

qsizetype endOf(const QString& html, qsizetype from, QStringView closing)
{
    const qsizetype at = html.indexOf(closing, from, Qt::CaseInsensitive);
    return at < 0 ? html.size() : at + closing.size();
}

} // namespace

QString flattenDeepTables(const QString& html, int keptLevels)
{
    // Only when a table stands in another does anything change.
    if (html.count(u"<table"_s, Qt::CaseInsensitive) <= keptLevels)
        return html;
    QString out;
    out.reserve(html.size());
    int depth = 0;
    qsizetype copied = 0;
    qsizetype i = 0;
    const auto replace = [&](qsizetype from, qsizetype to, QStringView with) {
        out += QStringView(html).sliced(copied, from - copied);
        out += with;
        copied = to;
    };
    while ((i = html.indexOf(u'<', i)) >= 0) {
        if (QStringView(html).sliced(i).startsWith(u"<!--")) {
            i = endOf(html, i + 4, u"-->");
            continue;
        }
        const bool closing = i + 1 < html.size() && html.at(i + 1) == u'/';
        const qsizetype nameStart = i + (closing ? 2 : 1);
        if (nameStart >= html.size() || !isNameStart(html.at(nameStart))) {
            // "<!DOCTYPE ...>", "<?xml ...?>" and "</...>" of no name are
            // passed over whole. Any other '<' is text: written as such, so
            // that it never starts a tag where one is left out after it.
            const QChar next = i + 1 < html.size() ? html.at(i + 1) : QChar();
            if (closing || next == u'!' || next == u'?') {
                i = endOfTag(html, i);
            } else {
                replace(i, i + 1, u"&lt;");
                ++i;
            }
            continue;
        }
        qsizetype nameEnd = nameStart;
        while (nameEnd < html.size() && isNameChar(html.at(nameEnd)))
            ++nameEnd;
        const QStringView name = QStringView(html).sliced(nameStart, nameEnd - nameStart);
        const qsizetype end = endOfTag(html, i);
        if (!closing &&
            (name.compare(u"script", Qt::CaseInsensitive) == 0 || name.compare(u"style", Qt::CaseInsensitive) == 0)) {
            // Their content is no markup.
            i = endOf(html, end, name.compare(u"script", Qt::CaseInsensitive) == 0 ? u"</script" : u"</style");
            continue;
        }
        switch (tablePart(name)) {
        case TablePart::None:
            break;
        case TablePart::Table:
            if (!closing)
                ++depth;
            if (depth > keptLevels)
                replace(i, end, {});
            if (closing && depth > 0)
                --depth;
            break;
        case TablePart::Cell:
            if (depth > keptLevels)
                replace(i, end, closing ? u"</div>" : u"<div>");
            break;
        case TablePart::Other:
            if (depth > keptLevels)
                replace(i, end, {});
            break;
        }
        i = end;
    }
    if (copied == 0)
        return html;
    out += QStringView(html).sliced(copied);
    return out;
}

} // namespace richtext
