/*
 * Builds a complete RTF file from a body text and optional header and footer stories.
 * writeDocument writes the section start, then each header or footer story in its own destination
 * group, then the body, all into one buffer through a single WriteContext, so the stories fill the
 * shared font, colour and list tables before they are written. assemble then builds the file head
 * with those tables and the page settings, and places it before the stories.
 */
#include "richtext/rtf/rtfwritecontext.h"
#include "richtext/rtf/rtfwriteparts.h"

#include <QTextBlock>
#include <QTextDocument>

namespace richtext::rtf {

namespace {

// Body returns nullptr, so body-kind blocks are skipped in the story loop; the body is written
// separately.
const char* storyDestination(BlockKind kind)
{
    switch (kind) {
    case BlockKind::Header:
        return "{\\header ";
    case BlockKind::Footer:
        return "{\\footer ";
    case BlockKind::HeaderFirst:
        return "{\\headerf ";
    case BlockKind::FooterFirst:
        return "{\\footerf ";
    case BlockKind::HeaderLeft:
        return "{\\headerl ";
    case BlockKind::HeaderRight:
        return "{\\headerr ";
    case BlockKind::FooterLeft:
        return "{\\footerl ";
    case BlockKind::FooterRight:
        return "{\\footerr ";
    case BlockKind::Body:
        break;
    }
    return nullptr;
}

// Room for the whole output at once: large documents are mostly pictures,
// which take twice their size in hex.
qsizetype estimatedSize(const QTextDocument& document)
{
    // Allows roughly three bytes per character and 64 per paragraph on top of a fixed head.
    qsizetype size = 4096 + qsizetype(document.characterCount()) * 3 + document.blockCount() * 64;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat cf = it.fragment().charFormat();
            if (cf.isImageFormat())
                size += cf.property(PictureData).toByteArray().size() * 21 / 10 + 128;
            else
                size += 48; // the run's group and formatting
        }
    }
    return size;
}

// The head (the tables the stories filled, the page) before the stories,
// joined in one allocation: the stories are most of the output.
QByteArray assemble(WriteContext& context, const QByteArray& stories, const QTextDocument& body)
{
    QByteArray out;
    out.append("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\\deflang1031\r\n");
    context.setOutput(out);
    // Adds the default font's family when no story used it, so the font table is never empty.
    context.fontIndex(body.defaultFont().family()); // makes sure there is an \f0
    context.writeFontTable();
    context.writeColorTable();
    context.lists().writeTables(context);
    out.append("{\\*\\generator Orvik;}");
    if (context.options().native)
        out.append("{\\*\\orviknative 1}");
    const PageSettings& page = context.page();
    context.word("\\paperw", page.widthTwips);
    context.word("\\paperh", page.heightTwips);
    context.word("\\margl", page.marginLeftTwips);
    context.word("\\margr", page.marginRightTwips);
    context.word("\\margt", page.marginTopTwips);
    context.word("\\margb", page.marginBottomTwips);
    out.append("\r\n");
    QByteArray whole;
    // The extra 3 bytes are the closing "}\r\n".
    whole.reserve(out.size() + stories.size() + 3);
    whole.append(out);
    whole.append(stories);
    whole.append("}\r\n");
    return whole;
}

} // namespace

QByteArray writeDocument(const QTextDocument& body, const QList<Bookmark>& bookmarks, const RichTextDocument* further,
                         const PageSettings& page, const RtfWriteOptions& options)
{
    WriteContext context(page, options);
    QByteArray stories;
    stories.reserve(estimatedSize(body) + (further ? 4096 : 0));
    stories.append("\\sectd");
    // \titlepg is written only when a first-page header or footer exists, so that those stories
    // are shown.
    if (further && (further->findBlock(BlockKind::HeaderFirst) || further->findBlock(BlockKind::FooterFirst)))
        stories.append("\\titlepg");
    stories.append("\r\n");
    if (further) {
        // Starts at block 1; only blocks whose kind maps to a header or footer destination are
        // written.
        for (int i = 1; i < further->blockCount(); ++i) {
            const TextBlock& block = further->block(i);
            const char* destination = storyDestination(block.kind);
            if (!destination)
                continue;
            stories.append(destination);
            writeText(context, *block.document, block.bookmarks, stories);
            stories.append("}\r\n");
        }
    }
    // The body goes last, after all header and footer groups, as the section's main text.
    writeText(context, body, bookmarks, stories);
    return assemble(context, stories, body);
}

} // namespace richtext::rtf
