/*
 * Reads the picture, field, bookmark and drawing-object destinations and hands what they yield to
 * the parser as runs, symbols or embedded stories. PictureReader gathers \pict hex or binary data
 * into one Picture, from start() until its group closes into a non-\pict parent, and then appends
 * a picture run. FieldReader keeps a stack of open fields and collects each one's instruction.
 * startResult() turns a HYPERLINK, PAGE/NUMPAGES or SYMBOL instruction into character state or a
 * symbol, and end() shows a SYMBOL field's character when the field had no result. ShapeReader
 * switches group destinations so that only pictures and shape text reach the document.
 */
#include "richtext/rtf/rtfdestinations.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace richtext::rtf {

namespace {

// Caps on collected text and on a picture's size, so that no input can grow them without bound.
constexpr int kMaxFieldInstruction = 4096;
constexpr int kMaxBookmarkName = 1024;
constexpr int kMaxPictureTwips = 1 << 24;
constexpr int kMaxPropertyName = 64;

// The value of each hex digit, -1 for every other byte.
constexpr std::array<signed char, 256> kHexDigits = [] {
    std::array<signed char, 256> digits{};
    digits.fill(-1);
    for (int c = '0'; c <= '9'; ++c)
        digits[size_t(c)] = static_cast<signed char>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) {
        digits[size_t(c)] = static_cast<signed char>(c - 'a' + 10);
        digits[size_t(c - 'a' + 'A')] = static_cast<signed char>(c - 'a' + 10);
    }
    return digits;
}();

} // namespace

void PictureReader::start()
{
    // Each \pict starts a fresh Picture, and any unfinished one is discarded.
    m_picture = std::make_unique<Picture>();
}

void PictureReader::word(Group&, const ControlWord& word)
{
    // Words that come before start(), or after close() has taken the picture, are ignored.
    if (!m_picture)
        return;
    Picture& p = *m_picture;
    const int n = word.param;
    switch (word.word) {
    case W_pngblip:
        p.kind = "png";
        break;
    case W_jpegblip:
        p.kind = "jpeg";
        break;
    case W_wmetafile:
    case W_emfblip:
    case W_macpict:
    case W_dibitmap:
    case W_wbitmap:
    case W_pmmetafile:
        // Marked "other" so that close() leaves them out even when they carry data.
        p.kind = "other";
        break;
    case W_picw:
        p.picw = n;
        break;
    case W_pich:
        p.pich = n;
        break;
    case W_picwgoal:
        p.goalW = n;
        break;
    case W_pichgoal:
        p.goalH = n;
        break;
    case W_picscalex:
        p.scaleX = n;
        break;
    case W_picscaley:
        p.scaleY = n;
        break;
    default:
        break;
    }
}

void PictureReader::dropIfTooBig(qsizetype adding)
{
    // On overflow the bytes read so far are freed, and tooBig stops hex() and binary() from adding
    // more, so the picture stays dropped.
    if (m_picture->data.size() + adding > m_parser.limits().maxPictureBytes) {
        m_picture->tooBig = true;
        m_picture->data.clear();
    }
}

void PictureReader::hex(QByteArrayView digits)
{
    if (!m_picture || m_picture->tooBig)
        return;
    Picture& p = *m_picture;
    const qsizetype start = p.data.size();
    // A nibble pending from the previous call can pair with the first digit here, so at most
    // size/2 + 1 bytes are written. For example, 5 digits with one pending give 3 bytes. The array
    // is trimmed afterwards to what was written.
    p.data.resize(start + digits.size() / 2 + 1);
    char* out = p.data.data() + start;
    for (const char c : digits) {
        const int v = kHexDigits[size_t(static_cast<unsigned char>(c))];
        // Non-hex bytes such as line breaks are skipped without breaking a pending pair.
        if (v < 0)
            continue;
        if (p.pendingNibble < 0) {
            p.pendingNibble = v;
        } else {
            *out++ = char(p.pendingNibble << 4 | v);
            p.pendingNibble = -1;
        }
    }
    p.data.resize(out - p.data.constData());
    // Checked after decoding, because only now is the decoded length known.
    dropIfTooBig(0);
}

void PictureReader::binary(QByteArrayView bytes)
{
    if (!m_picture || m_picture->tooBig)
        return;
    // Checked before appending, so an oversized \bin block is never copied.
    dropIfTooBig(bytes.size());
    if (!m_picture->tooBig)
        m_picture->data.append(bytes);
}

