#include "helpers/widgets/msystas.h"

#include "helpers/widgets/alerts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

TmSysTas* installedHandler = nullptr;

// The desktop's own dialogs, which the program shows but does not make.
bool isStandardDialog(const QWidget* window)
{
    return window->inherits("QFileDialog") || window->inherits("QAbstractPrintDialog") ||
           window->inherits("QPageSetupDialog");
}

bool isButton(const QWidget* widget)
{
    return qobject_cast<const QPushButton*>(widget) || qobject_cast<const QToolButton*>(widget);
}

} // namespace

TmSysTas::TmSysTas(QWidget* mainForm) : QObject(mainForm), m_mainForm(mainForm) {}

TmSysTas::~TmSysTas()
{
    if (installedHandler == this) {
        qApp->removeEventFilter(this);
        installedHandler = nullptr;
    }
}

void TmSysTas::pAktivieren()
{
    if (installedHandler && installedHandler != this)
        qApp->removeEventFilter(installedHandler);
    qApp->installEventFilter(this);
    installedHandler = this;
}

void TmSysTas::pFreigeben(TmSysTas* sysTas)
{
    if (!sysTas)
        return;
    if (installedHandler == sysTas) {
        qApp->removeEventFilter(sysTas);
        installedHandler = nullptr;
    }
    // Later: the handler may be on the stack, as when Esc closes the main window.
    sysTas->deleteLater();
}

bool TmSysTas::installed() const
{
    return installedHandler == this;
}

bool TmSysTas::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    return AppMessage(watched, event);
}

bool TmSysTas::pKeineZusatztaste(const QKeyEvent& key)
{
    return !(key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
}

bool TmSysTas::pNavigationErlaubt(const QWidget* focus)
{
    if (!focus)
        return false;
    if (qobject_cast<const QTextEdit*>(focus) || qobject_cast<const QPlainTextEdit*>(focus))
        return false;
    // Lists, grids and trees, and the editors that open in their cells.
    for (const QWidget* w = focus; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(w))
            return false;
    return true;
}

bool TmSysTas::pVerarbeitet(QEvent* event)
{
    event->accept();
    return true;
}

void TmSysTas::moveFocus(QWidget* focus, bool next)
{
    // Exactly what Tab and Shift+Tab do in the focused control's window.
    QKeyEvent tab(QEvent::KeyPress, next ? Qt::Key_Tab : Qt::Key_Backtab, next ? Qt::NoModifier : Qt::ShiftModifier);
    QCoreApplication::sendEvent(focus, &tab);
}

bool TmSysTas::AppMessage(QObject* receiver, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !receiver->isWidgetType())
        return false;
    // An open menu keeps its keys.
    if (QApplication::activePopupWidget())
        return false;
    // The window that gets the key is the active one; its focused control
    // gets the key first, or the window itself when none has the focus.
    auto* target = static_cast<QWidget*>(receiver);
    QWidget* window = target->window();
    if (isStandardDialog(window))
        return false;
    QWidget* focus = window->focusWidget();
    // Once per key, where it arrives first: a key the control leaves to its
    // parents passes here again.
    if (target != (focus ? focus : window))
        return false;

    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!pKeineZusatztaste(*key) || !pNavigationErlaubt(focus))
            return false;
        pVerarbeitet(event);
        if (isButton(focus))
            static_cast<QAbstractButton*>(focus)->click();
        else
            moveFocus(focus, true);
        return true;
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (!pKeineZusatztaste(*key) || !pNavigationErlaubt(focus))
            return false;
        pVerarbeitet(event);
        moveFocus(focus, key->key() == Qt::Key_Down);
        return true;
    case Qt::Key_Escape:
        if (window != m_mainForm) {
            pVerarbeitet(event);
            window->close();
            return true;
        }
        if (AlertFrage(u"Programm beenden ?"_s))
            window->close();
        return false;
    default:
        return false;
    }
}
