#include "richtext/rtf/rtfdestinations.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace richtext::rtf {

namespace {

constexpr int kMaxFieldInstruction = 4096;
constexpr int kMaxBookmarkName = 1024;
constexpr int kMaxPictureTwips = 1 << 24;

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
    m_picture = std::make_unique<Picture>();
}

void PictureReader::word(Group&, const ControlWord& word)
{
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
    p.data.resize(start + digits.size() / 2 + 1);
    char* out = p.data.data() + start;
    for (const char c : digits) {
        const int v = kHexDigits[size_t(static_cast<unsigned char>(c))];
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
    dropIfTooBig(0);
}

void PictureReader::binary(QByteArrayView bytes)
{
    if (!m_picture || m_picture->tooBig)
        return;
    dropIfTooBig(bytes.size());
    if (!m_picture->tooBig)
        m_picture->data.append(bytes);
}

void PictureReader::close(const Group&, Group& parent)
{
    if (parent.dest == Dest::Pict || !m_picture)
        return;
    const std::unique_ptr<Picture> p = std::move(m_picture);
    if (p->tooBig || p->data.isEmpty() || (p->kind != "png" && p->kind != "jpeg"))
        return; // metafiles and others cannot be shown: left out
    Run run;
    run.kind = Run::Picture;
    run.picture = std::move(p->data);
    if (p->goalW > 0 && p->goalH > 0) {
        const int sx = p->scaleX > 0 ? p->scaleX : 100;
        const int sy = p->scaleY > 0 ? p->scaleY : 100;
        run.pictureTwips = QSize(int(std::min<qint64>(qint64(p->goalW) * sx / 100, kMaxPictureTwips)),
                                 int(std::min<qint64>(qint64(p->goalH) * sy / 100, kMaxPictureTwips)));
    }
    run.format = m_parser.charFormat();
    m_parser.appendRun(std::move(run));
}

void FieldReader::text(Group&, QStringView text)
{
    if (m_instruction.size() < kMaxFieldInstruction)
        m_instruction += text;
}

void FieldReader::startResult(Group& group)
{
    const QString instruction = m_instruction.trimmed();
    if (!instruction.startsWith(u"HYPERLINK"_s, Qt::CaseInsensitive))
        return;
    QString target;
    const qsizetype q1 = instruction.indexOf(u'"');
    const qsizetype q2 = q1 >= 0 ? instruction.indexOf(u'"', q1 + 1) : -1;
    if (q1 >= 0 && q2 > q1)
        target = instruction.mid(q1 + 1, q2 - q1 - 1);
    else
        target = instruction.mid(9).trimmed().section(u' ', 0, 0);
    if (instruction.contains(u"\\l"_s) && !target.startsWith(u'#'))
        target.prepend(u'#');
    if (target.isEmpty())
        return;
    group.ch.href = target;
    m_parser.characterChanged();
}

void BookmarkReader::text(Group&, QStringView text)
{
    if (m_name.size() < kMaxBookmarkName)
        m_name += text;
}

void BookmarkReader::close(const Group& closed, Group& parent)
{
    if (parent.dest == closed.dest)
        return;
    Run run;
    run.kind = closed.dest == Dest::BookmarkStart ? Run::BookmarkStart : Run::BookmarkEnd;
    run.text = m_name.trimmed();
    if (!run.text.isEmpty())
        m_parser.appendRun(std::move(run));
}

} // namespace richtext::rtf
