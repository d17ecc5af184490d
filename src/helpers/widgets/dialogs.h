#pragma once

#include <QFileDialog>
#include <QString>

#include <functional>

class QWidget;

// The one place where the program asks the user for a file or a folder. In
// tests a handler set beforehand gives the answer instead of a dialog, as the
// message dialogs' seam does.
namespace dialogs {

struct Request
{
    enum class Kind
    {
        Open,
        Save,
        Folder
    };
    Kind kind = Kind::Open;
    QString caption;
    QString directory;
    QString filter;
};

// The chosen path, or the empty string when the user cancelled.
QString openFile(QWidget* parent, const QString& caption, const QString& directory = {}, const QString& filter = {},
                 QFileDialog::Options options = {});
QString saveFile(QWidget* parent, const QString& caption, const QString& directory = {}, const QString& filter = {});
QString chooseFolder(QWidget* parent, const QString& caption, const QString& directory = {});

// Test seam: answers every request while set; an empty answer is a cancel.
using Handler = std::function<QString(const Request& request)>;
void setHandlerForTesting(Handler handler);

} // namespace dialogs
