/*
 * Holds a template's loaded RichTextDocument together with the index of the block that the finder
 * and the bookmark operations use. Every change of the active block, including construction and
 * loading, goes through setActiveBlock, which drops the selection and points the finder at that
 * block's document. selectBookmark sets the selection that selectionToRtf and replaceSelection
 * then act on.
 */
#include "richtext/templatedocument.h"

#include "richtext/bookmarkops.h"
#include "richtext/richtextio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace richtext {

TemplateDocument::TemplateDocument()
{
    setActiveBlock(0);
}

bool TemplateDocument::loadFile(const QString& path, QString* error)
{
    // Emptying first means a file that cannot be opened leaves an empty document, with the finder
    // and selection reset to it.
    m_document.clear();
    setActiveBlock(0);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) {
            const QString fullPath = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
            *error = u"Datei %1 kann nicht geöffnet werden. %2"_s.arg(fullPath, file.errorString());
        }
        return false;
    }
    const bool loaded = load(m_document, file.readAll(), Format::Auto, error);
    if (!loaded)
        m_document.clear();
    // Rebinds the finder and clears the selection for the loaded body, or for the emptied one on
    // failure.
    setActiveBlock(0);
    return loaded;
}

void TemplateDocument::setActiveBlock(int index)
{
    m_active = index;
    m_selection = QTextCursor();
    m_finder.setDocument(active().document.get());
}

bool TemplateDocument::selectBookmark(const QString& name)
{
    m_selection = richtext::selectBookmark(active(), name);
    return !m_selection.isNull();
}

QByteArray TemplateDocument::selectionToRtf() const
{
    if (m_selection.isNull())
        return {};
    return richtext::selectionToRtf(m_document.block(m_active), m_selection);
}

bool TemplateDocument::replaceSelection(const QByteArray& content, QString* error)
{
    if (m_selection.isNull())
        return false;
    return richtext::replaceSelection(active(), m_selection, content, error);
}

bool TemplateDocument::replaceSelection(const QString& content, QString* error)
{
    // Stored texts: RTF is ASCII, plain text any Unicode text.
    return replaceSelection(content.toUtf8(), error);
}

} // namespace richtext
