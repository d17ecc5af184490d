// The main window and the progress dialog on a real X display under a window
// manager, where exposure, activation and window frames exist: what the
// offscreen tests cannot see. CTest runs this under Xvfb with openbox.

#include "app/splashForm.h"
#include "app/startup.h"
#include "data/msysdat1.h"
#include "helpers/timeseam.h"
#include "helpers/widgets/alerts.h"
#include "helpers/widgets/progressForm.h"
#include "platform/ovcdbtable.h"
#include "testapplication.h"
#include "testsupport.h"
#include "ui/main/benutzerForm.h"
#include "ui/main/berichtslisteFrame.h"
#include "ui/main/mainForm.h"
#include "ui/reports/berichtsForm1Neu.h"
#include "ui/reports/fachberichtForm.h"
#include "ui/reports/richtextForm.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include <xcb/xcb.h>

namespace {

// How long a step may take on a loaded machine; a condition met returns at once.
constexpr int kPatience = 60000;

// What the screen shows where the widget's window lies, the frame left out.
QImage onScreen(QWidget* widget)
{
    QScreen* screen = widget->screen();
    const QPoint topLeft = widget->mapToGlobal(QPoint(0, 0)) - screen->geometry().topLeft();
    return screen->grabWindow(0, topLeft.x(), topLeft.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

template <typename Reply> using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

// The frame the window manager has put the widget's window in, as the X
// server has it now: Qt hears of a frame only through events, which a running
// operation does not take. Waits (without taking events) until the window
// manager has framed the window and shows the frame; an empty rectangle when
// it does not in time.
QRect frameOnScreen(const QWidget* widget)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return {};
    xcb_connection_t* connection = x11->connection();
    const auto client = xcb_window_t(widget->winId());
    QDeadlineTimer deadline(kPatience);
    do {
        // The frame is the window's ancestor just below the root.
        xcb_window_t frame = client;
        for (;;) {
            const XcbReply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(connection, xcb_query_tree(connection, frame), nullptr), &std::free);
            if (!tree)
                return {};
            if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
                break;
            frame = tree->parent;
        }
        const XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, frame), nullptr),
            &std::free);
        if (frame != client && attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
            const XcbReply<xcb_get_geometry_reply_t> geometry(
                xcb_get_geometry_reply(connection, xcb_get_geometry(connection, frame), nullptr), &std::free);
            if (!geometry)
                return {};
            const int border = geometry->border_width;
            return QRect(geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border);
        }
        QThread::msleep(5);
    } while (!deadline.hasExpired());
    return {};
}

// Where the window lies for the X server and for Qt, for a failure's message.
QString placement(const QWidget* widget)
{
    const auto text = [](const QRect& r) {
        return u"%1,%2 %3x%4"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    const QMargins frame = widget->windowHandle()->frameMargins();
    return u"frame on the screen %1, geometry %2, frame margins %3 %4 %5 %6, state %7"_s
        .arg(text(frameOnScreen(widget)))
        .arg(text(widget->geometry()))
        .arg(frame.left())
        .arg(frame.top())
        .arg(frame.right())
        .arg(frame.bottom())
        .arg(int(widget->windowState()));
}

// The 32-bit values of a property of the widget's window as the X server holds
// it now; empty when the window has no such property of that type.
QList<quint32> windowProperty(const QWidget* widget, const char* name, xcb_atom_t type)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return {};
    xcb_connection_t* connection = x11->connection();
    const XcbReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return {};
    const XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, xcb_window_t(widget->winId()), atom->atom, type, 0, 1 << 20),
            nullptr),
        &std::free);
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    return QList<quint32>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

// The size limits the window's WM_NORMAL_HINTS give the window manager:
// minimum and maximum, each invalid when not given.
std::pair<QSize, QSize> sizeHintsOnScreen(const QWidget* widget)
{
    const QList<quint32> hints = windowProperty(widget, "WM_NORMAL_HINTS", XCB_ATOM_WM_SIZE_HINTS);
    if (hints.size() < 18)
        return {};
    // ICCCM: flags, x, y, width, height, min width, min height, max width, max height, ...
    constexpr quint32 minimumGiven = 1 << 4, maximumGiven = 1 << 5;
    return {hints[0] & minimumGiven ? QSize(int(hints[5]), int(hints[6])) : QSize(),
            hints[0] & maximumGiven ? QSize(int(hints[7]), int(hints[8])) : QSize()};
}

