/*
 * Checks how dates pass through toSql and fromSql with FieldType::Date. Every day in a wide range
 * must be written as zero-padded year-month-day text and read back as the same QDate. A table of
 * near-miss texts must each read back as no valid date. The data-driven slot takes one row per
 * text from its _data slot.
 */
#include "data/schema.h"
#include "testapplication.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// The stored form of dates: "yyyy-MM-dd", and nothing else read back as a date.
class TstSchema : public QObject
{
    Q_OBJECT

private slots:
    void everyDayStoredAndReadBack();
    void storedTextsThatAreNoDate_data();
    void storedTextsThatAreNoDate();
};

void TstSchema::everyDayStoredAndReadBack()
{
    // Every day of three centuries, every year's end and 29 February among them,
    // and the ends of what four digits hold.
    QList<QDate> days{QDate(1, 1, 1), QDate(812, 1, 2), QDate(9999, 12, 31)};
    // addDays crosses month ends and leap days, so the loop passes 1900-02-28 then 1900-03-01
    // (1900 has no 29 February), and also 2000-02-29. That is 109,573 days, plus the three fixed
    // dates.
    for (QDate day(1900, 1, 1); day <= QDate(2199, 12, 31); day = day.addDays(1))
        days << day;
    for (const QDate& day : days) {
        // %04d pads the year, so QDate(812, 1, 2) is expected as "0812-01-02" and QDate(1, 1, 1)
        // as "0001-01-01".
        const QString expected = QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
        const QVariant stored = toSql(FieldType::Date, day);
        // QFAIL with a built message is used instead of QCOMPARE so that a failure names the date
        // inside this long loop.
        if (stored != QVariant(expected))
            QFAIL(qPrintable(u"%1 stored as %2"_s.arg(expected, stored.toString())));
        if (fromSql(FieldType::Date, stored) != QVariant(day))
            QFAIL(qPrintable(u"%1 read back as %2"_s.arg(expected, fromSql(FieldType::Date, stored).toString())));
    }
}

void TstSchema::storedTextsThatAreNoDate_data()
{
    QTest::addColumn<QString>("stored");
    // Each text must not parse: wrong or missing separators, missing padding, extra characters on
    // either side, a year of zero or of five digits, signs, out-of-range month or day, non-ASCII
    // digits and day-first order.
    for (const QString& text : {u""_s,
                                u"2016-4-11"_s,
                                u"2016-04-1"_s,
                                u"2016/04/11"_s,
                                u"2016.04.11"_s,
                                u"2016_04_11"_s,
                                u"20160411"_s,
                                u"2016-04-11T10:00"_s,
                                u"2016-04-11 "_s,
                                u" 2016-04-11"_s,
                                u"2016-04-11Z"_s,
                                u"2016-04-111"_s,
                                u"12016-04-11"_s,
                                u"0000-01-01"_s,
                                u"-016-04-11"_s,
                                u"+016-04-11"_s,
                                u"2016-+4-11"_s,
                                u"2016- 4-11"_s,
                                u"201a-04-11"_s,
                                u"2016-02-30"_s,
                                u"2016-13-01"_s,
                                u"2016-00-10"_s,
                                u"2016-01-00"_s,
                                u"\u0662\u0660\u0661\u0666-\u0660\u0664-\u0661\u0661"_s /* Arabic-Indic digits */,
                                u"\uff12\uff10\uff11\uff16-\uff10\uff14-\uff11\uff11"_s /* full-width digits */,
                                u"11.04.2016"_s})
        QTest::newRow(qPrintable(text.isEmpty() ? u"empty"_s : text)) << text;
}

void TstSchema::storedTextsThatAreNoDate()
{
    QFETCH(QString, stored);
    // A default QDate is invalid, so this passes only when fromSql yields no valid date, whether
    // as a null variant or as a value that toDate cannot turn into a date.
    QCOMPARE(fromSql(FieldType::Date, stored).toDate(), QDate());
}

ORVIK_TEST_GUILESS_MAIN(TstSchema)
#include "tst_schema.moc"
