/*
 * Tests the table-cell helpers from helpers/tools.h: row colours by record number, the text shown
 * for a cell, where that text starts, the room given to scroll bars, the fitting of one column to
 * the remaining width, and painting a cell with OvcZelleZeichnen. Plain functions are checked
 * against data rows. Painting is checked by drawing into a small white QImage and inspecting
 * pixels: inside the cell against the row colour, outside it against white. Each painting test
 * makes its own image.
 */
#include "helpers/tools.h"
#include "testapplication.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace Qt::StringLiterals;

class TstTools : public QObject
{
    Q_OBJECT

private slots:
    void rowColour_data();
    void rowColour();
    void cellText_data();
    void cellText();
    void textLeft_data();
    void textLeft();
    void allowance_data();
    void allowance();
    void columnWidth_data();
    void columnWidth();
    void paintsRowColourWithoutText_data();
    void paintsRowColourWithoutText();
    void numericTextEndsThreePixelsBeforeRightEdge();
    void stringTextIsClippedToCell();
    void otherCellIsLeftAlone();
};

namespace {

const QColor kWhite(Qt::white);

QImage blankImage()
{
    // RGB32 has no alpha, so pixelColor compares plain colours. 120 by 24 pixels leaves white room
    // around every cell rect used here.
    QImage image(120, 24, QImage::Format_RGB32);
    image.fill(kWhite);
    return image;
}

// Columns, left to right, in which some pixel differs from the background colour.
std::pair<int, int> textColumns(const QImage& image, const QColor& background)
{
    // Both stay -1 when every pixel matches the background, which otherCellIsLeftAlone relies on.
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixelColor(x, y) != background) {
                if (first < 0)
                    first = x;
                last = x;
                // One differing pixel is enough to mark the column, so the rest of it is skipped.
                break;
            }
        }
    }
    return {first, last};
}

} // namespace

void TstTools::rowColour_data()
{
    QTest::addColumn<int>("rowNumber");
    QTest::addColumn<QColor>("expected");

    // Odd record numbers get one colour and even ones the other; 0 and -2 count as even. Since -1
    // % 2 is -1 in C++, the -1 row requires a test that handles negative odd numbers.
    QTest::newRow("first record") << 1 << QColor(0xEF, 0xF1, 0xFA);
    QTest::newRow("second record") << 2 << QColor(0xD3, 0xD8, 0xF1);
    QTest::newRow("third record") << 3 << QColor(0xEF, 0xF1, 0xFA);
    QTest::newRow("record 156") << 156 << QColor(0xD3, 0xD8, 0xF1);
    QTest::newRow("no record") << 0 << QColor(0xD3, 0xD8, 0xF1);
    QTest::newRow("negative odd counts as odd") << -1 << QColor(0xEF, 0xF1, 0xFA);
    QTest::newRow("negative even") << -2 << QColor(0xD3, 0xD8, 0xF1);
}

void TstTools::rowColour()
{
    QFETCH(int, rowNumber);
    QFETCH(QColor, expected);
    QCOMPARE(ovcRowColour(rowNumber), expected);
}

void TstTools::cellText_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("data");
    QTest::addColumn<QString>("expected");

    const int numeric = int(OvcCellKind::Numeric);
    const int string = int(OvcCellKind::String);
    // A numeric 0 and a missing value both show as empty text, while a string shows as is.
    QTest::newRow("numeric zero") << numeric << QVariant(0) << QString();
    QTest::newRow("numeric without data") << numeric << QVariant() << QString();
    QTest::newRow("numeric negative") << numeric << QVariant(-7) << u"-7"_s;
    QTest::newRow("numeric no thousands separator") << numeric << QVariant(123456) << u"123456"_s;
    QTest::newRow("string") << string << QVariant(u"1. Hälfte"_s) << u"1. Hälfte"_s;
    QTest::newRow("string without data") << string << QVariant() << QString();
}

void TstTools::cellText()
{
    QFETCH(int, kind);
    QFETCH(QVariant, data);
    QFETCH(QString, expected);
    QCOMPARE(ovcCellText(OvcCellKind(kind), data), expected);
}

void TstTools::textLeft_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("expected");

    // A string starts 3 pixels inside the left edge: 10 + 3 = 13.
    QTest::newRow("string from the left edge") << int(OvcCellKind::String) << 10 + 3;
    // A number of text width 12 ends 3 pixels before the right edge: 10 + (40 - 12 - 3) = 35.
    QTest::newRow("number up to the right edge") << int(OvcCellKind::Numeric) << 10 + (40 - 12 - 3);
}

