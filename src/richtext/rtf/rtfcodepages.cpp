#include "richtext/rtf/rtfcodepages.h"

namespace richtext::rtf {

namespace {

bool isDoubleByte(int number)
{
    return number == 932 || number == 936 || number == 949 || number == 950;
}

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
    if (number == 2) { // symbol fonts: the private-use area, as Word maps them
        for (int b = 0; b < 256; ++b)
            m_table[size_t(b)] = char16_t(b < 0x20 ? b : 0xF000 + b);
        return;
    }
    QStringDecoder probe(name.constData());
    if (!probe.isValid())
        probe = QStringDecoder("windows-1252");
    if (isDoubleByte(number) && probe.isValid()) {
        m_doubleByte = std::make_unique<QStringDecoder>(name.constData());
        return;
    }
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const QString s = probe.isValid() ? probe.decode(QByteArrayView(&byte, 1)) : QString();
        m_table[size_t(b)] = s.size() == 1 ? s.at(0).unicode() : char16_t(b);
        probe.resetState();
    }
}

void CodePage::decode(const QByteArray& bytes, QString& out) const
{
    if (m_doubleByte) {
        out += m_doubleByte->decode(bytes);
        m_doubleByte->resetState();
        return;
    }
    for (const char c : bytes)
        out += QChar(m_table[size_t(static_cast<unsigned char>(c))]);
}

const CodePage& CodePages::get(int number)
{
    auto it = m_pages.find(number);
    if (it == m_pages.end()) {
        if (m_pages.size() >= kMaxCodePages && number != 1252)
            return get(1252);
        it = m_pages.insert(number, std::make_shared<CodePage>(number));
    }
    return *it.value();
}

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

} // namespace richtext::rtf