// The first picture of the icon the X server holds for the widget's window
// (_NET_WM_ICON: width, height, then the ARGB pixels), which the window
// manager shows; null when there is none.
QImage iconOnScreen(const QWidget* widget)
{
    const QList<quint32> values = windowProperty(widget, "_NET_WM_ICON", XCB_ATOM_CARDINAL);
    if (values.size() < 2 || values.size() - 2 < qint64(values[0]) * values[1])
        return {};
    QImage image(static_cast<int>(values[0]), static_cast<int>(values[1]), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, values[2 + y * image.width() + x]);
    return image;
}

// Waits until the window manager and the X server have nothing more for the
// program. The window manager takes the X events one after the other and
// answers a request for a window's frame extents by setting a property on
// that window; the program hears of it after everything the server sent it
// before, the consequences of whatever the window manager did before it
// included. Rounds of that, each with the program's event loop drained after
// the answer, until a round brings nothing but the answer.
class WindowManagerBarrier : public QAbstractNativeEventFilter
{
public:
    WindowManagerBarrier()
    {
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        m_connection = x11->connection();
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_root = screen->root;
        m_request = atom("_NET_REQUEST_FRAME_EXTENTS");
        m_extents = atom("_NET_FRAME_EXTENTS");
        // Never mapped: it asks, and it is where the answer lands.
        m_window = xcb_generate_id(m_connection);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
        xcb_flush(m_connection);
        qApp->installNativeEventFilter(this);
    }
    ~WindowManagerBarrier() override
    {
        qApp->removeNativeEventFilter(this);
        xcb_destroy_window(m_connection, m_window);
        xcb_flush(m_connection);
    }
    WindowManagerBarrier(const WindowManagerBarrier&) = delete;
    WindowManagerBarrier& operator=(const WindowManagerBarrier&) = delete;

    // False when the window manager did not come to rest within the time.
    bool atRest(int timeout)
    {
        const QDeadlineTimer deadline(timeout);
        while (!deadline.hasExpired()) {
            m_answered = false;
            m_others = 0;
            xcb_client_message_event_t request{};
            request.response_type = XCB_CLIENT_MESSAGE;
            request.format = 32;
            request.window = m_window;
            request.type = m_request;
            xcb_send_event(m_connection, 0, m_root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&request));
            xcb_flush(m_connection);
            if (!QTest::qWaitFor([this] { return m_answered; }, int(std::max<qint64>(deadline.remainingTime(), 1))))
                return false;
            drainEvents();
            if (m_answered && m_others == 0)
                return true;
        }
        return false;
    }

protected:
    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override
    {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        // The window manager sets more than the extents while it answers.
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && property->window == m_window)
            m_answered = m_answered || property->atom == m_extents;
        else
            ++m_others;
        return false;
    }

private:
    xcb_atom_t atom(const char* name)
    {
        const XcbReply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    xcb_atom_t m_request = XCB_ATOM_NONE;
    xcb_atom_t m_extents = XCB_ATOM_NONE;
    bool m_answered = false;
    int m_others = 0;
};

// What the widget holds now, drawn off the screen.
QImage drawn(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The share of pixels in which two images of one size differ.
double differing(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 1.0;
    qint64 count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* lineA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lineB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            count += qRgb(qRed(lineA[x]), qGreen(lineA[x]), qBlue(lineA[x])) !=
                     qRgb(qRed(lineB[x]), qGreen(lineB[x]), qBlue(lineB[x]));
    }
    return double(count) / double(a.width() * a.height());
}

// The progress dialog's state line and bar 2 each time the state line was painted.
class PaintWatcher : public QObject
{
public:
    QStringList texts;
    QList<int> values;
    qsizetype seen = 0;
    bool grabbing = false; // the test's own drawing off the screen

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !grabbing) {
            texts << FormProgress->LabelState->text();
            values << FormProgress->ProgressBar2->value();
        }
        return QObject::eventFilter(watched, event);
    }
};

// The length of the filled part of a bar on the screen, read along its middle.
int filledOnScreen(const QImage& screen, const QRect& bar, const QColor& fill)
{
    int filled = 0;
    for (int x = bar.left(); x <= bar.right(); ++x)
        filled += screen.pixelColor(x, bar.center().y()) == fill;
    return filled;
}

