#include "app/startup.h"

#include "app/splashForm.h"
#include "app/updatenotificationForm.h"
#include "data/dataset.h"
#include "data/msysdat1.h"
#include "helpers/widgets/alerts.h"
#include "helpers/widgets/images.h"
#include "helpers/widgets/progressForm.h"
#include "ui/main/LehrplanFormNeu.h"
#include "ui/main/benutzerForm.h"
#include "ui/main/mainForm.h"
#include "ui/reports/berichtsForm1Neu.h"
#include "ui/reports/fachberichtForm.h"
#include "ui/reports/richtextForm.h"

#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QTranslator>

using namespace Qt::StringLiterals;

QLockFile* InstanzMutex = nullptr;

namespace {

// The same for every start and installation.
constexpr auto kInstanceName = "{6F3B2A91-5C4E-4D87-A0B1-9E2C7D54F3A8}";

QString lockFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

} // namespace

bool EinzigeInstanz()
{
    InstanzMutex = new QLockFile(lockFolder() + u'/' + QLatin1String(kInstanceName) + u".lock"_s);
    // A lock whose process is gone counts as stale at once, whatever its age.
    InstanzMutex->setStaleLockTime(0);
    return InstanzMutex->tryLock(0);
}

void releaseInstance()
{
    delete InstanzMutex; // unlocks when held
    InstanzMutex = nullptr;
}

OrvikApplication::OrvikApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool OrvikApplication::notify(QObject* receiver, QEvent* event)
{
    // The last resort: every function Qt calls catches for itself, since an
    // error that reaches here has skipped Qt's own clean-up on its way.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showLater(std::current_exception());
        return false;
    }
}

void loadGermanTranslation(QApplication& app)
{
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::German, QLocale::Germany), u"qtbase"_s, u"_"_s,
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

int runOrvik(int argc, char** argv)
{
    if (!EinzigeInstanz()) {
        releaseInstance();
        return 0;
    }

    OrvikApplication app(argc, argv);
    app.setApplicationName(u"Orvik"_s);
    app.setQuitOnLastWindowClosed(false); // the main window alone ends the program
    loadGermanTranslation(app);

    int result = 0;
    if (createObjects()) {
        FormMain->show();
        result = app.exec();
    }
    releaseInstance();
    destroyObjects();
    return result;
}

bool createObjects()
{
    // Every window shows the program's icon, also the dialogs without a parent.
    loadImages();
    QApplication::setWindowIcon(QIcon(u":/images/berichtsheft.png"_s));
    DMData1 = new TDMData1(nullptr);
    FormMain = new TFormMain();
    if (FormMain->programEnded())
        return false;
    FormBenutzer = new TFormBenutzer(DMData1, FormMain->FarbeHintergrund, FormMain);
    FormProgress = new TFormProgress(FormMain->FarbeHintergrund);
    FormSplash = new TFormSplash(FormMain->FarbeHintergrund);
    FormMain->setSplashWindow(FormSplash);
    FormBerichtNeu = new TFormBerichtNeu(FormMain);
    BerichtsFormSchreiben = new TBerichtsFormSchreiben(FormMain);
    FormLehrplanNeu = new TFormLehrplanNeu();
    FormFachbericht = new TFormFachbericht(FormMain);
    FormUpdatenotification = new TFormUpdatenotification(FormMain);
    return true;
}

void destroyObjects()
{
    // In the reverse order of creation; the data module closes the database last.
    delete FormUpdatenotification;
    FormUpdatenotification = nullptr;
    delete FormFachbericht;
    FormFachbericht = nullptr;
    delete FormLehrplanNeu;
    FormLehrplanNeu = nullptr;
    delete BerichtsFormSchreiben;
    BerichtsFormSchreiben = nullptr;
    delete FormBerichtNeu;
    FormBerichtNeu = nullptr;
    delete FormSplash;
    FormSplash = nullptr;
    delete FormProgress;
    FormProgress = nullptr;
    delete FormBenutzer;
    FormBenutzer = nullptr;
    delete FormMain;
    FormMain = nullptr;
    delete DMData1;
    DMData1 = nullptr;
}
