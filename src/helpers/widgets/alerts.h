#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

// Every question and notice to the user: modal, centred on the screen, on top.
QMessageBox::StandardButton AlertDialog(const QString& text, QMessageBox::Icon type,
                                        QMessageBox::StandardButtons buttons, int helpContext = 0);
bool AlertFrage(const QString& text);
void AlertInfo(const QString& text);

// Shows an error that a command raised in the application's error box; the
// detail (what a library said) stays behind the box's details button.
void showError(const QString& text, const QString& detail = {});

// Runs a command of the user: an error it raises ends the command, is shown in
// the application's error box, and the program goes on.
void runCommand(const std::function<void()>& command);

// A slot that runs a member command that way.
template <class T> auto asCommand(T* target, void (T::*command)())
{
    return [target, command] { runCommand([target, command] { (target->*command)(); }); };
}

// Test seam: when set, the handler gets each fully prepared box instead of it
// being shown modally, and returns the button that answered it.
using AlertHandler = std::function<QMessageBox::StandardButton(QMessageBox& box)>;
void setAlertHandlerForTesting(AlertHandler handler);
