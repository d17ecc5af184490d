/*
 * Shows the body of a RichTextDocument in a QTextEdit laid out as sheets of paper. applyPage turns
 * the document's page settings from twips into pixels for the root frame's margins, the wrap width
 * and the page size. paintEvent draws one white sheet per laid-out page beneath the text. Loading
 * reads into a separate RichTextDocument that adopt swaps in, so the shown QTextDocument changes
 * before the old one is destroyed. Text-changing key presses, cut, paste, drops and pictures first
 * ask touchesProtected and give up when protected text would change.
 */
#include "richtext/widgets/richtexteditor.h"

#include "richtext/editoperations.h"
#include "richtext/htmltables.h"
#include "richtext/picturecache.h"
#include "richtext/pictures.h"
#include "richtext/richtextio.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextFrame>

#include <cmath>

using namespace Qt::StringLiterals;

namespace richtext {

namespace {

// Grey of the desk around the sheets, also drawn as the one-pixel line where a sheet begins.
const QColor kDeskColour(0x80, 0x80, 0x80);

// Tells whether a key press would change the text, so keyPressEvent can refuse it in protected
// paragraphs. That covers the standard editing shortcuts, the deleting, line-breaking and Tab
// keys, and any printable character typed without Ctrl; arrow keys and Ctrl+C, for example, give
// false.
bool changesText(const QKeyEvent* event)
{
    if (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste) ||
        event->matches(QKeySequence::Delete) || event->matches(QKeySequence::DeleteEndOfWord) ||
        event->matches(QKeySequence::DeleteStartOfWord) || event->matches(QKeySequence::DeleteEndOfLine) ||
        event->matches(QKeySequence::DeleteCompleteLine) || event->matches(QKeySequence::InsertParagraphSeparator) ||
        event->matches(QKeySequence::InsertLineSeparator))
        return true;
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        return true;
    default:
        break;
    }
    const QString text = event->text();
    // A Ctrl combination with a printable text is a shortcut, not typing.
    return !text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & Qt::ControlModifier);
}

} // namespace

// Wrapping at a fixed pixel width makes lines break at the paper's width rather than the
// viewport's. The viewport's base colour becomes the grey desk, with black text so it reads on the
// white sheets; showBody then binds and shapes the empty document.
RichTextEditor::RichTextEditor(QWidget* parent)
    : QTextEdit(parent), m_document(std::make_unique<RichTextDocument>()),
      m_pictures(std::make_shared<PictureCache>(0, qsizetype(64) * 1024 * 1024)), m_defaultFont(u"Arial"_s)
{
    m_defaultFont.setPointSizeF(10);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    QPalette desk = viewport()->palette();
    desk.setColor(QPalette::Base, kDeskColour);
    desk.setColor(QPalette::Text, Qt::black);
    viewport()->setPalette(desk);
    showBody();
}

RichTextEditor::~RichTextEditor()
{
    // The QTextEdit must let go of the body before the body goes.
    QTextEdit::setDocument(nullptr);
}

// Binds the body only when the editor does not show it already, then draws its pictures through
// the cache and applies the page.
void RichTextEditor::showBody()
{
    QTextDocument* body = m_document->body().document.get();
    if (document() != body)
        QTextEdit::setDocument(body);
    drawPicturesFrom(*body, m_pictures);
    applyPage();
}

// Pushes the page settings into the shown document: default font, margins in fractional pixels,
// wrap width in whole pixels, then the page size. It runs after every change of document, since a
// new QTextDocument carries none of it.
void RichTextEditor::applyPage()
{
    QTextDocument* body = document();
    body->setDefaultFont(m_defaultFont);
    const PageSettings& page = m_document->page;
    // Document lengths are pixels at 96 dpi, whatever the screen.
    QTextFrameFormat frame = body->rootFrame()->frameFormat();
    frame.setLeftMargin(page.marginLeftTwips / kTwipsPerPixel);
    frame.setRightMargin(page.marginRightTwips / kTwipsPerPixel);
    frame.setTopMargin(page.marginTopTwips / kTwipsPerPixel);
    frame.setBottomMargin(page.marginBottomTwips / kTwipsPerPixel);
    // Paper margins are no edit the user could undo.
    body->setUndoRedoEnabled(false);
    body->rootFrame()->setFrameFormat(frame);
    body->setUndoRedoEnabled(true);
    // The wrap width is the whole paper width; the root frame's margins keep the text inside them.
    setLineWrapColumnOrWidth(twipsToPixels(page.widthTwips));
    paginate();
    viewport()->update();
}

// The width is rounded like the wrap width so text and paper agree; the height stays fractional,
// and paperRect rounds it per sheet.
QSizeF RichTextEditor::pageSizePixels() const
{
    return QSizeF(twipsToPixels(m_document->page.widthTwips), m_document->page.heightTwips / kTwipsPerPixel);
}

