#pragma once

#include "richtext/richtextdocument.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QSize>
#include <QString>
#include <QTextCharFormat>

#include <array>
#include <variant>

// What the RTF parser reads and the document builder writes into a
// QTextDocument: paragraphs of runs and tables of cells, per story (the body,
// each header and footer), with the document's tables they refer to.
namespace richtext::rtf {

// RTF indents list levels by half an inch each.
constexpr int kListLevelTwips = 720;
// \levelnfc numbers of a bullet and of a level without a marker.
constexpr int kNfcBullet = 23;
constexpr int kNfcNone = 255;

struct ParaState
{
    Qt::Alignment align = Qt::AlignLeft;
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0;
    bool slMult = false;
    int background = 0;
    bool inTable = false;
    int ls = 0, ilvl = 0;
    bool pageBreakBefore = false;
    bool keepTogether = false;
    bool keepWithNext = false;
    bool protection = false;
    // Old-style (\pn) numbering: -1 none, else the style as a \levelnfc
    // number; level 1..9.
    int pnStyle = -1;
    int pnLevel = 1;
};

struct Run
{
    enum Kind
    {
        Text,
        Picture,
        BookmarkStart,
        BookmarkEnd
    } kind = Text;
    QString text; // text, or the bookmark's name
    QTextCharFormat format;
    QByteArray picture;
    QSize pictureTwips;
    quint64 serial = 0; // runs of one serial share their format
};

struct Paragraph
{
    ParaState props;
    QList<Run> runs;
};

struct CellDef
{
    int right = 0;
    int vmerge = 0;              // 1 first of a vertical merge, 2 continued
    bool hmerged = false;        // \clmrg: continues the cell before it
    std::array<int, 4> border{}; // top, left, bottom, right: width in twips, 0 none
    std::array<int, 4> borderColor{};
    int background = 0;
    int valign = 0; // 0 top, 1 centre, 2 bottom
};

struct RowDef
{
    QList<CellDef> cells;
    int gap = 0;
    int left = 0;
    int align = 0; // 0 left, 1 centre, 2 right
};

struct Cell
{
    QList<Paragraph> paragraphs;
};

struct Row
{
    RowDef def;
    QList<Cell> cells;
};

struct Table
{
    QList<Row> rows;
};

using Item = std::variant<Paragraph, Table>;

struct ListLevel
{
    int nfc = kNfcBullet;
    QString text; // \leveltext: a length, then text with level placeholders (< 9)
};

// One flow of text: the body, one header/footer, or the text of a text box
// or a footnote, which end up in another story. While it is read, the
// paragraph and table row being filled.
struct Story
{
    enum Role
    {
        Block,   // a block of the document: body, header, footer
        TextBox, // placed after the paragraph that holds the text box
        Note,    // a footnote or endnote: placed at the end of the body
    };
    BlockKind kind = BlockKind::Body;
    Role role = Block;
    int host = -1; // a text box's story: where its text goes
    QList<Item> items;
    // Text boxes of the paragraph being read: they follow it.
    QList<Item> floating;
    Paragraph current;
    bool hasCurrent = false;
    Table table;
    QList<Cell> rowCells;
    QList<Paragraph> cellParagraphs;
};

struct ParsedDocument
{
    QList<Story> stories; // the body first; only blocks hold items once read
    QList<QColor> colors; // index 0: auto

    // The colour table's entry `index`; invalid for "auto" and for an index
    // the table lacks.
    QColor color(int index) const { return index > 0 ? colors.value(index) : QColor(); }
    QHash<int, QList<ListLevel>> listsById;
    QHash<int, int> listOfOverride; // \ls number -> \listid
    PageSettings page;
};

} // namespace richtext::rtf
