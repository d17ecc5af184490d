#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

// Every question and notice to the user: modal, centred on the screen, on top.
QMessageBox::StandardButton AlertDialog(const QString& text, QMessageBox::Icon type,
                                        QMessageBox::StandardButtons buttons, int helpContext = 0);
bool AlertFrage(const QString& text);
void AlertInfo(const QString& text);

// Test seam: when set, the handler gets each fully prepared box instead of it
// being shown modally, and returns the button that answered it.
using AlertHandler = std::function<QMessageBox::StandardButton(QMessageBox& box)>;
void setAlertHandlerForTesting(AlertHandler handler);