// Runs a check when the watched window is about to close.
class CloseWatcher : public QObject
{
public:
    explicit CloseWatcher(std::function<void()> check) : m_check(std::move(check)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            m_check();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_check;
};

} // namespace

class TstOnScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void progressDialogIsOnScreenAtEveryStep();
    void progressDialogIsCentredEachTime();
    void closingAMenuKeepsTheChosenReport_data();
    void closingAMenuKeepsTheChosenReport();
    void anotherWindowIsAnActivation();
    void maximisedWindowFitsTheScreen();
    void minimumIsTheOuterSize();
    void mainWindowAndApprenticeFormShowTheIcon();
    void restoredWindowKeepsItsTitleBarOnTheScreen();
    void dialogsHaveAFixedSizeAndTheirPlace_data();
    void dialogsHaveAFixedSizeAndTheirPlace();
    void sheetOpensAtItsTopWithTheFocusOnItsFirstField_data();
    void sheetOpensAtItsTopWithTheFocusOnItsFirstField();

private:
    void start();
    void settle();
    void chooseReport(int row);

    std::unique_ptr<WindowManagerBarrier> m_windowManager;
    std::unique_ptr<TestProgramFolder> m_folder;
    QTimer m_closeApprenticeForm;
    // The frame of a window that is neither maximised nor minimised.
    QMargins m_normalFrame;
};

void TstOnScreen::initTestCase()
{
    if (QGuiApplication::platformName() != u"xcb"_s)
        QSKIP("needs an X display with a window manager (CTest runs it under Xvfb with openbox)");
    // The window manager may still be starting: wait until it frames a window.
    QWidget probe;
    probe.resize(200, 100);
    probe.show();
    QVERIFY(QTest::qWaitForWindowExposed(&probe, kPatience));
    QTRY_VERIFY_WITH_TIMEOUT(probe.windowHandle()->frameMargins().top() > 0, kPatience);
    m_normalFrame = probe.windowHandle()->frameMargins();
    m_windowManager = std::make_unique<WindowManagerBarrier>();
    // The apprentice form opens modally for every new apprentice: the user closes it.
    connect(&m_closeApprenticeForm, &QTimer::timeout, this, [] {
        if (FormBenutzer && FormBenutzer->isVisible())
            FormBenutzer->close();
    });
}

void TstOnScreen::init()
{
    m_folder = std::make_unique<TestProgramFolder>();
    TFormSplash::setCloseIntervalForTesting(1); // the splash's two seconds are no test's business
    QFile::remove(m_folder->path(u"bin/orvik"_s));
    QVERIFY(QFile::copy(QString::fromUtf8(ORVIK_PROGRAM_FILE), m_folder->path(u"bin/orvik"_s)));
    setCurrentDateTimeForTesting(QDateTime(QDate(2016, 4, 13), QTime(9, 0)));
    setAlertHandlerForTesting([](QMessageBox& box) { return box.standardButton(box.defaultButton()); });
    m_closeApprenticeForm.start(10);
}

void TstOnScreen::cleanup()
{
    m_closeApprenticeForm.stop();
    destroyObjects();
    setAlertHandlerForTesting({});
    setCurrentDateTimeForTesting({});
    m_folder.reset();
}

void TstOnScreen::start()
{
    QVERIFY(createObjects());
    FormMain->show();
    QTRY_VERIFY_WITH_TIMEOUT(FrameBerichte != nullptr, kPatience);
    QTRY_VERIFY_WITH_TIMEOUT(!DMData1->ABSTableBenutzer->isEmpty(), kPatience);
    QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::focusWindow() == FormMain->windowHandle(), kPatience);
    QTRY_VERIFY_WITH_TIMEOUT(FormMain->isMaximized(), kPatience);
    // The window manager's last moves.
    settle();
    FrameBerichte->OvcDbTableBerichte->syncNow();
}

void TstOnScreen::settle()
{
    QVERIFY2(m_windowManager->atRest(kPatience), "the window manager did not come to rest");
}

void TstOnScreen::chooseReport(int row)
{
    TOvcDbTable* grid = FrameBerichte->OvcDbTableBerichte;
    const QModelIndex index = grid->model()->index(row, 5);
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    QCOMPARE(DMData1->ABSTableBerichte->recNo(), row + 1);
}