// QTextEdit lays its document out as one endless page whenever it relayouts
// (resize, wrap width, new document); the paper wants pages, so that lines
// break to the next sheet between the margins as they will print.
void RichTextEditor::paginate()
{
    // Only a real change is set, since each setPageSize starts a new layout.
    if (document()->pageSize() != pageSizePixels())
        document()->setPageSize(pageSizePixels());
}

void RichTextEditor::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    // The base handler runs first, as it may lay the document out again; the page size is then
    // reasserted.
    paginate();
}

void RichTextEditor::changeEvent(QEvent* event)
{
    QTextEdit::changeEvent(event);
    // QTextEdit hands its own font (the form's) to the document; the
    // editor's default character attributes stay.
    if (event->type() == QEvent::FontChange)
        document()->setDefaultFont(m_defaultFont);
}

// Rounds to the nearest pixel, halves away from zero: a quotient of 793.5 gives 794.
int RichTextEditor::twipsToPixels(int twips) const
{
    return int(std::lround(twips / kTwipsPerPixel));
}

void RichTextEditor::clearDocument()
{
    m_document->clear();
    showBody();
    // Typing after clearing starts from plain attributes, not those at the old cursor.
    setCurrentCharFormat(QTextCharFormat());
}

void RichTextEditor::setDefaultCharAttributes(const QString& fontName, qreal pointSize)
{
    // Kept in m_defaultFont so applyPage and a FontChange can lay it over the document again.
    m_defaultFont = QFont(fontName);
    m_defaultFont.setPointSizeF(pointSize);
    document()->setDefaultFont(m_defaultFont);
}

QString RichTextEditor::defaultFontName() const
{
    return m_defaultFont.family();
}

qreal RichTextEditor::defaultFontSize() const
{
    return m_defaultFont.pointSizeF();
}

void RichTextEditor::assignDefaultCharAttributes(const RichTextEditor& other)
{
    setDefaultCharAttributes(other.defaultFontName(), other.defaultFontSize());
}

QString RichTextEditor::plainText() const
{
    return richtext::plainText(*document());
}

bool RichTextEditor::hasContent() const
{
    return richtext::hasContent(*document());
}

bool RichTextEditor::saveToDevice(QIODevice* device) const
{
    const QByteArray data = save(*m_document, Format::Rtf);
    // True only when every byte was written; a short write or the -1 of an error gives false.
    return device->write(data) == data.size();
}

bool RichTextEditor::loadFromDevice(QIODevice* device, QString* error)
{
    const QByteArray data = device->readAll();
    // An untouched editor (no content, a single block, no bookmarks) takes the file as its whole
    // document. In any other state the file is inserted at the cursor, with the body's bookmarks
    // handed to insert.
    if (!hasContent() && m_document->blockCount() == 1 && m_document->body().bookmarks.isEmpty())
        return replaceDocument(data, error);
    QTextCursor cursor = textCursor();
    if (!insert(cursor, data, Format::Auto, &m_document->body().bookmarks, error))
        return false;
    // Pictures that came in with the file are registered over the whole document; the cursor then
    // keeps its place without a selection.
    registerPictures(*document());
    cursor.clearSelection();
    setTextCursor(cursor);
    return true;
}

bool RichTextEditor::replaceDocument(const QByteArray& data, QString* error)
{
    // Read into a document of its own: a file the reader refuses leaves the text.
    RichTextDocument loaded;
    if (!load(loaded, data, Format::Auto, error))
        return false;
    adopt(std::move(loaded));
    return true;
}

QString RichTextEditor::bodyText() const
{
    // The native bytes become a QString one character per byte, through Latin-1.
    return QString::fromLatin1(save(m_document->body(), Format::Native, m_document->page));
}

bool RichTextEditor::setBodyText(const QString& text, QString* error)
{
    // The text is handed on as UTF-8 bytes; its format is still detected from the content.
    return setBodyText(text.toUtf8(), error);
}

bool RichTextEditor::setBodyText(const QByteArray& text, QString* error)
{
    RichTextDocument loaded;
    const bool ok = load(loaded, text, Format::Auto, error);
    // An unreadable text leaves the editor empty rather than showing the
    // previous report's text under this one.
    adopt(ok ? std::move(loaded) : RichTextDocument());
    return ok;
}

void RichTextEditor::adopt(RichTextDocument&& loaded)
{
    // The editor keeps its own paper.
    loaded.page = m_document->page;
    // Show the new body before the old one goes.
    QTextEdit::setDocument(loaded.body().document.get());
    // The new body's pictures are drawn through the editor's cache, the same one every body it
    // shows uses.
    drawPicturesFrom(*loaded.body().document, m_pictures);
    *m_document = std::move(loaded);
    // applyPage follows because the new body brings none of the editor's margins, page size or
    // default font.
    applyPage();
}

