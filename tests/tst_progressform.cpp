/*
 * Tests TFormProgress, the progress window that is built with a background colour. It covers the
 * window's flags and size, how its two labels and two bars stack, and how pInitialisieren and
 * pSchritt turn an @1 or @2 marker in a status template into a zero-padded counter. init builds a
 * fresh form before each test and cleanup destroys it, so no counter mode or template carries over
 * from one test to the next. Further tests cover EConvertError for status texts with another
 * directive, synchronous repaints while counting without an event loop, exposure on show() and
 * centring on each show.
 */
#include "helpers/format.h"
#include "helpers/widgets/progressForm.h"
#include "testapplication.h"

#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QWindow>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString kTitle = u"Neuer Benutzer wird angelegt... Bitte warten..."_s;
const QString kWeekStatus = u"Bericht für Woche @2 wird angelegt..."_s;
// This colour is passed to the constructor; window() checks that it becomes the palette's window
// colour.
const QColor kBackground(0xD3, 0xD8, 0xF1);

// The paint events a label receives, and its text at each.
class LabelPaints : public QObject
{
public:
    int count = 0;
    QStringList texts;

protected:
    // Counts every paint of the watched object and records the label's text at that moment. The
    // filter only casts, so it must be installed on a QLabel. Returning the base result lets the
    // paint go through.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++count;
            texts << static_cast<QLabel*>(watched)->text();
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TstProgressForm : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void window();
    void layoutFromTopToBottom();
    void weeklyReportCounter();
    void counterDigits_data();
    void counterDigits();
    void plainTextIsShownUnchanged();
    void counterModeIsSticky();
    void bothMarkersExpandOnlyTheFirst();
    void stepOfOtherBarsAdvancesBoth_data();
    void stepOfOtherBarsAdvancesBoth();
    void barStartsOverPastItsMaximum();
    void furtherDirectiveFails_data();
    void furtherDirectiveFails();
    void repaintsAtOnceWhileCounting();
    void shownMeansOnScreen();
    void firstAndLastCountArePainted();
    void centredEachTimeItShows();

private:
    std::unique_ptr<TFormProgress> form;
};

void TstProgressForm::init()
{
    form = std::make_unique<TFormProgress>(kBackground);
}

void TstProgressForm::cleanup()
{
    form.reset();
}

