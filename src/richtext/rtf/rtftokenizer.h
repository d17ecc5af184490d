#pragma once

#include "richtext/rtf/rtfkeywords.h"

#include <QByteArrayView>

// Splits RTF bytes into groups, control words and symbols, \'xx bytes, runs
// of text and the raw bytes of \bin.
namespace richtext::rtf {

struct Token
{
    enum Kind : unsigned char
    {
        End,
        GroupStart,
        GroupEnd,
        Word,    // `word`
        Symbol,  // `symbol`: \* \~ \- \_ \\ \{ \} and the rest
        HexByte, // `byte`: \'xx
        Text,    // `text`: a run without braces, backslashes and line breaks
        Binary,  // `text`: the raw bytes after \binN
    };
    Kind kind = End;
    ControlWord word;
    char symbol = 0;
    unsigned char byte = 0;
    QByteArrayView text;
};

class Tokenizer
{
public:
    explicit Tokenizer(QByteArrayView data) : m_data(data) {}

    // Skips what precedes the first group (a byte-order mark, blanks); false
    // when no "{\rtf" follows.
    bool findStart();
    Token next();

private:
    ControlWord controlWord();

    QByteArrayView m_data;
    qsizetype m_pos = 0;
};

} // namespace richtext::rtf
