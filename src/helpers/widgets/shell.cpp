#include "helpers/widgets/shell.h"

#include "helpers/files.h"
#include "helpers/sysco.h"
#include "helpers/widgets/alerts.h"
#include "helpers/widgets/dialogs.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace shell {

namespace {

std::function<bool(const QUrl&)>& urlOpener()
{
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

std::function<bool(const QString&, const QStringList&)>& programStarter()
{
    static std::function<bool(const QString&, const QStringList&)> starter;
    return starter;
}

} // namespace

bool openUrl(const QUrl& url)
{
    if (urlOpener())
        return urlOpener()(url);
    return QDesktopServices::openUrl(url);
}

bool startProgram(const QString& program, const QStringList& arguments)
{
    if (programStarter())
        return programStarter()(program, arguments);
    return QProcess::startDetached(program, arguments);
}

void setUrlOpenerForTesting(std::function<bool(const QUrl&)> opener)
{
    urlOpener() = std::move(opener);
}

void setProgramStarterForTesting(std::function<bool(const QString&, const QStringList&)> starter)
{
    programStarter() = std::move(starter);
}

} // namespace shell

void PDFOeffnen(const QString& Dateiname)
{
    if (!QFileInfo::exists(Dateiname)) {
        AlertInfo(u"Datei %1 nicht gefunden"_s.arg(Dateiname));
        return;
    }
    const QString reader = AcrobatReaderPfad().trimmed();
    if (!reader.isEmpty()) {
        // The file goes to the reader as one argument, whatever blanks its path holds.
        shell::startProgram(reader, {Dateiname});
        return;
    }
    if (!shell::openUrl(QUrl::fromLocalFile(Dateiname)))
        AlertInfo(u"Der Acrobat-Reader muß installiert werden. Bitte legen Sie die Orvik CD ein."_s);
}

void PopupAnMausposition(QMenu* menu)
{
    if (menu)
        menu->popup(QCursor::pos());
}

QString VerzeichnisWaehlen(const QString& Startverzeichnis)
{
    const QString start = Startverzeichnis == u"-"_s ? EigeneDateienPfad() : Startverzeichnis;
    const QString chosen = dialogs::chooseFolder(QApplication::activeWindow(), u"Verzeichnis"_s, start);
    return chosen.isEmpty() ? QString() : PfadMitBackslash(chosen);
}
