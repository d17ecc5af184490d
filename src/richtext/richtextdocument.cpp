#include "richtext/richtextdocument.h"

namespace richtext {

RichTextDocument::RichTextDocument()
{
    addBlock(BlockKind::Body);
}

RichTextDocument::~RichTextDocument() = default;
RichTextDocument::RichTextDocument(RichTextDocument&&) noexcept = default;
RichTextDocument& RichTextDocument::operator=(RichTextDocument&&) noexcept = default;

int RichTextDocument::blockCount() const
{
    return int(m_blocks.size());
}

TextBlock& RichTextDocument::block(int index)
{
    return *m_blocks.at(index);
}

const TextBlock& RichTextDocument::block(int index) const
{
    return *m_blocks.at(index);
}

TextBlock& RichTextDocument::addBlock(BlockKind kind)
{
    auto block = std::make_shared<TextBlock>();
    block->kind = kind;
    block->document = std::make_unique<QTextDocument>();
    m_blocks.append(block);
    return *block;
}

} // namespace richtext
