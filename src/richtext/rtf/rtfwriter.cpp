#include "richtext/rtf/rtf.h"

#include "richtext/pictures.h"
#include "richtext/rtf/rtfkeywords.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace richtext {

namespace {

// RTF list levels are indented by half an inch each; QTextList levels map
// onto them one to one.
constexpr int kListLevelTwips = 720;
constexpr int kListHangTwips = 360;

// A measure as a whole number within [low, high]; not a number gives 0
// (or `low` when 0 is out of range).
int rounded(double value, int low, int high)
{
    if (std::isnan(value))
        return std::clamp(0, low, high);
    return int(std::lround(std::clamp(value, double(low), double(high))));
}

// Lengths as the reader takes them back.
int twips(double pixels)
{
    return rounded(pixels * kTwipsPerPixel, -rtf::kMaxTwips, rtf::kMaxTwips);
}

// Unicode -> cp1252 byte for the characters cp1252 holds above 0x7f.
const QHash<char16_t, unsigned char>& cp1252Table()
{
    static const QHash<char16_t, unsigned char> table = [] {
        QHash<char16_t, unsigned char> t;
        static constexpr std::array<char16_t, 32> high = {
            0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
            0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
        for (int i = 0; i < 32; ++i) {
            if (high[size_t(i)])
                t.insert(high[size_t(i)], static_cast<unsigned char>(0x80 + i));
        }
        for (int c = 0xA0; c <= 0xFF; ++c)
            t.insert(char16_t(c), static_cast<unsigned char>(c));
        return t;
    }();
    return table;
}

struct BookmarkEvent
{
    int position;
    int order; // at one position: ends of filled bookmarks, starts, ends of empty ones
    bool start;
    QString name;
};

// A list level as the list table describes it.
struct LevelStyle
{
    QTextListFormat::Style style = QTextListFormat::ListDisc;
    QString prefix;
    QString suffix = u"."_s;

    friend bool operator==(const LevelStyle&, const LevelStyle&) = default;
};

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

// One list as RTF numbers it (one \ls): a list and the lists nested in it,
// each on its own level.
struct ListInstance
{
    std::array<std::optional<LevelStyle>, 9> levels;
    // While planning: the list each level continues.
    std::array<const QTextList*, 9> active{};
};

class Writer
{
public:
    Writer(const PageSettings& page, const RtfWriteOptions& options) : m_page(page), m_options(options) {}

    // Writes one text block's document into the body buffer.
    void writeText(const QTextDocument& document, const QList<Bookmark>& bookmarks, QByteArray& out);
    QByteArray assemble(const QByteArray& sections, const QTextDocument& main);

private:
    int fontIndex(const QString& family);
    int colorIndex(const QColor& color);
    // Assigns each list of `document` its \ls before the document is written.
    void planLists(const QTextDocument& document);
    void writeListTable(QByteArray& out);
    void writeListLevel(const LevelStyle& level, int number, QByteArray& out);

    void writeFrame(const QTextFrame* frame, bool inTable);
    void writeTable(const QTextTable* table);
    void writeBlock(const QTextBlock& block, bool inTable, bool lastInCell);
    void writeParagraphFormat(const QTextBlock& block, bool inTable);
    void writeCharFormat(const QTextCharFormat& format);
    void writePicture(const QTextImageFormat& format);
    void writeText(const QString& text, int position);
    void flushBookmarks(int position);
    void writeListText(const QTextBlock& block);
    void writeBorder(const char* side, double widthPixels, const QBrush& brush);

    void word(const char* control) { m_out->append(control); }
    void word(const char* control, int value)
    {
        m_out->append(control);
        m_out->append(QByteArray::number(value));
    }
    void escaped(const QString& text);

    const PageSettings m_page;
    const RtfWriteOptions m_options;
    const QTextDocument* m_document = nullptr;
    QByteArray* m_out = nullptr;
    QList<BookmarkEvent> m_events;
    qsizetype m_nextEvent = 0;

    QStringList m_fonts;
    QHash<QString, int> m_fontIndex;
    QList<QRgb> m_colors;
    QHash<QRgb, int> m_colorIndex;
    QList<ListInstance> m_instances; // \ls n is m_instances[n - 1]
    QHash<const QTextList*, int> m_instanceOf;
};

void Writer::escaped(const QString& text)
{
    const auto& table = cp1252Table();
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
        case 0xFFFC:
        case 0x2029:
            continue;
        default:
            break;
        }
        if (c < 0x20)
            continue;
        if (c < 0x80) {
            m_out->append(char(c));
            continue;
        }
        const auto it = table.constFind(c);
        if (it != table.constEnd()) {
            const unsigned char b = it.value();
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

int Writer::fontIndex(const QString& family)
{
    const QString name = family.isEmpty() ? u"Arial"_s : family;
    const auto it = m_fontIndex.constFind(name);
    if (it != m_fontIndex.constEnd())
        return it.value();
    m_fonts.append(name);
    m_fontIndex.insert(name, int(m_fonts.size()) - 1);
    return int(m_fonts.size()) - 1;
}

int Writer::colorIndex(const QColor& color)
{
    const QRgb rgb = color.rgb() & 0xffffff;
    const auto it = m_colorIndex.constFind(rgb);
    if (it != m_colorIndex.constEnd())
        return it.value();
    m_colors.append(rgb);
    const int index = int(m_colors.size()); // entry 0 is "auto"
    m_colorIndex.insert(rgb, index);
    return index;
}

void Writer::planLists(const QTextDocument& document)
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

void Writer::flushBookmarks(int position)
{
    while (m_nextEvent < m_events.size() && m_events.at(m_nextEvent).position <= position) {
        const BookmarkEvent& e = m_events.at(m_nextEvent++);
        m_out->append(e.start ? "{\\*\\bkmkstart " : "{\\*\\bkmkend ");
        escaped(e.name);
        m_out->append('}');
    }
}

void Writer::writeText(const QTextDocument& document, const QList<Bookmark>& bookmarks, QByteArray& out)
{
    m_document = &document;
    m_out = &out;
    planLists(document);
    m_events.clear();
    m_nextEvent = 0;
    for (const Bookmark& b : bookmarks) {
        if (b.name.isEmpty())
            continue;
        const int start = std::max(0, b.start);
        const int end = std::max(start, b.end);
        m_events.append({start, 1, true, b.name});
        m_events.append({end, start == end ? 2 : 0, false, b.name});
    }
    std::stable_sort(m_events.begin(), m_events.end(), [](const BookmarkEvent& a, const BookmarkEvent& b) {
        return a.position != b.position ? a.position < b.position : a.order < b.order;
    });
    writeFrame(document.rootFrame(), false);
    flushBookmarks(std::numeric_limits<int>::max());
}

void Writer::writeFrame(const QTextFrame* frame, bool inTable)
{
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (const QTextFrame* child = it.currentFrame()) {
            if (const auto* table = qobject_cast<const QTextTable*>(child); table && !inTable)
                writeTable(table);
            else
                writeFrame(child, inTable); // nested tables and frames: their paragraphs in place
        } else {
            writeBlock(it.currentBlock(), inTable, false);
        }
    }
}

void Writer::writeBorder(const char* side, double widthPixels, const QBrush& brush)
{
    if (widthPixels <= 0)
        return;
    word(side);
    word("\\brdrs\\brdrw", std::clamp(twips(widthPixels), 1, 75));
    if (brush.style() != Qt::NoBrush && brush.color().rgb() != QColor(Qt::black).rgb())
        word("\\brdrcf", colorIndex(brush.color()));
}

void Writer::writeTable(const QTextTable* table)
{
    const QTextTableFormat tf = table->format();
    const int rows = table->rows();
    const int columns = table->columns();
    const int available = std::max(1440, m_page.widthTwips - m_page.marginLeftTwips - m_page.marginRightTwips);

    // Column widths in twips: fixed ones as given, percentages of the text
    // width, the rest share what is left.
    const QList<QTextLength> constraints = tf.columnWidthConstraints();
    QList<int> widths(columns, 0);
    qint64 used = 0;
    int variable = 0;
    for (int c = 0; c < columns; ++c) {
        const QTextLength length = c < constraints.size() ? constraints.at(c) : QTextLength();
        if (length.type() == QTextLength::FixedLength)
            widths[c] = std::max(15, twips(length.rawValue()));
        else if (length.type() == QTextLength::PercentageLength)
            widths[c] = std::max(15, rounded(available * length.rawValue() / 100.0, 0, rtf::kMaxTwips));
        else
            ++variable;
        used += widths[c];
    }
    for (int c = 0; c < columns; ++c) {
        if (widths[c] == 0)
            widths[c] = int(std::max<qint64>(360, (available - used) / std::max(1, variable)));
    }
    // The edges stop where the reader's table stops; cells beyond stay cells.
    QList<int> edges(columns + 1, 0);
    for (int c = 0; c < columns; ++c)
        edges[c + 1] = int(std::min<qint64>(qint64(edges[c]) + widths[c], rtf::kMaxTableTwips));

    const double tableBorder =
        tf.border() > 0 && tf.borderStyle() != QTextFrameFormat::BorderStyle_None ? tf.border() : 0;
    const QBrush tableBorderBrush = tf.borderBrush();

    for (int r = 0; r < rows; ++r) {
        word("\\trowd\\trgaph", std::clamp(twips(tf.cellPadding()), 0, 1440));
        word("\\trleft0");
        const Qt::Alignment align = tf.alignment() & Qt::AlignHorizontal_Mask;
        if (align & Qt::AlignHCenter)
            word("\\trqc");
        else if (align & Qt::AlignRight)
            word("\\trqr");
        for (int c = 0; c < columns;) {
            const QTextTableCell cell = table->cellAt(r, c);
            const int span = std::max(1, cell.columnSpan());
            const QTextTableCellFormat cf = cell.format().toTableCellFormat();
            if (cell.row() == r && cell.rowSpan() > 1)
                word("\\clvmgf");
            else if (cell.row() < r)
                word("\\clvmrg");
            const Qt::Alignment valign = cf.verticalAlignment() == QTextCharFormat::AlignMiddle   ? Qt::AlignVCenter
                                         : cf.verticalAlignment() == QTextCharFormat::AlignBottom ? Qt::AlignBottom
                                                                                                  : Qt::AlignTop;
            word(valign == Qt::AlignVCenter  ? "\\clvertalc"
                 : valign == Qt::AlignBottom ? "\\clvertalb"
                                             : "\\clvertalt");
            const auto side = [&](QTextFormat::Property width, QTextFormat::Property brush) {
                return std::make_pair(cf.hasProperty(width) ? cf.doubleProperty(width) : tableBorder,
                                      cf.hasProperty(brush) ? cf.brushProperty(brush) : tableBorderBrush);
            };
            const auto top = side(QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderBrush);
            const auto left = side(QTextFormat::TableCellLeftBorder, QTextFormat::TableCellLeftBorderBrush);
            const auto bottom = side(QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderBrush);
            const auto right = side(QTextFormat::TableCellRightBorder, QTextFormat::TableCellRightBorderBrush);
            writeBorder("\\clbrdrt", top.first, top.second);
            writeBorder("\\clbrdrl", left.first, left.second);
            writeBorder("\\clbrdrb", bottom.first, bottom.second);
            writeBorder("\\clbrdrr", right.first, right.second);
            if (cf.background().style() != Qt::NoBrush)
                word("\\clcbpat", colorIndex(cf.background().color()));
            word("\\cellx", edges[std::min(columns, c + span)]);
            m_out->append(' ');
            c += span;
        }
        m_out->append("\r\n");
        for (int c = 0; c < columns;) {
            const QTextTableCell cell = table->cellAt(r, c);
            const int span = std::max(1, cell.columnSpan());
            if (cell.row() == r) {
                // The cell's paragraphs; the last one ends with \cell.
                QList<QTextBlock> blocks;
                for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
                    if (it.currentFrame()) {
                        // A nested table or frame: its paragraphs in place.
                        const QTextFrame* inner = it.currentFrame();
                        for (QTextBlock b = m_document->findBlock(inner->firstPosition());
                             b.isValid() && b.position() < inner->lastPosition(); b = b.next())
                            blocks.append(b);
                    } else {
                        blocks.append(it.currentBlock());
                    }
                }
                for (qsizetype i = 0; i < blocks.size(); ++i)
                    writeBlock(blocks.at(i), true, i + 1 == blocks.size());
                if (blocks.isEmpty())
                    m_out->append("\\pard\\intbl\\cell ");
            } else {
                m_out->append("\\pard\\intbl\\cell ");
            }
            c += span;
        }
        word("\\row");
        m_out->append("\r\n");
    }
    // Word processors need a paragraph outside the table to close it; the
    // QTextDocument always has one after the table, written next.
}

void Writer::writeListText(const QTextBlock& block)
{
    // The rendered marker, for readers that do not know list tables.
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
    m_out->append("{\\listtext\\pard\\plain ");
    escaped(marker);
    m_out->append("\\tab}");
}

void Writer::writeParagraphFormat(const QTextBlock& block, bool inTable)
{
    const QTextBlockFormat bf = block.blockFormat();
    word("\\pard\\plain");
    if (inTable)
        word("\\intbl");
    switch (bf.alignment() & Qt::AlignHorizontal_Mask) {
    case Qt::AlignRight:
        word("\\qr");
        break;
    case Qt::AlignHCenter:
        word("\\qc");
        break;
    case Qt::AlignJustify:
        word("\\qj");
        break;
    default:
        break;
    }
    int left = twips(bf.leftMargin());
    int first = twips(bf.textIndent());
    const QTextList* list = block.textList();
    if (list) {
        const int level = std::clamp(list->format().indent(), 1, 9);
        word("\\ls", m_instanceOf.value(list) + 1);
        word("\\ilvl", level - 1);
        left += level * kListLevelTwips;
        if (first <= 0)
            first = -kListHangTwips;
    }
    if (left)
        word("\\li", left);
    if (first)
        word("\\fi", first);
    if (const int right = twips(bf.rightMargin()))
        word("\\ri", right);
    if (const int before = twips(bf.topMargin()))
        word("\\sb", before);
    if (const int after = twips(bf.bottomMargin()))
        word("\\sa", after);
    switch (bf.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        word("\\sl", rounded(bf.lineHeight() * 2.4, 0, rtf::kMaxTwips));
        word("\\slmult1");
        break;
    case QTextBlockFormat::FixedHeight:
        word("\\sl", -twips(bf.lineHeight()));
        word("\\slmult0");
        break;
    case QTextBlockFormat::MinimumHeight:
        word("\\sl", twips(bf.lineHeight()));
        word("\\slmult0");
        break;
    default:
        break;
    }
    if (bf.background().style() != Qt::NoBrush)
        word("\\cbpat", colorIndex(bf.background().color()));
    if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        word("\\pagebb");
    if (bf.nonBreakableLines())
        word("\\keep");
    if (bf.boolProperty(ParagraphKeepWithNext))
        word("\\keepn");
    m_out->append(' ');
    if (bf.boolProperty(ParagraphProtection))
        m_out->append("{\\*\\orvikprotect}");
    if (list)
        writeListText(block);
}

void Writer::writeCharFormat(const QTextCharFormat& format)
{
    const QFont font = format.font().resolve(m_document->defaultFont());
    word("\\f", fontIndex(font.family()));
    double points = font.pointSizeF();
    if (points <= 0)
        points = font.pixelSize() * 0.75;
    word("\\fs", rounded(points * 2, 2, rtf::kMaxHalfPoints));
    if (font.weight() >= QFont::DemiBold)
        word("\\b");
    if (font.italic())
        word("\\i");
    if (font.underline() || format.underlineStyle() != QTextCharFormat::NoUnderline)
        word("\\ul");
    if (font.strikeOut())
        word("\\strike");
    if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        word("\\super");
    else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
        word("\\sub");
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
        word("\\cf", colorIndex(format.foreground().color()));
    if (format.hasProperty(QTextFormat::BackgroundBrush) && format.background().style() != Qt::NoBrush)
        word("\\chshdng0\\chcbpat", colorIndex(format.background().color()));
    m_out->append(' ');
}

void Writer::writePicture(const QTextImageFormat& format)
{
    QByteArray bytes = format.property(PictureData).toByteArray();
    QByteArray kind = pictureKind(bytes);
    if (kind.isEmpty()) {
        // No original bytes: take the document's image and store it as PNG.
        const QVariant resource = m_document->resource(QTextDocument::ImageResource, QUrl(format.name()));
        QImage image;
        if (resource.userType() == QMetaType::QImage)
            image = resource.value<QImage>();
        else if (resource.userType() == QMetaType::QPixmap)
            image = resource.value<QPixmap>().toImage();
        else if (resource.userType() == QMetaType::QByteArray)
            image.loadFromData(resource.toByteArray());
        if (image.isNull())
            return;
        bytes.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        kind = QByteArrayLiteral("png");
    }
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, kind);
    const QSize pixels = reader.size();
    QSize goal = pictureTwips(format);
    if (goal.isEmpty() && pixels.isValid())
        goal = QSize(twips(pixels.width()), twips(pixels.height()));

