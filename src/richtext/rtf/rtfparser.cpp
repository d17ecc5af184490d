#include "richtext/rtf/rtfparser.h"

#include "richtext/rtf/rtfdestinations.h"

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace richtext::rtf {

// The hidden flag is not compared, so a group that differs from its parent only in hidden text
// does not force a new run when it closes.
bool CharState::showsUnlike(const CharState& other) const
{
    return font != other.font || halfPoints != other.halfPoints || bold != other.bold || italic != other.italic ||
           underline != other.underline || strike != other.strike || vertical != other.vertical ||
           foreground != other.foreground || background != other.background || href != other.href ||
           pageField != other.pageField;
}

// The base class does nothing; m_skipping is a plain Destination, so a group routed to it loses
// all its words, text and closes.
void Destination::word(Group&, const ControlWord&) {}

void Destination::text(Group&, QStringView) {}

void Destination::close(const Group&, Group&) {}

Parser::Parser(const QByteArray& data, const RtfLimits& limits)
    : m_tokenizer(data), m_limits(limits), m_skipping(std::make_unique<Destination>(*this)),
      m_body(std::make_unique<BodyText>(*this)), m_fonts(std::make_unique<FontTable>(*this)),
      m_colors(std::make_unique<ColorTable>(*this)), m_styles(std::make_unique<StyleSheet>(*this)),
      m_lists(std::make_unique<ListTable>(*this)), m_overrides(std::make_unique<ListOverrides>(*this)),
      m_numbering(std::make_unique<Numbering>(*this)), m_pictures(std::make_unique<PictureReader>(*this)),
      m_fields(std::make_unique<FieldReader>(*this)), m_bookmarks(std::make_unique<BookmarkReader>(*this)),
      m_shapes(std::make_unique<ShapeReader>(*this))
{
    // Every slot, Dest::Skip included, starts at the skipping handler; only the destinations
    // listed below get a handler of their own.
    m_handlers.fill(m_skipping.get());
    const auto serve = [&](Destination* handler, std::initializer_list<Dest> dests) {
        for (const Dest dest : dests)
            m_handlers[size_t(dest)] = handler;
    };
    serve(m_body.get(), {Dest::Text});
    serve(m_fonts.get(), {Dest::FontTable});
    serve(m_colors.get(), {Dest::ColorTable});
    serve(m_styles.get(), {Dest::StyleSheet, Dest::StyleEntry});
    serve(m_lists.get(), {Dest::ListTable, Dest::List, Dest::ListLevel, Dest::LevelText});
    serve(m_overrides.get(), {Dest::ListOverrideTable, Dest::ListOverride});
    serve(m_numbering.get(), {Dest::Pn});
    serve(m_pictures.get(), {Dest::Pict});
    serve(m_fields.get(), {Dest::FieldInstruction, Dest::Field});
    serve(m_bookmarks.get(), {Dest::BookmarkStart, Dest::BookmarkEnd});
    serve(m_shapes.get(), {Dest::Shape, Dest::ShapeName});
}

Parser::~Parser() = default;

// Only the first error is kept; parse stops at the next token once m_error is set.
void Parser::fail(const QString& error)
{
    if (m_error.isEmpty())
        m_error = error;
}

bool Parser::parse(QString* error)
{
    // Story 0 is the body; headers, footers, text boxes and notes are appended after it.
    document.stories.append(Story{});
    // Colour index 0 starts as an invalid QColor, so \cf0 or \cb0 leaves the colour unset in
    // charFormat until a colour table replaces it.
    document.colors.append(QColor());
    // A base group below the document's own brace, so the stack never empties and top() stays
    // valid.
    m_groups.append(Group{});
    if (!m_tokenizer.findStart()) {
        if (error)
            *error = u"Die Daten sind kein RTF-Dokument."_s;
        return false;
    }
    for (bool reading = true; reading && m_error.isEmpty();) {
        const Token token = m_tokenizer.next();
        switch (token.kind) {
        case Token::End:
            reading = false;
            break;
        case Token::GroupStart:
            reading = pushGroup();
            break;
        case Token::GroupEnd:
            // With only the base group and the document's group left, this brace closes the
            // document.
            if (m_groups.size() <= 2)
                reading = false; // end of the document; whatever follows is ignored
            else
                popGroup();
            break;
        case Token::Word:
            if (token.word.word != W_u)
                flushBytes();
            controlWord(token.word);
            break;
        case Token::Binary:
            // Binary data counts as content, so a control word after it is not the group's first
            // word.
            top().firstWord = false;
            if (top().dest == Dest::Pict)
                m_pictures->binary(token.text);
            break;
        case Token::Symbol:
            // \* changes no text, and escaped braces and backslashes go through text(), which
            // flushes on its own.
            if (token.symbol != '*' && token.symbol != '\\' && token.symbol != '{' && token.symbol != '}')
                flushBytes();
            controlSymbol(token.symbol);
            break;
        case Token::HexByte:
            if (top().dest == Dest::Skip)
                break;
            top().firstWord = false;
            hexByte(token.byte);
            break;
        case Token::Text:
            top().firstWord = false;
            text(token.text);
            break;
        }
    }
    if (!m_error.isEmpty()) {
        if (error)
            *error = m_error;
        return false;
    }
    // Bytes still pending when the tokens end.
    flushBytes();
    // Close what a truncated document left open.
    while (m_groups.size() > 2)
        popGroup();
    // Stories are finished from the last to the body, each with the document group's paragraph
    // state closing its open paragraph.
    for (qsizetype i = document.stories.size() - 1; i >= 0; --i)
        finishStory(document.stories[i], top().para);
    // Footnote text gathered in m_notes ends up after all of the body's items.
    document.stories.first().items.append(std::move(m_notes));
    return true;
}

bool Parser::pushGroup()
{
    flushBytes();
    m_skip = 0;
    // The depth counts the base group too; hitting the limit stops parsing with an error.
    if (m_groups.size() >= m_limits.maxGroupDepth) {
        fail(u"Die RTF-Daten sind zu tief verschachtelt."_s);
        return false;
    }
    Group group = top();
    group.starred = false;
    group.firstWord = true;
    group.opensField = false;
    // The current handler may turn the child's destination into another; by default it keeps the
    // parent's.
    group.dest = handler(group.dest).nested(group.dest);
    m_groups.append(group);
    return true;
}

void Parser::popGroup()
{
    flushBytes();
    m_skip = 0;
    const Group closed = m_groups.takeLast();
    Group& parent = top();
    // The handler of the closed group's destination finishes its entry, with write access to the
    // parent's state.
    handler(closed.dest).close(closed, parent);
    if (closed.opensField)
        m_fields->end();
    // A group that entered a new story closes it here: its open paragraph and table are finished,
    // and a text box or note moves to its host or to m_notes.
    if (closed.story != parent.story) {
        finishStory(document.stories[closed.story], closed.para);
        embed(document.stories[closed.story]);
    }
    // The parent's format applies again, so the next text starts a new run rather than joining the
    // closed group's last one.
    if (closed.ch.showsUnlike(parent.ch))
        ++m_serial;
}

void Parser::controlWord(const ControlWord& word)
{
    Group& group = top();
    const Word w = word.word;
    // Read before it is cleared, for the \* test below.
    const bool firstWord = group.firstWord;
    group.firstWord = false;
    if (group.dest == Dest::Skip)
        return;
    if (m_skip > 0 && group.dest != Dest::Pict) {
        --m_skip; // a control word stands for one character after \uN
        return;
    }
    if (openDestination(group, w))
        return;
    // After \*, a first word that opens no known destination makes the whole group skipped; \cs,
    // \ds and \ts are exempt because style-sheet entries start with \* followed by them.
    if (group.starred && firstWord && !(group.dest == Dest::StyleEntry && (w == W_cs || w == W_ds || w == W_ts))) {
        group.dest = Dest::Skip; // unknown ignorable destination
        return;
    }
    if (w == W_u && group.dest != Dest::Pict) {
        flushBytes();
        const int n = word.param;
        deliverText(QString(QChar(char16_t(n < 0 ? n + 65536 : n))));
        m_skip = group.uc;
        return;
    }
    if (w == W_uc) {
        group.uc = std::clamp(word.param, 0, 16);
        return;
    }
    // Any word that opens no destination goes to the handler of the group's destination.
    handler(group.dest).word(group, word);
}

bool Parser::openDestination(Group& group, Word w)
{
    switch (w) {
    case W_fonttbl:
        group.dest = Dest::FontTable;
        return true;
    case W_colortbl:
        group.dest = Dest::ColorTable;
        // The table lists its own entry 0 (usually the empty "auto" entry before the first ';'),
        // so the placeholder is removed first.
        document.colors.clear();
        return true;
    case W_stylesheet:
        group.dest = Dest::StyleSheet;
        return true;
    case W_listtable:
        group.dest = Dest::ListTable;
        return true;
    case W_list:
    case W_listlevel:
    case W_leveltext:
        // ListTable::open accepts these only when nested in the right parent; otherwise the word
        // goes on to the handler like any other.
        return m_lists->open(group, w);
    case W_listoverridetable:
        group.dest = Dest::ListOverrideTable;
        return true;
    case W_listoverride:
        // Outside an override table the word opens nothing and reaches the current handler.
        if (group.dest != Dest::ListOverrideTable)
            return false;
        group.dest = Dest::ListOverride;
        return true;
    case W_pict:
        // In a shape, the picture is noted and then read like any picture; outside body text and
        // shapes, its group is skipped.
        if (group.dest == Dest::Shape) {
            m_shapes->found();
        } else if (group.dest != Dest::Text) {
            group.dest = Dest::Skip;
            return true;
        }
        group.dest = Dest::Pict;
        m_pictures->start();
        return true;
    case W_shp:
    case W_shpgrp:
    case W_shpinst:
    case W_shptxt:
    case W_shprslt:
    case W_sp:
    case W_sn:
    case W_sv:
    case W_do:
    case W_dptxbxtext:
        m_shapes->open(group, w);
        return true;
    // The group keeps its current destination.
    case W_shppict:
    case W_result:
        return true; // their content reads as text
    case W_fldrslt:
        // A result outside text or a field keeps the group's destination unchanged.
        if (group.dest == Dest::Text || group.dest == Dest::Field)
            m_fields->startResult(group);
        return true;
    case W_fldinst:
        group.dest = Dest::FieldInstruction;
        return true;
    case W_field:
        if (group.dest == Dest::Text || group.dest == Dest::Field)
            m_fields->start(group);
        return true;
    case W_footnote:
        // A footnote inside a note or outside body text is dropped; otherwise it becomes a Note
        // story hosted by the current story.
        if (group.dest != Dest::Text || story().role == Story::Note)
            group.dest = Dest::Skip;
        else
            startEmbeddedStory(group, Story::Note);
        return true;
    case W_bkmkstart:
    case W_bkmkend:
        group.dest = w == W_bkmkstart ? Dest::BookmarkStart : Dest::BookmarkEnd;
        m_bookmarks->start();
        return true;
    case W_orvikprotect:
        // Our mark of a protected paragraph: it holds for the enclosing one.
        if (Group* outer = enclosing())
            outer->para.protection = true;
        group.dest = Dest::Skip;
        return true;
    case W_pn:
        group.dest = Dest::Pn;
        // pnStyle -1 means unset until Numbering::close gives it a default.
        group.para.pnStyle = -1;
        group.para.pnLevel = 1;
        return true;
    case W_pntxtb:
    case W_pntxta:
        // Outside \pn these words open nothing.
        if (group.dest != Dest::Pn)
            return false;
        group.dest = Dest::Skip; // the number's own text before and after: Qt's list draws its own
        return true;
    case W_header:
    case W_footer:
    case W_headerf:
    case W_footerf:
    case W_headerl:
    case W_headerr:
    case W_footerl:
    case W_footerr:
        // Only the body story, in body text, takes headers and footers; one inside another story
        // or table is skipped.
        if (group.dest != Dest::Text || group.story != 0) {
            group.dest = Dest::Skip;
        } else {
            const BlockKind kind = w == W_header    ? BlockKind::Header
                                   : w == W_footer  ? BlockKind::Footer
                                   : w == W_headerf ? BlockKind::HeaderFirst
                                   : w == W_footerf ? BlockKind::FooterFirst
                                   : w == W_headerl ? BlockKind::HeaderLeft
                                   : w == W_headerr ? BlockKind::HeaderRight
                                   : w == W_footerl ? BlockKind::FooterLeft
                                                    : BlockKind::FooterRight;
            startStory(group, kind);
        }
        return true;
    case W_info:
    case W_pntext:
    case W_listtext:
    case W_nonshppict:
    case W_annotation:
    case W_object:
    case W_xe:
    case W_tc:
    case W_txe:
    case W_private:
    case W_revtbl:
    case W_filetbl:
    case W_rsidtbl:
    case W_comment:
    case W_ftnsep:
    case W_ftnsepc:
    case W_aftnsep:
    case W_aftnsepc:
    case W_atnid:
    case W_atnauthor:
    case W_levelnumbers:
    case W_lfolevel:
    case W_objdata:
    case W_datafield:
    case W_template:
    case W_userprops:
    case W_mmathPr:
    case W_themedata:
    case W_colorschememapping:
    case W_latentstyles:
    case W_datastore:
    case W_xmlnstbl:
    case W_generator:
    case W_pgdsctbl:
    case W_docvar:
    case W_wgrffmtfilter:
        group.dest = Dest::Skip;
        return true;
    // Not a destination: controlWord goes on with it.
    default:
        return false;
    }
}

void Parser::bodyWord(Group& group, const ControlWord& word)
{
    // Lets another destination's handler pass a word on as if it stood in body text.
    m_body->word(group, word);
}

void Parser::controlSymbol(char symbol)
{
    Group& group = top();
    if (symbol == '*') {
        // Set even in a skipped group; it only matters for the next word.
        group.starred = true;
        return;
    }
    if (group.dest == Dest::Skip)
        return;
    group.firstWord = false;
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        text(QByteArrayView(&symbol, 1));
        return;
    case '~':
        // \~ non-breaking space, \- soft hyphen, \_ non-breaking hyphen.
        appendSpecial(0x00A0);
        return;
    case '-':
        appendSpecial(0x00AD);
        return;
    case '_':
        appendSpecial(0x2011);
        return;
    case '\n':
    case '\r':
        // A backslash before a line break ends the paragraph.
        if (group.dest == Dest::Text)
            endParagraph();
        return;
    default:
        return;
    }
}

