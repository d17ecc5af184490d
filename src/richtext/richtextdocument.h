#pragma once

#include <QList>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QTextDocument>
#include <QTextFormat>

#include <memory>

// The document model that editors, stored report texts and print templates
// share: a body and further text blocks (headers, footers), each a
// QTextDocument, and the page they are laid out on.
namespace richtext {

// Properties kept on the formats of a QTextDocument.
enum Property {
    // QTextImageFormat: the picture's original bytes, written back unchanged.
    PictureData = QTextFormat::UserProperty + 1,
    // QTextImageFormat: "jpeg" or "png".
    PictureKind,
    // QTextImageFormat: display size in twips (QSize), kept exactly.
    PictureTwips,
};

// 1 inch = 1440 twips; a point is 20 twips.
constexpr double kTwipsPerInch = 1440.0;

struct PageSettings
{
    int widthTwips = 11906; // A4
    int heightTwips = 16838;
    int marginLeftTwips = 57;
    int marginRightTwips = 57;
    int marginTopTwips = 57;
    int marginBottomTwips = 57;
};

enum class BlockKind { Body, Header, Footer, HeaderFirst, FooterFirst, HeaderLeft, HeaderRight, FooterLeft, FooterRight };

// A named range in one text block. Positions follow edits of the block
// (RichTextDocument keeps them current through QTextDocument::contentsChange).
struct Bookmark
{
    QString name;
    int start = 0; // first character inside the bookmark
    int end = 0;   // one past the last character inside
};

struct TextBlock
{
    BlockKind kind = BlockKind::Body;
    std::unique_ptr<QTextDocument> document;
    QList<Bookmark> bookmarks;
};

class RichTextDocument
{
public:
    RichTextDocument();
    ~RichTextDocument();
    RichTextDocument(RichTextDocument&&) noexcept;
    RichTextDocument& operator=(RichTextDocument&&) noexcept;

    // Block 0 is always the body.
    int blockCount() const;
    TextBlock& block(int index);
    const TextBlock& block(int index) const;
    TextBlock& body() { return block(0); }
    TextBlock& addBlock(BlockKind kind);

    PageSettings page;

private:
    QList<std::shared_ptr<TextBlock>> m_blocks;
};

} // namespace richtext
