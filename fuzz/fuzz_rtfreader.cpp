// Feeds arbitrary bytes to the RTF reader, writes what it read and reads that
// again, and inserts the bytes into a template block as the print step does.

#include "richtext/bookmarkops.h"
#include "richtext/richtextio.h"
#include "richtext/rtf/rtf.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv); // fonts need it
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    richtext::RichTextDocument document;
    QString error;
    if (richtext::readRtf(bytes, document, &error)) {
        const QByteArray written = richtext::writeRtf(document);
        richtext::RichTextDocument again;
        if (!richtext::readRtf(written, again, &error))
            abort(); // what we write must read again
        for (int i = 0; i < document.blockCount(); ++i)
            (void)richtext::plainText(*document.block(i).document);
    }

    richtext::RichTextDocument target;
    QTextCursor(target.body().document.get()).insertText(u"vor [x] nach"_s);
    target.body().bookmarks.append({u"BOOKMRichText"_s, 5, 8});
    QTextCursor selection = richtext::selectBookmark(target.body(), u"BOOKMRichText"_s);
    richtext::replaceSelection(target.body(), selection, bytes, &error);
    (void)richtext::selectionToRtf(target.body(), selection);
    // Lets Qt's caches (fonts, layouts) expire as they do in the program.
    QCoreApplication::processEvents();
    return 0;
}

// The system's font configuration keeps its caches for the whole process; they
// are no leak of the reader.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}
