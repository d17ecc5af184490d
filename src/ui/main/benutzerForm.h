#pragma once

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
// window has selected. Every way of closing it stores the record.
class TFormBenutzer : public QDialog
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

protected:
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
    bool m_connectionTold = false;
};

extern TFormBenutzer* FormBenutzer;