void TstProgressForm::window()
{
    QCOMPARE(form->windowTitle(), u"Fortschritt"_s);
    QVERIFY(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(form->windowFlags().testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!form->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // The form must have exactly this size.
    QCOMPARE(form->size(), QSize(566, 103));
    QCOMPARE(form->palette().color(QPalette::Window), kBackground);
    QVERIFY(form->LabelText->wordWrap());
    QCOMPARE(form->LabelText->alignment(), Qt::AlignCenter);
    QCOMPARE(form->LabelState->text(), u"In Bearbeitung..."_s);
    QCOMPARE(form->ZaehlerModus, 0);
    QVERIFY(form->StatusVorlage.isEmpty());
    QVERIFY(form->ZaehlerFormat1.isEmpty());
    QVERIFY(form->ZaehlerFormat2.isEmpty());
}

void TstProgressForm::layoutFromTopToBottom()
{
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // From top to bottom: the text label at y 0, then the two 7-pixel bars with no gap between
    // them, then the status label reaching the last pixel row.
    QCOMPARE(form->LabelText->y(), 0);
    QVERIFY(form->LabelText->geometry().bottom() < form->ProgressBar1->y());
    QCOMPARE(form->ProgressBar1->height(), 7);
    QCOMPARE(form->ProgressBar2->height(), 7);
    QCOMPARE(form->ProgressBar2->y(), form->ProgressBar1->geometry().bottom() + 1);
    QCOMPARE(form->LabelState->y(), form->ProgressBar2->geometry().bottom() + 1);
    QCOMPARE(form->LabelState->geometry().bottom(), form->height() - 1);
}

void TstProgressForm::weeklyReportCounter()
{
    // The arguments, as the tests below bear out, are the title, the status template, bar 1's
    // maximum and step, and bar 2's maximum and step. The @2 marker counts bar 2.
    form->pInitialisieren(kTitle, kWeekStatus, 52, 1, 156, 1);
    QCOMPARE(form->LabelText->text(), kTitle);
    QCOMPARE(form->LabelState->text(), u"Bericht für Woche 000/156 wird angelegt..."_s);
    // Each format's precision pads the count to the digits of its maximum: 52 has 2 and 156 has 3.
    QCOMPARE(form->ZaehlerFormat1, u"%.02d/%d"_s);
    QCOMPARE(form->ZaehlerFormat2, u"%.03d/%d"_s);
    QCOMPARE(form->StatusVorlage, kWeekStatus);
    QCOMPARE(form->ZaehlerModus, 2);

    // A step of bar 2 advances only bar 2, by its step of 1; bar 1 stays at 0.
    form->pSchritt(2);
    QCOMPARE(form->LabelState->text(), u"Bericht für Woche 001/156 wird angelegt..."_s);
    QCOMPARE(form->ProgressBar2->value(), 1);
    QCOMPARE(form->ProgressBar1->value(), 0);
    for (int i = 0; i < 6; ++i)
        form->pSchritt(2);
    QCOMPARE(form->LabelState->text(), u"Bericht für Woche 007/156 wird angelegt..."_s);
}

void TstProgressForm::counterDigits_data()
{
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("atStart");
    QTest::addColumn<QString>("afterStep");

    // The padding follows the maximum's digit count: 52 gives 2 digits, 9 gives 1, 1000 gives 4
    // and 156 gives 3.
    QTest::newRow("52") << 52 << u"00/52"_s << u"01/52"_s;
    QTest::newRow("9") << 9 << u"0/9"_s << u"1/9"_s;
    QTest::newRow("1000") << 1000 << u"0000/1000"_s << u"0001/1000"_s;
    QTest::newRow("156") << 156 << u"000/156"_s << u"001/156"_s;
}

void TstProgressForm::counterDigits()
{
    QFETCH(int, maximum);
    QFETCH(QString, atStart);
    QFETCH(QString, afterStep);

    form->pInitialisieren(kTitle, u"Schritt @1"_s, maximum, 1, 10, 1);
    QCOMPARE(form->LabelState->text(), u"Schritt "_s + atStart);
    QCOMPARE(form->ZaehlerModus, 1);
    form->pSchritt(1);
    QCOMPARE(form->LabelState->text(), u"Schritt "_s + afterStep);
}

void TstProgressForm::plainTextIsShownUnchanged()
{
    // Without a marker the mode is 0 and the '%' is shown as it is. The steps then move the bars
    // and leave the text alone.
    form->pInitialisieren(kTitle, u"Daten werden kopiert... 100%"_s, 52, 1, 156, 1);
    QCOMPARE(form->LabelState->text(), u"Daten werden kopiert... 100%"_s);
    QCOMPARE(form->ZaehlerModus, 0);
    form->pSchritt(1);
    form->pSchritt(2);
    QCOMPARE(form->ProgressBar1->value(), 1);
    QCOMPARE(form->ProgressBar2->value(), 1);
    QCOMPARE(form->LabelState->text(), u"Daten werden kopiert... 100%"_s);
}

void TstProgressForm::counterModeIsSticky()
{
    form->pInitialisieren(kTitle, kWeekStatus, 52, 1, 156, 1);
    QCOMPARE(form->ZaehlerModus, 2);

    // A start without a marker leaves mode 2 in place. Clearing the label first shows that the
    // step rewrites it.
    form->pInitialisieren(kTitle, u"Fertig"_s, 52, 1, 156, 1);
    QCOMPARE(form->ZaehlerModus, 2);
    form->LabelState->setText(QString());
    form->pSchritt(2);
    // The step shows the plain text again.
    QCOMPARE(form->LabelState->text(), u"Fertig"_s);
    QCOMPARE(form->ProgressBar2->value(), 1);
}

void TstProgressForm::bothMarkersExpandOnlyTheFirst()
{
    // Only the first marker is expanded, and mode 1 counts bar 1. A bar-2 step therefore leaves
    // the text, "@2" included, unchanged.
    form->pInitialisieren(kTitle, u"Abschnitt @1, Woche @2"_s, 52, 1, 156, 1);
    QCOMPARE(form->LabelState->text(), u"Abschnitt 00/52, Woche @2"_s);
    QCOMPARE(form->ZaehlerModus, 1);
    form->pSchritt(2);
    QCOMPARE(form->LabelState->text(), u"Abschnitt 00/52, Woche @2"_s);
}

void TstProgressForm::stepOfOtherBarsAdvancesBoth_data()
{
    QTest::addColumn<int>("bar");
    QTest::newRow("0") << 0;
    QTest::newRow("3") << 3;
    QTest::newRow("-1") << -1;
}

void TstProgressForm::stepOfOtherBarsAdvancesBoth()
{
    QFETCH(int, bar);
    // The two bars have steps of 2 and 3. Steps numbered 0, 3 and -1 each advance both bars once,
    // and the @2 counter shows bar 2.
    form->pInitialisieren(kTitle, u"@2"_s, 52, 2, 156, 3);
    form->pSchritt(bar);
    QCOMPARE(form->ProgressBar1->value(), 2);
    QCOMPARE(form->ProgressBar2->value(), 3);
    QCOMPARE(form->LabelState->text(), u"003/156"_s);
}

void TstProgressForm::barStartsOverPastItsMaximum()
{
    // With a maximum of 3 and a step of 2, the first step shows "2/3". The next would pass 3, so
    // the bar starts over at 0, and the one after shows 2 again.
    form->pInitialisieren(kTitle, u"@2"_s, 52, 1, 3, 2);
    form->pSchritt(2);
    QCOMPARE(form->LabelState->text(), u"2/3"_s);
    form->pSchritt(2);
    QCOMPARE(form->ProgressBar2->value(), 0);
    QCOMPARE(form->LabelState->text(), u"0/3"_s);
    form->pSchritt(2);
    QCOMPARE(form->LabelState->text(), u"2/3"_s);
}

void TstProgressForm::furtherDirectiveFails_data()
{
    QTest::addColumn<QString>("status");
    QTest::newRow("percent sign") << u"Woche @2 (50% fertig)"_s;
    QTest::newRow("string directive") << u"Bericht für Woche %s wird angelegt... @2"_s;
    QTest::newRow("marker twice") << u"@2 von @2"_s;
}

void TstProgressForm::furtherDirectiveFails()
{
    QFETCH(QString, status);
    form->pInitialisieren(kTitle, kWeekStatus, 52, 1, 156, 1);
    // Both the direct status call and a fresh start throw EConvertError for these texts. A plain
    // percent sign without a marker is accepted, as plainTextIsShownUnchanged shows.
    QVERIFY_THROWS_EXCEPTION(EConvertError, form->pStatusSetzen(status));
    QVERIFY_THROWS_EXCEPTION(EConvertError, form->pInitialisieren(kTitle, status, 52, 1, 156, 1));
    // The template of the last good start stays.
    QCOMPARE(form->StatusVorlage, kWeekStatus);
}

void TstProgressForm::repaintsAtOnceWhileCounting()
{
    form->pInitialisieren(kTitle, kWeekStatus, 52, 1, 156, 1);
    form->ProgressBar1->setVisible(false);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    drainEvents();

    LabelPaints counter;
    form->LabelState->installEventFilter(&counter);
    form->pSchritt(2); // no event loop in between, as while creating an apprentice
    QVERIFY(counter.count >= 1);

    form->pInitialisieren(kTitle, u"Ohne Zähler"_s, 52, 1, 156, 1);
    // Counter mode carries over from the previous start, so it is cleared by hand to check that a
    // step outside counter mode paints nothing at once.
    form->ZaehlerModus = 0;
    drainEvents();
    counter.count = 0;
    form->pSchritt(2);
    QCOMPARE(counter.count, 0);
}

void TstProgressForm::shownMeansOnScreen()
{
    // The caller steps on without an event loop: what show() leaves unexposed
    // would never be painted.
    for (int i = 0; i < 2; ++i) {
        form->show();
        QVERIFY(form->windowHandle()->isExposed());
        form->close();
    }
}

void TstProgressForm::firstAndLastCountArePainted()
{
    form->pInitialisieren(kTitle, kWeekStatus, 52, 1, 156, 1);
    form->ProgressBar1->setVisible(false);
    form->show();
    LabelPaints painted;
    form->LabelState->installEventFilter(&painted);
    // 156 steps of bar 2 count from 001 to 156. The first and last counts must be painted, with
    // never more paints than steps.
    for (int i = 0; i < 156; ++i)
        form->pSchritt(2);
    QVERIFY(!painted.texts.isEmpty());
    QCOMPARE(painted.texts.first(), u"Bericht für Woche 001/156 wird angelegt..."_s);
    QCOMPARE(painted.texts.last(), u"Bericht für Woche 156/156 wird angelegt..."_s);
    QVERIFY(painted.texts.size() <= 156);
}

void TstProgressForm::centredEachTimeItShows()
{
    const QRect area = form->screen()->availableGeometry();
    for (int i = 0; i < 2; ++i) {
        form->show();
        // The frame's centre must lie within one pixel, by Manhattan distance, of the available
        // area's centre.
        QVERIFY((form->frameGeometry().center() - area.center()).manhattanLength() <= 1);
        form->close();
        // Moving the window to the corner before the next show checks that show() centres it again
        // rather than keeping the last position.
        form->move(area.topLeft());
    }
}

ORVIK_TEST_MAIN(TstProgressForm)
#include "tst_progressform.moc"
