#include "helpers/widgets/progressForm.h"

#include "helpers/format.h"

#include "ui_progressForm.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QWindow>

#include <algorithm>

using namespace Qt::StringLiterals;

TFormProgress* FormProgress = nullptr;

namespace {

QString counterFormat(int maximum)
{
    return u"%.0"_s + QString::number(QString::number(maximum).size()) + u"d/%d"_s;
}

void resetBar(QProgressBar* bar, int maximum)
{
    bar->setRange(0, maximum);
    bar->setValue(0);
}

// A window manager that never exposes the dialog (another desktop, a locked
// screen) must not hold up the operation for longer than this.
constexpr int kExposeWaitMs = 1000;

// A repaint of the dialog costs more than a step of the operation it shows,
// and no screen shows a change faster than this: a step repaints once the last
// repaint is this long ago.
constexpr qint64 kStepRepaintMs = 4;

} // namespace

void ThinProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = rect();
    painter.fillRect(area, palette().base());
    const qint64 span = qint64(maximum()) - minimum();
    const qint64 done = std::clamp<qint64>(qint64(value()) - minimum(), 0, span);
    if (span > 0)
        painter.fillRect(QRect(area.left(), area.top(), int(area.width() * done / span), area.height()),
                         palette().highlight());
    painter.setPen(palette().mid().color());
    painter.drawRect(area.adjusted(0, 0, -1, -1));
}

TFormProgress::TFormProgress(const QColor& background, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      ui(std::make_unique<Ui::TFormProgress>())
{
    ui->setupUi(this);
    ProgressBar1 = ui->ProgressBar1;
    LabelState = ui->LabelState;
    LabelText = ui->LabelText;
    ProgressBar2 = ui->ProgressBar2;
    setFixedSize(566, 103);
    FormCreate(background);
}

TFormProgress::~TFormProgress() = default;

void TFormProgress::setVisible(bool visible)
{
    QDialog::setVisible(visible);
    if (visible)
        waitUntilExposed();
}

void TFormProgress::waitUntilExposed()
{
    // Only the window system's events and the widgets' own posted work (layout,
    // painting) run meanwhile: keys and clicks wait in the queue until the
    // operation is over, and no timer or socket starts other work in its middle.
    constexpr QEventLoop::ProcessEventsFlags exposureOnly =
        QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers;
    QWindow* window = windowHandle();
    const QDeadlineTimer deadline(kExposeWaitMs);
    while (window && !window->isExposed() && isVisible() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(exposureOnly);
        QThread::yieldCurrentThread();
    }
}

namespace {

// A frame the window manager has given: none while a window is not framed,
// nonsense while it is being framed (its frame may be a single pixel then).
bool isFrame(const QMargins& margins)
{
    return !margins.isNull() && margins.left() >= 0 && margins.top() >= 0 && margins.right() >= 0 &&
           margins.bottom() >= 0;
}

} // namespace

void TFormProgress::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_steppedSinceShow = false;
    // The frame the window manager gave the dialog when it last showed; before
    // its first show, or while that is unknown, the frame of the window it
    // comes from, which has the same decoration.
    const QWidget* active = QApplication::activeWindow();
    QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (!isFrame(frame) && active && active != this && active->windowHandle())
        frame = active->windowHandle()->frameMargins();
    if (!isFrame(frame))
        frame = QMargins();
    const QScreen* target = active && active != this ? active->screen() : screen();
    if (!target)
        return;
    const QRect outer =
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size().grownBy(frame), target->availableGeometry());
    // The inside placed by that frame: the widget's own idea of its frame can
    // lag behind the window manager's (it is taken when the window moves).
    setGeometry(outer.marginsRemoved(frame));
}

void TFormProgress::FormCreate(const QColor& background)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Window, background);
    setPalette(colours);
    ZaehlerModus = 0;
    StatusVorlage.clear();
    ZaehlerFormat1.clear();
    ZaehlerFormat2.clear();
}

void TFormProgress::pInitialisieren(const QString& text, const QString& status, int max1, int step1, int max2,
                                    int step2)
{
    m_step1 = step1;
    resetBar(ProgressBar1, max1);
    m_step2 = step2;
    resetBar(ProgressBar2, max2);
    ZaehlerFormat1 = counterFormat(ProgressBar1->maximum());
    ZaehlerFormat2 = counterFormat(ProgressBar2->maximum());
    pTextSetzen(text);
    pStatusSetzen(status);
    StatusVorlage = status;
}

void TFormProgress::step(QProgressBar* bar, int step)
{
    // Stepped past its maximum, the bar starts over from its beginning. The bar
    // shows its new position with the next repaint of the step, not by itself.
    const qint64 position = qint64(bar->value()) + step;
    bar->setUpdatesEnabled(false);
    bar->setValue(position > bar->maximum() || position < bar->minimum() ? bar->minimum() : int(position));
    bar->setUpdatesEnabled(true);
}

bool TFormProgress::stepRepaintDue(const QProgressBar* bar) const
{
    return !m_steppedSinceShow || bar->value() == bar->maximum() || !m_lastRepaint.isValid() ||
           m_lastRepaint.hasExpired(kStepRepaintMs);
}

void TFormProgress::pSchritt(int bar)
{
    QProgressBar* stepped = bar == 1 ? ProgressBar1 : bar == 2 ? ProgressBar2 : nullptr;
    if (!stepped) {
        pSchritt(1);
        pSchritt(2);
        return;
    }
    step(stepped, bar == 1 ? m_step1 : m_step2);
    const bool due = stepRepaintDue(stepped);
    m_steppedSinceShow = true;
    if (ZaehlerModus == 1 || ZaehlerModus == 2) {
        setState(StatusVorlage);
        if (due)
            repaintNow();
    } else if (due) {
        stepped->repaint();
        m_lastRepaint.start();
    }
}

void TFormProgress::repaintNow()
{
    repaint();
    m_lastRepaint.start();
}

void TFormProgress::pTextSetzen(const QString& text)
{
    LabelText->setText(text);
    repaintNow();
}

void TFormProgress::pStatusSetzen(const QString& text)
{
    setState(text);
    repaintNow();
}

void TFormProgress::setState(const QString& text)
{
    const auto showCounter = [&](const QString& marker, const QString& format, const QProgressBar* bar, quint8 mode) {
        QString pattern = text;
        pattern.replace(marker, format);
        LabelState->setText(FormatIntegers(pattern, {bar->value(), bar->maximum()}));
        ZaehlerModus = mode;
    };
    if (text.contains(u"@1"_s))
        showCounter(u"@1"_s, ZaehlerFormat1, ProgressBar1, 1);
    else if (text.contains(u"@2"_s))
        showCounter(u"@2"_s, ZaehlerFormat2, ProgressBar2, 2);
    else
        LabelState->setText(text);
}

void ProgressFormDisplay::pInitialisieren(const QString& text, const QString& status, int maximum1, int step1,
                                          int maximum2, int step2)
{
    m_form->pInitialisieren(text, status, maximum1, step1, maximum2, step2);
}

void ProgressFormDisplay::setBar1Visible(bool visible)
{
    m_form->ProgressBar1->setVisible(visible);
}

void ProgressFormDisplay::showProgress()
{
    m_form->show();
}

void ProgressFormDisplay::pSchritt(int bar)
{
    m_form->pSchritt(bar);
}

void ProgressFormDisplay::closeProgress()
{
    m_form->close();
}