void TstTools::textLeft()
{
    QFETCH(int, kind);
    QFETCH(int, expected);
    QCOMPARE(ovcTextLeft(OvcCellKind(kind), QRect(10, 5, 40, 18), 12), expected);
}

void TstTools::allowance_data()
{
    QTest::addColumn<int>("scrollBars");
    QTest::addColumn<int>("ppi");
    QTest::addColumn<int>("expected");

    // Only a vertical bar takes room. These rows expect 18 at 96 and 72 ppi and 20 at 97 and 120
    // ppi, and 0 for no bar or a horizontal one alone.
    QTest::newRow("vertical 96") << int(OvcScrollBars::Vertical) << 96 << 18;
    QTest::newRow("vertical 72") << int(OvcScrollBars::Vertical) << 72 << 18;
    QTest::newRow("vertical 97") << int(OvcScrollBars::Vertical) << 97 << 20;
    QTest::newRow("both 120") << int(OvcScrollBars::Both) << 120 << 20;
    QTest::newRow("none") << int(OvcScrollBars::None) << 96 << 0;
    QTest::newRow("horizontal") << int(OvcScrollBars::Horizontal) << 120 << 0;
}

void TstTools::allowance()
{
    QFETCH(int, scrollBars);
    QFETCH(int, ppi);
    QFETCH(int, expected);
    QCOMPARE(ovcScrollBarAllowance(OvcScrollBars(scrollBars), ppi), expected);
}

void TstTools::columnWidth_data()
{
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<QList<bool>>("hidden");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("scrollBars");
    QTest::addColumn<int>("ppi");
    QTest::addColumn<int>("column"); // -1: nothing to fit
    QTest::addColumn<int>("expected");

    const QList<int> threeWidths{40, 75, 3004};
    const QList<bool> noneHidden{false, false, false};
    const int vertical = int(OvcScrollBars::Vertical);
    // The third visible column, index 2, gets the width minus the other visible columns and the
    // bar: 1000 - 40 - 75 - 18 = 867. At 120 ppi the bar takes 20, giving 865; with no bars, 885.
    QTest::newRow("vertical bar at 96 ppi") << threeWidths << noneHidden << 3 << 1000 << vertical << 96 << 2 << 867;
    QTest::newRow("vertical bar at 120 ppi") << threeWidths << noneHidden << 3 << 1000 << vertical << 120 << 2 << 865;
    QTest::newRow("no scroll bars") << threeWidths << noneHidden << 3 << 1000 << int(OvcScrollBars::None) << 96 << 2
                                    << 885;
    // The visible columns are at indices 1, 3 and 5, with widths 40, 75 and 3004. So n = 3 picks
    // index 5, and the width is again 1000 - 40 - 75 - 18 = 867.
    QTest::newRow("hidden columns count for nothing")
        << QList<int>{82, 40, 76, 75, 999, 3004, 64} << QList<bool>{true, false, true, false, true, false, true} << 3
        << 1000 << vertical << 96 << 5 << 867;
    // Visible columns after the target are subtracted as well, and the result may go negative:
    // 1000 - 75 - 3004 - 18 = -2097.
    QTest::newRow("columns after the target count")
        << threeWidths << noneHidden << 1 << 1000 << vertical << 96 << 0 << 1000 - 75 - 3004 - 18;
    // With the middle column hidden only two are visible, so there is no third one to fit; n of 0
    // likewise yields nothing.
    QTest::newRow("fewer visible columns than n")
        << threeWidths << QList<bool>{false, true, false} << 3 << 1000 << vertical << 96 << -1 << 0;
    QTest::newRow("n of 0") << threeWidths << noneHidden << 0 << 1000 << vertical << 96 << -1 << 0;
}

void TstTools::columnWidth()
{
    QFETCH(QList<int>, widths);
    QFETCH(QList<bool>, hidden);
    QFETCH(int, n);
    QFETCH(int, width);
    QFETCH(int, scrollBars);
    QFETCH(int, ppi);
    QFETCH(int, column);
    QFETCH(int, expected);

    QList<OvcColumnMeasure> columns;
    // widths and hidden are parallel lists and must have the same length.
    for (int i = 0; i < widths.size(); ++i)
        columns << OvcColumnMeasure{widths[i], hidden[i]};
    const auto fit = ovcFitColumn(columns, n, width, ovcScrollBarAllowance(OvcScrollBars(scrollBars), ppi));
    if (column < 0) {
        QVERIFY(!fit);
        return;
    }
    QVERIFY(fit);
    QCOMPARE(fit->column, column);
    QCOMPARE(fit->width, expected);
}