void PictureReader::close(const Group&, Group& parent)
{
    // A group nested inside \pict closing does not end the picture; only the outermost \pict
    // group's close emits it.
    if (parent.dest == Dest::Pict || !m_picture)
        return;
    // Taking the picture makes later words and data ignored until the next start().
    const std::unique_ptr<Picture> p = std::move(m_picture);
    if (p->tooBig || p->data.isEmpty() || (p->kind != "png" && p->kind != "jpeg"))
        return; // metafiles and others cannot be shown: left out
    Run run;
    run.kind = Run::Picture;
    run.picture = std::move(p->data);
    // The size in twips is the goal size scaled by a percentage, with 0 meaning 100. For example,
    // goalW 1440 at scaleX 50 gives 720, capped at kMaxPictureTwips. Without both goal sizes,
    // pictureTwips keeps its default.
    if (p->goalW > 0 && p->goalH > 0) {
        const int sx = p->scaleX > 0 ? p->scaleX : 100;
        const int sy = p->scaleY > 0 ? p->scaleY : 100;
        run.pictureTwips = QSize(int(std::min<qint64>(qint64(p->goalW) * sx / 100, kMaxPictureTwips)),
                                 int(std::min<qint64>(qint64(p->goalH) * sy / 100, kMaxPictureTwips)));
    }
    run.format = m_parser.charFormat();
    m_parser.appendRun(std::move(run));
}

void FieldReader::start(Group& group)
{
    // opensField marks the group whose closing must call end().
    group.dest = Dest::Field;
    group.opensField = true;
    m_fields.append(Field{});
}

void FieldReader::end()
{
    if (m_fields.isEmpty())
        return;
    // A field whose result never came: a SYMBOL instruction still shows its character, and other
    // fields yield nothing.
    const Field field = m_fields.takeLast();
    if (!field.hasResult)
        symbol(field.instruction);
}

void FieldReader::word(Group& group, const ControlWord& word)
{
    // Words written directly in the field group format the result, while words inside the
    // instruction are dropped.
    if (group.dest == Dest::Field)
        m_parser.bodyWord(group, word); // formatting for the result
}

void FieldReader::text(Group& group, QStringView text)
{
    // Instruction text is checked against the cap before appending, so one piece may take it past
    // kMaxFieldInstruction.
    if (group.dest == Dest::Field)
        m_parser.appendText(text);
    else if (!m_fields.isEmpty() && m_fields.last().instruction.size() < kMaxFieldInstruction)
        m_fields.last().instruction += text;
}

void FieldReader::startResult(Group& group)
{
    // The result reads as body text unless a case below changes that.
    group.dest = Dest::Text;
    if (m_fields.isEmpty())
        return;
    Field& field = m_fields.last();
    field.hasResult = true;
    // symbol() has already appended the character, so the result, which would repeat it, is
    // skipped.
    if (symbol(field.instruction)) {
        group.dest = Dest::Skip; // the result shows the same character
        return;
    }
    const QString instruction = field.instruction.trimmed();
    // The instruction's first word, upper-cased, picks the field: "page \* MERGEFORMAT" gives
    // PAGE.
    if (const QString name = instruction.section(u' ', 0, 0).toUpper(); name == u"PAGE"_s || name == u"NUMPAGES"_s) {
        group.ch.pageField = name;
        m_parser.characterChanged();
        return;
    }
    if (!instruction.startsWith(u"HYPERLINK"_s, Qt::CaseInsensitive))
        return;
    QString target;
    // A quoted target wins: HYPERLINK "x" \o "tip" gives x. Without quotes, the first word after
    // the 9 letters of HYPERLINK is used.
    const qsizetype q1 = instruction.indexOf(u'"');
    const qsizetype q2 = q1 >= 0 ? instruction.indexOf(u'"', q1 + 1) : -1;
    if (q1 >= 0 && q2 > q1)
        target = instruction.mid(q1 + 1, q2 - q1 - 1);
    else
        target = instruction.mid(9).trimmed().section(u' ', 0, 0);
    // A \l anywhere in the instruction makes the target a bookmark, written with a leading '#'.
    if (instruction.contains(u"\\l"_s) && !target.startsWith(u'#'))
        target.prepend(u'#');
    if (target.isEmpty())
        return;
    // The link is held in the result group's character state, so it ends when that group closes.
    group.ch.href = target;
    m_parser.characterChanged();
}

