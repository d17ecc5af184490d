/*
 * Tests FormatIntegers, which fills a printf-style format with up to two integers. It accepts %d
 * with an optional width, a left-justifying minus and .0N precision, plus %% for a percent sign.
 * Anything else is rejected with an EConvertError whose message contains the format.
 */
#include "helpers/format.h"
#include "testapplication.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TstFormat : public QObject
{
    Q_OBJECT

private slots:
    void formats_data();
    void formats();
    void rejects_data();
    void rejects();
};

void TstFormat::formats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<QString>("expected");

    // Precision is a minimum digit count: %.03d turns 7 into 007, while larger numbers keep all
    // their digits.
    QTest::newRow("counter 156") << u"%.03d/%d"_s << 7 << 156 << u"007/156"_s;
    QTest::newRow("counter 52") << u"%.02d/%d"_s << 0 << 52 << u"00/52"_s;
    QTest::newRow("counter 9") << u"%.01d/%d"_s << 1 << 9 << u"1/9"_s;
    QTest::newRow("counter 1000") << u"%.04d/%d"_s << 0 << 1000 << u"0000/1000"_s;
    QTest::newRow("more digits than precision") << u"%.02d"_s << 1234 << 0 << u"1234"_s;
    QTest::newRow("negative keeps its sign before the zeros") << u"%.03d"_s << -7 << 0 << u"-007"_s;
    QTest::newRow("folder pattern") << u"Benutzer_%.03d"_s << 7 << 0 << u"Benutzer_007"_s;
    QTest::newRow("width") << u"[%5d]"_s << 42 << 0 << u"[   42]"_s;
    QTest::newRow("left justified") << u"[%-5d]"_s << 42 << 0 << u"[42   ]"_s;
    QTest::newRow("percent sign") << u"100%% %d"_s << 3 << 0 << u"100% 3"_s;
    QTest::newRow("text around") << u"Woche %.03d/%d wird angelegt..."_s << 1 << 156
                                 << u"Woche 001/156 wird angelegt..."_s;
    // Arguments without a directive are ignored.
    QTest::newRow("no directive") << u"Fertig"_s << 1 << 2 << u"Fertig"_s;
}

void TstFormat::formats()
{
    QFETCH(QString, format);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(QString, expected);
    QCOMPARE(FormatIntegers(format, {a, b}), expected);
}

void TstFormat::rejects_data()
{
    QTest::addColumn<QString>("format");

    // Rows that throw: more than two directives, conversions other than d, a % not followed by a
    // directive, a * width and an oversized width.
    QTest::newRow("string directive") << u"Woche %s: %.03d/%d"_s;
    QTest::newRow("third directive") << u"%.03d/%d von %d"_s;
    QTest::newRow("two markers expanded") << u"%.03d/%d und %.03d/%d"_s;
    QTest::newRow("lone percent sign") << u"50 % fertig %.03d/%d"_s;
    QTest::newRow("percent at the end") << u"%.03d/%d %"_s;
    QTest::newRow("hexadecimal") << u"%x/%d"_s;
    QTest::newRow("star width") << u"%*d"_s;
    QTest::newRow("huge width") << u"%9999999999d"_s;
}

void TstFormat::rejects()
{
    QFETCH(QString, format);
    // The second call catches the exception to check that its message names the offending format.
    QVERIFY_THROWS_EXCEPTION(EConvertError, FormatIntegers(format, {1, 2}));
    try {
        FormatIntegers(format, {1, 2});
    } catch (const EConvertError& e) {
        QVERIFY(e.message().contains(format));
    }
}

ORVIK_TEST_GUILESS_MAIN(TstFormat)
#include "tst_format.moc"
