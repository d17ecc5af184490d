#pragma once

#include <QString>

// What a long operation needs of the progress dialog; the data store reports
// through it without knowing the window.
class ProgressDisplay
{
public:
    virtual ~ProgressDisplay() = default;
    virtual void pInitialisieren(const QString& text, const QString& status, int maximum1, int step1, int maximum2,
                                 int step2) = 0;
    virtual void setBar1Visible(bool visible) = 0;
    virtual void showProgress() = 0;
    virtual void pSchritt(int bar) = 0;
    virtual void closeProgress() = 0;
};