    m_out->append(kind == "png" ? "{\\pict\\pngblip" : "{\\pict\\jpegblip");
    if (pixels.isValid()) {
        word("\\picw", pixels.width());
        word("\\pich", pixels.height());
    }
    word("\\picwgoal", goal.width());
    word("\\pichgoal", goal.height());
    m_out->append("\r\n");
    static const char hex[] = "0123456789abcdef";
    const qsizetype start = m_out->size();
    m_out->resize(start + bytes.size() * 2 + bytes.size() / 64 * 2);
    char* p = m_out->data() + start;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        *p++ = hex[b >> 4];
        *p++ = hex[b & 15];
        if (i % 64 == 63) {
            *p++ = '\r';
            *p++ = '\n';
        }
    }
    m_out->resize(p - m_out->data());
    m_out->append('}');
}

void Writer::writeBlock(const QTextBlock& block, bool inTable, bool lastInCell)
{
    writeParagraphFormat(block, inTable);
    QString href;
    bool inLink = false;
    const auto closeLink = [&] {
        if (inLink)
            m_out->append("}}");
        inLink = false;
    };
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat cf = fragment.charFormat();
        const QString anchor = cf.isAnchor() ? cf.anchorHref() : QString();
        if (anchor != href || (!inLink && !anchor.isEmpty())) {
            closeLink();
            href = anchor;
            if (!href.isEmpty()) {
                m_out->append("{\\field{\\*\\fldinst HYPERLINK \"");
                QString quoted = href;
                quoted.replace(u'"', u"%22"_s);
                escaped(quoted);
                m_out->append("\"}{\\fldrslt ");
                inLink = true;
            }
        }
        const QString text = fragment.text();
        const int position = fragment.position();
        if (cf.isImageFormat()) {
            for (qsizetype i = 0; i < text.size(); ++i) {
                flushBookmarks(position + int(i));
                writePicture(cf.toImageFormat());
            }
            continue;
        }
        const QString pageField = cf.stringProperty(PageField);
        const bool isPageField = pageField == u"PAGE"_s || pageField == u"NUMPAGES"_s;
        if (isPageField)
            m_out->append("{\\field{\\*\\fldinst " + pageField.toLatin1() + "}{\\fldrslt ");
        // Split the run where bookmarks start or end inside it.
        qsizetype done = 0;
        while (done < text.size()) {
            flushBookmarks(position + int(done));
            qsizetype until = text.size();
            if (m_nextEvent < m_events.size())
                until = std::clamp<qsizetype>(m_events.at(m_nextEvent).position - position, done + 1, text.size());
            m_out->append('{');
            writeCharFormat(cf);
            escaped(text.mid(done, until - done));
            m_out->append('}');
            done = until;
        }
        if (isPageField)
            m_out->append("}}");
    }
    closeLink();
    flushBookmarks(block.position() + block.length() - 1);
    m_out->append(lastInCell ? "\\cell" : "\\par");
    m_out->append("\r\n");
}

