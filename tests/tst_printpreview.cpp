/*
 * Tests the print preview that createPrintPreview builds and showPrintPreview shows, and printing
 * through printDocument. The documents come from fillTwoPages or are filled with photos. Dialog
 * settings are read back through findChild. Modal behaviour is driven by zero-delay timers that
 * run inside the dialog's event loop. PDF output is checked through the pdftotext and pdfimages
 * tools, and those parts are skipped when the tools are absent. The photo test counts JPEG decodes
 * through jpegDecodes() around a preview, a print and a second preview.
 */
#include "richtext/widgets/printpreview.h"

#include "richtext/pagerenderer.h"
#include "richtext/pictures.h"

#include "jpegdecodes.h"
#include "pdftext.h"
#include "richtexttests.h"
#include "testapplication.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

using namespace Qt::StringLiterals;

using namespace richtext;

class TstPrintPreview : public QObject
{
    Q_OBJECT

private slots:
    void previewSettings();
    void previewShowsEveryPage();
    void modalPreviewReturnsWhenClosed();
    void noDocumentOpensNothing();
    void pdfPrinterGetsHeaderOnEveryPage();
    void eachPhotoIsDecodedOncePerPrint_data();
    void eachPhotoIsDecodedOncePerPrint();
};

namespace {

// Ninety lines fill one A4 page and a part of the next.
void fillTwoPages(RichTextDocument& document)
{
    // The first line goes into the body's existing empty block, and each later line into a new
    // block.
    QTextCursor cursor(document.body().document.get());
    for (int i = 1; i <= 90; ++i) {
        if (i > 1)
            cursor.insertBlock();
        cursor.insertText(u"Zeile %1"_s.arg(i));
    }
    // Header and footer are separate blocks, which the PDF test expects on every printed page.
    document.addBlock(BlockKind::Header).document->setPlainText(u"Ausbildungsnachweis Kopf"_s);
    document.addBlock(BlockKind::Footer).document->setPlainText(u"Unterschrift Fuß"_s);
}

} // namespace

void TstPrintPreview::previewSettings()
{
    RichTextDocument document;
    const auto dialog = createPrintPreview(document);
    QCOMPARE(dialog->windowTitle(), u"Druckvorschau"_s);
    QCOMPARE(dialog->objectName(), u"WPPreviewDialog"_s);
    QVERIFY(dialog->windowState() & Qt::WindowMaximized);
    auto* preview = dialog->findChild<QPrintPreviewWidget*>();
    QVERIFY(preview);
    QCOMPARE(preview->zoomMode(), QPrintPreviewWidget::FitInView);
    // Without a translation loaded the actions carry Qt's English texts.
    const struct
    {
        const char* name;
        const char16_t* text;
        bool visible;
    } actions[] = {{"portraitAction", u"Portrait", false},
                   {"landscapeAction", u"Landscape", false},
                   {"printAction", u"Print", true},
                   {"pageSetupAction", u"Page setup", true}};
    for (const auto& expected : actions) {
        auto* action = dialog->findChild<QAction*>(QString::fromLatin1(expected.name));
        QVERIFY2(action, expected.name);
        QCOMPARE(action->text(), QString::fromUtf16(expected.text));
        // The orientation actions are hidden, while print and page setup stay visible.
        QCOMPARE(action->isVisible(), expected.visible);
    }
}

void TstPrintPreview::previewShowsEveryPage()
{
    RichTextDocument document;
    fillTwoPages(document);
    const auto dialog = createPrintPreview(document);
    auto* preview = dialog->findChild<QPrintPreviewWidget*>();
    // Lays the preview out now, so that pageCount reflects the document.
    preview->updatePreview();
    QCOMPARE(preview->pageCount(), 2);
    QCOMPARE(dialog->printer()->pageLayout().pageSize().id(), QPageSize::A4);
    QCOMPARE(dialog->printer()->pageLayout().orientation(), QPageLayout::Portrait);
}

void TstPrintPreview::modalPreviewReturnsWhenClosed()
{
    RichTextDocument document;
    fillTwoPages(document);
    bool seen = false;
    // Fires once showPrintPreview's modal loop is running. Rejecting the dialog ends that loop so
    // the call returns. Without a modal dialog, the QVERIFY only leaves the lambda and seen stays
    // false.
    QTimer::singleShot(0, this, [&seen] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        seen = dialog->isVisible() && dialog->findChild<QPrintPreviewWidget*>()->pageCount() == 2;
        dialog->reject();
    });
    showPrintPreview(&document);
    QVERIFY(seen);
}

