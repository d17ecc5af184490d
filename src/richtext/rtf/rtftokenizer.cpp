/*
 * Reads RTF bytes left to right with a single cursor, m_pos, which findStart and next both
 * advance; the caller calls findStart once and then calls next until it returns End. Each call to
 * next skips bare line breaks and returns one token: a brace, a run of plain text, a control word
 * with its optional signed number, a control symbol, a \'xx byte, or the raw span after \binN.
 * Text and Binary tokens are views into the input, so the input must outlive them.
 */
#include "richtext/rtf/rtftokenizer.h"

#include <algorithm>

namespace richtext::rtf {

namespace {

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Returns -1 for anything that is not a hex digit, which ends a \'xx escape early.
int hexValue(char h)
{
    if (h >= '0' && h <= '9')
        return h - '0';
    if (h >= 'a' && h <= 'f')
        return h - 'a' + 10;
    if (h >= 'A' && h <= 'F')
        return h - 'A' + 10;
    return -1;
}

// Longer words are no RTF; their rest reads as text.
constexpr qsizetype kMaxWordLength = 32;

} // namespace

bool Tokenizer::findStart()
{
    // Stops at the first '{' or at the end of the input; at the end the slice is empty, startsWith
    // fails, and the result is false.
    while (m_pos < m_data.size() && m_data[m_pos] != '{')
        ++m_pos;
    return m_data.sliced(m_pos).startsWith("{\\rtf");
}

ControlWord Tokenizer::controlWord()
{
    const char* data = m_data.data();
    const qsizetype size = m_data.size();
    const qsizetype start = m_pos;
    // With 40 letters in a row, the first 32 form the word, and the next call reads the other 8 as
    // plain text because they no longer follow a backslash.
    while (m_pos < size && m_pos - start < kMaxWordLength && isLetter(data[m_pos]))
        ++m_pos;
    ControlWord word;
    word.word = lookupWord(std::string_view(data + start, size_t(m_pos - start)));
    bool negative = false;
    if (m_pos < size && data[m_pos] == '-') {
        negative = true;
        ++m_pos;
    }
    qint64 value = 0;
    int digits = 0;
    while (m_pos < size && data[m_pos] >= '0' && data[m_pos] <= '9') {
        // Only the first ten digits count, which keeps value far inside qint64; later digits are
        // consumed but ignored, so \fs123456789012 keeps 1234567890 before the clamp.
        if (digits < 10)
            value = value * 10 + (data[m_pos] - '0');
        ++digits;
        ++m_pos;
    }
    // A lone '-' with no digits gives hasParam false and a param of 0 clamped into the word's
    // range.
    word.hasParam = digits > 0;
    const ParamRange range = paramRange(word.word);
    word.param = int(std::clamp<qint64>(negative ? -value : value, range.min, range.max));
    // A single space after the word is its delimiter and belongs to the word, not to the text that
    // follows.
    if (m_pos < size && data[m_pos] == ' ')
        ++m_pos;
    return word;
}

Token Tokenizer::next()
{
    const char* data = m_data.data();
    const qsizetype size = m_data.size();
    Token token;
    while (m_pos < size) {
        const char c = data[m_pos];
        if (c == '{' || c == '}') {
            ++m_pos;
            token.kind = c == '{' ? Token::GroupStart : Token::GroupEnd;
            return token;
        }
        // Bare CR and LF carry no meaning between tokens and are dropped.
        if (c == '\r' || c == '\n') {
            ++m_pos;
            continue;
        }
        if (c != '\\') {
            const qsizetype start = m_pos;
            while (m_pos < size && data[m_pos] != '{' && data[m_pos] != '}' && data[m_pos] != '\\' &&
                   data[m_pos] != '\r' && data[m_pos] != '\n')
                ++m_pos;
            token.kind = Token::Text;
            token.text = m_data.sliced(start, m_pos - start);
            return token;
        }
        ++m_pos;
        // A backslash as the last byte yields End.
        if (m_pos >= size)
            break;
        const char d = data[m_pos];
        if (isLetter(d)) {
            token.word = controlWord();
            if (token.word.word == W_bin) {
                // Raw bytes follow: picture data or something to skip.
                const qsizetype count =
                    std::clamp<qsizetype>(token.word.hasParam ? token.word.param : 0, 0, size - m_pos);
                // The count is clamped to the bytes left, so \bin with no number or a negative one
                // gives an empty Binary token, and a number that is too large takes the rest of
                // the input.
                token.kind = Token::Binary;
                token.text = m_data.sliced(m_pos, count);
                m_pos += count;
                return token;
            }
            token.kind = Token::Word;
            return token;
        }
        ++m_pos;
        if (d == '\'') {
            int value = 0;
            int taken = 0;
            // Reads at most two hex digits: \'41 gives 0x41, and \'4 followed by a non-hex
            // character gives 4.
            while (taken < 2 && m_pos < size && hexValue(data[m_pos]) >= 0) {
                value = value * 16 + hexValue(data[m_pos++]);
                ++taken;
            }
            if (taken == 0)
                continue; // a broken escape: what follows reads as text
            token.kind = Token::HexByte;
            token.byte = static_cast<unsigned char>(value);
            return token;
        }
        token.kind = Token::Symbol;
        token.symbol = d;
        return token;
    }
    // Leaves the cursor at the end, so repeated calls keep returning End.
    m_pos = size;
    token.kind = Token::End;
    return token;
}

} // namespace richtext::rtf
