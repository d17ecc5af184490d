#pragma once

#include "helpers/progressdisplay.h"

#include <QColor>
#include <QDialog>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QString>

#include <memory>

class QLabel;

// A thin bar drawn flat: the style's bar costs several steps of the operation
// at each repaint.
class ThinProgressBar : public QProgressBar
{
    Q_OBJECT

public:
    using QProgressBar::QProgressBar;

protected:
    void paintEvent(QPaintEvent* event) override;
};

namespace Ui {
class TFormProgress;
}

// Shows how far a long operation on the user-interface thread has come: a title
// line, two thin bars and a state line whose counter marker ("@1", "@2") reads
// position/maximum of its bar. It repaints at once, since its caller does not
// return to the event loop while it runs: on every change of a line, and at the
// steps as often as a screen can show them (the first and the last step always).
class TFormProgress : public QDialog
{
    Q_OBJECT

public:
    // background: the main window's background colour.
    explicit TFormProgress(const QColor& background, QWidget* parent = nullptr);
    ~TFormProgress() override;

    void pInitialisieren(const QString& text, const QString& status, int max1, int step1, int max2, int step2);
    void pSchritt(int bar);
    void pTextSetzen(const QString& text);
    // Throws EConvertError when the text holds a format directive besides its marker.
    void pStatusSetzen(const QString& text);

    quint8 ZaehlerModus = 0;
    QString StatusVorlage;
    QString ZaehlerFormat1;
    QString ZaehlerFormat2;

    QProgressBar* ProgressBar1;
    QLabel* LabelState;
    QLabel* LabelText;
    QProgressBar* ProgressBar2;

    // Shown, the dialog is on the screen before this returns: a repaint before
    // the window manager has exposed the window reaches no screen.
    void setVisible(bool visible) override;

protected:
    // Centred on the screen each time it shows, its frame included.
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate(const QColor& background);
    void step(QProgressBar* bar, int step);
    void setState(const QString& text);
    void repaintNow();
    bool stepRepaintDue(const QProgressBar* bar) const;
    void waitUntilExposed();

    std::unique_ptr<Ui::TFormProgress> ui;
    int m_step1 = 1;
    int m_step2 = 1;
    QElapsedTimer m_lastRepaint;
    bool m_steppedSinceShow = false;
};

extern TFormProgress* FormProgress;

// The progress dialog as the data store sees it.
class ProgressFormDisplay : public ProgressDisplay
{
public:
    explicit ProgressFormDisplay(TFormProgress* form) : m_form(form) {}
    void pInitialisieren(const QString& text, const QString& status, int maximum1, int step1, int maximum2,
                         int step2) override;
    void setBar1Visible(bool visible) override;
    void showProgress() override;
    void pSchritt(int bar) override;
    void closeProgress() override;

private:
    TFormProgress* m_form;
};
