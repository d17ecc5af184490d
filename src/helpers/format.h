#pragma once

#include "helpers/errors.h"

#include <QList>
#include <QString>

// The conversion error of the window library's Format: a format that does not
// fit its arguments.
class EConvertError : public OrvikError
{
public:
    using OrvikError::OrvikError;
};

// The window library's Format for integer arguments, interpreted here so that no
// text ever reaches a printf: "%%" and "%[-][width][.precision]d" are understood;
// any other directive, or a directive without an argument left, throws
// EConvertError. Arguments left over are ignored, as Format does.
QString FormatIntegers(const QString& format, const QList<int>& args);

// Whether two texts are equal when only the letters A to Z count the same in
// either case, as the window library compares texts ("Ä" and "ä" stay apart).
bool sameIgnoringAsciiCase(QStringView a, QStringView b);

// The text without what a one-line entry can neither show nor print: control
// characters (C0, DEL, C1; tabs and line breaks among them), line and
// paragraph separators, and Unicode's invisible format characters (direction
// marks and overrides, zero-width spaces and joiners, the byte-order mark,
// the soft hyphen). Letters, marks, digits, punctuation and spaces stay.
QString printableLine(QStringView text);
