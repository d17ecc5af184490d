/*
 * Formats integers in the window library's style, compares texts with only A to Z folded, and
 * strips unprintable characters. FormatIntegers copies plain text and takes one argument per
 * directive, in order. readNumber reads widths and precisions, and invalidFormat raises
 * EConvertError for any directive that can't be honoured.
 */
#include "helpers/format.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void invalidFormat(const QString& format)
{
    throw EConvertError(u"Format '%1' ungültig oder nicht kompatibel mit Argument"_s.arg(format));
}

// Reads decimal digits at pos; -1 when there are none. Widths beyond any
// window's size are refused rather than left to overflow.
int readNumber(const QString& format, qsizetype& pos)
{
    // -1 means no digits were read; std::max turns it into 0 at the first digit. The limit is
    // checked before each multiplication, so at most six digits pass: "1234567" throws at its
    // seventh digit.
    int value = -1;
    while (pos < format.size() && format[pos].isDigit()) {
        if (value > 99999)
            invalidFormat(format);
        value = std::max(value, 0) * 10 + format[pos].digitValue();
        ++pos;
    }
    return value;
}

} // namespace

QString FormatIntegers(const QString& format, const QList<int>& args)
{
    QString result;
    qsizetype next = 0;
    for (qsizetype pos = 0; pos < format.size(); ++pos) {
        const QChar c = format[pos];
        if (c != u'%') {
            result += c;
            continue;
        }
        // A lone '%' at the end of the format is refused.
        if (++pos >= format.size())
            invalidFormat(format);
        if (format[pos] == u'%') {
            result += u'%';
            continue;
        }
        const bool leftJustify = format[pos] == u'-';
        if (leftJustify)
            ++pos;
        const int width = readNumber(format, pos);
        int precision = -1;
        if (pos < format.size() && format[pos] == u'.') {
            ++pos;
            precision = readNumber(format, pos);
        }
        if (pos >= format.size() || format[pos].toLower() != u'd' || next >= args.size())
            invalidFormat(format);
        // It is widened to 64 bits so that negating -2147483648 gives 2147483648 without
        // overflowing.
        const qint64 value = args[next++];
        // The precision is the least number of digits, the sign not counted.
        QString text = QString::number(value < 0 ? -value : value);
        // Example: "%6.3d" with -5 gives "5", then "005" after the precision, "-005" after the
        // sign, and "  -005" after the width.
        if (precision > text.size())
            text = QString(precision - text.size(), u'0') + text;
        if (value < 0)
            text.prepend(u'-');
        if (width > text.size()) {
            const QString fill(width - text.size(), u' ');
            text = leftJustify ? text + fill : fill + text;
        }
        result += text;
    }
    return result;
}

bool sameIgnoringAsciiCase(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    // Only A to Z are folded; every other code unit must match exactly.
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (lower(a[i].unicode()) != lower(b[i].unicode()))
            return false;
    }
    return true;
}

QString printableLine(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is classed as one code point and kept or dropped whole; a lone
        // surrogate is classed on its own.
        const qsizetype length =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const char32_t c = length == 2 ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            break;
        default:
            result.append(text.mid(i, length));
        }
        i += length;
    }
    return result;
}
