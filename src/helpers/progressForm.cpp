/*
 * A fixed-size, always-on-top progress dialog with two bars, a text label and a status label, and
 * an adapter whose methods forward to it. pInitialisieren sets both bars' ranges and step sizes,
 * builds a counter pattern for each bar and keeps the status text as a template. Each pSchritt
 * advances a bar and, when the status counts a bar, redraws it from that template with the new
 * values. FormProgress starts null.
 */
#include "helpers/progressForm.h"

#include "helpers/format.h"

#include "ui_progressForm.h"

TFormProgress* FormProgress = nullptr;

namespace {

// The width in the pattern is the maximum's digit count: a maximum of 250 has 3 digits and gives
// "%.03d/%d".
QString zaehlerFormat(int maximum)
{
    return QStringLiteral("%.0") + QString::number(QString::number(maximum).size()) + QStringLiteral("d/%d");
}

void initialisiereBalken(QProgressBar* bar, int maximum)
{
    bar->setRange(0, maximum);
    bar->setValue(0);
}

} // namespace

TFormProgress::TFormProgress(const QColor& hintergrund, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      ui(std::make_unique<Ui::TFormProgress>())
{
    ui->setupUi(this);
    ProgressBar1 = ui->ProgressBar1;
    LabelState = ui->LabelState;
    LabelText = ui->LabelText;
    ProgressBar2 = ui->ProgressBar2;
    setFixedSize(566, 103);
    FormCreate(hintergrund);
}

TFormProgress::~TFormProgress() = default;

void TFormProgress::FormCreate(const QColor& hintergrund)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Window, hintergrund);
    setPalette(colours);
    // ZaehlerModus 0 means no counter is shown, so pSchritt leaves the status label alone.
    ZaehlerModus = 0;
    StatusVorlage.clear();
    ZaehlerFormat1.clear();
    ZaehlerFormat2.clear();
}

void TFormProgress::pInitialisieren(const QString& text, const QString& status, int max1, int step1, int max2,
                                    int step2)
{
    m_step1 = step1;
    initialisiereBalken(ProgressBar1, max1);
    m_step2 = step2;
    initialisiereBalken(ProgressBar2, max2);
    // Read back from the bar rather than taken from max1, because setRange never lets the maximum
    // fall below 0 here.
    ZaehlerFormat1 = zaehlerFormat(ProgressBar1->maximum());
    ZaehlerFormat2 = zaehlerFormat(ProgressBar2->maximum());
    pTextSetzen(text);
    pStatusSetzen(status);
    // Kept after display, because the label now holds the substituted text and pSchritt needs the
    // markers again.
    StatusVorlage = status;
}

void TFormProgress::schritt(QProgressBar* bar, int step)
{
    // Stepped past its maximum, the bar starts over from its beginning.
    const qint64 position = qint64(bar->value()) + step;
    bar->setValue(position > bar->maximum() || position < bar->minimum() ? bar->minimum() : int(position));
}

void TFormProgress::pSchritt(int bar)
{
    if (bar == 1)
        schritt(ProgressBar1, m_step1);
    else if (bar == 2)
        schritt(ProgressBar2, m_step2);
    else {
        // Any other number steps both bars; each call already refreshes the status, so return
        // skips a third refresh.
        pSchritt(1);
        pSchritt(2);
        return;
    }
    if (ZaehlerModus == 1 || ZaehlerModus == 2)
        pStatusSetzen(StatusVorlage);
}

void TFormProgress::pTextSetzen(const QString& text)
{
    LabelText->setText(text);
    // repaint draws at once, so the text shows before control returns to the event loop.
    repaint();
}

void TFormProgress::pStatusSetzen(const QString& text)
{
    const auto zaehlen = [&](const QString& marker, const QString& format, const QProgressBar* bar, quint8 modus) {
        QString muster = text;
        muster.replace(marker, format);
        LabelState->setText(FormatIntegers(muster, {bar->value(), bar->maximum()}));
        repaint();
        ZaehlerModus = modus;
    };
    // @1 wins when both markers appear, and only that bar's value and maximum are passed; text
    // without a marker leaves ZaehlerModus unchanged.
    if (text.contains(QLatin1String("@1")))
        zaehlen(QStringLiteral("@1"), ZaehlerFormat1, ProgressBar1, 1);
    else if (text.contains(QLatin1String("@2")))
        zaehlen(QStringLiteral("@2"), ZaehlerFormat2, ProgressBar2, 2);
    else {
        LabelState->setText(text);
        repaint();
    }
}

void TFormProgressAnzeige::pInitialisieren(const QString& text, const QString& status, int maximum1, int step1,
                                           int maximum2, int step2)
{
    m_form->pInitialisieren(text, status, maximum1, step1, maximum2, step2);
}

void TFormProgressAnzeige::setBar1Visible(bool visible)
{
    m_form->ProgressBar1->setVisible(visible);
}

void TFormProgressAnzeige::showProgress()
{
    m_form->show();
    m_form->repaint();
}

void TFormProgressAnzeige::pSchritt(int bar)
{
    m_form->pSchritt(bar);
}

void TFormProgressAnzeige::closeProgress()
{
    m_form->close();
}
