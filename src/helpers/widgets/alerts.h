#pragma once

#include <QMessageBox>
#include <QString>

#include <exception>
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

// For what Qt calls rather than the user: a model's data, a delegate's paint,
// an event handler or filter, a slot of a signal, a queued call, a timer.
// Debian's Qt is built without exception support, so an error must not leave
// such a function: it would skip Qt's own clean-up (a painter left active, a
// state never restored). It stops there and is shown later, from the event
// loop, the way runCommand shows it (never from inside a paint), and once:
// errors raised while its box waits or is open are taken for the same failure,
// and the message last shown is not shown again until the user gives a command.
void showLater(std::exception_ptr error);

// Runs such work; an error it raises is shown later. False when it raised one.
bool runAtEdge(const std::function<void()>& work);

// A slot that runs a member function that way.
template <class T> auto atEdge(T* target, void (T::*work)())
{
    return [target, work] { runAtEdge([target, work] { (target->*work)(); }); };
}

// Test seam: when set, the handler gets each fully prepared box instead of it
// being shown modally, and returns the button that answered it.
using AlertHandler = std::function<QMessageBox::StandardButton(QMessageBox& box)>;
void setAlertHandlerForTesting(AlertHandler handler);
