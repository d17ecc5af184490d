/*
 * Routes loading, inserting and saving by format. detectFormat skips a UTF-8 byte-order mark and
 * leading whitespace, looks for the RTF signature, and then looks for the native marker. Loading
 * resolves Auto through that test. RTF and native text go to the RTF codec, HTML goes through Qt
 * after flattenDeepTables, and everything else is read as plain text. Saving treats Auto like RTF
 * and writes native output only for Format::Native.
 */
#include "richtext/richtextio.h"

#include "richtext/htmltables.h"
#include "richtext/pictures.h"
#include "richtext/rtf/rtf.h"

#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocumentFragment>

using namespace Qt::StringLiterals;

namespace richtext {

namespace {

constexpr QByteArrayView kRtfSignature = "{\\rtf";
constexpr QByteArrayView kNativeMarker = "{\\*\\orviknative";
// The marker stands in the header, well before the first text.
constexpr qsizetype kNativeMarkerWindow = 4096;

// Returns the offset of the first significant byte. For a BOM, two spaces and then "{\rtf1", the
// result is 5.
qsizetype skipLeadingSpace(QByteArrayView data)
{
    qsizetype i = 0;
    if (data.startsWith("\xef\xbb\xbf"))
        i = 3;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return i;
}

// Saving "Auto" means the default save format, RTF.
bool isRtfFamily(Format format)
{
    return format == Format::Rtf || format == Format::Native || format == Format::Auto;
}

QString decodePlain(const QByteArray& data)
{
    // The decoder is stateless, so hasError reports any invalid UTF-8 in the whole buffer. Only
    // then is cp1252 tried, and Latin-1 is used when that codec is not available.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    if (!utf8.hasError())
        return text;
    QStringDecoder cp1252("windows-1252");
    if (cp1252.isValid())
        return cp1252.decode(data);
    return QString::fromLatin1(data);
}

// Plain text into an empty cursor position: lines become paragraphs.
void insertPlain(QTextCursor& cursor, const QString& text)
{
    // CRLF is replaced first so that it becomes one line break, not two. For example "a\r\nb\rc"
    // becomes "a\nb\nc", and inserting that makes three paragraphs.
    QString normalized = text;
    normalized.replace(u"\r\n"_s, u"\n"_s);
    normalized.replace(u'\r', u'\n');
    cursor.insertText(normalized);
}

} // namespace

Format detectFormat(QByteArrayView data)
{
    const qsizetype start = skipLeadingSpace(data);
    if (!data.sliced(start).startsWith(kRtfSignature))
        return Format::PlainText;
    // The window is cut to the bytes that remain, so a short text is searched whole. The marker
    // must lie fully inside the first 4096 bytes after the leading space.
    const QByteArrayView head = data.sliced(start, std::min(data.size() - start, kNativeMarkerWindow));
    return head.contains(kNativeMarker) ? Format::Native : Format::Rtf;
}

bool load(RichTextDocument& document, const QByteArray& data, Format format, QString* error)
{
    if (format == Format::Auto)
        format = detectFormat(data);
    if (format == Format::Rtf || format == Format::Native)
        return readRtf(data, document, error);
    // Plain text and HTML fill only the body, so the document is cleared first. This drops the
    // headers, footers and bookmarks and resets the page.
    document.clear();
    return load(*document.body().document, data, format, error);
}

bool load(QTextDocument& document, const QByteArray& data, Format format, QString* error)
{
    if (format == Format::Auto)
        format = detectFormat(data);
    if (format == Format::Rtf || format == Format::Native)
        return readRtf(data, document, error);
    if (format == Format::Html) {
        // setHtml replaces the whole contents. This path never reports failure.
        document.setHtml(flattenDeepTables(QString::fromUtf8(data)));
        return true;
    }
    document.clear();
    QTextCursor cursor(&document);
    insertPlain(cursor, decodePlain(data));
    return true;
}

bool loadString(RichTextDocument& document, const QString& text, QString* error)
{
    // RTF is ASCII, so its bytes survive the conversion unchanged. Plain text is decoded back as
    // valid UTF-8.
    return load(document, text.toUtf8(), Format::Auto, error);
}

bool insert(QTextCursor& cursor, const QByteArray& data, Format format, QList<Bookmark>* bookmarks, QString* error)
{
    // A null cursor fails without setting `error`.
    if (cursor.isNull())
        return false;
    if (format == Format::Auto)
        format = detectFormat(data);
    switch (format) {
    case Format::Rtf:
    case Format::Native:
        return insertRtf(data, cursor, bookmarks, error);
    case Format::Html: {
        // The start is taken before the selection is replaced. The two setPosition calls then
        // leave the cursor selecting exactly the inserted text.
        const int start = cursor.selectionStart();
        cursor.insertHtml(flattenDeepTables(QString::fromUtf8(data)));
        const int end = cursor.position();
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        return true;
    }
    case Format::Auto:
    case Format::PlainText:
        break;
    }
    const int start = cursor.selectionStart();
    // The edit block makes the deletion and the insertion one undo step.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    insertPlain(cursor, decodePlain(data));
    cursor.endEditBlock();
    const int end = cursor.position();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    return true;
}

QByteArray save(const RichTextDocument& document, Format format)
{
    if (isRtfFamily(format))
        return writeRtf(document, RtfWriteOptions{.native = format == Format::Native});
    return save(*document.body().document, format);
}

QByteArray save(const TextBlock& block, Format format, const PageSettings& page)
{
    if (isRtfFamily(format))
        return writeRtf(block, page, RtfWriteOptions{.native = format == Format::Native});
    return save(*block.document, format);
}

QByteArray save(const QTextDocument& document, Format format)
{
    if (isRtfFamily(format))
        return writeRtf(document, RtfWriteOptions{.native = format == Format::Native});
    if (format == Format::Html)
        return document.toHtml().toUtf8();
    return plainText(document).toUtf8();
}

QString plainText(const QTextDocument& document)
{
    QString text = document.toPlainText();
    // Pictures and other objects appear in the plain text as this character.
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

bool hasContent(const QTextDocument& document)
{
    // A document holding only pictures has no text left after stripping, so the unstripped text is
    // checked for the object character as well.
    return !document.isEmpty() &&
           (!plainText(document).isEmpty() || document.toPlainText().contains(QChar::ObjectReplacementCharacter));
}

} // namespace richtext
