#pragma once

#include "helpers/widgets/deferredcontents.h"

#include <QColor>
#include <QDialog>

#include <memory>

namespace Ui {
class TFormBenutzer;
}
class FieldBinder;
class TDMData1;

// The apprentice's master data: his name and address and his trainer's, bound
// to the current apprentice, so that it edits whichever apprentice the main
// window has selected. Every way of closing it stores the record. Its fields
// are built and bound when it first shows, not at its creation.
class TFormBenutzer : public QDialog, public DeferredContents
{
    Q_OBJECT

public:
    // background: the main window's background colour.
    TFormBenutzer(TDMData1* data, const QColor& background, QWidget* parent = nullptr);
    ~TFormBenutzer() override;

    // Set by the main window before the modal show for an apprentice it has
    // just created; cleared at the first close.
    bool NeuerBenutzer = false;

    void pBerichteAktualisieren();

    void done(int result) override;
    void setVisible(bool visible) override;

protected:
    void buildContents() override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate(const QColor& background);
    void FormActivate();
    void FormClose();
    void SpeedButtonAbbruchClick();

    std::unique_ptr<Ui::TFormBenutzer> ui;
    TDMData1* m_data;
    FieldBinder* m_binder;
    QColor m_background;
    bool m_connectionTold = false;
};

extern TFormBenutzer* FormBenutzer;