void Writer::writeListLevel(const LevelStyle& level, int number, QByteArray& out)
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
    word("{\\listlevel\\levelnfc", nfc);
    word("\\levelnfcn", nfc);
    word("\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat1\\levelspace0\\levelindent0{\\leveltext");
    // The lengths and positions in \leveltext and \levelnumbers are \'hh bytes.
    const auto byte = [&](qsizetype value) {
        out.append("\\'" + QByteArray::number(std::min<qsizetype>(value, 255), 16).rightJustified(2, '0'));
    };
    if (nfc == 23) {
        const char16_t bullet = level.style == QTextListFormat::ListCircle   ? 0x25CB
                                : level.style == QTextListFormat::ListSquare ? 0x25AA
                                                                             : 0x2022;
        byte(1);
        word("\\u", int(int16_t(bullet)));
        out.append(" ?;}{\\levelnumbers;}");
    } else {
        byte(level.prefix.size() + 1 + level.suffix.size());
        escaped(level.prefix);
        byte(number);
        escaped(level.suffix);
        out.append(";}{\\levelnumbers");
        byte(level.prefix.size() + 1);
        out.append(";}");
    }
    word("\\fi", -kListHangTwips);
    word("\\li", (number + 1) * kListLevelTwips);
    out.append('}');
}

