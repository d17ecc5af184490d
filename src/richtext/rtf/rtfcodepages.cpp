/*
 * Converts bytes in RTF code pages to Unicode, and maps symbol-font codes to Unicode text.
 * CodePage builds a 256-entry table from one-byte decodes. Page 2 gets a fixed table instead, and
 * the double-byte pages keep a whole decoder. CodePages caches one CodePage per number, up to
 * kMaxCodePages. codePageOfCharset turns an \fcharset value into a code page number, and
 * cp1252Byte maps a character back to a windows-1252 byte. isSymbolFont and symbolFontText
 * recognise symbol fonts by name and translate their codes.
 */
#include "richtext/rtf/rtfcodepages.h"

#include <algorithm>
#include <iterator>

namespace richtext::rtf {

namespace {

// These four pages keep a decoder for the whole byte string, because one character can take two
// bytes.
bool isDoubleByte(int number)
{
    return number == 932 || number == 936 || number == 949 || number == 950;
}

// Numbers without their own case become "windows-" plus the number, so 1251 gives windows-1251.
QByteArray codecName(int number)
{
    switch (number) {
    case 437:
        return "IBM437";
    case 850:
        return "IBM850";
    case 10000:
        return "macintosh";
    case 932:
        return "Shift_JIS";
    case 936:
        return "GBK";
    case 949:
        return "windows-949";
    case 950:
        return "Big5";
    default:
        return "windows-" + QByteArray::number(number);
    }
}

} // namespace

CodePage::CodePage(int number)
{
    const QByteArray name = codecName(number);
    // Bytes below 0x20 keep their value, and the others move to 0xF000 plus the byte, so byte 0x41
    // gives U+F041.
    if (number == 2) { // symbol fonts: the private-use area, as Word maps them
        for (int b = 0; b < 256; ++b)
            m_table[size_t(b)] = char16_t(b < 0x20 ? b : 0xF000 + b);
        return;
    }
    QStringDecoder probe(name.constData());
    // A name that QStringDecoder does not know falls back to windows-1252. If that is also
    // invalid, each byte in the table keeps its own value.
    if (!probe.isValid())
        probe = QStringDecoder("windows-1252");
    if (isDoubleByte(number) && probe.isValid()) {
        m_doubleByte = std::make_unique<QStringDecoder>(name.constData());
        return;
    }
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        // Each byte is decoded on its own. A byte that does not give exactly one UTF-16 unit keeps
        // its own value. resetState stops leftover state from one byte reaching the next.
        const QString s = probe.isValid() ? probe.decode(QByteArrayView(&byte, 1)) : QString();
        m_table[size_t(b)] = s.size() == 1 ? s.at(0).unicode() : char16_t(b);
        probe.resetState();
    }
}

void CodePage::decode(const QByteArray& bytes, QString& out) const
{
    // The state is reset after each call, so an unfinished character at the end of one chunk does
    // not join the next chunk.
    if (m_doubleByte) {
        out += m_doubleByte->decode(bytes);
        m_doubleByte->resetState();
        return;
    }
    for (const char c : bytes)
        out += QChar(m_table[size_t(static_cast<unsigned char>(c))]);
}

// The reference points into an entry held by shared_ptr in the cache, and nothing here removes
// entries.
const CodePage& CodePages::get(int number)
{
    auto it = m_pages.find(number);
    if (it == m_pages.end()) {
        // Once the cache is full, new numbers fall back to 1252. 1252 itself is always admitted,
        // so the fallback recurses at most once.
        if (m_pages.size() >= kMaxCodePages && number != 1252)
            return get(1252);
        it = m_pages.insert(number, std::make_shared<CodePage>(number));
    }
    return *it.value();
}

// Charsets not listed, 0 among them, use the document's code page.
int codePageOfCharset(int charset, int documentCodePage)
{
    switch (charset) {
    case 2:
        return 2;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        return documentCodePage;
    }
}

