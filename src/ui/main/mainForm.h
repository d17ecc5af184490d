#pragma once

#include "data/msysdat1.h"

#include <QColor>
#include <QDialog>
#include <QMainWindow>
#include <QPointer>

#include <memory>

namespace Ui {
class TFormMain;
}
class QButtonGroup;
class QMenu;
class TmSysTas;
class TOvcDbTable;
class TFrameBerichte;
class TFrameFachberichte;

// The main window: the apprentice list, the report filters and lists, and the
// hub from which every command starts.
class TFormMain : public QMainWindow, public TDMData1Host
{
    Q_OBJECT

public:
    explicit TFormMain(QWidget* parent = nullptr);
    ~TFormMain() override;

    // True once the window has asked the program to end (also during its creation).
    bool programEnded() const { return m_ended; }

    TmSysTas* SysTas = nullptr;
    QColor FarbeHintergrund;
    QString HilfePfad;
    QString BasisPfad;
    QString BenutzerPfadFormat;
    QString AbschnittPfadFormat1;
    QString AbschnittPfadFormat2;
    QString AbschnittPfadFormat3;
    QString AbschnittPfadFormat4;
    bool ErsteAktivierungOffen = false;

    TOvcDbTable* OvcDbTableBenutzer = nullptr;
    QMenu* PopupMenuBenutzer = nullptr;
    QMenu* PopupMenuDokumente = nullptr;

    // What the start leaves until the window has been painted: the technical
    // list and every apprentice's folders. Runs once; any command that needs
    // them before the first paint has come round calls it.
    void finishStart();

    // The splash that the first activation shows; the program block hands it in.
    void setSplashWindow(QDialog* splash) { m_splash = splash; }

    // The report filters.
    void pBenutzerFilterSetzen();
    void pFilter();
    void pFilterFachberichte();

    // Commands.
    void SpeedButtonBenutzerPlusClick();
    void SpeedButtonBenutzerMinusClick();
    void OvcDbTableBenutzerClick();
    void OvcDbTableBenutzerDblClick();
    void PopupBerichteOeffnenClick();
    void SpeedButton1Click();
    void SpeedButtonLehrplanClick();
    void SpeedButtonDokumenteClick();
    void MenuDateiDasiClick();
    void MenuDateiDatenruecksicherungClick();
    void Reorganisation1Click();
    void MenuDateiBeendenClick();
    void RadioGroupJahresabschnittClick();

    // TDMData1Host
    void AlertInfo(const QString& text) override;
    void PlainMessage(const QString& text) override;
    void CloseMainWindow() override;
    void RefreshMainWindow() override;
    ProgressDisplay* progressDisplay() override;
    FolderPatterns folderPatterns() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormActivate();
    void FormResize();
    void FormConstrainedResize();
    void keepTitleBarOnScreen();
    void FormClose();
    void pErsteAktivierung();
    // The first activation's last step, once the window has been painted.
    void pSplashZeigen();
    void showReportList(bool weekly);
    int selectedSection() const;
    void onFocusWindowChanged(QWindow* window);
    void setupUserList();

    std::unique_ptr<Ui::TFormMain> ui;
    QButtonGroup* m_yearSection = nullptr;
    int m_lastSection = 0;
    std::unique_ptr<ProgressDisplay> m_progress;
    QWindow* m_lastFocusWindow = nullptr;
    bool m_creating = false;
    bool m_firstActivationRunning = false;
    bool m_ended = false;
    bool m_foldersPending = false;
    QPointer<QDialog> m_splash;
};

extern TFormMain* FormMain;
extern TFrameBerichte* FrameBerichte;
extern TFrameFachberichte* FrameFachberichte;