void TstOnScreen::progressDialogIsOnScreenAtEveryStep()
{
    start();
    // At each step, and when the dialog closes, the screen shows what the dialog
    // painted last: its colour, its title, the counter and the bar; the count of
    // the first step and that of the last one are painted.
    PaintWatcher painted;
    FormProgress->LabelState->installEventFilter(&painted);
    QImage lastPainted;
    QStringList wrong;
    int checks = 0;
    // The title, the colour between title and bars, and the state line; the bar is
    // read on its own, since within a step it moves before the dialog repaints.
    QList<QRect> parts;
    QRect bar;
    const QColor fill = FormProgress->ProgressBar2->palette().highlight().color();
    auto compare = [&] {
        ++checks;
        if (parts.isEmpty()) {
            const QRect title = FormProgress->LabelText->geometry();
            bar = FormProgress->ProgressBar2->geometry();
            parts = {title, QRect(QPoint(0, title.bottom() + 1), QPoint(FormProgress->width() - 1, bar.top() - 8)),
                     FormProgress->LabelState->geometry()};
        }
        if (painted.texts.size() > 0 && painted.seen != painted.texts.size()) {
            painted.seen = painted.texts.size();
            painted.grabbing = true;
            lastPainted = drawn(FormProgress);
            painted.grabbing = false;
        }
        const QImage screen = onScreen(FormProgress);
        double share = 0;
        for (const QRect& part : std::as_const(parts))
            share = std::max(share, differing(screen.copy(part), lastPainted.copy(part)));
        const int expectedFill = bar.width() * painted.values.value(painted.seen - 1) / 156;
        const int fillShown = filledOnScreen(screen, bar, fill);
        if (share > 0.001 || std::abs(fillShown - expectedFill) > 2)
            wrong << u"%1: %2 %, bar %3 instead of %4"_s.arg(painted.texts.value(painted.seen - 1))
                         .arg(share * 100, 0, 'f', 1)
                         .arg(fillShown)
                         .arg(expectedFill);
    };
    connect(FormProgress->ProgressBar2, &QProgressBar::valueChanged, this, [&](int value) {
        if (value > 0)
            compare();
    });
    CloseWatcher closing(compare);
    FormProgress->installEventFilter(&closing);
    QTest::mouseClick(FormMain->findChild<QToolButton*>(u"SpeedButtonBenutzerPlus"_s), Qt::LeftButton);
    disconnect(FormProgress->ProgressBar2, nullptr, this, nullptr);
    FormProgress->removeEventFilter(&closing);
    FormProgress->LabelState->removeEventFilter(&painted);
    QCOMPARE(DMData1->ABSTableBenutzer->recordCount(), 2);
    QCOMPARE(checks, 157);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 5).join(u"; "_s)));
    QVERIFY(painted.texts.contains(u"Bericht für Woche 001/156 wird angelegt..."_s));
    QCOMPARE(painted.texts.last(), u"Bericht für Woche 156/156 wird angelegt..."_s);

    // The colour is the main window's background, and the title is there.
    QCOMPARE(lastPainted.pixelColor(parts.at(1).center()), FormMain->FarbeHintergrund);
    int dark = 0;
    for (int x = parts.at(0).left(); x <= parts.at(0).right(); ++x)
        dark += qGray(lastPainted.pixel(x, parts.at(0).center().y())) < 128;
    QVERIFY(dark > 10);
}

