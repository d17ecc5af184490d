#pragma once

#include <QList>
#include <QString>

#include <functional>

class QMenu;
class QWidget;

// The reference documents of the side button "Dokumente", PDF files in the help folder.
struct DocumentEntry
{
    QString objectName;
    QString caption;  // empty for a separator
    QString fileName; // in the help folder
};

// In menu order, separators included.
const QList<DocumentEntry>& documentEntries();

// The documents menu; choosing an entry hands its file name to `open`.
QMenu* createDocumentsMenu(QWidget* parent, const std::function<void(const QString& fileName)>& open);