void Parser::applyStyle(int number)
{
    // Words come base style first, so the style's own words come later and win; they run through
    // controlWord and act on the current group.
    const QList<ControlWord> words = m_styles->resolved(number);
    for (const ControlWord& word : words)
        controlWord(word);
}

int Parser::currentCodePage()
{
    // A font of -1 means the document's default font.
    const int font = top().ch.font >= 0 ? top().ch.font : m_defaultFont;
    const int charset = m_fonts->charset(font);
    // An unknown charset falls back to the document's code page, as does a charset with no
    // mapping.
    return charset < 0 ? m_codePage : codePageOfCharset(charset, m_codePage);
}

void Parser::flushBytes()
{
    if (m_bytes.isEmpty())
        return;
    QString decoded;
    // The whole pending run is decoded at once, so the bytes of one multi-byte character, given as
    // consecutive \'xx, decode together.
    m_codePages.get(currentCodePage()).decode(m_bytes, decoded);
    m_bytes.clear();
    deliverText(decoded);
}

void Parser::hexByte(unsigned char byte)
{
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    const Dest dest = top().dest;
    // Picture data is read from plain hex text, not from \'xx, and skipped groups drop bytes.
    if (dest == Dest::Pict || dest == Dest::Skip)
        return;
    m_bytes.append(char(byte));
}

void Parser::text(QByteArrayView text)
{
    if (m_skip > 0) {
        const qsizetype skipped = std::min<qsizetype>(m_skip, text.size());
        m_skip -= int(skipped);
        text = text.sliced(skipped);
        if (text.isEmpty())
            return;
    }
    const Dest dest = top().dest;
    if (dest == Dest::Skip)
        return;
    if (dest == Dest::Pict) {
        m_pictures->hex(text);
        return;
    }
    flushBytes();
    // Plain text outside \'xx is taken as Latin-1; earlier hex bytes are flushed so they come
    // first.
    deliverText(QString::fromLatin1(text));
}

void Parser::deliverText(QStringView text)
{
    if (!text.isEmpty())
        handler(top().dest).text(top(), text);
}

void Parser::appendSpecial(char16_t c)
{
    flushBytes();
    // The bytes are flushed before this character is dropped as a fallback, so they keep their
    // order.
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    deliverText(QStringView(&c, 1));
}

} // namespace richtext::rtf
