#pragma once

#include <QString>

#include <functional>

class QMenu;
class QWidget;

// The menu of the side button "Dokumente": the reference documents, PDF files
// in the help folder. Choosing an entry hands its file name to `open`.
QMenu* createDocumentsMenu(QWidget* parent, const std::function<void(const QString& fileName)>& open);