bool FieldReader::symbol(const QString& instruction)
{
    // SYMBOL code [\f "font"] [\u | \a | \j] [\s size] [\h]
    static const QRegularExpression parts(u"\"([^\"]*)\"|(\\S+)"_s);
    // A quoted part is one word with its quotes removed: \f "Wingdings 2" gives the font Wingdings
    // 2.
    QStringList words;
    for (const QRegularExpressionMatch& m : parts.globalMatch(instruction))
        words.append(m.hasCaptured(1) ? m.captured(1) : m.captured(2));
    if (words.size() < 2 || words.first().compare(u"SYMBOL"_s, Qt::CaseInsensitive) != 0)
        return false;
    bool ok = false;
    const QString& number = words.at(1);
    // The code is decimal, or hex after 0x: "SYMBOL 0xF0" gives 240.
    const qint64 code = number.startsWith(u"0x"_s, Qt::CaseInsensitive) ? number.mid(2).toLongLong(&ok, 16)
                                                                        : number.toLongLong(&ok, 10);
    if (!ok || code <= 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return false; // nothing to show: the result stands
    QString font;
    bool unicode = false;
    for (qsizetype i = 2; i < words.size(); ++i) {
        if (words.at(i).compare(u"\\f"_s, Qt::CaseInsensitive) == 0 && i + 1 < words.size())
            font = words.at(++i);
        else if (words.at(i).compare(u"\\u"_s, Qt::CaseInsensitive) == 0)
            unicode = true;
    }
    QString text;
    QString family = font;
    if (unicode || code > 0xFF) {
        const char32_t c = char32_t(code);
        text = QString::fromUcs4(&c, 1);
    } else if (isSymbolFont(font)) {
        text = symbolFontText(font, int(code));
        if (text.isEmpty())
            text = QChar(char16_t(0xF000 + code)); // where Word keeps a symbol font's characters
        else
            family.clear(); // a character of its own, in any font
    } else {
        // Any other one-byte code is read as cp1252.
        m_parser.codePages().get(1252).decode(QByteArray(1, char(code)), text);
    }
    m_parser.appendSymbol(text, family);
    return true;
}

void BookmarkReader::text(Group&, QStringView text)
{
    if (m_name.size() < kMaxBookmarkName)
        m_name += text;
}

void BookmarkReader::close(const Group& closed, Group& parent)
{
    // A nested group closing into the bookmark leaves the name unfinished, and a name that is
    // empty once trimmed adds no run.
    if (parent.dest == closed.dest)
        return;
    Run run;
    run.kind = closed.dest == Dest::BookmarkStart ? Run::BookmarkStart : Run::BookmarkEnd;
    run.text = m_name.trimmed();
    if (!run.text.isEmpty())
        m_parser.appendRun(std::move(run));
}

void ShapeReader::text(Group& group, QStringView text)
{
    // Pieces of the name are trimmed and joined, up to kMaxPropertyName characters.
    if (group.dest == Dest::ShapeName && m_property.size() < kMaxPropertyName)
        m_property += text.trimmed();
}

void ShapeReader::open(Group& group, Word word)
{
    switch (word) {
    case W_shp:
    case W_shpgrp:
    case W_shpinst:
    case W_do:
        // A shape in body text starts a new shape and clears m_found. Inside a shape it stays
        // Shape, and anywhere else it is skipped.
        if (group.dest == Dest::Text) {
            group.dest = Dest::Shape;
            m_found = false;
        } else if (group.dest != Dest::Shape) {
            group.dest = Dest::Skip;
        }
        return;
    case W_sp:
        if (group.dest == Dest::Text)
            group.dest = Dest::Shape; // a property group anywhere: only its picture
        else if (group.dest != Dest::Shape)
            group.dest = Dest::Skip;
        return;
    case W_sn:
        // The previous property's name is cleared, and the new name is read only inside a shape.
        group.dest = group.dest == Dest::Shape ? Dest::ShapeName : Dest::Skip;
        m_property.clear();
        return;
    case W_sv:
        // Other values keep the shape destination, where their text is not collected.
        if (group.dest != Dest::Shape || m_property.compare(u"gtextUNICODE"_s, Qt::CaseInsensitive) != 0)
            return;
        [[fallthrough]]; // the text the shape shows: as the text of a text box
    case W_shptxt:
    case W_dptxbxtext:
        if (group.dest != Dest::Shape) {
            group.dest = Dest::Skip;
            return;
        }
        // Marking the shape as found makes its later \shprslt skipped.
        m_found = true;
        m_parser.startEmbeddedStory(group, Story::TextBox);
        return;
    case W_shprslt:
        // What the shape gave is there already; else its result stands in.
        if (m_found)
            group.dest = Dest::Skip;
        else if (group.dest == Dest::Shape)
            group.dest = Dest::Text;
        // Cleared either way, so the next shape is judged on its own.
        m_found = false;
        return;
    default:
        return;
    }
}

} // namespace richtext::rtf