void Writer::writeListTable(QByteArray& out)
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
    out.append("{\\*\\listtable");
    for (qsizetype i = 0; i < definitions.size(); ++i) {
        word("{\\list\\listtemplateid", int(i) + 1);
        word("\\listsimple0");
        for (int level = 0; level < 9; ++level)
            writeListLevel(definitions.at(i).at(size_t(level)), level, out);
        word("\\listid", int(i) + 1);
        out.append("}\r\n");
    }
    out.append("}\r\n{\\*\\listoverridetable");
    for (qsizetype i = 0; i < m_instances.size(); ++i) {
        word("{\\listoverride\\listid", definitionOf.at(i) + 1);
        word("\\listoverridecount0\\ls", int(i) + 1);
        out.append('}');
    }
    out.append("}\r\n");
}

QByteArray Writer::assemble(const QByteArray& sections, const QTextDocument& main)
{
    // The tables first; then the whole at once, the text being most of it.
    QByteArray out;
    out.append("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\\deflang1031\r\n{\\fonttbl");
    m_out = &out;
    fontIndex(main.defaultFont().family()); // makes sure there is an \f0
    for (qsizetype i = 0; i < m_fonts.size(); ++i) {
        word("{\\f", int(i));
        m_out->append("\\fnil\\fcharset0 ");
        escaped(m_fonts.at(i));
        m_out->append(";}");
    }
    out.append("}\r\n{\\colortbl;");
    for (const QRgb rgb : std::as_const(m_colors)) {
        word("\\red", qRed(rgb));
        word("\\green", qGreen(rgb));
        word("\\blue", qBlue(rgb));
        out.append(';');
    }
    out.append("}\r\n");
    writeListTable(out);
    out.append("{\\*\\generator Orvik;}");
    if (m_options.native)
        out.append("{\\*\\orviknative 1}");
    word("\\paperw", m_page.widthTwips);
    word("\\paperh", m_page.heightTwips);
    word("\\margl", m_page.marginLeftTwips);
    word("\\margr", m_page.marginRightTwips);
    word("\\margt", m_page.marginTopTwips);
    word("\\margb", m_page.marginBottomTwips);
    out.append("\r\n");
    QByteArray whole;
    whole.reserve(out.size() + sections.size() + 3);
    whole.append(out);
    whole.append(sections);
    whole.append("}\r\n");
    return whole;
}