bool RichTextEditor::insertPicture(const QByteArray& bytes, QSize twips)
{
    // Only a success writes the moved cursor back; on refusal or failure the editor's cursor stays
    // as it was.
    if (touchesProtected(textCursor()))
        return false;
    QTextCursor cursor = textCursor();
    if (!richtext::insertPicture(cursor, bytes, twips))
        return false;
    setTextCursor(cursor);
    return true;
}

bool RichTextEditor::insertPicture(const QImage& image, QSize twips)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A null image or a failed PNG encoding gives false before the byte overload is tried, and
    // that overload keeps the PNG bytes as they are.
    if (image.isNull() || !image.save(&buffer, "PNG"))
        return false;
    return insertPicture(bytes, twips);
}

void RichTextEditor::cutProtected()
{
    // Does nothing, silently, when the selection reaches protected text.
    if (!touchesProtected(textCursor()))
        cut();
}

void RichTextEditor::pasteProtected()
{
    if (!touchesProtected(textCursor()))
        paste();
}

int RichTextEditor::shownPageCount() const
{
    // An empty layout still shows one sheet.
    return std::max(1, document()->pageCount());
}

// Each sheet's edges are rounded from its own multiple of the page height, so rounding never
// accumulates. A height of 1122.5 gives sheet 0 the rows 0 to 1123 and sheet 1 the rows 1123 to
// 2245, so they are 1123 and 1122 pixels high. The scroll offsets turn document coordinates into
// viewport coordinates.
QRect RichTextEditor::paperRect(int index) const
{
    const QSizeF page = pageSizePixels();
    const int top = qRound(index * page.height());
    const int bottom = qRound((index + 1) * page.height());
    return QRect(-horizontalScrollBar()->value(), top - verticalScrollBar()->value(), qRound(page.width()),
                 bottom - top);
}

void RichTextEditor::paintEvent(QPaintEvent* event)
{
    {
        // The painter lives in its own scope because it must end before QTextEdit paints the same
        // viewport.
        QPainter painter(viewport());
        const int pages = shownPageCount();
        for (int i = 0; i < pages; ++i) {
            const QRect paper = paperRect(i);
            // Sheets outside the repainted area are skipped.
            if (!paper.intersects(event->rect()))
                continue;
            painter.fillRect(paper, Qt::white);
            // The sheets lie edge to edge; a line marks where one begins.
            if (i > 0)
                painter.fillRect(QRect(paper.left(), paper.top(), paper.width(), 1), kDeskColour);
        }
    }
    QTextEdit::paintEvent(event);
}

void RichTextEditor::keyPressEvent(QKeyEvent* event)
{
    // Tab and Shift+Tab go from cell to cell in a table, as in every word
    // processor, rather than putting a tab into the cell.
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    // Tab with Ctrl, Alt or Meta, and Tab where moveToNextCell finds no cell, go on to the normal
    // handling below.
    if (tab && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        QTextCursor cursor = textCursor();
        const bool backwards = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        if (moveToNextCell(cursor, backwards)) {
            setTextCursor(cursor);
            event->accept();
            return;
        }
    }
    if (changesText(event)) {
        QTextCursor reach = textCursor();
        if (!reach.hasSelection()) {
            // Joining paragraphs changes the neighbour as well.
            if (event->key() == Qt::Key_Backspace)
                reach.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
            else if (event->key() == Qt::Key_Delete)
                reach.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        }
        // Accepting the event without passing it on swallows the key, so the protected text stays
        // as it is.
        if (touchesProtected(reach)) {
            event->accept();
            return;
        }
    }
    QTextEdit::keyPressEvent(event);
}

void RichTextEditor::insertFromMimeData(const QMimeData* source)
{
    // Paste and drop both arrive here; content that would touch protected text is refused whole.
    if (touchesProtected(textCursor()))
        return;
    static const QString qtRichText = u"application/x-qrichtext"_s;
    // Plain text, rich text turned off, or data whose first format is Markdown go to QTextEdit
    // unchanged.
    if (!source || !acceptRichText() || (!source->hasHtml() && !source->hasFormat(qtRichText)) ||
        source->formats().value(0) == u"text/markdown") {
        QTextEdit::insertFromMimeData(source);
        registerPictures(*document());
        return;
    }
    // HTML from other programs: its deeply nested tables flattened first.
    QMimeData flattened;
    if (source->hasFormat(qtRichText))
        flattened.setData(qtRichText, flattenDeepTables(QString::fromUtf8(source->data(qtRichText))).toUtf8());
    if (source->hasHtml())
        flattened.setHtml(flattenDeepTables(source->html()));
    if (source->hasText())
        flattened.setText(source->text());
    QTextEdit::insertFromMimeData(&flattened);
    registerPictures(*document());
}

} // namespace richtext