void TstOnScreen::progressDialogIsCentredEachTime()
{
    start();
    const QRect area = FormMain->screen()->availableGeometry();
    QList<QRect> frames;
    connect(FormProgress->ProgressBar2, &QProgressBar::valueChanged, this, [&](int value) {
        if (value == 1)
            frames << frameOnScreen(FormProgress);
    });
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(FormMain->findChild<QToolButton*>(u"SpeedButtonBenutzerPlus"_s), Qt::LeftButton);
        // The dialog and the apprentice form gone from the screen before the next showing.
        settle();
    }
    disconnect(FormProgress->ProgressBar2, nullptr, this, nullptr);
    QCOMPARE(frames.size(), 2);
    for (const QRect& frame : std::as_const(frames)) {
        QVERIFY2(
            std::abs(frame.center().x() - area.center().x()) <= 2 &&
                std::abs(frame.center().y() - area.center().y()) <= 2,
            qPrintable(
                u"frame at %1,%2 size %3x%4"_s.arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
    }
}

void TstOnScreen::closingAMenuKeepsTheChosenReport_data()
{
    QTest::addColumn<bool>("popup");
    QTest::newRow("main menu") << false;
    QTest::newRow("popup menu of the report list") << true;
}

void TstOnScreen::closingAMenuKeepsTheChosenReport()
{
    QFETCH(bool, popup);
    start();
    chooseReport(9);
    DMData1->ABSTableFachberichte->setRecNo(4);

    QMenu* menu = nullptr;
    if (popup) {
        TOvcDbTable* grid = FrameBerichte->OvcDbTableBerichte;
        const QPoint at = grid->visualRect(grid->currentIndex()).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(grid->viewport(), &event);
        menu = FrameBerichte->PopupMenuBerichte;
    } else {
        QMenuBar* bar = FormMain->menuBar();
        QAction* fileMenu = bar->actions().constFirst();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(fileMenu).center());
        menu = fileMenu->menu();
    }
    QVERIFY(QTest::qWaitForWindowExposed(menu, kPatience));
    // Every focus change that opening the menu brings comes first.
    settle();
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), kPatience);
    QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::focusWindow() == FormMain->windowHandle(), kPatience);
    // Every focus change that closing the menu brings has come.
    settle();
    QCOMPARE(DMData1->ABSTableBerichte->recNo(), 10);
    QCOMPARE(DMData1->ABSTableFachberichte->recNo(), 4);
    FrameBerichte->OvcDbTableBerichte->syncNow();
    QCOMPARE(FrameBerichte->OvcDbTableBerichte->currentIndex().row(), 9);
}

void TstOnScreen::anotherWindowIsAnActivation()
{
    start();
    chooseReport(9);
    QDialog other(FormMain);
    other.setWindowTitle(u"Anderes Fenster"_s);
    other.show();
    QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::focusWindow() == other.windowHandle(), kPatience);
    QCOMPARE(DMData1->ABSTableBerichte->recNo(), 10);
    other.close();
    QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::focusWindow() == FormMain->windowHandle(), kPatience);
    QTRY_COMPARE_WITH_TIMEOUT(DMData1->ABSTableBerichte->recNo(), 1, kPatience);
}

void TstOnScreen::maximisedWindowFitsTheScreen()
{
    start();
    const QRect screen = FormMain->screen()->geometry();
    QVERIFY2(screen.contains(FormMain->frameGeometry()),
             qPrintable(u"frame %1,%2 %3x%4 on a %5x%6 screen"_s.arg(FormMain->frameGeometry().x())
                            .arg(FormMain->frameGeometry().y())
                            .arg(FormMain->frameGeometry().width())
                            .arg(FormMain->frameGeometry().height())
                            .arg(screen.width())
                            .arg(screen.height())));
    // The status strip at the bottom is whole on the screen.
    auto* status = FormMain->findChild<QWidget*>(u"PanelStatus"_s);
    QVERIFY(status->isVisible());
    const QRect strip(status->mapToGlobal(QPoint(0, 0)), status->size());
    QVERIFY(screen.contains(strip));
    QCOMPARE(strip.height(), 22);
}

void TstOnScreen::minimumIsTheOuterSize()
{
    start();
    FormMain->showNormal();
    QTRY_VERIFY_WITH_TIMEOUT(!FormMain->isMaximized(), kPatience);
    // The window manager gives the restored window its frame when it gets round
    // to it, and Qt may hear of the new frame only after the move that came with
    // it: the minimum follows at the next resize, as when the user drags an edge.
    QTRY_VERIFY_WITH_TIMEOUT(FormMain->windowHandle()->frameMargins() == m_normalFrame, kPatience);
    QTRY_VERIFY_WITH_TIMEOUT(
        [] {
            FormMain->resize(600, 400);
            return FormMain->frameGeometry().size() == QSize(1024, 768);
        }(),
        kPatience);
    // Nothing the window manager still had to do makes it smaller.
    settle();
    QCOMPARE(FormMain->frameGeometry().size(), QSize(1024, 768));
}

void TstOnScreen::mainWindowAndApprenticeFormShowTheIcon()
{
    start();
    m_closeApprenticeForm.stop();
    FormBenutzer->show();
    QVERIFY(QTest::qWaitForWindowExposed(FormBenutzer, kPatience));
    const QImage expected = QImage(u":/images/berichtsheft.png"_s).convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!expected.isNull());
    QCOMPARE(iconOnScreen(FormMain), expected);
    QCOMPARE(iconOnScreen(FormBenutzer), expected);
    FormBenutzer->close();
}

