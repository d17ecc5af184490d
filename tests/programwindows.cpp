/*
 * Starts the program's windows inside a test and undoes that afterwards. The constructor fixes the
 * clock, shortens the splash screen's close interval, and installs an alert handler that records
 * each message box's text, details and icon. It answers from the queued answers first, then the
 * fixed answer when the box offers it, else the box's default button. start creates the objects,
 * shows the main form and waits for the report lists; the destructor resets every test hook.
 */
#include "programwindows.h"

#include "app/splashForm.h"
#include "app/startup.h"
#include "data/msysdat1.h"
#include "helpers/timeseam.h"
#include "helpers/widgets/alerts.h"
#include "platform/ovcdbtable.h"
#include "ui/main/benutzerForm.h"
#include "ui/main/berichtslisteFrame.h"
#include "ui/main/mainForm.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

ProgramWindows::ProgramWindows(const Options& options)
{
    if (options.realProgramFile) {
        QFile::remove(m_folder.path(u"bin/orvik"_s));
        if (!QFile::copy(QString::fromUtf8(ORVIK_PROGRAM_FILE), m_folder.path(u"bin/orvik"_s)))
            qWarning("the program file could not be copied into the test folder");
    }
    setCurrentDateTimeForTesting(options.now);
    TFormSplash::setCloseIntervalForTesting(1);
    setAlertHandlerForTesting([this](QMessageBox& box) {
        shown << box.text();
        details << box.detailedText();
        icons << box.icon();
        if (!answers.isEmpty())
            return answers.takeFirst();
        if (answer != QMessageBox::NoButton && box.standardButtons().testFlag(answer))
            return answer;
        // A box with neither queued nor matching answer gets what a user pressing Enter would
        // choose.
        return box.standardButton(box.defaultButton());
    });
    if (options.closeApprenticeForm) {
        // Every 10 ms the apprentice form is closed whenever it shows, so the start runs on
        // without it.
        QObject::connect(&m_closeApprenticeForm, &QTimer::timeout, &m_closeApprenticeForm, [] {
            if (FormBenutzer && FormBenutzer->isVisible())
                FormBenutzer->close();
        });
        m_closeApprenticeForm.start(10);
    }
}

ProgramWindows::~ProgramWindows()
{
    // A failure still waiting to be shown is shown to this test, not the next.
    QCoreApplication::sendPostedEvents();
    m_closeApprenticeForm.stop();
    destroyObjects();
    // An empty handler and time give the alert handling and clock back to their normal behaviour.
    setAlertHandlerForTesting({});
    setCurrentDateTimeForTesting({});
    TFormSplash::setCloseIntervalForTesting(0);
}

bool ProgramWindows::start()
{
    if (!createObjects())
        return false;
    FormMain->show();
    // Until the start has finished after the first paint: both lists there, the folders made.
    if (!QTest::qWaitFor([] {
            return FrameBerichte != nullptr && FrameFachberichte != nullptr && !DMData1->ABSTableBenutzer->isEmpty();
        }))
        return false;
    FrameBerichte->OvcDbTableBerichte->syncNow();
    FrameFachberichte->OvcDbTableFachberichte->syncNow();
    return true;
}
