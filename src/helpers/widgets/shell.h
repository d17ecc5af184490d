#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QMenu;

// Opening documents, addresses and programs of the desktop, and the small
// dialog helpers the menus use.

// Opens a PDF document in the registered reader, else in the desktop's
// default viewer; a missing file or a viewer that cannot be started is told
// to the user.
void PDFOeffnen(const QString& Dateiname);

// Pops the menu up where the mouse pointer is.
void PopupAnMausposition(QMenu* menu);

// Lets the user choose a folder ("-": start in the documents folder); the
// chosen folder with a trailing separator, or "" when cancelled.
QString VerzeichnisWaehlen(const QString& Startverzeichnis);

namespace shell {

// Hands a document or an address to the desktop (xdg-open); false when no
// program took it.
bool openUrl(const QUrl& url);
// Starts a program with its arguments, without a shell between.
bool startProgram(const QString& program, const QStringList& arguments);

// Test seams: record instead of opening or starting.
void setUrlOpenerForTesting(std::function<bool(const QUrl&)> opener);
void setProgramStarterForTesting(std::function<bool(const QString&, const QStringList&)> starter);

} // namespace shell