void TstPrintPreview::noDocumentOpensNothing()
{
    bool opened = false;
    // Closes any modal window that does open, so the test cannot block inside showPrintPreview.
    QTimer::singleShot(0, this, [&opened] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = true;
            modal->close();
        }
    });
    showPrintPreview(nullptr);
    drainEvents(); // the look for a modal window has run, and nothing opens later
    QVERIFY(!opened);
}

void TstPrintPreview::pdfPrinterGetsHeaderOnEveryPage()
{
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("pdftotext is not installed");
    QTemporaryDir dir;
    const QString file = dir.filePath(u"bericht.pdf"_s);
    RichTextDocument document;
    fillTwoPages(document);
    {
        // The printer lives in its own scope, so it is destroyed before the PDF is read.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        // printDocument returns the number of pages printed, here 2.
        QCOMPARE(printDocument(document, &printer), 2);
    }
    const QStringList pages = pdfPageTexts(file);
    QCOMPARE(pages.size(), 2);
    for (const QString& page : pages) {
        QVERIFY(page.contains(u"Ausbildungsnachweis Kopf"_s));
        QVERIFY(page.contains(u"Unterschrift Fuß"_s));
    }
}

void TstPrintPreview::eachPhotoIsDecodedOncePerPrint_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("printed");
    // Shown 4800 x 3600 twips (3.33 x 2.5 inches): 320 x 240 pixels at 96 dpi,
    // where the layout of a preview's printer is, and on paper at 300 dpi;
    // at 1200 dpi more than the photo has, which is not blown up.
    QTest::newRow("96 dpi") << 96 << QSize(1000, 750);
    QTest::newRow("300 dpi") << 300 << QSize(1000, 750);
    // At 1200 dpi, 4800 twips would be 4800 / 1440 × 1200 = 4000 pixels, more than the photo's
    // 1600. So it stays at 1600x1200.
    QTest::newRow("1200 dpi") << 1200 << QSize(1600, 1200);
}

void TstPrintPreview::eachPhotoIsDecodedOncePerPrint()
{
    QFETCH(int, dpi);
    QFETCH(QSize, printed);
    RichTextDocument document;
    QTextCursor cursor(document.body().document.get());
    // Three 1600x1200 JPEG photos, each a different colour and in its own paragraph, each shown at
    // 4800x3600 twips.
    for (int i = 0; i < 3; ++i) {
        cursor.insertText(u"Bild %1 "_s.arg(i + 1));
        const QByteArray photo = richtexttests::imageBytes(QSize(1600, 1200), QColor(40 * i, 120, 200), "JPEG");
        QVERIFY(insertPicture(cursor, photo, QSize(4800, 3600)));
        cursor.insertBlock();
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(u"bericht.pdf"_s);
    const auto dialog = createPrintPreview(document);
    QPrinter* printer = dialog->printer();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setResolution(dpi);
    // With a file name set, preview->print() below writes the PDF that pdfImageSizes reads.
    printer->setOutputFileName(file);
    auto* preview = dialog->findChild<QPrintPreviewWidget*>();

    // jpegDecodes is a running total, so differences from this value count only the decodes made
    // here.
    const int before = jpegDecodes();
    preview->updatePreview();
    QCOMPARE(preview->pageCount(), 1);
    QCOMPARE(jpegDecodes() - before, 3);
    // The print from the preview and the preview made again after a page
    // setup decode nothing again.
    preview->print();
    preview->updatePreview();
    QCOMPARE(jpegDecodes() - before, 3);

    if (QStandardPaths::findExecutable(u"pdfimages"_s).isEmpty())
        QSKIP("pdfimages is not installed");
    // The decode counts above are checked before this skip, so they run even without pdfimages.
    // The PDF must hold three images, all of the expected size.
    QCOMPARE(pdfImageSizes(file), QList<QSize>(3, printed));
}

ORVIK_TEST_MAIN(TstPrintPreview)
#include "tst_printpreview.moc"
