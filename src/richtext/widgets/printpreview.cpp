#include "richtext/widgets/printpreview.h"

#include "richtext/pagerenderer.h"

#include <QAction>
#include <QActionGroup>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

using namespace Qt::StringLiterals;

namespace richtext {

namespace {

// Qt names only some of the preview's actions. Orientation is the one group
// of two checkable actions besides the fit group; print and page setup are
// the last group.
void nameActions(QPrintPreviewDialog& dialog)
{
    const QList<QActionGroup*> groups = dialog.findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly);
    for (QActionGroup* group : groups) {
        const QList<QAction*> actions = group->actions();
        if (actions.size() == 2 && actions[0]->isCheckable() && actions[0]->objectName().isEmpty()) {
            actions[0]->setObjectName(u"portraitAction"_s);
            actions[1]->setObjectName(u"landscapeAction"_s);
        }
    }
    if (!groups.isEmpty() && groups.last()->actions().size() == 2 && !groups.last()->actions()[0]->isCheckable()) {
        groups.last()->actions()[0]->setObjectName(u"printAction"_s);
        groups.last()->actions()[1]->setObjectName(u"pageSetupAction"_s);
    }
}

} // namespace

std::unique_ptr<QPrintPreviewDialog> createPrintPreview(const RichTextDocument& document, QWidget* parent,
                                                        std::shared_ptr<PictureCache> pictures)
{
    auto dialog = std::make_unique<QPrintPreviewDialog>(parent);
    dialog->setObjectName(u"WPPreviewDialog"_s);
    dialog->setWindowTitle(u"Druckvorschau"_s);
    dialog->setWindowState(Qt::WindowMaximized);
    // The preview asks again for the printer and after a page setup: the
    // layout and the decoded pictures of its first request serve them all.
    auto printer = std::make_shared<DocumentPrinter>(document, std::move(pictures));
    QObject::connect(dialog.get(), &QPrintPreviewDialog::paintRequested, dialog.get(),
                     [printer](QPrinter* device) { printer->print(device); });
    nameActions(*dialog);
    // The page's size and orientation come from the document.
    for (const char* name : {"portraitAction", "landscapeAction"}) {
        if (auto* action = dialog->findChild<QAction*>(QString::fromLatin1(name)))
            action->setVisible(false);
    }
    if (auto* fitPage = dialog->findChild<QAction*>(u"fitPageAction"_s))
        fitPage->trigger();
    else if (auto* preview = dialog->findChild<QPrintPreviewWidget*>())
        preview->fitInView();
    return dialog;
}

void showPrintPreview(const RichTextDocument* document, QWidget* parent)
{
    if (!document)
        return;
    const auto dialog = createPrintPreview(*document, parent);
    dialog->exec();
}

} // namespace richtext
