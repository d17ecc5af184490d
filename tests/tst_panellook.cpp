/*
 * Checks setPanelLook and setTextColour by rendering widgets into images or reading their
 * palettes. setPanelLook takes a background colour, per-side edge widths as QMargins and an edge
 * colour. The edge widths become the frame's contents margins and are drawn in the edge colour. A
 * frame with its own shape is shaded from the background instead. Each test builds a fresh widget,
 * applies the look once and then compares pixels or palette entries.
 */
#include "helpers/widgets/panellook.h"
#include "testapplication.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestPanelLook : public QObject
{
    Q_OBJECT

private slots:
    void edgesAndBackground_data();
    void edgesAndBackground();
    void framedPanelShadedFromItsColour();
    void childrenKeepTheirColours();
    void textColour();
};

namespace {

const QColor kBackground(0xA3, 0xAF, 0xDC);
const QColor kEdge(0x00, 0x00, 0x80);

QColor at(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

} // namespace

void TestPanelLook::edgesAndBackground_data()
{
    QTest::addColumn<QMargins>("edges");
    QTest::newRow("none") << QMargins();
    QTest::newRow("right and bottom") << QMargins(0, 0, 2, 2);
    QTest::newRow("top") << QMargins(0, 2, 0, 0);
    QTest::newRow("left and bottom") << QMargins(2, 0, 0, 2);
    QTest::newRow("all, unequal") << QMargins(1, 3, 2, 4);
}

void TestPanelLook::edgesAndBackground()
{
    QFETCH(QMargins, edges);
    QFrame panel;
    panel.resize(40, 30);
    setPanelLook(&panel, {kBackground, edges, kEdge});
    const QImage image = panel.grab().toImage();
    // The expected contents rect. For "all, unequal" on 40x30 this is x 1 to 37 and y 3 to 25, a
    // size of 37x23.
    const QRect inside = panel.rect().marginsRemoved(edges);
    QCOMPARE(panel.contentsRect(), inside);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Every pixel outside the contents rect must be the edge colour and every pixel inside
            // it the background. The first mismatch fails with its coordinates and colour.
            const QColor expected = inside.contains(x, y) ? kBackground : kEdge;
            if (at(image, x, y) != expected)
                QFAIL(qPrintable(u"pixel %1,%2 is %3"_s.arg(x).arg(y).arg(at(image, x, y).name())));
        }
    }
}

void TestPanelLook::framedPanelShadedFromItsColour()
{
    // A raised panel: its light edge at the top left, its dark one at the bottom right.
    QFrame panel;
    panel.setFrameShape(QFrame::Panel);
    panel.setFrameShadow(QFrame::Raised);
    panel.resize(40, 30);
    // kEdge is passed here but appears nowhere in the expected pixels: the Panel shape's border
    // takes its shades from the background.
    setPanelLook(&panel, {kBackground, {}, kEdge});
    const QImage image = panel.grab().toImage();
    // Column 0 is the light left border and column 39 the dark right one. Their colours are the
    // background's lighter(115) and darker(150).
    QCOMPARE(at(image, 0, 10).rgb(), kBackground.lighter(115).rgb());
    QCOMPARE(at(image, 39, 10).rgb(), kBackground.darker(150).rgb());
    QCOMPARE(at(image, 20, 15).rgb(), kBackground.rgb());
}

void TestPanelLook::childrenKeepTheirColours()
{
    QFrame panel;
    auto* label = new QLabel(u"Nr.TA:"_s, &panel);
    // Taken before the look is applied, so each role can be compared afterwards. The label must
    // not inherit the panel's colours.
    const QPalette before = label->palette();
    panel.setFrameShape(QFrame::Panel);
    setPanelLook(&panel, {kBackground, {1, 1, 1, 1}, kEdge});
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text})
        QCOMPARE(label->palette().color(role), before.color(role));
}

void TestPanelLook::textColour()
{
    QToolButton button;
    setTextColour(&button, kEdge);
    // All three colour groups are checked, so an inactive or disabled button shows the same text
    // colour.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            QCOMPARE(button.palette().color(group, role), kEdge);
    }
}

ORVIK_TEST_MAIN(TestPanelLook)
#include "tst_panellook.moc"
