#include "richtext/rtf/rtf.h"

#include "richtext/pictures.h"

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

using namespace Qt::StringLiterals;

namespace richtext {

namespace {

// RTF list levels are indented by half an inch each; QTextList levels map
// onto them one to one.
constexpr int kListLevelTwips = 720;
constexpr int kListHangTwips = 360;

int twips(double pixels)
{
    return int(std::lround(pixels * kTwipsPerPixel));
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
    int listIndex(const QTextList* list);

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
    QHash<const QTextList*, int> m_listIds;
    QList<QTextListFormat> m_lists;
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

int Writer::listIndex(const QTextList* list)
{
    const auto it = m_listIds.constFind(list);
    if (it != m_listIds.constEnd())
        return it.value();
    m_lists.append(list->format());
    const int id = int(m_lists.size());
    m_listIds.insert(list, id);
    return id;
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
    int used = 0;
    int variable = 0;
    for (int c = 0; c < columns; ++c) {
        const QTextLength length = c < constraints.size() ? constraints.at(c) : QTextLength();
        if (length.type() == QTextLength::FixedLength)
            widths[c] = std::max(15, twips(length.rawValue()));
        else if (length.type() == QTextLength::PercentageLength)
            widths[c] = std::max(15, int(std::lround(available * length.rawValue() / 100.0)));
        else
            ++variable;
        used += widths[c];
    }
    for (int c = 0; c < columns; ++c) {
        if (widths[c] == 0)
            widths[c] = std::max(360, (available - used) / std::max(1, variable));
    }
    QList<int> edges(columns + 1, 0);
    for (int c = 0; c < columns; ++c)
        edges[c + 1] = edges[c] + widths[c];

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
        word("\\ls", listIndex(list));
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
        word("\\sl", int(std::lround(bf.lineHeight() * 2.4)));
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
    word("\\fs", std::max(2, int(std::lround(points * 2))));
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
    }
    closeLink();
    flushBookmarks(block.position() + block.length() - 1);
    m_out->append(lastInCell ? "\\cell" : "\\par");
    m_out->append("\r\n");
}

QByteArray Writer::assemble(const QByteArray& sections, const QTextDocument& main)
{
    QByteArray out;
    out.reserve(sections.size() + 4096 + m_fonts.size() * 48 + m_colors.size() * 32 + m_lists.size() * 2048);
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
    if (!m_lists.isEmpty()) {
        out.append("{\\*\\listtable");
        for (qsizetype i = 0; i < m_lists.size(); ++i) {
            const QTextListFormat& lf = m_lists.at(i);
            const int listLevel = std::clamp(lf.indent(), 1, 9) - 1;
            word("{\\list\\listtemplateid", int(i) + 1);
            word("\\listsimple0");
            for (int level = 0; level < 9; ++level) {
                // The list's own level carries its style; the others are only
                // there because word processors expect nine.
                const QTextListFormat::Style style = level == listLevel ? lf.style() : QTextListFormat::ListDisc;
                int nfc = 23;
                switch (style) {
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
                if (nfc == 23) {
                    const char16_t bullet = style == QTextListFormat::ListCircle   ? 0x25CB
                                            : style == QTextListFormat::ListSquare ? 0x25AA
                                                                                   : 0x2022;
                    out.append("\\'01");
                    word("\\u", int(int16_t(bullet)));
                    out.append(" ?;}{\\levelnumbers;}");
                } else {
                    const QString prefix = level == listLevel ? lf.numberPrefix() : QString();
                    const QString suffix = level == listLevel ? lf.numberSuffix() : u"."_s;
                    const int length = int(prefix.size() + 1 + suffix.size());
                    out.append(QByteArrayLiteral("\\'") +
                               QByteArray::number(std::min(length, 255), 16).rightJustified(2, '0'));
                    escaped(prefix);
                    out.append(QByteArrayLiteral("\\'") + QByteArray::number(level, 16).rightJustified(2, '0'));
                    escaped(suffix);
                    out.append(";}{\\levelnumbers");
                    out.append(QByteArrayLiteral("\\'") +
                               QByteArray::number(prefix.size() + 1, 16).rightJustified(2, '0'));
                    out.append(";}");
                }
                word("\\fi", -kListHangTwips);
                word("\\li", (level + 1) * kListLevelTwips);
                out.append('}');
            }
            word("\\listid", int(i) + 1);
            out.append("}\r\n");
        }
        out.append("}\r\n{\\*\\listoverridetable");
        for (qsizetype i = 0; i < m_lists.size(); ++i) {
            word("{\\listoverride\\listid", int(i) + 1);
            word("\\listoverridecount0\\ls", int(i) + 1);
            out.append('}');
        }
        out.append("}\r\n");
    }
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
    out.append(sections);
    out.append("}\r\n");
    return out;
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
