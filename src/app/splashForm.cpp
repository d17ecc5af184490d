/*
 * Runs the splash through a fade-in, one online version check, a timed wait and a fade-out. Timer1
 * moves the opacity by 5 a tick; once it is opaque, the check starts, and its answer comes back
 * through the event loop. It may show the update notice modally before Timer2 starts the close.
 * The first close request only starts the fade-out, and the close that ends the fade resets all
 * state, so a later showing fades in and checks again. The picture and texts are built on the
 * first showing.
 */
#include "app/splashForm.h"

#include "app/updatenotificationForm.h"
#include "helpers/onlineversion.h"
#include "helpers/sysco.h"
#include "helpers/widgets/alerts.h"
#include "helpers/widgets/images.h"

#include "ui_splashForm.h"

#include <QCloseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

using namespace Qt::StringLiterals;

TFormSplash* FormSplash = nullptr;

namespace {

// Shared by every splash made afterwards; 0 keeps the 1000 ms default.
int& closeIntervalOverride()
{
    static int ms = 0;
    return ms;
}

} // namespace

void TFormSplash::setCloseIntervalForTesting(int ms)
{
    closeIntervalOverride() = ms;
}

TFormSplash::TFormSplash(const QColor& background, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      ui(std::make_unique<Ui::TFormSplash>())
{
    setFixedSize(380, 407);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(u"Timer2"_s);
    // Timer2Timer closes on the second timeout, so the wait is two intervals, about two seconds by
    // default.
    Timer2->setInterval(closeIntervalOverride() > 0 ? closeIntervalOverride() : 1000);
    connect(Timer1, &QTimer::timeout, this, asCommand(this, &TFormSplash::Timer1Timer));
    connect(Timer2, &QTimer::timeout, this, asCommand(this, &TFormSplash::Timer2Timer));
    FormCreate(background);
}

TFormSplash::~TFormSplash() = default;

void TFormSplash::buildContents()
{
    loadImages();
    ui->setupUi(this);
    LabelVersion = ui->LabelVersion;
    LabelVersion->setText(u"Version "_s + DateiVersion(programFile()));
}

void TFormSplash::setVisible(bool visible)
{
    if (visible)
        ensureContents();
    QDialog::setVisible(visible);
}

void TFormSplash::FormCreate(const QColor& background)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Window, background);
    setPalette(colours);
    setAutoFillBackground(true);
    Timer1->stop();
    // Fade steps of 5 at 1 ms: 50 ticks from 0 to 250, where the fade-in snaps to 255.
    Timer1->setInterval(1);
    Timer2->stop();
    Ausblenden = false;
    setAlphaBlendValue(0);
    TickZaehler = 0;
    // The version label gets its text with the splash's contents.
}

void TFormSplash::setAlphaBlendValue(int value)
{
    // value comes in as int, so 3 - 5 gives -2 and clamps to 0 instead of wrapping the byte.
    m_alpha = std::uint8_t(std::clamp(value, 0, 255));
    setWindowOpacity(m_alpha / 255.0);
}

bool TFormSplash::checking() const
{
    return m_fetch != nullptr;
}

void TFormSplash::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // Shown is activated, also where no window manager hands out the focus.
    activateWindow();
    FormActivate();
}

void TFormSplash::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // A later activation restarts the fade only if Timer1 is idle; FormActivate checks that.
    if (event->type() == QEvent::ActivationChange && isVisible() && isActiveWindow())
        FormActivate();
}

void TFormSplash::FormActivate()
{
    if (!Timer1->isActive())
        Timer1->start();
}

void TFormSplash::Timer1Timer()
{
    if (Ausblenden) {
        // Fade-out from 255 goes 250, 245 … 5; at 5 the step is the last one, and the close that
        // follows passes FormCloseQuery because Ausblenden is set.
        setAlphaBlendValue(m_alpha - 5);
        if (m_alpha > 5)
            return;
        Timer1->stop();
        setAlphaBlendValue(0);
        close();
        return;
    }
    setAlphaBlendValue(m_alpha + 5);
    if (m_alpha < 250)
        return;
    Timer1->stop();
    setAlphaBlendValue(255);
    pUpdatePruefen();
}

void TFormSplash::Timer2Timer()
{
    // First timeout: 0 is not >= 1, the counter becomes 1; second timeout: stop and close.
    if (TickZaehler >= 1) {
        Timer2->stop();
        close();
    }
    ++TickZaehler;
}

void TFormSplash::pUpdatePruefen()
{
    // A further end of the fade-in in this showing (an activation of the
    // waiting splash, or the return from the notice) asks no second time.
    if (m_checked) {
        // Starts the wait only if it is not already running and no fetch is still pending.
        if (!Timer2->isActive() && !m_fetch)
            Timer2->start();
        return;
    }
    m_checked = true;
    m_fetch = new VersionFileFetch(this);
    connect(
        m_fetch, &VersionFileFetch::finished, this,
        [this](const QString& text) { runCommand([this, text] { versionArrived(text); }); }, Qt::QueuedConnection);
    m_fetch->start();
}

void TFormSplash::versionArrived(const QString& text)
{
    stopCheck();
    const TDateiVersionInfo online = parseVersion(text);
    const TDateiVersionInfo installed = DateiVersionInfo(programFile());
    // The notice shows only for a strictly newer online version and only if its window exists.
    if (isNewerVersion(online, installed) && FormUpdatenotification) {
        FormUpdatenotification->LabelVersionInstalliert->setText(
            formatVersion(FormUpdatenotification->installedFormat(), installed));
        FormUpdatenotification->LabelVersionOnline->setText(
            formatVersion(FormUpdatenotification->onlineFormat(), online));
        // Over the splash, which stays on top of every other window; centred
        // on the main window all the same.
        FormUpdatenotification->winId();
        if (QWindow* notice = FormUpdatenotification->windowHandle())
            notice->setTransientParent(windowHandle());
        FormUpdatenotification->exec();
    }
    // A splash closed or fading during the check or the notice gets no close timer.
    if (isVisible() && !Ausblenden)
        Timer2->start();
}

void TFormSplash::stopCheck()
{
    if (!m_fetch)
        return;
    m_fetch->abort();
    m_fetch->deleteLater();
    m_fetch = nullptr;
}

bool TFormSplash::FormCloseQuery()
{
    if (!Ausblenden) {
        Ausblenden = true;
        // A check still under way ends unseen.
        stopCheck();
        Timer1->start();
        return false;
    }
    return true;
}

void TFormSplash::FormClose()
{
    Timer1->stop();
    Timer2->stop();
    stopCheck();
    setAlphaBlendValue(0);
    TickZaehler = 0;
    Ausblenden = false;
    // Clearing this lets the next showing fetch the version again.
    m_checked = false;
}

void TFormSplash::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
    // Hidden, which also ends a modal showing.
    QDialog::done(QDialog::Rejected);
}

void TFormSplash::reject()
{
    // Sends Escape through closeEvent, so it fades out instead of hiding at once.
    close();
}
