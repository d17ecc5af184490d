#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringDecoder>

#include <array>
#include <memory>

// The code pages of \'xx escapes: the document's (\ansicpg, \mac, \pc) and
// those of the fonts' character sets (\fcharset) as read; cp1252 as written.
namespace richtext::rtf {

// Decodes the bytes of \'xx escapes in one code page.
class CodePage
{
public:
    explicit CodePage(int number);

    void decode(const QByteArray& bytes, QString& out) const;

private:
    std::array<char16_t, 256> m_table{};
    std::unique_ptr<QStringDecoder> m_doubleByte;
};

// The code pages met so far, each built once.
class CodePages
{
public:
    // Code pages in use at once; more (only in hostile input) fall back to cp1252.
    static constexpr int kMaxCodePages = 32;

    const CodePage& get(int number);

private:
    QHash<int, std::shared_ptr<CodePage>> m_pages;
};

// The code page of a font's \fcharset; `documentCodePage` for the ANSI and
// default character sets and for those we do not know.
int codePageOfCharset(int charset, int documentCodePage);

// The cp1252 byte of `c` for the characters cp1252 holds above 0x7f; 0 for
// the others.
unsigned char cp1252Byte(char16_t c);

// Fonts whose characters are pictures, not letters (Symbol, Wingdings, ...).
bool isSymbolFont(QStringView font);
// The Unicode character that character `code` of such a font shows, where
// there is one; empty otherwise.
QString symbolFontText(QStringView font, int code);

} // namespace richtext::rtf