const char* blockDestination(BlockKind kind)
{
    switch (kind) {
    case BlockKind::Header:
        return "{\\header ";
    case BlockKind::Footer:
        return "{\\footer ";
    case BlockKind::HeaderFirst:
        return "{\\headerf ";
    case BlockKind::FooterFirst:
        return "{\\footerf ";
    case BlockKind::HeaderLeft:
        return "{\\headerl ";
    case BlockKind::HeaderRight:
        return "{\\headerr ";
    case BlockKind::FooterLeft:
        return "{\\footerl ";
    case BlockKind::FooterRight:
        return "{\\footerr ";
    case BlockKind::Body:
        break;
    }
    return nullptr;
}

// Room for the whole output at once: large documents are mostly pictures,
// which take twice their size in hex.
qsizetype estimatedSize(const QTextDocument& document)
{
    qsizetype size = 4096 + qsizetype(document.characterCount()) * 3 + document.blockCount() * 64;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat cf = it.fragment().charFormat();
            if (cf.isImageFormat())
                size += cf.property(PictureData).toByteArray().size() * 21 / 10 + 128;
            else
                size += 48; // the run's group and formatting
        }
    }
    return size;
}

QByteArray write(const QTextDocument& body, const QList<Bookmark>& bookmarks, const RichTextDocument* further,
                 const PageSettings& page, const RtfWriteOptions& options)
{
    Writer writer(page, options);
    QByteArray sections;
    sections.reserve(estimatedSize(body) + (further ? 4096 : 0));
    sections.append("\\sectd");
    if (further && (further->findBlock(BlockKind::HeaderFirst) || further->findBlock(BlockKind::FooterFirst)))
        sections.append("\\titlepg");
    sections.append("\r\n");
    if (further) {
        for (int i = 1; i < further->blockCount(); ++i) {
            const TextBlock& block = further->block(i);
            const char* destination = blockDestination(block.kind);
            if (!destination)
                continue;
            sections.append(destination);
            writer.writeText(*block.document, block.bookmarks, sections);
            sections.append("}\r\n");
        }
    }
    writer.writeText(body, bookmarks, sections);
    return writer.assemble(sections, body);
}

} // namespace

QByteArray writeRtf(const RichTextDocument& document, const RtfWriteOptions& options)
{
    return write(*document.body().document, document.body().bookmarks, &document, document.page, options);
}

QByteArray writeRtf(const TextBlock& block, const PageSettings& page, const RtfWriteOptions& options)
{
    return write(*block.document, block.bookmarks, nullptr, page, options);
}

QByteArray writeRtf(const QTextDocument& document, const RtfWriteOptions& options)
{
    return write(document, {}, nullptr, PageSettings{}, options);
}

QByteArray writeRtfSelection(const QTextCursor& cursor, const QList<Bookmark>& bookmarks)
{
    if (cursor.isNull())
        return writeRtf(QTextDocument());
    QTextDocument piece;
    piece.setDefaultFont(cursor.document()->defaultFont());
    QTextCursor(&piece).insertFragment(cursor.selection());
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    QList<Bookmark> inside;
    for (const Bookmark& b : bookmarks) {
        if (b.start >= start && b.end <= end)
            inside.append({b.name, b.start - start, b.end - start});
    }
    return write(piece, inside, nullptr, PageSettings{}, RtfWriteOptions{});
}

} // namespace richtext