unsigned char cp1252Byte(char16_t c)
{
    // The reverse table is built once. 0xA0 to 0xFF map to themselves and 0x80 to 0x9F come from
    // the array. Any other character gives 0.
    static const QHash<char16_t, unsigned char> table = [] {
        QHash<char16_t, unsigned char> t;
        static constexpr std::array<char16_t, 32> high = {
            0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
            0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
        for (int i = 0; i < 32; ++i) {
            // Zero entries in the array are slots with no character, and they are skipped.
            if (high[size_t(i)])
                t.insert(high[size_t(i)], static_cast<unsigned char>(0x80 + i));
        }
        for (int c = 0xA0; c <= 0xFF; ++c)
            t.insert(char16_t(c), static_cast<unsigned char>(c));
        return t;
    }();
    return table.value(c, 0);
}

namespace {

struct SymbolCharacter
{
    unsigned char code;
    char16_t unicode;
};

// The characters of Wingdings that word processors use for bullets, check
// boxes and arrows.
constexpr SymbolCharacter kWingdings[] = {
    {0x28, 0x260E}, {0x4A, 0x263A}, {0x4C, 0x2639}, {0x6C, 0x25CF}, {0x6D, 0x274D}, {0x6E, 0x25A0},
    {0x6F, 0x25A1}, {0x71, 0x2751}, {0x72, 0x2752}, {0x75, 0x25C6}, {0x76, 0x2756}, {0x77, 0x2B25},
    {0x9E, 0x00B7}, {0x9F, 0x2022}, {0xA0, 0x25AA}, {0xA1, 0x25CB}, {0xA7, 0x25AA}, {0xA8, 0x25FB},
    {0xAB, 0x2605}, {0xD8, 0x27A2}, {0xE8, 0x2794}, {0xEF, 0x21E6}, {0xF0, 0x21E8}, {0xF1, 0x21E7},
    {0xF2, 0x21E9}, {0xFB, 0x2717}, {0xFC, 0x2713}, {0xFD, 0x2612}, {0xFE, 0x2611},
};

// The Symbol font: Greek letters where Latin ones stand, mathematical signs
// above 0x7f; digits and most punctuation as in ASCII.
constexpr char16_t kSymbolGreekUpper[] = u"ΑΒΧΔΕΦΓΗΙϑΚΛΜΝΟΠΘΡΣΤΥςΩΞΨΖ";
constexpr char16_t kSymbolGreekLower[] = u"αβχδεφγηιϕκλμνοπθρστυϖωξψζ";
constexpr SymbolCharacter kSymbol[] = {
    {0x22, 0x2200}, {0x24, 0x2203}, {0x27, 0x220B}, {0x2A, 0x2217}, {0x2D, 0x2212}, {0x40, 0x2245}, {0x5C, 0x2234},
    {0x5E, 0x22A5}, {0xA2, 0x2032}, {0xA3, 0x2264}, {0xA5, 0x221E}, {0xA6, 0x0192}, {0xA7, 0x2663}, {0xA8, 0x2666},
    {0xA9, 0x2665}, {0xAA, 0x2660}, {0xAB, 0x2194}, {0xAC, 0x2190}, {0xAD, 0x2191}, {0xAE, 0x2192}, {0xAF, 0x2193},
    {0xB0, 0x00B0}, {0xB1, 0x00B1}, {0xB2, 0x2033}, {0xB3, 0x2265}, {0xB4, 0x00D7}, {0xB6, 0x2202}, {0xB7, 0x2022},
    {0xB8, 0x00F7}, {0xB9, 0x2260}, {0xBB, 0x2248}, {0xBC, 0x2026}, {0xC6, 0x2205}, {0xC7, 0x2229}, {0xC8, 0x222A},
    {0xCE, 0x2208}, {0xD0, 0x2220}, {0xD1, 0x2207}, {0xD5, 0x220F}, {0xD6, 0x221A}, {0xD7, 0x22C5}, {0xD8, 0x00AC},
    {0xD9, 0x2227}, {0xDA, 0x2228}, {0xDB, 0x21D4}, {0xDC, 0x21D0}, {0xDD, 0x21D1}, {0xDE, 0x21D2}, {0xDF, 0x21D3},
    {0xE0, 0x25CA}, {0xE5, 0x2211}, {0xF2, 0x222B},
};

// A linear search that gives an empty string when the code is not in the table.
QString lookUp(const SymbolCharacter* begin, const SymbolCharacter* end, int code)
{
    const auto it = std::find_if(begin, end, [&](const SymbolCharacter& c) { return c.code == code; });
    return it == end ? QString() : QString(QChar(it->unicode));
}

} // namespace

bool isSymbolFont(QStringView font)
{
    // Only whole names match, ignoring case.
    for (const QStringView name : {u"Symbol", u"Wingdings", u"Wingdings 2", u"Wingdings 3", u"Webdings"}) {
        if (font.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Only Wingdings and Symbol have tables. The other names that isSymbolFont accepts give empty
// text, as do codes missing from the tables.
QString symbolFontText(QStringView font, int code)
{
    if (font.compare(u"Wingdings", Qt::CaseInsensitive) == 0)
        return lookUp(std::begin(kWingdings), std::end(kWingdings), code);
    if (font.compare(u"Symbol", Qt::CaseInsensitive) != 0)
        return {};
    // Letters pick by position in the Greek strings, so code 'C' gives the third character of
    // kSymbolGreekUpper.
    if (code >= 'A' && code <= 'Z')
        return QString(QChar(kSymbolGreekUpper[code - 'A']));
    if (code >= 'a' && code <= 'z')
        return QString(QChar(kSymbolGreekLower[code - 'a']));
    const QString special = lookUp(std::begin(kSymbol), std::end(kSymbol), code);
    if (!special.isEmpty())
        return special;
    // Printable ASCII that is not in kSymbol stays as it is. Anything else gives empty text.
    if (code >= 0x20 && code < 0x7F)
        return QString(QChar(char16_t(code)));
    return {};
}

} // namespace richtext::rtf