void TstOnScreen::restoredWindowKeepsItsTitleBarOnTheScreen()
{
    start();
    const QRect area = FormMain->screen()->availableGeometry();
    FormMain->showNormal();
    QTRY_VERIFY_WITH_TIMEOUT(!FormMain->isMaximized(), kPatience);
    QTRY_VERIFY_WITH_TIMEOUT(FormMain->windowHandle()->frameMargins() == m_normalFrame, kPatience);
    // The window manager and the window settle; then the whole frame is on the
    // screen, and stays there once both have done all they had to do.
    QTRY_VERIFY2_WITH_TIMEOUT(area.contains(frameOnScreen(FormMain)), qPrintable(placement(FormMain)), kPatience);
    settle();
    const QRect frame = frameOnScreen(FormMain);
    QVERIFY2(frame.top() >= area.top() && area.contains(frame),
             qPrintable(u"frame %1,%2 %3x%4"_s.arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
}

void TstOnScreen::dialogsHaveAFixedSizeAndTheirPlace_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("weekly") << u"FormBerichtNeu"_s;
    QTest::newRow("technical") << u"FormFachbericht"_s;
    QTest::newRow("full size") << u"BerichtsFormSchreiben"_s;
}

void TstOnScreen::dialogsHaveAFixedSizeAndTheirPlace()
{
    QFETCH(QString, window);
    start();
    QDialog* dialog = window == u"FormBerichtNeu"_s    ? static_cast<QDialog*>(FormBerichtNeu)
                      : window == u"FormFachbericht"_s ? static_cast<QDialog*>(FormFachbericht)
                                                       : static_cast<QDialog*>(BerichtsFormSchreiben);
    QList<QRect> frames;
    for (int opening = 0; opening < 2; ++opening) {
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog, kPatience));
        frames << frameOnScreen(dialog);
        // The window manager is told: no smaller and no larger than it is.
        const auto [minimum, maximum] = sizeHintsOnScreen(dialog);
        QVERIFY(minimum.isValid());
        QCOMPARE(minimum, maximum);
        QCOMPARE(minimum, dialog->size());
        dialog->close();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), kPatience);
    }
    // The first opening lies where the later ones do: its frame at the place
    // the main window's size gives (the main window fills the 1024 x 768 screen).
    QCOMPARE(frames.at(0), frames.at(1));
    QCOMPARE(frames.at(0).topLeft(),
             QPoint((FormMain->width() - dialog->width()) / 2, (FormMain->height() - dialog->height()) / 2));
}

void TstOnScreen::sheetOpensAtItsTopWithTheFocusOnItsFirstField_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("first");
    QTest::newRow("weekly") << u"FormBerichtNeu"_s << u"CheckBoxBetrieb"_s;
    QTest::newRow("technical") << u"FormFachbericht"_s << u"WPRichTextFachbericht"_s;
}

void TstOnScreen::sheetOpensAtItsTopWithTheFocusOnItsFirstField()
{
    QFETCH(QString, window);
    QFETCH(QString, first);
    start();
    QDialog* sheet =
        window == u"FormBerichtNeu"_s ? static_cast<QDialog*>(FormBerichtNeu) : static_cast<QDialog*>(FormFachbericht);
    for (int opening = 0; opening < 3; ++opening) {
        sheet->show();
        QVERIFY(QTest::qWaitForWindowActive(sheet, kPatience));
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
                                  first, kPatience);
        auto* box = sheet->findChild<QScrollArea*>(u"ScrollBoxSheet"_s);
        QCOMPARE(box->verticalScrollBar()->value(), 0);
        QCOMPARE(box->horizontalScrollBar()->value(), 0);
        // Left in the running number, scrolled to the foot.
        if (auto* number = sheet->findChild<QLineEdit*>(u"EditLfdNr"_s)) {
            QTest::mouseClick(number, Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), number, kPatience);
        }
        box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
        QVERIFY(box->verticalScrollBar()->value() > 0);
        sheet->close();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isVisible(), kPatience);
    }
}

ORVIK_TEST_MAIN(TstOnScreen)
#include "tst_onscreen.moc"
