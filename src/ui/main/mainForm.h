#pragma once

#include "data/msysdat1.h"

#include <QColor>
#include <QMainWindow>

// The main window: the hub from which every command starts.
class TFormMain : public QMainWindow, public TDMData1Host
{
    Q_OBJECT

public:
    explicit TFormMain(QWidget* parent = nullptr);
    ~TFormMain() override;

    // True once the window has asked the program to end (also during its creation).
    bool ProgrammBeendet() const { return m_beendet; }

    QColor FarbeHintergrund;
    QString HilfePfad;

    // TDMData1Host
    void AlertInfo(const QString& text) override;
    void PlainMessage(const QString& text) override;
    void CloseMainWindow() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();

    bool m_beendet = false;
};

extern TFormMain* FormMain;
