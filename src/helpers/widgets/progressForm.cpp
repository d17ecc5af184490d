#include "helpers/widgets/progressForm.h"

#include "helpers/format.h"

#include "ui_progressForm.h"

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

} // namespace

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
    // Stepped past its maximum, the bar starts over from its beginning.
    const qint64 position = qint64(bar->value()) + step;
    bar->setValue(position > bar->maximum() || position < bar->minimum() ? bar->minimum() : int(position));
}

void TFormProgress::pSchritt(int bar)
{
    if (bar == 1)
        step(ProgressBar1, m_step1);
    else if (bar == 2)
        step(ProgressBar2, m_step2);
    else {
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
    repaint();
}

void TFormProgress::pStatusSetzen(const QString& text)
{
    const auto showCounter = [&](const QString& marker, const QString& format, const QProgressBar* bar, quint8 mode) {
        QString pattern = text;
        pattern.replace(marker, format);
        LabelState->setText(FormatIntegers(pattern, {bar->value(), bar->maximum()}));
        repaint();
        ZaehlerModus = mode;
    };
    if (text.contains(u"@1"_s))
        showCounter(u"@1"_s, ZaehlerFormat1, ProgressBar1, 1);
    else if (text.contains(u"@2"_s))
        showCounter(u"@2"_s, ZaehlerFormat2, ProgressBar2, 2);
    else {
        LabelState->setText(text);
        repaint();
    }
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
    m_form->repaint();
}

void ProgressFormDisplay::pSchritt(int bar)
{
    m_form->pSchritt(bar);
}

void ProgressFormDisplay::closeProgress()
{
    m_form->close();
}
