/*
 * Each request goes to the test handler when one is set, and otherwise to the matching QFileDialog
 * call. The handler gets a Request with the kind, caption, directory and filter, and its answer is
 * returned as the chosen path.
 */
#include "helpers/widgets/dialogs.h"

namespace dialogs {

namespace {

// A function-local static, shared by all three requests; it starts empty, so real dialogs are used
// until a test sets a handler.
Handler& handler()
{
    static Handler instance;
    return instance;
}

} // namespace

void setHandlerForTesting(Handler answer)
{
    handler() = std::move(answer);
}

QString openFile(QWidget* parent, const QString& caption, const QString& directory, const QString& filter,
                 QFileDialog::Options options)
{
    // The handler never sees the parent or the options.
    if (handler())
        return handler()({Request::Kind::Open, caption, directory, filter});
    return QFileDialog::getOpenFileName(parent, caption, directory, filter, nullptr, options);
}

QString saveFile(QWidget* parent, const QString& caption, const QString& directory, const QString& filter)
{
    if (handler())
        return handler()({Request::Kind::Save, caption, directory, filter});
    return QFileDialog::getSaveFileName(parent, caption, directory, filter);
}

QString chooseFolder(QWidget* parent, const QString& caption, const QString& directory)
{
    if (handler())
        return handler()({Request::Kind::Folder, caption, directory, {}});
    return QFileDialog::getExistingDirectory(parent, caption, directory, QFileDialog::ShowDirsOnly);
}

} // namespace dialogs
