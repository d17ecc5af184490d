#pragma once

#include "testsupport.h"

#include <QDateTime>
#include <QList>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

// The program's windows on a fresh program folder, started as the program
// block starts them, for the tests that drive them. While it lives the splash
// closes after a millisecond instead of two seconds, "now" is fixed, and every
// message box is recorded and answered (the next of `answers`, else `answer`
// where the box offers it, else its default button); unless told otherwise,
// the apprentice form that opens modally for a new apprentice is closed as
// the user would. Its end destroys the windows and puts every seam back.
class ProgramWindows
{
public:
    struct Options
    {
        // The built program in bin/, so that the windows show its version.
        bool realProgramFile = false;
        QDateTime now = QDateTime(QDate(2016, 4, 13), QTime(9, 0));
        bool closeApprenticeForm = true;
    };

    ProgramWindows() : ProgramWindows(Options()) {}
    explicit ProgramWindows(const Options& options);
    ~ProgramWindows();

    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    TestProgramFolder& folder() { return m_folder; }

    // Creates the data module and the windows in the start-up order and shows
    // the main window; true once its first activation has laid out both report
    // lists on a current apprentice (both grids brought up to date).
    [[nodiscard]] bool start();

    QStringList shown;
    QStringList details;
    QList<QMessageBox::Icon> icons;
    QList<QMessageBox::StandardButton> answers;
    QMessageBox::StandardButton answer = QMessageBox::NoButton;

private:
    TestProgramFolder m_folder;
    QTimer m_closeApprenticeForm;
};
