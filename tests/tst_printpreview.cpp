#include "richtext/widgets/printpreview.h"

#include "richtext/pagerenderer.h"

#include "pdftext.h"
#include "testapplication.h"

#include <QAction>
#include <QApplication>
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
};

namespace {

// Ninety lines fill one A4 page and a part of the next.
void fillTwoPages(RichTextDocument& document)
{
    QTextCursor cursor(document.body().document.get());
    for (int i = 1; i <= 90; ++i) {
        if (i > 1)
            cursor.insertBlock();
        cursor.insertText(u"Zeile %1"_s.arg(i));
    }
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
        QCOMPARE(action->isVisible(), expected.visible);
    }
}

void TstPrintPreview::previewShowsEveryPage()
{
    RichTextDocument document;
    fillTwoPages(document);
    const auto dialog = createPrintPreview(document);
    auto* preview = dialog->findChild<QPrintPreviewWidget*>();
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
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        QCOMPARE(printDocument(document, &printer), 2);
    }
    const QStringList pages = pdfPageTexts(file);
    QCOMPARE(pages.size(), 2);
    for (const QString& page : pages) {
        QVERIFY(page.contains(u"Ausbildungsnachweis Kopf"_s));
        QVERIFY(page.contains(u"Unterschrift Fuß"_s));
    }
}

ORVIK_TEST_MAIN(TstPrintPreview)
#include "tst_printpreview.moc"
