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

// Hands a document or an address to the desktop's opener (xdg-open, found on
// PATH, given the file or address as its one argument) and returns at once.
// `failed` runs once it is known that nothing opened it: the opener could not
// be started, or it ended with a status other than 0. The opener may end at
// once or only when the viewer it started is closed; the window goes on
// either way.
void openUrl(const QUrl& url, std::function<void()> failed);

// Openers started by openUrl whose end has not been dealt with yet.
int openingsUnderWay();

// Starts a program with its arguments, without a shell between.
bool startProgram(const QString& program, const QStringList& arguments);

} // namespace shell
