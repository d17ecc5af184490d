#pragma once

#include "richtext/rtf/rtf.h"
#include "richtext/rtf/rtfcodepages.h"
#include "richtext/rtf/rtfmodel.h"
#include "richtext/rtf/rtftokenizer.h"

#include <QList>
#include <QStringView>
#include <QTextCharFormat>

#include <array>
#include <memory>

// Reads RTF into a ParsedDocument. The parser keeps the group stack and
// hands every control word and every piece of text to the handler of the
// destination it stands in.
namespace richtext::rtf {

enum class Dest : unsigned char
{
    Text,
    Skip,
    FontTable,
    ColorTable,
    StyleSheet,
    StyleEntry,
    ListTable,
    List,
    ListLevel,
    LevelText,
    ListOverrideTable,
    ListOverride,
    Pict,
    FieldInstruction,
    BookmarkStart,
    BookmarkEnd,
    Pn,
    PnTextBefore,
    PnTextAfter,
    Shape,     // a drawing object: only its picture and text boxes are read
    ShapeName, // the name of a shape's property (\sn)
    Field,     // a field's group: its result is the text
    Count
};

struct CharState
{
    int font = -1; // -1: the document's default font
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    int vertical = 0; // 1 superscript, 2 subscript
    int foreground = 0;
    int background = 0;
    QString href;
    QString pageField; // "PAGE" or "NUMPAGES" in the result of such a field

    // Differs in what the characters' format shows.
    bool showsUnlike(const CharState& other) const;
};

struct Group
{
    Dest dest = Dest::Text;
    CharState ch;
    ParaState para;
    int uc = 1;
    int story = 0; // index into the stories
    bool starred = false;
    bool firstWord = true;
    bool opensField = false; // the field ends with this group
};

class Parser;

// What one destination does with what stands in it.
class Destination
{
public:
    explicit Destination(Parser& parser) : m_parser(parser) {}
    virtual ~Destination() = default;
    Destination(const Destination&) = delete;
    Destination& operator=(const Destination&) = delete;

    // The destination of a group that opens inside this one.
    virtual Dest nested(Dest dest) const { return dest; }
    virtual void word(Group& group, const ControlWord& word);
    virtual void text(Group& group, QStringView text);
    // The group of `closed` ends; `parent` is the group that holds it.
    virtual void close(const Group& closed, Group& parent);

protected:
    Parser& m_parser;
};

class BodyText;
class FontTable;
class StyleSheet;
class ListTable;
class Numbering;
class PictureReader;
class FieldReader;
class BookmarkReader;
class ShapeReader;

class Parser
{
public:
    Parser(const QByteArray& data, const RtfLimits& limits);
    ~Parser();

    bool parse(QString* error);

    ParsedDocument document;

    // For the destinations' handlers.
    const RtfLimits& limits() const { return m_limits; }
    Group& top() { return m_groups.back(); }
    // The group that holds the current one; null at the document's level.
    Group* enclosing() { return m_groups.size() > 2 ? &m_groups[m_groups.size() - 2] : nullptr; }
    Story& story() { return document.stories[top().story]; }
    void setDefaultFont(int font) { m_defaultFont = font; }
    void setDocumentCodePage(int codePage) { m_codePage = codePage; }
    // The character state changed: runs after this get a format of their own.
    void characterChanged() { ++m_serial; }
    QTextCharFormat charFormat();
    // Counts a paragraph, cell, picture or bookmark against the limit.
    bool countItem();
    void fail(const QString& error);
    void appendRun(Run run);
    // Body text of the current story, in the current character format.
    void appendText(QStringView text);
    void flushBytes();
    // A character that a control word or symbol stands for.
    void appendSpecial(char16_t c);
    // Starts a header or footer story in `group`.
    void startStory(Group& group, BlockKind kind);
    // Starts the story of a text box or a footnote in `group`.
    void startEmbeddedStory(Group& group, Story::Role role);
    // The number of a footnote: a new one in the text, the same in its note.
    void footnoteMark();
    // A character of its own, in `family` when given.
    void appendSymbol(const QString& text, const QString& family);
    // A word of the text destination, where another destination holds text.
    void bodyWord(Group& group, const ControlWord& word);
    // Replays the words of a paragraph or character style.
    void applyStyle(int number);
    // Ends the current paragraph, cell or row of the current story.
    void endParagraph();
    void endCell();
    void endRow();

    CodePages& codePages() { return m_codePages; }

private:
    Destination& handler(Dest dest) { return *m_handlers[size_t(dest)]; }
    bool pushGroup();
    void popGroup();
    void controlWord(const ControlWord& word);
    void controlSymbol(char symbol);
    bool openDestination(Group& group, Word word);
    void text(QByteArrayView text);
    void hexByte(unsigned char byte);
    // Text for the current destination, whatever it is.
    void deliverText(QStringView text);
    int currentCodePage();
    void enterStory(Group& group, Story story);
    void closeParagraph(Story& story, const ParaState& para);
    // Text boxes of the paragraph just closed follow it.
    void placeFloating(Story& story, bool inTable);
    // Moves a finished text box or note to where its text goes.
    void embed(Story& story);
    void flushTable(Story& story);
    void finishStory(Story& story, const ParaState& para);

    Tokenizer m_tokenizer;
    const RtfLimits m_limits;
    QList<Group> m_groups;
    QString m_error;
    qsizetype m_chars = 0;
    qsizetype m_items = 0;

    int m_defaultFont = -1;
    int m_codePage = 1252;
    CodePages m_codePages;
    QByteArray m_bytes; // pending \'xx bytes
    int m_skip = 0;     // characters still to skip after \uN

    quint64 m_serial = 1; // changes whenever the character state may change
    quint64 m_formatSerial = 0;
    QTextCharFormat m_format;

    QList<Item> m_notes; // footnotes and endnotes: after the body
    int m_noteNumber = 0;

    std::unique_ptr<Destination> m_skipping;
    std::unique_ptr<BodyText> m_body;
    std::unique_ptr<FontTable> m_fonts;
    std::unique_ptr<Destination> m_colors;
    std::unique_ptr<StyleSheet> m_styles;
    std::unique_ptr<ListTable> m_lists;
    std::unique_ptr<Destination> m_overrides;
    std::unique_ptr<Numbering> m_numbering;
    std::unique_ptr<PictureReader> m_pictures;
    std::unique_ptr<FieldReader> m_fields;
    std::unique_ptr<BookmarkReader> m_bookmarks;
    std::unique_ptr<ShapeReader> m_shapes;
    std::array<Destination*, size_t(Dest::Count)> m_handlers{};
};

} // namespace richtext::rtf
