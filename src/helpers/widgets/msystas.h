#pragma once

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;

// The keyboard handler of the whole program, one application-wide event
// filter: Enter, Down and Up move the focus as Tab and Shift+Tab do, except in
// the controls that use these keys themselves (multi-line text, lists, grids
// and their cell editors, trees); Enter on a button presses it; Esc closes the
// active window and, on the main window, asks whether to end the program.
// Menus and the desktop's standard dialogs keep their own keys.
class TmSysTas : public QObject
{
    Q_OBJECT

public:
    // Owned by the main window, whose Esc asks before it ends the program.
    explicit TmSysTas(QWidget* mainForm);
    ~TmSysTas() override;

    // Installs this handler, replacing any installed before.
    void pAktivieren();
    // Removes the handler when it is the installed one and frees it; nothing
    // on no handler.
    static void pFreigeben(TmSysTas* sysTas);
    bool installed() const;

    // True when the key was consumed.
    bool AppMessage(QObject* receiver, QEvent* event);

    // No Shift, Ctrl or Alt held with the key, as the key event itself says:
    // a modifier released while another program had the keyboard cannot
    // stay held here.
    static bool pKeineZusatztaste(const QKeyEvent& key);
    // False in the controls that use Enter and the arrows themselves, and
    // without a focused control.
    static bool pNavigationErlaubt(const QWidget* focus);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Marks the key consumed: it reaches no control.
    static bool pVerarbeitet(QEvent* event);
    void moveFocus(QWidget* focus, bool next);

    QPointer<QWidget> m_mainForm;
};
