#pragma once

#include "richtext/richtextdocument.h"

#include <QTextEdit>

#include <memory>

class QIODevice;
class QImage;

namespace richtext {

class PictureCache;

// The page-shaped rich-text editor of the report forms: white paper of the
// document's page size on a grey ground, the text between the page margins.
// The editor holds a whole RichTextDocument; the QTextEdit shows its body.
class RichTextEditor : public QTextEdit
{
    Q_OBJECT

public:
    explicit RichTextEditor(QWidget* parent = nullptr);
    ~RichTextEditor() override;

    RichTextDocument& richDocument() { return *m_document; }
    const RichTextDocument& richDocument() const { return *m_document; }

    // Empties the document: text, further blocks and bookmarks; the page and
    // the default character attributes stay.
    void clearDocument();

    // Characters without a font of their own show in these.
    void setDefaultCharAttributes(const QString& fontName, qreal pointSize);
    QString defaultFontName() const;
    qreal defaultFontSize() const;
    void assignDefaultCharAttributes(const RichTextEditor& other);

    // The whole text without formatting (pictures left out).
    QString plainText() const;
    // A character or a picture: what makes a report count as written.
    bool hasContent() const;

    // The whole document as RTF.
    bool saveToDevice(QIODevice* device) const;
    // Reads the device whole, format from the content. Into an empty editor
    // the document comes whole (headers and footers included); otherwise its
    // text is inserted at the cursor. False with `error` set on failure.
    bool loadFromDevice(QIODevice* device, QString* error = nullptr);
    // Replaces the whole document by `data` (format from the content) once
    // it has been read whole; on failure the editor keeps its document and
    // `error` says why.
    bool replaceDocument(const QByteArray& data, QString* error = nullptr);

    // The body text in the native format, and its replacement by a stored
    // text in any format (an empty text empties the editor).
    QString bodyText() const;
    bool setBodyText(const QString& text, QString* error = nullptr);
    // The same for a stored text as the database file holds it, in UTF-8.
    bool setBodyText(const QByteArray& text, QString* error = nullptr);
    // Shows `loaded` in place of the whole document; the editor keeps its
    // paper. A document read in another thread must have been handed to this
    // one first (RichTextDocument::moveToThread).
    void adopt(RichTextDocument&& loaded);

    // A picture at the cursor as a character of the line, shown `twips` large.
    // PNG and JPEG bytes are kept as they are; other pictures go in as PNG.
    bool insertPicture(const QByteArray& bytes, QSize twips);
    bool insertPicture(const QImage& image, QSize twips);

    // Editing commands that respect protected paragraphs.
    void cutProtected();
    void pasteProtected();

    // Paper in viewport coordinates of page `index`.
    QRect paperRect(int index) const;
    int shownPageCount() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void showBody();
    void applyPage();
    void paginate();
    QSizeF pageSizePixels() const;
    int twipsToPixels(int twips) const;

    std::unique_ptr<RichTextDocument> m_document;
    // Pictures as the screen shows them, decoded once each: a photo stays
    // decoded while the user types beside it and when the report opens again.
    std::shared_ptr<PictureCache> m_pictures;
    QFont m_defaultFont;
};

} // namespace richtext
