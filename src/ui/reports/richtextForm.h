#pragma once

#include "helpers/widgets/deferredcontents.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TBerichtsFormSchreiben;
}
namespace richtext {
class RichTextEditor;
class RichTextToolBar;
} // namespace richtext
class QToolButton;

// The full-size editor in which a sheet's report text is written large, with
// the full tool bar and the only picture button of the report forms. The
// sheets copy their text in, show it modally and take the text back however
// it closes; the dialog itself stores nothing. Its contents are built at its
// first show (or first reach for its widgets), not at its creation.
class TBerichtsFormSchreiben : public QDialog, public DeferredContents
{
    Q_OBJECT

public:
    // `mainWindow` gives the size the dialog takes on each show.
    explicit TBerichtsFormSchreiben(QWidget* mainWindow);
    ~TBerichtsFormSchreiben() override;

    int EntwurfBreite = 0;
    int EntwurfHoehe = 0;

    DeferredWidget<richtext::RichTextEditor> WPRichTextFull{this};
    DeferredWidget<richtext::RichTextToolBar> WPToolBar1{this};
    DeferredWidget<QToolButton> SpeedButtonGrafikeinfuegen{this};

    void SpeedButtonGrafikeinfuegenClick();

    // The screen's pixels per inch that sizes inserted pictures; 0 takes the
    // density the desktop is set to, scaling included (tests set 96, 120, 150).
    void setPixelsPerInch(int pixelsPerInch) { m_pixelsPerInch = pixelsPerInch; }
    int pixelsPerInch() const;

    void setVisible(bool visible) override;

protected:
    void buildContents() override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormActivate();

    std::unique_ptr<Ui::TBerichtsFormSchreiben> ui;
    QWidget* m_mainWindow;
    int m_pixelsPerInch = 0;
    QString m_pictureFolder;
};

extern TBerichtsFormSchreiben* BerichtsFormSchreiben;
