#include "helpers/widgets/shell.h"

#include "helpers/files.h"
#include "helpers/sysco.h"
#include "helpers/widgets/alerts.h"
#include "helpers/widgets/dialogs.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace shell {

namespace {

int underWay = 0;

// One run of the opener. It belongs to the application: should the program
// end while the opener still waits on its viewer, the opener is stopped
// without a word, and the viewer, a program of its own, stays open.
class Opening : public QProcess
{
public:
    explicit Opening(std::function<void()> failed) : QProcess(QCoreApplication::instance()), m_failed(std::move(failed))
    {
        // The viewer inherits the program's output channels, as with any
        // program the desktop starts; it reads nothing from us.
        setProcessChannelMode(QProcess::ForwardedChannels);
        setStandardInputFile(QProcess::nullDevice());
        connect(this, &QProcess::finished, this,
                [this](int code, QProcess::ExitStatus status) { end(status == QProcess::NormalExit && code == 0); });
        connect(this, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                end(false);
        });
        ++underWay;
    }

    ~Opening() override
    {
        disconnect();
        if (state() != QProcess::NotRunning) {
            kill();
            waitForFinished();
        }
        if (!m_ended)
            --underWay;
    }

private:
    void end(bool opened)
    {
        if (m_ended)
            return;
        m_ended = true;
        if (!opened && m_failed)
            m_failed();
        --underWay;
        deleteLater();
    }

    std::function<void()> m_failed;
    bool m_ended = false;
};

} // namespace

void openUrl(const QUrl& url, std::function<void()> failed)
{
    auto* opening = new Opening(std::move(failed));
    opening->start(u"xdg-open"_s, {url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
}

int openingsUnderWay()
{
    return underWay;
}

bool startProgram(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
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
    shell::openUrl(QUrl::fromLocalFile(Dateiname), [] {
        AlertInfo(u"Der Acrobat-Reader muß installiert werden. Bitte legen Sie die Orvik CD ein."_s);
    });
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
