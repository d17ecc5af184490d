#include "helpers/widgets/alerts.h"

#include "helpers/errors.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>

#include <new>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString kUnexpected = u"Bei diesem Befehl ist ein unerwarteter Fehler aufgetreten; er wurde abgebrochen."_s;

AlertHandler& alertHandler()
{
    static AlertHandler handler;
    return handler;
}

QString captionFor(QMessageBox::Icon type)
{
    switch (type) {
    case QMessageBox::Warning:
        return u"Warnung"_s;
    case QMessageBox::Critical:
        return u"Fehler"_s;
    case QMessageBox::Information:
        return u"Informationen"_s;
    case QMessageBox::Question:
        return u"Bestätigen"_s;
    case QMessageBox::NoIcon:
        break;
    }
    return QGuiApplication::applicationDisplayName();
}

// Centred on the screen, not on the calling window; the box takes its final
// size only when shown, so it centres itself then.
class CentredMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
};

} // namespace

void setAlertHandlerForTesting(AlertHandler handler)
{
    alertHandler() = std::move(handler);
}

namespace {

QMessageBox::StandardButton showBox(const QString& text, const QString& detail, QMessageBox::Icon type,
                                    QMessageBox::StandardButtons buttons)
{
    CentredMessageBox box(type, captionFor(type), text, buttons);
    // Texts carry file and member names from outside: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    if (!detail.isEmpty())
        box.setDetailedText(detail);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    if (buttons.testFlag(QMessageBox::Ok))
        box.setDefaultButton(QMessageBox::Ok);
    else if (buttons.testFlag(QMessageBox::Yes))
        box.setDefaultButton(QMessageBox::Yes);
    if (buttons.testFlag(QMessageBox::Cancel))
        box.setEscapeButton(QMessageBox::Cancel);
    else if (buttons.testFlag(QMessageBox::No))
        box.setEscapeButton(QMessageBox::No);
    else if (buttons.testFlag(QMessageBox::Ok))
        box.setEscapeButton(QMessageBox::Ok);

    if (alertHandler())
        return alertHandler()(box);
    box.exec();
    // The close box answers like Esc.
    QAbstractButton* clicked = box.clickedButton();
    if (!clicked)
        return box.standardButton(box.escapeButton());
    return box.standardButton(clicked);
}

} // namespace

QMessageBox::StandardButton AlertDialog(const QString& text, QMessageBox::Icon type,
                                        QMessageBox::StandardButtons buttons, int /*helpContext: no help is offered*/)
{
    return showBox(text, {}, type, buttons);
}

bool AlertFrage(const QString& text)
{
    return AlertDialog(text, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, 0) == QMessageBox::Yes;
}

void AlertInfo(const QString& text)
{
    AlertDialog(text, QMessageBox::Information, QMessageBox::Ok, 0);
}

void showError(const QString& text, const QString& detail)
{
    showBox(text, detail, QMessageBox::Critical, QMessageBox::Ok);
}

namespace {

// A failure in the German words of the error box: its text, and its detail.
std::pair<QString, QString> describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const OrvikError& e) {
        return {e.message(), e.detail()};
    } catch (const std::bad_alloc&) {
        return {u"Für diesen Befehl reicht der Arbeitsspeicher nicht aus."_s, {}};
    } catch (const std::exception& e) {
        // A library's own words are no message for the user, only its detail.
        return {kUnexpected, QString::fromLocal8Bit(e.what())};
    } catch (...) {
        return {kUnexpected, {}};
    }
}

struct EdgeFailures
{
    bool waiting = false; // one is queued, or its box is open
    QString lastShown;    // the text of the last error box
};

EdgeFailures& edgeFailures()
{
    static EdgeFailures failures;
    return failures;
}

void showFailure(std::exception_ptr error)
{
    const auto [text, detail] = describe(error);
    EdgeFailures& failures = edgeFailures();
    failures.lastShown = text;
    const QScopedValueRollback open(failures.waiting, true);
    showError(text, detail);
}

} // namespace

void runCommand(const std::function<void()>& command)
{
    // A command may meet a failure an edge has shown already: it says so again.
    edgeFailures().lastShown.clear();
    try {
        command();
    } catch (...) {
        showFailure(std::current_exception());
    }
}

void showLater(std::exception_ptr error)
{
    EdgeFailures& failures = edgeFailures();
    QCoreApplication* application = QCoreApplication::instance();
    if (failures.waiting || !application)
        return;
    failures.waiting = true;
    QMetaObject::invokeMethod(
        application,
        [error] {
            if (describe(error).first != edgeFailures().lastShown)
                showFailure(error);
            edgeFailures().waiting = false;
        },
        Qt::QueuedConnection);
}

bool runAtEdge(const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (...) {
        showLater(std::current_exception());
        return false;
    }
}
