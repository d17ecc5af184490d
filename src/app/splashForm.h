#pragma once

#include "helpers/widgets/deferredcontents.h"

#include <QDialog>

#include <cstdint>
#include <memory>

namespace Ui {
class TFormSplash;
}
class QLabel;
class QTimer;
class VersionFileFetch;

// The splash over the main window at its first activation: it fades in, checks
// the online version once it is opaque (the notice shows a newer one), waits
// two seconds and fades out. The check runs on the event loop: the splash stays
// opaque and the windows keep painting while it waits. Its picture and texts
// are built when it first shows, not at its creation.
class TFormSplash : public QDialog, public DeferredContents
{
    Q_OBJECT

public:
    explicit TFormSplash(const QColor& background, QWidget* parent = nullptr);
    ~TFormSplash() override;

    QTimer* Timer1; // the fade
    QTimer* Timer2; // the close
    DeferredWidget<QLabel> LabelVersion{this};
    bool Ausblenden = false;
    std::int32_t TickZaehler = 0;

    // The alpha-blend value: 0 invisible, 255 opaque.
    std::uint8_t alphaBlendValue() const { return m_alpha; }
    // The version check of this showing is under way.
    bool checking() const;

    void pUpdatePruefen();

    // Refuses the first close request, which starts the fade-out.
    void reject() override;
    void setVisible(bool visible) override;

    // Test seam: the close timer's interval of splashes made from now on; 0 for the real one.
    static void setCloseIntervalForTesting(int ms);

protected:
    void buildContents() override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate(const QColor& background);
    void FormActivate();
    void Timer1Timer();
    void Timer2Timer();
    bool FormCloseQuery();
    void FormClose();
    void setAlphaBlendValue(int value);
    void versionArrived(const QString& text);
    void stopCheck();

    std::unique_ptr<Ui::TFormSplash> ui;
    std::uint8_t m_alpha = 0;
    VersionFileFetch* m_fetch = nullptr;
    // The online version is fetched once a showing.
    bool m_checked = false;
};

extern TFormSplash* FormSplash;