void TstTools::paintsRowColourWithoutText_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("data");
    QTest::addColumn<int>("rowNumber");

    QTest::newRow("numeric zero, odd record") << int(OvcCellKind::Numeric) << QVariant(0) << 1;
    QTest::newRow("numeric without data, even record") << int(OvcCellKind::Numeric) << QVariant() << 2;
    QTest::newRow("string without data") << int(OvcCellKind::String) << QVariant() << 3;
}

void TstTools::paintsRowColourWithoutText()
{
    QFETCH(int, kind);
    QFETCH(QVariant, data);
    QFETCH(int, rowNumber);

    QImage image = blankImage();
    const QRect cell(10, 2, 60, 18);
    bool doneIt = false;
    {
        // The painter lives only inside this block, so painting has ended before the pixels are
        // read.
        QPainter painter(&image);
        OvcZelleZeichnen(OvcCell{u"Zelle"_s, OvcCellKind(kind)}, cell, rowNumber, painter, data, Qt::black, doneIt);
    }
    QVERIFY(doneIt);
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y)
            QCOMPARE(image.pixelColor(x, y), cell.contains(x, y) ? ovcRowColour(rowNumber) : kWhite);
    }
}

void TstTools::numericTextEndsThreePixelsBeforeRightEdge()
{
    QImage image = blankImage();
    const QRect cell(10, 2, 60, 18);
    bool doneIt = false;
    {
        QPainter painter(&image);
        OvcZelleZeichnen(OvcCell{u"OvcTCNumericFieldAiNr"_s, OvcCellKind::Numeric}, cell, 1, painter, QVariant(-7),
                         Qt::black, doneIt);
    }
    QVERIFY(doneIt);
    const QImage inside = image.copy(cell);
    const auto [first, last] = textColumns(inside, ovcRowColour(1));
    // The first inked column lies in the right half of the cell, so the number is right-aligned.
    QVERIFY(first > cell.width() / 2);     // right-aligned
    QVERIFY(last <= cell.width() - 3 - 1); // ends before the margin
    // Together with the line above, the last inked column must fall between width - 7 and width -
    // 4, so the text ends within a few pixels of the 3-pixel margin.
    QVERIFY(last >= cell.width() - 3 - 4); // and close to it
    // The cell's top-right corner stays the row colour, so the background reaches the edge.
    QCOMPARE(image.pixelColor(cell.right(), cell.top()), ovcRowColour(1));
}

void TstTools::stringTextIsClippedToCell()
{
    QImage image = blankImage();
    const QRect cell(10, 2, 30, 18);
    bool doneIt = false;
    {
        QPainter painter(&image);
        OvcZelleZeichnen(OvcCell{u"OvcTCStringAaBezeichnung"_s, OvcCellKind::String}, cell, 2, painter,
                         QVariant(u"Wartung von Feuerungsanlagen und Abgasanlagen"_s), Qt::blue, doneIt);
    }
    QVERIFY(doneIt);
    const auto [first, last] = textColumns(image.copy(cell), ovcRowColour(2));
    // The text starts after the 3-pixel left margin, allowing up to 2 more pixels for the glyph's
    // side bearing.
    QVERIFY(first >= 3 && first <= 5);
    // The long text runs up to the cell's last column.
    QCOMPARE(last, cell.width() - 1); // reaches the cell's edge
    // Every pixel right of the cell stays white, so the text is cut off at the cell edge.
    for (int x = cell.right() + 1; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y)
            QCOMPARE(image.pixelColor(x, y), kWhite);
    }
}

void TstTools::otherCellIsLeftAlone()
{
    QImage image = blankImage();
    bool doneIt = false;
    {
        QPainter painter(&image);
        OvcZelleZeichnen(OvcCell{u"OvcTCColHeadBerichte"_s, OvcCellKind::Other}, QRect(0, 0, 60, 18), 1, painter,
                         QVariant(u"Nr.:"_s), Qt::black, doneIt);
    }
    // An Other cell is not painted at all: doneIt stays false and the image stays blank.
    QVERIFY(!doneIt);
    QCOMPARE(textColumns(image, kWhite).first, -1);
}

ORVIK_TEST_MAIN(TstTools)
#include "tst_tools.moc"
