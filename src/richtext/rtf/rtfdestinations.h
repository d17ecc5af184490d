#pragma once

#include "richtext/rtf/rtfparser.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

// The handlers of the destinations, one each: what a control word or a piece
// of text does in the body text, the font, colour, style and list tables, the
// old-style numbering, pictures, fields, bookmarks and drawing objects.
namespace richtext::rtf {

// The text itself, with its character, paragraph and table formatting and the
// document's settings.
class BodyText : public Destination
{
public:
    using Destination::Destination;
    void word(Group& group, const ControlWord& word) override;
    void text(Group& group, QStringView text) override;

    // The definition of the table row being read.
    const RowDef& row() const { return m_row; }

private:
    bool characterWord(CharState& c, const ControlWord& word);
    bool paragraphWord(ParaState& p, const ControlWord& word);
    bool tableWord(const ControlWord& word);
    bool documentWord(const ControlWord& word);

    RowDef m_row;
    CellDef m_cell;
    int m_cellBorder = -1; // the cell side that \brdr words describe
};

class FontTable : public Destination
{
public:
    using Destination::Destination;
    void word(Group& group, const ControlWord& word) override;
    void text(Group& group, QStringView text) override;
    void close(const Group& closed, Group& parent) override;

    QString family(int font) const { return m_families.value(font); }
    // The font's \fcharset, -1 when it has none.
    int charset(int font) const { return m_charsets.value(font, -1); }

private:
    void add();

    QHash<int, QString> m_families;
    QHash<int, int> m_charsets;
    int m_number = -1;
    QString m_name;
};

class ColorTable : public Destination
{
public:
    using Destination::Destination;
    void word(Group& group, const ControlWord& word) override;
    void text(Group& group, QStringView text) override;

private:
    int m_red = -1, m_green = -1, m_blue = -1;
};

class StyleSheet : public Destination
{
public:
    using Destination::Destination;
    Dest nested(Dest dest) const override { return dest == Dest::StyleSheet ? Dest::StyleEntry : dest; }
    void word(Group& group, const ControlWord& word) override;
    void close(const Group& closed, Group& parent) override;

    // The words of style `number` (character styles: -1 - n), those of the
    // styles it is based on first.
    QList<ControlWord> resolved(int number);

private:
    struct Style
    {
        QList<ControlWord> words;
        int basedOn = -1;
    };
    QList<ControlWord> chain(int number, int depth) const;

    QHash<int, Style> m_styles;
    QHash<int, QList<ControlWord>> m_resolved;
    Style m_style;
    int m_number = 0;
};

// \listtable: the lists' levels by \listid.
class ListTable : public Destination
{
public:
    using Destination::Destination;
    // \list, \listlevel and \leveltext open their destination inside the one
    // before; elsewhere they are no destination.
    bool open(Group& group, Word word);
    void word(Group& group, const ControlWord& word) override;
    void text(Group& group, QStringView text) override;
    void close(const Group& closed, Group& parent) override;

private:
    QList<ListLevel> m_levels;
    ListLevel m_level;
    int m_listId = 0;
    QString m_text;
};

// \listoverridetable: which list each \ls number shows.
class ListOverrides : public Destination
{
public:
    using Destination::Destination;
    void word(Group& group, const ControlWord& word) override;
    void close(const Group& closed, Group& parent) override;

private:
    int m_list = 0;
    int m_number = 0;
};

// Old-style paragraph numbering (\pn): it holds for the paragraph that
// contains the group.
class Numbering : public Destination
{
public:
    using Destination::Destination;
    // Groups inside \pn other than \pntxta/\pntxtb are skipped.
    Dest nested(Dest) const override { return Dest::Skip; }
    void word(Group& group, const ControlWord& word) override;
    void close(const Group& closed, Group& parent) override;
};

// \pict: PNG and JPEG pictures become picture runs; metafiles and the rest
// are left out.
class PictureReader : public Destination
{
public:
    using Destination::Destination;
    void start();
    void word(Group& group, const ControlWord& word) override;
    void close(const Group& closed, Group& parent) override;
    void hex(QByteArrayView digits);
    void binary(QByteArrayView bytes);

private:
    struct Picture
    {
        QByteArray kind;
        QByteArray data;
        bool tooBig = false;
        int picw = 0, pich = 0, goalW = 0, goalH = 0, scaleX = 100, scaleY = 100;
        int pendingNibble = -1;
    };
    // Drops the picture when `adding` more bytes would make it too big.
    void dropIfTooBig(qsizetype adding);

    std::unique_ptr<Picture> m_picture;
};

// Fields show their result; a HYPERLINK field turns its result into a link,
// a SYMBOL field shows its character instead.
class FieldReader : public Destination
{
public:
    using Destination::Destination;
    // A field starts in `group`; end() when that group closes.
    void start(Group& group);
    void end();
    void word(Group& group, const ControlWord& word) override;
    void text(Group& group, QStringView text) override;
    // The field's result starts in `group`.
    void startResult(Group& group);

private:
    struct Field
    {
        QString instruction;
        bool hasResult = false;
    };
    // The character of a SYMBOL field, false for other fields.
    bool symbol(const QString& instruction);

    QList<Field> m_fields; // nested fields, the innermost last
};

class BookmarkReader : public Destination
{
public:
    using Destination::Destination;
    void start() { m_name.clear(); }
    void text(Group& group, QStringView text) override;
    void close(const Group& closed, Group& parent) override;

private:
    QString m_name;
};

// Drawing objects: shapes (\shp, \shpgrp), their properties (\sp) and old
// drawing objects (\do). Nothing of them becomes text but their pictures, the
// text of their text boxes (\shptxt, \dptxbxtext) and the text a shape shows
// (the property gtextUNICODE); a shape's result (\shprslt) is read only when
// the shape gave none of these.
class ShapeReader : public Destination
{
public:
    using Destination::Destination;
    void open(Group& group, Word word);
    void text(Group& group, QStringView text) override;
    // The shape brought a picture.
    void found() { m_found = true; }

private:
    bool m_found = false;
    QString m_property; // the name of the property being read
};

} // namespace richtext::rtf
